/*
 * Drives radio buttons and progress bars inside a live view and checks two kinds of result: the
 * text log and what a frame draws. A click reaches a radio button, whose signal goes to the
 * listener and whose event goes up to the group; both write to the same log, so the order of
 * entries is the order of delivery. The group then deselects the siblings, which report through
 * the same two paths. The progress test works from a table of cases and compares the size of the
 * bar's drawable with the quads that reach the screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_progress_bar.h"
#include "engine/ui/widget/ui_radio_button.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {
namespace {

// Elements not named "a" read as "b", so the log is meaningful just for the two button names used
// here.
std::string NameOf(const CZuUIElement* e) { return e->NameHash() == ZuStringHash("a") ? "a" : "b"; }

struct SelectionListener {
    void OnSelected(CZuUIElement* e, bool on) { Log().push_back(NameOf(e) + (on ? " on" : " off")); }
};

// A group that deselects the other radio buttons when one reports itself selected.
class RadioGroup : public CZuUIElement {
public:
    // Radio events end here, because true is returned without passing them to the base class;
    // other events take the base class's path.
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() != kZuUIEventRadioButton) return CZuUIElement::HandleEvent(e);
        auto* radio = static_cast<CZuUIEventRadioButton*>(e);
        Log().push_back("event " + NameOf(radio->GetElement()) + (radio->value ? " on" : " off"));
        // SetSelected(false) on a sibling sends another radio event back into this handler while
        // the loop is still running. Its value is false, so the nested call logs and returns
        // without starting a loop of its own.
        if (radio->value)
            for (CZuUIElement* c : Children())
                if (auto* r = dynamic_cast<CZuUIRadioButton*>(c); r && c != radio->GetElement()) r->SetSelected(false);
        return true;
    }
};

class RadioProgress : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<SelectionListener, CZuUIElement*, bool>(&listener_, &SelectionListener::OnSelected, "onSelected"));
    }
    // The slot gets the address of this member, so the listener has to live as long as signals can
    // be sent through the view.
    SelectionListener listener_;
};

constexpr CZuColour kBar{0, 200, 0, 255};

TEST_F(RadioProgress, RadioButtonsSelectThemselvesAndTheGroupDeselectsTheRest) {
    auto* group = Place(view_->GetRoot(), new RadioGroup(), CZuUIRect(0, 0, 200, 100), "group");
    CZuUIRadioButton* r[2];
    for (int i = 0; i < 2; ++i) {
        // Button i starts at x = 10 + 60 * i: "a" covers 10 to 50 and "b" 70 to 110, so the clicks
        // at x 20 and 80 land on "a" and "b".
        r[i] = Place(group, new CZuUIRadioButton(), CZuUIRect(10 + 60 * i, 10, 40, 20), i == 0 ? "a" : "b");
        r[i]->Properties().SetProperty("buttonUp", Look(kUp));
        r[i]->AddSignalHandler("OnRadioButtonSelected", "onSelected", "listener", false);
    }
    view_->Reactivate();
    ClickAt({20, 15});
    EXPECT_EQ(Log(), (std::vector<std::string>{"a on", "event a on"}));
    EXPECT_TRUE(r[0]->IsSelected());

    Log().clear();
    ClickAt({20, 15});
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "clicking the selected one emits nothing";

    Log().clear();
    ClickAt({80, 15});
    // The "off" entries come last because "a" is deselected from within the group's handling of
    // b's event, after b's own signal has gone out.
    EXPECT_EQ(Log(), (std::vector<std::string>{"b on", "event b on", "a off", "event a off"}));
    EXPECT_FALSE(r[0]->IsSelected());
    EXPECT_TRUE(r[1]->IsSelected());
}

TEST_F(RadioProgress, ASelectedRadioButtonShowsItsSelectedLookModulatedWhenDisabled) {
    auto* r = Place(view_->GetRoot(), new CZuUIRadioButton(), CZuUIRect(0, 0, 40, 20));
    r->Properties().SetProperty("buttonUp", Look(kUp));
    r->Properties().SetProperty("buttonSelected", Look(kSelected));
    view_->Reactivate();
    // Takes the first colour of each draw in a frame. The one-entry lists expected below therefore
    // also show that the selected look replaces the up look instead of being drawn over it.
    auto colours = [this] {
        std::vector<CZuColour> out;
        for (const Draw& d : FrameDraws()) out.push_back(d.colours.at(0));
        return out;
    };
    EXPECT_EQ(colours(), (std::vector<CZuColour>{kUp}));
    r->SetSelected(true);
    EXPECT_EQ(colours(), (std::vector<CZuColour>{kSelected}));
    r->SetEnabled(false);
    EXPECT_EQ(colours(), (std::vector<CZuColour>{CZuColour::Modulate({255, 255, 255, 64}, kSelected)}));
    // Never deselects itself: its own button event keeps it selected.
    CZuUIEventButton own(r);
    EXPECT_TRUE(r->HandleEvent(&own));
    EXPECT_TRUE(r->IsSelected());
}

TEST_F(RadioProgress, ProgressScalesOrCropsTheBar) {
    // The element is 88 x 20 with a margin of 4 and 5 on each side, which leaves 80 x 10 for the
    // bar. A progress of 2048 is half: scaled, the drawable shrinks to 40 and ends at 4 + 40 = 44;
    // cropped, it stays 80 wide and is cut off at 44.
    struct Case {
        const char* name;
        int32_t progress;
        bool scale;
        int32_t barWidth;   // the bar drawable's width
        bool barDrawn;
        int32_t drawnRight;  // right edge of what reaches the screen, in pixels
    } cases[] = {
        {"half, scaled", 2048, true, 40, true, 44},
        {"half, cropped", 2048, false, 80, true, 44},
        {"none, scaled", 0, true, 0, false, 0},
        {"none, cropped", 0, false, 80, false, 0},
    };
    for (const Case& c : cases) {
        // The previous case's bar has to go first, or its quads would be counted in this case's
        // frame.
        view_->DestroyElements();
        auto* bar = Place(view_->GetRoot(), new CZuUIProgressBar(), CZuUIRect(0, 0, 88, 20));
        // The bar's look is the element's own set.
        bar->Properties().SetProperty("texture", CZuPropertyPtr<CZuTexture>{texture_.get(), 0});
        bar->Properties().SetProperty("imageColour", kBar);
        bar->Properties().SetProperty("background", Look(kBack));
        bar->Properties().SetProperty("margin", CZuSVec2{4, 5});
        bar->Properties().SetProperty("progress", ZuPropFixed{c.progress});
        bar->Properties().SetProperty("scaleDontCrop", c.scale);
        view_->Reactivate();
        ASSERT_NE(bar->barDrawable, nullptr) << c.name;
        EXPECT_EQ(bar->barDrawable->GetSize(), (CZuVec2{c.barWidth, 10})) << c.name;
        EXPECT_EQ(bar->barDrawable->GetPos(), (CZuVec2{4, 5})) << c.name;
        std::vector<Quad> quads = FrameQuads();
        // At zero progress the background is the sole quad, even when cropping leaves the drawable
        // at its full width of 80.
        ASSERT_EQ(quads.size(), c.barDrawn ? 2u : 1u) << c.name;
        EXPECT_EQ(quads[0].colour, kBack) << c.name;
        if (!c.barDrawn) continue;
        EXPECT_EQ(quads[1].colour, kBar) << c.name;
        EXPECT_EQ(quads[1].box.x + quads[1].box.w, c.drawnRight) << c.name;
    }
}

}  // namespace
}  // namespace zu::test
