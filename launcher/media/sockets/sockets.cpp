// The socket table, the socket calls and the per-yield readiness poll.
//
// Every socket is a non-blocking OS socket in one of 32 slots. Nothing of the OS calls the
// game: the poll of each yield asks which sockets with an interest are ready and sends the
// notifications. While the application waits in a yield, the activity watch wakes it when
// a socket that the last poll found idle shows activity.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/net/host_resolver.h"
#include "launcher/host/net/host_socket_watch.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/sockets/sockets_internal.h"

namespace k7q {
namespace {

// Gives the game its sockets as numbered slots over non-blocking OS sockets. Creating or accepting
// takes a slot, configures the OS socket and appends it to the active list; closing undoes all of
// this. The calls check the enabled flag and the descriptor, go to the host layer and translate
// its last error. SocketPoll then retries awaited connects, checks readiness and notifies, either
// directly or through the callback queue. All of it shares the table, the active list and, during
// notifications, the poll's working list, so device start must come first.
constexpr int32_t kSlots = K7Q_SOCKET_COUNT;
constexpr int32_t kNotifications = K7Q_SOCKET_NOTIFY_COUNT;

struct CallbackPair {
    k7qSocketCallback function;
    void* userData;
};
// Sockets of family 256: their connect, accept, readable and writable callbacks run inside
// the poll without the queue (index = notification id; 0 unused).
struct SocketDirectCallbacks {
    CallbackPair pairs[kNotifications];
};

struct SocketSlot {
    host::SocketHandle os;
    int32_t type;
    int32_t family;
    // Set by a completed connect, but also by a bind and by a datagram send. It bars a further
    // bind and lets k7qSocketRecvFrom through.
    bool connected;
    // Set by listen and by each successful accept, cleared when the poll reports a waiting
    // connection, so one report is made per accept.
    bool acceptArmed;
    // Heap block owned by the slot, null for sockets of the other families. It must be freed
    // before ReleaseSlot blanks the pointer.
    SocketDirectCallbacks* direct;
    // Copy of the address given to connect, because the poll repeats the attempt after the
    // caller's record may have gone.
    K7qInetAddress peer;
};

struct SocketTable {
    uint8_t inUse[kSlots];
    SocketSlot slots[kSlots];
    uint32_t hint;
};

// What one poll wants to know about one socket. The entries live on the stack of SocketPoll.
struct WorkEntry {
    SocketSlot* slot;
    bool read, write;
    bool connecting;
};

SocketTable g_table;
// Slots in use, in the order their sockets were created or accepted: the poll's order.
SocketSlot* g_active[kSlots];
int32_t g_activeCount = 0;
// The poll's working list while it sends notifications; a released slot's entry goes null.
WorkEntry* g_work = nullptr;
int32_t g_workCount = 0;
bool g_enabled = false;
// Holds the answer of k7qSocketGetString; the next call overwrites it.
char g_text[64];
host::SocketActivityWatch g_watch;

// Reverse of SlotOf: the slot at index 3 has the descriptor K7Q_SOCKET_FIRST + 3.
k7qSocket DescriptorOf(const SocketSlot* slot) {
    return K7Q_SOCKET_FIRST + static_cast<k7qSocket>(slot - g_table.slots);
}

SocketSlot* SlotOf(k7qSocket socket) {
    uint32_t i = socket - K7Q_SOCKET_FIRST;
    // The bounds are tested before inUse is read, so a wild descriptor never indexes the table.
    if (socket < K7Q_SOCKET_FIRST || i >= static_cast<uint32_t>(kSlots) || !g_table.inUse[i]) {
        ErrorSetDetail("Invalid k7qSocket descriptor %#lx", static_cast<unsigned long>(socket));
        ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_PARAM, 2);
        return nullptr;
    }
    return &g_table.slots[i];
}

// Enabled and a socket in use; the failure is recorded.
SocketSlot* Checked(k7qSocket socket) {
    if (!g_enabled) {
        SocketDisabled();
        return nullptr;
    }
    return SlotOf(socket);
}

bool AllSlotsInUse() {
    for (uint8_t used : g_table.inUse)
        if (!used) return false;
    return true;
}

struct ConfigureOutcome {
    host::NetError error;
    int32_t code;
};
// Codes for a failed switch to non-blocking mode. They differ from SocketErrorFromOs, where
// kInvalid for example is a parameter error; any error not listed is reported as unsupported with
// its number.
constexpr ConfigureOutcome kConfigureOutcomes[] = {
    {host::NetError::kInvalid, K7Q_SOCKET_ERR_CONNREFUSED},
    {host::NetError::kInProgress, K7Q_SOCKET_ERR_INPROGRESS},
    {host::NetError::kNotSocket, K7Q_SOCKET_ERR_NOTSOCK},
    {host::NetError::kNetDown, K7Q_SOCKET_ERR_NETDOWN},
};

// 0, or 1 with the error recorded.
int SocketConfigure(host::SocketHandle os, int32_t type) {
    // Keep-alive probes find dead peers of long-lived connections; datagrams have none.
    if (ConfigGetK7qIntOr("SockKeepAlive", 1) != 0 && type != K7Q_SOCKET_DATAGRAM) {
        int on = 1;
        // The result is ignored, since a socket without the probes still works.
        host::SocketSetOption(os, host::NetOption::kKeepAlive, &on, sizeof(on));
    }
    // This one is essential: the calls and the poll run on the application's time, and a blocking
    // socket would hold it up.
    if (!host::SocketSetNonBlocking(os)) {
        host::NetError error = host::NetLastError();
        for (const ConfigureOutcome& row : kConfigureOutcomes) {
            if (row.error != error) continue;
            ErrorSetDetail("Socket initialisation failed.");
            ErrorSet(K7Q_DEVICE_SOCKET, row.code, 1);
            return 1;
        }
        ErrorSetDetail("Socket initialisation failed with error code %d.", host::NetLastErrorCode());
        ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_UNSUPPORTED, 1);
        return 1;
    }
    // -1 stands for no setting and leaves the OS default; 0 or 1 is passed on as given.
    int32_t noDelay = ConfigGetK7qIntOr("SockNoDelay", -1);
    if (noDelay != -1) host::SocketSetOption(os, host::NetOption::kNoDelay, &noDelay, sizeof(noDelay));
    return 0;
}

