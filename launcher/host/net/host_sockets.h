// Non-blocking IPv4 and IPv6 sockets over BSD sockets, with a zero-time readiness query.
// Every failing call leaves its condition for the calling thread (NetLastError), the way the
// socket device expects one last OS error per thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q::host {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// The conditions the socket device tells apart; kOther for the rest.
enum class NetError {
    kNone, kWouldBlock, kInProgress, kAlready, kNotSocket, kBadHandle, kInvalid,
    kAddressNotAvailable, kFamilyUnsupported, kAddressInUse, kNetUnreachable, kHostUnreachable,
    kNetDown, kConnAborted, kConnReset, kIsConnected, kNotConnected, kTimedOut, kConnRefused,
    kPermission, kAccess, kBrokenPipe, kMessageSize, kNoResources, kProtocolUnsupported, kInterrupted,
    kOther,
};
// The condition of an errno value that a socket call returned.
NetError NetErrorFromErrno(int code);
NetError NetLastError();
int NetLastErrorCode();  // the OS's own number, for texts
void NetLastErrorClear();

// An OS socket address: family 4 or 6 (0: none), address bytes and port in network order.
struct NetAddress {
    int family;
    uint8_t bytes[16];
    uint16_t port;
};

SocketHandle SocketOpen(bool ipv6, bool datagram);
void SocketCloseHandle(SocketHandle socket);
bool SocketSetNonBlocking(SocketHandle socket);

enum class NetOption { kNoDelay, kReuseAddress, kKeepAlive, kBroadcast, kAddMembership, kDropMembership };
// The value goes to the OS as it is (an int, or the 8-byte group request for memberships).
bool SocketSetOption(SocketHandle socket, NetOption option, const void* value, uint32_t length);
bool SocketGetOption(SocketHandle socket, NetOption option, void* value, uint32_t* length);

bool SocketConnectTo(SocketHandle socket, const NetAddress& address);
bool SocketBindTo(SocketHandle socket, const NetAddress& address);
bool SocketListenOn(SocketHandle socket, int backlog);
// The peer's address goes to peer when given; kNoSocket when nothing was accepted.
SocketHandle SocketAcceptFrom(SocketHandle socket, NetAddress* peer);
// Byte counts, or -1. A send to a peer that has gone never raises a signal.
long SocketSendBytes(SocketHandle socket, const void* data, size_t length);
long SocketReceiveBytes(SocketHandle socket, void* buffer, size_t size);
long SocketSendBytesTo(SocketHandle socket, const void* data, size_t length, const NetAddress& to);
long SocketReceiveBytesFrom(SocketHandle socket, void* buffer, size_t size, NetAddress* from);
bool SocketPeerAddress(SocketHandle socket, NetAddress* address);
bool SocketLocalAddress(SocketHandle socket, NetAddress* address);

// One socket of a readiness query: what is asked, and what the OS answered.
struct ReadinessEntry {
    SocketHandle socket;
    bool wantRead, wantWrite;
    bool readable, writable;
};
// Asks without waiting; the number of ready entries, -1 when the query failed.
int SocketReadinessCheck(ReadinessEntry* entries, int count);

// The machine's host name (at most size - 1 characters); false when the OS refuses.
bool HostNameGet(char* name, size_t size);

}  // namespace k7q::host
