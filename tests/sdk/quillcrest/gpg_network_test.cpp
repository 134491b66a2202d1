// The Google Play Games network over a fake back-end: the kind and its place in the platform's
// list, the installation id, sign-in and sign-out, the achievement merges, the score and view
// calls, and one run over the fake extension table.
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"
#include "sdk/quillcrest/networks/gamecenter/game_center.h"
#include "sdk/quillcrest/networks/gpg/google_play_games.h"
#include "tests/sdk/quillcrest/network_fixture.h"

namespace sntest {
namespace gpg_network {

using Gpg = sn::GooglePlayGames;

// Drives the network through its own actions against a back-end double, then compares the reported
// codes, the objects changed in place and the exact order of the back-end calls. TestGpg puts the
// double in by overriding createBackend() and makes the sign-in hook callable from outside. A test
// calls make(), scripts replies on the fake, then acts; a scripted reply arrives inside the call
// itself, an unscripted one waits for answer(). SetUp fixes the clock, the random source and the
// id maps, so that made ids can be computed in advance. Two tests bind the plain class instead and
// go through its own createBackend().
class TestGpg final : public Gpg {
public:
    explicit TestGpg(const FakeGpgPtr& backend) : fake(backend) {}
    using Gpg::onLogin;
    // Kept here as well as handed to the network, so that a test can reach the call log and the
    // scripts through backend().
    FakeGpgPtr fake;

protected:
    sns::SNGooglePlayGamesPtr createBackend() override { return fake; }
};
using TestGpgPtr = lang::DPtr<TestGpg>;

// FixedUtc reads it at the moment of the call, so a test can move the clock by assigning it. As a
// global it outlives a test, which is why SetUp assigns it again.
int64_t g_utc = 0;
int64_t FixedUtc() { return g_utc; }

class GpgNetwork : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The function table is shared by the whole process; the old pointer is kept so that
        // TearDown can put it back before other tests run.
        savedUtc = zu::g_api[zu::kApi_k7qTimerGetUTC].function;
        zu::g_api[zu::kApi_k7qTimerGetUTC].function = reinterpret_cast<void (*)()>(&FixedUtc);
        // Does not fit in 32 bits: the low half, 0x80000005, read as a signed 32-bit number is
        // -2147483643, the number the installation id is expected to carry.
        g_utc = 0x1'8000'0005LL;
        // The installation id test starts a second generator from the same seed and expects the
        // same first number, so another draw made before the id would break it.
        bk::Utils::getInstance()->random = new qmt::util::DRandom(7);
        // The position in the list is the achievement's number: 0 is A0, 1 is A1, 2 is empty and
        // so has no id, 3 is A3. The score map below names table 0 alone.
        setting("V3_SN_ACH_MAP_gp", "A0,A1,,A3");
        setting("V3_SN_SCR_MAP_gp", "T0");
    }
    void TearDown() override {
        // Released before the base class drops the platform it is attached to.
        gpg = nullptr;
        zu::g_api[zu::kApi_k7qTimerGetUTC].function = savedUtc;
        NetworkTest::TearDown();
    }
    // A network bound to a new platform over the test's store.
    TestGpg& make() {
        // A call brings a fake with an empty log and no scripts, and bind() a new platform, while
        // the store stays. A second call in one test therefore plays a restart, and replies must
        // be scripted after it.
        gpg = new TestGpg(FakeGpgPtr(new FakeGpg));
        return bind(*gpg);
    }
    // The sign-in through the hook, as the session action asks it.
    std::pair<int32_t, sn::IUserPtr> signIn() {
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        gpg->onLogin(heard->observer());
        // -100 means that no answer came during the call, as when no "signIn" report was scripted;
        // it also keeps the line below from reading an empty vector.
        if (heard->codes.empty()) return {-100, nullptr};
        return {heard->codes[0], heard->values[0]};
    }
    // Goes through the current gpg, so fetch it again after another make() rather than keeping the
    // reference.
    FakeGpg& backend() { return *gpg->fake; }

