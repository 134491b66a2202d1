// The player-service account, profile, mapping and data-slot actions and the link sequence
// against the fake player service: their request bodies to the letter, signed with the test
// tag "c", and their replies, short, damaged and lying about their sizes.
#include <string>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/quillcrest/account_actions.h"
#include "sdk/quillcrest/data_slot_actions.h"
#include "sdk/quillcrest/link_sequence.h"
#include "sdk/quillcrest/profile_actions.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"

namespace sntest {
namespace account_actions {

namespace qc = bk::quillcrest;
using qmt::util::DHashtablePtr;
using qmt::util::DVectorPtr;
using IdInfo = qc::Quillcrest_GetQuillcrestIdBySubNetId_Action::IdInfo;

// An IUser that is no User: the same properties, but no password of its own to sign with.
class PlainUser final : public sn::IUser {
public:
    // Wraps the given user and does not copy it, so values that an action sets on the wrapper,
    // such as the user id from a reply, land in the wrapped user too.
    explicit PlainUser(const sn::IUserPtr& of) : u(of) {}
    DStringPtr getId() override { return u->getId(); }
    DStringPtr getName() override { return u->getName(); }
    DStringPtr getEmail() override { return u->getEmail(); }
    DStringPtr getLogin() override { return u->getLogin(); }
    DStringPtr getAvatar() override { return u->getAvatar(); }
    DStringPtr getPhoneNumber() override { return u->getPhoneNumber(); }
    int32_t getGender() override { return u->getGender(); }
    DStringPtr getBirthday() override { return u->getBirthday(); }
    DStringPtr getDisplayName() override { return u->getDisplayName(); }
    int32_t getQcUserId() override { return u->getQcUserId(); }
    DStringPtr getSubNetworkTypeId() override { return u->getSubNetworkTypeId(); }
    DStringPtr getScore(int32_t t) override { return u->getScore(t); }
    DStringPtr getProperty(const DStringPtr& k) override { return u->getProperty(k); }
    void resetProperties(const DStringPtr& t, const DHashtablePtr& p) override { u->resetProperties(t, p); }
    void saveTo(const sn::PropertiesManagerPtr& m) override { u->saveTo(m); }
    DStringPtr getFriends() override { return u->getFriends(); }
    // Hands on the password like any other property, and yet the login test expects another
    // signature for this class than for the wrapped User. Signing therefore does not depend on the
    // IUser methods alone.
    DStringPtr getPassword() override { return u->getPassword(); }
    void setId(const DStringPtr& v) override { u->setId(v); }
    void setName(const DStringPtr& v) override { u->setName(v); }
    void setEmail(const DStringPtr& v) override { u->setEmail(v); }
    void setLogin(const DStringPtr& v) override { u->setLogin(v); }
    void setPassword(const DStringPtr& v) override { u->setPassword(v); }
    void setAvatar(const DStringPtr& v) override { u->setAvatar(v); }
    void setPhoneNumber(const DStringPtr& v) override { u->setPhoneNumber(v); }
    void setGender(int32_t g) override { u->setGender(g); }
    void setBirthday(const DStringPtr& v) override { u->setBirthday(v); }
    void setQcUserId(int32_t id) override { u->setQcUserId(id); }
    void setSubNetworkTypeId(const DStringPtr& v) override { u->setSubNetworkTypeId(v); }
    void setScore(int32_t t, const DStringPtr& v) override { u->setScore(t, v); }
    void setFriends(const DStringPtr& v) override { u->setFriends(v); }
    void setProperty(const DStringPtr& k, const DStringPtr& v) override { u->setProperty(k, v); }

private:
    sn::IUserPtr u;
};

// Adds to the player-service fixture what the account requests need: the check code tables, an
// address for session requests, and helpers that build users and look into the network's session
// properties.
class Account : public PlayerServiceTest {
protected:
    // The base fixture comes first because the session address is taken from its fake service. The
    // tables have to be ready before checkCode is used, both by the expected values here and by
    // the login that sends such a code.
    void SetUp() override {
        PlayerServiceTest::SetUp();
        bk::CRC32::initTables();
        setting("BK-url_sess", service.url("/sess").c_str());
    }
    void TearDown() override {
        bk::CRC32::releaseTables();
        PlayerServiceTest::TearDown();
    }
    // A user of the test network's kind.
    sn::IUserPtr user(const char* id, const char* email = nullptr) {
        // The email may be null, and the name, login and password are left null, so a test sees
        // which fields an action adds by itself.
        return sn::IUserPtr(new sn::User(network->getType(), str(id), nullptr, str(email), nullptr, nullptr, nullptr,
                                         nullptr));
    }
    // Builds a player-service user without an id. The parameters start with the email, while the
    // User constructor takes the name before the email; mixing them up would compile without a
    // word.
    sn::IUserPtr account(const char* email, const char* name, const char* login, const char* password) {
        return sn::IUserPtr(new sn::User(qc::Quillcrest::TYPE(), nullptr, str(name), str(email), str(login),
                                         str(password), nullptr, nullptr));
    }
    // Properties at the end of a reply, such as "user_id:42", end up in the network's session
    // properties. This reads them back, "<null>" standing for none.
    std::string property(const char* key) { return utf8(network->getSessionProperties()->getString(str(key))); }
    // Works out the expected code with the library's own CRC32, so the login test checks which
    // text is fed into it and not the algorithm itself.
    static std::string checkCode(const char* text) {
        return utf8(bk::CRC32::checkCode(str(text)->getBytesUTF8(false)));
    }
};

using UserHeard = Heard<sn::IUserPtr>;
using TextHeard = Heard<DStringPtr>;

// Runs the three kinds of login through one table. The password never appears in a body as it is:
// two of them send a signature, and the v2 login sends a check code under the name "password".
TEST_F(Account, TheLoginsSendTheirFieldsAndSignThePasswordWithoutSendingIt) {
    struct Case {
        const char* name;
        sn::IUserPtr user;
        int kind;  // 0 auth, 1 auth v2, 2 register
        const char* session;
        std::string body;
    };
    const sn::IUserPtr ann = account("ann@x.org", "Ann Lee", "ann", "pw");
    // The v2 code is taken over the session followed directly by the password, "S 9pw", with the
    // session unescaped, although the body carries it as S%209. A null session counts as empty,
    // leaving just "pw". Without a user, only the common parameters and a bare "&" are sent.
    const Case cases[] = {
        {"auth", ann, 0, nullptr, common("auth") + "&email=ann%40x.org&sign=f038b16915ef443b40fc244016083cab"},
        {"plain user", sn::IUserPtr(new PlainUser(ann)), 0, nullptr,
         common("auth") + "&email=ann%40x.org&sign=d7ee956cd4e6404330944a0658da2765"},
        {"v2", ann, 1, "S 9", common("auth", 2) + "&login=ann&session=S%209&password=" + checkCode("S 9pw")},
        {"v2 null session", ann, 1, nullptr, common("auth", 2) + "&login=ann&session=&password=" + checkCode("pw")},
        {"register", ann, 2, nullptr, common("register") + "&email=ann%40x.org&name=Ann%20Lee&sign=b72fe75ca1fa39f832a2e7c10e1ea44f"},
        {"null user", nullptr, 0, nullptr, common("auth") + "&"},
    };
    // The code for this two-letter password has three characters, so the value in the body cannot
    // be the password itself.
    EXPECT_EQ(checkCode("pw").size(), 3u);
    for (const Case& c : cases) {
        // The answer is queued before the request runs. It starts with a four-byte result code,
        // and the rest is text with the properties.
        service.then(ReplyBuilder().int32(0).tail("user_id:42"));
        const lang::DPtr<UserHeard> heard(new UserHeard);
        qc::QuillcrestLoginAction* a = nullptr;
        if (c.kind == 0) a = new qc::Quillcrest_AuthUser_Action(c.user, heard->observer(), quiet, nullptr, net());
        if (c.kind == 1)
            a = new qc::Quillcrest_AuthUserV2_Action(c.user, str(c.session), heard->observer(), quiet, nullptr, net());
        if (c.kind == 2) a = new qc::Quillcrest_RegisterUser_Action(c.user, heard->observer(), quiet, nullptr, net());
        // Takes hold of the action made by whichever branch matched the kind. The raw pointer
        // above only serves to bring the three types together.
        const lang::DPtr<qc::QuillcrestLoginAction> held(a);
        ASSERT_TRUE(run(held, heard)) << c.name;
        EXPECT_EQ(lastBody(), c.body) << c.name;
        ASSERT_EQ(heard->codes, std::vector<int32_t>{0}) << c.name;
        const sn::IUserPtr got = heard->values[0];
        ASSERT_TRUE(got) << c.name;
        // The id of the reply is set on the user twice, as a number and as text, and both have to
        // agree.
        EXPECT_EQ(got->getQcUserId(), 42) << c.name;
        EXPECT_EQ(utf8(got->getId()), "42") << c.name;
        if (c.user) {
            // The observer gets the very object that was passed in, now with its id. Only when no
            // user was given does the action make one, of the kind "qc".
            EXPECT_EQ(got.raw(), c.user.raw()) << c.name;
        } else {
            EXPECT_EQ(utf8(got->getSubNetworkTypeId()), "qc");
        }
    }
    // The session parameter is not in the common parameters of a login.
    EXPECT_EQ(service.requests()[0].field("session"), "<none>");
}

// Both logins read the same reply but demand different things. The account login wants a user id
// above zero and does not care about the session; the network login also takes zero but needs a
// session that is not empty.
TEST_F(Account, ALoginNeedsAPositiveUserIdWhileTheNetworkLoginTakesZero) {
    struct Case {
        const char* tail;
        int32_t login;
        int32_t sn;
        const char* session;
    };
    // The columns are the reply's properties, the account login's code, the network login's code
    // and the session heard. User id 0 with a session gives 9 and 0; user id 7 with an empty
    // session gives 0 and 9. An id that is absent, negative or no number fails both.
    const Case cases[] = {
        {"user_id:42;sess:abc", 0, 0, "abc"}, {"user_id:0;sess:abc", 9, 0, "abc"}, {"user_id:-1;sess:abc", 9, 9, nullptr},
        {"user_id:7;sess:", 0, 9, nullptr},   {"sess:abc", 9, 9, nullptr},          {"user_id:x1;sess:abc", 9, 9, nullptr},
        {nullptr, 9, 9, nullptr},
    };
    for (const Case& c : cases) {
        // Session properties outlive a request. Without this reset, a user id left by the row
        // before could make a reply without one look like a success.
        network->clearSessionProperties();
        network->getSessionProperties()->setString(str("user_id"), nullptr);
        network->getSessionProperties()->setString(str("sess"), nullptr);
        const ReplyBuilder reply = c.tail ? ReplyBuilder().int32(0).tail(c.tail) : ReplyBuilder().int32(0);
        // Queued twice, because each row runs two actions and each takes one reply.
        service.then(reply);
        service.then(reply);
        const lang::DPtr<UserHeard> login(new UserHeard);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_AuthUser_Action>(new qc::Quillcrest_AuthUser_Action(
                            account("a@b", "A", "a", "p"), login->observer(), quiet, nullptr, net())),
                        login));
        EXPECT_EQ(login->codes[0], c.login) << c.tail;
        // A user is handed over only together with code 0; with any other code the value is null.
        EXPECT_EQ(static_cast<bool>(login->values[0]), c.login == 0) << c.tail;
        // Cleared once more between the two actions, so the second depends on its own reply and
        // not on what the first one stored.
        network->getSessionProperties()->setString(str("user_id"), nullptr);
        network->getSessionProperties()->setString(str("sess"), nullptr);
        const lang::DPtr<TextHeard> sn(new TextHeard);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_AuthExtNetUser_Action>(
                            new qc::Quillcrest_AuthExtNetUser_Action(user("u1"), sn->observer(), quiet, nullptr, net())),
                        sn));
        EXPECT_EQ(sn->codes[0], c.sn) << c.tail;
        EXPECT_EQ(utf8(sn->values[0]), c.session ? c.session : "<null>") << c.tail;
    }
    // A failing code reads no properties.
    service.then(ReplyBuilder().int32(3).tail("user_id:42"));
    const lang::DPtr<UserHeard> failed(new UserHeard);
    // Cleared so that the null expected below proves that the failed reply stored nothing.
    network->getSessionProperties()->setString(str("user_id"), nullptr);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_AuthUser_Action>(new qc::Quillcrest_AuthUser_Action(
                        account("a@b", "A", "a", "p"), failed->observer(), quiet, nullptr, net())),
                    failed));
    // The server's own code is passed on as it is, not turned into 9, which stands for a reply
    // that cannot be used.
    EXPECT_EQ(failed->codes, std::vector<int32_t>{3});
    EXPECT_EQ(property("user_id"), "<null>");
}

