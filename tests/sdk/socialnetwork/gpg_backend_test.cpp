/*
 * Drives the Google Play Games back end against a fake extension and compares what reaches the
 * receiver, as "status result" text, and what reaches the extension, as a list of calls. A sign-in
 * stays open until the test plays the extension's answer with signInEvent; achievement loads wait
 * in a queue until pump. The busy flag of the sign-in belongs to the process and not to one back
 * end, so a test that leaves it set would spoil the next.
 */
#include "sdk/socialnetwork/backends/gpg/sn_google_play_games.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"

namespace sntest {
namespace {

using Gpg = sns::SNGooglePlayGames_platform;

class GpgBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        backend = new Gpg;
    }
    // The closing event goes out first, while the back end and the fake are both still there to
    // take it.
    void TearDown() override {
        // No sign-in may stay in progress for the next test.
        if (Gpg::isSignInBusy()) fake->signInEvent(0);
        backend = nullptr;
        BackendTest::TearDown();
    }
    lang::DPtr<Gpg> backend;
};

TEST_F(GpgBackend, ConstructionRegistersTheSignInCallback) {
    EXPECT_EQ(fake->calls, std::vector<std::string>{"Register(0)"});
    EXPECT_NE(fake->signInCallback, nullptr);
}

// Only event 1 yields a player; 0 and 3 have statuses of their own (3 and 2), and the other values
// tried, 2, 7 and -1, fall together on 1.
TEST_F(GpgBackend, SignInStatusTable) {
    const struct {
        int32_t extension;
        std::string report;
    } cases[] = {
        {1, "0 {id=p1}"}, {0, "3 <null>"}, {2, "1 <null>"}, {3, "2 <null>"}, {7, "1 <null>"}, {-1, "1 <null>"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        backend->signIn(receiver->delegate());
        EXPECT_TRUE(Gpg::isSignInBusy());
        EXPECT_EQ(fake->signInEvent(c.extension), 0);
        EXPECT_FALSE(Gpg::isSignInBusy());
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.extension;
    }
}

TEST_F(GpgBackend, SecondSignInIsAnsweredBusyAtOnceAndTheFirstCompletes) {
    ReceiverPtr second(new Receiver);
    backend->signIn(receiver->delegate());
    EXPECT_TRUE(backend->signIn(second->delegate()));
    EXPECT_EQ(second->reports, std::vector<std::string>{"3 <null>"});
    EXPECT_TRUE(backend->signIn({})) << "an empty delegate hears nothing";
    // Kept so that the event below can be aimed at the first request, whatever the later calls do
    // to the fake's copy.
    void* first = fake->signInUserData;
    lang::DPtr<Gpg> other(new Gpg);
    other->signIn(second->delegate());
    // One busy answer came from the same back end and this second one from another instance; the
    // empty delegate added none.
    EXPECT_EQ(second->reports.size(), 2u) << "the flag is process-wide";
    fake->signInUserData = first;
    fake->signInEvent(1);
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"0 {id=p1}"});
    // Refused sign-ins must not get as far as the extension: four calls to signIn, one "SignIn".
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "SignIn"), 1);
}

// The extension reports success (event 1) in both rounds, yet the result is status 1 without a
// player. In the second id, C3 opens a two-byte UTF-8 sequence and '(' cannot continue it.
TEST_F(GpgBackend, SignedInWithoutAReadablePlayerIdIsNotSignedIn) {
    for (const char* id : {static_cast<const char*>(nullptr), "\xC3("}) {
        receiver->reports.clear();
        fake->hasPlayerId = id != nullptr;
        fake->playerId = id ? id : "";
        backend->signIn(receiver->delegate());
        fake->signInEvent(1);
        EXPECT_EQ(receiver->reports, std::vector<std::string>{"1 <null>"});
    }
}

