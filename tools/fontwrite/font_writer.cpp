/*
 * Turns font descriptions into the records of a group file. For a bitmap font, FreeType renders
 * the characters into cells of 4-bit levels; the cells are placed on pages or in a one-bit store,
 * and the record is written in a field order that depends on the file version. Character map, page
 * ends, kerning pairs and glyph records all refer to a glyph by its position in the rasterised
 * list. The TrueType records skip rasterising: they hold a path, a font file's bytes, or settings
 * naming such a file by hash.
 */
#include "tools/fontwrite/font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "tools/groupbin/gx_records.h"

namespace fontwrite {

using groupbin::PutI32;
using groupbin::PutU16;
using groupbin::PutU32;
using groupbin::PutU8;

namespace {

constexpr uint32_t kMaxGlyphs = 0xFFFE;  // u16 indices, one more appended at load
constexpr uint32_t kMaxKerningGlyphs = 1024;
constexpr uint32_t kStoreWordsPerRow = 32;
constexpr uint16_t kCacheSlotEmpty = 0x2FFF;

// Owns one FreeType library and one face. The face is released first, because FT_Done_FreeType
// frees faces that still belong to the library. The destructor also cleans up after an Open that
// failed halfway.
class Face {
public:
    ~Face() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // The engine's renderer sets its faces the same way.
    bool Open(const std::string& path, int32_t points, std::string* error) {
        if (points <= 0 || points > 1000) return Fail(error, "point size out of range");
        if (FT_Init_FreeType(&lib_)) return Fail(error, "FreeType does not start");
        if (FT_New_Face(lib_, path.c_str(), 0, &face_)) {
            face_ = nullptr;
            return Fail(error, path + ": not a font FreeType can open");
        }
        // FreeType takes sizes in 1/64 point, and a zero width means the same as the height. At
        // 160 dpi 10 points give 10 * 160 / 72, about 22 pixels.
        if (FT_Set_Char_Size(face_, 0, points * 64, 160, 160)) return Fail(error, path + ": size cannot be set");
        return true;
    }
    FT_Face operator->() const { return face_; }
    FT_Face get() const { return face_; }