TEST_F(Account, TheNetworkLoginFillsInTheKindAndSignsItsIdentity) {
    const sn::IUserPtr u = user("u 1", "m@x");
    // Takes the kind away, so that the "tn" in the body and on the user afterwards can only come
    // from the action, which fills in the kind of its network.
    u->setSubNetworkTypeId(nullptr);
    service.then(ReplyBuilder().int32(0).tail("user_id:5;sess:qs"));
    const lang::DPtr<TextHeard> heard(new TextHeard);
    const lang::DPtr<qc::Quillcrest_AuthExtNetUser_Action> a(
        new qc::Quillcrest_AuthExtNetUser_Action(u, heard->observer(), quiet, nullptr, net()));
    EXPECT_EQ(utf8(a->getName()), "Quillcrest_AuthExtNetUser_Action::auth_sn");
    ASSERT_TRUE(run(a, heard));
    // The id and the email are percent-escaped: the space in "u 1" becomes %20. The kind stands in
    // the body even though the user had none when the action was made.
    EXPECT_EQ(lastBody(), common("auth_sn") + "&sn_id=tn&sn_user_id=u%201&email=m%40x&sign=e98a448c6c20b83a934785460a85cc0e");
    EXPECT_EQ(utf8(u->getSubNetworkTypeId()), "tn");
    EXPECT_EQ(utf8(heard->values[0]), "qs");
}