host::SocketHandle OpenOs(int32_t family, int32_t type) {
    host::SocketHandle os = host::SocketOpen(family == K7Q_SOCKET_FAMILY_IPV6, type == K7Q_SOCKET_DATAGRAM);
    if (os == host::kNoSocket) SocketOsError();
    return os;
}

// Closes the OS socket and takes the slot out of the active list, the working list and the table.
// The direct callbacks are not freed here; a caller that has them does so first.
void ReleaseSlot(SocketSlot* slot) {
    host::SocketCloseHandle(slot->os);
    slot->os = host::kNoSocket;
    int32_t at = 0;
    while (at < g_activeCount && g_active[at] != slot) ++at;
    if (at == g_activeCount) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
    } else {
        // Closing the gap by shifting keeps the poll's order: releasing b from a, b, c leaves a,
        // c.
        for (int32_t i = at + 1; i < g_activeCount; ++i) g_active[i - 1] = g_active[i];
        --g_activeCount;
    }
    // Outside the notification loop of SocketPoll the count is 0 and nothing is touched.
    for (int32_t i = 0; i < g_workCount; ++i)
        if (g_work[i].slot == slot) g_work[i].slot = nullptr;
    g_table.inUse[slot - g_table.slots] = 0;
    *slot = SocketSlot{};
    // Blanking sets the handle to zero, which need not be the value that means no socket.
    slot->os = host::kNoSocket;
}

// The slot that now holds os, or null (os closed, error recorded).
SocketSlot* TakeSlot(host::SocketHandle os, int32_t type) {
    // Each search starts one slot further on, wrapping at 32 (a hint of 33 starts at slot 1),
    // which spreads the use of descriptors instead of handing out the lowest free one again.
    int32_t start = static_cast<int32_t>(g_table.hint % kSlots);
    ++g_table.hint;
    for (int32_t n = 0; n < kSlots; ++n) {
        int32_t i = (start + n) % kSlots;
        if (g_table.inUse[i]) continue;
        SocketSlot* slot = &g_table.slots[i];
        g_table.inUse[i] = 1;
        *slot = SocketSlot{};
        slot->os = os;
        // Listed before it is configured, because ReleaseSlot on the failure path expects to find
        // the slot and would otherwise record a parameter error over the real one.
        g_active[g_activeCount++] = slot;
        if (SocketConfigure(os, type) != 0) {
            ReleaseSlot(slot);
            return nullptr;
        }
        return slot;
    }
    // This function owns the handle from the call on, so it closes it here too and its callers
    // need not.
    host::SocketCloseHandle(os);
    SocketError(K7Q_SOCKET_ERR_TOO_MANY);
    return nullptr;
}

int32_t FamilyOfKind(const K7qInetAddress& address) {
    if (address.kind == K7Q_INET_NAME || address.nameFlag) return K7Q_SOCKET_FAMILY_LOCAL;
    return (address.kind & 2) ? K7Q_SOCKET_FAMILY_IPV6 : K7Q_SOCKET_FAMILY_IPV4;
}

// An address of the other IP family gets a fresh OS socket of that family; the slot keeps
// its family field. When it cannot be opened the slot is left without one.
void MatchFamily(SocketSlot* slot, const K7qInetAddress& address) {
    bool toIpv6 = slot->family == K7Q_SOCKET_FAMILY_IPV4 && address.kind == K7Q_INET_IPV6;
    bool toIpv4 = slot->family == K7Q_SOCKET_FAMILY_IPV6 && address.kind == K7Q_INET_IPV4;
    if (!toIpv6 && !toIpv4) return;
    host::SocketCloseHandle(slot->os);
    slot->os = OpenOs(FamilyOfKind(address), slot->type);
    // The replacement starts with OS defaults, so non-blocking mode and the configured options
    // must be applied again.
    if (slot->os != host::kNoSocket && SocketConfigure(slot->os, slot->type) != 0) {
        host::SocketCloseHandle(slot->os);
        slot->os = host::kNoSocket;
    }
}

