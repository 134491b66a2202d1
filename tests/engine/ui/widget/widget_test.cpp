/*
 * Drives buttons, labels, images, checkboxes and sliders with pointer and key events and checks
 * what they report and draw. Events go either through the controller, which delivers queued ones
 * on Update, or straight to a widget's HandleEvent. Signals and watched global events are written
 * to one shared log, so a case can check that the signal comes before the global event. What a
 * widget draws is read from the colours of the next frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_checkbox.h"
#include "engine/ui/widget/ui_label.h"
#include "engine/ui/widget/ui_slider.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {
namespace {

// Records the widget signals it is connected to.
struct Listener {
    void OnClick(CZuUIElement*) { Log().push_back("signal"); }
    void OnChecked(CZuUIElement*, bool on) { Log().push_back(std::string("checked ") + (on ? "on" : "off")); }
    void OnSlider(CZuUIElement*, int16_t v) { Log().push_back("value " + std::to_string(v)); }
};

class UIWidget : public WidgetView {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        // The slot's argument types follow the signal it serves: just the sender for a click, a
        // bool more for a checkbox, an int16_t more for a slider.
        view_->AddDelegate("Listener", "listener", new CZuUISlotN<Listener, CZuUIElement*>(&listener_, &Listener::OnClick, "onClick"));
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<Listener, CZuUIElement*, bool>(&listener_, &Listener::OnChecked, "onChecked"));
        view_->AddDelegate("Listener", "listener",
                           new CZuUISlotN<Listener, CZuUIElement*, int16_t>(&listener_, &Listener::OnSlider, "onSlider"));
        controller_->AddEventHandler(&global_);
    }
    void TearDown() override {
        // Taken off before the base teardown, in reverse of SetUp, so that the controller no
        // longer holds a pointer to global_ when the rest goes.
        controller_->RemoveEventHandler(&global_);
        WidgetView::TearDown();
    }
    // Puts the widget under the root. This name hides the inherited Place, so the call below has
    // to be qualified to reach it.
    template <typename W>
    W* Place(W* w, CZuUIRect r) {
        return WidgetView::Place(view_->GetRoot(), w, r);
    }
    // Hides the inherited Press, which sends button 0, so that a case can choose another button.
    void Press(bool down, CZuVec2 at, int32_t button = 0) {
        controller_->QueueEvent(nullptr, new CZuUIEventClick(button, down, at));
    }
    std::vector<CZuColour> Frame() { return FrameColours(); }
    Listener listener_;
    Global global_;
};

// The button covers x 10 to 50 and y 10 to 30, so (20, 15) is inside and (200, 200) outside.
// Leaving does not end the press for good: coming back and releasing still clicks. A click needs
// both an accepted press and a release inside, so enabling the button after an ignored press gives
// none.
TEST_F(UIWidget, ButtonClicksOncePerPressReleasedInside) {
    struct Step {
        char what;  // m move, p press, r release, e enable
        CZuVec2 at;
        int32_t button = 0;
    };
    const CZuVec2 in{20, 15}, out{200, 200};
    struct Case {
        const char* name;
        bool enabled;
        std::vector<Step> steps;
        std::vector<std::string> log;
    } cases[] = {
        {"press and release inside", true, {{'m', in}, {'p', in}, {'r', in}}, {"signal", "global"}},
        {"press, leave, re-enter, release", true, {{'m', in}, {'p', in}, {'m', out}, {'m', in}, {'r', in}}, {"signal", "global"}},
        {"press, leave, release outside", true, {{'m', in}, {'p', in}, {'m', out}, {'r', out}}, {}},
        {"disabled press, enabled before the release", false, {{'m', in}, {'p', in}, {'e', in}, {'r', in}}, {}},
        {"secondary button", true, {{'m', in}, {'p', in, 1}, {'r', in, 1}}, {}},
    };
    for (const Case& c : cases) {
        Log().clear();
        // Each case gets a new button, so no pressed or enabled state carries over.
        view_->DestroyElements();
        auto* b = Place(new CZuUIButton(), CZuUIRect(10, 10, 40, 20));
        b->Properties().SetProperty("buttonUp", Look(kUp));
        b->ConnectOnButtonClick("onClick", "listener", false);
        b->SetEnabled(c.enabled);
        view_->Reactivate();
        global_.watch = kZuUIEventButton;
        bool pressedSeen = false;
        for (const Step& s : c.steps) {
            if (s.what == 'm') Move(s.at);
            if (s.what == 'p' || s.what == 'r') Press(s.what == 'p', s.at, s.button);
            if (s.what == 'e') b->SetEnabled(true);
            // Updating after every step lets the pressed state be sampled between events; with one
            // update at the end, a press and its release would both be over before the first look.
            controller_->Update();
            pressedSeen = pressedSeen || b->IsPressed();
        }
        EXPECT_EQ(Log(), c.log) << c.name;
        EXPECT_FALSE(b->IsPressed()) << c.name;
        // The second step is the press in each case. A disabled button, or one pressed with the
        // secondary button, must not look pressed after any step.
        if (!c.enabled || c.steps[1].button != 0) {
            EXPECT_FALSE(pressedSeen) << c.name;
        }
    }
}

TEST_F(UIWidget, ButtonShowsItsStateVisuals) {
    auto* only = Place(new CZuUIButton(), CZuUIRect(0, 0, 40, 20));
    only->Properties().SetProperty("buttonUp", Look(kUp));
    view_->Reactivate();
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{kUp}));
    only->SetPressedState(true);
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{kUp})) << "no down visual: up while pressed";
    only->SetPressedState(false);
    only->SetEnabled(false);
    // Tinted by the default "colourDisabled" (255, 255, 255, 64).
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{CZuColour::Modulate({255, 255, 255, 64}, kUp)}));

    only->Properties().SetProperty("buttonDown", Look(kDown));
    only->Properties().SetProperty("buttonDisabled", Look({1, 2, 3, 255}));
    only->SetEnabled(true);
    // The button is already active, so the looks added above are announced by hand; the first look
    // was set before Reactivate and needed no such call.
    only->NotifyPropertyChanged(0);
    only->SetPressedState(true);
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{kDown}));
    only->SetEnabled(false);
    // A disabled look of its own is drawn without the tint, and takes the place of the down look
    // shown just before.
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{{1, 2, 3, 255}}));
}

TEST_F(UIWidget, ButtonKeepsItsCaptionWhenTheCaptionIsRemoved) {
    auto* b = Place(new CZuUIButton(), CZuUIRect(0, 0, 40, 20));
    b->Properties().SetProperty("caption", CZuPropertyString("OK"));
    view_->Reactivate();
    auto* text = dynamic_cast<CZuUIDrawableText*>(b->caption);
    ASSERT_NE(text, nullptr);
    b->Properties().RemoveProperty(b->Properties().FindProperty(ZuStringHash("caption"), false));
    b->NotifyPropertyChanged(ZuStringHash("caption"));
    // It is the same drawable with its text intact: a change notice that finds no caption property
    // leaves the old caption in place. Deactivating the root is what drops it.
    EXPECT_EQ(b->caption, text);
    EXPECT_STREQ(text->caption.Text(), "OK");
    view_->GetRoot()->SetActive(false);
    EXPECT_EQ(b->caption, nullptr);
}

TEST_F(UIWidget, OkKeyPressesTheFocusedButton) {
    auto* b = Place(new CZuUIButton(), CZuUIRect(0, 0, 40, 20));
    b->ConnectOnButtonClick("onClick", "listener", false);
    view_->Reactivate();
    // The keys are handed straight to the button, so no focus has to be set up. The pair gives one
    // click, and the log has no global entry because this test does not watch for button events.
    CZuUIEventKey down(kZuUIKeyOk, true), up(kZuUIKeyOk, false), other(206, true);
    EXPECT_TRUE(b->HandleEvent(&down));
    EXPECT_TRUE(b->IsPressed());
    EXPECT_TRUE(b->HandleEvent(&up));
    EXPECT_FALSE(b->HandleEvent(&other));
    EXPECT_EQ(Log(), (std::vector<std::string>{"signal"}));
}

TEST_F(UIWidget, LabelLaysItsCaptionOutInsideTheMargin) {
    auto* label = Place(new CZuUILabel(), CZuUIRect(0, 0, 100, 20));
    label->Properties().SetProperty("margin", CZuSVec2{4, 2});
    label->SetCaption("hello");
    view_->Reactivate();
    ASSERT_NE(label->text, nullptr);
    EXPECT_EQ(label->background, nullptr);
    // The margin counts on both sides: 100 - 2 * 4 = 92 and 20 - 2 * 2 = 16.
    EXPECT_EQ(label->text->GetSize(), (CZuVec2{92, 16}));
    EXPECT_EQ(label->text->GetPos(), (CZuVec2{4, 2}));
    EXPECT_STREQ(label->GetCaption(), "hello");
    // Without a font the caption measures nothing: only the margins remain.
    CZuVec2 m;
    label->MeasureContent(&m, {kZuUIUnbounded, 10});
    EXPECT_EQ(m, (CZuVec2{8, 4}));
    // A resize lays the text out again at once, without a reactivation: 60 - 8 = 52 and 30 - 4 =
    // 26.
    label->SetSize({60, 30}, false);
    EXPECT_EQ(label->text->GetSize(), (CZuVec2{52, 26}));
}

TEST_F(UIWidget, ImageKindFollowsTheBorderProperty) {
    auto* plain = Place(new CZuUIImage(), CZuUIRect(0, 0, 20, 20));
    auto* framed = Place(new CZuUIImage(), CZuUIRect(0, 0, 20, 20));
    framed->Properties().SetProperty("border", CZuSVec2{4, 4});
    plain->SetTexture(texture_.get());
    framed->SetTexture(texture_.get());
    view_->Reactivate();
    EXPECT_NE(dynamic_cast<CZuUIDrawableImage*>(plain->image), nullptr);
    // The cast above would also succeed for a border drawable if that type derives from the image
    // one, so this check rules it out.
    EXPECT_EQ(dynamic_cast<CZuUIDrawableBorder*>(plain->image), nullptr);
    ASSERT_NE(dynamic_cast<CZuUIDrawableBorder*>(framed->image), nullptr);
    EXPECT_EQ(dynamic_cast<CZuUIDrawableBorder*>(framed->image)->border, (CZuSVec2{4, 4}));
    CZuVec2 m;
    // The content size is that of the test texture, 16 by 16, and not the 20 by 20 the image was
    // placed with.
    plain->MeasureContent(&m, {100, 100});
    EXPECT_EQ(m, (CZuVec2{16, 16}));
}

TEST_F(UIWidget, CheckboxTogglesOnReleasesAndFiresOnlyWhileActive) {
    auto* box = new CZuUICheckbox();
    box->Properties().SetProperty("margin", CZuSVec2{2, 2});
    // Connected before the first SetChecked, so the empty log further down shows that the inactive
    // checkbox kept silent, and not that nobody was listening.
    box->ConnectOnCheckboxChecked("onChecked", "listener", false);
    box->SetChecked(true);  // not active: silent
    EXPECT_TRUE(box->GetChecked());
    Place(box, CZuUIRect(0, 0, 100, 20));
    view_->Reactivate();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(box->box, nullptr);  // no "boxStyle"
    ASSERT_NE(box->text, nullptr);
    // The box is a square as high as the space inside the margins, 20 - 4 = 16. Its room is kept
    // even when there is no box to draw, which leaves 100 - 4 - 16 = 80 for the text.
    EXPECT_EQ(box->text->GetSize(), (CZuVec2{80, 16}));
    EXPECT_EQ(box->text->GetPos(), (CZuVec2{2, 2}));
    global_.watch = kZuUIEventCheckbox;
    // Button 1 works here, although a button widget ignores it. The press is consumed but changes
    // nothing; the release toggles.
    CZuUIEventClick press(1, true, {5, 5}), release(1, false, {5, 5});
    EXPECT_TRUE(box->HandleEvent(&press));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(box->HandleEvent(&release));
    EXPECT_FALSE(box->GetChecked());
    CZuUIEventKey okDown(kZuUIKeyOk, true), okUp(kZuUIKeyOk, false);
    EXPECT_TRUE(box->HandleEvent(&okDown));
    EXPECT_TRUE(box->HandleEvent(&okUp));
    box->SetChecked(true);  // the value it has: nothing
    EXPECT_EQ(Log(), (std::vector<std::string>{"checked off", "global", "checked on", "global"}));

    box->Properties().SetProperty("boxStyle", Look(kUp));
    // The checkbox is active by now, so the new style is announced by hand. The box starts where
    // the text ends, at 2 + 80 = 82.
    box->NotifyPropertyChanged(ZuStringHash("boxStyle"));
    ASSERT_NE(box->box, nullptr);
    EXPECT_EQ(box->box->GetPos(), (CZuVec2{82, 2}));
    EXPECT_EQ(box->box->GetSize(), (CZuVec2{16, 16}));
}

class UISlider : public UIWidget {
protected:
    // Range and marker are set before Reactivate, so the slider becomes active with them. The
    // watch for global slider events starts only after that.
    CZuUISlider* Slider(int16_t min, int16_t max) {
        auto* s = Place(new CZuUISlider(), CZuUIRect(0, 0, 132, 32));  // a track of 100
        s->Properties().SetPropertyInt16("sliderMin", min);
        s->Properties().SetPropertyInt16("sliderMax", max);
        s->Properties().SetProperty("marker", Look(kUp));
        s->AddSignalHandler("OnSliderChanged", "onSlider", "listener", false);
        view_->Reactivate();
        global_.watch = kZuUIEventSlider;
        return s;
    }
    // A press on the marker 5 units in, and the release at track position x.
    void Drag(CZuUISlider* s, int32_t x) {
        // The drag keeps the distance between pointer and marker edge, so grabbing 5 units in and
        // releasing at x + 5 puts the edge at x.
        CZuVec2 grab{s->marker->GetPos().x + 5, 5};
        CZuUIEventClick press(0, true, grab), release(0, false, {x + 5, 5});
        EXPECT_TRUE(s->HandleEvent(&press));
        EXPECT_TRUE(s->dragging);
        EXPECT_TRUE(s->HandleEvent(&release));
        EXPECT_FALSE(s->dragging);
    }
};

TEST_F(UISlider, ReleaseLandsOnTheNearestStep) {
    // Ten steps on a track of 100 are 10 pixels each: 56 is nearest to 60 and gives 6, while 54
    // gives 5. Positions off the track, -30 and 500, end at the nearer limit.
    CZuUISlider* s = Slider(0, 10);
    const struct {
        int32_t x;
        int16_t value;
    } cases[] = {{56, 6}, {54, 5}, {-30, 0}, {500, 10}};
    for (const auto& c : cases) {
        // Brings the marker back to the start, so that every drag begins from the same place.
        s->SetValue(0);
        Drag(s, c.x);
        EXPECT_EQ(s->GetValue(), c.value) << c.x;
        // The fraction is scaled by 4096, so multiplying by the track length and shifting by 12
        // gives pixels: 2048 gives 204800 >> 12 = 50. The marker thus sits at the chosen step and
        // not where the pointer let go.
        EXPECT_EQ(s->marker->GetPos().x, s->GetFraction() * 100 >> 12) << c.x;
    }
}

TEST_F(UISlider, ValuesAreClampedAndOnlyChangesFire) {
    CZuUISlider* s = Slider(0, 100);
    // The value is clamped before it is reported, so listeners see 100 and not 200.
    s->SetValue(200);
    EXPECT_EQ(s->GetValue(), 100);
    EXPECT_EQ(Log(), (std::vector<std::string>{"value 100", "global"}));
    Log().clear();
    CZuUIEventKey right(207, true), rightUp(207, false), left(206, true);
    EXPECT_TRUE(s->HandleEvent(&right));  // already at the maximum
    EXPECT_TRUE(s->HandleEvent(&rightUp));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(s->HandleEvent(&left));
    EXPECT_EQ(s->GetValue(), 99);

    // With equal limits 3 and 70 both end at 50, and the fraction has to come out as 0 although
    // the range to divide by is empty.
    CZuUISlider* flat = Slider(50, 50);
    for (int16_t v : {int16_t(3), int16_t(70)}) {
        flat->SetValue(v);
        EXPECT_EQ(flat->GetValue(), 50) << v;
    }
    EXPECT_EQ(flat->GetFraction(), 0);
}

TEST_F(UISlider, DraggingFollowsThePointerAsAGlobalHandler) {
    CZuUISlider* s = Slider(0, 10);
    CZuUIEventClick press(0, true, {5, 5});
    // Starts the drag with the marker at 0 and the pointer 5 pixels into it. The moves go through
    // the controller and still reach the slider from far outside it: 400 - 5 is held at the end of
    // the track, 100.
    s->HandleEvent(&press);
    Move({400, 5});  // far off the slider
    controller_->Update();
    EXPECT_EQ(s->marker->GetPos().x, 100);
    EXPECT_EQ(s->GetValue(), 10);
    view_->GetRoot()->SetActive(false);  // deactivation ends the drag
    EXPECT_FALSE(s->dragging);
    // Were the drag still on, this move would take the value down to 0.
    Move({0, 5});
    controller_->Update();
    EXPECT_EQ(s->GetValue(), 10);
}

TEST_F(UISlider, ADisabledSliderIsNotHit) {
    CZuUISlider* s = Slider(0, 10);
    EXPECT_TRUE(s->ContainsPoint({4, 4}));
    // Takes effect on the next query, without a change notice or a reactivation.
    s->Properties().SetPropertyBool("enabled", false);
    EXPECT_FALSE(s->ContainsPoint({4, 4}));
    EXPECT_FALSE(s->IsFocusable());
    // The marker is the only look this slider was given, so the frame holds a single tinted quad.
    EXPECT_EQ(Frame(), (std::vector<CZuColour>{CZuColour::Modulate({255, 255, 255, 64}, kUp)}));
}

}  // namespace
}  // namespace zu::test
