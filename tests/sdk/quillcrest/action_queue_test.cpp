/*
 * Plays short scripts of start, answer and shutdown steps against the action queue and checks the
 * event log together with its waiting list, running list and progress icon count. The queue's
 * state is static, so a scenario has to call init before it plays its steps. Actions are kept by
 * name between steps, which lets a later step answer one that is still held. After a shutdown the
 * lists are null, which the checks tell apart from empty ones.
 */
#include "tests/sdk/quillcrest/actions_fixture.h"

namespace sntest {
namespace {

class Queue : public ActionsTest {
protected:
    // "+A" starts A (holding its completion), "+A/T" with the tag T; a trailing "*" asks for
    // the progress icon, "!" answers at once inside run. "=A" answers A with 0; "#" shuts
    // the queue down.
    void play(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            if (step == "#") {
                sn::ActionQueue::shutdown();
                continue;
            }
            // Names and tags are one character long. "+A/T*" gives the name A, the tag T and the
            // icon flag, and holds the completion because there is no "!".
            const std::string name = step.substr(1, 1);
            if (step[0] == '=') {
                actions.at(name)->answer(0);
                continue;
            }
            const size_t slash = step.find('/');
            std::string tag = slash == std::string::npos ? "" : step.substr(slash + 1, 1);
            // The action keeps the pointer to its name, so the text must not move. A deque leaves
            // its elements in place when it grows at the end, while a growing vector would move
            // short strings with their characters.
            auto a = make(names.emplace_back(name).c_str(),
                          sn::ActionParams(step.find('*') != std::string::npos, false));
            a->hold = step.find('!') == std::string::npos;
            // Stored before the start, so that "=A" can find the action later. A name used again
            // replaces the earlier action.
            actions[name] = a;
            // No tag is passed as a null string, not as an empty one.
            a->start(tag.empty() ? DStringPtr() : str(tag.c_str()));
        }
    }
    // Returns -1 for a null list, the state after shutdown, and 0 for a list that is merely empty.
    static int count(const qmt::util::DVectorPtr& v) { return v ? v->size() : -1; }
    std::map<std::string, lang::DPtr<VoidAction>> actions;
    std::deque<std::string> names;  // user data of the actions: stable texts
};

TEST_F(Queue, Scenarios) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        const char* want;
        int users, pending, running;
    } cases[] = {
        {"a second login waits and starts before the first's observer", {"+A/L", "+B/L", "=A"},
         "exec A | exec B | before A 0 running=1 | observer A 0", 0, 0, 1},
        {"two waiting with one tag start in one pass", {"+A/T", "+B/T", "+C/T", "=A"},
         "exec A | exec B | exec C | before A 0 running=2 | observer A 0", 0, 0, 2},
        {"actions without a tag never wait", {"+A/T", "+B", "+C"}, "exec A | exec B | exec C", 0, 0, 3},
        {"other tags do not block", {"+A/T", "+B/U"}, "exec A | exec B", 0, 0, 2},
        {"a tag blocks only while its action runs", {"+A/T!", "+B/T!"},
         "exec A | before A 0 running=0 | observer A 0 | exec B | before B 0 running=0 | observer B 0", 0, 0, 0},
        {"three with the icon: one icon, closed with the third", {"+A*", "+B*", "+C*", "=A", "=B", "=C"},
         "icon.show | exec A | exec B | exec C | before A 0 running=2 | observer A 0 | before B 0 running=1 | "
         "observer B 0 | icon.close | before C 0 running=0 | observer C 0",
         0, 0, 0},
        {"without the flag the icon is never touched", {"+A", "+B*", "=A"},
         "exec A | icon.show | exec B | before A 0 running=1 | observer A 0", 1, 0, 1},
        {"an action finishing inside run", {"+A*!"}, "icon.show | exec A | icon.close | before A 0 running=0 | observer A 0",
         0, 0, 0},
        {"shutdown drops pending and running unseen", {"+A/T*", "+B/T", "#", "=A", "+C"}, "icon.show | exec A", 0, -1,
         -1},
        {"stopped before init", {"#", "+A", "+B!"}, "", 0, -1, -1},
    };
    for (const Case& c : cases) {
        // Gives each row a working queue again, since a row may end stopped, with actions still
        // running or with the icon in use. A count left over from the row before would spoil the
        // expected users.
        sn::ActionQueue::init();
        installGui();
        g_events.clear();
        actions.clear();
        play(c.steps);
        EXPECT_EQ(events(), c.want) << c.name;
        EXPECT_EQ(sn::ActionQueue::progressUsers, c.users) << c.name;
        EXPECT_EQ(count(sn::ActionQueue::pendingActions), c.pending) << c.name;
        EXPECT_EQ(count(sn::ActionQueue::runningActions), c.running) << c.name;
    }
}

TEST_F(Queue, WithoutAnIconFromTheGuiEveryActionAsksAgainAndStillCounts) {
    installGui()->giveIcon = false;
    play({"+A*", "+B*"});
    // With no icon to keep, the second action asks the GUI again. Both are still counted, so
    // answering both brings the count back to 0.
    EXPECT_EQ(events(), "icon.show | exec A | icon.show | exec B");
    EXPECT_EQ(sn::ActionQueue::progressUsers, 2);
    play({"=A", "=B"});
    EXPECT_EQ(sn::ActionQueue::progressUsers, 0);
}

TEST_F(Queue, AnActionEndedBeforeItRanTakesNoShareOfTheIcon) {
    installGui();
    play({"+A*"});
    // Without a network this action ends with 1003 inside its constructor. It asked for the icon
    // but was never started, so ending it must not lower the count that A raised.
    lang::DPtr<LoginScripted> refused(new LoginScripted("R", watcher->observer(), sn::ActionParams(true, false),
                                                        const_cast<char*>("R"), nullptr));
    EXPECT_EQ(events(), "icon.show | exec A | observer R 1003 no-net");
    EXPECT_EQ(sn::ActionQueue::progressUsers, 1) << "A's icon stays";
    play({"=A"});
    // The icon closes before delivery, so two events follow it: A's beforeDeliver and A's
    // observer.
    EXPECT_EQ(g_events[g_events.size() - 3], "icon.close");
}

TEST_F(Queue, AnObserverStoppingTheQueueEndsThePassItFinishedIn) {
    play({"+A/T", "+B/T!", "+C/T!"});
    // Finishing A releases T and picks B and C in one pass. B answers inside its run and its
    // observer stops the queue, which ends the pass before C. A's own delivery is already under
    // way and goes on, with the running list now null.
    watcher->stopQueue = true;
    play({"=A"});
    EXPECT_EQ(events(), "exec A | exec B | before B 0 running=0 | observer B 0 | before A 0 running=stopped | observer A 0")
        << "C, picked in the same pass, never runs";
}

TEST_F(Queue, AfterShutdownNothingFinishesDeliversOrRunsUntilTheNextInit) {
    installGui();
    play({"+A/T", "+B/T"});
    g_events.clear();
    sn::ActionQueue::shutdown();
    EXPECT_FALSE(sn::ActionQueue::isStarted());
    actions.at("A")->answer(0);
    // B was waiting at shutdown. Starting it again, even without a tag, does nothing while the
    // queue is stopped.
    actions.at("B")->start(nullptr);
    EXPECT_EQ(events(), "") << "after shutdown nothing finishes, delivers or runs";
    // A new init makes the queue usable again, and the two old actions leave no trace in the log.
    sn::ActionQueue::init();
    play({"+C!"});
    EXPECT_EQ(events(), "exec C | before C 0 running=0 | observer C 0");
}

}  // namespace
}  // namespace sntest
