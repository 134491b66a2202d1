// The picture maker: PNG and JPEG pictures for the sample data set and for fixtures, painted
// from a short text description (README.md): size, fills, gradients, frames, captions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picture {

using Bytes = std::vector<uint8_t>;

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top first
    int32_t jpegQuality = 90;
};

// Paints the description; false with "line N: reason" when a line is wrong.
bool Paint(std::string_view source, Picture* out, std::string* error);

// The picture as PNG (with its alpha) or JPEG (colour only); empty when encoding fails.
Bytes EncodePng(const Picture& p);
Bytes EncodeJpeg(const Picture& p);

}  // namespace picture
