/*
 * Each test calls a backend method, then plays the extension's answer through the fake (vkLogin,
 * vkProfile, vkUsers or vkSend) and compares two logs as text. fake->calls holds what was asked of
 * the extension mixed with the property writes, so the order between the two is checked as well.
 * receiver->reports holds what reached the caller: a code, followed by the data or <null> where
 * the delegate takes data. Both logs grow until a test clears them. Whether a login is in progress
 * is asked of the class, not of one backend, so a test that leaves a login unanswered affects the
 * next one.
 */
#include "sdk/socialnetwork/backends/backend_factories.h"
#include "sdk/socialnetwork/backends/vkontakte/sn_vkontakte.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"
#include "tests/sdk/socialnetwork/memory_keeper.h"

namespace sntest {
namespace {

using Vk = sns::SNVkontakte_platform;
using Vault = com::brightkeel::sdk::quillcrest::PasswordVault;

// The use given here must match the one the token is opened with: a token sealed for kNetworkToken
// does not open under the default use.
DStringPtr sealedToken(const char* token) { return Vault::seal(str(token), Vault::Use::kNetworkToken); }

// Token storage that notes its writes among the extension's calls.
class NotedProperties final : public com::brightkeel::sdk::socialnetworks::SNPropertiesManager {
public:
    QMT_CLASS_NAME(NotedProperties)
    void setString(const DStringPtr& key, const DStringPtr& value) override {
        // A sealed value is noted only as the word "sealed", so expected lists need no sealed
        // text, while a token stored plain would show in full and fail the comparison.
        const std::string shown = !value ? "<null>" : Vault::isSealed(value) ? "sealed" : utf8(value);
        FakeExtensions::current()->calls.push_back("set(" + utf8(key) + "=" + shown + ")");
        // A null value removes the key, so a later getString returns null and count() gives 0, as
        // for a key never set.
        if (value) values[utf8(key)] = value;
        else values.erase(utf8(key));
    }
    // Reads are not noted, so the expected call lists hold writes and saves only.
    DStringPtr getString(const DStringPtr& key) override {
        const auto it = values.find(utf8(key));
        return it == values.end() ? DStringPtr() : it->second;
    }
    void save() override { FakeExtensions::current()->calls.push_back("save"); }
    std::map<std::string, DStringPtr> values;
};

class VkBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        Vault::setKeeper(&keeper);
        // Building the backend already notes Init(app7), which is why tests that compare later
        // calls clear the log first.
        backend = new Vk(properties, str("app7"));
    }
    void TearDown() override {
        // No login may stay in progress for the next test.
        if (Vk::isLoginBusy()) fake->vkLogin(nullptr);
        // The fixture's own reference has to go before the count below, or its context would still
        // be alive.
        backend = nullptr;
        EXPECT_EQ(Vk::liveContexts(), 0);
        Vault::setKeeper(nullptr);
        BackendTest::TearDown();
    }
    // Logs in with token "t1" and the given profile reply.
    void loginWith(const char* profile) {
        // The order is that of a real login: the request, then the token, which makes the backend
        // ask for the profile, then the profile, which completes the login. The sealed token stays
        // in properties afterwards; only the two logs are emptied.
        backend->login(receiver->delegate(), false);
        fake->vkLoggedIn = true;
        fake->vkLogin("t1");
        fake->vkProfile(profile);
        receiver->reports.clear();
        fake->calls.clear();
    }
    MemoryKeeper keeper;
    lang::DPtr<NotedProperties> properties{new NotedProperties};
    lang::DPtr<Vk> backend;
};

TEST_F(VkBackend, ConstructionInitsWithTheApplicationId) {
    EXPECT_EQ(fake->calls, std::vector<std::string>{"Init(app7)"});
    EXPECT_THROW(Vk(nullptr, str("a")), lang::DExceptionBase);
}

