// A started socket device on the test's thread (the main application thread), with the
// callbacks, timers and the thread core under it and the loader's thread hooks (a thread's
// end waits for posts to it in flight, such as a lookup worker's), and yields bounded by a
// deadline.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/stack_switch_hooks.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/host/host_thread.h"
#include "launcher/media/sockets/sockets.h"

namespace k7q::test {

constexpr uint32_t kSocketMask = kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks |
                                 kSubsystemConfiguration | kSubsystemExtensions | kSubsystemSocket;

class SocketDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceWiringInstall();
        StackSwitchInstallThreadHooks();
        ASSERT_EQ(SubsystemsStart(kSocketMask), 0);
        ASSERT_TRUE(SubsystemIsEnabled(kSubsystemSocket));
        ErrorRecordingRaise();
        DeviceCore().applicationRunning = true;
        k7qSocketGetError();
    }
    void TearDown() override {
        DeviceCore().applicationRunning = false;
        SubsystemsStop(0xFFFFFFFFu);
    }

public:
    // Yields (each one polls the sockets) until the condition holds; false after timeoutMs.
    template <typename Predicate>
    static bool YieldUntil(Predicate predicate, int64_t timeoutMs = 5000) {
        const int64_t deadline = host::WaitClockMs() + timeoutMs;
        while (!predicate()) {
            if (host::WaitClockMs() > deadline) return false;
            k7qDeviceYield(20);
        }
        return true;
    }
    // A few full yields, for what must not happen.
    static void YieldSome(int times = 5) {
        for (int i = 0; i < times; ++i) k7qDeviceYield(20);
    }

    static K7qInetAddress Loopback(uint16_t networkPort) {
        K7qInetAddress a{};
        a.kind = K7Q_INET_IPV4;
        const uint8_t bytes[4] = {127, 0, 0, 1};
        std::memcpy(&a.ipv4, bytes, 4);
        a.port = networkPort;
        return a;
    }
    static std::string ErrorText() { return k7qSocketGetErrorString(); }
};

// What the socket callbacks saw.
struct Seen {
    int calls = 0;
    k7qSocket socket = 0;
    void* data = nullptr;
    uint32_t result = 99;
    void* user = nullptr;
};

inline void Record(k7qSocket socket, void* data, void* user) {
    auto* seen = static_cast<Seen*>(user);
    ++seen->calls;
    seen->socket = socket;
    seen->data = data;
    seen->user = user;
    if (data) std::memcpy(&seen->result, data, sizeof(uint32_t));
}

}  // namespace k7q::test
