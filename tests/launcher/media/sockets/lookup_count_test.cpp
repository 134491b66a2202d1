// How many records a lookup fills: every address the OS gives, up to the caller's maximum.
// The OS's own name services give no host with a hundred addresses, so this program's
// getaddrinfo answers one made-up name itself and hands every other name to the C library.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <cstring>
#include <mutex>
#include <set>

#include "tests/launcher/media/sockets/socket_fixture.h"

namespace {

constexpr const char* kManyName = "many.k7q.test";
constexpr int kManyCount = 100;

std::mutex g_madeLock;
std::set<addrinfo*> g_made;

struct ManyEntry {
    addrinfo info;
    sockaddr_in address;
};

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfo = void (*)(addrinfo*);

// kManyCount IPv4 stream results 10.0.0.1 to 10.0.0.100, in one allocation.
addrinfo* MakeMany() {
    auto* entries = new ManyEntry[kManyCount]();
    for (int i = 0; i < kManyCount; ++i) {
        entries[i].address.sin_family = AF_INET;
        entries[i].address.sin_addr.s_addr = htonl(0x0A000001u + static_cast<uint32_t>(i));
        entries[i].info.ai_family = AF_INET;
        entries[i].info.ai_socktype = SOCK_STREAM;
        entries[i].info.ai_addrlen = sizeof(sockaddr_in);
        entries[i].info.ai_addr = reinterpret_cast<sockaddr*>(&entries[i].address);
        entries[i].info.ai_next = i + 1 < kManyCount ? &entries[i + 1].info : nullptr;
    }
    std::lock_guard<std::mutex> guard(g_madeLock);
    g_made.insert(&entries[0].info);
    return &entries[0].info;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    // A name, not a number: the numeric-only parse and IPv6 queries go to the C library.
    if (node && std::strcmp(node, kManyName) == 0 &&
        (!hints || (hints->ai_family != AF_INET6 && !(hints->ai_flags & AI_NUMERICHOST)))) {
        *res = MakeMany();
        return 0;
    }
    static const auto next = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, res);
}

extern "C" void freeaddrinfo(addrinfo* list) {
    {
        std::lock_guard<std::mutex> guard(g_madeLock);
        if (g_made.erase(list)) {
            // The first entry opens the array that MakeMany allocated.
            delete[] reinterpret_cast<ManyEntry*>(list);
            return;
        }
    }
    static const auto next = reinterpret_cast<FreeAddrInfo>(dlsym(RTLD_NEXT, "freeaddrinfo"));
    next(list);
}

namespace k7q::test {
namespace {

using LookupCount = SocketDeviceTest;

int ChainLength(const K7qInetAddress& first) {
    int n = 0;
    for (const K7qInetAddress* r = &first; r; r = r->next) ++n;
    return n;
}

void RecordAnswer(void* data, void* user) { *static_cast<K7qInetAddress**>(user) = static_cast<K7qInetAddress*>(data); }

TEST_F(LookupCount, ALookupFillsUpToTheCallersMaximum) {
    const struct {
        int32_t most;
        int records;
    } cases[] = {{1, 1}, {0, 30}, {-5, 30}, {64, 64}, {65, 65}, {99, 99}, {100, 100}, {1000, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most);
        K7qInetAddress r{};
        ASSERT_EQ(k7qInetLookup(kManyName, &r, nullptr, nullptr, K7Q_INET_LOOKUP_ANY, c.most), 0);
        EXPECT_EQ(ChainLength(r), c.records);
        // In the OS's order.
        const K7qInetAddress* last = &r;
        while (last->next) last = last->next;
        EXPECT_EQ(last->ipv4, htonl(0x0A000000u + static_cast<uint32_t>(c.records)));
        k7qInetAddrFree(&r);
    }

    // The worker thread fills as far.
    K7qInetAddress r{};
    K7qInetAddress* answered = nullptr;
    ASSERT_EQ(k7qInetLookup(kManyName, &r, RecordAnswer, &answered, K7Q_INET_LOOKUP_IPV4, 80), 0);
    ASSERT_TRUE(YieldUntil([&] { return answered != nullptr; }));
    EXPECT_EQ(answered, &r);
    EXPECT_EQ(ChainLength(r), 80);
    k7qInetAddrFree(&r);
}

}  // namespace
}  // namespace k7q::test
