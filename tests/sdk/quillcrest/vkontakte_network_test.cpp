// The VKontakte network over a scripted back-end on a fake clock: retries are timer tasks of
// the game's fibre, so the test moves the clock and runs the scheduler instead of waiting.
// One login goes through the real back-end over the fake extension table.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/facebook/facebook.h"
#include "sdk/quillcrest/networks/vkontakte/vkontakte_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/backends/vkontakte/sn_vkontakte.h"
#include "tests/sdk/socialnetwork/memory_keeper.h"
#include "tests/sdk/quillcrest/network_fixture.h"

namespace sntest {
namespace vkontakte_network {

using Vault = com::brightkeel::sdk::quillcrest::PasswordVault;

using sn::VKontakte;
// Named here: other test files of the same unity batch have observers of that name.
using ::sntest::Heard;
using ::sntest::HeardResult;

// The fibre's millisecond clock while a test runs.
int64_t g_now = 0;
// Time stands still unless a test or clockUntil changes g_now, so two calls made in one frame
// carry the same time and a gap of 0 can be checked exactly. SetUp puts this function into a slot
// typed void (*)(), so its real signature has to stay the one the timer's callers cast back to.
int64_t FakeClockMs() { return g_now; }

// The back-end's calls as the script answers them, each at the clock's time.
class FakeVkontakte final : public sns::SNVkontakte, public ReportScript {
public:
    QMT_CLASS_NAME(FakeVkontakte)
    void login(const sns::ResultDelegate& d, bool relogin) override { timed(relogin ? "login relogin" : "login", d); }
    // Records the call but no time and expects no scripted reply, unlike the calls that go through
    // timed(). After a logout the indexes of calls and times no longer match.
    void logout() override { calls.push_back("logout"); }
    // Fixed at true, so a network over this fake gets no refusal from the back-end for want of a
    // login. Failures come from the scripted statuses alone.
    bool isLoggedIn() override { return true; }
    void getUsersInfo(const DStringPtr& ids, const sns::ResultDelegate& d) override {
        // The list is kept apart from the label: the scripts answer to plain "users" whatever the
        // ids are, and the batch tests read the exact text sent from here.
        idLists.push_back(utf8(ids));
        timed("users", d);
    }
    void invite(const DStringPtr& id, const DStringPtr& message, const lang::WeakDelegate1<int32_t>& d) override {
        // The arguments are part of the label, so a scripted reply is found only for this very
        // text, as "invite(11,Join)". A wrong id or message would therefore leave the call without
        // its reply.
        timed("invite(" + utf8(id) + "," + utf8(message) + ")", d);
    }
    void publish(const DStringPtr& text, const DStringPtr& link, const lang::WeakDelegate1<int32_t>& d) override {
        // A null link appears in the label as "<null>", which lets a script tell a post without a
        // link from one with an empty link.
        timed("publish(" + utf8(text) + "," + utf8(link) + ")", d);
    }
    std::vector<std::string> idLists;
    // One clock value for each call that went through timed(), in call order. gaps() works on this
    // list.
    std::vector<int64_t> times;

private:
    template <class D>
    void timed(const std::string& label, const D& d) {
        // Time and label are stored before the reply. A scripted reply can reach the action at
        // once, and the action may make its next call from inside it; stored afterwards, the inner
        // call would come before the outer one in both lists.
        times.push_back(g_now);
        calls.push_back(label);
        reply(label, d);
    }
};
using FakeVkontaktePtr = lang::DPtr<FakeVkontakte>;

// The real network with two openings for the tests: makeBackend() hands out the scripted fake
// instead of building a back-end, and feature() makes the feature check callable from outside.
class TestVKontakte final : public VKontakte {
public:
    explicit TestVKontakte(const FakeVkontaktePtr& backend) : fake(backend) {}
    QMT_CLASS_NAME(TestVKontakte)
    bool feature(int32_t f) { return isFeatureAvailable(f); }
    // Called while the network is being bound. It notes what the network passed, then returns the
    // same fake that the fixture holds, so a test can script and inspect it from outside. With a
    // null fake it returns a null back-end, which one test uses to make the binding fail.
    sns::SNVkontaktePtr makeBackend(const sns::SNPropertiesManagerPtr& properties, const DStringPtr& appId) override {
        madeWith = properties;
        appIdGiven = utf8(appId);
        return sns::SNVkontaktePtr(fake.raw());
    }
    FakeVkontaktePtr fake;
    sns::SNPropertiesManagerPtr madeWith;
    std::string appIdGiven;
};
using TestVKontaktePtr = lang::DPtr<TestVKontakte>;

// The ids "1" to "n" joined by ",".
std::string idsUpTo(int n) {
    std::string s;
    // The comma goes in front of each id but the first, so 3 gives "1,2,3" with no comma at the
    // end, and 0 gives an empty string.
    for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + std::to_string(i);
    return s;
}
// A list has one id more than it has commas: "1,2,3" has two commas and counts 3. The empty list
// needs its own case, as it would otherwise count 1.
size_t idCount(const std::string& list) { return list.empty() ? 0 : std::count(list.begin(), list.end(), ',') + 1; }

class VKontakteNetwork : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The old clock must be read before the next line overwrites the slot, since TearDown puts
        // this value back for the tests that follow.
        savedClock = zu::g_api[zu::kApi_k7qTimerGetMs].function;
        zu::g_api[zu::kApi_k7qTimerGetMs].function = reinterpret_cast<void (*)()>(&FakeClockMs);
        g_now = 100000;
        setting("V3_SN_SPRT_vk", "1");
        setting("V3_SN_SPRT_fb", "1");
        setting("sn.vk.app_id", "app7");
        setting("sn.fb.app_id", "app1");
        // The registry is set up before a test makes its first user, and TearDown clears it only
        // after the network has been let go.
        sn::User::createRegistry();
        // The vault gets a plain pointer to a member of this fixture. TearDown has to take it
        // back, or the vault would point into a destroyed fixture during the next test.
        Vault::setKeeper(&keeper);
    }
    void TearDown() override {
        Vault::setKeeper(nullptr);
        // The network goes before the user registry is cleared, because it can still hold its
        // current user at this point.
        vk = nullptr;
        sn::User::clearRegistry();
        zu::g_api[zu::kApi_k7qTimerGetMs].function = savedClock;
        NetworkTest::TearDown();
    }
    MemoryKeeper keeper;
    // Replaces both the back-end and the network, so a test that calls it again, as the loop over
    // statuses does, starts with an empty script and empty call lists. References to the earlier
    // network should not be used after that.
    TestVKontakte& make() {
        backend = new FakeVkontakte;
        vk = new TestVKontakte(backend);
        return bind(*vk);
    }
    // Logged in to the player service, so authorized actions run at once.
    TestVKontakte& signedIn() {
        make();
        holdSession(*vk);
        return *vk;
    }
    // Only the kind and the id are given, the rest is null. Such a user prints as "vk:3", so a
    // name in the output proves that a reply filled it. A null id gives a user without an id.
    static sn::IUserPtr user(const char* id, const sn::ISubNetworkTypePtr& kind = VKontakte::TYPE()) {
        return sn::IUserPtr(new sn::User(kind, str(id), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    // Frames of 100 ms on the clock until the condition holds, for 30 s at the most.
    template <class F>
    bool clockUntil(F&& done) {
        // The condition is tested before the clock moves, so a result that is already there leaves
        // g_now untouched; tests for "at once" depend on that. Otherwise at most 30000 / 100 = 300
        // frames run, and a timer set for 2500 ms can fire on the 25th at the earliest.
        for (const int64_t end = g_now + 30000; !done() && g_now < end;) {
            g_now += 100;
            scheduler->run();
        }
        return done();
    }
    // The count covers everything the observer has heard so far, not what is new. A test that uses
    // one observer for a second result has to wait for 2, or it would return at once with the
    // first.
    template <class H>
    bool heardOnClock(const H& h, size_t n = 1) {
        return clockUntil([&] { return h->codes.size() >= n; });
    }
    // The gaps between the back-end's calls.
    std::vector<int64_t> gaps() const {
        std::vector<int64_t> out;
        // Starts at the second call, so four calls give three gaps and one call or none gives an
        // empty list. Calls at 100000 and 102500 give the single gap 2500.
        for (size_t i = 1; i < backend->times.size(); ++i) out.push_back(backend->times[i] - backend->times[i - 1]);
        return out;
    }
    // Builds the action on the current network but does not start it, so that a test can either
    // run it through the fixture or start it itself and move the clock.
    lang::DPtr<VKontakte::Login_Action> loginAction(const lang::DPtr<Heard<sn::IUserPtr>>& h) {
        return lang::DPtr<VKontakte::Login_Action>(new VKontakte::Login_Action(h->observer(), quiet, nullptr, vk));
    }

    void (*savedClock)() = nullptr;
    FakeVkontaktePtr backend;
    TestVKontaktePtr vk;
};

// ---- kind, start-up, statuses and users

TEST_F(VKontakteNetwork, TheKindNeedsItsSwitchTheExtensionAndAnApplicationId) {
    // The second call must return the same object as the first, since the list of platform kinds
    // further down is also compared by pointer.
    const sn::ISubNetworkTypePtr kind = VKontakte::TYPE();
    EXPECT_EQ(kind.raw(), VKontakte::TYPE().raw());
    EXPECT_EQ(utf8(kind->getId()), "vk");
    EXPECT_EQ(utf8(kind->getName()), "VKontakte");
    EXPECT_TRUE(kind->isSupported());
    setting("sn.vk.app_id", "");
    EXPECT_FALSE(kind->isSupported());
    EXPECT_EQ(kind->createSubNetwork(), nullptr);
    setting("sn.vk.app_id", "app7");
    // The application id is valid again here, so the refusal that follows can only come from the
    // missing extension. Both changes of the flag are followed by a reset of the stubs before the
    // kind is asked again.
    extensions->vkPresent = false;
    zu::ExtStubsReset();
    EXPECT_FALSE(kind->isSupported());
    extensions->vkPresent = true;
    zu::ExtStubsReset();
    const sn::ISubNetworkPtr made = kind->createSubNetwork();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->instanceOf("VKontakte"));
    // The platform's kinds: the player service's, then this one.
    const qmt::util::DVectorPtr platformKinds = bk::Utils::getSubNetworkTypes();
    ASSERT_EQ(platformKinds->size(), 5);
    EXPECT_EQ(platformKinds->elementAt(1), kind.raw());
}

TEST_F(VKontakteNetwork, TheBackEndKeepsItsTokenInTheNetworksProperties) {
    TestVKontakte& n = make();
    EXPECT_EQ(n.appIdGiven, "app7");
    ASSERT_NE(n.madeWith, nullptr);
    // Written through the manager that the back-end was given and read through the network: the
    // two must be one store, or a token saved by the back-end would be lost to the network.
    n.madeWith->setString(str("SNVK_token"), str("t1"));
    EXPECT_EQ(utf8(n.getProperties()->getString(str("SNVK_token"))), "t1");

    // A network whose makeBackend() returns null must refuse to start with this exception code
    // instead of going on without a back-end.
    vk = new TestVKontakte(nullptr);
    try {
        bind(*vk);
        ADD_FAILURE() << "no exception";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_EQ(e.code(), 0x5000100u);
    }
}

TEST_F(VKontakteNetwork, StatusesMapToResultCodes) {
    // Pairs of back-end status and expected result code. Several statuses share code 1, among them
    // 2, 5 and 6, so the code alone does not tell which failure it was. The last two rows show
    // that statuses outside the known range, negative ones included, become -2.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},  {1, 1003}, {2, 1}, {3, 9},  {4, 1},   {5, 1},
                                                {6, 1},  {7, -1},   {8, 15}, {9, 1001}, {12, -2}, {-3, -2}};
    for (const auto& [status, code] : rows) EXPECT_EQ(VKontakte::statusToResultState(status)->getCode(), code) << status;
}

TEST_F(VKontakteNetwork, UserTables) {
    EXPECT_EQ(VKontakte::Hashtable_2_User(nullptr), nullptr);
    // An id made of spaces counts as no id, and without an id there is no user, even if a name is
    // present.
    EXPECT_EQ(VKontakte::Hashtable_2_User((table({{"id", "  "}, {"first_name", "Ivan"}}))), nullptr);
    // The table passes through several conversions: the id loses its spaces, the two names are
    // joined by one space, sex 2 becomes gender 1, and the day.month.year date 5.3.1991 turns into
    // 1991-3-5 without padding zeros.
    const sn::IUserPtr full = VKontakte::Hashtable_2_User((
        table({{"id", " 42 "}, {"first_name", "Ivan"}, {"last_name", "Petrov"}, {"email", "i@p"}, {"avatar", "http://p"},
               {"friends", "1,2"}, {"appfriends", "2"}, {"sex", "2"}, {"bdate", "5.3.1991"}})));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(who(full), "vk:42/Ivan Petrov");
    EXPECT_EQ(utf8(full->getEmail()), "i@p");
    EXPECT_EQ(utf8(full->getAvatar()), "http://p");
    EXPECT_EQ(utf8(full->getFriends()), "1,2");
    EXPECT_EQ(utf8(full->getProperty(str("appfriends"))), "2");
    EXPECT_EQ(full->getGender(), 1);
    EXPECT_EQ(utf8(full->getBirthday()), "1991-3-5");

    const struct {
        const char* first;
        const char* last;
        const char* sex;
        const char* bdate;
        const char* name;
        int32_t gender;
        const char* birthday;
    } rows[] = {
        {"", "Petrov", "1", "5.3", "Petrov", 2, "0000-3-5"},
        {"Ivan", "", "0", "1991", "Ivan", 0, "<null>"},
        {"", "", "male", "", "<null>", 0, "<null>"},
        {"Ivan", "Petrov", "3", "1.2.3.4", "Ivan Petrov", 0, "<null>"},
    };
    for (const auto& row : rows) {
        const sn::IUserPtr u = VKontakte::Hashtable_2_User((table(
            {{"id", "7"}, {"first_name", row.first}, {"last_name", row.last}, {"sex", row.sex}, {"bdate", row.bdate}})));
        EXPECT_EQ(utf8(u->getName()), row.name) << row.first << "|" << row.last;
        EXPECT_EQ(u->getGender(), row.gender) << row.sex;
        EXPECT_EQ(utf8(u->getBirthday()), row.birthday) << row.bdate;
    }
}

TEST_F(VKontakteNetwork, FeaturesAndTheFriendIdSplit) {
    TestVKontakte& n = make();
    for (int32_t f : {3, 13, 14}) EXPECT_TRUE(n.feature(f)) << f;
    EXPECT_FALSE(n.feature(8));
    // The setting switches feature 14 off although the network itself offers it, as the loop above
    // has shown. isFeatureSupported() takes the setting into account.
    setting("FEATURE_INVITE", "false");
    EXPECT_FALSE(n.isFeatureSupported(14));

    // Compares function addresses, so both networks share one function and a change made for one
    // of them changes the other too.
    EXPECT_EQ(VKontakte::splitIdList, &sn::splitIdList) << "the Facebook network's split";
    // Ids are trimmed and blank pieces dropped: of the four pieces " 1 ", " ", "2" and "" only "1"
    // and "2" stay. A null list gives an empty array, not null, so callers can take its length.
    const lang::DStringArrayPtr ids = VKontakte::splitIdList(str(" 1 , ,2,"));
    ASSERT_EQ(ids->length(), 2);
    EXPECT_EQ(utf8(DStringPtr(ids->elementAt(1))), "2");
    EXPECT_EQ(VKontakte::splitIdList(nullptr)->length(), 0);
    const sn::IUserPtr u = user("me");
    u->setFriends(str("1,2,3"));
    u->setProperty(str("appfriends"), str("2"));
    // Filter 2 leaves out the friends who are also listed in "appfriends": 1,2,3 without 2 leaves
    // two ids.
    EXPECT_EQ(VKontakte::getFriendIds(u, sn::ISubNetwork::FriendListFilter(2))->length(), 2);
}

// ---- login

TEST_F(VKontakteNetwork, LoginResumesOnlyWithAStoredLastUser) {
    make();
    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    // No last user is stored yet, so the action must ask for a relogin. Had it made a plain login,
    // the script's label would not match and no result would come.
    backend->then("login relogin", 0, table({{"id", "42"}, {"first_name", "Ivan"}}));
    ASSERT_TRUE(run(loginAction(h), h));
    EXPECT_EQ(h->codes[0], 0);
    EXPECT_EQ(who(h->values[0]), "vk:42/Ivan");

    // The stored user is what turns the next attempt from a relogin into a plain login.
    vk->storeLastUser(h->values[0]);
    backend->then("login", 0, table({{"id", " "}}));
    ASSERT_TRUE(run(loginAction(h), h));
    EXPECT_EQ(h->codes[1], 9) << "a success without a usable user";
    EXPECT_EQ(h->values[1], nullptr);
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"login relogin", "login"})) << "no retry after 9";
}

