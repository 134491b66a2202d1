// The expand animator inside a shown news list, ticked by the list's frames: heights over
// 1000 ms, a reversal, the completions, and which animator corrects the pane's scroll.
#include <string>
#include <vector>

#include "sdk/content/serverarticles/article_widget_animator.h"
#include "tests/sdk/content/widgets/news_fixture.h"

namespace qmt::test {
namespace {

using Animator = sg::ArticleWidgetAnimator;

// Records completions as text, so one string shows how many there were, in which order and for
// which index: two for index 0 read "0 0 ". A reference-counted object, because the delegates are
// bound to its address.
class AnimatorCompletions final : public lang::DObject {
public:
    void done(int32_t i) { calls += std::to_string(i) + " "; }
    sg::ArticleAnimatorDelegate Delegate() { return sg::ArticleAnimatorDelegate::bind<&AnimatorCompletions::done>(this); }
    std::string calls;
};

class ArticleAnimatorTest : public NewsTest {
protected:
    void SetUp() override {
        NewsTest::SetUp();
        completions_ = new AnimatorCompletions;
    }
    void TearDown() override {
        completions_ = nullptr;
        NewsTest::TearDown();
    }
    // Frames of 100 ms until the animator rests (at most 30); the heights after each.
    std::vector<int32_t> RunToRest(Animator* a) {
        std::vector<int32_t> heights;
        for (int f = 0; f < 30 && (a->getState() == Animator::kOpening || a->getState() == Animator::kClosing); ++f) {
            gui_->update(100);
            heights.push_back(a->currentHeight);
        }
        return heights;
    }
    lang::DPtr<AnimatorCompletions> completions_;
};

TEST_F(ArticleAnimatorTest, AFirstTapMeasuresOnceAndOpensOver1000Ms) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    Click(list->elementAt(0));
    Animator* a = AnimatorOf(list, 0);
    ASSERT_TRUE(a->prepared);
    const int32_t text = InElement(list, 0, u"textPanel")->getRect().height;
    const int32_t button = InElement(list, 0, u"gotoBtn")->getRect().height;
    ASSERT_GT(text, 0);
    // The shift rounds down: a button 30 high adds 7.
    EXPECT_EQ(a->openHeight, text + (button >> 2)) << "a hidden link button adds only its quarter";
    EXPECT_EQ(a->closedHeight, 0);
    // Set after the click because the click itself starts the opening; this replaces the
    // completion that start brought along.
    a->openCompletion = completions_->Delegate();
    // Eleven heights for ten steps: the first frame still shows 0, so frame n shows (n - 1) tenths
    // and the eleventh the full height. The product is cut to whole pixels, so an open height of
    // 205 gives 61 at three tenths.
    std::vector<int32_t> want;
    for (int k = 0; k < 10; ++k) want.push_back(static_cast<int32_t>(a->openHeight * (k / 10.0)));
    want.push_back(a->openHeight);
    EXPECT_EQ(RunToRest(a), want);
    EXPECT_EQ(a->getState(), Animator::kOpen);
    EXPECT_EQ(completions_->calls, "0 ");
    EXPECT_EQ(InElement(list, 0, u"fullTextContainer")->minSize.y, a->openHeight);
    // A value no measurement would give. If prepare measured again it would overwrite the 1.
    a->openHeight = 1;
    a->prepare();
    EXPECT_EQ(a->openHeight, 1) << "measured once";
}

TEST_F(ArticleAnimatorTest, AShownLinkButtonCountsWholeAndAQuarterMore) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("p"));
    Click(list->elementAt(0));
    const int32_t text = InElement(list, 0, u"textPanel")->getRect().height;
    const int32_t button = InElement(list, 0, u"gotoBtn")->getRect().height;
    // Below 4 the quarter would be 0 and the sum could not show whether it was added. With a text
    // of 200 and a button of 30 the height is 200 + 7 + 30 = 237.
    ASSERT_GT(button, 3);
    EXPECT_EQ(AnimatorOf(list, 0)->openHeight, text + (button >> 2) + button);
}

