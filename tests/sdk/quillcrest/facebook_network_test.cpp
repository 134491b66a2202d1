// The Facebook network over a fake back-end that answers each call from a script (or keeps
// it for the test), with the fake player service for the player ids and the player-service
// messages; and one login through the real back-end over the fake extension table.
#include <string>
#include <utility>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/facebook/facebook_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"
#include "tests/sdk/quillcrest/network_fixture.h"
#include "tests/sdk/quillcrest/sealed_reply.h"

namespace sntest {
namespace facebook_network {

using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;
using sn::Facebook;
// Named here: other test files of the same unity batch have observers of that name.
using ::sntest::Heard;
using ::sntest::HeardResult;
using Request = FakePlayerService::Request;

// The back-end's calls as the script answers them. Deletions answer 0 unless `deleteStatus`
// names the request.
class FakeFacebook final : public sns::SNFacebook, public ReportScript {
public:
    QMT_CLASS_NAME(FakeFacebook)
    void login(const sns::ResultDelegate& d) override { call("login", d); }
    // Logged without the script, so a test sees whether a login was preceded by a logout.
    int32_t logout() override {
        calls.push_back("logout");
        return 0;
    }
    bool isLoggedIn() override { return true; }
    void publish(const DStringPtr& name, const DStringPtr& caption, const DStringPtr& link,
                 const DStringPtr& description, const DStringPtr& picture, const sns::ResultDelegate& d) override {
        // The arguments are part of the label, and replies are scripted by label, so a call with
        // one wrong argument does not find its reply. Null texts show as "<null>".
        call("publish(" + utf8(name) + "," + utf8(caption) + "," + utf8(link) + "," + utf8(description) + "," +
                 utf8(picture) + ")",
             d);
    }
    void getUserInfo(const DStringPtr& path, const sns::ResultDelegate& d) override { call("user(" + utf8(path) + ")", d); }
    void invite(const DStringPtr& message, const DStringPtr& to, const sns::ResultDelegate& d) override {
        call("invite(" + utf8(message) + "," + utf8(to) + ")", d);
    }
    void showRequestDialog(const DHashtablePtr& params, const sns::ResultDelegate& d) override {
        // The whole table is rendered into the label, which lets a test check each parameter sent
        // to the dialog.
        call("request" + Receiver::render(params.raw()), d);
    }
    void getAppRequests(const sns::ResultDelegate& d) override { call("apprequests", d); }
    void deleteRequest(const DStringPtr& id, const lang::WeakDelegate1<int32_t>& d) override {
        calls.push_back("delete(" + utf8(id) + ")");
        const auto it = deleteStatus.find(utf8(id));
        // Answers before returning. An id that is not in deleteStatus counts as deleted.
        sns::reportStatus(d, it == deleteStatus.end() ? 0 : it->second);
    }
    std::map<std::string, int32_t> deleteStatus;

private:
    void call(const std::string& label, const sns::ResultDelegate& d) {
        // Recorded before the reply, because a reply can set off the next back-end call at once
        // and the calls would then be listed in the wrong order.
        calls.push_back(label);
        reply(label, d);
    }
};
using FakeFacebookPtr = lang::DPtr<FakeFacebook>;

// The network with the test's back-end.
class TestFacebook final : public Facebook {
public:
    explicit TestFacebook(const FakeFacebookPtr& backend) : fake(backend) {}
    QMT_CLASS_NAME(TestFacebook)
    bool feature(int32_t f) { return isFeatureAvailable(f); }
    // Stands in for the creation of the real back-end and notes what it was asked for, as
    // "app1,key1". A null fake gives a null back-end, which one test relies on.
    sns::SNFacebookPtr makeBackend(const DStringPtr& appId, const DStringPtr& appKey) override {
        madeWith = utf8(appId) + "," + utf8(appKey);
        return sns::SNFacebookPtr(fake.raw());
    }
    FakeFacebookPtr fake;
    std::string madeWith;
};
using TestFacebookPtr = lang::DPtr<TestFacebook>;

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " | ") + p;
    return s;
}

class FacebookNetwork : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // These settings make the kind supported and must be in place before a network is made and
        // bound.
        setting("V3_SN_SPRT_fb", "1");
        setting("V3_SN_SPRT_qc", "1");
        setting("sn.fb.app_id", "app1");
        setting("QC_SIGN_MESSAGE", kMessageTag);
        installGui();
        sn::User::createRegistry();
    }
    void TearDown() override {
        // The network goes first, while the user registry and the base fixture's objects still
        // exist.
        fb = nullptr;
        sn::User::clearRegistry();
        NetworkTest::TearDown();
    }
    // A network bound to a platform over the test's store: a second one sees the first's settings.
    TestFacebook& make() {
        // Each call starts with an empty call list and no scripted replies, so loops can compare
        // the calls of one row. The settings store and the player service are not renewed.
        backend = new FakeFacebook;
        fb = new TestFacebook(backend);
        return bind(*fb);
    }
    // Logged in to the player service, so authorized actions run at once.
    TestFacebook& signedIn() {
        make();
        holdSession(*fb);
        return *fb;
    }
    // Builds a user that has an id and nothing else. The player id is set just for values above 0,
    // so the default -1 leaves it unset.
    static sn::IUserPtr user(const char* id, int32_t qcId = -1, const sn::ISubNetworkTypePtr& kind = Facebook::TYPE()) {
        sn::IUserPtr u(new sn::User(kind, str(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        if (qcId > 0) u->setQcUserId(qcId);
        return u;
    }
    // The player service's id lookup answering "kind,id,player id" lines.
    void mapping(std::vector<std::string> rows) {
        ReplyBuilder b;
        // The reply is a result code of 0, the number of rows, then the rows. "fb,1,41" says that
        // Facebook user 1 has the player id 41, and an empty list says that nobody is known.
        b.int32(0).int32(int32_t(rows.size()));
        for (const std::string& r : rows) b.utf(r);
        service.then(b);
    }
    // Lists the requests since the start of the test, not since the last make.
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& r : service.requests()) out.push_back(r.field("action"));
        return out;
    }
    template <class H>
    bool heard(const H& h, size_t n = 1) {
        // Codes pile up in the observer, so a second answer to the same one is awaited with n = 2.
        return until([&] { return h->codes.size() >= n; });
    }

    static constexpr const char* kMessageTag = "MSGTAG0001";
    FakeFacebookPtr backend;
    TestFacebookPtr fb;
};