// This reply has no result code and no properties; the whole body is the session. An HTTP error
// gives -1, and a body that cannot serve as a session gives 9.
TEST_F(Account, TheSessionReplyIsTheBareTextOfAtMost1023Bytes) {
    struct Case {
        FakePlayerService::Reply reply;
        int32_t code;
        std::string value;
    };
    const std::string longest(1023, 's');
    // 1023 bytes pass and 1024 do not. Blanks around a session are kept, so the text must not be
    // trimmed before it is stored, but a body of nothing except blanks counts as empty.
    const Case cases[] = {
        {FakePlayerService::ok(longest), 0, longest},
        {FakePlayerService::ok(longest + "s"), 9, "<null>"},
        {FakePlayerService::ok("  q1 \t"), 0, "  q1 \t"},
        {FakePlayerService::ok(" \r\n "), 9, "<null>"},
        {FakePlayerService::ok(""), 9, "<null>"},
        {FakePlayerService::status(404), -1, "<null>"},
    };
    for (const Case& c : cases) {
        service.then(c.reply);
        const lang::DPtr<TextHeard> heard(new TextHeard);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetSessionV2_Action>(
                            new qc::Quillcrest_GetSessionV2_Action(heard->observer(), quiet, nullptr, net())),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{c.code}) << c.value.size();
        EXPECT_EQ(utf8(heard->values[0]), c.value);
    }
    const std::vector<FakePlayerService::Request> sent = service.requests();
    // The request goes to the session address that SetUp put in the settings, not to the one used
    // for users.
    EXPECT_EQ(sent[0].requestLine(), "POST /sess HTTP/1.1");
    EXPECT_EQ(sent[0].body, common("get_session", 2));
}

TEST_F(Account, TheUserIdAndServerTimeRequests) {
    // The user id request names the active account's login.
    const sn::IUserPtr active = account(nullptr, nullptr, "ann", nullptr);
    // The id is set as well, but the body below shows that the request carries the login and not
    // the id.
    active->setId(str("77"));
    platform().setActiveUser(active);
    service.then(ReplyBuilder().int32(0).tail("user_id:77"));
    const lang::DPtr<HeardResult> id(new HeardResult);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetUserId_Action>(
                        new qc::Quillcrest_GetUserId_Action(id->observer(), quiet, nullptr, net())),
                    id));
    EXPECT_EQ(id->codes, std::vector<int32_t>{0});
    // Here the session follows the common parameters, unlike in the logins, which are sent before
    // there is one.
    EXPECT_EQ(lastBody(), common("get_user_id") + "&session=S1&login=ann&");
    EXPECT_EQ(property("user_id"), "77");

    struct Case {
        FakePlayerService::Reply reply;
        int32_t code;
        int64_t time;
    };
    // The time is a 64-bit number behind the result code. With only four of its eight bytes the
    // reply is unreadable and gives 9. With code 4 the 99 that follows is not looked at, so each
    // failure reports the time as -1.
    const Case cases[] = {
        {FakePlayerService::ok(ReplyBuilder().int32(0).int64(1700000000123).str()), 0, 1700000000123},
        {FakePlayerService::ok(ReplyBuilder().int32(0).int32(5).str()), 9, -1},
        {FakePlayerService::ok(ReplyBuilder().int32(4).int64(99).str()), 4, -1},
        {FakePlayerService::status(500), -1, -1},
    };
    for (const Case& c : cases) {
        service.then(c.reply);
        const lang::DPtr<Heard<int64_t>> heard(new Heard<int64_t>);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetServerTime_Action>(
                            new qc::Quillcrest_GetServerTime_Action(heard->observer(), quiet, nullptr, net())),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{c.code});
        EXPECT_EQ(heard->values[0], c.time) << c.code;
    }
    EXPECT_EQ(lastBody(), common("server_time") + "&");
    // Without an endpoint nothing is sent and the time is still -1.
    bk::Strings::settings->remove(lang::DObjectPtr(str("BK-url_users")));
    // The observer still hears exactly one answer, code 1002, so callers need no separate check
    // for an absent address.
    const lang::DPtr<Heard<int64_t>> none(new Heard<int64_t>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetServerTime_Action>(
                        new qc::Quillcrest_GetServerTime_Action(none->observer(), quiet, nullptr, net())),
                    none));
    EXPECT_EQ(none->codes, std::vector<int32_t>{1002});
    EXPECT_EQ(none->values[0], -1);
}

