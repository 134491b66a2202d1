// Writes the engine's font resources: bitmap fonts rasterised from a TrueType face through
// FreeType into page textures or a 1-bit glyph store, TrueType font files by path or
// embedded, and TrueType fonts over them, as records for the group writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/groupbin/group_writer.h"

namespace fontwrite {

using groupbin::Bytes;

// Image formats and texture flags of the stored forms written here.
inline constexpr uint8_t kPalette4Abgr1555 = 22, kPalette4Abgr4444 = 36;
inline constexpr uint32_t kTexDefaultFlags = 0x304, kTexNoFiltering = 0x40, kTexKeepData = 0x8000,
                          kTexNoMipmaps = 0x40000;
inline constexpr uint8_t kFontUtf8 = 0x4, kFontOneBit = 0x8;

enum class MapKind : int32_t { Paged = 0, Range = 1, Linear = 2 };

struct CharRange {
    uint32_t first, last;
};

struct BitmapFont {
    std::string name;
    std::string face;  // TrueType file
    int32_t points = 10;  // at 160 dpi, as the engine's TrueType renderer sets its faces
    std::vector<CharRange> chars{{32, 126}};
    MapKind map = MapKind::Range;
    int32_t pageSize = 256;      // page width; pages grow in height up to it
    bool store = false;          // a 1-bit glyph store with a glyph cache instead of pages
    bool oneBit = false;         // 1-bit (1555) pages
    bool keep = false;           // pages keep their texels (tinted copies need them)
    bool kerning = true;
    uint32_t defaultChar = '?';
    int8_t charSpacing = 0;
    int32_t lineSpacing = 0;
    int32_t cacheCells = -2;     // glyph-store cache capacity
};

// A rasterised glyph: its advance and its cell in 4-bit levels (0-15), width x lineHeight.
struct Glyph {
    uint32_t character;
    int32_t advance, width;
    std::vector<uint8_t> levels;
};

struct Raster {
    int32_t lineHeight = 0, descent = 0;
    std::vector<Glyph> glyphs;
    struct Pair {
        uint16_t first, second;
        int16_t amount;
    };
    std::vector<Pair> kerning;
};

// The characters of the font that the face has, in order, with their kerning pairs.
bool Rasterise(const BitmapFont& font, Raster* out, std::string* error);

// A CZuGxFont record (the fields after its name hash) at a group file version.
bool BitmapFontBytes(const BitmapFont& font, uint32_t version, Bytes* out, std::string* error);

struct TrueTypeFile {
    std::string name;
    std::string path;  // stored as given unless embedded
    bool embed = false;
};
// A CZuGxFontTTFont record; the file is read when embedded.
bool TrueTypeFileBytes(const TrueTypeFile& file, Bytes* out, std::string* error);

struct TrueTypeFont {
    std::string name;
    std::string file;  // the TrueType file resource's name
    int32_t points = 10;
    int32_t cacheCells = -2;
    int32_t descent = 0;
    int8_t charSpacing = 0;
    int32_t lineSpacing = 0;
};
// A TrueType CZuGxFont record; needs a version above 3.6.4.
bool TrueTypeFontBytes(const TrueTypeFont& font, uint32_t version, Bytes* out, std::string* error);
// The descent of a face at a size, as a TrueType font records it.
bool FaceDescent(const std::string& path, int32_t points, int32_t* out, std::string* error);

// The text form (README.md) into a group; false with a line-numbered error.
bool ParseFontText(std::string_view text, groupbin::Group* out, std::string* error);

}  // namespace fontwrite
