// Widget drawing: the order of skins, label and children, the clips around them, culling
// and the screen-top layer, on the recording graphics.
#include "tests/sdk/guilib/guilib_fixture.h"
#include "tests/sdk/guilib/text_support.h"

namespace qmt::test {
namespace {

using namespace gl::GUISkinPart;

// A skin of a fixed size that notes its fills and paints in the graphics' own log, so that
// they interleave with the clip calls.
class PaintNoteSkin final : public gl::GUIAnimation {
public:
    PaintNoteSkin(std::string name, int32_t w, int32_t h, gl::GUIRect text = {})
        : name_(std::move(name)), w_(w), h_(h), text_(text) {}
    int32_t getWidth() const override { return w_; }
    int32_t getHeight() const override { return h_; }
    gl::GUIRect getTextRect() const override { return text_; }
    void fill(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t w, int32_t h) override {
        // The cast is unchecked: this skin may only be drawn on a RecordingGraphics, which is what
        // Paint hands to the widget. A fill is logged with its rectangle, a paint with "at" and
        // its position, so the expected lists tell the two apart.
        static_cast<RecordingGraphics&>(*g).log.push_back(name_ + " " + RecordingGraphics::Rect(x, y, w, h));
    }
    void paint(const DGraphicsPtr& g, int32_t x, int32_t y) override {
        static_cast<RecordingGraphics&>(*g).log.push_back(name_ + " at " + std::to_string(x) + "," + std::to_string(y));
    }

private:
    std::string name_;
    int32_t w_, h_;
    gl::GUIRect text_;
};

class WidgetPaintTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The font writes into the same log as the skins and the clips, so a drawn label appears
        // in its place among them. g_ is created with the fixture and already exists here.
        engine_->setDefaultFont(gamelib::DImageFontPtr(new FixedFont(10, 10, 12, &g_->log)));
    }
    static void Skin(const GUIWidgetPtr& w, int32_t part, const char* name, int32_t width, int32_t height,
                     gl::GUIRect text = {}) {
        // The offsets are zero, so logged positions come from the layout alone. Callers finish
        // with refreshSkins once the parts are set.
        w->setSkin(part, gl::GUIAnimationPtr(new PaintNoteSkin(name, width, height, text)), 0, 0);
    }
    // A 100 x 60 widget at (10, 20) with its content inset by 5, a full frame of 4-pixel
    // bars and 6-pixel corners, both backgrounds and the label "L".
    GUIWidgetPtr Framed() {
        GUIWidgetPtr w = Make(1, 10, 20, 100, 60);
        w->setContentRect(5, 5, 90, 50, false);
        Skin(w, GUI_ANIM_WINDOWBACKGROUND, "window", 1, 1);
        Skin(w, GUI_ANIM_BACKGROUND, "back", 1, 1);
        for (int32_t part : {GUI_ANIM_BAR_L, GUI_ANIM_BAR_R, GUI_ANIM_BAR_T, GUI_ANIM_BAR_B})
            Skin(w, part, ("bar" + std::to_string(part)).c_str(), 4, 4);
        for (int32_t part : {GUI_ANIM_CORNER_LT, GUI_ANIM_CORNER_RT, GUI_ANIM_CORNER_LB, GUI_ANIM_CORNER_RB})
            Skin(w, part, ("corner" + std::to_string(part)).c_str(), 6, 6);
        w->refreshSkins();
        w->setLabelText(Str("L"));
        return w;
    }
    // Returns a copy of the log, so a test can clear it and paint again without losing the first
    // result.
    std::vector<std::string> Paint(const GUIWidgetPtr& w) {
        g_->log.clear();
        w->paint(DGraphicsPtr(g_), 0, 0, 0, 0);
        return g_->log;
    }
    lang::DPtr<RecordingGraphics> g_{new RecordingGraphics};
};

TEST_F(WidgetPaintTest, ThePartsComeInOrderUnderTheirClips) {
    GUIWidgetPtr w = Framed();
    GUIWidgetPtr under = w->addChild(Make(2, 0, 0, 10, 10));
    GUIWidgetPtr over = w->addChild(Make(3, 0, 0, 10, 10));
    // Both children are at (0, 0), yet they end up in different places: under starts at the
    // content origin (15, 25), over at the widget's own corner (10, 20), after the frame and
    // outside the content's clip.
    over->setLayer(gl::GUILayer::GUI_LAYER_OVER_BORDER);
    Skin(under, GUI_ANIM_BACKGROUND, "under", 1, 1);
    Skin(over, GUI_ANIM_BACKGROUND, "over", 1, 1);
    under->refreshSkins();
    over->refreshSkins();
    // The window background fills what the 4-pixel bars leave: 10 + 4 = 14, 20 + 4 = 24, 100 - 8 =
    // 92 and 60 - 8 = 52. The bars run between the 6-pixel corners, 60 - 12 = 48 high and 100 - 12
    // = 88 wide. The far corners start at 110 - 6 = 104 and 80 - 6 = 74. The full clip is back
    // before the first bar, or the frame would be cut to the content.
    EXPECT_EQ(Paint(w), (std::vector<std::string>{
                            "window 14,24 92x52",
                            "clipRect 15,25 90x50",
                            "back 15,25 90x50",
                            "clipRect 15,25 90x50",
                            "L@15,25",
                            "setClip 15,25 90x50",
                            "clipRect 15,25 10x10",
                            "under 15,25 10x10",
                            "setClip 15,25 90x50",
                            "setClip 0,0 640x480",
                            "bar6 10,26 4x48",
                            "bar7 106,26 4x48",
                            "bar4 16,20 88x4",
                            "bar5 16,76 88x4",
                            "corner0 at 10,20",
                            "corner1 at 104,20",
                            "corner2 at 10,74",
                            "corner3 at 104,74",
                            "clipRect 10,20 10x10",
                            "over 10,20 10x10",
                            "setClip 0,0 640x480",
                        }));
}

