/*
 * Checks the image class from its format table up to whole-image edits. The first tests pin the
 * table's sizes and channel widths, which the later ones rely on when they pack, unpack and
 * compare texels. The middle ones follow the texel and palette buffers through copying, sharing,
 * allocation from a bucket and serialising. The last ones edit texels and compare the result with
 * values worked out by hand or by a slow reference computation. Images are mostly built with the
 * fixture's Make, which sets the size first and then asks for buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/memory/mem_bucket.h"
#include "engine/core/serial/serialise.h"
#include "tests/engine/core/image/image_fixture.h"

namespace zu::test {
namespace {

TEST_F(ImageTest, FormatTableSizes) {
    // The expected pitches are texel bits times width, rounded up to an even number of bytes: 5
    // texels of 24 bits take 15 bytes and give 16, and 3 texels of 4 bits take 12 bits and give 2.
    // The palette bytes are entries times entry size, so 16 entries of 3 bytes make 48.
    struct Case {
        int32_t format;
        uint32_t width, pitch, texelBits, paletteBytes;
    } cases[] = {
        {PALETTE4_RGB_888, 3, 2, 4, 48},  {RGB_888, 5, 16, 24, 0},       {RGB_565, 3, 6, 16, 0},
        {RGBA_8888, 3, 12, 32, 0},        {PALETTE8_RGB_565, 3, 4, 8, 512}, {A5_PALETTE3_BGR_555, 2, 2, 8, 16},
        {A3_PALETTE5_BGR_555, 2, 2, 8, 64}, {PALETTE5_ABGR_1555, 1, 2, 8, 64}, {RGB_332, 1, 2, 8, 0},
        {DEPTH_32, 2, 8, 32, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZuImageComputePitch(c.format, c.width), c.pitch) << c.format;
        EXPECT_EQ(GetFormatTexelBits(c.format), c.texelBits) << c.format;
        EXPECT_EQ(GetFormatPaletteBytes(c.format), c.paletteBytes) << c.format;
    }
    // Both ends are checked: 0 has an empty row, and 61 follows the last row listed in
    // FormatTableRows. Neither may give a size.
    EXPECT_EQ(GetFormatTexelBits(0), 0u);
    EXPECT_EQ(GetFormatTexelBits(61), 0u);
    CZuImage im;
    im.SetFormat(RGBA_4444);
    EXPECT_TRUE(im.flags & kImageHasAlpha);
    CZuImage none;
    // No format has been set, so the width is refused and stays 0.
    none.SetWidth(4);
    EXPECT_EQ(none.width, 0);
    // 20000 RGBA texels need 80000 bytes a row, more than the pitch field holds.
    EXPECT_FALSE(none.SetSize(RGBA_8888, 20000, 1));
}

// Every row of the format table: its flags word and its red, green, blue and alpha widths.
TEST_F(ImageTest, FormatTableRows) {
    const ZuFormatRow c{0x0100, 4, 4, 4, 4};  // the compressed formats' placeholder row
    const ZuFormatRow rows[ZU_IMAGE_FORMAT_COUNT] = {
        {0x0000, 0, 0, 0, 0}, {0x0080, 3, 3, 2, 0}, {0x00c0, 3, 3, 2, 0}, {0x0100, 5, 6, 5, 0},
        {0x0140, 5, 6, 5, 0}, {0x0120, 4, 4, 4, 4}, {0x0160, 4, 4, 4, 4}, {0x0120, 5, 5, 5, 1},
        {0x0160, 5, 5, 5, 1}, {0x0180, 8, 8, 8, 0}, {0x01c0, 8, 8, 8, 0}, {0x01a0, 6, 6, 6, 6},
        {0x01e0, 6, 6, 6, 6}, {0x0220, 8, 8, 8, 8}, {0x0260, 8, 8, 8, 8}, {0x0220, 10, 10, 10, 2},
        {0x0260, 10, 10, 10, 2}, {0x0181, 8, 8, 8, 0}, {0x0221, 8, 8, 8, 8}, {0x0101, 5, 6, 5, 0},
        {0x0121, 4, 4, 4, 4}, {0x0121, 5, 5, 5, 1}, {0x0161, 5, 5, 5, 1}, {0x0190, 8, 8, 8, 0},
        {0x0230, 8, 8, 8, 8}, {0x0110, 5, 6, 5, 0}, {0x0130, 4, 4, 4, 4}, {0x0130, 5, 5, 5, 1},
        {0x0170, 5, 5, 5, 1}, {0x0168, 5, 5, 5, 1}, {0x0164, 5, 5, 5, 1}, {0x0162, 5, 5, 5, 1},
        c, c, c, c,
        {0x0161, 4, 4, 4, 4}, {0x0170, 4, 4, 4, 4}, {0x00a0, 0, 0, 0, 8}, c,
        {0x0620, 8, 8, 8, 8}, {0x0621, 8, 8, 8, 8}, {0x0630, 8, 8, 8, 8}, c,
        {0x0141, 5, 5, 5, 0}, {0x0150, 5, 5, 5, 0}, {0x0950, 5, 5, 5, 0}, {0x0950, 5, 5, 5, 0},
        {0x0141, 5, 6, 5, 0}, {0x0261, 8, 8, 8, 8}, {0x0150, 5, 6, 5, 0}, {0x0270, 8, 8, 8, 8},
        c, c, c, c, c, c, c,
        {0x0100, 16, 0, 0, 0}, {0x0200, 32, 0, 0, 0},
    };
    // These are the positions of the placeholder row c in the table above. The two lists must
    // change together when a format is added or moved.
    const int32_t compressed[] = {32, 33, 34, 35, 39, 43, 52, 53, 54, 55, 56, 57, 58};
    for (int32_t f = 0; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        // A row's place in the array is its format number, so inserting a row in the middle shifts
        // each format after it.
        const ZuFormatRow& row = ZuImageFormatRow(f);
        EXPECT_EQ(row.flags, rows[f].flags) << f;
        EXPECT_EQ(row.red, rows[f].red) << f;
        EXPECT_EQ(row.green, rows[f].green) << f;
        EXPECT_EQ(row.blue, rows[f].blue) << f;
        EXPECT_EQ(row.alpha, rows[f].alpha) << f;
        EXPECT_EQ(ZuImageFormatIsCompressed(f), std::find(std::begin(compressed), std::end(compressed), f) !=
                                                    std::end(compressed)) << f;
    }
    // The palette sizes the flags word gives, with the two 8-bit index formats' own.
    const std::pair<int32_t, uint32_t> palettes[] = {{PALETTE4_RGB_888, 16}, {PALETTE5_ABGR_1555, 32},
                                                     {PALETTE6_ABGR_1555, 64}, {PALETTE7_ABGR_1555, 128},
                                                     {PALETTE8_RGB_888, 256}, {A5_PALETTE3_BGR_555, 8},
                                                     {A3_PALETTE5_BGR_555, 32}, {RGBA_8888, 0}};
    for (auto [f, entries] : palettes) EXPECT_EQ(GetFormatPaletteSize(f), entries) << f;
}

// Follows the three ways one image gets another's data: the copy constructor duplicates the
// buffers, ShareData borrows them, and TakeData moves their ownership.
TEST_F(ImageTest, OwnershipAndCopies) {
    CZuImage a;
    Make(a, PALETTE4_RGB_565, 4, 2);
    // A nonzero byte in each buffer makes the comparisons tell a real copy from a freshly zeroed
    // buffer.
    static_cast<uint8_t*>(a.texels)[0] = 0x21;
    static_cast<uint8_t*>(a.palette)[0] = 7;
    CZuImage b(a);
    EXPECT_NE(b.texels, a.texels);
    EXPECT_EQ(TexelBytes(b), TexelBytes(a));
    EXPECT_EQ(PaletteBytes(b), PaletteBytes(a));
    CZuImage shared;
    shared.ShareData(a);
    EXPECT_EQ(shared.texels, a.texels);
    // The borrower points at the same texels but carries neither ownership flag, so the buffers
    // still belong to a.
    EXPECT_FALSE(shared.flags & (kImageOwnsTexels | kImageOwnsPalette));
    // Turns the borrowed data into a private copy: the address changes and the bytes stay the
    // same.
    shared.MakeOwned(3);
    EXPECT_NE(shared.texels, a.texels);
    EXPECT_EQ(TexelBytes(shared), TexelBytes(a));
    CZuImage taken;
    taken.TakeData(b);
    EXPECT_TRUE(taken.flags & kImageOwnsTexels);
    // The source has to lose the flag when the taker gains it, or two images would claim the same
    // buffer.
    EXPECT_FALSE(b.flags & kImageOwnsTexels);
}

TEST_F(ImageTest, FlaggedBuffersComeFromTheImageBucketWhileItHasRoom) {
    // The 128 by 128 case needs 16384 bytes of texels, exactly the size of this region, so they
    // cannot fit beside the bucket's own bookkeeping. Its palette of 512 bytes can, which shows
    // that the two buffers are placed independently.
    alignas(16) static uint8_t region[16 * 1024];
    auto* bucket = new CZuMemBucketDLBuffer(region, sizeof(region), "Image");
    ZuImageSetMemBucket(bucket);
    struct Case {
        uint16_t flags;
        uint32_t width, height;
        bool inBucket, paletteInBucket;
    } cases[] = {
        {kImageUseImageBucket, 16, 16, true, true},
        {kImageUseImageBucket, 128, 128, false, true},  // texels larger than the largest free block
        {0, 16, 16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CZuImage im;
        // The flag has to be there before SetBuffers, which is where the buffers are allocated.
        im.flags = c.flags;
        ASSERT_TRUE(im.SetSize(PALETTE8_RGB_565, c.width, c.height));
        im.SetBuffers(nullptr, 0, nullptr);
        ASSERT_NE(im.texels, nullptr);
        EXPECT_EQ(bucket->Contains(im.texels), c.inBucket);
        EXPECT_EQ(bucket->Contains(im.palette), c.paletteInBucket);
        EXPECT_EQ(bucket->GetUsed() > 0, c.paletteInBucket);
        CZuImage copy(im);  // a copy takes the flag and the bucket with it
        EXPECT_EQ(bucket->Contains(copy.texels), c.inBucket);
        // Both images are emptied by hand, since their destructors would run only after the check
        // that the bucket is back to zero.
        copy.FreeBuffers();
        im.FreeBuffers();
        EXPECT_EQ(bucket->GetUsed(), 0);
    }
    // The image code must let go of the bucket before it is deleted, or it would keep a dangling
    // pointer.
    ZuImageSetMemBucket(nullptr);
    delete bucket;
}

TEST_F(ImageTest, MipLevels) {
    CZuImage one, wide, small;
    Make(one, RGBA_8888, 1, 1);
    Make(wide, RGBA_8888, 256, 64);
    Make(small, RGBA_8888, 4, 4);
    EXPECT_EQ(one.GetMipLevelCount(), 1u);
    // The longer side decides: 256 halves eight times before it reaches 1, which makes nine levels
    // with the base.
    EXPECT_EQ(wide.GetMipLevelCount(), 9u);
    // For 4 by 4 texels of 4 bytes, the levels below the base are 2 by 2 (16 bytes) and 1 by 1 (4
    // bytes). The byte count stays at 20 whatever count is asked for. The count itself is an
    // in-out value: -1 becomes the full 3, 9 is cut to 3, and 1 and 2 stay.
    const struct {
        int32_t asked, count;
        uint32_t bytes;
    } caps[] = {{-1, 3, 16 + 4}, {2, 2, 16 + 4}, {1, 1, 16 + 4}, {9, 3, 16 + 4}};
    int32_t count = 0;
    for (const auto& c : caps) {
        count = c.asked;
        EXPECT_EQ(ZuImageMipLevelBytes(&small, &count), c.bytes) << c.asked;
        EXPECT_EQ(count, c.count) << c.asked;
    }
    CZuImage pal;
    Make(pal, PALETTE8_RGB_888, 4, 4);
    // A palettised image has no mip levels: the size is 0 and the count comes back as -1, whatever
    // it was.
    count = 2;
    EXPECT_EQ(ZuImageMipLevelBytes(&pal, &count), 0u);
    EXPECT_EQ(count, -1);
    // With all 16 texels alike, averaging has to give the same value again at each level, so the
    // expected result needs no rounding rule.
    for (uint32_t i = 0; i < 16; ++i) small.SetTexelValue(i % 4, i / 4, 0x404040ff);
    uint8_t levels[20];
    ASSERT_TRUE(ZuImageBuildMipLevels(&small, 3, levels, false));
    // The base level is not written to the buffer. The 2 by 2 level fills the first 16 bytes, and
    // the single texel of the last level follows.
    EXPECT_EQ(ZuImageReadValue(levels + 16, 4), 0x404040ffu);
    // A 4 by 4 image has only three levels, so a request for four is refused.
    EXPECT_FALSE(ZuImageBuildMipLevels(&small, 4, levels, false));
}

TEST_F(ImageTest, SerialisedFormsRoundTrip) {
    CZuImage a;
    Make(a, PALETTE4_RGBA_4444, 3, 2);
    // Gives each byte its own value, so a shifted or shortened read shows up. The texels are 4
    // bytes, two rows of 2, and become 0x00, 0x11, 0x22 and 0x33.
    for (uint32_t i = 0; i < a.GetDataSize(); ++i) static_cast<uint8_t*>(a.texels)[i] = uint8_t(i * 17);
    for (uint32_t i = 0; i < a.GetPaletteBytes(); ++i) static_cast<uint8_t*>(a.palette)[i] = uint8_t(i);
    ZuSerialiseOpen("ram://image.bin", 0);
    a.Serialise();
    ZuSerialiseClose();
    CZuImage b;
    // The second argument picks the direction, 0 to write and 1 to read. The same Serialise call
    // then does either.
    ZuSerialiseOpen("ram://image.bin", 1);
    b.Serialise();
    EXPECT_FALSE(ZuSerialiseFailed());
    ZuSerialiseClose();
    EXPECT_EQ(b.format, PALETTE4_RGBA_4444);
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.pitch, a.pitch);
    EXPECT_EQ(TexelBytes(b), TexelBytes(a));
    EXPECT_EQ(PaletteBytes(b), PaletteBytes(a));
    EXPECT_TRUE(b.flags & kImageOwnsTexels);

    // An old file: format 20 reads as 36; without texel data only the palette comes back.
    a.flags |= kImageNoTexelData;
    ZuSerialiseOpen("ram://old.bin", 0);
    // The version is set after each open, for the writing and again for the reading, so that both
    // sides agree on the layout.
    ZuSerialiseSetVersion(0x30402);
    a.Serialise();
    ZuSerialiseClose();
    CZuImage c;
    ZuSerialiseOpen("ram://old.bin", 1);
    ZuSerialiseSetVersion(0x30402);
    c.Serialise();
    ZuSerialiseClose();
    EXPECT_EQ(c.format, PALETTE4_ABGR_4444);
    EXPECT_EQ(c.texels, nullptr);
    EXPECT_TRUE(c.flags & kImageOwnsPalette);
    EXPECT_EQ(PaletteBytes(c), PaletteBytes(a));

    uint16_t s[3] = {1, 2, 3}, r[3] = {};
    ZuSerialiseOpen("ram://short.bin", 0);
    // The short form carries three 16-bit values of the caller's along with the image. The source
    // is b, as a is now flagged to leave its texels out.
    b.SerialiseShort(&s[0], &s[1], &s[2]);
    ZuSerialiseClose();
    CZuImage d;
    ZuSerialiseOpen("ram://short.bin", 1);
    d.SerialiseShort(&r[0], &r[1], &r[2]);
    ZuSerialiseClose();
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(PaletteBytes(d), PaletteBytes(a));

    // A borrowed palette is written as an owned one: the reader takes a palette for every
    // palettised image, so the word after the image still reads as itself.
    CZuImage borrowed;
    // Sharing gives an image with a palette it does not own, which is the case under test.
    borrowed.ShareData(b);
    ASSERT_FALSE(borrowed.flags & kImageOwnsPalette);
    ZuSerialiseOpen("ram://borrowed.bin", 0);
    borrowed.Serialise();
    uint32_t after = 0x5eed;
    ZuSerialiseUInt32(&after);
    ZuSerialiseClose();
    CZuImage e;
    ZuSerialiseOpen("ram://borrowed.bin", 1);
    e.Serialise();
    // Cleared first, so that the marker can only have come from the stream. Had the writer left
    // out the palette, the reader would have taken the marker's bytes as palette data.
    after = 0;
    ZuSerialiseUInt32(&after);
    EXPECT_FALSE(ZuSerialiseFailed());
    ZuSerialiseClose();
    EXPECT_EQ(PaletteBytes(e), PaletteBytes(a));
    EXPECT_EQ(after, 0x5eedu);
}

// The nine bytes are given with an explicit length, because the string holds zeros that would
// otherwise end it. Reading them has to raise the failure flag and leave the image without a texel
// buffer.
TEST_F(ImageTest, CorruptSerialisedImageFails) {
    // Format 200 is out of the table.
    Put(base_ / "ram" / "bad.bin", std::string("\xc8\0\0\0\0\0\0\0\0", 9));
    CZuImage im;
    ZuSerialiseOpen("ram://bad.bin", 1);
    im.Serialise();
    EXPECT_TRUE(ZuSerialiseFailed());
    ZuSerialiseClose();
    EXPECT_EQ(im.texels, nullptr);
}

TEST_F(ImageTest, ColourKeyAlphaAndEdits) {
    CZuImage im;
    Make(im, RGBA_8888, 2, 2);
    // Opaque magenta, 255, 0, 255, is the colour that HasColourKey looks for.
    im.SetTexelValue(0, 0, im.PackColour(255, 0, 255, 255));
    im.SetTexelValue(1, 0, im.PackColour(10, 20, 30, 100));
    im.SetTexelValue(0, 1, im.PackColour(10, 20, 30, 255));
    im.SetTexelValue(1, 1, im.PackColour(10, 20, 30, 255));
    EXPECT_TRUE(im.HasColourKey());
    // Only the texel with alpha 100 can satisfy this, as the other three are fully opaque.
    EXPECT_TRUE(im.HasAlphaBelow(255));
    EXPECT_FALSE(im.HasAlphaBelow(200));  // 200 becomes 100 in the 8-bit alpha scale
    // The magenta texel is still there; the flag alone turns the answer to false.
    im.flags |= kImageNoColourKey;
    EXPECT_FALSE(im.HasColourKey());
    // Alpha is part of the match. The two opaque texels change, while the one with the same colour
    // and alpha 100 does not.
    EXPECT_EQ(im.ReplaceColour({10, 20, 30, 255}, {1, 2, 3, 255}), 2);
    // Three texels go: the two just recoloured to 1, 2, 3, and the one whose alpha of 100 is below
    // 128. Each is cleared to 0 as a whole, colour included.
    EXPECT_EQ(im.MakeTransparent(128, 1, 2, 3), 3);
    EXPECT_EQ(im.GetTexelValue(0, 1), 0u);

    CZuImage fill;
    Make(fill, RGBA_8888, 3, 1);
    fill.SetTexelValue(0, 0, fill.PackColour(100, 0, 0, 255));
    fill.SetTexelValue(1, 0, fill.PackColour(0, 0, 0, 0));
    fill.SetTexelValue(2, 0, fill.PackColour(200, 0, 0, 255));
    EXPECT_EQ(fill.FillTransparentColours(128, 1), 1);
    // The middle texel takes the mean of its neighbours' reds, (100 + 200) / 2 = 150, and stays
    // fully transparent.
    EXPECT_EQ(fill.GetTexelValue(1, 0), fill.PackColour(150, 0, 0, 0));
}

// In every direct format with alpha, each texel below the threshold takes the mean colour
// of the opaque-enough texels within the radius (steps along rows and columns) of the image
// as it was, and keeps its alpha; the rest stay as they were.
TEST_F(ImageTest, TransparentTexelsTakeTheMeanColourOfTheirNeighbours) {
    const struct {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {3, 1}, {1, 4}, {5, 4}, {7, 7}, {23, 9}};
    // A fixed seed and a simple generator give the same texels on each run, so a failure can be
    // repeated.
    uint32_t seed = 99;
    for (int32_t f = 1; f < ZU_IMAGE_FORMAT_COUNT; ++f) {
        const ZuFormatRow& row = ZuImageFormatRow(f);
        // Palettised and compressed formats and those without alpha are left out, as the loop
        // needs an alpha channel in the texel itself.
        if (GetFormatPaletteSize(f) || ZuImageFormatIsCompressed(f) || !row.alpha) continue;
        // The sizes include a single texel and single rows and columns, where most neighbours are
        // missing. Radius 0 must change nothing, and radius 40 reaches the whole of even the
        // largest image, whose corners are 22 + 8 = 30 steps apart.
        for (const auto& size : sizes)
            for (int32_t radius : {0, 1, 2, 3, 40}) {
                CZuImage im;
                Make(im, f, size.w, size.h);
                for (uint32_t y = 0; y < size.h; ++y)
                    for (uint32_t x = 0; x < size.w; ++x) {
                        seed = seed * 1103515245u + 12345u;
                        uint32_t r = seed >> 8 & 255, g = seed >> 16 & 255, b = seed >> 24, a = (seed >> 4 & 1) * 255;
                        // The widest one mostly transparent, as a font's page is.
                        if (size.w > 20) a = (seed >> 4 & 7) == 0 ? 255 : (seed >> 12 & 127);
                        im.SetTexelValue(x, y, im.PackColour(r, g, b, a));
                    }
                const std::vector<uint8_t> before = TexelBytes(im);
                CZuImage was;
                // Borrowing gives the reference view the format, size and pitch without ownership,
                // so its texel pointer can be turned to the saved bytes and the vector still frees
                // them.
                was.ShareData(im);
                was.texels = const_cast<uint8_t*>(before.data());
                // The threshold is brought to the format's own alpha width, because the unpacked
                // channels below are compared in that width and not as 8-bit values.
                const uint32_t t = ZuImageConvertChannel(8, row.alpha, 128);
                auto unpack = [&](uint32_t x, uint32_t y, uint32_t c[4]) {
                    CZuImage::UnpackColour(was.GetTexelValue(x, y), row, c);
                };
                int32_t expected = 0;
                std::vector<uint32_t> want(size.w * size.h);
                for (uint32_t y = 0; y < size.h; ++y)
                    for (uint32_t x = 0; x < size.w; ++x) {
                        uint32_t c[4], sum[3] = {}, count = 0;
                        unpack(x, y, c);
                        // The default is the texel unchanged. It holds for opaque-enough texels
                        // and for those with no usable neighbour.
                        want[y * size.w + x] = was.GetTexelValue(x, y);
                        if (c[3] >= t) continue;
                        // Visits the whole image for each texel instead of a window around it.
                        // That is slow, but it needs no clipping at the edges that could go wrong
                        // in the same way as the code under test.
                        for (int32_t ny = 0; ny < int32_t(size.h); ++ny)
                            for (int32_t nx = 0; nx < int32_t(size.w); ++nx) {
                                int32_t d = std::abs(nx - int32_t(x)) + std::abs(ny - int32_t(y));
                                uint32_t n[4];
                                unpack(uint32_t(nx), uint32_t(ny), n);
                                if (d == 0 || d > radius || n[3] < t) continue;
                                for (int k = 0; k < 3; ++k) sum[k] += n[k];
                                ++count;
                            }
                        if (!count) continue;
                        // The mean is taken in the format's own channel units and rounds down, so
                        // 5-bit values 3 and 4 give 3. Averaging 8-bit values and packing
                        // afterwards could differ.
                        uint32_t out[4] = {sum[0] / count, sum[1] / count, sum[2] / count, c[3]};
                        want[y * size.w + x] = ZuImagePackChannels(out, row);
                        ++expected;
                    }
                // The return value counts only the texels that had a neighbour to take a colour
                // from, not all the transparent ones.
                ASSERT_EQ(im.FillTransparentColours(128, radius), expected) << f << " " << size.w << "x" << size.h;
                for (uint32_t y = 0; y < size.h; ++y)
                    for (uint32_t x = 0; x < size.w; ++x)
                        ASSERT_EQ(im.GetTexelValue(x, y), want[y * size.w + x])
                            << "format " << f << " " << size.w << "x" << size.h << " radius " << radius << " at " << x
                            << "," << y;
            }
    }
}

TEST_F(ImageTest, GatheringTransparentPaletteEntries) {
    CZuImage im;
    Make(im, PALETTE8_RGBA_8888, 3, 1);
    im.SetPaletteValue(0, im.PackColour(9, 9, 9, 255));
    im.SetPaletteValue(1, im.PackColour(255, 0, 255, 255));
    im.SetPaletteValue(2, im.PackColour(5, 5, 5, 255));
    im.SetTexelIndex(0, 0, 0);
    im.SetTexelIndex(1, 0, 1);
    im.SetTexelIndex(2, 0, 2);
    // The magenta entry is moved to index 0 and cleared, and the entry that was there takes its
    // old place at index 1. Texel indices are swapped to match, so the texel that showed 9, 9, 9
    // now holds 1 and still shows it.
    EXPECT_EQ(im.GatherTransparentIndex(1, 255, 0, 255), 1);
    EXPECT_EQ(im.GetPaletteValue(0), 0u);
    EXPECT_EQ(im.GetPaletteValue(1), im.PackColour(9, 9, 9, 255));
    EXPECT_EQ(im.GetTexelIndex(0, 0), 1u);
    EXPECT_EQ(im.GetTexelIndex(1, 0), 0u);
    EXPECT_EQ(im.GetTexelIndex(2, 0), 2u);
    // Calling it again still reports the one transparent entry, now at index 0.
    EXPECT_EQ(im.GatherTransparentIndex(1, 255, 0, 255), 1);
}

TEST_F(ImageTest, PowerOfTwoCopiesRepeatTheImage) {
    CZuImage im;
    Make(im, RGB_332, 3, 1);
    for (uint32_t x = 0; x < 3; ++x) im.SetTexelValue(x, 0, 10 + x);
    uint32_t w = 0, h = 0;
    // Width 3 goes up to 4, and the extra column starts the row again, which gives 10, 11, 12, 10.
    // The returned buffer belongs to the caller and is freed below.
    uint8_t* p = static_cast<uint8_t*>(im.GetPow2Size(&w, &h, 1, 1, 64, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 1u);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{10, 11, 12, 10}));
    zu::free(p);
    CZuImage square;
    Make(square, RGB_332, 4, 4);
    // Null here means that no copy was needed, as 4 by 4 is already a square power of two. The
    // sizes are still filled in.
    EXPECT_EQ(square.GetPow2SquareSize(&w, &h), nullptr);
    EXPECT_EQ(w, 4u);
}

}  // namespace
}  // namespace zu::test
