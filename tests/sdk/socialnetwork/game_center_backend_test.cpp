/*
 * Runs the Game Center back-end against a fake extension and checks both sides of it. A test calls
 * the back-end, compares fake->calls with what the extension was asked, hands over an answer with
 * fake->gcReply and compares receiver->reports with what the caller was told. A report is the
 * back-end's own result code, followed for data requests by the dictionary or <null>. The current
 * player, the pending login and the pending requests are read through statics of Gc and outlive a
 * single back-end object, so each test must end with them empty. Most tests go through logIn
 * first, because requests made without a player are refused.
 */
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center.h"

#include <cstddef>
#include <cstring>

#include "sdk/socialnetwork/backends/backend_factories.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_records.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"

namespace sntest {
namespace {

using Gc = sns::SNGameCenter_platform;
namespace gc = sns::gamecenter;
using Strings = std::vector<std::string>;

// Record builders: every byte of an entry is filled first, so that a field is terminated only
// where the builder puts its text. A null text leaves the field without a terminator.
void fill(gc::TextField& field, const char* text) {
    // The text and its terminator must fit in kTextField bytes, since the copy below checks no
    // length. With a null text the field stays all 'x', which is how tests make an unterminated
    // string.
    std::memset(field, 'x', gc::kTextField);
    if (text) std::memcpy(field, text, std::strlen(text) + 1);
}

gc::AchievementStateEntry stateEntry(const char* id, int32_t percent) {
    gc::AchievementStateEntry e;
    std::memset(&e, 'x', sizeof e);
    fill(e.id, id);
    e.percent = percent;
    return e;
}

gc::AchievementInfoEntry infoEntry(const char* id, const char* title, int32_t points) {
    gc::AchievementInfoEntry e;
    std::memset(&e, 'x', sizeof e);
    fill(e.id, id);
    fill(e.title, title);
    fill(e.completedText, "done");
    fill(e.notCompletedText, "to do");
    e.maximumPoints = points;
    return e;
}

// A null name or alias gives an unterminated field, which ScoreRows uses for an unreadable alias.
// The date is the same for every row, and the expected strings in ScoreRows repeat it.
gc::ScoreEntry scoreEntry(const char* id, const char* name, const char* alias, int32_t rank, int64_t value) {
    gc::ScoreEntry e;
    std::memset(&e, 'x', sizeof e);
    fill(e.playerId, id);
    fill(e.displayName, name);
    fill(e.alias, alias);
    e.date = 1700000000000;
    e.value = value;
    e.rank = rank;
    return e;
}

// A score reply with its title after the header, as the extension lays it out.
class ScoreReply {
public:
    // The title runs past the end of the fixed header, so the record is laid over a buffer sized
    // for both. If the title began at byte 40, "Top" would need 44 bytes, and (40 + 3 + 8) / 8 + 1
    // = 7 words give 56. The rows are copied, but local is kept as a bare pointer and must outlive
    // the reply.
    ScoreReply(const std::vector<gc::ScoreEntry>& rows, const char* title, int64_t maxRange = 0,
               const gc::ScoreEntry* local = nullptr, int32_t status = 0)
        : rows_(rows), storage_((offsetof(gc::ScoreQueryReply, title) + std::strlen(title) + 8) / 8 + 1) {
        gc::ScoreQueryReply* r = get();
        r->maxRange = maxRange;
        r->count = static_cast<int32_t>(rows_.size());
        // Points into this object's own rows_, so the pointer from get() is good only while this
        // ScoreReply lives. No rows give a null pointer with a count of 0.
        r->entries = rows_.empty() ? nullptr : rows_.data();
        r->localPlayer = local;
        r->status = status;
        std::memcpy(r->title, title, std::strlen(title) + 1);
    }
    gc::ScoreQueryReply* get() { return reinterpret_cast<gc::ScoreQueryReply*>(storage_.data()); }

private:
    std::vector<gc::ScoreEntry> rows_;
    // Words of 64 bits rather than bytes, so that the record laid over them is aligned for its
    // 64-bit fields and pointers.
    std::vector<uint64_t> storage_;
};

// Fixture that owns one back-end per test and checks after each test that nothing is left in the
// state kept by the class, where it would otherwise leak into the next test.
class GcBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        backend = new Gc(memoryProperties());
    }
    void TearDown() override {
        // The back-end has to go before the checks, since dropping the last one is what clears the
        // pending requests and the player. A test may already have set it to null.
        backend = nullptr;
        EXPECT_EQ(Gc::instanceCount(), 0);
        EXPECT_EQ(Gc::pendingRequestCount(), 0);
        EXPECT_FALSE(Gc::isLoginPending());
        EXPECT_EQ(Gc::currentPlayerId(), nullptr);
        BackendTest::TearDown();
    }
    // Takes the short way in: with the extension already authenticated, login reports before it
    // returns and no gcReply is needed. Reports and calls are cleared afterwards, so tests compare
    // only what they cause themselves. gcAuthenticated stays 1. A failed ASSERT_TRUE leaves only
    // this helper, not the calling test.
    void logIn() {
        fake->gcAuthenticated = 1;
        backend->login(receiver->delegate());
        ASSERT_TRUE(backend->isLoggedIn());
        receiver->reports.clear();
        fake->calls.clear();
    }
    // Starts each of the six requests once.
    void startAll() {
        // The order matters to the callers: the two status requests report a bare code and the
        // four data requests a code with <null>, and with a fresh fake the table information gets
        // score query 1 and the score page query 2. The score value is wider than 32 bits, so a
        // narrowing on the way would show.
        backend->setAchievement(str("a1"), 50, receiver->statusDelegate());
        backend->setScore(str("t1"), 1234567890123, receiver->statusDelegate());
        backend->getAchievements(receiver->delegate());
        backend->getAchievementsInfo(receiver->delegate());
        backend->getLeaderboardInfo(str("t1"), receiver->delegate(), 0, false);
        backend->loadScores(str("t1"), 1, 10, receiver->delegate(), 0, false);
    }
    // Setting this to null destroys the back-end, which several tests do on purpose in mid-test.
    lang::DPtr<Gc> backend;
};

