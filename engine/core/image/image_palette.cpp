// Palette building: exact palettes, the colour octree and the neural-network quantiser for
// images with alpha.
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "engine/core/crt/crt.h"
#include "engine/core/image/image.h"

namespace zu {

namespace {

// A shift by 32 is undefined for a 32-bit value, so full width is handled apart. Five bits give 31
// and zero bits give 0.
uint32_t AllOnes(uint32_t bits) { return bits >= 32 ? 0xffffffffu : (1u << bits) - 1; }

// A colour in 8-bit channels packed to a row with alpha all ones.
uint32_t PackOpaque(const ZuFormatRow& row, uint32_t r, uint32_t g, uint32_t b) {
    uint32_t c[4] = {ZuImageConvertChannel(8, row.red, r), ZuImageConvertChannel(8, row.green, g),
                     ZuImageConvertChannel(8, row.blue, b), AllOnes(row.alpha)};
    return ZuImagePackChannels(c, row);
}

// Output order is red, green, blue, alpha. Without alpha bits in the row, out[3] stays as
// UnpackColour left it, so callers should test it only for sources that carry alpha.
void To8(const ZuFormatRow& row, uint32_t value, uint32_t out[4]) {
    CZuImage::UnpackColour(value, row, out);
    out[0] = ZuImageConvertChannel(row.red, 8, out[0]);
    out[1] = ZuImageConvertChannel(row.green, 8, out[1]);
    out[2] = ZuImageConvertChannel(row.blue, 8, out[2]);
    if (row.alpha) out[3] = ZuImageConvertChannel(row.alpha, 8, out[3]);
}

// Keeps the high alpha bits that share a byte with a palette index: the top five for
// A5_PALETTE3_BGR_555, otherwise the top three. An 8-bit alpha of 200 becomes 200 or 192, and the
// clear low bits are where callers OR in the index. A source without alpha counts as 255.
uint32_t AlphaBitsAbove(const CZuImage& s, const ZuFormatRow& sr, uint32_t value, int32_t destinationFormat) {
    uint32_t c[4];
    CZuImage::UnpackColour(value, sr, c);
    uint32_t a = sr.alpha ? c[3] : 255;
    return a & (destinationFormat == A5_PALETTE3_BGR_555 ? 248u : 224u);
}

}  // namespace

// Brute-force search by squared distance. The value is in this image's format, while pi describes
// only the layout and entry count of pal; pi's own palette is not read. Both sides are compared in
// the palette's channel widths, with alpha weighted like the colours.
uint32_t CZuImage::NearestPaletteIndex(uint32_t value, const void* pal, const CZuImage& pi) const {
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    const ZuFormatRow& pr = ZuImageFormatRow(pi.format);
    uint32_t want[4];
    UnpackColour(ZuImageConvertValueBits(value, sr, pr), pr, want);
    uint32_t bytes = pi.GetColourBytes(), n = pi.GetPaletteSize(), best = 0;
    uint64_t bestSum = ~uint64_t(0);
    const uint8_t* p = static_cast<const uint8_t*>(pal);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t c[4];
        UnpackColour(ZuImageReadValue(p + size_t(i) * bytes, bytes), pr, c);
        uint64_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            int64_t d = int64_t(c[k]) - int64_t(want[k]);
            sum += uint64_t(d * d);
        }
        // The strict comparison lets the lowest index win a tie, and an empty palette yields 0.
        if (sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

// Rewrites the indices so they refer to pal, which must have this image's palette format and entry
// count. The nearest match is worked out once per palette entry, which leaves a plain table lookup
// per texel. The image's palette pointer is not changed here.
void CZuImage::RemapPaletteIndices(const void* pal) {
    if (!texels || !palette || !pal) return;
    uint8_t table[256] = {};
    for (uint32_t i = 0; i < GetPaletteSize() && i < 256; ++i)
        table[i] = uint8_t(NearestPaletteIndex(GetPaletteValue(i), pal, *this));
    // The palette values are this image's own palette format: compare them as such.
    if (GetTexelBits() != 8) return;
    uint8_t* t = static_cast<uint8_t*>(texels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) t[size_t(y) * pitch + x] = table[t[size_t(y) * pitch + x]];
}

// Succeeds only if the converted colours fit into the destination palette. On false, d already
// holds a partial palette and some indices, so the caller has to overwrite both. Texels and
// palette must be allocated beforehand.
bool CZuImage::BuildExactPalette(CZuImage* d) const {
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    const ZuFormatRow& dr = ZuImageFormatRow(d->format);
    uint32_t n = d->GetPaletteSize(), used = 0;
    std::memset(d->palette, 0, d->GetPaletteBytes());
    bool alphaIndex = ZuImageFormatIsAlphaIndex(d->format);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The search compares converted values, so source colours that become equal in the
            // palette format share one entry.
            uint32_t v = GetTexelValue(x, y), p = ZuImageConvertValueBits(v, sr, dr), i = 0;
            while (i < used && d->GetPaletteValue(i) != p) ++i;
            if (i == used) {
                if (used == n) return false;
                d->SetPaletteValue(used++, p);
            }
            // The alpha bits come from the unconverted source value v, not from the palette entry
            // p.
            d->SetTexelIndex(x, y, alphaIndex ? (i | AlphaBitsAbove(*this, sr, v, d->format)) : i);
        }
    return true;
}

namespace {

// The neural-network quantiser: a one-dimensional self-organising map of neurons
// (alpha, blue, green, red) trained on a sampled pass over the pixels.
class NeuQuant {
public:
    // Neurons start evenly spread along the grey diagonal: with 16 neurons, number 3 starts at 48.
    // Alpha climbs in steps of 16 over the first 16 neurons and is 255 after that. The pixel
    // buffer is borrowed and must outlive Learn, and netSize may not exceed the 256 slots of the
    // arrays.
    NeuQuant(const uint8_t* rgba, uint32_t bytes, uint32_t netSize) : px_(rgba), bytes_(bytes), n_(netSize) {
        // Clears the lowest bit, so 201 is learnt as 200 and 255 as 254.
        for (int i = 0; i < 256; ++i) gamma_[i] = double(i & ~1);
        for (uint32_t i = 0; i < n_; ++i) {
            double c = gamma_[(256 * i / n_) & 255];
            net_[i][0] = i < 16 ? 16.0 * i : 255.0;
            net_[i][1] = net_[i][2] = net_[i][3] = c;
            freq_[i] = 1.0 / n_;
            bias_[i] = 0.0;
        }
    }