    TestGpgPtr gpg;
    void (*savedUtc)() = nullptr;
};

TEST_F(GpgNetwork, TheKindsOfThePlatformListAndWhenTheyAreSupported) {
    const qmt::util::DVectorPtr kinds = bk::Utils::getSubNetworkTypes();
    std::vector<std::string> ids;
    for (int i = 0; i < kinds->size(); ++i) ids.push_back(utf8(static_cast<sn::ISubNetworkType*>(kinds->elementAt(i))->getId()));
    EXPECT_EQ(ids, (Strings{"qc", "vk", "gp", "fb", "gc"}));
    // Pointers are compared: the list must hold the very object that TYPE() gives, not an equal
    // one.
    EXPECT_EQ(kinds->elementAt(2), Gpg::TYPE().raw());
    EXPECT_EQ(kinds->elementAt(4), sn::GameCenter::TYPE().raw());

    // Five inputs, then the two expected answers. The rows after the first take one condition away
    // at a time, and WAP off is enough to turn both kinds off though their switches and extensions
    // are there.
    struct Row {
        const char* what;
        bool wap, gpSwitch, gpExtension, gcSwitch, gcExtension;
        bool gp, gc;
    } rows[] = {
        {"all on", true, true, true, true, true, true, true},
        {"WAP off", false, true, true, true, true, false, false},
        {"switches off", true, false, true, false, true, false, false},
        {"extensions missing", true, true, false, true, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        bk::BKLib::wapEnabled = r.wap;
        setting("V3_SN_SPRT_gp", r.gpSwitch ? "1" : "0");
        setting("V3_SN_SPRT_gc", r.gcSwitch ? "1" : "0");
        extensions->gpgPresent = r.gpExtension;
        extensions->gcPresent = r.gcExtension;
        // Comes after the presence flags and before the questions, so that a row is not answered
        // from the extension state of the row before it.
        zu::ExtStubsReset();
        EXPECT_EQ(Gpg::TYPE()->isSupported(), r.gp);
        EXPECT_EQ(sn::GameCenter::TYPE()->isSupported(), r.gc);
        // Creation has to agree with isSupported(): an unsupported kind gives null instead of a
        // network.
        EXPECT_EQ(Gpg::TYPE()->createSubNetwork() != nullptr, r.gp);
        EXPECT_EQ(sn::GameCenter::TYPE()->createSubNetwork() != nullptr, r.gc);
    }
    EXPECT_EQ(utf8(Gpg::TYPE()->getName()), "GooglePlayGames");
    EXPECT_EQ(utf8(sn::GameCenter::TYPE()->getName()), "GameCenter");
    EXPECT_EQ(extensions->console, "") << "the presence tests load the extensions silently";
}

TEST_F(GpgNetwork, WithoutTheExtensionAtBindingTheNetworkRaises) {
    // Built while the extension is still present and outside the try block, so the expected
    // exception can come from the binding alone.
    const lang::DPtr<Gpg> n(new Gpg);
    extensions->gpgPresent = false;
    zu::ExtStubsReset();
    try {
        bind(*n);
        ADD_FAILURE() << "no back-end";
    } catch (const lang::DExceptionBase& e) {
        // The base class is caught and its kind asked afterwards, so an exception of another kind
        // in that family fails this check with the test still in control.
        EXPECT_TRUE(e.is(lang::DIllegalStateException));
    }
}

TEST_F(GpgNetwork, TheInstallationIdIsMadeOnceAndTheFirstSignInSignsOutFirst) {
    make();
    qmt::util::DRandom same(7);
    // Held in 64 bits so that -r below cannot overflow, even for the lowest 32-bit number.
    const int64_t r = same.nextInt();
    // The double dash is the separator followed by the minus sign of the clock's number. The
    // remainder is 0 to 8888, so the last part lies between 1111 and 9999.
    const std::string expected = "GPGUPID--2147483643-" + std::to_string(1111 + (r < 0 ? -r : r) % 8889);
    EXPECT_EQ(utf8(gpg->getUpid()), expected);
    EXPECT_EQ(utf8(platform->getStore()->getString(str("_SN_gp_GPG_UPID"))), expected);
    // No last id is stored yet, which counts as a change and brings the signOut ahead of the first
    // signIn.
    EXPECT_TRUE(gpg->isUpidChanged());

    backend().then("signIn", 0, table({{"id", "p1"}}));
    EXPECT_EQ(signIn().first, 0);
    EXPECT_EQ(backend().calls, (Strings{"signOut", "signIn"}));
    EXPECT_EQ(utf8(bk::BKLib::getStoredProperty(str("GPG_last_UPID"))), expected);

    // A restart on the same device: the same id, and it signed in last.
    g_utc = 99;
    make();
    EXPECT_EQ(utf8(gpg->getUpid()), expected);
    EXPECT_FALSE(gpg->isUpidChanged());
    backend().then("signIn", 0, table({{"id", "p1"}}));
    EXPECT_EQ(signIn().first, 0);
    EXPECT_EQ(backend().calls, Strings{"signIn"});

    // A failed sign-in leaves the last id as it was.
    bk::BKLib::putStoredProperty(str("GPG_last_UPID"), str("GPGUPID-1-1111"));
    make();
    EXPECT_TRUE(gpg->isUpidChanged());
    backend().then("signIn", 2);
    EXPECT_EQ(signIn().first, 1);
    EXPECT_EQ(utf8(bk::BKLib::getStoredProperty(str("GPG_last_UPID"))), "GPGUPID-1-1111");
}

TEST_F(GpgNetwork, SignInResultsAndTheUserFromTheInfoTable) {
    // A null id marks a row that must give no user. Status 0 needs an "id" that is not blank, else
    // the code is 9; statuses 1 to 3 give 1, and 4 and -1 give -2. The user's id is trimmed while
    // the e-mail keeps its spaces, and "ann@mail", with no dot after the at sign, is taken as a
    // plain id.
    struct Row {
        int32_t status;
        qmt::util::DHashtablePtr info;
        int32_t code;
        const char* id;
        const char* email;
    } rows[] = {
        {0, table({{"id", "p1"}}), 0, "p1", "<null>"},
        {0, table({{"id", " ann@mail.example "}}), 0, "ann@mail.example", " ann@mail.example "},
        {0, table({{"id", "ann@mail"}}), 0, "ann@mail", "<null>"},
        {0, table({{"id", "  "}}), 9, nullptr, nullptr},
        {0, table({{"name", "p1"}}), 9, nullptr, nullptr},
        {0, nullptr, 9, nullptr, nullptr},
        {1, nullptr, 1, nullptr, nullptr},
        {2, nullptr, 1, nullptr, nullptr},
        {3, nullptr, 1, nullptr, nullptr},
        {4, nullptr, -2, nullptr, nullptr},
        {-1, nullptr, -2, nullptr, nullptr},
    };
    make();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        backend().then("signIn", r.status, r.info);
        const auto [code, user] = signIn();
        EXPECT_EQ(code, r.code);
        ASSERT_EQ(user != nullptr, r.id != nullptr);
        // The failed rows end here, as their expected texts are null pointers and cannot be
        // compared.
        if (!user) continue;
        EXPECT_EQ(utf8(user->getId()), r.id);
        EXPECT_EQ(utf8(user->getEmail()), r.email);
        EXPECT_EQ(utf8(user->getSubNetworkTypeId()), "gp");
    }
}

