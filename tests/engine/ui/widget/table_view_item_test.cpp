/*
 * Puts one table view item under a recording parent and presses it by pointer and by key. A
 * completed press selects the item, which sends its signal to the listener and then its event to
 * the parent, both into one log. The down and selected looks are checked through the colours a
 * frame draws, next to the background. Writing the property directly changes the state without any
 * report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_table_view_item.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {
namespace {

struct ItemListener {
    void OnSelected(CZuUIElement*, bool on) { Log().push_back(on ? "signal on" : "signal off"); }
};

// Records the item events that reach the item's parent.
class ItemParent : public CZuUIElement {
public:
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventTableViewItem)
            Log().push_back(static_cast<CZuUIEventTableViewItem*>(e)->selected ? "event on" : "event off");
        return CZuUIElement::HandleEvent(e);
    }
};

class TableViewItem : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<ItemListener, CZuUIElement*, bool>(&listener_, &ItemListener::OnSelected, "onSelected"));
        auto* parent = Place(view_->GetRoot(), new ItemParent(), CZuUIRect(0, 0, 320, 240));
        // The item covers x 10 to 110 and y 10 to 30: the points (20, 15) and (30, 15) are on it,
        // while (200, 200) is off it but still inside the parent.
        item_ = Place(parent, new CZuUITableViewItem(), CZuUIRect(10, 10, 100, 20));
        item_->Properties().SetProperty("background", Look(kBack));
        item_->Properties().SetProperty("itemDown", Look(kDown));
        item_->Properties().SetProperty("itemSelected", Look(kSelected));
        item_->AddSignalHandler("OnTableViewItemSelected", "onSelected", "listener", false);
        view_->Reactivate();
    }
    ItemListener listener_;
    CZuUITableViewItem* item_ = nullptr;
};

TEST_F(TableViewItem, AReleaseInsideSelectsAndShowsTheSelectedLook) {
    EXPECT_EQ(FrameColours(), std::vector<CZuColour>{kBack});
    Move({20, 15});
    Press(true, {20, 15});
    controller_->Update();
    EXPECT_TRUE(item_->IsDown());
    // The background stays in the frame and the state's look is drawn after it, so the order of
    // the two colours matters.
    EXPECT_EQ(FrameColours(), (std::vector<CZuColour>{kBack, kDown}));
    Press(false, {20, 15});
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal on", "event on"}));
    EXPECT_FALSE(item_->IsDown());
    EXPECT_EQ(FrameColours(), (std::vector<CZuColour>{kBack, kSelected}));
    bool stored = false;
    // A successful read is not enough: the stored value must be true as well, which shows that
    // selecting by pointer also updates the property.
    EXPECT_TRUE(item_->GetPropertyBool("selected", &stored, false) && stored);

    // Selected again: nothing to report.
    Log().clear();
    ClickAt({20, 15});
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(TableViewItem, LeavingAndReenteringWhilePressedFollowsThePointer) {
    Move({20, 15});
    Press(true, {20, 15});
    Move({200, 200});
    controller_->Update();
    EXPECT_FALSE(item_->IsDown()) << "left";
    Move({30, 15});
    controller_->Update();
    // The button was held throughout, so coming back restores the down state without a second
    // press.
    EXPECT_TRUE(item_->IsDown()) << "back on the item: the down look again";
    EXPECT_EQ(FrameColours(), (std::vector<CZuColour>{kBack, kDown}));
    Move({200, 200});
    Press(false, {200, 200});
    controller_->Update();
    EXPECT_FALSE(item_->IsSelected()) << "released off the item";
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

TEST_F(TableViewItem, TheOkKeySelectsAndADisabledItemCannotBePressed) {
    // Both key events are used again below on the disabled item, so the same input is compared in
    // both states.
    CZuUIEventKey press(kZuUIKeyOk, true), release(kZuUIKeyOk, false);
    EXPECT_TRUE(item_->HandleKey(&press));
    EXPECT_TRUE(item_->HandleKey(&release));
    EXPECT_TRUE(item_->IsSelected());

    // The selection from the first half is cleared first; otherwise the later check could not show
    // that the disabled item ignored the key.
    item_->SetSelected(false);
    item_->SetProperty("enabled", false);
    EXPECT_FALSE(item_->IsFocusable());
    item_->HandleKey(&press);
    EXPECT_FALSE(item_->IsDown());
    item_->HandleKey(&release);
    EXPECT_FALSE(item_->IsSelected());
    EXPECT_EQ(FrameColours(), std::vector<CZuColour>{CZuColour::Modulate({255, 255, 255, 64}, kBack)});

    // Another's write of "selected" changes the look without a report.
    Log().clear();
    // The item is still disabled here: that blocks the key press, but not a write to the property.
    item_->SetProperty("selected", true);
    EXPECT_TRUE(item_->IsSelected());
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zu::test