TEST_F(GpgBackend, ReceiverThatDiedIsDroppedInsideTheCallback) {
    backend->signIn(receiver->delegate());
    receiver = nullptr;
    // With the receiver gone nobody can hear a report, so the return value and the cleared flag
    // are the evidence here.
    EXPECT_EQ(fake->signInEvent(1), 0) << "no exception leaves the callback";
    EXPECT_FALSE(Gpg::isSignInBusy());
}

TEST_F(GpgBackend, EventAfterTheBackEndWasReleasedReachesNothing) {
    backend->signIn(receiver->delegate());
    backend = nullptr;
    EXPECT_EQ(fake->signInEvent(1), 0);
    EXPECT_TRUE(receiver->reports.empty());
    // The flag has to clear even with no back end left, or later sign-ins from a new one would be
    // answered busy.
    EXPECT_FALSE(Gpg::isSignInBusy());
}

// The busy flag must be down before the report goes out. Event 2 reports 1, and the sign-in
// started inside that report is accepted and ends with 0 on event 1; were the flag still up, the
// nested call would hear 3 at once.
TEST_F(GpgBackend, ReceiverMayStartTheNextSignInFromItsReport) {
    struct Again final : lang::DObject {
        void onResult(int32_t status, const lang::DObjectPtr&) {
            statuses.push_back(status);
            // Restarts after the first report only, otherwise each answer would open another
            // sign-in.
            if (statuses.size() == 1) backend->signIn(sns::ResultDelegate::bind<&Again::onResult>(this));
        }
        Gpg* backend = nullptr;
        std::vector<int32_t> statuses;
    };
    lang::DPtr<Again> again(new Again);
    again->backend = backend.raw();
    backend->signIn(sns::ResultDelegate::bind<&Again::onResult>(again.raw()));
    fake->signInEvent(2);
    fake->signInEvent(1);
    EXPECT_EQ(again->statuses, (std::vector<int32_t>{1, 0}));
}

// The console line counts the items of the array, not the achievements kept: the row with
// {"name":"x"}, 7, "s" and {"id":"A2"} prints 4 but reports A2 alone. Text that is no JSON array
// still succeeds with an empty result; only missing text gives status 4, and then nothing is
// printed. Names are compared exactly, so "ID" stays an ordinary field while a repeated "id"
// replaces the earlier one.
TEST_F(GpgBackend, AchievementRepliesTable) {
    const struct {
        const char* name;
        const char* json;  // null: no text
        std::string report;
        std::string console;
    } cases[] = {
        {"one item", R"([{"id":"A1","type":"incremental","percent":40,"state":"unlocked"}])",
         "0 {A1={percent=40, state=unlocked, type=incremental}}", "all: 1\n"},
        {"empty array", "[]", "0 {}", "all: 0\n"},
        {"no text", nullptr, "4 <null>", ""},
        {"later id wins, exact name", R"([{"id":"A","ID":"x","id":"B","n":true,"o":{"k":1}}])",
         "0 {B={ID=x, n=true, o={\n\t\"k\":\t1\n}}}", "all: 1\n"},
        {"escapes dropped from strings", R"([{"id":"A\"1","d":"a\nb"}])", "0 {A\"1={d=a\nb}}", "all: 1\n"},
        {"not an array", R"({"id":"A1"})", "0 {}", "all: 0\n"},
        {"not JSON", "[{", "0 {}", "all: 0\n"},
        {"items without id or not objects", R"([{"name":"x"},7,"s",{"id":"A2"}])", "0 {A2={}}", "all: 4\n"},
        {"item that is not UTF-8", "[{\"id\":\"A1\",\"n\":\"\xC3(\"},{\"id\":\"A2\"}]", "0 {A2={}}", "all: 2\n"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        fake->console.clear();
        fake->hasAchievements = c.json != nullptr;
        fake->achievements = c.json ? c.json : "";
        EXPECT_TRUE(backend->loadAchievements(receiver->delegate()));
        fake->pump();
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.name;
        EXPECT_EQ(fake->console, c.console) << c.name;
    }
}

