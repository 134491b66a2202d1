// Image files: the kind is told by the first four bytes. Every read of the file is checked
// against its size, so a short or crafted file loads nothing instead of reading past it.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api/k7q_compression.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"

namespace zu {

namespace {

// A view of the file's bytes that does not own them. The small reads return 0 outside the file, so
// a caller that must tell a real 0 from a missing field calls Has first.
struct In {
    const uint8_t* p;
    size_t n;
    // Compares len with what is left after at, not at + len with n, so a huge length taken from
    // the file cannot wrap the sum and pass.
    bool Has(size_t at, size_t len) const { return at <= n && len <= n - at; }
    uint32_t U8(size_t at) const { return at < n ? p[at] : 0; }
    uint32_t U16(size_t at) const { return Has(at, 2) ? uint32_t(p[at]) | (uint32_t(p[at + 1]) << 8) : 0; }
    uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) | (U16(at + 2) << 16) : 0; }
    // Big-endian read, used for PNG chunk lengths, types and sizes; the other multi-byte reads
    // here are little-endian.
    uint32_t B32(size_t at) const {
        return Has(at, 4) ? (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3] : 0;
    }
};

// The caller's own buffers for the result. Null texels leave the image to provide its own; a size
// of 0 beside non-null texels skips the room check, so such a caller must itself know that the
// picture fits.
struct Target {
    void* texels;
    uint32_t size;
    void* palette;
};

// Format, size and buffers; false when the size is refused or memory runs out.
bool Prepare(CZuImage& im, const Target& t, int32_t format, uint32_t w, uint32_t h) {
    // SetSize comes first because GetDataSize on the next line depends on the format and size it
    // sets.
    if (w == 0 || h == 0 || !im.SetSize(format, w, h)) return false;
    if (t.texels && t.size && t.size < im.GetDataSize()) return false;
    // Old buffers go only after the size checks have passed, and before the new ones are attached.
    // A loader may use im.palette without a null check after success when its format is
    // palettised.
    im.FreeBuffers();
    im.SetBuffers(t.texels, t.size, t.palette);
    return im.texels && (!im.IsPalettised() || im.palette);
}

// Rows are found through im.pitch, so a loader that changes the pitch has to do so before its
// first call to Row.
uint8_t* Row(CZuImage& im, uint32_t y) { return static_cast<uint8_t*>(im.texels) + size_t(y) * im.pitch; }

// Red and blue keep their five bits; green is rescaled from 0..31 to 0..63 in fixed point with
// rounding. Green 16 becomes 135300 * 63 + 131072, shifted right by 18, which is 33; green 31
// becomes 63.
uint16_t Rgb555To565(uint32_t v) {
    uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    uint32_t g6 = (g * (1u << 18) / 31 * 63 + (1u << 17)) >> 18;
    return uint16_t((r << 11) | (g6 << 5) | b);
}

// BMP ---------------------------------------------------------------------------------------

bool LoadBmp(CZuImage& im, const In& f, const Target& t) {
    // 54 bytes are the 14-byte file header and the 40-byte info header, which hold the fields read
    // below.
    if (!f.Has(0, 54)) return false;
    uint32_t offset = f.U32(10), headerSize = f.U32(14), bits = f.U16(28), compression = f.U32(30), used = f.U32(46);
    int32_t w = int32_t(f.U32(18)), h = int32_t(f.U32(22));
    int32_t format = bits == 4 ? PALETTE4_RGB_888 : bits == 8 ? PALETTE8_RGB_888 : bits == 16 ? RGB_565
                     : bits == 24 ? RGB_888 : bits == 32 ? RGBA_8888 : 0;
    // INT32_MIN is refused because its negation, taken below for top-down pictures, does not fit
    // an int32_t.
    if (!format || w <= 0 || h == 0 || h == INT32_MIN || compression > 3) return false;
    // Run-length data comes in two kinds, 1 for 8-bit indices and 2 for 4-bit ones; either with
    // another depth is refused.
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4)) return false;
    bool topDown = h < 0;
    uint32_t height = uint32_t(topDown ? -h : h);
    if (!Prepare(im, t, format, uint32_t(w), height)) return false;
    if (im.IsPalettised()) {
        uint32_t n = im.GetPaletteSize();
        // Cleared first, so entries the file does not supply are black, whether it names fewer
        // colours or ends early.
        std::memset(im.palette, 0, im.GetPaletteBytes());
        if (used == 0 || used > n) used = n;
        // The palette follows the info header, whose length is the file's own headerSize, not a
        // fixed 40. Its entries take four bytes in the file and three in the image, so the fourth
        // is dropped.
        size_t at = 14 + size_t(headerSize);
        for (uint32_t i = 0; i < used && f.Has(at + 4 * i, 4); ++i)
            std::memcpy(static_cast<uint8_t*>(im.palette) + 3 * i, f.p + at + 4 * i, 3);
    }
    // File rows are padded to a multiple of four bytes: a pitch of 15 gives 20 & ~3 after adding 3
    // and masking, that is 18 & ~3 = 16.
    uint32_t fileRow = (uint32_t(im.pitch) + 3) & ~3u;
    if (compression == 1 || compression == 2) {
        bool four = compression == 2;
        // Runs start at the bottom row and work upwards. y is signed and 64 bits wide so that it
        // can step below zero, which ends the loop.
        int64_t y = int64_t(height) - 1;
        uint32_t x = 0;
        size_t at = offset;
        // Indices past the right edge or above the top are dropped, but x still advances, so a run
        // that is too long neither wraps into another row nor writes outside the picture.
        auto put = [&](uint32_t v) {
            if (y >= 0 && x < uint32_t(w)) im.SetTexelIndex(x, uint32_t(y), v);
            ++x;
        };
        while (f.Has(at, 2) && y >= 0) {
            uint32_t count = f.p[at], value = f.p[at + 1];
            at += 2;
            if (count > 0) {
                // A 4-bit run alternates the two halves of its value byte, high half first: count
                // 5 with value 0x12 gives 1, 2, 1, 2, 1.
                for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
                continue;
            }
            // After a zero count the second byte is a command: 0 ends the row, 1 ends the picture,
            // 2 moves the position by two following bytes, and 3 or more is the length of a
            // literal run.
            if (value == 0) {
                --y;
                x = 0;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (!f.Has(at, 2)) return false;
                x += f.p[at];
                y -= f.p[at + 1];
                at += 2;
            } else {
                // Literal 4-bit indices are packed two to a byte, rounded up: a run of 5 takes 3
                // bytes.
                size_t bytes = four ? (value + 1) / 2 : value;
                if (!f.Has(at, bytes)) return false;
                for (uint32_t i = 0; i < value; ++i) {
                    uint32_t b = f.p[at + (four ? i / 2 : i)];
                    put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
                }
                // Literal runs are padded to an even length, so 3 bytes advance by 4. The step may
                // pass the end of the file; Has in the loop condition then stops the decoding.
                at += bytes + (bytes & 1);
            }
        }
        return true;
    }
    // The last row is measured without its padding, so a file that leaves out those final bytes
    // still loads.
    if (!f.Has(offset, size_t(fileRow) * (height - 1) + ((uint32_t(w) * bits + 7) / 8))) return false;
    size_t rowBytes = (size_t(w) * bits + 7) / 8;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* src = f.p + offset + size_t(r) * fileRow;
        // Uncompressed rows run from the bottom up when the height in the file is positive, so
        // file row 0 lands on the image's last row.
        uint32_t y = (compression == 3 || !topDown) ? height - 1 - r : r;
        uint8_t* dst = Row(im, y);
        if (compression == 3 || bits == 8 || bits == 24) {
            std::memcpy(dst, src, rowBytes);
        } else if (bits == 4) {
            // The file keeps the left pixel in the high half of a byte, the image in the low half,
            // so the halves are swapped: 0x12 becomes 0x21.
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t((src[i] << 4) | (src[i] >> 4));
        } else if (bits == 16) {
            // Uncompressed 16-bit pixels have five bits a channel and need the wider green of
            // RGB_565.
            for (uint32_t x = 0; x < uint32_t(w); ++x)
                ZuImageWriteValue(dst + 2 * x, 2, Rgb555To565(ZuImageReadValue(src + 2 * x, 2)));
        } else {
            for (uint32_t x = 0; x < uint32_t(w); ++x) {
                const uint8_t* s = src + 4 * x;
                uint8_t* d = dst + 4 * x;
                // The file's bytes run blue, green, red, alpha; the image's 32-bit format wants
                // alpha in the lowest byte, followed by the other three in the same order.
                d[0] = s[3];
                d[1] = s[0];
                d[2] = s[1];
                d[3] = s[2];
            }
        }
    }
    return true;
}