TEST_F(VKontakteNetwork, AFailingLoginIsTriedFourTimesTwoAndAHalfSecondsApart) {
    make();
    // Status 2 is a failure that is worth another try. Exactly four replies are scripted, as many
    // as the action may use up.
    for (int i = 0; i < 4; ++i) backend->then("login relogin", 2);
    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    const int64_t start = g_now;
    loginAction(h)->start(nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 1);
    EXPECT_EQ(h->values[0], nullptr);
    ASSERT_EQ(backend->times.size(), 4u);
    EXPECT_EQ(backend->times[0], start);
    for (int64_t gap : gaps()) EXPECT_GE(gap, 2500);
    // Four attempts have three waits between them, 3 x 2500 = 7500 ms. The checks use "at least"
    // because the clock moves in steps of 100 ms.
    EXPECT_GE(g_now - start, 7500);
    // No fifth attempt comes later.
    g_now += 10000;
    // The clock is now four intervals further on, so a retry timer that was still set would fire
    // in this run.
    scheduler->run();
    EXPECT_EQ(backend->calls.size(), 4u);
}

TEST_F(VKontakteNetwork, NoTokenOrABusyLoginEndsAtOnceAndALaterSuccessEndsTheRetries) {
    // Both statuses are heard as code 1, the same as status 2, which is retried. The decision to
    // retry must therefore rest on the back-end's status; taken from the result code, it could not
    // tell them apart.
    for (int32_t status : {5, 6}) {
        make();
        backend->then("login relogin", status);
        lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
        const int64_t start = g_now;
        loginAction(h)->start(nullptr);
        ASSERT_TRUE(heardOnClock(h));
        EXPECT_EQ(h->codes[0], 1) << status;
        // heardOnClock() does not move the clock if the result is already there, so an unchanged
        // time shows that no timer was waited for.
        EXPECT_EQ(g_now, start) << "heard at once";
        EXPECT_EQ(backend->calls.size(), 1u);
    }
    make();
    // Status 8 is among those that are retried. The second reply succeeds, and the count of two
    // calls shows that the attempts stop there.
    backend->then("login relogin", 8);
    backend->then("login relogin", 0, table({{"id", "42"}}));
    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    loginAction(h)->start(nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 0);
    EXPECT_EQ(backend->calls.size(), 2u);
}

