// The player-service base network over the fake player service: its feature answers and page
// addresses, the login chain through a network whose own login the test scripts, the
// authorization sequence and the operations that chain several requests.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/quillcrest/authorization_sequence.h"
#include "sdk/quillcrest/composite_actions.h"
#include "sdk/quillcrest/profile_platform.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"

namespace sntest {
namespace base_network {

namespace qc = bk::quillcrest;
using qmt::test::ReplyBuilder;

// Its own login answers with `loginUser` and `loginCode`, counting the calls.
class ScriptedQcNetwork final : public qc::QuillcrestBasedSubNetwork {
public:
    // The default kind has the id "tn". That id shows up wherever a test checks text built from
    // the kind: the login events end in ",tn", and the mapping replies name their accounts as
    // "tn,b,42".
    explicit ScriptedQcNetwork(const sn::ISubNetworkTypePtr& kind = sn::ISubNetworkTypePtr(new TestKind(u"tn", u"TestNet")))
        : QuillcrestBasedSubNetwork(kind) {}
    QMT_CLASS_NAME(ScriptedQcNetwork)
    bool feature(int32_t f) { return isFeatureAvailable(f); }
    DStringPtr progressKey() { return getProgressKey(); }
    // The answer is given inside the call, before onLogin returns, so a test sets loginUser and
    // loginCode before it calls login(). The user and the code are independent: a null user can
    // come with code 0, and a good user with a failure code.
    void onLogin(const sn::ObserverOf<sn::IUserPtr>& done) override {
        ++logins;
        done.invoke(loginUser, sn::ResultStatePtr(new sn::ResultState(loginCode, nullptr)), nullptr,
                    sn::ISubNetworkPtr(this));
    }
    // Null until a test sets it. A null user with code 0 is an expected case too, and login() then
    // reports -2.
    sn::IUserPtr loginUser;
    int32_t loginCode = 0;
    int logins = 0;
};
using ScriptedQcNetworkPtr = lang::DPtr<ScriptedQcNetwork>;

// The analytics events of the fixture's recording agent.
std::vector<std::string>& g_events = g_analyticsEvents;

// A global, because the installer takes a plain function pointer, which cannot carry a test object
// with it. SetUp puts it back to 0, and so does each row of the install time test.
int64_t g_installTime = 0;
void keepInstallTime(int64_t t) { g_installTime = t; }
// The profile's installer of the first-install listener, as the SDK wires it.
void installTimeHook(void (*hook)(int64_t)) { qc::ProfilePlatform().setInstallTimeHook(hook); }

// A test using this fixture first writes its settings, then calls make(), then queues the
// service's replies in the order in which the requests will go out, and at last calls the network
// and waits for the observer.
class QcNetwork : public PlayerServiceTest {
protected:
    // The base runs first because service.url() is used right after it. The CRC tables are set up
    // before a test can make a network, and they stay until TearDown has dropped it.
    void SetUp() override {
        PlayerServiceTest::SetUp();
        bk::CRC32::initTables();
        setting("BK-url_ugc", service.url().c_str());
        g_installTime = 0;
        recordAnalytics();
    }
    // Roughly SetUp backwards. The install time hook outlives a single test, so it is removed here
    // even if a test stopped halfway at a failed assertion. The network goes before the platform
    // it is attached to, and the CRC tables are released after both.
    void TearDown() override {
        stopAnalytics();
        installTimeHook(nullptr);
        qcnet = nullptr;
        qcPlatform = nullptr;
        bk::CRC32::releaseTables();
        PlayerServiceTest::TearDown();
    }
    // Made after the test's settings, since the constructor and the binding read them.
    ScriptedQcNetwork& make(const sn::ISubNetworkTypePtr& kind = nullptr) {
        // A null kind means the default "tn" kind. Calling make() again in a test replaces the
        // fixture's network, so a reference returned by an earlier call must not be used
        // afterwards.
        qcnet = kind ? new ScriptedQcNetwork(kind) : new ScriptedQcNetwork;
        // Each make() builds a new platform on an empty properties table. A test that needs a
        // session or a linked user must therefore set them again after every make().
        qcPlatform = new qc::QuillcrestPlatform(sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(nullptr)));
        // The network is handed just a weak pointer. The fixture's qcPlatform is the reference
        // that keeps the platform alive while requests are running.
        qcnet->attachPlatform(qcPlatform->weakPointer());
        return *qcnet;
    }
    // Only a positive qcId is set on the user. With the default of -1 the setter is not called,
    // and getQcUserId() then answers -1, which stands for "player id not known".
    sn::IUserPtr user(const char* id, int32_t qcId = -1) {
        sn::IUserPtr u(new sn::User(qcnet->getType(), str(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        if (qcId > 0) u->setQcUserId(qcId);
        return u;
    }
    // Builds a reply of text lines: the code, the number of lines, then each line as a string. For
    // example, lines(0, {"a", "b"}) writes 0, 2, "a", "b", and lines(0, {}) writes 0, 0, a success
    // with no lines.
    static ReplyBuilder lines(int32_t code, std::vector<std::string> texts) {
        ReplyBuilder b;
        b.int32(code).int32(int32_t(texts.size()));
        for (const std::string& t : texts) b.utf(t);
        return b;
    }
    // Lists the actions of every request the service has recorded, oldest first. Comparing the
    // whole list checks the order and also that nothing extra was sent.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& r : service.requests()) out.push_back(r.field("action"));
        return out;
    }
    template <class T>
    bool heardOnce(const lang::DPtr<Heard<T>>& h, size_t n = 1) {
        // The count covers all answers this observer has received, not the new ones. A test that
        // reuses one observer passes the running total: 2 for the second call, 3 for the third.
        return until([&] { return h->codes.size() >= n; });
    }

    ScriptedQcNetworkPtr qcnet;
    qc::QuillcrestPlatformPtr qcPlatform;
};

TEST_F(QcNetwork, FeatureAnswersFollowTheirSettings) {
    struct Row {
        const char* key;
        const char* value;
        std::vector<int32_t> on;
    };
    const std::vector<int32_t> always{0, 3, 4, 5, 12};
    // The first row gives the answers without any settings: 1, 2 and 8 are off, as is everything
    // above 12. An address in BK-prf turns on 1 and one in BK-d turns on 2, while a blank address
    // counts as none. Each "false" row takes away exactly one number: 6, 7, 9, 10 or 11.
    const Row rows[] = {
        {nullptr, nullptr, {0, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {"BK-prf", "  ", {0, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {"BK-prf", "http://p/[L]", {0, 1, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {"BK-d", "http://d", {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {"BK-ach", "false", {0, 3, 4, 5, 7, 9, 10, 11, 12}},
        {"BK-scr", "false", {0, 3, 4, 5, 6, 9, 10, 11, 12}},
        {"BK-pcode_enter", "false", {0, 3, 4, 5, 6, 7, 10, 11, 12}},
        {"BK-pcode_get", "false", {0, 3, 4, 5, 6, 7, 9, 11, 12}},
        {"BK-bonuses", "false", {0, 3, 4, 5, 6, 7, 9, 10, 12}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key ? row.key : "defaults");
        // Without this the setting of the previous row would still be in force. It also drops the
        // address written by SetUp, which does no harm here since this test waits for no request.
        bk::Strings::settings->clear();
        if (row.key) setting(row.key, row.value);
        ScriptedQcNetwork& n = make();
        std::vector<int32_t> on;
        // Runs past 12, the highest number that is on, so that 13 to 15 are checked to be off as
        // well.
        for (int32_t f = 0; f <= 15; ++f)
            if (n.feature(f)) on.push_back(f);
        EXPECT_EQ(on, row.on);
    }
}

TEST_F(QcNetwork, PageTemplatesAndTheScorePageAddress) {
    setting("BK-url_scr", "T");
    // The table id holds a blank on purpose: it tells apart the places that use the raw id from
    // the address, where it must be encoded.
    setting("V3_SN_SCR_MAP_qc", "a b");
    ScriptedQcNetwork& n = make();
    // With no user and no session yet, the marks are replaced by nothing rather than left standing
    // in the address.
    EXPECT_EQ(utf8(n.fillPageTemplate(str("p?u=[L]&s=[S]"))), "p?u=&s=");
    EXPECT_EQ(n.fillPageTemplate(nullptr), nullptr);
    qcPlatform->setSession(str("S 1"));
    n.setUser(user("u1"));
    n.getUser()->setName(str("Ann B"));
    n.getUser()->setPassword(str("secret 1"));
    // The password never goes into an address.
    EXPECT_EQ(utf8(n.fillPageTemplate(str("x[L]/[P]/[S]"))), "x" + utf8(bk::Utils::urlEncode(str("Ann B"))) + "//" +
                                                                 utf8(bk::Utils::urlEncode(str("S 1"))));

    bk::BKLib::gameId = 777;
    // "T" has no question mark, so the parameters are joined with one. The numbers 0, 10, 2, 2
    // become the top offset, top count, above count and below count. No record id has been stored
    // for table 3, so record_id is 0.
    EXPECT_EQ(utf8(n.scorePageUrl(str("3"), 0, 10, 2, 2)),
              "T?game_id=777&top_offset=0&top_count=10&above_count=2&below_count=2&record_id=0&table=3&type=global");
    // The record id is found under the key the score actions store it by, even with a blank.
    n.getProperties()->setInt(str("_9fRRt009_a b"), 5);
    EXPECT_EQ(utf8(n.getScoreTableKey(0)), "a b");
    // The map has a single entry, so table 4 is not covered and its own number serves as the key.
    EXPECT_EQ(utf8(n.getScoreTableKey(4)), "4");
    const std::string url = utf8(n.scorePageUrl(n.getScoreTableKey(0), 1, 2, 3, 4));
    EXPECT_NE(url.find("&record_id=5&table=" + utf8(bk::Utils::urlEncode(str("a b"))) + "&type"), std::string::npos)
        << url;
}

TEST_F(QcNetwork, TheScorePageGetsAnAmpersandAfterAQuestionMark) {
    setting("BK-url_scr", "http://s/t?x=1");
    setting("BK-mode", "2");
    ScriptedQcNetwork& n = make();
    EXPECT_TRUE(n.isScoresEmbedded());
    // Searching backwards from position 0 can match just at the start, so this is a "starts with"
    // test. The address already has "?x=1", so game_id must follow an ampersand.
    EXPECT_EQ(utf8(n.scorePageUrl(str("3"), 0, 1, 0, 0)).rfind("http://s/t?x=1&game_id=", 0), 0u);
}

TEST_F(QcNetwork, ModeOneAsksForTheTableAndAnyOtherModeOpensTheScorePage) {
    setting("BK-url_scr", "http://s/t");
    setting("V3_SN_SCR_MAP_qc", "t0");
    const struct Row {
        // A null mode stands for a missing setting, which behaves like "1". The service is asked
        // in those two cases, and "2" and "0" open the page.
        const char* mode;
        bool page;
    } rows[] = {{nullptr, false}, {"1", false}, {"2", true}, {"0", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode ? row.mode : "absent");
        if (row.mode)
            setting("BK-mode", row.mode);
        else
            bk::Strings::settings->remove(lang::DObjectPtr(str("BK-mode")));
        ScriptedQcNetwork& n = make();
        const sn::IUserPtr me = user("me", 9);
        n.setUser(me);
        qcPlatform->setSession(str("S1"));
        // With a session and a linked user, getScores needs no login first. That keeps the request
        // count of a row at exactly one or zero.
        qcPlatform->linkUser(me);
        EXPECT_EQ(n.isScoresEmbedded(), row.page);
        // The fake service keeps the requests of all rows, so each row compares with the count it
        // started from.
        const size_t before = service.requests().size();
        // A reply is queued just for the rows that send a request, because an unused one would be
        // left for the next row. The code 7 differs from success, which shows that the service's
        // own code is passed on.
        if (!row.page) service.then(ReplyBuilder().int32(7));
        lang::DPtr<Heard<sn::ScoreTableRecordArrayPtr>> heard(new Heard<sn::ScoreTableRecordArrayPtr>);
        n.getScores(0, 0, 10, 2, 2, heard->observer(), quiet, nullptr);
        ASSERT_TRUE(heardOnce(heard));
        // The page delivers no records, with success; the table is the service's answer.
        EXPECT_EQ(heard->codes[0], row.page ? 0 : 7);
        EXPECT_FALSE(heard->values[0]);
        EXPECT_EQ(service.requests().size() - before, row.page ? 0u : 1u);
        if (!row.page) {
            EXPECT_EQ(service.requests().back().field("action"), "get_scores");
        }
    }
}

TEST_F(QcNetwork, TheDiscussionPageIsCountedWhenOpened) {
    setting("BK-d", "http://d/[S]");
    ScriptedQcNetwork& n = make();
    lang::DPtr<HeardResult> done(new HeardResult);
    n.showDiscussion(done->observer(), quiet, nullptr);
    ASSERT_TRUE(until([&] { return done->codes.size() >= 1; }));
    EXPECT_EQ(done->codes, std::vector<int32_t>{0});
    // Nothing follows the colon: the event carries no details. The page itself sends no request to
    // the player service.
    EXPECT_EQ(g_events, std::vector<std::string>{"discussion:"});
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(QcNetwork, AchievementFlagsGoToTheirMappedIdsUpTo333) {
    // Flag 0 maps to id 5, flag 1 has an empty entry, and flag 2 maps to 400, which lies past the
    // last id, 333. Both 0 and 2 are set below, so 5 is the one id expected in the 334 results.
    setting("V3_SN_ACH_MAP_qc", "5,,400");
    ScriptedQcNetwork& n = make();
    lang::DboolArrayPtr flags(new lang::DboolArray(3));
    flags[0] = true;
    flags[2] = true;
    const lang::DboolArrayPtr out = n.toServiceAchievementIds(flags);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->length(), 334);
    for (int i = 0; i < out->length(); ++i) EXPECT_EQ(bool(out[i]), i == 5) << i;
}

TEST_F(QcNetwork, ProgressKeyWithThePlatformNumber) {
    setting("lib.progress_slot_key_add_platform", "true");
    EXPECT_EQ(utf8(make().progressKey()),
              "__data" + std::to_string(lang::DSystem::getPlatformType()));
}

TEST_F(QcNetwork, UnservedHooksAnswerAtOnce) {
    ScriptedQcNetwork& n = make();
    lang::DPtr<HeardResult> done(new HeardResult);
    lang::DPtr<Heard<lang::DbyteArrayPtr>> content(new Heard<lang::DbyteArrayPtr>);
    n.showAchievements(done->observer(), quiet, nullptr);
    n.publish(nullptr, done->observer(), quiet, nullptr);
    n.showUserProfileInfo(done->observer(), quiet, nullptr);
    n.downloadContent(1, content->observer(), quiet, nullptr);
    // The three status hooks share one observer and the content hook has its own, so both counts
    // must be reached before the codes are compared.
    ASSERT_TRUE(until([&] { return done->codes.size() >= 3 && content->codes.size() >= 1; }));
    EXPECT_EQ(done->codes, (std::vector<int32_t>{1002, 1002, 1002}));
    EXPECT_EQ(content->codes, std::vector<int32_t>{1});
}

TEST_F(QcNetwork, AFirstLoginRunsTheWholeSequenceAndASecondIsAnsweredAtOnce) {
    ScriptedQcNetwork& n = make();
    n.loginUser = user("fb-1");
    service.then(ReplyBuilder().int32(0).tail("sess:S9;user_id:77"));
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    // The two calls follow each other without a wait between them. Both observers must be
    // answered, yet the network's own login runs once and a single auth_sn is sent, which is why
    // one queued reply is enough.
    n.login(heard->observer(), quiet, nullptr);
    n.login(heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard, 2));
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(n.logins, 1);
    EXPECT_EQ(actions(), std::vector<std::string>{"auth_sn"});
    EXPECT_NE(service.requests()[0].body.find("no-mail"), std::string::npos);
    ASSERT_NE(heard->values[1], nullptr);
    EXPECT_EQ(utf8(heard->values[1]->getId()), "fb-1");
    EXPECT_EQ(heard->values[1]->getQcUserId(), 77);
    EXPECT_EQ(utf8(qcPlatform->getSession()), "S9");
    ASSERT_NE(qcPlatform->getActiveUser(), nullptr);
    EXPECT_EQ(utf8(qcPlatform->getActiveUser()->getId()), "fb-1");
    EXPECT_EQ(g_events, std::vector<std::string>{"login:fb-1,manual,tn"});
}

TEST_F(QcNetwork, AFailingLoginLeavesNoUserAndNoSession) {
    struct Row {
        const char* id;
        int32_t loginCode;
        int32_t code;
    };
    // The rows fail at different points. An id of spaces passes the network's own login and is
    // refused with 1003, a login code of 3 is handed on unchanged, and success without a user
    // becomes -2.
    for (const Row& row : {Row{"   ", 0, 1003}, Row{"u", 3, 3}, Row{nullptr, 0, -2}}) {
        SCOPED_TRACE(row.code);
        ScriptedQcNetwork& n = make();
        n.loginUser = row.id ? user(row.id) : sn::IUserPtr();
        n.loginCode = row.loginCode;
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        n.login(heard->observer(), quiet, nullptr);
        ASSERT_TRUE(heardOnce(heard));
        EXPECT_EQ(heard->codes[0], row.code);
        EXPECT_EQ(heard->values[0], nullptr);
        EXPECT_EQ(qcPlatform->getSession(), nullptr);
    }
    // Only the blank id reached the sequence, which logged its failure.
    ASSERT_EQ(g_events.size(), 1u);
    // A comma, the code, a comma and the kind's id.
    EXPECT_EQ(g_events[0], "login_failed:,1003,tn");
}

TEST_F(QcNetwork, AServiceLoginFailureClearsTheNetworksLoginState) {
    ScriptedQcNetwork& n = make();
    n.loginUser = user("fb-1");
    // A marker left in the session properties. After the failure it must be gone, which shows that
    // the properties are cleared along with the user.
    n.getSessionProperties()->setString(str("stale"), str("1"));
    service.then(ReplyBuilder().int32(2));
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    n.login(heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    EXPECT_EQ(heard->codes[0], 2);
    EXPECT_EQ(n.getUser(), nullptr);
    EXPECT_EQ(n.getSessionProperties()->getString(str("stale")), nullptr);
}

TEST_F(QcNetwork, TheInstallTimeIsReadOnlyWithAHookAndWithoutASession) {
    struct Row {
        std::string value;
        int64_t heard;
    };
    // The stored value is text. "1700000000" reaches the hook as a number, while "0", "-4" and
    // "soon" leave g_installTime at the 0 it was set to before the login.
    for (const Row& row : {Row{"1700000000", 1700000000}, Row{"0", 0}, Row{"-4", 0}, Row{"soon", 0}}) {
        SCOPED_TRACE(row.value);
        g_installTime = 0;
        installTimeHook(&keepInstallTime);
        ScriptedQcNetwork& n = make();
        n.loginUser = user("fb-1");
        const size_t before = service.requests().size();
        service.then(ReplyBuilder().int32(0).tail("sess:S9;user_id:77"));
        // The second reply answers the get_ad request that follows the login. It holds the code,
        // the key, the length of the value and then its bytes, so the length must match the raw
        // text.
        service.then(ReplyBuilder().int32(0).utf("__first_install_t").int32(int32_t(row.value.size())).raw(row.value));
        lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
        n.login(heard->observer(), quiet, nullptr);
        ASSERT_TRUE(heardOnce(heard));
        EXPECT_EQ(heard->codes[0], 0);
        EXPECT_EQ(g_installTime, row.heard);
        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_EQ(sent.back().field("action"), "get_ad");
        EXPECT_NE(sent.back().body.find("-9999"), std::string::npos);
    }
    // The same login without a hook: no get_ad follows, so one request is sent instead of two.
    installTimeHook(nullptr);
    ScriptedQcNetwork& n = make();
    n.loginUser = user("fb-2");
    const size_t before = service.requests().size();
    service.then(ReplyBuilder().int32(0).tail("sess:S9;user_id:78"));
    lang::DPtr<Heard<sn::IUserPtr>> heard(new Heard<sn::IUserPtr>);
    n.login(heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    EXPECT_EQ(service.requests().size(), before + 1);
}

TEST_F(QcNetwork, PlayerIdsAreFilledForTheFirstMatchingUserOnly) {
    make();
    // One user with a known player id, the same unknown account twice, and one account that the
    // service answers with 0. The reply line "tn,b,42" gives 42 to the first "b" and leaves the
    // second at -1. The 0 for "c" is not taken as an id, so it stays at -1 too.
    const sn::IUserArrayPtr list = users({user("a", 5), user("b"), user("b"), user("c")});
    service.then(lines(0, {"tn,b,42", "tn,c,0"}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    const lang::DPtr<qc::FillQuillcrestIDs_Action> fill(
        new qc::FillQuillcrestIDs_Action(list, heard->observer(), quiet, nullptr, qcnet));
    ASSERT_TRUE(run(fill, heard));
    EXPECT_EQ(heard->codes[0], 0);
    EXPECT_EQ(sn::IUserPtr(list->elementAt(1))->getQcUserId(), 42);
    EXPECT_EQ(sn::IUserPtr(list->elementAt(2))->getQcUserId(), -1);
    EXPECT_EQ(sn::IUserPtr(list->elementAt(3))->getQcUserId(), -1);

    // All known: nothing is sent.
    const size_t before = service.requests().size();
    const lang::DPtr<qc::FillQuillcrestIDs_Action> again(
        new qc::FillQuillcrestIDs_Action(users({user("a", 5)}), heard->observer(), quiet, nullptr, qcnet));
    ASSERT_TRUE(run(again, heard));
    EXPECT_EQ(heard->codes[1], 0);
    EXPECT_EQ(service.requests().size(), before);
}

// The network holds a session for its current user, so the chained actions log in at once.
class QcChains : public QcNetwork {
protected:
    // The maps are written before make(), since the network reads its settings when it is made.
    // The session and the link come after it, as they belong to the platform that make() creates.
    // A test that calls make() again has to repeat those steps.
    void SetUp() override {
        QcNetwork::SetUp();
        setting("V3_SN_SCR_MAP_qc", "t0,t1");
        setting("V3_SN_ACH_MAP_qc", "0,1");
        make();
        me = user("me", 9);
        qcnet->setUser(me);
        qcPlatform->setSession(str("S1"));
        qcPlatform->linkUser(me);
    }
    sn::IUserPtr me;
};

TEST_F(QcChains, FriendsComeFromTheProfilesFriendsText) {
    // Of the four entries, "x" is not a number and 0 is not a player id, so 12 and 7 remain. That
    // makes three requests: my own profile, then one for each friend in the order of the text,
    // which is also the order of the replies queued here.
    service.then(lines(0, {"name=Me", "friends=12,x,0,7"}));
    service.then(lines(0, {"name=Twelve"}));
    service.then(lines(0, {"name=Seven"}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    qcnet->getFriendList(sn::ISubNetwork::FriendListFilter(0), heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    ASSERT_EQ(heard->codes[0], 0);
    ASSERT_EQ(heard->values[0]->length(), 2);
    EXPECT_EQ(utf8(sn::IUserPtr(heard->values[0]->elementAt(0))->getName()), "Twelve");
    EXPECT_EQ(sn::IUserPtr(heard->values[0]->elementAt(1))->getQcUserId(), 7);
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[1].body.find("12"), std::string::npos);
}

TEST_F(QcChains, ARejectedSessionIsReplacedByANewLoginAndTheRequestRunsAgain) {
    // Code 12 is the service's way of refusing the session. It is not passed to the caller: a
    // login brings S2, and the profile request is sent a second time.
    service.then(ReplyBuilder().int32(12));
    service.then(ReplyBuilder().int32(0).tail("sess:S2;user_id:9"));
    service.then(lines(0, {"name=Me"}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    qcnet->getFriendList(sn::ISubNetwork::FriendListFilter(0), heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    EXPECT_EQ(heard->codes[0], 0);
    ASSERT_NE(heard->values[0], nullptr);
    // The last profile has no friends line. That is a success with an empty list, not a null one.
    EXPECT_EQ(heard->values[0]->length(), 0);
    EXPECT_EQ(actions(), (std::vector<std::string>{"profile", "auth_sn", "profile"}));
    EXPECT_EQ(utf8(qcPlatform->getSession()), "S2");
}

TEST_F(QcChains, UsersScoresPutMeFirstAndClearMissingScores) {
    const sn::IUserPtr a = user("a", 3), b = user("b", 4);
    // An old score that the reply below does not mention, to show that it is removed and not kept.
    b->setScore(1, str("old"));
    // 99 is nobody asked for.
    service.then(ReplyBuilder().int32(0).int32(3).utf("9,100").utf("99,1").utf("3,50"));
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    // The flag asks for me as well. The reply has lines of player id and score: 9 is me with 100,
    // 3 is "a" with 50, and 4, which is "b", has none. So the result holds me and "a", and "b" is
    // left out with its score cleared.
    qcnet->getScores(1, users({a, b}), true, heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    ASSERT_EQ(heard->codes[0], 0);
    ASSERT_EQ(heard->values[0]->length(), 2);
    EXPECT_EQ(utf8(sn::IUserPtr(heard->values[0]->elementAt(0))->getId()), "me");
    EXPECT_EQ(utf8(a->getScore(1)), "50");
    EXPECT_EQ(b->getScore(1), nullptr);
    EXPECT_NE(service.requests().back().body.find("t1"), std::string::npos);

    // Me already listed: the list is asked as it is.
    service.then(ReplyBuilder().int32(0).int32(0));
    qcnet->getScores(1, users({a, me}), true, heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard, 2));
    EXPECT_EQ(heard->codes[1], 0);
    EXPECT_EQ(heard->values[1]->length(), 0);
    // My score of 100 from the first call is cleared as well, because this reply has no line for
    // me.
    EXPECT_EQ(me->getScore(1), nullptr);

    // Without users and without me: 1003.
    qcnet->getScores(1, sn::IUserArrayPtr(), false, heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard, 3));
    EXPECT_EQ(heard->codes[2], 1003);
}

TEST_F(QcChains, AMessageGoesToTheRecipientsThatHaveAPlayerId) {
    const sn::IUserArrayPtr to = users({user("a", 3), user("b"), user("c", 5)});
    // The first reply answers the request for the missing player id of "b" and knows no match. "b"
    // is then dropped, and the message goes to the remaining two, 3 and 5.
    service.then(lines(0, {}));
    service.then(ReplyBuilder().int32(0));
    lang::DPtr<Heard<sn::IUserArrayPtr>> heard(new Heard<sn::IUserArrayPtr>);
    qcnet->sendSystemMessage(sn::MessagePtr(new sn::Message(to, str("hi"))), heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    ASSERT_EQ(heard->codes[0], 0);
    ASSERT_EQ(heard->values[0]->length(), 2);
    EXPECT_EQ(actions(), (std::vector<std::string>{"sn_get_mapping", "message"}));
}

TEST_F(QcChains, ProgressOf99IsNotSentAndFlaggedMappedIdsComeBackCompleted) {
    // Removes the maps written by SetUp along with everything else, so the service addresses have
    // to be written again. The new map takes effect through the make() below, which in turn needs
    // the user, session and link set once more.
    bk::Strings::settings->clear();
    setting("BK-url_users", service.url().c_str());
    setting("QC_SIGN_SERVICE", "c");
    setting("BK-url_ugc", service.url().c_str());
    setting("V3_SN_ACH_MAP_qc", "2,0,1");
    make();
    qcnet->setUser(me);
    qcPlatform->setSession(str("S1"));
    qcPlatform->linkUser(me);
    sn::AchievementArrayPtr list(new lang::DArrayOf<sn::Achievement>(3));
    list->setElementAt(0, new sn::Achievement(0, 100));
    list->setElementAt(1, new sn::Achievement(1, 99));
    list->setElementAt(2, new sn::Achievement(2, 0));
    // The service flags mapped id 1, which is achievement 2.
    service.then(ReplyBuilder().int32(0).int32(3).raw(std::string("\0\1\0", 3)));
    lang::DPtr<Heard<sn::AchievementArrayPtr>> heard(new Heard<sn::AchievementArrayPtr>);
    qcnet->syncAchievementsProgress(list, heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    EXPECT_EQ(heard->codes[0], 0);
    // Sent by mapped id: achievement 0 at 2; achievement 1, at 99, leaves 0 unset.
    EXPECT_EQ(service.requests().back().field("achievements"), "AAAB");
    // Achievement 0 was complete locally and stays so, although the reply does not flag its mapped
    // id 2. Achievement 1 has neither full progress nor a flag. Achievement 2 had no progress and
    // is completed by the service's flag alone.
    EXPECT_TRUE(list->elementAt(0)->isUnlocked());
    EXPECT_FALSE(list->elementAt(1)->isUnlocked());
    EXPECT_TRUE(list->elementAt(2)->isUnlocked());
}

TEST_F(QcChains, EachHookReachesItsRequest) {
    using Call = std::function<void(sn::AbstractSubNetwork&)>;
    // Each call passes an empty observer, so the request itself is the thing to wait for. Three
    // different calls share the "promo" action, and this table checks the action name, not the
    // rest of the request.
    const struct Row {
        const char* action;
        Call call;
    } rows[] = {
        {"submit_ad", [](sn::AbstractSubNetwork& n) { n.submitData(nullptr, 2, {}, sn::ActionParams(false, false), nullptr); }},
        {"get_ad", [](sn::AbstractSubNetwork& n) { n.getData(nullptr, 2, nullptr, {}, sn::ActionParams(false, false), nullptr); }},
        {"achievements", [](sn::AbstractSubNetwork& n) { n.syncAchievements(nullptr, {}, sn::ActionParams(false, false), nullptr); }},
        {"submit_scores", [](sn::AbstractSubNetwork& n) { n.submitScores(1, str("me"), 5, {}, sn::ActionParams(false, false), nullptr); }},
        {"get_scores", [](sn::AbstractSubNetwork& n) { n.getScores(1, 0, 10, 2, 2, {}, sn::ActionParams(false, false), nullptr); }},
        {"get_user_id", [](sn::AbstractSubNetwork& n) { n.refresh({}, sn::ActionParams(false, false), nullptr); }},
        {"server_time", [](sn::AbstractSubNetwork& n) { n.getServerTime({}, sn::ActionParams(false, false), nullptr); }},
        {"promo", [](sn::AbstractSubNetwork& n) { n.activatePromocode(str("C1"), {}, sn::ActionParams(false, false), nullptr); }},
        {"promo", [](sn::AbstractSubNetwork& n) { n.checkOwnPromocode(str("C1"), {}, sn::ActionParams(false, false), nullptr); }},
        {"promo", [](sn::AbstractSubNetwork& n) { n.getOwnPromocode({}, sn::ActionParams(false, false), nullptr); }},
        {"bonuses", [](sn::AbstractSubNetwork& n) { n.getBonuses(3, {}, sn::ActionParams(false, false), nullptr); }},
        {"message", [](sn::AbstractSubNetwork& n) { n.getSystemMessages({}, sn::ActionParams(false, false), nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        const size_t before = service.requests().size();
        row.call(*qcnet);
        ASSERT_TRUE(until([&] { return service.requests().size() > before; }));
        EXPECT_EQ(service.requests().back().field("action"), row.action);
    }
}

TEST_F(QcChains, ADataSlotOfAnotherUserAsksForItsPlayerIdFirst) {
    // "friend" is created without a player id. The mapping reply gives 44, and the get_ad request
    // must then carry that number.
    service.then(lines(0, {"tn,friend,44"}));
    service.then(ReplyBuilder().int32(0).utf("k").int32(1).raw("v"));
    lang::DStringArrayPtr keys(new lang::DStringArray(1));
    keys->setElementAt(0, str("k").raw());
    lang::DPtr<Heard<qmt::util::DHashtablePtr>> heard(new Heard<qmt::util::DHashtablePtr>);
    qcnet->getData(keys, 2, user("friend"), heard->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnce(heard));
    EXPECT_EQ(heard->codes[0], 0);
    EXPECT_EQ(actions(), (std::vector<std::string>{"sn_get_mapping", "get_ad"}));
    EXPECT_NE(service.requests().back().body.find("44"), std::string::npos);
}

// The sequence started alone, as the platform's authorize starts it.
class Sequence : public QcNetwork {
protected:
    // Returns the code and the session text. The code -100 means that the sequence did not finish,
    // and "<null>" keeps a missing session apart from an empty one.
    std::pair<int32_t, std::string> runSequence(const sn::IUserPtr& u) {
        lang::DPtr<Heard<DStringPtr>> heard(new Heard<DStringPtr>);
        const lang::DPtr<qc::QuillcrestAuthorizationSequenceAction> sequence(
            new qc::QuillcrestAuthorizationSequenceAction(u, heard->observer(), quiet, nullptr, sn::ISubNetworkPtr(qcnet)));
        if (!run(sequence, heard)) return {-100, ""};
        return {heard->codes[0], heard->values[0] ? utf8(heard->values[0]) : "<null>"};
    }
};

TEST_F(Sequence, TheAccountNetworkTakesTheSessionItsLoginLeft) {
    // The account network's kind is supported with a GUI and its switch.
    bk::BKLib::wapEnabled = true;
    installGui();
    setting("V3_SN_SPRT_qc", "1");
    make(qc::Quillcrest::TYPE());
    // The switch is static and shared with other tests. It is needed just while the network is
    // made, so it is turned off right after.
    bk::BKLib::wapEnabled = false;
    // The session properties are still empty, so there is no session to take and the sequence ends
    // with -2. Once "sess" and "user_id" are filled in, the same call succeeds without asking the
    // service.
    EXPECT_EQ(runSequence(user("acc")), (std::pair<int32_t, std::string>{-2, "<null>"}));
    qcnet->getSessionProperties()->setString(str("sess"), str("S5"));
    qcnet->getSessionProperties()->setString(str("user_id"), str("12"));
    const sn::IUserPtr u = user("acc");
    u->setName(str("Ann"));
    EXPECT_EQ(runSequence(u), (std::pair<int32_t, std::string>{0, "S5"}));
    EXPECT_EQ(u->getQcUserId(), 12);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_TRUE(qcPlatform->isLinked(u));
    // Linked, with a session: at once.
    EXPECT_EQ(runSequence(u), (std::pair<int32_t, std::string>{0, "S5"}));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(Sequence, ASocialProfileIsPushedAfterTheServiceLogin) {
    make();
    const sn::IUserPtr u = user("fb-9");
    // The users of the login tests above have no name and cause no profile request. This one has a
    // name, and a profile request follows the auth_sn.
    u->setName(str("Bo"));
    service.then(ReplyBuilder().int32(0).tail("sess:S7;user_id:70"));
    service.then(ReplyBuilder().int32(0));
    EXPECT_EQ(runSequence(u), (std::pair<int32_t, std::string>{0, "S7"}));
    EXPECT_EQ(actions(), (std::vector<std::string>{"auth_sn", "profile"}));
    // A failing push fails the whole sequence and clears the session.
    make();
    service.then(ReplyBuilder().int32(0).tail("sess:S8;user_id:71"));
    service.then(ReplyBuilder().int32(5));
    EXPECT_EQ(runSequence(u).first, 5);
    EXPECT_EQ(qcPlatform->getSession(), nullptr);
    EXPECT_EQ(qcnet->getUser(), nullptr);
}

TEST_F(Sequence, ASessionForAnUnlinkedUserLinksItToTheAccount) {
    make();
    qcPlatform->setSession(str("S3"));
    // The reply brings a player id but no session, and S3 remains in use. The request is a profile
    // one, not auth_sn, because a session already exists and just the link is missing.
    service.then(ReplyBuilder().int32(0).tail("user_id:33"));
    const sn::IUserPtr u = user("gp-3");
    EXPECT_EQ(runSequence(u), (std::pair<int32_t, std::string>{0, "S3"}));
    EXPECT_EQ(u->getQcUserId(), 33);
    ASSERT_NE(qcPlatform->getActiveUser(), nullptr);
    EXPECT_EQ(utf8(qcPlatform->getActiveUser()->getId()), "gp-3");
    EXPECT_EQ(actions(), std::vector<std::string>{"profile"});
    // The link request itself recorded the link: the next sequence sends nothing.
    EXPECT_TRUE(qcPlatform->isLinked(u));
    EXPECT_EQ(runSequence(u), (std::pair<int32_t, std::string>{0, "S3"}));
    EXPECT_EQ(actions(), std::vector<std::string>{"profile"});
}

}  // namespace base_network
}  // namespace sntest
