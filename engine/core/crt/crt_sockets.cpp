// BSD-style sockets of the C library layer over the platform's k7qSocket functions.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {

// One row of the descriptor table. Platform callbacks get a pointer to the row as user data, so
// rows live in a fixed array and never move.
struct SocketEntry {
    k7qSocket socket;  // 0: none (the descriptor-only family)
    int number;  // 0: free
    // Stays 0 until OnConnect runs, then 1 for success or 2 for an error result.
    int connectState;
    // The first two are cached answers for poll. A watched flag means that a platform callback is
    // registered and has not fired yet.
    bool readable, writable, writableWatched, readableWatched, nonBlocking;
    // Points at the local ready flag of a waiting poll, whose last pass sets it back to null.
    bool* readableWaiter;
    bool* writableWaiter;
    // Holds data only while peeked is true. Receive hands it out before it asks the platform for
    // more.
    uint8_t peekedByte;
    bool peeked;
    bool datagram;
};
SocketEntry g_sockets[kSocketDescriptorCount];

// Maps a descriptor to its row by subtracting the first number. A free row holds 0 and so fails
// the comparison, which makes a closed descriptor answer kEBADF.
SocketEntry* EntryOf(int fd) {
    int i = fd - kSocketDescriptorFirst;
    if (i < 0 || i >= kSocketDescriptorCount || g_sockets[i].number != fd) {
        Errno() = kEBADF;
        return nullptr;
    }
    return &g_sockets[i];
}

// Dropping the watched flag lets the next WatchReadable register again. The waiter ends a poll
// that is blocked on this row.
void OnReadable(k7qSocket, void*, void* user) {
    auto* e = static_cast<SocketEntry*>(user);
    e->readable = true;
    e->readableWatched = false;
    if (e->readableWaiter) *e->readableWaiter = true;
}

void OnWritable(k7qSocket, void*, void* user) {
    auto* e = static_cast<SocketEntry*>(user);
    e->writable = true;
    e->writableWatched = false;
    if (e->writableWaiter) *e->writableWaiter = true;
}

// Forgets the cached readiness and asks the platform for news. The flag is set before the call, so
// a callback that fires during registration still leaves it cleared.
void WatchReadable(SocketEntry* e) {
    e->readable = false;
    if (!e->readableWatched && e->socket) {
        e->readableWatched = true;
        api::k7qSocketReadable(e->socket, OnReadable, e);
    }
}

void WatchWritable(SocketEntry* e) {
    e->writable = false;
    if (!e->writableWatched && e->socket) {
        e->writableWatched = true;
        api::k7qSocketWritable(e->socket, OnWritable, e);
    }
}

// A nonzero result marks the connect as failed and wakes a poll waiting to write, since no
// writable callback is armed in that case. Success arms both watches, and readiness then arrives
// through OnReadable and OnWritable.
void OnConnect(k7qSocket, void* result, void* user) {
    auto* e = static_cast<SocketEntry*>(user);
    if (result && *static_cast<const uint32_t*>(result) != 0) {
        e->connectState = 2;
        if (e->writableWaiter) *e->writableWaiter = true;
        return;
    }
    e->connectState = 1;
    WatchReadable(e);
    WatchWritable(e);
}

}  // namespace

// Searches the table in order. A code that has no row gives 0.
int ErrnoFromSocketError(int32_t error) {
    static constexpr struct {
        int32_t socketError;
        int errnoValue;
    } kErrnos[] = {
        {K7Q_SOCKET_ERR_PARAM, kEINVAL},          {K7Q_SOCKET_ERR_ALREADY_REG, kEALREADY},
        {K7Q_SOCKET_ERR_ALREADY, kEALREADY},      {K7Q_SOCKET_ERR_UNAVAIL, kEACCES},
        {K7Q_SOCKET_ERR_WOULDBLOCK, kEAGAIN},     {K7Q_SOCKET_ERR_INPROGRESS, kEINPROGRESS},
        {K7Q_SOCKET_ERR_NOTSOCK, kENOTSOCK},      {K7Q_SOCKET_ERR_MSGSIZE, kEMSGSIZE},
        {K7Q_SOCKET_ERR_ADDRINUSE, kEADDRINUSE},  {K7Q_SOCKET_ERR_NETDOWN, kENETDOWN},
        {K7Q_SOCKET_ERR_CONNRESET, kECONNRESET},  {K7Q_SOCKET_ERR_ISCONN, kEISCONN},
        {K7Q_SOCKET_ERR_NOTCONN, kENOTCONN},      {K7Q_SOCKET_ERR_SHUTDOWN, kESHUTDOWN},
        {K7Q_SOCKET_ERR_TIMEDOUT, kETIMEDOUT},    {K7Q_SOCKET_ERR_CONNREFUSED, kECONNREFUSED},
    };
    for (const auto& row : kErrnos)
        if (row.socketError == error) return row.errnoValue;
    return 0;
}

