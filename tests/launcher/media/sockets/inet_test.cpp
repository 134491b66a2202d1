/*
 * Checks the socket API's address handling: texts to and from binary addresses, byte order
 * helpers, and name lookups both blocking and with a callback. A blocking lookup fills the
 * caller's record before it returns, while one with a callback returns at once and answers during
 * later yields, so its record and user data have to stay alive until then. Only one lookup may be
 * in progress; a cancel or the delivery of the answer makes room for the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/launcher/media/sockets/socket_fixture.h"

namespace k7q::test {
namespace {

using Inet = SocketDeviceTest;

// Malformed (empty labels): refused by the resolver without asking any name server.
constexpr const char* kUnresolvable = "no..such..host";

K7qInetAddress Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    K7qInetAddress r{};
    r.kind = K7Q_INET_IPV4;
    const uint8_t bytes[4] = {a, b, c, d};
    std::memcpy(&r.ipv4, bytes, 4);
    r.port = k7qInetHtons(port);
    return r;
}

// Reads the bytes straight from memory, so the lookup tests depend neither on the host's byte
// order nor on k7qInetToString.
std::string Bytes4(const K7qInetAddress& r) {
    const auto* b = reinterpret_cast<const uint8_t*>(&r.ipv4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

TEST_F(Inet, AddressTexts) {
    K7qInetAddress withPort = Ipv4(10, 0, 0, 1, 8080);
    // Port 0 counts as no port, so the text has no ":0" at its end.
    K7qInetAddress noPort = Ipv4(10, 0, 0, 1, 0);
    K7qInetAddress six{};
    six.kind = K7Q_INET_IPV6;
    six.ipv6[15] = 1;
    six.port = k7qInetHtons(443);
    K7qInetAddress any{};
    any.kind = K7Q_INET_ANY;
    K7qInetAddress named{};
    named.nameFlag = 1;
    std::strcpy(named.name, "abstract-socket");
    // A kind the formatter does not know gives an empty text, as a null record does, and not a
    // null pointer.
    K7qInetAddress strange{};
    strange.kind = 9;
    EXPECT_STREQ(k7qInetToString(&withPort), "10.0.0.1:8080");
    // The result points into the record: it lives as long as the record, and formatting that
    // record again overwrites it.
    EXPECT_EQ(k7qInetToString(&withPort), withPort.text) << "written into the record's own text";
    EXPECT_STREQ(k7qInetToString(&noPort), "10.0.0.1");
    EXPECT_STREQ(k7qInetToString(&six), "[::1]:443");
    EXPECT_STREQ(k7qInetToString(&any), "::");
    EXPECT_STREQ(k7qInetToString(&named), "abstract-socket");
    named.abstractFlag = 1;
    // An abstract name is shortened: "@" and the first six characters, seven in all, from the
    // fifteen of "abstract-socket".
    EXPECT_STREQ(k7qInetToString(&named), "@abstra");
    EXPECT_STREQ(k7qInetToString(&strange), "");
    EXPECT_STREQ(k7qInetToString(nullptr), "");
}

TEST_F(Inet, NumericTextsBothWays) {
    char buffer[64];
    K7qInetAddress a = Ipv4(192, 168, 100, 200, 0);
    // The text has 15 characters and needs a 16th byte for the terminator, so 15 is refused and 16
    // is just enough.
    EXPECT_EQ(k7qInetNtoa(a.ipv4, buffer, 15), nullptr);
    EXPECT_EQ(k7qInetNtoa(a.ipv4, buffer, 16), buffer);
    EXPECT_STREQ(buffer, "192.168.100.200");

    uint32_t v = 0;
    EXPECT_EQ(k7qInetAton(&v, "255.255.255.255"), 1) << "the broadcast address reads as a failure";
    // The value is written although the call returned 1, so for this one address the return value
    // cannot be told from a failure.
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(k7qInetAton(&v, "127.0.0.1"), 0);
    EXPECT_EQ(v, Ipv4(127, 0, 0, 1, 0).ipv4);
    EXPECT_EQ(k7qInetAton(&v, "not an address"), 1);

    uint8_t bytes[16] = {};
    int32_t size = 16;
    // A size of 16 is refused for an IPv6 text, although the address itself takes 16 bytes; 28 is
    // accepted. An IPv4 text passes with 16 below.
    EXPECT_EQ(k7qInetPton("::1", bytes, &size), 1);
    size = 28;
    EXPECT_EQ(k7qInetPton("::1", bytes, &size), 0);
    EXPECT_EQ(size, 28);
    EXPECT_EQ(bytes[15], 1);
    size = 16;
    EXPECT_EQ(k7qInetPton("10.1.2.3", bytes, &size), 0);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(k7qInetPton("example", bytes, &size), 1);

    EXPECT_EQ(k7qInetNtop(K7Q_INET_IPV6, bytes, buffer, 2), 1) << "too small";
    const uint8_t loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(k7qInetNtop(K7Q_INET_IPV6, loop6, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, "::1");

    // The expected values are the swapped ones, which holds on a little-endian host.
    EXPECT_EQ(k7qInetHtons(0x1234), 0x3412);
    EXPECT_EQ(k7qInetNtohs(0x3412), 0x1234);
    EXPECT_EQ(k7qInetHtonl(0x12345678u), 0x78563412u);
    EXPECT_EQ(k7qInetNtohl(0x78563412u), 0x12345678u);
}

TEST_F(Inet, SynchronousLookups) {
    K7qInetAddress r{};
    ASSERT_EQ(k7qInetLookup("", &r, nullptr, nullptr, K7Q_INET_LOOKUP_IPV4, 0), 0);
    EXPECT_EQ(r.kind, uint32_t{K7Q_INET_IPV4});
    EXPECT_EQ(r.ipv4, 0u);
    // With no name and no family preference the record keeps the kind ANY instead of settling on
    // IPv4 or IPv6.
    ASSERT_EQ(k7qInetLookup(nullptr, &r, nullptr, nullptr, K7Q_INET_LOOKUP_ANY, 0), 0);
    EXPECT_EQ(r.kind, uint32_t{K7Q_INET_ANY});

    ASSERT_EQ(k7qInetLookup("127.0.0.1", &r, nullptr, nullptr, K7Q_INET_LOOKUP_ANY, 0), 0);
    EXPECT_EQ(r.kind, uint32_t{K7Q_INET_IPV4});
    EXPECT_EQ(Bytes4(r), "127.0.0.1");
    EXPECT_EQ(r.next, nullptr);
    EXPECT_EQ(r.port, 0);

    ASSERT_EQ(k7qInetLookup("localhost", &r, nullptr, nullptr, K7Q_INET_LOOKUP_IPV4, 1), 0);
    EXPECT_EQ(Bytes4(r), "127.0.0.1");
    EXPECT_EQ(r.next, nullptr) << "a maximum of 1 gives one record";
    ASSERT_EQ(k7qInetLookup("localhost", &r, nullptr, nullptr, K7Q_INET_LOOKUP_ANY, 0), 0);
    // Which family comes first for localhost depends on the machine, so either is accepted.
    EXPECT_TRUE(r.kind == K7Q_INET_IPV4 || r.kind == K7Q_INET_IPV6);
    // Releases the records chained behind the first and clears next. The first one is the caller's
    // own, here on the stack.
    k7qInetAddrFree(&r);
    EXPECT_EQ(r.next, nullptr);

    EXPECT_EQ(k7qInetLookup(kUnresolvable, &r, nullptr, nullptr, K7Q_INET_LOOKUP_ANY, 0), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNKNOWN_HOST);
    // The text is a valid address, but not of the family asked for. That counts as an unknown
    // host, while an invalid family value, as below, is a parameter error.
    EXPECT_EQ(k7qInetLookup("::1", &r, nullptr, nullptr, K7Q_INET_LOOKUP_IPV4, 0), 1) << "wrong family";
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNKNOWN_HOST);
    EXPECT_EQ(k7qInetLookup("localhost", &r, nullptr, nullptr, 5, 0), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_PARAM);
}

// nullRecord tells an answer that carried null from no answer at all, since record is null in both
// cases.
struct LookupSeen {
    int calls = 0;
    K7qInetAddress* record = nullptr;
    bool nullRecord = false;
};
void OnLookup(void* data, void* user) {
    auto* seen = static_cast<LookupSeen*>(user);
    ++seen->calls;
    seen->record = static_cast<K7qInetAddress*>(data);
    seen->nullRecord = data == nullptr;
}

TEST_F(Inet, AsynchronousLookupOneAtATime) {
    K7qInetAddress r{};
    LookupSeen seen;
    ASSERT_EQ(k7qInetLookup("localhost", &r, OnLookup, &seen, K7Q_INET_LOOKUP_IPV4, 0), 0);
    K7qInetAddress other{};
    // Even a blocking lookup is refused while another is in progress. The test relies on the first
    // staying unfinished until it yields.
    EXPECT_EQ(k7qInetLookup("localhost", &other, nullptr, nullptr, K7Q_INET_LOOKUP_IPV4, 0), 1);
    EXPECT_NE(ErrorText().find("DNS lookup already in progress"), std::string::npos) << ErrorText();
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_ALREADY);
    ASSERT_TRUE(YieldUntil([&] { return seen.calls > 0; }));
    EXPECT_EQ(seen.record, &r) << "the caller's own record";
    EXPECT_EQ(Bytes4(r), "127.0.0.1");

    LookupSeen failed;
    // The start succeeds although the name cannot be resolved; the failure arrives later, as a
    // callback with a null record.
    ASSERT_EQ(k7qInetLookup(kUnresolvable, &r, OnLookup, &failed, K7Q_INET_LOOKUP_ANY, 0), 0);
    ASSERT_TRUE(YieldUntil([&] { return failed.calls > 0; }));
    EXPECT_TRUE(failed.nullRecord);
    EXPECT_EQ(k7qSocketGetError(), 0) << "an asynchronous failure records nothing";
    // Gives a wrongly repeated callback the chance to show up before the counts are checked.
    YieldSome();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(failed.calls, 1);
}

TEST_F(Inet, CancelledLookupNeverAnswers) {
    K7qInetAddress first{}, second{};
    LookupSeen cancelled, answered;
    ASSERT_EQ(k7qInetLookup("127.0.0.1", &first, OnLookup, &cancelled, K7Q_INET_LOOKUP_ANY, 0), 0);
    // Frees the single lookup place at once, so the next lookup is accepted without a yield in
    // between.
    k7qInetLookupCancel();
    // Another family than the first lookup, so an answer that landed in the wrong record would be
    // noticed.
    ASSERT_EQ(k7qInetLookup("::1", &second, OnLookup, &answered, K7Q_INET_LOOKUP_IPV6, 0), 0);
    ASSERT_TRUE(YieldUntil([&] { return answered.calls > 0; }));
    YieldSome();
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(answered.record, &second);
    EXPECT_EQ(second.kind, uint32_t{K7Q_INET_IPV6});
    EXPECT_EQ(second.ipv6[15], 1);
}

// Holds the inner lookup's record and result, which have to outlive the callback that starts it.
// The initial -1 differs from the 0 and 1 a lookup returns, so a callback that did not run shows.
struct Chained {
    K7qInetAddress record{};
    LookupSeen inner;
    int calls = 0;
    int startedInside = -1;
};
void LookupAgain(void*, void* user) {
    auto* c = static_cast<Chained*>(user);
    ++c->calls;
    // Accepted only if the finished lookup has given up its place before its callback runs.
    c->startedInside = k7qInetLookup("127.0.0.1", &c->record, OnLookup, &c->inner, K7Q_INET_LOOKUP_IPV4, 0);
}

TEST_F(Inet, ALookupStartedInsideTheCallbackIsAccepted) {
    K7qInetAddress r{};
    Chained chained;
    ASSERT_EQ(k7qInetLookup("127.0.0.1", &r, LookupAgain, &chained, K7Q_INET_LOOKUP_IPV4, 0), 0);
    ASSERT_TRUE(YieldUntil([&] { return chained.inner.calls > 0; }));
    EXPECT_EQ(chained.calls, 1);
    EXPECT_EQ(chained.startedInside, 0);
    EXPECT_EQ(Bytes4(chained.record), "127.0.0.1");
}

}  // namespace
}  // namespace k7q::test
