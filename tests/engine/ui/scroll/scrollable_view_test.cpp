/*
 * Drives a scrollable view with presses, moves, keys and clock steps, then checks its offset, the
 * events its child receives and the bars it draws. The two motion helpers are tested alone first;
 * most other cases build a 100 x 100 view over content of a chosen size. A press is first
 * withheld, then either handed to the child or turned into a drag, and after a release the
 * animator may carry the offset on. Order matters throughout, because the hold time, the release
 * speed and the fade are all counted from the clock steps between inputs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/widget/ui_button.h"
#include "tests/engine/ui/scroll/scroll_fixture.h"

namespace zu::test {
namespace {

using V = std::vector<std::string>;
const std::string kClickDown = "item ZUUI_EVENT_CLICK down", kClickUp = "item ZUUI_EVENT_CLICK",
                  kMove = "item ZUUI_EVENT_POINTER_MOVE";

// The factor counts in 4096ths, so 100 at 2048 gives 50. 100 at 10 would come to 0 and is raised
// to 1, without which a slow motion would stall short of its end; 3 at 99999 would come to 73 and
// is held to 3. -7 at 2048 gives -3, where a plain right shift would give -4.
TEST(ScrollMotion, ClampedStepMovesAtLeastOneUnitAndNeverPastTheDelta) {
    struct Case {
        int32_t delta, f, step;
    } cases[] = {{0, 4096, 0}, {100, 2048, 50}, {100, 10, 1}, {-100, 10, -1}, {3, 99999, 3}, {-3, 99999, -3}, {-7, 2048, -3}};
    for (const Case& c : cases) EXPECT_EQ(ZuUIClampedStep(c.delta, c.f), c.step) << c.delta << " at " << c.f;
}

TEST(ScrollMotion, TheTrackerKeepsTheLastTwoHundredMillisecondsAndRestartsOnATurn) {
    ZuUIDragTracker t;
    t.Begin({0, 0}, {5, 5});
    t.AddPoint({0, 40});
    t.AddTime(100);
    EXPECT_EQ(t.Velocity(), (CZuVec2{0, 40 * 4096 / 100}));
    t.AddTime(300);  // 400 ms over 40 pixels, cut back to 200 ms
    EXPECT_EQ(t.motionTime, 200);
    // Motion is cut by the same ratio as time, which keeps the speed: 819200 is 200 * 4096, so the
    // ratio is 2048 and 40 pixels become 20.
    EXPECT_EQ(t.motion.y, 40 * (819200 / 400) >> 12);
    t.AddPoint({0, 30});  // turning back starts the motion afresh
    EXPECT_EQ(t.motion, (CZuVec2{0, -10}));
    ZuUIDragTracker flick;
    flick.Begin({0, 0}, {0, 0});
    flick.AddPoint({30, 40});
    // The move is 50 long, so its direction in 4096ths is 2457 and 3276. Scaled by 5000 that gives
    // 2999 and 3999, with no division by the zero time.
    EXPECT_EQ(flick.Velocity(), (CZuVec2{2457 * 5000 >> 12, 3276 * 5000 >> 12})) << "no time: the unit direction at 5000";
    flick.Clear();
    EXPECT_EQ(flick.Velocity(), (CZuVec2{0, 0}));
}

// Both pointers belong to the latest Make. After DestroyElements they are stale until Make runs
// again.
class ScrollView : public ScrollTest {
protected:
    // A 100 x 100 view at (0, 0) over one item of the given size.
    CZuUIScrollableView* Make(CZuVec2 content) {
        sv_ = Place(view_->GetRoot(), new CZuUIScrollableView(), CZuUIRect(0, 0, 100, 100), "scroller");
        item_ = Add(sv_, "item", CZuUIRect(0, 0, content.x, content.y));
        item_->watch = kZuUIEventPointerMove;
        view_->Reactivate();
        return sv_;
    }
    int32_t Y() const { return sv_->GetScrollPosition().y; }
    CZuUIScrollableView* sv_ = nullptr;
    Probe* item_ = nullptr;
};

TEST_F(ScrollView, SmallContentIsCentredAndDoesNotMove) {
    Make({60, 40});
    Advance(16);
    // Centring gives a negative offset: (60 - 100) / 2 = -20 across and (40 - 100) / 2 = -30 down.
    // With no range to scroll, the clamp returns this one position.
    EXPECT_EQ(sv_->GetScrollPosition(), (CZuVec2{-20, -30}));
    EXPECT_EQ(sv_->ClampScrollPosition({500, -500}), (CZuVec2{-20, -30}));
    Press({50, 50});
    Move({50, 90});
    Move({90, 90});
    Release({90, 90});
    Advance(100);
    EXPECT_EQ(sv_->GetScrollPosition(), (CZuVec2{-20, -30}));
    EXPECT_FALSE(sv_->IsDragging());
    EXPECT_EQ(sv_->GetBarFade(), 0) << "no axis scrolls: no bar shows";
}

TEST_F(ScrollView, AQuickTapReachesTheChildOnlyAtRelease) {
    Make({100, 300});
    Press({50, 50});
    Advance(48);
    Move({52, 53});
    // 48 + 48 = 96 ms is under the 100 ms hold, and 2 and 3 pixels are too short for a drag, so
    // the press could still become either.
    Advance(48);
    EXPECT_EQ(Pointer(), V{}) << "withheld while short and still";
    Release({52, 53});
    // The release replays the withheld press, then the move because the point changed, then
    // itself, so the child sees a whole click in order.
    EXPECT_EQ(Pointer(), (V{kClickDown, kMove, kClickUp}));
    EXPECT_EQ(Y(), 0);

    Log().clear();
    Press({50, 50});
    Release({50, 50});
    EXPECT_EQ(Pointer(), (V{kClickDown, kClickUp})) << "no move when the point did not change";
}

TEST_F(ScrollView, AHeldPressReachesTheChildAndALaterDragTakesItBack) {
    Make({100, 300});
    Press({50, 50});
    Advance(96);
    EXPECT_EQ(Pointer(), V{});
    Advance(16);
    EXPECT_EQ(Pointer(), V{kClickDown}) << "past 100 ms";
    EXPECT_EQ(view_->GetElementAt({50, 50}), item_) << "the child has the press";
    Move({50, 45});
    EXPECT_EQ(Pointer(), (V{kClickDown, kMove}));
    // 20 pixels from the press start the drag with the offset still 0. The child is not sent this
    // move, and the offset now counts from y 30, so y 20 gives 10.
    Move({50, 30});
    EXPECT_TRUE(sv_->IsDragging());
    EXPECT_EQ(view_->GetElementAt({50, 50}), sv_) << "the drag takes the hit test back";
    Move({50, 20});
    EXPECT_EQ(Y(), 10) << "from where the drag began, not from the press";
    Release({50, 20});
    EXPECT_EQ(Pointer(), (V{kClickDown, kMove})) << "the child sees no release";
    EXPECT_FALSE(sv_->IsPressed());
}

TEST_F(ScrollView, MovingAlongAFixedAxisHandsThePressOverAtOnce) {
    // Content as wide as the view cannot scroll across, so a sideways move cannot become a drag.
    // At 10 pixels the press is still withheld; 11 pass it on without waiting out the hold.
    for (int32_t dx : {10, 11}) {
        view_->DestroyElements();
        Log().clear();
        Make({100, 300});
        Press({50, 50});
        Move({50 + dx, 50});
        EXPECT_EQ(Pointer(), dx > 10 ? (V{kClickDown, kMove}) : V{}) << dx;
        Release({50 + dx, 50});
    }
}

TEST_F(ScrollView, APressForwardedEarlyLetsTheChildSeeItsOwnRelease) {
    Make({100, 300});
    Press({50, 50});
    Advance(112);
    // The child already has the press, so the release is passed on alone; a replay as for a quick
    // tap would send a second down.
    Release({50, 50});
    EXPECT_EQ(Pointer(), (V{kClickDown, kClickUp}));
    EXPECT_FALSE(sv_->IsPressed());
}

TEST_F(ScrollView, OvershootFollowsTheFingerAtFiveEighthsThenSpringsBack) {
    Make({100, 300});
    Press({50, 50});
    Move({50, 70});  // the drag starts here at offset 0
    Move({50, 110});
    EXPECT_EQ(Y(), -25) << "40 pixels past the top";
    Move({50, 70});
    EXPECT_EQ(Y(), 0);
    Move({50, 20});
    EXPECT_EQ(Y(), 50) << "inside the range the content follows the finger";
    // From y 20 to 70 the finger uses up the 50 pixels inside the range; just the other 50 are
    // scaled, 50 * 5 / 8 = 31.25.
    Move({50, 120});
    EXPECT_EQ(Y(), -32) << "50 inside, 50 past the top: -31.25 rounded down";
    Advance(2000, 50);  // held still: the release carries (almost) no speed
    EXPECT_EQ(Y(), -32);
    Release({50, 120});
    EXPECT_LT(std::abs(sv_->animator->rate.y), 64);
    int32_t last = Y(), updates = 0;
    // The bound of 100 ends the loop should the spring stall. At a pixel or more per update, 32
    // pixels take at most 32 updates.
    while (Y() != 0 && updates++ < 100) {
        view_->Update(16);
        EXPECT_GE(Y() - last, 1) << "at least a pixel per update";
        EXPECT_LE(Y(), 0) << "never past the edge";
        last = Y();
    }
    EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollView, AReleaseCoastsWithTheRecentSpeedAndSlowsDown) {
    Make({100, 1000});
    Press({50, 90});
    // 15 pixels start the drag at y 75 with the offset still 0. Six moves, 20 ms apart, then reach
    // y 20, so the offset at release is 75 - 20 = 55.
    Move({50, 75});
    for (int32_t y = 70; y >= 20; y -= 10) {
        Advance(20, 20);
        Move({50, y});
    }
    int32_t atRelease = Y();
    EXPECT_EQ(atRelease, 55);
    Release({50, 20});
    EXPECT_TRUE(sv_->animator->IsCoasting());
    EXPECT_GT(sv_->animator->rate.y, 0) << "content keeps moving the way it was dragged";
    EXPECT_EQ(sv_->GetBarFade(), 1000);
    Advance(16);
    EXPECT_GT(Y(), atRelease);
    Advance(5000);
    EXPECT_FALSE(sv_->animator->active);
    int32_t rest = Y();
    Advance(100);
    EXPECT_EQ(Y(), rest);
}

TEST_F(ScrollView, ScrollToGlidesButNotDuringADragNorToWhereItIs) {
    Make({100, 300});
    // A request for the current offset starts no glide and leaves the bars hidden.
    sv_->ScrollTo({0, 0});
    EXPECT_FALSE(sv_->animator->active);
    EXPECT_EQ(sv_->GetBarFade(), 0);
    sv_->ScrollTo({0, 500});
    EXPECT_TRUE(sv_->animator->homing);
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 200})) << "clamped";
    Advance(1000);
    EXPECT_EQ(Y(), 200);
    EXPECT_FALSE(sv_->animator->active);

    Press({50, 50});
    Move({50, 70});
    sv_->ScrollTo({0, 0});
    EXPECT_FALSE(sv_->animator->active) << "ignored while dragging";
    Release({50, 70});
    sv_->SetScrollPosition({0, 40});
    EXPECT_EQ(Y(), 40);
}

TEST_F(ScrollView, BarsShowFullyAndFadeOverOneSecondDrawnUnscrolled) {
    Make({100, 300});
    sv_->Properties().SetProperty("verticalScrollBar", Look({1, 2, 3, 255}));
    // A bar is built from its style on activation, so the view is activated again after the style
    // is set.
    view_->Reactivate();
    ASSERT_NE(sv_->verticalBar, nullptr);
    EXPECT_EQ(sv_->horizontalBar, nullptr) << "no style, no bar";
    EXPECT_EQ(Frame().size(), 0u) << "hidden until something moves";
    sv_->ScrollTo({0, 200});
    Advance(250, 50);
    EXPECT_EQ(sv_->GetBarFade(), 750);
    std::vector<Draw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].colours.at(0).a, 750 * 255 / 1000);
    int32_t top = 1 << 30, left = 1 << 30;
    // Vertices are in eighths of a pixel, so the shift gives whole pixels; the smallest x and y
    // are the bar's top left corner.
    for (CZuSVec2 p : draws[0].screen) top = std::min<int32_t>(top, p.y >> 3), left = std::min<int32_t>(left, p.x >> 3);
    EXPECT_EQ(left, 92) << "8 pixels wide at the right edge";
    // 100 * 100 / 300 = 33 long, at (offset / 200) of the free 67 pixels, not moved by the offset.
    EXPECT_EQ(sv_->verticalBar->GetSize(), (CZuVec2{8, 33}));
    EXPECT_EQ(top, Y() * 67 / 200);
    Press({50, 50});
    Advance(500, 50);
    EXPECT_EQ(sv_->GetBarFade(), 750) << "no fading while pressed";
    Release({50, 50});
    Advance(750, 50);
    EXPECT_EQ(sv_->GetBarFade(), 0);
    EXPECT_EQ(Frame().size(), 0u);
}

// The bars' fade sets the modulating colour: a view that tints what it draws (here by half
// its alpha and a red of 0) does not dim or tint its bars.
TEST_F(ScrollView, TheBarsFadeSetsTheModulationInsteadOfTintingIt) {
    Make({100, 300});
    sv_->Properties().SetProperty("verticalScrollBar", Look({200, 100, 50, 255}));
    sv_->Properties().SetProperty("colour", CZuColour{0, 255, 255, 127});
    sv_->SetModulatesColour(true);
    view_->Reactivate();
    sv_->ScrollTo({0, 200});
    Advance(250, 50);
    std::vector<Draw> draws = Frame();
    ASSERT_EQ(draws.size(), 1u);
    // White with alpha 191 keeps the bar's own red, green and blue. Had the view's tint been
    // multiplied in, red would be 0 and the alpha about half.
    CZuColour want = CZuColour::Modulate(CZuColour{200, 100, 50, 255}, CZuColour{255, 255, 255, 750 * 255 / 1000});
    EXPECT_EQ(draws[0].colours.at(0), want);
}

TEST_F(ScrollView, TheBarSizeSetsBothBarsWhichDrawAboveTheChildren) {
    const CZuColour kChild{7, 0, 0, 255}, kAcross{8, 0, 0, 255}, kAlong{9, 0, 0, 255};
    struct Case {
        CZuVec2 content;
        bool across;  // the content is wider than the view
    } cases[] = {{{1000, 1000}, true}, {{100, 1000}, false}};
    for (const Case& c : cases) {
        view_->DestroyElements();
        Make(c.content);
        CZuVec2 at{c.across ? 450 : 0, 450};
        auto* child = Place(sv_, new CZuUIButton(), CZuUIRect(at, {100, 100}));
        child->Properties().SetProperty("buttonUp", Look(kChild));
        sv_->Properties().SetProperty("horizontalScrollBar", Look(kAcross));
        sv_->Properties().SetProperty("verticalScrollBar", Look(kAlong));
        sv_->Properties().SetProperty("scrollBarSize", CZuVec2{6, 20});
        view_->Reactivate();
        // ScrollTo has to come first, since it shows no bars when the view is already there.
        // SetScrollPosition then jumps to the end of the glide, and the update of 0 ms spends none
        // of the fade, so the colours keep full alpha.
        sv_->ScrollTo(at);  // shows the bars
        sv_->SetScrollPosition(at);
        view_->Update(0);
        // Thickness 20 across and 6 along; lengths 100 * 100 / 1000 = 10 at least 6 across
        // and at least 20 along, each at 450 / 900 of the free track.
        std::vector<Quad> drawn{{kChild, {0, 0, 100, 100}}};
        if (c.across) drawn.push_back({kAcross, {45, 80, 10, 20}});
        drawn.push_back({kAlong, {94, 40, 6, 20}});
        EXPECT_EQ(FrameQuads(), drawn) << c.content.x;
    }
}

TEST_F(ScrollView, PageKeysStepAViewWhenTheViewDoesNotFollowTheFocus) {
    Make({100, 300});
    // A view that follows the focus is not focusable itself, as the next test shows. With this off
    // it can take the focus, and with it the keys.
    sv_->Properties().SetPropertyBool("scrollToFocus", false);
    view_->Reactivate();
    ASSERT_TRUE(sv_->IsFocusable());
    sv_->SetFocus();
    Key(205, true);
    EXPECT_FALSE(sv_->animator->active) << "the press does nothing";
    Key(205, false);
    // One step is the view's height, 100. The second release of 205 reaches the end at 200, from
    // where 204 steps back to 100.
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 100}));
    Advance(1000);
    Key(205, false);
    Advance(1000);
    Key(204, false);
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 100}));
    Key(206, false);  // x cannot scroll
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 100}));
}

TEST_F(ScrollView, TheViewFollowsTheFocusKeepingAMargin) {
    Make({100, 300});
    Probe* far = Add(sv_, "far", CZuUIRect(0, 150, 100, 30), true);
    view_->Reactivate();
    EXPECT_FALSE(sv_->IsFocusable());
    far->SetFocus();
    // Shown whole from 80 to 150, less a quarter of the view on each side.
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 105}));
    Advance(1000);
    EXPECT_EQ(Y(), 105);
}

TEST_F(ScrollView, HitTestsAfterTheChildrenHaveThePressAreShiftedByTheOffset) {
    Make({100, 100});
    Probe* second = Add(sv_, "second", CZuUIRect(0, 100, 100, 100));
    Add(sv_, "third", CZuUIRect(0, 200, 100, 100));
    view_->Reactivate();
    sv_->SetScrollPosition({0, 100});
    EXPECT_EQ(view_->GetElementAt({50, 50}), sv_) << "idle: the view itself";
    Press({50, 50});
    Advance(112);
    // Screen y 50 plus the offset 100 is content y 150, in the second item. Screen y 150 would
    // fall in the third, but it lies outside the view, so nothing is hit.
    EXPECT_EQ(view_->GetElementAt({50, 50}), second);
    EXPECT_EQ(view_->GetElementAt({50, 150}), nullptr) << "outside the view";
    Release({50, 50});
    CZuVec2 screen = second->GetScreenPos({0, 0});
    EXPECT_EQ(screen, (CZuVec2{0, 0})) << "children move with the offset";
}

TEST_F(ScrollView, ButtonsBindToTheScrollActionsByName) {
    Make({100, 300});
    auto* button = Place(sv_, new CZuUIButton(), CZuUIRect(0, 0, 100, 20), "down");
    button->Properties().SetProperty("buttonUp", Look({9, 9, 9, 255}));
    // No owner is named, so the search for ScrollDown climbs from the button and finds it on the
    // view.
    button->AddSignalHandler("OnButtonClick", "ScrollDown", nullptr, false);
    view_->Reactivate();
    for (const char* name : {"ScrollUp", "ScrollDown", "ScrollLeft", "ScrollRight"})
        EXPECT_NE(sv_->FindSignalConnection(ZuStringHash(name)), nullptr) << name;
    Press({50, 10});
    Release({50, 10});
    EXPECT_EQ(sv_->animator->target, (CZuVec2{0, 100}));
    view_->Reactivate();
    EXPECT_EQ(sv_->GetNumSignals(), 4u) << "registered once";
}

TEST_F(ScrollView, SlotFiftyTwoHearsEveryOffsetChange) {
    struct Watcher : CZuUIScrollableView {
        void OnScrollPositionChanged() override { seen.push_back(GetScrollPosition().y); }
        std::vector<int32_t> seen;
    };
    auto* w = Place(view_->GetRoot(), new Watcher(), CZuUIRect(0, 0, 100, 100));
    Add(w, "item", CZuUIRect(0, 0, 100, 300));
    view_->Reactivate();
    w->SetScrollPosition({0, 30});
    // The repeated 30 reports nothing, and 999 is clamped to 200 before it is reported.
    w->SetScrollPosition({0, 30});
    w->SetScrollPosition({0, 999});
    EXPECT_EQ(w->seen, (std::vector<int32_t>{30, 200}));
}

}  // namespace
}  // namespace zu::test
