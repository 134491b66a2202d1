/*
 * Tests conversion of images between direct-colour and palettised formats, with resizing, box
 * reduction and the scans for alpha and the colour key. A typical test builds a source with the
 * fixture's Make, fills it from a fixed seed, gives the destination a format and perhaps a size,
 * converts, and compares the texels with a result worked out here. Those expectations rest on
 * ZuImageConvertValueBits, UnpackColour and ZuImagePackChannels, which the first tests pin down by
 * known numbers. Later tests therefore mean little if the early ones fail.
 */
#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/core/image/image_fixture.h"

namespace zu::test {
namespace {

TEST_F(ImageTest, ChannelAndValueConversion) {
    struct Case {
        // Going from 5 to 8 bits, 15 becomes 15 * 8 = 120 but 16 becomes 16 * 8 + 7 = 135, so 31
        // reaches the full 255. Narrowing keeps the top bits. From 0 bits the value is simply
        // shifted up, 255 << 8 = 65280, without being cut to eight bits.
        uint32_t from, to, value, result;
    } cases[] = {{5, 8, 31, 255}, {5, 8, 15, 120}, {5, 8, 16, 135}, {8, 5, 255, 31}, {0, 8, 255, 65280}, {6, 6, 17, 17}};
    for (const Case& c : cases) EXPECT_EQ(ZuImageConvertChannel(c.from, c.to, c.value), c.result) << c.from << "->" << c.to;
    // A source without alpha counts as opaque: white in RGB_565 gets alpha 15 in RGBA_4444, and
    // every RGB_888 value, whatever its colour, becomes 0xff in A_8.
    EXPECT_EQ(ZuImageConvertValueBits(0xffff, ZuImageFormatRow(RGB_565), ZuImageFormatRow(RGBA_4444)), 0xffffu);
    EXPECT_EQ(ZuImageConvertValueBits(0x123456, ZuImageFormatRow(RGB_888), ZuImageFormatRow(A_8)), 0xffu);
    // Byte orders of the 32-bit formats: (r, g, b, a) = (1, 2, 3, 4).
    struct Order {
        int32_t format;
        uint8_t bytes[4];
    } orders[] = {{RGBA_8888, {4, 3, 2, 1}}, {ABGR_8888, {1, 2, 3, 4}}, {ARGB_8888, {3, 2, 1, 4}}};
    for (const Order& o : orders) {
        // PackColour needs only the format here; the image never gets texels. The packed value is
        // written out as bytes because the order in memory is what is being pinned.
        CZuImage im;
        im.format = o.format;
        uint8_t out[4];
        ZuImageWriteValue(out, 4, im.PackColour(1, 2, 3, 4));
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(o.bytes, o.bytes + 4)) << o.format;
    }
}

// Every direct-colour format into every other: opaque white, black and a mid red keep
// their colours within the narrower format's precision.
TEST_F(ImageTest, AllPairsOfDirectFormatsConvert) {
    // The alpha-only and depth formats are left out as well as palettised and compressed ones,
    // because this test expects red, green and blue to survive the trip.
    std::vector<int32_t> direct;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f)
        if (!GetFormatPaletteSize(f) && !ZuImageFormatIsCompressed(f) && f != A_8 && f != DEPTH_16 && f != DEPTH_32)
            direct.push_back(f);
    // All three colours are opaque, so alpha must read back as 255 even when one of the two
    // formats has no alpha bits.
    const ZuColour colours[] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {200, 16, 100, 255}};
    for (int32_t s : direct) {
        CZuImage src;
        Make(src, s, 3, 1);
        for (uint32_t x = 0; x < 3; ++x)
            src.SetTexelValue(x, 0, src.PackColour(colours[x].r, colours[x].g, colours[x].b, colours[x].a));
        for (int32_t d : direct) {
            CZuImage dst;
            // The destination names only a format. ConvertTo allocates its texels, and with no
            // size given it takes the source's.
            dst.format = d;
            src.ConvertTo(&dst, 0);
            ASSERT_NE(dst.texels, nullptr);
            const ZuFormatRow &sr = ZuImageFormatRow(s), &dr = ZuImageFormatRow(d);
            for (uint32_t x = 0; x < 3; ++x) {
                ZuColour got = Rgba(dst, x, 0);
                // One step of the narrower channel is allowed as error: five bits against eight
                // give 256 >> 5 = 8, and four bits give 16.
                auto tolerance = [&](uint32_t a, uint32_t b) { return 256u >> (a < b ? a : b); };
                EXPECT_NEAR(got.r, colours[x].r, tolerance(sr.red, dr.red)) << s << "->" << d;
                EXPECT_NEAR(got.g, colours[x].g, tolerance(sr.green, dr.green)) << s << "->" << d;
                EXPECT_NEAR(got.b, colours[x].b, tolerance(sr.blue, dr.blue)) << s << "->" << d;
                EXPECT_EQ(got.a, 255) << s << "->" << d;
            }
        }
    }
}

// Every pair of direct formats, odd widths included: each texel converts as its value alone
// does (the widest is large enough for the per-channel tables).
TEST_F(ImageTest, DirectConversionConvertsEachTexelAsItsValue) {
    // Unlike the list in the test before, this one keeps A_8 and the depth formats, since raw
    // values are compared and no colour has to survive.
    std::vector<int32_t> direct;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f)
        if (!GetFormatPaletteSize(f) && !ZuImageFormatIsCompressed(f)) direct.push_back(f);
    uint32_t seed = 7;
    for (int32_t s : direct) {
        for (uint32_t w : {1u, 3u, 5u, 2049u}) {
            CZuImage src;
            Make(src, s, w, 2);
            auto* bytes = static_cast<uint8_t*>(src.texels);
            for (uint32_t i = 0; i < src.GetDataSize(); ++i) {
                // A linear congruential generator with a fixed start, so a failure repeats
                // exactly. The byte is taken from bits 16 to 23 because the low bits of such a
                // generator repeat after short periods.
                seed = seed * 1103515245u + 12345u;
                bytes[i] = uint8_t(seed >> 16);
            }
            for (int32_t d : direct) {
                if (d == s) continue;
                CZuImage dst;
                dst.format = d;
                src.ConvertTo(&dst, 0);
                ASSERT_NE(dst.texels, nullptr);
                // Whole-image conversion may take other paths than the single-value function, so
                // each texel is compared with the value converted alone. The second row also shows
                // that the step from row to row is right on both sides.
                for (uint32_t y = 0; y < 2; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                        ASSERT_EQ(dst.GetTexelValue(x, y), ZuImageConvertValueBits(src.GetTexelValue(x, y),
                                                                                   ZuImageFormatRow(s), ZuImageFormatRow(d)))
                            << s << "->" << d << " width " << w << " at " << x << "," << y;
            }
        }
    }
}