// The callback receives the descriptor, the notification's data and the user pointer, in that
// order.
uint64_t CallDirect(const CallbackPair& pair, k7qSocket socket, void* data) {
    uintptr_t args[3] = {socket, reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(pair.userData)};
    return AppCallbackCall(reinterpret_cast<const void*>(pair.function), 3, args);
}

// Readable, writable and connection-waiting notifications. Direct callbacks fire once and
// are then cleared, like the one-shot registrations of other sockets.
void Notify(SocketSlot* slot, int32_t id) {
    k7qSocket socket = DescriptorOf(slot);
    if (slot->direct && slot->direct->pairs[id].function) {
        // Copied and cleared before the call: the callback may set itself up again, which a later
        // clearing would undo, or close the socket, which frees the block the pair sits in.
        CallbackPair pair = slot->direct->pairs[id];
        slot->direct->pairs[id] = CallbackPair{};
        CallDirect(pair, socket, nullptr);
        return;
    }
    CallbackEnqueueData(K7Q_DEVICE_SOCKET, id, nullptr, 0, socket, true, nullptr, nullptr);
}

// Result 0 means connected and 1 failed. A direct callback gets a pointer to this local value,
// valid only during its call; the queue is given the value with its size.
void NotifyConnect(SocketSlot* slot, uint32_t result) {
    k7qSocket socket = DescriptorOf(slot);
    if (slot->direct && slot->direct->pairs[K7Q_SOCKET_NOTIFY_CONNECT].function) {
        CallbackPair pair = slot->direct->pairs[K7Q_SOCKET_NOTIFY_CONNECT];
        slot->direct->pairs[K7Q_SOCKET_NOTIFY_CONNECT] = CallbackPair{};
        CallDirect(pair, socket, &result);
        return;
    }
    CallbackEnqueueData(K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_CONNECT, &result, sizeof(result), socket, true, nullptr,
                        nullptr);
}

enum class ConnectOutcome { kConnected, kPending, kFailed };

// Makes the first attempt for k7qSocketConnect and, with callMode false, the repeats of the poll.
// A non-blocking connect is followed by asking again: the first try is usually in progress, and a
// later one answers that the socket is connected, which counts as success. Errors are recorded
// only in call mode, so repeats do not disturb the error the application reads.
ConnectOutcome SocketConnectAttempt(SocketSlot* slot, bool callMode) {
    // Only on the first attempt: on a repeat this could close the very OS socket whose connect is
    // under way.
    if (callMode) MatchFamily(slot, slot->peer);
    ConnectOutcome outcome = ConnectOutcome::kConnected;
    if (!host::SocketConnectTo(slot->os, InetAddressToOs(slot->peer))) {
        host::NetError error = host::NetLastError();
        switch (error) {
            case host::NetError::kIsConnected: break;
            // Would-block on a connect means that it has begun, so the caller reads it as in
            // progress.
            case host::NetError::kWouldBlock: error = host::NetError::kInProgress; [[fallthrough]];
            case host::NetError::kInProgress:
            case host::NetError::kAlready: outcome = ConnectOutcome::kPending; break;
            // Taken as a connect that is already running, so it is reported as such and not as a
            // bad parameter.
            case host::NetError::kInvalid:
                error = host::NetError::kAlready;
                outcome = ConnectOutcome::kPending;
                break;
            default: outcome = ConnectOutcome::kFailed; break;
        }
        if (callMode) {
            ErrorSetDetail(nullptr);
            ErrorSet(K7Q_DEVICE_SOCKET, SocketErrorFromOs(error), 1);
        }
    }
    if (outcome == ConnectOutcome::kFailed) NotifyConnect(slot, 1);
    if (outcome == ConnectOutcome::kConnected) {
        // Set before the notification, since a direct callback may close the socket and the slot
        // must not be written after that.
        slot->connected = true;
        NotifyConnect(slot, 0);
    }
    return outcome;
}

// True when someone waits for this notification, by either of the two ways a callback can be kept.
bool Wanted(const SocketSlot* slot, int32_t id) {
    if (slot->direct && slot->direct->pairs[id].function) return true;
    return CallbackIsRegistered(K7Q_DEVICE_SOCKET, id, DescriptorOf(slot), nullptr);
}

// Removes the calling thread's registrations of one notification of a socket, whatever
// their functions; false when there was none.
bool UnregisterAll(int32_t id, uintptr_t instance) {
    // Room for 32 registrations; the loop below stops there even if more are counted.
    CallbackRegistration found[kSlots];
    int32_t n = CallbackCollect(K7Q_DEVICE_SOCKET, id, instance, nullptr, AppThreadCurrent(), found, kSlots);
    bool removed = false;
    for (int32_t i = 0; i < n && i < kSlots; ++i) {
        if (found[i].instance != instance) continue;
        removed |= CallbackUnregister(K7Q_DEVICE_SOCKET, kNotifications, id, found[i].function, instance) == 0;
    }
    return removed;
}