using Profile = Account;

TEST_F(Profile, GetInfoAsksItsKeysAndSplitsEachLineAtTheFirstEqualsSign) {
    // Five lines are announced, and the empty one and the one without an equals sign count among
    // them. If they were left out of the count, the reader would take the properties at the end
    // for a line.
    service.then(ReplyBuilder()
                     .int32(0)
                     .int32(5)
                     .utf("name=Ann")
                     .utf("motto=a=b")
                     .utf("no pair here")
                     .utf("")
                     .utf("name=Bo")
                     .tail("user_id:7"));
    const lang::DPtr<UserHeard> heard(new UserHeard);
    const lang::DPtr<qc::Quillcrest_GetProfileInfo_Action> a(
        new qc::Quillcrest_GetProfileInfo_Action(7, heard->observer(), quiet, nullptr, net()));
    EXPECT_EQ(utf8(a->getName()), "Quillcrest_GetProfileInfo_Action::profile");
    ASSERT_TRUE(run(a, heard));
    // The wanted fields are asked for by repeating "key" once per field.
    EXPECT_EQ(lastBody(), common("profile") +
                              "&session=S1&subaction=get_info&user_id=7&key=name&key=avatar&key=friends&key=sex"
                              "&key=birth_date&sign=54d3a0402c3bb1d990180da7e8226216");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const sn::IUserPtr got = heard->values[0];
    ASSERT_TRUE(got);
    // "name" comes twice in the reply, and the later line wins.
    EXPECT_EQ(utf8(got->getName()), "Bo");
    // Only the first equals sign splits, so a value may contain more of them.
    EXPECT_EQ(utf8(got->getProperty(str("motto"))), "a=b");
    // A line without an equals sign is skipped and does not become a property with an empty value.
    EXPECT_EQ(utf8(got->getProperty(str("no pair here"))), "<null>");
    EXPECT_EQ(got->getQcUserId(), 7);
    EXPECT_EQ(utf8(got->getId()), "7");
    EXPECT_EQ(utf8(got->getSubNetworkTypeId()), "qc");
    EXPECT_EQ(property("user_id"), "7");
}

// The request is still sent, with an empty user_id. The server answers 0 and a name, but the
// observer hears 1 and gets no user.
TEST_F(Profile, GetInfoWithoutAUserIdEndsWithOneWhateverTheServerSays) {
    service.then(ReplyBuilder().int32(0).int32(1).utf("name=Ann"));
    const lang::DPtr<UserHeard> heard(new UserHeard);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetProfileInfo_Action>(
                        new qc::Quillcrest_GetProfileInfo_Action(0, heard->observer(), quiet, nullptr, net())),
                    heard));
    EXPECT_EQ(lastBody(), common("profile") +
                              "&session=S1&subaction=get_info&user_id=&key=name&key=avatar&key=friends&key=sex"
                              "&key=birth_date&sign=b4a4f6945fdb3c2349af1ad77b49974f");
    EXPECT_EQ(heard->codes, std::vector<int32_t>{1});
    EXPECT_FALSE(heard->values[0]);
}

// Replies whose counts or lengths promise more than they hold end with 9, before anything is
// made for the promise.
TEST_F(Profile, ListRepliesThatPromiseMoreThanTheyHoldAreUnreadable) {
    struct Case {
        const char* what;
        ReplyBuilder payload;
    };
    // The lengths are checked against what is left of the reply. A count of 0x7FFFFFFF must not
    // lead to a vector of that size, and 0xFFF0 announces 65520 bytes where eight follow. In the
    // last row there are fewer than the four bytes of a count.
    const Case cases[] = {
        {"huge count", ReplyBuilder().int32(0).int32(0x7FFFFFFF).utf("name=Ann")},
        {"negative count", ReplyBuilder().int32(0).int32(-1)},
        {"count past the lines", ReplyBuilder().int32(0).int32(3).utf("name=Ann").utf("a=b")},
        {"line past the end", ReplyBuilder().int32(0).int32(1).raw(std::string("\xFF\xF0", 2)).raw("name=Ann")},
        {"no count", ReplyBuilder().int32(0).raw("\x00\x01")},
    };
    for (const Case& c : cases) {
        service.then(c.payload);
        const lang::DPtr<UserHeard> heard(new UserHeard);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetProfileInfo_Action>(
                            new qc::Quillcrest_GetProfileInfo_Action(3, heard->observer(), quiet, nullptr, net())),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{9}) << c.what;
        EXPECT_FALSE(heard->values[0]) << c.what;
        // The same payload goes to the mapping action, since both read a count and then lines, and
        // have to refuse the same damage.
        service.then(c.payload);
        const lang::DPtr<Heard<DVectorPtr>> mapped(new Heard<DVectorPtr>);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetQuillcrestIdBySubNetId_Action>(
                            new qc::Quillcrest_GetQuillcrestIdBySubNetId_Action(
                                DVectorPtr(new qmt::util::DVector()), mapped->observer(), quiet, nullptr, net())),
                        mapped));
        EXPECT_EQ(mapped->codes, std::vector<int32_t>{9}) << c.what;
        // The value as far as it was built: the lines before the break.
        ASSERT_TRUE(mapped->values[0]) << c.what;
        // Zero even for the row with two whole lines: "name=Ann" and "a=b" are no triples, so
        // nothing was added before the end was reached.
        EXPECT_EQ(mapped->values[0]->size(), 0) << c.what;
    }
}

