/*
 * Tests HTTP requests at two levels, both over fake sockets and a clock that moves only when a
 * test moves it. The first group starts a request on an open connection and polls it by hand,
 * while a recorder collects the events it sends back. The second group puts requests into a queue,
 * where the task scheduler steps them frame by frame and each end starts the next request. In
 * both, the reply goes into the newest fake socket after the request was sent, and closing that
 * socket is how a test ends the transfer from the server's side.
 */
#include <string>
#include <vector>

#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::microedition::io {
namespace {

using test::BoundedHeap;
using test::FakeSocket;
using test::frame;
using test::NetPlatform;
using test::openHttp;
using test::raised;
using test::S;

// The events a request reported, as "event/error".
class Recorder final : public lang::DObject {
public:
    // Both numbers are kept, so "2/0" is a success and "0/2" a failure with error 2; a bare event
    // number could not tell the failures apart.
    void onEvent(DHttpRequest*, int32_t event, int32_t error) {
        events.push_back(std::to_string(event) + "/" + std::to_string(error));
    }
    std::vector<std::string> events;
    // Events 0 and 2 are final, while 1 only announces bytes and may be followed by others.
    // Comparing the first character is enough, as these events have one digit.
    bool ended() const {
        return !events.empty() && (events.back()[0] == '0' || events.back()[0] == '2');
    }
};
using Events = std::vector<std::string>;

class HttpRequest : public test::NetTest {
protected:
    // A buffered request on a connection whose socket stands; the first poll sends.
    void startBuffered() {
        // Opening the connection also makes its socket FakeSocket::last, which socket() hands out
        // afterwards.
        connection = openHttp("http://h/");
        request->start(connection, HttpEventDelegate::bind<&Recorder::onEvent>(recorder.raw()));
        request->poll();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(request->isRequestSent());
    }
    // Polls until the request ended (or n polls), advancing the clock by step each time.
    void pollToEnd(int n = 50, int64_t step = 0) {
        for (int i = 0; i < n && !recorder->ended(); ++i) {
            // The clock moves before the poll, so that poll already sees the new time. With the
            // default step of 0 time stands still and no time-out can be the cause of an end.
            NetPlatform::now += step;
            request->poll();
        }
    }
    FakeSocket* socket() { return FakeSocket::last; }