// ---- kind, start-up, statuses and users

TEST_F(FacebookNetwork, TheKindNeedsItsSwitchTheExtensionAndAnApplicationId) {
    const sn::ISubNetworkTypePtr kind = Facebook::TYPE();
    EXPECT_EQ(kind.raw(), Facebook::TYPE().raw());
    EXPECT_EQ(utf8(kind->getId()), "fb");
    EXPECT_EQ(utf8(kind->getName()), "Facebook");
    EXPECT_TRUE(kind->isSupported());
    const struct {
        const char* what;
        const char* appId;
        const char* sprt;
        bool extension;
    } rows[] = {
        {"empty application id", "", "1", true},
        {"no application id", nullptr, "1", true},
        {"switch off", "app1", "0", true},
        {"no extension", "app1", "1", false},
    };
    for (const auto& row : rows) {
        // Every row starts from no settings and breaks one condition, so a refusal can be put down
        // to that condition.
        bk::Strings::settings->clear();
        if (row.appId) setting("sn.fb.app_id", row.appId);
        setting("V3_SN_SPRT_fb", row.sprt);
        extensions->facebookPresent = row.extension;
        // Goes with each change of the extension's presence, so that the next support check sees
        // the new state.
        zu::ExtStubsReset();
        EXPECT_FALSE(kind->isSupported()) << row.what;
        // An unsupported kind gives a null network instead of raising.
        EXPECT_EQ(kind->createSubNetwork(), nullptr) << row.what;
    }
    extensions->facebookPresent = true;
    zu::ExtStubsReset();
    setting("sn.fb.app_id", "app1");
    setting("V3_SN_SPRT_fb", "1");
    const sn::ISubNetworkPtr made = kind->createSubNetwork();
    ASSERT_NE(made, nullptr);
    // The same kind that refused above makes a network again once all three conditions hold.
    EXPECT_TRUE(made->instanceOf("Facebook"));

    // The platform's kinds name this kind fourth.
    const qmt::util::DVectorPtr platformKinds = bk::Utils::getSubNetworkTypes();
    ASSERT_EQ(platformKinds->size(), 5);
    EXPECT_EQ(platformKinds->elementAt(3), kind.raw());
}

TEST_F(FacebookNetwork, StartUpMakesTheBackEndAndTheInstallationIdOnce) {
    setting("sn.fb.app_key", "key1");
    TestFacebook& first = make();
    EXPECT_EQ(first.madeWith, "app1,key1");
    const std::string upid = utf8(first.getUpid());
    // Searching backwards from position 0 can match just at the start, so this tests for the
    // prefix.
    EXPECT_EQ(upid.rfind("FBUPID-", 0), 0u) << upid;
    // The random part is whatever follows the last dash.
    const int random = std::stoi(upid.substr(upid.rfind('-') + 1));
    EXPECT_GE(random, 1111);
    EXPECT_LE(random, 9999);
    EXPECT_EQ(utf8(first.getProperties()->getString(str("Facebook_UPID"))), upid);
    EXPECT_TRUE(first.isUpidChanged()) << "nothing stored as the last id";

    // The first login logs the back-end out first and then stores the id.
    backend->then("login", 0, table({{"id", "u1"}}));
    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    const lang::DPtr<Facebook::Login_Action> login(new Facebook::Login_Action(h->observer(), quiet, nullptr, fb));
    ASSERT_TRUE(run(login, h));
    EXPECT_EQ(h->codes[0], 0);
    EXPECT_EQ(who(h->values[0]), "fb:u1");
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"logout", "login"}));
    EXPECT_EQ(utf8(bk::BKLib::getStoredProperty(str("Facebook_last_UPID"))), upid);

    // The same store on the next start: the same id, and no logout before the login.
    TestFacebook& second = make();
    // The id is read back from the settings the first network saved. It equals the stored last id,
    // so it does not count as changed and the logout is left out.
    EXPECT_EQ(utf8(second.getUpid()), upid);
    EXPECT_FALSE(second.isUpidChanged());
    backend->then("login", 0, table({{"id", "u1"}}));
    const lang::DPtr<Facebook::Login_Action> again(new Facebook::Login_Action(h->observer(), quiet, nullptr, fb));
    ASSERT_TRUE(run(again, h));
    EXPECT_EQ(backend->calls, std::vector<std::string>{"login"});
}

