/*
 * Drives the Facebook back-end through the fake extension and compares the rendered reports with
 * exact texts. A test scripts answers by request label, starts an operation, then delivers the
 * queued callbacks in a chosen order or pumps them all. A report reads as the status followed by
 * the value, so one string checks both. Answers must be scripted before the operation starts,
 * because the fake picks them when a request is sent or a dialog is shown. Teardown releases the
 * back-end before it runs leftover callbacks, and then counts the contexts, requests and dialogs
 * still alive.
 */
#include <algorithm>
#include <array>

#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"
#include "tests/sdk/socialnetwork/fake_extensions.h"

namespace sntest {
namespace {

using Fb = sns::SNFacebook_platform;

// These four labels must match the path and parameters exactly as the fake joins them, parameter
// order included. Scripted answers, refusals and deliveries are all looked up by the whole text.
const char* const kMe = "me";
const char* const kFriends = "me/friends?limit=1000";
const char* const kAppFriends = "me/friends?fields=id,installed&limit=1000";
const char* const kPicture = "me/picture?redirect=false&type=large";

// Owns one back-end built with application id app1 and key key1. Tests that need other
// construction arguments release it or build a second one beside it.
class FacebookBackend : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The constructor opens a session through the extension, so the base set-up must have
        // installed the fake first.
        backend = new Fb(str("app1"), str("key1"));
    }
    void TearDown() override {
        // The release comes before the pump so that callbacks still queued run with no back-end
        // behind them. The two counts below then show that such late callbacks also free what they
        // hold.
        backend = nullptr;
        fake->pump();
        EXPECT_EQ(Fb::liveContexts(), 0) << "every context is freed";
        EXPECT_EQ(fake->liveObjects(), 0) << "every request and dialog is deleted";
        BackendTest::TearDown();
    }
    // Replaces an earlier answer for the same label. A request that is already sent keeps the
    // answer it got at its send.
    void answer(const char* label, FakeAnswer a) { fake->answers[label] = std::move(a); }
    static FakeAnswer reply(std::string text) { return FakeAnswer{0, std::move(text)}; }
    // Result 1 with no reply text; the error code is what the back-end can still ask the request
    // for.
    static FakeAnswer failed(int32_t errorCode = 0) { return FakeAnswer{1, "", false, errorCode}; }
    // The friend f2 carries no installed member, which is why the full profile lists f1 alone
    // under appfriends but both under friends.
    void profileAnswers() {
        answer(kMe, reply(R"({"id":"u1","name":"Ann","age":30})"));
        answer(kFriends, reply(R"({"data":[{"id":"f1"},{"id":"f2"}]})"));
        answer(kAppFriends, reply(R"({"data":[{"id":"f1","installed":true},{"id":"f2"}]})"));
        answer(kPicture, reply(R"({"data":{"url":"http://p/x.jpg"}})"));
    }
    // A login through the dialog, its profile requests sent.
    void loginAndSend() {
        backend->login(receiver->delegate());
        // Only a login with no open session queues a dialog callback. When the session is already
        // open the queue starts with the profile request for me, and delivering here would answer
        // it too early.
        if (!fake->queue.empty() && fake->queue.front().label == "login") fake->deliver("login");
    }
    size_t count(const std::string& call) const { return std::count(fake->calls.begin(), fake->calls.end(), call); }
    lang::DPtr<Fb> backend;
};

constexpr const char* kFullProfile =
    "0 {age=30, appfriends=f1, avatar=http://p/x.jpg, friends=f1,f2, id=u1, name=Ann}";

// The profile is put together from four replies that may arrive in any order. Each order must give
// the same single report, made at the last reply and not before.
TEST_F(FacebookBackend, ProfileCompletesInEveryReplyOrder) {
    profileAnswers();
    std::array<const char*, 4> order = {kAppFriends, kFriends, kMe, kPicture};
    // Permutations are complete only when they start from the sorted order. The comparison goes
    // through std::string because comparing the pointers would order them by address, and the loop
    // condition must use the same comparison.
    std::sort(order.begin(), order.end(), [](const char* a, const char* b) { return std::string(a) < b; });
    int runs = 0;
    do {
        // The loop reuses one receiver and one back-end, so the reports of the previous order are
        // dropped first.
        receiver->reports.clear();
        loginAndSend();
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_TRUE(receiver->reports.empty()) << "no report before the last reply";
            fake->deliver(order[i]);
        }
        EXPECT_EQ(receiver->reports, std::vector<std::string>{kFullProfile}) << order[0] << order[1] << order[2];
        EXPECT_EQ(Fb::liveContexts(), 0);
        ++runs;
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](const char* a, const char* b) { return std::string(a) < b; }));
    // Four replies have 4 * 3 * 2 * 1 = 24 orders; a smaller count would mean that the starting
    // order was not the sorted one.
    EXPECT_EQ(runs, 24);
    EXPECT_EQ(count("SessionLogin(email,user_friends,public_profile, 2)"), 1u) << "later logins find the session open";
}