TEST_F(GcBackend, LoginWhenAlreadyAuthenticatedReportsAtOnce) {
    fake->gcAuthenticated = 1;
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports, Strings{"0 {alias=ann, id=G:1, name=Ann}"});
    EXPECT_TRUE(fake->calls.empty()) << "no login asked of the extension";
    EXPECT_FALSE(Gc::isLoginPending());
    EXPECT_TRUE(backend->isLoggedIn());
    EXPECT_EQ(utf8(Gc::currentPlayerId()), "G:1");
    // The fake still answers that it is authenticated, so being logged in depends on more than the
    // extension's flag.
    backend->logout();
    EXPECT_FALSE(backend->isLoggedIn());
}

// Maps each status of the extension to a result code, for example 6 to 5 and 1009 to 10, with 4
// for a status that is not known. Status 0 is not enough for success: id, alias and name must all
// be readable and the id not empty, or the login also ends with 4.
TEST_F(GcBackend, LoginAnswers) {
    const struct {
        const char* name;
        int32_t status;
        // What the extension tells about the player, by text number: 1 is the id, 2 the alias, 3
        // the name. A number left out stands for a text the extension does not have.
        std::map<int32_t, std::string> player;
        std::string report;
    } cases[] = {
        {"authenticated", 0, {{1, "G:2"}, {2, "bo"}, {3, "Bo"}}, "0 {alias=bo, id=G:2, name=Bo}"},
        {"cancelled", 6, {}, "5 <null>"},
        {"no network", 1009, {}, "10 <null>"},
        {"busy", 1002, {}, "7 <null>"},
        {"not authenticated", 1001, {}, "4 <null>"},
        {"unknown", 77, {}, "4 <null>"},
        {"empty id", 0, {{1, ""}, {2, "bo"}, {3, "Bo"}}, "4 <null>"},
        {"name not UTF-8", 0, {{1, "G:2"}, {2, "bo"}, {3, "B\xff"}}, "4 <null>"},
        {"no alias", 0, {{1, "G:2"}, {3, "Bo"}}, "4 <null>"},
    };
    for (const auto& c : cases) {
        fake->calls.clear();
        receiver->reports.clear();
        fake->gcPlayer = c.player;
        backend->login(receiver->delegate());
        EXPECT_EQ(fake->calls, Strings{"Login(null,1)"}) << c.name;
        EXPECT_TRUE(Gc::isLoginPending()) << c.name;
        // Until this answer arrives the login stays pending and nothing is reported.
        const gc::StatusReply reply{c.status};
        fake->gcReply("Login", &reply);
        EXPECT_EQ(receiver->reports, Strings{c.report}) << c.name;
        EXPECT_FALSE(Gc::isLoginPending()) << c.name;
        // Only the successful report starts with '0'; "10 <null>" starts with '1', so looking at
        // one character is enough.
        EXPECT_EQ(Gc::currentPlayerId() != nullptr, c.report[0] == '0') << c.name;
        backend->logout();
    }
}