// Every pair of uncompressed formats, palettised and depth formats included, converts.
TEST_F(ImageTest, EveryUncompressedPairConverts) {
    // Only the existence of a result is checked. With palettised and depth formats on both sides
    // there is no common rule for the colours, but no pair may end without texels.
    for (int32_t s = 1; s < ZU_IMAGE_FORMAT_COUNT; ++s) {
        if (ZuImageFormatIsCompressed(s)) continue;
        CZuImage src;
        Make(src, s, 3, 2);
        for (uint32_t i = 0; i < src.GetDataSize(); ++i) static_cast<uint8_t*>(src.texels)[i] = uint8_t(i * 29 + 3);
        // For a direct format this loop has to run zero times, as there is no palette buffer to
        // write to.
        for (uint32_t i = 0; i < src.GetPaletteBytes(); ++i) static_cast<uint8_t*>(src.palette)[i] = uint8_t(i * 13);
        for (int32_t d = 1; d < ZU_IMAGE_FORMAT_COUNT; ++d) {
            if (ZuImageFormatIsCompressed(d)) continue;
            CZuImage dst;
            dst.format = d;
            src.ConvertTo(&dst, 0);
            EXPECT_NE(dst.texels, nullptr) << s << "->" << d;
        }
    }
}

// Palette to direct colour: each texel is its palette entry converted (4-bit indices low
// nibble first, indices past the palette black), the alpha-index formats with alpha from the
// texel's top bits and 5-bit channels widened; odd widths, so that the last byte holds half.
TEST_F(ImageTest, PaletteTexelsTakeTheirEntryConverted) {
    uint32_t seed = 31337;
    for (int32_t s = 1; s < ZU_IMAGE_FORMAT_COUNT; ++s) {
        if (!GetFormatPaletteSize(s) || ZuImageFormatIsCompressed(s)) continue;
        const ZuFormatRow& sr = ZuImageFormatRow(s);
        for (int32_t d : {int32_t(ABGR_8888), int32_t(RGB_565), int32_t(RGBA_4444), int32_t(BGR_888)}) {
            SCOPED_TRACE(::testing::Message() << "format " << s << " to " << d);
            CZuImage src;
            Make(src, s, 5, 3);
            // Texels and palette both get random bytes, so indices may point past the end of a
            // short palette. Which of the two sizes applies is told by comparing the pointer with
            // src.texels.
            for (auto* buffer : {static_cast<uint8_t*>(src.texels), static_cast<uint8_t*>(src.palette)}) {
                const uint32_t bytes = buffer == src.texels ? src.GetDataSize() : src.GetPaletteBytes();
                for (uint32_t i = 0; i < bytes; ++i) {
                    seed = seed * 1103515245u + 12345u;
                    buffer[i] = uint8_t(seed >> 16);
                }
            }
            CZuImage dst;
            dst.format = d;
            src.ConvertTo(&dst, 0);
            ASSERT_NE(dst.texels, nullptr);
            const ZuFormatRow& dr = ZuImageFormatRow(d);
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 5; ++x) {
                    const uint8_t* row = static_cast<const uint8_t*>(src.texels) + y * src.pitch;
                    // Two 4-bit texels share a byte, the left one in the low nibble: x = 3 is the
                    // high nibble of byte 1. In a row of five texels the third byte is only half
                    // used.
                    const uint32_t raw = src.GetTexelBits() == 4 ? (row[x / 2] >> (x % 2 * 4)) & 15 : row[x];
                    uint32_t want;
                    if (s == A5_PALETTE3_BGR_555 || s == A3_PALETTE5_BGR_555) {
                        // The alpha-index formats split the byte between index and alpha: three
                        // index bits under five of alpha, or five under three.
                        const uint32_t index = s == A5_PALETTE3_BGR_555 ? raw & 7 : raw & 31;
                        const uint32_t a3 = raw >> 5;
                        // Alpha is widened by repeating its top bits below. Five bits: 0x41 gives
                        // 0x40 | 2 = 0x42. Three bits: 2 gives 64 | 9 = 73, and 7 gives 224 | 31 =
                        // 255, so full alpha stays full.
                        const uint32_t alpha = s == A5_PALETTE3_BGR_555 ? (raw & 0xf8) | (raw >> 5) : (a3 * 32) | ((a3 * 36) >> 3);
                        uint32_t c[4];
                        CZuImage::UnpackColour(src.GetPaletteValue(index), sr, c);
                        // These palette colours widen by bit repetition, which differs from
                        // ZuImageConvertChannel: 16 becomes 128 | 4 = 132 here, not 135. That is
                        // why the expected value is built by hand as ARGB_8888 and only then
                        // converted to the destination.
                        for (int k = 0; k < 3; ++k) c[k] = (c[k] << 3) | (c[k] >> 2);
                        c[3] = alpha;
                        want = ZuImageConvertValueBits(ZuImagePackChannels(c, ZuImageFormatRow(ARGB_8888)),
                                                       ZuImageFormatRow(ARGB_8888), dr);
                    } else {
                        // An index beyond the palette reads as value 0 and is converted like a
                        // stored entry, so the source format decides what alpha that black gets.
                        want = ZuImageConvertValueBits(raw < src.GetPaletteSize() ? src.GetPaletteValue(raw) : 0, sr, dr);
                    }
                    ASSERT_EQ(dst.GetTexelValue(x, y), want) << x << "," << y;
                }
        }
    }
}

// Into every palettised format and back: few colours find exact palette entries.
TEST_F(ImageTest, DirectToEveryPaletteFormatAndBack) {
    CZuImage src;
    Make(src, RGBA_8888, 4, 2);
    // Four colours fit even a palette with three index bits. Their channels are 0, 248 or 255, so
    // cutting to five bits costs little, and the tolerance of 16 leaves room for one step of a
    // 4-bit channel.
    const ZuColour colours[] = {{255, 255, 255, 255}, {0, 0, 0, 255}, {248, 0, 0, 255}, {0, 248, 248, 255}};
    for (uint32_t i = 0; i < 8; ++i) src.SetTexelValue(i % 4, i / 4, src.PackColour(colours[i % 4].r, colours[i % 4].g, colours[i % 4].b, 255));
    for (int32_t d = 1; d < ZU_IMAGE_FORMAT_COUNT; ++d) {
        if (!GetFormatPaletteSize(d)) continue;
        CZuImage dst;
        dst.format = d;
        src.ConvertTo(&dst, 1);
        ASSERT_NE(dst.texels, nullptr) << d;
        ASSERT_NE(dst.palette, nullptr) << d;
        for (uint32_t i = 0; i < 8; ++i) {
            // Reading back goes by dst's own format field, which matters because a conversion to
            // an alpha-index format may switch to the sibling format with the other split.
            ZuColour got = Rgba(dst, i % 4, i / 4);
            EXPECT_NEAR(got.r, colours[i % 4].r, 16) << d;
            EXPECT_NEAR(got.g, colours[i % 4].g, 16) << d;
            EXPECT_NEAR(got.b, colours[i % 4].b, 16) << d;
        }
    }
}

