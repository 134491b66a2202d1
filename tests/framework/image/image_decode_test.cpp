// The picture decoder: which first bytes choose which path, the pixel format of each kind
// of PNG, JPEG and JNG picture, and the words it writes.
#include <cmath>

#include "tests/engine/core/engine_fixture.h"
#include "tests/framework/image/image_test_support.h"
#include "tests/support/call_cost.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using zu::test::Png;
using DecodeTest = zu::test::EngineTest;

TEST_F(DecodeTest, PngFormatsAndWords) {
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    const std::vector<uint32_t> greys = {0x000000, 0x404040, 0x808080, 0xFFFFFF};
    // 0x1B is 00 01 10 11 in binary, so one byte holds the four pixels and uses each palette entry
    // once.
    const Bytes indices = {0x1B};  // 2-bit samples 0, 1, 2, 3
    struct Case {
        const char* what;
        Bytes file;
        uint32_t format;  // 0: null
        // How to derive the words: grey 0x80 gives 16, 32 and 16 in 5, 6 and 5 bits, which is
        // 0x8410. With a one-bit alpha at the bottom the same grey is 0x8421. In a palette, alpha
        // 0 is what makes an entry transparent, while 128 and 254 become opaque. If no entry has
        // alpha 0, the alpha is dropped and the picture is RGB565, or L8 for a grey palette.
        std::vector<uint32_t> words;  // per pixel: 16-bit word, byte, or the RGBA bytes as an int
    } cases[] = {
        {"RGBA8", Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, OneRow({10, 20, 30, 40, 250, 251, 252, 253})), kPixelRGBA8888,
         {0x281E140A, 0xFDFCFBFA}},
        {"RGBA16 keeps the high bytes", Png(1, 1, PNG_COLOR_TYPE_RGBA, 16, OneRow({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})),
         kPixelRGBA8888, {0xDE9A5612}},
        {"RGB8", Png(3, 1, PNG_COLOR_TYPE_RGB, 8, OneRow({255, 0, 0, 0, 255, 0, 0, 0, 255})), kPixelRGB565,
         {0xF800, 0x07E0, 0x001F}},
        {"grey 8", Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, OneRow({0x80, 0xFF})), kPixelRGB565, {0x8410, 0xFFFF}},
        {"grey 16", Png(1, 1, PNG_COLOR_TYPE_GRAY, 16, OneRow({0xAB, 0xCD})), kPixelRGB565, {0xAD55}},
        {"grey 1-bit", Png(2, 1, PNG_COLOR_TYPE_GRAY, 1, OneRow({0x80})), kPixelRGB565, {0xFFFF, 0x0000}},
        {"grey with alpha", Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, OneRow({1, 2})), 0, {}},
        {"palette, tRNS 0 / 254 / 255 / 128", Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, OneRow(indices), colours, {0, 254, 255, 128}),
         kPixelRGBA5551, {0xF800, 0x07C1, 0x003F, 0x8421}},
        {"palette, tRNS all 255", Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, OneRow(indices), colours, {255, 255, 255, 255}),
         kPixelRGB565, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {"palette, tRNS 128 without 0", Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, OneRow(indices), colours, {128}),
         kPixelRGB565, {0xF800, 0x07E0, 0x001F, 0x8410}},
        {"grey palette", Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, OneRow(indices), greys), kPixelL8, {0x00, 0x40, 0x80, 0xFF}},
        {"grey palette, tRNS all 255", Png(4, 1, PNG_COLOR_TYPE_PALETTE, 2, OneRow(indices), greys, {255, 255}),
         kPixelL8, {0x00, 0x40, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        DPixelBufferHolder b = Decode(c.file);
        if (c.format == 0) {
            // Grey with alpha is a valid PNG kind that the decoder answers with null.
            EXPECT_FALSE(b) << c.what;
            continue;
        }
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->format, c.format) << c.what;
        // The cases are one row high with one word per pixel. A mismatch has to stop here, because
        // the loop below indexes words by the width of the picture.
        ASSERT_EQ(b->width, int32_t(c.words.size())) << c.what;
        for (int x = 0; x < b->width; ++x) {
            uint32_t got = 0;
            // The four bytes are read as one machine integer. The expected words are for
            // little-endian order, where 10, 20, 30, 40 becomes 0x281E140A.
            if (c.format == kPixelRGBA8888) std::memcpy(&got, Pixel(*b, x, 0, 4), 4);
            else if (c.format == kPixelL8) got = *Pixel(*b, x, 0, 1);
            else got = Word(*b, x, 0);
            EXPECT_EQ(got, c.words[size_t(x)]) << c.what << ", pixel " << x;
        }
    }
}

