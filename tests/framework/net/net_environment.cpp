/*
 * Puts a scripted platform under the network code: plain functions, entered by name in a fake API
 * table, that read and write the static fields of NetPlatform. Tests set those fields to steer a
 * call and read them to see what was asked. Nothing completes by itself: lookups wait for
 * answerLookup, and socket callbacks wait for a yield or for connectDone. The table is bound once
 * for the whole run, while reset() clears the script before each NetTest.
 */
#include <cstdlib>

#include "api/k7q_hash.h"
#include "engine/core/ext_stubs.h"

#include "tests/engine/core/fake_api.h"
#include "tests/framework/net/net_fixture.h"

namespace qmt::test {
namespace {

using P = NetPlatform;

int64_t NowMs() { return P::now; }

// A nonzero lookupAnswer returns before anything is recorded, so a refused lookup leaves no entry
// to answer and its callback is never called.
int Lookup(const char* host, K7qInetAddress* record, k7qInetLookupCallback callback, void* user, int32_t type,
           int32_t most) {
    if (P::lookupAnswer != 0) return P::lookupAnswer;
    P::lookups.push_back({host ? host : "", record, callback, user, type, most});
    return 0;
}
// Clears the callback of the newest entry alone, which fits a caller that runs one lookup at a
// time. The entry itself stays, so the indexes of later lookups don't shift.
void LookupCancel() {
    ++P::cancels;
    if (!P::lookups.empty()) P::lookups.back().callback = nullptr;
}
void AddrFree(K7qInetAddress*) {}

// Handles count up from 3000. connectDone passes created + 2999, the newest handle: after the
// first create that is 1 + 2999 = 3000.
k7qSocket Create(int32_t, int32_t) { return static_cast<k7qSocket>(3000 + P::created++); }
int Close(k7qSocket) { return 0; }
// Reading the error clears it, so a second read gives 0 until another call fails.
int32_t GetError() {
    int32_t e = P::error;
    P::error = 0;
    return e;
}
int Connect(k7qSocket, const K7qInetAddress* a, k7qSocketCallback c, void* u) {
    P::connectedTo = *a;
    P::connectCallback = c;
    P::connectUser = u;
    if (P::connectAnswer == 0) {
        P::connectPosted = true;  // the platform reports even an immediate connect later
        return 0;
    }
    // A nonzero return with INPROGRESS leaves the connect open until the test calls connectDone
    // itself.
    P::error = K7Q_SOCKET_ERR_INPROGRESS;
    return 1;
}
// There is one slot for each direction, so a new registration replaces the one before it.
int Readable(k7qSocket, k7qSocketCallback c, void* u) {
    P::readable = c;
    P::readableUser = u;
    return 0;
}
int Writable(k7qSocket, k7qSocketCallback c, void* u) {
    P::writable = c;
    P::writableUser = u;
    return 0;
}
// Waiting bytes go out before the close is seen, since peerClosed is looked at once incoming is
// empty. After that 0 means the peer closed, and -1 with WOULDBLOCK means nothing has arrived yet.
int32_t Recv(k7qSocket, void* b, int32_t n, int32_t) {
    if (P::incoming.empty()) {
        if (P::peerClosed) return 0;
        P::error = K7Q_SOCKET_ERR_WOULDBLOCK;
        return -1;
    }
    const int32_t take = std::min<int32_t>(n, static_cast<int32_t>(P::incoming.size()));
    std::memcpy(b, P::incoming.data(), take);
    P::incoming.erase(0, take);
    return take;
}
// sendRoom is a budget that sends use up. With room for 3000, a send of 5000 takes 3000 and the
// next one would block until the test grants more.
int32_t Send(k7qSocket, const void* b, int32_t n, int32_t) {
    const int32_t take = std::min(n, P::sendRoom);
    if (take <= 0) {
        P::error = K7Q_SOCKET_ERR_WOULDBLOCK;
        return -1;
    }
    P::sendRoom -= take;
    P::sent.append(static_cast<const char*>(b), take);
    return take;
}
// A yield runs the readiness callbacks that are due, each once.
int64_t Yield(int32_t) {
    ++P::yields;
    // The connect result comes first, so callbacks that its handler registers can still run in
    // this same yield.
    if (P::connectPosted) {
        P::connectPosted = false;
        P::connectDone(true);
    }
    if (P::writable && P::sendRoom > 0) {
        // The slot is emptied before the call, because the callback may register itself again;
        // clearing it afterwards would lose that registration.
        k7qSocketCallback c = P::writable;
        P::writable = nullptr;
        c(0, nullptr, P::writableUser);
    }
    // A closed peer also counts as readable, otherwise the reader would never call Recv and get
    // the 0 that reports the close.
    if (P::readable && (!P::incoming.empty() || P::peerClosed)) {
        k7qSocketCallback c = P::readable;
        P::readable = nullptr;
        c(0, nullptr, P::readableUser);
    }
    return 0;
}
int32_t SmsRegister(int32_t type, const void* f, void* u) {
    P::smsCalls += "register" + std::to_string(type) + ";";
    P::smsReceive = reinterpret_cast<int32_t (*)(const void*, void*)>(const_cast<void*>(f));
    P::smsUser = u;
    return 0;
}
int32_t SmsUnRegister(int32_t type, const void*) {
    P::smsCalls += "unregister" + std::to_string(type) + ";";
    P::smsReceive = nullptr;
    return 0;
}
int32_t SmsStart() { return P::smsCalls += "start;", 0; }
void SmsStop() { P::smsCalls += "stop;"; }
int32_t SmsSlot2() { return 0; }
int ExtGetHash(uint32_t hash, void* target, uint32_t size) {
    if (hash != k7q::Djb2Folded("k7qSMS") || !P::smsPresent) return 1;
    // The caller receives the functions by position, so the order here is the extension's
    // interface and slot 2 has to be filled even though it does nothing.
    void* const table[] = {reinterpret_cast<void*>(&SmsRegister), reinterpret_cast<void*>(&SmsUnRegister),
                           reinterpret_cast<void*>(&SmsSlot2), reinterpret_cast<void*>(&SmsStart),
                           reinterpret_cast<void*>(&SmsStop)};
    // The copy is capped by the caller's size, so a smaller target isn't overrun.
    std::memcpy(target, table, std::min<size_t>(size, sizeof(table)));
    return 0;
}
int AssertShow(int, const char*) { return 0; }

uint32_t Htonl(uint32_t v) { return __builtin_bswap32(v); }
uint16_t Htons(uint16_t v) { return __builtin_bswap16(v); }
int Aton(uint32_t* out, const char* text) {
    unsigned a, b, c, d;
    char tail;
    // The trailing %c catches extra text: "1.2.3.4.5" yields five conversions instead of four and
    // is refused, as is "10.0.0" with three.
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 || d > 255)
        return 1;
    // Going through single bytes gives network order on any host.
    const uint8_t bytes[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    std::memcpy(out, bytes, 4);
    return 0;
}

class NetEnvironment : public testing::Environment {
public:
    void SetUp() override {
        BoundedHeap::install(api_);
        // Both yield entries share one function, since the fake never sleeps and time moves when a
        // test changes the clock.
        api_.Set("k7qTimerGetMs", &NowMs)
            .Set("k7qInetLookup", &Lookup)
            .Set("k7qInetLookupCancel", &LookupCancel)
            .Set("k7qInetAddrFree", &AddrFree)
            .Set("k7qSocketCreate", &Create)
            .Set("k7qSocketClose", &Close)
            .Set("k7qSocketGetError", &GetError)
            .Set("k7qSocketConnect", &Connect)
            .Set("k7qSocketReadable", &Readable)
            .Set("k7qSocketWritable", &Writable)
            .Set("k7qSocketRecv", &Recv)
            .Set("k7qSocketSend", &Send)
            .Set("k7qDeviceYield", &Yield)
            .Set("k7qDeviceYieldUntilEvent", &Yield)
            .Set("k7qInetHtonl", &Htonl)
            .Set("k7qInetHtons", &Htons)
            .Set("k7qInetAton", &Aton)
            .Set("k7qExtGetHash", &ExtGetHash)
            .Set("k7qDebugAssertShow", &AssertShow);
        api_.Bind();
    }

private:
    zu::test::FakeApi api_;
};

// The initializer registers the environment before the tests start; GoogleTest then owns and
// deletes it.
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new NetEnvironment);

}  // namespace