// An image of n distinct colours, made the same way every time.
void Spectrum(CZuImage& im, uint32_t n, bool alpha) {
    ImageTest::Make(im, alpha ? ABGR_8888 : RGB_888, n, 2);
    // Red is x * 37 mod 256, which differs for every x below 256 because 37 is odd, and green
    // differs by one between the two rows. So n columns give 2n colours: 20 columns give 40.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < n; ++x)
            im.SetTexelValue(x, y, im.PackColour((x * 37) & 255, (x * 11 + y) & 255, (x * 53) & 255, alpha ? (x * 5) & 255 : 255));
}

TEST_F(ImageTest, PalettesAreExactWhenTheColoursFitAndDeterministicOtherwise) {
    CZuImage forty;
    Spectrum(forty, 20, false);
    CZuImage p;
    p.format = PALETTE8_RGB_888;
    forty.ConvertTo(&p, 0);
    // Forty colours fit into 256 entries, so every texel must come back unchanged, not just close.
    for (uint32_t x = 0; x < 20; ++x) EXPECT_EQ(Rgba(p, x, 1), Rgba(forty, x, 1)) << x;

    CZuImage many;
    Spectrum(many, 150, false);  // 300 colours: the octree path
    CZuImage a, b;
    a.format = b.format = PALETTE8_RGB_888;
    // The same source is converted twice and both texels and palettes must match byte for byte, so
    // no state may carry over from one run to the next.
    many.ConvertTo(&a, 0);
    many.ConvertTo(&b, 0);
    EXPECT_EQ(TexelBytes(a), TexelBytes(b));
    EXPECT_EQ(PaletteBytes(a), PaletteBytes(b));
    uint32_t far = 0;
    for (uint32_t x = 0; x < 150; ++x) {
        ZuColour s = Rgba(many, x, 0), d = Rgba(a, x, 0);
        // A texel counts as far when any one channel is off by more than 40. Merging 300 colours
        // into 256 entries has to move some of them, so up to 7 of the 150 in the first row may be
        // far.
        far += (std::abs(s.r - d.r) > 40 || std::abs(s.g - d.g) > 40 || std::abs(s.b - d.b) > 40);
    }
    EXPECT_LT(far, 8u);

    // Smooth colours with an alpha ramp: the quantiser for images with alpha.
    CZuImage alpha;
    Make(alpha, ABGR_8888, 64, 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) alpha.SetTexelValue(x, y, alpha.PackColour(x * 4, y * 4, 128, (x + y) * 2));
    CZuImage n1, n2;
    n1.format = n2.format = PALETTE8_RGBA_8888;
    alpha.ConvertTo(&n1, 0);
    alpha.ConvertTo(&n2, 0);
    EXPECT_EQ(TexelBytes(n1), TexelBytes(n2));
    EXPECT_EQ(PaletteBytes(n1), PaletteBytes(n2));
    // The palettised result goes back to the source's own format so that the two texel buffers can
    // be compared byte by byte. The loop takes 64 * 64 * 4 bytes, so it counts on rows without
    // padding.
    CZuImage back;
    back.format = ABGR_8888;
    n1.ConvertTo(&back, 0);
    uint64_t error = 0;
    const uint8_t *s = static_cast<const uint8_t*>(alpha.texels), *d = static_cast<const uint8_t*>(back.texels);
    for (uint32_t i = 0; i < 64 * 64 * 4; ++i) error += std::abs(s[i] - d[i]);
    // Dividing by the 4096 texels gives the error per texel summed over four channels, so the
    // limit of 24 means about 6 for each channel.
    EXPECT_LT(error / 4096, 24u);
}

// Colours far from magenta, distinct in five bits a channel: colour i of n.
ZuColour FarFromMagenta(uint32_t i) { return ZuColour{uint8_t(i * 15), 128, uint8_t(255 - i * 15), 255}; }