// Each row changes some of the four replies and expects one report with whatever the other replies
// gave. When two replies fail, the status of the later one stands: not JSON and then failed gives
// 2, the reverse order gives 3. A reply that parses but lacks the members read is no failure and
// keeps status 0.
TEST_F(FacebookBackend, ProfileFailuresTable) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, FakeAnswer>> answers;  // in delivery order after the others
        std::string report;
    } cases[] = {
        {"picture not JSON", {{kPicture, reply("<html>")}}, "3 {age=30, appfriends=f1, friends=f1,f2, id=u1, name=Ann}"},
        {"not JSON then failed", {{kPicture, reply("x")}, {kMe, failed()}}, "2 {appfriends=f1, friends=f1,f2}"},
        {"failed then not JSON", {{kMe, failed()}, {kPicture, reply("x")}}, "3 {appfriends=f1, friends=f1,f2}"},
        {"no friends", {{kFriends, reply(R"({"data":[]})")}, {kAppFriends, reply(R"({"data":[]})")}},
         "0 {age=30, avatar=http://p/x.jpg, id=u1, name=Ann}"},
        {"replies without what is read", {{kFriends, reply("{}")}, {kPicture, reply(R"({"data":[1]})")}, {kMe, reply("[1]")}},
         "0 {appfriends=f1}"},
        {"no reply text", {{kMe, FakeAnswer{0, "", false}}}, "2 {appfriends=f1, avatar=http://p/x.jpg, friends=f1,f2}"},
        {"reply not UTF-8", {{kMe, reply("{\"name\":\"\xC3(\"}")}}, "3 {appfriends=f1, avatar=http://p/x.jpg, friends=f1,f2}"},
        // A number id is its digits; ids that are no plain text would break the list apart or
        // reach addresses.
        {"friends whose id is a number or no plain text",
         {{kFriends, reply(R"({"data":[{"id":"f1"},{"id":5},{"id":{"a":"b"}},{"id":"x,y"},{"id":"f2"}]})")}},
         "0 {age=30, appfriends=f1, avatar=http://p/x.jpg, friends=f1,5,f2, id=u1, name=Ann}"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        // Answers scripted by the previous row would otherwise leak into this one, as
        // profileAnswers sets only the four defaults.
        fake->answers.clear();
        profileAnswers();
        for (const auto& [label, a] : c.answers) answer(label, a);
        loginAndSend();
        std::vector<std::string> last;
        for (const auto& [label, a] : c.answers) last.emplace_back(label);
        // Replies that the row leaves alone are delivered first, and the row's own follow in table
        // order. That fixes which failure comes last and so which status is reported.
        for (const char* label : {kMe, kFriends, kAppFriends, kPicture})
            if (std::find(last.begin(), last.end(), label) == last.end()) fake->deliver(label);
        for (const std::string& label : last) fake->deliver(label);
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.name;
    }
}

