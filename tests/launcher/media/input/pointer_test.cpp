/*
 * Drives the pointer device with window messages and direct pointer events, then checks two
 * outputs: the notices it posts, in order, and the answers of its query functions. Each
 * Delivered() call covers what was posted since the one before, so a bare call drops the setup's
 * notices ahead of the step under test. Button and touch states of real presses are read after
 * k7qPointerUpdate(), and from the first update on the position too changes only there. The
 * PointerTransform tests use no fixture: they hand geometry and remap values straight to the
 * coordinate functions.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/k7q_pointer.h"
#include "tests/launcher/media/input/input_fixture.h"

namespace k7q::test {
namespace {

using Pointer = InputTest;
using V = std::vector<Notice>;

TEST_F(Pointer, LeftButtonIsTouchZeroAndDrivesButtonZero) {
    Send(kMsgLButtonDown, kMouseKeyLeft, PackPoint(10, 20));
    EXPECT_EQ(Delivered(), (V{Touch(0, 1, 10, 20, -1), Button(0, 1, 10, 20, -1)}));
    EXPECT_EQ(k7qPointerGetX(), 10) << "before the first update the position follows at once";
    Send(kMsgLButtonUp, 0, PackPoint(12, 22));
    EXPECT_EQ(Delivered(), (V{Touch(0, 0, 12, 22, -1), Button(0, 0, 12, 22, -1)}));
    k7qPointerUpdate();
    // Press and release both came before this one update, and the state still shows both: 6 is the
    // 4 | 2 that the window-leaving test spells out.
    EXPECT_EQ(k7qPointerGetState(0), 6);
    EXPECT_EQ(k7qPointerGetTouchState(0), 6);
    EXPECT_EQ(k7qPointerGetTouchX(0), 12);
    EXPECT_EQ(k7qPointerGetTouchY(0), 22);
}

TEST_F(Pointer, NonZeroTouchIdsKeepTheMouseOffButtonZero) {
    // With this setting the left button becomes touch 1. Button 0 and the pointer position hang on
    // touch 0, so no Button notice is posted and the position stays 0.
    Start({{"PointNonZeroTouchIds", "1"}});
    Send(kMsgLButtonDown, kMouseKeyLeft, PackPoint(10, 20));
    Send(kMsgLButtonUp, 0, PackPoint(10, 20));
    EXPECT_EQ(Delivered(), (V{Touch(1, 1, 10, 20, -1), Touch(1, 0, 10, 20, -1)}));
    k7qPointerUpdate();
    EXPECT_EQ(k7qPointerGetState(0), 0);
    EXPECT_EQ(k7qPointerGetTouchState(1), 6);
    EXPECT_EQ(k7qPointerGetX(), 0);
}

TEST_F(Pointer, OtherButtonsAndTheWheel) {
    Send(kMsgRButtonDown, kMouseKeyRight, PackPoint(30, 40));
    // A repeated press of a button already down posts nothing; the expected list holds one press
    // only.
    Send(kMsgRButtonDown, kMouseKeyRight, PackPoint(30, 40));
    Send(kMsgRButtonUp, 0, PackPoint(30, 40));
    EXPECT_EQ(Delivered(), (V{Motion(30, 40, -1), Button(1, 1, 30, 40, 0), Button(1, 0, 30, 40, 0)}));
    // The sign of the delta picks the button, 3 for positive and 4 for negative, and its size does
    // not count: 240 gives one press and release, just as 120 does.
    Send(kMsgMouseWheel, WheelDelta(120));
    Send(kMsgMouseWheel, WheelDelta(240));
    Send(kMsgMouseWheel, WheelDelta(-120));
    EXPECT_EQ(Delivered(), (V{Button(3, 1, 30, 40, 0), Button(3, 0, 30, 40, 0), Button(3, 1, 30, 40, 0),
                              Button(3, 0, 30, 40, 0), Button(4, 1, 30, 40, 0), Button(4, 0, 30, 40, 0)}));
    k7qPointerUpdate();
    EXPECT_EQ(k7qPointerGetState(3), 6);
    EXPECT_EQ(k7qPointerGetState(1), 6);
    Send(kMsgMButtonUp, 0, PackPoint(30, 40));
    EXPECT_EQ(Delivered(), (V{Button(2, 0, 30, 40, 0)})) << "a release is posted whatever the state";
}

TEST_F(Pointer, MotionOfThePointerAndOfTouches) {
    Send(kMsgMouseMove, 0, PackPoint(5, 6));
    Send(kMsgMouseMove, 0, PackPoint(5, 6));
    Send(kMsgMouseMove, 0, PackPoint(-3, 7));  // left of the window while a button holds it
    PointerMotionEvent(4, 4, 3, -1);            // no slot holds touch 3
    EXPECT_EQ(Delivered(), (V{Motion(5, 6, -1), Motion(0, 7, -1)}));
    // From here the mouse holds touch slot 0, which the drag below and the slot given to touch 7
    // depend on.
    Send(kMsgLButtonDown, kMouseKeyLeft, PackPoint(1, 1));
    Delivered();
    Send(kMsgMouseMove, kMouseKeyLeft, PackPoint(2, 2));
    // The first drag message posts three notices. This repeat posts only the last Motion of the
    // four, since neither the pointer nor touch 0 changed place.
    Send(kMsgMouseMove, kMouseKeyLeft, PackPoint(2, 2));
    EXPECT_EQ(Delivered(), (V{Motion(2, 2, -1), TouchMotion(0, 2, 2, -1), Motion(2, 2, -1), Motion(2, 2, -1)}))
        << "a drag moves the pointer, then touch 0, which moves the pointer even when it stands still";
    // Notices and queries carry the slot, not the caller's id: id 7 gets slot 1 because the mouse
    // has slot 0. Its motion posts no pointer Motion, as only touch 0 moves the pointer.
    PointerTouchEvent(7, true, 50, 60, -1);
    PointerMotionEvent(55, 66, 7, -1);
    EXPECT_EQ(Delivered(), (V{Touch(1, 1, 50, 60, -1), TouchMotion(1, 55, 66, -1)}));
    k7qPointerUpdate();
    EXPECT_EQ(k7qPointerGetTouchX(1), 55);
    EXPECT_EQ(k7qPointerGetTouchY(1), 66);
    EXPECT_EQ(k7qPointerGetTouchPressure(1), -1);
    // Id -1 means the pointer itself rather than a touch.
    PointerMotionEvent(9, 9, -1, -1);
    EXPECT_EQ(k7qPointerGetX(), 2) << "after the first update the position changes only at updates";
    k7qPointerUpdate();
    EXPECT_EQ(k7qPointerGetX(), 9);
}

TEST_F(Pointer, ANewTouchWhenAllSlotsAreHeldReleasesEverything) {
    // Ids 1 to 10 fill slots 0 to 9, so id 11 below finds none free.
    for (int32_t id = 1; id <= 10; ++id) PointerTouchEvent(id, true, id, id, -1);
    Delivered();
    PointerTouchEvent(11, true, 70, 80, -1);
    // The forced releases are posted at 0,0 and not at the last touch positions. Slot 0 also
    // releases button 0; then the new touch takes slot 0 and presses it again.
    V expected{Touch(0, 0, 0, 0, -1), Button(0, 0, 0, 0, -1)};
    for (int32_t slot = 1; slot < 10; ++slot) expected.push_back(Touch(slot, 0, 0, 0, -1));
    expected.push_back(Touch(0, 1, 70, 80, -1));
    expected.push_back(Button(0, 1, 70, 80, -1));
    EXPECT_EQ(Delivered(), expected);
    // Landing in slot 1 proves that the releases really freed the slots.
    PointerTouchEvent(12, true, 1, 1, -1);
    EXPECT_EQ(Delivered(), (V{Touch(1, 1, 1, 1, -1)}));
}

// The setting is read at the first touch release of the process and kept: the checks run in a
// fresh process of their own.
TEST_F(Pointer, ConsistentTouchIdsKeepTheirSlots) {
    // The threadsafe style runs the test binary anew for the child. A plain fork would inherit the
    // setting if an earlier test had already released a touch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        Start({{"TouchConsistentIDs", "1"}});
        PointerTouchEvent(5, true, 1, 1, -1);
        PointerTouchEvent(6, true, 2, 2, -1);
        PointerTouchEvent(5, false, 1, 1, -1);
        PointerTouchEvent(6, false, 2, 2, -1);
        PointerTouchEvent(6, true, 3, 3, -1);
        // Id 6 returns to slot 1 although slot 0 is not pressed either; without the setting's
        // effect the first free slot would do.
        bool ok = Delivered().back() == Touch(1, 1, 3, 3, -1);
        // Every slot held by an id and none free: a new id still gets one, the first.
        for (int32_t id = 20; id < 28; ++id) PointerTouchEvent(id, true, 0, 0, -1);
        Delivered();
        // Ids 5 and 6 plus the eight from 20 to 27 hold all ten slots. The press of slot 0 posts
        // its Touch first and Button 0 last, hence back().
        PointerTouchEvent(99, true, 4, 4, -1);
        ok = ok && Delivered().back() == Button(0, 1, 4, 4, -1);
        PointerMotionEvent(8, 8, 99, -1);
        std::vector<Notice> moved = Delivered();
        ok = ok && !moved.empty() && moved.front() == TouchMotion(0, 8, 8, -1);
        // A failed expectation in the child would not reach the parent, so the result travels as
        // the exit code. _Exit ends the process at once, without running destructors or exit
        // handlers.
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Pointer, FocusLossReleasesHeldButtons) {
    Send(kMsgRButtonDown, kMouseKeyRight, PackPoint(30, 40));
    // The update splits the presses over two frames: the right button is held from an earlier one,
    // the middle button is new. Focus loss must release both.
    k7qPointerUpdate();
    Send(kMsgMButtonDown, kMouseKeyMiddle, PackPoint(30, 40));  // pressed in this frame
    Delivered();
    Send(kMsgKillFocus);
    EXPECT_EQ(Delivered(), (V{Motion(0, 0, -1), Button(1, 0, 0, 0, 0), Button(2, 0, 0, 0, 0)}));
    Send(kMsgSetFocus);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(Pointer, LeavingTheWindowReleasesButtonsAndTouches) {
    Send(kMsgLButtonDown, kMouseKeyLeft, PackPoint(30, 40));
    PointerTouchEvent(4, true, 50, 50, -1);
    Delivered();
    Send(kMsgMouseLeave);
    // Slot 0 ends together with button 0, then slot 1, which id 4 holds; all are posted at 0,0.
    EXPECT_EQ(Delivered(), (V{Touch(0, 0, 0, 0, -1), Button(0, 0, 0, 0, -1), Touch(1, 0, 0, 0, -1)}));
    k7qPointerUpdate();
    EXPECT_EQ(k7qPointerGetState(0), 4 | 2);
}

TEST_F(Pointer, PositionsFollowTheSurface) {
    Start({{"PointCapTouchArea", "1"}});
    // The cap and the remap below are worked out from this 320 x 480 surface: 400,600 is capped to
    // 319,479, the last point inside.
    ASSERT_EQ(SurfaceStart(), 0);
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH), 320);
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT), 480);
    Send(kMsgMouseMove, 0, PackPoint(400, 600));
    Send(kMsgRButtonDown, kMouseKeyRight, PackPoint(10, 20));
    EXPECT_EQ(Delivered(), (V{Motion(319, 479, -1), Motion(10, 20, -1), Button(1, 1, 10, 20, 0)}));
    k7qPointerSetInt(K7Q_POINTER_REMAP_ON, 1);  // remap the surface onto a 160 x 240 screen
    k7qPointerSetInt(K7Q_POINTER_REMAP_WIDTH, 160);
    k7qPointerSetInt(K7Q_POINTER_REMAP_HEIGHT, 240);
    k7qPointerSetInt(K7Q_POINTER_REMAP_SCALE_X, 4096);
    k7qPointerSetInt(K7Q_POINTER_REMAP_SCALE_Y, 4096);
    Send(kMsgMouseMove, 0, PackPoint(100, 240));
    // Both axes are halved, yet y 200 is expected as 99, not 100. A change in how the remap rounds
    // shows up here.
    Send(kMsgMouseMove, 0, PackPoint(100, 200));
    EXPECT_EQ(Delivered(), (V{Motion(50, 120, -1), Motion(50, 99, -1)})) << "truncated toward zero";
}

TEST_F(Pointer, OutOfRangeQueries) {
    EXPECT_EQ(k7qPointerGetState(6), 5);
    EXPECT_EQ(k7qPointerGetState(-1), 5);
    EXPECT_EQ(k7qPointerGetTouchState(10), 5);
    EXPECT_EQ(k7qPointerGetTouchX(10), 0);
    EXPECT_EQ(k7qPointerGetTouchY(-2), 0);
    EXPECT_EQ(k7qPointerGetTouchPressure(10), 0);
    EXPECT_EQ(k7qPointerGetPressure(), -1);
    EXPECT_EQ(k7qPointerGetError(), 0);
    // None of these posts a notice: a negative touch id, the release of an id that holds no slot,
    // and a button number out of range.
    PointerTouchEvent(-1, true, 1, 1, -1);
    PointerTouchEvent(3, false, 1, 1, -1);
    PointerButtonEvent(6, true, -1, -1);
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(Pointer, Properties) {
    struct Case {
        int32_t property, value, error;
    } gets[] = {{0, 1, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}, {5, -1, K7Q_ERR_PARAM},
                {12, -1, K7Q_ERR_PARAM}, {13, 0, K7Q_ERR_PARAM}, {15, -1, K7Q_ERR_PARAM},
                {16, -1, K7Q_ERR_PARAM}, {14, -1, K7Q_ERR_PARAM}};
    for (const Case& c : gets) {
        EXPECT_EQ(k7qPointerGetInt(c.property), c.value) << c.property;
        EXPECT_EQ(k7qPointerGetError(), c.error) << c.property;
    }
    for (int32_t property : {0, 2, 3, 4, 13, 15, 16, 17}) {
        EXPECT_EQ(k7qPointerSetInt(property, 1), 1) << property;
        EXPECT_EQ(k7qPointerGetError(), K7Q_ERR_PARAM);
    }
    EXPECT_EQ(k7qPointerSetInt(K7Q_POINTER_HIDE_CURSOR, 1), 0);
    EXPECT_EQ(k7qPointerGetInt(K7Q_POINTER_HIDE_CURSOR), 1);
    // Being writable does not imply being readable: 5 and 12 accept a value here but fail with
    // K7Q_ERR_PARAM when read above.
    for (int32_t property = 5; property <= 12; ++property) EXPECT_EQ(k7qPointerSetInt(property, 0), 0);
}

TEST_F(Pointer, DisabledDevice) {
    SubsystemsStop(kSubsystemPointer);
    PointerTouchEvent(0, true, 1, 1, -1);
    PointerMotionEvent(1, 1, -1, -1);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(k7qPointerUpdate(), 1);
    // With the device stopped, a state query answers 0 without raising an error, while the
    // position query below reports K7Q_ERR_UNAVAIL.
    EXPECT_EQ(k7qPointerGetState(0), 0);
    EXPECT_EQ(k7qPointerGetError(), 0);
    EXPECT_EQ(k7qPointerGetX(), 0);
    EXPECT_EQ(k7qPointerGetError(), K7Q_ERR_UNAVAIL);
    EXPECT_EQ(k7qPointerGetInt(K7Q_POINTER_AVAILABLE), 0);
    EXPECT_EQ(k7qPointerSetInt(K7Q_POINTER_REMAP_ON, 1), 0);
}

TEST(PointerTransform, TurnsCapsAndRemaps) {
    const PointerGeometry plain{800, 480, 0, 0};
    PointerRemapParams none{};
    // Rotation counts quarter turns modulo 4, so -1 acts as 3 and 5 as 1. One turn maps 10,20 on
    // 800 x 480 to y and 799 - x, that is 20,789. The cap limits the upper end only: 900 becomes
    // 799, but -5 stays.
    struct Case {
        PointerGeometry geometry;
        bool cap;
        int32_t x, y, outX, outY;
    } cases[] = {
        {plain, false, 10, 20, 10, 20},
        {plain, false, 900, 500, 900, 500},
        {plain, true, 900, 500, 799, 479},
        {plain, true, -5, -6, -5, -6},
        {{800, 480, 0, 1}, false, 10, 20, 20, 789},
        {{800, 480, 0, 2}, false, 10, 20, 789, 459},
        {{800, 480, 0, 3}, false, 10, 20, 459, 10},
        {{800, 480, 0, -1}, false, 10, 20, 459, 10},
        {{800, 480, 0, 5}, false, 10, 20, 20, 789},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        PointerTransform(c.geometry, c.cap, none, &x, &y);
        EXPECT_EQ(x, c.outX) << c.x << "," << c.y << " rotation " << c.geometry.displayRotation;
        EXPECT_EQ(y, c.outY) << c.x << "," << c.y << " rotation " << c.geometry.displayRotation;
    }
}

TEST(PointerTransform, RemapOfALetterboxedScreen) {
    // The figures fit (x - 80) * 320 / 800: 480 gives 160, and 40 gives -16, of which truncation
    // leaves the expected -15.
    PointerRemapParams remap{1, 0, 80, 0, 320, 480, 4096, 4096};
    int32_t x = 480, y = 240;
    PointerTransform({800, 480, 0, 0}, false, remap, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 240);
    x = 40, y = 240;
    PointerTransform({800, 480, 0, 0}, false, remap, &x, &y);
    EXPECT_EQ(x, -15) << "left of the origin, truncated toward zero";
}

TEST(PointerTransform, RemapTurnsBySurfaceRotationAndOffset) {
    // The point lies a quarter of the way along both axes. One turn gives 0.25 * 320 = 80 and 0.75
    // * 480 = 360, and -3 turns equal 1. An odd device rotation swaps the extents: 200 / 480 * 320
    // is 133 and 120 / 800 * 480 is 72.
    struct Case {
        int32_t deviceRotation, quarterTurns, outX, outY;
    } cases[] = {
        {0, 1, 80, 360}, {0, 2, 240, 360}, {0, 3, 240, 120}, {0, -3, 80, 360}, {1, 0, 133, 72}, {3, 1, 47, 279},
    };
    for (const Case& c : cases) {
        PointerRemapParams r{1, c.quarterTurns, 0, 0, 320, 480, 4096, 4096};
        int32_t x = 200, y = 120;
        PointerRemap({800, 480, c.deviceRotation, 0}, r, &x, &y);
        EXPECT_EQ(x, c.outX) << c.deviceRotation << "/" << c.quarterTurns;
        EXPECT_EQ(y, c.outY) << c.deviceRotation << "/" << c.quarterTurns;
    }
}

TEST(PointerTransform, RemapWithoutScaleLeavesThePoint) {
    // A zero scale on one axis leaves both coordinates alone, not just that axis.
    PointerRemapParams remap{1, 0, 0, 0, 320, 480, 0, 4096};
    int32_t x = 100, y = 50;
    PointerRemap({800, 480, 0, 0}, remap, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // An empty surface, which would otherwise be a zero divisor, also leaves the point as it was.
    PointerRemap({0, 0, 0, 0}, PointerRemapParams{1, 0, 0, 0, 320, 480, 4096, 4096}, &x, &y);
    EXPECT_EQ(x, 100);
}

}  // namespace
}  // namespace k7q::test
