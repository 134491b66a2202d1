/*
 * Builds tab bars from lists of styles and checks their layout, selection, focus and reports. A
 * click goes to one of the bar's radio buttons; the bar then deselects the old tab, sends its own
 * signal and finally its event to the parent. Listener and parent write to one shared log, so a
 * single comparison covers both the content and the order of these reports. The log is cleared
 * between steps, since an entry left over from one step would show up in the next comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_radio_button.h"
#include "engine/ui/widget/ui_tab_bar.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {
namespace {

struct TabListener {
    void OnSelected(CZuUIElement*, int16_t index) { Log().push_back("signal " + std::to_string(index)); }
};

// Records the tab-bar events that reach the bar's parent.
class BarParent : public CZuUIElement {
public:
    // Logs first and then returns the base class's answer, so recording an event does not change
    // how it is handled. Radio events that the bar passes on are logged as well, which shows what
    // it keeps to itself.
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventTabBar)
            Log().push_back("event " + std::to_string(static_cast<CZuUIEventTabBarButton*>(e)->button));
        if (e->GetId() == kZuUIEventRadioButton)
            Log().push_back(static_cast<CZuUIEventRadioButton*>(e)->value ? "radio on" : "radio off");
        return CZuUIElement::HandleEvent(e);
    }
};

class TabBar : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<TabListener, CZuUIElement*, int16_t>(&listener_, &TabListener::OnSelected, "onSelected"));
        parent_ = Place(view_->GetRoot(), new BarParent(), CZuUIRect(0, 0, 320, 240));
    }
    // A bar of count 40 x 20 tabs at (0, 0, 200, 30), "margin" (10, 0) and "spacing" 4.
    CZuUITabBar* Make(int count, int32_t selection) {
        // Styles, properties and the signal handler are set before the bar is placed and the view
        // reactivated. The layout at the end lets a test read positions straight away.
        auto* bar = new CZuUITabBar();
        // The number of list entries decides the number of tabs. With a count of 0 the list gets
        // no entry and the bar ends up without buttons.
        for (int i = 0; i < count; ++i) {
            auto* tab = new CZuUIPropertySet();
            tab->SetProperty("buttonUp", Look({200, 0, 0, 255}));
            tab->SetProperty("sizeHint", CZuVec2{40, 20});
            bar->SetStyleListEntry("radioButtonStyles", uint32_t(i), Inline(tab), false);
        }
        bar->Properties().SetProperty("margin", CZuSVec2{10, 0});
        bar->Properties().SetProperty("spacing", int16_t(4));
        bar->Properties().SetProperty("selection", selection);
        bar->AddSignalHandler("OnTabBarSelected", "onSelected", "listener", false);
        // Bars from earlier calls stay under the same parent at the same place, so a test that
        // calls this twice has two overlapping bars.
        Place(parent_, bar, CZuUIRect(0, 0, 200, 30));
        view_->Reactivate();
        view_->Layout();
        return bar;
    }
    // Gives one flag per button in index order, so comparing the whole vector checks the number of
    // buttons too.
    static std::vector<bool> Selected(CZuUITabBar* bar) {
        std::vector<bool> out;
        for (uint32_t i = 0; i < bar->GetNumButtons(); ++i) out.push_back(bar->GetButton(i)->IsSelected());
        return out;
    }
    TabListener listener_;
    BarParent* parent_ = nullptr;
};

TEST_F(TabBar, ButtonsAreNamedStyledAndPlacedBetweenTheMargins) {
    CZuUITabBar* bar = Make(3, 1);
    ASSERT_EQ(bar->GetNumButtons(), 3u);
    EXPECT_EQ(bar->GetNumChildren(), 3u);
    EXPECT_EQ(bar->GetButton(2)->NameHash(), ZuStringHash("^radioButtonStyles[2]"));
    EXPECT_EQ(Selected(bar), (std::vector<bool>{false, true, false}));
    // The outer gap is the margin: a spacer of margin - spacing, then the spacing.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(bar->GetButton(i)->GetPos().x, int32_t(10 + 44 * i)) << i;
    // The width of 40 comes from the size hint, while the height is the bar's 30 and not the
    // hint's 20.
    EXPECT_EQ(bar->GetButton(0)->GetSize(), (CZuVec2{40, 30}));
    EXPECT_NE(bar->GetFocusHandler(), nullptr);
    EXPECT_EQ(bar->GetFocusTarget(), bar->GetButton(1));
}

TEST_F(TabBar, ClicksSelectOneButtonAndSignalOncePerChange) {
    CZuUITabBar* bar = Make(3, 0);
    // The tabs cover x 10 to 50, 54 to 94 and 98 to 138. So 64 hits tab 1, 108 hits tab 2, and 5
    // falls in the margin.
    ClickAt({64, 10});
    // The bar keeps the report of the tab selected and passes on the one deselected.
    EXPECT_EQ(Log(), (std::vector<std::string>{"radio off", "signal 1", "event 1"}));
    EXPECT_EQ(Selected(bar), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(bar->GetSelection(), 1);

    Log().clear();
    ClickAt({64, 10});
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "clicking the selected tab emits nothing";

    Log().clear();
    ClickAt({108, 10});
    EXPECT_EQ(Log(), (std::vector<std::string>{"radio off", "signal 2", "event 2"}));
    EXPECT_EQ(Selected(bar), (std::vector<bool>{false, false, true}));

    Log().clear();
    ClickAt({5, 10});
    EXPECT_EQ(Log(), std::vector<std::string>{}) << "the margin is no tab";

    // From code without notification: the looks follow, nothing is reported.
    bar->Select(0, false);
    // Turning notification off silences the bar's signal and event, but the deselected button
    // still reports itself, and that report still reaches the parent.
    EXPECT_EQ(Log(), std::vector<std::string>{"radio off"});
    EXPECT_EQ(Selected(bar), (std::vector<bool>{true, false, false}));
    Log().clear();
    bar->Select(1, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"radio off", "signal 1", "event 1"}));
}

TEST_F(TabBar, APropertyChangeRebuildsAndKeepsTheFocusedIndex) {
    CZuUITabBar* bar = Make(3, 0);
    // The focus goes to tab 2 while the selection is 0, so the checks below can tell a kept focus
    // from a fall back to the selected tab.
    view_->SetFocus(bar->GetButton(2));
    // Two tabs left: the focus goes to the last one.
    CZuUIStyleList two;
    for (int i = 0; i < 2; ++i) two.Append(Look({0, 0, 200, 255}));
    bar->SetProperty("radioButtonStyles", two);
    ASSERT_EQ(bar->GetNumButtons(), 2u);
    // Index 2 no longer exists after the rebuild, so the focus is limited to the last index, 1.
    EXPECT_EQ(view_->GetFocus(), bar->GetButton(1));
    EXPECT_EQ(bar->GetFocusTarget(), bar->GetButton(1)) << "the focus inside the bar is its target";

    bar->SetProperty("enabled", false);
    // Disabling the bar carries over to its buttons.
    EXPECT_FALSE(bar->GetButton(0)->IsEnabled());
    // Up and down are left to the parents.
    CZuUIEventKey up(204, false);
    EXPECT_FALSE(bar->HandleKey(&up));
}

TEST_F(TabBar, WithoutSelectionTheFirstTabIsTheFocusTarget) {
    // A selection of -1 means no tab is selected; the first button then stands in as focus target.
    CZuUITabBar* bar = Make(2, -1);
    EXPECT_EQ(Selected(bar), (std::vector<bool>{false, false}));
    EXPECT_EQ(bar->GetFocusTarget(), bar->GetButton(0));
    CZuUITabBar* empty = Make(0, -1);
    EXPECT_EQ(empty->GetFocusTarget(), nullptr);
}

}  // namespace
}  // namespace zu::test
