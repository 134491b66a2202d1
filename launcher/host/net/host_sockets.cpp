/*
 * Wraps the OS socket calls so that callers deal in NetAddress, NetOption and NetError instead of
 * system types. Addresses pass through ToOs on the way in and FromOs on the way out. A failing
 * system call goes through Failed, which keeps the error for the calling thread and yields the
 * caller's failure value. Read the error on the same thread and only after a failure, because a
 * success does not reset it.
 */
#include "launcher/host/net/host_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k7q::host {
namespace {

// Kept per thread, so a failure on one thread does not overwrite what another is about to read.
thread_local NetError t_error = NetError::kNone;
thread_local int t_code = 0;

struct ErrnoRow {
    int code;
    NetError error;
};
// Several codes share one error where callers need no distinction: EMFILE, ENOBUFS and ENOMEM are
// all kNoResources. The raw code remains available through NetLastErrorCode.
constexpr ErrnoRow kErrnoRows[] = {
    {EAGAIN, NetError::kWouldBlock},      {EINPROGRESS, NetError::kInProgress},
    {EALREADY, NetError::kAlready},       {ENOTSOCK, NetError::kNotSocket},
    {EBADF, NetError::kBadHandle},        {EINVAL, NetError::kInvalid},
    {EADDRNOTAVAIL, NetError::kAddressNotAvailable}, {EAFNOSUPPORT, NetError::kFamilyUnsupported},
    {EPFNOSUPPORT, NetError::kFamilyUnsupported},    {EADDRINUSE, NetError::kAddressInUse},
    {ENETUNREACH, NetError::kNetUnreachable},        {EHOSTUNREACH, NetError::kHostUnreachable},
    {ENETDOWN, NetError::kNetDown},       {ECONNABORTED, NetError::kConnAborted},
    {ECONNRESET, NetError::kConnReset},   {EISCONN, NetError::kIsConnected},
    {ENOTCONN, NetError::kNotConnected},  {ETIMEDOUT, NetError::kTimedOut},
    {ECONNREFUSED, NetError::kConnRefused}, {EPERM, NetError::kPermission},
    {EACCES, NetError::kAccess},          {EPIPE, NetError::kBrokenPipe},
    {EMSGSIZE, NetError::kMessageSize},   {ESHUTDOWN, NetError::kBrokenPipe},
    {ENETRESET, NetError::kConnReset},    {EHOSTDOWN, NetError::kHostUnreachable},
    {EFAULT, NetError::kInvalid},         {EDESTADDRREQ, NetError::kInvalid},
    {ENAMETOOLONG, NetError::kInvalid},   {EMFILE, NetError::kNoResources},
    {ENFILE, NetError::kNoResources},     {ENOBUFS, NetError::kNoResources},
    {ENOMEM, NetError::kNoResources},     {EPROTONOSUPPORT, NetError::kProtocolUnsupported},
    {EPROTOTYPE, NetError::kProtocolUnsupported}, {ESOCKTNOSUPPORT, NetError::kProtocolUnsupported},
    {EOPNOTSUPP, NetError::kProtocolUnsupported}, {ENOPROTOOPT, NetError::kProtocolUnsupported},
    {EINTR, NetError::kInterrupted},
};

// Records errno for the calling thread; answers the failure value the caller returns.
template <typename T>
T Failed(T value) {
    // errno is saved first, before another call can change it.
    t_code = errno;
    t_error = NetErrorFromErrno(t_code);
    return value;
}

// Answers the length that belongs to the family, which the OS calls expect beside the address. Any
// family other than 6 is written as IPv4.
socklen_t ToOs(const NetAddress& a, sockaddr_storage* out) {
    // Clears the fields that NetAddress does not supply here, such as the IPv6 flow label and
    // scope.
    std::memset(out, 0, sizeof(*out));
    if (a.family == 6) {
        auto* s = reinterpret_cast<sockaddr_in6*>(out);
        s->sin6_family = AF_INET6;
        // The port is copied as it is, so NetAddress holds it in network byte order.
        s->sin6_port = a.port;
        std::memcpy(&s->sin6_addr, a.bytes, 16);
        return sizeof(sockaddr_in6);
    }
    auto* s = reinterpret_cast<sockaddr_in*>(out);
    s->sin_family = AF_INET;
    s->sin_port = a.port;
    std::memcpy(&s->sin_addr, a.bytes, 4);
    return sizeof(sockaddr_in);
}

void FromOs(const sockaddr_storage& in, NetAddress* out) {
    // Callers that do not want the address may pass null.
    if (!out) return;
    *out = NetAddress{};
    // A family that is neither IPv6 nor IPv4 leaves the default address, which also covers calls
    // where the OS filled in nothing.
    if (in.ss_family == AF_INET6) {
        const auto& s = reinterpret_cast<const sockaddr_in6&>(in);
        out->family = 6;
        out->port = s.sin6_port;
        std::memcpy(out->bytes, &s.sin6_addr, 16);
    } else if (in.ss_family == AF_INET) {
        const auto& s = reinterpret_cast<const sockaddr_in&>(in);
        out->family = 4;
        out->port = s.sin_port;
        std::memcpy(out->bytes, &s.sin_addr, 4);
    }
}

bool OptionOf(NetOption option, int* level, int* name) {
    switch (option) {
        case NetOption::kNoDelay: *level = IPPROTO_TCP, *name = TCP_NODELAY; return true;
        case NetOption::kReuseAddress: *level = SOL_SOCKET, *name = SO_REUSEADDR; return true;
        case NetOption::kKeepAlive: *level = SOL_SOCKET, *name = SO_KEEPALIVE; return true;
        case NetOption::kBroadcast: *level = SOL_SOCKET, *name = SO_BROADCAST; return true;
        // Membership is set at the IPv4 level, so these two options apply to IPv4 groups.
        case NetOption::kAddMembership: *level = IPPROTO_IP, *name = IP_ADD_MEMBERSHIP; return true;
        case NetOption::kDropMembership: *level = IPPROTO_IP, *name = IP_DROP_MEMBERSHIP; return true;
    }
    // Reached for a value outside the list; level and name are then unchanged.
    return false;
}

}  // namespace

