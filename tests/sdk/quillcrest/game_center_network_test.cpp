// The Game Center network over a fake back-end: its status table, binding settings, login,
// the achievement syncs (one submission at a time), scores, the score screen and the paged
// score tables, and one login over the fake extension table.
#include <limits>

#include "sdk/quillcrest/networks/gamecenter/game_center.h"
#include "tests/sdk/quillcrest/network_fixture.h"

namespace sntest {
namespace gc_network {

using Gc = sn::GameCenter;
using TimeScope = sn::ISubNetwork::TimeScope;

// Hands the network a fake back-end through the createBackEnd override and makes onLogin callable
// from outside, so a test can run that step without going through login().
class TestGc final : public Gc {
public:
    // The fake is stored at construction because createBackEnd has to return it later, when the
    // network asks for its back-end.
    explicit TestGc(const FakeGcPtr& backend) : fake(backend) {}
    using Gc::onLogin;
    // The same object the network gets from createBackEnd, so a test can queue answers and read
    // calls on it after the binding.
    FakeGcPtr fake;

protected:
    sns::SNGameCenterPtr createBackEnd(const com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr&) override {
        return fake;
    }
};
using TestGcPtr = lang::DPtr<TestGc>;

// Gives null for a null table. The cast is unchecked, so the value under the key must be a
// DString.
DStringPtr textOf(const qmt::util::DHashtablePtr& t, const char* key) {
    return t ? DStringPtr(static_cast<lang::DString*>(t->get(lang::DObjectPtr(str(key))))) : nullptr;
}

class GcNetwork : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The position in the list is the local achievement index. The gap at index 2 gives an
        // achievement without an id, which the sync tests use to show that nothing is sent for it.
        setting("V3_SN_ACH_MAP_gc", "A0,A1,,A3");
        // Table 0 alone has an entry here; a submission to table 3 goes out under its plain
        // number.
        setting("V3_SN_SCR_MAP_gc", "T0");
    }
    void TearDown() override {
        // Released before the base teardown, so this fixture no longer holds the network while
        // that runs.
        gc = nullptr;
        NetworkTest::TearDown();
    }
    // Bound, with the session held for "me".
    TestGc& make() {
        // A second call replaces both the network and its fake, so the call list starts afresh.
        // Settings that the binding reads must be in place before this runs.
        gc = new TestGc(FakeGcPtr(new FakeGc));
        bind(*gc);
        holdSession(*gc);
        return *gc;
    }
    // Needs make() first, since gc is null until then.
    FakeGc& backend() { return *gc->fake; }
    // The calls after the banner of the binding.
    Strings calls() const { return Strings(gc->fake->calls.begin() + 1, gc->fake->calls.end()); }
    // A score table read with the scope 0.
    std::pair<int32_t, std::string> scores(int32_t topFrom, int32_t topCount, int32_t before, int32_t after) {
        lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> heard(new Heard<sn::ScoreTableRecordArrayPtr>);
        gc->getScores(0, topFrom, topCount, before, after, TimeScope(0), heard->observer(), quiet, nullptr);
        // The marker -100 stands for no report or more than one, so a read that answers twice
        // fails the comparison just as a silent one does.
        if (heard->codes.size() != 1) return {-100, ""};
        const sn::ScoreTableRecordArrayPtr rows = heard->values[0];
        // Keeps a missing value apart from an empty table, which comes out as an empty text.
        if (!rows) return {heard->codes[0], "<null>"};
        std::string text;
        for (int i = 0; i < rows->length(); ++i) {
            const sn::ScoreTableRecord* r = rows->elementAt(i);
            // Rows are joined by spaces as position:name=score, with a star on the player's own
            // row, for example "4:id4=60 5:Me=50*".
            text += (i ? " " : "") + std::to_string(r->position) + ":" + utf8(r->name) + "=" + utf8(r->score) +
                    (r->own ? "*" : "");
        }
        return {heard->codes[0], text};
    }

    TestGcPtr gc;
};

TEST_F(GcNetwork, BackEndStatusesAsResultCodes) {
    // The index is the back-end's status and the entry the expected result code: status 5 gives
    // -1, 9 gives 15 and 10 gives 1001. The expected codes in the other tests rest on this
    // mapping.
    const std::vector<int32_t> codes = {0, 1003, 1, 1, 1, -1, 1, 1, 1, 15, 1001, -2};
    for (int32_t status = 0; status < int32_t(codes.size()); ++status)
        EXPECT_EQ(Gc::toResultState(status)->getCode(), codes[size_t(status)]) << status;
    // A status below the table falls to -2, the same code as status 11.
    EXPECT_EQ(Gc::toResultState(-1)->getCode(), -2);
}

