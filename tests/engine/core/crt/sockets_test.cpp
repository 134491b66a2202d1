/*
 * Runs the engine's POSIX-style socket calls against a scripted platform socket and checks their
 * answers, error numbers and yields. The fake platform functions share one state, g: a test sets
 * what recv, connect or yield will bring, calls the engine, then reads back what was recorded.
 * SetUp clears g, installs the fakes, binds the table (which resets the socket layer) and opens
 * fd_, in that order. The fake clock moves only when the engine yields, so no test waits in real
 * time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "tests/engine/core/fake_api.h"

namespace zu::test {
namespace {

// A scripted socket: incoming bytes, the error of the last call, yields that may bring data.
struct Script {
    std::string incoming;
    bool closed = false;
    int32_t error = 0;
    int yields = 0;
    // Compared with a yield count that starts at 1, so the default of -1 never matches and no data
    // arrives by itself.
    int yieldsUntilData = -1;
    std::string dataAfterYields;
    std::vector<int32_t> yieldArgs;
    int readableRegistrations = 0;
    k7qSocketCallback readable = nullptr;
    void* readableUser = nullptr;
    int32_t connectAnswer = 0;
    int32_t connectError = 0;
    k7qSocketCallback connectCallback = nullptr;
    void* connectUser = nullptr;
    K7qInetAddress lastAddress{};
    std::string sent;
    int32_t sendLimit = 1 << 30;
} g;

// Create gives this one handle to each socket, so two descriptors open at the same time draw from
// the same g.incoming.
constexpr k7qSocket kSocket = 3005;

k7qSocket Create(int32_t, int32_t) { return kSocket; }
int Close(k7qSocket) { return 0; }
// Reading the error clears it, so a caller that asks twice gets 0 the second time and must keep
// the first answer.
int32_t GetError() {
    int32_t e = g.error;
    g.error = 0;
    return e;
}
// Pending bytes come first even after the peer has closed. Only an empty queue answers 0 for
// closed, or -1 with error 1000, which the engine maps to kEAGAIN.
int32_t Recv(k7qSocket, void* b, int32_t n, int32_t) {
    if (g.incoming.empty()) {
        if (g.closed) return 0;
        g.error = 1000;
        return -1;
    }
    int32_t take = std::min<int32_t>(n, static_cast<int32_t>(g.incoming.size()));
    std::memcpy(b, g.incoming.data(), take);
    g.incoming.erase(0, take);
    return take;
}
int32_t Send(k7qSocket, const void* b, int32_t n, int32_t) {
    int32_t take = std::min(n, g.sendLimit);
    g.sent.append(static_cast<const char*>(b), take);
    return take;
}
int Readable(k7qSocket, k7qSocketCallback c, void* u) {
    ++g.readableRegistrations;
    g.readable = c;
    g.readableUser = u;
    return 0;
}
int Connect(k7qSocket, const K7qInetAddress* a, k7qSocketCallback c, void* u) {
    // Keeps a copy of the address, since the pointer may refer to a local of the engine's connect
    // that is gone when the test looks.
    g.lastAddress = *a;
    g.connectCallback = c;
    g.connectUser = u;
    g.error = g.connectError;
    return g.connectAnswer;
}
int64_t YieldUntil(int32_t ms) {
    g.yieldArgs.push_back(ms);
    // The count goes up before the comparison, so with yieldsUntilData = 3 the data is added
    // during the third yield, and only then.
    if (++g.yields == g.yieldsUntilData) g.incoming += g.dataAfterYields;
    return 0;
}
int64_t Yield(int32_t ms) { return YieldUntil(ms); }
// Starts at 1000 and gains 10 ms for each counted yield: after three yields it reads 1030. A wait
// loop that does not yield would see no time pass.
int64_t TimerMs() { return 1000 + g.yields * 10; }

class Sockets : public ::testing::Test {
protected:
    void SetUp() override {
        g = Script{};
        api_.Set("k7qSocketCreate", &Create)
            .Set("k7qSocketClose", &Close)
            .Set("k7qSocketGetError", &GetError)
            .Set("k7qSocketRecv", &Recv)
            .Set("k7qSocketSend", &Send)
            .Set("k7qSocketReadable", &Readable)
            .Set("k7qSocketConnect", &Connect)
            .Set("k7qDeviceYieldUntilEvent", &YieldUntil)
            .Set("k7qDeviceYield", &Yield)
            .Set("k7qTimerGetMs", &TimerMs);
        api_.Bind();
        fd_ = socket(2, 1, 0);
        ASSERT_GE(fd_, kSocketDescriptorFirst);
    }
    FakeApi api_;
    int fd_ = -1;
};

TEST_F(Sockets, BadFamilyOrTypeFailsAndDescriptorsAreSocketRange) {
    EXPECT_EQ(socket(3, 1, 0), -1);
    EXPECT_EQ(socket(2, 4, 0), -1);
    EXPECT_LT(fd_, kSocketDescriptorFirst + kSocketDescriptorCount);
    EXPECT_EQ(close(fd_), 0) << "close reaches the socket table";
    // Cleared first, so that the kEBADF below can only come from the recv on the closed
    // descriptor.
    Errno() = 0;
    EXPECT_EQ(recv(fd_, nullptr, 0, 0), -1);
    EXPECT_EQ(Errno(), kEBADF);
}

TEST_F(Sockets, NonBlockingRecvWithoutDataAnswersEagainAtOnce) {
    int on = 1;
    // Request 1 with a nonzero value makes the descriptor non-blocking; the recv then has to fail
    // without a single yield.
    ASSERT_EQ(ioctl(fd_, 1, &on), 0);
    char b[8];
    Errno() = 0;
    EXPECT_EQ(recv(fd_, b, sizeof(b), 0), -1);
    EXPECT_EQ(Errno(), kEAGAIN);
    EXPECT_EQ(g.yields, 0);
}

TEST_F(Sockets, BlockingRecvYieldsInStepsOf100UntilData) {
    g.yieldsUntilData = 3;
    g.dataAfterYields = "hi";
    char b[8] = {};
    EXPECT_EQ(recv(fd_, b, sizeof(b), 0), 2);
    EXPECT_STREQ(b, "hi");
    // The first two waits bring nothing and the third brings "hi", so exactly three waits of 100
    // are recorded.
    EXPECT_EQ(g.yieldArgs, (std::vector<int32_t>{100, 100, 100}));
}

TEST_F(Sockets, FullRecvReadsOneByteAheadForPollAndTheNextRecv) {
    // Five bytes for a buffer of four: recv hands out "abcd" and keeps X inside the engine. That
    // kept byte is what poll reports as ready, what request 2 counts as 1 readable byte, and what
    // the next recv returns before the close is seen.
    g.incoming = "abcdX";
    char b[4];
    EXPECT_EQ(recv(fd_, b, 4, 0), 4);
    EXPECT_EQ(std::string(b, 4), "abcd");
    PollRecord r{fd_, 1, 0};
    EXPECT_EQ(poll(&r, 1, 0), 1);
    EXPECT_EQ(r.revents, 1);
    int32_t readable = 0;
    EXPECT_EQ(ioctl(fd_, 2, &readable), 0);
    EXPECT_EQ(readable, 1);
    g.closed = true;
    char c[4] = {};
    EXPECT_EQ(recv(fd_, c, 4, 0), 1);
    EXPECT_EQ(c[0], 'X');

    // A datagram socket reads no byte ahead: that byte would be the next datagram's, whose
    // rest a one-byte read throws away.
    int udp = socket(2, 2, 0);
    ASSERT_GE(udp, kSocketDescriptorFirst);
    g.closed = false;
    g.incoming = "abcdefgh";
    EXPECT_EQ(recv(udp, b, 4, 0), 4);
    // A byte read ahead would leave only "fgh" here and spoil the second datagram.
    EXPECT_EQ(g.incoming, "efgh");
    EXPECT_EQ(recv(udp, b, 4, 0), 4);
    EXPECT_EQ(std::string(b, 4), "efgh");
    EXPECT_EQ(close(udp), 0);
}

TEST_F(Sockets, PollWithZeroTimeoutAndNothingReadyYieldsOnce) {
    PollRecord r{fd_, 1, 0};
    EXPECT_EQ(poll(&r, 1, 0), 0);
    // Even a poll that may not wait gives the platform one yield, so a loop polling with timeout 0
    // still lets events be delivered.
    EXPECT_EQ(g.yields, 1);
    EXPECT_EQ(r.revents, 0);
}

TEST_F(Sockets, PollWakesWhenTheReadableCallbackFires) {
    // Each yield delivers the readable callback that the empty recv registered.
    struct Fire {
        static int64_t Yield(int32_t ms) {
            g.yieldArgs.push_back(ms);
            ++g.yields;
            if (g.readable) g.readable(kSocket, nullptr, g.readableUser);
            return 0;
        }
    };
    api_.Set("k7qDeviceYieldUntilEvent", &Fire::Yield);
    api_.Bind();
    // The second Bind reset the socket layer, so the test opens a new descriptor instead of using
    // fd_.
    int fd = socket(2, 1, 0);
    int on = 1;
    ioctl(fd, 1, &on);
    char b[1];
    // This failing recv is what registers the readable callback; without it the fake yield would
    // have nothing to call.
    EXPECT_EQ(recv(fd, b, 1, 0), -1);
    ASSERT_EQ(g.readableRegistrations, 1);
    PollRecord r{fd, 1, 0};
    EXPECT_EQ(poll(&r, 1, 500), 1);
    EXPECT_EQ(r.revents, 1);
    // One entry shows that poll passed its whole timeout to a single yield and returned as soon as
    // the callback had fired, although g.incoming is still empty.
    EXPECT_EQ(g.yieldArgs, std::vector<int32_t>{500});
}

TEST_F(Sockets, ConnectBuildsThePlatformAddress) {
    SockAddr a{};
    a.family = 2;
    a.port = 0x5000;
    a.ipv4 = 0x0100007f;
    EXPECT_EQ(connect(fd_, &a, sizeof(a)), 0);
    EXPECT_EQ(g.lastAddress.kind, 1u);
    // Address and port reach the platform with the same values that the caller put in, without a
    // byte swap.
    EXPECT_EQ(g.lastAddress.ipv4, 0x0100007fu);
    EXPECT_EQ(g.lastAddress.port, 0x5000);
    // A nonzero connect answer makes the engine fetch the platform error: 1012 becomes
    // kECONNREFUSED.
    g.connectAnswer = 1;
    g.connectError = 1012;
    Errno() = 0;
    EXPECT_EQ(connect(fd_, &a, sizeof(a)), -1);
    EXPECT_EQ(Errno(), kECONNREFUSED);
    a.family = 1;
    EXPECT_EQ(connect(fd_, &a, sizeof(a)), -1);
}

TEST_F(Sockets, NonBlockingConnectInProgress) {
    int on = 1;
    ioctl(fd_, 1, &on);
    g.connectAnswer = 1;
    // On a non-blocking socket error 1001 means that the attempt goes on, so connect fails with
    // kEINPROGRESS and the result comes later through the callback.
    g.connectError = 1001;
    SockAddr a{};
    a.family = 2;
    Errno() = 0;
    EXPECT_EQ(connect(fd_, &a, sizeof(a)), -1);
    EXPECT_EQ(Errno(), kEINPROGRESS);
    PollRecord r{fd_, 4, 0};
    EXPECT_EQ(poll(&r, 1, 0), 0) << "still connecting";
    // The platform reports the connect refused: poll answers the error bit.
    const uint32_t failed = 1;
    ASSERT_NE(g.connectCallback, nullptr);
    g.connectCallback(kSocket, const_cast<uint32_t*>(&failed), g.connectUser);
    EXPECT_EQ(poll(&r, 1, 0), 1);
    // Only bit 4 was asked for, yet the error bit 8 is reported, so a caller waiting for the
    // connect also learns of its failure.
    EXPECT_EQ(r.revents, 8);
}

TEST_F(Sockets, PartialSendAnswersItsCount) {
    g.sendLimit = 3;
    // The short count goes straight back: of five bytes the platform took three, and sending the
    // other two is up to the caller.
    EXPECT_EQ(send(fd_, "hello", 5, 0), 3);
    EXPECT_EQ(g.sent, "hel");
}

TEST_F(Sockets, SocketErrorsMapToErrno) {
    // The mapping is not one to one: 3 and 1002 both give kEALREADY, and 1013 gives 0.
    const std::pair<int32_t, int> cases[] = {{1, kEINVAL}, {3, kEALREADY}, {1002, kEALREADY}, {5, kEACCES},
                                             {1000, kEAGAIN}, {1003, kENOTSOCK}, {1007, kECONNRESET},
                                             {1011, kETIMEDOUT}, {1013, 0}};
    for (auto [error, expected] : cases) EXPECT_EQ(ErrnoFromSocketError(error), expected) << error;
}

TEST_F(Sockets, OptionsAndInterfaceRequests) {
    int32_t v = 0;
    // Goes in as 0 and comes back as 4, so getsockopt does not take it as the room available in v.
    int len = 0;
    EXPECT_EQ(getsockopt(fd_, 1, 7, &v, &len), 0);
    EXPECT_EQ(v, 65536);
    EXPECT_EQ(len, 4);
    Errno() = 0;
    EXPECT_EQ(getsockopt(fd_, 2, 7, &v, &len), -1);
    EXPECT_EQ(Errno(), kEINVAL);
    uint8_t records[40];
    struct {
        int32_t length;
        uint8_t* buffer;
    } list{40, records};
    // Success answers 32 here, not 0, and the interface name stands at the very start of the
    // buffer.
    EXPECT_EQ(ioctl(fd_, 0x8912, &list), 32);
    EXPECT_STREQ(reinterpret_cast<char*>(records), "en0");
    EXPECT_EQ(ioctl(fd_, 0x1234, &list), -1);
}

}  // namespace
}  // namespace zu::test