// TGA ---------------------------------------------------------------------------------------

bool LoadTga(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 18)) return false;
    uint32_t idLength = f.U8(0), mapType = f.U8(1), type = f.U8(2), mapFirst = f.U16(3), mapLength = f.U16(5);
    uint32_t mapBits = f.U8(7), w = f.U16(12), h = f.U16(14), bits = f.U8(16), descriptor = f.U8(17);
    // Depth alone picks the true-colour formats; 8 bits is accepted only for type 1 with a palette
    // of 24-bit entries.
    int32_t format = bits == 32 ? ABGR_8888 : bits == 24 ? BGR_888 : bits == 16 ? RGB_565 : 0;
    if (bits == 8 && mapType != 0 && mapBits == 24 && type == 1) format = PALETTE8_RGB_888;
    if (!format || (type != 1 && type != 2 && type != 10)) return false;
    if (!Prepare(im, t, format, w, h)) return false;
    // Rows are made tight, with no padding. This has to precede store below, which places texels
    // through Row and so through the pitch.
    im.SetPitch(bits * w / 8);
    size_t at = 18 + idLength;
    if (mapType != 0) {
        if (!f.Has(at, size_t(mapLength) * 3)) return false;
        if (im.palette) {
            std::memset(im.palette, 0, im.GetPaletteBytes());
            for (uint32_t i = mapFirst, k = 0; i < mapLength && i < 256; ++i, ++k)
                std::memcpy(static_cast<uint8_t*>(im.palette) + 3 * i, f.p + at + 3 * k, 3);
        }
        // The colour map lies before the pixels and is stepped over even when the chosen format
        // has no palette.
        at += size_t(mapLength) * 3;
    }
    uint32_t bytes = bits / 8;
    size_t total = size_t(w) * h;
    // This descriptor bit says that the first row in the file is the top one; without it the rows
    // come bottom first.
    bool topDown = descriptor & 0x20;
    // Puts one file pixel, numbered in file order, in its place. With w = 4, h = 3 and bottom-up
    // rows, pixel 9 has x = 1 and y = 2 and goes to image row 0. Three- and four-byte pixels have
    // blue and red swapped. Prepare has refused a zero width, so the division is defined.
    auto store = [&](size_t i, const uint8_t* s) {
        uint32_t x = uint32_t(i % w), y = uint32_t(i / w);
        uint8_t* d = Row(im, topDown ? y : h - 1 - y) + size_t(x) * bytes;
        if (bytes == 4) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
        } else if (bytes == 3) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        } else if (bytes == 2) {
            ZuImageWriteValue(d, 2, Rgb555To565(ZuImageReadValue(s, 2) & 0x7fff));
        } else {
            d[0] = s[0];
        }
    };
    if (type != 10) {
        // One check covers all the pixels, so the loop below needs none.
        if (!f.Has(at, total * bytes)) return false;
        for (size_t i = 0; i < total; ++i) store(i, f.p + at + i * bytes);
        return true;
    }
    // i counts pixels across the whole picture, not within a row, so a packet may run over a row's
    // end.
    for (size_t i = 0; i < total;) {
        if (!f.Has(at, 1)) return false;
        // The low seven bits hold the count less one and the top bit marks a repeat: 0x82 is one
        // pixel stored three times, 0x02 is three literal pixels.
        uint32_t packet = f.p[at++], count = (packet & 0x7f) + 1;
        if (packet & 0x80) {
            if (!f.Has(at, bytes)) return false;
            // The bound on i cuts off a last packet that is longer than the room left, which would
            // otherwise write outside the picture.
            for (uint32_t k = 0; k < count && i < total; ++k) store(i++, f.p + at);
            at += bytes;
        } else {
            if (!f.Has(at, size_t(count) * bytes)) return false;
            for (uint32_t k = 0; k < count && i < total; ++k) store(i++, f.p + at + size_t(k) * bytes);
            at += size_t(count) * bytes;
        }
    }
    return true;
}

// GIF ---------------------------------------------------------------------------------------

// GIF LZW codes decoded a few indices at a time, so that rows go straight into the picture
// and the work stops where the file's data does.
class GifLzw {
public:
    // The tables and counters are set up only for an accepted size. The limit of 11 keeps the
    // first code width at 12 bits and the roots well inside the 4096 entries.
    GifLzw(const uint8_t* data, size_t size, uint32_t minSize)
        : data_(data), size_(size), minSize_(minSize), failed_(minSize < 1 || minSize > 11) {
        if (failed_) return;
        clear_ = 1u << minSize;
        // Codes are one bit wider than the indices to make room for the clear code and the end
        // code after it. For minSize 8 the clear code is 256, the end code 257, the first free
        // entry 258 and the width 9 bits.
        codeSize_ = minSize + 1;
        next_ = clear_ + 2;
        for (uint32_t i = 0; i < clear_; ++i) prefix_[i] = 0xffff, suffix_[i] = uint8_t(i);
    }