    static bool Fail(std::string* error, const std::string& what) {
        if (error) *error = what;
        return false;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

struct Metrics {
    int32_t ascender, descent, lineHeight;
};

// FreeType metrics are in 1/64 pixel. The descent rounds up so that low ink keeps its row: a
// descender of -336 gives (336 + 63) >> 6 = 6, not 5. It is capped at 127, but the line height
// still covers the uncapped value.
Metrics MetricsOf(const Face& face) {
    const FT_Size_Metrics& m = face->size->metrics;
    int32_t ascender = int32_t(m.ascender >> 6);
    int32_t descent = int32_t((-m.descender + 63) >> 6);
    int32_t height = std::max(int32_t(m.height >> 6), ascender + descent);
    return {ascender, std::min(descent, 127), std::max(height, 1)};
}

std::vector<uint32_t> Characters(const std::vector<CharRange>& ranges) {
    std::vector<uint32_t> out;
    // The 64-bit counter lets a range end at 0xFFFFFFFF without wrapping round to zero.
    for (const CharRange& r : ranges)
        for (uint64_t c = r.first; c <= r.last && c <= 0x10FFFF && out.size() <= kMaxGlyphs; ++c)
            out.push_back(uint32_t(c));
    // Ranges may overlap or come in any order. PutMap relies on ascending, unique characters for
    // its runs, its page count and its mask order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool PowerOfTwo(int32_t v) { return v >= 1 && (v & (v - 1)) == 0; }

int32_t NextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

void PutMap(Bytes& out, MapKind kind, const std::vector<uint32_t>& chars) {
    if (kind == MapKind::Linear) return;  // a linear map stores nothing
    if (kind == MapKind::Range) {
        struct Range {
            uint16_t glyph, count;
            uint32_t first;
        };
        std::vector<Range> ranges;
        for (uint32_t g = 0; g < chars.size(); ++g) {
            if (!ranges.empty()) {
                Range& last = ranges.back();
                // A run grows while both character and glyph index advance by one, and ends before
                // its u16 count would overflow. Characters 32, 33, 40 give {glyph 0, count 2,
                // first 32} and {2, 1, 40}.
                if (last.count < 0xFFFF && chars[g] == last.first + last.count && g == uint32_t(last.glyph + last.count)) {
                    ++last.count;
                    continue;
                }
            }
            ranges.push_back({uint16_t(g), 1, chars[g]});
        }
        PutU32(out, uint32_t(ranges.size()));
        for (const Range& r : ranges) {
            PutU16(out, r.glyph);
            PutU16(out, r.count);
            PutU32(out, r.first);
        }
        return;
    }
    // Pages of 256 characters, each present page with its presence mask.
    uint32_t pageCount = chars.empty() ? 0 : (chars.back() >> 8) + 1;
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint16_t>>> pages;
    for (uint32_t g = 0; g < chars.size(); ++g) pages[chars[g] >> 8].push_back({chars[g] & 0xFF, uint16_t(g)});
    PutU32(out, pageCount);
    // Each presence word covers 32 pages and is followed at once by the data of those pages. With
    // 0x41 and 0x2019 alone, pageCount is 0x21, so there are two words, and page 0x20 is bit 0 of
    // the second.
    for (uint32_t group = 0; group < pageCount; group += 32) {
        uint32_t present = 0;
        for (uint32_t p = group; p < pageCount && p < group + 32; ++p)
            if (pages.count(p)) present |= 1u << (p - group);
        PutU32(out, present);
        for (uint32_t p = group; p < pageCount && p < group + 32; ++p) {
            auto it = pages.find(p);
            if (it == pages.end()) continue;
            uint32_t mask[8] = {};
            for (auto [low, glyph] : it->second) mask[low >> 5] |= 1u << (low & 31);
            for (uint32_t w : mask) PutU32(out, w);
            // Glyph indices go out in ascending low byte, the order of the set bits in the mask,
            // so the nth set bit pairs with the nth index.
            for (auto [low, glyph] : it->second) PutU16(out, glyph);
        }
    }
}

// Palette entry i: white with alpha i (4444), or index 1 white and opaque (1555).
groupbin::Bytes PagePalette(bool oneBit) {
    groupbin::Bytes out;
    for (uint16_t i = 0; i < 16; ++i) PutU16(out, oneBit ? uint16_t(i == 1 ? 0xFFFF : 0) : uint16_t(i << 12 | 0xFFF));
    return out;
}

struct Placement {
    int32_t page, x, y;
};

}  // namespace

bool Rasterise(const BitmapFont& font, Raster* out, std::string* error) {
    Face face;
    if (!face.Open(font.face, font.points, error)) return false;
    Metrics m = MetricsOf(face);
    *out = Raster{};
    out->lineHeight = m.lineHeight;
    out->descent = m.descent;
    bool mono = font.store || font.oneBit;
    std::vector<FT_UInt> indices;
    for (uint32_t c : Characters(font.chars)) {
        FT_UInt index = FT_Get_Char_Index(face.get(), c);
        // Index 0 means the face lacks the character. Such characters are dropped, apart from the
        // space, which goes on with glyph 0.
        if (!index && c != ' ') continue;
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_DEFAULT)) continue;
        if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        Glyph g;
        g.character = c;
        g.advance = std::clamp(int32_t(face->glyph->advance.x >> 6), 0, 255);
        int32_t left = std::max(face->glyph->bitmap_left, 0);
        // Ink past the advance stays on the page; a store keeps advance bits only.
        g.width = font.store ? std::max(g.advance, 1)
                             : std::clamp(std::max(g.advance, left + int32_t(bm.width)), 1, std::max(font.pageSize, 1));
        // Ink that would overrun the cell moves left: in the store case above, 2 becomes 10 - 9 =
        // 1.
        left = std::max(std::min(left, g.width - int32_t(bm.width)), 0);
        int32_t top = std::max(m.ascender - face->glyph->bitmap_top, 0);
        g.levels.assign(size_t(g.width * m.lineHeight), 0);
        for (int32_t y = 0; y < int32_t(bm.rows) && top + y < m.lineHeight; ++y) {
            const uint8_t* row = bm.buffer + int64_t(y) * bm.pitch;
            for (int32_t x = 0; x < int32_t(bm.width) && left + x < g.width; ++x) {
                // Mono rows pack eight pixels to a byte, leftmost in the top bit, so x = 10 is bit
                // 5 of row[1]. Set pixels become 15, which passes the later tests against 8.
                uint8_t level = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 15
                                                                    : uint8_t(row[x] >> 4);
                g.levels[size_t((top + y) * g.width + left + x)] = level;
            }
        }
        out->glyphs.push_back(std::move(g));
        indices.push_back(index);
    }
    if (font.kerning && FT_HAS_KERNING(face.get()) && indices.size() <= kMaxKerningGlyphs) {
        for (uint32_t a = 0; a < indices.size(); ++a)
            for (uint32_t b = 0; b < indices.size(); ++b) {
                FT_Vector k;
                if (FT_Get_Kerning(face.get(), indices[a], indices[b], FT_KERNING_DEFAULT, &k)) continue;
                int32_t amount = int32_t(k.x >> 6);
                // Pairs hold glyph positions, not FreeType indices, and come out ordered by first
                // glyph, then second. Zero amounts are not stored.
                if (amount) out->kerning.push_back({uint16_t(a), uint16_t(b), int16_t(amount)});
            }
    }
    return true;
}

// Versions are hex bytes, so 0x30405 is 3.4.5. The checks that return false come before out is
// cleared, so it then keeps its old content.
bool BitmapFontBytes(const BitmapFont& font, uint32_t v, Bytes* out, std::string* error) {
    if (!PowerOfTwo(font.pageSize) || font.pageSize > 4096) return Face::Fail(error, "page size must be a power of two up to 4096");
    Raster r;
    if (!Rasterise(font, &r, error)) return false;
    if (r.glyphs.empty()) return Face::Fail(error, font.name + ": the face has none of its characters");
    if (v < 0x30405 && font.map != MapKind::Paged) return Face::Fail(error, "files before 3.4.5 know only the paged map");
    const int32_t H = r.lineHeight, W = font.pageSize;
    if (!font.store && H > W) return Face::Fail(error, "lines higher than a page");

    // Place the glyphs: rows of pages, or columns and rows of the store.
    std::vector<Placement> at(r.glyphs.size());
    std::vector<int32_t> used;  // page heights in use
    std::vector<uint16_t> pageEnds;
    int32_t storeRows = 0, cellWidth = 2;
    {
        int32_t page = 0, x = 0, y = 0;
        int32_t rowBits = int32_t(kStoreWordsPerRow * 32);
        for (size_t i = 0; i < r.glyphs.size(); ++i) {
            const Glyph& g = r.glyphs[i];
            int32_t limit = font.store ? rowBits : W;
            // Cells are placed in glyph order, left to right. With W = 256 and H = 24 a page takes
            // ten rows; an eleventh would end at 264, so it opens the next page.
            if (x + g.width > limit) x = 0, y += H;
            if (!font.store && y + H > W) {
                // The end is exclusive: the index of the first glyph of the next page. That is
                // enough because each page holds a consecutive run of glyphs.
                pageEnds.push_back(uint16_t(i));
                ++page, x = 0, y = 0;
            }
            at[i] = {page, x, y};
            if (!font.store) {
                if (used.size() <= size_t(page)) used.resize(size_t(page) + 1, 0);
                used[size_t(page)] = y + H;
            }
            cellWidth = std::max(cellWidth, g.advance);
            x += g.width;
        }
        storeRows = y + H;
        if (!font.store) pageEnds.push_back(uint16_t(r.glyphs.size()));
    }
    cellWidth += cellWidth & 1;
    if (v < 0x30201 && pageEnds.size() > 1) return Face::Fail(error, "files before 3.2.1 hold one page");

    std::vector<bool> kerned(r.glyphs.size(), false);
    for (const Raster::Pair& p : r.kerning) kerned[p.first] = true;

    Bytes& o = *out;
    o.clear();
    if (v > 0x30604) PutU8(o, 0);  // not TrueType
    if (v >= 0x30405) {
        PutU32(o, 0);  // no copy source
        for (int i = 0; i < 4; ++i) PutU8(o, 0xFF);
    }
    uint8_t flags = uint8_t(kFontUtf8 | (font.oneBit && !font.store ? kFontOneBit : 0));
    if (v >= 0x30503) PutU8(o, flags);
    std::vector<int32_t> heights;
    if (!font.store) {
        if (v >= 0x30201) PutU32(o, uint32_t(used.size()));
        for (size_t p = 0; p < used.size(); ++p) {
            // Pages shrink to the height in use: 100 rows give 128. The result cannot exceed W.
            int32_t h = NextPowerOfTwo(used[p]);
            heights.push_back(h);
            groupbin::TextureRecord t;
            t.flags = kTexDefaultFlags | kTexNoMipmaps | (font.oneBit ? kTexNoFiltering : 0) | (font.keep ? kTexKeepData : 0);
            t.image.format = font.oneBit ? kPalette4Abgr1555 : kPalette4Abgr4444;
            t.image.width = uint16_t(W), t.image.height = uint16_t(h), t.image.pitch = uint16_t(W / 2);
            t.image.texels.assign(size_t(W / 2 * h), 0);
            t.image.palette = PagePalette(font.oneBit);
            for (size_t i = 0; i < r.glyphs.size(); ++i) {
                if (at[i].page != int32_t(p)) continue;
                const Glyph& g = r.glyphs[i];
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t x = 0; x < g.width; ++x) {
                        uint8_t level = g.levels[size_t(y * g.width + x)];
                        uint8_t index = font.oneBit ? (level >= 8 ? 1 : 0) : level;
                        int32_t tx = at[i].x + x, ty = at[i].y + y;
                        uint8_t& byte = t.image.texels[size_t(ty * (W / 2) + tx / 2)];
                        // Two texels share a byte, the even column in the low half: tx = 5 goes to
                        // the high half of byte 2. The other half is kept, since it may belong to
                        // a neighbouring pixel.
                        byte = (tx & 1) ? uint8_t((byte & 0x0F) | (index << 4)) : uint8_t((byte & 0xF0) | index);
                    }
            }
            PutU32(o, groupbin::Hash(font.name + "_page" + std::to_string(p)));
            Bytes texture = groupbin::TextureBytes(t, v);
            o.insert(o.end(), texture.begin(), texture.end());
        }
    } else if (v >= 0x30201) {
        PutU32(o, 0);
    }
    PutU16(o, uint16_t(H));
    if (v < 0x30405) PutU16(o, 0);
    for (size_t p = 0; p < heights.size(); ++p) {
        // Line height as a fraction of the page in 1/4096: H = 24 on a 128 high page gives 768. A
        // store has no heights, so the loop writes nothing.
        PutU16(o, uint16_t(H * 4096 / heights[p]));
        if (v >= 0x30201) PutU16(o, pageEnds[p]);
    }
    if (v < 0x30503) PutU8(o, flags);
    PutU8(o, uint8_t(r.descent));
    if (v >= 0x30101) PutU8(o, uint8_t(font.charSpacing));
    if (v >= 0x30405) PutI32(o, font.lineSpacing);

