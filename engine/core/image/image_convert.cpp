// Conversion between formats, down-sampling and resampling.
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"
#include "engine/core/image/image_channels.h"

namespace zu {

namespace {

bool g_colourReduction = false;
int32_t g_reductionShift = 0;

// Texels from the caller, or owned ones; the palette is left as it is.
// An owned buffer is zeroed whole, or, when the caller writes the first writtenRowBytes of
// every row, only behind them.
void TakeTexels(CZuImage* d, void* texels, uint32_t size, size_t writtenRowBytes = 0) {
    if ((d->flags & kImageOwnsTexels) && d->texels) ZuImageFreeBuffer(d->texels);
    d->flags &= uint16_t(~kImageOwnsTexels);
    d->texels = nullptr;
    if (d->pitch == 0) d->pitch = uint16_t(ZuImageComputePitch(d->format, d->width));
    if (texels) {
        d->texels = texels;
        if (ZuImageFormatIsCompressed(d->format)) d->dataSize = size;
        return;
    }
    uint32_t n = d->GetDataSize();
    d->texels = ZuImageAllocBuffer(d->flags, n);
    if (!d->texels) return;
    d->flags |= kImageOwnsTexels;
    if (writtenRowBytes == 0 || writtenRowBytes > d->pitch || n != size_t(d->pitch) * d->height) {
        std::memset(d->texels, 0, n);
        return;
    }
    if (writtenRowBytes == d->pitch) return;
    for (uint32_t y = 0; y < d->height; ++y)
        std::memset(static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch + writtenRowBytes, 0,
                    d->pitch - writtenRowBytes);
}

// The caller's palette, else the one the image has, else an owned one of `entries` values.
void TakePalette(CZuImage* d, void* pal, uint32_t bytes) {
    if (pal) {
        if ((d->flags & kImageOwnsPalette) && d->palette) ZuImageFreeBuffer(d->palette);
        d->flags &= uint16_t(~kImageOwnsPalette);
        d->palette = pal;
        return;
    }
    if (d->palette) return;
    d->palette = ZuImageAllocBuffer(d->flags, bytes);
    if (d->palette) {
        std::memset(d->palette, 0, bytes);
        d->flags |= kImageOwnsPalette;
    }
}

void CopyRows(const CZuImage& s, CZuImage* d) {
    if (s.pitch == d->pitch) {
        std::memcpy(d->texels, s.texels, size_t(s.pitch) * s.height);
        return;
    }
    size_t row = (size_t(s.GetTexelBits()) * s.width + 7) / 8;
    for (uint32_t y = 0; y < s.height; ++y)
        std::memcpy(static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch,
                    static_cast<const uint8_t*>(s.texels) + size_t(y) * s.pitch, row);
}

bool Ready(const CZuImage& s) {
    return s.texels && s.format > 0 && s.format < ZU_IMAGE_FORMAT_COUNT && !ZuImageFormatIsCompressed(s.format) &&
           (!s.IsPalettised() || s.palette);
}

constexpr ZuFormatRow kArgb8{0x0620, 8, 8, 8, 8};

// The packed destination value of each 8-bit channel value, per channel: each channel's
// conversion and packing is its own (the alpha rule looks at alpha alone), so that a texel is
// four loads and three ORs.
struct PackTables {
    PackTables(const ZuFormatRow& sr, const ZuFormatRow& dr, const ZuChannelLayout& dl, bool moveOnly) {
        for (int k = 0; k < 4; ++k)
            for (uint32_t v = 0; v < 256; ++v) {
                uint32_t c[4] = {0, 0, 0, 0};
                c[k] = v;
                if (!moveOnly) ZuImageConvertChannels(c, sr, dr);
                const uint32_t only[4] = {k == 0 ? c[0] : 0, k == 1 ? c[1] : 0, k == 2 ? c[2] : 0, k == 3 ? c[3] : 0};
                table[k][v] = dl.Pack(only);
            }
    }
    uint32_t operator()(const uint32_t c[4]) const { return table[0][c[0]] | table[1][c[1]] | table[2][c[2]] | table[3][c[3]]; }

