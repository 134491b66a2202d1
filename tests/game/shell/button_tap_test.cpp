// The tap-and-repeat button by update deltas: one tap on a short press, repeats while held,
// no tap after a repeat, moving off stops the hold, a disabled button consumes presses.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/event/ui_event.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/widgets/button_tap.h"
#include "tests/engine/ui/widget/widget_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// Receives both callbacks of a button, so that taps and repeats are counted apart.
struct TapCounts {
    int taps = 0, repeats = 0;
    void tap() { ++taps; }
    void repeat() { ++repeats; }
};

// Owns a button whose callbacks point at this object's own counts. It must not be copied: the
// copy's button would report to the first object's counts, and both destructors would delete the
// same button.
struct TapButton {
    TapButton() {
        {
            // The bucket scope is open only while the button is allocated. The inner block closes
            // it before the callbacks are made.
            zu::CZuUIElementBucketScope bucket;
            button = new CButtonTap();
        }
        button->SetSize({40, 40}, false);
        button->setTapCallback(new MethodPtrHolder<TapCounts>(&counts, &TapCounts::tap));
        button->setRepeatCallback(new MethodPtrHolder<TapCounts>(&counts, &TapCounts::repeat));
    }
    ~TapButton() { delete button; }
    // The point (5, 5) lies inside the 40 x 40 button, so the click itself never counts as moving
    // off.
    void click(bool pressed) {
        zu::CZuUIEventClick event(0, pressed, {5, 5});
        button->HandleClick(&event);
    }
    TapCounts counts;
    CButtonTap* button = nullptr;
};

// Elements need the UI's heaps.
class ButtonTaps : public WidgetView {};

// The first repeat needs more than 5000 of held time and each later one more than 2500 further:
// 5000 gives none, 5001 gives one, and 5001 + 2501 gives two. Small steps add up, as 2000 + 2000 +
// 1001 shows. A release taps only if no repeat has fired.
TEST_F(ButtonTaps, HoldTimingByUpdateDeltas) {
    struct Case {
        const char* name;
        std::vector<int32_t> deltas;  // update deltas while held, before the release
        int taps, repeats;
    } cases[] = {
        {"a short tap", {}, 1, 0},
        {"held just short of the first repeat", {5000}, 1, 0},
        {"the first repeat at 5001", {5001}, 0, 1},
        {"the first repeat in small steps", {2000, 2000, 1001}, 0, 1},
        {"the next repeat 2501 later", {5001, 2500}, 0, 1},
        {"the next repeat 2501 later, reached", {5001, 2501}, 0, 2},
        {"held long", {5001, 2501, 2501, 2501}, 0, 4},
    };
    for (const Case& c : cases) {
        TapButton b;
        b.click(true);
        EXPECT_TRUE(b.button->held) << c.name;
        for (int32_t d : c.deltas) b.button->OnUpdate(d);
        b.click(false);
        EXPECT_FALSE(b.button->held) << c.name;
        EXPECT_EQ(b.counts.taps, c.taps) << c.name;
        EXPECT_EQ(b.counts.repeats, c.repeats) << c.name;
        // A delta long enough for a repeat has no effect once the release has ended the hold.
        b.button->OnUpdate(10000);
        EXPECT_EQ(b.counts.repeats, c.repeats) << c.name << ": released, no more repeats";
    }
}

// ContainsPoint does more than answer: a point outside ends the hold and clears heldTime, while
// one inside leaves the hold alone. The four points lie one unit past each edge of the 40 x 40
// button. Were the 3000 already held to go on counting, the next 10000 would bring a repeat.
TEST_F(ButtonTaps, MovingOffTheButtonStopsTheHold) {
    for (zu::CZuVec2 off : {zu::CZuVec2{-1, 5}, zu::CZuVec2{5, -1}, zu::CZuVec2{41, 5}, zu::CZuVec2{5, 41}}) {
        TapButton b;
        b.click(true);
        b.button->OnUpdate(3000);
        b.button->ContainsPoint({20, 20});
        EXPECT_TRUE(b.button->held);
        b.button->ContainsPoint(off);
        EXPECT_FALSE(b.button->held);
        EXPECT_EQ(b.button->heldTime, 0);
        b.button->OnUpdate(10000);
        EXPECT_EQ(b.counts.repeats, 0);
    }
}

// Both the press and the release return true, so neither passes on to another element, yet no hold
// starts and no tap is counted.
TEST_F(ButtonTaps, ADisabledButtonConsumesPresses) {
    TapButton b;
    b.button->tapEnabled = false;
    zu::CZuUIEventClick press(0, true, {5, 5}), release(0, false, {5, 5});
    EXPECT_TRUE(b.button->HandleClick(&press));
    EXPECT_FALSE(b.button->held);
    EXPECT_TRUE(b.button->HandleClick(&release));
    EXPECT_EQ(b.counts.taps, 0);
    EXPECT_STREQ(b.button->GetClassName(), "CButtonTap");
}

}  // namespace
}  // namespace zu::test