TEST_F(GpgNetwork, ALoginBecomesTheNetworksUserThroughTheHeldSession) {
    make();
    const sn::IUserPtr p1(new sn::User(Gpg::TYPE(), str("p1"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The session and the linked player must be in place before the login. The network builds its
    // own user from the table, so p1 is matched by what it holds, not as the same object, and no
    // request to the player service is needed.
    platform->setSession(str("S1"));
    platform->linkUser(p1);
    backend().then("signIn", 0, table({{"id", "p1"}}));
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    gpg->login(heard->observer(), quiet, nullptr);
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(heard->values[0]->getId()), "p1");
    EXPECT_TRUE(gpg->isLoggedIn());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(GpgNetwork, AStoredLoginWhosePlayerSignedOutIsDroppedAtTheFirstCall) {
    make();
    holdSession(*gpg);
    gpg->storeLastUser(me);
    // The player has left without the network being told, so isLoggedIn() still goes by the stored
    // login. The next action finds out from the back-end, and the user and the platform's session
    // go together.
    backend().signedIn = false;
    EXPECT_TRUE(gpg->isLoggedIn()) << "no Google Play Games call yet in this run";
    lang::DPtr<HeardResult> shown(new HeardResult);
    gpg->showAchievements(shown->observer(), quiet, nullptr);
    EXPECT_FALSE(gpg->isLoggedIn());
    EXPECT_EQ(gpg->getUser(), nullptr);
    EXPECT_EQ(platform->getSession(), nullptr);
    // The drop is not final: with the player signed in again, a newly stored user counts as logged
    // in.
    backend().signedIn = true;
    gpg->storeLastUser(me);
    EXPECT_TRUE(gpg->isLoggedIn());
}

TEST_F(GpgNetwork, LogoutSignsOutThenClearsTheLogin) {
    make();
    holdSession(*gpg);
    gpg->storeLastUser(me);
    lang::DPtr<HeardResult> heard(new HeardResult);
    gpg->logout(heard->observer(), quiet, nullptr);
    EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(backend().calls, Strings{"signOut"});
    EXPECT_FALSE(gpg->isLoggedIn());
}

TEST_F(GpgNetwork, FriendsAreRefusedAndTheIdMapsAreTheKindsOwn) {
    // Another kind's map fills the same position, so "A0" below shows that the lookup goes by the
    // network's own kind.
    setting("V3_SN_ACH_MAP_qc", "Q0");
    make();
    holdSession(*gpg);
    EXPECT_FALSE(gpg->isFeatureSupported(sn::ISubNetwork::FEATURE_FRIENDS));
    EXPECT_TRUE(gpg->isFeatureSupported(sn::ISubNetwork::FEATURE_ACHIEVEMENTS));
    EXPECT_TRUE(gpg->isScoresEmbedded());
    EXPECT_TRUE(gpg->isAchievementsEmbedded());
    EXPECT_EQ(utf8(gpg->getAchievementId(str("0"))), "A0");
    EXPECT_EQ(gpg->getAchievementId(str("2")), nullptr);
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    gpg->getFriendList(sn::ISubNetwork::FriendListFilter(0), heard->observer(), quiet, nullptr);
    // The refusal is reported to the observer even with a session held, and the back-end is not
    // asked.
    EXPECT_EQ(heard->codes, std::vector<int32_t>{1002});
    EXPECT_TRUE(backend().calls.empty());
}

TEST_F(GpgNetwork, ProgressMergesTakeTheHigherPercentOnBothSides) {
    make();
    holdSession(*gpg);
    // Remote: A0 incremental 70, A1 a standard one still locked, A3 unlocked; 2 has no id and
    // 5 no remote entry.
    const auto remote = [] {
        return table({{"A0", "{type=incremental;percent=70}"}, {"A1", "{type=standard;state=hidden}"},
                      {"A3", "{state=unlocked}"}});
    };
    // `sent` lists what must go out after the load. With 30 against 70 the local value rises to 70
    // and nothing is sent; with 80 against 70 the local value stays and 80 is sent. A locked
    // standard achievement counts as 0 and an unlocked one as 100.
    struct Row {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> local;
        std::string merged;
        Strings sent;
    } rows[] = {
        {"30 against 70", {{0, 30}}, "70", {}},
        {"80 against 70", {{0, 80}}, "80", {"percent A0 80"}},
        {"100 against a locked standard one", {{1, 100}}, "100", {"percent A1 100"}},
        {"120 is held to 100", {{0, 120}}, "100", {"percent A0 100"}},
        {"0 against an unlocked one", {{3, 0}}, "100", {}},
        {"no id, no remote entry", {{2, 40}, {5, 40}}, "40 40", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // One network serves the whole table, so the log is emptied before each row.
        backend().calls.clear();
        backend().then("load", 0, remote());
        const sn::AchievementArrayPtr list = achievements(r.local);
        lang::DPtr<Heard<sn::AchievementArrayPtr>> heard(new Heard<sn::AchievementArrayPtr>);
        gpg->syncAchievementsProgress(list, heard->observer(), quiet, nullptr);
        ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
        EXPECT_EQ(heard->values[0], list) << "the same array, merged in place";
        EXPECT_EQ(percents(list), r.merged);
        // Skips the leading "load". The ASSERT above has already stopped a run without an answer,
        // where begin() + 1 could pass the end.
        Strings sent(backend().calls.begin() + 1, backend().calls.end());
        EXPECT_EQ(sent, r.sent);
    }
    EXPECT_TRUE(service.requests().empty()) << "every action took the held session";
}

TEST_F(GpgNetwork, FlagMergesAndLoadsThatFail) {
    make();
    holdSession(*gpg);
    lang::DboolArrayPtr flags(new lang::DboolArray(2));
    // Flag 0 is set here but merely revealed remotely, so 100 is sent for A0; flag 1 is unlocked
    // remotely, so it is raised here and nothing is sent for A1.
    flags[0] = true;
    backend().then("load", 0, table({{"A0", "{state=revealed}"}, {"A1", "{state=unlocked}"}}));
    lang::DPtr<Heard<lang::DboolArrayPtr>> heard(new Heard<lang::DboolArrayPtr>);
    gpg->syncAchievements(flags, heard->observer(), quiet, nullptr);
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_TRUE(flags[0] && flags[1]);
    EXPECT_EQ(backend().calls, (Strings{"load", "percent A0 100"}));

    // No data: -2 with the array as it came; no array: 1003 without a load.
    backend().calls.clear();
    backend().then("load", 4);
    const sn::AchievementArrayPtr list = achievements({{0, 30}});
    lang::DPtr<Heard<sn::AchievementArrayPtr>> progress(new Heard<sn::AchievementArrayPtr>);
    gpg->syncAchievementsProgress(list, progress->observer(), quiet, nullptr);
    // Its 1003 comes second in the list of codes, and the single "load" in the log belongs to the
    // call before it.
    gpg->syncAchievementsProgress(nullptr, progress->observer(), quiet, nullptr);
    EXPECT_EQ(progress->codes, (std::vector<int32_t>{-2, 1003}));
    EXPECT_EQ(progress->values[0], list);
    EXPECT_EQ(percents(list), "30");
    EXPECT_EQ(backend().calls, Strings{"load"});
}

TEST_F(GpgNetwork, TheSyncActionsWaitForEachOther) {
    make();
    holdSession(*gpg);
    lang::DPtr<Heard<sn::AchievementArrayPtr>> progress(new Heard<sn::AchievementArrayPtr>);
    lang::DPtr<HeardResult> shown(new HeardResult);
    // No "load" report is scripted, so the fake keeps the delegate and the action stays open,
    // which holds back the view asked for next.
    gpg->syncAchievementsProgress(achievements({{0, 80}}), progress->observer(), quiet, nullptr);
    gpg->showAchievements(shown->observer(), quiet, nullptr);
    EXPECT_EQ(backend().calls, Strings{"load"});
    EXPECT_TRUE(shown->codes.empty());
    // Answering runs the rest inside this call: 80 beats the remote 10 and is sent, the first
    // action ends, then the waiting view is shown.
    backend().answer("load", 0, table({{"A0", "{type=incremental;percent=10}"}}));
    EXPECT_EQ(backend().calls, (Strings{"load", "percent A0 80", "showAchievements"}));
    EXPECT_EQ(progress->codes, std::vector<int32_t>{0});
    EXPECT_EQ(shown->codes, std::vector<int32_t>{0}) << "the view's own answer is not looked at";
}

TEST_F(GpgNetwork, ScoresGoToTheirTableWithoutARankAndTablesShowOnThePlatform) {
    make();
    holdSession(*gpg);
    lang::DPtr<Heard<sn::RankBundlePtr>> ranks(new Heard<sn::RankBundlePtr>);
    gpg->submitScores(0, str("me"), 500, ranks->observer(), quiet, nullptr);
    // Table 2 is beyond the score map, so its number goes out as the id: "score 2 7", where table
    // 0 became T0.
    gpg->submitScores(2, nullptr, 7, ranks->observer(), quiet, nullptr);
    EXPECT_EQ(ranks->codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(ranks->values, (std::vector<sn::RankBundlePtr>{nullptr, nullptr}));
    lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> rows(new Heard<sn::ScoreTableRecordArrayPtr>);
    // Success comes with null rows, since the platform's own view shows the table; a caller must
    // not take code 0 as a promise of records.
    gpg->getScores(0, 1, 10, 2, 2, rows->observer(), quiet, nullptr);
    EXPECT_EQ(rows->codes, std::vector<int32_t>{0});
    EXPECT_EQ(rows->values[0], nullptr);
    EXPECT_EQ(backend().calls, (Strings{"score T0 500", "score 2 7", "showLeaderboards"}));
}

TEST_F(GpgNetwork, RemoteAchievementsFromTheBackEndsTable) {
    // An incremental entry gives its percent, held to 100 (250 becomes 100) and 0 when it is not a
    // number. Other entries give 100 when unlocked, else 0, and a value that is not a table is
    // left out.
    const qmt::util::DHashtablePtr out = Gpg::hashtable_2_achievements(
        table({{"i40", "{type=incremental;percent=40}"}, {"i250", "{type=incremental;percent=250}"},
               {"iX", "{type=incremental;percent=x}"}, {"s1", "{type=standard;state=unlocked}"},
               {"s0", "{state=revealed}"}, {"text", "not a table"}}));
    // An ordered map, so that the comparison does not depend on the order of the hashtable.
    std::map<std::string, int32_t> percent;
    for (int i = 0; i < out->size(); ++i)
        percent[utf8(out->keyAt(i)->toString())] = static_cast<sn::Achievement*>(out->valueAt(i))->percent;
    EXPECT_EQ(percent, (std::map<std::string, int32_t>{{"i40", 40}, {"i250", 100}, {"iX", 0}, {"s1", 100}, {"s0", 0}}));
    EXPECT_EQ(Gpg::hashtable_2_achievements(nullptr)->size(), 0);
}

// The product's back-end over the fake extension table: the sign-in event, the achievement
// text and the percent command.
TEST_F(GpgNetwork, OverTheExtensionTable) {
    const lang::DPtr<Gpg> n(new Gpg);
    bind(*n);
    const sn::IUserPtr p1(new sn::User(Gpg::TYPE(), str("p1"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    platform->setSession(str("S1"));
    platform->linkUser(p1);
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    n->login(heard->observer(), quiet, nullptr);
    // The SignOut is there because this store has no last installation id. The login stays open
    // until the event below.
    EXPECT_EQ(extensions->calls, (Strings{"Register(0)", "SignOut", "SignIn"}));
    extensions->signInEvent(1);
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_EQ(utf8(n->getUser()->getId()), "p1");

    // Drops the sign-in calls so that the last check sees the sync alone.
    extensions->calls.clear();
    extensions->achievements = R"([{"id":"A0","type":"incremental","percent":20}])";
    lang::DPtr<Heard<sn::AchievementArrayPtr>> progress(new Heard<sn::AchievementArrayPtr>);
    n->syncAchievementsProgress(achievements({{0, 60}}), progress->observer(), quiet, nullptr);
    // Lets the fake deliver the loaded text; the merge then finds 60 above the remote 20 and sends
    // it.
    extensions->pump();
    EXPECT_EQ(progress->codes, std::vector<int32_t>{0});
    EXPECT_EQ(extensions->calls, (Strings{"LoadAchievements", "SetPercent(A0,60)"}));
}

}  // namespace gpg_network
}  // namespace sntest