TEST_F(ImageTest, PalettisingKeepsTransparencyApartByItsKind) {
    // Two texels after the colours are special: alpha 0, or the magenta colour key.
    struct Case {
        const char* what;
        int32_t format;
        // Extra image flags, added to the source after it is made. kImageNoColourKey makes magenta
        // count as an ordinary colour.
        uint16_t flags;
        // Number of ordinary texels. Each case reaches 17 distinct colours in all: 15 and two
        // transparent ones, or 16 and magenta, whose two texels are alike.
        uint32_t colours;
        ZuColour special[2];
    };
    const Case cases[] = {
        {"alpha channel", ABGR_8888, 0, 15, {{255, 255, 255, 0}, {0, 0, 0, 0}}},
        {"colour key", RGB_888, 0, 16, {{255, 0, 255, 255}, {255, 0, 255, 255}}},
        {"colour key turned off", RGB_888, kImageNoColourKey, 16, {{255, 0, 255, 255}, {255, 0, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CZuImage src;
        Make(src, c.format, c.colours + 2, 1);
        src.flags |= c.flags;
        for (uint32_t x = 0; x < c.colours + 2; ++x) {
            const ZuColour k = x < c.colours ? FarFromMagenta(x) : c.special[x - c.colours];
            src.SetTexelValue(x, 0, src.PackColour(k.r, k.g, k.b, k.a));
        }
        // 17 colours: too many for an exact 16-entry palette, so the octree builds it.
        CZuImage d;
        d.format = PALETTE4_ABGR_1555;
        src.ConvertTo(&d, 0);
        ASSERT_NE(d.texels, nullptr);
        const uint32_t a = c.colours, b = c.colours + 1;
        if (c.format == ABGR_8888) {
            // The transparent texels stay out of the tree, so the 15 colours fill it without merging.
            CZuImage exact;
            // A direct conversion to the same channel widths shows what each colour looks like
            // without any merging. Equality with it proves that all 15 colours got an entry of
            // their own beside entry 0.
            exact.format = ABGR_1555;
            src.ConvertTo(&exact, 0);
            for (uint32_t x = 0; x < c.colours; ++x) {
                EXPECT_NE(d.GetTexelIndex(x, 0), 0u) << x;
                EXPECT_EQ(Rgba(d, x, 0), Rgba(exact, x, 0)) << x;
            }
            // White and black with alpha 0 share entry 0: once a texel is fully transparent, its
            // colour no longer matters.
            EXPECT_EQ(d.GetTexelIndex(a, 0), 0u);
            EXPECT_EQ(d.GetTexelIndex(b, 0), 0u);
        } else if (c.flags == 0) {
            // Entry 0 is the opaque colour key; only magenta texels take it.
            for (uint32_t x = 0; x < c.colours; ++x) EXPECT_NE(d.GetTexelIndex(x, 0), 0u) << x;
            EXPECT_EQ(d.GetTexelIndex(a, 0), 0u);
            // The key entry itself stays opaque magenta. It is recognised by its colour and not by
            // alpha, so its alpha must not be cleared.
            EXPECT_EQ(Rgba(d, a, 0), (ZuColour{255, 0, 255, 255}));
        } else {
            // Magenta is an ordinary colour, alone in its branch of the tree, and entry 0 is a leaf.
            EXPECT_NE(d.GetTexelIndex(a, 0), 0u);
            // Sixteen colours and magenta are one too many for 16 entries, so something has to
            // merge, but both magenta texels must share one entry and keep their exact colour.
            EXPECT_EQ(d.GetTexelIndex(a, 0), d.GetTexelIndex(b, 0));
            EXPECT_EQ(Rgba(d, a, 0), (ZuColour{255, 0, 255, 255}));
        }
    }
}

TEST_F(ImageTest, AlphaIndexFormatsWithManyColoursUseFiveIndexBits) {
    // Nine colours do not fit three index bits: the texel keeps alpha's top three bits over a
    // five-bit index in order of first appearance, and one colour at two alphas shares its entry.
    CZuImage src;
    Make(src, RGBA_8888, 10, 1);
    for (uint32_t x = 0; x < 9; ++x) {
        const ZuColour k = FarFromMagenta(x);
        // Alpha runs from 0 to 224 in steps of 28, so the nine colours have different alphas and
        // several values of the top three bits.
        src.SetTexelValue(x, 0, src.PackColour(k.r, k.g, k.b, x * 28));
    }
    const ZuColour first = FarFromMagenta(0);
    src.SetTexelValue(9, 0, src.PackColour(first.r, first.g, first.b, 255));
    CZuImage d;
    d.format = A5_PALETTE3_BGR_555;
    src.ConvertTo(&d, 1);
    // The destination asked for three index bits and got five. ConvertTo changes the format field
    // itself, so a caller must read it again before interpreting the texels.
    EXPECT_EQ(d.format, A3_PALETTE5_BGR_555);
    // For x = 5 alpha is 140, its top three bits are 128, and the texel is 128 | 5 = 133.
    for (uint32_t x = 0; x < 9; ++x) EXPECT_EQ(d.GetTexelIndex(x, 0), ((x * 28) & 224) | x) << x;
    // The first colour again, now with alpha 255: top bits 224 over index 0. A palette keyed on
    // alpha as well would have given it a tenth entry.
    EXPECT_EQ(d.GetTexelIndex(9, 0), 224u);
}

TEST_F(ImageTest, QuantiserForWideAlphaPalettesPutsTransparentEntriesFirst) {
    // Half the image fully transparent: the network keeps neurons of alpha 0, which take
    // the palette from index 0 up while the opaque ones fill it from the top down.
    CZuImage src;
    Make(src, ABGR_8888, 32, 32);
    // Columns 0 to 15 are transparent black and 16 to 31 opaque with changing red and green, so
    // both kinds of entry are needed.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            src.SetTexelValue(x, y, x < 16 ? src.PackColour(0, 0, 0, 0) : src.PackColour(x * 8, y * 8, 200, 255));
    CZuImage d;
    d.format = PALETTE8_RGBA_8888;
    src.ConvertTo(&d, 0);
    ASSERT_NE(d.texels, nullptr);
    EXPECT_EQ(Rgba(d, 0, 0).a, 0) << "a transparent texel maps to a transparent entry";
    EXPECT_EQ(Rgba(d, 0, 0), Rgba(d, 0, 31));
    // Trained entries only come close to the colours they stand for, so opaque texels are held to
    // an alpha above 240 and not to exactly 255.
    for (uint32_t y = 0; y < 32; y += 7) EXPECT_GT(Rgba(d, 20, y).a, 240) << y;
    EXPECT_EQ(d.GetTexelIndex(0, 0), 0u) << "the first transparent neuron takes entry 0";
    // Transparent entries form one run from index 0; every entry after it is visible.
    uint32_t run = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t k[4];
        CZuImage::UnpackColour(d.GetPaletteValue(i), ZuImageFormatRow(RGBA_8888), k);
        if (k[3] == 0) {
            // While transparent entries follow each other from 0, i equals run. After a gap they
            // part: a visible entry 3 followed by a transparent entry 4 would compare 4 with 3.
            EXPECT_EQ(i, run++) << "transparent entry out of the run";
        }
    }
    EXPECT_GT(run, 0u);
    EXPECT_LT(run, 256u);
}

TEST_F(ImageTest, OctreeMergesToItsMaximum) {
    // The first argument is the maximum number of colours, so the second colour added here forces
    // a merge at once.
    CZuColourOctree tree(1, 6);
    tree.AddColour(255, 0, 0);
    tree.AddColour(0, 0, 255);
    EXPECT_EQ(tree.GetColourCount(), 1u);
    uint8_t pal[4 * 256];
    tree.GetPalette(pal);
    // The merged entry is the mean of both colours, rounded down: (255 + 0) / 2 = 127. Looking up
    // either original colour must still lead to the merged entry.
    EXPECT_EQ(pal[0], 127);  // red
    EXPECT_EQ(pal[1], 127);  // blue
    EXPECT_EQ(pal[2], 0);    // green
    EXPECT_EQ(tree.GetIndex(255, 0, 0), 0u);
    CZuColourOctree eight(8, 6);
    // Sixty-four different colours against a limit of eight; fewer than eight is acceptable, since
    // one merge can remove several colours.
    for (uint32_t i = 0; i < 64; ++i) eight.AddColour(i * 4, 255 - i * 4, (i * 97) & 255);
    EXPECT_LE(eight.GetColourCount(), 8u);
}

TEST_F(ImageTest, PaletteToPaletteReducesOrConverts) {
    CZuImage src;
    Make(src, PALETTE8_RGB_888, 16, 16);
    for (uint32_t i = 0; i < 256; ++i) src.SetPaletteValue(i, src.PackColour(i, 255 - i, (i * 7) & 255, 255));
    // Texel i uses entry i, so all 256 entries are in use and none can be dropped as unused when
    // the palette has to shrink.
    for (uint32_t i = 0; i < 256; ++i) src.SetTexelIndex(i % 16, i / 16, i);
    CZuImage small;
    small.format = PALETTE5_ABGR_1555;
    src.ConvertTo(&small, 0);
    ASSERT_NE(small.texels, nullptr);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_LT(small.GetTexelIndex(i % 16, i / 16), 32u);
    CZuImage same;
    same.format = PALETTE8_RGB_565;
    src.ConvertTo(&same, 0);
    // With the same number of entries only the palette is converted; the texel indices have to
    // stay exactly as they were.
    EXPECT_EQ(TexelBytes(same), TexelBytes(src));
    CZuImage four;
    four.format = PALETTE4_RGB_888;
    src.ConvertTo(&four, 0);
    EXPECT_NE(four.texels, nullptr);
}

TEST_F(ImageTest, DownSampleAndResample) {
    CZuImage im;
    Make(im, RGBA_8888, 2, 1);
    im.SetTexelValue(0, 0, im.PackColour(200, 100, 50, 255));
    im.SetTexelValue(1, 0, im.PackColour(0, 0, 0, 0));
    uint8_t buffer[4];
    CZuImage aware, plain;
    ASSERT_TRUE(im.DownSample(&aware, 1, buffer, 4, true));
    // With alpha awareness the transparent black texel gives no colour, so (200, 100, 50) survives
    // undarkened. Alpha is still averaged over both texels: 255 / 2 = 127.
    EXPECT_EQ(aware.GetTexelValue(0, 0), im.PackColour(200, 100, 50, 127));
    ASSERT_TRUE(im.DownSample(&plain, 1, buffer, 4, false));
    // Without it both texels count for the colour too, halving every channel.
    EXPECT_EQ(plain.GetTexelValue(0, 0), im.PackColour(100, 50, 25, 127));
    // One RGBA_8888 texel needs four bytes. A buffer of three makes the call fail and report it.
    EXPECT_FALSE(im.DownSample(&plain, 1, buffer, 3, false));

    CZuImage grid;
    Make(grid, RGB_888, 2, 2);
    grid.SetTexelValue(0, 0, grid.PackColour(0, 0, 0, 255));
    grid.SetTexelValue(1, 0, grid.PackColour(255, 0, 0, 255));
    grid.SetTexelValue(0, 1, grid.PackColour(0, 255, 0, 255));
    grid.SetTexelValue(1, 1, grid.PackColour(0, 0, 255, 255));
    CZuImage big;
    big.format = RGB_888;
    big.width = 5;
    big.height = 5;
    grid.ConvertTo(&big, 0);
    // Corners map onto corners: column 4 of 5 lies exactly on source column 1, so the corner
    // colours stay exact. Column 2 lies halfway, and 127.5 rounds up to 128.
    EXPECT_EQ(Rgba(big, 4, 0), (ZuColour{255, 0, 0, 255}));
    EXPECT_EQ(Rgba(big, 0, 4), (ZuColour{0, 255, 0, 255}));
    EXPECT_EQ(Rgba(big, 2, 0), (ZuColour{128, 0, 0, 255}));
    CZuImage one;
    one.format = RGB_888;
    // One texel is the extreme reduction, where target width minus one is 0 and cannot serve as a
    // divisor. Only the presence of a result is checked.
    one.width = 1;
    one.height = 1;
    big.ConvertTo(&one, 0);
    EXPECT_NE(one.texels, nullptr);
}

// Enlarging between direct formats mixes the four nearest texels' 8-bit channels
// bilinearly and brings the mix to the picture's own format before the destination's: every
// direct format to itself and to RGB_565, against a mix worked out here over the picture's
// ARGB_8888 form.
TEST_F(ImageTest, EnlargingMixesTheNearestTexelsInEveryDirectFormat) {
    uint32_t seed = 777;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        if (GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f)) continue;
        for (int32_t to : {f, int32_t(RGB_565)}) {
            SCOPED_TRACE(::testing::Message() << "format " << f << " to " << to);
            CZuImage small;
            Make(small, f, 3, 2);
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < 3; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    small.SetTexelValue(x, y, seed);
                }
            CZuImage argb;
            argb.format = ARGB_8888;
            small.ConvertTo(&argb, 0);
            CZuImage big;
            big.format = to;
            big.width = 8;
            big.height = 5;
            // No buffers are passed, only null pointers with sizes of 0, and the destination's
            // size differs from the source's, so this call resamples as well as converts.
            ASSERT_TRUE(small.ConvertInto(&big, nullptr, 0, nullptr, 0));
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < 8; ++x) {
                    // The last column and row land exactly on the last source texel: x = 7 gives
                    // 14 / 7 = 2. There x0 + 1 would be outside the picture, hence the limit on x1
                    // and y1. In between, x = 3 gives 6 / 7, mixing columns 0 and 1.
                    const double fx = x * 2.0 / 7, fy = y * 1.0 / 4;
                    const uint32_t x0 = uint32_t(fx), y0 = uint32_t(fy), x1 = std::min(x0 + 1, 2u), y1 = std::min(y0 + 1, 1u);
                    uint32_t q[4][4], c[4];
                    const uint32_t at[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
                    for (int i = 0; i < 4; ++i)
                        CZuImage::UnpackColour(argb.GetTexelValue(at[i][0], at[i][1]), ZuImageFormatRow(ARGB_8888), q[i]);
                    for (int k = 0; k < 4; ++k) {
                        const double upper = q[0][k] + (double(q[1][k]) - q[0][k]) * (fx - x0);
                        const double lower = q[2][k] + (double(q[3][k]) - q[2][k]) * (fx - x0);
                        // Adding 0.5 before the cast rounds to the nearest value, as the cast
                        // itself cuts the fraction off.
                        c[k] = uint8_t(upper + (lower - upper) * (fy - y0) + 0.5);
                    }
                    CZuImage one, own, want;
                    Make(one, ARGB_8888, 1, 1);
                    one.SetTexelValue(0, 0, one.PackColour(c[0], c[1], c[2], c[3]));
                    // The mix is first cut to the source's format and only then converted. Going
                    // straight to the destination could give other low bits when the source has
                    // narrower channels.
                    own.format = f;
                    one.ConvertTo(&own, 0);
                    want.format = to;
                    own.ConvertTo(&want, 0);
                    ASSERT_EQ(big.GetTexelValue(x, y), want.GetTexelValue(0, 0)) << x << "," << y;
                }
        }
    }
}