    uint32_t table[4][256];
};

// Enlarging between direct formats, as ResampleTo mixes (8-bit channels, bilinear), straight
// into the destination: no whole-image copy in a working format, which for a picture rounded
// up to powers of two is several times its size. Each column's position and weight is worked
// out once, and each source row is mixed across once into the destination's width (the same
// sums the per-texel mix does, so the same doubles); a destination row then mixes two of them.
bool UpsampleDirect(const CZuImage& s, CZuImage* d) {
    const uint32_t sw = s.width, sh = s.height, dw = d->width, dh = d->height;
    struct Column {
        uint32_t x0, x1;
        double wx;
    };
    const size_t mixedValues = size_t(dw) * 4;
    void* block = zu::malloc(size_t(sw) * 4 * sizeof(uint32_t) + size_t(dw) * sizeof(Column) +
                             2 * mixedValues * sizeof(double) + sizeof(PackTables));
    if (!block) return false;
    auto* mixed = static_cast<double*>(block);
    auto* columns = reinterpret_cast<Column*>(mixed + 2 * mixedValues);
    auto* pack = reinterpret_cast<PackTables*>(columns + dw);
    auto* unpacked = reinterpret_cast<uint32_t*>(pack + 1);
    const ZuFormatRow &sr = ZuImageFormatRow(s.format), &dr = ZuImageFormatRow(d->format);
    const ZuChannelLayout sl(sr), dl(dr);
    new (pack) PackTables(kArgb8, dr, dl, false);
    for (uint32_t x = 0; x < dw; ++x) {
        const double fx = dw > 1 ? double(x) * (sw - 1) / (dw - 1) : 0.0;
        const uint32_t x0 = uint32_t(fx);
        columns[x] = {x0, x0 + 1 < sw ? x0 + 1 : x0, fx - x0};
    }
    // Channels of at most 8 bits widen through a table each (the alpha rule looks at alpha alone).
    const bool narrow = sr.red <= 8 && sr.green <= 8 && sr.blue <= 8 && sr.alpha <= 8;
    uint8_t widen[4][256];
    if (narrow)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t c[4] = {v, v, v, v};
            ZuImageConvertChannels(c, sr, kArgb8);
            for (int k = 0; k < 4; ++k) widen[k][v] = uint8_t(c[k]);
        }
    // Source row y unpacked to 8-bit channels and mixed across into out.
    auto mixRow = [&](uint32_t y, double* out) {
        ZuWithColourBytes(s.GetColourBytes(), [&](auto bytes) {
            constexpr uint32_t n = decltype(bytes)::value;
            const uint8_t* in = static_cast<const uint8_t*>(s.texels) + size_t(y) * s.pitch;
            uint32_t* c = unpacked;
            for (uint32_t x = 0; x < sw; ++x, in += n, c += 4) {
                sl.Unpack(ZuLoadTexel<n>(in), c);
                if (!narrow) {
                    ZuImageConvertChannels(c, sr, kArgb8);
                    continue;
                }
                for (int k = 0; k < 4; ++k) c[k] = widen[k][c[k]];
            }
        });
        for (uint32_t x = 0; x < dw; ++x, out += 4) {
            const uint32_t* a = unpacked + columns[x].x0 * 4;
            const uint32_t* b = unpacked + columns[x].x1 * 4;
            for (int k = 0; k < 4; ++k) out[k] = double(a[k]) + (double(b[k]) - double(a[k])) * columns[x].wx;
        }
    };
    double* top = mixed;
    double* bottom = mixed + mixedValues;
    uint32_t topY = ~0u, bottomY = ~0u;
    const uint32_t outBytes = d->GetColourBytes();
    for (uint32_t y = 0; y < dh; ++y) {
        const double fy = dh > 1 ? double(y) * (sh - 1) / (dh - 1) : 0.0;
        const uint32_t y0 = uint32_t(fy), y1 = y0 + 1 < sh ? y0 + 1 : y0;
        const double wy = fy - y0;
        if (topY != y0) {
            if (bottomY == y0) std::swap(top, bottom), std::swap(topY, bottomY);
            else mixRow(y0, top), topY = y0;
        }
        if (bottomY != y1) mixRow(y1, bottom), bottomY = y1;
        uint8_t* row = static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch;
        ZuWithColourBytes(outBytes, [&](auto bytes) {
            constexpr uint32_t n = decltype(bytes)::value;
            uint8_t* out = row;
            for (uint32_t x = 0; x < dw; ++x, out += n) {
                const double* upper = top + x * 4;
                const double* lower = bottom + x * 4;
                uint32_t c[4];
                for (int k = 0; k < 4; ++k) c[k] = uint8_t(upper[k] + (lower[k] - upper[k]) * wy + 0.5);
                ZuStoreTexel<n>(out, (*pack)(c));
            }
        });
    }
    zu::free(block);
    return true;
}

// Whether a picture resampled in 8-bit channels and brought to the source's format converts
// into the destination's as it would straight from 8 bits: channel by channel, the source
// holds none, 8 bits, or at least as many bits as the destination keeps (the two steps then
// only cut low bits, or the second cuts off what the first added).
bool QuantisingKeepsTexels(const ZuFormatRow& sr, const ZuFormatRow& dr) {
    auto keeps = [](uint32_t s, uint32_t d) { return s == 0 || s == 8 || d <= s; };
    return keeps(sr.red, dr.red) && keeps(sr.green, dr.green) && keeps(sr.blue, dr.blue) && keeps(sr.alpha, dr.alpha);
}

// Direct to direct for channels of at most 8 bits, through the tables.
void ConvertByTables(const CZuImage& s, CZuImage* d, const ZuChannelLayout& sl, const ZuChannelLayout& dl,
                     const ZuFormatRow& sr, const ZuFormatRow& dr, bool moveOnly) {
    const PackTables pack(sr, dr, dl, moveOnly);
    ZuWithColourBytes(s.GetColourBytes(), [&](auto inBytes) {
        ZuWithColourBytes(d->GetColourBytes(), [&](auto outBytes) {
            constexpr uint32_t n = decltype(inBytes)::value, m = decltype(outBytes)::value;
            for (uint32_t y = 0; y < s.height; ++y) {
                const uint8_t* in = static_cast<const uint8_t*>(s.texels) + size_t(y) * s.pitch;
                uint8_t* out = static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch;
                for (uint32_t x = 0; x < s.width; ++x, in += n, out += m) {
                    uint32_t c[4];
                    sl.Unpack(ZuLoadTexel<n>(in), c);
                    ZuStoreTexel<m>(out, pack(c));
                }
            }
        });
    });
}

}  // namespace