TEST_F(ArticleAnimatorTest, AReversalAt400MsTurnsBackFromTheHeightReached) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    Click(list->elementAt(0));
    Animator* a = AnimatorOf(list, 0);
    a->openCompletion = completions_->Delegate();
    for (int f = 0; f < 4; ++f) gui_->update(100);
    const int32_t reached = a->currentHeight;
    // Four frames have passed but the height is at three tenths, because the first frame shows 0.
    EXPECT_EQ(reached, static_cast<int32_t>(a->openHeight * 0.3));
    Click(list->elementAt(0));
    EXPECT_EQ(a->getState(), Animator::kClosing);
    // Closing starts partway in, at the time when a full close would have come down to this
    // height. For 61 of 205 that is (1 - 61 / 205) * 1000 = 702 ms, which leaves about 300 ms to
    // run.
    EXPECT_EQ(a->elapsed, static_cast<int64_t>((1 - static_cast<double>(reached) / a->openHeight) * 1000));
    EXPECT_EQ(a->currentHeight, reached) << "no jump at the turn";
    const std::vector<int32_t> heights = RunToRest(a);
    EXPECT_LE(heights.size(), 5u) << "about the 400 ms it had opened";
    EXPECT_EQ(heights.back(), 0);
    EXPECT_EQ(a->getState(), Animator::kClosed);
    // The recorder was attached to the opening only, so an entry would mean that the closing had
    // run the opening's completion.
    EXPECT_EQ(completions_->calls, "") << "the interrupted opening never completes";
    EXPECT_FALSE(InElement(list, 0, u"fullTextContainer")->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE));
}

TEST_F(ArticleAnimatorTest, OnlyTheLastAnimatedOneScrollsAndTheLastElementScrollsToTheBottom) {
    // A short article on top, then two whose full text is taller than the pane.
    struct Case {
        std::vector<int32_t> taps;
        bool scrolls;
    };
    // In the second case element 1 is opening too and would scroll on its own, as the first case
    // shows. The later tap on the short element 0 takes that role away from it, and element 0 has
    // no need to scroll.
    const Case cases[] = {{{1}, true}, {{1, 0}, false}, {{2}, true}};
    for (const Case& c : cases) {
        const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("ntt"));
        const GUIWidgetPtr pane = Named(list, u"scrollerPane");
        for (int32_t i : c.taps) Click(list->elementAt(i));
        // A static shared by all animators, which is how one of them knows that another was
        // started after it.
        EXPECT_EQ(Animator::lastAnimatedIndex, c.taps.back());
        // 1500 ms: the eleven frames of the opening and a few more in which the pane can settle.
        for (int f = 0; f < 15; ++f) gui_->update(100);
        EXPECT_EQ(pane->scrollTarget.y > 0, c.scrolls) << c.taps.size() << " " << c.taps.back();
        if (c.taps.back() == 2) {
            // To the bottom as the pane measured it, which lags its content by one frame's growth.
            const int32_t bottom = pane->scrollBounds.y + pane->scrollBounds.height - pane->contentRect.height;
            EXPECT_LE(pane->scrollTarget.y, bottom);
            // One frame adds a tenth of the open height, so the target may fall short of the
            // bottom by that much, plus 1 pixel for rounding down.
            EXPECT_GE(pane->scrollTarget.y, bottom - AnimatorOf(list, 2)->openHeight / 10 - 1);
        } else if (c.scrolls) {
            const int32_t elementTop = list->elementAt(1)->localToScreen(gl::GUIPoint{0, 0}).y;
            EXPECT_GE(elementTop, AnimatorOf(list, 1)->paneTop) << "the element's top stays in the pane";
        }
        // The cases share one GUI, so the list has to go before the next case shows its own.
        list->close();
    }
}