TEST_F(GcNetwork, BindingReadsTheBannerAndEmbeddedScoreSettings) {
    make();
    // Compares the whole list, as calls() would drop the banner entry that matters here. No
    // setting was made for it, so this is also the default, as are the two checks below.
    EXPECT_EQ(backend().calls, Strings{"banner on"});
    EXPECT_TRUE(gc->isScoresEmbedded());
    EXPECT_TRUE(gc->isAchievementsEmbedded());
    // The two settings use different spellings of off, "0" and "false", and both must be
    // understood. They take effect through the new binding that make() does next.
    setting("sn.gc.achievement_banner", "0");
    setting("sn.gc.scores_embedded", "false");
    make();
    EXPECT_EQ(backend().calls, Strings{"banner off"});
    EXPECT_FALSE(gc->isScoresEmbedded());

    // The kind's own map keys; friends never, whatever the switch says.
    setting("FEATURE_FRIENDS", "1");
    EXPECT_FALSE(gc->isFeatureSupported(sn::ISubNetwork::FEATURE_FRIENDS));
    EXPECT_TRUE(gc->isFeatureSupported(sn::ISubNetwork::FEATURE_SCORES));
    EXPECT_EQ(utf8(gc->getScoreTableId(str("0"))), "T0");

    // A plain network, not TestGc, so it has to find its own back-end and the fake cannot stand
    // in.
    const lang::DPtr<Gc> bare(new Gc);
    extensions->gcPresent = false;
    zu::ExtStubsReset();
    try {
        bind(*bare);
        // Reached only if bind returns normally; the binding must throw when the extension is
        // absent.
        ADD_FAILURE() << "no back-end";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DIllegalStateException));
    }
}

TEST_F(GcNetwork, LoginMakesTheUserFromIdAliasAndName) {
    // A null id means no user is expected. The id is trimmed, so " G:1 " becomes "G:1"; the alias
    // is preferred as the name, and an empty one gives way to "Bo". Status 0 with a blank id or
    // without a table ends in code 9, while a failing status is mapped through the status table.
    struct Row {
        int32_t status;
        qmt::util::DHashtablePtr player;
        int32_t code;
        const char* id;
        const char* name;
    } rows[] = {
        {0, table({{"id", " G:1 "}, {"alias", "ann"}, {"name", "Ann B"}}), 0, "G:1", "ann"},
        {0, table({{"id", "G:2"}, {"alias", ""}, {"name", "Bo"}}), 0, "G:2", "Bo"},
        {0, table({{"id", " "}, {"alias", "x"}}), 9, nullptr, nullptr},
        {0, nullptr, 9, nullptr, nullptr},
        {4, nullptr, 1, nullptr, nullptr},
        {5, nullptr, -1, nullptr, nullptr},
    };
    make();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // The answer is queued before the call, so the login reports before onLogin returns and
        // the codes can be checked directly.
        backend().then("login", r.status, r.player);
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        gc->onLogin(heard->observer());
        ASSERT_EQ(heard->codes, std::vector<int32_t>{r.code});
        const sn::IUserPtr u = heard->values[0];
        // Asserts that a user is present exactly when the row expects one; the failing rows then
        // skip the field checks.
        ASSERT_EQ(u != nullptr, r.id != nullptr);
        if (!u) continue;
        EXPECT_EQ(utf8(u->getId()), r.id);
        EXPECT_EQ(utf8(u->getName()), r.name);
        EXPECT_EQ(utf8(u->getSubNetworkTypeId()), "gc");
        // The name and alias are also kept separately as properties, whichever of them became the
        // user's name.
        EXPECT_EQ(utf8(u->getProperty(str("name__"))), utf8(textOf(r.player, "name")));
        EXPECT_EQ(utf8(u->getProperty(str("alias__"))), utf8(textOf(r.player, "alias")));
    }
}

TEST_F(GcNetwork, LogoutForgetsThePlayerThenClearsTheLogin) {
    make();
    gc->storeLastUser(me);
    lang::DPtr<HeardResult> heard(new HeardResult);
    gc->logout(heard->observer(), quiet, nullptr);
    EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(calls(), Strings{"logout"});
    EXPECT_FALSE(gc->isLoggedIn());
}

