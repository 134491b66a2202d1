// The player-service request layer and its HTTP request against a fake player service on a
// loopback server: the bodies and headers on the wire, the signature, the reply header and
// tail, the re-login limit and the queue that sends one request at a time.
#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/quillcrest_action.h"
#include "sdk/quillcrest/quillcrest_request.h"
#include "sdk/quillcrest/sign_tags.h"
#include "tests/framework/bounded_heap.h"
#include "tests/sdk/quillcrest/player_service_fixture.h"

namespace sntest {
namespace request_layer {

namespace qc = bk::quillcrest;
using qmt::test::FakePlayerService;
using qmt::test::ReplyBuilder;

// Reads one UTF text as its value on success; signs "ab" with the service tag.
class EchoAction final : public qc::QuillcrestAction<DStringPtr> {
public:
    EchoAction(const Observer& observer, const sn::ISubNetworkPtr& network, const char* name)
        : QuillcrestAction(observer, sn::ActionParams(false, false), nullptr, network), action(name) {}
    DStringPtr actionName() override { return str(action); }
    // By default the text is "&x=1&" followed by the signature of "ab" plus the service tag. The
    // fixture sets that tag to "c", so the signed text is "abc" and the result is "&x=1&" and
    // kSignAbc. Setting `own` replaces all of this, signature included.
    DStringPtr actionParams() override {
        return own ? DStringPtr(own) : DStringPtr(u"&x=1&") + sign(DStringPtr(u"ab") + qc::SignTags::service());
    }
    DStringPtr parseReply(const ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override {
        // Noted before anything is read, so a reply that breaks off inside its text still leaves
        // "parse 0" in the events although the observer then hears 9.
        note("parse " + std::to_string(state->getCode()) + (reply ? "" : " no-reply"));
        // The stream is touched only on success, because failures such as -1 and 9 come here with
        // a null reply.
        return state->isSuccess() ? reply->readUTF() : DStringPtr();
    }
    bool canLogin() override { return login; }
    bool sendsLogin() override { return withLogin; }
    bool sendsUserId() override { return withUserId; }
    int32_t endpointKind() override { return kind; }

    // Kept as a bare pointer, so the name must outlive the action; the tests pass literals. It may
    // be null, which leaves the "action=" part out of the body.
    const char* action;
    // Null selects the signed default. An empty literal is not null, so it counts as the action's
    // own, empty text.
    const char16_t* own = nullptr;
    // Public so that a test can change them after action() has built the object and before it is
    // started or asked for its parameters.
    bool login = true, withLogin = false, withUserId = false;
    // Selects the endpoint setting: the tests here pair 0 with BK-url_users, 1 with BK-url_ugc and
    // 2 with BK-url_sess.
    int32_t kind = 0;
};
using EchoActionPtr = lang::DPtr<EchoAction>;

// Records each answer twice: as text in the shared event log, where its place among the parse
// notes shows, and as a code in a list whose length tells the frame loops when to stop.
class Heard final : public lang::DObject {
public:
    void onValue(const DStringPtr& value, const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
        note("observer " + std::to_string(state->getCode()) + " " + utf8(value));
        codes.push_back(state->getCode());
    }
    sn::ValueObserver<DStringPtr> observer() { return sn::ValueObserver<DStringPtr>::bind<&Heard::onValue>(this); }
    std::vector<int32_t> codes;
};

class PlayerService : public PlayerServiceTest {
protected:
    // Each action reports to the one `heard`, so the codes of several actions pile up in the order
    // of their answers until a test clears them.
    EchoActionPtr action(const char* name = "get_user_id") {
        return EchoActionPtr(new EchoAction(heard->observer(), sn::ISubNetworkPtr(network), name));
    }
    // Starts the action and runs frames until the observer heard `count` answers in all.
    bool run(const EchoActionPtr& a, size_t count = 0) {
        // `count` is a total, not an increment; 0 means one answer more than heard so far. With
        // two codes already held, run(a) waits for the third. It is worked out before start(), so
        // an answer given inside start() counts too.
        const size_t target = count ? count : heard->codes.size() + 1;
        a->start(nullptr);
        return frames(target);
    }
    // Compares with >= because one frame may bring more than one answer.
    bool frames(size_t count) { return until([&] { return heard->codes.size() >= count; }); }