    // Writes up to count indices; fewer once the codes have ended or run out.
    size_t Read(uint8_t* out, size_t count) {
        // First comes what the last call left on the stack, since one code's string may run past
        // the end of a row. Popping reverses the order in which Step pushed it, giving the string
        // front to back.
        size_t written = 0;
        while (written < count && sp_) out[written++] = stack_[--sp_];
        // Step is reached only with an empty stack: the drain loops stop either at sp_ == 0 or at
        // a full output, and a full output ends this loop. Step's bounds on the stack count on
        // that.
        while (written < count && !ended_ && !failed_) {
            if (!Step()) break;
            while (written < count && sp_) out[written++] = stack_[--sp_];
        }
        return written;
    }

    // A code outside the table was met.
    bool Failed() const { return failed_; }

private:
    // Decodes one code onto the stack; false when the codes end.
    bool Step() {
        const uint32_t end = clear_ + 1;
        for (;;) {
            // A code is read only if all its bits are there. At bit 0 a 9-bit code needs (0 + 9 +
            // 7) / 8 = 2 bytes. Running out counts as a normal end, not as a failure.
            if ((bitPos_ + codeSize_ + 7) / 8 > size_) return End();
            uint32_t code = 0;
            // Bits are taken lowest first, and a code may straddle bytes.
            for (uint32_t b = 0; b < codeSize_; ++b, ++bitPos_)
                code |= uint32_t((data_[bitPos_ >> 3] >> (bitPos_ & 7)) & 1) << b;
            // A clear code forgets all added strings by moving next_ back; the old entries can
            // stay because codes above next_ are refused. It yields no index, so the loop goes on
            // to the next code.
            if (code == clear_) {
                codeSize_ = minSize_ + 1;
                next_ = clear_ + 2;
                old_ = -1;
                continue;
            }
            if (code == end) return End();
            // The first code after the start or a clear has no predecessor to extend, so it must
            // be a plain index and adds no table entry.
            if (old_ < 0) {
                if (code >= clear_) return Fail();
                stack_[sp_++] = uint8_t(code);
                first_ = uint8_t(code);
                old_ = int32_t(code);
                return true;
            }
            // A code may name an existing entry or the very one this step is about to add, but
            // nothing beyond it.
            if (code > next_ || (code == next_ && next_ >= 4096)) return Fail();
            uint32_t c = code;
            // The entry about to be added is the previous string followed by that string's own
            // first index. That index is pushed first so that it comes off the stack last, and the
            // walk then goes through the previous code.
            if (code == next_) {
                stack_[sp_++] = first_;
                c = uint32_t(old_);
            }
            // Walks the string from its last index back to its root. The check leaves sp_ at 4096
            // at most, and the push after the loop then uses the 4097th slot of stack_.
            while (c >= clear_) {
                if (sp_ >= 4096 || c >= next_) return Fail();
                stack_[sp_++] = suffix_[c];
                c = prefix_[c];
            }
            stack_[sp_++] = uint8_t(c);
            first_ = uint8_t(c);
            // The new entry is the previous string plus the first index of the present one. Once
            // 4096 entries exist nothing is added, and decoding goes on with the table as it is
            // until a clear code.
            if (next_ < 4096) {
                prefix_[next_] = uint16_t(old_);
                suffix_[next_] = first_;
                ++next_;
                // The width grows as soon as the next free entry no longer fits: when next_
                // reaches 512, codes go from 9 to 10 bits. It stays at 12 from then on.
                if (next_ == (1u << codeSize_) && codeSize_ < 12) ++codeSize_;
            }
            old_ = int32_t(code);
            return true;
        }
    }
    bool End() {
        ended_ = true;
        return false;
    }
    bool Fail() {
        failed_ = true;
        // Drops a partly built string, so Read hands out nothing more after a failure.
        sp_ = 0;
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    uint32_t minSize_, clear_ = 0, codeSize_ = 0, next_ = 0;
    bool failed_, ended_ = false;
    // The previous code, or -1 when there is none because decoding has just started or been
    // cleared.
    int32_t old_ = -1;
    uint8_t first_ = 0;
    size_t bitPos_ = 0;
    uint32_t sp_ = 0;
    // Each added entry holds the code of its string without the last index, and suffix_ holds that
    // last index. The 0xffff of the roots is never followed, as walks stop below clear_.
    uint16_t prefix_[4096];
    uint8_t suffix_[4096], stack_[4097];
};

bool LoadGif(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 13)) return false;
    // The low three bits give the colour count as a power of two: 3 gives 16 entries and the 4-bit
    // format, 7 gives 256 and the 8-bit one.
    uint32_t w = f.U16(6), h = f.U16(8), entries = 1u << ((f.U8(10) & 7) + 1);
    int32_t format = entries > 16 ? PALETTE8_RGB_888 : PALETTE4_RGB_888;
    if (!f.Has(13, size_t(entries) * 3)) return false;
    size_t at = 13 + size_t(entries) * 3;
    bool interlaced = false;
    // Skips extension blocks up to the first image descriptor; that image alone is decoded.
    for (;;) {
        if (!f.Has(at, 1)) return false;
        uint32_t block = f.p[at];
        if (block == 0x21) {
            // Past the two introducer bytes come sub-blocks, each a length byte and that many data
            // bytes, closed by a zero length. If the file ends inside them, the check at the top
            // of the loop refuses it.
            at += 2;
            while (f.Has(at, 1) && f.p[at]) at += 1 + f.p[at];
            ++at;
        } else if (block == 0x2c) {
            // Ten bytes of descriptor and the code size byte read after the loop.
            if (!f.Has(at, 11)) return false;
            interlaced = f.p[at + 9] & 0x40;
            at += 10;
            break;
        } else {
            return false;
        }
    }
    uint32_t minSize = f.U8(at++);
    // Gather the sub-blocks.
    size_t total = 0, scan = at;
    // This counts lengths without checking that a block's data is present, so total is an upper
    // bound. The copy further down takes whole blocks only and cannot outgrow the buffer.
    while (f.Has(scan, 1) && f.p[scan]) {
        total += f.p[scan];
        scan += 1 + f.p[scan];
    }
    if (!Prepare(im, t, format, w, h)) return false;
    if (format == PALETTE8_RGB_888) im.SetPitch(w);
    uint8_t* pal = static_cast<uint8_t*>(im.palette);
    // Entries beyond the file's colours stay white.
    std::memset(pal, 0xff, im.GetPaletteBytes());
    for (uint32_t i = 0; i < entries; ++i) {
        // Red and blue change places: the file stores red first, this palette format blue first.
        pal[3 * i] = f.p[13 + 3 * i + 2];
        pal[3 * i + 1] = f.p[13 + 3 * i + 1];
        pal[3 * i + 2] = f.p[13 + 3 * i];
    }
    uint8_t* data = static_cast<uint8_t*>(zu::malloc(total ? total : 1));
    uint8_t* indices = static_cast<uint8_t*>(zu::malloc(w));
    if (!data || !indices) {
        zu::free(data);
        zu::free(indices);
        return false;
    }
    size_t k = 0;
    // The length bytes are taken out here because GifLzw reads one unbroken run of bits in which
    // codes cross sub-block borders.
    for (size_t s = at; f.Has(s, 1) && f.p[s] && f.Has(s + 1, f.p[s]); s += 1 + f.p[s]) {
        std::memcpy(data + k, f.p + s + 1, f.p[s]);
        k += f.p[s];
    }
    // The decoder holds its tables inside itself, about 16 KB on the stack.
    GifLzw lzw(data, k, minSize);
    const bool four = format == PALETTE4_RGB_888;
    const size_t rowBytes = four ? (size_t(w) + 1) / 2 : w;
    // Interlaced rows come in four passes. With h = 8 they are row 0, then 4, then 2 and 6, then
    // 1, 3, 5 and 7.
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    // Once the codes end, the rows left are index 0 without decoding anything.
    bool more = true;
    // A plain picture runs just the last pass, with start 0 and step 1 in place of the table's
    // values.
    for (uint32_t pass = interlaced ? 0 : 3; pass < 4 && !lzw.Failed(); ++pass)
        for (uint32_t y = interlaced ? kStart[pass] : 0; y < h && !lzw.Failed(); y += interlaced ? kStep[pass] : 1) {
            uint8_t* dst = Row(im, y);
            size_t n = more ? lzw.Read(indices, w) : 0;
            // A short row means the codes have ended or failed; later rows then skip the decoder.
            more = n == w;
            if (n == 0) {
                std::memset(dst, 0, rowBytes);
                continue;
            }
            std::memset(indices + n, 0, w - n);
            if (!four) {
                std::memcpy(dst, indices, w);
                continue;
            }
            // The left pixel goes into the low half of the byte. For w = 5 this fills bytes 0 and
            // 1, and the line below puts the fifth index alone into byte 2.
            for (uint32_t x = 0; x + 1 < w; x += 2) dst[x / 2] = uint8_t((indices[x] & 15) | (indices[x + 1] << 4));
            if (w & 1) dst[w / 2] = uint8_t(indices[w - 1] & 15);
        }
    // Data that merely ends early still loads, with the rest at index 0; a bad code fails the
    // load, though rows already decoded have been written to the texels.
    const bool ok = !lzw.Failed();
    zu::free(data);
    zu::free(indices);
    return ok;
}