// All three loads are pending before the first answer arrives, so each must find its own delegate
// again. The third has an empty one and must finish without a report.
TEST_F(GpgBackend, LoadsOverlapEachWithItsOwnRecord) {
    ReceiverPtr second(new Receiver);
    fake->achievements = R"([{"id":"A1"}])";
    backend->loadAchievements(receiver->delegate());
    backend->loadAchievements(second->delegate());
    backend->loadAchievements({});
    fake->pump();
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"0 {A1={}}"});
    EXPECT_EQ(second->reports, std::vector<std::string>{"0 {A1={}}"});
}

TEST_F(GpgBackend, RefusedLoadAndLoadAfterReleaseReportNothing) {
    fake->refuseLoad = true;
    // The caller learns of a refusal from the return value alone; nothing is queued, so no later
    // answer could deal with the record.
    EXPECT_FALSE(backend->loadAchievements(receiver->delegate()));
    EXPECT_TRUE(fake->queue.empty());
    fake->refuseLoad = false;
    backend->loadAchievements(receiver->delegate());
    backend = nullptr;
    fake->pump();
    EXPECT_TRUE(receiver->reports.empty());
    // Both records are freed: the leak checker of the sanitizer build sees to that.
}

TEST_F(GpgBackend, CommandsPassIdsAsUtf8) {
    fake->calls.clear();
    // str() makes one character of each byte, so C3 A9 become U+00C3 and U+00A9 and leave as C3 83
    // C2 A9. The UTF-16 literal on the next line holds the single character U+00E9 and leaves as
    // C3 A9.
    backend->setAchievementPercent(str("A\xC3\xA9"), 40);
    backend->setAchievementPercent(lang::DStringPtr(u"A\u00e9"), 41);
    backend->submitScore(str("T1"), 900);
    backend->achievementCommandA(str("a"));
    backend->achievementCommandB(str("b"));
    backend->achievementValueCommandA(str("c"), 1);
    backend->achievementValueCommandB(str("d"), 2);
    EXPECT_TRUE(backend->showAchievements());
    EXPECT_FALSE(backend->showLeaderboards());
    EXPECT_TRUE(backend->signOut());
    EXPECT_TRUE(backend->isSignedIn());
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"SetPercent(A\xC3\x83\xC2\xA9,40)", "SetPercent(A\xC3\xA9,41)",
                                                      "SubmitScore(T1,900)", "CommandA(a)", "CommandB(b)",
                                                      "ValueCommandA(c,1)", "ValueCommandB(d,2)", "ShowAchievements",
                                                      "ShowLeaderboards", "SignOut"}));
    try {
        backend->submitScore(nullptr, 1);
        ADD_FAILURE() << "a null id is refused";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DNullPointerException));
    }
}

TEST_F(GpgBackend, MissingExtensionAnswersTheStubsDefaults) {
    backend = nullptr;
    fake->gpgPresent = false;
    // The stubs must be reset after the presence flag changes, here and again at the end, for the
    // change to take effect.
    zu::ExtStubsReset();
    EXPECT_FALSE(zu::k7qGooglePlayGamesAvailable());
    lang::DPtr<Gpg> lonely(new Gpg);
    EXPECT_FALSE(lonely->loadAchievements(receiver->delegate()));
    lonely->signIn(receiver->delegate());
    EXPECT_TRUE(Gpg::isSignInBusy()) << "no event will ever clear it";
    EXPECT_FALSE(lonely->isSignedIn());
    EXPECT_FALSE(lonely->showAchievements());
    EXPECT_EQ(zu::k7qGooglePlayGamesGetPlayerId(), nullptr);
    EXPECT_TRUE(receiver->reports.empty());
    // The next test must not find a sign-in in progress.
    fake->gpgPresent = true;
    zu::ExtStubsReset();
    // The sign-in of `lonely` has left the busy flag set. This back end registers its callback
    // with the extension present again, so that TearDown can clear the flag with signInEvent(0).
    backend = new Gpg;
}

}  // namespace
}  // namespace sntest