TEST_F(FacebookNetwork, AFailedLoginOrOneWithoutAnIdStoresNothing) {
    // Statuses 4 and 2 are failures of the back-end and map to 1 and -1. The last two rows report
    // success but bring a blank id or no table at all, and both end with 9.
    const struct {
        Report reply;
        int32_t code;
    } rows[] = {{{4, nullptr}, 1}, {{2, nullptr}, -1}, {{0, table({{"id", "  "}})}, 9}, {{0, nullptr}, 9}};
    for (const auto& row : rows) {
        make();
        backend->then("login", row.reply.status, row.reply.value);
        lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
        ASSERT_TRUE(run(lang::DPtr<Facebook::Login_Action>(new Facebook::Login_Action(h->observer(), quiet, nullptr, fb)), h));
        EXPECT_EQ(h->codes[0], row.code);
        EXPECT_EQ(h->values[0], nullptr);
        // If a failed login stored the id, the next one would wrongly skip its logout.
        EXPECT_EQ(bk::BKLib::getStoredProperty(str("Facebook_last_UPID")), nullptr);
    }
}

TEST_F(FacebookNetwork, WithoutTheBackEndTheBindingRaises) {
    backend = nullptr;
    // The null back-end is noticed while binding, not at the first call that would use it.
    fb = new TestFacebook(nullptr);
    try {
        bind(*fb);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), 0x5000100u);
    }
}

TEST_F(FacebookNetwork, StatusesMapToResultCodes) {
    // Several statuses share a code: 4 and 5 give 1, while 2, 6 and 9 give -1. Values outside the
    // known ones, here 12 and -1, give -2. Status 7 becomes 15, on which an authorized action
    // renews its session, and 8 becomes 1001, the cancel code that shows no error box.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},  {1, 1003}, {2, -1},  {3, 9},    {4, 1},  {5, 1},
                                                {6, -1}, {7, 15},   {8, 1001}, {9, -1}, {12, -2}, {-1, -2}};
    for (const auto& [status, code] : rows) EXPECT_EQ(Facebook::statusToResultState(status)->getCode(), code) << status;
}

TEST_F(FacebookNetwork, UserTables) {
    EXPECT_EQ(Facebook::Hashtable_2_User(nullptr), nullptr);
    // An id of blanks counts as missing, and a user without an id is not made at all, whatever
    // else the table holds.
    EXPECT_EQ(Facebook::Hashtable_2_User((table({{"id", "   "}, {"name", "A"}}))), nullptr);
    EXPECT_EQ(Facebook::Hashtable_2_User((table({{"name", "A"}}))), nullptr);
    const sn::IUserPtr full = Facebook::Hashtable_2_User((
        table({{"id", " 42 "}, {"name", "Ann B"}, {"email", "a@b"}, {"avatar", "http://p"}, {"friends", "1,2"},
               {"appfriends", "2"}, {"gender", "female"}, {"birthday", "08/23/1990"}, {"age", "30"}})));
    ASSERT_NE(full, nullptr);
    // The id is trimmed: " 42 " becomes "42". Later lookups compare ids, so the blanks must not
    // survive.
    EXPECT_EQ(utf8(full->getId()), "42");
    EXPECT_EQ(utf8(full->getSubNetworkTypeId()), "fb");
    EXPECT_EQ(utf8(full->getName()), "Ann B");
    EXPECT_EQ(utf8(full->getEmail()), "a@b");
    EXPECT_EQ(utf8(full->getAvatar()), "http://p");
    EXPECT_EQ(utf8(full->getFriends()), "1,2");
    // The friends who use the application have no field of their own; they are kept as a property
    // that the friend filters read.
    EXPECT_EQ(utf8(full->getProperty(str("appfriends"))), "2");
    EXPECT_EQ(full->getGender(), 2);
    // The date arrives as month/day/year and is stored as year-month-day, so 08/23/1990 becomes
    // 1990-08-23.
    EXPECT_EQ(utf8(full->getBirthday()), "1990-08-23");
    // Keys the conversion does not know are dropped, not copied to the properties.
    EXPECT_EQ(full->getProperty(str("age")), nullptr);

    const struct {
        const char* gender;
        const char* birthday;
        int32_t sex;
        const char* stored;
    } rows[] = {
        {"male", "08/23", 1, "<null>"}, {"Male", "//", 0, "--"}, {"", "", 0, "<null>"}, {"female", "1/2/3/4", 2, "<null>"},
    };
    // A birthday is stored when it splits into exactly three parts, even empty ones: "//" becomes
    // "--", while "08/23" has two parts, "1/2/3/4" has four, and both stay null. The gender is
    // compared with its case, so "Male" is neither 1 nor 2 but 0.
    for (const auto& row : rows) {
        const sn::IUserPtr u =
            Facebook::Hashtable_2_User((table({{"id", "7"}, {"gender", row.gender}, {"birthday", row.birthday}})));
        EXPECT_EQ(u->getGender(), row.sex) << row.gender;
        EXPECT_EQ(utf8(u->getBirthday()), row.stored) << row.birthday;
        EXPECT_EQ(u->getName(), nullptr);
    }
}

