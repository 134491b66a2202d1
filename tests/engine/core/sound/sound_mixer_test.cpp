// The sound library on the launcher's own mixer (null sink, mixed by hand): what a voice
// puts into the output, once and looping.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/sound/sound.h"
#include "launcher/app/device_wiring.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/sound/sound_mixer.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

int64_t NoYield(int32_t) { return 0; }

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

}  // namespace
}  // namespace zu::test
