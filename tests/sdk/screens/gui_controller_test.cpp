// The GUI controller with screens of the test's own: the stack's order, the frame update over
// a snapshot, input from the top down, pause and resume order, and what an inform box alone
// answers.
#include <vector>

#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

TEST_F(ScreensTest, BackgroundScreensStayBelowEveryForegroundOne) {
    struct Case {
        std::vector<std::pair<const char*, bool>> opened;  // name, foreground
        const char* stack;
    };
    // A foreground screen goes on top, a background one to the very bottom, below earlier
    // background screens as well: "old", "a", "new" ends as "new,old,a".
    const Case cases[] = {
        {{{"a", true}, {"b", true}}, "a,b"},
        {{{"button", false}, {"dialog", true}}, "button,dialog"},
        {{{"dialog", true}, {"button", false}}, "button,dialog"},
        {{{"a", true}, {"b", true}, {"button", false}}, "button,a,b"},
        {{{"old", false}, {"a", true}, {"new", false}}, "new,old,a"},
        {{{"old", false}, {"new", false}}, "new,old"},
    };
    for (const Case& c : cases) {
        gui_ = sg::GUIController::create();
        g_screenLog.clear();
        std::string shown;
        for (const auto& [name, foreground] : c.opened) {
            gui_->addController(Plain(name, foreground));
            // The expected log follows the order of opening, which differs from the stack's order
            // once a background screen is opened late.
            shown += std::string(name) + ".show ";
        }
        EXPECT_EQ(Stack(), c.stack);
        EXPECT_EQ(g_screenLog, shown) << "each is shown once, before it is stacked";
    }
}

TEST_F(ScreensTest, ScreensWithoutEngineWindowsGetNoFader) {
    const PlainScreenPtr a = Plain("a");
    gui_->addController(a);
    gui_->addController(Plain("b"));
    EXPECT_EQ(Stack(), "a,b");
    EXPECT_FALSE(gui_->fader);
    // A plain screen leaves the stack at once even when it is not on top; no frame is needed.
    a->close();
    EXPECT_EQ(Stack(), "b");
}

TEST_F(ScreensTest, UpdateTicksASnapshotFromTheTopDown) {
    const PlainScreenPtr a = Plain("a"), b = Plain("b"), c = Plain("c");
    for (const PlainScreenPtr& s : {a, b, c}) gui_->addController(s);
    // b leaves the stack in the middle of the frame. Because the loop runs over a copy of the
    // stack, a still gets its tick and none is skipped.
    b->closeOnTick = true;
    g_screenLog.clear();
    // The step reaches the screens unchanged, even a negative one.
    gui_->update(-7);
    EXPECT_EQ(g_screenLog, "c.tick-7 b.tick-7 a.tick-7 ") << "b's close during the frame disturbs nobody";
    EXPECT_EQ(Stack(), "a,c");
    // The copy is emptied after the frame, so it does not hold on to screens that have closed.
    EXPECT_EQ(gui_->snapshot->size(), 0);
    ASSERT_TRUE(gui_->firedActions);
    EXPECT_EQ(gui_->firedActions->size(), 0);
}

TEST_F(ScreensTest, PaintGoesFromTheBottomUp) {
    for (const char* name : {"a", "b"}) gui_->addController(Plain(name));
    g_screenLog.clear();
    // The graphics pointer stays empty; the log of the plain screens is what counts here.
    microedition::lcdui::DGraphicsPtr g;
    gui_->paint(g.raw());
    EXPECT_EQ(g_screenLog, "a.paint b.paint ");
}

TEST_F(ScreensTest, PauseGoesTopDownAndResumeBottomUp) {
    gui_->onPauseChanged(true);  // nothing stacked: nothing happens
    const PlainScreenPtr a = Plain("a"), b = Plain("b"), c = Plain("c");
    for (const PlainScreenPtr& s : {a, b, c}) gui_->addController(s);
    // c closes while the pause is being handed out. The two below are still paused, and c is
    // missing from the resume that follows.
    c->closeOnPause = true;
    g_screenLog.clear();
    gui_->onPauseChanged(true);
    EXPECT_EQ(g_screenLog, "c.pause b.pause a.pause ");
    g_screenLog.clear();
    gui_->onPauseChanged(false);
    EXPECT_EQ(g_screenLog, "a.resume b.resume ");
    EXPECT_EQ(gui_->snapshot->size(), 0);
}