// Each field that is set becomes one key_value pair: the name, an equals sign and the value in
// Base64, all of it percent-escaped. "Ann" is QW5u, so the pair is name%3DQW5u. Null fields and a
// gender of 0 are left out.
TEST_F(Profile, UpdateSendsTheSetFieldsInBase64AndTheSessionAsItIs) {
    struct Case {
        const char* what;
        const char* name;
        const char* avatar;
        int32_t gender;
        const char* birthday;
        std::string pairs;
    };
    // Sixty bytes make 80 Base64 characters, more than the 76 that fit on one line. The encoder
    // puts a CR LF after the 76th, seen as %0D%0A, and the last four follow.
    const std::string x60(60, 'x');
    const Case cases[] = {
        {"name only", "Ann", nullptr, 0, nullptr, "&key_value=name%3DQW5u"},
        {"all", "Ann", "http://pics/a.png", 2, "1990-04-01",
         "&key_value=name%3DQW5u&key_value=avatar%3DaHR0cDovL3BpY3MvYS5wbmc%3D&key_value=sex%3DZmVtYWxl"
         "&key_value=birth_date%3DMTk5MC0wNC0wMQ%3D%3D"},
        {"long", x60.c_str(), nullptr, 0, nullptr,
         "&key_value=name%3D"
         "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4%0D%0AeHh4"},
    };
    // Contains characters that escaping would change. The body must carry it untouched, while the
    // pairs next to it are escaped.
    network->storedSession = "s+1/2";
    for (const Case& c : cases) {
        const sn::IUserPtr u = user("u1");
        u->setName(str(c.name));
        u->setAvatar(str(c.avatar));
        u->setGender(c.gender);
        u->setBirthday(str(c.birthday));
        service.then(ReplyBuilder().int32(0));
        const lang::DPtr<HeardResult> heard(new HeardResult);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_UpdateProfileInfo_Action>(
                            new qc::Quillcrest_UpdateProfileInfo_Action(u, heard->observer(), quiet, nullptr, net())),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
        // The signature is the same for all rows, so it does not cover the name or the other
        // profile fields. Gender 2 is sent as the word "female", in Base64.
        EXPECT_EQ(lastBody(), common("profile") + "&subaction=update&session=s+1/2&sn_id=tn&sn_user_id=u1" + c.pairs +
                                  "&sign=ff50b3fb32a337e6b50fbb9b0b007f63")
            << c.what;
    }
    service.then(ReplyBuilder().int32(0));
    const lang::DPtr<HeardResult> heard(new HeardResult);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_UpdateProfileInfo_Action>(
                        new qc::Quillcrest_UpdateProfileInfo_Action(nullptr, heard->observer(), quiet, nullptr, net())),
                    heard));
    // Without a user the request stops after the subaction: no session, no identity and no
    // signature.
    EXPECT_EQ(lastBody(), common("profile") + "&subaction=update");
}

