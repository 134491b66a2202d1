// The proceed-button screen base: which buttons are made and how they look and bind, the
// small-layout tap, the design-size hit area and the delegates that go with the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/base_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "tests/engine/ui/widget/widget_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Counts calls instead of acting, so a test can tell the two ways forward apart: a press on the
// screen itself ends in proceed(), while a button's event ends in nextPage() through a delegate.
class ProceedScreen : public BaseController {
public:
    void proceed() override { ++proceeds; }
    void nextPage(CZuUIElement*) { ++pages; }
    int proceeds = 0, pages = 0;
};

class BaseScreen : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        initColours();
        reader_ = new ProceedScreen();
        view_->AddElement(reader_);
    }
    void TearDown() override {
        // Only the pointer is dropped, with no delete here: the screen was handed to the view in
        // SetUp. It is cleared before the base TearDown so that it cannot dangle once the view
        // goes.
        reader_ = nullptr;
        WidgetView::TearDown();
    }
    ProceedScreen* reader_ = nullptr;
};

// No proceedEventName is set here, so both helpers for the primary button return null, record
// nothing and add no child. createProceedButton makes no such demand: given null it still builds a
// button, without signals, and puts it on the screen because addButtonsToController is on. It does
// not become the primary button.
TEST_F(BaseScreen, APrimaryButtonNeedsAnEventName) {
    reader_->addButtonsToController = true;
    EXPECT_EQ(reader_->addProceedButton(0, true), nullptr);
    EXPECT_EQ(reader_->addEnabledProceedButton(0), nullptr);
    EXPECT_EQ(reader_->primaryProceedButton, nullptr);
    EXPECT_EQ(reader_->GetNumChildren(), 0u);
    CZuUIButton* other = reader_->createProceedButton(0, true, BaseController::kSmallProceedTexture, nullptr, false);
    ASSERT_NE(other, nullptr) << "a button that raises nothing is made all the same";
    EXPECT_EQ(reader_->primaryProceedButton, nullptr);
    EXPECT_EQ(other->GetParent(), reader_);
    EXPECT_EQ(other->GetNumSignals(), 0u);
}

TEST_F(BaseScreen, TheProceedButtonsLookAndPlace) {
    // Each case picks the look by layout and the parent by flags. The expected parent is the
    // screen when toController is set, else the container when there is one, else none. No case
    // sets both flags, so their precedence is not pinned here.
    struct Case {
        bool large;
        bool toController;
        bool container;
        const char* texture;
    } cases[] = {
        {true, true, false, BaseController::kLargeProceedTexture},
        {false, false, true, BaseController::kSmallProceedTexture},
        {true, false, false, BaseController::kLargeProceedTexture},
    };
    for (const Case& c : cases) {
        // A new screen for each case keeps the primary button and the flags of one case from
        // reaching the next.
        ProceedScreen* r = new ProceedScreen();
        view_->AddElement(r);
        CZuUIElement* box = new CZuUIElement();
        r->AddChild(box);
        r->largeLayout = c.large;
        r->addButtonsToController = c.toController;
        if (c.container) r->proceedContainer = box;
        // The name must be set before the button is asked for, since without it addProceedButton
        // returns null.
        r->proceedEventName = "nextPage";
        CZuUIButton* b = r->addProceedButton(7, false);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(r->primaryProceedButton, b);
        EXPECT_STREQ(CZuUILabel::GetCaption(b), "Proceed");
        CZuColour text{}, down{};
        CZuUILabel::GetTextColour(b, &text);
        EXPECT_EQ(text, colourText);
        EXPECT_TRUE(b->GetProperty("downCaptionColour", &down, false));
        EXPECT_EQ(down, (CZuColour{255, 255, 255, 255}));
        // The second argument of addProceedButton was false, which leaves the button disabled. Its
        // caption, colours and style are set all the same.
        EXPECT_FALSE(b->IsEnabled());
        EXPECT_TRUE(b->GetBoolFlag(CZuUIElement::kSizeToContent));
        CZuPropertySet* up = b->GetInlineStyle("buttonUp");
        ASSERT_NE(up, nullptr);
        CZuPropertyPtr<CZuTexture> texture{};
        EXPECT_TRUE(up->GetProperty("texture", &texture, true, false));
        EXPECT_EQ(texture.object, static_cast<CZuManaged*>(CTextureCache::instance().find(c.texture))) << c.texture;
        // Guards the comparison above: if the cache had no such texture and the style held none,
        // two nulls would compare equal.
        EXPECT_NE(texture.object, nullptr);
        CZuUIElement* parent = c.toController ? static_cast<CZuUIElement*>(r) : c.container ? box : nullptr;
        EXPECT_EQ(b->GetParent(), parent);
        // With neither flag set the button has no parent to delete it, so the test does, although
        // primaryProceedButton of that screen goes on pointing at it. Nothing may use the screen's
        // button after this.
        if (!parent) delete b;
    }
}

