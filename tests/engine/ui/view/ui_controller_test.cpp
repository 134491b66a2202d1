/*
 * Plays launcher notifications into the controller and checks which events reach elements and
 * global handlers. A notification only queues events; Update delivers them and brings the pointer
 * and touch records up to date, so the log is read after an Update. The probes share one log,
 * which tests clear midway to look at a single step. The rotation test stands apart: it calls the
 * position mapping directly, without the queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

using UIController = UIView;

FakeLauncher& L() { return FakeLauncher::Get(); }

// Logs the clicks and touch presses that reach the global handlers.
class Clicks : public IZuUIEventHandler {
public:
    bool FilterEvent(CZuEvent*) override { return false; }
    bool HandleEvent(CZuEvent* e) override {
        if (e->GetId() == kZuUIEventClick) {
            auto* c = static_cast<CZuUIEventClick*>(e);
            seen.push_back("click " + std::to_string(c->button) + (c->pressed ? " down" : " up"));
        } else if (e->GetId() == kZuUIEventTouchPress) {
            // A press that hit no element carries a null element. The suffix tells it from a press
            // with a target.
            auto* t = static_cast<CZuUIEventTouchPress*>(e);
            seen.push_back("touch " + std::to_string(t->touch) + (t->pressed ? " down" : " up") +
                           (e->GetElement() ? "" : " untargeted"));
        }
        return false;
    }
    std::vector<std::string> seen;
};

TEST_F(UIController, LauncherPressMoveReleaseWithTouchZeroFollowing) {
    Probe* a = Add(view_->GetRoot(), "A", CZuUIRect(0, 0, 50, 50));
    Add(view_->GetRoot(), "B", CZuUIRect(100, 0, 50, 50));
    EXPECT_EQ(L().pointer[2], nullptr);  // no multi-touch: no touch notifications
    // Records for notifications 0 and 2 are {number, pressed, x, y}; a pointer move is {x, y} and
    // a touch move {touch, x, y}.
    ASSERT_TRUE(L().Pointer(0, {0, 1, 10, 10}));
    ASSERT_TRUE(L().Pointer(1, {110, 10}));
    ASSERT_TRUE(L().Pointer(0, {0, 0, 110, 10}));
    EXPECT_EQ(controller_->QueuedCount(), 6u);  // each with its touch-0 twin
    // Nothing has been delivered yet. A is marked as pressed beforehand so that the release, which
    // lands on B, has a press to clear.
    controller_->SetPressedElement(a);
    controller_->Update();
    // The move takes the pointer and then touch 0 from A to B. The touch presses are delivered too
    // but leave no entry, because Probe logs them only when told to watch them.
    EXPECT_EQ(Log(), (std::vector<std::string>{"A ZUUI_EVENT_CLICK down", "A ZUUI_EVENT_POINTER_LEAVE",
                                               "B ZUUI_EVENT_POINTER_ENTER", "A ZUUI_EVENT_TOUCH_LEAVE",
                                               "B ZUUI_EVENT_TOUCH_ENTER", "B ZUUI_EVENT_CLICK",
                                               "B ZUUI_EVENT_POINTER_ENTER"}));
    EXPECT_FALSE(controller_->IsPressedElement(a));
    EXPECT_EQ(controller_->TouchCount(), 0u);  // the release ends touch 0
    // Motion with the button up moves the pointer only; other buttons keep their number.
    Clicks clicks;
    controller_->AddEventHandler(&clicks);
    L().Pointer(1, {10, 10});
    L().Pointer(0, {2, 1, 10, 10});
    // One event each: neither the motion with the button up nor button 2 gets a touch twin,
    // otherwise this would be 4.
    EXPECT_EQ(controller_->QueuedCount(), 2u);
    controller_->Update();
    EXPECT_EQ(clicks.seen, (std::vector<std::string>{"click 2 down"}));
    // The handler is a local, while the controller lives until TearDown, so it must be taken out
    // before the body ends.
    controller_->RemoveEventHandler(&clicks);
}

TEST_F(UIController, TouchLeavingEveryElementLosesItsRecord) {
    // The fixture built its controller with multi-touch off. A new one is needed because the touch
    // callbacks are registered on construction.
    delete controller_;
    L().multiTouch = 1;
    controller_ = new CZuUIController();
    ASSERT_NE(L().pointer[2], nullptr);
    Probe* a = Add(view_->GetRoot(), "A", CZuUIRect(0, 0, 50, 50));
    Clicks global;
    controller_->AddEventHandler(&global);
    L().Pointer(0, {0, 1, 10, 10});  // with multi-touch the button has no touch twin
    EXPECT_EQ(controller_->QueuedCount(), 1u);
    L().Pointer(2, {5, 1, 10, 10});
    controller_->Update();
    EXPECT_EQ(controller_->GetTouchElement(5), a);
    Log().clear();
    // (200, 200) lies outside A and there is no other probe, so the touch has nowhere to go and
    // its record is dropped.
    L().Pointer(3, {5, 200, 200});
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A ZUUI_EVENT_TOUCH_LEAVE"}));
    EXPECT_EQ(controller_->TouchCount(), 0u);
    global.seen.clear();
    // The release of a touch without a record is still sent to the global handlers, with no
    // element.
    L().Pointer(2, {5, 0, 200, 200});
    controller_->Update();
    EXPECT_EQ(global.seen, (std::vector<std::string>{"touch 5 up untargeted"}));
    controller_->RemoveEventHandler(&global);
    delete controller_;
    // TearDown deletes controller_ again, which is harmless only for a null pointer.
    controller_ = nullptr;
    // The fake clears an entry only when it is given the function that was registered, so null
    // here also shows that the callbacks matched.
    for (auto* c : L().pointer) EXPECT_EQ(c, nullptr);  // every registration is undone
    EXPECT_EQ(L().keyboard[0], nullptr);
}

TEST_F(UIController, TouchRecordsFollowElementsUnderAStillTouch) {
    Probe* a = Add(view_->GetRoot(), "A", CZuUIRect(0, 0, 50, 50));
    L().Pointer(0, {0, 1, 10, 10});
    controller_->Update();
    EXPECT_EQ(controller_->GetTouchElement(0), a);
    Log().clear();
    a->SetPos({100, 0}, false);  // moves away from the finger
    // No notification arrived since the last Update: the position (10, 10) is tested again and A
    // now starts at x = 100.
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A ZUUI_EVENT_POINTER_LEAVE", "A ZUUI_EVENT_TOUCH_LEAVE"}));
    EXPECT_EQ(controller_->TouchCount(), 0u);
}

TEST_F(UIController, CharacterInputFollowsTheLauncher) {
    Probe* field = Add(view_->GetRoot(), "field", CZuUIRect(0, 0, 50, 50), true);
    field->watch = kZuUIEventChar;
    view_->SetFocus(field);
    // Notification 1 is registered only while character input is on.
    EXPECT_EQ(L().keyboard[1], nullptr);
    EXPECT_TRUE(controller_->SetCharInputEnabled(true));
    EXPECT_EQ(L().charInput, 1);
    ASSERT_TRUE(L().Key(1, {'x'}));
    Log().clear();
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"field filter", "field ZUUI_EVENT_CHAR"}));
    // The launcher switching it off is noticed by the next Update.
    L().charInput = 0;
    controller_->Update();
    EXPECT_FALSE(controller_->IsCharInputEnabled());
    EXPECT_EQ(L().keyboard[1], nullptr);
    // A launcher that keeps it off makes the request fail.
    L().charInputRefused = true;
    // The fake's setter returns 0 even when it refuses, so the refusal shows only when the value
    // is read back.
    EXPECT_FALSE(controller_->SetCharInputEnabled(true));
    EXPECT_EQ(L().keyboard[1], nullptr);
    EXPECT_TRUE(controller_->SetCharInputEnabled(false));
    // Keys reach the focused element through keyboard notification 0.
    field->watch = kZuUIEventKey;
    Log().clear();
    L().Key(0, {9, 1});
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"field filter", "field ZUUI_EVENT_KEY"}));
}

// The surface rotation is taken off the screen rotation, modulo 4: {0, 1} gives 3 and {2, 1} gives
// 1, with the same results as {3, 0} and {1, 0}. On the 320 x 240 screen, (10, 20) becomes (20,
// 240 - 10) for 1, (320 - 10, 240 - 20) for 2 and (320 - 20, 10) for 3.
TEST_F(UIController, DevicePositionsFollowTheScreenRotation) {
    struct Case {
        int32_t screenRotation, surfaceRotation;
        CZuVec2 expected;
    } cases[] = {
        {0, 0, {10, 20}}, {1, 0, {20, 230}}, {2, 0, {310, 220}}, {3, 0, {300, 10}}, {0, 1, {300, 10}}, {2, 1, {20, 230}},
    };
    for (const Case& c : cases) {
        g_zuGx->rotation = c.screenRotation;
        L().surfaceRotation = c.surfaceRotation;
        CZuVec2 p = ZuUIMapDevicePosition(10, 20);
        EXPECT_EQ(p.x, c.expected.x) << c.screenRotation << " " << c.surfaceRotation;
        EXPECT_EQ(p.y, c.expected.y) << c.screenRotation << " " << c.surfaceRotation;
    }
    // The launcher's surfaceRotation needs no such reset, as Install starts each test with a fresh
    // FakeLauncher.
    g_zuGx->rotation = 0;
}

}  // namespace
}  // namespace zu::test