TEST_F(GcBackend, ALoginWhileOneIsPendingReportsSevenAndKeepsTheFirstDelegate) {
    backend->login(receiver->delegate());
    const ReceiverPtr second(new Receiver);
    // Refused at once and without a second call to the extension. The answer below then reaches
    // the first receiver only.
    backend->login(second->delegate());
    EXPECT_EQ(second->reports, Strings{"7 <null>"});
    EXPECT_EQ(fake->calls, Strings{"Login(null,1)"});
    const gc::StatusReply ok{0};
    fake->gcReply("Login", &ok);
    EXPECT_EQ(receiver->reports, Strings{"0 {alias=ann, id=G:1, name=Ann}"});
    EXPECT_EQ(second->reports.size(), 1u);
}

// The extension may call the login callback again without a login having been asked for. Such a
// call never reports; it can only take the current player away, when it succeeds with a different
// player id.
TEST_F(GcBackend, UnaskedAuthenticationChanges) {
    backend->login(receiver->delegate());
    const gc::StatusReply ok{0}, failed{1001};
    fake->gcReply("Login", &ok);
    // Lets the login at the end of the test succeed at once, without another answer from the
    // extension.
    fake->gcAuthenticated = 1;
    receiver->reports.clear();
    fake->gcReply("Login", &failed);
    EXPECT_TRUE(backend->isLoggedIn()) << "another status changes nothing";
    fake->gcReply("Login", &ok);
    EXPECT_TRUE(backend->isLoggedIn()) << "the same player";
    fake->gcPlayer[1] = "G:9";
    fake->gcReply("Login", &ok);
    EXPECT_FALSE(backend->isLoggedIn()) << "another player, until the next login";
    EXPECT_TRUE(receiver->reports.empty());
    backend->login(receiver->delegate());
    EXPECT_TRUE(backend->isLoggedIn());
    EXPECT_EQ(utf8(Gc::currentPlayerId()), "G:9");
}

TEST_F(GcBackend, ALoginReceiverThatDiedClearsThePendingLogin) {
    backend->login(receiver->delegate());
    // The delegate does not keep its receiver alive, so the answer below finds nobody to report
    // to.
    receiver = nullptr;
    const gc::StatusReply ok{0};
    fake->gcReply("Login", &ok);  // the report raises inside; nothing leaves the callback
    EXPECT_FALSE(Gc::isLoginPending());
    receiver = new Receiver;
    backend->login(receiver->delegate());
    // The second login reached the extension, which shows that the failed report did not leave the
    // first one pending and block it with 7.
    EXPECT_EQ(fake->calls, (Strings{"Login(null,1)", "Login(null,1)"}));
    fake->gcReply("Login", &ok);
    EXPECT_EQ(receiver->reports.size(), 1u);
}

