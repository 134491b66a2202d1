// The ring slider over a layout built here: the value table (clamp, same value), the range
// enabling and disabling the control, the clone names, a body signal reaching only its own
// controller, the bound script variable and the buttons stepping the value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_slider.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/widgets/button_tap.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/engine/ui/widget/widget_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Target for a change callback: the method pointer holder calls hit, and the test reads how often.
struct ChangeCount {
    int calls = 0;
    void hit() { ++calls; }
};

// Builds the layout that controllers clone, plus a holder element in the view to put them in. The
// prototype stays outside the view, so the fixture deletes it itself.
class RingSliders : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        // Registered by class name for the length of one test; TearDown removes it again by the
        // hash of the same name.
        ZuClassFactoryAdd("CButtonTap", &CButtonTap::Create, sizeof(CButtonTap));
        {
            // The bucket scope has to be open while elements are created; it ends with this block,
            // so Make opens one of its own.
            CZuUIElementBucketScope bucket;
            prototype_ = new CZuUIElement();
            auto* body = new CZuUISlider();
            body->SetName("SliderBody");
            // The casts matter: they make the limits 16-bit properties, where a plain literal
            // would pass an int.
            body->SetProperty("sliderMin", int16_t(0));
            body->SetProperty("sliderMax", int16_t(10));
            prototype_->AddChild(body);
            for (const char* name : {"SliderCaption", "SliderMin", "SliderMax"}) {
                auto* l = new CZuUILabel();
                l->SetName(name);
                prototype_->AddChild(l);
            }
            for (const char* name : {"SliderButtonMinus", "SliderButtonPlus"}) {
                auto* b = new CButtonTap();
                b->SetName(name);
                // Gives the buttons a size but no sizeMax, the case that
                // UnboundedPartsCountAtTheirSize relies on.
                b->SetSize({40, 40}, false);
                prototype_->AddChild(b);
            }
            holder_ = new CZuUIElement();
        }
        view_->GetRoot()->AddChild(holder_);
        RingSliderController::setPrototype(prototype_);
    }
    void TearDown() override {
        // Cleared before the delete, so the controller class is not left pointing at a freed
        // prototype.
        RingSliderController::setPrototype(nullptr);
        delete prototype_;
        ZuClassFactoryRemove(ZuStringHash("CButtonTap"));
        WidgetView::TearDown();
    }
    // The new controller attaches itself to the holder, so the caller gets a pointer to use and
    // doesn't have to add it.
    RingSliderController* Make() {
        CZuUIElementBucketScope bucket;
        return new RingSliderController(holder_);
    }
    // A missing label or a null caption reads as empty text; building a std::string from a null
    // pointer would be undefined.
    static std::string Shown(CZuUILabel* l) { return l && l->GetCaption() ? l->GetCaption() : ""; }
    CZuUIElement* prototype_ = nullptr;
    CZuUIElement* holder_ = nullptr;
};

TEST_F(RingSliders, BuildsOverANamedCloneWithItsParts) {
    RingSliderController* first = Make();
    RingSliderController* second = Make();
    ASSERT_NE(first->body, nullptr);
    ASSERT_NE(first->minusButton, nullptr);
    ASSERT_NE(first->plusButton, nullptr);
    ASSERT_NE(first->valueLabel, nullptr);
    EXPECT_EQ(first->GetParent(), holder_);
    EXPECT_EQ(first->clone->GetParent(), first);
    EXPECT_EQ(first->clone->NameHash(), ZuStringHash("RingSlider 0"));
    EXPECT_EQ(second->clone->NameHash(), ZuStringHash("RingSlider 1"));
    EXPECT_EQ(first->boundVariable, RingSliderController::kDefaultVariable);
    EXPECT_EQ(RingSliderController::live().size(), 2u);
    // Taken out of the holder before the delete, so the holder keeps no pointer to it. The list of
    // live controllers then drops from 2 to 1.
    holder_->RemoveChild(second);
    delete second;
    EXPECT_EQ(RingSliderController::live().size(), 1u);
}