TEST_F(DecodeTest, PngRowsAndRefusals) {
    // Grey palette pictures keep their padded rows; interlaced files decode as plain ones.
    std::vector<Bytes> rows;
    // Nine pixels a side go one past the 8 x 8 tile of Adam7, so the interlaced file has a second,
    // partial tile to put in place. Red grows with x and green with y, which makes a misplaced
    // pixel visible.
    for (int y = 0; y < 9; ++y) {
        Bytes r;
        for (int x = 0; x < 9; ++x) r.insert(r.end(), {uint8_t(x * 28), uint8_t(y * 28), uint8_t(x ^ y)});
        rows.push_back(r);
    }
    DPixelBufferHolder plain = Decode(Png(9, 9, PNG_COLOR_TYPE_RGB, 8, rows));
    DPixelBufferHolder adam7 = Decode(Png(9, 9, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, PNG_INTERLACE_ADAM7));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(adam7);
    EXPECT_EQ(std::memcmp(plain->data, adam7->data, 9 * 9 * 2), 0);
    // At (8, 8) the blue sample is 8 ^ 8 = 0, and red and green are 224.
    EXPECT_EQ(Word(*adam7, 8, 8), packRGB565(8 * 28, 8 * 28, 0));

    DPixelBufferHolder grey = Decode(Png(5, 2, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2, 3, 0}, {3, 2, 1, 0, 3}},
                                         {0x000000, 0x404040, 0x808080, 0xFFFFFF}));
    ASSERT_TRUE(grey);
    // Five one-byte pixels take a row of 8 bytes, so row 1 begins at byte 8 and must be reached
    // through the stride, not the width.
    EXPECT_EQ(grey->stride, 8);
    EXPECT_EQ(*Pixel(*grey, 0, 1, 1), 0xFF);

    const Bytes whole = Png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(4, Bytes(12, 7)));
    // The signature has 8 bytes and IHDR 4 + 4 + 13 + 4 = 25, so the cut at 33 leaves a complete
    // header without picture data.
    const Bytes afterIhdr(whole.begin(), whole.begin() + 33);
    EXPECT_FALSE(Decode(afterIhdr)) << "cut after IHDR";
    Bytes nine(whole.begin(), whole.begin() + 9);
    EXPECT_FALSE(Decode(nine)) << "the signature and one byte take the PNG path and fail";
    EXPECT_FALSE(Decode(Bytes(whole.begin(), whole.begin() + 8)));
    Bytes corrupt = whole;
    // IHDR ends at byte 33, so the header is still intact and the damage is met in a later chunk.
    corrupt[44] ^= 0xFF;
    EXPECT_FALSE(Decode(corrupt)) << "a chunk with a bad CRC";

    // Sides over 16384 pixels are refused before anything is allocated for them.
    Bytes huge = Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {Bytes(3, 0)});
    // The first four bytes declare a width of 0x4001 = 16385, one over the limit, and the next
    // four a height of 1. The new header is put between the old signature and the chunks that
    // followed the old IHDR.
    Bytes ihdr = {0, 0, 0x40, 0x01, 0, 0, 0, 1, 8, 2, 0, 0, 0};
    Bytes tall(huge.begin(), huge.begin() + 8);
    zu::test::PngChunk(tall, "IHDR", ihdr);
    tall.insert(tall.end(), huge.begin() + 33, huge.end());
    EXPECT_FALSE(Decode(tall));
}