NetError NetErrorFromErrno(int code) {
    // On Linux the two codes are equal; where they differ, this folds them into the one row of the
    // table.
    if (code == EWOULDBLOCK) code = EAGAIN;
    for (const ErrnoRow& row : kErrnoRows)
        if (row.code == code) return row.error;
    // Codes without a row, 0 among them, end up here.
    return NetError::kOther;
}

NetError NetLastError() { return t_error; }
int NetLastErrorCode() { return t_code; }
void NetLastErrorClear() {
    t_error = NetError::kNone;
    t_code = 0;
}

SocketHandle SocketOpen(bool ipv6, bool datagram) {
    // Close-on-exec keeps the socket from leaking into programs the process starts.
    int s = ::socket(ipv6 ? AF_INET6 : AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                     datagram ? IPPROTO_UDP : IPPROTO_TCP);
    return s < 0 ? Failed(kNoSocket) : s;
}

void SocketCloseHandle(SocketHandle socket) {
    // A negative handle means no socket and is ignored, so the result of a failed open can be
    // passed in.
    if (socket >= 0) ::close(socket);
}

bool SocketSetNonBlocking(SocketHandle socket) {
    // The flags are read first because F_SETFL replaces the whole set; the others must survive.
    int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return Failed(false);
    return true;
}

bool SocketSetOption(SocketHandle socket, NetOption option, const void* value, uint32_t length) {
    int level = 0, name = 0;
    // No system call has failed here, so the thread's last error stays what it was.
    if (!OptionOf(option, &level, &name)) return false;
    // The value goes to the OS unconverted and must have the layout the option expects, an int for
    // kNoDelay for example.
    return ::setsockopt(socket, level, name, value, length) == 0 ? true : Failed(false);
}

bool SocketGetOption(SocketHandle socket, NetOption option, void* value, uint32_t* length) {
    int level = 0, name = 0;
    if (!OptionOf(option, &level, &name)) return false;
    // On entry *length is the room in value, on success the size written; a failure leaves it
    // unchanged.
    socklen_t n = *length;
    if (::getsockopt(socket, level, name, value, &n) != 0) return Failed(false);
    *length = n;
    return true;
}

bool SocketConnectTo(SocketHandle socket, const NetAddress& address) {
    sockaddr_storage os;
    socklen_t n = ToOs(address, &os);
    // On a non-blocking socket false with kInProgress is the normal start of a connection; the
    // socket turns writable when the attempt has ended.
    return ::connect(socket, reinterpret_cast<sockaddr*>(&os), n) == 0 ? true : Failed(false);
}

bool SocketBindTo(SocketHandle socket, const NetAddress& address) {
    sockaddr_storage os;
    socklen_t n = ToOs(address, &os);
    return ::bind(socket, reinterpret_cast<sockaddr*>(&os), n) == 0 ? true : Failed(false);
}

bool SocketListenOn(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog) == 0 ? true : Failed(false);
}

