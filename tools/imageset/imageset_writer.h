// Writer of image sets for fixtures and sample data: "N.bin" (regions, animations, an
// optional font trailer), the name table "N.txt" and the atlas "N.png" painted from plain
// rectangles. Values are written as given, unchecked, so tests can write damaged sets too.
// The text source is described in README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imageset {

using Bytes = std::vector<uint8_t>;

struct Region {
    int16_t x = 0, y = 0, width = 0, height = 0;
    uint32_t colour = 0;  // 0xAARRGGBB painted into the atlas
};

struct Layer {
    int16_t x = 0, y = 0;
    int16_t region = 0;
    uint8_t group = 0;
    int16_t transform = 0;
    int16_t scaleX = 100, scaleY = 100;
    int16_t alpha = 255;
    int16_t rotation = 0;
    int16_t pivotX = 0, pivotY = 0;
};

struct Frame {
    int32_t duration = 1;
    std::vector<Layer> layers;
    // Five values per entry; rectCount is written as the entry count unless set.
    std::vector<std::vector<int16_t>> rects;
    std::optional<uint8_t> rectCountByte;
};

struct Animation {
    std::string name;  // empty: not in the name table
    std::vector<Frame> frames;
};

struct FontTrailer {
    std::string text;
    int32_t value = 0;
};

struct ImageSet {
    int32_t atlasWidth = 0, atlasHeight = 0;
    std::vector<Region> regions;
    std::vector<Animation> animations;
    std::optional<FontTrailer> trailer;
    // Extra lines of the name table, as written.
    std::vector<std::string> tableLines;
    // Atlas pixels (0xAARRGGBB, rows top first) under the painted regions; empty: clear.
    std::vector<uint32_t> pixels;
};

Bytes EncodeBin(const ImageSet& set);
// "name=index" for every named animation, then the extra lines.
std::string NameTable(const ImageSet& set);
// The atlas as RGBA rows, transparent where no region paints.
std::vector<uint32_t> AtlasPixels(const ImageSet& set);
// PNG bytes of RGBA pixels (0xAARRGGBB each) through libpng.
Bytes EncodePng(const std::vector<uint32_t>& argb, int32_t width, int32_t height);

// An image font: the glyphs of chars (UTF-32) drawn from a TrueType font with FreeType at
// pixelSize, one region and one single-layer animation per glyph placed within the line,
// the character table as the name table ("==" names the equals sign), and a trailer.
bool BuildImageFont(const std::string& fontPath, int pixelSize, const std::u32string& chars, ImageSet* out,
                    std::string* error);
// UTF-8 to UTF-32; bytes that are not UTF-8 pass as themselves.
std::u32string Utf32(const std::string& utf8);

// A text source to an image set; false with a message naming the line.
bool Compile(const std::string& source, ImageSet* out, std::string* error);

}  // namespace imageset
