#include <gtest/gtest.h>

#include "tests/engine/core/image/image_files.h"
#include "tests/engine/core/image/image_fixture.h"
#include "tests/support/call_cost.h"

namespace zu::test {
namespace {

class DecodeTest : public ImageTest {
protected:
    bool Load(CZuImage& im, const Bytes& file) { return im.LoadFromMemory(file.data(), file.size(), nullptr, 0, nullptr); }
    static std::vector<uint8_t> RowBytes(const CZuImage& im, uint32_t y, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(im.texels) + size_t(y) * im.pitch;
        return std::vector<uint8_t>(p, p + n);
    }
};

using B = std::vector<uint8_t>;

TEST_F(DecodeTest, BmpDepthsAndRowOrder) {
    CZuImage im;
    // 24-bit, top-down.
    ASSERT_TRUE(Load(im, Bmp(2, -2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})));
    EXPECT_EQ(im.format, RGB_888);
    EXPECT_EQ(RowBytes(im, 0, 6), (B{1, 2, 3, 4, 5, 6}));
    // 24-bit, bottom-up.
    ASSERT_TRUE(Load(im, Bmp(2, 2, 24, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})));
    EXPECT_EQ(RowBytes(im, 1, 6), (B{7, 8, 9, 10, 11, 12}));
    // 16-bit 5-5-5 becomes 5-6-5.
    ASSERT_TRUE(Load(im, Bmp(2, 1, 16, {{0xff, 0x7f, 0x1f, 0x00}})));
    EXPECT_EQ(im.format, RGB_565);
    EXPECT_EQ(im.GetTexelValue(0, 0), 0xffffu);
    EXPECT_EQ(im.GetTexelValue(1, 0), 0x001fu);
    // 32-bit (b, g, r, a) is rotated to (a, b, g, r).
    ASSERT_TRUE(Load(im, Bmp(1, 1, 32, {{1, 2, 3, 4}})));
    EXPECT_EQ(RowBytes(im, 0, 4), (B{4, 1, 2, 3}));
    // 8-bit with two colours used.
    ASSERT_TRUE(Load(im, Bmp(3, 1, 8, {{1, 0, 1}}, {0x00ff0000, 0x000000ff})));
    EXPECT_EQ(im.format, PALETTE8_RGB_888);
    EXPECT_EQ(Rgba(im, 0, 0), (ZuColour{0, 0, 255, 255}));
    EXPECT_EQ(Rgba(im, 1, 0), (ZuColour{255, 0, 0, 255}));
    // 4-bit: the left texel lands in the low nibble.
    ASSERT_TRUE(Load(im, Bmp(3, 1, 4, {{0x12, 0x30}}, std::vector<uint32_t>(16, 0))));
    EXPECT_EQ(im.format, PALETTE4_RGB_888);
    EXPECT_EQ(im.GetTexelIndex(0, 0), 1u);
    EXPECT_EQ(im.GetTexelIndex(1, 0), 2u);
    EXPECT_EQ(im.GetTexelIndex(2, 0), 3u);
}

TEST_F(DecodeTest, BmpRunLengths) {
    CZuImage im;
    // RLE8, 4 x 2: bottom row a run and a literal, then the top row after an end of line.
    B rle8 = {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 4, 9, 0, 1};
    ASSERT_TRUE(Load(im, Bmp(4, 2, 8, {}, std::vector<uint32_t>(256, 0), 1, rle8)));
    EXPECT_EQ(RowBytes(im, 1, 4), (B{7, 7, 1, 2}));
    EXPECT_EQ(RowBytes(im, 0, 4), (B{9, 9, 9, 9}));
    B rle4 = {3, 0x12, 0, 1};
    ASSERT_TRUE(Load(im, Bmp(3, 1, 4, {}, std::vector<uint32_t>(16, 0), 2, rle4)));
    EXPECT_EQ(im.GetTexelIndex(0, 0), 1u);
    EXPECT_EQ(im.GetTexelIndex(1, 0), 2u);
    EXPECT_EQ(im.GetTexelIndex(2, 0), 1u);
}