TEST_F(FacebookNetwork, FeaturesThreeThirteenAndFourteenAreAlwaysAvailable) {
    TestFacebook& n = make();
    // These three are answered by the Facebook class itself, whatever the player service supports.
    for (int32_t f : {3, 13, 14}) EXPECT_TRUE(n.feature(f)) << f;
    EXPECT_FALSE(n.feature(8)) << "answered by the player-service base";
    EXPECT_TRUE(n.feature(4));
    EXPECT_TRUE(n.isFeatureSupported(13));
    setting("FEATURE_PUBLISH", "false");
    EXPECT_FALSE(n.isFeatureSupported(13)) << "the switch still applies";
    // The setting changes isFeatureSupported but not isFeatureAvailable: the two checks are
    // separate, and just the first one looks at the switch.
    EXPECT_TRUE(n.feature(13));
}

// ---- friends

TEST_F(FacebookNetwork, FriendIdsByFilter) {
    // Filter 0 takes all friends, 1 those who are also in appfriends, 2 those who are not, and an
    // unknown filter takes nobody. With friends 1,2,3 and appfriends 2 that gives 1,2,3, then 2,
    // then 1,3. Entries are trimmed and empty ones dropped, so " 1 , ,2," yields two ids.
    const struct {
        const char* friends;
        const char* appfriends;
        int32_t filter;
        std::vector<std::string> ids;
    } rows[] = {
        {"1,2,3", "2", 0, {"1", "2", "3"}},
        {"1,2,3", "2", 1, {"2"}},
        {"1,2,3", "2", 2, {"1", "3"}},
        {"1,2,3", "2", 7, {}},
        {"1,2,3", nullptr, 1, {}},
        {" 1 , ,2,", nullptr, 0, {"1", "2"}},
        {"", " 2", 2, {}},
        {nullptr, nullptr, 0, {}},
    };
    for (const auto& row : rows) {
        const sn::IUserPtr u = user("me");
        u->setFriends(str(row.friends));
        u->setProperty(str("appfriends"), str(row.appfriends));
        const lang::DStringArrayPtr ids = Facebook::getFriendIds(u, sn::ISubNetwork::FriendListFilter(row.filter));
        std::vector<std::string> got;
        for (int i = 0; i < ids->length(); ++i) got.push_back(utf8(DStringPtr(ids->elementAt(i))));
        EXPECT_EQ(got, row.ids) << utf8(str(row.friends)) << " filter " << row.filter;
    }
    // No user gives an empty array, not null, so callers can read its length without a check.
    EXPECT_EQ(Facebook::getFriendIds(nullptr, sn::ISubNetwork::FriendListFilter(0))->length(), 0);
}

TEST_F(FacebookNetwork, FriendsAreFilledOneAtATimeAndKeepTheirPlayerIds) {
    signedIn();
    // The friend list starts with a login, which brings the current profile. Filter 2 removes
    // friend 2, who is in appfriends, and leaves 1 and 3 to be fetched.
    backend->then("login", 0, table({{"id", "me"}, {"name", "Me"}, {"friends", "1,2,3"}, {"appfriends", "2"}}));
    backend->then("user(1)", 0, table({{"id", "1"}, {"name", "One"}}));
    backend->then("user(3)", 0, table({{"id", "3"}, {"name", "Three"}}));
    mapping({"fb,1,41"});
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    fb->getFriendList(sn::ISubNetwork::FriendListFilter(2), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h));
    EXPECT_EQ(h->codes[0], 0);
    // The player id 41 was looked up for the bare user. Filling builds a new user from the
    // back-end's table, so the id has to be carried over to it; friend 3 had none to carry.
    EXPECT_EQ(who(h->values[0]), "fb:1/One#41 fb:3/Three");
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"login", "user(1)", "user(3)"}));
    // One lookup serves the whole list, whereas the back-end is asked once per friend.
    EXPECT_EQ(actions(), std::vector<std::string>{"sn_get_mapping"});
    EXPECT_EQ(who(fb->getUser()), "fb:me/Me") << "the profile is the current user";
    // A filled friend is also entered in the registry, where later messages and invitations can
    // find it.
    ASSERT_NE(sn::User::findKnownUser(Facebook::TYPE(), str("3")), nullptr);
}

TEST_F(FacebookNetwork, FriendListsThatEndEarly) {
    const struct {
        const char* what;
        int32_t status;
        bool withId;
        int32_t filter;
        int32_t code;
        std::string friends;
    } rows[] = {
        {"nobody uses the application", 0, true, 1, 0, ""},
        {"filter 7", 0, true, 7, 0, ""},
        {"login busy", 5, true, 0, 1, "<null>"},
        {"profile without an id", 0, false, 0, 9, "<null>"},
    };
    // An empty selection is a success with an empty array, while a failed login or a profile
    // without an id gives a null array and a code. In each case the work ends after the login,
    // with no friend fetched.
    for (const auto& row : rows) {
        signedIn();
        backend->then("login", row.status,
                       row.withId ? table({{"id", "me"}, {"friends", "1,2"}}) : table({{"friends", "1,2"}}));
        lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
        fb->getFriendList(sn::ISubNetwork::FriendListFilter(row.filter), h->observer(), quiet, nullptr);
        ASSERT_TRUE(heard(h)) << row.what;
        EXPECT_EQ(h->codes[0], row.code) << row.what;
        EXPECT_EQ(who(h->values[0]), row.friends) << row.what;
        EXPECT_EQ(backend->calls, std::vector<std::string>{"login"}) << row.what;
    }
    EXPECT_TRUE(service.requests().empty()) << "no player ids asked for an empty list";
}

