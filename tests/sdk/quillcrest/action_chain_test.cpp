/*
 * Drives scripted actions through the queue and compares the event log, joined with " | ", against
 * the exact order of work, error box, beforeDeliver and observer. An action answers inside its own
 * run unless it is held, so one call to start or answer can play out several actions, nested in
 * each other, before it returns. The tests cover the normal chain, the ways it is cut short, and
 * the extra session step of authorized actions. The log is shared by a whole test, so a test with
 * several parts clears it between them.
 */
#include "tests/sdk/quillcrest/actions_fixture.h"

namespace sntest {
namespace {

class ActionChain : public ActionsTest {};

TEST_F(ActionChain, QueueIsToldFirstThenBeforeDeliverThenTheObserver) {
    auto a = make("A");
    auto b = make("B");
    a->hold = true;
    a->start(str("T"));
    b->start(str("T"));
    EXPECT_EQ(events(), "exec A") << "B waits behind the running A";
    a->answer(0);
    // Answering A first takes it out of the queue, which frees the tag T. B then starts and
    // answers inside its own run, so its whole chain lands in the log before A's beforeDeliver.
    // Both counts are 0 because each action has left the running list before its beforeDeliver is
    // called.
    EXPECT_EQ(events(), "exec A | exec B | before B 0 running=0 | observer B 0 | before A 0 running=0 | observer A 0");
    EXPECT_EQ(sn::ActionQueue::pendingActions->size(), 0);
}

TEST_F(ActionChain, ErrorBoxHoldsDeliveryAndTheTagUntilItCloses) {
    auto gui = installGui();
    setting(utf8(bk::BKLib::errorLabelKey).c_str(), "Error");
    auto a = make("A", sn::ActionParams(false, true));
    auto b = make("B");
    a->code = 5;
    a->start(str("T"));
    b->start(str("T"));
    // A's work has already answered with 5, yet B, which shares the tag T, has not run: the open
    // box keeps A in the running list.
    EXPECT_EQ(events(), "exec A | box(TestNet: Error 5, 0)");
    EXPECT_EQ(sn::ActionQueue::runningActions->size(), 1) << "A stays running while its box is open";
    EXPECT_EQ(sn::ActionQueue::pendingActions->size(), 1);
    a = nullptr;  // the queue holds it; the box only by weak handle
    // Closing the box resumes A where it stopped. From here the order is that of an action without
    // a box: the queue lets B run to its end, then A delivers its 5.
    gui->closeBox();
    EXPECT_EQ(events(), "exec A | box(TestNet: Error 5, 0) | exec B | before B 0 running=0 | observer B 0 | "
                        "before A 5 running=0 | observer A 5");
}

TEST_F(ActionChain, WhenTheErrorBoxShows) {
    struct Case {
        const char* name;
        bool gui;
        bool flag;
        int32_t code;
        bool network;
        const char* want;
    } cases[] = {
        {"failure with flag and GUI", true, true, 7, true, "box(TestNet: QC-7, 0)"},
        {"no network: no title", true, true, 7, false, "box(<null>: QC-7, 0)"},
        {"cancel never", true, true, 1001, true, "observer A 1001"},
        {"success never", true, true, 0, true, "observer A 0"},
        {"flag off", true, false, 7, true, "observer A 7"},
        {"no GUI", false, true, 7, true, "observer A 7"},
    };
    for (const Case& c : cases) {
        g_events.clear();
        bk::BKLib::gui = nullptr;
        if (c.gui) installGui();
        setting("QC-E-7", "QC-7");
        // The flag is given while the GUI is there: ActionParams drops both without one.
        lang::DPtr<RecordingGui> keep(new RecordingGui);
        // The GUI has to be present just while the parameters are built, and is taken away again
        // before the action starts. Otherwise the "no GUI" row would test a cleared flag instead
        // of a missing GUI.
        if (!c.gui) bk::BKLib::gui = keep;
        const sn::ActionParams params(false, c.flag);
        if (!c.gui) bk::BKLib::gui = nullptr;
        auto a = make("A", params, c.network);
        a->code = c.code;
        a->start(nullptr);
        // Nobody closes the box here, so a row that shows one ends with the box event, and the
        // others end with the observer.
        std::string last = g_events.back();
        // The suffix " no-net" is 7 characters long, so "observer A 7 no-net" would be compared as
        // "observer A 7".
        if (last.find(" no-net") != std::string::npos) last = last.substr(0, last.size() - 7);
        EXPECT_EQ(last, c.want) << c.name;
    }
}

TEST_F(ActionChain, MissingFeatureEndsWith1002WithoutTheWorkAndBoxesItsText) {
    auto gui = installGui();
    auto a = make("A", sn::ActionParams(false, true));
    a->feature = 6;
    a->start(nullptr);
    // There is no "exec A": the feature check ends the action before its work, and 1002 then takes
    // the same path through the box as a failure of the work.
    EXPECT_EQ(events(), "box(TestNet: 1002 - ERROR_NOT_PERMITTED, 0)");
    gui->closeBox();
    EXPECT_EQ(g_events.back(), "observer A 1002");
    g_events.clear();
    // Once the network supports feature 6, an action asking for it runs normally.
    network->supportedFeature = 6;
    auto b = make("B");
    b->feature = 6;
    b->start(nullptr);
    EXPECT_EQ(events(), "exec B | before B 0 running=0 | observer B 0");
}

TEST_F(ActionChain, DeadEmptyAndThrowingObserversAreSkippedAndTheQueueMovesOn) {
    auto a = make("A");
    auto b = make("B");
    a->hold = true;
    a->start(str("T"));
    b->start(str("T"));
    watcher = nullptr;  // the observer's target dies
    a->answer(3);
    // Both actions still reach beforeDeliver and leave the queue; just the observer events are
    // absent, and no exception reaches the caller of answer.
    EXPECT_EQ(events(), "exec A | exec B | before B 0 running=0 | before A 3 running=0");

    g_events.clear();
    // A default-constructed observer has no target at all, unlike the one above whose target died.
    // The chain still goes as far as beforeDeliver.
    lang::DPtr<VoidAction> empty(new VoidAction("E", sn::ResultObserver{}, sn::ActionParams(false, false),
                                                const_cast<char*>("E"), sn::ISubNetworkPtr(network)));
    empty->start(nullptr);
    EXPECT_EQ(events(), "exec E | before E 0 running=0");

    g_events.clear();
    watcher = new Watcher;
    watcher->raise = true;
    auto c = make("C");
    c->start(nullptr);
    // The watcher logs before it throws, so its event is there although the call ended in an
    // exception.
    EXPECT_EQ(events(), "exec C | before C 0 running=0 | observer C 0") << "its framework exception is dropped";
    EXPECT_EQ(sn::ActionQueue::runningActions->size(), 0);
}

TEST_F(ActionChain, FinishWithoutAStateIsMinusTwoAndAnIntActionWithoutAValueDeliversZero) {
    auto a = make("A");
    a->hold = true;
    a->start(nullptr);
    // Ends the action from outside while its work is still held; the null state is replaced by one
    // with code -2, so the observer gets a real state.
    a->finish(nullptr);
    EXPECT_EQ(g_events.back(), "observer A -2");

    g_events.clear();
    const auto intObserver = sn::ValueObserver<int32_t>::bind<&Watcher::onInt>(watcher.get());
    lang::DPtr<IntAction> i(new IntAction("I", intObserver, sn::ActionParams(false, false), const_cast<char*>("I"),
                                          sn::ISubNetworkPtr(network)));
    // Feature 9 is not supported, so the work never runs and the delivered 0 is not the script's
    // value.
    i->feature = 9;
    i->start(nullptr);
    EXPECT_EQ(g_events.back(), "observer I 1002 value 0");
    lang::DPtr<IntAction> j(new IntAction("J", intObserver, sn::ActionParams(false, false), const_cast<char*>("J"),
                                          sn::ISubNetworkPtr(network)));
    j->value = 42;
    j->start(nullptr);
    EXPECT_EQ(g_events.back(), "observer J 0 value 42");
    // The name comes from the C++ class, not from the label "J" given to the constructor.
    EXPECT_NE(utf8(j->getName()).find("sntest::Scripted<"), std::string::npos) << utf8(j->getName());
}

TEST_F(ActionChain, CompletionAfterTheActionDiedRaisesToItsCaller) {
    auto a = make("A");
    a->hold = true;
    a->start(nullptr);
    // The completion must be copied out first, because kept is a field of the action and goes away
    // with it.
    const sn::ResultObserver completion = a->kept;
    a = nullptr;
    // The queue also holds the running action, so dropping the local pointer alone would leave it
    // alive. Shutdown releases that last reference.
    sn::ActionQueue::shutdown();
    try {
        completion.invoke(state(0), nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DNullWeakPointerException));
    }
    EXPECT_EQ(events(), "exec A");
}

// The name serves as label and as user data and is stored as a bare pointer, so callers pass
// string literals. A null network is allowed and ends the action inside its constructor.
lang::DPtr<LoginScripted> authorized(const char* name, Watcher* w, sn::ISubNetworkPtr net,
                                     sn::ActionParams params = sn::ActionParams(false, false)) {
    return lang::DPtr<LoginScripted>(
        new LoginScripted(name, w->observer(), params, const_cast<char*>(name), net));
}

TEST_F(ActionChain, AuthorizedActionGetsASessionThenRunsWithIt) {
    auto a = authorized("A", watcher.get(), network);
    a->start(nullptr);
    // The session is requested before the work, which then sees it as S1.
    EXPECT_EQ(events(), "session? | exec A S1 | before A 0 running=0 | observer A 0");
}

TEST_F(ActionChain, SessionFailuresEndTheAction) {
    struct Case {
        const char* name;
        int32_t code;
        const char* session;
        const char* want;
    } cases[] = {{"success without a session", 0, nullptr, "session? | before A -2 running=0 | observer A -2"},
                 {"success with an empty session", 0, "", "session? | before A -2 running=0 | observer A -2"},
                 {"login failed", 7, nullptr, "session? | before A 7 running=0 | observer A 7"}};
    // No row logs an exec: a login that reports success but brings a null or empty session becomes
    // -2, while a failed login passes its own code, here 7, to the observer.
    for (const Case& c : cases) {
        g_events.clear();
        network->sessionCode = c.code;
        network->sessionText = c.session;
        auto a = authorized("A", watcher.get(), network);
        a->start(nullptr);
        EXPECT_EQ(events(), c.want) << c.name;
    }
}

TEST_F(ActionChain, RejectedSessionLogsInAgainFiveTimesAndTheSixthIsDelivered) {
    network->platform->setSession(str("old"));
    auto a = authorized("A", watcher.get(), network);
    a->code = 12;
    // The work rejects its session with 12 every time. The first run plus five renewals make 6
    // session requests and 6 runs but 5 clears, since the sixth rejection is delivered instead of
    // being followed by another login.
    a->start(nullptr);
    int sessions = 0, runs = 0, clears = 0;
    for (const std::string& e : g_events) {
        // Each comparison adds 1 when the event matches and 0 otherwise.
        sessions += e == "session?";
        runs += e == "exec A S1";
        clears += e == "session props cleared";
    }
    EXPECT_EQ(sessions, 6);
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(clears, 5);
    EXPECT_EQ(g_events.back(), "observer A 12");
    EXPECT_FALSE(network->platform->getSession()) << "the platform forgot its session";

    g_events.clear();
    auto b = authorized("B", watcher.get(), network);
    b->code = 15;
    b->hold = true;
    b->start(nullptr);
    // The rejection renews the session and runs the work again before answer returns, and that run
    // stores a fresh completion in kept. The next answer therefore belongs to the second run.
    b->answer(15);
    b->answer(0);
    EXPECT_EQ(events(),
              "session? | exec B S1 | session props cleared | session? | exec B S1 | before B 0 running=0 | observer B 0")
        << "a later success ends the retries";
}

TEST_F(ActionChain, RejectedSessionAfterShutdownIsStillForgotten) {
    network->platform->setSession(str("old"));
    auto a = authorized("A", watcher.get(), network);
    a->hold = true;
    a->start(nullptr);
    sn::ActionQueue::shutdown();
    g_events.clear();
    // Keeps the new session request unanswered, so the log stops at that request.
    network->holdSession = true;
    a->answer(12);
    EXPECT_EQ(events(), "session props cleared | session?") << "the late rejection still drops the session";
    EXPECT_FALSE(network->platform->getSession());
}

TEST_F(ActionChain, WithoutLoginTheStoredSessionIsUsedAndNeverRenewed) {
    auto a = authorized("A", watcher.get(), network);
    a->login = false;
    a->code = 12;
    a->start(nullptr);
    // The 12 that would renew the session of an action with login is delivered after a single run,
    // without a session request.
    EXPECT_EQ(events(), "exec A | before A 12 running=0 | observer A 12") << "no stored session: null";
    g_events.clear();
    network->storedSession = "kept";
    auto b = authorized("B", watcher.get(), network);
    b->login = false;
    b->start(nullptr);
    EXPECT_EQ(events(), "exec B kept | before B 0 running=0 | observer B 0");
}

TEST_F(ActionChain, AuthorizedActionWithoutANetworkEndsWith1003AtOnceAndNeverRuns) {
    auto a = authorized("A", watcher.get(), nullptr);
    EXPECT_EQ(events(), "observer A 1003 no-net") << "before any start; beforeDeliver is not reached in a constructor";
    a->start(str("T"));
    // The action finished in its constructor, so start with a tag must add it neither to the
    // waiting nor to the running list. Sizes cannot be negative, so a sum of 0 covers both.
    EXPECT_EQ(sn::ActionQueue::pendingActions->size() + sn::ActionQueue::runningActions->size(), 0);
    EXPECT_EQ(a->getResultState()->getCode(), 1003);
}

}  // namespace
}  // namespace sntest