TEST_F(RingSliders, TheSizeFollowsTheHolder) {
    prototype_->FindChild("SliderBody", true)->SetSizeMax({200, 30});
    prototype_->FindChild("SliderButtonMinus", true)->SetSizeMax({40, 40});
    prototype_->FindChild("SliderMax", true)->SetSizeMax({30, 20});
    holder_->SetSizeMax({300, 60});
    RingSliderController* s = Make();
    EXPECT_EQ(s->clone->GetSizeMin(), (CZuVec2{300, 60}));
    // The body takes what the two buttons leave: 300 - 2 * 40 = 220, even though its own sizeMax
    // is 200 wide. Its height stays at 30.
    EXPECT_EQ(s->body->GetSizeMin(), (CZuVec2{220, 30}));
    // The label sits centred over the right-hand button: 300 - 40 / 2 - 30 / 2 = 265.
    EXPECT_EQ(s->limitLabel->GetPos(), (CZuVec2{265, 60}));
}

TEST_F(RingSliders, UnboundedPartsCountAtTheirSize) {
    // The buttons are 40 x 40 and the readouts 0 x 0, none with a sizeMax.
    holder_->SetSizeMax({300, 60});
    RingSliderController* s = Make();
    EXPECT_EQ(s->body->GetSizeMin().x, 220);
    // With a label of no width the same sum gives 300 - 20 - 0 = 280.
    EXPECT_EQ(s->limitLabel->GetPos(), (CZuVec2{280, 40}));
}

TEST_F(RingSliders, SetValueClampsAndIgnoresTheCurrentValue) {
    RingSliderController* s = Make();
    s->setMinimum(2);
    s->setMaximum(8);
    ChangeCount count;
    // Installed after the range is set, so the count starts at zero whatever the two setters do.
    s->setChangeCallback(new MethodPtrHolder<ChangeCount>(&count, &ChangeCount::hit));
    struct Case {
        int set, want, calls;
    } cases[] = {{5, 5, 1}, {5, 5, 1}, {20, 8, 2}, {-3, 2, 3}, {8, 8, 4}};
    for (const Case& c : cases) {
        s->setValue(c.set);
        EXPECT_EQ(s->value(), c.want) << c.set;
        EXPECT_EQ(Shown(s->valueLabel), std::to_string(c.want)) << c.set;
        EXPECT_EQ(count.calls, c.calls) << c.set;
        EXPECT_EQ(ScriptVarGetInt(RingSliderController::kDefaultVariable), c.want) << c.set;
    }
    // The last change in the table went from 2 to 8, so 2 is the value before it.
    EXPECT_EQ(s->previousValue, 2);
    // The current value counts as unchanged even outside a range narrowed since.
    s->setMaximum(5);
    // Narrowing the range leaves the value at 8. Setting 8 again is compared before clamping, so
    // it is no change; 9 differs, is clamped to 5 and makes the fifth call.
    ASSERT_EQ(s->value(), 8);
    s->setValue(8);
    EXPECT_EQ(s->value(), 8);
    EXPECT_EQ(count.calls, 4);
    s->setValue(9);
    EXPECT_EQ(s->value(), 5);
    EXPECT_EQ(count.calls, 5);
}

// With minimum and maximum equal there is nothing to choose: buttons go dead and both readouts
// hide, while the caption stays and is only dimmed. Raising the maximum brings it all back.
TEST_F(RingSliders, AnEmptyRangeDisablesTheControl) {
    RingSliderController* s = Make();
    s->setMinimum(0);
    s->setMaximum(0);
    EXPECT_FALSE(s->minusButton->tapEnabled);
    EXPECT_FALSE(s->plusButton->tapEnabled);
    EXPECT_FALSE(s->minusButton->IsEnabled());
    EXPECT_FALSE(s->valueLabel->IsVisible());
    EXPECT_FALSE(s->limitLabel->IsVisible());
    CZuColour c{};
    CZuUILabel::GetTextColour(s->captionLabel, &c);
    EXPECT_EQ(c.a, RingSliderController::kDisabledAlpha);
    s->setMaximum(4);
    EXPECT_TRUE(s->plusButton->tapEnabled);
    EXPECT_TRUE(s->valueLabel->IsVisible());
    EXPECT_EQ(Shown(s->limitLabel), "4");
    CZuUILabel::GetTextColour(s->captionLabel, &c);
    EXPECT_EQ(c.a, 255);
}