// Resizing mixes in 8-bit channels, brings the picture to the source's format (a palettised
// one gets a palette of its own again, here an exact one of 565 entries) and converts it into
// the destination from there: into a larger and a smaller ABGR_8888 destination, against the
// box reduction and bilinear mix worked out here, quantised through the source's format.
TEST_F(ImageTest, ResizingQuantisesThroughTheSourceFormat) {
    const struct {
        // The source's format, and the direct format with the same channels in which its mixed
        // colours are cut; the two differ only for the palettised source.
        int32_t from, through;
    } sources[] = {{PALETTE8_RGB_565, RGB_565}, {RGB_565, RGB_565}, {RGBA_4444, RGBA_4444}, {BGR_888, BGR_888}};
    const struct {
        uint32_t sw, sh, dw, dh;
    } sizes[] = {{3, 2, 7, 5}, {7, 5, 3, 2}};
    const ZuFormatRow &argbRow = ZuImageFormatRow(ARGB_8888), &toRow = ZuImageFormatRow(ABGR_8888);
    uint32_t seed = 99;
    // Gives the upper 16 bits of the state, enough for a whole RGB_565 palette entry; the texel
    // bytes use the lowest eight of them.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const auto& source : sources)
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << "format " << source.from << ", " << size.sw << "x" << size.sh << " to "
                                              << size.dw << "x" << size.dh);
            CZuImage src;
            Make(src, source.from, size.sw, size.sh);
            for (uint32_t i = 0; i < src.GetPaletteSize(); ++i) src.SetPaletteValue(i, next());
            auto* bytes = static_cast<uint8_t*>(src.texels);
            for (uint32_t i = 0; i < src.GetDataSize(); ++i) bytes[i] = uint8_t(next());
            CZuImage argb;
            argb.format = ARGB_8888;
            src.ConvertTo(&argb, 0);
            CZuImage out;
            out.format = ABGR_8888;
            out.width = uint16_t(size.dw);
            out.height = uint16_t(size.dh);
            ASSERT_TRUE(src.ConvertInto(&out, nullptr, 0, nullptr, 0));
            // Shrinking first averages blocks of the whole factors, the last ones cut.
            const uint32_t fx = size.dw < size.sw ? size.sw / size.dw : 1, fy = size.dh < size.sh ? size.sh / size.dh : 1;
            // The box count rounds up so that no texel is lost. From 7x5 to 3x2 both factors are
            // 2, giving 4x3 boxes, the last column and row of them only one texel thick. When
            // enlarging, both factors are 1 and each box is one texel.
            const uint32_t bw = (size.sw + fx - 1) / fx, bh = (size.sh + fy - 1) / fy;
            std::vector<std::array<uint32_t, 4>> boxed(bw * bh);
            for (uint32_t y = 0; y < bh; ++y)
                for (uint32_t x = 0; x < bw; ++x) {
                    uint32_t sum[4] = {}, n = 0;
                    // The limits cut the boxes at the right and bottom edges, and n counts the
                    // texels really covered, so a cut box is still a true average.
                    for (uint32_t j = y * fy; j < std::min((y + 1) * fy, size.sh); ++j)
                        for (uint32_t i = x * fx; i < std::min((x + 1) * fx, size.sw); ++i, ++n) {
                            uint32_t c[4];
                            CZuImage::UnpackColour(argb.GetTexelValue(i, j), argbRow, c);
                            for (int k = 0; k < 4; ++k) sum[k] += c[k];
                        }
                    for (int k = 0; k < 4; ++k) boxed[y * bw + x][k] = sum[k] / n;
                }
            const ZuFormatRow& throughRow = ZuImageFormatRow(source.through);
            for (uint32_t y = 0; y < size.dh; ++y)
                for (uint32_t x = 0; x < size.dw; ++x) {
                    // The bilinear step runs over the boxes, not the source texels: from four
                    // boxes to three columns, x = 1 falls at 3 / 2 = 1.5. The divisors cannot be
                    // 0, as both targets have at least two rows and columns.
                    const double px = double(x) * (bw - 1) / (size.dw - 1), py = double(y) * (bh - 1) / (size.dh - 1);
                    const uint32_t x0 = uint32_t(px), y0 = uint32_t(py);
                    const uint32_t x1 = std::min(x0 + 1, bw - 1), y1 = std::min(y0 + 1, bh - 1);
                    const auto &a = boxed[y0 * bw + x0], &b = boxed[y0 * bw + x1];
                    const auto &c = boxed[y1 * bw + x0], &e = boxed[y1 * bw + x1];
                    uint32_t mix[4];
                    for (int k = 0; k < 4; ++k) {
                        const double upper = a[k] + (double(b[k]) - a[k]) * (px - x0);
                        const double lower = c[k] + (double(e[k]) - c[k]) * (px - x0);
                        mix[k] = uint8_t(upper + (lower - upper) * (py - y0) + 0.5);
                    }
                    const uint32_t own = ZuImageConvertValueBits(ZuImagePackChannels(mix, argbRow), argbRow, throughRow);
                    ASSERT_EQ(out.GetTexelValue(x, y), ZuImageConvertValueBits(own, throughRow, toRow)) << x << "," << y;
                }
        }
}