TEST_F(FacebookNetwork, FillingSkipsOtherNetworksAndTheFirstFailureFailsAll) {
    signedIn();
    // This user belongs to the other network and must come through the filling untouched.
    const sn::IUserPtr quill = user("q1", 5, qc::Quillcrest::TYPE());
    const sn::IUserPtr keep = user("k");
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    const auto fill = [&](const sn::IUserArrayPtr& list) {
        return lang::DPtr<Facebook::FillUsersInfo_Action>(
            new Facebook::FillUsersInfo_Action(list, h->observer(), quiet, nullptr, fb));
    };

    // A Quillcrest user passes unchanged; a reply without an id keeps the old user.
    mapping({});
    backend->then("user(a)", 0, table({{"id", "a"}, {"name", "A"}}));
    backend->then("user(k)", 0, table({{"name", "no id"}}));
    const sn::IUserArrayPtr list = users({user("a"), quill, keep});
    ASSERT_TRUE(run(fill(list), h));
    EXPECT_EQ(h->codes[0], 0);
    // The table for k has no id and cannot become a user, so the old object stays in its place.
    // Position and length of the list do not change.
    EXPECT_EQ(who(h->values[0]), "fb:a/A qc:q1#5 fb:k");
    // Compares addresses: the very same objects come back, not copies.
    EXPECT_EQ(h->values[0]->elementAt(1), quill.raw());
    EXPECT_EQ(h->values[0]->elementAt(2), keep.raw());
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"user(a)", "user(k)"}));

    // The second user's request fails: nothing comes back.
    mapping({});
    backend->calls.clear();
    backend->then("user(a)", 0, table({{"id", "a"}, {"name", "A"}}));
    backend->then("user(b)", 2);
    ASSERT_TRUE(run(fill(users({user("a"), user("b"), user("c")})), h));
    // Status 2 maps to -1. User a was already filled, but the partial result is dropped, and c is
    // not asked for, as the calls below show.
    EXPECT_EQ(h->codes[1], -1);
    EXPECT_EQ(h->values[1], nullptr);
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"user(a)", "user(b)"}));

    // No array: at once, with code 0.
    const size_t asked = service.requests().size();
    ASSERT_TRUE(run(fill(nullptr), h));
    EXPECT_EQ(h->codes[2], 0);
    EXPECT_EQ(h->values[2], nullptr);
    EXPECT_EQ(service.requests().size(), asked);
}

// ---- posts and invitations

TEST_F(FacebookNetwork, APostWithoutLinkLinksTheApplicationPage) {
    signedIn();
    lang::DPtr<HeardResult> h(new HeardResult);
    // A missing post ends with 1003 and never reaches the back-end, so no reply is scripted for
    // it.
    fb->publish(nullptr, h->observer(), quiet, nullptr);
    backend->then("publish(N,C,https://www.facebook.com/apps/application.php?id=app1,D,P)", 0, lang::DObjectPtr(str("post-1")));
    fb->publish(sn::PostPtr(new sn::Post(nullptr, str("N"), str("C"), str("D"), str("P"))), h->observer(), quiet, nullptr);
    setting("sn.fb.page_host", "fb.example");
    backend->then("publish(<null>,<null>,https://fb.example/apps/application.php?id=app1,<null>,<null>)", 8);
    fb->publish(sn::PostPtr(new sn::Post(nullptr, nullptr, nullptr, nullptr, nullptr)), h->observer(), quiet, nullptr);
    // The same label is scripted twice, and the replies are used in order. The first try reports
    // status 7, which becomes 15, the service hands out the session S2, and the second try
    // succeeds.
    backend->then("publish(<null>,<null>,http://own,<null>,<null>)", 7);
    service.then(ReplyBuilder().int32(0).tail("sess:S2;user_id:9"));
    backend->then("publish(<null>,<null>,http://own,<null>,<null>)", 0);
    fb->publish(sn::PostPtr(new sn::Post(str("http://own"), nullptr, nullptr, nullptr, nullptr)), h->observer(), quiet,
                nullptr);
    ASSERT_TRUE(until([&] { return h->codes.size() >= 4; }));
    // Not logged in (15) renews the session and publishes again.
    EXPECT_EQ(h->codes, (std::vector<int32_t>{1003, 0, 1001, 0}));
    // One call each for the second and third post and two for the last, which was repeated.
    EXPECT_EQ(backend->calls.size(), 4u);
}