// A refused send gets no callback, so it has to count as finished at once, or the login would wait
// forever for a fourth reply. Its status 2 survives the three good replies that follow.
TEST_F(FacebookBackend, RefusedProfileSendReportsAfterTheOtherThree) {
    profileAnswers();
    fake->refusedSends = {kFriends};
    loginAndSend();
    EXPECT_EQ(fake->queue.size(), 3u);
    fake->deliver(kMe);
    fake->deliver(kPicture);
    EXPECT_TRUE(receiver->reports.empty());
    fake->deliver(kAppFriends);
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"2 {age=30, appfriends=f1, avatar=http://p/x.jpg, id=u1, name=Ann}"});
    fake->refusedSends = {kMe, kFriends, kAppFriends, kPicture};
    // The first login left the session open, so the next one goes straight to its four sends and
    // all its work happens inside the login call.
    receiver->reports.clear();
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"2 {}"}) << "all four refused: one report at once";
}

// Request creation returns null here, so no request exists to send or delete. The profile must
// still end with one report, and the second login must get a result of its own instead of the busy
// status 5.
TEST_F(FacebookBackend, RequestsWithoutHandlesFailTheProfileAtOnce) {
    fake->nullRequests = true;
    fake->loggedIn = true;
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"2 {}"});
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports.size(), 2u) << "the login is no longer busy";
}

// The second caller gets status 5 with a null value at once and does not disturb the first login.
// Logout in between answers 0 but does not end the pending login.
TEST_F(FacebookBackend, LoginTwiceReportsBusyAndTheFirstCompletes) {
    profileAnswers();
    ReceiverPtr second(new Receiver);
    backend->login(receiver->delegate());
    backend->login(second->delegate());
    EXPECT_EQ(second->reports, std::vector<std::string>{"5 <null>"});
    EXPECT_EQ(backend->logout(), 0);
    backend->login(second->delegate());
    EXPECT_EQ(second->reports.size(), 2u) << "logout leaves the login busy";
    // The queued login callback opens the session again after the logout, and the pump then also
    // runs the four profile replies which that callback causes.
    fake->pump();
    EXPECT_EQ(receiver->reports, std::vector<std::string>{kFullProfile});
}

TEST_F(FacebookBackend, LoginAlreadyLoggedInSendsTheProfileAtOnce) {
    fake->loggedIn = true;
    // Construction already recorded its SessionNew call, which would otherwise come first in the
    // exact list below.
    fake->calls.clear();
    backend->login(receiver->delegate());
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"Send(me)", std::string("Send(") + kFriends + ")",
                                                      std::string("Send(") + kAppFriends + ")",
                                                      std::string("Send(") + kPicture + ")"}));
}

// Covers both ways a login can fail: the extension refuses the call, or it accepts and later calls
// back with a nonzero result. Both give status 4 with a null value, and the second recorded
// SessionLogin shows that the first failure left the login free to start again.
TEST_F(FacebookBackend, LoginFailuresReportFourAndFreeTheLogin) {
    fake->refuseLogin = true;
    backend->login(receiver->delegate());
    EXPECT_EQ(receiver->reports, std::vector<std::string>{"4 <null>"});
    fake->refuseLogin = false;
    fake->loginResult = 3;
    backend->login(receiver->delegate());
    fake->pump();
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"4 <null>", "4 <null>"}));
    EXPECT_EQ(count("SessionLogin(email,user_friends,public_profile, 2)"), 2u);
}

// The key given to publish falls back in steps: the application key if there is one, else the
// application id, else an empty text. For id a with no key, the dialog therefore carries
// api_key=a.
TEST_F(FacebookBackend, ConstructionKeysAndSessionRestore) {
    const struct {
        const char* appId;
        const char* appKey;
        std::string session;
        std::string apiKey;
    } cases[] = {{"a", "k", "SessionNew(a)", "k"}, {"a", nullptr, "SessionNew(a)", "a"}, {nullptr, nullptr, "SessionNew(<null>)", ""}};
    fake->loggedIn = true;
    for (const auto& c : cases) {
        fake->calls.clear();
        lang::DPtr<Fb> b(new Fb(str(c.appId), str(c.appKey)));
        EXPECT_EQ(fake->calls, std::vector<std::string>{c.session});
        // A dialog is the only place here where the key becomes visible, and all the optional
        // texts are null so that it is the sole parameter.
        b->publish(nullptr, nullptr, nullptr, nullptr, nullptr, receiver->delegate());
        EXPECT_EQ(fake->calls.back(), "DialogShow(stream.publish?api_key=" + c.apiKey + ")");
        b = nullptr;
        // Only the start of the text is compared, because the number after it depends on how many
        // sessions the fake has handed out.
        EXPECT_EQ(fake->calls.back().rfind("SessionDelete(", 0), 0u) << "the session goes with its back-end";
    }
    fake->pump();
}

