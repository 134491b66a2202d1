/*
 * Takes socket connections through opening, host lookup, connecting, buffered transfer and closing
 * on the scripted platform. A test sets what the socket will do, such as the bytes waiting, the
 * room for sending or the clock, and then lets the connection move on by running frames or by
 * asking an input stream what is available. Loops that wait for a result have a fixed number of
 * passes, so a missing event ends in a failed expectation and not in a hang.
 */
#include <string>

#include "framework/ostrel/src/common/microedition/io/socket_connection.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::microedition::io {
namespace {

using test::frame;
using test::framesUntil;
using test::NetPlatform;
using test::raised;
using test::S;

// The cast has no run-time check, so the url must use the socket scheme. Exceptions from opening
// pass through to the caller.
DSocketConnectionPtr open(const char* url) {
    DConnectionPtr c = DConnection::open(S(url), 3, true);
    return DSocketConnectionPtr(static_cast<DSocketConnection*>(c.raw()));
}

// Stops at -1 for the end as well as at 0 for nothing yet, so it returns what has arrived without
// waiting. The chunk must not exceed the 64 bytes of the buffer.
std::string readInPieces(qmt::io::DInputStream* in, int32_t chunk = 5) {
    std::string r;
    char b[64];
    for (int32_t n; (n = in->read(b, chunk)) > 0;) r.append(b, n);
    return r;
}

using SocketConnection = test::NetTest;

TEST_F(SocketConnection, BadUrls) {
    // A missing host or a missing port separator is an illegal argument, while a port that is
    // there but empty or not a number is an I/O error.
    struct Case { const char* url; uint32_t raised; };
    for (const Case& k : {Case{"socket://:80", lang::DIllegalArgumentException},
                          Case{"socket://host", lang::DIllegalArgumentException},
                          Case{"socket://host:", lang::DIOException},
                          Case{"socket://host:http", lang::DIOException}})
        EXPECT_EQ(raised([&] { open(k.url); }), k.raised) << k.url;
    // Calls the socket class directly, so it is this class and not the general opener that has to
    // refuse the foreign scheme.
    EXPECT_EQ(raised([] { DSocketConnection::open(S("http://h:1"), 0, false); }), lang::DIllegalArgumentException);
}

TEST_F(SocketConnection, ALiteralConnectsWithoutALookupAndThePumpFinishesIt) {
    // Keeps the connect in progress; with 0 the connection would already stand when open returns.
    NetPlatform::connectAnswer = 1;
    DSocketConnectionPtr c = open("socket://10.1.2.3:8080");
    EXPECT_TRUE(NetPlatform::lookups.empty());
    EXPECT_EQ(c->getState(), DSocketConnection::kOpening);
    const auto* ip = reinterpret_cast<const uint8_t*>(&NetPlatform::connectedTo.ipv4);
    EXPECT_EQ(ip[0], 10);
    EXPECT_EQ(ip[3], 3);
    // 8080 is 0x1F90, and network order puts 1F first in memory, which a little-endian host reads
    // as 0x901F.
    EXPECT_EQ(NetPlatform::connectedTo.port, __builtin_bswap16(8080));
    // Before the connection stands: reads end, writes fail.
    qmt::io::DInputStreamPtr in(c->openInputStream());
    qmt::io::DOutputStreamPtr out(c->openOutputStream());
    char b[4];
    EXPECT_EQ(in->read(b, 4), -1);
    EXPECT_EQ(raised([&] { out->write('x'); }), lang::DIOException);
    // A frame alone must not finish the connect; the platform has to report it first.
    frame();
    EXPECT_EQ(c->getState(), DSocketConnection::kOpening) << "no writability yet";
    NetPlatform::connectDone(true);
    frame();
    EXPECT_EQ(c->getState(), DSocketConnection::kConnected);
    EXPECT_EQ(c->getSocketOption(5), 1);
    EXPECT_EQ(c->getSocketOption(3), 65536);
    EXPECT_EQ(raised([&] { c->getSocketOption(0); }), lang::DIOException) << "no such query on this platform";
    EXPECT_EQ(raised([&] { c->getSocketOption(9); }), lang::DIllegalArgumentException);
}

TEST_F(SocketConnection, ARefusedConnectClosesAndCloseReleasesTheDescriptor) {
    NetPlatform::connectAnswer = 1;
    DSocketConnectionPtr c = open("socket://127.0.0.1:9");
    NetPlatform::connectDone(false);
    EXPECT_TRUE(framesUntil([&] { return c->getState() == DSocketConnection::kClosed; }, 3));
    // The failed connect changes the state but keeps the descriptor, so the owner still has to
    // call close() to release it.
    EXPECT_NE(c->socketFd(), -1);
    c->close();
    EXPECT_EQ(c->socketFd(), -1);
}

TEST_F(SocketConnection, ANameConnectsAfterItsLookup) {
    DSocketConnectionPtr c = open("socket://peer.test:7");
    ASSERT_EQ(NetPlatform::lookups.size(), 1u);
    EXPECT_EQ(NetPlatform::lookups[0].host, "peer.test");
    EXPECT_TRUE(c->lookupRunning());
    // No socket is created until the address is known.
    EXPECT_EQ(c->socketFd(), -1);
    const uint8_t address[4] = {127, 0, 0, 1};
    NetPlatform::answerLookup(0, address);
    EXPECT_FALSE(c->lookupRunning());
    EXPECT_EQ(c->getState(), DSocketConnection::kConnected) << "the connect completed at once";
    // The bytes 7F 00 00 01, read as a little-endian number, give 0x0100007F.
    EXPECT_EQ(NetPlatform::connectedTo.ipv4, 0x0100007Fu);

    DSocketConnectionPtr failed = open("socket://none.test:7");
    // Index 1, because the answered lookup of the first connection is still in the list.
    NetPlatform::answerLookup(1, nullptr);
    EXPECT_EQ(failed->getState(), DSocketConnection::kClosed);

    DSocketConnectionPtr closed = open("socket://late.test:7");
    // Closing during the lookup must cancel it, or its answer would reach a connection that is
    // already closed.
    closed->close();
    EXPECT_EQ(NetPlatform::cancels, 1);
    EXPECT_EQ(closed->getState(), DSocketConnection::kClosed);
    // Dropped while its lookup runs: the lookup is cancelled with it.
    open("socket://dropped.test:7");
    // The pointer returned by open was a temporary, so the connection died at the end of that
    // statement. The count goes on from the 1 above.
    EXPECT_EQ(NetPlatform::cancels, 2);
    EXPECT_EQ(net::ResolveAsyncRequest::queuedLookups(), 0);
    // The platform refuses to look up: closed at once.
    NetPlatform::lookupAnswer = 1;
    DSocketConnectionPtr refused = open("socket://busy.test:7");
    EXPECT_EQ(refused->getState(), DSocketConnection::kClosed);
    EXPECT_FALSE(refused->lookupRunning());
}

TEST_F(SocketConnection, OutputGrowsAndThePumpSendsAsTheSocketTakesIt) {
    DSocketConnectionPtr c = open("socket://127.0.0.1:80");
    ASSERT_EQ(c->getState(), DSocketConnection::kConnected);
    qmt::io::DOutputStreamPtr out(c->openOutputStream());
    std::string data(5000, 'd');
    // Changing letters make a lost, repeated or misplaced piece show up when the sent data is
    // compared; a single repeated letter would hide a swap.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    lang::DbyteArrayPtr bytes(new lang::DbyteArray(5000, reinterpret_cast<const signed char*>(data.data())));
    out->write(bytes);
    // 7048 is the 5000 bytes written plus 2048 to spare.
    EXPECT_EQ(c->outCapacity(), 7048);
    // The room can be cut after the write because write only fills the buffer; the frames do the
    // sending.
    NetPlatform::sendRoom = 3000;
    EXPECT_TRUE(framesUntil([] { return NetPlatform::sent.size() == 3000; }));
    // 5000 written less 3000 taken leaves 2000, which the next grant of 3000 covers in full.
    EXPECT_EQ(c->outPending(), 2000);
    EXPECT_EQ(c->getSocketOption(7), 0);
    NetPlatform::sendRoom = 3000;
    EXPECT_TRUE(framesUntil([&] { return c->outPending() == 0; }));
    EXPECT_EQ(NetPlatform::sent, data);
    EXPECT_EQ(c->outPending(), 0);
}

TEST_F(SocketConnection, ASendStalledPastTenSecondsFails) {
    DSocketConnectionPtr c = open("socket://127.0.0.1:80");
    qmt::io::DOutputStreamPtr out(c->openOutputStream());
    // Room for exactly one byte: the first write uses it up, so the second one has to stall.
    NetPlatform::sendRoom = 1;
    out->write('x');
    ASSERT_TRUE(framesUntil([] { return NetPlatform::sent == "x"; }));
    out->write('y');
    frame();  // still writable, but the send would block: the stall begins
    EXPECT_EQ(c->getState(), DSocketConnection::kConnected);
    // The clock stood still since the stall began, so exactly kSendStallMs has passed at the next
    // frame. The connection fails only beyond the limit, which the extra millisecond below shows.
    NetPlatform::now += DSocketConnection::kSendStallMs;
    frame();
    EXPECT_EQ(c->getState(), DSocketConnection::kConnected) << "exactly the limit";
    NetPlatform::now += 1;
    frame();
    EXPECT_EQ(c->getState(), DSocketConnection::kClosed);
}

TEST_F(SocketConnection, ThePeerClosingAfterTenBytes) {
    DSocketConnectionPtr c = open("socket://127.0.0.1:80");
    qmt::io::DInputStreamPtr in(c->openInputStream());
    EXPECT_EQ(in->available(), 0);
    NetPlatform::incoming = "0123456789";
    // Set together with the data, so the connection has to take in all ten bytes before it acts on
    // the close.
    NetPlatform::peerClosed = true;
    // No frame runs here: the calls to available() themselves bring the bytes in and notice the
    // close.
    for (int i = 0; i < 5 && c->getState() == DSocketConnection::kConnected; ++i) in->available();
    // Closing the connection keeps what was received. The state is closed and the descriptor gone,
    // yet the ten bytes can still be read as 5 + 5 before -1 reports the end.
    EXPECT_EQ(in->available(), 10);
    EXPECT_EQ(c->getSocketOption(6), -1);
    EXPECT_EQ(c->getState(), DSocketConnection::kClosed);
    EXPECT_EQ(c->socketFd(), -1);
    char b[5];
    EXPECT_EQ(in->read(b, 5), 5);
    EXPECT_EQ(in->read(b, 5), 5);
    EXPECT_EQ(in->read(b, 5), -1);
    qmt::io::DOutputStreamPtr out(c->openOutputStream());
    EXPECT_EQ(raised([&] { out->write('x'); }), lang::DIOException);
    // After the stream itself is closed, read still answers with the end while available() raises,
    // so callers can't treat the two alike.
    in->close();
    EXPECT_EQ(in->read(b, 1), -1);
    EXPECT_EQ(raised([&] { in->available(); }), lang::DNullPointerException);
}

TEST_F(SocketConnection, ReadsTakeWhatHasArrivedAndNeverWait) {
    DSocketConnectionPtr c = open("socket://127.0.0.1:80");
    qmt::io::DInputStreamPtr in(c->openInputStream());
    qmt::io::DInputStreamPtr second(c->openInputStream());
    char b[8];
    // On an open connection 0 means that nothing has arrived yet; -1 is kept for the end.
    EXPECT_EQ(in->read(b, 8), 0) << "nothing yet";
    NetPlatform::incoming = "hello";
    // The body is empty because the call to available() in the condition does the receiving.
    for (int i = 0; i < 5 && in->available() < 5; ++i) {
    }
    EXPECT_EQ(in->read(), 'h');
    // The first stream already took 'h', so the second gets the remaining four letters; streams
    // have no read position of their own.
    EXPECT_EQ(readInPieces(second.raw()), "ello") << "every stream drains the same buffer";
}

}  // namespace
}  // namespace qmt::microedition::io