    lang::DPtr<Heard> heard{new Heard};
};

// md5("abc")
constexpr const char* kSignAbc = "sign=900150983cd24fb0d6963f7d28e17f72";

TEST_F(PlayerService, ARequestPostsTheFormBodyWithItsHeadersAndDeliversTheReply) {
    // A reply is a 32-bit result code followed, on success, by what parseReply reads; here code 0
    // and one UTF text.
    service.then(ReplyBuilder().int32(0).utf("hello"));
    const EchoActionPtr a = action();
    EXPECT_EQ(utf8(a->getName()), "QuillcrestAction::get_user_id");
    ASSERT_TRUE(run(a));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
    EXPECT_NE(events().find("observer 0 hello"), std::string::npos) << events();
    const std::vector<FakePlayerService::Request> sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    // The order is fixed: the action's name, the common parameters, the session, then the action's
    // own text. The last field is the MD5 of "abc", that is "ab" joined with the fixture's service
    // tag "c".
    const std::string body =
        "action=get_user_id&v=3&b_port=1&b_prod=2&b_ver=1.0.0&prov=5&game_id=4017&device_id=dev-42"
        "&language=pt-BR&session=S1&x=1&sign=900150983cd24fb0d6963f7d28e17f72";
    EXPECT_EQ(sent[0].body, body);
    EXPECT_EQ(sent[0].requestLine(), "POST /qc HTTP/1.1");
    EXPECT_EQ(sent[0].header("User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(sent[0].header("Accept-Charset"), "utf-8; q=0.8");
    EXPECT_EQ(sent[0].header("Accept"), "*/*");
    EXPECT_EQ(sent[0].header("Connection"), "Close");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].header("Content-Length"), std::to_string(body.size()));
    // The service checks the signature with its own copy of the test tag.
    EXPECT_EQ(sent[0].field("sign"), "900150983cd24fb0d6963f7d28e17f72");
    // An answered request must leave the queue, or the ones behind it would not get their turn.
    EXPECT_TRUE(platform().getRequestQueue()->isEmpty());
}

// The first case takes the users' URL away and asks for kind 0. The others set it and ask for 1,
// 2, 3 and -1, which shows that a kind without its own URL, or an unknown one, does not fall back
// to the users' endpoint.
TEST_F(PlayerService, WithoutAnEndpointTheActionEndsWith1002AndSendsNothing) {
    struct Case {
        int32_t kind;
        const char* users;
    };
    // Only the users' endpoint is set where a URL is given.
    for (const Case c : {Case{0, nullptr}, Case{1, "x"}, Case{2, "x"}, Case{3, "x"}, Case{-1, "x"}}) {
        if (c.users)
            setting("BK-url_users", service.url().c_str());
        else
            bk::Strings::settings->remove(lang::DObjectPtr(str("BK-url_users")));
        // Cleared for each case so that the comparison below sees this case's single answer and
        // run() waits for exactly one.
        heard->codes.clear();
        const EchoActionPtr a = action();
        a->kind = c.kind;
        ASSERT_TRUE(run(a)) << c.kind;
        EXPECT_EQ(heard->codes, std::vector<int32_t>{1002}) << c.kind;
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(PlayerService, WithoutAPlatformThereIsNoQueueAndTheActionEndsWith1003) {
    // Taken away before the action is built and started. The code differs from the 1002 of a
    // missing endpoint, so the two causes can be told apart.
    network->platform = nullptr;
    const EchoActionPtr a = action();
    a->login = false;
    ASSERT_TRUE(run(a));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{1003});
    EXPECT_TRUE(service.requests().empty());
}

// Calls commonParams() directly, so nothing is sent. The session key goes with canLogin and is
// written even when its value is empty, while login and user_id need both their flag and a value
// that is not empty.
TEST_F(PlayerService, CommonParametersFollowTheirConditions) {
    struct Case {
        const char* login;
        const char* id;
        bool sendsLogin, sendsUserId, canLogin;
        const char* tail;
    };
    // Values are percent-encoded by their UTF-8 bytes: a space becomes %20, and the two-byte
    // letter C3 A9 becomes %C3%A9. The second case has canLogin off and so lacks "&session=",
    // although login and user_id are still sent.
    const Case cases[] = {
        {"ann smith", "77", true, false, true, "&session=&login=ann%20smith"},
        {"\xC3\xA9t\xC3\xA9", "77", true, true, false, "&login=%C3%A9t%C3%A9&user_id=77"},
        {"", "77", true, true, true, "&session=&user_id=77"},
        {"ann", "", true, true, true, "&session=&login=ann"},
        {"ann", "77", false, false, false, ""},
    };
    for (const Case& c : cases) {
        const sn::IUserPtr user(new sn::User(bk::quillcrest::Quillcrest::TYPE(), str("x"), nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr));
        user->setLogin(DStringPtr(lang::DString::fromUTF8(c.login)));
        user->setId(str(c.id));
        // Set directly: an empty id would count as no user for setActiveUser.
        platform().setActiveUser(user);
        const EchoActionPtr a = action();
        a->withLogin = c.sendsLogin;
        a->withUserId = c.sendsUserId;
        a->login = c.canLogin;
        EXPECT_EQ(utf8(a->commonParams()), std::string(kCommon) + c.tail) << c.login;
    }
    // With no active user both flags are on but have nothing to send, so only the empty session
    // key remains.
    platform().setActiveUser(nullptr);
    const EchoActionPtr a = action();
    a->withLogin = a->withUserId = true;
    EXPECT_EQ(utf8(a->commonParams()), std::string(kCommon) + "&session=");
}

TEST_F(PlayerService, TheBodyJoinsItsPartsWithOneAmpersandAndSendsLowBytes) {
    struct Case {
        const char* name;
        const char16_t* own;
        const char* body;
    };
    // A null name drops "action=a" but keeps the ampersand before "v=3". An own text that starts
    // with "&" gets no second one, and one without it gets one added. An empty own text leaves a
    // bare "&" at the end.
    const Case cases[] = {
        {nullptr, u"k=v", "&v=3"},
        {"a", u"&k=v", "action=a&v=3"},
        {"a", u"k=\u0141\u00e9", "action=a&v=3"},
        {"a", u"", "action=a&v=3"},
    };
    // Drops the leading "v=3" of kCommon, because each case's `body` already ends with it.
    const std::string rest = std::string(kCommon).substr(3) + "&session=S1";
    // Runs parallel to `cases` by index. In the third entry each unit is cut to its low byte:
    // 0x0141 becomes 0x41, "A", and 0x00E9 becomes the single byte E9, not its two-byte UTF-8
    // form.
    const std::vector<std::string> ends = {"&k=v", "&k=v", "&k=A\xE9", "&"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        service.then(ReplyBuilder().int32(0).utf(""));
        const EchoActionPtr a = action(cases[i].name);
        a->own = cases[i].own;
        ASSERT_TRUE(run(a));
        // The fake service keeps the requests of earlier cases, so case i must bring the total to
        // i + 1 and its body is found at index i.
        ASSERT_EQ(service.requests().size(), i + 1);
        EXPECT_EQ(service.requests()[i].body, cases[i].body + rest + ends[i]) << i;
    }
    EXPECT_EQ(utf8(action(nullptr)->getName()), "QuillcrestAction::");
}

TEST_F(PlayerService, SignDigestsTheLowByteOfEachUnit) {
    const EchoActionPtr a = action();
    struct Case {
        DStringPtr text;
        const char* sign;
    };
    // "A" is 0x41 and U+0141 has the low byte 0x41, so both give the same digest. A null text
    // gives the bare key "sign=" without a digest.
    const Case cases[] = {
        {str("abc"), kSignAbc},
        {DStringPtr(u"A"), "sign=7fc56270e7a70fa81a5935b72eacbe29"},
        {DStringPtr(u"\u0141"), "sign=7fc56270e7a70fa81a5935b72eacbe29"},
        {str("message digest"), "sign=f96b697d7cb7938d525a2f31aaf161d0"},
        {str(""), "sign=d41d8cd98f00b204e9800998ecf8427e"},
        {nullptr, "sign="},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(a->sign(c.text)), c.sign) << utf8(c.text);
    EXPECT_EQ(utf8(a->paramValue(nullptr)), "");
}

TEST_F(PlayerService, TheSignTagsAreSettingsWithBuiltInDefaults) {
    // This value comes from the fixture's setting. Once that is removed below, the tag falls back
    // to the built-in one, of which only the length is checked.
    EXPECT_EQ(utf8(qc::SignTags::service()), "c");
    bk::Strings::settings->remove(lang::DObjectPtr(str("QC_SIGN_SERVICE")));
    EXPECT_EQ(qc::SignTags::service()->length(), 2);
    EXPECT_EQ(qc::SignTags::message()->length(), 10);
    EXPECT_EQ(qc::SignTags::bonus()->length(), 8);
    setting("QC_SIGN_MESSAGE", "msgtag");
    EXPECT_EQ(utf8(qc::SignTags::message()), "msgtag");
    // Read before the setting exists, so it holds the built-in factor that the negative value
    // further down must fall back to.
    const int32_t builtIn = qc::SignTags::ownCodeFactor(1);
    EXPECT_GT(builtIn, 0);
    setting("QC_OWN_CODE_FACTOR_PROD", "13");
    EXPECT_EQ(qc::SignTags::ownCodeFactor(1), 13);
    // A negative factor is refused, not used: the result is the built-in value again, neither -4
    // nor the 13 set before.
    setting("QC_OWN_CODE_FACTOR_PROD", "-4");
    EXPECT_EQ(qc::SignTags::ownCodeFactor(1), builtIn);
}

TEST_F(PlayerService, ShortDamagedAndMissingRepliesEndWithTheirCodes) {
    struct Case {
        FakePlayerService::Reply reply;
        int32_t code;
        const char* parse;
    };
    // Two failures are kept apart. A reply that came but cannot be read ends with 9; a broken
    // transfer or an error status such as 404 or 500 ends with -1. The text case announces 9 bytes
    // but carries 2, so parsing starts with code 0 and the action still ends with 9. Codes such as
    // 77 reach the observer unchanged, and status 206 is accepted like 200.
    const Case cases[] = {
        {FakePlayerService::ok("\x00\x00\x00"), 9, "parse 9 no-reply"},
        {FakePlayerService::ok(""), 9, "parse 9 no-reply"},
        // Closed before the length it announced: no reply at all, not a short one.
        {FakePlayerService::earlyClose(std::string("\x00\x00", 2), 40), -1, "parse -1 no-reply"},
        // A payload that ends inside its text: the parser's failure is an unreadable reply.
        {FakePlayerService::ok(ReplyBuilder().int32(0).raw(std::string("\x00\x09", 2)).raw("ab").str()), 9,
         "parse 0"},
        {FakePlayerService::status(404), -1, "parse -1 no-reply"},
        {FakePlayerService::status(500), -1, "parse -1 no-reply"},
        // A large reply arrives whole.
        {FakePlayerService::ok(ReplyBuilder().int32(79).str() + std::string(5 << 20, '\0')), 79, "parse 79"},
        {FakePlayerService::ok(ReplyBuilder().int32(77).str()), 77, "parse 77"},
        {FakePlayerService::Reply{{"HTTP/1.1 206 Partial Content\r\nContent-Length: 4\r\n\r\n" +
                                   ReplyBuilder().int32(78).str()}},
         78, "parse 78"},
    };
    for (const Case& c : cases) {
        service.then(c.reply);
        // The parse note is searched as a substring of the whole log, so notes left from an
        // earlier case could match by mistake.
        g_events.clear();
        heard->codes.clear();
        ASSERT_TRUE(run(action())) << c.code;
        EXPECT_EQ(heard->codes, std::vector<int32_t>{c.code}) << events();
        EXPECT_NE(events().find(c.parse), std::string::npos) << events();
    }
    EXPECT_TRUE(platform().getRequestQueue()->isEmpty());
}

// A reply larger than the module's heap is no reply, and its failure is quiet: no block is
// asked of the heap that it cannot give (in the launcher that sounds the heap's alarm). The
// request behind it is answered.
TEST_F(PlayerService, AReplyLargerThanTheHeapIsNoReplyWithoutTheHeapsAlarm) {
    service.then(FakePlayerService::ok(ReplyBuilder().int32(79).str() + std::string(5 << 20, '\0')));
    service.then(FakePlayerService::ok(ReplyBuilder().int32(77).str()));
    qmt::test::BoundedHeap::refused = 0;
    // Leaves 2,097,152 bytes for a reply of 5,242,884: the 4-byte code plus 5 << 20 zeros.
    qmt::test::BoundedHeap::left = 2 << 20;
    // The result is kept and checked only after the limit is lifted. ASSERT_TRUE returns from the
    // test on failure, and asserting here would leave the small heap in force for the tests that
    // follow.
    const bool answered = run(action());
    qmt::test::BoundedHeap::left = -1;
    ASSERT_TRUE(answered);
    EXPECT_NE(events().find("parse -1 no-reply"), std::string::npos) << events();
    // The -1 alone would not show how the reply failed; a count of 0 shows that the size was
    // turned down before the heap was asked for it.
    EXPECT_EQ(qmt::test::BoundedHeap::refused, 0);
    ASSERT_TRUE(run(action()));
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{-1, 77}));
}

TEST_F(PlayerService, TheReplyTailGoesIntoTheNetworksSessionProperties) {
    // Entries are split at ";" and each must hold exactly one ":". "c" has none and "d:e:f" has
    // two, so both are skipped without stopping the ones after them, while "g:" is stored with an
    // empty value, which is not the same as being absent.
    service.then(ReplyBuilder().int32(0).utf("payload").tail("a:1;b:2;c;d:e:f;g:"));
    ASSERT_TRUE(run(action()));
    EXPECT_EQ(heard->codes, std::vector<int32_t>{0});
    const sn::PropertiesManagerPtr session = network->getSessionProperties();
    EXPECT_EQ(utf8(session->getString(str("a"))), "1");
    EXPECT_EQ(utf8(session->getString(str("b"))), "2");
    EXPECT_EQ(utf8(session->getString(str("g"))), "");
    EXPECT_FALSE(session->getString(str("c")));
    EXPECT_FALSE(session->getString(str("d")));
    // A failure's tail is not read.
    service.then(ReplyBuilder().int32(3).tail("h:1"));
    ASSERT_TRUE(run(action()));
    EXPECT_FALSE(session->getString(str("h")));
    // Without a tail, or with one cut short, the action completes as it is.
    service.then(ReplyBuilder().int32(0).utf("only"));
    ASSERT_TRUE(run(action()));
    // The tail's length prefix 0x0020 announces 32 bytes but only the two of "k:" follow. The text
    // before it has been read by then, so the action still succeeds with "cut".
    service.then(ReplyBuilder().int32(0).utf("cut").raw(std::string("\x00\x20k:", 4)));
    ASSERT_TRUE(run(action()));
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{0, 3, 0, 0}));
    EXPECT_NE(events().find("observer 0 only"), std::string::npos);
    EXPECT_NE(events().find("observer 0 cut"), std::string::npos);
}