// Clears the rows only. Platform handles are closed by SocketClose, not here.
void SocketsReset() {
    for (SocketEntry& e : g_sockets) e = SocketEntry{};
}

// Claims a row under lock 3 by writing its number, then creates the platform socket outside the
// lock. If rows 0 and 1 are taken, the result is kSocketDescriptorFirst + 2.
int socket(int family, int type, int) {
    if ((family != 2 && family != 10 && family != 16) || type < 1 || type > 3) return -1;
    CrtLock(3);
    SocketEntry* e = nullptr;
    for (int i = 0; i < kSocketDescriptorCount && !e; ++i) {
        if (!g_sockets[i].number) {
            e = &g_sockets[i];
            *e = SocketEntry{};
            e->number = kSocketDescriptorFirst + i;
        }
    }
    CrtUnlock(3);
    if (!e) return -1;
    // This family keeps a row without a platform socket: connect, Receive and Send answer
    // kENOTSOCK for it, while ioctl still works.
    if (family == 16) return e->number;
    // Type 1 is a stream. Types 2 and 3 both become datagram sockets.
    e->socket = api::k7qSocketCreate(type == 1 ? K7Q_SOCKET_STREAM : K7Q_SOCKET_DATAGRAM,
                                     family == 2 ? K7Q_SOCKET_FAMILY_IPV4 : K7Q_SOCKET_FAMILY_IPV6);
    if (!e->socket) {
        // Creation failed, so the claimed row goes back to the free ones.
        CrtLock(3);
        *e = SocketEntry{};
        CrtUnlock(3);
        return -1;
    }
    e->datagram = type != 1;
    // Starts in blocking mode. The flag steers only the wait loops of this layer and is not passed
    // to the platform.
    int blocking = 0;
    ioctl(e->number, 1, &blocking);
    return e->number;
}

// Translates the address, starts the connect and, in blocking mode, waits for OnConnect to store
// the outcome in the row.
int connect(int fd, const SockAddr* address, int) {
    SocketEntry* e = EntryOf(fd);
    if (!e) return -1;
    if (!address || (address->family != 2 && address->family != 10)) return -1;
    if (!e->socket) {
        Errno() = kENOTSOCK;
        return -1;
    }
    K7qInetAddress platform{};
    platform.kind = address->family == 2 ? K7Q_INET_IPV4 : K7Q_INET_IPV6;
    if (address->family == 2) platform.ipv4 = address->ipv4;
    else std::memcpy(platform.ipv6, address->ipv6, sizeof(platform.ipv6));
    platform.port = address->port;
    api::k7qSocketGetError();
    // The row travels as user data, which is how OnConnect finds it.
    if (api::k7qSocketConnect(e->socket, &platform, OnConnect, e) == 0) return 0;
    int32_t error = api::k7qSocketGetError();
    if (error == K7Q_SOCKET_ERR_INPROGRESS) {
        // A non-blocking caller leaves at once and learns the outcome from poll: bit 4 for
        // writable, bit 8 for a failed connect.
        if (e->nonBlocking) {
            Errno() = kEINPROGRESS;
            return -1;
        }
        e->connectState = 0;
        // OnConnect ends the wait by changing the state. On a quit request the state can still be
        // 0, and the call then takes the error path below.
        while (!api::k7qDeviceCheckQuitRequest()) {
            api::k7qDeviceYield(5);
            if (e->connectState != 0) break;
        }
        if (e->connectState == 1) return 0;
        error = api::k7qSocketGetError();
    }
    Errno() = ErrnoFromSocketError(error);
    return -1;
}