TEST_F(ScreensTest, PointerInputStopsAtTheConsumerOrTheFirstFullScreen) {
    const PlainScreenPtr a = Plain("a"), b = Plain("b"), c = Plain("c");
    for (const PlainScreenPtr& s : {a, b, c}) gui_->addController(s);
    g_screenLog.clear();
    // With no taker the result is false, but the press has gone to the engine all the same.
    EXPECT_FALSE(gui_->pointerEvent(0, 5, 5));
    EXPECT_EQ(g_screenLog, "c.pointer0 b.pointer0 a.pointer0 ");
    EXPECT_TRUE(GUIEngine::pointerDown) << "the engine recorded the press";

    // A full-screen controller ends the walk without consuming anything. Since c lies above b, it
    // is still asked first.
    b->fullScreen = true;
    g_screenLog.clear();
    EXPECT_TRUE(gui_->pointerEvent(2, 6, 6));
    EXPECT_EQ(g_screenLog, "c.pointer2 b.pointer2 ") << "nothing below a full-screen controller";
    EXPECT_TRUE(gui_->isFullScreenShown());

    b->fullScreen = false;
    c->consumes = true;
    g_screenLog.clear();
    EXPECT_TRUE(gui_->pointerEvent(1, 6, 6));
    EXPECT_EQ(g_screenLog, "c.pointer1 ");
    // The release was consumed by c, and the engine has still cleared its pressed state.
    EXPECT_FALSE(GUIEngine::pointerDown);
    EXPECT_FALSE(gui_->isFullScreenShown());
}

TEST_F(ScreensTest, AnUnknownPointerTypeTouchesNothing) {
    gui_->addController(Plain("a"));
    g_screenLog.clear();
    try {
        // Type 3 is refused before a screen or the engine sees it; both checks below depend on
        // that order.
        gui_->pointerEvent(3, 10, 10);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DIllegalStateException);
    }
    EXPECT_EQ(g_screenLog, "");
    EXPECT_FALSE(GUIEngine::pointerDown);
}

TEST_F(ScreensTest, KeysAnswerTheTopScreensCapture) {
    EXPECT_FALSE(gui_->keyEvent(0, 5)) << "no screen";
    const PlainScreenPtr a = Plain("a"), b = Plain("b");
    gui_->addController(a);
    gui_->addController(b);
    b->captures = false;
    // The write index of the engine's key queue serves as the probe: it moves when a key is
    // queued.
    const int32_t queued = GUIEngine::keyWriteIndex;
    // Type 5 is unknown and would throw with another code, as the last call of this test does with
    // code 1.
    EXPECT_FALSE(gui_->keyEvent(5, 0)) << "code 0 is dropped before the type is looked at";
    EXPECT_FALSE(gui_->keyEvent(0, -1)) << "the back signal";
    EXPECT_EQ(GUIEngine::keyWriteIndex, queued) << "no key reached the engine";
    b->captures = true;
    // The same back signal now gives true, since the answer is the capture flag of the top screen.
    EXPECT_TRUE(gui_->keyEvent(0, -1));
    EXPECT_TRUE(gui_->keyEvent(2, 50));
    EXPECT_NE(GUIEngine::keyWriteIndex, queued);
    try {
        gui_->keyEvent(5, 1);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DIllegalStateException);
    }
}

TEST_F(ScreensTest, HitTestAsksFromTheTopDown) {
    EXPECT_FALSE(gui_->hitTest(1, 1));
    const PlainScreenPtr a = Plain("a"), b = Plain("b");
    gui_->addController(a);
    gui_->addController(b);
    a->hit = true;
    g_screenLog.clear();
    // b does not claim the point, so the question goes on to a.
    EXPECT_TRUE(gui_->hitTest(1, 1));
    EXPECT_EQ(g_screenLog, "b.contains a.contains ");
}

TEST_F(ScreensTest, AnEmptyGuiShowsNothingAndIsAlwaysAvailable) {
    EXPECT_FALSE(gui_->isShowing());
    EXPECT_TRUE(gui_->isAvailable());
    EXPECT_FALSE(gui_->isFullScreenShown());
    gui_->addController(Plain("a"));
    EXPECT_TRUE(gui_->isShowing());
}

TEST_F(ScreensTest, AScreenNeedsALiveGuiController) {
    try {
        PlainScreen orphan(nullptr, "x");
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DNullPointerException);
    }
    const PlainScreenPtr a = Plain("a");
    // The screen does not keep its GUI controller alive. Once the fixture lets go, close finds
    // none and throws a null pointer exception.
    gui_ = nullptr;
    try {
        a->close();
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), lang::DNullPointerException);
    }
}

}  // namespace
}  // namespace qmt::test
