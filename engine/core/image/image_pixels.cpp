// Colour values and texel access, and the in-place queries and edits built on them.
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/core/image/image_channels.h"

namespace zu {

namespace {

// A shift by 32 is undefined for a 32-bit value, so a width of 32 or more is answered with all
// ones.
uint32_t Mask(uint32_t bits) { return bits >= 32 ? 0xffffffffu : (1u << bits) - 1; }
// Like Shl below, answers 0 once the shift reaches the full width, where the bare operator would
// be undefined.
uint32_t Shr(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v >> s; }
uint32_t Shl(uint32_t v, uint32_t s) { return s >= 32 ? 0 : v << s; }

}  // namespace

// Changes a channel from one bit width to another. Narrowing drops the low bits, so 8 to 5 turns
// 255 into 31. Widening shifts up and, from about the middle of the range, sets the new low bits
// so that full stays full: 5 to 8 turns 31 into 248 and then 255, and 16 into 135, while 15
// becomes a plain 120.
uint32_t ZuImageConvertChannel(uint32_t from, uint32_t to, uint32_t v) {
    if (to < from) return Shr(v, from - to);
    uint32_t e = Shl(v, to - from);
    // A channel of width 0 has nothing to stretch, so its 0 stays 0. For equal widths Mask(0) is 0
    // and the value passes unchanged.
    if (from != 0 && e >= (Mask(to) >> 1)) e |= Mask(to - from);
    return e;
}

// The four results stand in the order red, green, blue, alpha, each at its own width in the format
// and not scaled to 8 bits.
void CZuImage::UnpackColour(uint32_t v, const ZuFormatRow& row, uint32_t out[4]) { ZuChannelLayout(row).Unpack(v, out); }

namespace {

uint32_t Pack(const uint32_t c[4], const ZuFormatRow& row) { return ZuChannelLayout(row).Pack(c); }

// Bits 7 to 9 of the flags hold the bytes per colour value: flags of 0x200 give 4.
uint32_t Bytes(const ZuFormatRow& row) { return (row.flags >> 7) & 7; }

}  // namespace

uint32_t ZuImagePackChannels(const uint32_t c[4], const ZuFormatRow& row) { return Pack(c, row); }

// Converts in place, channel by channel, from the widths of s to those of d. The values must fit
// the widths of s on entry.
void ZuImageConvertChannels(uint32_t c[4], const ZuFormatRow& s, const ZuFormatRow& d) {
    c[0] = ZuImageConvertChannel(s.red, d.red, c[0]);
    c[1] = ZuImageConvertChannel(s.green, d.green, c[1]);
    c[2] = ZuImageConvertChannel(s.blue, d.blue, c[2]);
    c[3] = ZuImageConvertChannel(s.alpha, d.alpha, c[3]);
    // With no source alpha bits, a nonzero alpha has been shifted up by the full target width and
    // no longer fits: 1 becomes 16 for a 4-bit field. It is set to full alpha instead, here 15.
    if (s.alpha == 0 && c[3] != 0) c[3] = Mask(d.alpha);
}

uint32_t ZuImageConvertValueBits(uint32_t value, const ZuFormatRow& s, const ZuFormatRow& d) {
    uint32_t c[4];
    CZuImage::UnpackColour(value, s, c);
    ZuImageConvertChannels(c, s, d);
    return Pack(c, d);
}

// The source value is read whole before anything is written, so both pointers may name the same
// place even when the two sizes differ.
void ZuImageConvertValue(const void* source, void* destination, const ZuFormatRow& s, const ZuFormatRow& d) {
    uint32_t v = ZuImageReadValue(static_cast<const uint8_t*>(source), Bytes(s));
    ZuImageWriteValue(static_cast<uint8_t*>(destination), Bytes(d), ZuImageConvertValueBits(v, s, d));
}

// Takes 8-bit channels and packs them for this image's format. Since narrowing drops low bits,
// different colours can give the same value: red 248 and red 255 are both 31 in a 5-bit field.
uint32_t CZuImage::PackColour(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) const {
    const ZuFormatRow& row = ZuImageFormatRow(format);
    uint32_t c[4] = {ZuImageConvertChannel(8, row.red, red), ZuImageConvertChannel(8, row.green, green),
                     ZuImageConvertChannel(8, row.blue, blue), ZuImageConvertChannel(8, row.alpha, alpha)};
    return Pack(c, row);
}

// Answers the raw index bits without a range check on x or y. In the formats that keep alpha above
// the index the alpha bits are still in the result; PaletteIndexOf strips them.
uint32_t CZuImage::GetTexelIndex(uint32_t x, uint32_t y) const {
    const uint8_t* row = static_cast<const uint8_t*>(texels) + size_t(y) * pitch;
    // Two texels share a byte, the even one in the low nibble: x = 5 reads the high nibble of byte
    // 2.
    if (GetTexelBits() == 4) return (x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 15;
    return row[x];
}

// The 8-bit case replaces the whole byte, so for the formats with alpha above the index the caller
// must pass both parts.
void CZuImage::SetTexelIndex(uint32_t x, uint32_t y, uint32_t index) {
    uint8_t* row = static_cast<uint8_t*>(texels) + size_t(y) * pitch;
    if (GetTexelBits() == 4) {
        uint8_t& b = row[x >> 1];
        // The other nibble belongs to the neighbouring texel and has to survive the write.
        b = (x & 1) ? uint8_t((b & 0x0f) | ((index & 15) << 4)) : uint8_t((b & 0xf0) | (index & 15));
    } else {
        row[x] = uint8_t(index);
    }
}

uint32_t CZuImage::GetTexelValue(uint32_t x, uint32_t y) const {
    uint32_t n = GetColourBytes();
    // The offsets are widened to size_t before multiplying, so a large image does not overflow 32
    // bits. Rows are pitch bytes apart, which may be more than the texels take.
    return ZuImageReadValue(static_cast<const uint8_t*>(texels) + size_t(y) * pitch + size_t(x) * n, n);
}

void CZuImage::SetTexelValue(uint32_t x, uint32_t y, uint32_t value) {
    uint32_t n = GetColourBytes();
    ZuImageWriteValue(static_cast<uint8_t*>(texels) + size_t(y) * pitch + size_t(x) * n, n, value);
}

// Palette entries are stored in the image's colour format and lie packed one after another. The
// index is not checked here.
uint32_t CZuImage::GetPaletteValue(uint32_t i) const {
    uint32_t n = GetColourBytes();
    return ZuImageReadValue(static_cast<const uint8_t*>(palette) + size_t(i) * n, n);
}

void CZuImage::SetPaletteValue(uint32_t i, uint32_t value) {
    uint32_t n = GetColourBytes();
    ZuImageWriteValue(static_cast<uint8_t*>(palette) + size_t(i) * n, n, value);
}

namespace {

// Palette index of a texel of the two formats that keep alpha above the index.
uint32_t PaletteIndexOf(const CZuImage& im, uint32_t raw) {
    // A byte of 0xFA holds index 2 in its low three bits and alpha 31 in the five above.
    if (im.format == A5_PALETTE3_BGR_555) return raw & 7;
    if (im.format == A3_PALETTE5_BGR_555) return raw & 31;
    return raw;
}

// Goes row by row and cannot be stopped early. The callback may change the texel it is given,
// since no texel is visited twice.
template <typename F>
void ForEachTexel(const CZuImage& im, F f) {
    for (uint32_t y = 0; y < im.height; ++y)
        for (uint32_t x = 0; x < im.width; ++x) f(x, y);
}

// Marks the palette entries that some texel uses.
void UsedEntries(const CZuImage& im, bool used[256]) {
    // Which index bytes occur, row by row; then the entries they stand for.
    bool seen[256] = {};
    std::memset(used, 0, 256);
    const bool nibbles = im.GetTexelBits() == 4;
    for (uint32_t y = 0; y < im.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(im.texels) + size_t(y) * im.pitch;
        if (nibbles) {
            // Here both nibbles of a byte are in the image. A width of 5 takes bytes 0 and 1 this
            // way and leaves byte 2 to the odd case, so that its unused high nibble marks nothing.
            for (uint32_t x = 0; x + 1 < im.width; x += 2) seen[row[x >> 1]] = true;
            // An odd width uses only the low nibble of the row's last byte.
            if (im.width & 1) used[row[im.width >> 1] & 15] = true;
        } else {
            for (uint32_t x = 0; x < im.width; ++x) seen[row[x]] = true;
        }
    }
    for (uint32_t b = 0; b < 256; ++b) {
        if (!seen[b]) continue;
        if (nibbles) {
            // Byte 0x3A stands for entries 10 and 3.
            used[b & 15] = true;
            used[b >> 4] = true;
        } else {
            used[PaletteIndexOf(im, b) & 255] = true;
        }
    }
}

// The guard in front of the queries and edits below. They address single texels, which a
// compressed format does not have, and look up a format row and perhaps a palette, so these must
// exist.
bool Usable(const CZuImage& im) {
    return im.texels && !ZuImageFormatIsCompressed(im.format) && im.format > 0 && im.format < ZU_IMAGE_FORMAT_COUNT &&
           (!im.IsPalettised() || im.palette);
}

}  // namespace

bool CZuImage::UsesColourKey() const { return !(flags & kImageNoColourKey) && format != A_8; }

// The threshold is on a 0 to 255 scale and is brought to the format's own alpha scale before
// comparing. Palettised images are judged by the entries their texels use, so a transparent entry
// that no texel names does not count.
bool CZuImage::HasAlphaBelow(uint32_t threshold) const {
    if (!Usable(*this)) return false;
    const ZuFormatRow& row = ZuImageFormatRow(format);
    if (format == A5_PALETTE3_BGR_555 || format == A3_PALETTE5_BGR_555) {
        // The scaled threshold is moved up to where the alpha bits sit and compared with the raw
        // byte. It is a multiple of 8 or 32, so the index bits below cannot sway the result: 128
        // gives 15 * 8 = 120, and byte 119 with alpha 14 is below it while byte 120 with alpha 15
        // is not.
        uint32_t t = format == A5_PALETTE3_BGR_555 ? threshold * 31 / 255 * 8 : threshold * 7 / 255 * 32;
        bool below = false;
        ForEachTexel(*this, [&](uint32_t x, uint32_t y) { below |= GetTexelIndex(x, y) < t; });
        return below;
    }
    if (!(row.flags & kFormatAlpha) || row.alpha == 0) return false;
    uint32_t t = threshold * (1u << (row.alpha - 1)) / 255;
    uint32_t c[4];
    if (IsPalettised()) {
        bool used[256];
        UsedEntries(*this, used);
        for (uint32_t i = 0; i < GetPaletteSize(); ++i) {
            if (!used[i]) continue;
            UnpackColour(GetPaletteValue(i), row, c);
            if (c[3] < t) return true;
        }
        return false;
    }
    const ZuChannelLayout layout(row);
    return ZuAnyTexelValue(*this, [&](uint32_t v) { return layout.Alpha(v) < t; });
}

// Looks for full red and blue with no green. A palette entry matches whatever its alpha, but a
// direct texel is compared as a whole packed value and so must have full alpha as well.
bool CZuImage::HasColourKey() const {
    if (!UsesColourKey() || !Usable(*this)) return false;
    const ZuFormatRow& row = ZuImageFormatRow(format);
    if (IsPalettised()) {
        bool used[256];
        UsedEntries(*this, used);
        uint32_t c[4];
        for (uint32_t i = 0; i < GetPaletteSize(); ++i) {
            if (!used[i]) continue;
            UnpackColour(GetPaletteValue(i), row, c);
            // The 255 is narrowed to the format's widths first, because the unpacked channels are
            // at those widths: 5-bit red and blue must both be 31.
            if (c[0] == ZuImageConvertChannel(8, row.red, 255) && c[1] == 0 &&
                c[2] == ZuImageConvertChannel(8, row.blue, 255))
                return true;
        }
        return false;
    }
    uint32_t key = PackColour(255, 0, 255, 255);
    return ZuAnyTexelValue(*this, [key](uint32_t v) { return v == key; });
}

namespace {

// Visits every colour value of the image: palette entries when palettised, else texels.
template <typename F>
void ForEachValue(CZuImage& im, F f) {
    // The callback gets a copy of the value and returns true to have it written back. For a
    // palettised image it sees all entries, including ones that no texel uses, and the texels are
    // left alone.
    if (im.IsPalettised()) {
        for (uint32_t i = 0; i < im.GetPaletteSize(); ++i) {
            uint32_t v = im.GetPaletteValue(i);
            if (f(&v)) im.SetPaletteValue(i, v);
        }
        return;
    }
    ForEachTexel(im, [&](uint32_t x, uint32_t y) {
        uint32_t v = im.GetTexelValue(x, y);
        if (f(&v)) im.SetTexelValue(x, y, v);
    });
}

}  // namespace

// Both colours are packed first, so the match is made at the format's precision. The result counts
// changed palette entries for a palettised image and changed texels otherwise.
int32_t CZuImage::ReplaceColour(ZuColour from, ZuColour to) {
    if (!Usable(*this)) return 0;
    uint32_t a = PackColour(from.r, from.g, from.b, from.a), b = PackColour(to.r, to.g, to.b, to.a);
    int32_t n = 0;
    ForEachValue(*this, [&](uint32_t* v) {
        if (*v != a) return false;
        *v = b;
        ++n;
        return true;
    });
    return n;
}

// Sets values to all zero bits when they equal the key colour at full alpha or lie below the alpha
// threshold. A format without alpha can match by key only. The count follows ForEachValue, so it
// is in entries or texels, and includes values that were zero already if their alpha is below the
// threshold.
int32_t CZuImage::MakeTransparent(uint32_t threshold, uint8_t red, uint8_t green, uint8_t blue) {
    if (!Usable(*this)) return 0;
    const ZuFormatRow& row = ZuImageFormatRow(format);
    uint32_t key = PackColour(red, green, blue, 255);
    // A 1-bit alpha turns a threshold of 128 into 1, which catches alpha 0, and a threshold of 127
    // into 0, which catches nothing.
    uint32_t t = ZuImageConvertChannel(8, row.alpha, threshold);
    int32_t n = 0;
    ForEachValue(*this, [&](uint32_t* v) {
        uint32_t c[4];
        UnpackColour(*v, row, c);
        if (*v != key && !(row.alpha && c[3] < t)) return false;
        *v = 0;
        ++n;
        return true;
    });
    return n;
}

// Brings all transparent palette entries together at index 0 and rewrites the texels to match. If
// entry 0 is opaque, its colour moves to the first transparent entry. With entries 3 and 7
// transparent, entry 0's colour goes to 3, texels of 3 and 7 become 0, and texels of 0 become 3.
int32_t CZuImage::GatherTransparentIndex(uint32_t threshold, uint8_t red, uint8_t green, uint8_t blue) {
    if (!IsPalettised() || !Usable(*this) || ZuImageFormatIsAlphaIndex(format)) return 0;
    // A second pass would find the work done, so the answer is just nonzero here and not a texel
    // count.
    if (flags & kImageTransparentGathered) return 1;
    const ZuFormatRow& row = ZuImageFormatRow(format);
    uint32_t key = PackColour(red, green, blue, 255), t = ZuImageConvertChannel(8, row.alpha, threshold);
    uint32_t n = GetPaletteSize();
    bool marked[256] = {};
    int32_t first = -1;
    // The 64-bit shift is needed for 4-byte colours, where shifting a 32-bit 1 by 32 would be
    // undefined.
    uint32_t ones = uint32_t((uint64_t(1) << (8 * GetColourBytes())) - 1);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = GetPaletteValue(i), c[4];
        UnpackColour(v, row, c);
        bool keyed = !(flags & kImageNoColourKey) && v == key;
        if (keyed || (row.alpha && c[3] < t)) {
            marked[i] = true;
            // Index 0 is left out because this is the slot that may have to take over entry 0's
            // colour.
            if (i > 0 && first < 0) first = int32_t(i);
        }
    }
    if (!marked[0] && first < 0) return 0;
    // Index 0 is the sole transparent entry, so no texel has to change.
    if (marked[0] && first < 0) {
        SetPaletteValue(0, 0);
        flags |= kImageTransparentGathered;
        return 1;
    }
    // Saved before the writes below, which may overwrite entry 0. The order matters: marked
    // entries are blanked first, then the saved colour goes into one of them, and entry 0 is
    // cleared last.
    uint32_t entry0 = GetPaletteValue(0);
    for (uint32_t i = 0; i < n; ++i)
        if (marked[i]) SetPaletteValue(i, ones);
    bool moved = !marked[0];
    if (moved) SetPaletteValue(uint32_t(first), entry0);
    SetPaletteValue(0, 0);
    int32_t zeroed = 0;
    ForEachTexel(*this, [&](uint32_t x, uint32_t y) {
        // The index is read once and takes one branch, so a texel moved from 0 to the freed slot
        // is not sent back to 0, although that slot is still marked.
        uint32_t i = GetTexelIndex(x, y);
        if (i < n && marked[i]) {
            SetTexelIndex(x, y, 0);
            ++zeroed;
        } else if (moved && i == 0) {
            SetTexelIndex(x, y, uint32_t(first));
        }
    });
    if (zeroed) flags |= kImageTransparentGathered;
    return zeroed;
}

// Gives each transparent texel the average colour of the opaque texels within the radius, counted
// in steps across plus steps down, so the area is a diamond. Alpha is kept. Texels with no opaque
// neighbour in reach stay as they are and are not counted.
int32_t CZuImage::FillTransparentColours(uint32_t threshold, int32_t radius) {
    if (palette || IsPalettised() || !Usable(*this)) return 0;
    const ZuFormatRow& row = ZuImageFormatRow(format);
    const ZuChannelLayout layout(row);
    uint32_t t = ZuImageConvertChannel(8, row.alpha, threshold);
    if (radius <= 0 || !ZuAnyTexelValue(*this, [&](uint32_t v) { return layout.Alpha(v) < t; })) return 0;
    // Only transparent texels change, and only in colour, while only opaque ones are read for
    // their colour: the image is read in place. Per row of the window around the texel, running
    // sums of the opaque texels' red, green, blue and count give any span's sums with two
    // loads; the window keeps the rows within the radius.
    const uint32_t w = width, h = height;
    // A radius past both sides reaches no further.
    const uint32_t r = uint32_t(radius) < w + h ? uint32_t(radius) : w + h;
    // Row y uses slot y % windowRows. The 2r + 1 rows in reach follow one another and so never
    // share a slot; summing row y + r reuses the slot of row y - r - 1, which is no longer needed.
    const uint32_t windowRows = r * 2 + 1 < h ? r * 2 + 1 : h;
    // One more column than texels: the zero entry in front lets a span starting at x = 0 be taken
    // by the same subtraction as any other.
    const size_t rowValues = (size_t(w) + 1) * 4;
    auto* sums = static_cast<uint32_t*>(zu::malloc(rowValues * windowRows * sizeof(uint32_t)));
    if (!sums) return 0;
    int32_t changed = 0;
    ZuWithColourBytes(GetColourBytes(), [&](auto size) {
        // The byte count arrives as a type, which makes it a compile-time constant for the load
        // and store templates.
        constexpr uint32_t n = decltype(size)::value;
        auto rowOf = [&](uint32_t y) { return static_cast<uint8_t*>(texels) + size_t(y) * pitch; };
        auto sumsOf = [&](uint32_t y) { return sums + rowValues * (y % windowRows); };
        auto sumRow = [&](uint32_t y) {
            uint32_t* s = sumsOf(y);
            const uint8_t* p = rowOf(y);
            s[0] = s[1] = s[2] = s[3] = 0;
            for (uint32_t x = 0; x < w; ++x, p += n, s += 4) {
                uint32_t c[4];
                layout.Unpack(ZuLoadTexel<n>(p), c);
                // All ones or all zeros, so transparent texels add nothing to the sums without a
                // branch.
                const uint32_t opaque = c[3] >= t ? ~0u : 0u;
                s[4] = s[0] + (c[0] & opaque);
                s[5] = s[1] + (c[1] & opaque);
                s[6] = s[2] + (c[2] & opaque);
                s[7] = s[3] + (opaque & 1);
            }
        };
        uint32_t summed = 0;
        for (uint32_t y = 0; y < h; ++y) {
            // Rows are summed ahead to the bottom of the window before row y is worked on.
            for (; summed < h && summed <= y + r; ++summed) sumRow(summed);
            uint8_t* p = rowOf(y);
            for (uint32_t x = 0; x < w; ++x, p += n) {
                uint32_t c[4];
                layout.Unpack(ZuLoadTexel<n>(p), c);
                if (c[3] >= t) continue;
                uint32_t sum[4] = {};
                const uint32_t top = y >= r ? y - r : 0, bottom = y + r < h ? y + r : h - 1;
                for (uint32_t ny = top; ny <= bottom; ++ny) {
                    // The span narrows by one for each row away from the texel. With r = 3 and two
                    // rows up it is 1, so x = 5 covers texels 4 to 6, taken as sums[7] - sums[4].
                    const uint32_t span = r - (ny < y ? y - ny : ny - y);
                    const uint32_t* s = sumsOf(ny);
                    const uint32_t left = x >= span ? x - span : 0, right = x + span + 1 < w ? x + span + 1 : w;
                    for (int k = 0; k < 4; ++k) sum[k] += s[right * 4 + k] - s[left * 4 + k];
                }
                // The texel itself is transparent, so never among its sums.
                if (!sum[3]) continue;
                uint32_t out[4] = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], c[3]};
                ZuStoreTexel<n>(p, layout.Pack(out));
                ++changed;
            }
        }
    });
    zu::free(sums);
    return changed;
}

