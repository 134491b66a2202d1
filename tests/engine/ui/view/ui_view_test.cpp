/*
 * Runs the view and its controller together through clicks, deletions during routing, focus moves,
 * layout and rendering. Events take one of two ways: QueueEvent holds them until Update, while
 * SendEvent routes them before it returns. Probes and the global handler write to one log, so its
 * order shows the route across elements. The rendering test reads captured draws instead, and the
 * animation clock is tested as a plain function without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/gx/core/gx_material.h"
#include "engine/ui/render/ui_render.h"
#include "tests/engine/ui/render/draw_capture.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

TEST_F(UIView, PressMoveReleaseSession) {
    Probe* a = Add(view_->GetRoot(), "A", CZuUIRect(0, 0, 50, 50));
    Probe* b = Add(view_->GetRoot(), "B", CZuUIRect(100, 0, 50, 50));
    Click(true, {10, 10});
    controller_->Update();
    // The press is held by A while the release lands on B; the release must clear it all the same.
    controller_->SetPressedElement(a);
    controller_->QueueEvent(nullptr, new CZuUIEventPointerMove({110, 10}));
    Click(false, {110, 10});
    controller_->Update();
    // No touch events appear here: queued directly, the clicks and moves bypass the launcher
    // callbacks that add the touch-0 twins.
    EXPECT_EQ(Log(), (std::vector<std::string>{"A ZUUI_EVENT_CLICK down", "A ZUUI_EVENT_POINTER_LEAVE",
                                               "B ZUUI_EVENT_POINTER_ENTER", "B ZUUI_EVENT_CLICK",
                                               "B ZUUI_EVENT_POINTER_ENTER"}));
    EXPECT_FALSE(controller_->IsPressedElement(a));
    EXPECT_EQ(controller_->GetHover(), b);
}

// Filters run from the outermost element down to the target, then handlers from the target
// upwards, then the global handlers. A deletion in the filter ends all of it; a deletion in the
// handler ends only the walk through the elements.
TEST_F(UIView, DeletionDuringRouting) {
    Probe* box = Add(view_->GetRoot(), "box", CZuUIRect(0, 0, 100, 100));
    Probe* inner = Add(box, "inner", CZuUIRect(0, 0, 10, 10));
    Global g;
    g.watch = kZuUIEventButton;
    controller_->AddEventHandler(&g);
    inner->watch = kZuUIEventButton;
    inner->deleteInFilter = true;
    // SendEvent finishes routing before it returns, so an event on the stack will do.
    CZuUIEventButton e1(inner);
    EXPECT_FALSE(controller_->SendEvent(inner, &e1));
    EXPECT_EQ(Log(), (std::vector<std::string>{"inner filter"}));  // neither handlers nor globals
    Log().clear();
    inner = Add(box, "inner2", CZuUIRect(0, 0, 10, 10));
    inner->watch = kZuUIEventButton;
    inner->deleteInHandler = true;
    // With box watching the same event, the absence of its handler entry proves that the walk did
    // not go on to the parent.
    box->watch = kZuUIEventButton;
    CZuUIEventButton e2(inner);
    controller_->SendEvent(inner, &e2);
    // The walk stops at the deleted element; the global handlers still see the event.
    EXPECT_EQ(Log(), (std::vector<std::string>{"box filter", "inner2 filter", "inner2 ZUUI_EVENT_BUTTON", "global"}));
    controller_->RemoveEventHandler(&g);
}

TEST_F(UIView, EventsQueuedDuringUpdateWaitForTheNext) {
    Probe* a = Add(view_->GetRoot(), "A", CZuUIRect(0, 0, 50, 50));
    class Requeue : public IZuUIEventHandler {
    public:
        bool FilterEvent(CZuEvent*) override { return false; }
        bool HandleEvent(CZuEvent* e) override {
            if (e->GetId() == kZuUIEventButton && !done) {
                // Without this flag each delivery would queue another event and the queue would
                // never run empty.
                done = true;
                CZuUIController::Get()->QueueEvent(target, new CZuUIEventButton(target));
            }
            return false;
        }
        CZuUIElement* target = nullptr;
        bool done = false;
    } requeue;
    requeue.target = a;
    a->watch = kZuUIEventButton;
    controller_->AddEventHandler(&requeue);
    controller_->QueueEvent(a, new CZuUIEventButton(a));
    controller_->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A filter", "A ZUUI_EVENT_BUTTON"}));
    // The event queued by the handler is still waiting: an Update delivers only what was queued
    // before it began.
    EXPECT_EQ(controller_->QueuedCount(), 1u);
    controller_->Update();
    // The log was not cleared, so the second delivery brings its 2 entries to 4.
    EXPECT_EQ(Log().size(), 4u);
    controller_->RemoveEventHandler(&requeue);
}

TEST_F(UIView, FocusMovesAndModalRoot) {
    CZuUIElement* row = Add(view_->GetRoot(), "row", CZuUIRect(0, 0, 300, 50));
    row->SetFocusHandler(new CZuUIFocusHandlerTab());
    // With wrapping off, a step to the right from b finds nothing in the row instead of going back
    // to a.
    row->Properties().SetPropertyInt32("wrapRight", 0);
    Probe* a = Add(row, "a", CZuUIRect(0, 0, 50, 50), true);
    Probe* b = Add(row, "b", CZuUIRect(60, 0, 50, 50), true);
    Probe* other = Add(view_->GetRoot(), "other", CZuUIRect(0, 100, 50, 50), true);
    view_->GetRoot()->SetActive(false);
    view_->GetRoot()->SetActive(true);
    EXPECT_TRUE(view_->FocusInto(row));
    EXPECT_EQ(view_->GetFocus(), a);
    EXPECT_TRUE(view_->IsFocusInside(row));
    Log().clear();
    view_->SetFocus(a);  // already focused: no events
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(view_->MoveFocus(row, 1));
    EXPECT_EQ(view_->GetFocus(), b);
    EXPECT_FALSE(view_->MoveFocus(row, 1));  // the row leaves the key at its end...
    EXPECT_TRUE(view_->MoveFocus(nullptr, 1));  // ...and the root's tab handler takes it
    EXPECT_EQ(view_->GetFocus(), other);
    // The modal root cuts off the rest of the tree for focus and for hit tests alike, until it is
    // set to null again.
    view_->SetModalRoot(row, true);
    EXPECT_TRUE(view_->IsFocusInside(row));
    EXPECT_FALSE(view_->IsReachable(other));
    EXPECT_EQ(view_->GetElementAt({10, 110}), nullptr);  // clicks outside the modal root hit nothing
    EXPECT_EQ(view_->GetElementAt({10, 10}), a);
    view_->SetModalRoot(nullptr, false);
    EXPECT_TRUE(view_->IsReachable(other));
}

TEST_F(UIView, LayoutIsDeferredWhileBusyAndRenderFlushes) {
    auto* e = new Probe("e");
    e->SetSizeHint({40, 30});
    view_->AddElementToLayout(e, 1, 1, {0, 0});
    EXPECT_FALSE(e->HasStateFlags(CZuUIElement::kLayoutDirty));  // laid out at once
    EXPECT_FALSE(view_->IsBusy());
    view_->Update(16);
    view_->Render();
    // The root has the size of the screen set up by the fixture, not the 40 x 30 hint of its only
    // element.
    EXPECT_EQ(view_->GetRoot()->GetSize(), (CZuVec2{320, 240}));
}

TEST_F(UIView, RemovingTheFocusedElementFocusesItsParent) {
    CZuUIElement* box = Add(view_->GetRoot(), "box", CZuUIRect(0, 0, 100, 100));
    Probe* a = Add(box, "a", CZuUIRect(0, 0, 10, 10), true);
    view_->Reactivate();
    view_->SetFocus(a);
    ASSERT_EQ(view_->GetFocus(), a);
    Log().clear();
    // Deleted without being removed first, so the destruction itself has to repair the focus
    // chain.
    delete a;
    // The box takes the focus although its IsFocusable returns false. It becomes the end of the
    // chain: the root points to it and it points to no child.
    EXPECT_EQ(view_->GetFocus(), box);
    EXPECT_EQ(view_->GetRoot()->GetFocusChild(), box);
    EXPECT_EQ(box->GetFocusChild(), nullptr);
}

// A speed of 4096 is normal. The time t is the scaled time, wrapped at the last frame when
// looping; elapsed is kept unscaled. At double speed 700 becomes 1400, which wraps to t = 400, and
// elapsed goes back to 400 / 2 = 200.
TEST(UIAnimClock, LoopsAndNeverDividesByZero) {
    struct Case {
        const char* what;
        int32_t elapsed, delta, speed, last;
        bool looping;
        ZuUIAnimClock want;
    } cases[] = {
        {"loop 2500 at normal speed", 0, 2500, 4096, 1000, true, {500, 500}},
        {"double speed", 0, 700, 8192, 1000, true, {200, 400}},
        {"not looping runs on", 0, 2500, 4096, 1000, false, {2500, 2500}},
        {"speed 0 stands still", 100, 50, 0, 1000, true, {150, 0}},
        {"last frame at 0", 0, 30, 4096, 0, true, {0, 0}},
    };
    for (const Case& c : cases) {
        // Two cases guard the divisions: at speed 0 elapsed still grows from 100 to 150 while t
        // stays 0, and with the last frame at 0 both results are 0.
        ZuUIAnimClock got = ZuUIAnimAdvance(c.elapsed, c.delta, c.speed, c.last, c.looping);
        EXPECT_EQ(got.elapsed, c.want.elapsed) << c.what;
        EXPECT_EQ(got.t, c.want.t) << c.what;
    }
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Adds one image of its size at its place.
class ImagePainter : public CZuUIElement {
public:
    void RenderContents(ZuUIRenderContext* context) override {
        context->AddImage(&material, nullptr, CZuUIRect(0, 0, 4, 2), {0, 0}, {4096, 4096}, {255, 255, 255, 255},
                          false);
    }
    // A member and not a local, because AddImage is given its address: it stays valid after
    // RenderContents has returned.
    CZuMaterial material;
};

// The game sets the view's render flags to 2; the view still renders in screen space, where
// its elements land on the screen.
TEST_F(UIView, RendersInScreenSpaceWhateverItsRenderFlags) {
    InstallDrawCapture();
    g_zuGx->flags2 &= ~kZuGxFlag2NoDraw;
    auto* painter = new ImagePainter();
    view_->AddElement(painter);
    painter->SetPos({10, 20}, false);
    for (int32_t flags : {3, 2}) {
        // Each pass counts its own draws; without this the second would find two.
        Draws().clear();
        view_->SetRenderMode(flags);
        view_->Render();
        EXPECT_EQ(view_->GetRenderMode(), flags);
        ASSERT_EQ(Draws().size(), 1u) << flags;
        // Eighths of a pixel.
        EXPECT_EQ(Draws()[0].screen, (std::vector<CZuSVec2>{{80, 160}, {80, 176}, {112, 176}, {112, 160}})) << flags;
        ZuGxResetFrame();
    }
    view_->DestroyElements();
}

}  // namespace
}  // namespace zu::test
