/*
 * Checks that the alert dialog builds its label, buttons and padding from its properties, and that
 * a click on one of its buttons becomes the dialog's own signal and event. The signal goes to a
 * listener that the view knows by name, the event to the dialog's parent; both write to the shared
 * log, so their order shows. Properties are set before the dialog joins the tree, except in the
 * rebuild test, which changes them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_alert_dialog.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

struct DialogListener {
    void OnButton(CZuUIElement*, int16_t index) { Log().push_back("signal " + std::to_string(index)); }
};

// Records the alert-dialog events that reach the dialog's parent.
class Parent : public CZuUIElement {
public:
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventAlertDialogButton)
            Log().push_back("event " + std::to_string(static_cast<CZuUIEventAlertDialogButton*>(e)->button));
        // This entry means that nobody below consumed the button's own event.
        if (e->GetId() == kZuUIEventButton) Log().push_back("button event");
        return CZuUIElement::HandleEvent(e);
    }
};

class AlertDialog : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        // The dialog finds this slot by the names "listener" and "onButton", so they must be the
        // ones Make passes to AddSignalHandler.
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<DialogListener, CZuUIElement*, int16_t>(&listener_, &DialogListener::OnButton, "onButton"));
        parent_ = new Parent();
        view_->GetRoot()->AddChild(parent_);
    }
    void TearDown() override {
        // The elements go first, while the view and the controller that UIView::TearDown deletes
        // still exist.
        view_->DestroyElements();
        UIView::TearDown();
    }
    CZuUIAlertDialog* Make(int buttons) {
        auto* d = new CZuUIAlertDialog();
        // The number of styles decides the number of buttons, one for each entry; with 0 only the
        // label is built.
        for (int i = 0; i < buttons; ++i) d->SetStyleListEntry("buttonStyles", uint32_t(i), CZuUIStyle(), false);
        d->AddSignalHandler("OnAlertDialogButtonClick", "onButton", "listener", false);
        parent_->AddChild(d);
        view_->Reactivate();
        return d;
    }
    // Presses and releases the button directly, without the controller's queue, so the result is
    // in the log on return. It hides the fixture's Click, which queues an event.
    static void Click(CZuUIButton* b) {
        b->SetPressed(true);
        b->SetPressed(false);
    }
    DialogListener listener_;
    Parent* parent_ = nullptr;
};

TEST_F(AlertDialog, ButtonClicksBecomeTheDialogsSignalAndEvent) {
    CZuUIAlertDialog* d = Make(2);
    ASSERT_EQ(d->GetNumButtons(), 2u);
    ASSERT_NE(d->GetLabel(), nullptr);
    // The parts are named after the property their style comes from, with the index added for list
    // entries.
    EXPECT_EQ(d->GetLabel()->NameHash(), ZuStringHash("^labelStyle"));
    EXPECT_EQ(d->GetButton(1)->NameHash(), ZuStringHash("^buttonStyles[1]"));
    // The label and the two buttons.
    EXPECT_EQ(d->GetNumChildren(), 3u);
    EXPECT_NE(d->GetFocusHandler(), nullptr);
    Click(d->GetButton(1));
    // The signal comes before the event.
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal 1", "event 1"})) << "the button event is consumed";
    // The click on button 1 does not move the focus target, which is still the first button.
    EXPECT_EQ(d->GetFocusTarget(), d->GetButton(0));
}

TEST_F(AlertDialog, WithoutButtonStylesOnlyTheLabelAndNoSignal) {
    CZuUIAlertDialog* d = Make(0);
    EXPECT_EQ(d->GetNumButtons(), 0u);
    EXPECT_EQ(d->GetNumChildren(), 1u);
    EXPECT_NE(d->GetLabel(), nullptr);
    EXPECT_EQ(d->GetFocusTarget(), nullptr);
    // A button that is not the dialog's own passes through to the parents.
    auto* foreign = new CZuUIButton();
    d->AddChild(foreign);
    Click(foreign);
    EXPECT_EQ(Log(), (std::vector<std::string>{"button event"}));
}

TEST_F(AlertDialog, APropertyChangeRebuildsAndKeepsTheFocusIndex) {
    CZuUIAlertDialog* d = Make(3);
    view_->SetFocus(d->GetButton(2));
    d->SetProperty("spacing", int16_t(3));
    ASSERT_EQ(d->GetNumButtons(), 3u);
    // The rebuild replaces the buttons, so they are fetched again by index; pointers from before
    // must not be used.
    EXPECT_EQ(view_->GetFocus(), d->GetButton(2));
    EXPECT_EQ(d->GetFocusTarget(), d->GetButton(2));
    // Fewer buttons: the focus goes to the last one.
    CZuUIStyleList two;
    two.Append(CZuUIStyle());
    two.Append(CZuUIStyle());
    d->SetProperty("buttonStyles", two);
    ASSERT_EQ(d->GetNumButtons(), 2u);
    // Index 2 no longer exists with two buttons, so it is lowered to 1.
    EXPECT_EQ(view_->GetFocus(), d->GetButton(1));
    // The dialog's own signal survives the rebuild.
    Click(d->GetButton(0));
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal 0", "event 0"}));
}

// The layout also puts its spacing between a spacer and its neighbour, so the spacer only supplies
// the rest of the margin: 10 - 4 = 6. When nothing is left, as with 3 - 4 or 4 - 4, there is no
// spacer at all.
TEST_F(AlertDialog, TheVerticalMarginLessTheSpacingPadsAboveAndBelow) {
    struct {
        CZuSVec2 margin;
        int16_t spacing;
        int32_t pad;  // 0: no spacers
    } cases[] = {{{0, 10}, 4, 6}, {{0, 10}, 0, 10}, {{0, 3}, 4, 0}, {{0, 4}, 4, 0}};
    for (const auto& c : cases) {
        view_->DestroyElements();
        // DestroyElements took the previous parent along, so each case needs a new one.
        parent_ = new Parent();
        view_->GetRoot()->AddChild(parent_);
        auto* d = new CZuUIAlertDialog();
        d->Properties().SetProperty("margin", c.margin);
        d->Properties().SetProperty("spacing", c.spacing);
        d->SetStyleListEntry("buttonStyles", 0, CZuUIStyle(), false);
        parent_->AddChild(d);
        view_->Reactivate();
        auto* layout = dynamic_cast<CZuUILayoutVertical*>(d->GetLayout());
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(layout->GetSizeToSpace());
        EXPECT_EQ(layout->GetSpacing(), c.spacing);
        // Four items are spacer, label, button, spacer; two are the label and the button alone.
        ASSERT_EQ(layout->GetNumItems(), c.pad > 0 ? 4u : 2u) << c.pad;
        if (c.pad == 0) continue;
        for (uint32_t i : {0u, 3u}) {
            auto* spacer = dynamic_cast<CZuUILayoutSpacer*>(layout->GetItem(i)->GetChild());
            ASSERT_NE(spacer, nullptr) << i;
            EXPECT_EQ(spacer->Constraints().sizeMax, (CZuVec2{0, c.pad})) << i;
        }
        EXPECT_TRUE(layout->GetItem(1)->HoldsElement(d->GetLabel()));
    }
}

}  // namespace
}  // namespace zu::test
