// The audio device started on the test's thread (the main application thread) with the UI
// thread serving its graph steps and graph events, and yields bounded by a deadline.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/ui_thread.h"
#include "launcher/host/host_thread.h"
#include "launcher/media/audio/audio_device.h"

namespace k7q::test {

// Audio is left out on purpose: a test calls Start for it once its settings are known, and can
// check how the device answers before that.
constexpr uint32_t kAudioBaseMask = kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks |
                                    kSubsystemConfiguration | kSubsystemFile;

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("velkaro_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kAudioBaseMask), 0);
        ASSERT_EQ(UiThreadStart(), 0);
        ErrorRecordingRaise();
        DeviceCore().applicationRunning = true;
        stops.clear();
        // OnStop casts the user pointer back to AudioDeviceTest. That is the type of this here,
        // even when the object is of a derived class.
        ASSERT_EQ(k7qAudioRegister(K7Q_AUDIO_STOP, reinterpret_cast<const void*>(OnStop), this), 0);
    }
    void TearDown() override {
        // The subsystems stop while the UI thread still runs, since it serves their graph steps.
        // The folder goes last, when no device should still have a file open in it.
        SubsystemsStop(0xFFFFFFFFu);
        UiThreadStop();
        DeviceCore().applicationRunning = false;
        std::filesystem::remove_all(folder);
    }

    // Settings of section K7Q, then the device's start.
    void Start(const std::string& settings = "") {
        std::string text = "[K7Q]\n" + settings;
        // The settings must be parsed before the subsystem starts, or the device would start
        // without them.
        ConfigParseText(text.c_str(), text.size(), "test");
        ASSERT_EQ(SubsystemsStart(kSubsystemAudio), 0);
        ASSERT_TRUE(SubsystemIsEnabled(kSubsystemAudio));
        // Drops any error left from before, so a test's first check sees its own.
        k7qAudioGetError();
    }

    // A file in the test's folder, as a launcher path.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before the path is returned.
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
        return "raw://" + (folder / name).string();
    }

    template <typename Predicate>
    static bool YieldUntil(Predicate predicate, int64_t timeoutMs = 5000) {
        const int64_t deadline = host::WaitClockMs() + timeoutMs;
        // The predicate is tested before the first yield, so a condition that already holds costs
        // no wait.
        while (!predicate()) {
            if (host::WaitClockMs() > deadline) return false;
            k7qDeviceYield(10);
        }
        return true;
    }

    static std::string Text() { return k7qAudioGetErrorString(); }

    static int32_t OnStop(void* data, void* user) {
        auto* self = static_cast<AudioDeviceTest*>(user);
        // The stop is recorded before the test's own hook runs, so the hook sees it already in
        // stops.
        self->stops.push_back(*static_cast<int32_t*>(data));
        if (self->onStop) self->onStop();
        return 0;
    }

    std::filesystem::path folder;
    std::vector<int32_t> stops;
    std::function<void()> onStop;
};

// 32 bytes that sniff as a WAV file.
inline std::vector<uint8_t> WavHead() {
    // The explicit length of 16 keeps the zeros inside the literal, which would otherwise end the
    // string early. The size field 0x24 is 36, the 44 bytes of the result less the first 8.
    std::string s("RIFF\x24\0\0\0WAVEfmt ", 16);
    s.resize(44, '\0');
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace k7q::test