// A stored token is tried with Resume first, and Authorize follows only if that leaves the
// extension logged out. With "old" stored and resumeLogsIn false the calls are Resume(old), then
// Authorize. A relogin passes over the stored token and logs out before it authorizes.
TEST_F(VkBackend, LoginBranches) {
    const struct {
        const char* name;
        const char* storedToken;
        bool relogin;
        bool resumeLogsIn;
        std::vector<std::string> calls;
        bool plain = false;
    } cases[] = {
        {"no token", nullptr, false, false, {"Authorize(68098,0,0,1)"}},
        {"resume fails", "old", false, false, {"Resume(old)", "Authorize(68098,0,0,1)"}},
        {"resume works", "old", false, true, {"Resume(old)"}},
        {"relogin", "old", true, true, {"Logout", "Authorize(68098,0,0,1)"}},
        {"a token an earlier version kept plain is sealed", "old", false, true,
         {"set(SNVK_token=sealed)", "save", "Resume(old)"}, true},
    };
    for (const auto& c : cases) {
        properties->values.clear();
        // Only the plain case stores the raw text; the backend must then seal and save it before
        // it resumes, yet still hand the readable "old" to Resume.
        if (c.storedToken) properties->values["SNVK_token"] = c.plain ? str(c.storedToken) : sealedToken(c.storedToken);
        fake->vkLoggedIn = false;
        fake->vkLoginOnResume = c.resumeLogsIn;
        fake->calls.clear();
        backend->login(receiver->delegate(), c.relogin);
        EXPECT_EQ(fake->calls, c.calls) << c.name;
        // A null token ends the login of this case; left pending, it would make the next case's
        // login report 6 instead of calling the extension.
        fake->vkLogin(nullptr);
    }
}

TEST_F(VkBackend, LoginResults) {
    backend->login(receiver->delegate(), false);
    // The second request is refused at once with 6 while the first stays pending, so the null
    // token below still gets its own report, 5, and stores nothing.
    backend->login(receiver->delegate(), false);
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"6 <null>"});
    fake->vkLogin(nullptr);
    EXPECT_EQ(receiver->reports.back(), "5 <null>");
    EXPECT_TRUE(properties->values.empty());

    fake->calls.clear();
    receiver->reports.clear();
    backend->login(receiver->delegate(), false);
    fake->vkLogin("tok");
    // The token is saved before the profile is requested, so it is kept whatever the profile reply
    // turns out to be.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Authorize(68098,0,0,1)", "set(SNVK_token=sealed)", "save",
                                                     "RequestProfile"}));
    // Sealed as the account password is: the stored text holds nothing of the token.
    const DStringPtr stored = properties->values["SNVK_token"];
    EXPECT_EQ(utf8(stored).find("tok"), std::string::npos);
    EXPECT_EQ(utf8(Vault::unseal(stored, Vault::Use::kNetworkToken)), "tok");
    EXPECT_FALSE(Vault::unseal(stored)) << "it opens as nothing but a token";
    EXPECT_TRUE(receiver->reports.empty()) << "the profile reply reports the login";
    fake->vkProfile(R"({"response":{"user":{"id":42,"first_name":"Ann","photo_max":"http://p"},)"
                    R"("friends":{"a":[1,2]},"appfriends":[2]}})");
    // The user's fields are lifted to the top level beside the lists, and photo_max is reported as
    // avatar. Lists become comma-separated text, even when nested: {"a":[1,2]} gives friends=1,2.
    EXPECT_EQ(receiver->reports,
              std::vector<std::string>{"0 {appfriends=2, avatar=http://p, first_name=Ann, friends=1,2, id=42}"});
}

TEST_F(VkBackend, LogoutForgetsTheToken) {
    loginWith(R"({"r":{"u":{"id":5}}})");
    ASSERT_TRUE(properties->values.count("SNVK_token"));
    backend->logout();
    // The stored token is cleared and saved before the extension is told to log out.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"set(SNVK_token=<null>)", "save", "Logout"}));
    EXPECT_FALSE(properties->getString(str("SNVK_token")));
    // The next login has nothing to resume.
    fake->calls.clear();
    fake->vkLoggedIn = false;
    backend->login(receiver->delegate(), false);
    EXPECT_EQ(fake->calls, std::vector<std::string>{"Authorize(68098,0,0,1)"});
}

// Comparing the whole report list proves that there is exactly one report per reply. Each failure
// must also end its login, or the next round would start with a 6. The byte 0xff never occurs in
// valid UTF-8, so the last reply fails although its JSON structure is sound.
TEST_F(VkBackend, UnreadableRepliesReportTwoOnce) {
    const struct {
        const char* name;
        const char* json;
    } cases[] = {{"none", nullptr}, {"not JSON", "{oops"}, {"not UTF-8", "{\"r\":{\"u\":{\"n\":\"\xff\"}}}"}};
    for (const auto& c : cases) {
        receiver->reports.clear();
        backend->login(receiver->delegate(), false);
        fake->vkLogin("t");
        fake->vkProfile(c.json);
        EXPECT_EQ(receiver->reports, std::vector<std::string>{"2 <null>"}) << c.name;
    }
}

