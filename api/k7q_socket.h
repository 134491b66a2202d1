// The k7qSocket and k7qInet families: the socket descriptor, the address record, the error
// codes, notification ids and callback shapes. Shared by the launcher and the game module.
#pragma once

#include <cstddef>
#include <cstdint>

// 3000 + the slot index; functions that hand out a descriptor answer 0 on failure.
using k7qSocket = uint32_t;
constexpr k7qSocket K7Q_SOCKET_FIRST = 3000;
constexpr int32_t K7Q_SOCKET_COUNT = 32;

enum K7qInetKind : uint32_t {
    K7Q_INET_IPV4 = 1,
    K7Q_INET_IPV6 = 2,
    K7Q_INET_ANY = 3,   // the unspecified address of the socket's own family
    K7Q_INET_NAME = 4,
};

// Filled by the game for connect, bind and datagram sends, by the launcher for accept,
// datagram receives, peer and local names and lookups. Natural alignment.
struct K7qInetAddress {
    uint32_t kind;
    uint8_t nameFlag;
    char name[128];
    uint8_t abstractFlag;
    uint32_t ipv4;       // network byte order
    uint8_t ipv6[16];    // network byte order
    uint16_t port;       // network byte order; 0 = none
    char text[128];      // where k7qInetToString writes this record's text
    K7qInetAddress* next;  // further results of a lookup, allocated by the launcher
};
static_assert(offsetof(K7qInetAddress, ipv4) == 136 && offsetof(K7qInetAddress, ipv6) == 140 &&
              offsetof(K7qInetAddress, port) == 156 && offsetof(K7qInetAddress, text) == 158 &&
              offsetof(K7qInetAddress, next) == 288);

// k7qSocketCreate families and types.
enum K7qSocketFamily : int32_t {
    K7Q_SOCKET_FAMILY_DEFAULT = 0,
    K7Q_SOCKET_FAMILY_LOCAL = 1,
    K7Q_SOCKET_FAMILY_IPV4 = 2,
    K7Q_SOCKET_FAMILY_IPV6 = 30,
    K7Q_SOCKET_FAMILY_DIRECT = 256,  // IPv4 whose connect and accept callbacks run in the poll
};
enum K7qSocketType : int32_t {
    K7Q_SOCKET_STREAM = 0,
    K7Q_SOCKET_DATAGRAM = 1,
    K7Q_SOCKET_STREAM_TCP = 2,
};

// k7qInetLookup types.
enum K7qInetLookupType : int32_t {
    K7Q_INET_LOOKUP_ANY = 0,
    K7Q_INET_LOOKUP_IPV4 = 2,
    K7Q_INET_LOOKUP_IPV6 = 30,
};

enum K7qSocketError : int32_t {
    K7Q_SOCKET_ERR_NONE = 0,
    K7Q_SOCKET_ERR_PARAM = 1,
    K7Q_SOCKET_ERR_TOO_MANY = 2,
    K7Q_SOCKET_ERR_ALREADY_REG = 3,
    K7Q_SOCKET_ERR_NOT_FOUND = 4,
    K7Q_SOCKET_ERR_UNAVAIL = 5,
    K7Q_SOCKET_ERR_UNSUPPORTED = 7,
    K7Q_SOCKET_ERR_WOULDBLOCK = 1000,
    K7Q_SOCKET_ERR_INPROGRESS = 1001,
    K7Q_SOCKET_ERR_ALREADY = 1002,
    K7Q_SOCKET_ERR_NOTSOCK = 1003,
    K7Q_SOCKET_ERR_MSGSIZE = 1004,
    K7Q_SOCKET_ERR_ADDRINUSE = 1005,
    K7Q_SOCKET_ERR_NETDOWN = 1006,
    K7Q_SOCKET_ERR_CONNRESET = 1007,
    K7Q_SOCKET_ERR_ISCONN = 1008,
    K7Q_SOCKET_ERR_NOTCONN = 1009,
    K7Q_SOCKET_ERR_SHUTDOWN = 1010,
    K7Q_SOCKET_ERR_TIMEDOUT = 1011,
    K7Q_SOCKET_ERR_CONNREFUSED = 1012,
    K7Q_SOCKET_ERR_UNKNOWN_HOST = 1013,
    K7Q_SOCKET_ERR_NOTPERM = 1014,
};

// k7qSocketGetInt properties.
enum K7qSocketProperty : int32_t {
    K7Q_SOCKET_PROP_SLOT_COUNT = 0,  // K7Q_SOCKET_COUNT
    K7Q_SOCKET_PROP_RESERVED_1 = 1,  // 1, 2 and 6 answer 1
    K7Q_SOCKET_PROP_RESERVED_2 = 2,
    K7Q_SOCKET_PROP_RESERVED_6 = 6,
};

// k7qSocketGetString properties.
enum K7qSocketText : int32_t {
    K7Q_SOCKET_TEXT_DOMAIN = 3,      // the local domain: the host's registered name after its first dot
    K7Q_SOCKET_TEXT_HOST_NAME = 4,   // the local host name
    K7Q_SOCKET_TEXT_RESERVED_5 = 5,  // empty
};

// Notifications of the socket device; registrations take ids below K7Q_SOCKET_NOTIFY_COUNT.
enum K7qSocketNotification : int32_t {
    K7Q_SOCKET_NOTIFY_LOOKUP = 0,      // system data: the caller's record, or null
    K7Q_SOCKET_NOTIFY_CONNECT = 1,     // system data: uint32_t result, 0 connected, 1 failed
    K7Q_SOCKET_NOTIFY_ACCEPT = 2,      // a connection waits on a listening socket
    K7Q_SOCKET_NOTIFY_READABLE = 3,
    K7Q_SOCKET_NOTIFY_WRITABLE = 4,
    K7Q_SOCKET_NOTIFY_COUNT = 5,
};

// Socket callbacks get (descriptor, system data, user data); the lookup callback gets
// (system data, user data). Their results are ignored.
using k7qSocketCallback = void (*)(k7qSocket socket, void* systemData, void* userData);
using k7qInetLookupCallback = void (*)(void* systemData, void* userData);

// Options of the "k7qSocketOpt" extension.
enum K7qSocketOption : int32_t {
    K7Q_SOCKET_OPT_NODELAY = 1,
    K7Q_SOCKET_OPT_KEEPALIVE = 2,
    K7Q_SOCKET_OPT_BROADCAST = 3,
    K7Q_SOCKET_OPT_ADD_MEMBERSHIP = 4,
    K7Q_SOCKET_OPT_DROP_MEMBERSHIP = 5,
};