    std::vector<uint32_t> chars;
    uint16_t fallback = 0;
    for (size_t i = 0; i < r.glyphs.size(); ++i) {
        chars.push_back(r.glyphs[i].character);
        // Stays at glyph 0 if the default character was not rasterised.
        if (r.glyphs[i].character == font.defaultChar) fallback = uint16_t(i);
    }
    PutU16(o, fallback);
    if (v >= 0x30405) PutI32(o, int32_t(font.map));
    PutMap(o, font.map, chars);
    PutU32(o, uint32_t(r.glyphs.size()));
    for (size_t i = 0; i < r.glyphs.size(); ++i) {
        const Glyph& g = r.glyphs[i];
        PutU8(o, uint8_t(g.advance));
        if (font.store) {
            PutU16(o, kCacheSlotEmpty);
            PutU16(o, uint16_t(at[i].x));
            PutU16(o, uint16_t(at[i].y));
        } else {
            int32_t h = heights[size_t(at[i].page)];
            PutU16(o, uint16_t(g.width * 4096 / W));
            PutU16(o, uint16_t(at[i].x * 4096 / W));
            PutU16(o, uint16_t(at[i].y * 4096 / h));
        }
        if (v >= 0x30405) PutU8(o, kerned[i] ? 1 : 0);
    }
    if (v < 0x30405) PutU32(o, 0);
    if (v >= 0x30201) {
        PutU8(o, font.store ? 1 : 0);
        if (font.store) {
            PutI32(o, font.cacheCells);
            PutU16(o, uint16_t(cellWidth));
            PutU16(o, 0xFFFF);  // the glyph colour: opaque white
            PutU8(o, 1);        // 1555 palette
            if (v >= 0x30405) PutU8(o, 0);
            std::vector<uint32_t> words(size_t(kStoreWordsPerRow) * size_t(storeRows), 0);
            for (size_t i = 0; i < r.glyphs.size(); ++i) {
                const Glyph& g = r.glyphs[i];
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t x = 0; x < g.advance; ++x) {
                        if (g.levels[size_t(y * g.width + x)] < 8) continue;
                        uint32_t column = uint32_t(at[i].x + x);
                        // Leftmost pixel in the lowest bit: column 70 is bit 6 of word 2 in its
                        // row.
                        words[size_t(at[i].y + y) * kStoreWordsPerRow + column / 32] |= 1u << (column % 32);
                    }
            }
            PutI32(o, int32_t(kStoreWordsPerRow));
            PutI32(o, storeRows);
            for (uint32_t w : words) PutU32(o, w);
        }
    }
    if (v >= 0x30405) {
        PutU32(o, uint32_t(r.kerning.size()));
        for (const Raster::Pair& p : r.kerning) {
            PutU16(o, p.first);
            PutU16(o, p.second);
            PutU16(o, uint16_t(p.amount));
        }
    }
    return true;
}