TEST_F(ArticleAnimatorTest, AnElementWhoseTopReachedThePaneTopIsNotScrolledFurther) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("ntt"));
    const GUIWidgetPtr pane = Named(list, u"scrollerPane");
    Click(list->elementAt(1));
    RunToRest(AnimatorOf(list, 1));
    Animator* a = AnimatorOf(list, 1);
    ASSERT_GT(a->openHeight, pane->getRect().height) << "the open text overflows the pane";
    // The scroll position that puts the element's top exactly on the pane's top. With the element
    // at 180 on the screen, a scroll of 40 and a paneTop of 100 it is 180 + 40 - 100 = 120:
    // scrolling 80 further lifts the element by 80.
    const int32_t top = list->elementAt(1)->localToScreen(gl::GUIPoint{0, 0}).y + pane->scrollPos.y - a->paneTop;
    // Position and target are set together, or the pane would still have a way to go and would
    // move during the frame under test.
    pane->scrollPos.y = pane->scrollTarget.y = top;
    ASSERT_EQ(list->elementAt(1)->localToScreen(gl::GUIPoint{0, 0}).y, a->paneTop);
    // Asks for a scroll correction by hand, as the animator is already at rest. The update of 0 ms
    // then runs the correction without moving any animation on.
    a->scrollPending = true;
    gui_->update(0);
    EXPECT_EQ(pane->scrollTarget.y, top) << "no default step past the pane's top";
}

TEST_F(ArticleAnimatorTest, AClosingElementDoesNotScroll) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("ntt"));
    const GUIWidgetPtr pane = Named(list, u"scrollerPane");
    Click(list->elementAt(1));
    for (int f = 0; f < 15; ++f) gui_->update(100);
    // The list must have scrolled before the close, so that the closing is tested on a pane that
    // is not at its starting position.
    ASSERT_GT(pane->scrollTarget.y, 0);
    const int32_t before = pane->scrollTarget.y;
    Click(list->elementAt(1));
    EXPECT_EQ(AnimatorOf(list, 1)->getState(), Animator::kClosing);
    for (int f = 0; f < 15; ++f) {
        gui_->update(100);
        // An upper bound only: the target may come down as the content shrinks, but the closing
        // must not push it further.
        EXPECT_LE(pane->scrollTarget.y, before) << f;
    }
}

TEST_F(ArticleAnimatorTest, RefusedStartsKeepTheirCompletionAndAnOpenHeightOf0EndsAtOnce) {
    const sg::ArticlesWidgetControllerPtr list = ShowList(Articles("nn"));
    Click(list->elementAt(1));
    Animator* a = AnimatorOf(list, 1);
    const lang::DPtr<AnimatorCompletions> other(new AnimatorCompletions);
    // Refused because the click's opening is still running: neither the duration of 500 nor the
    // new completion is taken over, so other stays silent even when that opening ends.
    a->open(500, other->Delegate());
    EXPECT_EQ(a->duration, 1000) << "ignored while opening";
    RunToRest(a);
    EXPECT_EQ(other->calls, "");

    // A separate animator on the same list, which the list does not tick, so the test calls tick
    // itself. prepare runs first because it measures only once; the 0 set afterwards then survives
    // open.
    const lang::DPtr<Animator> flat(new Animator(list.raw(), 0));
    flat->prepare();
    flat->openHeight = 0;
    flat->open(1000, completions_->Delegate());
    // A single 16 ms tick ends a run of 1000 ms, since with a height of 0 there is nothing to
    // animate. The completion is still called.
    flat->tick(16);
    EXPECT_EQ(flat->getState(), Animator::kOpen);
    flat->close(1000, completions_->Delegate());
    flat->tick(16);
    EXPECT_EQ(flat->getState(), Animator::kClosed);
    // Already closed, so the request is refused and its completion dropped. The two entries
    // checked below belong to the open and the first close.
    flat->close(1000, other->Delegate());
    flat->tick(16);
    EXPECT_EQ(completions_->calls, "0 0 ");
    EXPECT_EQ(other->calls, "");
    EXPECT_EQ(raisedCode([&] { Animator(nullptr, 0); }), lang::DNullPointerException);
    // A controller that exists but was never shown is refused in the same way as a null one.
    const sg::ArticlesWidgetControllerPtr unshown(new sg::ArticlesWidgetController(gui_.raw(), nullptr, {}));
    EXPECT_EQ(raisedCode([&] { Animator(unshown.raw(), 0); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::test
