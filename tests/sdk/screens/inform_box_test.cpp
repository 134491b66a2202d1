// The inform box's slide on a fake clock: eased in from above the screen, held, eased out,
// then gone from the queue; phases of no length end at once.
#include <vector>

#include "sdk/screens/overlay_controllers.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using Inform = sg::InformBoxWidgetController;
using InformPtr = lang::DPtr<Inform>;

class InformBoxTiming : public ScreensTest {
protected:
    // Queued as the GUI controller's show leaves it, with a root 50 high.
    InformPtr Queue(int32_t appear, int32_t show, int32_t disappear) {
        const InformPtr box(new Inform(gui_.raw(), lang::DStringPtr(u"hi"), appear, show, disappear));
        box->root = Make(1, 0, 0, 240, 50);
        box->startY = -50;
        box->phase = Inform::kShown;
        gui_->informQueue->addElement(box);
        return box;
    }
    // The first box's y after each frame of `ms`, until the queue is empty (at most 100).
    std::vector<int32_t> Run(int32_t ms) {
        std::vector<int32_t> ys;
        while (!gui_->informQueue->isEmpty() && ys.size() < 100) {
            const InformPtr first(static_cast<Inform*>(gui_->informQueue->elementAt(0)));
            gui_->update(ms);
            if (gui_->informQueue->contains(first)) ys.push_back(first->y);
        }
        return ys;
    }
};

TEST_F(InformBoxTiming, SlidesInHoldsAndSlidesOut) {
    Queue(500, 3000, 500);
    EXPECT_TRUE(gui_->isShowing());
    const std::vector<int32_t> ys = Run(100);
    ASSERT_EQ(ys.size(), 41u) << "gone with the 42nd frame, about 4000 ms after the first";
    EXPECT_EQ(ys[0], -50) << "the first frame only starts the slide";
    EXPECT_EQ(ys[5], 0) << "down after 500 ms";
    EXPECT_EQ(ys[35], 0) << "held 3000 ms";
    EXPECT_EQ(ys[40], -50) << "up again after 500 ms more";
    for (size_t i = 1; i < 5; ++i) EXPECT_LT(ys[i - 1], ys[i]) << i;
    EXPECT_FALSE(gui_->isShowing());
}

TEST_F(InformBoxTiming, EasesWithTheSmoothstep) {
    Queue(1000, 0, 1000);
    const std::vector<int32_t> ys = Run(250);
    // t = 0.25, 0.5, 0.75: y = (3 - 2t) t^2 * 50 - 50.
    EXPECT_EQ(std::vector<int32_t>(ys.begin(), ys.begin() + 5), (std::vector<int32_t>{-50, -43, -25, -8, 0}));
}

TEST_F(InformBoxTiming, PhasesOfNoLengthEndAtOnceAtTheirEndValue) {
    struct Case {
        int32_t appear, show, disappear, frameMs;
        std::vector<int32_t> ys;
    };
    const Case cases[] = {
        {0, 0, 0, 16, {-50, 0, 0, -50}},
        {0, 0, 0, 0, {-50, 0, 0, -50}},
        {-5, 100, -5, 100, {-50, 0, 0, -50}},
        {100, 0, 0, 50, {-50, -25, 0, 0, -50}},
    };
    for (const Case& c : cases) {
        Queue(c.appear, c.show, c.disappear);
        EXPECT_EQ(Run(c.frameMs), c.ys) << c.appear << "/" << c.show << "/" << c.disappear << " by " << c.frameMs;
    }
}

TEST_F(InformBoxTiming, OnlyTheFirstQueuedBoxAdvances) {
    const InformPtr first = Queue(100, 100, 100), second = Queue(100, 100, 100);
    for (int i = 0; i < 4; ++i) gui_->update(100);
    EXPECT_EQ(first->phase, Inform::kDone);
    EXPECT_EQ(second->phase, Inform::kShown) << "waits with its full durations ahead";
    gui_->update(100);
    EXPECT_FALSE(gui_->informQueue->contains(first));
    EXPECT_EQ(second->phase, Inform::kShown);
    gui_->update(100);
    EXPECT_EQ(second->phase, Inform::kAppearing);
}

TEST_F(InformBoxTiming, AnInformBoxAloneTakesNoInput) {
    Queue(500, 3000, 500);
    EXPECT_TRUE(gui_->isShowing());
    EXPECT_FALSE(gui_->hitTest(10, 10));
    EXPECT_FALSE(gui_->keyEvent(0, 5));
    EXPECT_FALSE(gui_->pointerEvent(0, 10, 10));
}

}  // namespace
}  // namespace qmt::test