void ZuImageSetColourReduction(bool on, int32_t thresholdShift) {
    g_colourReduction = on;
    g_reductionShift = thresholdShift;
}

int32_t ZuImageColourReductionThreshold() {
    return g_reductionShift > 0 && g_reductionShift < 31 ? (1 << g_reductionShift) - 1 : 0;
}

bool CZuImage::ConvertTo(CZuImage* d, int32_t flag) const {
    d->flags = uint16_t((d->flags & ~(kImageHasAlpha | kImageNoColourKey)) |
                        (flags & (kImageHasAlpha | kImageNoColourKey)));
    if (d->width == 0 && d->height == 0) {
        d->width = width;
        d->height = height;
        d->pitch = 0;
    }
    return ConvertInto(d, nullptr, 0, nullptr, flag);
}

bool CZuImage::ConvertInto(CZuImage* d, void* tex, uint32_t size, void* pal, int32_t flag) const {
    if (!Ready(*this) || d->format <= 0 || d->format >= ZU_IMAGE_FORMAT_COUNT || ZuImageFormatIsCompressed(d->format))
        return false;
    if (d->pitch == 0 || d->pitch < (d->GetTexelBits() * d->width + 7) / 8)
        d->pitch = uint16_t(ZuImageComputePitch(d->format, d->width));
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    const ZuFormatRow& dr = ZuImageFormatRow(d->format);
    if (d->width != width || d->height != height) {
        if (d->width == 0 || d->height == 0) return false;
        // The resampled picture is brought to this image's format (a palettised one palettised
        // anew) and converted from there. Between direct formats where that changes no texel the
        // step is left out, and an enlargement mixes straight into the destination: that saves
        // the temporaries on the small heaps.
        const bool straight = !IsPalettised() && !d->IsPalettised() && QuantisingKeepsTexels(sr, dr);
        if (straight && !flag && d->width >= width && d->height >= height) {
            // Every texel of every row is written.
            TakeTexels(d, tex, size, size_t(d->GetColourBytes()) * d->width);
            if (d->texels && UpsampleDirect(*this, d)) return true;
            k7qDebugErrorPrintf("Image: no memory to enlarge %u x %u to %u x %u", width, height, d->width, d->height);
            return false;
        }
        // ARGB_8888 is resampled into in place; another format takes its buffers (and a
        // palettised one builds its palette) when the resampled picture is converted into it.
        CZuImage tmp;
        tmp.flags = uint16_t(flags & (kImageHasAlpha | kImageNoColourKey));
        const int32_t working = straight ? int32_t(ARGB_8888) : format;
        if (!tmp.SetSize(working, d->width, d->height)) return false;
        if (working == ARGB_8888) tmp.SetBuffers(nullptr, 0, nullptr);
        if ((working == ARGB_8888 && !tmp.texels) || !ResampleTo(&tmp)) {
            k7qDebugErrorPrintf("Image: no memory to resample %u x %u to %u x %u", width, height, d->width, d->height);
            return false;
        }
        return tmp.ConvertInto(d, tex, size, pal, flag);
    }
    bool sPal = IsPalettised(), dPal = d->IsPalettised();
    if (d->format == format && !flag) {
        TakeTexels(d, tex, size);
        if (sPal) {
            TakePalette(d, pal, d->GetPaletteBytes());
            if (d->palette) std::memcpy(d->palette, palette, GetPaletteBytes());
        }
        if (d->texels) CopyRows(*this, d);
        return d->texels != nullptr;
    }
    if (!sPal && !dPal) {
        // Every texel of every row is written below.
        TakeTexels(d, tex, size, size_t(d->GetColourBytes()) * d->width);
        if (!d->texels) return false;
        const ZuChannelLayout sl(sr), dl(dr);
        const uint32_t outBytes = d->GetColourBytes();
        // Channels of the same widths in another order only move.
        const bool moveOnly = sr.red == dr.red && sr.green == dr.green && sr.blue == dr.blue && sr.alpha == dr.alpha;
        if (sr.red <= 8 && sr.green <= 8 && sr.blue <= 8 && sr.alpha <= 8 && uint32_t(width) * height >= 4096) {
            ConvertByTables(*this, d, sl, dl, sr, dr, moveOnly);
            return true;
        }
        ZuWithColourBytes(GetColourBytes(), [&](auto bytes) {
            constexpr uint32_t n = decltype(bytes)::value;
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* in = static_cast<const uint8_t*>(texels) + size_t(y) * pitch;
                uint8_t* out = static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch;
                for (uint32_t x = 0; x < width; ++x, in += n, out += outBytes) {
                    uint32_t c[4];
                    sl.Unpack(ZuLoadTexel<n>(in), c);
                    if (!moveOnly) ZuImageConvertChannels(c, sr, dr);
                    ZuImageWriteValue(out, outBytes, dl.Pack(c));
                }
            }
        });
        return true;
    }
    if (!sPal && dPal) {
        bool given = pal || d->palette;
        TakeTexels(d, tex, size);
        if (!d->texels) return false;
        if (flag && !given && ZuImageFormatIsAlphaIndex(d->format)) {
            // Room for the larger of the two palettes, as the format may change below.
            TakePalette(d, nullptr, GetFormatPaletteBytes(A3_PALETTE5_BGR_555));
            d->format = A5_PALETTE3_BGR_555;
            if (BuildExactPalette(d)) return true;
            d->format = A3_PALETTE5_BGR_555;
            return Palettise(d, false);
        }
        TakePalette(d, pal, d->GetPaletteBytes());
        if (!d->palette) return false;
        return Palettise(d, given);
    }
    if (sPal && !dPal) {
        // Every texel of every row is written below.
        TakeTexels(d, tex, size, size_t(d->GetColourBytes()) * d->width);
        if (!d->texels) return false;
        // A texel's value depends on its index byte alone: each byte's value is worked out once.
        uint32_t value[256];
        const uint32_t n = GetPaletteSize(), indices = GetTexelBits() == 4 ? 16 : 256;
        for (uint32_t raw = 0; raw < indices; ++raw) {
            if (ZuImageFormatIsAlphaIndex(format)) {
                uint32_t index = format == A5_PALETTE3_BGR_555 ? raw & 7 : raw & 31;
                uint32_t alpha = format == A5_PALETTE3_BGR_555 ? ((raw & 0xf8) | (raw >> 5))
                                                               : (((raw >> 5) * 32) | (((raw >> 5) * 36) >> 3));
                uint32_t c[4];
                UnpackColour(GetPaletteValue(index), sr, c);
                for (int i = 0; i < 3; ++i) c[i] = (c[i] << 3) | (c[i] >> 2);
                // ARGB_8888 values hold alpha in the top byte.
                value[raw] = ZuImageConvertValueBits((alpha << 24) | (c[0] << 16) | (c[1] << 8) | c[2], kArgb8, dr);
            } else {
                value[raw] = ZuImageConvertValueBits(raw < n ? GetPaletteValue(raw) : 0, sr, dr);
            }
        }
        ZuWithColourBytes(d->GetColourBytes(), [&](auto bytes) {
            constexpr uint32_t m = decltype(bytes)::value;
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* in = static_cast<const uint8_t*>(texels) + size_t(y) * pitch;
                uint8_t* out = static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch;
                if (indices == 16) {
                    // The left texel in the low nibble.
                    for (uint32_t x = 0; x < width; ++x, out += m)
                        ZuStoreTexel<m>(out, value[(x & 1) ? in[x >> 1] >> 4 : in[x >> 1] & 15]);
                } else {
                    for (uint32_t x = 0; x < width; ++x, out += m) ZuStoreTexel<m>(out, value[in[x]]);
                }
            }
        });
        return true;
    }
    // Palette to palette.
    uint32_t sn = GetPaletteSize(), dn = d->GetPaletteSize();
    bool byteIndices = d->GetTexelBits() == 8 && !(sr.flags & kFormatByteIndex) && !(dr.flags & kFormatByteIndex);
    if (byteIndices && (dn < sn || (flag && g_colourReduction))) {
        ReducePalette(d, flag != 0);
        return true;
    }
    if (sn == dn && !(sr.flags & kFormatByteIndex) && !(dr.flags & kFormatByteIndex)) {
        TakeTexels(d, tex, size);
        TakePalette(d, pal, d->GetPaletteBytes());
        if (!d->texels || !d->palette) return false;
        for (uint32_t i = 0; i < sn; ++i) d->SetPaletteValue(i, ZuImageConvertValueBits(GetPaletteValue(i), sr, dr));
        if (flags & kImageTransparentGathered) {
            d->flags |= kImageTransparentGathered;
            d->SetPaletteValue(0, 0);
        }
        CopyRows(*this, d);
        return true;
    }
    CZuImage direct;
    direct.format = (GetFormatColourBits(d->format) > 24 || (dr.flags & kFormatByteIndex)) ? RGBA_8888 : RGB_888;
    ConvertTo(&direct, 0);
    direct.ConvertInto(d, tex, size, pal, flag);
    return true;
}