// Where bringing the resampled picture to the source's format first changes no texel, it goes
// into the destination without that working image: every direct format into destinations of
// wider, narrower and equal channels, larger, smaller and both, gives the texels it gives
// through the working image.
TEST_F(ImageTest, ResizingGivesTheTexelsOfTheWorkingImageInTheSourceFormat) {
    const struct {
        uint32_t sw, sh, dw, dh;
    } sizes[] = {{3, 2, 8, 5}, {8, 5, 3, 2}, {5, 2, 8, 1}};
    uint32_t seed = 31337;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        if (GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f)) continue;
        for (int32_t to : {f, int32_t(RGB_332), int32_t(RGB_565), int32_t(RGBA_4444), int32_t(ABGR_1555),
                           int32_t(ABGR_8888), int32_t(RGBA_AAA2), int32_t(A_8)})
            for (const auto& size : sizes) {
                SCOPED_TRACE(::testing::Message() << "format " << f << " to " << to << ", " << size.sw << "x" << size.sh
                                                  << " to " << size.dw << "x" << size.dh);
                CZuImage src;
                Make(src, f, size.sw, size.sh);
                auto* bytes = static_cast<uint8_t*>(src.texels);
                for (uint32_t i = 0; i < src.GetDataSize(); ++i) bytes[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
                CZuImage got;
                got.format = to;
                got.width = uint16_t(size.dw);
                got.height = uint16_t(size.dh);
                ASSERT_TRUE(src.ConvertInto(&got, nullptr, 0, nullptr, 0));
                CZuImage working, want;
                // The long way round: resample into an image of the source's format at the target
                // size, then convert that one. ConvertInto must match it byte for byte, whichever
                // way it chose.
                ASSERT_TRUE(working.SetSize(f, size.dw, size.dh));
                ASSERT_TRUE(src.ResampleTo(&working));
                want.format = to;
                working.ConvertTo(&want, 0);
                ASSERT_EQ(TexelBytes(got), TexelBytes(want));
            }
    }
}

// A 4 MiB heap holds the working copies of a palettised picture enlarged to 1024 x 512, but not
// the quantiser's copy of the enlarged picture that building its palette anew takes (a random
// palette mixes to far more than 256 colours): the resize fails and says so, rather than
// handing on a picture of index 0.
class SmallHeapImageTest : public ImageTest {
protected:
    void SetUp() override {
        // The settings text has to be in place before the fixture's own SetUp runs, because the
        // heap size must be known when the heap is created.
        settings_ = "[K7Q]\nMemSize = 0x400000\n";
        ImageTest::SetUp();
    }
};

TEST_F(SmallHeapImageTest, AResizeWhosePaletteFindsNoMemoryFails) {
    CZuImage src;
    // Enlarged to 1024 x 512, the picture has 524288 texels. At four bytes each one copy takes 2
    // MiB, half of the heap.
    Make(src, PALETTE8_RGBA_8888, 512, 256);
    uint32_t seed = 5;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (uint32_t i = 0; i < 256; ++i) src.SetPaletteValue(i, next() | 0xff000000u);
    auto* bytes = static_cast<uint8_t*>(src.texels);
    for (uint32_t i = 0; i < src.GetDataSize(); ++i) bytes[i] = uint8_t(next());
    CZuImage out;
    out.format = ABGR_8888;
    out.width = 1024;
    out.height = 512;
    EXPECT_FALSE(src.ConvertInto(&out, nullptr, 0, nullptr, 0));
    // The return value alone would not tell which step failed; the message shows that it was the
    // resampling, with both sizes.
    EXPECT_TRUE(ErrorSeen("no memory to resample 512 x 256 to 1024 x 512"));
}

