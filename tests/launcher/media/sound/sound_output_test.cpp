/*
 * Runs the sound device with its real output thread over the WAV sink and checks what passes
 * between that thread, the application and the file. The fixture starts only configuration and
 * timers; a test starts the sound subsystem itself once its settings are in place. Callbacks on
 * the output thread report back through globals under g_lock, and g_changed wakes the waiting
 * test. One test holds the output thread inside a callback so that the command ring fills and an
 * exit request has to end the waiting application. Another measures the frequency and level of a
 * tone in the written file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/fibres/stack_switch_hooks.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/sound/sound_mixer.h"
#include "launcher/media/sound/sound_output.h"

using namespace k7q;

namespace {

// Guards the plain globals that the output thread's callbacks share with the test. A callback
// changes them under the lock and then notifies, so a waiter that sees the flag also sees what was
// written with it.
std::mutex g_lock;
std::condition_variable g_changed;
bool g_stopped = false;
bool g_stopDirect = false;

int32_t OnStopNoteDirectCall(void*, void*) {
    ThreadRecord* r = ThreadRecordGet();
    std::lock_guard<std::mutex> guard(g_lock);
    // A thread without a record counts as not direct, so the check fails cleanly and not on a null
    // pointer.
    g_stopDirect = r && r->directCall;
    g_stopped = true;
    g_changed.notify_all();
    return 0;
}

int g_generated = 0;
// Starts as true and is only ever combined with "and", so a single callback without the mark makes
// it false for the rest of the test.
bool g_markedDirect = true;

// Runs on the output thread: writes silence and changes its own volume through the API.
int32_t GenerateAndCallTheApi(void* record, void*) {
    auto* info = static_cast<K7qSoundFillInfo*>(record);
    ThreadRecord* r = ThreadRecordGet();
    bool direct = r && r->directCall;
    // The volume switches between 100 and 101 so that each call is a real change and goes into the
    // ring. It is made before g_lock is taken, so this callback does not hold the test's lock
    // while inside the sound API.
    k7qSoundChannelSetInt(info->channel, 3, 100 + g_generated % 2);
    // A stereo target holds two samples a frame. When mixing, the target already holds other
    // sound, and adding silence means leaving it alone.
    for (int32_t i = 0; i < info->framesWanted * (info->stereo ? 2 : 1); ++i)
        if (!info->mix) info->target[i] = 0;
    std::lock_guard<std::mutex> guard(g_lock);
    g_markedDirect = g_markedDirect && direct;
    ++g_generated;
    g_changed.notify_all();
    return info->framesWanted;
}

// Holds the output thread inside the mixer's pass until released (bounded): the output stalls
// and the command ring stops draining.
bool g_outputHeld = false;
bool g_releaseOutput = false;
int32_t GenerateAndHoldTheOutput(void* record, void*) {
    auto* info = static_cast<K7qSoundFillInfo*>(record);
    std::unique_lock<std::mutex> guard(g_lock);
    g_outputHeld = true;
    g_changed.notify_all();
    // Waiting gives up the lock, so the test can set the release flag meanwhile. The flag stays
    // set, so later calls of this callback return at once.
    g_changed.wait_for(guard, std::chrono::seconds(10), [] { return g_releaseOutput; });
    return info->framesWanted;
}

// Together these tell where the application ended: started but not ended, with some commands
// queued, means that it was stopped inside one of its calls.
std::atomic<int> g_commandsQueued{0};
std::atomic<bool> g_floodEnded{false};
std::atomic<bool> g_floodStarted{false};

// The module's main: queues channel commands through a thunk, as a game does, until the ring
// is full and the call waits; an exit request must end it there.
const char* FloodTheStalledRing(void*) {
    using SetIntFn = int (*)(int32_t, int32_t, int32_t);
    auto setInt = reinterpret_cast<SetIntFn>(DynamicThunkGet(reinterpret_cast<const void*>(k7qSoundChannelSetInt), 4, false));
    g_floodStarted = true;
    // The value alternates because setting a volume to its present value queues nothing. Reaching
    // the end of the loop would mean that no call was cut short.
    for (int i = 0; i < 10000; ++i) {
        if (setInt(2, 3, i % 2) == 0) ++g_commandsQueued;
    }
    g_floodEnded = true;
    return nullptr;
}

// Returns false after ten seconds without a stop. The condition is checked before waiting, so a
// stop that came earlier is not missed.
bool WaitStopped() {
    std::unique_lock<std::mutex> guard(g_lock);
    return g_changed.wait_for(guard, std::chrono::seconds(10), [] { return g_stopped; });
}

// A file that cannot be opened gives an empty vector, which the callers catch by checking the size
// first.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Little-endian, as in WAV headers: the bytes 44 AC 00 00 give 0xAC44 = 44100. The top byte is
// made unsigned before its shift, which could otherwise reach the sign bit. The caller must make
// sure that four bytes are there.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The sound device over the WAV sink, with its output thread.
class SoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time from writing to the same file.
        path = ::testing::TempDir() + "velkaro_sound_" + std::to_string(::getpid()) + ".wav";
        g_stopped = false;
        ThreadRecordCreate();
        ErrorRecordingRaise();
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration | kSubsystemTimer), 0);
        DeviceCore().applicationRunning = true;
        std::string text = "[K7Q]\nSoundSink=wav\nSoundSinkFile=\"" + path + "\"\n";
        ConfigParseText(text.c_str(), text.size(), "test");
    }
    void TearDown() override {
        // The device stops before the file is removed, so the output thread is no longer writing
        // to it.
        SubsystemsStop(0xFFFFFFFFu);
        DeviceCore().applicationRunning = false;
        ErrorRecordingLower();
        ThreadRecordRelease();
        std::remove(path.c_str());
    }
    std::string path;
};

TEST_F(SoundOutput, FillAheadIsTheSettingRaisedTo120Ms) {
    struct Case {
        const char* setting;  // null: absent
        int32_t frames;
    };
    // At 44100 Hz 120 ms are 5292 frames, so 1000 and -5 are raised to that and 10000 stays. The
    // case without a setting has to come first, because a value once set remains for the later
    // rounds. The device is restarted each time to read it anew.
    for (Case c : {Case{nullptr, 5292}, Case{"1000", 5292}, Case{"10000", 10000}, Case{"-5", 5292}}) {
        if (c.setting) ConfigSet("K7Q", "SoundFillAhead", c.setting, true);
        ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
        EXPECT_EQ(OutputFillAhead(), c.frames) << (c.setting ? c.setting : "absent");
        SubsystemsStop(kSubsystemSound);
    }
}

TEST_F(SoundOutput, MasterVolumeZeroPausesTheOutputAndTheThreadComesBack) {
    ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
    EXPECT_TRUE(OutputRunning());
    EXPECT_EQ(k7qSoundGetInt(1), 44100);
    EXPECT_EQ(k7qSoundGetInt(7), 1);
    int16_t samples[64] = {};
    // A loop count of 0 keeps the channel busy, so the output is paused by the volume and not
    // because the sound has ended.
    ASSERT_EQ(k7qSoundChannelPlay(0, samples, 64, 0, 0), 0);
    EXPECT_EQ(k7qSoundSetInt(0, 0), 0);
    EXPECT_FALSE(OutputRunning());
    OutputPause();  // a second pause only silences the sink again
    EXPECT_EQ(k7qSoundSetInt(0, 256), 0);
    EXPECT_TRUE(OutputRunning());
    SoundAppEnded();
    EXPECT_FALSE(OutputRunning());
}

TEST_F(SoundOutput, CallbacksOnTheOutputThreadCallTheApiWhileTheAppDoes) {
    ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
    g_generated = 0;
    g_markedDirect = true;
    int16_t samples[16] = {};
    ASSERT_EQ(k7qSoundChannelRegister(1, K7Q_SOUND_GENERATE_AUDIO, GenerateAndCallTheApi, nullptr), 0);
    ASSERT_EQ(k7qSoundChannelPlay(1, samples, 16, 0, 0), 0);
    // The application queues commands while the callback does the same on the other thread. Each
    // round waits up to 1 ms, so the limit of 10000 rounds is about ten seconds.
    for (int i = 0;; ++i) {
        k7qSoundChannelSetInt(2, 3, i % 2);
        std::unique_lock<std::mutex> guard(g_lock);
        if (g_changed.wait_for(guard, std::chrono::milliseconds(1), [] { return g_generated >= 20; })) break;
        ASSERT_LT(i, 10000);
    }
    // The output thread is still calling the callback, so even this last read needs the lock.
    std::lock_guard<std::mutex> guard(g_lock);
    EXPECT_TRUE(g_markedDirect);
}

TEST_F(SoundOutput, AnExitRequestEndsTheApplicationWaitingOnAStalledRing) {
    StackSwitchConfigure(true, true, false);
    StackSwitchInstallThreadHooks();
    ASSERT_EQ(ThreadCoreStart(), 0);
    ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
    SystemLockRelease();  // as while the application runs
    g_outputHeld = g_releaseOutput = false;
    g_commandsQueued = 0;
    g_floodStarted = g_floodEnded = false;
    int16_t samples[16] = {};
    ASSERT_EQ(k7qSoundChannelRegister(1, K7Q_SOUND_GENERATE_AUDIO, GenerateAndHoldTheOutput, nullptr), 0);
    ASSERT_EQ(k7qSoundChannelPlay(1, samples, 16, 0, 0), 0);
    {
        // The output thread must be inside the callback before the flood begins; until then it
        // would still empty the ring.
        std::unique_lock<std::mutex> guard(g_lock);
        ASSERT_TRUE(g_changed.wait_for(guard, std::chrono::seconds(10), [] { return g_outputHeld; }));
    }
    // The exec stack's exit request comes from another thread (an OS launch, the window's close).
    std::thread([] { DeviceExitRequest(4); }).join();
    const auto start = std::chrono::steady_clock::now();
    // The exit request is already pending when the application starts, yet its first calls must
    // succeed. It takes effect only once a call has to wait on the full ring.
    EXPECT_EQ(AppFibreRun(FloodTheStalledRing, 0x40000), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    {
        // The held callback is let go before the sound subsystem stops; otherwise the output
        // thread would stay in it until its own ten-second limit.
        std::lock_guard<std::mutex> guard(g_lock);
        g_releaseOutput = true;
        g_changed.notify_all();
    }
    EXPECT_TRUE(g_floodStarted);
    EXPECT_FALSE(g_floodEnded) << "the application ended inside its wait";
    EXPECT_GT(g_commandsQueued.load(), 0) << "the ring took commands until it was full";
    EXPECT_FALSE(SoundMixerGet()->queueStuck.load()) << "ended by the request, not by the ring's time-out";
    // A wait as long as the ring's own limit would mean that the time-out, and not the request,
    // had ended it.
    EXPECT_LT(waited, std::chrono::milliseconds(kMixerRingWaitMs));
    EXPECT_EQ(DeviceExitValue(), 4);
    SubsystemsStop(kSubsystemSound);
    ThreadCoreStop();
    FibreThreadFree();
}

TEST_F(SoundOutput, AOneKilohertzToneReachesTheFileAtItsFrequencyAndLevel) {
    ASSERT_EQ(SubsystemsStart(kSubsystemSound), 0);
    // Ten periods of 1 kHz at the output frequency, played 50 times at half volume.
    std::vector<int16_t> tone(441);
    // A period is 44.1 samples, so 441 samples end exactly where the next repeat begins. Fifty
    // repeats join without a jump into 22050 frames, half a second.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * i / 44.1)));
    ASSERT_EQ(k7qSoundChannelSetInt(0, 1, 44100), 0);
    // 128 of 256 halves the amplitude from 16000 to 8000, the level checked at the end. The rate
    // equals the output's, so the pitch stays as it is.
    ASSERT_EQ(k7qSoundChannelSetInt(0, 3, 128), 0);
    ASSERT_EQ(k7qSoundChannelRegister(0, K7Q_SOUND_STOP, OnStopNoteDirectCall, nullptr), 0);
    ASSERT_EQ(k7qSoundChannelPlay(0, tone.data(), static_cast<uint32_t>(tone.size()), 50, 0), 0);
    ASSERT_TRUE(WaitStopped());
    EXPECT_TRUE(g_stopDirect) << "API calls from the output thread's callbacks run directly";

    // Still running: the header already tells the data written so far. The output thread
    // may be writing while the file is read; a read between its data and its header sees the
    // header of the write before, so the sizes are read again until a read between two writes.
    std::vector<uint8_t> partial;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        partial = ReadFile(path);
        // Offset 4 holds the file size less 8 and offset 40 the size of the data. With a header of
        // 44 bytes they differ by 36 when both belong to the same write.
        if (partial.size() >= 44 && U32(partial, 4) == U32(partial, 40) + 36) break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the header's sizes never agreed";
    }
    // Data may already be in the file that the header does not tell yet, so the file can be longer
    // but not shorter.
    EXPECT_GE(partial.size() - 44, U32(partial, 40));
    SubsystemsStop(kSubsystemSound);

    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U16(file, 20), 1);      // PCM
    EXPECT_EQ(U16(file, 22), 2);      // stereo
    EXPECT_EQ(U32(file, 24), 44100u);
    EXPECT_EQ(U16(file, 34), 16);
    EXPECT_EQ(U32(file, 40), file.size() - 44);
    EXPECT_EQ(U32(file, 4), file.size() - 8);

    size_t frames = (file.size() - 44) / 4;
    // A frame is four bytes, a 16-bit left sample and then the right one, which starts two bytes
    // later at 46.
    auto left = [&](size_t f) { return static_cast<int16_t>(U16(file, 44 + 4 * f)); };
    auto right = [&](size_t f) { return static_cast<int16_t>(U16(file, 46 + 4 * f)); };
    // Skips the silence before the tone. Two zeros in a row are needed to go on, because the
    // tone's own first sample is zero and has to be kept.
    size_t first = 0;
    while (first < frames && left(first) == 0 && left(first + 1) == 0) ++first;
    ASSERT_GE(frames - first, 22050u) << "the whole tone is in the file";
    // Half a second of the tone: rising zero crossings give the frequency, RMS the level.
    int crossings = 0;
    double sum = 0;
    for (size_t f = first; f < first + 22050; ++f) {
        EXPECT_EQ(left(f), right(f));
        if (left(f) < 0 && left(f + 1) >= 0) ++crossings;
        sum += static_cast<double>(left(f)) * left(f);
    }
    // Half a second holds 500 periods, so doubling the crossings gives Hertz; the tolerance of 4
    // allows for two crossings more or less. A sine's RMS is its peak over the root of two, here
    // about 5657.
    EXPECT_NEAR(crossings * 2.0, 1000.0, 4.0);
    EXPECT_NEAR(std::sqrt(sum / 22050), 8000 / std::sqrt(2.0), 40.0);
}

}  // namespace