TEST_F(GcNetwork, FlagsAreSyncedOneSubmissionAtATime) {
    make();
    // A0 and A3 set here, A1 set there; 2 has no id.
    lang::DboolArrayPtr flags(new lang::DboolArray(4));
    // Local flags are 1,0,1,1 against 50, 100 and 100 for A0, A1 and A3. A0 at 50 does not count
    // as unlocked, so it is sent as 100; A1 becomes set locally; index 2 stays set but has no id
    // to send.
    flags[0] = flags[2] = flags[3] = true;
    backend().then("achievements", 0, table({{"A0", "50"}, {"A1", "100"}, {"A3", "100"}}));
    // No answer is queued for "achievement", so that submission stays open until answer() is
    // called below.
    lang::DPtr<Heard<lang::DboolArrayPtr>> heard(new Heard<lang::DboolArrayPtr>);
    gc->syncAchievements(flags, heard->observer(), quiet, nullptr);
    EXPECT_EQ(calls(), (Strings{"achievements", "achievement A0 100"}));
    EXPECT_TRUE(heard->codes.empty()) << "waits for the submission's report";
    backend().answer("achievement", 0);
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    // The merge is done in place: the reported value is the caller's own array.
    EXPECT_EQ(heard->values[0], flags);
    EXPECT_TRUE(flags[0] && flags[1] && flags[2] && flags[3]);
    EXPECT_EQ(calls().size(), 2u) << "A3 set on both sides is not sent";
    EXPECT_TRUE(service.requests().empty()) << "both actions took the held session";

    // A refused submission ends the sync with its code and no value.
    backend().calls.resize(1);
    lang::DboolArrayPtr again(new lang::DboolArray(2));
    again[1] = true;
    backend().then("achievements", 0, table({{"A0", "0"}, {"A1", "0"}}));
    backend().then("achievement", 2);
    // The same listener is used again, so this second report is found at index 1.
    gc->syncAchievements(again, heard->observer(), quiet, nullptr);
    EXPECT_EQ(calls(), (Strings{"achievements", "achievement A1 100"}));
    ASSERT_EQ(heard->codes.size(), 2u);
    EXPECT_EQ(heard->codes[1], 1);
    EXPECT_EQ(heard->values[1], nullptr);
}

