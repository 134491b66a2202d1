/*
 * Checks animations running on a view, the timing and scaling inside a single record, and the
 * view's delegates. The fixture makes an animation with two colour frames, at 0 and 1000, and an
 * element with a colour of its own. ZuUIStartAnimation puts a record on the view's list, and each
 * view update advances it, writes to the element, tells the observer and drops what has finished.
 * Two tests build a record directly instead and drive or query it themselves.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/anim/ui_anim_player.h"
#include "engine/ui/signal/signal.h"
#include "tests/engine/ui/view/view_fixture.h"

namespace zu::test {
namespace {

// A test's Watcher is a local and is gone before TearDown stops what still runs, so a watched
// animation has to end within the test body.
class Watcher : public IZuUIAnimObserver {
public:
    void OnAnimProgress(ZuUIRunningAnim*, int32_t time) override { progress.push_back(time); }
    void OnAnimFinished(ZuUIRunningAnim*) override { ++finished; }
    std::vector<int32_t> progress;
    int finished = 0;
};

class UIAnimations : public UIView {
protected:
    void SetUp() override {
        UIView::SetUp();
        anim_ = std::make_unique<CZuUIAnimation>();
        anim_->AddKeyFrame(0)->properties.SetProperty("colour", CZuColour{0, 0, 0, 255});
        anim_->AddKeyFrame(1000)->properties.SetProperty("colour", CZuColour{255, 255, 255, 255});
        e_ = Add(view_->GetRoot(), "e", CZuUIRect(0, 0, 10, 10));
        e_->Properties().SetProperty("colour", CZuColour{10, 20, 30, 255});
        view_->Reactivate();
    }
    void TearDown() override {
        // Records refer to anim_ by plain pointer, so they are stopped before it is freed.
        view_->Animations().StopAll(false);
        anim_.reset();  // its sets live in the UI's heaps
        UIView::TearDown();
    }
    std::unique_ptr<CZuUIAnimation> anim_;
    Probe* e_ = nullptr;
};

TEST_F(UIAnimations, StartFillsARecordOnTheViewsList) {
    ZuUIRunningAnim* a = ZuUIStartAnimation(anim_.get(), e_);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(view_->Animations().Size(), 1u);
    EXPECT_EQ(a->state, ZuUIRunningAnim::kNew);
    EXPECT_EQ(a->elapsed, 0);
    EXPECT_EQ(a->frame, 0);
    EXPECT_EQ(a->speed, 4096);
    // The element's own colour is kept at the start, before any frame is written over it.
    CZuColour saved{};
    EXPECT_TRUE(a->saved.properties.GetProperty("colour", &saved, true, false));
    EXPECT_EQ(saved, (CZuColour{10, 20, 30, 255}));
    EXPECT_EQ(ZuUIStartAnimation(nullptr, e_), nullptr);
}

TEST_F(UIAnimations, LoopingClockWrapsWithinOneUpdate) {
    ZuUIRunningAnim* a = ZuUIStartAnimation(anim_.get(), e_, true);
    // 2500 passes the length of 1000 twice and leaves 500. Halfway from 0 to 255 is 127.5, which
    // is cut to 127.
    view_->Update(2500);
    ASSERT_EQ(view_->Animations().Size(), 1u);
    EXPECT_EQ(a->state, ZuUIRunningAnim::kPlaying);
    EXPECT_EQ(a->elapsed, 500);
    EXPECT_EQ(a->frame, 0);
    EXPECT_EQ(e_->GetColour(), (CZuColour{127, 127, 127, 255}));  // t = 500
    a->speed = 0;  // a stopped clock stands at time 0
    view_->Update(2000);
    EXPECT_EQ(e_->GetColour(), (CZuColour{0, 0, 0, 255}));
    EXPECT_EQ(view_->Animations().Size(), 1u);
}

TEST_F(UIAnimations, AFinishedAnimationLeavesTheListAndCanRestore) {
    Watcher w;
    ZuUIRunningAnim* a = ZuUIStartAnimation(anim_.get(), e_, false, &w);
    a->restoreOnStop = true;
    view_->Update(400);
    EXPECT_EQ(w.progress, (std::vector<int32_t>{400}));
    // 400 + 700 is 1100, beyond the last frame at 1000, and the record does not loop.
    view_->Update(700);  // past the last frame
    EXPECT_EQ(view_->Animations().Size(), 0u);
    EXPECT_EQ(w.finished, 1);
    // restoreOnStop brings back the colour the element had before the start, not the white of the
    // last frame.
    EXPECT_EQ(e_->GetColour(), (CZuColour{10, 20, 30, 255}));
    // Without restoring, the last frame's values stay.
    a = ZuUIStartAnimation(anim_.get(), e_, false, &w);
    view_->Update(5000);
    EXPECT_EQ(e_->GetColour(), (CZuColour{255, 255, 255, 255}));
    // Stopping with finish completes at the next update.
    a = ZuUIStartAnimation(anim_.get(), e_, true, &w);
    // The record loops and would not end by itself; Stop(true) marks it, and the update then takes
    // it off the list.
    a->Stop(true);
    view_->Update(10);
    EXPECT_EQ(view_->Animations().Size(), 0u);
    // One call for each animation: the restored one, the one that kept its last frame, and the
    // stopped loop.
    EXPECT_EQ(w.finished, 3);
}

TEST_F(UIAnimations, ADestroyedTargetEndsSilently) {
    Watcher w;
    ZuUIStartAnimation(anim_.get(), e_, true, &w);
    delete e_;
    // The update has to notice that the target is gone and drop the record without reporting
    // progress.
    view_->Update(10);
    EXPECT_EQ(view_->Animations().Size(), 0u);
    EXPECT_TRUE(w.progress.empty());
}

TEST_F(UIAnimations, OffsetsAreScaledPerAxisBeforeTheyMoveTheElement) {
    CZuUIAnimation slide;
    slide.AddKeyFrame(0)->properties.SetProperty("offset", CZuVec2{0, 0});
    slide.AddKeyFrame(1000)->properties.SetProperty("offset", CZuVec2{100, 40});
    // Built on the stack, so it is not on the view's list and the test calls Update itself; false
    // means it has not finished.
    ZuUIRunningAnim a(&slide, e_);
    // 4096 is a scale of one: 50 * 2048 / 4096 is 25 across, and 20 * 8192 / 4096 is 40 down.
    a.offsetScale = {2048, 8192};
    EXPECT_FALSE(a.Update(500));
    // Halfway (50, 20), then half as far across and twice as far down.
    ASSERT_TRUE(e_->HasTransform());
    EXPECT_EQ(e_->GetTransform().translation, (CZuVec2{25, 40}));
    a.Stop(false);
}

TEST_F(UIAnimations, LeadInAndLeadOutFramesHoldTheOwnValues) {
    ZuUIRunningAnim a(anim_.get(), e_);
    a.leadIn = 200;
    a.leadOut = 300;
    ASSERT_EQ(a.FrameCount(), 4);
    // The lead-in moves the animation's frames from 0 and 1000 to 200 and 1200, and the lead-out
    // adds a last frame 300 later, at 1500.
    const int32_t times[] = {0, 200, 1200, 1500};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a.FrameTime(i), times[i]) << i;
    // Compared by address: the first and last frames use the saved set itself, and index 1 is the
    // animation's own frame 0.
    EXPECT_EQ(a.FrameSet(0), &a.saved.properties);
    EXPECT_EQ(a.FrameSet(3), &a.saved.properties);
    EXPECT_EQ(a.FrameSet(1), &anim_->keyFrames[0]->properties);
    // An index equal to the frame count is answered with kNoTime and null.
    EXPECT_EQ(a.FrameTime(4), ZuUIRunningAnim::kNoTime);
    EXPECT_EQ(a.FrameSet(4), nullptr);
}

struct Screen {
    void OnPlay(CZuUIElement*) { ++plays; }
    int plays = 0;
};

TEST_F(UIView, DelegatesAreFoundAndRemoved) {
    Screen screen, other;
    auto* play = new CZuUISlot1<Screen, CZuUIElement*>(&screen, &Screen::OnPlay, "onPlay");
    auto* keep = new CZuUISlot1<Screen, CZuUIElement*>(&other, &Screen::OnPlay, "onKeep");
    view_->AddDelegate("CScreen", "screen", play);
    view_->AddDelegate("CScreen", "other", keep);
    Probe* button = Add(view_->GetRoot(), "button", CZuUIRect(0, 0, 10, 10));
    // The handler names its slot and receiver as text, matching the names play was added under.
    button->AddSignalHandler("OnButtonClick", "onPlay", "screen", false);
    view_->Reactivate();
    // With false the third argument is matched as the instance name "screen", with true as the
    // class name "CScreen".
    EXPECT_EQ(view_->FindDelegate(button, false, ZuStringHash("screen"), ZuStringHash("onPlay")), play);
    EXPECT_EQ(view_->FindDelegate(button, true, ZuStringHash("CScreen"), ZuStringHash("onKeep")), keep);
    EXPECT_EQ(view_->FindDelegate(button, false, ZuStringHash("nobody"), ZuStringHash("onPlay")), nullptr);
    auto* signal = static_cast<CZuUISignalElement*>(button->FindSignalConnection(ZuStringHash("OnButtonClick")));
    ASSERT_NE(signal, nullptr);
    signal->Invoke(button);
    EXPECT_EQ(screen.plays, 1);
    // Removing disconnects it everywhere; the caller keeps it.
    view_->RemoveDelegate(play);
    signal->Invoke(button);
    EXPECT_EQ(screen.plays, 1);
    // A name hash of 0 matches any receiver, as the last check shows by finding keep, so null here
    // means onPlay is gone under every name.
    EXPECT_EQ(view_->FindDelegate(button, false, 0, ZuStringHash("onPlay")), nullptr);
    view_->AddDelegate("CScreen", "screen", play);
    // Matches by receiver address, so keep, which belongs to other, stays. The pointer play must
    // not be used after this.
    view_->RemoveDelegatesFor(&screen);  // deletes it
    EXPECT_EQ(view_->FindDelegate(button, false, 0, ZuStringHash("onPlay")), nullptr);
    EXPECT_EQ(view_->FindDelegate(button, false, 0, ZuStringHash("onKeep")), keep);
}

}  // namespace
}  // namespace zu::test
