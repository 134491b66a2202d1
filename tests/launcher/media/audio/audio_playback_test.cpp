// The audio device end to end: real graphs decode files that the test writes (a WAV tone, and
// MP3 and Ogg made from it with GStreamer's encoders) into the sound output's WAV capture.
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "launcher/media/sound/sound_device.h"
#include "tests/launcher/media/audio/audio_fixture.h"
#include "tests/launcher/media/support/gst_pipelines.h"

using namespace k7q;
using namespace k7q::test;

namespace {

constexpr int kToneRate = 44100;
constexpr double kToneHz = 1000.0;

// phase: the sine's at the first frame (pi / 2: the tone starts at its full level).
std::vector<uint8_t> ToneWav(double seconds, double phase = 0) {
    const uint32_t frames = static_cast<uint32_t>(seconds * kToneRate);
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + frames * 2, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4), put(1, 2), put(1, 2), put(kToneRate, 4), put(kToneRate * 2, 4), put(2, 2), put(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * kToneHz * i / kToneRate + phase)))), 2);
    return b;
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class AudioPlayback : public AudioDeviceTest {
protected:
    void SetUp() override {
        // The plugin registry lives in the build folder, not in the user's home.
        ::setenv("GST_REGISTRY", (std::string(K7Q_TEST_BIN_DIR) + "/../gst-registry.bin").c_str(), 1);
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        if (!HasElements({"playbin", "appsink", "wavparse", "audioconvert", "audioresample"}))
            GTEST_SKIP() << "GStreamer's base and good plugins are not installed";
        AudioDeviceTest::SetUp();
        capture = folder / "capture.wav";
        std::string settings = "SoundSink=wav\nSoundSinkFile=\"" + capture.string() + "\"\n";
        Start(settings);
        ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
    }

    // Plays the file and waits for its stop notifications.
    void PlayToTheEnd(const std::string& path, int32_t repeat) {
        ASSERT_EQ(k7qAudioPlay(path.c_str(), repeat), 0) << k7qAudioGetErrorString();
        EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PLAYING);
        ASSERT_TRUE(YieldUntil([&] { return stops.size() >= static_cast<size_t>(repeat); }, 15000));
        EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_STOPPED);
    }

    // The captured sound (left channel) so far.
    std::vector<int16_t> Written() const {
        std::vector<uint8_t> f = ReadAll(capture);
        std::vector<int16_t> left;
        for (size_t at = 44; at + 4 <= f.size(); at += 4) left.push_back(static_cast<int16_t>(f[at] | f[at + 1] << 8));
        return left;
    }
    static int Loudest(const std::vector<int16_t>& s, size_t from) {
        int loudest = 0;
        for (size_t i = from; i < s.size(); ++i) loudest = std::max(loudest, std::abs(int(s[i])));
        return loudest;
    }
    // The captured sound after the sound device has stopped.
    std::vector<int16_t> Captured() {
        SubsystemsStop(kSubsystemSound);
        return Written();
    }

    // The tone in the capture: its frequency from the median distance of rising zero crossings
    // in loud stretches (late graph buffers leave gaps of silence under load), and the number
    // of its periods.
    static double Frequency(const std::vector<int16_t>& s, size_t* periods) {
        std::vector<size_t> gaps;
        size_t last = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (!(s[i - 1] < 0 && s[i] >= 0) || std::abs(s[i]) + std::abs(s[i - 1]) > 8000) continue;
            bool loud = false;
            for (size_t j = i; j < i + 20 && j < s.size(); ++j) loud = loud || std::abs(s[j]) > 4000;
            if (!loud) continue;
            if (last && i - last < 100) gaps.push_back(i - last);
            last = i;
        }
        *periods = gaps.size() + 1;
        if (gaps.empty()) return 0;
        std::sort(gaps.begin(), gaps.end());
        // Periods of 44.1 frames show up as 44 and 45: average the middle half.
        double sum = 0;
        for (size_t i = gaps.size() / 4; i < gaps.size() * 3 / 4; ++i) sum += static_cast<double>(gaps[i]);
        return 44100.0 / (sum / static_cast<double>(gaps.size() * 3 / 4 - gaps.size() / 4));
    }

    std::filesystem::path capture;
};

TEST_F(AudioPlayback, WavMp3AndOggPlayAtTheTonesFrequency) {
    const std::string wav = File("tone.wav", ToneWav(0.5));
    struct Row {
        const char* name;
        std::initializer_list<const char*> encoder;
        std::string pipeline;
    } rows[] = {
        {"tone.wav", {}, ""},
        {"tone.mp3", {"lamemp3enc"}, "lamemp3enc ! filesink location="},
        {"tone.ogg", {"vorbisenc", "oggmux"}, "vorbisenc ! oggmux ! filesink location="},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.pipeline.empty()) {
            if (!HasElements(r.encoder)) {
                std::printf("skipped %s: no encoder\n", r.name);
                continue;
            }
            ASSERT_TRUE(RunPipeline("filesrc location=" + (folder / "tone.wav").string() + " ! wavparse ! audioconvert ! " +
                                    r.pipeline + (folder / r.name).string()));
        }
        if (std::string(r.name) == "tone.ogg") ConfigSet("K7Q", "WinMobAudioSupportOGG", "1", true);
        stops.clear();
        ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
        PlayToTheEnd("raw://" + (folder / r.name).string(), 1);
        size_t periods = 0;
        EXPECT_NEAR(Frequency(Captured(), &periods), kToneHz, 10.0);
        EXPECT_NEAR(static_cast<double>(periods), 500, 125);
    }
}