TEST_F(PlayerService, ARejectedSessionLogsInAgainAtMostFiveTimes) {
    struct Case {
        int32_t code;
        int rejections;
        bool canLogin;
        int32_t heard;
        size_t requests;
    };
    // Each rejection with 12 or 15 leads to another try, up to five. Five rejections and a success
    // make 6 requests and the observer hears 0; with six rejections the sixth is handed on, also
    // after 6 requests. With canLogin off the first rejection is final, after 1 request.
    const Case cases[] = {
        {12, 5, true, 0, 6}, {12, 6, true, 12, 6}, {15, 5, true, 0, 6}, {15, 6, true, 15, 6}, {12, 1, false, 12, 1},
    };
    size_t before = 0;
    for (const Case& c : cases) {
        for (int i = 0; i < c.rejections; ++i) service.then(ReplyBuilder().int32(c.code));
        // A success is queued only where a request will be left to take it. After six rejections
        // nothing more is sent, and an unused reply would go to the next case.
        if (c.rejections < 6 && c.canLogin) service.then(ReplyBuilder().int32(0).utf("ok"));
        heard->codes.clear();
        // Gives the platform a session in each case, so that finding none afterwards is the work
        // of the rejection.
        platform().setSession(str("held"));
        const EchoActionPtr a = action();
        a->login = c.canLogin;
        ASSERT_TRUE(run(a)) << c.code << " x" << c.rejections;
        EXPECT_EQ(heard->codes, std::vector<int32_t>{c.heard}) << c.code << " x" << c.rejections;
        // The service's list grows over the cases, so the total before this one is subtracted.
        EXPECT_EQ(service.requests().size() - before, c.requests) << c.code << " x" << c.rejections;
        before = service.requests().size();
        // A rejection clears the platform's session.
        if (c.canLogin) {
            EXPECT_FALSE(platform().getSession());
        }
    }
}