namespace {

// Shared body of recv and recvfrom; a null address selects the plain receive. The byte read ahead
// goes out first, then platform data, and a stream finally reads one byte ahead again.
long Receive(int fd, void* buffer, size_t length, int flags, K7qInetAddress* address) {
    SocketEntry* e = EntryOf(fd);
    if (!e) return -1;
    if (!e->socket) {
        Errno() = kENOTSOCK;
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    long delivered = 0;
    // With a peeked byte and length 10, one byte is copied and 9 are asked for. If the platform
    // then gives 4, the result is 5.
    if (e->peeked && length > 0) {
        *out++ = e->peekedByte;
        e->peeked = false;
        --length;
        delivered = 1;
    }
    long count = 0;
    if (length > 0) {
        // The platform count is a signed 32-bit number, so larger requests are cut to its maximum.
        int32_t ask = length > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(length);
        for (;;) {
            int32_t n = address ? api::k7qSocketRecvFrom(e->socket, out, ask, 0, address)
                                : api::k7qSocketRecv(e->socket, out, ask, 0);
            // Gives 1 if the peeked byte was just handed over, otherwise 0 for the end of the
            // data.
            if (n == 0) return delivered;
            if (n < 0) {
                WatchReadable(e);
                // The peeked byte is already in the caller's buffer, so the call must count it as
                // a success even though this read failed.
                if (delivered) return 1;
                int32_t error = api::k7qSocketGetError();
                if (error == K7Q_SOCKET_ERR_WOULDBLOCK) {
                    if (e->nonBlocking) {
                        Errno() = kEAGAIN;
                        return -1;
                    }
                    // Blocking mode gives time to the platform and then tries the same read again.
                    api::k7qDeviceYieldUntilEvent(100);
                    continue;
                }
                Errno() = ErrnoFromSocketError(error);
                return -1;
            }
            // A short read means nothing more is waiting now, so the watch is armed and the read
            // ahead is skipped.
            if (n < ask) {
                WatchReadable(e);
                return n + delivered;
            }
            count = n;
            break;
        }
    }
    (void)flags;
    // Reading one byte ahead tells poll whether more is waiting.
    if (!e->datagram && api::k7qSocketRecv(e->socket, &e->peekedByte, 1, 0) == 1) {
        // The byte is already here, so poll can answer readable without a callback.
        e->readable = e->peeked = true;
    } else {
        // Datagram sockets also come here, because taking one byte ahead would break up a message.
        WatchReadable(e);
    }
    return count + delivered;
}

// Shared body of send and sendto. A partial send is returned as it is, so the caller has to send
// the rest.
long Send(int fd, const void* buffer, size_t length, int flags, const K7qInetAddress* address) {
    SocketEntry* e = EntryOf(fd);
    if (!e) return -1;
    if (!e->socket) {
        Errno() = kENOTSOCK;
        return -1;
    }
    // Only this flag bit is passed on; the others have no effect.
    int platformFlags = (flags & 0x8000) ? 1 : 0;
    int32_t ask = length > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(length);
    for (;;) {
        api::k7qSocketGetError();
        int32_t n = address ? api::k7qSocketSendTo(e->socket, buffer, ask, platformFlags, address)
                            : api::k7qSocketSend(e->socket, buffer, ask, platformFlags);
        // A full send leaves the cached writable state alone. Anything less arms the watch, so
        // poll waits until there is room again.
        if (n == ask) return n;
        WatchWritable(e);
        if (n >= 0) return n;
        int32_t error = api::k7qSocketGetError();
        if (error == K7Q_SOCKET_ERR_WOULDBLOCK) {
            if (e->nonBlocking) {
                Errno() = kEAGAIN;
                return -1;
            }
            api::k7qDeviceYieldUntilEvent(0);
            continue;
        }
        Errno() = ErrnoFromSocketError(error);
        return -1;
    }
}

}  // namespace

long recv(int fd, void* buffer, size_t length, int flags) { return Receive(fd, buffer, length, flags, nullptr); }
long recvfrom(int fd, void* buffer, size_t length, int flags, K7qInetAddress* address) {
    return Receive(fd, buffer, length, flags, address);
}
long send(int fd, const void* buffer, size_t length, int flags) { return Send(fd, buffer, length, flags, nullptr); }
long sendto(int fd, const void* buffer, size_t length, int flags, const K7qInetAddress* address) {
    return Send(fd, buffer, length, flags, address);
}

// The row is freed even when the platform close fails, so the descriptor must not be used again
// after either result.
int SocketClose(int fd) {
    SocketEntry* e = EntryOf(fd);
    if (!e) return -1;
    int r = e->socket ? api::k7qSocketClose(e->socket) : 0;
    CrtLock(3);
    *e = SocketEntry{};
    CrtUnlock(3);
    if (r != 0) {
        Errno() = kEBADF;
        return -1;
    }
    return 0;
}

// Works in passes: clear the results, register waiters for rows that are not ready, wait for a
// callback to set the flag, then collect the answers.
int poll(PollRecord* records, unsigned count, int timeoutMs) {
    bool ready = false;
    for (unsigned i = 0; i < count; ++i) records[i].revents = 0;
    for (unsigned i = 0; i < count; ++i) {
        int fd = records[i].fd;
        // Other descriptors take no part in the wait. Descriptor 0 is answered in the last pass.
        if (fd < kSocketDescriptorFirst || fd >= kSocketDescriptorFirst + kSocketDescriptorCount) continue;
        SocketEntry* e = EntryOf(fd);
        if (!e) return -1;
        if (records[i].events & 1) {
            if (e->readable) ready = true;
            else e->readableWaiter = &ready;
        }
        if (records[i].events & 4) {
            // A refused connect never becomes writable: it answers as an error.
            if (e->writable || e->connectState == 2) ready = true;
            else e->writableWaiter = &ready;
        }
    }
    if (!ready) {
        if (timeoutMs == 0) {
            api::k7qDeviceYield(0);
        } else {
            // With a timeout of 250 at time 1000 the deadline is 1250. An unrelated event at 1100
            // leaves 150 to wait. A negative timeout ignores the deadline.
            int64_t deadline = api::k7qTimerGetMs() + timeoutMs;
            while (!ready) {
                if (timeoutMs < 0) {
                    api::k7qDeviceYieldUntilEvent(0);
                    continue;
                }
                int64_t left = deadline - api::k7qTimerGetMs();
                if (left <= 0) break;
                api::k7qDeviceYieldUntilEvent(static_cast<int32_t>(left));
            }
        }
    }
    int answered = 0;
    for (unsigned i = 0; i < count; ++i) {
        int fd = records[i].fd;
        if (fd >= kSocketDescriptorFirst && fd < kSocketDescriptorFirst + kSocketDescriptorCount) {
            // The first pass has already checked this descriptor, so the row is indexed directly.
            SocketEntry& e = g_sockets[fd - kSocketDescriptorFirst];
            e.readableWaiter = e.writableWaiter = nullptr;
            if ((records[i].events & 1) && e.readable) records[i].revents |= 1;
            if ((records[i].events & 4) && e.writable) records[i].revents |= 4;
            if ((records[i].events & 4) && e.connectState == 2) records[i].revents |= 8;
        }
        if (fd == 0 && (records[i].events & 1) && ConsoleInputWaiting()) records[i].revents |= 1;
        if (records[i].revents) ++answered;
    }
    api::k7qSocketGetError();
    return answered;
}

// Requests 1 and 2 act on a row. The three larger ones describe one fixed network interface and do
// not look at the descriptor.
int ioctl(int fd, unsigned long request, void* argument) {
    switch (request) {
        case 1: {
            SocketEntry* e = EntryOf(fd);
            if (!e) return -1;
            e->nonBlocking = *static_cast<int32_t*>(argument) != 0;
            return 0;
        }
        // Reports 1 or 0 from the cached flag, not a count of waiting bytes.
        case 2: {
            SocketEntry* e = EntryOf(fd);
            if (!e) return -1;
            *static_cast<int32_t*>(argument) = e->readable ? 1 : 0;
            return 0;
        }
        case 0x8912: {
            struct List {
                int32_t length;
                uint8_t* buffer;
            };
            auto* list = static_cast<List*>(argument);
            // The one record needs 32 bytes: a shorter buffer gets none.
            if (list->length < 32) {
                list->length = 0;
                return 0;
            }
            if (list->length > 32) list->length = 32;
            std::memset(list->buffer, 0, 32);
            std::memcpy(list->buffer, "en0", 3);
            // The record holds the name at offset 0 and a 16-byte address at offset 16. Only the
            // family is filled in.
            SockAddr address{};
            address.family = 2;
            std::memcpy(list->buffer + 16, &address, 16);
            return list->length;
        }
        case 0x8913: {
            uint16_t up = 1;
            std::memcpy(static_cast<uint8_t*>(argument) + 16, &up, 2);
            return 0;
        }
        case 0x891b: {
            uint32_t mask = 0;
            // The mask lands in the ipv4 field of the address at offset 16 of the record.
            inet_aton("255.255.255.0", &mask);
            std::memcpy(static_cast<uint8_t*>(argument) + 16 + offsetof(SockAddr, ipv4), &mask, 4);
            return 0;
        }
        default:
            return -1;
    }
}

// Name 4 reads the platform's current socket error rather than one kept per descriptor. Names 7
// and 8 answer a fixed 65536.
int getsockopt(int, int level, int name, void* value, int* length) {
    if (level == 1 && (name == 4 || name == 7 || name == 8)) {
        int32_t v = name == 4 ? ErrnoFromSocketError(api::k7qSocketGetError()) : 65536;
        std::memcpy(value, &v, 4);
        *length = 4;
        return 0;
    }
    Errno() = kEINVAL;
    return -1;
}

uint32_t htonl(uint32_t v) { return api::k7qInetHtonl(v); }
uint16_t htons(uint16_t v) { return api::k7qInetHtons(v); }
// Turns the platform's 0 for success into the 1 that callers of inet_aton expect.
int inet_aton(const char* text, uint32_t* address) { return api::k7qInetAton(address, text) == 0 ? 1 : 0; }
// All bits set marks text that could not be parsed.
uint32_t inet_addr(const char* text) {
    uint32_t a = 0;
    return api::k7qInetAton(&a, text) == 0 ? a : 0xffffffffu;
}

}  // namespace zu