    lang::DPtr<Recorder> recorder{new Recorder};
    DHttpBufferedRequestPtr request{new DHttpBufferedRequest};
    DHttpConnectionPtr connection;
};

TEST_F(HttpRequest, StartAndPollOutOfOrder) {
    EXPECT_EQ(raised([&] { request->poll(); }), lang::DIllegalStateException);
    EXPECT_EQ(raised([&] { request->start(nullptr, {}); }), lang::DIllegalArgumentException);
    startBuffered();
    // A running request refuses a second start even with its own connection; the transfer under
    // way is not replaced.
    EXPECT_EQ(raised([&] { request->start(connection, {}); }), lang::DIllegalStateException);
    // Cancelling brings the request back to the unstarted state, so a poll raises just as it did
    // before the first start.
    request->cancel();
    EXPECT_FALSE(request->isStarted());
    EXPECT_EQ(raised([&] { request->poll(); }), lang::DIllegalStateException);
    EXPECT_TRUE(recorder->events.empty()) << "cancel sends no event";
}

TEST_F(HttpRequest, ConnectTimeOutAndASocketThatClosedFirst) {
    connection = openHttp("http://h/");
    socket()->state = DSocketConnection::kOpening;
    request->start(connection, HttpEventDelegate::bind<&Recorder::onEvent>(recorder.raw()));
    request->poll();  // the connect clock starts
    // The clock began at the poll above, not at start(), so without that poll the limit would not
    // yet have been running.
    NetPlatform::now += DHttpRequest::kConnectTimeoutMs;
    request->poll();
    EXPECT_TRUE(recorder->events.empty()) << "exactly the limit is not yet a time-out";
    NetPlatform::now += 1;
    request->poll();
    EXPECT_EQ(recorder->events, (Events{"0/2"}));
    EXPECT_FALSE(request->isStarted()) << "cancelled before the event";

    // A second recorder keeps the events of the two requests apart, because the first one already
    // holds its time-out.
    lang::DPtr<Recorder> second(new Recorder);
    DHttpBufferedRequestPtr refused(new DHttpBufferedRequest);
    DHttpConnectionPtr c = openHttp("http://h/");
    socket()->state = DSocketConnection::kClosed;
    refused->start(c, HttpEventDelegate::bind<&Recorder::onEvent>(second.raw()));
    refused->poll();
    // A socket that closed before the request went out gives error 3, distinct from error 2 for a
    // connection that never came to stand.
    EXPECT_EQ(second->events, (Events{"0/3"}));
}

TEST_F(HttpRequest, Replies) {
    struct Case {
        const char* name;
        std::string reply;
        bool socketCloses;
        Events events;
        std::string body;
    };
    // In the expected events "2/0" is success, "0/1" a reply that is refused, malformed or cut off
    // in its headers, and "0/2" a body that ends before its promised length or last chunk. The
    // body is listed for failures too: "bad chunk" keeps the "abc" that came before the error.
    const Case cases[] = {
        {"plain, closed", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody", true, {"2/0"}, "body"},
        {"206 like 200", "HTTP/1.1 206 Partial\r\n\r\nbody", true, {"2/0"}, "body"},
        {"404 with a body", "HTTP/1.1 404 Not Found\r\n\r\nbody", true, {"0/1"}, ""},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", true, {"0/1"}, ""},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, {"2/0"}, ""},
        {"malformed", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", true, {"0/1"}, ""},
        // A kept-open connection ends where the body provably ends.
        {"chunked, kept open", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false,
         {"2/0"}, "abc"},
        {"length, kept open", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", false, {"2/0"}, "abc"},
        // Chunk extensions mean nothing to the client.
        {"chunk extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nabc\r\n2 \t;a;b=\"c d\"\r\nde\r\n"
                             "0;last\r\n\r\n", false, {"2/0"}, "abcde"},
        // A broken chunk frame is no success, also when the socket then closes.
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY", true, {"0/1"}, "abc"},
        // A peer that hangs up early is heard at once, not after the idle time-out.
        {"closed before any byte", "", true, {"0/1"}, ""},
        {"closed inside the status line", "HTTP/1.1 20", true, {"0/1"}, ""},
        {"closed inside the headers", "HTTP/1.1 200 OK\r\nContent-Le", true, {"0/1"}, ""},
        // Status lines the connection refuses by raising: the request fails, nothing escapes.
        {"code that is no number", "HTTP/1.1 abc OK\r\n\r\nbody", true, {"0/1"}, ""},
        {"no space at all", "HTTP/1.1\r\n\r\nbody", true, {"0/1"}, ""},
        {"code beyond 32 bits", "HTTP/1.1 99999999999 OK\r\n\r\nbody", true, {"0/1"}, ""},
        {"the same, kept open", "HTTP/1.1 abc OK\r\n\r\nbody", false, {"0/1"}, ""},
        // A body that stops short of what its header promised is no success (what came stays
        // in the request).
        {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'b'),
         true, {"0/2"}, std::string(500, 'b')},
        {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true,
         {"0/2"}, "abc"},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", true, {"0/2"},
         "abc"},
        // Without a length, the close ends the body; more than the length is taken as it came.
        {"no length, closed", "HTTP/1.1 200 OK\r\n\r\nabc", true, {"2/0"}, "abc"},
        {"more than the length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabc", true, {"2/0"}, "abc"},
        // A length that is negative or no number leaves the body without a known end: a bad
        // reply, whatever the close; a chunked body goes by its chunks.
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n1234567", true, {"0/1"}, ""},
        {"length beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n1234567",
         true, {"0/1"}, ""},
        {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: seven\r\n\r\n1234567", true, {"0/1"}, ""},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n1234567", false, {"0/1"}, ""},
        {"chunked with a bad length",
         "HTTP/1.1 200 OK\r\nContent-Length: -5\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", true,
         {"2/0"}, "abc"},
    };
    for (const Case& k : cases) {
        // The recorder must be replaced before startBuffered(), which binds the current one.
        // Request and recorder both keep their results after the end, so reusing them would mix
        // the cases.
        recorder = new Recorder;
        request = new DHttpBufferedRequest;
        startBuffered();
        socket()->in->data = k.reply;
        // The close is set before the first poll for the reply, so data and close are there
        // together. The request has to take in all waiting bytes before it treats the close as the
        // end, or "plain, closed" would lose its body.
        if (k.socketCloses) socket()->state = DSocketConnection::kClosed;
        pollToEnd();
        EXPECT_EQ(recorder->events, k.events) << k.name;
        // The body is compared after the end, which also shows that a final event does not discard
        // it.
        EXPECT_EQ(test::bytes(request->getBody()), k.body) << k.name;
    }
}

TEST_F(HttpRequest, ABodyInPiecesAndAnIdleKeptOpenConnection) {
    startBuffered();
    socket()->in->data = "HTTP/1.1 200 OK\r\n\r\nab";
    // Five polls are enough to take in the few bytes, and as the clock stands still the request
    // stays open for the next piece.
    pollToEnd(5);
    EXPECT_EQ(test::bytes(request->getBody()), "ab");
    socket()->in->data += "cd";
    pollToEnd(5);
    // A buffered request collects the bytes itself and passes on only its final event, so the
    // recorder is still empty after two pieces.
    EXPECT_TRUE(recorder->events.empty()) << "the bytes events stay inside";
    EXPECT_EQ(test::bytes(request->getBody()), "abcd");
    // No length and the server keeps the connection: only the idle time-out ends it.
    pollToEnd(100, 1000);
    // The polls before this advance the clock by 1000 ms each with no new data, so the idle time
    // adds up until the request gives up with error 2.
    EXPECT_EQ(recorder->events, (Events{"0/2"}));
    EXPECT_EQ(test::bytes(request->getBody()), "abcd") << "the body stays after the end";
}

TEST_F(HttpRequest, ABodyIsBoundOnlyByTheMemoryTheModuleCanGet) {
    struct Case {
        const char* name;
        size_t body;
        int64_t heapLeft;
        Events events;
        size_t kept;
    };
    // The body's stream doubles as it grows (its old buffer and its new one live at once),
    // and the finished body is one array more. A body that does not fit fails without a
    // block the heap refused: in the launcher each refusal sounds the heap's alarm.
    const Case cases[] = {
        {"9 MiB, no bound", 9u << 20, -1, {"2/0"}, 9u << 20},
        {"9 MiB in 6.5 MiB: its stream cannot grow", 9u << 20, 13 << 19, {"0/1"}, 0},
        {"3 MiB in 6.5 MiB: collected, but not made whole", 3u << 20, 13 << 19, {"0/1"}, 0},
        {"3 MiB in 8 MiB", 3u << 20, 8 << 20, {"2/0"}, 3u << 20},
    };
    // Worked through with a buffer that has doubled to 4 MiB: growing for a 3 MiB body needs 2 + 4
    // = 6 MiB at once, which fits into 6.5. The finished array then needs 4 + 3 = 7 MiB, which
    // fits only into 8. For 9 MiB the step from 4 to 8 already takes 12 MiB.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        recorder = new Recorder;
        request = new DHttpBufferedRequest;
        startBuffered();
        socket()->in->data = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(k.body) + "\r\n\r\n" +
                             std::string(k.body, 'x');
        socket()->state = DSocketConnection::kClosed;
        // The limit is set only now, after the connection and the large reply exist, so that it
        // measures what the polls need.
        BoundedHeap::left = k.heapLeft;
        BoundedHeap::refused = 0;
        // A body of several MiB arrives in many pieces, so the usual 50 polls are not relied upon
        // here.
        pollToEnd(20000);
        EXPECT_EQ(recorder->events, k.events);
        EXPECT_EQ(BoundedHeap::refused, 0);
        EXPECT_FALSE(request->isStarted());
        // A failed request keeps nothing of the body, yet getBody() still returns an array, of
        // length 0.
        EXPECT_EQ(static_cast<size_t>(request->getBody()->length()), k.kept);
        // A value of -1 lifts the limit; left in place, it would also bind the set-up of the next
        // case and later tests.
        BoundedHeap::left = -1;
    }
}

// A streamed request's caller that runs out of memory over the body's bytes.
class Exhausted final : public lang::DObject {
public:
    void onEvent(DHttpRequest*, int32_t event, int32_t error) {
        events.push_back(std::to_string(event) + "/" + std::to_string(error));
        // The event is recorded before the throw, so the list proves that the bytes event was
        // delivered. Later events do not throw, so the failure can still be reported to this
        // caller.
        if (event == DHttpRequest::kBytes) throw std::bad_alloc();
    }
    Events events;
};

TEST_F(HttpRequest, AStreamedCallerOutOfMemoryFailsTheRequest) {
    lang::DPtr<Exhausted> caller(new Exhausted);
    DHttpRequestPtr streamed(new DHttpRequest);
    connection = openHttp("http://h/");
    streamed->start(connection, HttpEventDelegate::bind<&Exhausted::onEvent>(caller.raw()));
    socket()->in->data = "HTTP/1.1 200 OK\r\n\r\nbody";
    for (int i = 0; i < 10 && streamed->isStarted(); ++i) streamed->poll();
    // The exception does not escape from poll(): the request catches it, ends, and tells the same
    // caller with error 1.
    EXPECT_EQ(caller->events, (Events{"1/0", "0/1"}));
    EXPECT_FALSE(streamed->isStarted());
}

TEST_F(HttpRequest, TheWholeExchangeHasATimeLimit) {
    startBuffered();
    socket()->in->data = "HTTP/1.1 200 OK\r\n\r\n";
    socket()->state = DSocketConnection::kConnected;
    // One byte a second: the idle time-out never passes, the time limit does.
    int64_t polled = 0;
    // Twice the limit is only a stop for the loop, in case the request never ends.
    while (!recorder->ended() && polled < 2 * DHttpRequest::kDefaultTimeLimitMs) {
        // Each byte restarts the idle clock, and with neither a length nor a close the body has no
        // end of its own, so only the overall limit can stop this transfer.
        socket()->in->data += "d";
        NetPlatform::now += 1000;
        polled += 1000;
        request->poll();
    }
    EXPECT_EQ(recorder->events, (Events{"0/2"}));
    // Time moves in steps of 1000 ms, so the end can be located only to within one step on either
    // side of the limit.
    EXPECT_GT(polled, DHttpRequest::kDefaultTimeLimitMs - 1000);
    EXPECT_LE(polled, DHttpRequest::kDefaultTimeLimitMs + 1000);
    EXPECT_FALSE(request->isStarted());
}

TEST_F(HttpRequest, ADeadCallerLosesItsEventsQuietly) {
    startBuffered();
    socket()->in->data = "HTTP/1.1 200 OK\r\n\r\nbody";
    socket()->state = DSocketConnection::kClosed;
    // This drops the last reference, so the delegate's target is gone. The loop below polls by
    // hand because pollToEnd() would call ended() on the null recorder.
    recorder = nullptr;
    for (int i = 0; i < 5 && request->isStarted(); ++i) request->poll();
    EXPECT_FALSE(request->isStarted());
    // Losing the caller does not stop the work: the transfer still runs to its end and the body is
    // complete.
    EXPECT_EQ(test::bytes(request->getBody()), "body");
}

// The queued requests.
std::string g_log;

class Caller final : public lang::DObject {
public:
    void body(const lang::DbyteArrayPtr& b, const lang::DObjectPtr& user) {
        // A failed request passes a null body, which is logged as "(null)" and so differs from an
        // empty one.
        g_log += "body(" + test::bytes(b) + (user ? ",user" : "") + ");";
    }
    void stream(const qmt::io::DDataInputStreamPtr& in, int32_t status, const lang::DObjectPtr&) {
        g_log += "stream(" + std::string(in ? "in" : "null") + "," + std::to_string(status) + ");";
        // The call is logged before it raises, so a test can see both that the bytes arrived and
        // that the caller refused them.
        if (status == 1 && raiseOnBytes) lang::throwException(lang::DIOException);
        char b[64];
        while (in && in->available() > 0) in->read(b, sizeof b);
    }
    bool raiseOnBytes = false;
};

class AsyncHttp : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        g_log.clear();
    }
    // The scheduler is a shared instance, so a request still running here could be stepped during
    // a later test. Cancelling all of them ends that, and false keeps the finished delegate out of
    // it.
    void TearDown() override { queue->cancelAll(0, false); }
    lang::DPtr<DAsyncHttpBufferedRequest> buffered(const char* url) {
        return new DAsyncHttpBufferedRequest(S(url), DAsyncHttpBufferedRequest::Callback::bind<&Caller::body>(caller.raw()),
                                             user, nullptr);
    }
    // Frames until the current fake socket has the request, then hands it the reply.
    void reply(const std::string& text, bool close = true) {
        // The reply may be set only after the request has gone out. Waiting for sent bytes also
        // makes sure that the newest socket has got that far.
        ASSERT_TRUE(test::framesUntil([] { return FakeSocket::last && !FakeSocket::last->out->bytes.empty(); }));
        FakeSocket::last->in->data = text;
        if (close) FakeSocket::last->state = DSocketConnection::kClosed;
    }

    test::ScriptedSockets scripted;
    lang::DPtr<Caller> caller{new Caller};
    lang::DObjectPtr user{new lang::DObject};
    util::AsyncRequestQueuePtr queue{new util::AsyncRequestQueue};
};