TEST_F(RingSliders, ABodySignalChangesOnlyItsOwnReadout) {
    RingSliderController* a = Make();
    RingSliderController* b = Make();
    for (RingSliderController* s : {a, b}) {
        s->setMinimum(0);
        s->setMaximum(10);
    }
    // A controller starts bound to the shared default variable, so both are rebound before the
    // signal is sent.
    a->bindVariable(0);
    b->bindVariable(0);
    b->body->SetValue(7);
    // The signal function is static and gets only the body element, so it must find the controller
    // that owns it; the other's readout stays at 0.
    RingSliderController::sliderPosChanged(b->body, 7);
    EXPECT_EQ(Shown(b->valueLabel), "7");
    EXPECT_EQ(Shown(a->valueLabel), "0");
}

TEST_F(RingSliders, TheReceiverHandsTheLayoutsSignalToTheControllers) {
    RingSliderController* s = Make();
    s->setMinimum(0);
    s->setMaximum(10);
    s->bindVariable(0);
    // The run's receiver may belong to an earlier view: one of this view's own.
    auto receiver = std::make_unique<RingSliderReceiver>();
    // The lookup goes by the hashes of the receiver's and the signal's names, so the receiver must
    // exist before this line.
    IDelegateQuery* d = view_->FindDelegate(s->body, true, ZuStringHash("RingSliderReceiver"),
                                            ZuStringHash("SliderPosChanged"));
    ASSERT_NE(d, nullptr);
    s->body->SetValue(4);
    // The cast is unchecked: its argument types must match those of the signal, an element and a
    // 16-bit position.
    static_cast<IDelegateN<CZuUIElement*, int16_t>*>(d)->Invoke(s->body, 4);
    EXPECT_EQ(Shown(s->valueLabel), "4");
    receiver.reset();
}

TEST_F(RingSliders, BindVariableWritesAtOnceAndThenEveryChange) {
    RingSliderController* s = Make();
    s->setMinimum(0);
    s->setMaximum(10);
    s->setValue(3);
    s->bindVariable(40);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan40), 3);
    // Zeroed as a marker. If the earlier binding were still in force, the next setValue would
    // write 6 here.
    ScriptVarSetInt(RingSliderController::kDefaultVariable, 0);
    s->setValue(6);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan40), 6);
    EXPECT_EQ(ScriptVarGetInt(RingSliderController::kDefaultVariable), 0);
}

TEST_F(RingSliders, TheButtonsStepTheValue) {
    RingSliderController* s = Make();
    s->setMinimum(0);
    s->setMaximum(10);
    CZuUIEventClick press(0, true, {5, 5}), release(0, false, {5, 5});
    s->plusButton->HandleClick(&press);
    // Press and release without an update between them count as one tap, which steps the value
    // from 0 to 1.
    s->plusButton->HandleClick(&release);
    EXPECT_EQ(s->value(), 1);
    s->plusButton->HandleClick(&press);
    // Holding the button steps by time instead: one repeat comes at kFirstRepeat and one in the
    // next 2501, taking 1 to 3. The release after them adds no further step.
    s->plusButton->OnUpdate(CButtonTap::kFirstRepeat);
    s->plusButton->OnUpdate(2501);
    s->plusButton->HandleClick(&release);
    EXPECT_EQ(s->value(), 3) << "two repeats, no tap";
    s->minusButton->HandleClick(&press);
    s->minusButton->HandleClick(&release);
    EXPECT_EQ(s->value(), 2);
}

}  // namespace
}  // namespace zu::test