TEST_F(Profile, ALinkAnsweredWithTwoIsRecordedLikeOneAnsweredWithZero) {
    struct Case {
        int32_t server;
        int32_t heard;
        bool linked;
        const char* sign;
    };
    // Server code, code heard, whether the user is then linked, and the signature. A 2 is turned
    // into 0 and records the link; 3 and 12 come through unchanged and record nothing.
    const Case cases[] = {{0, 0, true, "sign=f7a0c081ee0013e0578d7f7663ecb829"},
                          {2, 0, true, "sign=5d142f6b7b2e238c3d2fced1b760946d"},
                          {3, 3, false, "sign=d98468ade6dcc0d3218272bf11608f52"},
                          {12, 12, false, "sign=af7ac2a7b6a5ac1df616c37e4d4f70be"}};
    // The network's current user starts with id 5, so the 9 at the end can only have come from a
    // reply.
    const sn::IUserPtr current = user("me");
    current->setQcUserId(5);
    network->setUser(current);
    for (const Case& c : cases) {
        // Each row has an id of its own. With a shared one, the link from the first row would make
        // the failing rows look linked as well. It is also why the signatures differ.
        const std::string id = "id" + std::to_string(c.server);
        const sn::IUserPtr linked = user(id.c_str(), "e@x");
        linked->setSubNetworkTypeId(nullptr);
        service.then(ReplyBuilder().int32(c.server).tail("user_id:9"));
        const lang::DPtr<HeardResult> heard(new HeardResult);
        const lang::DPtr<qc::Quillcrest_LinkSubNetUser_Action> a(
            new qc::Quillcrest_LinkSubNetUser_Action(linked, str("q+s"), heard->observer(), quiet, nullptr, net()));
        ASSERT_TRUE(run(a, heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{c.heard}) << c.server;
        EXPECT_EQ(platform().isLinked(linked), c.linked) << c.server;
        // The session goes out unescaped, plus sign included, while the email is escaped. The kind
        // "tn" was filled in, as the user came without one.
        EXPECT_EQ(lastBody(), common("profile") + "&subaction=link_sn&session=q+s&sn_id=tn&sn_user_id=" + id +
                                  "&email=e%40x&" + c.sign)
            << c.server;
    }
    // The current user took the player-service id of the reply.
    EXPECT_EQ(current->getQcUserId(), 9);
    // Only the rows answered with 0 and 2 were recorded.
    EXPECT_EQ(platform().getLinkedUsers()->size(), 2);
}

// A request pair is the kind, a comma and the user id; a reply line has the player-service id as a
// third part. IdInfo takes its values the other way round, player-service id first and kind last,
// so the order matters when these are built or compared.
TEST_F(Profile, TheMappingSendsTrimmedPairsAndReadsTrimmedTriples) {
    const DVectorPtr ids(new qmt::util::DVector());
    ids->addElement(lang::DObjectPtr(new IdInfo(-1, str(" u1 "), str(" vk "))));
    ids->addElement(lang::DObjectPtr(new IdInfo(-1, nullptr, str("fb"))));
    ids->addElement(lang::DObjectPtr(new IdInfo(-1, str("u3"), nullptr)));
    // A plain string in the vector is passed over, like the entries without an id or a kind. Only
    // two of the five items reach the body.
    ids->addElement(lang::DObjectPtr(str("not an item")));
    ids->addElement(lang::DObjectPtr(new IdInfo(-1, str("7"), str("gp"))));
    service.then(ReplyBuilder()
                     .int32(0)
                     .int32(4)
                     .utf(" vk , u1 , 42 ")
                     .utf("gp,7,abc")
                     .utf("x,y")
                     .utf(",,")
                     .tail("m:1"));
    const lang::DPtr<Heard<DVectorPtr>> heard(new Heard<DVectorPtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetQuillcrestIdBySubNetId_Action>(
                        new qc::Quillcrest_GetQuillcrestIdBySubNetId_Action(ids, heard->observer(), quiet, nullptr,
                                                                            net())),
                    heard));
    EXPECT_EQ(lastBody(), common("sn_get_mapping") + "&sn_user=vk%2Cu1&sn_user=gp%2C7");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const DVectorPtr found = heard->values[0];
    // Four lines come back, but "x,y" has two parts and is dropped. The line of two commas has
    // three empty parts and stays, with an id of 0.
    ASSERT_EQ(found->size(), 3);
    struct Want {
        int32_t qc;
        const char* id;
        const char* type;
    };
    // The ids are numbers after trimming: " 42 " gives 42, and "abc" and the empty text give 0. A
    // caller cannot tell these two from a real 0.
    const Want want[] = {{42, "u1", "vk"}, {0, "7", "gp"}, {0, "", ""}};
    for (int i = 0; i < 3; ++i) {
        const auto* info = static_cast<IdInfo*>(found->elementAt(i));
        EXPECT_EQ(info->quillcrestId, want[i].qc) << i;
        EXPECT_EQ(utf8(info->subNetUserId), want[i].id) << i;
        EXPECT_EQ(utf8(info->subNetTypeId), want[i].type) << i;
    }
    EXPECT_EQ(property("m"), "1");
    // A line that breaks off keeps the ones before it; a failed reply gives no vector.
    service.then(ReplyBuilder().int32(0).int32(2).utf("a,b,1").raw(std::string("\x00\x30", 2)).raw("c,d"));
    service.then(ReplyBuilder().int32(3));
    // The first reply announces a second line of 0x30, that is 48, bytes and holds only three, so
    // the code is 9 and the first line survives. The second reply is a plain failure with code 3.
    for (int32_t code : {9, 3}) {
        const lang::DPtr<Heard<DVectorPtr>> more(new Heard<DVectorPtr>);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetQuillcrestIdBySubNetId_Action>(
                            new qc::Quillcrest_GetQuillcrestIdBySubNetId_Action(ids, more->observer(), quiet, nullptr,
                                                                                net())),
                        more));
        EXPECT_EQ(more->codes, std::vector<int32_t>{code});
        // Uses -1 for a null vector, so that it cannot be mistaken for an empty one.
        EXPECT_EQ(more->values[0] ? more->values[0]->size() : -1, code == 9 ? 1 : -1);
    }
}

using DataSlots = Account;

// The table may hold anything, but only byte arrays are sent, one key_value pair each with the
// bytes in Base64. The string value is skipped. "hi" is aGk=, so the pair "a b=aGk=" goes out as
// a%20b%3DaGk%3D.
TEST_F(DataSlots, SubmitSignsSessionGameAndSlotAndSendsOnePairPerValue) {
    const DHashtablePtr data(new qmt::util::DHashtable(11, 75));
    const lang::DbyteArrayPtr hi(new lang::DbyteArray(2));
    hi->data()[0] = 'h';
    hi->data()[1] = 'i';
    data->put(lang::DObjectPtr(str("a b")), lang::DObjectPtr(hi));
    data->put(lang::DObjectPtr(str("not bytes")), lang::DObjectPtr(str("x")));
    // An empty array is still a value: it is sent as "z=" with nothing after it, unlike an entry
    // that is skipped.
    data->put(lang::DObjectPtr(str("z")), lang::DObjectPtr(new lang::DbyteArray(0)));
    struct Case {
        DHashtablePtr data;
        int32_t slot;
        std::string tail;
    };
    // The first row also fixes the order of the pairs, which is the order in which the table gives
    // them. No table and an empty one both send no pairs. The slot is signed and sent as it is,
    // negative numbers included.
    const Case cases[] = {
        {data, 3, "&slot=3&sign=5f4d504f9696cf5208acc7ec3444c813&key_value=a%20b%3DaGk%3D&key_value=z%3D"},
        {nullptr, -9999, "&slot=-9999&sign=a8230b7c3c2b1e6b72b1ce7b2dedf520"},
        {DHashtablePtr(new qmt::util::DHashtable(11, 75)), 0, "&slot=0&sign=ba85cc50cb5faef7a1c1528108c2a09b"},
    };
    for (const Case& c : cases) {
        service.then(ReplyBuilder().int32(0));
        const lang::DPtr<HeardResult> heard(new HeardResult);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_SubmitAdData_Action>(new qc::Quillcrest_SubmitAdData_Action(
                            heard->observer(), quiet, nullptr, net(), c.data, c.slot)),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
        EXPECT_EQ(lastBody(), common("submit_ad") + "&session=S1" + c.tail) << c.slot;
    }
}