TEST_F(AsyncHttp, BufferedRequestsRunInTurnWithTheirHeaders) {
    auto first = buffered("http://one.test/a");
    util::DHashtablePtr headers(new util::DHashtable(11, 75));
    headers->put(lang::DObjectPtr(S("X-Key").raw()), lang::DObjectPtr(S("v").raw()));
    // The headers must be set before the request is added, because an empty queue runs it at once
    // inside add().
    first->setRequestHeaders(headers);
    queue->add(util::AsyncRequestPtr(first.raw()));
    queue->add(util::AsyncRequestPtr(buffered("http://two.test/b").raw()));
    EXPECT_EQ(FakeSocket::lastUrl, "socket://one.test:80") << "only the first runs";
    reply("HTTP/1.1 200 OK\r\n\r\nfirst");
    // This is a copy, as the next request replaces FakeSocket::last while the test goes on.
    const std::string sent = FakeSocket::last->out->bytes;
    EXPECT_EQ(sent.substr(0, 17), "GET /a HTTP/1.1\r\n");
    // A request that opens its own connection asks the server to close it, so the close can mark
    // the end of a body without a length.
    EXPECT_NE(sent.find("\r\nConnection: close\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nX-Key: v\r\n"), std::string::npos) << sent;
    ASSERT_TRUE(test::framesUntil([] { return !g_log.empty(); }));
    EXPECT_EQ(g_log, "body(first,user);");
    EXPECT_EQ(FakeSocket::lastUrl, "socket://two.test:80") << "the finish started the next";
    reply("HTTP/1.1 500 Oops\r\n\r\n");
    // The first entry, "body(first,user);", is 17 characters long, so a longer log means that the
    // second callback has run.
    ASSERT_TRUE(test::framesUntil([] { return g_log.size() > 17; }));
    EXPECT_EQ(g_log, "body(first,user);body((null),user);");
    EXPECT_TRUE(queue->isEmpty());
    // One more frame lets the scheduler drop the task of the request that just ended before the
    // tasks are counted.
    frame();
    EXPECT_EQ(util::DTaskScheduler::getInstance()->taskCount(), 0) << "no step task is left behind";
}