// A callback for one notification of a socket, or with null none.
int SocketCallbackRegisterFor(k7qSocket socket, int32_t id, k7qSocketCallback callback, void* userData) {
    if (callback)
        return CallbackRegister(reinterpret_cast<const void*>(callback), K7Q_DEVICE_SOCKET, id, kNotifications,
                                userData, true, socket, false, AppThreadCurrent());
    InternalCallBegin();
    bool removed = UnregisterAll(id, socket);
    InternalCallEnd();
    // Removing a callback that was there is a success; with nothing to remove the call below fails
    // with not-found.
    if (removed) return 0;
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_NOT_FOUND, 0);
    return 1;
}

// Given to the activity watch at device start. It only ends the wait; the sockets themselves are
// looked at by the next SocketPoll.
void WakeApplication() { ThreadWakeScan(-1); }

}  // namespace

bool SocketDeviceEnabled() { return g_enabled; }

// Leaves os untouched when the descriptor is bad; SlotOf has then recorded the error.
bool SocketOsOf(k7qSocket socket, host::SocketHandle* os) {
    SocketSlot* slot = SlotOf(socket);
    if (slot) *os = slot->os;
    return slot != nullptr;
}

void SocketError(int32_t code) {
    // Drops any detail text first, so that this error does not carry the words of another.
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SOCKET, code, 1);
}

void SocketDisabled() { SocketError(K7Q_SOCKET_ERR_UNAVAIL); }

int32_t SocketErrorFromOs(host::NetError error) {
    using E = host::NetError;
    struct Row {
        E os;
        int32_t code;
    };
    // Several OS errors share one code: an unreachable net, an unreachable host and a net that is
    // down all read as NETDOWN.
    static constexpr Row kRows[] = {
        {E::kPermission, K7Q_SOCKET_ERR_NOTPERM},         {E::kInvalid, K7Q_SOCKET_ERR_PARAM},
        {E::kBadHandle, K7Q_SOCKET_ERR_PARAM},            {E::kAddressNotAvailable, K7Q_SOCKET_ERR_PARAM},
        {E::kBrokenPipe, K7Q_SOCKET_ERR_SHUTDOWN},        {E::kAccess, K7Q_SOCKET_ERR_UNAVAIL},
        {E::kWouldBlock, K7Q_SOCKET_ERR_WOULDBLOCK},      {E::kInProgress, K7Q_SOCKET_ERR_INPROGRESS},
        {E::kAlready, K7Q_SOCKET_ERR_ALREADY},            {E::kNotSocket, K7Q_SOCKET_ERR_NOTSOCK},
        {E::kFamilyUnsupported, K7Q_SOCKET_ERR_UNSUPPORTED}, {E::kAddressInUse, K7Q_SOCKET_ERR_ADDRINUSE},
        {E::kNetUnreachable, K7Q_SOCKET_ERR_NETDOWN},     {E::kHostUnreachable, K7Q_SOCKET_ERR_NETDOWN},
        {E::kNetDown, K7Q_SOCKET_ERR_NETDOWN},            {E::kConnAborted, K7Q_SOCKET_ERR_CONNRESET},
        {E::kConnReset, K7Q_SOCKET_ERR_CONNRESET},        {E::kIsConnected, K7Q_SOCKET_ERR_ISCONN},
        {E::kNotConnected, K7Q_SOCKET_ERR_NOTCONN},       {E::kTimedOut, K7Q_SOCKET_ERR_TIMEDOUT},
        {E::kConnRefused, K7Q_SOCKET_ERR_CONNREFUSED},    {E::kMessageSize, K7Q_SOCKET_ERR_MSGSIZE},
        {E::kNoResources, K7Q_SOCKET_ERR_TOO_MANY},       {E::kProtocolUnsupported, K7Q_SOCKET_ERR_UNSUPPORTED},
        // The call was cut short before it did anything: the caller tries again.
        {E::kInterrupted, K7Q_SOCKET_ERR_WOULDBLOCK},
    };
    if (error == E::kNone) return K7Q_SOCKET_ERR_NONE;
    for (const Row& row : kRows)
        if (row.os == error) return row.code;
    // A failure never reads as no error.
    return K7Q_SOCKET_ERR_UNAVAIL;
}

void SocketOsError(int32_t priority) {
    // Read before anything else is called, because a further OS call could replace it.
    host::NetError error = host::NetLastError();
    // A negative priority leaves the choice to this line. Would-block gets 0, since on a
    // non-blocking socket it is an everyday answer.
    if (priority < 0) priority = error == host::NetError::kWouldBlock ? 0 : 1;
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_SOCKET, SocketErrorFromOs(error), priority);
}

host::NetAddress InetAddressToOs(const K7qInetAddress& address) {
    host::NetAddress os{};
    // Ports and address bytes stay in network order on both sides, so they are copied without a
    // swap.
    os.port = address.port;
    if (address.kind & 2) {
        os.family = 6;
        std::memcpy(os.bytes, address.ipv6, 16);
        return os;
    }
    os.family = 4;
    std::memcpy(os.bytes, &address.ipv4, 4);
    // An IPv4 address without a port takes it from the environment when the variable is set. The
    // decimal text must be swapped into network order: 8080 is 0x1F90 and is stored as 0x901F.
    if (os.port == 0) {
        if (const char* port = std::getenv("AP_CLIENT_PORT")) {
            auto value = static_cast<uint16_t>(std::atoi(port));
            os.port = static_cast<uint16_t>(value << 8 | value >> 8);
        }
    }
    return os;
}

