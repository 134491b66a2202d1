/*
 * Drives the socket device through its public calls, mostly against loopback peers, with the
 * fixture's yields as the moments when sockets are polled and callbacks run. A typical case
 * creates a socket, registers Record with a Seen, yields until the call count rises and then
 * checks the result and the last error. Registrations fire once, so several cases yield on
 * afterwards to show that no second call comes. The last error has to be read before another call
 * can replace it, and ports inside addresses are in network byte order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/system_api.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/extensions/extensions.h"
#include "tests/launcher/media/sockets/loopback_peer.h"
#include "tests/launcher/media/sockets/socket_fixture.h"

namespace k7q::test {
namespace {

using Sockets = SocketDeviceTest;

// A connected TCP socket to the peer, through the connect callback.
k7qSocket ConnectTo(const LoopbackPeer& peer, Seen* connect) {
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    K7qInetAddress to = SocketDeviceTest::Loopback(peer.networkPort());
    // A connect may finish at once or return 1 with the error "in progress"; the callback is
    // awaited either way.
    if (k7qSocketConnect(s, &to, Record, connect) == 1) {
        EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_INPROGRESS);
    }
    EXPECT_TRUE(SocketDeviceTest::YieldUntil([&] { return connect->calls > 0; }));
    // Seen starts with the result 99, so a 0 here was written by the callback and is not a
    // leftover default.
    EXPECT_EQ(connect->result, 0u);
    return s;
}

// Descriptors are handed out in turn from 3000 to 3031 and then wrap round, so a number that was
// just closed is not reused while later ones are still free. This keeps a stale descriptor from
// quickly meaning a new socket.
TEST_F(Sockets, DescriptorsCycleThroughTheTableOf32) {
    k7qSocket a = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    k7qSocket b = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    EXPECT_EQ(a, 3000u);
    EXPECT_EQ(b, 3001u);
    EXPECT_EQ(k7qSocketClose(a), 0);
    EXPECT_EQ(k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4), 3002u) << "a freed descriptor waits its turn";
    // 3001 and 3002 are open at this point. The 30 creations take 3003 to 3031 and then wrap to
    // the freed 3000, which fills the table; the next one must fail with 0.
    for (int i = 0; i < 30; ++i) ASSERT_NE(k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4), 0u) << i;
    EXPECT_EQ(k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4), 0u);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_TOO_MANY);
    // The failed creation must not have cost an existing socket its entry, so every descriptor of
    // the range is asked for its name.
    for (k7qSocket s = 3000; s < 3032; ++s) {
        K7qInetAddress local{};
        EXPECT_EQ(k7qSocketGetLocalName(s, &local), 0) << "all 32 sockets still open: " << s;
    }
}

// A refused creation returns 0 and sets an error that tells a known but unsupported family from an
// unknown value. Family 0 is accepted too.
TEST_F(Sockets, CreateRefusesUnknownFamiliesAndTypes) {
    struct Case {
        int32_t type, family;
        bool created;
        int32_t error;
    } cases[] = {
        {K7Q_SOCKET_STREAM, 0, true, 0},
        // Local sockets do not exist on this platform, whatever the type.
        {K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_LOCAL, false, K7Q_SOCKET_ERR_UNSUPPORTED},
        {K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_LOCAL, false, K7Q_SOCKET_ERR_UNSUPPORTED},
        {K7Q_SOCKET_STREAM, 3, false, K7Q_SOCKET_ERR_PARAM},
        {3, K7Q_SOCKET_FAMILY_IPV4, false, K7Q_SOCKET_ERR_PARAM},
        {K7Q_SOCKET_STREAM_TCP, K7Q_SOCKET_FAMILY_IPV6, true, 0},
        {K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_DIRECT, true, 0},
    };
    // Created cases follow refused ones in the table and still expect the error 0, so an error
    // that has been read must not linger into the next success.
    for (const Case& c : cases) {
        k7qSocket s = k7qSocketCreate(c.type, c.family);
        EXPECT_EQ(s != 0, c.created) << c.type << "/" << c.family;
        EXPECT_EQ(k7qSocketGetError(), c.error) << c.type << "/" << c.family;
    }
    k7qSocket stream = k7qSocketCreate(K7Q_SOCKET_STREAM_TCP, K7Q_SOCKET_FAMILY_IPV4);
    K7qInetAddress to = Loopback(1);
    // A stream socket refuses an explicit destination before anything is sent, so nothing needs to
    // listen on port 1.
    EXPECT_EQ(k7qSocketSendTo(stream, "x", 1, 0, &to), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNSUPPORTED);
}

// Each call has its own failure value: 1 for most, 0 for accept, which otherwise returns a
// descriptor, and -1 for send and recv, which otherwise return a length. 2999 and 3032 lie just
// outside the descriptor range, while 3031 lies inside it but has no open socket.
TEST_F(Sockets, BadDescriptorsAndBadBuffersAreRefused) {
    char buffer[4];
    K7qInetAddress a{};
    struct Case {
        const char* call;
        int64_t result, expected;
    } cases[] = {
        {"close", k7qSocketClose(2999), 1},
        {"connect", k7qSocketConnect(3031, &a, nullptr, nullptr), 1},
        {"bind", k7qSocketBind(3032, nullptr, 0), 1},
        {"listen", k7qSocketListen(0, 1), 1},
        {"accept", k7qSocketAccept(2999, nullptr, nullptr, nullptr), 0},
        {"send", k7qSocketSend(2999, "x", 1, 0), -1},
        {"recv", k7qSocketRecv(2999, buffer, 4, 0), -1},
        {"readable", k7qSocketReadable(2999, Record, nullptr), 1},
        {"peer", k7qSocketGetPeerName(2999, &a), 1},
        {"set option", k7qSocketSetOpt(2999, 1, buffer, 4), 1},
    };
    // The calls already ran, in order, while the array was being initialised; this loop merely
    // compares the stored results. The last error can therefore not be checked per case here.
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.call;
    }
    // Repeated so that the error text and code checked next come from a known call; 0xbb7 is 2999.
    EXPECT_EQ(k7qSocketClose(2999), 1);
    EXPECT_NE(ErrorText().find("Invalid k7qSocket descriptor 0xbb7"), std::string::npos) << ErrorText();
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);

    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    // The descriptor is valid from here on, so these refusals come from the arguments alone: a
    // negative length, a null buffer and a null address.
    EXPECT_EQ(k7qSocketSend(s, buffer, -1, 0), -1) << "a negative length never reaches the OS";
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    EXPECT_EQ(k7qSocketRecv(s, nullptr, 4, 0), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    EXPECT_EQ(k7qSocketConnect(s, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
}

TEST_F(Sockets, TcpEchoWithConnectAndOneShotReadableCallbacks) {
    LoopbackPeer peer(LoopbackPeer::Kind::kTcpEcho);
    Seen connect, readable, writable;
    k7qSocket s = ConnectTo(peer, &connect);
    EXPECT_EQ(connect.calls, 1);
    EXPECT_EQ(connect.socket, s);
    // Further polls while the socket stays connected must not report the connect again.
    YieldSome();
    EXPECT_EQ(connect.calls, 1) << "the connect callback fires once";

    // Readable and writable registrations are separate: this one is used up before the readable
    // one is made.
    ASSERT_EQ(k7qSocketWritable(s, Record, &writable), 0);
    k7qDeviceYield(20);
    EXPECT_EQ(writable.calls, 1) << "a free send buffer is writable at the next yield";

    char buffer[64] = {};
    // Sockets do not block: with nothing sent yet there is nothing to receive, and the call
    // returns at once with an error instead of waiting.
    EXPECT_EQ(k7qSocketRecv(s, buffer, sizeof(buffer), 0), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_WOULDBLOCK);
    ASSERT_EQ(k7qSocketReadable(s, Record, &readable), 0);
    // One readable registration can be pending per socket. The second is refused and the first
    // stays in force, as the single notification further down shows.
    EXPECT_EQ(k7qSocketReadable(s, Record, &readable), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_ALREADY_REG);
    ASSERT_EQ(k7qSocketSend(s, "ping", 4, 0), 4);
    ASSERT_TRUE(YieldUntil([&] { return readable.calls > 0; }));
    EXPECT_EQ(readable.socket, s);
    // A readable notification carries no data, unlike the connect callback, whose data points to
    // the result.
    EXPECT_EQ(readable.data, nullptr);
    ASSERT_EQ(k7qSocketSend(s, "pong", 4, 0), 4);
    // Waiting until the peer has both words means that more echo data arrives while "ping" is
    // still unread, the situation in which a registration that was not used up would fire again.
    ASSERT_TRUE(YieldUntil([&] { return peer.received() == "pingpong"; }));
    YieldSome();
    EXPECT_EQ(readable.calls, 1) << "more data, no new registration: no second notification";
    std::string echoed;
    // TCP keeps no message borders, so the echo may come in pieces, for example "ping" and then
    // "pong". The pieces are gathered until 8 bytes are there, and a -1 for "nothing yet" just
    // leads to another yield.
    ASSERT_TRUE(YieldUntil([&] {
        int32_t n = k7qSocketRecv(s, buffer, sizeof(buffer), 0);
        if (n > 0) echoed.append(buffer, static_cast<size_t>(n));
        return echoed.size() >= 8;
    }));
    EXPECT_EQ(echoed, "pingpong");

    K7qInetAddress remote{};
    ASSERT_EQ(k7qSocketGetPeerName(s, &remote), 0);
    EXPECT_EQ(remote.kind, uint32_t{K7Q_INET_IPV4});
    EXPECT_EQ(remote.port, peer.networkPort());
    EXPECT_STREQ(k7qInetToString(&remote), ("127.0.0.1:" + std::to_string(peer.port())).c_str());
    // A null callback asks to remove the registration. The notification above already used it up,
    // so there is nothing to find and the call fails.
    EXPECT_EQ(k7qSocketReadable(s, nullptr, nullptr), 1) << "nothing left to remove";
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_NOT_FOUND);
}

// The failure arrives through the same callback as a success, with the result 1 in place of 0, and
// it too is reported a single time.
TEST_F(Sockets, RefusedConnectReportsFailureOnce) {
    uint16_t closedPort;
    {
        // The peer is created for its port number alone. It is gone at the end of the block, so
        // nothing listens there and the system refuses the connect.
        LoopbackPeer gone(LoopbackPeer::Kind::kTcpEcho);
        closedPort = gone.networkPort();
    }
    Seen connect;
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    K7qInetAddress to = Loopback(closedPort);
    // A return of 1 tells no more than that the connect has not succeeded so far; ConnectTo gets
    // the same value before a good connect. The outcome has to come from the callback.
    EXPECT_EQ(k7qSocketConnect(s, &to, Record, &connect), 1);
    ASSERT_TRUE(YieldUntil([&] { return connect.calls > 0; }));
    EXPECT_EQ(connect.result, 1u);
    YieldSome();
    EXPECT_EQ(connect.calls, 1);
}

// Follows the server side from bind to received data. An accept that finds no connection returns 0
// and keeps its callback, which announces a waiting connection but does not accept it: the caller
// has to call accept again.
TEST_F(Sockets, ListenAndAcceptWithTheConnectionWaitingCallback) {
    k7qSocket listener = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system choose a port, so the test cannot collide with one in use. The name
    // query below overwrites this address with the chosen port, which the clients then connect to.
    K7qInetAddress local = Loopback(0);
    ASSERT_EQ(k7qSocketBind(listener, &local, 1), 0);
    EXPECT_EQ(k7qSocketBind(listener, &local, 1), 1) << "bound once";
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    ASSERT_EQ(k7qSocketListen(listener, 4), 0);
    ASSERT_EQ(k7qSocketGetLocalName(listener, &local), 0);
    ASSERT_NE(local.port, 0);

    Seen waiting;
    // This call does two things: it fails with "would block" because no client has connected, and
    // it registers the callback for the first one that does.
    EXPECT_EQ(k7qSocketAccept(listener, nullptr, Record, &waiting), 0u);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_WOULDBLOCK);
    k7qSocket client = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    K7qInetAddress to = Loopback(local.port);
    k7qSocketConnect(client, &to, nullptr, nullptr);
    ASSERT_TRUE(YieldUntil([&] { return waiting.calls > 0; }));
    EXPECT_EQ(waiting.socket, listener);
    EXPECT_EQ(waiting.data, nullptr);
    K7qInetAddress from{};
    // The notification used up the registration, and this accept passes no callback, so no new one
    // is made.
    k7qSocket accepted = k7qSocketAccept(listener, &from, nullptr, nullptr);
    ASSERT_NE(accepted, 0u);
    EXPECT_EQ(from.kind, uint32_t{K7Q_INET_IPV4});
    // The text buffer of 16 holds the longest IPv4 form, 15 characters, and its terminating zero.
    EXPECT_STREQ(k7qInetNtoa(from.ipv4, from.text, 16), "127.0.0.1");

    // Without a callback the next connection still waits for the next accept.
    k7qSocket second = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    k7qSocketConnect(second, &to, nullptr, nullptr);
    k7qSocket next = 0;
    // The assignment inside the condition keeps the accepted descriptor. Calling accept in a loop
    // finds the second connection without a callback, and the count of 1 below confirms that none
    // was called.
    ASSERT_TRUE(YieldUntil([&] { return (next = k7qSocketAccept(listener, nullptr, nullptr, nullptr)) != 0; }));
    EXPECT_EQ(waiting.calls, 1);
    ASSERT_EQ(k7qSocketSend(client, "abc", 3, 0), 3);
    char buffer[8];
    int32_t n = -1;
    // The length of the successful receive stays in n, which the string below needs because the
    // buffer has no terminating zero.
    ASSERT_TRUE(YieldUntil([&] { return (n = k7qSocketRecv(accepted, buffer, 8, 0)) > 0; }));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "abc");
}

// Writing to a connection that the other end has closed raises SIGPIPE by default, which would end
// the whole test process. Getting as far as the last checks shows that the device turns this into
// an ordinary error.
TEST_F(Sockets, PeerThatClosesEarlyEndsTheStreamWithoutASignal) {
    LoopbackPeer peer(LoopbackPeer::Kind::kTcpCloseAtOnce);
    Seen connect, readable;
    k7qSocket s = ConnectTo(peer, &connect);
    ASSERT_EQ(k7qSocketReadable(s, Record, &readable), 0);
    ASSERT_TRUE(YieldUntil([&] { return readable.calls > 0; }));
    char buffer[16];
    // The end of the stream also counts as readable. The receive then returns 0, which differs
    // from the -1 of a socket that has no data yet.
    EXPECT_EQ(k7qSocketRecv(s, buffer, sizeof(buffer), 0), 0) << "orderly close";
    int32_t sent = 0;
    // The first sends can still succeed, since the system takes the bytes before the peer's answer
    // to them comes back. The loop sends until one fails, at most 50 times, and yields in between
    // to give that answer time.
    for (int i = 0; i < 50 && sent >= 0; ++i) {
        sent = k7qSocketSend(s, "data", 4, 0);
        k7qDeviceYield(10);
    }
    EXPECT_EQ(sent, -1);
    int32_t error = k7qSocketGetError();
    // Which of the two errors shows up depends on whether the reset is noticed by the send itself
    // or was already reported.
    EXPECT_TRUE(error == K7Q_SOCKET_ERR_SHUTDOWN || error == K7Q_SOCKET_ERR_CONNRESET) << error;
}

// An unbound datagram socket has no port that a datagram could reach, so receiving is refused as a
// wrong call and not as "would block". The first send gives the socket a port, after which the
// same receive works.
TEST_F(Sockets, UdpEchoNeedsABindOrASendBeforeReceiving) {
    LoopbackPeer peer(LoopbackPeer::Kind::kUdpEcho);
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    char buffer[32];
    K7qInetAddress from{};
    EXPECT_EQ(k7qSocketRecvFrom(s, buffer, sizeof(buffer), 0, &from), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    K7qInetAddress to = Loopback(peer.networkPort());
    // An unconnected datagram socket has no default destination, so a null address is refused.
    // This failed send leaves no effect that the next one depends on.
    EXPECT_EQ(k7qSocketSendTo(s, "datagram", 8, 0, nullptr), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    ASSERT_EQ(k7qSocketSendTo(s, "datagram", 8, 0, &to), 8);
    Seen readable;
    ASSERT_EQ(k7qSocketReadable(s, Record, &readable), 0);
    ASSERT_TRUE(YieldUntil([&] { return readable.calls > 0; }));
    // The buffer has room for 32 bytes, yet the result is 8: a datagram arrives whole and its own
    // length is returned.
    ASSERT_EQ(k7qSocketRecvFrom(s, buffer, sizeof(buffer), 0, &from), 8);
    EXPECT_EQ(std::string(buffer, 8), "datagram");
    EXPECT_EQ(from.kind, uint32_t{K7Q_INET_IPV4});
    EXPECT_EQ(from.port, peer.networkPort());
}

// The client is created for IPv4 but connects to an IPv6 address. A system socket keeps the family
// it was opened with, so the device has to change the one under the descriptor while the
// descriptor stays valid for the caller.
TEST_F(Sockets, AnAddressOfTheOtherFamilyReopensTheSocket) {
    k7qSocket listener = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV6);
    K7qInetAddress local{};
    local.kind = K7Q_INET_IPV6;
    // Fifteen zero bytes and a final 1 are ::1, the IPv6 loopback address; the port stays 0 so
    // that the system picks one.
    local.ipv6[15] = 1;
    // A machine without IPv6 skips the case and does not fail it. The fixture's tear-down still
    // runs and stops the device.
    if (k7qSocketBind(listener, &local, 1) != 0) GTEST_SKIP() << "no IPv6 loopback here";
    ASSERT_EQ(k7qSocketListen(listener, 2), 0);
    ASSERT_EQ(k7qSocketGetLocalName(listener, &local), 0);
    EXPECT_EQ(local.kind, uint32_t{K7Q_INET_IPV6});
    k7qSocket client = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    Seen connect;
    k7qSocketConnect(client, &local, Record, &connect);
    ASSERT_TRUE(YieldUntil([&] { return connect.calls > 0; }));
    EXPECT_EQ(connect.result, 0u);
    K7qInetAddress peer{};
    // The peer name proves the switch: it is the listener's IPv6 address and port, read through
    // the descriptor that was created for IPv4.
    ASSERT_EQ(k7qSocketGetPeerName(client, &peer), 0);
    EXPECT_EQ(std::string(k7qInetToString(&peer)), "[::1]:" + std::to_string(k7qInetNtohs(local.port)));
}

// The direct family stores its callbacks like the others, and they must be cleared when they are
// called, since the socket stays connected and readable in later polls.
TEST_F(Sockets, DirectCallbacksRunInsideThePollOnce) {
    LoopbackPeer peer(LoopbackPeer::Kind::kTcpEcho);
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_DIRECT);
    ASSERT_NE(s, 0u);
    Seen connect, readable;
    K7qInetAddress to = Loopback(peer.networkPort());
    k7qSocketConnect(s, &to, Record, &connect);
    ASSERT_TRUE(YieldUntil([&] { return connect.calls > 0; }));
    EXPECT_EQ(connect.result, 0u);
    ASSERT_EQ(k7qSocketReadable(s, Record, &readable), 0);
    ASSERT_EQ(k7qSocketSend(s, "d", 1, 0), 1);
    ASSERT_TRUE(YieldUntil([&] { return readable.calls > 0; })) << "the stored readable callback is called";
    // The echoed "d" is left unread on purpose. The socket is therefore still readable in these
    // five yields, and a callback that was not cleared would be called again.
    YieldSome();
    EXPECT_EQ(connect.calls, 1) << "not again in every yield";
    EXPECT_EQ(readable.calls, 1);
}

// User data for CloseTheOther: the socket to close along with the notified one, and how often the
// callback ran.
struct CloseOther {
    k7qSocket other;
    int calls = 0;
};
// Closes both sockets while the device is still working through its poll, the other one first and
// then the one whose callback this is.
void CloseTheOther(k7qSocket self, void*, void* user) {
    auto* c = static_cast<CloseOther*>(user);
    ++c->calls;
    k7qSocketClose(c->other);
    k7qSocketClose(self);
}

// One callback closes a second socket that is ready in the same poll. The device must look again
// at whether a socket is still open before it notifies it, or it would call back for a closed
// descriptor.
TEST_F(Sockets, ClosingSocketsInsideAReadableCallbackSkipsTheirNotifications) {
    LoopbackPeer peer(LoopbackPeer::Kind::kUdpEcho);
    k7qSocket first = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    k7qSocket second = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    K7qInetAddress to = Loopback(peer.networkPort());
    ASSERT_EQ(k7qSocketSendTo(first, "1", 1, 0, &to), 1);
    ASSERT_EQ(k7qSocketSendTo(second, "2", 1, 0, &to), 1);
    // Both answers wait unread before the poll that matters.
    Seen probeFirst, probeSecond;
    // The probes do not receive anything; they just show that both echoes have arrived. As the
    // answers stay unread, both sockets are ready at the very next poll.
    ASSERT_EQ(k7qSocketReadable(first, Record, &probeFirst), 0);
    ASSERT_EQ(k7qSocketReadable(second, Record, &probeSecond), 0);
    ASSERT_TRUE(YieldUntil([&] { return probeFirst.calls > 0 && probeSecond.calls > 0; }));
    CloseOther closer{second};
    Seen never;
    // The case depends on the first socket being handled before the second: in the other order the
    // second one's callback would run before anything closed it.
    ASSERT_EQ(k7qSocketReadable(first, CloseTheOther, &closer), 0);
    ASSERT_EQ(k7qSocketReadable(second, Record, &never), 0);
    ASSERT_TRUE(YieldUntil([&] { return closer.calls > 0; }));
    YieldSome();
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(never.calls, 0);
    // The descriptor was closed inside the callback, so closing it once more is refused.
    EXPECT_EQ(k7qSocketClose(second), 1);
}

TEST_F(Sockets, BindWithoutAddressTakesThePortOfApClientPort) {
    uint16_t free;
    {
        // The peer finds an unused port and gives it back at the end of the block, so that the
        // socket under test can bind to it. The number is in host order, as the variable's decimal
        // text needs.
        LoopbackPeer probe(LoopbackPeer::Kind::kUdpEcho);
        free = probe.port();
    }
    setenv("AP_CLIENT_PORT", std::to_string(free).c_str(), 1);
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    // The null address makes the device take the port from the environment at the time of the
    // bind; the variable can go afterwards.
    ASSERT_EQ(k7qSocketBind(s, nullptr, 0), 0);
    unsetenv("AP_CLIENT_PORT");
    K7qInetAddress local{};
    ASSERT_EQ(k7qSocketGetLocalName(s, &local), 0);
    EXPECT_EQ(k7qInetNtohs(local.port), free);
    // With the variable gone, the same call falls back to a port chosen by the system, so any
    // number but 0 will do.
    k7qSocket t = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_IPV4);
    ASSERT_EQ(k7qSocketBind(t, nullptr, 0), 0);
    ASSERT_EQ(k7qSocketGetLocalName(t, &local), 0);
    EXPECT_NE(local.port, 0) << "the OS picks one";
}

// Covers the numbered properties, where an unknown number gives -1 or an empty text together with
// an error, and then the option calls that are reached through the extension lookup.
TEST_F(Sockets, PropertiesAndTheOptionExtension) {
    EXPECT_EQ(k7qSocketGetInt(0), 32);
    EXPECT_EQ(k7qSocketGetInt(6), 1);
    EXPECT_EQ(k7qSocketGetInt(7), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    char host[64] = {};
    // One byte less than the buffer is offered, so the zeroed last byte ends the text even if a
    // long name is cut.
    gethostname(host, sizeof(host) - 1);
    EXPECT_STREQ(k7qSocketGetString(4), host);
    EXPECT_STREQ(k7qSocketGetString(5), "");
    // An empty text alone does not mean failure, as property 5 shows; the error code marks number
    // 9 as unknown.
    EXPECT_STREQ(k7qSocketGetString(9), "");
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);

    const void* table[2] = {};
    // Both names must give a full table of two entries. The second lookup overwrites the first, so
    // the calls below use the entries found under the second name.
    for (const char* name : {"k7qSocketOpt", "k7qExtSocketOpt"})
        ASSERT_EQ(k7qExtGet(name, table, sizeof(table)), 0) << name;
    using SetOpt = int (*)(k7qSocket, int32_t, const void*, uint32_t);
    using GetOpt = int (*)(k7qSocket, int32_t, void*, uint32_t*);
    // Entry 0 sets an option and entry 1 reads it. The const has to be cast away first, because
    // reinterpret_cast cannot remove it.
    auto set = reinterpret_cast<SetOpt>(const_cast<void*>(table[0]));
    auto get = reinterpret_cast<GetOpt>(const_cast<void*>(table[1]));
    k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4);
    int32_t on = 1, value = 0;
    uint32_t length = sizeof(value);
    ASSERT_EQ(set(s, K7Q_SOCKET_OPT_NODELAY, &on, sizeof(on)), 0);
    // The length works both ways: it gives the room in value on entry and the bytes written on
    // return, here 4 and 4.
    ASSERT_EQ(get(s, K7Q_SOCKET_OPT_NODELAY, &value, &length), 0);
    // Systems may report a switched-on option as some value other than 1, so the check asks for
    // non-zero.
    EXPECT_NE(value, 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(set(s, 6, &on, sizeof(on)), 1);
    EXPECT_NE(ErrorText().find("Unhandled socket option: 6"), std::string::npos) << ErrorText();
    EXPECT_EQ(set(s, 7, &on, sizeof(on)), 1);
    EXPECT_EQ(set(s, K7Q_SOCKET_OPT_NODELAY, nullptr, 4), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
    // No room for the answer: the read is refused and nothing is written past the caller's buffer.
    length = 0;
    EXPECT_EQ(get(s, K7Q_SOCKET_OPT_NODELAY, &value, &length), 1);
}

TEST_F(Sockets, DisabledDeviceAnswersItsOwnFailures) {
    // The other subsystems keep running, so the failures below come from the socket device alone.
    // The tear-down later stops everything, this one included.
    SubsystemsStop(kSubsystemSocket);
    struct Case {
        const char* call;
        // Functions and not stored results, so that the loop can make one call and read its error
        // before the next call runs.
        int64_t (*run)();
        int64_t expected;
    } cases[] = {
        {"create", [] { return int64_t{k7qSocketCreate(K7Q_SOCKET_STREAM, K7Q_SOCKET_FAMILY_IPV4)}; }, 0},
        {"close", [] { return int64_t{k7qSocketClose(3000)}; }, 1},
        {"send", [] { return int64_t{k7qSocketSend(3000, "x", 1, 0)}; }, -1},
        {"recv", [] { char b[4]; return int64_t{k7qSocketRecv(3000, b, 4, 0)}; }, -1},
        {"accept", [] { return int64_t{k7qSocketAccept(3000, nullptr, nullptr, nullptr)}; }, 0},
        {"readable", [] { return int64_t{k7qSocketReadable(3000, Record, nullptr)}; }, 1},
        {"get int", [] { return int64_t{k7qSocketGetInt(0)}; }, -1},
        {"lookup", [] { K7qInetAddress a{}; return int64_t{k7qInetLookup("localhost", &a, nullptr, nullptr, 0, 0)}; }, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.call;
        EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNAVAIL) << c.call;
    }
    EXPECT_STREQ(k7qSocketGetString(4), "");
    // Every entry of both families is the device's own, not an absent-device stand-in.
    for (uint32_t i = 0; i < kSystemApiCount; ++i) {
        std::string name = kSystemApiNames[i];
        // rfind limited to position 0 tests for a prefix, which picks both families out of the
        // whole table by name; a newly added entry is covered without a change here.
        if (name.rfind("k7qSocket", 0) == 0 || name.rfind("k7qInet", 0) == 0) {
            EXPECT_TRUE(SystemApiIsImplemented(i)) << name;
        }
    }
}

}  // namespace
}  // namespace k7q::test