// The same bilinear rule at the sizes the GL upload rounds pictures up to (the menu's and the
// screens' pictures among them), one texel and one row or column wide, tall and flat
// factors: every texel as the rule gives it, worked out per texel in double precision.
TEST_F(ImageTest, EnlargingToPowerOfTwoSizesMixesAsTheBilinearRule) {
    const struct {
        // A source side of 1 has no neighbour to mix with: the position is always 0 and x1 is
        // limited to 0, so the single texel fills the whole row or column. Sides that stay the
        // same, such as 64 to 64, must copy without mixing.
        uint32_t sw, sh, dw, dh;
    } sizes[] = {{1, 1, 4, 4},     {1, 7, 2, 8},    {7, 1, 8, 2},      {3, 64, 4, 64},     {64, 3, 64, 4},
                 {24, 6, 32, 8},   {91, 45, 128, 64}, {105, 37, 128, 64}, {300, 260, 512, 512}, {256, 96, 256, 128},
                 {203, 209, 256, 256}};
    const struct {
        // Four formats onto themselves and two real conversions, one gaining an alpha channel and
        // one losing bits.
        int32_t from, to;
    } formats[] = {{ABGR_8888, ABGR_8888}, {BGR_888, BGR_888}, {RGB_565, RGB_565}, {RGBA_4444, RGBA_4444},
                   {BGR_888, ABGR_8888}, {ARGB_8888, RGB_565}};
    const ZuFormatRow& argbRow = ZuImageFormatRow(ARGB_8888);
    uint32_t seed = 4242;
    for (const auto& size : sizes)
        for (const auto& format : formats) {
            SCOPED_TRACE(::testing::Message() << size.sw << "x" << size.sh << " to " << size.dw << "x" << size.dh
                                              << ", format " << format.from << " to " << format.to);
            CZuImage small;
            Make(small, format.from, size.sw, size.sh);
            auto* bytes = static_cast<uint8_t*>(small.texels);
            for (uint32_t i = 0; i < small.GetDataSize(); ++i) {
                seed = seed * 1103515245u + 12345u;
                bytes[i] = uint8_t(seed >> 16);
            }
            CZuImage argb;
            argb.format = ARGB_8888;
            small.ConvertTo(&argb, 0);
            CZuImage big;
            big.format = format.to;
            big.width = uint16_t(size.dw);
            big.height = uint16_t(size.dh);
            ASSERT_TRUE(small.ConvertInto(&big, nullptr, 0, nullptr, 0));
            const ZuFormatRow& toRow = ZuImageFormatRow(format.to);
            for (uint32_t y = 0; y < size.dh; ++y)
                for (uint32_t x = 0; x < size.dw; ++x) {
                    const double fx = double(x) * (size.sw - 1) / (size.dw - 1);
                    const double fy = double(y) * (size.sh - 1) / (size.dh - 1);
                    const uint32_t x0 = uint32_t(fx), y0 = uint32_t(fy);
                    const uint32_t x1 = std::min(x0 + 1, size.sw - 1), y1 = std::min(y0 + 1, size.sh - 1);
                    uint32_t q[4][4], c[4];
                    const uint32_t at[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
                    for (int i = 0; i < 4; ++i) CZuImage::UnpackColour(argb.GetTexelValue(at[i][0], at[i][1]), argbRow, q[i]);
                    for (int k = 0; k < 4; ++k) {
                        const double upper = q[0][k] + (double(q[1][k]) - q[0][k]) * (fx - x0);
                        const double lower = q[2][k] + (double(q[3][k]) - q[2][k]) * (fx - x0);
                        c[k] = uint8_t(upper + (lower - upper) * (fy - y0) + 0.5);
                    }
                    // Unlike the earlier resizing tests, this one skips the cut to the source's
                    // format. It changes nothing here, because each source is either the
                    // destination's own format or has eight bits a channel.
                    const uint32_t want = ZuImageConvertValueBits(ZuImagePackChannels(c, argbRow), argbRow, toRow);
                    ASSERT_EQ(big.GetTexelValue(x, y), want) << x << "," << y;
                }
        }
}

// Every direct format, odd and one-texel sizes, two shifts, with and without alpha
// awareness: each texel of the smaller image is the box average of the channels it covers.
TEST_F(ImageTest, DownSampleAveragesEachBoxInEveryDirectFormat) {
    const struct {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {2, 2}, {3, 1}, {1, 5}, {5, 3}, {7, 7}, {8, 4}};
    uint32_t seed = 12345;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        if (GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f)) continue;
        const ZuFormatRow& row = ZuImageFormatRow(f);
        for (const auto& size : sizes)
            for (uint32_t shift : {1u, 2u})
                for (bool aware : {false, true}) {
                    CZuImage src;
                    Make(src, f, size.w, size.h);
                    auto* bytes = static_cast<uint8_t*>(src.texels);
                    for (uint32_t i = 0; i < src.GetDataSize(); ++i) {
                        seed = seed * 1103515245u + 12345u;
                        bytes[i] = uint8_t(seed >> 16);
                    }
                    // Random alpha is seldom exactly 0 in wide formats, so one transparent texel
                    // is planted to make the aware and unaware results differ.
                    if (row.alpha) src.SetTexelValue(0, 0, src.PackColour(10, 20, 30, 0));
                    // Sizes round down but never below 1: 5x3 at shift 1 becomes 2x1, and the odd
                    // last column and row are not covered by any box.
                    uint32_t w = std::max(size.w >> shift, 1u), h = std::max(size.h >> shift, 1u);
                    // The buffer has exactly the bytes needed, so asking for any more would make
                    // DownSample fail.
                    std::vector<uint8_t> buffer(w * h * src.GetColourBytes());
                    CZuImage out;
                    ASSERT_TRUE(src.DownSample(&out, shift, buffer.data(), uint32_t(buffer.size()), aware)) << f;
                    // A side shorter than the box limits it: 3x1 at shift 2 averages a box of 3x1
                    // into one texel, not 4x4.
                    uint32_t bw = std::min(1u << shift, size.w), bh = std::min(1u << shift, size.h);
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w; ++x) {
                            uint64_t sum[4] = {}, counted = 0;
                            for (uint32_t j = 0; j < bh; ++j)
                                for (uint32_t i = 0; i < bw; ++i) {
                                    uint32_t c[4];
                                    CZuImage::UnpackColour(src.GetTexelValue((x << shift) + i, (y << shift) + j), row, c);
                                    // Alpha is added before the skip, so transparent texels lower
                                    // the average alpha even when they give no colour. The sums
                                    // use the format's own channel widths, with no widening to
                                    // eight bits.
                                    sum[3] += c[3];
                                    if (aware && c[3] == 0) continue;
                                    for (int k = 0; k < 3; ++k) sum[k] += c[k];
                                    ++counted;
                                }
                            uint32_t c[4] = {};
                            // When alpha awareness leaves no texel to count, the colour becomes
                            // black, which also avoids a division by zero.
                            for (int k = 0; k < 3; ++k) c[k] = counted ? uint32_t(sum[k] / counted) : 0;
                            c[3] = uint32_t(sum[3] / (bw * bh));
                            ASSERT_EQ(out.GetTexelValue(x, y), ZuImagePackChannels(c, row))
                                << "format " << f << " " << size.w << "x" << size.h << " shift " << shift << " aware "
                                << aware << " at " << x << "," << y;
                        }
                }
    }
}