TEST_F(PlayerService, RequestsOfAFrameGoOutOneAfterTheOther) {
    service.then(FakePlayerService::status(404));
    service.then(ReplyBuilder().int32(0).utf("second"));
    size_t seenAtFirst = 0;
    struct Counter final : lang::DObject {};
    const EchoActionPtr first = action("first"), second = action("second");
    first->start(nullptr);
    second->start(nullptr);
    // Both wait in the queue before any frame has run; neither start() sends past the other.
    EXPECT_EQ(platform().getRequestQueue()->size(), 2);
    ASSERT_TRUE(qmt::test::RunFrames(scheduler, [&] {
        // Samples the service's request count once, when the first answer has been heard and the
        // second has not. A count of 1 means that the second request was held back until the first
        // had ended.
        if (heard->codes.size() == 1 && !seenAtFirst) seenAtFirst = service.requests().size();
        return heard->codes.size() >= 2;
    }));
    EXPECT_EQ(seenAtFirst, 1u);
    // The first action fails with -1 on its 404, and the queue still moves on to the second.
    EXPECT_EQ(heard->codes, (std::vector<int32_t>{-1, 0}));
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(service.requests()[0].field("action"), "first");
    EXPECT_EQ(service.requests()[1].field("action"), "second");
}

TEST_F(PlayerService, NoConnectionGivesNoReplyAndTheQueueGoesOn) {
    struct Case {
        const char* key;
        std::string url;
        int32_t kind;
    };
    // A closed port: the listener of a service that is gone.
    std::string closed;
    {
        // Lives only in this block, so its listener is closed before the URL is used, and the port
        // is one that was free to bind a moment ago.
        FakePlayerService gone;
        closed = gone.url();
    }
    const Case cases[] = {{"BK-url_ugc", "https://127.0.0.1:1/qc", 1}, {"BK-url_sess", closed, 2}};
    for (const Case& c : cases) {
        setting(c.key, c.url.c_str());
        const EchoActionPtr failing = action("failing");
        failing->kind = c.kind;
        // One reply per round is enough: the failing action never reaches this service, so the
        // working one behind it takes the reply.
        service.then(ReplyBuilder().int32(0).utf("after"));
        heard->codes.clear();
        failing->start(nullptr);
        // Waits for 2 because the codes were just cleared and both the failing action and this one
        // have to answer.
        ASSERT_TRUE(run(action(), 2)) << c.url;
        EXPECT_EQ(heard->codes, (std::vector<int32_t>{-1, 0})) << c.url;
    }
    EXPECT_EQ(service.requests().size(), 2u);
}