    // Each pixel pulls the winning neuron and its neighbours towards its colour, while the pull
    // and the reach shrink over time. Finish has to run afterwards, because Colour and Nearest
    // read out_, which is filled there.
    void Learn() {
        uint32_t pixels = bytes_ / 4;
        if (pixels == 0) return;
        // Rate and radius decay once every delta samples. With 1,000 pixels delta is 10, giving
        // 100 decays of one thirtieth each; the radius falls below 2 at the 82nd, and from then on
        // only the winner moves.
        uint32_t samples = pixels, delta = samples / 100;
        if (delta == 0) delta = 1;
        double alpha = 1.0, radius = 32.0;
        int rad = int(radius);
        if (rad <= 1) rad = 0;
        SetRadPower(rad, alpha);
        // The steps are primes, and one that does not divide the pixel count visits each pixel
        // once in scattered order. For 1,000 pixels the step is 499 and the positions run 167,
        // 666, 165 and so on, so neighbouring pixels are not learnt in a row.
        uint32_t step;
        if (pixels % 499) step = 499;
        else if (pixels % 491) step = 491;
        else if (pixels % 487) step = 487;
        else step = 503;
        uint32_t pos = 167 % pixels;
        for (uint32_t i = 0; i < samples;) {
            const uint8_t* p = px_ + size_t(pos) * 4;
            // The buffer holds red, green, blue, alpha, while the network stores alpha, blue,
            // green, red.
            double a = gamma_[p[3]], b = gamma_[p[2]], g = gamma_[p[1]], r = gamma_[p[0]];
            int j = Contest(a, b, g, r);
            Alter(j, alpha, a, b, g, r);
            if (rad) AlterNeighbours(rad, j, a, b, g, r);
            pos = uint32_t((uint64_t(pos) + step) % pixels);
            if (++i % delta == 0) {
                alpha -= alpha / 30.0;
                radius -= radius / 30.0;
                rad = int(radius);
                if (rad <= 1) rad = 0;
                SetRadPower(rad, alpha);
            }
        }
    }

