// Atlas packing and the build data record, written as the engine reads it.
#include "tools/groupbin/atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace groupbin {

namespace {

// Builds a page texture's name from the group's hash, the batch and the page. Hash 0x1a2b, batch
// 0, page 1 with the format used in AtlasBytes gives G1a2bB0B1, well inside the 64 bytes.
std::string PageName(const std::string& group, const char* format, uint32_t batch, uint32_t page) {
    char name[64];
    std::snprintf(name, sizeof(name), format, Hash(group), batch, page);
    return name;
}

// Zero means the size follows the texture, with a border on both sides: 30 texels and border 1
// give 32. A given size already includes the border.
int32_t PartWidth(const AtlasPart& p, const TextureRecord& t, uint32_t border) {
    return p.width ? p.width : int32_t(t.image.width + 2 * border);
}
int32_t PartHeight(const AtlasPart& p, const TextureRecord& t, uint32_t border) {
    return p.height ? p.height : int32_t(t.image.height + 2 * border);
}

// Parts without a position go on shelves below the placed ones, as wide as a square of
// their total area would be.
void Pack(AtlasPage& page, const std::vector<const TextureRecord*>& sources, uint32_t border) {
    int32_t top = 0, widest = 0;
    uint64_t area = 0;
    // The first pass settles the placed parts and measures the others; a negative x marks a part
    // without a position. sources must run parallel to page.parts.
    for (size_t i = 0; i < page.parts.size(); ++i) {
        AtlasPart& p = page.parts[i];
        int32_t w = PartWidth(p, *sources[i], border), h = PartHeight(p, *sources[i], border);
        if (p.x >= 0) p.width = w, p.height = h, top = std::max(top, p.y + h);
        else area += uint64_t(w) * uint64_t(h), widest = std::max(widest, w);
    }
    // A widest part of 40 and a total area of 5000 give 128, since 64 * 64 = 4096 is too small. No
    // part is wider than the limit, so each fits on a fresh shelf.
    int32_t limit = 1;
    while (limit < widest || uint64_t(limit) * uint64_t(limit) < area) limit <<= 1;
    int32_t x = 0, y = top, shelf = 0;
    for (size_t i = 0; i < page.parts.size(); ++i) {
        AtlasPart& p = page.parts[i];
        if (p.x >= 0) continue;
        int32_t w = PartWidth(p, *sources[i], border), h = PartHeight(p, *sources[i], border);
        // The next shelf starts below the tallest part of this one.
        if (x > 0 && x + w > limit) y += shelf, x = 0, shelf = 0;
        p.x = x, p.y = y;
        p.width = w, p.height = h;
        x += w;
        shelf = std::max(shelf, h);
    }
}

// The page edge: from scale / 8, doubled until it reaches the farthest part edge.
int32_t Edge(int32_t start, int32_t reach) {
    // With start 512 and reach 600 the edge is 1024. The 64-bit value leaves room for doubling
    // past the int32_t range before the result is capped.
    int64_t e = std::max(start, 1);
    while (e < reach) e <<= 1;
    return int32_t(std::min<int64_t>(e, 0x7fffffff));
}

// Reads a texel of up to 4 bytes as one number, lowest byte first; SetTexel is its inverse. The
// caller must keep x and y inside the image, as nothing is checked here.
uint32_t Texel(const ImageRecord& im, uint32_t bytes, uint32_t x, uint32_t y) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b) v |= uint32_t(im.texels[size_t(y) * im.pitch + x * bytes + b]) << (8 * b);
    return v;
}
void SetTexel(ImageRecord& im, uint32_t bytes, uint32_t x, uint32_t y, uint32_t v) {
    for (uint32_t b = 0; b < bytes; ++b) im.texels[size_t(y) * im.pitch + x * bytes + b] = uint8_t(v >> (8 * b));
}

// Channel layouts of the direct formats, as GL takes them: {shift, bits} for r, g, b, a of a
// 16-bit value, or byte order for the 8-bit channel formats.
struct Layout {
    uint8_t format;
    uint8_t shift[4], bits[4];
};
constexpr Layout kLayouts[] = {
    {3, {11, 5, 0, 0}, {5, 6, 5, 0}},    {5, {12, 8, 4, 0}, {4, 4, 4, 4}},   {7, {11, 6, 1, 0}, {5, 5, 5, 1}},
    {10, {0, 8, 16, 0}, {8, 8, 8, 0}},   {14, {0, 8, 16, 24}, {8, 8, 8, 8}},
};

const Layout* LayoutOf(uint8_t format) {
    for (const Layout& l : kLayouts)
        if (l.format == format) return &l;
    return nullptr;
}