// Holds what the reply delegate heard.
class ReplySink final : public lang::DObject {
public:
    void onReply(const qmt::io::DDataInputStreamPtr& reply) {
        ++calls;
        // -1 stands for a call without a reply, which keeps it apart from an empty reply of 0
        // bytes and from the initial -2 of a sink that was never called.
        bytes = reply ? reply->available() : -1;
    }
    qc::QuillcrestRequest::ReplyDelegate delegate() {
        return qc::QuillcrestRequest::ReplyDelegate::bind<&ReplySink::onReply>(this);
    }
    int calls = 0;
    int32_t bytes = -2;
};

TEST_F(PlayerService, AnEmptyBodyIsSentWithLengthZeroAndARepliesGoneActionStillEndsItsRequest) {
    const qmt::util::AsyncRequestQueuePtr queue(new qmt::util::AsyncRequestQueue);
    lang::DPtr<ReplySink> sink(new ReplySink);
    service.then(FakePlayerService::ok("four"));
    // Puts the request straight into a queue of the test's own, without an action, so what the
    // sink sees is the raw reply: 4 bytes for "four", with no result code taken off.
    queue->add(qmt::util::AsyncRequestPtr(new qc::QuillcrestRequest(str(service.url().c_str()), str(""), sink->delegate())));
    // Collected also while the game is paused.
    scheduler->setPaused(true);
    ASSERT_TRUE(qmt::test::RunFrames(scheduler, [&] { return sink->calls == 1; }));
    scheduler->setPaused(false);
    EXPECT_EQ(sink->bytes, 4);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].header("Content-Length"), "0");
    EXPECT_EQ(service.requests()[0].body, "");
    EXPECT_TRUE(queue->isEmpty());

    // The delegate's target dies before the reply: the request still finishes and the next runs.
    lang::DPtr<ReplySink> later(new ReplySink);
    service.then(FakePlayerService::ok("x"));
    service.then(FakePlayerService::ok("yy"));
    queue->add(qmt::util::AsyncRequestPtr(new qc::QuillcrestRequest(str(service.url().c_str()), str("a=1"), sink->delegate())));
    queue->add(qmt::util::AsyncRequestPtr(new qc::QuillcrestRequest(str(service.url().c_str()), str("b=2"), later->delegate())));
    // Releases the test's reference once both requests are queued. The delegate of "a=1" must
    // therefore neither keep the sink alive nor call it once it is gone.
    sink = nullptr;
    ASSERT_TRUE(qmt::test::RunFrames(scheduler, [&] { return later->calls == 1; }));
    // Two bytes are "yy", the second reply, so the request without a listener did take the "x"
    // queued before it.
    EXPECT_EQ(later->bytes, 2);
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(PlayerService, ACancelledRequestStopsWithoutCallingItsDelegate) {
    const qmt::util::AsyncRequestQueuePtr queue(new qmt::util::AsyncRequestQueue);
    lang::DPtr<ReplySink> sink(new ReplySink);
    // The head arrives, the body never does.
    service.then(FakePlayerService::Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"}, 0, false});
    queue->add(qmt::util::AsyncRequestPtr(new qc::QuillcrestRequest(str(service.url().c_str()), str("a=1"), sink->delegate())));
    // Waits until the service has the request, so that the cancel meets a transfer under way and
    // not one still waiting in the queue.
    ASSERT_TRUE(qmt::test::RunFrames(scheduler, [&] { return service.requests().size() == 1; }));
    queue->cancelAll(0, false);
    EXPECT_TRUE(queue->isEmpty());
    // Runs further frames after the cancel, because a late completion would reach the delegate
    // only while the scheduler runs.
    for (int i = 0; i < 20; ++i) scheduler->run();
    EXPECT_EQ(sink->calls, 0);
}

}  // namespace request_layer
}  // namespace sntest