// A back-end built without the extension has no session. Once the extension can be found, login
// must first create the session from the stored application id and only then go on.
TEST_F(FacebookBackend, SessionIsRestoredWhenTheExtensionGaveNone) {
    // The fixture's back-end goes first, while the extension is still present, so that its own
    // session is deleted through the fake.
    backend = nullptr;
    fake->facebookPresent = false;
    zu::ExtStubsReset();
    lang::DPtr<Fb> b(new Fb(str("app1"), nullptr));
    fake->facebookPresent = true;
    // Changing the flag alone is not enough; the stubs have to look the extension up again to see
    // it.
    zu::ExtStubsReset();
    fake->calls.clear();
    b->login(receiver->delegate());
    ASSERT_FALSE(fake->calls.empty());
    EXPECT_EQ(fake->calls.front(), "SessionNew(app1)");
    fake->pump();
    fake->pump();
}

// With no extension the session check answers false, so operations end as logged out with status
// 7, while login itself ends with 4. The delete operation reports through a status delegate and so
// shows no value.
TEST_F(FacebookBackend, MissingExtensionReportsNotLoggedInAndLoginFailed) {
    backend = nullptr;
    fake->facebookPresent = false;
    zu::ExtStubsReset();
    lang::DPtr<Fb> b(new Fb(str("app1"), nullptr));
    b->getUserInfo(str("42"), receiver->delegate());
    b->getAppRequests(receiver->delegate());
    b->showRequestDialog(nullptr, receiver->delegate());
    b->deleteRequest(str("r1"), receiver->statusDelegate());
    b->login(receiver->delegate());
    EXPECT_FALSE(b->isLoggedIn());
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"7 <null>", "7 <null>", "7 <null>", "7", "4 <null>"}));
}

// The login check comes before the checks of the arguments. The null id in deleteRequest would
// give status 1 while logged in, yet here it gives 7.
TEST_F(FacebookBackend, OperationsWhileLoggedOutReportSevenWithoutRequests) {
    backend->getUserInfo(str("42"), receiver->delegate());
    backend->getAppRequests(receiver->delegate());
    backend->showRequestDialog(nullptr, receiver->delegate());
    backend->invite(nullptr, nullptr, receiver->delegate());
    backend->publish(str("n"), nullptr, nullptr, nullptr, nullptr, receiver->delegate());
    backend->deleteRequest(nullptr, receiver->statusDelegate());
    EXPECT_EQ(receiver->reports,
              (std::vector<std::string>{"7 <null>", "7 <null>", "7 <null>", "7 <null>", "7 <null>", "7"}));
    // No request or dialog was even created, which is stricter than none being sent.
    EXPECT_TRUE(fake->objects.empty());
}

TEST_F(FacebookBackend, AppRequestsNeedADelegateEvenLoggedOut) {
    try {
        // The empty delegate must be refused before the login check, since a logged-out call would
        // otherwise try to report status 7 to nobody.
        backend->getAppRequests({});
        ADD_FAILURE() << "an empty delegate is refused";
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DIllegalArgumentException));
    }
}

