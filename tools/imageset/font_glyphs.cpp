/*
 * Renders a list of characters from a font file into an image set with a single atlas. All glyphs
 * are rendered first, then placed on shelves, and only then copied, because the atlas height is
 * known only once the last one is placed. Characters, glyphs, regions and animations share one
 * index, so skipping or reordering any of them would break the link from a character to its
 * picture.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "tools/imageset/imageset_writer.h"

namespace imageset {

namespace {

// U+00E9 becomes the two bytes C3 A9.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

struct Glyph {
    int width = 0, height = 0, left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

}  // namespace

std::u32string Utf32(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = uint8_t(utf8[i]);
        const size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Plain ASCII, a stray continuation byte and a sequence cut off by the end of the text all
        // pass through as one character with the byte's own value, so the loop always moves on.
        if (extra == 0 || i + extra >= utf8.size()) {
            out += char32_t(b);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes.
        char32_t c = b & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3Fu);
        out += c;
        i += extra + 1;
    }
    return out;
}

bool BuildImageFont(const std::string& fontPath, int pixelSize, const std::u32string& chars, ImageSet* out,
                    std::string* error) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Releases whatever has been opened so far, the face before its library; every failure below
    // has to leave through it.
    auto fail = [&](const std::string& what) {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (error) *error = what;
        return false;
    };
    if (FT_Init_FreeType(&library)) return fail("FreeType does not start");
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) return fail("cannot open font " + fontPath);
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize))) return fail("font has no size " + std::to_string(pixelSize));
    // FreeType gives metrics in 64ths of a pixel.
    const int ascender = int(face->size->metrics.ascender >> 6);

    std::vector<Glyph> glyphs;
    for (char32_t c : chars) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) return fail("no glyph for U+" + std::to_string(uint32_t(c)));
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.width = int(slot->bitmap.width);
        g.height = int(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        // bitmap_top counts up from the baseline, while layers count down from the top of the
        // line: ascender 12 and bitmap_top 9 give 3.
        g.top = ascender - slot->bitmap_top;
        // The slot is reused by the next FT_Load_Char, so the bitmap is copied, row by row because
        // its pitch may exceed the width.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Shelves of 256 pixels, a pixel apart so that neighbours never bleed in.
    constexpr int kAtlasWidth = 256;
    ImageSet set;
    set.atlasWidth = kAtlasWidth;
    int penX = 0, penY = 0, shelf = 0;
    for (const Glyph& g : glyphs) {
        // At penX 246 a glyph 10 wide still fits exactly; at 247 it opens a new shelf, one pixel
        // below the tallest glyph of the old one.
        if (penX + g.width > kAtlasWidth) {
            penX = 0;
            penY += shelf + 1;
            shelf = 0;
        }
        set.regions.push_back({int16_t(penX), int16_t(penY), int16_t(g.width), int16_t(g.height), 0});
        penX += g.width + 1;
        shelf = std::max(shelf, g.height);
    }
    // At least one row, so an empty character list still gives a valid atlas size.
    set.atlasHeight = std::max(1, penY + shelf);
    set.pixels.assign(size_t(set.atlasWidth * set.atlasHeight), 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const Region& r = set.regions[i];
        // Coverage becomes the alpha of a white pixel: 0x80 is stored as 0x80FFFFFF.
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                set.pixels[size_t((r.y + y) * set.atlasWidth + r.x + x)] =
                    uint32_t(g.coverage[size_t(y * g.width + x)]) << 24 | 0xFFFFFFu;
        Animation a;
        Frame f;
        Layer l;
        l.region = int16_t(i);
        // A glyph that reaches left of the pen is moved to 0, not drawn at a negative offset.
        l.x = int16_t(std::max(0, g.left));
        l.y = int16_t(g.top);
        f.layers.push_back(l);
        a.frames.push_back(f);
        set.animations.push_back(a);
        const std::string key = Utf8(chars[i]);
        set.tableLines.push_back((key == "=" ? "=" : key) + "=" + std::to_string(i));
    }
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    set.trailer = FontTrailer{fontPath.substr(fontPath.find_last_of('/') + 1), pixelSize};
    *out = std::move(set);
    return true;
}

}  // namespace imageset
