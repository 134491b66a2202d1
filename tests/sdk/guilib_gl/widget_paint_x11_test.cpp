// Widget drawing read back from Mesa's software renderer under a private Xvfb: a frame of
// nine colour skins around a content background, and a label in an image font from the
// image-set writer, in two runs of one process. The drawing order and clips are checked on
// the recording graphics in sdk_guilib_tests; this shows that the pixels land where they
// say. Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_widget.h"
#include "tests/framework/gles/render_pixel.h"
#include "tests/sdk/gamelib/gamelib_support.h"
#include "tests/sdk/guilib/gui_display.h"

namespace qmt::test {
namespace {

namespace gl = qmt::guilib;
using namespace microedition::lcdui;
using namespace gl::GUISkinPart;
using k7q::test::Rgba;

constexpr uint32_t kRedArgb = 0xFFFF0000u, kGreenArgb = 0xFF00FF00u, kBlueArgb = 0xFF0000FFu,
                   kGreyArgb = 0xFF808080u;
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kGrey{128, 128, 128, 255},
               kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// A colour skin of a fixed size: bars and corners take their thickness from it.
class SizedColourSkin final : public gl::GUIAnimation {
public:
    SizedColourSkin(uint32_t argb, int32_t w, int32_t h) : GUIAnimation(int32_t(argb), int32_t(argb)) {
        areaWidth = w;
        areaHeight = h;
    }
    int32_t getWidth() const override { return areaWidth; }
    int32_t getHeight() const override { return areaHeight; }
};

// One white 8 x 12 glyph for "A".
constexpr const char* kFont = "atlas 8 12\nregion 0 0 8 12 FFFFFFFF\nanimation A\nframe 1\nlayer 0\nfont glyphs 7\n";

// Run twice: the second run's GUI engine starts where the first run's heap has gone, which
// the framework's statics must not outlive.
class WidgetPaintX11 : public zu::test::GlLayerX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = 2\n");
        if (IsSkipped() || HasFatalFailure()) return;
        render_.Start(200, 100);
        DImageFactoryGLES::install();
        locator_ = new MapLocator;
        qmt::gamelib::imageResourceLocator() = io::DResourceLocatorPtr(locator_.raw());
        display_ = new DDisplay(0, 0);
        display_->setCurrent(DDisplayablePtr(new GuiCanvas(200, 100)));
        midlet_ = new GuiMidlet();
        engine_ = gl::GUIEngine::getInstance();
    }
    void TearDown() override {
        if (!IsSkipped() && render_.r) {
            engine_ = nullptr;
            gl::GUIEngine::shutdown();
            microedition::midlet::DMIDlet::releaseCurrent();
            midlet_ = nullptr;
            display_->setCurrent(nullptr);
            display_ = nullptr;
            qmt::gamelib::imageResourceLocator() = nullptr;
            locator_ = nullptr;
            DImage::clearFactory();
            render_.Stop();
        }
        GlLayerX11::TearDown();
    }
    void InstallFont() {
        imageset::ImageSet set;
        std::string error;
        ASSERT_TRUE(imageset::Compile(kFont, &set, &error)) << error;
        const imageset::Bytes bin = imageset::EncodeBin(set);
        locator_->files["font.bin"] = std::string(bin.begin(), bin.end());
        locator_->files["font.txt"] = imageset::NameTable(set);
        const imageset::Bytes png = imageset::EncodePng(imageset::AtlasPixels(set), set.atlasWidth, set.atlasHeight);
        locator_->files["font.png"] = std::string(png.begin(), png.end());
        gamelib::ImageFontPtr font(new gamelib::ImageFont);
        font->load(Str("font"));
        engine_->setDefaultFont(gamelib::DImageFontPtr(font.raw()));
    }
    static void Skin(const gl::GUIWidgetPtr& w, int32_t part, uint32_t argb, int32_t width, int32_t height) {
        w->setSkin(part, gl::GUIAnimationPtr(new SizedColourSkin(argb, width, height)), 0, 0);
    }

    ScreenRender render_;
    lang::DPtr<MapLocator> locator_;
    lang::DPtr<DDisplay> display_;
    lang::DPtr<GuiMidlet> midlet_;
    gl::GUIEnginePtr engine_;
};

// A 120 x 60 widget at (20, 10): 4-pixel green bars, 6 x 6 red corners, a blue window
// background inside the bars, a grey background in the content rectangle (30, 20, 100, 40)
// and the label "A" at the content's top left.
TEST_P(WidgetPaintX11, AColourFrameAndAnImageFontLabelLandOnTheirPixels) {
    if (IsSkipped() || HasFatalFailure()) return;
    InstallFont();
    ASSERT_FALSE(HasFatalFailure());
    gl::GUIWidgetPtr w(new gl::GUIWidget(1));
    w->setBounds(20, 10, 120, 60);
    w->setContentRect(10, 10, 100, 40, false);
    for (int32_t part : {GUI_ANIM_BAR_L, GUI_ANIM_BAR_R, GUI_ANIM_BAR_T, GUI_ANIM_BAR_B}) Skin(w, part, kGreenArgb, 4, 4);
    for (int32_t part : {GUI_ANIM_CORNER_LT, GUI_ANIM_CORNER_RT, GUI_ANIM_CORNER_LB, GUI_ANIM_CORNER_RB})
        Skin(w, part, kRedArgb, 6, 6);
    Skin(w, GUI_ANIM_WINDOWBACKGROUND, kBlueArgb, 1, 1);
    Skin(w, GUI_ANIM_BACKGROUND, kGreyArgb, 1, 1);
    w->refreshSkins();
    w->setLabelText(Str("A"));
    w->paint(DGraphicsPtr(render_.g.raw()), 0, 0, 200, 100);
    const struct {
        const char* where;
        int x, y;
        Rgba colour;
    } kPixels[] = {
        {"top-left corner", 21, 11, kRed},          {"bottom-right corner", 138, 68, kRed},
        {"corner over the bar's end", 25, 12, kRed}, {"top bar", 80, 11, kGreen},
        {"left bar", 21, 40, kGreen},               {"right bar", 138, 40, kGreen},
        {"bottom bar", 80, 68, kGreen},             {"window background", 26, 40, kBlue},
        {"window background below", 80, 62, kBlue}, {"content background", 100, 50, kGrey},
        {"label glyph", 34, 26, kWhite},            {"right of the glyph", 45, 26, kGrey},
        {"outside the widget", 10, 5, kBlack},      {"outside, right", 150, 40, kBlack},
    };
    for (const auto& p : kPixels) EXPECT_EQ(render_.Pixel(p.x, p.y), p.colour) << p.where;
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Runs, WidgetPaintX11, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return "Run" + std::to_string(info.param); });

}  // namespace
}  // namespace qmt::test