// A null address is allowed, for callers that do not want to know the peer. An unknown family
// leaves the record blank.
void InetAddressFromOs(const host::NetAddress& os, K7qInetAddress* address) {
    if (!address) return;
    *address = K7qInetAddress{};
    if (os.family == 4) {
        address->kind = K7Q_INET_IPV4;
        std::memcpy(&address->ipv4, os.bytes, 4);
        address->port = os.port;
    } else if (os.family == 6) {
        address->kind = K7Q_INET_IPV6;
        std::memcpy(address->ipv6, os.bytes, 16);
        address->port = os.port;
    }
}

int SocketDeviceStart() {
    StaticsZeroOnce(kStaticsSocket, &g_table, sizeof(g_table));
    g_activeCount = 0;
    // Without the watch a waiting yield would only see sockets when its time runs out.
    if (!g_watch.Start(&WakeApplication)) {
        ErrorSetDetail("Socket initialisation failed.");
        ErrorSet(K7Q_DEVICE_SOCKET, K7Q_SOCKET_ERR_UNAVAIL, 1);
        return 1;
    }
    g_enabled = true;
    return 0;
}

void SocketDeviceStop() {
    // The watch goes first, so that it no longer looks at handles while they are being closed.
    g_watch.Stop();
    for (int32_t i = 0; i < kSlots; ++i) {
        if (!g_table.inUse[i]) continue;
        OsFree(g_table.slots[i].direct);
        ReleaseSlot(&g_table.slots[i]);
    }
    g_activeCount = 0;
    g_enabled = false;
    // Handed back last, because ReleaseSlot above still works on the table.
    StaticsRelease(kStaticsSocket, &g_table, sizeof(g_table));
}

k7qSocket k7qSocketCreate(int32_t type, int32_t family) {
    if (!g_enabled) {
        SocketDisabled();
        return 0;
    }
    // Remembered before the family is replaced: a direct socket is an ordinary IPv4 one that
    // differs only in how its callbacks are kept.
    bool direct = family == K7Q_SOCKET_FAMILY_DIRECT;
    if (family == K7Q_SOCKET_FAMILY_DEFAULT || direct) family = K7Q_SOCKET_FAMILY_IPV4;
    if (family != K7Q_SOCKET_FAMILY_LOCAL && family != K7Q_SOCKET_FAMILY_IPV4 && family != K7Q_SOCKET_FAMILY_IPV6) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 0;
    }
    if (type != K7Q_SOCKET_STREAM && type != K7Q_SOCKET_DATAGRAM && type != K7Q_SOCKET_STREAM_TCP) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 0;
    }
    // Asked before the OS socket is opened, so that a full table costs no OS call.
    if (AllSlotsInUse()) {
        SocketError(K7Q_SOCKET_ERR_TOO_MANY);
        return 0;
    }
    // A known family, so the error is unsupported and not a bad parameter.
    if (family == K7Q_SOCKET_FAMILY_LOCAL) {
        SocketError(K7Q_SOCKET_ERR_UNSUPPORTED);
        return 0;
    }
    host::SocketHandle os = OpenOs(family, type);
    if (os == host::kNoSocket) return 0;
    SocketSlot* slot = TakeSlot(os, type);
    if (!slot) return 0;
    // Filled in only now because TakeSlot blanks the slot; that is also why it is given the type
    // as an argument.
    slot->type = type;
    slot->family = family;
    if (direct) {
        slot->direct = static_cast<SocketDirectCallbacks*>(OsMallocChecked(sizeof(SocketDirectCallbacks), false));
        if (!slot->direct) {
            // Direct is null here, so releasing the slot leaves nothing behind.
            ReleaseSlot(slot);
            SocketError(K7Q_SOCKET_ERR_UNAVAIL);
            return 0;
        }
        *slot->direct = SocketDirectCallbacks{};
    }
    return DescriptorOf(slot);
}

int k7qSocketClose(k7qSocket socket) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    InternalCallBegin();
    // Registrations are tied to the descriptor, and the next socket in this slot gets the same
    // one. Left in place, they would pass to that socket.
    CallbackUnregister(K7Q_DEVICE_SOCKET, kNotifications, -1, nullptr, socket);
    InternalCallEnd();
    OsFree(slot->direct);
    ReleaseSlot(slot);
    return 0;
}