void ZuImageConvertTexels(const void* source, void* destination, int32_t sf, int32_t df, uint32_t width,
                          uint32_t height) {
    const ZuFormatRow& s = ZuImageFormatRow(sf);
    const ZuFormatRow& d = ZuImageFormatRow(df);
    size_t count = size_t(width) * height;
    if (sf == df || GetFormatPaletteSize(sf)) {
        std::memcpy(destination, source, count * GetFormatTexelBits(sf) / 8);
        return;
    }
    uint32_t sb = GetFormatColourBits(sf) / 8, db = GetFormatColourBits(df) / 8;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // The upload path's common case, kept off the generic table walk.
    if (sf == RGB_565 && df == RGBA_8888) {
        auto widen = [](uint32_t v) {
            uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
            // Widening fills the low bits with ones from the upper half of the range.
            r = (r << 3) | ((r >> 4) * 7);
            g = (g << 2) | ((g >> 5) * 3);
            b = (b << 3) | ((b >> 4) * 7);
            return (r << 24) | (g << 16) | (b << 8) | 255u;
        };
        if ((reinterpret_cast<uintptr_t>(in) & 1) == 0 && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
            // Aligned buffers: typed loops that the compiler vectorises.
            const uint16_t* __restrict s16 = reinterpret_cast<const uint16_t*>(in);
            uint32_t* __restrict d32 = reinterpret_cast<uint32_t*>(out);
            for (size_t i = 0; i < count; ++i) d32[i] = widen(s16[i]);
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            uint32_t o = widen(v);
            std::memcpy(out + 4 * i, &o, 4);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) ZuImageConvertValue(in + i * sb, out + i * db, s, d);
}

void ZuImageConvertPalette(const void* source, void* destination, int32_t sf, int32_t df) {
    uint32_t n = GetFormatPaletteSize(sf);
    if (sf == df) {
        std::memcpy(destination, source, GetFormatPaletteBytes(sf));
        return;
    }
    uint32_t sb = GetFormatColourBits(sf) / 8, db = GetFormatColourBits(df) / 8;
    for (uint32_t i = 0; i < n; ++i)
        ZuImageConvertValue(static_cast<const uint8_t*>(source) + i * sb, static_cast<uint8_t*>(destination) + i * db,
                            ZuImageFormatRow(sf), ZuImageFormatRow(df));
}

bool CZuImage::DownSample(CZuImage* d, uint32_t shift, void* buffer, uint32_t bufferSize, bool alphaAware) const {
    if (!CanMipmap() || shift > 15) return false;
    if (d->format == 0) d->format = format;
    if (d->IsPalettised() || ZuImageFormatIsCompressed(d->format)) return false;
    uint32_t w = width >> shift, h = height >> shift;
    if (!w) w = 1;
    if (!h) h = 1;
    uint32_t dp = d->GetColourBytes() * w;
    if (!buffer || uint64_t(dp) * h > bufferSize || dp > 0xffff) return false;
    d->FreeBuffers();
    d->width = uint16_t(w);
    d->height = uint16_t(h);
    d->pitch = uint16_t(dp);
    d->texels = buffer;
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    const ZuFormatRow& dr = ZuImageFormatRow(d->format);
    uint32_t step = 1u << shift;
    uint32_t bw = step < width ? step : width, bh = step < height ? step : height, all = bw * bh;
    // Every box lies inside the image: w and h are rounded down, and a side cut to one texel
    // has a box as wide as the image.
    const ZuChannelLayout sl(sr), dl(dr);
    bool same = format == d->format;
    uint32_t opaque = dr.alpha >= 32 ? 0xffffffffu : (1u << dr.alpha) - 1;
    uint32_t outBytes = d->GetColourBytes();
    auto divide = [](uint64_t sum, uint64_t n) { return uint32_t(n == 4 ? sum >> 2 : n == 1 ? sum : sum / n); };
    // Boxes of a known size (2 x 2 for every mip level of an image at least two texels
    // each way) unroll; the rest run with the sizes found.
    auto run = [&](auto bytes, auto boxWidth, auto boxHeight) {
        constexpr uint32_t n = decltype(bytes)::value, kw = decltype(boxWidth)::value, kh = decltype(boxHeight)::value;
        const uint32_t bx = kw ? kw : bw, by = kh ? kh : bh;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* top = static_cast<const uint8_t*>(texels) + size_t(y) * step * pitch;
            uint8_t* o = static_cast<uint8_t*>(d->texels) + size_t(y) * d->pitch;
            if constexpr (kw == 2 && kh == 2) {
                if (same && !alphaAware) {
                    // Every texel counts: the plain mean of each channel.
                    for (uint32_t x = 0; x < w; ++x, o += n) {
                        const uint8_t* p = top + size_t(x) * 2 * n;
                        ZuStoreTexel<n>(o, sl.Mean4(ZuLoadTexel<n>(p), ZuLoadTexel<n>(p + n), ZuLoadTexel<n>(p + pitch),
                                                    ZuLoadTexel<n>(p + pitch + n)));
                    }
                    continue;
                }
            }
            for (uint32_t x = 0; x < w; ++x, o += outBytes) {
                uint64_t sum[3] = {}, alpha = 0, colourCount = 0;
                for (uint32_t j = 0; j < by; ++j) {
                    const uint8_t* p = top + size_t(j) * pitch + size_t(x) * step * n;
                    for (uint32_t i = 0; i < bx; ++i, p += n) {
                        uint32_t c[4];
                        sl.Unpack(ZuLoadTexel<n>(p), c);
                        alpha += c[3];
                        bool counted = !alphaAware || c[3] != 0;
                        sum[0] += counted ? c[0] : 0;
                        sum[1] += counted ? c[1] : 0;
                        sum[2] += counted ? c[2] : 0;
                        colourCount += counted;
                    }
                }
                uint32_t c[4] = {};
                if (colourCount)
                    for (int k = 0; k < 3; ++k) c[k] = divide(sum[k], colourCount);
                c[3] = divide(alpha, all);
                if (!same) {
                    c[0] = ZuImageConvertChannel(sr.red, dr.red, c[0]);
                    c[1] = ZuImageConvertChannel(sr.green, dr.green, c[1]);
                    c[2] = ZuImageConvertChannel(sr.blue, dr.blue, c[2]);
                    c[3] = sr.alpha ? ZuImageConvertChannel(sr.alpha, dr.alpha, c[3]) : opaque;
                } else if (!sr.alpha) {
                    c[3] = opaque;
                }
                if (outBytes == n)
                    ZuStoreTexel<n>(o, dl.Pack(c));
                else
                    ZuImageWriteValue(o, outBytes, dl.Pack(c));
            }
        }
    };
    using Runtime = std::integral_constant<uint32_t, 0>;
    using Two = std::integral_constant<uint32_t, 2>;
    ZuWithColourBytes(GetColourBytes(), [&](auto bytes) {
        if (bw == 2 && bh == 2)
            run(bytes, Two{}, Two{});
        else
            run(bytes, Runtime{}, Runtime{});
    });
    return true;
}