// The scans for alpha and the colour key see the last texel of every row and never the
// padding beyond it.
TEST_F(ImageTest, AlphaAndKeyScansCoverEveryTexelAndNoPadding) {
    const struct {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {3, 2}, {5, 5}, {64, 3}};
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        if (GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f) || f == A_8) continue;
        const ZuFormatRow& row = ZuImageFormatRow(f);
        for (const auto& size : sizes) {
            CZuImage im;
            Make(im, f, size.w, size.h);
            // Zeroed padding reads as transparent black; a key in it must not count either.
            for (uint32_t y = 0; y < size.h; ++y)
                for (uint32_t x = 0; x < size.w; ++x) im.SetTexelValue(x, y, im.PackColour(1, 2, 3, 255));
            // A magenta texel is placed just behind the first row, if the pitch has room for a
            // whole one. A scan that ran over the full pitch would find it.
            if (im.pitch >= (size.w + 1) * im.GetColourBytes())
                ZuImageWriteValue(static_cast<uint8_t*>(im.texels) + size.w * im.GetColourBytes(),
                                  im.GetColourBytes(), im.PackColour(255, 0, 255, 255));
            EXPECT_FALSE(im.HasAlphaBelow(255)) << f << " " << size.w;
            EXPECT_FALSE(im.HasColourKey()) << f << " " << size.w;
            uint32_t x = size.w - 1, y = size.h - 1;
            im.SetTexelValue(x, y, im.PackColour(255, 0, 255, 255));
            // In some formats both colours may pack to the same value; then the key cannot be told
            // from the filling and must not be reported.
            bool distinct = im.PackColour(255, 0, 255, 255) != im.PackColour(1, 2, 3, 255);
            EXPECT_EQ(im.HasColourKey(), distinct) << f << " " << size.w;
            im.SetTexelValue(x, y, im.PackColour(1, 2, 3, 0));
            // Alpha counts only if the format has alpha bits and also carries kFormatAlpha;
            // otherwise a texel packed with alpha 0 is still opaque to the scan.
            EXPECT_EQ(im.HasAlphaBelow(255), row.alpha != 0 && (row.flags & kFormatAlpha)) << f << " " << size.w;
            // No alpha lies below 0, so the limit itself is excluded from the comparison.
            EXPECT_FALSE(im.HasAlphaBelow(0)) << f << " " << size.w;
        }
    }
}

// The same for palettes: only the entries some texel uses count, never one that only the
// unused half of an odd row's last byte or the padding names.
TEST_F(ImageTest, PaletteAlphaAndKeyScansCountOnlyUsedEntries) {
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        if (!GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f) || ZuImageFormatIsAlphaIndex(f)) continue;
        const ZuFormatRow& row = ZuImageFormatRow(f);
        for (uint32_t w : {1u, 3u, 6u}) {
            SCOPED_TRACE(::testing::Message() << "format " << f << " width " << w);
            CZuImage im;
            Make(im, f, w, 2);
            const uint32_t grey = im.PackColour(1, 2, 3, 255), key = im.PackColour(255, 0, 255, 255);
            // All entries are plain except entry 1, the key, and entry 2, which is transparent.
            // Both are present from the start, so a scan of the palette alone would report them
            // wrongly.
            for (uint32_t i = 0; i < im.GetPaletteSize(); ++i) im.SetPaletteValue(i, grey);
            im.SetPaletteValue(1, key);
            im.SetPaletteValue(2, im.PackColour(1, 2, 3, 0));
            // Index 0 everywhere, 1 in the bits no texel uses.
            auto* bytes = static_cast<uint8_t*>(im.texels);
            for (uint32_t y = 0; y < 2; ++y) {
                uint8_t* line = bytes + y * im.pitch;
                // In 4-bit formats 0x11 puts index 1 into both nibbles. Setting the real texels to
                // 0 afterwards leaves the key's index only in the padding and, at odd widths, in
                // the spare nibble.
                for (uint32_t b = 0; b < im.pitch; ++b) line[b] = im.GetTexelBits() == 4 ? 0x11 : 1;
                for (uint32_t x = 0; x < w; ++x) im.SetTexelIndex(x, y, 0);
            }
            EXPECT_FALSE(im.HasColourKey());
            EXPECT_FALSE(im.HasAlphaBelow(255));
            // Now the very last texel uses the key entry, so the scan has to reach the end of the
            // second row to find it.
            im.SetTexelIndex(w - 1, 1, 1);
            EXPECT_EQ(im.HasColourKey(), key != grey);
            im.SetTexelIndex(w - 1, 1, 2);
            // Entry 1 still holds the key, but no texel uses it any more, so the answer must
            // change back.
            EXPECT_FALSE(im.HasColourKey());
            EXPECT_EQ(im.HasAlphaBelow(255), row.alpha != 0 && (row.flags & kFormatAlpha));
        }
    }
}

TEST_F(ImageTest, AlphaIndexFormatsKeepAlphaAboveTheIndex) {
    CZuImage src;
    Make(src, RGBA_8888, 2, 1);
    src.SetTexelValue(0, 0, src.PackColour(255, 0, 0, 255));
    src.SetTexelValue(1, 0, src.PackColour(0, 0, 255, 64));
    CZuImage d;
    d.format = A3_PALETTE5_BGR_555;
    src.ConvertTo(&d, 1);
    // The opposite switch to the test with nine colours: two colours fit three index bits, so the
    // freed bits go to alpha and the format becomes the one with five alpha bits.
    EXPECT_EQ(d.format, A5_PALETTE3_BGR_555);
    EXPECT_EQ(d.GetTexelIndex(0, 0), 0xf8u);
    // Alpha 64 keeps its top five bits, 0x40, over index 1.
    EXPECT_EQ(d.GetTexelIndex(1, 0), 0x41u);
    ZuColour back = Rgba(d, 1, 0);
    EXPECT_EQ(back.b, 255);
    // Reading back repeats the top three bits of the texel below: 0x40 | (0x41 >> 5) = 0x42, so
    // alpha 64 returns as 66.
    EXPECT_EQ(back.a, 0x42);
}

}  // namespace
}  // namespace zu::test