// PNG ---------------------------------------------------------------------------------------

// zlib's crc32: the chunk polynomial, sliced rather than a byte a lookup.
uint32_t Crc32(const uint8_t* p, size_t n) { return uint32_t(::crc32(0, p, uInt(n))); }

// Works out the PNG predictor for one byte from left a, above b and upper left c. For a = 50, b =
// 80, c = 60 the estimate p is 70 and the distances are 20, 10 and 10, so b wins its tie with c.
uint32_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint32_t((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

#if defined(__SSE2__)
// Rows of whole 3- or 4-byte pixels, a pixel at a time with its channels side by side in
// 16-bit lanes: each pixel waits only on the one to its left, where the byte loops wait on
// the bytes just stored. The lanes hold bytes, so an 8-bit add wraps each one as the byte
// loops do; the first pixel's left and upper-left neighbours are zero.
template <uint32_t bpp>
__m128i PixelLanes(const uint8_t* at) {
    // Copying exactly bpp bytes keeps a 3-byte read inside the row, and the zeroed v leaves the
    // unused fourth lane at 0.
    uint32_t v = 0;
    std::memcpy(&v, at, bpp);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(v)), _mm_setzero_si128());
}

template <uint32_t bpp>
void StorePixel(uint8_t* at, __m128i lanes) {
    // Packing saturates, but the lanes hold 0 to 255 after a bytewise add, so no value changes.
    // Only bpp bytes are stored: a fourth one would spoil the next pixel before it is read.
    const auto v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(at, &v, bpp);
}

template <uint32_t bpp>
void SubRowWide(uint8_t* row, size_t rowBytes) {
    // a carries the decoded pixel to the left. A stored 200 and a left byte of 100 give 300, which
    // wraps to 44.
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= rowBytes; i += bpp) {
        a = _mm_add_epi8(PixelLanes<bpp>(row + i), a);
        StorePixel<bpp>(row + i, a);
    }
}

template <uint32_t bpp>
void AverageRowWide(uint8_t* row, const uint8_t* prior, size_t rowBytes) {
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + bpp <= rowBytes; i += bpp) {
        // The sum needs the 16-bit lanes: 255 + 254 = 509 halves to 254, where a bytewise add
        // would have lost the carry.
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, PixelLanes<bpp>(prior + i)), 1);
        a = _mm_add_epi8(PixelLanes<bpp>(row + i), mean);
        StorePixel<bpp>(row + i, a);
    }
}

// The predictor is the one of a, b and c nearest to a + b - c, ties going to a, then b, as
// in Paeth() byte by byte.
template <uint32_t bpp>
void PaethRowWide(uint8_t* row, const uint8_t* prior, size_t rowBytes) {
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(-1);
    // The larger of x and -x. The differences stay within -510..510, far from the 16-bit limits.
    auto abs16 = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
    __m128i a = zero, c = zero;
    for (size_t i = 0; i + bpp <= rowBytes; i += bpp) {
        const __m128i b = PixelLanes<bpp>(prior + i);
        // With p = a + b - c, the distance p - a is b - c and p - b is a - c, hence the crossed
        // names. Their sum is p - c, so pc must be taken before the two are made absolute.
        __m128i pb = _mm_sub_epi16(a, c), pa = _mm_sub_epi16(b, c);
        const __m128i pc = abs16(_mm_add_epi16(pa, pb));
        pa = abs16(pa);
        pb = abs16(pb);
        const __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        // The masks exclude one another in the order a, b, c, which is what settles ties; in each
        // lane exactly one of the three is set.
        const __m128i useA = _mm_cmpeq_epi16(pa, least), useB = _mm_andnot_si128(useA, _mm_cmpeq_epi16(pb, least));
        const __m128i useC = _mm_andnot_si128(_mm_or_si128(useA, useB), all);
        const __m128i guess =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(useA, a), _mm_and_si128(useB, b)), _mm_and_si128(useC, c));
        a = _mm_add_epi8(PixelLanes<bpp>(row + i), guess);
        StorePixel<bpp>(row + i, a);
        // The pixel above becomes the upper-left one for the next step. The prior row is not
        // written here, so the value read is final.
        c = b;
    }
}

// Sub (1), average (3) and Paeth (4) rows under a prior row, for pixels of bpp bytes.
template <uint32_t bpp>
void UnfilterRowWide(uint32_t filter, uint8_t* row, const uint8_t* prior, size_t rowBytes) {
    // Anything other than 1 and 3 is taken as Paeth, so the caller must pass 1, 3 or 4, and a
    // non-null prior for the last two.
    if (filter == 1) SubRowWide<bpp>(row, rowBytes);
    else if (filter == 3) AverageRowWide<bpp>(row, prior, rowBytes);
    else PaethRowWide<bpp>(row, prior, rowBytes);
}
#endif