TEST_F(VKontakteNetwork, AReportOrATickForAnActionThatIsGoneReachesNothing) {
    make();
    backend->then("login relogin", 2);
    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    // Running and pending tasks are added up, so that a timer counts the same whether or not the
    // scheduler has taken it over yet.
    const auto tasks = [&] { return scheduler->taskCount() + scheduler->pendingCount(); };
    // Tasks an earlier test left leave on the next runs.
    for (int i = 0; i < 3; ++i) scheduler->run();
    const int before = tasks();
    loginAction(h)->start(nullptr);
    ASSERT_EQ(backend->calls.size(), 1u);
    EXPECT_EQ(tasks(), before + 1) << "the retry's timer";
    // The queue's stop drops its running actions; the action's end stops its timer.
    sn::ActionQueue::shutdown();
    // The queue is set up again at once, because the second half of the test starts another
    // action.
    sn::ActionQueue::init();
    // Here the wait is meant to run out. Its 30 s cover twelve retry intervals, so a timer that
    // outlived its action would have made a second call.
    ASSERT_FALSE(clockUntil([&] { return backend->calls.size() > 1; }));
    EXPECT_EQ(tasks(), before);

    // A report that comes after its action is gone.
    loginAction(h)->start(nullptr);
    // No reply is scripted this time, so the fake keeps the delegate and the test can answer it
    // after the action is gone.
    ASSERT_TRUE(backend->keeps("login relogin"));
    sn::ActionQueue::shutdown();
    sn::ActionQueue::init();
    // As the real back-ends do, the fake's report drops what the dead target raises.
    sns::guardedCallback([&] { backend->answer("login relogin", 0, table({{"id", "42"}})); });
    EXPECT_TRUE(h->codes.empty());
}