// Each channel goes through 0 to 255 and is rounded on the way out. Five-bit 16 becomes 16 * 255 /
// 31 = 131, then (131 * 15 + 127) / 255 = 8 in four bits. A channel the source lacks counts as
// 255, so alpha comes out opaque.
uint32_t ConvertTexel(uint32_t v, const Layout& from, const Layout& to) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t x = 255;
        if (from.bits[c]) {
            uint32_t max = (1u << from.bits[c]) - 1;
            x = ((v >> from.shift[c]) & max) * 255 / max;
        }
        if (to.bits[c]) out |= (x * ((1u << to.bits[c]) - 1) + 127) / 255 << to.shift[c];
    }
    return out;
}

// The source tiled inside the border, then each border strip repeats the nearest edge.
void Compose(ImageRecord& page, const AtlasPart& p, const ImageRecord& src, uint32_t border) {
    uint32_t bytes = FormatTexelBits(page.format) / 8;
    int32_t b = int32_t(border);
    int32_t x0 = p.x + b, y0 = p.y + b, x1 = p.x + p.width - b, y1 = p.y + p.height - b;
    if (x1 <= x0 || y1 <= y0) return;
    // Only whole copies are laid: an inner width of 64 with a 30 wide source takes two, and the
    // last 4 columns keep what the page held.
    for (int32_t ty = y0; ty + src.height <= y1; ty += src.height)
        for (int32_t tx = x0; tx + src.width <= x1; tx += src.width)
            for (uint32_t y = 0; y < src.height; ++y)
                for (uint32_t x = 0; x < src.width; ++x)
                    SetTexel(page, bytes, uint32_t(tx) + x, uint32_t(ty) + y, Texel(src, bytes, x, y));
    // Sides first, over the inner rows only; the top and bottom strips then run the full width and
    // copy the finished sides, which fills the corners. In the other order the corners would copy
    // texels not yet written.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t i = 0; i < b; ++i) {
            SetTexel(page, bytes, uint32_t(p.x + i), uint32_t(y), Texel(page, bytes, uint32_t(x0), uint32_t(y)));
            SetTexel(page, bytes, uint32_t(x1 + i), uint32_t(y), Texel(page, bytes, uint32_t(x1 - 1), uint32_t(y)));
        }
    for (int32_t x = p.x; x < p.x + p.width; ++x)
        for (int32_t i = 0; i < b; ++i) {
            SetTexel(page, bytes, uint32_t(x), uint32_t(p.y + i), Texel(page, bytes, uint32_t(x), uint32_t(y0)));
            SetTexel(page, bytes, uint32_t(x), uint32_t(y1 + i), Texel(page, bytes, uint32_t(x), uint32_t(y1 - 1)));
        }
}

void PutMaterial(Bytes& out, const std::pair<std::string, MaterialRecord>& m, uint32_t version) {
    PutU32(out, Hash(m.first));
    Bytes fields = MaterialBytes(m.second, version);
    out.insert(out.end(), fields.begin(), fields.end());
}

}  // namespace

// False, with out untouched, unless both formats are in kLayouts. out must not be src itself,
// because it is overwritten before the texels are read.
bool ConvertImage(const ImageRecord& src, uint8_t format, ImageRecord* out) {
    const Layout* from = LayoutOf(src.format);
    const Layout* to = LayoutOf(format);
    if (!from || !to) return false;
    uint32_t inBytes = FormatTexelBits(src.format) / 8, outBytes = FormatTexelBits(format) / 8;
    *out = ImageRecord{format, 0, src.width, src.height, uint16_t((src.width * outBytes + 1) & ~1u), {}, {}};
    out->texels.assign(size_t(out->pitch) * src.height, 0);
    for (uint32_t y = 0; y < src.height; ++y)
        for (uint32_t x = 0; x < src.width; ++x) {
            uint32_t v = 0;
            for (uint32_t b = 0; b < inBytes; ++b) v |= uint32_t(src.texels[size_t(y) * src.pitch + x * inBytes + b]) << (8 * b);
            v = ConvertTexel(v, *from, *to);
            for (uint32_t b = 0; b < outBytes; ++b) out->texels[size_t(y) * out->pitch + x * outBytes + b] = uint8_t(v >> (8 * b));
        }
    return true;
}

// With bit 0x8 set, 0x2 wins over 0x1. Each result has an entry in kLayouts, so for a baked page
// only the source's format can make ConvertImage fail.
uint8_t AtlasFormat(uint32_t f) {
    if (f & 0x8) return (f & 0x2) ? 5 : (f & 0x1) ? 7 : 3;   // RGBA_4444, RGBA_5551, RGB_565
    return (f & 0x3) ? 14 : 10;                              // ABGR_8888, BGR_888
}

