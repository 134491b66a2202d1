// The still-picture decoder of the drawing layer: PNG (libpng), JPEG with a JFIF or Exif
// header (libjpeg) and JNG (jng_reader.h), told apart by their first bytes, each decoded
// into a pixel buffer of the format that suits the picture:
//   PNG RGBA                   RGBA8888 (16-bit samples keep their high bytes)
//   PNG RGB, grey, palette     RGB565; L8 (the green byte) when every palette entry is grey
//   PNG palette with a tRNS 0  RGBA5551, the alpha bit set for tRNS values of 128 and above
//   PNG grey with alpha        refused
//   JPEG                       RGB565
//   JNG without alpha          RGB565; 1-bit alpha RGBA5551; deeper alpha LA88 (grey) or
//                              RGBA8888 (colour); grey pictures repeat grey in each channel
// Pictures over 16384 pixels a side are refused.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/gles/microedition/lcdui/pixel_buffer.h"

namespace qmt::microedition::lcdui {

inline constexpr int32_t kMaxPictureSide = 16384;

// The bytes from first to last, both included; null for anything it cannot decode, with
// everything it made freed. Never raises.
DPixelBuffer* decodeImage(const uint8_t* first, const uint8_t* last);

}  // namespace qmt::microedition::lcdui