// The reply has no count. The action reads as many entries as it sent keys, so a wrong number
// would either run into the properties at the end or take an entry for a property.
TEST_F(DataSlots, GetReadsExactlyOneEntryPerKeyItAsked) {
    // Three places with the middle one left null: that key is neither sent nor expected in the
    // reply, which leaves two entries to read.
    const lang::DStringArrayPtr keys(new lang::DStringArray(3));
    keys->setElementAt(0, str("k 1").raw());
    keys->setElementAt(2, str("k2").raw());
    // An entry is its name, a four-byte length and that many bytes. "k2" has length 0, and the
    // text after it is already the end of the reply.
    service.then(ReplyBuilder().int32(0).utf("k 1").int32(3).raw("abc").utf("k2").int32(0).tail("after:1"));
    const lang::DPtr<Heard<DHashtablePtr>> heard(new Heard<DHashtablePtr>);
    ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetAdData_Action>(new qc::Quillcrest_GetAdData_Action(
                        heard->observer(), quiet, nullptr, net(), keys, -9999, 0)),
                    heard));
    // The signature equals the one submit expects for the same slot -9999. It therefore covers
    // neither the action's name nor the keys asked for.
    EXPECT_EQ(lastBody(), common("get_ad") + "&session=S1&slot=-9999&sign=a8230b7c3c2b1e6b72b1ce7b2dedf520&key=k%201&key=k2");
    ASSERT_EQ(heard->codes, std::vector<int32_t>{0});
    const DHashtablePtr got = heard->values[0];
    ASSERT_EQ(got->size(), 2);
    const auto* first = static_cast<lang::DbyteArray*>(got->get(lang::DObjectPtr(str("k 1"))));
    ASSERT_TRUE(first);
    // The bytes are not terminated, so the length 3 has to be given when making a string of them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->data()), 3), "abc");
    const auto* second = static_cast<lang::DbyteArray*>(got->get(lang::DObjectPtr(str("k2"))));
    ASSERT_TRUE(second);
    // A value of no bytes is kept as an empty array, so a caller can tell it from a key without an
    // entry.
    EXPECT_EQ(second->length(), 0);
    // What follows the two entries is the reply's tail.
    EXPECT_EQ(property("after"), "1");
}

// With the login step switched off, the action writes the session it finds at hand into the body,
// even if there is none, and does not ask for a new one. The user id is added only if it is not 0.
TEST_F(DataSlots, GetWithoutLoginFirstCarriesTheHeldSessionItself) {
    struct Case {
        const char* stored;
        int32_t user;
        std::string tail;
    };
    const Case cases[] = {
        {nullptr, 12, "&user_id=12&session=&slot=5&sign=ddbc4e0e13c64281e1e56724da89220b&key=k"},
        {"held", 0, "&session=held&slot=5&sign=42f075ee1c7b9ff2cda74cc263707d65&key=k"},
    };
    for (const Case& c : cases) {
        network->storedSession = c.stored;
        // The event log is shared by the rows, so it is emptied before each run to make the search
        // at the end speak for that row alone.
        g_events.clear();
        const lang::DStringArrayPtr keys(new lang::DStringArray(1));
        keys->setElementAt(0, str("k").raw());
        service.then(ReplyBuilder().int32(0).utf("k").int32(1).raw("v"));
        const lang::DPtr<Heard<DHashtablePtr>> heard(new Heard<DHashtablePtr>);
        const lang::DPtr<qc::Quillcrest_GetAdData_Action> a(
            new qc::Quillcrest_GetAdData_Action(heard->observer(), quiet, nullptr, net(), keys, 5, c.user));
        // Has to be set before the action runs; left at its default, the action takes part in the
        // usual login and sends the session it gets from there.
        a->setLoginFirst(false);
        ASSERT_TRUE(run(a, heard));
        EXPECT_EQ(lastBody(), common("get_ad") + c.tail);
        EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
        // No session was asked for.
        EXPECT_EQ(events().find("session?"), std::string::npos) << events();
    }
}

// A damaged entry ends the reading with 9, but the table with the entries before it is still
// handed over. Callers must go by the code and not by whether a table came.
TEST_F(DataSlots, AnEntryLongerThanTheReplyEndsWithNineAndKeepsTheEntriesBefore) {
    struct Case {
        const char* what;
        ReplyBuilder reply;
        int read;
    };
    // The last column is the number of whole entries. In the first row "b" announces 1000000 bytes
    // with two left, so only "a" counts. A name length of 0x7FFF and a negative value length are
    // refused before the first entry is complete.
    const Case cases[] = {
        {"length past the end", ReplyBuilder().int32(0).utf("a").int32(1).raw("x").utf("b").int32(1000000).raw("yy"), 1},
        {"huge length", ReplyBuilder().int32(0).utf("a").int32(0x7FFFFFFF), 0},
        {"negative length", ReplyBuilder().int32(0).utf("a").int32(-2).raw("xy"), 0},
        {"name past the end", ReplyBuilder().int32(0).raw(std::string("\x7F\xFF", 2)).raw("a"), 0},
        {"one entry only", ReplyBuilder().int32(0).utf("a").int32(1).raw("x"), 1},
    };
    for (const Case& c : cases) {
        // Two keys are asked for, so the reply with a single good entry is too short and fails as
        // well.
        const lang::DStringArrayPtr keys(new lang::DStringArray(2));
        keys->setElementAt(0, str("a").raw());
        keys->setElementAt(1, str("b").raw());
        service.then(c.reply);
        const lang::DPtr<Heard<DHashtablePtr>> heard(new Heard<DHashtablePtr>);
        ASSERT_TRUE(run(lang::DPtr<qc::Quillcrest_GetAdData_Action>(new qc::Quillcrest_GetAdData_Action(
                            heard->observer(), quiet, nullptr, net(), keys, 1, 0)),
                        heard));
        EXPECT_EQ(heard->codes, std::vector<int32_t>{9}) << c.what;
        // Checked with ASSERT because the next line reads the table's size through this pointer.
        ASSERT_TRUE(heard->values[0]) << c.what;
        EXPECT_EQ(heard->values[0]->size(), c.read) << c.what;
    }
}

