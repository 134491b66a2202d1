// The debug text drawn into a software surface held by the test, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/core/gx_print.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

constexpr int32_t kW = 32, kH = 24;

class DebugText : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
        pixels_.assign(size_t(kW) * kH, 0x1111);
        CZuGxContext& c = *g_zuGx;
        c.pixels = pixels_.data();
        c.surfaceWidth = c.screenWidth = kW;
        c.surfaceHeight = c.screenHeight = kH;
        c.surfacePitch = kW * 2;
        c.pixelType = 0x422;
        c.rotation = 0;
    }
    // The picture as text: '.' untouched, '#' white, 'r' red, ' ' black.
    std::string Picture() const {
        std::string out;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                uint16_t p = pixels_[size_t(y) * kW + x];
                out += p == 0x1111 ? '.' : p == 0xffff ? '#' : p == 0xf800 ? 'r' : p == 0 ? ' ' : '?';
            }
            out += '\n';
        }
        return out;
    }
    std::string Rows(int32_t from, int32_t to) const {
        std::string p = Picture();
        return p.substr(size_t(from) * (kW + 1), size_t(to - from) * (kW + 1));
    }
    std::vector<uint16_t> pixels_;
};

TEST_F(DebugText, GlyphsColoursAndBackground) {
    ZuGxPrintString(0, 0, "!`xff0000!`a`1!", false);
    ZuGxPrintDraw();
    EXPECT_EQ(Rows(0, 8),
              "..#.....r...  #     ............\n"
              "..#.....r...  #     ............\n"
              "..#.....r...  #     ............\n"
              "..#.....r...  #     ............\n"
              "..#.....r...  #     ............\n"
              "............        ............\n"
              "..#.....r...  #     ............\n"
              "............        ............\n");
    EXPECT_EQ(g_zuGx->printCount, 0);
}

TEST_F(DebugText, InverseTabNewLineAndTheRightEdge) {
    ZuGxPrintString(0, 0, "`i`a \t!\n!", false);
    ZuGxPrintString(20, 16, "!!!", false);  // the second '!' would pass kW - 7: skipped
    ZuGxPrintString(20, 8, "``!", true);     // a backquote, then '!' wraps to x + 2
    ZuGxPrintDraw();
    std::string p = Picture();
    // Inverse space: a white cell at (0, 0).
    EXPECT_EQ(p.substr(0, 8), "########");
    // The tab moved to x 32, past the edge: nothing there; the new line draws at x 0, y 8.
    EXPECT_EQ(p[size_t(8) * (kW + 1) + 2], ' ');  // inverse: the glyph's bits are black
    EXPECT_EQ(p[size_t(8) * (kW + 1) + 0], '#');
    // "!!!" at y 16: one glyph at x 20 only.
    EXPECT_EQ(p[size_t(16) * (kW + 1) + 22], '#');
    EXPECT_EQ(p.substr(size_t(16) * (kW + 1) + 26, 6), "......");
    // The backquote glyph at (20, 8), the wrapped '!' at (22, 16).
    EXPECT_EQ(p[size_t(8) * (kW + 1) + 21], '#');
    EXPECT_EQ(p[size_t(16 + 6) * (kW + 1) + 24], '#');
}

TEST(DebugTextColour, PixelTypes) {
    EXPECT_EQ(ZuGxPixelFromRgb(0xff8040, 0x422), 0xfc08u);
    EXPECT_EQ(ZuGxPixelFromRgb(0xff8040, 0x421), 0xf84u);
    EXPECT_EQ(ZuGxPixelFromRgb(0xff8040, 0x423), 0x7e08u);
    EXPECT_EQ(ZuGxPixelFromRgb(0xff8040, 0x445), 0xff8040u);
    EXPECT_EQ(ZuGxPixelFromRgb(0xff8040, 0x999), 0u);
}

}  // namespace
}  // namespace zu::test