TEST_F(DecodeTest, JpegSignaturesAndTruncation) {
    Bytes red(16 * 8 * 3);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = 255, red[i + 1] = 0, red[i + 2] = 0;
    // Full quality keeps the plain red close enough to exact for the colour check further down.
    const Bytes jfif = zu::test::Jpeg(16, 8, red, 100);
    k7q::test::JpegSpec spec;
    spec.width = 16, spec.height = 8, spec.exif = true;
    const Bytes exif = k7q::test::JpegWrite(spec, [](int, int, uint8_t* p) { p[0] = 255, p[1] = p[2] = 0; });
    Bytes bare = jfif;
    // The same stream without its JFIF block starts FF D8 FF DB.
    const size_t app0 = 4 + (size_t(jfif[4]) << 8 | jfif[5]);
    bare.erase(bare.begin() + 2, bare.begin() + long(app0));
    ASSERT_EQ(bare[3], 0xDB);
    // Cut a few bytes into the scan: the header is whole, the rest stands in as end of image.
    size_t scan = 2;
    while (scan + 1 < jfif.size() && !(jfif[scan] == 0xFF && jfif[scan + 1] == 0xDA)) ++scan;
    // With three colour components the marker and header of the scan take 14 bytes, so 16 leave
    // two bytes of coded data.
    const Bytes cut(jfif.begin(), jfif.begin() + long(scan + 16));
    struct Case {
        const char* what;
        Bytes file;
        // The first flag says whether a picture comes out, the second whether its colour is
        // checked. The cut file decodes at full size, but its colour is left open because most of
        // its data are missing.
        bool decodes, red;
    } cases[] = {{"JFIF", jfif, true, true},
                 {"Exif", exif, true, true},
                 {"FF D8 FF DB", bare, false, false},
                 {"cut inside the scan", cut, true, false},
                 {"eleven bytes", Bytes(jfif.begin(), jfif.begin() + 11), false, false},
                 {"twelve bytes", Bytes(jfif.begin(), jfif.begin() + 12), false, false}};
    for (const Case& c : cases) {
        DPixelBufferHolder b = Decode(c.file);
        ASSERT_EQ(bool(b), c.decodes) << c.what;
        if (!b) continue;
        EXPECT_EQ(b->format, uint32_t(kPixelRGB565)) << c.what;
        EXPECT_EQ(b->width, 16) << c.what;
        EXPECT_EQ(b->height, 8) << c.what << ": the full header size";
        if (!c.red) continue;
        EXPECT_EQ(Word(*b, 0, 0) >> 11, 31) << c.what;
        // JPEG is lossy, so the green and blue bits need not be exactly zero. 0x41 is green 2 and
        // blue 1, which keeps green at 2 of 63 or less.
        EXPECT_LE(Word(*b, 0, 0) & 0x7FF, 0x41) << c.what;
    }
}