// A path that is empty, null or holds a slash, query mark or dot is refused with status 2 and a
// null value before anything is sent. Failures after a send also give 2 or 3, but with an empty
// table as the value. The avatar is built only when the reply has a text id.
TEST_F(FacebookBackend, UserInfoTable) {
    fake->loggedIn = true;
    const struct {
        const char* name;
        const char* path;
        FakeAnswer answer;
        std::string report;
        bool sent;
    } cases[] = {
        {"reply", "42", reply(R"({"id":"42","name":"Bo","n":1})"),
         "0 {avatar=http://graph.facebook.com/42/picture?type=large, id=42, n=1, name=Bo}", true},
        {"reply without id", "42", reply(R"({"name":"Bo"})"), "0 {name=Bo}", true},
        {"number id", "42", reply(R"({"id":42})"), "0 {id=42}", true},
        {"error member", "42", reply(R"({"error":{"code":1}})"), "2 {}", true},
        {"not JSON", "42", reply("nope"), "3 {}", true},
        {"failed", "42", failed(), "2 {}", true},
        {"not UTF-8", "42", reply("{\"id\":\"\xC3(\"}"), "3 {}", true},
        {"empty path", "", {}, "2 <null>", false},
        {"null path", nullptr, {}, "2 <null>", false},
        {"path with a slash", "42/friends", {}, "2 <null>", false},
        {"path with a query", "42?fields=x", {}, "2 <null>", false},
        {"path with a dot", "..", {}, "2 <null>", false},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        fake->answers.clear();
        fake->calls.clear();
        // A null path cannot be a key of the answer map; such a row sends nothing and needs no
        // answer.
        if (c.path) answer(c.path, c.answer);
        backend->getUserInfo(str(c.path), receiver->delegate());
        fake->pump();
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.name;
        EXPECT_EQ(fake->calls.size(), c.sent ? 1u : 0u) << c.name;
    }
    setting("sn.fb.picture_base", "http://pictures.test/");
    answer("7", reply(R"({"id":"7"})"));
    receiver->reports.clear();
    backend->getUserInfo(str("7"), receiver->delegate());
    // A refused send reports inside the call, while the request for 7 waits for the pump. The
    // report for 8 therefore comes first although it was asked second.
    fake->refusedSends = {"8"};
    backend->getUserInfo(str("8"), receiver->delegate());
    fake->pump();
    EXPECT_EQ(receiver->reports,
              (std::vector<std::string>{"2 {}", "0 {avatar=http://pictures.test/7/picture?type=large, id=7}"}));
    // An id that is no plain text never becomes part of the picture's address.
    fake->refusedSends.clear();
    // The three ids are a number, an object and a text with slashes. Each request still reports,
    // but the address built from the picture base must be absent.
    for (const char* id : {R"(7)", R"({"x":"../y"})", R"("a/../b")"}) {
        answer("9", reply(std::string(R"({"n":1,"id":)") + id + "}"));
        receiver->reports.clear();
        backend->getUserInfo(str("9"), receiver->delegate());
        fake->pump();
        ASSERT_EQ(receiver->reports.size(), 1u) << id;
        EXPECT_EQ(receiver->reports[0].find("avatar"), std::string::npos) << receiver->reports[0];
    }
}