// Fixes part positions and page sizes, draws the baked pages and then adjusts the source textures.
// Returns an empty string or the error; after an error atlas may be partly changed. Runs before
// AtlasBytes, which writes the positions and sizes as it finds them.
std::string FinishAtlas(Atlas& atlas, std::map<std::string, TextureRecord>& textures) {
    if (atlas.scale[0] <= 0 || atlas.scale[1] <= 0) return "atlas scales must be positive";
    for (uint32_t bi = 0; bi < atlas.batches.size(); ++bi) {
        AtlasBatch& batch = atlas.batches[bi];
        // Goes before numbering, so dropped pages leave no gaps in the page indices that
        // AtlasBytes puts into the names.
        std::erase_if(batch.pages, [](const AtlasPage& p) { return p.parts.empty(); });
        for (uint32_t pi = 0; pi < batch.pages.size(); ++pi) {
            AtlasPage& page = batch.pages[pi];
            std::vector<const TextureRecord*> sources;
            for (const AtlasPart& p : page.parts) {
                auto it = textures.find(p.texture);
                if (it == textures.end()) return "part '" + p.texture + "' names no texture of the group";
                sources.push_back(&it->second);
            }
            Pack(page, sources, batch.border);
            int32_t right = 0, bottom = 0;
            for (const AtlasPart& p : page.parts) {
                // At least one texel must remain inside: with border 2 a width of 4 is refused and
                // 5 is accepted.
                if (p.width <= int32_t(2 * batch.border) || p.height <= int32_t(2 * batch.border))
                    return "part '" + p.texture + "' has no room inside its border";
                right = std::max(right, p.x + p.width);
                bottom = std::max(bottom, p.y + p.height);
            }
            int32_t w = Edge(atlas.scale[0] / 8, right), h = Edge(atlas.scale[0] / 8, bottom);
            // Sizes are stored divided by the scale, where 4096 is 1.0: 1024 pixels at scale 2048
            // are stored as 2048.
            int64_t sw = int64_t(w) * 4096 / atlas.scale[0], sh = int64_t(h) * 4096 / atlas.scale[1];
            if (right > 0x7fff || bottom > 0x7fff || sw > 0x7fff || sh > 0x7fff) return "an atlas page is larger than 32767";
            page.size[0] = int16_t(sw), page.size[1] = int16_t(sh);
            if (!batch.baked) continue;
            const TextureRecord& first = *sources[0];
            TextureRecord& t = page.texture;
            t.flags = 0x304 | (first.flags & 0x40000);
            t.hwFormat = first.hwFormat;
            ImageRecord& im = t.image;
            im.format = AtlasFormat(batch.flags);
            im.width = uint16_t(w), im.height = uint16_t(h);
            uint32_t bytes = FormatTexelBits(im.format) / 8;
            im.pitch = uint16_t((w * bytes + 1) & ~1u);
            im.texels.assign(size_t(im.pitch) * h, 0);
            for (size_t i = 0; i < page.parts.size(); ++i) {
                ImageRecord source;
                // Converts even when the formats agree, which returns the same channel values, so
                // Compose has one case to handle.
                if (!ConvertImage(sources[i]->image, im.format, &source))
                    return "part '" + page.parts[i].texture + "' is not in a direct format";
                Compose(im, page.parts[i], source, batch.border);
            }
        }
    }
    // Sources of baked pages are no longer stored; the others upload in their page's format.
    for (const AtlasBatch& batch : atlas.batches)
        for (const AtlasPage& page : batch.pages)
            for (const AtlasPart& p : page.parts) {
                // A separate pass, because the baking above reads hwFormat from the sources and
                // would find it already zeroed if a texture were shared between batches. The
                // lookup adds no entry, as each name was found above.
                TextureRecord& t = textures[p.texture];
                if (!batch.baked) t.hwFormat = 0;
                else if (!(t.flags & 0x800000)) t.flags = (t.flags & ~0x1000u) | 0x2000004;
            }
    return "";
}