// Adds users that the platform remembers as linked, and a helper that runs the whole sequence over
// them and returns what its observer heard.
class LinkSequence : public Account {
protected:
    // A user of kind `kind` remembered as linked.
    void linked(const char* kind, const char* id, const char* email = "l@x") {
        const sn::IUserPtr u(new sn::User(sn::ISubNetworkTypePtr(new TestKind(u"vk", u"V")), str(id), nullptr,
                                          str(email), nullptr, nullptr, nullptr, nullptr));
        // The user is made with the same test kind every time and gets its kind id overwritten
        // here, so one helper can stand for several networks.
        u->setSubNetworkTypeId(str(kind));
        platform().linkUser(u);
    }
    lang::DPtr<HeardResult> runSequence(const char* session) {
        const lang::DPtr<HeardResult> heard(new HeardResult);
        // The session is passed in as given, null included, because the tests also cover what
        // happens without one.
        const qc::QuillcrestLinkSequenceActionPtr sequence(
            new qc::QuillcrestLinkSequenceAction(str(session), heard->observer(), quiet, nullptr, net()));
        EXPECT_EQ(utf8(sequence->getName()), "QuillcrestLinkSequenceAction");
        EXPECT_TRUE(run(sequence, heard));
        return heard;
    }
};

// The second of three users is refused with 3. The third is not tried, so only two requests are
// sent, and the sequence reports the code that stopped it.
TEST_F(LinkSequence, LinksOneUserAtATimeAndStopsAtTheFirstFailure) {
    linked("vk", "1");
    linked("fb", "2");
    linked("gp", "3");
    service.then(ReplyBuilder().int32(0));
    service.then(ReplyBuilder().int32(3));
    service.then(ReplyBuilder().int32(0));
    const lang::DPtr<HeardResult> heard = runSequence("qs");
    EXPECT_EQ(heard->codes, std::vector<int32_t>{3});
    const std::vector<FakePlayerService::Request> sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].field("sn_id"), "vk");
    EXPECT_EQ(sent[1].field("sn_id"), "fb");
    // Each link request carries the session that the sequence was given, not one from the network.
    EXPECT_EQ(sent[1].field("session"), "qs");
    // All three answered: the sequence ends with 0.
    service.then(ReplyBuilder().int32(0));
    // A 2 counts as success for a single link, so it does not stop the sequence either.
    service.then(ReplyBuilder().int32(2));
    service.then(ReplyBuilder().int32(0));
    EXPECT_EQ(runSequence("qs")->codes, std::vector<int32_t>{0});
    // The request list goes on from the first run: two from there and three from here. The second
    // run thus starts again with the first user, although that one had been linked before.
    EXPECT_EQ(service.requests().size(), 5u);
}

// Having nothing to send is a success with code 0, but having something to send and no session is
// -2. Either way the observer is told and no request goes out.
TEST_F(LinkSequence, NothingToLinkOrNoSessionSendsNothing) {
    EXPECT_EQ(runSequence("qs")->codes, std::vector<int32_t>{0});
    // Users without an id or a kind id are passed over.
    const sn::IUserPtr noKind = user("9");
    noKind->setSubNetworkTypeId(nullptr);
    // Added to the list directly, so that an entry which cannot be sent is there for the sequence
    // to meet.
    platform().getLinkedUsers()->addElement(lang::DObjectPtr(noKind));
    platform().getLinkedUsers()->addElement(lang::DObjectPtr(user(nullptr)));
    EXPECT_EQ(runSequence("qs")->codes, std::vector<int32_t>{0});
    // With one user that could be sent, an empty session and a null one now both give -2.
    linked("vk", "1");
    EXPECT_EQ(runSequence("")->codes, std::vector<int32_t>{-2});
    EXPECT_EQ(runSequence(nullptr)->codes, std::vector<int32_t>{-2});
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LinkSequence, AUserWithoutAnEmailIsSentWithThePlaceholderAddress) {
    linked("vk", "12_3-4", nullptr);
    service.then(ReplyBuilder().int32(0));
    EXPECT_EQ(runSequence("qs")->codes, std::vector<int32_t>{0});
    // The address is made of the kind and the id without its punctuation, followed by the fixed
    // ending: "vk" and "12_3-4" give vk1234.
    const std::string address = "vk1234" + utf8(DStringPtr(qc::placeholderEmailSuffix));
    EXPECT_EQ(utf8(DStringPtr(qc::placeholderEmailSuffix)).rfind("@", 0), 0u);
    // Names ending in .invalid are reserved and never resolve, so mail to such an address cannot
    // reach anyone.
    EXPECT_NE(utf8(DStringPtr(qc::placeholderEmailSuffix)).find(".invalid"), std::string::npos);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].field("email"), "vk1234%40no-mail.quillcrest.invalid");
    // The address stays with the user, and an address of its own is kept.
    auto* held = static_cast<sn::IUser*>(platform().getLinkedUsers()->elementAt(0));
    EXPECT_EQ(utf8(held->getEmail()), address);
    const sn::IUserPtr own = user("5", "me@x");
    // Called directly, without a run, to show that it fills in only what is absent.
    qc::QuillcrestLinkSequenceAction::ensureEmail(own);
    EXPECT_EQ(utf8(own->getEmail()), "me@x");
    // A null user must be accepted without a crash; there is no result to check.
    qc::QuillcrestLinkSequenceAction::ensureEmail(nullptr);
}

}  // namespace account_actions
}  // namespace sntest
