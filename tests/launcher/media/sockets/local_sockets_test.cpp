// Local sockets (family 1) over AF_UNIX: name-form records address them, by a file-system
// path or by an abstract name.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/launcher/media/sockets/socket_fixture.h"

namespace k7q::test {
namespace {

using LocalSockets = SocketDeviceTest;

// Builds a name-form record. The zeroed record and the copy limit of one less than the field keep
// the name terminated; a longer name would be cut without notice.
K7qInetAddress LocalName(const std::string& name, bool abstract) {
    K7qInetAddress a{};
    a.kind = K7Q_INET_NAME;
    a.nameFlag = 1;
    a.abstractFlag = abstract ? 1 : 0;
    std::strncpy(a.name, name.c_str(), sizeof(a.name) - 1);
    return a;
}

// Reads until `size` bytes came, yielding between tries.
std::string ReadStream(k7qSocket s, size_t size) {
    // A stream may deliver the bytes in pieces, so they are collected over several reads. Results
    // of 0 or less add nothing, and if the wait gives up the short text fails the caller's
    // comparison. More than `size` bytes can come back when they arrive together.
    std::string got;
    char buffer[64];
    SocketDeviceTest::YieldUntil([&] {
        int32_t n = k7qSocketRecv(s, buffer, sizeof(buffer), 0);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        return got.size() >= size;
    });
    return got;
}

// One successful receive is one whole datagram, so nothing is joined. A result of 0 ends the wait
// too, as an empty datagram is valid. If nothing comes, the result is an empty string. `from` may
// be null when the sender does not matter.
std::string ReadDatagram(k7qSocket s, K7qInetAddress* from) {
    char buffer[64];
    int32_t n = -1;
    SocketDeviceTest::YieldUntil([&] { return (n = k7qSocketRecvFrom(s, buffer, sizeof(buffer), 0, from)) >= 0; });
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// Owns a fresh folder for socket files and removes it with its contents, so the files that binding
// leaves behind go away even when an assertion ends the test early.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/k7q_local_XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~TempFolder() {
        // Taking an error code keeps remove_all from reporting a failed removal by an exception,
        // which must not leave a destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST_F(LocalSockets, StreamsAndDatagramsEchoByPathAndByAbstractName) {
    TempFolder folder;
    // An empty path means that the folder could not be made; without this check the path cases
    // would bind in the root folder.
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        const char* what;
        int32_t type;
        bool abstract;
    } cases[] = {
        {"stream, abstract name", K7Q_SOCKET_STREAM, true},
        {"stream, path", K7Q_SOCKET_STREAM_TCP, false},
        {"datagram, abstract name", K7Q_SOCKET_DATAGRAM, true},
        {"datagram, path", K7Q_SOCKET_DATAGRAM, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id keeps parallel runs apart and the counter keeps the rounds apart.
        // Abstract names need this most, since they are not protected by the private folder.
        const std::string name = c.abstract ? "k7q-test-" + std::to_string(getpid()) + "-" + std::to_string(n)
                                            : folder.path() + "/socket" + std::to_string(n);
        ++n;
        K7qInetAddress at = LocalName(name, c.abstract);
        k7qSocket server = k7qSocketCreate(c.type, K7Q_SOCKET_FAMILY_LOCAL);
        k7qSocket client = k7qSocketCreate(c.type, K7Q_SOCKET_FAMILY_LOCAL);
        ASSERT_NE(server, 0u) << ErrorText();
        ASSERT_NE(client, 0u) << ErrorText();
        ASSERT_EQ(k7qSocketBind(server, &at, 0), 0) << ErrorText();
        K7qInetAddress bound{};
        // Reads the address back from the socket, so the name and the abstract flag are shown to
        // survive the way through the OS form and back.
        ASSERT_EQ(k7qSocketGetLocalName(server, &bound), 0);
        EXPECT_EQ(bound.kind, uint32_t{K7Q_INET_NAME});
        EXPECT_EQ(bound.nameFlag, 1);
        EXPECT_EQ(bound.abstractFlag, c.abstract ? 1 : 0);
        EXPECT_STREQ(bound.name, name.c_str());
        EXPECT_EQ(c.abstract, !std::filesystem::exists(name)) << "a path name is a file, an abstract one is not";

        if (c.type == K7Q_SOCKET_DATAGRAM) {
            // Bound without an address, the client gets an abstract name from the OS, so
            // that the server can answer it.
            ASSERT_EQ(k7qSocketBind(client, nullptr, 0), 0) << ErrorText();
            K7qInetAddress mine{};
            ASSERT_EQ(k7qSocketGetLocalName(client, &mine), 0);
            EXPECT_EQ(mine.abstractFlag, 1);
            // rfind with position 0 finds the character only at the start, so this checks that the
            // text begins with "@".
            EXPECT_EQ(std::string(k7qInetToString(&mine)).rfind('@', 0), 0u) << mine.text;
            ASSERT_EQ(k7qSocketSendTo(client, "ping", 4, 0, &at), 4) << ErrorText();
            K7qInetAddress from{};
            EXPECT_EQ(ReadDatagram(server, &from), "ping");
            EXPECT_EQ(from.kind, uint32_t{K7Q_INET_NAME});
            EXPECT_EQ(std::string(from.name), std::string(mine.name)) << "the sender's own name";
            // The reply goes to the record filled by the receive, which shows that a received
            // sender address can be used as a destination as it stands.
            ASSERT_EQ(k7qSocketSendTo(server, "pong", 4, 0, &from), 4) << ErrorText();
            EXPECT_EQ(ReadDatagram(client, nullptr), "pong");
        } else {
            ASSERT_EQ(k7qSocketListen(server, 2), 0);
            Seen waiting, connect;
            // No client is there yet, so the accept returns 0 and leaves the callback waiting for
            // one. It has to come before the connect for the test to see that notice.
            EXPECT_EQ(k7qSocketAccept(server, nullptr, Record, &waiting), 0u);
            // The return value is left aside because the callback tells the outcome: a result of 0
            // is success.
            k7qSocketConnect(client, &at, Record, &connect);
            ASSERT_TRUE(YieldUntil([&] { return connect.calls > 0 && waiting.calls > 0; }));
            EXPECT_EQ(connect.result, 0u);
            K7qInetAddress from{};
            // The callback only announced the client; this second accept fetches the connection
            // and its address.
            k7qSocket accepted = k7qSocketAccept(server, &from, nullptr, nullptr);
            ASSERT_NE(accepted, 0u) << ErrorText();
            EXPECT_EQ(from.kind, uint32_t{K7Q_INET_NAME});
            EXPECT_STREQ(from.name, "") << "an unbound client has no name";
            K7qInetAddress peer{};
            // The client's peer is the name the server was bound to, while the server sees an
            // empty name for the unbound client.
            ASSERT_EQ(k7qSocketGetPeerName(client, &peer), 0);
            EXPECT_STREQ(peer.name, name.c_str());
            ASSERT_EQ(k7qSocketSend(client, "ping", 4, 0), 4);
            EXPECT_EQ(ReadStream(accepted, 4), "ping");
            ASSERT_EQ(k7qSocketSend(accepted, "pong", 4, 0), 4);
            EXPECT_EQ(ReadStream(client, 4), "pong");
            EXPECT_EQ(k7qSocketClose(accepted), 0);
        }
        EXPECT_EQ(k7qSocketClose(client), 0);
        EXPECT_EQ(k7qSocketClose(server), 0);
    }
}

TEST_F(LocalSockets, AddressesOfTheWrongKindAndMissingNamesAreRefused) {
    TempFolder folder;
    // Carries the process id, so that no other socket is likely to be listening under it.
    const std::string nobody = "k7q-test-nobody-" + std::to_string(getpid());
    struct Case {
        const char* what;
        int32_t family;
        K7qInetAddress to;
        // The code recorded by the refused connect. A missing abstract name counts as a refused
        // connection, but a missing path as a bad parameter. The long name fails because Linux has
        // room for 108 bytes and an abstract name also needs a leading zero byte: 108 + 1 = 109.
        int32_t error;
    } cases[] = {
        {"a local socket to an IP address", K7Q_SOCKET_FAMILY_LOCAL, Loopback(k7qInetHtons(9)),
         K7Q_SOCKET_ERR_UNSUPPORTED},
        {"an IP socket to a name", K7Q_SOCKET_FAMILY_IPV4, LocalName(nobody, true), K7Q_SOCKET_ERR_UNSUPPORTED},
        {"an abstract name nobody listens on", K7Q_SOCKET_FAMILY_LOCAL, LocalName(nobody, true),
         K7Q_SOCKET_ERR_CONNREFUSED},
        {"a path that does not exist", K7Q_SOCKET_FAMILY_LOCAL, LocalName(folder.path() + "/none", false),
         K7Q_SOCKET_ERR_PARAM},
        {"a name too long for the OS", K7Q_SOCKET_FAMILY_LOCAL, LocalName(std::string(108, 'n'), true),
         K7Q_SOCKET_ERR_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k7qSocket s = k7qSocketCreate(K7Q_SOCKET_STREAM, c.family);
        ASSERT_NE(s, 0u);
        Seen connect;
        // The failure is reported twice, at once by the return value 1 and later through the
        // callback, so the Seen object has to stay alive until the yield below.
        EXPECT_EQ(k7qSocketConnect(s, &c.to, Record, &connect), 1);
        EXPECT_EQ(k7qSocketGetError(), c.error) << ErrorText();
        ASSERT_TRUE(YieldUntil([&] { return connect.calls > 0; }));
        EXPECT_EQ(connect.result, 1u) << "failed, not pending";
        k7qSocketClose(s);
    }
    // Sending and binding apply the same check of the address kind as connecting. Only the failure
    // value differs: -1 for a send, 1 for a bind.
    k7qSocket datagram = k7qSocketCreate(K7Q_SOCKET_DATAGRAM, K7Q_SOCKET_FAMILY_LOCAL);
    K7qInetAddress ip = Loopback(k7qInetHtons(9));
    EXPECT_EQ(k7qSocketSendTo(datagram, "x", 1, 0, &ip), -1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNSUPPORTED);
    EXPECT_EQ(k7qSocketBind(datagram, &ip, 0), 1);
    EXPECT_EQ(k7qSocketGetError(), K7Q_SOCKET_ERR_UNSUPPORTED);
}

}  // namespace
}  // namespace k7q::test