TEST_F(AsyncHttp, StreamedRequestAndACallerThatGivesUp) {
    auto streamed = [&](const char* url) {
        return util::AsyncRequestPtr(new DAsyncHttpRequest(
            S(url), DAsyncHttpRequest::Callback::bind<&Caller::stream>(caller.raw()), nullptr, nullptr));
    };
    queue->add(streamed("http://one.test/"));
    queue->add(streamed("http://two.test/"));
    reply("HTTP/1.1 200 OK\r\n\r\nab");
    ASSERT_TRUE(test::framesUntil([] { return g_log.find("2)") != std::string::npos; }));
    // The stream comes with status 1 while there are bytes to read; the final call has status 2
    // and no stream, so a callback must check for null.
    EXPECT_EQ(g_log, "stream(in,1);stream(null,2);");
    g_log.clear();
    // The second request is already running but has had no reply yet, so only its bytes meet the
    // raising callback.
    caller->raiseOnBytes = true;
    // The socket stays open, so if the transfer stops, that is due to the caller's exception and
    // not to a close.
    reply("HTTP/1.1 200 OK\r\n\r\nab", false);
    ASSERT_TRUE(test::framesUntil([] { return !g_log.empty(); }));
    EXPECT_TRUE(queue->isEmpty()) << "the queue moved on at once";
    // Further frames give a transfer that was still alive the chance to call back again; the log
    // must keep its single entry.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(g_log, "stream(in,1);") << "and the transfer stopped";
}