// Writes a flag byte for the path and one for the data; exactly one of the two parts is present.
// After a failure out is incomplete.
bool TrueTypeFileBytes(const TrueTypeFile& file, Bytes* out, std::string* error) {
    Bytes& o = *out;
    o.clear();
    PutU8(o, file.embed ? 0 : 1);
    if (!file.embed) {
        PutI32(o, int32_t(file.path.size() + 1));
        o.insert(o.end(), file.path.begin(), file.path.end());
        PutU8(o, 0);
    }
    PutU8(o, file.embed ? 1 : 0);
    if (file.embed) {
        std::ifstream in(file.path, std::ios::binary);
        Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves the stream failed but not at its end, so it stops
        // here; an empty one gets as far as the next check.
        if (!in.good() && !in.eof()) return Face::Fail(error, file.path + ": cannot be read");
        if (data.empty()) return Face::Fail(error, file.path + ": empty or missing");
        PutI32(o, int32_t(data.size()));
        o.insert(o.end(), data.begin(), data.end());
    }
    return true;
}

// Shares MetricsOf with Rasterise, so both kinds of font get the same rounding and cap.
bool FaceDescent(const std::string& path, int32_t points, int32_t* out, std::string* error) {
    Face face;
    if (!face.Open(path, points, error)) return false;
    *out = MetricsOf(face).descent;
    return true;
}

// Opens no face: the file is named by hash, so font.file must match the name of its file resource,
// and the descent comes from the caller.
bool TrueTypeFontBytes(const TrueTypeFont& font, uint32_t v, Bytes* out, std::string* error) {
    if (v <= 0x30604) return Face::Fail(error, "TrueType fonts need a file version above 3.6.4");
    Bytes& o = *out;
    o.clear();
    PutU8(o, 1);
    PutU32(o, groupbin::Hash(font.file));
    PutI32(o, font.points);
    PutI32(o, font.cacheCells);
    PutU8(o, uint8_t(std::clamp(font.descent, 0, 127)));
    PutU8(o, uint8_t(font.charSpacing));
    PutI32(o, font.lineSpacing);
    PutU32(o, 0);  // kerning is asked of the face at run time
    return true;
}

}  // namespace fontwrite