// Walks the six operations through refusal with 9 before login, acceptance, refusal with 7 while
// pending, and answers in a mixed order. The pending count goes 6, then 4 after two answers, 5
// with the new score, 1 after four more answers, and 0 at the end.
TEST_F(GcBackend, RequestsAreRefusedBeforeLoginAndWhileTheirOperationIsPending) {
    startAll();
    EXPECT_EQ(receiver->reports, (Strings{"9", "9", "9 <null>", "9 <null>", "9 <null>", "9 <null>"}));
    EXPECT_TRUE(fake->calls.empty());
    logIn();
    startAll();
    // The table information sets no range, while the score page sets first and last rank under
    // keys 2 and 3. Both release their query right after Load, before any answer has come.
    EXPECT_EQ(fake->calls, (Strings{"SubmitAchievement(a1,50)", "SubmitScore(1234567890123,t1)", "LoadAchievements",
                                    "LoadAchievementInfo", "QueryNew(0,0)", "SetText(1,7,t1)", "SetInt(1,4,0)",
                                    "SetInt(1,1,0)", "Load(1)", "Release(1)", "QueryNew(0,0)", "SetText(2,7,t1)",
                                    "SetInt(2,2,1)", "SetInt(2,3,10)", "SetInt(2,4,0)", "SetInt(2,1,0)", "Load(2)",
                                    "Release(2)"}));
    EXPECT_EQ(Gc::pendingRequestCount(), 6);
    EXPECT_TRUE(receiver->reports.empty());
    fake->calls.clear();
    startAll();
    EXPECT_EQ(receiver->reports, (Strings{"7", "7", "7 <null>", "7 <null>", "7 <null>", "7 <null>"}));
    EXPECT_TRUE(fake->calls.empty());
    // Each callback finds its own request only.
    const gc::StatusReply ok{0}, full{1016};
    receiver->reports.clear();
    // Answered in the opposite order to the calls, so the reports "6" and "0" show that each
    // answer went to its own request.
    fake->gcReply("SetScore", &full);
    fake->gcReply("SetAchievement", &ok);
    EXPECT_EQ(receiver->reports, (Strings{"6", "0"}));
    EXPECT_EQ(Gc::pendingRequestCount(), 4);
    fake->gcReply("SetScore", &ok);
    EXPECT_EQ(receiver->reports.size(), 2u) << "an answer nobody waits for reports nothing";
    // Accepted again, since the earlier score request has been answered and only one of each kind
    // may be pending.
    backend->setScore(str("t2"), 1, receiver->statusDelegate());
    EXPECT_EQ(fake->calls.back(), "SubmitScore(1,t2)");
    fake->gcReply("SetScore", &ok);
    // A null record is still an answer: it ends the request, here and in the next calls.
    fake->gcReply("Achievements", nullptr);
    fake->gcReply("AchievementInfo", nullptr);
    // The number at the end picks the query that is answered; without one, the answer goes to the
    // query loaded last.
    fake->gcReply("ScoreQuery2", nullptr);  // the score page
    EXPECT_EQ(Gc::pendingRequestCount(), 1);
    backend->getLeaderboardInfo(str("t1"), receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports.back(), "7 <null>") << "the table information is still pending";
    fake->gcReply("ScoreQuery1", nullptr);
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
}

// Score pages and table information both use score queries but are counted as separate operations:
// a pending page blocks another page, not the table information.
TEST_F(GcBackend, ALoadingScorePageLetsATableInformationProceed) {
    logIn();
    backend->loadScores(str("t1"), 1, 10, receiver->delegate(), 0, false);
    backend->loadScores(str("t1"), 1, 10, receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports, Strings{"7 <null>"});
    backend->getLeaderboardInfo(str("t1"), receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports.size(), 1u);
    EXPECT_EQ(Gc::pendingRequestCount(), 2);
    ScoreReply page({}, "");
    fake->gcReply("ScoreQuery", page.get());  // the table information's callback
    EXPECT_EQ(receiver->reports.back(), "0 {maxrange=0, player_rank=0, title=}");
    EXPECT_EQ(Gc::pendingRequestCount(), 1);
    backend = nullptr;  // the last back-end takes the waiting page with it
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
}