// Undoes the row filters in place. Each row is a filter byte and rowBytes of data, and must be
// handled top to bottom because filters use the finished row above. bpp is the distance in bytes
// to the left neighbour, 1 for pixels smaller than a byte. A filter above 4 fails.
bool Unfilter(uint8_t* rows, uint32_t h, size_t rowBytes, uint32_t bpp) {
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* r = rows + size_t(y) * (rowBytes + 1);
        uint32_t filter = r[0];
        uint8_t* c = r + 1;
        size_t first = bpp < rowBytes ? bpp : rowBytes;
#if defined(__SSE2__)
        // Rows of whole 3- or 4-byte pixels (8-bit RGB, RGBA): most pictures.
        if ((filter == 1 || ((filter == 3 || filter == 4) && prior)) && (bpp == 3 || bpp == 4) && rowBytes % bpp == 0) {
            // Filters 3 and 4 on the first row do not come here: they have no prior row and take
            // the byte loops.
            if (bpp == 3) UnfilterRowWide<3>(filter, c, prior, rowBytes);
            else UnfilterRowWide<4>(filter, c, prior, rowBytes);
            prior = c;
            continue;
        }
#endif
        switch (filter) {
            case 0: break;
            case 1:
                // The first bpp bytes have no left neighbour, which counts as zero, so they stay
                // as they are.
                for (size_t i = bpp; i < rowBytes; ++i) c[i] = uint8_t(c[i] + c[i - bpp]);
                break;
            case 2:
                // The first row has zeros above it, so there is nothing to add.
                if (prior)
                    for (size_t i = 0; i < rowBytes; ++i) c[i] = uint8_t(c[i] + prior[i]);
                break;
            case 3:
                for (size_t i = 0; i < first; ++i) c[i] = uint8_t(c[i] + ((prior ? prior[i] : 0) >> 1));
                // Left and above are added in 32 bits and halved before the result is cut to a
                // byte, so their carry survives.
                for (size_t i = first; i < rowBytes; ++i)
                    c[i] = uint8_t(c[i] + ((uint32_t(c[i - bpp]) + (prior ? prior[i] : 0)) >> 1));
                break;
            case 4:
                // With b and c zero the predictor is always a, so a Paeth first row is the same as
                // a Sub row.
                if (!prior) {
                    for (size_t i = bpp; i < rowBytes; ++i) c[i] = uint8_t(c[i] + c[i - bpp]);
                    break;
                }
                // For the first pixel a and c are zero and the predictor comes down to b, the byte
                // above.
                for (size_t i = 0; i < first; ++i) c[i] = uint8_t(c[i] + prior[i]);
                for (size_t i = first; i < rowBytes; ++i) c[i] = uint8_t(c[i] + Paeth(c[i - bpp], prior[i], prior[i - bpp]));
                break;
            default: return false;
        }
        // Points past the filter byte, so prior[i] and c[i] are the same column.
        prior = c;
    }
    return true;
}

// Walks the chunks twice: first to check lengths and checksums and find the header, then to fill
// the palette and decode the data. The image is not touched until the first walk has passed.
bool LoadPng(CZuImage& im, const In& f, const Target& t) {
    // f starts after the signature.
    uint32_t w = 0, h = 0, depth = 0, colour = 0;
    bool header = false, hasTrns = false, sawData = false;
    for (size_t at = 0; f.Has(at, 12);) {
        uint32_t len = f.B32(at);
        // Twelve bytes are a chunk's length, type and checksum around its data. The length is
        // tested by itself first, so the second test starts from a position known to lie in the
        // file.
        if (!f.Has(at + 8, len) || !f.Has(at + 8 + len, 4)) return false;
        // The checksum covers the type and the data but not the length, hence the start at + 4 and
        // the size len + 4.
        if (f.B32(at + 8 + len) != Crc32(f.p + at + 4, size_t(len) + 4)) return false;
        uint32_t type = f.B32(at + 4);
        // Noted in this walk because the palette format, with or without alpha, has to be chosen
        // before the buffers are made.
        if (type == 0x74524e53) hasTrns = true;
        // A header after the data would describe rows other than those already laid out.
        if (type == 0x49484452 && sawData) return false;
        if (type == 0x49444154) sawData = true;
        if (type == 0x49484452 && len >= 13) {
            w = f.B32(at + 8);
            h = f.B32(at + 12);
            depth = f.U8(at + 16);
            colour = f.U8(at + 17);
            if (f.U8(at + 20) != 0) return false;  // interlaced
            header = true;
        }
        if (type == 0x49454e44) break;
        at += 12 + size_t(len);
    }
    if (!header) return false;
    int32_t format = 0;
    // Grey pictures are widened to three equal channels, so colour types 0 and 2 share a format.
    // Depths and types not listed here leave format at 0 and are refused.
    if ((colour == 0 || colour == 2) && depth == 8) format = BGR_888;
    if (colour == 3 && (depth == 1 || depth == 2 || depth == 4)) format = hasTrns ? PALETTE4_RGBA_8888 : PALETTE4_RGB_888;
    if (colour == 3 && depth == 8) format = hasTrns ? PALETTE8_RGBA_8888 : PALETTE8_RGB_888;
    if (colour == 6 && depth == 8) format = ABGR_8888;
    if (!format || w > 0xffff || h > 0xffff || !Prepare(im, t, format, w, h)) return false;
    if (im.palette) {
        std::memset(im.palette, 0, im.GetPaletteBytes());
        // Opaque black is the default for entries that the palette chunk does not set.
        for (uint32_t i = 0; i < im.GetPaletteSize(); ++i) im.SetPaletteValue(i, im.PackColour(0, 0, 0, 255));
    }
    uint32_t channels = colour == 2 ? 3 : colour == 6 ? 4 : 1;
    // Pixels below a byte are packed and the row rounded up: 10 pixels of 2 bits take (20 + 7) / 8
    // = 3 bytes.
    size_t rowBytes = depth < 8 ? (size_t(depth) * w + 7) / 8 : size_t(w) * channels;
    // One extra byte a row for its filter number.
    size_t need = (rowBytes + 1) * h;
    uint8_t* idat = nullptr;
    size_t idatLength = 0;
    bool decoded = false, ok = true;
    // Lengths are used without new checks here, because the first walk stepped through these same
    // chunks and tested them.
    for (size_t at = 0; ok && f.Has(at, 12);) {
        uint32_t len = f.B32(at), type = f.B32(at + 4);
        const uint8_t* data = f.p + at + 8;
        if (type == 0x504c5445 && im.palette) {
            // Sets alpha to 255, so transparency takes effect only from a chunk that comes after
            // the palette.
            for (uint32_t i = 0; i < len / 3 && i < im.GetPaletteSize(); ++i)
                im.SetPaletteValue(i, im.PackColour(data[3 * i], data[3 * i + 1], data[3 * i + 2], 255));
        } else if (type == 0x74524e53 && im.palette && colour == 3) {
            const ZuFormatRow& row = ZuImageFormatRow(im.format);
            for (uint32_t i = 0; i < len && i < im.GetPaletteSize(); ++i) {
                uint32_t c[4];
                // Only alpha changes: the colour is unpacked and packed again with the new value.
                // Entries beyond the chunk's length stay opaque.
                CZuImage::UnpackColour(im.GetPaletteValue(i), row, c);
                im.SetPaletteValue(i, im.PackColour(c[0], c[1], c[2], data[i]));
            }
        } else if (type == 0x49444154 && !decoded) {
            // The result goes to a separate pointer so that idat can still be freed if this fails.
            // The extra byte keeps the requested size above zero for empty chunks.
            uint8_t* grown = static_cast<uint8_t*>(zu::realloc(idat, idatLength + len + 1));
            if (!grown) ok = false;
            else {
                idat = grown;
                std::memcpy(idat + idatLength, data, len);
                idatLength += len;
            }
        }
        size_t nextAt = at + 12 + size_t(len);
        // The compressed stream may be split over several chunks in a row; it is decoded once the
        // next chunk is of another kind or the file ends. Data chunks after that are ignored.
        bool nextIsIdat = f.Has(nextAt, 8) && f.B32(nextAt + 4) == 0x49444154;
        if (ok && type == 0x49444154 && !decoded && !nextIsIdat) {
            decoded = true;
            uint8_t* rows = static_cast<uint8_t*>(zu::malloc(need));
            void* out = rows;
            uint32_t outLength = uint32_t(need);
            // The order matters: the buffer must exist before it is filled, and the rows are
            // unfiltered only when their length is exactly need. That comparison also refuses a
            // need too large for the 32-bit outLength.
            ok = rows && idatLength <= 0xffffffffu &&
                 api::k7qCompressionDecomp(idat, uint32_t(idatLength), &out, &outLength, K7Q_COMPRESSION_ZLIB) == 0 &&
                 outLength == need && Unfilter(rows, h, rowBytes, depth < 8 ? 1 : channels);
            if (ok) {
                for (uint32_t y = 0; y < h; ++y) {
                    // The added 1 steps over the filter byte.
                    const uint8_t* src = rows + size_t(y) * (rowBytes + 1) + 1;
                    uint8_t* dst = Row(im, y);
                    if (colour == 0) {
                        for (uint32_t x = 0; x < w; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
                    } else if (depth < 8) {
                        uint32_t mask = (1u << depth) - 1;
                        for (uint32_t x = 0; x < w; ++x) {
                            size_t bit = size_t(x) * depth;
                            // Packed indices start at the high bits of a byte. With depth 2, pixel
                            // 5 begins at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
                            im.SetTexelIndex(x, y, (src[bit >> 3] >> (8 - depth - (bit & 7))) & mask);
                        }
                    } else {
                        std::memcpy(dst, src, rowBytes);
                    }
                }
            }
            zu::free(rows);
        }
        if (type == 0x49454e44) break;
        at = nextAt;
    }
    zu::free(idat);
    // A file without any data chunk leaves ok true, so decoded is tested as well.
    if (!ok || !decoded) return false;
    if (colour == 6) {
        bool opaque = true;
        // Looks for a texel whose alpha is not 255 and stops at the first one; only a fully opaque
        // picture is converted.
        for (uint32_t y = 0; y < h && opaque; ++y)
            for (uint32_t x = 0; x < w && opaque; ++x) opaque = Row(im, y)[4 * x + 3] == 255;
        if (opaque) {
            // Alpha dropped in place: rows shrink from four bytes a texel to three.
            CZuImage rgb;
            if (!rgb.SetSize(BGR_888, w, h)) return false;
            // Built in a separate buffer, so failing to get memory here fails the load even though
            // the four-byte picture was complete.
            rgb.SetBuffers(nullptr, 0, nullptr);
            if (!rgb.texels) return false;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) std::memcpy(Row(rgb, y) + 3 * x, Row(im, y) + 4 * x, 3);
            if (t.texels) {
                // The caller's buffer has to remain the one in use, so the smaller picture is
                // copied back into it and the format, alpha flag and pitch are corrected by hand.
                im.format = BGR_888;
                im.flags &= uint16_t(~kImageHasAlpha);
                im.pitch = rgb.pitch;
                std::memcpy(im.texels, rgb.texels, rgb.GetDataSize());
            } else {
                im.TakeData(rgb);
            }
        }
    }
    return true;
}