TEST_F(FacebookNetwork, InvitationsNameEachFacebookIdWithACommaUnlessItIsTheLastUser) {
    signedIn();
    const sn::IUserPtr a = user("A", 3), b = user("B", 4);
    const sn::IUserPtr quill = user("Q", 5, qc::Quillcrest::TYPE());
    // No list of users is passed on as null, not as an empty text.
    backend->then("invite(Come,<null>)", 8);
    // The comma depends on the place in the given list, not on the ids written so far. In {A, Q} A
    // is not the last user, so its comma is written, and Q then adds nothing: "A,". In {A, Q, B}
    // the last user is B, which gives "A,B".
    backend->then("invite(Come,A,)", 0, lang::DObjectPtr(str("A")));
    // The reply "A,B,," has empty entries at its end; they are skipped and do not become users.
    backend->then("invite(<null>,A,B)", 0, lang::DObjectPtr(str("A,B,,")));
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    fb->invite(str("Come"), nullptr, h->observer(), quiet, nullptr);
    fb->invite(str("Come"), users({a, quill}), h->observer(), quiet, nullptr);
    fb->invite(nullptr, users({a, quill, b}), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h, 3));
    EXPECT_EQ(h->codes, (std::vector<int32_t>{1001, 0, 0}));
    EXPECT_EQ(h->values[0], nullptr);
    ASSERT_EQ(who(h->values[1]), "fb:A#3");
    EXPECT_EQ(h->values[1]->elementAt(0), a.raw()) << "a given user comes back as itself, unfilled";
    // Everyone who was invited was among the given users, so no filling takes place and the names
    // stay empty.
    EXPECT_EQ(who(h->values[2]), "fb:A#3 fb:B#4");
    EXPECT_EQ(h->values[2]->elementAt(1), b.raw());
    // Just the three invitations: no user request was made.
    EXPECT_EQ(backend->calls.size(), 3u);
}

TEST_F(FacebookNetwork, InvitedUsersNotGivenAreMadeAndTheFillingIsTheResult) {
    signedIn();
    const sn::IUserPtr a = user("A", 3);
    // " C " is nobody given: made with the trimmed id and filled, with A.
    backend->then("invite(Hi,A)", 0, lang::DObjectPtr(str("A, C ")));
    backend->then("user(A)", 0, table({{"id", "A"}, {"name", "Ann"}}));
    backend->then("user(C)", 0, table({{"id", "C"}, {"name", "Cy"}}));
    mapping({"fb,C,8"});
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    fb->invite(str("Hi"), users({a}), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h));
    EXPECT_EQ(h->codes[0], 0);
    // A keeps the player id 3 it came with, and C gets 8 from the lookup.
    EXPECT_EQ(who(h->values[0]), "fb:A/Ann#3 fb:C/Cy#8");
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"invite(Hi,A)", "user(A)", "user(C)"}));

    // The filling fails: so does the invitation.
    backend->then("invite(Hi,A)", 0, lang::DObjectPtr(str("D")));
    // The invitation itself was accepted. Its answer is still -1, because the result handed to the
    // observer is that of the filling.
    backend->then("user(D)", 2);
    mapping({});
    fb->invite(str("Hi"), users({a}), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h, 2));
    EXPECT_EQ(h->codes[1], -1);
    EXPECT_EQ(h->values[1], nullptr);
}

// ---- messages

TEST_F(FacebookNetwork, AMessageWithAttributesIsAnAppRequestAnyOtherGoesThroughThePlayerService) {
    signedIn();
    const sn::IUserPtr a = user("A", 3), c = user("C", 6);
    // The user of the other network stands between the two Facebook users, so the expected
    // "to=A,C" shows that it is left out.
    const sn::MessagePtr m(new sn::Message(users({a, user("Q", 5, qc::Quillcrest::TYPE()), c}), str("hi")));
    m->setAttribute(lang::DObjectPtr(str("title")), lang::DObjectPtr(str("T")));
    // The key "data" is reserved for the body: the value set here is overwritten by the marker
    // followed by "hi".
    m->setAttribute(lang::DObjectPtr(str("data")), lang::DObjectPtr(str("ignored")));
    // With neither users nor body the request has no "to", and its data is the marker alone.
    const sn::MessagePtr bare(new sn::Message(nullptr, nullptr));
    bare->setAttribute(lang::DObjectPtr(str("n")), lang::DObjectPtr(new lang::DInteger(5)));
    // The reply names C alone, so the result holds just C, as the object given in the message and
    // with its player id.
    backend->then("request{data=_BKSDK_:hi, title=T, to=A,C}", 0, lang::DObjectPtr(str("C")));
    backend->then("request{data=_BKSDK_:, n=5}", 8);
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    fb->sendSystemMessage(m, h->observer(), quiet, nullptr);
    fb->sendSystemMessage(bare, h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h, 2));
    EXPECT_EQ(h->codes, (std::vector<int32_t>{0, 1001}));
    ASSERT_EQ(who(h->values[0]), "fb:C#6");
    EXPECT_EQ(h->values[0]->elementAt(0), c.raw());
    // The service was not involved for either of the messages with attributes.
    EXPECT_TRUE(service.requests().empty());

    // Without attributes: the player service's message.
    service.then(ReplyBuilder().int32(0));
    // Having attributes decides the route, not the recipients: this message goes to a Facebook
    // user as well.
    fb->sendSystemMessage(sn::MessagePtr(new sn::Message(users({a}), str("plain"))), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h, 3));
    EXPECT_EQ(h->codes[2], 0);
    EXPECT_EQ(actions(), std::vector<std::string>{"message"});
    // Still the two requests from before, so the plain message did not touch the back-end.
    EXPECT_EQ(backend->calls.size(), 2u);
}