// Returns 0 only when connected at once. A pending connect returns 1 as well, and the recorded
// error, such as INPROGRESS, tells it from a failure.
int k7qSocketConnect(k7qSocket socket, const K7qInetAddress* address, k7qSocketCallback callback, void* userData) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    if (callback) {
        if (slot->direct) {
            // Stored before the attempt, which may finish at once and run the callback before this
            // call returns.
            slot->direct->pairs[K7Q_SOCKET_NOTIFY_CONNECT] = {callback, userData};
        } else {
            const void* fn = reinterpret_cast<const void*>(callback);
            // A repeated connect with the same callback replaces its registration instead of
            // adding a second one.
            if (CallbackIsRegistered(K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_CONNECT, socket, nullptr))
                CallbackUnregister(K7Q_DEVICE_SOCKET, kNotifications, K7Q_SOCKET_NOTIFY_CONNECT, fn, socket);
            CallbackRegister(fn, K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_CONNECT, kNotifications, userData, true, socket,
                             false, AppThreadCurrent());
        }
    }
    if (!address) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    slot->peer = *address;
    // The copy must not point into the caller's chain, which may be freed while the poll still
    // uses the peer.
    slot->peer.next = nullptr;
    return SocketConnectAttempt(slot, true) == ConnectOutcome::kConnected ? 0 : 1;
}

int k7qSocketBind(k7qSocket socket, const K7qInetAddress* address, uint8_t reuseAddress) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    K7qInetAddress local{};
    if (address) {
        local = *address;
    } else {
        // Without an address the socket is bound to the unspecified address of its own family.
        local.kind = slot->family == K7Q_SOCKET_FAMILY_IPV6 ? K7Q_INET_IPV6 : K7Q_INET_IPV4;
    }
    // The flag also stands for an earlier bind, so binding twice is refused.
    if (slot->connected) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    // Must come before the option and the bind, since it may replace the OS socket and both have
    // to act on the new one.
    MatchFamily(slot, local);
    if (local.kind == K7Q_INET_ANY)
        local.kind = slot->family == K7Q_SOCKET_FAMILY_IPV6 ? K7Q_INET_IPV6 : K7Q_INET_IPV4;
    // Address reuse has to be set before the bind to have an effect on it.
    if (reuseAddress) {
        int on = 1;
        if (!host::SocketSetOption(slot->os, host::NetOption::kReuseAddress, &on, sizeof(on))) {
            SocketOsError();
            return 1;
        }
    }
    if (!host::SocketBindTo(slot->os, InetAddressToOs(local))) {
        SocketOsError();
        return 1;
    }
    slot->connected = true;
    return 0;
}

int k7qSocketListen(k7qSocket socket, int32_t backlog) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    if (!host::SocketListenOn(slot->os, static_cast<uint16_t>(backlog))) {
        SocketOsError();
        return 1;
    }
    // From now on the poll checks this socket for waiting connections, even with no callback
    // registered.
    slot->acceptArmed = true;
    return 0;
}

k7qSocket k7qSocketAccept(k7qSocket socket, K7qInetAddress* address, k7qSocketCallback callback, void* userData) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 0;
    // Tested first, so that no connection is taken from the OS only to be closed for want of a
    // slot.
    if (AllSlotsInUse()) {
        SocketError(K7Q_SOCKET_ERR_TOO_MANY);
        return 0;
    }
    const void* fn = reinterpret_cast<const void*>(callback);
    if (callback) {
        InternalCallBegin();
        // An earlier wait with this callback is withdrawn; it is registered again below only if
        // nothing can be accepted now.
        CallbackUnregister(K7Q_DEVICE_SOCKET, kNotifications, K7Q_SOCKET_NOTIFY_ACCEPT, fn, socket);
        InternalCallEnd();
    }
    host::NetAddress peer{};
    host::SocketHandle os = host::SocketAcceptFrom(slot->os, &peer);
    if (os != host::kNoSocket) {
        InetAddressFromOs(peer, address);
        // Armed again so that the poll reports the next waiting connection.
        slot->acceptArmed = true;
        SocketSlot* accepted = TakeSlot(os, K7Q_SOCKET_STREAM);
        return accepted ? DescriptorOf(accepted) : 0;
    }
    // Priority 0 because finding nobody waiting is normal. The result is 0 then as for a real
    // failure, and only the error code tells them apart.
    SocketOsError(0);
    if (callback) {
        if (slot->direct)
            slot->direct->pairs[K7Q_SOCKET_NOTIFY_ACCEPT] = {callback, userData};
        else
            CallbackRegister(fn, K7Q_DEVICE_SOCKET, K7Q_SOCKET_NOTIFY_ACCEPT, kNotifications, userData, true, socket,
                             false, AppThreadCurrent());
    }
    return 0;
}

namespace {

// A length below zero, or bytes without a buffer, is refused before the OS sees it.
bool BufferValid(const void* buffer, int32_t length) {
    if (length >= 0 && (buffer || length == 0)) return true;
    SocketError(K7Q_SOCKET_ERR_PARAM);
    return false;
}

}  // namespace

// The count returned can be less than length, since a non-blocking send may take only part; the
// caller sends the rest. The last argument is not used.
int32_t k7qSocketSend(k7qSocket socket, const void* data, int32_t length, int32_t) {
    SocketSlot* slot = Checked(socket);
    if (!slot || !BufferValid(data, length)) return -1;
    long n = host::SocketSendBytes(slot->os, data, static_cast<size_t>(length));
    if (n < 0) SocketOsError();
    return static_cast<int32_t>(n);
}