// JPEG --------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg keeps a pointer to it, and JpegFail casts that pointer
    // back to the whole JpegError.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so control jumps back to the setjmp in
// LoadJpeg.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}
void JpegNoOutput(j_common_ptr) {}

bool LoadJpeg(CZuImage& im, const In& f, const Target& t) {
    jpeg_decompress_struct info;
    JpegError error;
    // The handlers are in place before the decompressor is created, since creating it can already
    // report an error.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegFail;
    error.base.emit_message = JpegQuiet;
    error.base.output_message = JpegNoOutput;
    // Locals written after setjmp are volatile so the failure path sees them.
    volatile bool ok = false;
    // A jump runs no destructors, so objects that own something should not be alive in this block
    // while libjpeg is called.
    if (setjmp(error.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, f.p, static_cast<unsigned long>(f.n));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            // Set after the header is read, because reading it fills in the defaults. RGB output
            // is what makes the three components expected below.
            info.out_color_space = JCS_RGB;
            // Gives the output size before decompression starts, so the buffers can be prepared
            // first.
            jpeg_calc_output_dimensions(&info);
            uint32_t w = info.output_width, h = info.output_height, c = uint32_t(info.output_components);
            if (c == 3 && Prepare(im, t, BGR_888, w, h) && im.pitch >= w * c) {
                im.SetPitch(w * c);
                jpeg_start_decompress(&info);
                // Rows are decoded straight into the image; libjpeg itself advances
                // output_scanline.
                while (info.output_scanline < info.output_height) {
                    JSAMPROW row = Row(im, info.output_scanline);
                    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
                }
                // Set before the finishing call, so an error raised there still leaves a complete
                // picture reported as loaded.
                ok = info.output_scanline == info.output_height;
                if (ok) jpeg_finish_decompress(&info);
            }
        }
    }
    // Reached both normally and after a jump, so libjpeg's memory is released either way.
    jpeg_destroy_decompress(&info);
    return ok;
}

// PVR ---------------------------------------------------------------------------------------

bool AttachLevels(CZuImage& im, const In& f, size_t at, int32_t format, uint32_t gl, const uint64_t* sizes,
                  uint32_t levels, uint32_t w, uint32_t h) {
    // Summed in 64 bits and compared with the limit before it is narrowed to size_t or uint32_t
    // below.
    uint64_t total = 0;
    for (uint32_t i = 0; i < levels; ++i) total += sizes[i];
    if (levels == 0 || levels > 12 || total > kZuImageMaxBytes || !f.Has(at, size_t(total)) || w > 0xffff || h > 0xffff)
        return false;
    // One block holds the record and, straight after it, the data of all levels.
    auto* record = static_cast<ZuCompressedRecord*>(zu::malloc(sizeof(ZuCompressedRecord) + size_t(total)));
    if (!record) return false;
    // Clears the fields not set below, among them the sizes of levels that do not exist.
    std::memset(record, 0, sizeof(ZuCompressedRecord));
    record->format = uint16_t(format);
    record->version = 2;
    record->totalBytes = uint32_t(sizeof(ZuCompressedRecord) + total);
    record->glFormat = gl;
    record->levels = levels;
    record->width = w;
    record->height = h;
    for (uint32_t i = 0; i < levels; ++i) record->levelBytes[i] = uint32_t(sizes[i]);
    std::memcpy(record + 1, f.p + at, size_t(total));
    // The record is not freed here afterwards: it stays with the image.
    im.AttachCompressed(record);
    return true;
}