TEST_F(FacebookNetwork, AppRequestsBecomeMessagesOnlyBehindTheMarker) {
    const sn::IUserPtr known = user("u9");
    sn::User::registerKnownUser(known);
    const struct {
        const char* what;
        qmt::util::DHashtablePtr request;
        const char* body;  // null: no message
        const char* from;
    } rows[] = {
        {"marked", table({{"id", "r1"}, {"data", "_BKSDK_:hello"}, {"from_id", "u5"}}), "hello", "fb:u5"},
        {"marker later", table({{"id", "r2"}, {"data", "x_BKSDK_:hello"}, {"from_id", "u5"}}), nullptr, nullptr},
        {"marker twice", table({{"data", "_BKSDK_:a_BKSDK_:b"}, {"from_id", "u9"}}), "ab", "fb:u9"},
        {"no sender", table({{"id", "r3"}, {"data", "_BKSDK_:"}}), "", "<null>"},
        {"no data", table({{"id", "r4"}, {"from_id", "u5"}}), nullptr, nullptr},
    };
    for (const auto& row : rows) {
        const sn::MessagePtr m = Facebook::hashtable_2_message((row.request));
        // A row without a body expects no message, so the checks that read the message must be
        // skipped.
        if (!row.body) {
            EXPECT_EQ(m, nullptr) << row.what;
            continue;
        }
        ASSERT_NE(m, nullptr) << row.what;
        EXPECT_EQ(utf8(m->body), row.body) << row.what;
        EXPECT_EQ(who(m->from), row.from) << row.what;
        // The data attribute is stripped of the marker like the body, so a reader of the
        // attributes does not meet it.
        EXPECT_EQ(utf8(DStringPtr(dynamic_cast<lang::DString*>(m->getAttribute(lang::DObjectPtr(str("data"))).raw()))),
                  row.body)
            << row.what;
    }
    const sn::MessagePtr m = Facebook::hashtable_2_message(
        (table({{"data", "_BKSDK_:x"}, {"from_id", "u9"}, {"json_data", "[\"_BKSDK_:x\"]"}})));
    EXPECT_EQ(m->from.raw(), known.raw()) << "a known sender is the known user";
    // The marker is removed from json_data too, although it stands inside the text there and not
    // at its start.
    EXPECT_EQ(utf8(DStringPtr(dynamic_cast<lang::DString*>(m->getAttribute(lang::DObjectPtr(str("json_data"))).raw()))),
              "[\"x\"]");
    EXPECT_EQ(Facebook::hashtable_2_message(nullptr), nullptr);
}

class FacebookMessages : public FacebookNetwork {
protected:
    // The player service's list: one message without a sender, or a failure.
    void serviceMessages(bool ok) {
        // Any code other than 0 would do; the failure needs no sealed content.
        if (!ok) return service.then(ReplyBuilder().int32(5));
        // The reply is built when the request arrives, because its seal depends on the timestamp
        // and session sent with that request. The tag at the end must equal the QC_SIGN_MESSAGE
        // setting from SetUp.
        service.then([](const Request& r) {
            ReplyBuilder b;
            b.int32(0);
            return FakePlayerService::ok(
                sealed(b, "<messages><msg><body>From the service</body></msg></messages>",
                       r.field("timestamp") + r.field("session") + kMessageTag)
                    .str());
        });
    }
    static std::string bodies(const sn::MessageArrayPtr& list) {
        if (!list) return "<null>";
        std::string s;
        for (int i = 0; i < list->length(); ++i) {
            const sn::Message* m = list->elementAt(i);
            // The sender is added just when there is one, so a message without a sender shows its
            // body alone.
            s += (i ? " | " : "") + utf8(m->body) + (m->from ? " from " + who(m->from) : "");
        }
        return s;
    }
    // The requests come as texts in braces, one per key, and have to be parsed before use. The set
    // holds one good request, one without the marker at the start, one without a sender and one
    // without an id.
    static DHashtablePtr requests() {
        return table({
            {"r1", "{id=r1;data=_BKSDK_:hello;from_id=u5}"},
            {"r2", "{id=r2;data=x_BKSDK_:not ours;from_id=u6}"},
            {"r3", "{id=r3;data=_BKSDK_:a_BKSDK_:b}"},
            {"r4", "{data=_BKSDK_:no id;from_id=u5}"},
        });
    }
};

TEST_F(FacebookMessages, ServiceMessagesFirstThenTheDeletedAppRequestsWithTheirSenders) {
    signedIn();
    serviceMessages(true);
    backend->then("apprequests", 0, requests());
    mapping({});
    // Requests r1 and r4 both come from u5, and the sender is fetched once per message, so the
    // same reply is scripted twice.
    backend->then("user(u5)", 0, table({{"id", "u5"}, {"name", "Five"}}));
    backend->then("user(u5)", 0, table({{"id", "u5"}, {"name", "Five"}}));
    // Makes the deletion of r3 fail. Its message is then held back, since the request still exists
    // and would be delivered again at the next call.
    backend->deleteStatus["r3"] = 2;
    lang::DPtr<Heard<sn::MessageArrayPtr>> h(new Heard<sn::MessageArrayPtr>);
    fb->getSystemMessages(h->observer(), quiet, nullptr);
    ASSERT_TRUE(heard(h));
    EXPECT_EQ(h->codes[0], 0);
    // r2 is not ours, r3's deletion failed and r4 has no id to delete.
    EXPECT_EQ(bodies(h->values[0]), "From the service | hello from fb:u5/Five");
    // The senders are filled before anything is deleted. r2 is not deleted, as it did not become a
    // message.
    EXPECT_EQ(joined(backend->calls), "apprequests | user(u5) | user(u5) | delete(r1) | delete(r3)");
    // The service is asked for its own messages first; the lookup belongs to the senders of the
    // app requests.
    EXPECT_EQ(actions(), (std::vector<std::string>{"message", "sn_get_mapping"}));
}

