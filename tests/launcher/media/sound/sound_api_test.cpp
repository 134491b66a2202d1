/*
 * Drives the sound API and its mixer under a fake clock and without an output thread, so a mixer
 * pass happens only when the test asks for one. The fixture installs the clock, the thread record
 * and the device wiring, and a test calls Start with its own settings before any sound call. Tick
 * then moves the clock and calls SoundTick, which lets the mixer take queued commands and move the
 * channels on. Results are checked through return values, the recorded error and the mixer's own
 * fields, such as writeIndex for queued commands and usedMask for busy channels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/timers/timers.h"
#include "launcher/host/host_clock.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/sound/sound_mixer.h"
#include "launcher/media/sound/sound_output.h"
#include "tests/support/fake_host_clock.h"

using namespace k7q;
using k7q::test::FakeHostClock;

namespace {

// Written by the stop callback, which is registered with null user data and so cannot reach the
// fixture. SetUp resets both; a time of -1 means that no stop was seen.
int g_stops = 0;
int64_t g_stoppedAt = -1;
// The time comes from the fake clock, so it is the moment of the mixer pass that ended the sound,
// not of its exact last sample.
int32_t OnStopCountAndTime(void*, void*) {
    ++g_stops;
    g_stoppedAt = k7qTimerGetMs();
    return 0;
}
int32_t OnGenerateNothing(void*, void*) { return 0; }

constexpr uint32_t kMask = kSubsystemTimer | kSubsystemConfiguration | kSubsystemSound;

// The sound device over the null sink: no output thread, the pump runs the mixer.
class SoundApi : public ::testing::Test {
protected:
    void SetUp() override {
        g_stops = 0;
        g_stoppedAt = -1;
        // The fake clock goes in before Start brings up the timer subsystem, so the times read
        // from then on are the test's own.
        FakeHostClock::Install(1000LL * 1000000, 1700000000LL * 1000000000);
        ThreadRecordCreate();
        ErrorRecordingRaise();
        DeviceWiringInstall();
    }
    // Starts the device in two steps because the sound device reads its settings when it starts:
    // configuration comes up first, the text is parsed into it, and only then is sound added. Pass
    // device as false when the settings turn sound off; the mixer must then be null.
    void Start(const std::string& settings = "", bool device = true) {
        ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration | kSubsystemTimer), 0);
        std::string text = "[K7Q]\nSoundSink=null\n" + settings;
        ConfigParseText(text.c_str(), text.size(), "test");
        ASSERT_EQ(SubsystemsStart(kMask), 0);
        m = SoundMixerGet();
        ASSERT_EQ(m != nullptr, device);
    }
    // Goes backwards through SetUp. The subsystems stop while error recording, the thread record
    // and the fake clock are still there for them to use, and the real clock comes back last.
    void TearDown() override {
        SubsystemsStop(0xFFFFFFFFu);
        ErrorRecordingLower();
        ThreadRecordRelease();
        host::ClockSetSource(nullptr);
    }
    // The clock must move before the pump is called, since SoundTick gets the new time as its
    // argument. With the clock at a standstill the mixer makes no progress, which the stalled ring
    // test relies on.
    static void Tick(int64_t ms) {
        FakeHostClock::Advance(ms);
        SoundTick(k7qTimerGetMs());
    }
    static std::string Text() { return ErrorGetText(K7Q_DEVICE_SOUND); }
    // Reads the calling thread's own error slot, so it tells about calls made by the test and not
    // by other threads.
    static int32_t Priority() { return ThreadErrorStateGet()->slots[K7Q_DEVICE_SOUND].priority; }
    SoundMixer* m = nullptr;
};

// Walks the table by name. Searching backwards from position 0 makes rfind a prefix test, so a
// name with k7qSound further in does not count. One entry is also compared by address, to show
// that the table leads to the API function itself.
TEST(SoundApiTable, EverySoundEntryIsTheMixersOwn) {
    int found = 0;
    for (uint32_t i = kSystemApiK7q.first; i < kSystemApiK7q.end(); ++i) {
        std::string name = kSystemApiNames[i];
        if (name.rfind("k7qSound", 0) != 0) continue;
        ++found;
        EXPECT_TRUE(SystemApiIsImplemented(i)) << name;
        if (name == "k7qSoundChannelPlay") {
            EXPECT_EQ(SystemApiRawFunction(i), reinterpret_cast<SystemApiFunction>(&k7qSoundChannelPlay));
        }
    }
    // The exact count catches an entry that is renamed or dropped, which the loop alone would pass
    // over in silence.
    EXPECT_EQ(found, 18);
}

// The volume keys, through the launcher's wiring: 256 / DevVolNumSteps a press, within 0 to 256.
TEST_F(SoundApi, VolumeKeysStepTheMixersVolume) {
    // Five steps make a press worth 256 / 5 = 51 in whole numbers: 100 gives 151, two more presses
    // give 253, and the next would be 304 and stops at 256. Going down, five presses leave 1 and
    // the sixth stops at 0.
    Start("DevVolNumSteps = 5\n");
    ASSERT_EQ(k7qSoundSetInt(K7Q_SOUND_MASTER_VOLUME, 100), 0);
    DeviceVolumeKey(true);
    EXPECT_EQ(k7qSoundGetInt(K7Q_SOUND_MASTER_VOLUME), 151);
    DeviceVolumeKey(true);
    DeviceVolumeKey(true);
    EXPECT_EQ(k7qSoundGetInt(K7Q_SOUND_MASTER_VOLUME), 253);
    DeviceVolumeKey(true);
    EXPECT_EQ(k7qSoundGetInt(K7Q_SOUND_MASTER_VOLUME), 256);
    for (int i = 0; i < 6; ++i) DeviceVolumeKey(false);
    EXPECT_EQ(k7qSoundGetInt(K7Q_SOUND_MASTER_VOLUME), 0);
}

TEST_F(SoundApi, NoDeviceMeansTheLowOutputFrequencyAndThePump) {
    Start();
    EXPECT_FALSE(OutputRunning());
    EXPECT_EQ(k7qSoundGetInt(1), 22050);
    EXPECT_EQ(k7qSoundGetInt(0), 256);
    EXPECT_EQ(k7qSoundGetInt(2), 11000);
    EXPECT_EQ(k7qSoundGetInt(3), 24);
    EXPECT_EQ(k7qSoundGetInt(5), 1);
    EXPECT_EQ(k7qSoundGetInt(7), 0);
    // One bit for each channel: the low 24 are clear because nothing plays, and the eight bits
    // beyond the last channel read as set. The cast avoids comparing with a negative number.
    EXPECT_EQ(static_cast<uint32_t>(k7qSoundGetInt(4)), 0xFF000000u);
}

TEST_F(SoundApi, StartReadsTheSoundSettings) {
    // Values out of range are brought into it and not refused: a scale of 150 is stored as 100.
    // The start volume is 100 here, against 256 when no setting is given.
    Start("SoundFadingDuration=2600\nSoundVolScale=150\nSoundVolDefault=100\n");
    EXPECT_EQ(m->fadeSteps, 125);
    EXPECT_EQ(m->volumeScale, 100);
    EXPECT_EQ(k7qSoundGetInt(0), 100);
    EXPECT_EQ(k7qSoundGetInt(6), 100);
}

// Runs a table of bad calls and checks the result, priority, code and text of each. Reads fail
// with -1 and the other calls with 1. The lambdas capture nothing, so they fit a plain function
// pointer, and the 64-bit result holds both the 32-bit and the 64-bit reads.
TEST_F(SoundApi, BadArgumentsGiveParameterErrors) {
    Start();
    int16_t samples[4] = {};
    struct Case {
        const char* what;
        int64_t (*call)(int16_t*);
        int64_t result;
        const char* detail;  // null: none
        int32_t priority;
    };
    // Two rows fix more than their own error. Channel 99 with a null function must report the
    // function, so that check comes before the one on the channel. The frequency 262145 is one
    // above the highest value accepted.
    const Case cases[] = {
        {"channel 24", [](int16_t*) -> int64_t { return k7qSoundChannelStop(24); }, 1,
         "Invalid channel: 24 (num channels=24)", 2},
        {"channel -1 read", [](int16_t*) -> int64_t { return k7qSoundChannelGetInt(-1, 1); }, -1,
         "Invalid channel: -1 (num channels=24)", 2},
        {"device property", [](int16_t*) -> int64_t { return k7qSoundGetInt(8); }, -1, "enum out of range", 1},
        {"read-only property", [](int16_t*) -> int64_t { return k7qSoundSetInt(1, 5); }, 1, nullptr, 1},
        {"set property", [](int16_t*) -> int64_t { return k7qSoundSetInt(9, 5); }, 1, "enum out of range", 1},
        {"frequency", [](int16_t*) -> int64_t { return k7qSoundSetInt(2, 262145); }, 1, "Frequency 262145 is too large", 1},
        {"null samples", [](int16_t*) -> int64_t { return k7qSoundChannelPlay(0, nullptr, 4, 1, 0); }, 1, nullptr, 1},
        {"no samples", [](int16_t* s) -> int64_t { return k7qSoundChannelPlay(0, s, 0, 1, 0); }, 1, nullptr, 1},
        {"null function", [](int16_t*) -> int64_t { return k7qSoundChannelRegister(99, 0, nullptr, nullptr); }, 1,
         "Null fn pointer.", 2},
        {"callback type", [](int16_t*) -> int64_t { return k7qSoundChannelRegister(0, 4, OnStopCountAndTime, nullptr); }, 1,
         "enum out of range", 1},
        {"unregister type", [](int16_t*) -> int64_t { return k7qSoundChannelUnRegister(0, 7); }, 1,
         "Invalid callback ID", 2},
        {"channel property", [](int16_t*) -> int64_t { return k7qSoundChannelGetInt(0, 6); }, -1, nullptr, 1},
        {"channel set property", [](int16_t*) -> int64_t { return k7qSoundChannelSetInt(0, 4, 1); }, 1, nullptr, 1},
        {"64-bit property", [](int16_t*) -> int64_t { return k7qSoundChannelGetInt64(0, 1); }, -1, nullptr, 1},
        {"64-bit set property", [](int16_t*) -> int64_t { return k7qSoundChannelSetInt64(0, 3, 1); }, 1, nullptr, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(samples), c.result) << c.what;
        // Rows with priority 1 follow rows with priority 2, so the loop also shows that an error
        // already read does not hold back a weaker one after it.
        EXPECT_EQ(Priority(), c.priority) << c.what;
        EXPECT_EQ(k7qSoundGetError(), K7Q_SOUND_ERR_PARAM) << c.what;
        std::string text = k7qSoundGetErrorString();
        EXPECT_EQ(text.rfind("K7Q_SOUND_ERR_PARAM", 0), 0u) << text;
        // The detail follows the error's name after " - ". For rows without a detail the separator
        // itself must be missing.
        if (c.detail) EXPECT_NE(text.find(std::string(" - ") + c.detail), std::string::npos) << text;
        else EXPECT_EQ(text.find(" - "), std::string::npos) << text;
    }
    // The limit itself is accepted, and a good call leaves no error behind.
    EXPECT_EQ(k7qSoundSetInt(2, 262144), 0);
    EXPECT_EQ(k7qSoundGetError(), 0);
}

TEST_F(SoundApi, ChannelValuesAreClampedAndStoredAtOnce) {
    Start();
    // The write index moves when a command enters the ring, so comparing it before and after shows
    // whether a call queued anything.
    uint32_t before = m->writeIndex.load();
    EXPECT_EQ(k7qSoundChannelSetInt(0, 1, 300000), 0);
    // Read back without a tick: the value is stored by the call itself and does not wait for the
    // mixer. A channel's rate of 300000 is clamped to 262144, while the device's default frequency
    // above that limit is an error.
    EXPECT_EQ(k7qSoundChannelGetInt(0, 1), 262144);
    EXPECT_EQ(k7qSoundChannelSetInt(0, 3, 300), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 3), 256);
    EXPECT_EQ(k7qSoundChannelSetInt(0, 3, -5), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 3), 0);
    uint32_t queued = m->writeIndex.load();
    EXPECT_NE(queued, before);
    EXPECT_EQ(k7qSoundChannelSetInt(0, 3, 0), 0);  // its present value: nothing queued
    EXPECT_EQ(m->writeIndex.load(), queued);

    // Pitch: rate over the default frequency, 16.16 both ways.
    EXPECT_EQ(k7qSoundChannelSetInt(1, 0, 0x20000), 0);
    // 0x20000 is 2.0 in 16.16, so the rate becomes 2 * 11000 = 22000. Reading the pitch back
    // divides by the same default frequency.
    EXPECT_EQ(k7qSoundChannelGetInt(1, 1), 22000);
    EXPECT_EQ(k7qSoundChannelGetInt(1, 0), 0x20000);
    // A default frequency of 0 gives no pitch instead of a division by zero.
    EXPECT_EQ(k7qSoundSetInt(2, 0), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(1, 0), 0);

    // The position is only stored: 64 bits back, the low 32 through the 32-bit read.
    EXPECT_EQ(k7qSoundChannelSetInt(2, 2, -5), 0);
    // The 32-bit write is sign-extended: -5 must not come back as a large positive number.
    EXPECT_EQ(k7qSoundChannelGetInt64(2, 2), -5);
    EXPECT_EQ(k7qSoundChannelSetInt64(2, 2, 0x123456789LL), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(2, 2), 0x23456789);
}

TEST_F(SoundApi, DefaultFrequencyReachesIdleChannelsOnly) {
    Start();
    int16_t samples[64] = {};
    // At 11000 Hz 64 samples last about 6 ms. The channel is still busy after the 20 ms tick
    // because a loop count of 0 repeats the sound, and a busy channel keeps its 11000.
    ASSERT_EQ(k7qSoundChannelPlay(0, samples, 64, 0, 0), 0);
    Tick(20);
    EXPECT_EQ(k7qSoundSetInt(2, 16000), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 1), 11000);
    EXPECT_EQ(k7qSoundChannelGetInt(1, 1), 16000);
}

TEST_F(SoundApi, AChannelIsUsedFromItsPlayUntilThePassAfterItsLastSample) {
    Start();
    std::vector<int16_t> shortSound(10, 1), longSound(100000, 1);
    ASSERT_EQ(k7qSoundChannelSetInt(0, 1, 22050), 0);
    // Each play marks its channel as used at once, without a tick, so the next free channel is the
    // next number. Channel 0 gets the only sound that ends.
    for (int32_t n = 0; n < 24; ++n) {
        EXPECT_EQ(k7qSoundGetFreeChannel(), n);
        const std::vector<int16_t>& s = n == 0 ? shortSound : longSound;
        ASSERT_EQ(k7qSoundChannelPlay(n, s.data(), static_cast<uint32_t>(s.size()), n == 0 ? 1 : 0, 0), 0);
    }
    EXPECT_EQ(k7qSoundGetFreeChannel(), -1);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 4), 1);
    // Ten samples at 22050 Hz last under half a millisecond, so a single pass ends channel 0. The
    // others go on, which leaves every bit but the lowest set.
    Tick(20);
    EXPECT_EQ(k7qSoundGetFreeChannel(), 0);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 4), 0);
    EXPECT_EQ(static_cast<uint32_t>(k7qSoundGetInt(4)), 0xFFFFFFFEu);
}

TEST_F(SoundApi, StereoGenerationNeedsAndKeepsTheMonoGenerator) {
    Start();
    // The call reports success although nothing is stored: without a mono generator the stereo one
    // is ignored, and only the mixer's field tells the difference.
    EXPECT_EQ(k7qSoundChannelRegister(0, K7Q_SOUND_GENERATE_STEREO_AUDIO, OnGenerateNothing, nullptr), 0);
    EXPECT_EQ(m->stereoGenerator, nullptr);
    EXPECT_EQ(k7qSoundChannelRegister(0, K7Q_SOUND_GENERATE_AUDIO, OnGenerateNothing, nullptr), 0);
    EXPECT_EQ(k7qSoundChannelRegister(0, K7Q_SOUND_GENERATE_STEREO_AUDIO, OnGenerateNothing, nullptr), 0);
    EXPECT_EQ(m->stereoGenerator, OnGenerateNothing);
    // While a stereo generator is set the mono one stays, again with a result of 0, and type -1
    // leaves the stereo one too. To clear both, the stereo generator has to go first.
    EXPECT_EQ(k7qSoundChannelUnRegister(0, K7Q_SOUND_GENERATE_AUDIO), 0);
    EXPECT_EQ(m->generator, OnGenerateNothing);
    EXPECT_EQ(k7qSoundChannelUnRegister(0, -1), 0);
    EXPECT_EQ(m->stereoGenerator, OnGenerateNothing);
    EXPECT_EQ(k7qSoundChannelUnRegister(0, K7Q_SOUND_GENERATE_STEREO_AUDIO), 0);
    EXPECT_EQ(k7qSoundChannelUnRegister(0, K7Q_SOUND_GENERATE_AUDIO), 0);
    EXPECT_EQ(m->generator, nullptr);
    EXPECT_EQ(k7qSoundChannelUnRegister(-1, 99), 0);  // every channel's callbacks
}

TEST_F(SoundApi, ThePumpEndsSoundsOnTimeWithoutAnOutput) {
    Start();
    std::vector<int16_t> longSound(100000, 1), sound(2205, 1);  // 100 ms at 22050 Hz
    ASSERT_EQ(k7qSoundChannelSetInt(0, 1, 22050), 0);
    ASSERT_EQ(k7qSoundChannelSetInt(1, 1, 22050), 0);
    ASSERT_EQ(k7qSoundChannelPlay(0, longSound.data(), 100000, 0, 0), 0);
    Tick(20);
    ASSERT_EQ(k7qSoundChannelRegister(1, K7Q_SOUND_STOP, OnStopCountAndTime, nullptr), 0);
    int64_t start = k7qTimerGetMs();
    ASSERT_EQ(k7qSoundChannelPlay(1, sound.data(), 2205, 1, 0), 0);
    // The mixer passes every 20 ms and the sound lasts 100 ms, so the stop may come on the pass at
    // 100 or the next at 120, but not earlier. Ten passes bound the loop if it never comes.
    for (int i = 0; i < 10 && g_stops == 0; ++i) Tick(20);
    EXPECT_EQ(g_stops, 1);
    EXPECT_GE(g_stoppedAt - start, 100);
    EXPECT_LE(g_stoppedAt - start, 120);

    // Master volume 0 silences the output, and the pump still moves the channels on.
    int64_t cursor = m->channels[0]->cursor.current - longSound.data();
    EXPECT_EQ(k7qSoundSetInt(0, -3), 0);
    EXPECT_EQ(k7qSoundGetInt(0), 0);
    Tick(40);
    // Both offsets count samples from the start of the buffer. The 40 ms are about 880 samples at
    // 22050 Hz, far from the end at 100000, so the position cannot have wrapped round to a smaller
    // number.
    EXPECT_GT(m->channels[0]->cursor.current - longSound.data(), cursor);
}

TEST_F(SoundApi, YieldsOfTheApplicationPumpTheMixer) {
    ASSERT_EQ(SubsystemsStart(kSubsystemThreadCore | kSubsystemCallbacks), 0);
    Start();
    DeviceCore().applicationRunning = true;
    std::vector<int16_t> sound(441, 1);
    ASSERT_EQ(k7qSoundChannelRegister(0, K7Q_SOUND_STOP, OnStopCountAndTime, nullptr), 0);
    ASSERT_EQ(k7qSoundChannelPlay(0, sound.data(), 441, 1, 0), 0);
    for (int i = 0; i < 20 && g_stops == 0; ++i) {
        // Only the clock is moved here; the mixer has to be reached through the yield. At the
        // default 11000 Hz the 441 samples last about 40 ms, well within the 20 rounds.
        FakeHostClock::Advance(20);
        k7qDeviceYield(0);
    }
    DeviceCore().applicationRunning = false;
    EXPECT_EQ(g_stops, 1);
}

TEST_F(SoundApi, SettingTheMasterVolumeToItsValueQueuesNothing) {
    Start();
    int32_t write = m->writeIndex.load();
    // The volume starts at 256. The comparison comes after clamping, so 300 counts as no change,
    // while 100 is one and has to be queued.
    EXPECT_EQ(k7qSoundSetInt(0, 256), 0);
    EXPECT_EQ(m->writeIndex.load(), write);
    EXPECT_EQ(k7qSoundSetInt(0, 300), 0);  // clamped to its value
    EXPECT_EQ(m->writeIndex.load(), write);
    EXPECT_EQ(k7qSoundSetInt(0, 100), 0);
    EXPECT_NE(m->writeIndex.load(), write);
}

TEST_F(SoundApi, AStalledRingDropsAPlayWithItsErrorAndThenRecovers) {
    Start();
    std::vector<int16_t> sound(100000, 1);
    ASSERT_EQ(k7qSoundChannelPlay(0, sound.data(), 100000, 0, 0), 0);
    Tick(20);
    // The clock stands still: the pump cannot run and the ring fills up.
    for (int i = 0; i < 200 && !m->queueStuck.load(); ++i) k7qSoundChannelSetInt(1, 3, i % 2);
    // The loop switches between volumes 0 and 1 because an unchanged value queues nothing and
    // would never fill the ring.
    ASSERT_TRUE(m->queueStuck.load());
    uint32_t used = m->usedMask.load();
    // The play must fail as a whole: it returns 1 and leaves usedMask as it was. A channel marked
    // as used without a command in the ring would stay busy with nothing to end it.
    EXPECT_EQ(k7qSoundChannelPlay(2, sound.data(), 100000, 0, 0), 1);
    EXPECT_NE(Text().find("Mixer Error: Play Sample didn't work correctly"), std::string::npos);
    EXPECT_EQ(m->usedMask.load(), used);
    EXPECT_EQ(k7qSoundChannelStop(0), 0);  // dropped from the ring, kept as a stop

    // Once the clock moves, a pass drains the ring and the same play is accepted. The stop of
    // channel 0 also takes effect now, but the channel counts as playing until its fade-out is
    // over.
    Tick(20);
    EXPECT_EQ(k7qSoundChannelPlay(2, sound.data(), 100000, 0, 0), 0);
    Tick(20);
    EXPECT_EQ(k7qSoundChannelGetInt(2, 4), 1);
    EXPECT_TRUE(ChannelIsPlaying(m->channels[2]));
    for (int i = 0; i < 3; ++i) Tick(20);  // the stop's fade-out
    EXPECT_FALSE(ChannelIsPlaying(m->channels[0]));
}

TEST_F(SoundApi, ADisabledDeviceAnswersWithoutAMixer) {
    // Without a mixer the channel count and property 5 read as 0, while the volume read fails with
    // the unavailable error. The channel calls further down fail by their results alone, so the
    // last error read gives 0.
    Start("DisableSound=1\n", false);
    EXPECT_EQ(k7qSoundGetInt(3), 0);
    EXPECT_EQ(k7qSoundGetInt(5), 0);
    EXPECT_EQ(k7qSoundGetInt(0), -1);
    EXPECT_EQ(k7qSoundGetError(), K7Q_SOUND_ERR_UNAVAIL);
    int16_t samples[4] = {};
    EXPECT_EQ(k7qSoundChannelPlay(0, samples, 4, 1, 0), 1);
    EXPECT_EQ(k7qSoundChannelStop(0), 1);
    EXPECT_EQ(k7qSoundChannelGetInt(0, 1), -1);
    EXPECT_EQ(k7qSoundGetFreeChannel(), -1);
    EXPECT_EQ(k7qSoundGetError(), 0);
}

}  // namespace