// The reply holds four entries and the one without an id is left out, so the table has 3. Each
// kept entry is stored under its id with the whole entry printed as json_data, and the sender is
// reduced to from_id.
TEST_F(FacebookBackend, AppRequestsByIdWithTheSenderId) {
    fake->loggedIn = true;
    answer("me/apprequests?limit=1000",
           reply(R"({"data":[{"id":"r1","data":"_BKSDK_:x","from":{"id":"u9","name":"Z"},"n":2},)"
                 R"({"id":"r2","from":{"name":"noid"}},{"message":"no id"},{"id":"r3","m":"\u00e9"}]})"));
    backend->getAppRequests(receiver->delegate());
    fake->pump();
    ASSERT_EQ(receiver->reports.size(), 1u);
    const auto* requests = static_cast<qmt::util::DHashtable*>(receiver->lastValue.raw());
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests->size(), 3);
    const auto entry = [&](const char16_t* id) {
        return static_cast<qmt::util::DHashtable*>(requests->get(lang::DObjectPtr(lang::DStringPtr(id))));
    };
    // A missing key gives a null string, which utf8 renders as the text <null>; the checks for
    // absent fields rely on that.
    const auto field = [](qmt::util::DHashtable* e, const char16_t* k) {
        return utf8(lang::DStringPtr(static_cast<lang::DString*>(e->get(lang::DObjectPtr(lang::DStringPtr(k))))));
    };
    qmt::util::DHashtable* r1 = entry(u"r1");
    ASSERT_NE(r1, nullptr);
    // The five are id, data, n, from_id and json_data; the from object itself is not copied.
    EXPECT_EQ(r1->size(), 5);
    EXPECT_EQ(field(r1, u"from_id"), "u9");
    EXPECT_EQ(field(r1, u"data"), "_BKSDK_:x");
    EXPECT_EQ(field(r1, u"n"), "2");
    EXPECT_EQ(field(r1, u"from"), "<null>");
    EXPECT_EQ(field(r1, u"json_data"),
              "{\n\t\"id\":\t\"r1\",\n\t\"data\":\t\"_BKSDK_:x\",\n\t\"from\":\t{\n\t\t\"id\":\t\"u9\",\n\t\t\"name\":\t\"Z\"\n\t},"
              "\n\t\"n\":\t2\n}");
    qmt::util::DHashtable* r2 = entry(u"r2");
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->size(), 2) << "id and json_data only";
    EXPECT_EQ(field(r2, u"from_id"), "<null>");
    qmt::util::DHashtable* r3 = entry(u"r3");
    ASSERT_NE(r3, nullptr);
    // The escaped letter is checked as one UTF-16 unit, so that decoding is tested apart from the
    // conversion to UTF-8.
    EXPECT_EQ(lang::DStringPtr(static_cast<lang::DString*>(r3->get(lang::DObjectPtr(lang::DStringPtr(u"m")))))->charAt(0),
              u'\u00e9');
}