    // Reads the palette out (8-bit channels) and sorts the network by green.
    void Finish() {
        for (uint32_t i = 0; i < n_; ++i) {
            // A net value of 255 scales to 256, which Clamp brings back into the byte range. The
            // exponent of 1.0 leaves the curve linear.
            for (int k = 1; k < 4; ++k) out_[i][k] = Clamp(std::floor(256.0 * std::pow(net_[i][k] / 255.0, 1.0)));
            out_[i][0] = Clamp(std::floor(256.0 * net_[i][0] / 255.0));
        }
        // Selection sort that moves whole entries. It changes the indices, so Colour and Nearest
        // are meaningful only after it; Nearest scans the full table and does not depend on the
        // order.
        for (uint32_t i = 0; i < n_; ++i) {
            uint32_t smallest = i;
            for (uint32_t j = i + 1; j < n_; ++j)
                if (out_[j][2] < out_[smallest][2]) smallest = j;
            if (smallest != i)
                for (int k = 0; k < 4; ++k) std::swap(out_[i][k], out_[smallest][k]);
        }
    }

    uint32_t Size() const { return n_; }
    const int32_t* Colour(uint32_t i) const { return out_[i]; }

    // Uses the plain sum of absolute differences, without the transparency weight of Contest. The
    // lowest index wins a tie.
    uint32_t Nearest(uint32_t r, uint32_t g, uint32_t b, uint32_t a) const {
        uint32_t best = 0;
        int64_t bestD = INT64_MAX;
        for (uint32_t i = 0; i < n_; ++i) {
            int64_t d = Abs(out_[i][0] - int32_t(a)) + Abs(out_[i][1] - int32_t(b)) + Abs(out_[i][2] - int32_t(g)) +
                        Abs(out_[i][3] - int32_t(r));
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    }

private:
    static int32_t Clamp(double v) { return v < 0 ? 0 : (v > 255 ? 255 : int32_t(v)); }
    static int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

    // The pull falls off with the square of the distance: for rad 4, a neuron two places away gets
    // 12/16 of alpha. A rad of 0 skips the loop and with it the division.
    void SetRadPower(int rad, double alpha) {
        for (int i = 0; i < rad; ++i) radPower_[i] = alpha * (double(rad * rad - i * i) / double(rad * rad));
    }

    // Tracks two winners: the closest neuron pays with its bias, while the one returned for
    // training is the closest after bias. A neuron that wins often thus becomes less likely to be
    // picked, and the rest get a chance to move.
    int Contest(double a, double b, double g, double r) {
        double best = 1e300, bestBias = 1e300;
        int bestPos = 0, bestBiasPos = 0;
        // Colour differences count less where the pixel is transparent.
        double t = 1.0 - a / 255.0, w = 1.0 - t * t;
        for (uint32_t i = 0; i < n_; ++i) {
            const double* nn = net_[i];
            // Alpha counts in full at all times. With a = 128 the colour weight w is about 0.75,
            // and with a = 0 the colour differences drop out.
            double d = std::fabs(nn[0] - a) + w * (std::fabs(nn[1] - b) + std::fabs(nn[2] - g) + std::fabs(nn[3] - r));
            if (d < best) {
                best = d;
                bestPos = int(i);
            }
            double biased = d - bias_[i];
            if (biased < bestBias) {
                bestBias = biased;
                bestBiasPos = int(i);
            }
            double betaFreq = freq_[i] / 1024.0;
            freq_[i] -= betaFreq;
            bias_[i] += betaFreq;
        }
        freq_[bestPos] += 1.0 / 1024.0;
        bias_[bestPos] -= 1.0;
        return bestBiasPos;
    }

    // Moves the neuron by the fraction alpha of its distance to the colour: from 100 towards 200
    // at 0.25 it lands on 125. At alpha 1 it takes the colour over outright.
    void Alter(int i, double alpha, double a, double b, double g, double r) {
        double* nn = net_[i];
        nn[0] -= alpha * (nn[0] - a);
        nn[1] -= alpha * (nn[1] - b);
        nn[2] -= alpha * (nn[2] - g);
        nn[3] -= alpha * (nn[3] - r);
    }

    void AlterNeighbours(int rad, int i, double a, double b, double g, double r) {
        // Both limits are exclusive, so -1 and n_ keep the walk inside the network. The power
        // index m starts at 1 because Learn has already moved the winner itself; with rad 32 it
        // reaches at most 31, the last slot of radPower_.
        int lo = i - rad < -1 ? -1 : i - rad, hi = i + rad > int(n_) ? int(n_) : i + rad;
        int j = i + 1, k = i - 1, m = 1;
        while (j < hi || k > lo) {
            double p = radPower_[m++];
            if (j < hi) Alter(j++, p, a, b, g, r);
            if (k > lo) Alter(k--, p, a, b, g, r);
        }
    }

    const uint8_t* px_;
    uint32_t bytes_;
    uint32_t n_;
    double gamma_[256];
    double net_[256][4];
    double freq_[256];
    double bias_[256];
    double radPower_[32];
    int32_t out_[256][4];
};

}  // namespace

// Tries an exact palette first. If the colours do not fit, a source with alpha goes to the neural
// quantiser when the destination palette has more than one alpha bit; the remaining cases use the
// octree.
bool CZuImage::Palettise(CZuImage* d, bool paletteGiven) const {
    if (!paletteGiven && BuildExactPalette(d)) return true;
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    const ZuFormatRow& dr = ZuImageFormatRow(d->format);
    bool transparent = (sr.flags & kFormatByteIndex) || sr.alpha > 0, keyed = false;
    if (!transparent && !(flags & kImageNoColourKey))
        for (uint32_t y = 0; y < height && !keyed; ++y)
            for (uint32_t x = 0; x < width && !keyed; ++x) {
                uint32_t c[4];
                UnpackColour(GetTexelValue(x, y), sr, c);
                keyed = c[0] == 255 && c[1] == 0 && c[2] == 255;
            }
    // The key scan runs only for sources not already marked transparent, so "transparent &&
    // !keyed" below singles out transparency that comes from the source format.
    transparent |= keyed;
    if (paletteGiven) return true;
    uint32_t n = d->GetPaletteSize();
    bool alphaIndex = ZuImageFormatIsAlphaIndex(d->format);
    if (transparent && !keyed && dr.alpha > 1) {
        // The quantiser learns from RGBA bytes.
        CZuImage rgba;
        rgba.format = ABGR_8888;
        ConvertTo(&rgba, 0);
        if (!rgba.texels) return false;
        // The object carries more than 18 KB of tables and is placed on the heap. It has no
        // destructor work, so zu::free alone ends its life.
        void* memory = zu::malloc(sizeof(NeuQuant));
        if (!memory) return false;
        NeuQuant* net = new (memory) NeuQuant(static_cast<const uint8_t*>(rgba.texels), uint32_t(rgba.pitch) * rgba.height, n);
        net->Learn();
        net->Finish();
        // Fully transparent entries are numbered from the bottom and the others from the top down.
        // Alphas 0, 255, 128, 0 in a palette of four map to 0, 3, 2, 1. Together the two counters
        // fill each slot exactly once.
        uint32_t map[256], low = 0, high = n - 1;
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t* c = net->Colour(i);
            map[i] = c[0] == 0 ? low++ : high--;
            uint32_t ch[4] = {ZuImageConvertChannel(8, dr.red, uint32_t(c[3])), ZuImageConvertChannel(8, dr.green, uint32_t(c[2])),
                              ZuImageConvertChannel(8, dr.blue, uint32_t(c[1])), ZuImageConvertChannel(8, dr.alpha, uint32_t(c[0]))};
            d->SetPaletteValue(map[i], ZuImagePackChannels(ch, dr));
        }
        const uint8_t* p = static_cast<const uint8_t*>(rgba.texels);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* q = p + size_t(y) * rgba.pitch + size_t(x) * 4;
                d->SetTexelIndex(x, y, map[net->Nearest(q[0], q[1], q[2], q[3])]);
            }
        zu::free(net);
        return true;
    }
    bool reserve0 = !(dr.flags & kFormatByteIndex);
    // Depth 6 looks at the top six bits of each channel, so values 200 to 203 fall into the same
    // branch. One colour fewer is requested when entry 0 may be needed for the key.
    CZuColourOctree tree(n - (reserve0 ? 1 : 0), 6);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c[4];
            To8(sr, GetTexelValue(x, y), c);
            // Key-coloured and fully transparent pixels stay out of the tree, where they would use
            // up leaves and skew the averages.
            if (keyed && c[0] == 255 && c[1] == 0 && c[2] == 255) continue;
            if (transparent && !keyed && c[3] == 0) continue;
            tree.AddColour(c[0], c[1], c[2]);
        }
    uint8_t leaves[256 * 4];
    tree.GetPalette(leaves);
    uint32_t next = 0;
    if (reserve0 && !(flags & kImageNoColourKey)) d->SetPaletteValue(next++, PackOpaque(dr, 255, 0, 255));
    else if (reserve0) next = 0;
    // The leaf bytes lie in the order red, blue, green, hence offset 2 for green and 1 for blue.
    for (uint32_t i = 0; i < tree.GetColourCount() && next < n; ++i)
        d->SetPaletteValue(next++, PackOpaque(dr, leaves[4 * i], leaves[4 * i + 2], leaves[4 * i + 1]));
    while (next < n) d->SetPaletteValue(next++, PackOpaque(dr, 0, 0, 0));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = GetTexelValue(x, y);
            if (transparent && !keyed) {
                uint32_t c[4];
                To8(sr, v, c);
                // Indices come from a search of the finished palette, not from the tree, so the
                // reserved and filler entries take part too. Fully transparent pixels skip the
                // search and take index 0.
                uint32_t index = c[3] == 0 ? 0 : NearestPaletteIndex(v, d->palette, *d);
                if (alphaIndex) index |= AlphaBitsAbove(*this, sr, v, d->format);
                d->SetTexelIndex(x, y, index);
            } else {
                d->SetTexelIndex(x, y, NearestPaletteIndex(v, d->palette, *d));
            }
        }
    return true;
}