SocketHandle SocketAcceptFrom(SocketHandle socket, NetAddress* peer) {
    sockaddr_storage os{};
    socklen_t n = sizeof(os);
    // On Linux the new socket does not inherit non-blocking mode from the listener, so it needs
    // its own SocketSetNonBlocking.
    int s = ::accept4(socket, reinterpret_cast<sockaddr*>(&os), &n, SOCK_CLOEXEC);
    if (s < 0) return Failed(kNoSocket);
    FromOs(os, peer);
    return s;
}

long SocketSendBytes(SocketHandle socket, const void* data, size_t length) {
    // Without MSG_NOSIGNAL, sending to a closed connection raises SIGPIPE, which ends the process
    // by default; this way it is reported as kBrokenPipe. Fewer bytes than asked may be taken, so
    // the caller must continue from the answered count.
    ssize_t n = ::send(socket, data, length, MSG_NOSIGNAL);
    return n < 0 ? Failed(-1L) : static_cast<long>(n);
}

long SocketReceiveBytes(SocketHandle socket, void* buffer, size_t size) {
    // 0 is no error: on a stream it means the peer has finished sending, on a datagram socket an
    // empty datagram.
    ssize_t n = ::recv(socket, buffer, size, 0);
    return n < 0 ? Failed(-1L) : static_cast<long>(n);
}

long SocketSendBytesTo(SocketHandle socket, const void* data, size_t length, const NetAddress& to) {
    sockaddr_storage os;
    socklen_t n = ToOs(to, &os);
    ssize_t sent = ::sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&os), n);
    return sent < 0 ? Failed(-1L) : static_cast<long>(sent);
}

long SocketReceiveBytesFrom(SocketHandle socket, void* buffer, size_t size, NetAddress* from) {
    // Zeroed because a connected stream may supply no sender; FromOs then sees no known family and
    // gives the default address.
    sockaddr_storage os{};
    socklen_t n = sizeof(os);
    // A datagram larger than the buffer is cut and its rest discarded: 1500 bytes read into 512
    // answer 512.
    ssize_t got = ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&os), &n);
    if (got < 0) return Failed(-1L);
    FromOs(os, from);
    return static_cast<long>(got);
}

bool SocketPeerAddress(SocketHandle socket, NetAddress* address) {
    sockaddr_storage os{};
    socklen_t n = sizeof(os);
    // Fails with kNotConnected while the socket has no peer.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&os), &n) != 0) return Failed(false);
    FromOs(os, address);
    return true;
}

bool SocketLocalAddress(SocketHandle socket, NetAddress* address) {
    sockaddr_storage os{};
    socklen_t n = sizeof(os);
    // After a bind to port 0 this is how the port chosen by the OS is learned.
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&os), &n) != 0) return Failed(false);
    FromOs(os, address);
    return true;
}

// Answers at once how many entries are ready, or -1 on failure. At most 64 entries are examined;
// the flags of later ones are not written.
int SocketReadinessCheck(ReadinessEntry* entries, int count) {
    constexpr int kMost = 64;
    if (count > kMost) count = kMost;
    pollfd fds[kMost];
    for (int i = 0; i < count; ++i) {
        // poll skips a negative handle and leaves its revents at 0, so such an entry is never
        // ready.
        fds[i].fd = entries[i].socket;
        fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    // The timeout of 0 makes this a look at the present state, never a wait.
    int n = ::poll(fds, static_cast<nfds_t>(count), 0);
    if (n < 0) return Failed(-1);
    // Counted anew instead of using n: poll also counts a hang-up on an entry that wanted nothing.
    // An entry that is both readable and writable counts once.
    int ready = 0;
    for (int i = 0; i < count; ++i) {
        short r = fds[i].revents;
        // Like a readiness select: an error or a hang-up reads as ready, so that the next
        // receive or send reports it.
        constexpr short kTrouble = POLLHUP | POLLERR | POLLNVAL;
        entries[i].readable = entries[i].wantRead && (r & (POLLIN | kTrouble));
        entries[i].writable = entries[i].wantWrite && (r & (POLLOUT | kTrouble));
        if (entries[i].readable || entries[i].writable) ++ready;
    }
    return ready;
}

bool HostNameGet(char* name, size_t size) {
    if (!name || size == 0) return false;
    // The call gets one byte less than the buffer has, so the zero at the end survives even if the
    // OS cuts the name without ending it.
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) return Failed(false);
    // strncpy writes no terminator when the name fills the space, hence the explicit one below. A
    // name too long is cut silently: "host" with size 3 becomes "ho".
    std::strncpy(name, buffer, size - 1);
    name[size - 1] = '\0';
    return true;
}

}  // namespace k7q::host