TEST_F(FacebookMessages, OneSourceFailingIsEnoughBothFailingIsCodeOne) {
    // A failed source counts as empty while the other one works, so the code is 0 and the messages
    // of the working one are delivered. When both fail there is no list at all. Request r3 has no
    // sender, which keeps user requests out of these rows.
    const struct {
        bool service;
        int32_t appRequests;
        int32_t code;
        std::string messages;
    } rows[] = {
        {false, 0, 0, "ab"},
        {true, 2, 0, "From the service"},
        {false, 4, 1, "<null>"},
    };
    for (const auto& row : rows) {
        signedIn();
        serviceMessages(row.service);
        // The table is handed over even with a failure status, so the second row also shows that
        // it is ignored then.
        backend->then("apprequests", row.appRequests,
                       table({{"r3", "{id=r3;data=_BKSDK_:a_BKSDK_:b}"}}));
        lang::DPtr<Heard<sn::MessageArrayPtr>> h(new Heard<sn::MessageArrayPtr>);
        fb->getSystemMessages(h->observer(), quiet, nullptr);
        ASSERT_TRUE(heard(h));
        EXPECT_EQ(h->codes[0], row.code) << row.messages;
        EXPECT_EQ(bodies(h->values[0]), row.messages);
    }
}

// ---- through the extension

class FacebookWiring : public FacebookNetwork {
protected:
    void TearDown() override {
        // Both networks are released and the extension pumped before the counts are read;
        // callbacks still waiting could otherwise keep a context or an object alive.
        fb = nullptr;
        real = nullptr;
        extensions->pump();
        EXPECT_EQ(sns::SNFacebook_platform::liveContexts(), 0);
        EXPECT_EQ(extensions->liveObjects(), 0);
        FacebookNetwork::TearDown();
    }
    sn::ISubNetworkPtr real;
};

TEST_F(FacebookWiring, ALoginThroughTheExtensionBecomesTheNetworksUser) {
    // Made by the kind itself, so the real back-end is in use and the replies come from the
    // extension table, not from the script.
    real = Facebook::TYPE()->createSubNetwork();
    ASSERT_NE(real, nullptr);
    auto& network = dynamic_cast<Facebook&>(*real);
    bind(network);
    // The extension is asked by path: profile, all friends, friends with the application, and
    // picture. The login puts one user together from these four answers.
    extensions->answers["me"] = FakeAnswer{0, R"({"id":"u1","name":"Ann","gender":"female"})"};
    extensions->answers["me/friends?limit=1000"] = FakeAnswer{0, R"({"data":[{"id":"f1"},{"id":"f2"}]})"};
    extensions->answers["me/friends?fields=id,installed&limit=1000"] = FakeAnswer{0, R"({"data":[]})"};
    extensions->answers["me/picture?redirect=false&type=large"] = FakeAnswer{0, R"({"data":{"url":"http://p"}})"};
    // The first reply signs the user in to the player service and carries the player id 77 that
    // shows up behind the name below. The second answers the request that follows with a plain 0.
    service.then(ReplyBuilder().int32(0).tail("sess:S9;user_id:77"));
    service.then(ReplyBuilder().int32(0));

    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    network.login(h->observer(), quiet, nullptr);
    ASSERT_TRUE(until([&] {
        // The extension delivers its answers when it is pumped, so this has to happen inside the
        // wait; waiting for the observer alone would not end.
        extensions->pump();
        return !h->codes.empty();
    }));
    EXPECT_EQ(h->codes[0], 0);
    ASSERT_NE(h->values[0], nullptr);
    EXPECT_EQ(who(h->values[0]), "fb:u1/Ann#77");
    EXPECT_EQ(h->values[0]->getGender(), 2);
    EXPECT_EQ(utf8(h->values[0]->getFriends()), "f1,f2");
    // The network's current user is the same finished profile, player id included, that the
    // observer received.
    EXPECT_EQ(who(network.getUser()), "fb:u1/Ann#77");
    // A successful login records the installation id here as well, so the next start would not log
    // out first.
    EXPECT_EQ(utf8(bk::BKLib::getStoredProperty(str("Facebook_last_UPID"))), utf8(network.getUpid()));
    ASSERT_GE(extensions->calls.size(), 3u);
    EXPECT_EQ(extensions->calls[0], "SessionNew(app1)");
    EXPECT_EQ(extensions->calls[1], "SessionLogout") << "a new installation id logs out first";
    // Just the start is compared, because the rest of the entry lists the login's arguments.
    EXPECT_EQ(extensions->calls[2].rfind("SessionLogin(", 0), 0u);
    EXPECT_EQ(actions()[0], "auth_sn");
}

}  // namespace facebook_network
}  // namespace sntest