// ---- friends

TEST_F(VKontakteNetwork, EveryFriendListLogsInAgainAndFillsTheFriends) {
    signedIn();
    // The list makes a plain login, not a relogin, and takes the ids from its reply. With filter
    // 2, friend 2 drops out as an "appfriends" entry, which leaves 1 and 3 for the users call.
    backend->then("login", 0, table({{"id", "me"}, {"first_name", "Me"}, {"friends", "1,2,3"}, {"appfriends", "2"}}));
    backend->then("users", 0, table({{"1", "{id=1;first_name=Ivan}"}}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    vk->getFriendList(sn::ISubNetwork::FriendListFilter(2), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 0);
    // 3 is missing from the reply: it keeps its id-only user.
    EXPECT_EQ(who(h->values[0]), "vk:1/Ivan vk:3");
    EXPECT_EQ(backend->idLists, std::vector<std::string>{"1,3"});
    EXPECT_EQ(who(vk->getUser()), "vk:me/Me") << "the profile is the current user";

    // A failing login ends the list with its code; a login without a user with 9.
    backend->then("login", 5);
    backend->then("login", 0, table({{"first_name", "nobody"}}));
    vk->getFriendList(sn::ISubNetwork::FriendListFilter(0), h->observer(), quiet, nullptr);
    vk->getFriendList(sn::ISubNetwork::FriendListFilter(0), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnClock(h, 3));
    EXPECT_EQ(h->codes[1], 1);
    EXPECT_EQ(h->codes[2], 9);
    EXPECT_EQ(h->values[1], nullptr);
    EXPECT_EQ(h->values[2], nullptr);
}

TEST_F(VKontakteNetwork, FifteenHundredFriendsComeInBatchesOf700And700And100) {
    signedIn();
    backend->then("login", 0, table({{"id", "me"}, {"friends", idsUpTo(1500).c_str()}}));
    // Four replies serve three batches: the first succeeds, the second fails and is sent again,
    // the third succeeds. The empty table is a success too; it leaves the users of its batch with
    // their ids alone.
    backend->then("users", 0, table({{"1", "{id=1;first_name=First}"}}));
    backend->then("users", 2);  // the second batch once fails
    backend->then("users", 0, table({}));
    backend->then("users", 0, table({{"1500", "{id=1500;first_name=Last}"}}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    vk->getFriendList(sn::ISubNetwork::FriendListFilter(0), h->observer(), quiet, nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 0);
    ASSERT_EQ(backend->idLists.size(), 4u);
    EXPECT_EQ(idCount(backend->idLists[0]), 700u);
    EXPECT_EQ(backend->idLists[1], backend->idLists[2]) << "the same batch again";
    EXPECT_EQ(idCount(backend->idLists[2]), 700u);
    // Cuts off the first 1400 ids and, with the + 1, the comma after them, so that "1401" to
    // "1500" remain as the last batch.
    EXPECT_EQ(backend->idLists[3], idsUpTo(1500).substr(idsUpTo(1400).size() + 1));
    // Index 0 is the login and index 1 the first batch, so 2 and 3 are the failed second batch and
    // its repetition.
    EXPECT_GE(backend->times[3] - backend->times[2], 2500);
    ASSERT_EQ(h->values[0]->length(), 1500);
    EXPECT_EQ(who(sn::IUserPtr(h->values[0]->elementAt(0))), "vk:1/First");
    EXPECT_EQ(who(sn::IUserPtr(h->values[0]->elementAt(1499))), "vk:1500/Last");
    // Index 700 is the first user of the second batch, whose successful reply was empty; it must
    // still stand in its place.
    EXPECT_EQ(who(sn::IUserPtr(h->values[0]->elementAt(700))), "vk:701");
}

TEST_F(VKontakteNetwork, ABatchOfUsersWithoutIdsFailsAfterFourAttempts) {
    signedIn();
    for (int i = 0; i < 4; ++i) backend->then("users", 2);
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    // The list has three entries but no id to send. It is not treated as empty: the request goes
    // out with an empty id list and its failures are retried as usual.
    sn::IUserArrayPtr list = users({user(nullptr), sn::IUserPtr(), user(nullptr)});
    const int64_t start = g_now;
    lang::DPtr<VKontakte::FillUsersInfo_Action>(new VKontakte::FillUsersInfo_Action(list, h->observer(), quiet, nullptr, vk))
        ->start(nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 1);
    EXPECT_EQ(h->values[0], nullptr);
    EXPECT_EQ(backend->idLists, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_GE(g_now - start, 7500);

    // Nothing to fill: at once, with code 0.
    lang::DPtr<VKontakte::FillUsersInfo_Action>(new VKontakte::FillUsersInfo_Action(nullptr, h->observer(), quiet, nullptr, vk))
        ->start(nullptr);
    ASSERT_TRUE(heardOnClock(h, 2));
    EXPECT_EQ(h->codes[1], 0);
    // A null list succeeds without asking the back-end, so the number of calls stays at the four
    // from above.
    EXPECT_EQ(backend->idLists.size(), 4u);
}

TEST_F(VKontakteNetwork, UsersWithoutIdsLeaveNoTraceAndAReplyWithoutATableFailsItsBatch) {
    signedIn();
    // A user without an id, or none, adds neither its id nor a comma; a found table without
    // a usable id leaves its user as it was.
    backend->then("users", 0, table({{"5", "{first_name=NoId}"}, {"6", "{id=6;first_name=Six}"}}));
    lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
    lang::DPtr<VKontakte::FillUsersInfo_Action>(new VKontakte::FillUsersInfo_Action(
                                                    users({user(nullptr), user("5"), sn::IUserPtr(), user("6")}),
                                                    h->observer(), quiet, nullptr, vk))
        ->start(nullptr);
    ASSERT_TRUE(heardOnClock(h));
    EXPECT_EQ(h->codes[0], 0);
    EXPECT_EQ(backend->idLists, std::vector<std::string>{"5,6"});
    // The result keeps the length and order of the list that went in, with the null entry still
    // null. User 5 got a table without an id, so nothing replaced it, while 6 got its name.
    EXPECT_EQ(who(h->values[0]), "vk:<null> vk:5 <null> vk:6/Six");

    // A success without a table is -2, retried as a failure.
    for (int i = 0; i < 4; ++i) backend->then("users", 0);
    lang::DPtr<VKontakte::FillUsersInfo_Action>(
        new VKontakte::FillUsersInfo_Action(users({user("7")}), h->observer(), quiet, nullptr, vk))
        ->start(nullptr);
    ASSERT_TRUE(heardOnClock(h, 2));
    EXPECT_EQ(h->codes[1], -2);
    EXPECT_EQ(h->values[1], nullptr);
    EXPECT_EQ(backend->idLists, (std::vector<std::string>{"5,6", "7", "7", "7", "7"}));
}

// ---- posts and invitations

TEST_F(VKontakteNetwork, APostSendsItsDescriptionAndLinkOnce) {
    signedIn();
    lang::DPtr<HeardResult> h(new HeardResult);
    // Name, caption and picture are fixed because they never appear in the expected calls; only
    // the link and the description decide what is sent.
    const auto post = [](const char* link, const char* description) {
        return sn::PostPtr(new sn::Post(str(link), str("name"), str("caption"), str(description), str("picture")));
    };
    backend->then("publish(Hello,<null>)", 0);
    backend->then("publish(Hello,http://l)", 2);
    vk->publish(nullptr, h->observer(), quiet, nullptr);
    vk->publish(post("http://l", ""), h->observer(), quiet, nullptr);
    vk->publish(post(nullptr, "Hello"), h->observer(), quiet, nullptr);
    vk->publish(post("http://l", "Hello"), h->observer(), quiet, nullptr);
    ASSERT_TRUE(clockUntil([&] { return h->codes.size() >= 4; }));
    // A null post and an empty description are refused with 1003 before the back-end is reached,
    // while a missing link is allowed. The last post fails with status 2 and is not repeated, so
    // four posts make two calls.
    EXPECT_EQ(h->codes, (std::vector<int32_t>{1003, 1003, 0, 1}));
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"publish(Hello,<null>)", "publish(Hello,http://l)"}));
}

TEST_F(VKontakteNetwork, InvitationsGoToTheVKontakteUsersOneAtATime) {
    signedIn();
    const sn::IUserPtr a = user("11"), b = user("12"), c = user("13");
    // The attempts are counted over the whole invitation, not per user. When every call fails,
    // user 11 uses up four attempts, and 12 and 13 get one each. A success resets the count: with
    // replies 2, 0, 2, 0 both users get a second try. An empty list is refused with 1003 and makes
    // no call.
    const struct {
        const char* what;
        sn::IUserArrayPtr users;
        std::vector<int32_t> replies;  // for every call, in order
        int32_t code;
        std::string invited;
        std::vector<std::string> calls;
    } rows[] = {
        {"a Facebook user is skipped", users({user("f1", sn::Facebook::TYPE()), a}), {0}, 0, "vk:11", {"invite(11,Join)"}},
        {"no users", users({}), {}, 1003, "<null>", {}},
        {"every call fails", users({a, b, c}), {2, 2, 2, 2, 2, 2}, 1, "<null>",
         {"invite(11,Join)", "invite(11,Join)", "invite(11,Join)", "invite(11,Join)", "invite(12,Join)",
          "invite(13,Join)"}},
        {"a success starts the count again", users({a, b}), {2, 0, 2, 0}, 0, "vk:11 vk:12",
         {"invite(11,Join)", "invite(11,Join)", "invite(12,Join)", "invite(12,Join)"}},
    };
    for (const auto& row : rows) {
        // The rows share one back-end, so the records of the row before have to go, or calls and
        // gaps would run together.
        backend->calls.clear();
        backend->times.clear();
        for (size_t i = 0; i < row.replies.size(); ++i) {
            // Reply i belongs to expected call i, so a row needs at least as many calls as
            // replies.
            const std::string label = row.calls[i];
            backend->then(label, row.replies[i]);
        }
        lang::DPtr<Heard<sn::IUserArrayPtr>> h(new Heard<sn::IUserArrayPtr>);
        vk->invite(str("Join"), row.users, h->observer(), quiet, nullptr);
        ASSERT_TRUE(heardOnClock(h)) << row.what;
        EXPECT_EQ(h->codes[0], row.code) << row.what;
        EXPECT_EQ(who(h->values[0]), row.invited) << row.what;
        EXPECT_EQ(backend->calls, row.calls) << row.what;
        const std::vector<int64_t> between = gaps();
        // Code 1 picks out the row in which every call fails. Its six calls give five gaps: three
        // between the attempts for 11, then the steps from 11 to 12 and from 12 to 13.
        if (row.code == 1) {
            // The first user's four attempts are 2.5 s apart; the later users' one each follows at once.
            ASSERT_EQ(between.size(), 5u);
            for (size_t i = 0; i < 3; ++i) EXPECT_GE(between[i], 2500) << i;
            EXPECT_EQ(between[3], 0);
            EXPECT_EQ(between[4], 0);
        }
    }
}

// ---- through the extension

TEST_F(VKontakteNetwork, ALoginThroughTheExtensionBecomesTheNetworksUser) {
    const sn::ISubNetworkPtr real = VKontakte::TYPE()->createSubNetwork();
    ASSERT_NE(real, nullptr);
    // The cast to a reference throws if the kind made some other network, so the test cannot go on
    // with a wrong object.
    auto& network = dynamic_cast<VKontakte&>(*real);
    bind(network);
    service.then(ReplyBuilder().int32(0).tail("sess:S9;user_id:77"));
    service.then(ReplyBuilder().int32(0));

    lang::DPtr<Heard<sn::IUserPtr>> h(new Heard<sn::IUserPtr>);
    network.login(h->observer(), quiet, nullptr);
    // The extension's callback has to be registered before the test can play the extension's part
    // and report a token through it.
    ASSERT_TRUE(until([&] { return extensions->vkLoginCallback != nullptr; }));
    // Set before the two reports, so that whatever they lead to already finds the extension logged
    // in.
    extensions->vkLoggedIn = true;
    extensions->vkLogin("tok");
    extensions->vkProfile(R"({"response":{"user":{"id":42,"first_name":"Ivan","last_name":"Petrov","bdate":"5.3"},)"
                          R"("friends":{"a":[1,2]},"appfriends":[2]}})");
    ASSERT_TRUE(until([&] { return !h->codes.empty(); }));
    EXPECT_EQ(h->codes[0], 0);
    // The part after # is the user_id from the player service's reply, so the user combines the
    // extension's profile with the player service's login.
    EXPECT_EQ(who(h->values[0]), "vk:42/Ivan Petrov#77");
    EXPECT_EQ(utf8(h->values[0]->getBirthday()), "0000-3-5");
    EXPECT_EQ(utf8(h->values[0]->getFriends()), "1,2");
    EXPECT_EQ(who(network.getUser()), "vk:42/Ivan Petrov#77");
    // The store must not hold the token as plain text. It is unsealed with the use for network
    // tokens and must then give back exactly what the extension reported.
    const DStringPtr stored = network.getProperties()->getString(str("SNVK_token"));
    EXPECT_TRUE(Vault::isSealed(stored));
    EXPECT_EQ(utf8(Vault::unseal(stored, Vault::Use::kNetworkToken)), "tok");
    EXPECT_EQ(extensions->calls,
              (std::vector<std::string>{"Init(app7)", "Logout", "Authorize(68098,0,0,1)", "RequestProfile"}))
        << "no last user: a fresh authorization";
    EXPECT_EQ(sns::SNVkontakte_platform::liveContexts(), 0);

    // Logged out, the store holds no token, sealed or not.
    lang::DPtr<HeardResult> out(new HeardResult);
    network.logout(out->observer(), quiet, nullptr);
    // No scheduler run comes before this check, so the logout has to report its result during the
    // call itself.
    EXPECT_EQ(out->codes, std::vector<int32_t>{0});
    EXPECT_FALSE(network.getProperties()->getString(str("SNVK_token")));
    EXPECT_FALSE(network.getUser());
}

}  // namespace vkontakte_network
}  // namespace sntest