// The library's RGB rows, packed as the decoder packs them: colour (4:2:0) and grey files,
// of sides that are no multiple of the rows read at a time, decode to exactly these words.
TEST_F(DecodeTest, JpegWordsAreTheLibrarysRgbPacked) {
    const auto texture = [](int x, int y, uint8_t* p, int n) {
        // The waves reach 90 either side of 128 and the last term adds 0 to 12, so samples stay
        // between 38 and 230 and do not wrap around in a byte.
        for (int k = 0; k < n; ++k) p[k] = uint8_t(128 + 90 * std::sin(x * 0.11 + k) * std::cos(y * 0.07 - k) + (x * y + k) % 13);
    };
    k7q::test::JpegSpec grey;
    grey.width = 37, grey.height = 23, grey.space = JCS_GRAYSCALE, grey.quality = 80;
    // The colour file copies the sides and quality of the grey one, so the two differ in colour
    // space and in samples per pixel.
    k7q::test::JpegSpec colour = grey;
    colour.space = JCS_RGB;
    const Bytes files[] = {k7q::test::JpegWrite(colour, [&](int x, int y, uint8_t* p) { texture(x, y, p, 3); }),
                           k7q::test::JpegWrite(grey, [&](int x, int y, uint8_t* p) { texture(x, y, p, 1); })};
    for (const Bytes& file : files) {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error handler must be in place before the decompressor is created, since creating it
        // can already report an error. The standard handler ends the process on a fatal error,
        // which is acceptable here because the files were written a moment ago.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        // Reading the header sets a default output colour space, so the choice has to come after
        // it and before decompression starts. It also turns the grey file into three equal
        // channels, so one packing loop serves both files.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        std::vector<uint16_t> expected;
        Bytes row(size_t(info.output_width) * 3);
        // Reading a row advances output_scanline, which ends the loop. One buffer is enough
        // because a row is packed before the next is read.
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
            for (size_t x = 0; x < info.output_width; ++x)
                expected.push_back(packRGB565(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        DPixelBufferHolder b = Decode(file);
        ASSERT_TRUE(b);
        ASSERT_EQ(b->format, uint32_t(kPixelRGB565));
        // The expected words lie without gaps, 37 to a row, so pixel (x, y) is at y * 37 + x
        // whatever the stride of the decoded picture.
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) ASSERT_EQ(Word(*b, x, y), expected[size_t(y) * 37 + size_t(x)]) << x << "," << y;
    }
}

// A progressive file holds the coefficients of the whole picture while it is read, so a
// few hundred bytes declaring a huge picture must be refused before that memory is asked.
TEST_F(DecodeTest, ProgressiveJpegsAreBoundedByTheirSidesAndWorkingMemory) {
    k7q::test::JpegSpec spec;
    spec.width = 16, spec.height = 8, spec.progressive = true;
    // The small file must decode first. Otherwise the refusals below could come from progressive
    // files being refused altogether.
    const Bytes small = k7q::test::JpegWrite(spec, [](int, int, uint8_t* p) { p[0] = 255, p[1] = p[2] = 0; });
    DPixelBufferHolder decoded = Decode(small);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 16);
    // This is the last pixel of the picture, so the decode reached the end.
    EXPECT_EQ(Word(*decoded, 15, 7) >> 11, 31);

    struct Case {
        const char* what;
        uint16_t width, height;
    } cases[] = {{"65490 x 15548: over the side limit", 65490, 15548},
                 {"16384 x 16384: within the sides, over the working memory", 16384, 16384}};
    // At 16384 x 16384 a single 16-bit coefficient per pixel would already take 512 MiB, far over
    // the 64 MiB allowed here. The time and memory limits tell an early refusal from one that
    // comes after the work was begun.
    for (const Case& c : cases) {
        Bytes hostile = small;
        // Only the declared size is changed, so the file stays as short as before. If the size
        // could not be written, the case would prove nothing, hence the assertion.
        ASSERT_TRUE(k7q::test::JpegDeclareSize(hostile, c.width, c.height));
        DPixelBufferHolder b;
        const k7q::test::CallCost cost = k7q::test::MeasureCall([&] { b = Decode(hostile); });
        EXPECT_FALSE(b) << c.what;
        EXPECT_LT(cost.seconds, 1.0) << c.what;
        EXPECT_LT(cost.peakGrowthBytes, 64 * k7q::test::kMiB) << c.what;
    }
}