// Scopes 0 and 1 pass unchanged, and the values outside the range, 7 and -1, become 2. The tails
// spell out query numbers that match the position of the case, because the fake counts one query
// per pass, so a case added in the middle needs the later ones renumbered.
TEST_F(GcBackend, ScoreQueryArguments) {
    logIn();
    const struct {
        int32_t scope;
        bool friendsOnly;
        Strings tail;
    } cases[] = {
        {0, false, {"SetInt(1,4,0)", "SetInt(1,1,0)"}},
        {1, true, {"SetInt(2,4,1)", "SetInt(2,1,1)"}},
        {7, false, {"SetInt(3,4,2)", "SetInt(3,1,0)"}},
        {-1, true, {"SetInt(4,4,2)", "SetInt(4,1,1)"}},
    };
    for (const auto& c : cases) {
        fake->calls.clear();
        backend->loadScores(str("t9"), 11, 20, receiver->delegate(), c.scope, c.friendsOnly);
        const std::string q = std::to_string(fake->gcQueries);
        Strings expected{"QueryNew(0,0)", "SetText(" + q + ",7,t9)", "SetInt(" + q + ",2,11)", "SetInt(" + q + ",3,20)"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.insert(expected.end(), {"Load(" + q + ")", "Release(" + q + ")"});
        EXPECT_EQ(fake->calls, expected) << c.scope;
        // Ends the request, since the next pass would otherwise be refused with 7 and make no
        // query.
        fake->gcReply("ScoreQuery", nullptr);
    }
}

// When the extension refuses the load there will be no callback, so the back-end itself reports 2
// within the call and drops the pending request.
TEST_F(GcBackend, ARefusedScoreLoadReportsTwoBeforeReturningAndIsStillReleased) {
    logIn();
    fake->gcLoadResult = 1;
    backend->getLeaderboardInfo(str("t1"), receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports, Strings{"2 <null>"});
    EXPECT_EQ(fake->calls.back(), "Release(1)");
    backend->loadScores(str("t1"), 1, 5, receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports.back(), "2 <null>");
    EXPECT_EQ(fake->calls.back(), "Release(2)");
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
    // A receiver that died: the refusal's report stays inside, the query is released.
    ReceiverPtr dying(new Receiver);
    // Taken while the receiver is alive, then used after it is gone.
    const sns::ResultDelegate dead = dying->delegate();
    dying = nullptr;
    backend->loadScores(str("t1"), 1, 5, dead, 0, false);
    EXPECT_EQ(fake->calls.back(), "Release(3)");
    // No query to load: answered the same way, nothing to release.
    fake->gcNullQuery = true;
    fake->calls.clear();
    receiver->reports.clear();
    backend->loadScores(str("t1"), 1, 5, receiver->delegate(), 0, false);
    EXPECT_EQ(receiver->reports, Strings{"2 <null>"});
    EXPECT_EQ(fake->calls, Strings{"QueryNew(0,0)"});
}

// A reply either gives the whole dictionary or fails as a whole: one unreadable id discards the
// good row before it. A failed status wins over entries that are present. Status 1001 gives 9
// here, while for a login it gives 4.
TEST_F(GcBackend, AchievementStates) {
    logIn();
    // The replies in the table hold bare pointers into these vectors, so they must live until the
    // loop is done.
    const std::vector<gc::AchievementStateEntry> entries = {stateEntry("a1", 50), stateEntry("a2", 100)};
    const std::vector<gc::AchievementStateEntry> unreadable = {stateEntry("a1", 5), stateEntry(nullptr, 5)};
    const struct {
        const char* name;
        gc::AchievementStateReply reply;
        // When set, a null record is sent and the reply beside it is ignored.
        bool missing;
        std::string report;
    } cases[] = {
        {"two", {entries.data(), 2, 0}, false, "0 {a1=50, a2=100}"},
        {"none", {nullptr, 0, 0}, false, "0 {}"},
        {"failed", {entries.data(), 2, 1001}, false, "9 <null>"},
        {"unknown status", {nullptr, 0, 3}, false, "2 <null>"},
        {"missing record", {}, true, "2 <null>"},
        {"no entries for a count", {nullptr, 3, 0}, false, "2 <null>"},
        {"an unterminated id", {unreadable.data(), 2, 0}, false, "2 <null>"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        backend->getAchievements(receiver->delegate());
        fake->gcReply("Achievements", c.missing ? nullptr : &c.reply);
        EXPECT_EQ(receiver->reports, Strings{c.report}) << c.name;
    }
}

TEST_F(GcBackend, AchievementInformation) {
    logIn();
    const std::vector<gc::AchievementInfoEntry> entries = {infoEntry("a1", "First", 10), infoEntry("a2", "Second", 20)};
    // This record carries no status, so a failure shows itself as a null record, as in the second
    // half of the test.
    const gc::AchievementInfoReply reply{entries.data(), 2};
    backend->getAchievementsInfo(receiver->delegate());
    fake->gcReply("AchievementInfo", &reply);
    EXPECT_EQ(receiver->reports,
              Strings{"0 {a1={complete_descript=done, maxpoints=10, title=First, uncomplete_descript=to do}, "
                      "a2={complete_descript=done, maxpoints=20, title=Second, uncomplete_descript=to do}}"});
    receiver->reports.clear();
    backend->getAchievementsInfo(receiver->delegate());
    fake->gcReply("AchievementInfo", nullptr);
    EXPECT_EQ(receiver->reports, Strings{"2 <null>"}) << "a missing record";
}

// The player's rank comes from the local player's entry, and is 0 when there is none. The maximum
// range is above 32 bits on purpose. Unlike a player's name in a score row, a title that is not
// valid UTF-8 fails the whole request.
TEST_F(GcBackend, TableInformation) {
    logIn();
    const gc::ScoreEntry me = scoreEntry("G:1", "Ann", "ann", 4, 900);
    const struct {
        const char* name;
        const char* title;
        const gc::ScoreEntry* local;
        int32_t status;
        std::string report;
    } cases[] = {
        {"ranked", "Top", &me, 0, "0 {maxrange=5000000000, player_rank=4, title=Top}"},
        {"not ranked", "Top", nullptr, 0, "0 {maxrange=5000000000, player_rank=0, title=Top}"},
        {"failed", "Top", &me, 1010, "10 <null>"},
        {"title not UTF-8", "T\xc3", &me, 0, "2 <null>"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        backend->getLeaderboardInfo(str("t1"), receiver->delegate(), 0, false);
        // No rows are needed, since the result is made from the title, the range and the local
        // player alone.
        ScoreReply reply({}, c.title, 5000000000, c.local, c.status);
        fake->gcReply("ScoreQuery", reply.get());
        EXPECT_EQ(receiver->reports, Strings{c.report}) << c.name;
    }
}

// Rows are keyed by rank, so of the two rows with rank 3 the later one, G:4, replaces G:3, and
// four rows give three entries. An unreadable name or alias becomes "Unknown" and keeps its row,
// but the id has no such substitute.
TEST_F(GcBackend, ScoreRows) {
    logIn();
    backend->loadScores(str("t1"), 1, 4, receiver->delegate(), 0, false);
    ScoreReply reply({scoreEntry("G:1", "Ann", "ann", 1, 900), scoreEntry("G:2", "B\xff", nullptr, 2, 800),
                      scoreEntry("G:3", "Cy", "cy", 3, 700), scoreEntry("G:4", "Di", "di", 3, 9000000000)},
                     "Top");
    fake->gcReply("ScoreQuery", reply.get());
    EXPECT_EQ(receiver->reports,
              Strings{"0 {1={alias=ann, date=1700000000000, id=G:1, name=Ann, rank=1, value=900}, "
                      "2={alias=Unknown, date=1700000000000, id=G:2, name=Unknown, rank=2, value=800}, "
                      "3={alias=di, date=1700000000000, id=G:4, name=Di, rank=3, value=9000000000}}"});
    // A row whose player id cannot be read fails the page.
    receiver->reports.clear();
    backend->loadScores(str("t1"), 1, 4, receiver->delegate(), 0, false);
    ScoreReply broken({scoreEntry("G:1", "Ann", "ann", 1, 9), scoreEntry("G:\xff", "Bo", "bo", 2, 8)}, "Top");
    fake->gcReply("ScoreQuery", broken.get());
    EXPECT_EQ(receiver->reports, Strings{"2 <null>"});
    receiver->reports.clear();
    backend->loadScores(str("t1"), 1, 4, receiver->delegate(), 0, false);
    ScoreReply failed({}, "Top", 0, nullptr, 6);
    fake->gcReply("ScoreQuery", failed.get());
    EXPECT_EQ(receiver->reports, Strings{"5 <null>"});
}

// Show calls report within the call and are never pending. Scope 9 reaches the extension as 2, as
// in the score queries, and a result of 3 from the extension is reported as 2.
TEST_F(GcBackend, ShowCalls) {
    const auto run = [&] {
        backend->showAchievements(receiver->statusDelegate());
        backend->showLeaderboard(str("t1"), 1, receiver->statusDelegate());
        backend->showLeaderboard(str("t1"), 9, receiver->statusDelegate());
        backend->showPanel(receiver->statusDelegate());
    };
    run();
    EXPECT_EQ(receiver->reports, (Strings{"9", "9", "9", "9"}));
    EXPECT_TRUE(fake->calls.empty());
    logIn();
    run();
    EXPECT_EQ(fake->calls,
              (Strings{"ShowAchievements", "ShowScoreTable(t1,1)", "ShowScoreTable(t1,2)", "ShowPanel"}));
    fake->gcShowResult = 3;
    run();
    // The reports of both runs after login: four successes, then four failures.
    EXPECT_EQ(receiver->reports, (Strings{"0", "0", "0", "0", "2", "2", "2", "2"}));
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
}

// Needs no login and takes no delegate: the outcome is the return value. Hiding the banner sends
// query 5, showing it sends query 4.
TEST_F(GcBackend, AchievementBanner) {
    EXPECT_EQ(backend->setShowAchievementBanner(false), 7);
    fake->gcBannerResult = 0;
    EXPECT_EQ(backend->setShowAchievementBanner(true), 0);
    EXPECT_EQ(fake->calls, (Strings{"Query(5)", "Query(4)"}));
}

// An exception for a null id does reach the caller, unlike one raised while reporting. It has to
// come before the request is recorded or the extension is called, or the operation would stay
// pending for good. The login comes first so that the refusal with 9 cannot be what stops the
// calls.
TEST_F(GcBackend, NullIdsRaiseAndLeaveNothingPending) {
    logIn();
    EXPECT_THROW(backend->setAchievement(nullptr, 1, receiver->statusDelegate()), lang::DExceptionBase);
    EXPECT_THROW(backend->setScore(nullptr, 1, receiver->statusDelegate()), lang::DExceptionBase);
    EXPECT_THROW(backend->getLeaderboardInfo(nullptr, receiver->delegate(), 0, false), lang::DExceptionBase);
    EXPECT_THROW(backend->loadScores(nullptr, 1, 1, receiver->delegate(), 0, false), lang::DExceptionBase);
    EXPECT_THROW(backend->showLeaderboard(nullptr, 0, receiver->statusDelegate()), lang::DExceptionBase);
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(receiver->reports.empty());
}

TEST_F(GcBackend, ANewBackendAfterTheLastOneStartsClean) {
    // A constructor that throws must not count as an instance, or the last back-end would never be
    // seen as the last and nothing would be cleared.
    EXPECT_THROW(Gc(nullptr), lang::DExceptionBase);
    EXPECT_EQ(Gc::instanceCount(), 1);
    logIn();
    backend->getAchievements(receiver->delegate());
    // Sends the next login to the extension, where it stays pending. It is not part of
    // pendingRequestCount, which is why the count below is 1 and not 2.
    fake->gcAuthenticated = 0;
    backend->login(receiver->delegate());
    lang::DPtr<Gc> second(new Gc(memoryProperties()));
    EXPECT_EQ(Gc::instanceCount(), 2);
    EXPECT_EQ(Gc::currentPlayerId(), nullptr) << "every construction clears the player";
    EXPECT_EQ(Gc::pendingRequestCount(), 1);
    second = nullptr;
    EXPECT_EQ(Gc::pendingRequestCount(), 1) << "one back-end still lives";
    backend = nullptr;
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
    EXPECT_FALSE(Gc::isLoginPending());
    // Late answers reach nobody.
    receiver->reports.clear();
    const gc::AchievementStateReply none{nullptr, 0, 0};
    fake->gcReply("Achievements", &none);
    backend = new Gc(memoryProperties());
    const gc::StatusReply ok{0};
    // A successful login answer meant for the earlier back-end. The new one has asked for no
    // login, so it must not take on the player.
    fake->gcReply("Login", &ok);
    EXPECT_TRUE(receiver->reports.empty());
    EXPECT_FALSE(backend->isLoggedIn());
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
}

// Six good answers each cause a report that raises, because its receiver is gone. None may leave
// the callback, and each request must be cleared all the same.
TEST_F(GcBackend, ReceiversThatDiedDoNotLetExceptionsLeaveCallbacks) {
    logIn();
    startAll();
    receiver = nullptr;
    const gc::StatusReply ok{0};
    const gc::AchievementStateReply none{nullptr, 0, 0};
    const gc::AchievementInfoReply noInfo{nullptr, 0};
    ScoreReply page({}, "Top");
    fake->gcReply("SetAchievement", &ok);
    fake->gcReply("SetScore", &ok);
    fake->gcReply("Achievements", &none);
    fake->gcReply("AchievementInfo", &noInfo);
    fake->gcReply("ScoreQuery1", page.get());
    fake->gcReply("ScoreQuery2", page.get());
    EXPECT_EQ(Gc::pendingRequestCount(), 0);
    // Gives the fixture a live receiver again before TearDown runs.
    receiver = new Receiver;
}

// The factory returns null without printing anything when the extension is absent. A back-end made
// directly still works, but its login finds no player and reports 4 at once, as with an empty id.
TEST_F(GcBackend, WithoutTheExtensionEverythingReportsAbsent) {
    backend = nullptr;
    fake->gcPresent = false;
    zu::ExtStubsReset();
    EXPECT_FALSE(sns::isGameCenterAvailable());
    EXPECT_EQ(sns::createGameCenter(memoryProperties()), nullptr);
    EXPECT_EQ(fake->console, "");
    // Made directly, over the stubs' defaults: the authenticated answer (-1) has no player.
    backend = new Gc(memoryProperties());
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports, Strings{"4 <null>"});
    EXPECT_FALSE(backend->isLoggedIn());
    receiver->reports.clear();
    startAll();
    backend->showAchievements(receiver->statusDelegate());
    backend->showLeaderboard(str("t1"), 0, receiver->statusDelegate());
    // Six requests and two show calls, all stopped by the missing login. The banner call below has
    // no such check, so it returns -1 instead of 9.
    EXPECT_EQ(receiver->reports, (Strings{"9", "9", "9 <null>", "9 <null>", "9 <null>", "9 <null>", "9", "9"}));
    EXPECT_EQ(backend->setShowAchievementBanner(true), -1);
}

}  // namespace
}  // namespace sntest