bool CopyTexelsFrom(CZuImage& im, const Target& t, const In& f, size_t at, int32_t format, uint32_t w, uint32_t h) {
    // The probe exists just to work out the data size, so a file that is too short is refused
    // before im or its old buffers are changed.
    CZuImage probe;
    if (!probe.SetSize(format, w, h) || !f.Has(at, probe.GetDataSize())) return false;
    if (!Prepare(im, t, format, w, h)) return false;
    std::memcpy(im.texels, f.p + at, im.GetDataSize());
    return true;
}

bool LoadPvr2(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 52)) return false;
    // Height comes before width in this header.
    uint32_t h = f.U32(4), w = f.U32(8), mips = f.U32(12), flags = f.U32(16), bits = f.U32(24), alphaMask = f.U32(40);
    uint32_t type = flags & kPvr2PixelTypeMask;
    // Reordered texels are accepted only for the types 24 and 25, which are passed on as
    // compressed data; for the others nothing here would put them back in order.
    if ((flags & kPvr2Twiddled) && type != 24 && type != 25) return false;
    int32_t direct = 0;
    switch (type) {
        case 16: direct = RGBA_4444; break;
        case 17: direct = RGBA_5551; break;
        case 18: direct = ABGR_8888; break;
        case 19: direct = RGB_565; break;
        case 21: direct = BGR_565; break;
        case 22: case 27: direct = A_8; break;
        case 26: direct = RGBA_8888; break;
        default: break;
    }
    // Uncompressed pictures take just the first level, directly after the 52-byte header.
    if (direct) return CopyTexelsFrom(im, t, f, 52, direct, w, h);
    int32_t format;
    uint32_t gl, minW = 4, minH = 4;
    // A non-zero alpha mask picks the GL format with alpha. The minimum sizes are the smallest
    // area a level occupies, however small its picture.
    if (type == 12 || type == 24) format = PVRTC_2, gl = alphaMask ? kGlPvrtcRgba2 : kGlPvrtcRgb2, minW = 16, minH = 8;
    else if (type == 13 || type == 25) format = PVRTC_4, gl = alphaMask ? kGlPvrtcRgba4 : kGlPvrtcRgb4, minW = 8, minH = 8;
    else if (type == 54) format = ETC, gl = kGlEtc1Rgb8;
    else return false;
    if (bits > 64 || w == 0 || h == 0) return false;
    // The count in the file leaves out the top level. More than 11 is refused on the next line,
    // before the loop, since sizes holds 12 entries.
    uint32_t levels = (flags & kPvr2Mipmapped) ? mips + 1 : 1;
    if (mips > 11 && (flags & kPvr2Mipmapped)) return false;
    uint64_t sizes[12];
    for (uint32_t i = 0, lw = w, lh = h; i < levels; ++i) {
        // Small levels are charged at the minimum size: a 4 by 4 level of PVRTC_4 at 4 bits counts
        // as 8 * 8 * 4 / 8 = 32 bytes.
        sizes[i] = uint64_t(lw > minW ? lw : minW) * (lh > minH ? lh : minH) * bits / 8;
        lw = lw / 2 ? lw / 2 : 1;
        lh = lh / 2 ? lh / 2 : 1;
    }
    return AttachLevels(im, f, 52, format, gl, sizes, levels, w, h);
}

// Packs up to four characters with the first in the lowest byte, as U32 reads them from the file;
// a shorter string leaves the upper bytes zero, so "a" gives 0x61.
constexpr uint32_t Chars(const char* s) {
    uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return v;
}

// An uncompressed layout: names holds the channel letters and widths their bit counts, one byte
// for each channel in the same order.
struct Pvr3Direct {
    uint32_t names, widths, channelType;
    int32_t format;
};
constexpr Pvr3Direct kPvr3Direct[] = {
    {Chars("rgba"), 0x08080808, 0, ABGR_8888}, {Chars("rgba"), 0x04040404, 4, RGBA_4444},
    {Chars("rgba"), 0x01050505, 4, RGBA_5551}, {Chars("bgra"), 0x08080808, 0, ARGB_8888},
    {Chars("rgb"), 0x00080808, 0, RGB_888},    {Chars("rgb"), 0x00050605, 4, RGB_565},
    {Chars("a"), 0x00000008, 0, A_8},
};