// An error gives empty bytes and a message; a success holds at least the two scales.
Bytes AtlasBytes(const Atlas& atlas, uint32_t v, const std::string& group, std::string* error) {
    Bytes out;
    PutU16(out, uint16_t(atlas.scale[0]));
    PutU16(out, uint16_t(atlas.scale[1]));
    if (v >= 0x30501) {
        PutU32(out, uint32_t(atlas.kept.size()));
        for (const std::string& k : atlas.kept) PutU32(out, Hash(k));
    }
    PutU32(out, uint32_t(atlas.batches.size()));
    for (uint32_t bi = 0; bi < atlas.batches.size(); ++bi) {
        const AtlasBatch& b = atlas.batches[bi];
        PutU32(out, b.flags);
        // Three layouts: from 3.6.6 a counted list of materials, from 3.6.0 one material without a
        // count, and before that no materials at all, with baked pages refused.
        if (v >= 0x30600) {
            if (v >= 0x30606) {
                PutU32(out, uint32_t(b.materials.size()));
                for (const auto& m : b.materials) PutMaterial(out, m, v);
            } else if (b.materials.size() == 1) {
                PutMaterial(out, b.materials[0], v);
            } else {
                if (error) *error = "before version 3.6.6 a batch holds exactly one material";
                return {};
            }
            PutU32(out, b.baked ? 0x4 : 0);
        } else if (b.baked) {
            if (error) *error = "baked pages need version 3.6.0 or later";
            return {};
        }
        PutU32(out, b.border);
        PutU32(out, uint32_t(b.pages.size()));
        for (uint32_t pi = 0; pi < b.pages.size(); ++pi) {
            const AtlasPage& page = b.pages[pi];
            PutU16(out, uint16_t(page.size[0]));
            PutU16(out, uint16_t(page.size[1]));
            if (b.baked) {
                PutU32(out, Hash(PageName(group, "G%xB%xB%u", bi, pi)));
                Bytes t = TextureBytes(page.texture, v);
                out.insert(out.end(), t.begin(), t.end());
            }
            PutU32(out, uint32_t(page.parts.size()));
            for (const AtlasPart& p : page.parts) {
                PutU32(out, Hash(p.texture));
                PutU16(out, uint16_t(p.x));
                PutU16(out, uint16_t(p.y));
                PutU16(out, uint16_t(p.width));
                PutU16(out, uint16_t(p.height));
            }
        }
    }
    return out;
}

// Handles one statement already split into words, with at least one word in t. Statements build on
// the last batch and its last page, so the order is batch, page, part. Returns an empty string
// when done, a message on bad input, and "?" for a word it does not know.
std::string AtlasStatement(const std::vector<std::string>& t, Atlas& atlas) {
    const std::string& word = t[0];
    long long n = 0, m = 0;
    if (word == "atlas") {
        if (t.size() != 4 || t[1] != "scale" || !Number(t[2], &n) || !Number(t[3], &m) || n <= 0 || m <= 0 ||
            n > 0x7fff || m > 0x7fff)
            return "atlas takes: scale SX SY (1 to 32767, 4096 = 1.0)";
        atlas.scale[0] = int16_t(n), atlas.scale[1] = int16_t(m);
    } else if (word == "keep") {
        if (t.size() < 2) return "keep wants texture names";
        atlas.kept.insert(atlas.kept.end(), t.begin() + 1, t.end());
    } else if (word == "batch") {
        AtlasBatch b;
        // Options come in any order, and the last one wins when repeated. A valued option takes
        // two words, hence the extra step.
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i] == "baked") {
                b.baked = true;
            } else if (i + 1 < t.size() && (t[i] == "flags" || t[i] == "border") && Number(t[i + 1], &n) && n >= 0 &&
                       n <= 0x7fff) {
                (t[i] == "flags" ? b.flags : b.border) = uint32_t(n);
                ++i;
            } else {
                return "batch takes: flags N, border N, baked";
            }
        }
        atlas.batches.push_back(b);
    } else if (word == "batchmaterial") {
        if (atlas.batches.empty()) return "batchmaterial comes after a batch";
        std::vector<std::string> asMaterial(t);
        asMaterial[0] = "material";
        Resource r;
        MaterialRecord record;
        std::string why = MaterialStatement(asMaterial, 0x30702, &r, &record);
        if (!why.empty()) return why;
        atlas.batches.back().materials.push_back({t[1], record});
    } else if (word == "page") {
        if (atlas.batches.empty() || t.size() != 1) return "page comes after a batch and takes nothing";
        atlas.batches.back().pages.emplace_back();
    } else if (word == "part") {
        if (atlas.batches.empty() || atlas.batches.back().pages.empty()) return "part comes after a page";
        if (t.size() < 2) return "part wants a texture name";
        AtlasPart p;
        p.texture = t[1];
        // Options come in threes: in "part hero at 0 0 size 64 64" they start at words 2 and 5. A
        // missing number is refused.
        for (size_t i = 2; i < t.size(); i += 3) {
            if (i + 2 >= t.size() || !Number(t[i + 1], &n) || !Number(t[i + 2], &m) || n < 0 || m < 0 || n > 0x7fff ||
                m > 0x7fff)
                return "part takes: at X Y, size W H";
            // A position may be 0 but a size may not, since a zero width or height means taking it
            // from the texture.
            if (t[i] == "at") p.x = int32_t(n), p.y = int32_t(m);
            else if (t[i] == "size" && n > 0 && m > 0) p.width = int32_t(n), p.height = int32_t(m);
            else return "part takes: at X Y, size W H";
        }
        atlas.batches.back().pages.back().parts.push_back(p);
    } else {
        return "?";
    }
    return "";
}

}  // namespace groupbin