// Tiles the image into a new block whose sides are powers of two, with rows packed without
// padding. The sizes are written even when null is returned, which happens if they already match,
// the image cannot be tiled or memory runs out. The block comes from zu::malloc and is the
// caller's to free.
void* CZuImage::GetPow2Size(uint32_t* outW, uint32_t* outH, uint32_t minW, uint32_t minH, uint32_t maxW,
                            uint32_t maxH) const {
    // Each side doubles from 1 until it reaches the image's side and the minimum, within the
    // limits: 300 gives 512.
    uint32_t w = 1, h = 1;
    while (((w < width && w <= maxW) || w < minW) && w < 0x10000) w <<= 1;
    while (((h < height && h <= maxH) || h < minH) && h < 0x10000) h <<= 1;
    if (outW) *outW = w;
    if (outH) *outH = h;
    if ((w == width && h == height) || !Usable(*this) || IsPalettised() || width == 0 || height == 0) return nullptr;
    uint32_t n = GetColourBytes();
    uint8_t* out = static_cast<uint8_t*>(zu::malloc(size_t(w) * h * n));
    if (!out) return nullptr;
    const uint8_t* src = static_cast<const uint8_t*>(texels);
    // One row of the image repeated across w texels: whole copies, then a part copy whose
    // last texel is the row's last.
    auto fillRow = [&](uint8_t* dst, const uint8_t* s) {
        uint32_t x = 0;
        // A width of 5 in 8 gives texels 0 1 2 3 4 0 1 4: one whole copy, two texels of the next,
        // then the last one.
        for (; x + width <= w; x += width) std::memcpy(dst + size_t(x) * n, s, size_t(width) * n);
        uint32_t part = w - x;
        if (part) {
            std::memcpy(dst + size_t(x) * n, s, size_t(part) * n);
            if (part >= 2) std::memcpy(dst + size_t(w - 1) * n, s + size_t(width - 1) * n, n);
        }
    };
    size_t rowBytes = size_t(w) * n;
    uint32_t y = 0;
    for (; y + height <= h; y += height)
        for (uint32_t r = 0; r < height; ++r) fillRow(out + (y + r) * rowBytes, src + size_t(r) * pitch);
    uint32_t part = h - y;
    for (uint32_t r = 0; r < part; ++r) fillRow(out + (y + r) * rowBytes, src + size_t(r) * pitch);
    if (part >= 2) fillRow(out + size_t(h - 1) * rowBytes, src);
    return out;
}

