/*
 * Starts three loopback peers, writes their ports into a configuration in a scratch folder and
 * runs the launcher on it. The game module reads the ports back from that configuration, and the
 * test then checks both ends: the steps the module printed and its exit code, and what the peers
 * received or accepted.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/launcher/media/sockets/loopback_peer.h"
#include "tests/support/launch.h"

namespace k7q::test {
namespace {

namespace fs = std::filesystem;

// The module's C library sockets, through the launcher's socket device, to peers of this test.
TEST(ModuleSockets, GameModuleTalksToLoopbackPeersThroughTheLauncher) {
    LoopbackPeer echo(LoopbackPeer::Kind::kTcpEcho);
    LoopbackPeer closer(LoopbackPeer::Kind::kTcpCloseAtOnce);
    LoopbackPeer udp(LoopbackPeer::Kind::kUdpEcho);
    ASSERT_NE(echo.port(), 0);
    // The process id keeps runs at the same time apart; a folder left by an earlier process with
    // the same id is removed first.
    fs::path folder = fs::temp_directory_path() / ("k7q_module_sockets_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << K7Q_TEST_SOCKET_MODULE << "\"\n"
                                      << "[SocketTest]\ntcpEcho = \"" << echo.port() << "\"\ntcpClose = \""
                                      << closer.port() << "\"\nudpEcho = \"" << udp.port() << "\"\n";
    LaunchResult run = RunLauncher(folder);
    fs::remove_all(folder);
    EXPECT_TRUE(run.Has("tcp echo: hello through the launcher")) << run.output;
    EXPECT_TRUE(run.Has("early close: recv 0")) << run.output;
    EXPECT_TRUE(run.Has("udp echo: datagram from port " + std::to_string(udp.port()))) << run.output;
    EXPECT_TRUE(run.Has("poll: 0")) << run.output;
    EXPECT_TRUE(run.Has("socket client: 0 failures")) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // rfind limited to position 0 is a prefix test: the received text must begin with the message.
    EXPECT_EQ(echo.received().rfind("hello through the launcher", 0), 0u) << echo.received();
    EXPECT_EQ(closer.accepted(), 1);
    EXPECT_EQ(udp.received(), "datagram");
}

}  // namespace
}  // namespace k7q::test