TEST_F(GcNetwork, ProgressTakesTheHigherPercentOnBothSides) {
    make();
    // Local entries are pairs of index and percent, and remote is the percent for A0, with null
    // for an empty table. The higher side wins, so 30 against 50 is raised locally and not sent,
    // while 70 is sent. A stored 120 is cut to 100 and then equals the remote value. An
    // achievement the back-end does not list is sent even at 0.
    struct Row {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> local;
        const char* remote;
        std::string merged;
        Strings sent;
    } rows[] = {
        {"30 against 50", {{0, 30}}, "50", "50", {}},
        {"70 against 50", {{0, 70}}, "50", "70", {"achievement A0 70"}},
        {"120 stored against 100", {{0, 120}}, "100", "100", {}},
        {"not listed there, at 0", {{1, 0}}, nullptr, "0", {"achievement A1 0"}},
        {"no id", {{2, 40}}, nullptr, "40", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        backend().calls.resize(1);
        backend().then("achievements", 0, r.remote ? table({{"A0", r.remote}}) : table({}));
        // One answer per expected submission lets the whole chain finish inside the call; a
        // missing one would leave the sync waiting.
        for (size_t i = 0; i < r.sent.size(); ++i) backend().then("achievement", 0);
        const sn::AchievementArrayPtr list = achievements(r.local);
        lang::DPtr<Heard<sn::AchievementArrayPtr>> heard(new Heard<sn::AchievementArrayPtr>);
        gc->syncAchievementsProgress(list, heard->observer(), quiet, nullptr);
        ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
        EXPECT_EQ(heard->values[0], list);
        EXPECT_EQ(percents(list), r.merged);
        Strings sent = calls();
        // Removes the initial "achievements" read, leaving the submissions.
        sent.erase(sent.begin());
        EXPECT_EQ(sent, r.sent);
    }
}

TEST_F(GcNetwork, AFailedOrEmptyReadEndsTheSyncWithoutAValue) {
    make();
    struct Row {
        int32_t status;
        bool withTable;
        int32_t code;
    } rows[] = {{2, false, 1}, {0, false, 9}, {10, false, 1001}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        // A null table with status 0 is an error, code 9, unlike an empty table, which the
        // progress test above syncs with code 0.
        backend().then("achievements", r.status, r.withTable ? table({}) : nullptr);
        lang::DPtr<Heard<sn::AchievementArrayPtr>> heard(new Heard<sn::AchievementArrayPtr>);
        gc->syncAchievementsProgress(achievements({{0, 30}}), heard->observer(), quiet, nullptr);
        EXPECT_EQ(heard->codes, std::vector<int32_t>{r.code});
        EXPECT_EQ(heard->values[0], nullptr);
    }
    lang::DPtr<Heard<lang::DboolArrayPtr>> flags(new Heard<lang::DboolArrayPtr>);
    gc->syncAchievements(nullptr, flags->observer(), quiet, nullptr);
    EXPECT_EQ(flags->codes, std::vector<int32_t>{1003});
    // Three reads for three rows: the null flags were refused with 1003 before reaching the
    // back-end.
    EXPECT_EQ(calls(), (Strings{"achievements", "achievements", "achievements"}));
}

TEST_F(GcNetwork, ScoresTheAchievementViewAndTheScoreScreen) {
    make();
    // Answers under one name are used in order, so the first submission gets 0 and the second 7,
    // which maps to code 1.
    backend().then("score", 0);
    backend().then("score", 7);
    backend().then("showAchievements", 2);
    lang::DPtr<Heard<sn::RankBundlePtr>> ranks(new Heard<sn::RankBundlePtr>);
    gc->submitScores(0, str("me"), 2000000000, ranks->observer(), quiet, nullptr);
    // Table 3 is not in the map and there is no user id, yet the score is still sent, as "score 3
    // -5".
    gc->submitScores(3, nullptr, -5, ranks->observer(), quiet, nullptr);
    lang::DPtr<HeardResult> view(new HeardResult);
    gc->showAchievements(view->observer(), quiet, nullptr);
    EXPECT_EQ(calls(), (Strings{"score T0 2000000000", "score 3 -5", "showAchievements"}));
    EXPECT_EQ(ranks->codes, (std::vector<int32_t>{0, 1}));
    // No rank comes with the report, even for the successful submission.
    EXPECT_EQ(ranks->values, (std::vector<sn::RankBundlePtr>{nullptr, nullptr}));
    EXPECT_EQ(view->codes, std::vector<int32_t>{1});

    // Embedded score tables open the platform's screen, with the time scope as the back-end
    // counts it.
    const std::pair<int32_t, int32_t> scopes[] = {{0, 2}, {1, 1}, {2, 0}, {7, 2}};
    lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> shown(new Heard<sn::ScoreTableRecordArrayPtr>);
    for (const auto& [scope, sent] : scopes) {
        // The last scope, 7, doubles as the refused case: status 2 yields code 1. It is also sent
        // as 2, like scope 0, since it is outside the known range.
        backend().then("showScores", scope == 7 ? 2 : 0);
        gc->getScores(0, 1, 10, 2, 2, TimeScope(scope), shown->observer(), quiet, nullptr);
        EXPECT_EQ(calls().back(), "showScores T0 scope " + std::to_string(sent));
    }
    EXPECT_EQ(shown->codes, (std::vector<int32_t>{0, 0, 0, 1}));
    // The value is null even on success, because the rows appear on the platform's screen and are
    // not returned.
    EXPECT_EQ(shown->values, (std::vector<sn::ScoreTableRecordArrayPtr>(4, nullptr)));
}

TEST_F(GcNetwork, PagesAskedForTheTopAndAroundThePlayer) {
    // Set before make() so that getScores reads rows page by page and does not open the screen.
    setting("sn.gc.scores_embedded", "0");
    make();
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    // Pages are written as start+count. A start of 1 in a range of 10 leaves 9. Rank 5 with 2 on
    // each side starts at 3 and takes 2+1+2=5. A start of 0 becomes 1, and counts of 200 and 302
    // are cut to 100. In the last row the range exceeds 32 bits, and the count must still come out
    // as 100 without wrapping.
    struct Row {
        const char* what;
        qmt::util::DHashtablePtr info;
        int32_t topFrom, topCount, before, after;
        Strings pages;
    } rows[] = {
        {"max range 10, from 1, 50 asked", table({{"maxrange", "10"}}), 1, 50, 0, 0, {"page T0 1+9 scope 2"}},
        {"rank 5, 2 before and after in 100", table({{"maxrange", "100"}, {"player_rank", "5"}}), 1, 0, 2, 2,
         {"page T0 3+5 scope 2"}},
        {"both pages", table({{"maxrange", "1000"}, {"player_rank", "500"}}), 0, 200, 1, 300,
         {"page T0 1+100 scope 2", "page T0 499+100 scope 2"}},
        {"max range 0", table({{"maxrange", "0"}, {"player_rank", "3"}}), 1, 10, 2, 2, {}},
        {"no max range", table({{"title", "t"}}), 1, 10, 2, 2, {}},
        {"positions past 32 bits", table({{"maxrange", "3000000000"}, {"player_rank", "2500000000"}}), kMax, 100, 0, 0,
         {"page T0 2147483647+100 scope 2"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        backend().calls.resize(1);
        backend().then("info", 0, r.info);
        for (size_t i = 0; i < r.pages.size(); ++i) backend().then("page", 0, table({}));
        // Empty pages, or no page at all, still give code 0 with an empty table, not a null one.
        EXPECT_EQ(scores(r.topFrom, r.topCount, r.before, r.after), (std::pair<int32_t, std::string>{0, ""}));
        Strings pages = calls();
        // The info read comes first, as the page limits are worked out from it; it is checked and
        // then removed before the pages are compared.
        ASSERT_EQ(pages.front(), "info T0 scope 2");
        pages.erase(pages.begin());
        EXPECT_EQ(pages, r.pages);
    }
}

TEST_F(GcNetwork, RowsOfBothPagesAreMergedByRankAndOrdered) {
    setting("sn.gc.scores_embedded", "0");
    make();
    // With scores(1, 3, 2, 2) this rank leads to two pages, 1 to 3 and 3 to 7, so rank 3 is
    // delivered twice.
    backend().then("info", 0, table({{"maxrange", "100"}, {"player_rank", "5"}}));
    backend().then("page", 0,
                   table({{"1", "{rank=1;id=g1;alias=a1;value=90}"}, {"2", "{rank=2;id=g2;name=n2;value=80}"},
                          {"3", "{rank=3;id=g3;alias=old;value=70}"}}));
    backend().then("page", 0,
                   table({{"5", "{rank=5;id=me;alias=Me;value=50}"}, {"3", "{rank=3;id=g3;alias=a3;value=70}"},
                          {"4", "{rank=4;id=id4;value=60}"}, {"x", "{rank=x;id=gx;value=1}"}}));
    // For rank 3 the later page wins, giving "a3" and not "old". The name is the alias, then the
    // name, then the id, as in "id4". The row whose rank is "x" is dropped, and the star marks the
    // row with the player's id, "me".
    EXPECT_EQ(scores(1, 3, 2, 2),
              (std::pair<int32_t, std::string>{0, "1:a1=90 2:n2=80 3:a3=70 4:id4=60 5:Me=50*"}));

    // The first failing step ends the read with its code.
    struct Row {
        int32_t infoStatus;
        bool infoTable;
        int32_t pageStatus;
        int32_t code;
    } failures[] = {{2, false, 0, 1}, {0, false, 0, 9}, {0, true, 5, -1}};
    for (const Row& f : failures) {
        SCOPED_TRACE(f.code);
        backend().then("info", f.infoStatus, f.infoTable ? table({{"maxrange", "9"}}) : nullptr);
        // Queued only when the info read succeeds with a table, since otherwise no page is asked
        // for and the answer would be left over.
        if (f.infoTable) backend().then("page", f.pageStatus);
        EXPECT_EQ(scores(1, 5, 0, 0), (std::pair<int32_t, std::string>{f.code, "<null>"}));
    }
}

// The product's back-end over the fake extension table: an authenticated player logs in at
// once, the banner switch goes to the extension.
TEST_F(GcNetwork, OverTheExtensionTable) {
    const lang::DPtr<Gc> n(new Gc);
    bind(*n);
    EXPECT_EQ(extensions->calls, Strings{"Query(4)"});
    extensions->gcAuthenticated = 1;
    // The linked user carries an id but no name, so the "ann" checked below cannot come from it.
    const sn::IUserPtr player(new sn::User(Gc::TYPE(), str("G:1"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The session and its linked player are set up before login(), which here runs in full, unlike
    // the direct onLogin calls above.
    platform->setSession(str("S1"));
    platform->linkUser(player);
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    n->login(heard->observer(), quiet, nullptr);
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(n->getUser()->getId()), "G:1");
    EXPECT_EQ(utf8(n->getUser()->getName()), "ann");
    EXPECT_TRUE(n->isLoggedIn());
}

}  // namespace gc_network
}  // namespace sntest