TEST_F(AudioPlayback, RepeatPlaysTheFileAgain) {
    const std::string wav = File("tone.wav", ToneWav(0.3));
    PlayToTheEnd(wav, 2);
    EXPECT_EQ(stops, (std::vector<int32_t>{0, 0}));
    size_t periods = 0;
    EXPECT_NEAR(Frequency(Captured(), &periods), kToneHz, 10.0);
    EXPECT_NEAR(static_cast<double>(periods), 600, 150);
}

// Passes of a repeated track follow each other without a break: from the tone's first loud
// frame to its last, no stretch of 0.4 ms or more is quiet, and the three passes of 0.4 s
// take 1.2 s.
TEST_F(AudioPlayback, RepeatedPassesFollowWithoutAGap) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "GStreamer decodes slower than it plays under ThreadSanitizer";
#endif
    const std::string wav = File("tone.wav", ToneWav(0.4));
    PlayToTheEnd(wav, 3);
    EXPECT_EQ(stops, (std::vector<int32_t>{0, 0, 0}));
    const std::vector<int16_t> s = Captured();
    auto loud = [](int16_t v) { return std::abs(v) > 4000; };
    const auto first = std::find_if(s.begin(), s.end(), loud);
    const auto last = std::find_if(s.rbegin(), s.rend(), loud).base();
    ASSERT_LT(first, last) << "nothing was heard";
    size_t quiet = 0, longest = 0;
    for (auto i = first; i != last; ++i) {
        quiet = std::abs(*i) < 200 ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 18u) << "a gap of " << longest << " frames";
    EXPECT_NEAR(static_cast<double>(last - first), 3 * 0.4 * kToneRate, 0.01 * kToneRate);
}

// A track whose first frame is loud (a loop's first pass begins inside the sound that goes
// on from its end) rises from silence instead of clicking.
TEST_F(AudioPlayback, ATrackThatStartsLoudRisesFromSilence) {
    PlayToTheEnd(File("tone.wav", ToneWav(0.2, M_PI / 2)), 1);
    const std::vector<int16_t> s = Captured();
    const auto first = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
    ASSERT_GT(s.end() - first, 256);
    EXPECT_LT(std::abs(int(*first)), 200) << "the first frame heard";
    EXPECT_LT(Loudest({first, first + 32}, 0), 2000) << "the first 32 frames";
    EXPECT_GT(Loudest({first + 256, s.end()}, 0), 11000) << "then the tone at its level";
}

TEST_F(AudioPlayback, PauseResumeAndStop) {
    const std::string wav = File("tone.wav", ToneWav(3.0));
    ASSERT_EQ(k7qAudioPlay(wav.c_str(), 1), 0);
    EXPECT_TRUE(YieldUntil([] { return k7qAudioGetInt(K7Q_AUDIO_POSITION) > 100; }));
    ASSERT_EQ(k7qAudioPause(), 0);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_PAUSED);
    const int32_t at = k7qAudioGetInt(K7Q_AUDIO_POSITION);
    // Nothing is heard once the output has written what it had taken before the pause (a
    // chunk of at most 1024 frames): also not the sound that was decoded ahead.
    const size_t pausedAt = Written().size() + 1024;
    ASSERT_TRUE(YieldUntil([&] { return Written().size() > pausedAt + kToneRate / 2; }));
    EXPECT_LT(Loudest(Written(), pausedAt), 200) << "the tone goes on after its pause";
    EXPECT_NEAR(k7qAudioGetInt(K7Q_AUDIO_POSITION), at, 30) << "a paused track stands still";
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_DURATION), 3000);
    ASSERT_EQ(k7qAudioResume(), 0);
    EXPECT_TRUE(YieldUntil([&] { return k7qAudioGetInt(K7Q_AUDIO_POSITION) > at + 100; }));
    // A volume of 0 is as quick (the game mutes its music so when its window goes to the
    // background).
    ASSERT_EQ(k7qAudioSetInt(K7Q_AUDIO_VOLUME, 0), 0);
    const size_t mutedAt = Written().size() + 1024;
    ASSERT_TRUE(YieldUntil([&] { return Written().size() > mutedAt + kToneRate / 2; }));
    EXPECT_LT(Loudest(Written(), mutedAt), 200) << "the tone goes on at its old volume";
    k7qAudioStop();
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_STOPPED);
    EXPECT_EQ(stops, std::vector<int32_t>{0});
}

TEST_F(AudioPlayback, MidiWithoutASynthesiserReadsFailed) {
    if (HasElements({"fluiddec"}) || HasElements({"wildmididec"})) GTEST_SKIP() << "a MIDI synthesiser is installed";
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k',
                                       0, 0, 0, 12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
    EXPECT_EQ(k7qAudioPlay(File("a.mid", midi).c_str(), 1), 1);
    EXPECT_EQ(k7qAudioGetInt(K7Q_AUDIO_STATUS), K7Q_AUDIO_FAILED);
}

}  // namespace