TEST_F(WidgetPaintTest, AnEmptyContentHidesWhatItClipsButNotTheFrame) {
    GUIWidgetPtr w = Framed();
    w->setContentRect(5, 5, 0, 50, false);
    const std::vector<std::string> log = Paint(w);
    for (const std::string& s : log) {
        // Searching backwards from position 0 matches a prefix only, so a name further along an
        // entry does not count.
        EXPECT_EQ(s.rfind("back", 0), std::string::npos) << s;
        EXPECT_EQ(s.rfind("L@", 0), std::string::npos) << s;
    }
    // The last corner closes the log at its usual place, so the frame was drawn to its end.
    EXPECT_EQ(log.back(), "corner3 at 104,74");
}

TEST_F(WidgetPaintTest, OffScreenWidgetsDrawOnlyWithAPendingState) {
    GUIWidgetPtr w = Framed();
    // 300 is past the screen's width of 240 but inside the graphics' 640-pixel clip, so it is the
    // screen that decides the culling.
    w->setBounds(300, 20, 100, 60);
    EXPECT_TRUE(Paint(w).empty());
    // A pending state that differs from the current one is enough to bring the drawing back,
    // though the widget is still off the screen.
    w->pendingState |= gl::GUIStateFlags::GUI_STATE_FOCUSED;
    EXPECT_FALSE(Paint(w).empty()) << "a transition must run to its end";
}

TEST_F(WidgetPaintTest, CornersAloneLeaveTheWholeRectangleToTheWindowBackground) {
    GUIWidgetPtr w = Make(1, 0, 0, 50, 40);
    Skin(w, GUI_ANIM_WINDOWBACKGROUND, "window", 1, 1);
    Skin(w, GUI_ANIM_CORNER_LT, "corner", 6, 6);
    w->refreshSkins();
    // The inset comes from the bars, not the corners: without bars the fill covers all 50 x 40,
    // under the 6-pixel corner too.
    EXPECT_EQ(Paint(w).front(), "window 0,0 50x40");
}

TEST_F(WidgetPaintTest, AnOverFrameLabelIsClippedOnlyToTheBackgroundsTextArea) {
    GUIWidgetPtr w = Make(1, 0, 0, 100, 60);
    w->setContentRect(10, 10, 20, 20, false);
    // The text area is relative to the content origin (10, 10): its -5 and 2 become 5 and 12 on
    // the screen, left of the content and wider than its 20 pixels.
    Skin(w, GUI_ANIM_BACKGROUND, "back", 1, 1, {-5, 2, 80, 14});
    Skin(w, GUI_ANIM_CORNER_RB, "corner", 6, 6);
    w->refreshSkins();
    w->setLabelText(Str("L"));
    w->setLabelLayer(1);
    const std::vector<std::string> log = Paint(w);
    ASSERT_GE(log.size(), 3u);
    // The label follows the frame's corner, and its clip is the text area's 80 x 14, not the
    // content. The full clip is restored last.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"corner at 94,54", "clipRect 5,12 80x14", "L@5,12", "setClip 0,0 640x480"}));
}

TEST_F(WidgetPaintTest, ScreenTopChildrenArePaintedOnlyByTheirWindow) {
    GUIWidgetPtr window = Make(1, 0, 0, 200, 200);
    GUIWidgetPtr nested = window->addChild(Make(2, 10, 10, 50, 50));
    GUIWidgetPtr top = window->addChild(Make(3, 5, 5, 10, 10));
    GUIWidgetPtr deep = nested->addChild(Make(4, 5, 5, 10, 10));
    top->setLayer(gl::GUILayer::GUI_LAYER_SCREEN_TOP);
    deep->setLayer(gl::GUILayer::GUI_LAYER_SCREEN_TOP);
    Skin(top, GUI_ANIM_BACKGROUND, "top", 1, 1);
    Skin(deep, GUI_ANIM_BACKGROUND, "deep", 1, 1);
    top->refreshSkins();
    deep->refreshSkins();
    std::vector<std::string> log = Paint(window);
    g_->log.clear();
    // The screen-top layer has a pass of its own. Both passes are joined below, so a child drawn
    // in each would be counted twice.
    window->paintScreenTop(DGraphicsPtr(g_), 0, 0, 0, 0);
    log.insert(log.end(), g_->log.begin(), g_->log.end());
    int tops = 0;
    for (const std::string& s : log) {
        tops += s.rfind("top ", 0) == 0;
        // deep belongs to nested, not to the window, and appears in neither pass.
        EXPECT_EQ(s.rfind("deep", 0), std::string::npos) << s;
    }
    // Exactly one entry: zero would mean that the layer was lost, two that the normal pass draws
    // it as well.
    EXPECT_EQ(tops, 1);
}

}  // namespace
}  // namespace qmt::test
