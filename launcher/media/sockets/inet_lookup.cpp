// Host-name lookup into address records, on the calling thread or on a worker thread that
// answers through notification 0 of the socket device.
//
// One asynchronous lookup at a time: its callback registration is the "in progress" mark.
// Cancelling raises the generation; a worker whose generation is no longer current drops
// its outcome. The worker fills the caller's record only under g_lookupLock, after checking
// its generation, so that nothing is written once k7qInetLookupCancel has returned.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_thread.h"
#include "launcher/host/net/host_resolver.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/sockets/sockets_internal.h"

namespace k7q {
namespace {

// Turns a host name into a chain of address records and answers through a posted event. Both paths
// share Resolve, Fill and InetLookupPostResult: without a callback the work is done before the
// call returns, with one it is handed to a worker as a heap request. The callback registration,
// the generation counter and the lock tie the worker, the caller and the cancel call together. The
// caller's record must stay alive until the answer or the cancel.
constexpr int32_t kDefaultMost = 30;
// Longest host name a request keeps; the buffer has one byte more for the terminator.
constexpr size_t kHostMost = 255;

std::mutex g_lookupLock;
// Number of the current lookup, raised by each start and each cancel. A first lookup gets 1; a
// cancel makes it 2, and the worker still holding 1 drops its result.
std::atomic<uint32_t> g_generation{0};

// All a worker needs, copied so that the caller's host text may go once k7qInetLookup has
// returned. The record is still the caller's own. The worker frees the request.
struct LookupRequest {
    uint32_t generation;
    char host[kHostMost + 1];
    int32_t type;
    int32_t most;
    K7qInetAddress* record;
};

// The addresses found for host, at most most of them (an empty host gives the unspecified
// address of the type); none when nothing usable was found.
std::vector<host::NetAddress> Resolve(const char* host, int32_t type, int32_t most) {
    std::vector<host::NetAddress> found;
    if (most <= 0) most = kDefaultMost;
    if (!host || !*host) {
        host::NetAddress any{};
        // With no type asked for the family stays 0, which Fill turns into K7Q_INET_ANY.
        any.family = type == K7Q_INET_LOOKUP_IPV6 ? 6 : type == K7Q_INET_LOOKUP_IPV4 ? 4 : 0;
        found.push_back(any);
        return found;
    }
    host::LookupFamily family = type == K7Q_INET_LOOKUP_IPV6   ? host::LookupFamily::kIpv6
                                : type == K7Q_INET_LOOKUP_IPV4 ? host::LookupFamily::kIpv4
                                                               : host::LookupFamily::kAny;
    // Tells the resolver that the text is already a written address and not a name.
    bool numeric = host::NumericAddressFamily(host) != 0;
    host::ResolveHostName(host, family, numeric, most, &found);
    return found;
}

// Fills the caller's record and the chain behind it; an allocation failure ends the chain.
void Fill(K7qInetAddress* record, const std::vector<host::NetAddress>& found) {
    *record = K7qInetAddress{};
    K7qInetAddress* last = nullptr;
    // The first address goes into the caller's record, each later one into a heap node linked
    // behind it: three addresses take two allocations. k7qInetAddrFree gives those nodes back.
    for (const host::NetAddress& a : found) {
        K7qInetAddress* r = record;
        if (last) {
            r = static_cast<K7qInetAddress*>(OsMallocChecked(sizeof(K7qInetAddress), false));
            // The chain is still properly ended here, because each record is blanked before use
            // and the last one has a null next.
            if (!r) break;
            *r = K7qInetAddress{};
            last->next = r;
        }
        if (a.family == 0) {
            r->kind = K7Q_INET_ANY;
        } else if (a.family == 6) {
            r->kind = K7Q_INET_IPV6;
            std::memcpy(r->ipv6, a.bytes, 16);
        } else {
            r->kind = K7Q_INET_IPV4;
            std::memcpy(&r->ipv4, a.bytes, 4);
        }
        last = r;
    }
}

// A null record tells the callback that nothing was found. The event is one-shot because the
// registration marks a lookup as in progress and must not outlast its answer.
void InetLookupPostResult(K7qInetAddress* record) {
    CallbackEvent event;
    CallbackEvent::Init(&event, K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_LOOKUP);
    event.data = record;
    event.flags = kCallbackEventOneShot;
    CallbackEventPost(&event);
}

// The path without a worker: the record is filled or blanked before the return, and the event is
// posted as well.
int InetLookupRun(const char* host, K7qInetAddress* record, int32_t type, int32_t most, bool recordErrors) {
    const std::vector<host::NetAddress> found = Resolve(host, type, most);
    if (found.empty()) {
        *record = K7qInetAddress{};
        InetLookupPostResult(nullptr);
        if (recordErrors) SocketError(K7Q_SOCKET_ERR_UNKNOWN_HOST);
        return 1;
    }
    Fill(record, found);
    InetLookupPostResult(record);
    return 0;
}

void InetLookupThread(void* argument) {
    auto* request = static_cast<LookupRequest*>(argument);
    // A request cancelled before the worker got going is dropped here without the cost of a
    // resolve.
    if (request->generation == g_generation.load()) {
        // Resolved outside the lock, since it can take long and k7qInetLookupCancel waits for the
        // same lock.
        const std::vector<host::NetAddress> found = Resolve(request->host, request->type, request->most);
        std::lock_guard<std::mutex> guard(g_lookupLock);
        // The generation may have moved during the resolve. This second test, under the lock, is
        // the one that allows the record to be written.
        if (request->generation == g_generation.load()) {
            if (!found.empty()) Fill(request->record, found);
            else *request->record = K7qInetAddress{};
            InetLookupPostResult(!found.empty() ? request->record : nullptr);
        }
    }
    OsFree(request);
}

bool LookupPending() { return CallbackIsRegistered(K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_LOOKUP, 0, nullptr); }

}  // namespace

int k7qInetLookup(const char* host, K7qInetAddress* address, k7qInetLookupCallback callback, void* userData,
                  int32_t type, int32_t most) {
    if (type != K7Q_INET_LOOKUP_ANY && type != K7Q_INET_LOOKUP_IPV4 && type != K7Q_INET_LOOKUP_IPV6) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    if (!SocketDeviceEnabled()) {
        SocketDisabled();
        return 1;
    }
    if (!address) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    // Asked before the two paths part, so a lookup without callback is refused too; its event has
    // the same notification id and could reach the callback of the pending one.
    if (LookupPending()) {
        ErrorSetDetail("DNS lookup already in progress");
        ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_ALREADY, 1);
        return 1;
    }
    if (!callback) return InetLookupRun(host, address, type, most, true);
    // Registered before the thread starts, so that even a very quick worker finds the callback in
    // place.
    if (CallbackRegister(reinterpret_cast<const void*>(callback), K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_LOOKUP,
                         K7Q_SOCKET_NOTIFY_COUNT, userData, false, 0, false, AppThreadCurrent()) != 0)
        return 1;
    auto* request = static_cast<LookupRequest*>(OsMallocChecked(sizeof(LookupRequest), false));
    if (!request) return 1;
    *request = LookupRequest{};
    // fetch_add gives the old value, so one is added to get the number this request now owns.
    request->generation = g_generation.fetch_add(1) + 1;
    // The request was blanked, so copying at most 255 bytes leaves the terminator in place. A null
    // host stays empty and yields the unspecified address.
    if (host) std::strncpy(request->host, host, kHostMost);
    request->type = type;
    request->most = most;
    request->record = address;
    host::ThreadHandle thread;
    if (!host::ThreadStart(&thread, &InetLookupThread, request, 0)) {
        OsFree(request);
        return 1;
    }
    // Nobody joins the worker; it runs to its end alone and frees its request there.
    host::ThreadForget(&thread);
    return 0;
}

void k7qInetLookupCancel() {
    if (!SocketDeviceEnabled()) {
        SocketDisabled();
        return;
    }
    // With the lock held, a worker has either finished with the record or will find the raised
    // generation and leave it alone.
    std::lock_guard<std::mutex> guard(g_lookupLock);
    if (LookupPending()) {
        CallbackRegistration found[8];
        int32_t n =
            CallbackCollect(K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_LOOKUP, 0, nullptr, AppThreadCurrent(), found, 8);
        // Bounded by the array as well as by the reported count, in case the count exceeds the
        // eight entries.
        for (int32_t i = 0; i < n && i < 8; ++i)
            CallbackUnregister(K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_COUNT, K7Q_SOCKET_NOTIFY_LOOKUP, found[i].function,
                               0);
    }
    g_generation.fetch_add(1);
}

// Frees only the nodes behind the record, which itself belongs to the caller. Clearing next at the
// end makes a second call harmless.
void k7qInetAddrFree(K7qInetAddress* address) {
    if (!address) return;
    K7qInetAddress* next = address->next;
    while (next) {
        K7qInetAddress* after = next->next;
        OsFree(next);
        next = after;
    }
    address->next = nullptr;
}

}  // namespace k7q