namespace {

// Straight 8-bit channels of an ARGB_8888 buffer.
struct Argb {
    uint8_t b, g, r, a;
};
static_assert(sizeof(Argb) == 4);

}  // namespace

bool CZuImage::ResampleTo(CZuImage* d) const {
    if (!Ready(*this) || d->width == 0 || d->height == 0) return false;
    CZuImage src;
    if (format != ARGB_8888 || IsPalettised()) {
        src.format = ARGB_8888;
        ConvertTo(&src, 0);
    } else {
        src.ShareData(*this);
    }
    if (!src.texels) return false;
    uint32_t sw = src.width, sh = src.height, dw = d->width, dh = d->height;
    const Argb* in = static_cast<const Argb*>(src.texels);
    uint32_t sp = src.pitch / 4;
    Argb* boxed = nullptr;
    if (dw < sw || dh < sh) {
        uint32_t fx = dw < sw ? sw / dw : 1, fy = dh < sh ? sh / dh : 1;
        uint32_t bw = (sw + fx - 1) / fx, bh = (sh + fy - 1) / fy;
        boxed = static_cast<Argb*>(zu::malloc(size_t(bw) * bh * 4));
        if (!boxed) return false;
        for (uint32_t y = 0; y < bh; ++y)
            for (uint32_t x = 0; x < bw; ++x) {
                uint32_t s[4] = {}, n = 0;
                for (uint32_t j = y * fy; j < (y + 1) * fy && j < sh; ++j)
                    for (uint32_t i = x * fx; i < (x + 1) * fx && i < sw; ++i) {
                        const Argb& p = in[size_t(j) * sp + i];
                        s[0] += p.b;
                        s[1] += p.g;
                        s[2] += p.r;
                        s[3] += p.a;
                        ++n;
                    }
                boxed[size_t(y) * bw + x] = Argb{uint8_t(s[0] / n), uint8_t(s[1] / n), uint8_t(s[2] / n), uint8_t(s[3] / n)};
            }
        in = boxed;
        sw = bw;
        sh = bh;
        sp = bw;
    }
    // Written in place into an ARGB_8888 destination that has its texels, else through a copy.
    CZuImage out;
    const bool direct = d->format == ARGB_8888 && d->texels && d->pitch >= dw * 4;
    if (!direct) {
        out.flags = uint16_t(flags & (kImageHasAlpha | kImageNoColourKey));
        if (out.SetSize(ARGB_8888, dw, dh)) out.SetBuffers(nullptr, 0, nullptr);
    }
    CZuImage& target = direct ? *d : out;
    if (!target.texels) {
        zu::free(boxed);
        return false;
    }
    Argb* o = static_cast<Argb*>(target.texels);
    const uint32_t op = target.pitch / 4;
    for (uint32_t y = 0; y < dh; ++y) {
        double fy = dh > 1 ? double(y) * (sh - 1) / (dh - 1) : 0.0;
        uint32_t y0 = uint32_t(fy), y1 = y0 + 1 < sh ? y0 + 1 : y0;
        double wy = fy - y0;
        for (uint32_t x = 0; x < dw; ++x) {
            double fx = dw > 1 ? double(x) * (sw - 1) / (dw - 1) : 0.0;
            uint32_t x0 = uint32_t(fx), x1 = x0 + 1 < sw ? x0 + 1 : x0;
            double wx = fx - x0;
            const Argb &a = in[size_t(y0) * sp + x0], &b = in[size_t(y0) * sp + x1];
            const Argb &c = in[size_t(y1) * sp + x0], &e = in[size_t(y1) * sp + x1];
            auto mix = [&](uint8_t pa, uint8_t pb, uint8_t pc, uint8_t pe) {
                double top = pa + (pb - pa) * wx, bottom = pc + (pe - pc) * wx;
                return uint8_t(top + (bottom - top) * wy + 0.5);
            };
            // Alpha is resampled too, so transparent edges keep their shape.
            o[size_t(y) * op + x] =
                Argb{mix(a.b, b.b, c.b, e.b), mix(a.g, b.g, c.g, e.g), mix(a.r, b.r, c.r, e.r), mix(a.a, b.a, c.a, e.a)};
        }
    }
    zu::free(boxed);
    if (direct) return true;
    return out.ConvertTo(d, 0);
}

}  // namespace zu
