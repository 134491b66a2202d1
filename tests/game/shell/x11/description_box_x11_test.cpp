// The description box drawn on Mesa under a private Xvfb: its frame and tail go through the
// render-to-texture queue into the box's own surface, the view shows that picture, and the
// pixels read back show the tail outside the frame on the box's side (its tip, the red half
// of the tail picture, furthest out), and no tail for a box without a side.
#include "tests/engine/gx/core/gx_x11_fixture.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/widgets/description_box.h"

namespace zu::test {
namespace {

using wymr::DescriptionBox;

constexpr int kWidth = 480, kHeight = 320;
constexpr uint32_t kTexRed = 0xff0000ff, kTexYellow = 0xffff00ff, kTexBlue = 0x0000ffff, kTexGreen = 0x00ff00ff;

bool IsTailRed(Rgba c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsFillGreen(Rgba c) { return c.g > 200 && c.r < 60 && c.b < 60; }

// A rectangle of pixels that hold a colour, empty when none does.
struct PixelArea {
    int left = kWidth, top = kHeight, right = -1, bottom = -1, count = 0;
    void Add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        ++count;
    }
};

class DescriptionBoxX11 : public GlLayerX11 {
protected:
    void Start() {
        StartLayer("SysGlesVersion = 2\nWinWidth = 480\nWinHeight = 320\nMemSize6 = 0x400000\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
        ZuUIInit();
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
        auto* group = new CZuResGroup();
        group->SetName(wymr::resGroupName());
        ZuResManager()->AddGroup(group);
        // A frame of blue pieces 10 pixels wide, a green fill, and a tail 20 x 16 pointing
        // left: its left (tip) half red, its right half yellow.
        uint32_t blue[100], green[100], tail[20 * 16];
        std::fill(std::begin(blue), std::end(blue), kTexBlue);
        std::fill(std::begin(green), std::end(green), kTexGreen);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) tail[y * 20 + x] = x < 10 ? kTexRed : kTexYellow;
        for (int i = 0; i < DescriptionBox::kPieceCount; ++i) {
            std::unique_ptr<CZuTexture> t = i == DescriptionBox::kAnchor ? GxTestTexture(tail, 20, 16)
                                            : i == DescriptionBox::kCenter ? GxTestTexture(green, 10, 10)
                                                                           : GxTestTexture(blue, 10, 10);
            ASSERT_TRUE(t);
            t->SetName(DescriptionBox::pieceName(80, DescriptionBox::Piece(i)).c_str());
            group->AddRes("CZuTexture", t.release());
        }
    }
    void TearDown() override {
        if (view_) view_->DestroyElements();
        delete controller_;
        delete view_;
        while (ZuUIInitCount() > 0) ZuUITerminate();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    // The box rendered by the queue, moved to the window's corner and shown by the view; the
    // window's pixels from the top left.
    std::vector<Rgba> Show(DescriptionBox* box) {
        view_->AddElement(box);
        while (wymr::CRenderToTexture::instance().hasPending()) wymr::CRenderToTexture::instance().Render();
        box->SetPos({0, 0}, true);
        view_->Reactivate();
        view_->Update(0);  // the layout sizes the picture to its texture
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        view_->Render();
        ZuGxFlush();
        std::vector<Rgba> rows(size_t(kWidth) * kHeight);
        ZuGLReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // The next box's frame starts afresh, as each of the game's frames does.
        ZuGxResetFrame();
        std::vector<Rgba> out(rows.size());
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(rows.begin() + (kHeight - 1 - y) * kWidth, kWidth, out.begin() + y * kWidth);
        return out;
    }
    static PixelArea Where(const std::vector<Rgba>& pixels, bool (*is)(Rgba)) {
        PixelArea a;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (is(pixels[size_t(y) * kWidth + x])) a.Add(x, y);
        return a;
    }
    // Every fourth pixel of the picture as a letter: r red, y yellow, b blue, g green, . other.
    static std::string Map(const std::vector<Rgba>& pixels, int w, int h) {
        std::ostringstream s;
        for (int y = 0; y < h; y += 4) {
            for (int x = 0; x < w; x += 4) {
                const Rgba c = pixels[size_t(y) * kWidth + x];
                s << (IsTailRed(c) ? 'r' : IsFillGreen(c) ? 'g' : c.b > 200 && c.r < 60 ? 'b' : c.r > 200 && c.g > 200 && c.b < 60 ? 'y' : '.');
            }
            s << "\n";
        }
        return s.str();
    }

    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

TEST_F(DescriptionBoxX11, TheTailPointsAwayFromTheBoxOnEachSide) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int side : {0, 1, 2, 3}) {
        auto* box = new DescriptionBox("", 80, 240, 160, side);
        const std::vector<Rgba> pixels = Show(box);
        const int W = box->size.x, H = box->size.y, ox = box->origin.x, oy = box->origin.y;
        const std::string map = Map(pixels, W + 30, H + 30);
        EXPECT_TRUE(IsFillGreen(pixels[size_t(oy + H / 2) * kWidth + ox + W / 2])) << "side " << side << "\n" << map;
        const PixelArea red = Where(pixels, &IsTailRed);
        ASSERT_GT(red.count, 40) << "side " << side << "\n" << map;
        switch (side) {
            case 0:
                EXPECT_LT(red.right, ox) << map;
                EXPECT_NEAR((red.top + red.bottom) / 2, oy + H / 2, 2) << map;
                break;
            case 1:
                EXPECT_GT(red.left, ox + W) << map;
                EXPECT_NEAR((red.top + red.bottom) / 2, oy + H / 2, 2) << map;
                break;
            case 2:
                EXPECT_GT(red.top, oy + H) << map;
                EXPECT_NEAR((red.left + red.right) / 2, ox + W / 2, 2) << map;
                break;
            case 3:
                EXPECT_LT(red.bottom, oy) << map;
                EXPECT_NEAR((red.left + red.right) / 2, ox + W / 2, 2) << map;
                break;
        }
        view_->DestroyElements();
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DescriptionBoxX11, ABoxWithoutASideShowsNoTail) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    auto* box = new DescriptionBox("", 80, 240, 160, -1);
    const std::vector<Rgba> pixels = Show(box);
    const int W = box->size.x, H = box->size.y;
    const std::string map = Map(pixels, W + 4, H + 4);
    EXPECT_EQ(Where(pixels, &IsTailRed).count, 0) << map;
    const PixelArea green = Where(pixels, &IsFillGreen);
    EXPECT_GT(green.count, 0) << map;
    EXPECT_LE(green.right, W) << "the frame stays within its picture\n" << map;
    EXPECT_TRUE(IsFillGreen(pixels[size_t(H / 2) * kWidth + W / 2])) << map;
}

}  // namespace
}  // namespace zu::test
