// The map's scroll area as a gesture source: touches go through its queue, and each gesture
// reaches the delegate as the map screen would see it. No platform here gives touches or
// pinches: the cases queue touch records as the touch registry would.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/ui/event/ui_event.h"
#include "game/screens/map/zooming_scroll.h"
#include "tests/support/screen_kit.h"

using namespace wymr;

namespace zu::test {
namespace {

// Feeds clicks, touches, keys and time to a ZoomingScroll and compares the calls its delegate
// receives, written down as short strings, with an expected list. The fixture swaps the device and
// keyboard entries of the engine's function table for fakes before it makes the scroll area, and
// puts them back afterwards. Clicks go straight to HandleClick, while touches wait in a queue
// until OnUpdate, which also counts down to a tap and reads the keys. Taken empties the log, so a
// check sees just the calls made since the previous one.
class Recorder : public CZoomingDelegate {
public:
    static std::string At(int32_t x, int32_t y) { return " " + std::to_string(x) + "," + std::to_string(y); }
    // Two fixed decimals hide small float differences: a step of 20 / 999, about 0.02002, is
    // written as 0.02.
    static std::string Amount(float a) {
        char text[32];
        std::snprintf(text, sizeof(text), " %.2f", double(a));
        return text;
    }
    void zoomBy(float amount, int32_t x, int32_t y) override { log.push_back("zoomBy" + Amount(amount) + At(x, y)); }
    void mapTapped(int32_t x, int32_t y) override { log.push_back("tap" + At(x, y)); }
    void zoomIn(float step, int32_t x, int32_t y) override { log.push_back("in" + Amount(step) + At(x, y)); }
    void zoomOut(float step, int32_t x, int32_t y) override { log.push_back("out" + Amount(step) + At(x, y)); }
    void resetZoom(int32_t x, int32_t y) override { log.push_back("reset" + At(x, y)); }
    std::vector<std::string> log;
};

// The fakes are called through plain function pointers, so what they answer has to sit in globals;
// SetUp resets it for each test.
int32_t g_osId = 0;
int32_t g_keys[256] = {};
int32_t FakeDeviceGetInt(int32_t p) { return p == 0 ? g_osId : 0; }
// Keys outside the 256 slots read as not pressed instead of indexing past the array.
int32_t FakeKeyState(int32_t key) { return key >= 0 && key < 256 ? g_keys[key] : 0; }

class ZoomingScrollTest : public ScreenKit {
protected:
    void SetUp() override {
        ScreenKit::SetUp();
        // The function table is shared by the whole program, so the old entries are kept here for
        // TearDown to put back.
        savedDevice_ = g_api[kApi_k7qDeviceGetInt].function;
        savedKeys_ = g_api[kApi_k7qKeyboardGetState].function;
        // The table stores functions under one general pointer type. The cast is sound as long as
        // the caller turns the pointer back to the fake's real signature, so the two must match.
        g_api[kApi_k7qDeviceGetInt].function = reinterpret_cast<void (*)()>(&FakeDeviceGetInt);
        g_api[kApi_k7qKeyboardGetState].function = reinterpret_cast<void (*)()>(&FakeKeyState);
        g_osId = 0;
        for (int32_t& k : g_keys) k = 0;
        Make();
    }
    void TearDown() override {
        // The scroll area goes first, while the fakes and the kit it was made under are still in
        // place.
        scroll_.reset();
        g_api[kApi_k7qDeviceGetInt].function = savedDevice_;
        g_api[kApi_k7qKeyboardGetState].function = savedKeys_;
        ScreenKit::TearDown();
    }
    void Make() {
        // Without this, the assignment below would build the new scroll area before destroying the
        // old one, and for a moment both would exist.
        scroll_.reset();
        scroll_ = std::make_unique<ZoomingScroll>();
        scroll_->setDelegate(&recorder_);
    }
    void Click(int32_t button, CZuVec2 at) {
        CZuUIEventClick click(button, true, at);
        EXPECT_FALSE(scroll_->HandleClick(&click)) << "the click goes on to the scroll area";
    }
    // The last argument tells a press or release from a motion; Motion passes true there and
    // reports the finger as down.
    void Touch(int32_t id, bool pressed, int32_t x, int32_t y) { scroll_->queueTouch(id, pressed, x, y, false); }
    void Motion(int32_t id, int32_t x, int32_t y) { scroll_->queueTouch(id, true, x, y, true); }
    std::vector<std::string> Taken() {
        std::vector<std::string> out;
        out.swap(recorder_.log);
        return out;
    }
    void (*savedDevice_)() = nullptr;
    void (*savedKeys_)() = nullptr;
    // Declared before scroll_, so it is destroyed after it and the delegate pointer doesn't
    // outlive its target.
    Recorder recorder_;
    std::unique_ptr<ZoomingScroll> scroll_;
};

using Calls = std::vector<std::string>;

TEST_F(ZoomingScrollTest, WheelNotchesStepByTheirPace) {
    // The second step is 20 divided by the time between the clicks: 50 gives 0.40, 500 gives 0.04
    // and 1 gives 20.00. It doesn't fall below 0.02, so 2000 gives 0.02 and not 0.01.
    const struct {
        int32_t apart;
        const char* second;
    } cases[] = {{50, "in 0.40 7,8"}, {2000, "in 0.02 7,8"}, {1, "in 20.00 7,8"}, {999, "in 0.02 7,8"},
                 {500, "in 0.04 7,8"}};
    for (const auto& c : cases) {
        // A new scroll area for each pair, so the first click is measured without time or clicks
        // from the pair before.
        Make();
        Click(3, {7, 8});
        scroll_->OnUpdate(c.apart);
        Click(3, {7, 8});
        EXPECT_EQ(Taken(), (Calls{"in 0.02 7,8", c.second})) << c.apart;
    }
    // No update has run since the last click, so the time between is 0; the step is then the
    // smallest one, not the result of a division by zero.
    Click(4, {1, 2});
    EXPECT_EQ(Taken(), (Calls{"out 0.02 1,2"})) << "no time passed since the last click";
}

TEST_F(ZoomingScrollTest, TheWheelTurnsTheOtherWayOnOsThirteen) {
    // The id is set before a second Make, because the scroll area from SetUp was made under id 0.
    g_osId = ZoomingScroll::kOsIdReversedWheel;
    Make();
    EXPECT_TRUE(scroll_->wheelReversed());
    Click(3, {0, 0});
    Click(4, {0, 0});
    // The reversal changes the sign of the step, not the method: button 3 still calls zoomIn, now
    // with -0.02.
    EXPECT_EQ(Taken(), (Calls{"in -0.02 0,0", "out -0.02 0,0"}));
}

TEST_F(ZoomingScrollTest, AMiddleClickResetsAtItsPoint) {
    Click(2, {30, 40});
    Click(1, {30, 40});
    EXPECT_EQ(Taken(), (Calls{"reset 30,40"})) << "other buttons do nothing at once";
}

TEST_F(ZoomingScrollTest, OneClickIsOneTapWhenItsTimeHasCome) {
    Click(0, {12, 34});
    EXPECT_TRUE(scroll_->clickPending());
    // One unit short of the delay. The next update brings the sum to 10000, which equals
    // kTapDelay, and the tap is told at the point of the click.
    scroll_->OnUpdate(9999);
    EXPECT_EQ(Taken(), Calls{});
    scroll_->OnUpdate(1);
    EXPECT_EQ(Taken(), (Calls{"tap 12,34"}));
    EXPECT_EQ(scroll_->wheelTime(), ZoomingScroll::kTapDelay);
    scroll_->OnUpdate(20000);
    EXPECT_EQ(Taken(), Calls{}) << "a tap is told once";
}

TEST_F(ZoomingScrollTest, TouchMotionBeforeTheTapKeepsItUntold) {
    Touch(0, true, 0, 0);
    Touch(1, true, 100, 0);
    Click(0, {5, 5});
    scroll_->OnUpdate(10);
    // The distance grows from 100 to 120, which gives a zoom of 20. The motion also drops the
    // waiting tap, so nothing more is told though 10010 units have passed since the click.
    Motion(1, 120, 0);
    scroll_->OnUpdate(10000);
    EXPECT_EQ(Taken(), (Calls{"zoomBy 20.00 50,0"}));
    EXPECT_FALSE(scroll_->clickPending());
}

TEST_F(ZoomingScrollTest, APinchZoomsByTheChangeOfDistanceAroundItsCentre) {
    Touch(0, true, 0, 0);
    Touch(1, true, 100, 0);
    scroll_->OnUpdate(20);
    EXPECT_EQ(scroll_->touchCount(), 2);
    EXPECT_EQ(scroll_->pinchCentre(), (CZuVec2{50, 0}));
    // Each record is compared with the distance left by the one before: 100 to 150 gives 50, the
    // unmoved finger gives 0, and 150 to 120 gives -30. The centre stays at 50,0, where it was
    // when the second finger came down, although the midpoint moves.
    Motion(1, 150, 0);
    Motion(0, 0, 0);
    Motion(1, 120, 0);
    EXPECT_EQ(scroll_->queued(), 3u) << "records wait for the update";
    scroll_->OnUpdate(20);
    EXPECT_EQ(Taken(), (Calls{"zoomBy 50.00 50,0", "zoomBy 0.00 50,0", "zoomBy -30.00 50,0"}));
    EXPECT_TRUE(scroll_->pinching());
    Touch(1, false, 120, 0);
    Motion(0, 40, 0);
    scroll_->OnUpdate(20);
    EXPECT_EQ(Taken(), Calls{}) << "one finger never zooms";
    EXPECT_EQ(scroll_->touchCount(), 1);
}

TEST_F(ZoomingScrollTest, TouchIdsOutsideTheSlotsAreIgnored) {
    // 10 is the first id past the slots, and -1 tests the lower side.
    for (int32_t id : {-1, 10, 1000}) {
        Touch(id, true, 5, 5);
        Motion(id, 9, 9);
    }
    Touch(0, true, 0, 0);
    Touch(1, true, 10, 0);
    Motion(10, 500, 500);
    scroll_->OnUpdate(20);
    EXPECT_EQ(scroll_->touchCount(), 2);
    EXPECT_EQ(Taken(), Calls{});
    // The two valid touches have x 0 or 10 and y 0, so a stray record would show up as a y of 5, 9
    // or 500 in some slot.
    for (int i = 0; i < ZoomingScroll::kTouchSlots; ++i)
        EXPECT_TRUE(scroll_->touch(i).x <= 10 && scroll_->touch(i).y == 0) << i;
}

TEST_F(ZoomingScrollTest, UpAndDownKeysZoomByATenth) {
    // The state is a set of bits, and the one worth 2 marks a press in this frame. It must be
    // tested by itself, since here it comes together with another.
    g_keys[ZoomingScroll::kKeyUp] = 2 | 4;
    scroll_->OnUpdate(20);
    g_keys[ZoomingScroll::kKeyUp] = 1;  // held, not pressed this frame
    g_keys[ZoomingScroll::kKeyDown] = 2;
    scroll_->OnUpdate(20);
    EXPECT_EQ(Taken(), (Calls{"zoomBy 10.00 0,0", "zoomBy -10.00 0,0"}));
}

TEST_F(ZoomingScrollTest, TwoTouchesDownSwallowPointerAndTouchMoves) {
    CZuUIEventPointerMove move({3, 3});
    CZuUIEventTouchMove touchMove(1, {3, 3});
    // The scroll area's own answer is read first and compared at the end, so the test doesn't
    // assume what it is.
    const bool before = scroll_->FilterEvent(&move);
    Touch(0, true, 0, 0);
    Touch(1, true, 10, 0);
    scroll_->OnUpdate(20);
    EXPECT_TRUE(scroll_->FilterEvent(&move));
    EXPECT_TRUE(scroll_->FilterEvent(&touchMove));
    Touch(1, false, 10, 0);
    scroll_->OnUpdate(20);
    EXPECT_EQ(scroll_->FilterEvent(&move), before) << "the scroll area's own filtering again";
}

TEST_F(ZoomingScrollTest, TheTouchRegistryFeedsTheQueue) {
    // The test doesn't connect the two: making a ZoomingScroll is enough for the registry to reach
    // it. The press and the motion make the two records.
    CTouchRegistry::instance().touchEvent(0, true, 4, 4);
    CTouchRegistry::instance().touchMotion(0, 6, 6);
    EXPECT_EQ(scroll_->queued(), 2u);
    scroll_.reset();
    CTouchRegistry::instance().touchEvent(0, false, 4, 4);  // a gone scroll area is no receiver
}

TEST_F(ZoomingScrollTest, LayoutsMakeItByItsClassName) {
    // The class must be known to the factory before the layout is cloned, since the layout names
    // it by text.
    ZuClassFactoryAdd("ZoomingScroll", &ZoomingScroll::Create, sizeof(ZoomingScroll));
    LoadScreenGroup("element MapHolder size 400 300\nelement MapCScroll class ZoomingScroll parent MapHolder size 390 262\n");
    std::unique_ptr<CZuUIElement> copy(ZuUICloneElementResource("MapHolder", group_));
    ASSERT_NE(copy, nullptr);
    // The cast gives null if the layout made a plain element instead of the named class.
    EXPECT_NE(dynamic_cast<ZoomingScroll*>(copy->FindChild("MapCScroll", true)), nullptr);
    // The copy is destroyed while its class is still registered. The class is added by name but
    // removed by the hash of that name.
    copy.reset();
    ZuClassFactoryRemove(ZuStringHash("ZoomingScroll"));
}

}  // namespace
}  // namespace zu::test
