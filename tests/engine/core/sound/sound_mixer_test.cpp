// The sound library on the launcher's own mixer (null sink, mixed by hand): what a voice
// puts into the output, once and looping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/sound/sound.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/device/device_api.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/sound/sound_mixer.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

int64_t NoYield(int32_t) { return 0; }
int64_t SleepingYield(int32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

class SoundOnMixer : public ResTest {
protected:
    void SetUp() override {
        ResTest::SetUp();
        k7q::DeviceWiringInstall();
        const std::string text = "[K7Q]\nSoundSink=null\n";
        k7q::ConfigParseText(text.data(), text.size(), "test");
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemTimer | k7q::kSubsystemSound), 0);
        mixer = k7q::SoundMixerGet();
        ASSERT_NE(mixer, nullptr);
        g_api[kApi_k7qDeviceYield].function = reinterpret_cast<void (*)()>(&NoYield);
        ZuSoundStart();
    }
    void TearDown() override {
        ZuSoundStop();
        k7q::SubsystemsStop(k7q::kSubsystemTimer | k7q::kSubsystemSound);
        ResTest::TearDown();
    }
    std::vector<int16_t> Mix(int32_t frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames), 77);
        k7q::MixerFill(mixer, out.data(), frames);
        return out;
    }
    k7q::SoundMixer* mixer = nullptr;
};

TEST_F(SoundOnMixer, AVoicePlaysOnceOrLoopsAtHalfTheOutputRate) {
    ASSERT_EQ(k7q::k7qSoundGetInt(1), 22050);
    auto data = std::make_unique<CZuSoundData>();
    data->sampleRate = 11025;
    const int16_t samples[4] = {0, 1000, 2000, 3000};
    data->SetBufferSize(sizeof(samples));
    std::memcpy(data->buffer, samples, sizeof(samples));
    CZuSoundSpec spec;
    spec.data = data.get();

    SoundInstance* once = spec.Play();
    ASSERT_NE(once, nullptr);
    // Two output samples per sample, the last one held; then the channel stops in silence.
    EXPECT_EQ(Mix(12), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0, 0, 0}));
    EXPECT_TRUE(once->flags & kInstFinished);
    g_soundManager->Update();
    EXPECT_EQ(g_soundManager->inUseCount, 0u);

    spec.flags = 1;
    SoundInstance* loop = spec.Play();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(Mix(12), (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 500, 1000, 1500}));
    EXPECT_FALSE(loop->flags & kInstFinished);
    g_soundManager->Stop(loop);
    g_soundManager->Update();
    EXPECT_EQ(g_soundManager->inUseCount, 0u);
}

// The same on a stereo output: the WAV sink, which its output thread fills at the real pace.
class SoundOnStereoSink : public ResTest {
protected:
    void SetUp() override {
        ResTest::SetUp();
        capture = base_ / "capture.wav";
        k7q::DeviceWiringInstall();
        const std::string text = "[K7Q]\nSoundSink=wav\nSoundSinkFile=\"" + capture.string() + "\"\n";
        k7q::ConfigParseText(text.data(), text.size(), "test");
        // The output thread fills only while an application runs.
        k7q::DeviceCore().applicationRunning = true;
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemTimer | k7q::kSubsystemSound), 0);
        // The output thread mixes meanwhile: a yield takes its time, so that stopping waits
        // for the fades as in the game.
        g_api[kApi_k7qDeviceYield].function = reinterpret_cast<void (*)()>(&SleepingYield);
        ZuSoundStart();
    }
    void TearDown() override {
        ZuSoundStop();
        k7q::SubsystemsStop(k7q::kSubsystemTimer | k7q::kSubsystemSound);
        k7q::DeviceCore().applicationRunning = false;
        ResTest::TearDown();
    }
    std::filesystem::path capture;
};

TEST_F(SoundOnStereoSink, APannedToneIsCapturedLouderOnItsSide) {
    auto data = std::make_unique<CZuSoundData>();
    data->sampleRate = 44100;
    std::vector<int16_t> tone(441);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i / 20) % 2 ? 8000 : -8000);
    data->SetBufferSize(static_cast<uint32_t>(tone.size() * 2));
    std::memcpy(data->buffer, tone.data(), tone.size() * 2);
    CZuSoundSpec spec;
    spec.data = data.get();
    spec.flags = 1;
    spec.panMin = spec.panMax = 3072;  // a quarter on the left
    ASSERT_NE(spec.Play(), nullptr);
    // A fifth of a second of output, or give up after five seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::error_code error;
    while (std::filesystem::file_size(capture, error) < 44 + 4 * 8820 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ZuSoundStop();
    k7q::SubsystemsStop(k7q::kSubsystemTimer | k7q::kSubsystemSound);
    std::ifstream in(capture, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(f.size(), 44u + 4 * 8820);
    ASSERT_EQ(f[22], 2);  // two channels
    int64_t left = 0, right = 0;
    for (size_t at = 44; at + 4 <= f.size(); at += 4) {
        left += std::abs(static_cast<int16_t>(f[at] | f[at + 1] << 8));
        right += std::abs(static_cast<int16_t>(f[at + 2] | f[at + 3] << 8));
    }
    ASSERT_GT(right, 0);
    EXPECT_NEAR(static_cast<double>(left) / static_cast<double>(right), 0.25, 0.02);
}

}  // namespace
}  // namespace zu::test