TEST_F(BaseScreen, ThePrimaryButtonRaisesTheScreensEvent) {
    reader_->proceedEventName = "nextPage";
    reader_->addButtonsToController = true;
    // The slot's own name, the last argument, has to match proceedEventName: that is how the
    // button's event finds nextPage().
    view_->AddDelegate("ProceedScreen", "reader", new CZuUISlot1<ProceedScreen, CZuUIElement*>(reader_, &ProceedScreen::nextPage, "nextPage"));
    CZuUIButton* b = reader_->addProceedButton(0, true);
    ASSERT_NE(b, nullptr);
    // Comes after both the delegate and the button exist, so that both are there when the view
    // activates again. The press and release that follow must then count exactly one page.
    view_->Reactivate();
    b->SetPressed(true);
    b->SetPressed(false);
    EXPECT_EQ(reader_->pages, 1);
}

// A press anywhere proceeds only when the layout is small. HandleClick returns false in all four
// cases, even when it has called proceed(), so the click still travels on to other elements.
TEST_F(BaseScreen, OnlyASmallLayoutProceedsOnAPressAnywhere) {
    struct Case {
        bool large;
        bool pressed;
        int proceeds;
    } cases[] = {{false, true, 1}, {false, false, 0}, {true, true, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        // All cases share one screen, so the count has to start from zero each time.
        reader_->proceeds = 0;
        reader_->largeLayout = c.large;
        CZuUIEventClick click(0, c.pressed, {5, 5});
        EXPECT_FALSE(reader_->HandleClick(&click)) << "the click goes on";
        EXPECT_EQ(reader_->proceeds, c.proceeds) << c.large << c.pressed;
    }
    // A fresh screen is asked because the loop has overwritten largeLayout on the shared one. Its
    // initial value comes from isLargeLayout().
    EXPECT_EQ(ProceedScreen().largeLayout, isLargeLayout());
}

// The area includes both of its far edges: (w, h) is inside, while one unit past either edge, or
// -1 on either axis, is outside. No size is set on the screen here, so the bounds come from
// ScreenMetrics.
TEST_F(BaseScreen, TheHitAreaIsTheDesignSize) {
    const auto [w, h] = ScreenMetrics::instance().designSize();
    const struct {
        CZuVec2 at;
        bool in;
    } cases[] = {{{0, 0}, true}, {{w, h}, true}, {{w / 2, h / 2}, true}, {{-1, 0}, false},
                 {{0, -1}, false}, {{w + 1, 0}, false}, {{0, h + 1}, false}};
    for (const auto& c : cases) EXPECT_EQ(reader_->ContainsPoint(c.at), c.in) << c.at.x << "," << c.at.y;
}

TEST_F(BaseScreen, AGoneScreenTakesItsDelegatesWithIt) {
    ProceedScreen* r = new ProceedScreen();
    // This screen is never added to the view. Only the slot refers to it, so the delegate can
    // disappear solely through the screen's own destruction.
    view_->AddDelegate("ProceedScreen", "gone", new CZuUISlot1<ProceedScreen, CZuUIElement*>(r, &ProceedScreen::nextPage, "turnPage"));
    // Delegates are looked up by the hash of the slot's name, "turnPage", not by the name "gone"
    // given to AddDelegate.
    const uint32_t handler = ZuStringHash("turnPage");
    // Shows that the lookup works before the delete. Without it, the null expected at the end
    // would also pass for a delegate that was never found.
    ASSERT_NE(view_->FindDelegate(view_->GetRoot(), false, 0, handler), nullptr);
    delete r;
    EXPECT_EQ(view_->FindDelegate(view_->GetRoot(), false, 0, handler), nullptr);
}

}  // namespace
}  // namespace zu::test