TEST_F(AsyncHttp, NoUrlOrABadOneFailsWithoutHoldingTheQueue) {
    util::AsyncRequestPtr none(new DAsyncHttpBufferedRequest(nullptr, {}, nullptr, nullptr));
    // The queue is empty, so add() runs the request directly and its exception reaches the code
    // that added it. The request must still leave the queue, or it would block the ones behind it.
    EXPECT_EQ(raised([&] { queue->add(none); }), lang::DIllegalStateException);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_EQ(raised([&] { queue->add(util::AsyncRequestPtr(buffered("http://h:port/").raw())); }),
              lang::DNumberFormatException);
    EXPECT_TRUE(queue->isEmpty());
    // A good request that starts at once proves that neither failure left the queue waiting.
    queue->add(util::AsyncRequestPtr(buffered("http://ok.test/").raw()));
    EXPECT_EQ(FakeSocket::lastUrl, "socket://ok.test:80");
}

TEST_F(AsyncHttp, AGivenConnectionIsTakenAsItIsAndAnUnknownEndStillFinishes) {
    lang::DPtr<DHttpConnection> given(
        static_cast<DHttpConnection*>(DConnection::open(S("http://given.test/p"), 3, true).raw()));
    // Opening the given connection set this text, so it is cleared; if it is still empty later,
    // the request opened no connection of its own.
    FakeSocket::lastUrl.clear();
    lang::DPtr<DAsyncHttpBufferedRequest> first(new DAsyncHttpBufferedRequest(
        nullptr, DAsyncHttpBufferedRequest::Callback::bind<&Caller::body>(caller.raw()), user, given));
    queue->add(util::AsyncRequestPtr(first.raw()));
    queue->add(util::AsyncRequestPtr(buffered("http://two.test/").raw()));
    EXPECT_EQ(FakeSocket::lastUrl, "") << "nothing opened";
    EXPECT_TRUE(first->connection() == given);
    ASSERT_TRUE(test::framesUntil([] { return FakeSocket::last && !FakeSocket::last->out->bytes.empty(); }));
    // The headers of a connection that was handed in are left to whoever opened it, so no
    // "Connection" line is added.
    EXPECT_EQ(FakeSocket::last->out->bytes.find("Connection:"), std::string::npos) << FakeSocket::last->out->bytes;
    // Event 1 is not an end that onFinished() accepts, so it raises, but only after the request
    // has left the queue: the second connection opens although the callback is never called.
    EXPECT_EQ(raised([&] { first->onFinished(nullptr, 1, 0); }), lang::DIllegalArgumentException);
    EXPECT_EQ(FakeSocket::lastUrl, "socket://two.test:80") << "the queue moved on";
    EXPECT_EQ(g_log, "");
}

TEST_F(AsyncHttp, CancelledRequestsSayNothing) {
    queue->add(util::AsyncRequestPtr(buffered("http://one.test/").raw()));
    queue->add(util::AsyncRequestPtr(buffered("http://two.test/").raw()));
    // One frame lets the first request begin its work, so the cancel below meets one running and
    // one waiting request.
    frame();
    queue->cancelAll(0, false);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(g_log, "");
    // No task remains either, so a cancelled request is not merely silent but is no longer
    // stepped.
    EXPECT_EQ(util::DTaskScheduler::getInstance()->taskCount(), 0);
}

}  // namespace
}  // namespace qmt::microedition::io
