// The main of a test module: talks to the loopback peers that the test started, through the
// C library's BSD sockets, and reports each step on the debug output. The ports come from
// the section [SocketTest] of the configuration.
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace {

int Port(const char* key) {
    char text[1024] = "";
    if (zu::api::k7qConfigGetString("SocketTest", key, text) != 0) return 0;
    int port = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; ++c) port = port * 10 + (*c - '0');
    return port;
}

zu::SockAddr Loopback(int port) {
    zu::SockAddr a{};
    a.family = 2;
    a.port = zu::htons(static_cast<uint16_t>(port));
    a.ipv4 = zu::inet_addr("127.0.0.1");
    return a;
}

// Blocking connect, send, then receive until the whole echo is back or the peer closes.
bool TcpEcho(int port) {
    int fd = zu::socket(2, 1, 0);
    zu::SockAddr a = Loopback(port);
    if (fd < 0 || zu::connect(fd, &a, sizeof(a)) != 0) {
        zu::printf("tcp: connect failed, errno %d\n", zu::Errno());
        return false;
    }
    const char message[] = "hello through the launcher";
    const long length = sizeof(message) - 1;
    if (zu::send(fd, message, length, 0) != length) return false;
    char echo[64] = {};
    long got = 0;
    while (got < length) {
        long n = zu::recv(fd, echo + got, static_cast<size_t>(length - got), 0);
        if (n <= 0) break;
        got += n;
    }
    zu::printf("tcp echo: %s\n", echo);
    zu::close(fd);
    return got == length;
}

bool PeerClosesEarly(int port) {
    int fd = zu::socket(2, 1, 0);
    zu::SockAddr a = Loopback(port);
    if (zu::connect(fd, &a, sizeof(a)) != 0) return false;
    char b[8];
    long n = zu::recv(fd, b, sizeof(b), 0);
    zu::printf("early close: recv %ld\n", n);
    zu::close(fd);
    return n == 0;
}

bool UdpEcho(int port) {
    int fd = zu::socket(2, 2, 0);
    K7qInetAddress to{};
    to.kind = K7Q_INET_IPV4;
    to.ipv4 = zu::inet_addr("127.0.0.1");
    to.port = zu::htons(static_cast<uint16_t>(port));
    if (zu::sendto(fd, "datagram", 8, 0, &to) != 8) return false;
    char b[16] = {};
    K7qInetAddress from{};
    long n = zu::recvfrom(fd, b, sizeof(b) - 1, 0, &from);
    zu::printf("udp echo: %s from port %d\n", b, zu::htons(from.port));
    zu::close(fd);
    return n == 8 && from.port == to.port;
}

// Nothing arrives: the poll gives up after its time-out.
bool PollTimesOut(int port) {
    int fd = zu::socket(2, 1, 0);
    zu::SockAddr a = Loopback(port);
    if (zu::connect(fd, &a, sizeof(a)) != 0) return false;
    zu::PollRecord r{fd, 1, 0};
    int n = zu::poll(&r, 1, 200);
    zu::printf("poll: %d\n", n);
    zu::close(fd);
    return n == 0;
}

}  // namespace

int main(int, char**) {
    int failures = 0;
    failures += !TcpEcho(Port("tcpEcho"));
    failures += !PeerClosesEarly(Port("tcpClose"));
    failures += !UdpEcho(Port("udpEcho"));
    failures += !PollTimesOut(Port("tcpEcho"));
    zu::printf("socket client: %d failures\n", failures);
    return failures;
}
