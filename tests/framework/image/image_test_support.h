// Pictures for the drawing layer's image tests: PNG through libpng and JPEG through libjpeg
// (the engine's writers), JNG through the JNG writer, and a decode that answers the words.
#pragma once

#include <cstring>
#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "tests/engine/core/image/image_files.h"
#include "tools/jngwrite/jng_writer.h"

namespace qmt::test {

using zu::test::Bytes;
using microedition::lcdui::DPixelBuffer;
using microedition::lcdui::DPixelBufferHolder;

inline DPixelBufferHolder Decode(const Bytes& b) {
    return DPixelBufferHolder(b.empty() ? nullptr : microedition::lcdui::decodeImage(b.data(), b.data() + b.size() - 1));
}

inline uint16_t Word(const DPixelBuffer& b, int x, int y) {
    uint16_t w;
    std::memcpy(&w, b.data + y * b.stride + 2 * x, 2);
    return w;
}

inline const uint8_t* Pixel(const DPixelBuffer& b, int x, int y, int bytes) {
    return b.data + y * b.stride + x * bytes;
}

// One row a picture: width pixels of the given bytes.
inline std::vector<Bytes> OneRow(const Bytes& row) { return {row}; }

// A JNG of width x height: colour a gradient (or grey), alpha the given samples per pixel.
inline Bytes Jng(jngwrite::Options o, std::vector<uint16_t> alpha = {},
                 void (*edit)(std::vector<jngwrite::Chunk>&) = nullptr) {
    const int components = o.colourType == 8 || o.colourType == 12 ? 1 : 3;
    Bytes colour(size_t(o.width) * o.height * size_t(components));
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = uint8_t(40 + (i * 13) % 170);
    std::vector<jngwrite::Chunk> chunks = jngwrite::Chunks(o, colour, alpha);
    if (edit) edit(chunks);
    return jngwrite::Write(chunks);
}

}  // namespace qmt::test
