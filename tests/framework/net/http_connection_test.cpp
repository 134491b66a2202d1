/*
 * Drives an HTTP connection over a fake socket, whose sent bytes can be read back and whose
 * incoming bytes, state and clock the tests set by hand. The usual path is to open, set up and
 * send a request, put a reply into the socket, poll until the headers are settled, and read the
 * body from the input stream. FakeSocket::last refers to the newest connection's socket, so a test
 * must feed one connection before it opens the next. Replies that break the format end in the
 * failed phase or raise, and the tests pin down which of the two happens.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ostrel/src/common/microedition/io/http_connection.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::microedition::io {
namespace {

using lang::DString;
using lang::DStringPtr;
using test::FakeSocket;
using test::openHttp;
using test::S;
using test::text;

// Sends, then feeds the reply and polls until the headers are done.
bool converse(const DHttpConnectionPtr& c, const std::string& reply) {
    // Sending has to come first, as polling an unsent connection raises. The reply is put into the
    // newest socket, so c must be the connection opened last.
    c->sendRequest();
    FakeSocket::last->in->data = reply;
    for (int i = 0; i < 100; ++i)
        if (c->pollResponse()) return true;
    return false;
}

std::string readAll(qmt::io::DInputStream* in) {
    std::string r;
    // Seven bytes are fewer than some bodies hold, so "abcdefghi" needs at least two reads and the
    // pieces must join up without loss.
    char buf[7];
    // The bound keeps a stream that never reports its end from hanging the test.
    for (int i = 0; i < 1000; ++i) {
        const int32_t n = in->read(buf, sizeof buf);
        if (n < 0) break;
        r.append(buf, n);
    }
    return r;
}

TEST(HttpConnection, UrlsGiveHostPortAndPath) {
    struct Case { const char* url; const char* host; int port; const char* path; const char* socket; };
    const Case cases[] = {
        {"http://example.test/a/b?q=1", "example.test", 80, "/a/b?q=1", "socket://example.test:80"},
        {"http://127.0.0.1:8080/x", "127.0.0.1", 8080, "/x", "socket://127.0.0.1:8080"},
        {"http://127.0.0.1:8080", "127.0.0.1", 8080, "/", "socket://127.0.0.1:8080"},
        {"http://host", "host", 80, "/", "socket://host:80"},
    };
    for (const Case& k : cases) {
        DHttpConnectionPtr c = openHttp(k.url);
        EXPECT_EQ(text(c->host()), k.host) << k.url;
        EXPECT_EQ(c->port(), k.port) << k.url;
        EXPECT_EQ(text(c->path()), k.path) << k.url;
        EXPECT_EQ(FakeSocket::lastUrl, k.socket) << k.url;
    }
    // An empty host is a bad argument, while a port that is not numeric fails in the number
    // parsing, so the two raise different codes.
    EXPECT_EQ(test::raisedCode([] { openHttp("http://:80/"); }), lang::DIllegalArgumentException);
    EXPECT_EQ(test::raisedCode([] { openHttp("http://h:x/"); }), lang::DNumberFormatException);
    // A scheme that cannot be opened gives a null connection and does not raise.
    EXPECT_FALSE(DConnection::open(S("ftp://h/"), 3, true));
}

TEST(HttpConnection, ExactRequestBytes) {
    DHttpConnectionPtr c = openHttp("http://127.0.0.1:8080/up");
    c->setRequestMethod(DHttpConnection::POST());
    c->setRequestProperty(S("Content-Length"), S("3"));
    // Each call writes to the same pending body; the three bytes go out only with sendRequest(),
    // behind the headers.
    c->openOutputStream()->write('a');
    c->openOutputStream()->write('b');
    c->openOutputStream()->write('c');
    c->sendRequest();
    const std::string& sent = FakeSocket::last->out->bytes;
    // The request line is 19 bytes long: 17 for "POST /up HTTP/1.1" and 2 for the line end.
    EXPECT_EQ(sent.substr(0, 19), "POST /up HTTP/1.1\r\n");
    EXPECT_NE(sent.find("Host: 127.0.0.1\r\n"), std::string::npos);  // no port in Host
    EXPECT_NE(sent.find("Content-Length: 3\r\n"), std::string::npos);
    // The last 7 bytes are the end of the last header, the empty line and the 3 body bytes, so
    // nothing may follow the body.
    EXPECT_EQ(sent.substr(sent.size() - 7), "\r\n\r\nabc");
    // Once the request is sent its body and headers are fixed: the output stream is null and
    // setting a header raises.
    EXPECT_FALSE(c->openOutputStream());
    EXPECT_EQ(test::raisedCode([&] { c->setRequestProperty(S("A"), S("b")); }), lang::DIOException);

    DHttpConnectionPtr g = openHttp("http://h/");
    g->sendRequest();
    EXPECT_EQ(FakeSocket::last->out->bytes, "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
}

TEST(HttpConnection, HeaderTextsThatWouldSplitTheRequestAreRefused) {
    DHttpConnectionPtr c = openHttp("http://h/");
    const char16_t crlf[] = u"a\r\nX-Evil: 1";
    const char16_t cutLf[] = {u'a', char16_t(0x010A), u'b', 0};  // LF once cut to a byte
    for (const char16_t* bad : {crlf, cutLf}) {
        EXPECT_EQ(test::raisedCode([&] { c->setRequestProperty(S("X"), DStringPtr(new DString(bad))); }),
                  lang::DIllegalArgumentException);
        // The name is checked as strictly as the value, since both are written into the header
        // block.
        EXPECT_EQ(test::raisedCode([&] { c->setRequestProperty(DStringPtr(new DString(bad)), S("v")); }),
                  lang::DIllegalArgumentException);
    }
    EXPECT_EQ(test::raisedCode([&] { c->setRequestMethod(S("GET / HTTP/1.1\r\nX:")); }),
              lang::DIllegalArgumentException);
    c->sendRequest();
    // The refused calls must leave nothing behind: the connection stays usable and sends the same
    // bytes as one that was never given a header.
    EXPECT_EQ(FakeSocket::last->out->bytes, "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
}

TEST(HttpConnection, ReplyHeadersAndPlainBody) {
    DHttpConnectionPtr c = openHttp("http://h/");
    // The odd spacing is deliberate. Blanks around the name and before the value are dropped, but
    // the one after the value stays, so "  Key :\t v " is stored as "Key" with "v ".
    ASSERT_TRUE(converse(c, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n  Key :\t v \r\nE:\r\n"
                            "K2: a\r\nK2: b\r\n\r\nbody"));
    EXPECT_EQ(c->phase(), DHttpConnection::kDone);
    EXPECT_EQ(c->getResponseCode(), 200);
    EXPECT_EQ(text(c->responseMessage()), "OK");
    EXPECT_EQ(c->getLength(), 4);
    // Lookup ignores the case of the name. Of two equal names the later value wins, and an empty
    // value differs from a missing header, which gives null.
    EXPECT_EQ(text(c->getHeaderField(S("content-length"))), "4");
    EXPECT_EQ(text(c->getHeaderField(S("Key"))), "v ");
    EXPECT_EQ(text(c->getHeaderField(S("E"))), "");
    EXPECT_EQ(text(c->getHeaderField(S("K2"))), "b");
    EXPECT_FALSE(c->getHeaderField(S("None")));
    EXPECT_EQ(readAll(c->openInputStream()), "body");
    EXPECT_EQ(c->openInputStream(), c->openInputStream());
}

TEST(HttpConnection, ChunkedBodies) {
    struct Case { const char* body; const char* expect; bool error; };
    // With kMaxExtensionLine filler characters after "4;" the size line exceeds its bound, so the
    // stream fails before it delivers the valid chunk behind it.
    const std::string endless = "4;" + std::string(DChunkedInputStream::kMaxExtensionLine, 'x') + "\r\nabcd\r\n0\r\n\r\n";
    const Case cases[] = {
        {"4\r\nabcd\r\n5\r\nefghi\r\n0\r\n\r\n", "abcdefghi", false},
        {"000000000000000000000000000000004\r\nabcd\r\n0\r\n\r\n", "abcd", false},  // 33 units
        {"0000000000000000000000000000000004\r\nabcd\r\n0\r\n\r\n", "", true},      // 34 units
        // Extensions are dropped, with the blanks before them; a size line stays bounded.
        {"4;ext=1\r\nabcd\r\n1 \t;a;b=\"c d\"\r\ne\r\n0;last\r\n\r\n", "abcde", false},
        {"4\t\r\nabcd\r\n0\r\n\r\n", "", true},
        {"4;x=000000000000000000000000000000000000000000000000\r\nabcd\r\n0\r\n\r\n", "abcd", false},
        {"4\r\nabcdXY5\r\nefghi\r\n0\r\n\r\n", "abcd", true},
        {"4\r\nabcd\n\n", "abcd", true},
        {endless.c_str(), "", true},
    };
    for (const Case& k : cases) {
        DHttpConnectionPtr c = openHttp("http://h/");
        // The capital in "Chunked" is part of the test: the coding must be recognised in either
        // case, or the cast below would be applied to a plain stream.
        ASSERT_TRUE(converse(c, std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n") + k.body));
        auto* in = static_cast<DChunkedInputStream*>(c->openInputStream());
        // Data of complete chunks is delivered even if the framing breaks later: in "4\r\nabcdXY5"
        // the reader gets "abcd", and the error arises at "XY", where a line end was due.
        EXPECT_EQ(readAll(in), k.expect) << k.body;
        EXPECT_EQ(in->hasError(), k.error) << k.body;
        // The end is lasting: another read after the end or after an error still gives -1.
        EXPECT_EQ(in->read(), -1);
        if (k.error) {
            EXPECT_EQ(in->available(), 0);
        }
    }
}

TEST(HttpConnection, MalformedAndOversizedReplies) {
    // A raised value of 0 means that polling ends normally and leaves the connection in the failed
    // phase; other values are the code that escapes from the poll.
    struct Case { const char* reply; uint32_t raised; };
    const Case cases[] = {
        {"HTTP/1.1 200\r\n\r\n", 0},             // no space before the reason
        {"FTP/1.1 200 OK\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", 0},
        {"HTTP/1.1 200 OK\r\n: v\r\n\r\n", 0},
        {"HTTP/1.1\r\n\r\n", lang::DIOException},
        {"HTTP/1.1 abc OK\r\n\r\n", lang::DNumberFormatException},
    };
    for (const Case& k : cases) {
        DHttpConnectionPtr c = openHttp("http://h/");
        // If the poll raises, the inner expectation is never reached, so it only judges the
        // replies that fail without raising.
        const uint32_t raised = test::raisedCode([&] { EXPECT_TRUE(converse(c, k.reply)) << k.reply; });
        EXPECT_EQ(raised, k.raised) << k.reply;
        if (!k.raised) {
            EXPECT_EQ(c->phase(), DHttpConnection::kFailed) << k.reply;
            EXPECT_EQ(test::raisedCode([&] { c->getResponseCode(); }), lang::DIOException);
        }
    }
    // A status line that does not fit the first 1024 bytes, and an endless header block.
    DHttpConnectionPtr longStatus = openHttp("http://h/");
    // The status line has 13 + 2000 = 2013 bytes, so its end lies beyond the first 1024.
    EXPECT_TRUE(converse(longStatus, "HTTP/1.1 200 " + std::string(2000, 'x') + "\r\n\r\n"));
    EXPECT_EQ(longStatus->phase(), DHttpConnection::kFailed);
    DHttpConnectionPtr longHeaders = openHttp("http://h/");
    std::string reply = "HTTP/1.1 200 OK\r\n";
    while (reply.size() < 200000) reply += "X-Filler: " + std::string(100, 'f') + "\r\n";
    longHeaders->sendRequest();
    FakeSocket::last->in->data = reply + "\r\n";
    bool done = false;
    // Each filler line has 112 bytes, so the block has nearly 1800 of them. The loop allows more
    // polls than converse(), which gives up after 100.
    for (int i = 0; i < 1000 && !done; ++i) done = longHeaders->pollResponse();
    EXPECT_TRUE(done);
    EXPECT_EQ(longHeaders->phase(), DHttpConnection::kFailed);
}

// Byte-wise reads of the body count as activity too: a chunk-size line read byte by byte
// restarts the idle clock, as does a plain body read one byte at a time.
TEST(HttpConnection, EveryReadOfTheBodyRestartsTheIdleClock) {
    // One step stays within the idle limit, but two make 4/3 of it. The connection can therefore
    // survive the second step only if the read between them restarted the clock.
    const int64_t step = DHttpConnection::kIdleTimeoutMs * 2 / 3;
    for (const bool chunked : {false, true}) {
        DHttpConnectionPtr c = openHttp("http://h/");
        ASSERT_TRUE(converse(c, chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" : "HTTP/1.1 200 OK\r\n\r\n"));
        qmt::io::DInputStream* in = c->openInputStream();
        FakeSocket::last->in->data += chunked ? "4\r\n" : "ab";
        test::NetPlatform::now += step;
        if (chunked) EXPECT_EQ(in->available(), 0);  // the size line is read, no data yet
        else EXPECT_EQ(in->read(), 'a');
        test::NetPlatform::now += step;
        EXPECT_FALSE(c->isTimedOut()) << (chunked ? "chunked" : "plain");
        // Together with the step before, this makes exactly the limit plus 1 ms since the read,
        // the first moment that counts as timed out.
        test::NetPlatform::now += DHttpConnection::kIdleTimeoutMs - step + 1;
        EXPECT_TRUE(c->isTimedOut()) << (chunked ? "chunked" : "plain");
    }
}

TEST(HttpConnection, CallsOutOfOrder) {
    DHttpConnectionPtr c = openHttp("http://h/");
    EXPECT_EQ(test::raisedCode([&] { c->pollResponse(); }), lang::DIOException);
    EXPECT_EQ(test::raisedCode([&] { c->openInputStream(); }), lang::DIllegalStateException);
    EXPECT_EQ(test::raisedCode([&] { c->getResponseCode(); }), lang::DIllegalStateException);
    FakeSocket::last->state = 1;
    // The refused send does not spoil the connection: once the socket's state is 2, the same
    // object sends normally.
    EXPECT_EQ(test::raisedCode([&] { c->sendRequest(); }), lang::DIOException);
    FakeSocket::last->state = 2;
    c->sendRequest();
    EXPECT_FALSE(c->pollResponse());  // nothing arrived, idle clock starts
    EXPECT_EQ(test::raisedCode([&] { c->openInputStream(); }), lang::DIllegalStateException);
    test::NetPlatform::now += DHttpConnection::kIdleTimeoutMs;
    EXPECT_FALSE(c->pollResponse());  // exactly the limit is not yet a time-out
    test::NetPlatform::now += 1;
    // A time-out is reported like a finished reply: the poll returns true, and only the phase
    // tells that it failed.
    EXPECT_TRUE(c->pollResponse());
    EXPECT_EQ(c->phase(), DHttpConnection::kFailed);
}

}  // namespace
}  // namespace qmt::microedition::io
