// Pixel buffers: strides per format, refusals, copies, the two conversions from RGBA8888
// (red in the lowest byte both ways) and the row flip.
#include <cstring>

#include "framework/ostrel/src/gles/microedition/lcdui/pixel_buffer.h"
#include "tests/engine/core/engine_fixture.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using PixelBufferTest = zu::test::EngineTest;

// L8 rows are padded, so 5 pixels take 8 bytes while 8 pixels still take 8. The two-byte formats
// are not padded: 3 pixels take 6 bytes. The bad rows cover the formats 0 and 6, a zero width, a
// negative height and a size that is too large.
TEST_F(PixelBufferTest, CreateGivesStridesAndRefusesBadInput) {
    struct Case {
        int32_t width, height;
        uint32_t format;
        int32_t stride;  // -1: null
    } cases[] = {{5, 2, kPixelL8, 8},      {8, 2, kPixelL8, 8},        {3, 1, kPixelRGB565, 6},
                 {3, 1, kPixelRGBA5551, 6}, {3, 1, kPixelRGBA8888, 12}, {3, 1, kPixelLA88, 6},
                 {3, 1, 0, -1},            {3, 1, 6, -1},              {0, 1, kPixelL8, -1},
                 {4, -1, kPixelL8, -1},    {1 << 20, 1 << 20, kPixelRGBA8888, -1}};
    // In the last case one row is 4 MiB and fits in int32_t. It is the whole buffer, 2^20 rows of
    // 2^22 bytes, that passes 32 bits, so create has to check the product and not only the stride.
    for (const Case& c : cases) {
        DPixelBufferHolder b(DPixelBuffer::create(c.width, c.height, c.format));
        if (c.stride < 0) {
            EXPECT_FALSE(b) << c.width << "x" << c.height << " format " << c.format;
            continue;
        }
        ASSERT_TRUE(b) << c.format;
        EXPECT_EQ(b->stride, c.stride) << c.width << " format " << c.format;
        EXPECT_TRUE(b->ownsData);
        EXPECT_EQ(b->format, c.format);
    }
}

// Channels are cut to their top bits, not rounded. For 0x84, 0x42, 0x21 RGB565 keeps 16, 16 and 4,
// giving 0x8000 + 0x200 + 4 = 0x8204. RGBA5551 keeps 16, 8, 4 and the alpha bit, giving 0x8000 +
// 0x200 + 8 + 1 = 0x8209.
TEST_F(PixelBufferTest, ConversionsFromRGBA8888) {
    struct Case {
        uint8_t r, g, b, a;
        uint16_t rgb565, rgba5551;
    } cases[] = {
        {0, 0, 255, 8, 0x001F, 0x003F},      // blue field full; the alpha bit from the top five bits
        {255, 255, 255, 7, 0xFFFF, 0xFFFE},  // alpha below 8 clears the bit
        {255, 0, 0, 255, 0xF800, 0xF801},    // red, from the lowest byte, at the top
        {0, 255, 0, 0, 0x07E0, 0x07C0},
        {0x84, 0x42, 0x21, 0x80, 0x8204, 0x8209},
    };
    for (const Case& c : cases) {
        uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
        DPixelBuffer in;
        // The pixel is on the stack, so it is not the buffer's to free and has to outlive both
        // conversions.
        in.wrap(1, 1, kPixelRGBA8888, pixel, false);
        for (uint32_t format : {uint32_t(kPixelRGB565), uint32_t(kPixelRGBA5551)}) {
            DPixelBufferHolder out(DPixelBuffer::convert(&in, format));
            ASSERT_TRUE(out);
            uint16_t word;
            // Copying the two bytes out avoids any alignment or aliasing assumption about data.
            std::memcpy(&word, out->data, 2);
            EXPECT_EQ(word, format == kPixelRGB565 ? c.rgb565 : c.rgba5551)
                << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << " to " << format;
        }
    }
}

TEST_F(PixelBufferTest, ConvertCopiesItsOwnFormatAndRefusesOthers) {
    DPixelBufferHolder grey(DPixelBuffer::create(5, 3, kPixelL8));
    ASSERT_TRUE(grey);
    // The fill covers the padding too: 8 * 3 = 24 bytes for 15 pixels, so the comparison of 24
    // bytes below also checks that whole rows are copied.
    for (int i = 0; i < grey->stride * 3; ++i) grey->data[i] = uint8_t(i);
    DPixelBufferHolder same(DPixelBuffer::convert(grey.get(), kPixelL8));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->stride, 8);
    EXPECT_NE(same->data, grey->data);
    EXPECT_EQ(std::memcmp(same->data, grey->data, 24), 0);
    EXPECT_FALSE(DPixelBuffer::convert(grey.get(), 0));
    EXPECT_FALSE(DPixelBuffer::convert(grey.get(), kPixelRGB565)) << "only RGBA8888 converts";

    DPixelBuffer bad;
    // Four RGBA8888 pixels need 16 bytes, which the 24 bytes of grey can hold. A stride of 15 is
    // one byte short of a row.
    bad.wrap(4, 1, kPixelRGBA8888, grey->data, false);
    bad.stride = 15;
    EXPECT_FALSE(DPixelBuffer::copy(&bad)) << "stride below one row";
    // The stride is made good again so that the null data alone is the reason for the next
    // refusal.
    bad.stride = 16;
    bad.data = nullptr;
    EXPECT_FALSE(DPixelBuffer::copy(&bad));
    EXPECT_FALSE(DPixelBuffer::copy(nullptr));
}

// Unlike create, wrap takes rows as tightly packed: three L8 pixels give a stride of 3, not a
// padded one. An unknown format such as 9 gives stride 0, and null data does not stop the stride
// from being worked out.
TEST_F(PixelBufferTest, WrapPacksRowsAndFlipSwapsThem) {
    struct Case {
        uint32_t format;
        int32_t stride;
    } cases[] = {{kPixelRGBA8888, 12}, {kPixelL8, 3}, {kPixelRGB565, 6}, {kPixelLA88, 6}, {9, 0}};
    for (const Case& c : cases) {
        DPixelBuffer b;
        b.wrap(3, 2, c.format, nullptr, false);
        EXPECT_EQ(b.stride, c.stride) << c.format;
    }
    uint8_t rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    DPixelBuffer b;
    b.wrap(2, 3, kPixelL8, rows, false);
    // The flip works in place on the wrapped array: rows 1,2 / 3,4 / 5,6 become 5,6 / 3,4 / 1,2.
    DPixelBuffer::flipRows(&b);
    EXPECT_EQ(rows[0][0], 5);
    EXPECT_EQ(rows[1][1], 4) << "the middle row stays";
    EXPECT_EQ(rows[2][1], 2);
    b.height = 1;
    DPixelBuffer::flipRows(&b);
    EXPECT_EQ(rows[0][0], 5) << "one row: nothing to do";
    b.reset();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.width, 0);
}

}  // namespace
}  // namespace qmt::test