// The clock is not restored here, so a test should add to its current value and not count on the
// initial 1000.
void NetPlatform::reset() {
    BoundedHeap::left = -1;
    BoundedHeap::refused = 0;
    lookups.clear();
    lookupAnswer = 0;
    cancels = 0;
    created = 0;
    incoming.clear();
    peerClosed = false;
    sent.clear();
    sendRoom = 1 << 30;
    connectAnswer = 0;
    connectPosted = false;
    connectedTo = {};
    connectCallback = readable = writable = nullptr;
    connectUser = readableUser = writableUser = nullptr;
    error = 0;
    yields = 0;
    smsPresent = false;
    smsCalls.clear();
    smsReceive = nullptr;
    smsUser = nullptr;
    zu::SocketsReset();
    zu::ExtStubsReset();
}

void NetPlatform::answerLookup(size_t i, const uint8_t* ipv4) {
    // Works on a copy, because the callback may start the next lookup, and adding that entry can
    // move the vector's storage.
    Lookup l = lookups.at(i);
    if (!l.callback) return;
    // Cleared before the callback runs, so answering the same entry again does nothing.
    lookups[i].callback = nullptr;
    if (ipv4) {
        *l.record = K7qInetAddress{};
        l.record->kind = K7Q_INET_IPV4;
        std::memcpy(&l.record->ipv4, ipv4, 4);
        l.callback(l.record, l.user);
    } else {
        l.callback(nullptr, l.user);
    }
}

}  // namespace qmt::test