// Passing the larger side's power of two as both minimums makes the result square: 100 by 300
// gives 512 by 512.
void* CZuImage::GetPow2SquareSize(uint32_t* outW, uint32_t* outH) const {
    uint32_t m = width > height ? width : height, p = 1;
    while (p < m) p <<= 1;
    return GetPow2Size(outW, outH, p, p, 0xffffffffu, 0xffffffffu);
}

// Searches the given palette, which need not be the image's own; the image supplies the entry size
// and the upper limit. A negative count means the whole palette. The first match wins and -1 means
// none.
int32_t CZuImage::FindPaletteColour(uint32_t value, const void* pal, const CZuImage& image, int32_t count) {
    uint32_t n = count < 0 ? image.GetPaletteSize() : uint32_t(count), bytes = image.GetColourBytes();
    const uint8_t* p = static_cast<const uint8_t*>(pal);
    if (!p) return -1;
    for (uint32_t i = 0; i < n && i < image.GetPaletteSize(); ++i)
        if (ZuImageReadValue(p + size_t(i) * bytes, bytes) == value) return int32_t(i);
    return -1;
}

// The node must already be linked, as its next is followed without a null test. The new node takes
// over that link before it is overwritten.
void ZuListInsertAfter(ZuListNode* node, ZuListNode* newNode) {
    newNode->prev = node;
    newNode->next = node->next;
    node->next->prev = newNode;
    node->next = newNode;
}

// Both neighbours must exist. The node's own links are left unchanged.
void ZuListUnlink(ZuListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

}  // namespace zu