// Works on palette entries instead of pixels: they are merged in an octree, and a table from old
// to new index then rewrites the texels. The source palette may hold at most 256 entries, the size
// of the local arrays.
void CZuImage::ReducePalette(CZuImage* d, bool adapt) const {
    const ZuFormatRow& sr = ZuImageFormatRow(format);
    uint32_t sn = GetPaletteSize();
    bool keyOn = !(flags & kImageNoColourKey);
    bool magenta[256] = {}, anyMagenta = false;
    uint32_t colours[256][4];
    for (uint32_t i = 0; i < sn; ++i) {
        To8(sr, GetPaletteValue(i), colours[i]);
        magenta[i] = keyOn && colours[i][0] == 255 && colours[i][1] == 0 && colours[i][2] == 255;
        anyMagenta |= magenta[i];
    }
    uint32_t less = anyMagenta ? 1 : 0;
    uint32_t dn = d->GetPaletteSize();
    // A magenta key takes one entry of its own, so the tree gets one colour fewer.
    CZuColourOctree tree(dn - less, 6);
    for (uint32_t i = 0; i < sn; ++i)
        if (!magenta[i]) tree.AddColour(colours[i][0], colours[i][1], colours[i][2]);
    if (adapt && dn >= 32) {
        uint32_t j = dn;
        int32_t threshold = ZuImageColourReductionThreshold();
        for (;;) {
            // Merged leaves cannot be split again, so the tree stays at the size where the loop
            // stops: the first whose mean error reaches the threshold, or 32. The format chosen
            // below has to follow that j.
            tree.SetMaxColours(j - less);
            uint64_t sum = 0, count = 0;
            for (uint32_t i = 0; i < sn; ++i) {
                if (magenta[i]) continue;
                uint32_t r = colours[i][0], g = colours[i][1], b = colours[i][2];
                tree.GetNearestColour(&r, &g, &b);
                int64_t dr = int64_t(r) - colours[i][0], dg = int64_t(g) - colours[i][1], db = int64_t(b) - colours[i][2];
                // Squared error per palette entry: differences of 3, 4 and 0 add 25. Each entry
                // counts once, however many texels use it.
                sum += uint64_t(dr * dr + dg * dg + db * db);
                ++count;
            }
            uint64_t mean = count ? sum / count : 0;
            if (mean >= uint64_t(threshold) || j == 32) break;
            j /= 2;
        }
        d->format = j == 32 ? PALETTE5_ABGR_1555 : j == 64 ? PALETTE6_ABGR_1555 : j == 128 ? PALETTE7_ABGR_1555 : PALETTE8_ABGR_1555;
        // The new format changes pitch and palette size. The old palette is released only if d
        // owns it, and clearing pointer and flag makes the code below allocate one that fits.
        d->pitch = uint16_t(ZuImageComputePitch(d->format, d->width));
        if ((d->flags & kImageOwnsPalette) && d->palette) ZuImageFreeBuffer(d->palette);
        d->palette = nullptr;
        d->flags &= uint16_t(~kImageOwnsPalette);
        dn = d->GetPaletteSize();
    }
    const ZuFormatRow& dr = ZuImageFormatRow(d->format);
    // Buffers already present are written in place and keep their ownership; those allocated here
    // are flagged as owned. A failed allocation is reported only by the pointer that stays null.
    if (!d->texels) {
        uint32_t bytes = d->GetDataSize();
        d->texels = ZuImageAllocBuffer(d->flags, bytes);
        if (!d->texels) return;
        d->flags |= kImageOwnsTexels;
    }
    if (!d->palette) {
        d->palette = ZuImageAllocBuffer(d->flags, d->GetPaletteBytes());
        if (!d->palette) return;
        d->flags |= kImageOwnsPalette;
    }
    bool reserve0 = anyMagenta;
    uint8_t leaves[256 * 4];
    // GetPalette also numbers the leaves, so it must come after the last merge and before the
    // GetIndex calls below.
    tree.GetPalette(leaves);
    uint32_t next = 0;
    if (reserve0) d->SetPaletteValue(next++, 0);
    for (uint32_t i = 0; i < tree.GetColourCount() && next < dn; ++i)
        d->SetPaletteValue(next++, PackOpaque(dr, leaves[4 * i], leaves[4 * i + 2], leaves[4 * i + 1]));
    while (next < dn) d->SetPaletteValue(next++, PackOpaque(dr, 255, 255, 255));
    // With a key, entry 0 is taken and the leaves start at 1, so leaf 5 becomes index 6. Source
    // indices beyond the palette keep the 0 from initialisation.
    uint8_t table[256] = {};
    for (uint32_t i = 0; i < sn; ++i)
        table[i] = magenta[i] ? 0 : uint8_t(tree.GetIndex(colours[i][0], colours[i][1], colours[i][2]) + (reserve0 ? 1 : 0));
    const uint8_t* in = static_cast<const uint8_t*>(texels);
    uint8_t* out = static_cast<uint8_t*>(d->texels);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Four-bit sources go through GetTexelIndex, others are read as whole bytes. The
            // output is one byte per texel, which the destination format has to match.
            uint32_t index = GetTexelBits() == 4 ? GetTexelIndex(x, y) : in[size_t(y) * pitch + x];
            out[size_t(y) * d->pitch + x] = table[index & 255];
        }
}