// With nothing waiting the result is -1 and the error is WOULDBLOCK, which means try later.
int32_t k7qSocketRecv(k7qSocket socket, void* buffer, int32_t size, int32_t) {
    SocketSlot* slot = Checked(socket);
    if (!slot || !BufferValid(buffer, size)) return -1;
    long n = host::SocketReceiveBytes(slot->os, buffer, static_cast<size_t>(size));
    if (n < 0) SocketOsError();
    return static_cast<int32_t>(n);
}

int32_t k7qSocketSendTo(k7qSocket socket, const void* data, int32_t length, int32_t, const K7qInetAddress* address) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return -1;
    if (slot->type != K7Q_SOCKET_DATAGRAM) {
        SocketError(K7Q_SOCKET_ERR_UNSUPPORTED);
        return -1;
    }
    if (!address || !BufferValid(data, length)) {
        // BufferValid records its own error, so only the missing address is recorded here.
        if (!address) SocketError(K7Q_SOCKET_ERR_PARAM);
        return -1;
    }
    MatchFamily(slot, *address);
    long n = host::SocketSendBytesTo(slot->os, data, static_cast<size_t>(length), InetAddressToOs(*address));
    if (n < 0) SocketOsError();
    // The OS gives an unbound datagram socket its local port at the first send, so receiving makes
    // sense from here on.
    slot->connected = true;
    return static_cast<int32_t>(n);
}

int32_t k7qSocketRecvFrom(k7qSocket socket, void* buffer, int32_t size, int32_t, K7qInetAddress* address) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return -1;
    if (slot->type != K7Q_SOCKET_DATAGRAM) {
        SocketError(K7Q_SOCKET_ERR_UNSUPPORTED);
        return -1;
    }
    // A socket neither bound, connected nor used for sending has no local port at which anything
    // could arrive.
    if (!slot->connected) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return -1;
    }
    if (!BufferValid(buffer, size)) return -1;
    host::NetAddress from{};
    long n = host::SocketReceiveBytesFrom(slot->os, buffer, static_cast<size_t>(size), &from);
    if (n < 0) {
        SocketOsError();
        return -1;
    }
    InetAddressFromOs(from, address);
    return static_cast<int32_t>(n);
}

namespace {

// Sets the callback for one notification. On a direct socket a null callback simply clears the
// entry; on others it removes the registrations and fails if there were none.
int Watch(k7qSocket socket, int32_t id, k7qSocketCallback callback, void* userData) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    if (slot->direct) {
        slot->direct->pairs[id] = {callback, userData};
        return 0;
    }
    return SocketCallbackRegisterFor(socket, id, callback, userData);
}

// Serves both name calls; peer selects the far end, otherwise the local address is read.
int Name(k7qSocket socket, K7qInetAddress* address, bool peer) {
    SocketSlot* slot = Checked(socket);
    if (!slot) return 1;
    if (!address) {
        SocketError(K7Q_SOCKET_ERR_PARAM);
        return 1;
    }
    host::NetAddress os{};
    if (!(peer ? host::SocketPeerAddress(slot->os, &os) : host::SocketLocalAddress(slot->os, &os))) {
        SocketOsError();
        return 1;
    }
    InetAddressFromOs(os, address);
    return 0;
}

}  // namespace

int k7qSocketReadable(k7qSocket socket, k7qSocketCallback callback, void* userData) {
    return Watch(socket, K7Q_SOCKET_NOTIFY_READABLE, callback, userData);
}

int k7qSocketWritable(k7qSocket socket, k7qSocketCallback callback, void* userData) {
    return Watch(socket, K7Q_SOCKET_NOTIFY_WRITABLE, callback, userData);
}

int k7qSocketGetPeerName(k7qSocket socket, K7qInetAddress* address) { return Name(socket, address, true); }
int k7qSocketGetLocalName(k7qSocket socket, K7qInetAddress* address) { return Name(socket, address, false); }

int32_t k7qSocketGetInt(int32_t property) {
    if (!g_enabled) {
        SocketDisabled();
        return -1;
    }
    switch (property) {
        case K7Q_SOCKET_PROP_SLOT_COUNT: return kSlots;
        case K7Q_SOCKET_PROP_RESERVED_1: case K7Q_SOCKET_PROP_RESERVED_2: case K7Q_SOCKET_PROP_RESERVED_6: return 1;
        default: SocketError(K7Q_SOCKET_ERR_PARAM); return -1;
    }
}