TEST_F(VkBackend, UsersWalk) {
    loginWith(R"({"r":{"u":{"id":5}}})");
    backend->getUsersInfo(str("1,2"), receiver->delegate());
    EXPECT_EQ(fake->calls, std::vector<std::string>{"RequestUsers(1,2)"});
    fake->vkUsers(R"([{"id":1,"first_name":"A","photo_max":"p"},{"id":2,"sex":1},{"name":"no id"}])");
    // The result is keyed by user id, so the third entry, which has none, is dropped. Fields
    // absent from the reply are left out, not reported as empty.
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"0 {1={avatar=p, first_name=A, id=1}, 2={id=2, sex=1}}"});
    receiver->reports.clear();
    backend->getUsersInfo(str("3"), receiver->delegate());
    fake->vkUsers("not json");
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"2 <null>"});
}

TEST_F(VkBackend, InviteAndPublish) {
    // The outer keys are r and u here, not response and user, yet id 42 is found: Publish below
    // carries it as its first argument.
    loginWith(R"({"r":{"u":{"id":42}}})");
    backend->invite(str("x9"), nullptr, receiver->statusDelegate());
    fake->vkSend(1);
    backend->publish(str("hi"), str("http://l"), receiver->statusDelegate());
    fake->vkSend(0);
    // "x9" is not a number and reaches the extension as user 0. An answer of 1 to a send is
    // reported as 0, and an answer of 0 as 2.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Invite(0,<null>)", "Publish(42,hi,http://l)"}));
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"0", "2"}));
}

// The login is checked before the text: the same empty arguments give 8 while logged out and 2
// once logged in. Neither outcome reaches the extension, and a null text throws instead of being
// reported.
TEST_F(VkBackend, GatesBeforeTheExtension) {
    const auto run = [&] {
        backend->getUsersInfo(str(""), receiver->delegate());
        backend->invite(str(""), str("m"), receiver->statusDelegate());
        backend->publish(str(""), nullptr, receiver->statusDelegate());
    };
    fake->calls.clear();
    run();
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"8 <null>", "8", "8"}));
    receiver->reports.clear();
    fake->vkLoggedIn = true;
    run();
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"2 <null>", "2", "2"}));
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_THROW(backend->getUsersInfo(nullptr, receiver->delegate()), lang::DExceptionBase);
    EXPECT_THROW(backend->invite(nullptr, nullptr, receiver->statusDelegate()), lang::DExceptionBase);
    EXPECT_THROW(backend->publish(nullptr, nullptr, receiver->statusDelegate()), lang::DExceptionBase);
}

TEST_F(VkBackend, NoCallbackReachesAReleasedBackend) {
    // The login is still pending when the backend goes, so the token below arrives for an object
    // that no longer exists.
    backend->login(receiver->delegate(), false);
    backend = nullptr;
    fake->calls.clear();
    fake->vkLogin("t");
    EXPECT_TRUE(fake->calls.empty()) << "nothing saved, no profile asked";
    // A dead receiver's report does not leave the callback.
    backend = new Vk(properties, str("app7"));
    backend->login(receiver->delegate(), false);
    receiver = nullptr;
    fake->vkLogin(nullptr);
    receiver = new Receiver;
}

TEST_F(VkBackend, MissingExtensionThroughTheStubDefaults) {
    // Keeps the login callback for the tear-down's answer.
    backend->login(receiver->delegate(), false);
    fake->vkLogin(nullptr);
    receiver->reports.clear();
    backend = nullptr;
    fake->vkPresent = false;
    zu::ExtStubsReset();
    EXPECT_EQ(sns::createVkontakte(properties, str("a")), nullptr);
    EXPECT_EQ(fake->console, "");
    // The factory refuses to build a backend without the extension, but one built directly works
    // on the stub defaults: it counts as logged out, so its requests report 8. Its first login is
    // never answered, so the second reports 6. This local reference is gone before the tear-down,
    // which ends the busy login and counts the contexts.
    lang::DPtr<Vk> lonely(new Vk(properties, str("a")));
    EXPECT_FALSE(lonely->isLoggedIn());
    lonely->getUsersInfo(str("1"), receiver->delegate());
    lonely->invite(str("1"), nullptr, receiver->statusDelegate());
    lonely->publish(str("t"), nullptr, receiver->statusDelegate());
    lonely->login(receiver->delegate(), false);
    lonely->login(receiver->delegate(), false);
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"8 <null>", "8", "8", "6 <null>"}));
    fake->vkPresent = true;
    zu::ExtStubsReset();
    lonely->login(receiver->delegate(), false);  // still busy: the missing extension never answered
    EXPECT_EQ(receiver->reports.back(), "6 <null>");
    backend = new Vk(properties, str("app7"));
    EXPECT_NE(sns::createVkontakte(properties, str("a")), nullptr);
}

}  // namespace
}  // namespace sntest