// Leaves hold channel sums and a count, from which the average colour is derived; the sums of an
// inner node stay zero until it is merged. next chains the inner nodes of one level for Reduce.
struct CZuColourOctree::Node {
    bool leaf;
    uint32_t r, g, b, count;
    uint32_t index;
    Node* children[8];
    Node* next;
};

// Channels have eight bits and each level uses up one, so a depth above 8 would have no bit left
// to branch on.
CZuColourOctree::CZuColourOctree(uint32_t maxColours, uint32_t depth)
    : maxColours_(maxColours), depth_(depth > 8 ? 8 : depth) {}

CZuColourOctree::~CZuColourOctree() { FreeNode(root_); }

// Does not unlink nodes from the reducible_ lists. It may therefore be used on leaves, which are
// in no list, or on the whole tree at the end.
void CZuColourOctree::FreeNode(Node* n) {
    if (!n) return;
    for (Node* c : n->children) FreeNode(c);
    zu::free(n);
}

// Descends from the root, creating nodes as needed, and adds the colour to the leaf it reaches.
// Merging follows at once when the leaf limit is exceeded. If memory runs out, the colour is
// dropped without notice.
void CZuColourOctree::AddColour(uint32_t r, uint32_t g, uint32_t b) {
    Node** slot = &root_;
    for (uint32_t level = 0;; ++level) {
        if (!*slot) {
            Node* n = static_cast<Node*>(zu::malloc(sizeof(Node)));
            if (!n) return;
            std::memset(n, 0, sizeof(Node));
            if (level >= depth_) {
                n->leaf = true;
                ++leafCount_;
            } else {
                n->next = reducible_[level];
                reducible_[level] = n;
            }
            *slot = n;
        }
        Node* n = *slot;
        // A merged node is a leaf above full depth, so the descent can end early.
        if (n->leaf) {
            n->r += r;
            n->g += g;
            n->b += b;
            ++n->count;
            break;
        }
        // One bit per channel selects the child, highest bit first. Colour (200, 100, 50) takes
        // child 4 at the root and child 6 below it.
        uint32_t bit = 7 - level;
        slot = &n->children[(((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1)];
    }
    while (leafCount_ > maxColours_ && root_ && !root_->leaf) Reduce();
}

// Folds one inner node into a leaf, starting at the deepest level that has any. No inner node
// exists below that level, so its children are all leaves and their sums can simply be added.
void CZuColourOctree::Reduce() {
    int level = int(depth_) - 1;
    while (level > 0 && !reducible_[level]) --level;
    if (level < 0) level = 0;
    Node* n = reducible_[level];
    if (!n) return;
    reducible_[level] = n->next;
    uint32_t children = 0;
    for (Node*& c : n->children) {
        if (!c) continue;
        n->r += c->r;
        n->g += c->g;
        n->b += c->b;
        n->count += c->count;
        FreeNode(c);
        c = nullptr;
        ++children;
    }
    n->leaf = true;
    // Three merged children lower the count by two, a single child leaves it as it was. One call
    // may therefore gain nothing, which is why callers loop.
    leafCount_ = leafCount_ + 1 - children;
}

// Lowering the limit merges at once; raising it does not bring back detail already lost.
void CZuColourOctree::SetMaxColours(uint32_t n) {
    maxColours_ = n;
    while (leafCount_ > maxColours_ && root_ && !root_->leaf) Reduce();
}

// Writes four bytes per leaf, red, blue, green and 255, and stamps the leaf with its position. The
// pointer and counter are references, so they carry on across the recursion.
void CZuColourOctree::ReadOut(Node* n, uint8_t*& out, uint32_t& index) {
    if (!n) return;
    if (n->leaf) {
        uint32_t c = n->count ? n->count : 1;
        *out++ = uint8_t(n->r / c);
        *out++ = uint8_t(n->b / c);
        *out++ = uint8_t(n->g / c);
        *out++ = 255;
        n->index = index++;
        return;
    }
    for (Node* c : n->children) ReadOut(c, out, index);
}

void CZuColourOctree::GetPalette(uint8_t* buffer) {
    uint32_t index = 0;
    ReadOut(root_, buffer, index);
}

// The arguments are input and output: they steer the descent and are overwritten only at a leaf.
// If the path breaks off, they keep their values.
void CZuColourOctree::GetNearestColour(uint32_t* r, uint32_t* g, uint32_t* b) const {
    const Node* n = root_;
    for (uint32_t level = 0; n; ++level) {
        if (n->leaf) {
            uint32_t c = n->count ? n->count : 1;
            *r = n->r / c;
            *g = n->g / c;
            *b = n->b / c;
            return;
        }
        uint32_t bit = 7 - (level & 7);
        n = n->children[(((*r >> bit) & 1) << 2) | (((*g >> bit) & 1) << 1) | ((*b >> bit) & 1)];
    }
}

// Returns the number given by the last GetPalette call; leaves created or merged since then do not
// have a valid one. A colour whose path breaks off gets 0.
uint32_t CZuColourOctree::GetIndex(uint32_t r, uint32_t g, uint32_t b) const {
    const Node* n = root_;
    for (uint32_t level = 0; n; ++level) {
        if (n->leaf) return n->index;
        uint32_t bit = 7 - (level & 7);
        n = n->children[(((r >> bit) & 1) << 2) | (((g >> bit) & 1) << 1) | ((b >> bit) & 1)];
    }
    return 0;
}

}  // namespace zu