const char* k7qSocketGetString(int32_t property) {
    // Cleared first, so that a failure gives an empty text and not the previous answer.
    g_text[0] = '\0';
    if (!g_enabled) {
        SocketDisabled();
        return g_text;
    }
    bool ok = true;
    switch (property) {
        case K7Q_SOCKET_TEXT_HOST_NAME: ok = host::HostNameGet(g_text, sizeof(g_text)); break;
        case K7Q_SOCKET_TEXT_DOMAIN: {
            char host[64];
            std::vector<host::NetAddress> first;
            char name[1025];
            // Finds the domain by resolving the machine's own name to one IPv4 address and looking
            // that address up in reverse.
            ok = host::HostNameGet(host, sizeof(host)) &&
                 host::ResolveHostName(host, host::LookupFamily::kIpv4, false, 1, &first) && !first.empty();
            // An address whose first byte is 0 skips the reverse lookup and leaves the text empty
            // without an error.
            if (ok && first[0].bytes[0] != 0) {
                ok = host::ReverseLookup(first[0], name, sizeof(name));
                // Everything after the first dot is kept: pc.example.org gives example.org, and a
                // name without a dot is kept whole.
                const char* dot = ok ? std::strchr(name, '.') : nullptr;
                if (ok) LibStrLCopy(g_text, dot ? dot + 1 : name, sizeof(g_text));
            }
            break;
        }
        case K7Q_SOCKET_TEXT_RESERVED_5: break;
        default: ok = false; break;
    }
    if (!ok) {
        g_text[0] = '\0';
        SocketError(K7Q_SOCKET_ERR_PARAM);
    }
    return g_text;
}

int32_t k7qSocketGetError() { return ErrorTake(K7Q_DEVICE_SOCKET); }
const char* k7qSocketGetErrorString() { return ErrorGetText(K7Q_DEVICE_SOCKET); }

// Runs in three steps: gather what each socket waits for and retry connects, ask the OS once about
// all of them and notify, then arm the watch with those still idle. Callbacks can run in the first
// two steps, so a slot is checked again after each point where one may have closed it.
void SocketPoll() {
    if (!g_enabled) {
        SocketDisabled();
        return;
    }
    // Callbacks may close and create sockets: walk a copy and skip what has gone.
    SocketSlot* order[kSlots];
    int32_t count = g_activeCount;
    std::memcpy(order, g_active, sizeof(SocketSlot*) * static_cast<size_t>(count));
    WorkEntry work[kSlots];
    int32_t workCount = 0;
    // 32 entries are enough, because a socket enters the watch either from the gathering loop or
    // from the working list, not from both.
    host::WatchEntry watch[kSlots];
    int32_t watchCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        SocketSlot* slot = order[i];
        // The connect callback of an earlier socket may have closed this one.
        if (!g_table.inUse[slot - g_table.slots]) continue;
        bool connecting = false;
        // Only a socket whose connect callback still waits is tried again; the notification uses
        // that callback up and so ends the repeats.
        if (Wanted(slot, K7Q_SOCKET_NOTIFY_CONNECT))
            connecting = SocketConnectAttempt(slot, false) == ConnectOutcome::kPending;
        // The attempt just made may have run a direct callback that closed this very socket.
        if (!g_table.inUse[slot - g_table.slots]) continue;
        bool read = slot->acceptArmed || Wanted(slot, K7Q_SOCKET_NOTIFY_READABLE);
        bool write = Wanted(slot, K7Q_SOCKET_NOTIFY_WRITABLE);
        // A socket that is merely connecting skips the readiness check and is watched for writing,
        // which is how the OS shows that a connect has finished.
        if (read || write) work[workCount++] = {slot, read, write, connecting};
        else if (connecting) watch[watchCount++] = {slot->os, false, true};
    }
    host::ReadinessEntry ready[kSlots];
    for (int32_t i = 0; i < workCount; ++i)
        ready[i] = {work[i].slot->os, work[i].read, work[i].write, false, false};
    // The OS is not asked about an empty list; 0 then means that nothing is ready.
    int found = workCount ? host::SocketReadinessCheck(ready, workCount) : 0;
    if (found < 0) SocketOsError();
    if (found > 0) {
        // Published while callbacks run, so that ReleaseSlot can strike out a socket that one of
        // them closes.
        g_work = work;
        g_workCount = workCount;
        for (int32_t i = 0; i < workCount; ++i) {
            if (!work[i].slot) continue;
            if (ready[i].writable) Notify(work[i].slot, K7Q_SOCKET_NOTIFY_WRITABLE);
            // The writable callback may have closed the socket, so the entry is looked at again.
            if (!work[i].slot || !ready[i].readable) continue;
            if (work[i].slot->acceptArmed) {
                // Cleared before the notification: the callback may accept, which arms the socket
                // again, and clearing afterwards would lose that.
                work[i].slot->acceptArmed = false;
                Notify(work[i].slot, K7Q_SOCKET_NOTIFY_ACCEPT);
            }
            // A listening socket gets the readable notification as well, after the one for the
            // connection and only if it is still open.
            if (work[i].slot) Notify(work[i].slot, K7Q_SOCKET_NOTIFY_READABLE);
        }
        // The list is on this function's stack, so the pointer must not outlive it.
        g_work = nullptr;
        g_workCount = 0;
    }
    // What stays idle is watched until the next poll.
    for (int32_t i = 0; i < workCount; ++i) {
        // Closed sockets are left out, and so are those just reported, whose activity may still be
        // there and would end the next wait at once. With found at 0 no notification ran and every
        // entry is kept.
        if (found != 0 && (!work[i].slot || ready[i].readable || ready[i].writable)) continue;
        watch[watchCount++] = {ready[i].socket, work[i].read, work[i].write || work[i].connecting};
    }
    // Done on each enabled poll, even with an empty list.
    g_watch.Arm(watch, watchCount);
}

}  // namespace k7q