TEST_F(DecodeTest, JngFormatsPerColourKindAndAlphaDepth) {
    // The pictures are 6 x 3, which is why the alpha planes below have 18 samples. Colour types 8
    // and 10 are grey and colour without alpha, and 12 and 14 are the same with alpha.
    auto options = [](int type, int depth, int method = 0) {
        jngwrite::Options o;
        o.width = 6, o.height = 3, o.colourType = type, o.alphaDepth = depth, o.alphaMethod = method;
        return o;
    };
    // Even samples are 0 and odd ones the given top value, so two neighbouring pixels show both
    // ends of the alpha range.
    auto ramp = [](int top) {
        std::vector<uint16_t> a(18);
        for (size_t i = 0; i < a.size(); ++i) a[i] = uint16_t(i % 2 ? top : 0);
        return a;
    };
    // JPEG alpha is lossy, so a flat plane is used, for which exactly 255 can be expected.
    const std::vector<uint16_t> opaque(18, 255);
    struct Case {
        const char* what;
        Bytes file;
        uint32_t format;  // 0: null
        // Alpha is brought to the depth of the format: 15 of 4 bits becomes 255, and 0xABCD of 16
        // bits keeps its high byte 0xAB. One-bit alpha gives RGBA5551, deeper alpha gives LA88 for
        // the grey case and RGBA8888 for colour. The last three cases are refused because colour
        // type, alpha depth and alpha chunks contradict each other.
        uint32_t even, odd;  // the alpha of even and odd pixels in the format's own terms
    } cases[] = {
        {"colour", Jng(options(10, 0)), kPixelRGB565, 0, 0},
        {"grey", Jng(options(8, 0)), kPixelRGB565, 0, 0},
        {"colour, 1-bit alpha", Jng(options(14, 1), ramp(1)), kPixelRGBA5551, 0, 1},
        {"grey, 1-bit alpha", Jng(options(12, 1), ramp(1)), kPixelRGBA5551, 0, 1},
        {"grey, 8-bit alpha", Jng(options(12, 8), ramp(200)), kPixelLA88, 0, 200},
        {"colour, 4-bit alpha", Jng(options(14, 4), ramp(15)), kPixelRGBA8888, 0, 255},
        {"colour, 16-bit alpha", Jng(options(14, 16), ramp(0xABCD)), kPixelRGBA8888, 0, 0xAB},
        {"colour, JPEG alpha", Jng(options(14, 8, 8), opaque), kPixelRGBA8888, 255, 255},
        {"alpha chunks on a colour type without alpha", Jng(options(10, 8), ramp(9)), 0, 0, 0},
        {"alpha depth without alpha chunks", Jng(options(14, 8)), 0, 0, 0},
        {"depth 0 with alpha chunks", Jng(options(14, 0), ramp(1)), 0, 0, 0},
    };
    for (const Case& c : cases) {
        DPixelBufferHolder b = Decode(c.file);
        if (c.format == 0) {
            EXPECT_FALSE(b) << c.what;
            continue;
        }
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->format, c.format) << c.what;
        EXPECT_EQ(b->width, 6);
        EXPECT_EQ(b->height, 3);
        // The kind of picture is read from the label, so a grey case needs the word grey in its
        // text or its channel check is skipped.
        const bool grey = std::strstr(c.what, "grey") != nullptr;
        // Row 1 starts at sample 6. The width is even, so column 0 is still an even sample and
        // column 1 an odd one.
        for (int x = 0; x < 2; ++x) {
            const uint32_t expectAlpha = x ? c.odd : c.even;
            if (c.format == kPixelRGBA5551 || c.format == kPixelRGB565) {
                const uint16_t w = Word(*b, x, 1);
                if (c.format == kPixelRGBA5551) {
                    EXPECT_EQ(w & 1u, expectAlpha) << c.what;
                }
                if (grey) {
                    // Blue is in the lowest five bits of RGB565. In RGBA5551 the alpha bit lies
                    // below it, so the word is shifted by one before blue is compared with red.
                    const int shift = c.format == kPixelRGB565 ? 0 : 1;
                    EXPECT_EQ(w >> 11, (w >> shift) & 31) << c.what << ": grey in each channel";
                }
            } else if (c.format == kPixelLA88) {
                EXPECT_EQ(Pixel(*b, x, 1, 2)[1], expectAlpha) << c.what;
            } else {
                EXPECT_EQ(Pixel(*b, x, 1, 4)[3], expectAlpha) << c.what;
            }
        }
    }

    // The colour of a JNG is the colour of its JPEG.
    jngwrite::Options o = options(10, 0);
    Bytes colour(6 * 3 * 3);
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = uint8_t(i * 9);
    const Bytes jng = jngwrite::Write(jngwrite::Chunks(o, colour, {}));
    // The same samples are coded as a plain JPEG. Equal words need both pictures to be compressed
    // alike, so the quality of 95 must go with the one the JNG writer uses for its colour.
    Bytes jpeg = jngwrite::Jpeg(6, 3, 3, colour, 95);
    DPixelBufferHolder a = Decode(jng), j = Decode(jpeg);
    ASSERT_TRUE(a);
    ASSERT_TRUE(j);
    // 6 * 3 pixels of two bytes are 36 bytes, compared exactly and not within a tolerance.
    EXPECT_EQ(std::memcmp(a->data, j->data, 6 * 3 * 2), 0);
}

TEST_F(DecodeTest, UnknownAndShortDataGiveNull) {
    // The eight bytes of the JNG signature and two more are enough to choose the path, but hold no
    // complete header.
    const Bytes jngStart = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00};
    EXPECT_FALSE(Decode(jngStart)) << "ten bytes take the JNG path; the reader wants more than 34";
    // Thirteen bytes, one more than the longest short file among the JPEG cases, with a start that
    // belongs to none of the known kinds.
    EXPECT_FALSE(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(decodeImage(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace qmt::test