// bits is the size of one block, not of a pixel, and a glSrgb of 0 means that the sRGB variant is
// refused.
struct Pvr3Compressed {
    uint32_t id;
    int32_t format;
    uint32_t gl, glSrgb, bits, blockW, blockH;
};
constexpr Pvr3Compressed kPvr3Compressed[] = {
    {0, PVRTC_2, 0x8c01, 0, 64, 8, 4},   {1, PVRTC_2, 0x8c03, 0, 64, 8, 4},
    {2, PVRTC_4, 0x8c00, 0, 64, 4, 4},   {3, PVRTC_4, 0x8c02, 0, 64, 4, 4},
    {7, DXT1, 0x83f0, 0, 64, 4, 4},      {9, DXT3, 0x83f2, 0, 128, 4, 4},
    {11, DXT5, 0x83f3, 0, 128, 4, 4},    {6, ETC, 0x8d64, 0, 64, 4, 4},
    {22, ETC2, 0x9274, 0x9275, 64, 4, 4}, {23, ETC2, 0x9278, 0x9279, 128, 4, 4},
    {24, ETC2_A1, 0x9276, 0x9277, 64, 4, 4}, {25, EAC_R11, 0x9270, 0x9271, 64, 4, 4},
    {26, EAC_RG11, 0x9272, 0x9273, 128, 4, 4},
};
// Block sizes indexed by the file's format number less 128: 132 gives 6 by 6.
constexpr uint8_t kAstcBlocks[14][2] = {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {8, 5}, {8, 6},
                                        {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};

bool LoadPvr3(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 52)) return false;
    // The pixel format is 64 bits wide. Either low is a format number and high is 0, or low holds
    // channel letters and high their widths.
    uint32_t flags = f.U32(4), low = f.U32(8), high = f.U32(12), space = f.U32(16), channel = f.U32(20);
    uint32_t h = f.U32(24), w = f.U32(28), faces = f.U32(40), mips = f.U32(44), meta = f.U32(48);
    if (flags != 0 || faces == 0 || faces > 6 || w == 0 || h == 0) return false;
    // The texels follow the fixed header and a block of metadata, which is skipped.
    size_t at = 52 + size_t(meta);
    for (const Pvr3Direct& e : kPvr3Direct)
        if (low == e.names && high == e.widths && space == 0 && (channel == e.channelType || channel == e.channelType + 2)) {
            // Cube faces are stacked into one tall picture, so six faces of 256 by 256 become 256
            // by 1536. The product is tested in 64 bits before the 32-bit one is used.
            if (uint64_t(h) * faces > 0xffff || !CopyTexelsFrom(im, t, f, at, e.format, w, h * faces)) return false;
            if (faces > 1) im.flags |= kImageCubeMap;
            return true;
        }
    // A non-zero high word here means an uncompressed layout that the table above does not list.
    if (high != 0 || (channel != 0 && channel != 2)) return false;
    Pvr3Compressed row{};
    bool found = false;
    for (const Pvr3Compressed& e : kPvr3Compressed)
        if (e.id == low && (space == 0 || (space == 1 && e.glSrgb))) row = e, found = true;
    // These formats share 128-bit blocks and consecutive GL numbers, so the row is computed: 132
    // gives 0x93b4 with 6 by 6 blocks.
    if (!found && low >= 128 && low <= 141 && space == 0)
        row = {low, ASTC, 0x93b0 + (low - 128), 0, 128, kAstcBlocks[low - 128][0], kAstcBlocks[low - 128][1]}, found = true;
    if (!found) return false;
    if (space == 1) row.gl = row.glSrgb;
    uint32_t levels = mips ? mips : 1;
    if (levels > 12) return false;
    uint64_t sizes[12];
    for (uint32_t i = 0, lw = w, lh = h; i < levels; ++i) {
        // Partial blocks count as whole: a 10 by 10 level in 4 by 4 blocks of 64 bits is 3 * 3 *
        // 64 / 8 = 72 bytes a face.
        sizes[i] = uint64_t((lw + row.blockW - 1) / row.blockW) * ((lh + row.blockH - 1) / row.blockH) * row.bits * faces / 8;
        lw = lw / 2 ? lw / 2 : 1;
        lh = lh / 2 ? lh / 2 : 1;
    }
    if (!AttachLevels(im, f, at, row.format, row.gl, sizes, levels, w, h * faces)) return false;
    if (faces > 1) im.flags |= kImageCubeMap;
    return true;
}

// Engine containers -------------------------------------------------------------------------

bool LoadRaw(CZuImage& im, const In& f, const Target& t) {
    // The file does not name its format; the one already set in the image is used, so the caller
    // must choose it before loading.
    if (!f.Has(0, 12) || ZuImageFormatIsCompressed(im.format)) return false;
    return CopyTexelsFrom(im, t, f, 12, im.format, f.U32(4), f.U32(8));
}

bool LoadRawPalette4(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 44)) return false;
    if (!CopyTexelsFrom(im, t, f, 44, PALETTE4_RGB_565, f.U32(4), f.U32(8))) return false;
    // The header is 12 bytes followed by a palette of 16 two-byte colours, 44 in all. The copy
    // waits until CopyTexelsFrom has succeeded, which guarantees a palette buffer.
    std::memcpy(im.palette, f.p + 12, 32);
    return true;
}

bool LoadAtitc(CZuImage& im, const In& f, const Target& t) {
    if (!f.Has(0, 20)) return false;
    uint32_t w = f.U32(4), h = f.U32(8), offset = f.U32(16);
    if (offset > f.n || w == 0 || h == 0 || w > 0xffff || h > 0xffff) return false;
    // The data size is whatever follows the offset, not a value worked out from width and height.
    uint32_t size = uint32_t(f.n - offset);
    if (size > kZuImageMaxBytes || (t.texels && t.size && t.size < size)) return false;
    // Prepare is not used because the size comes from the file, so format, dimensions, pitch and
    // dataSize are set by hand, after the checks.
    im.FreeBuffers();
    im.format = ATITC;
    im.width = uint16_t(w);
    im.height = uint16_t(h);
    im.pitch = 0;
    im.SetBuffers(t.texels, size, t.palette);
    im.dataSize = size;
    if (!im.texels) return false;
    std::memcpy(im.texels, f.p + offset, size);
    return true;
}

}  // namespace

// Picks the loader by the first word. The loaders copy what they keep, so data may be released
// after the call. On false the image may already have been changed.
bool CZuImage::LoadFromMemory(const uint8_t* data, size_t size, void* tex, uint32_t texSize, void* pal) {
    if (!data || size < 4) return false;
    In f{data, size};
    Target t{tex, texSize, pal};
    uint32_t magic = f.U32(0);
    if (magic == 0x474e5089) return size >= 8 && LoadPng(*this, In{data + 8, size - 8}, t);
    // This format is marked by two bytes only, so the other half of the word is masked off.
    if ((magic & 0xffff) == 0x4d42) return LoadBmp(*this, f, t);
    switch (magic) {
        case 0x38464947: return LoadGif(*this, f, t);
        case 0xe0ffd8ff: case 0xe1ffd8ff: return LoadJpeg(*this, f, t);
        // TGA has no signature, so the word is its first fields: id length 0 or 1, then map type,
        // then picture type 1, 2 or 10. Files with a longer id are not recognised.
        case 0x00010100: case 0x00010101: case 0x00020000: case 0x00020001: case 0x000a0000: case 0x000a0001:
            return LoadTga(*this, f, t);
        // Here the first word is the header's own length.
        case 52: return LoadPvr2(*this, f, t);
        case 0x03525650: return LoadPvr3(*this, f, t);
        case 0x57415249: return LoadRaw(*this, f, t);
        case 0x34505249: return LoadRawPalette4(*this, f, t);
        case 0xccc40002: return LoadAtitc(*this, f, t);
        default: return false;
    }
}

void CZuImage::LoadFromHandle(int32_t handle, void* tex, uint32_t texSize, void* pal, int32_t) {
    // Reads from the handle's present position to the end of the file, so a picture may follow
    // other data.
    int64_t start = api::k7qFileTell(handle), end = api::k7qFileGetSize(handle);
    if (start < 0 || end <= start || end - start > int64_t(kZuImageMaxBytes) * 2) return;
    size_t n = size_t(end - start);
    uint8_t* data = static_cast<uint8_t*>(zu::malloc(n));
    if (!data) return;
    // A short read loads nothing. The loader's result is not passed on, so a caller has to judge
    // success by the state of the image.
    if (api::k7qFileRead(data, 1, n, handle) == n) LoadFromMemory(data, n, tex, texSize, pal);
    zu::free(data);
}

void CZuImage::LoadFromFile(const char* path) {
    int32_t h = api::k7qFileOpen(path, "rb");
    if (h <= 0) return;
    // No buffers are given, so the image provides its own. The handle is closed whether or not the
    // load worked.
    LoadFromHandle(h, nullptr, 0, nullptr, 0);
    api::k7qFileClose(h);
}

}  // namespace zu
