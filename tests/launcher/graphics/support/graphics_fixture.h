// The launcher pieces that the window and surface need, started for one test: configuration
// from a text, callbacks, the device core and a pointer device that counts as enabled, over
// the window system the test chooses (headless unless it installs another).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/window/window_system.h"

namespace k7q::testing {

// The calling thread as an application thread, so that it can register notifications. A
// record it made goes with it: the next case in the process starts on a bare thread.
struct AppThreadScope {
    AppThreadRecord app{};
    bool owned = !ThreadRecordGet();
    ThreadRecord* record;
    AppThreadScope() {
        record = ThreadRecordCreate();
        record->appThread = &app;
        app.perThread = record;
    }
    ~AppThreadScope() {
        CallbackThreadDetach(&app);
        record->appThread = nullptr;
        if (owned) ThreadRecordRelease();
    }
};

// One pixel of the RGB 565 surface.
inline uint16_t SurfacePixel(int32_t x, int32_t y) {
    const auto* row =
        static_cast<const uint8_t*>(k7qSurfacePtr()) + static_cast<size_t>(y) * k7qSurfaceGetInt(K7Q_SURFACE_PITCH);
    return reinterpret_cast<const uint16_t*>(row)[x];
}

class GraphicsTest : public ::testing::Test {
protected:
    static constexpr uint32_t kMask = kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks |
                                      kSubsystemConfiguration | kSubsystemPointer;

    // Call first in SetUp of a test that wants other settings or another window system.
    void Start(const std::string& settings, std::unique_ptr<host::WindowSystem> system = nullptr) {
        previous_ = host::WindowSystemReplace(system ? std::move(system) : host::WindowSystemOpenHeadless());
        DeviceWiringInstall();
        ownRecord_ = !ThreadRecordGet();
        ThreadRecordCreate();
        ASSERT_EQ(SubsystemsStart(kMask), 0);
        ErrorRecordingRaise();
        ConfigParseText(settings.data(), settings.size(), "test");
        started_ = true;
    }
    void SetUp() override {}
    void TearDown() override {
        if (!started_) return;
        SurfaceStop();
        MainWindowReset();
        SubsystemsStop(0xFFFFFFFFu);
        StaticsClearAll();
        host::WindowSystemReplace(std::move(previous_));
        if (ownRecord_) ThreadRecordRelease();
    }
    // Delivers the window system's events until none are left (bounded).
    static void PumpAll() {
        for (int i = 0; i < 8; ++i) WindowEventsPump();
    }

    bool started_ = false;
    bool ownRecord_ = false;
    std::unique_ptr<host::WindowSystem> previous_;
};

}  // namespace k7q::testing