// Error code 3421 gives status 9 whether the result is nonzero or only the text is missing; other
// failures give 2. A data member that is no array, or an entry that is not valid UTF-8, leaves an
// empty table with status 0.
TEST_F(FacebookBackend, AppRequestFailuresTable) {
    fake->loggedIn = true;
    const struct {
        FakeAnswer answer;
        std::string report;
    } cases[] = {
        {failed(3421), "9 {}"}, {failed(5), "2 {}"}, {FakeAnswer{0, "", false, 3421}, "9 {}"},
        {reply(R"({"error":{}})"), "2 {}"}, {reply("]"), "3 {}"}, {reply(R"({"data":{}})"), "0 {}"},
        {reply("{\"data\":[{\"id\":\"r1\",\"x\":\"\xC3(\"}]}"), "0 {}"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        answer("me/apprequests?limit=1000", c.answer);
        backend->getAppRequests(receiver->delegate());
        fake->pump();
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.report;
    }
}

// The error code decides between 9 and 2 for any nonzero result, not just for result 1. A bad id
// gives 1 without a send, but only after the login check, as the last row shows.
TEST_F(FacebookBackend, DeleteRequestTable) {
    const struct {
        const char* name;
        bool loggedIn;
        const char* id;
        FakeAnswer answer;
        std::string report;
        bool sent;
    } cases[] = {
        {"deleted", true, "123_456", FakeAnswer{0}, "0", true},
        {"failed 3421", true, "r1", failed(3421), "9", true},
        {"failed", true, "r1", failed(7), "2", true},
        {"other result", true, "r1", FakeAnswer{2, "", false, 3421}, "9", true},
        {"other result, other code", true, "r1", FakeAnswer{-1}, "2", true},
        {"null id", true, nullptr, {}, "1", false},
        {"id with a slash", true, "r1/../me", {}, "1", false},
        {"id with a query", true, "r1?method=post", {}, "1", false},
        {"logged out first", false, nullptr, {}, "7", false},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        fake->calls.clear();
        fake->loggedIn = c.loggedIn;
        // The fake finds this answer by path alone, because a delete request adds no parameters to
        // its label.
        if (c.id) answer(c.id, c.answer);
        backend->deleteRequest(str(c.id), receiver->statusDelegate());
        fake->pump();
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.name;
        EXPECT_EQ(fake->calls, c.sent ? std::vector<std::string>{std::string("Send(DELETE ") + c.id + ")"}
                                      : std::vector<std::string>{})
            << c.name;
    }
}

// The rows fix the order of the checks: the error code 3421, then codes 4201 and 2 in the address,
// then other errors, then the expected result. A success reports what was extracted, such as 11,22
// from the two encoded to entries, while a failure reports the whole address. An address that is
// missing or not UTF-8 gives 8 with null.
TEST_F(FacebookBackend, DialogResultsTable) {
    fake->loggedIn = true;
    const std::string base = "fbconnect://success?";
    const struct {
        const char* name;
        bool publish;
        FakeAnswer answer;
        std::string report;
    } cases[] = {
        {"no address", false, FakeAnswer{0, "", false}, "8 <null>"},
        {"failed 3421", false, FakeAnswer{1, base + "x", true, 3421}, "9 " + base + "x"},
        {"error flag", true, FakeAnswer{0, base + "x", true, 7, true}, "2 " + base + "x"},
        {"4201 before error", false, FakeAnswer{0, base + "error_code=4201&error_msg=x"}, "8 " + base + "error_code=4201&error_msg=x"},
        {"error code 2", true, FakeAnswer{0, base + "error_code=2&m=x"}, "1 " + base + "error_code=2&m=x"},
        {"error", false, FakeAnswer{0, base + "error=denied"}, "2 " + base + "error=denied"},
        {"no recipients", false, FakeAnswer{0, base + "request=9"}, "8 " + base + "request=9"},
        {"recipients", false, FakeAnswer{0, base + "request=9&to%5B0%5D=11&to%5B1%5D=22"}, "0 11,22"},
        {"post id", true, FakeAnswer{0, base + "post_id=123_456"}, "0 123_456"},
        {"publish without post id", true, FakeAnswer{0, base + "x=1"}, "8 " + base + "x=1"},
        {"address not UTF-8", false, FakeAnswer{0, "\xC3("}, "8 <null>"},
    };
    for (const auto& c : cases) {
        receiver->reports.clear();
        // The fake copies this answer when the dialog is shown, so it has to be set before the
        // call below.
        fake->dialogAnswer = c.answer;
        if (c.publish)
            backend->publish(nullptr, nullptr, nullptr, nullptr, nullptr, receiver->delegate());
        else
            backend->showRequestDialog(nullptr, receiver->delegate());
        fake->pump();
        EXPECT_EQ(receiver->reports, std::vector<std::string>{c.report}) << c.name;
    }
}

// Parameters have a fixed order and a null argument leaves its parameter out. With a recipient the
// invitation begins with to, then filters, then message.
TEST_F(FacebookBackend, DialogParameterOrders) {
    fake->loggedIn = true;
    fake->calls.clear();
    backend->invite(str("hi"), nullptr, receiver->delegate());
    backend->invite(str("hi"), str("u7"), receiver->delegate());
    backend->invite(nullptr, str("u7"), receiver->delegate());
    backend->publish(str("n"), str("c"), str("l"), str("d"), str("p"), receiver->delegate());
    backend->publish(nullptr, str("c"), nullptr, nullptr, str("p"), receiver->delegate());
    // Parameters from a table are passed in the order the table yields them, here b before a, and
    // not sorted by key.
    const qmt::util::DHashtablePtr params(new qmt::util::DHashtable(11, 75));
    params->put(lang::DObjectPtr(str("b")), lang::DObjectPtr(str("2")));
    params->put(lang::DObjectPtr(str("a")), lang::DObjectPtr(str("1")));
    backend->showRequestDialog(params, receiver->delegate());
    EXPECT_EQ(fake->calls, (std::vector<std::string>{
                               "DialogShow(apprequests?filters=app_non_users&message=hi)",
                               "DialogShow(apprequests?to=u7&filters=app_non_users&message=hi)",
                               "DialogShow(apprequests?to=u7&filters=app_non_users)",
                               "DialogShow(stream.publish?api_key=key1&name=n&caption=c&link=l&description=d&picture=p)",
                               "DialogShow(stream.publish?api_key=key1&caption=c&picture=p)",
                               "DialogShow(apprequests?b=2&a=1)",
                           }));
    fake->pump();
    EXPECT_EQ(receiver->reports.size(), 6u);
}

// The first dialog is refused by the show call and gives 8. The second is shown, but its error
// flag is already set, so it reports 9 without waiting for the callback.
TEST_F(FacebookBackend, RefusedDialogReportsOnceAtOnce) {
    fake->loggedIn = true;
    fake->dialogAnswer = FakeAnswer{0, "", false};
    fake->refuseDialog = true;
    backend->showRequestDialog(nullptr, receiver->delegate());
    fake->refuseDialog = false;
    fake->dialogErrorAtShow = true;
    fake->dialogAnswer = FakeAnswer{0, "fbconnect://x", true, 3421};
    backend->publish(nullptr, nullptr, nullptr, nullptr, nullptr, receiver->delegate());
    EXPECT_EQ(receiver->reports, (std::vector<std::string>{"8 <null>", "9 fbconnect://x"}));
    // The shown dialog's own callback still comes; the context went with the first report.
    fake->queue.clear();
}

// One request of each kind is left in flight, with the profile already partly answered, and then
// the back-end is released. Its callbacks still come and must find no back-end, make no report and
// free their contexts, which TearDown counts.
TEST_F(FacebookBackend, CallbacksAfterReleaseReachNothing) {
    profileAnswers();
    fake->loggedIn = true;
    backend->login(receiver->delegate());
    fake->deliver(kMe);
    backend->getUserInfo(str("42"), receiver->delegate());
    backend->getAppRequests(receiver->delegate());
    backend->deleteRequest(str("r1"), receiver->statusDelegate());
    backend->showRequestDialog(nullptr, receiver->delegate());
    backend = nullptr;
    fake->pump();
    EXPECT_TRUE(receiver->reports.empty());
}

TEST_F(FacebookBackend, ReportsToADeadReceiverAreDroppedInTheCallback) {
    profileAnswers();
    fake->loggedIn = true;
    backend->login(receiver->delegate());
    backend->getUserInfo(str("42"), receiver->delegate());
    backend->showRequestDialog(nullptr, receiver->delegate());
    backend->deleteRequest(str("r1"), receiver->statusDelegate());
    // The delegates hold the receiver weakly, so dropping this reference ends it while the four
    // operations still wait.
    receiver = nullptr;
    fake->pump();
    ReceiverPtr next(new Receiver);
    backend->login(next->delegate());
    fake->pump();
    EXPECT_EQ(next->reports, std::vector<std::string>{kFullProfile}) << "the failed report still ended the login";
}

// The report is made from inside the back-end's own callback, so the back-end must not touch its
// members once the receiver has let go of it.
TEST_F(FacebookBackend, ReceiverMayReleaseTheBackEndInItsReport) {
    struct Owner final : lang::DObject {
        void onResult(int32_t status, const lang::DObjectPtr& value) {
            // The value is rendered before the release because it may belong to the back-end that
            // goes away on the next line.
            reports.push_back(std::to_string(status) + " " + Receiver::render(value.raw()));
            backend = nullptr;
        }
        lang::DPtr<Fb> backend;
        std::vector<std::string> reports;
    };
    profileAnswers();
    lang::DPtr<Owner> owner(new Owner);
    owner->backend = backend;
    // The fixture gives up its reference so that the owner holds the last one; otherwise the
    // release in the report would destroy nothing.
    backend = nullptr;
    owner->backend->login(sns::ResultDelegate::bind<&Owner::onResult>(owner.raw()));
    fake->pump();
    EXPECT_EQ(owner->reports, std::vector<std::string>{kFullProfile});
    EXPECT_EQ(owner->backend, nullptr);
}

}  // namespace
}  // namespace sntest