TEST_F(DecodeTest, TgaDepthsRunsAndColourMaps) {
    CZuImage im;
    ASSERT_TRUE(Load(im, Tga(2, 1, 1, 32, {1, 2, 3, 4})));
    EXPECT_EQ(im.format, ABGR_8888);
    EXPECT_EQ(RowBytes(im, 0, 4), (B{3, 2, 1, 4}));
    ASSERT_TRUE(Load(im, Tga(2, 2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_EQ(im.format, BGR_888);
    EXPECT_EQ(im.pitch, 6);
    EXPECT_EQ(RowBytes(im, 1, 6), (B{3, 2, 1, 6, 5, 4}));
    ASSERT_TRUE(Load(im, Tga(2, 1, 1, 16, {0xff, 0xff})));
    EXPECT_EQ(im.GetTexelValue(0, 0), 0xffffu);
    // Run-length: a run of three and one literal.
    ASSERT_TRUE(Load(im, Tga(10, 4, 1, 24, {0x82, 1, 2, 3, 0x00, 4, 5, 6}, {}, 0, true)));
    EXPECT_EQ(RowBytes(im, 0, 12), (B{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}));
    // Colour map with an image ID in front; entries keep (b, g, r).
    ASSERT_TRUE(Load(im, Tga(1, 2, 1, 8, {1, 0}, {10, 20, 30, 40, 50, 60}, 0, false, {0xaa})));
    EXPECT_EQ(im.format, PALETTE8_RGB_888);
    EXPECT_EQ(PaletteBytes(im)[3], 40);
    EXPECT_EQ(im.GetTexelIndex(0, 0), 1u);
}

TEST_F(DecodeTest, GifPalettesAndInterlace) {
    CZuImage im;
    ASSERT_TRUE(Load(im, Gif(3, 2, {0xff0000, 0x00ff00, 0x0000ff, 0x101010}, {0, 1, 2, 3, 2, 1})));
    EXPECT_EQ(im.format, PALETTE4_RGB_888);
    EXPECT_EQ(Rgba(im, 0, 0), (ZuColour{255, 0, 0, 255}));
    EXPECT_EQ(im.GetTexelIndex(2, 1), 1u);
    for (uint32_t i = 4; i < 16; ++i) EXPECT_EQ(im.GetPaletteValue(i), 0xffffffu) << i;
    // 32 colours, interlaced: file rows 0..4 of a 5-row image are rows 0, 4, 2, 1, 3.
    std::vector<uint32_t> rgb(32);
    for (uint32_t i = 0; i < 32; ++i) rgb[i] = i * 0x010101;
    ASSERT_TRUE(Load(im, Gif(1, 5, rgb, {10, 14, 12, 11, 13}, true)));
    EXPECT_EQ(im.format, PALETTE8_RGB_888);
    EXPECT_EQ(im.pitch, 1);
    for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(im.GetTexelIndex(0, y), 10 + y);
}

// A 16384 x 8192 screen with a few bytes of codes: the rows the codes fill, then index 0,
// for the cost of the picture itself and not of a texel-by-texel pass over the screen or a
// second screen-sized buffer (which the heap here has no room for).
class HugeDecodeTest : public DecodeTest {
protected:
    void SetUp() override {
        settings_ = "[K7Q]\nMemSize = 0x6000000\n";  // the 64 MiB picture and a little more
        DecodeTest::SetUp();
    }
};

TEST_F(HugeDecodeTest, GifScreenCostsWhatItsDataHolds) {
    std::vector<uint32_t> rgb(16);
    for (uint32_t i = 0; i < 16; ++i) rgb[i] = i * 0x111111;
    const Bytes file = Gif(16384, 8192, rgb, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The heap's pages are mapped on first touch: touched here, only memory beside the heap
    // and no first touch of the picture's pages counts.
    void* warm = zu::malloc(80 * k7q::test::kMiB);
    ASSERT_NE(warm, nullptr);
    std::memset(warm, 1, 80 * k7q::test::kMiB);
    zu::free(warm);
    CZuImage im;
    bool loaded = false;
    const k7q::test::CallCost cost = k7q::test::MeasureCall([&] { loaded = Load(im, file); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(im.format, PALETTE4_RGB_888);
    for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(im.GetTexelIndex(x, 0), x + 1) << x;
    EXPECT_EQ(im.GetTexelIndex(12, 0), 0u);
    EXPECT_EQ(im.GetTexelIndex(16383, 8191), 0u);
    // Rows in bulk take milliseconds, a call per texel took most of a second or more.
    EXPECT_LT(cost.seconds, 0.4);
    EXPECT_LT(cost.peakGrowthBytes, 64 * k7q::test::kMiB) << "memory taken beside the engine's heap";
}

// A codes stream that ends inside a row, without an end code: the row's rest is index 0.
TEST_F(DecodeTest, GifDataRunningOutEndsTheDecode) {
    Bytes file = Gif(4, 3, {0, 0x404040, 0x808080, 0xffffff}, {1, 2, 3, 1, 2, 3});
    CZuImage whole;
    ASSERT_TRUE(Load(whole, file));
    // Keep two bytes of the 3-bit codes (clear, 1, 2, clear, 3 and a bit): header, palette,
    // control extension and image descriptor come first.
    const size_t blocks = 13 + 4 * 3 + 8 + 10 + 1;
    ASSERT_GE(file[blocks], 2);
    file[blocks] = 2;
    file.resize(blocks + 3);
    file.insert(file.end(), {0, 0x3b});
    CZuImage cut;
    ASSERT_TRUE(Load(cut, file));
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(cut.GetTexelIndex(x, 0), x + 1) << x;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = y ? 0 : 3; x < 4; ++x) EXPECT_EQ(cut.GetTexelIndex(x, y), 0u) << x << ", " << y;
}

// Sub-, average- and Paeth-filtered rows of RGB and RGBA at edge widths and heights decode to
// the very bytes written, whatever pixel-wide form the unfiltering takes; grey keeps the byte
// form.
TEST_F(DecodeTest, FilteredRowsDecodeToTheirBytes) {
    struct Case {
        int colour, depth, channels;
    } cases[] = {{PNG_COLOR_TYPE_RGB, 8, 3}, {PNG_COLOR_TYPE_RGBA, 8, 4}, {PNG_COLOR_TYPE_GRAY, 8, 1}};
    uint32_t seed = 137;
    for (const Case& c : cases) {
        for (uint32_t w : {1u, 2u, 3u, 5u, 8u, 17u, 64u, 101u}) {
            for (uint32_t h : {1u, 2u, 7u}) {
                std::vector<Bytes> rows(h, Bytes(size_t(w) * c.channels));
                for (auto& r : rows)
                    for (size_t i = 0; i < r.size(); ++i) {
                        seed = seed * 1103515245u + 12345u;
                        // Four levels: neighbours tie often, so every tie rule is taken.
                        r[i] = uint8_t((seed >> 16) % 4 * 60);
                    }
                for (int filters : {PNG_FILTER_SUB, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS}) {
                    CZuImage im;
                    ASSERT_TRUE(Load(im, Png(w, h, c.colour, c.depth, rows, {}, {}, PNG_INTERLACE_NONE, filters)));
                    for (uint32_t y = 0; y < h; ++y) {
                        if (c.channels == 1) {
                            Bytes grey;
                            for (uint8_t v : rows[y]) grey.insert(grey.end(), {v, v, v});
                            ASSERT_EQ(RowBytes(im, y, grey.size()), grey) << w << " x " << h << " row " << y;
                        } else {
                            ASSERT_EQ(RowBytes(im, y, rows[y].size()), rows[y])
                                << c.channels << " channels, filters " << filters << ", " << w << " x " << h << " row "
                                << y;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(DecodeTest, PngColourTypes) {
    CZuImage im;
    ASSERT_TRUE(Load(im, Png(2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})));
    EXPECT_EQ(im.format, BGR_888);
    EXPECT_EQ(RowBytes(im, 1, 6), (B{7, 8, 9, 10, 11, 12}));
    // Opaque RGBA drops its alpha; translucent keeps it.
    ASSERT_TRUE(Load(im, Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 255, 4, 5, 6, 255}})));
    EXPECT_EQ(im.format, BGR_888);
    EXPECT_EQ(RowBytes(im, 0, 6), (B{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(Load(im, Png(2, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 9, 4, 5, 6, 255}})));
    EXPECT_EQ(im.format, ABGR_8888);
    EXPECT_EQ(RowBytes(im, 0, 8), (B{1, 2, 3, 9, 4, 5, 6, 255}));
    ASSERT_TRUE(Load(im, Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}})));
    EXPECT_EQ(RowBytes(im, 0, 6), (B{7, 7, 7, 200, 200, 200}));
    // 2-bit palette with transparency: 4-bit indices, RGBA palette.
    ASSERT_TRUE(Load(im, Png(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b00011011}}, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff},
                             {0, 128})));
    EXPECT_EQ(im.format, PALETTE4_RGBA_8888);
    EXPECT_EQ(im.GetTexelIndex(0, 0), 0u);
    EXPECT_EQ(im.GetTexelIndex(1, 0), 1u);
    EXPECT_EQ(im.GetTexelIndex(2, 0), 2u);
    EXPECT_EQ(Rgba(im, 0, 0), (ZuColour{255, 0, 0, 0}));
    EXPECT_EQ(Rgba(im, 1, 0), (ZuColour{0, 255, 0, 128}));
    EXPECT_EQ(Rgba(im, 2, 0), (ZuColour{0, 0, 255, 255}));
    std::vector<Bytes> rows(40, Bytes(40));
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x) rows[y][x] = uint8_t((x * y) % 3);
    ASSERT_TRUE(Load(im, Png(40, 40, PNG_COLOR_TYPE_PALETTE, 8, rows, {0x102030, 0x405060, 0x708090})));
    EXPECT_EQ(im.format, PALETTE8_RGB_888);
    for (uint32_t y = 0; y < 40; y += 7) EXPECT_EQ(RowBytes(im, y, 40), rows[y]);
}

TEST_F(DecodeTest, JpegThroughLibjpeg) {
    Bytes rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
    CZuImage im;
    ASSERT_TRUE(Load(im, Jpeg(16, 8, rgb)));
    EXPECT_EQ(im.format, BGR_888);
    EXPECT_EQ(im.width, 16);
    EXPECT_EQ(im.pitch, 48);
    const uint8_t* p = static_cast<const uint8_t*>(im.texels);
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 100, 4);
    EXPECT_NEAR(p[2], 50, 4);
}

TEST_F(DecodeTest, PvrAndEngineContainers) {
    CZuImage im;
    ASSERT_TRUE(Load(im, Pvr2(2, 1, 0, 19, 16, 0, {0x34, 0x12, 0x78, 0x56})));
    EXPECT_EQ(im.format, RGB_565);
    EXPECT_EQ(im.GetTexelValue(1, 0), 0x5678u);
    CZuImage none;
    EXPECT_FALSE(Load(none, Pvr2(2, 1, 0, 20, 16, 0, {0, 0, 0, 0})));
    EXPECT_EQ(none.format, 0);
    // PVRTC 4 bpp, 8 x 8 with two more levels: 32 + 32 + 32 bytes.
    ASSERT_TRUE(Load(im, Pvr2(8, 8, 2, 0x100 | 25, 4, 0, Bytes(96, 0x5a))));
    EXPECT_EQ(im.format, COMPRESSED);
    auto* record = static_cast<const ZuCompressedRecord*>(im.texels);
    EXPECT_EQ(record->levels, 3u);
    EXPECT_EQ(record->format, PVRTC_4);
    EXPECT_EQ(record->glFormat, 0x8c00u);
    EXPECT_EQ(record->levelBytes[2], 32u);
    EXPECT_EQ(record->totalBytes, 72u + 96u);
    EXPECT_EQ(im.GetDataSize(), 72u + 96u);
    // Version 3: a direct format and a compressed cube map.
    ASSERT_TRUE(Load(im, Pvr3(0x61626772, 0x08080808, 0, 0, 1, 1, 1, 1, {1, 2, 3, 4}, 8)));
    EXPECT_EQ(im.format, ABGR_8888);
    EXPECT_EQ(RowBytes(im, 0, 4), (B{1, 2, 3, 4}));
    ASSERT_TRUE(Load(im, Pvr3(22, 0, 1, 0, 8, 4, 6, 1, Bytes(6 * 16, 1))));
    record = static_cast<const ZuCompressedRecord*>(im.texels);
    EXPECT_EQ(record->format, ETC2);
    EXPECT_EQ(record->glFormat, 0x9275u);
    EXPECT_EQ(record->height, 24u);
    EXPECT_TRUE(im.flags & kImageCubeMap);
    // Raw texels keep the format already set.
    CZuImage raw;
    raw.format = RGB_332;
    ASSERT_TRUE(Load(raw, Words({0x57415249, 2, 1}, {5, 6})));
    EXPECT_EQ(RowBytes(raw, 0, 2), (B{5, 6}));
    Bytes pal(32, 0);
    pal[2] = 0x1f;
    ASSERT_TRUE(Load(im, Words({0x34505249, 2, 1}, [&] { Bytes b = pal; b.push_back(0x10); b.push_back(0); return b; }())));
    EXPECT_EQ(im.format, PALETTE4_RGB_565);
    EXPECT_EQ(im.GetTexelIndex(1, 0), 1u);
    EXPECT_EQ(im.GetPaletteValue(1), 0x1fu);
    ASSERT_TRUE(Load(im, Words({0xccc40002, 4, 4, 0, 20}, {9, 9, 9})));
    EXPECT_EQ(im.format, ATITC);
    EXPECT_EQ(im.GetDataSize(), 3u);
}

TEST_F(DecodeTest, UnknownMagicLeavesTheImageAlone) {
    CZuImage im;
    im.format = RGB_565;
    EXPECT_FALSE(Load(im, Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(im.format, RGB_565);
    EXPECT_EQ(im.texels, nullptr);
}

TEST_F(DecodeTest, LoadsFromAFileOnADrive) {
    Bytes png = Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {{9, 8, 7}});
    Put(base_ / "rom" / "pic.dat", std::string(png.begin(), png.end()));
    CZuImage im;
    im.LoadFromFile("rom://pic.dat");
    EXPECT_EQ(im.format, BGR_888);
    EXPECT_EQ(RowBytes(im, 0, 3), (B{9, 8, 7}));
    CZuImage missing;
    missing.LoadFromFile("rom://none.png");
    EXPECT_EQ(missing.texels, nullptr);
}

// Crafted files: every one must fail without reading or writing outside its buffers (the
// sanitizer build checks the latter), and every truncation of a good file likewise.
TEST_F(DecodeTest, CorruptFilesAreRefused) {
    Bytes png = Png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(4, Bytes(12, 3)));
    Bytes badCrc = png;
    badCrc[30] ^= 1;  // inside IHDR
    Bytes pngHuge;
    Append(pngHuge, Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    PngChunk(pngHuge, "IHDR", Bytes{0, 1, 0, 0, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    PngChunk(pngHuge, "IEND", {});
    // A second header after the data, for rows of the same length but another picture.
    Bytes pngLateHeader(png.begin(), png.end() - 12);
    PngChunk(pngLateHeader, "IHDR", Bytes{0, 0, 0, 12, 0, 0, 0, 4, 8, 0, 0, 0, 0});
    PngChunk(pngLateHeader, "IEND", {});
    Bytes bmpWide = Bmp(70000, 1, 24, {Bytes(3, 0)});
    Bytes bmpShort = Bmp(4, 4, 24, std::vector<Bytes>(4, Bytes(12, 0)));
    bmpShort.resize(bmpShort.size() - 5);
    Bytes bmpRleOut = Bmp(2, 1, 8, {}, std::vector<uint32_t>(256, 0), 1, {0, 200, 1, 2, 3});
    Bytes bmpBits = Bmp(1, 1, 12, {Bytes(2, 0)});
    Bytes tgaMap = Tga(1, 1, 1, 8, {0}, Bytes(30, 1));
    tgaMap.resize(tgaMap.size() - 20);
    Bytes tgaRle = Tga(10, 100, 100, 32, {0xff, 1, 2, 3, 4});
    Bytes gifBadCode = Gif(2, 1, {0, 0xffffff}, {0, 1});
    gifBadCode[gifBadCode.size() - 4] = 0xff;
    // An LZW minimum code size of 152 (signature, screen, two palette entries, control block,
    // image descriptor, then the size): refused before it is shifted by.
    Bytes gifCodeSize = Gif(2, 1, {0, 0xffffff}, {0, 1});
    gifCodeSize[6 + 7 + 3 * 2 + 8 + 10] = 152;
    Bytes pvrMips = Pvr2(8, 8, 100, 0x100 | 25, 4, 0, Bytes(96, 0));
    Bytes pvrShort = Pvr2(64, 64, 0, 19, 16, 0, Bytes(10, 0));
    Bytes pvr3Meta = Pvr3(22, 0, 0, 0, 8, 8, 1, 1, Bytes(32, 0), 0);
    pvr3Meta[48] = 0xff, pvr3Meta[51] = 0x7f;
    Bytes atitc = Words({0xccc40002, 4, 4, 0, 0xffffff00});
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {{"png crc", badCrc},       {"png 65536 wide", pngHuge},  {"png IHDR after IDAT", pngLateHeader},
                 {"bmp 70000 wide", bmpWide},
                 {"bmp short rows", bmpShort}, {"bmp unknown depth", bmpBits}, {"tga short map", tgaMap},
                 {"tga short runs", tgaRle},   {"gif bad code", gifBadCode},   {"gif code size", gifCodeSize},
                 {"pvr 100 mips", pvrMips},
                 {"pvr short data", pvrShort}, {"pvr3 metadata", pvr3Meta},    {"atitc offset", atitc}};
    for (const Case& c : cases) {
        CZuImage im;
        EXPECT_FALSE(Load(im, c.file)) << c.name;
    }
    // The RLE overrun stops at the row end instead of writing past it.
    CZuImage rle;
    Load(rle, bmpRleOut);
    Bytes good[] = {png,
                    Bmp(3, 3, 8, std::vector<Bytes>(3, Bytes(3, 1)), {1, 2}),
                    Tga(10, 3, 3, 24, {0x88, 1, 2, 3, 0x00, 4, 5, 6}),
                    Gif(3, 3, {0, 1, 2}, Bytes(9, 1), true),
                    Jpeg(8, 8, Bytes(8 * 8 * 3, 77)),
                    Pvr2(8, 8, 2, 0x100 | 25, 4, 0, Bytes(96, 0)),
                    Pvr3(0, 0, 0, 0, 16, 16, 1, 3, Bytes(64 + 32 + 32, 0))};
    for (const Bytes& g : good) {
        CZuImage whole;
        EXPECT_TRUE(Load(whole, g));
        for (size_t n = 4; n < g.size(); n += (g.size() > 200 ? 7 : 1)) {
            Bytes cut(g.begin(), g.begin() + long(n));
            CZuImage im;
            Load(im, cut);
        }
    }
}

}  // namespace
}  // namespace zu::test
