/*
 * Feeds a host sound sink from one thread: each pass asks how far the sink has played, has the
 * fill callback produce the missing frames, lets the optional input add to them, and writes the
 * result until the sink is fillAhead frames ahead. All state sits in g_out. The callbacks and the
 * stop flags are atomics, but the sink and the frame counter have no lock, so opening, resuming
 * and shutting down change them only while the thread is not running.
 */
#include "launcher/media/sound/sound_output.h"

#include <atomic>
#include <memory>

#include "launcher/core/config/config.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/host/host_thread.h"
#include "launcher/host/sound/sound_sink.h"

namespace k7q {
namespace {

constexpr int32_t kWakeMs = 10;
constexpr int32_t kChunkFrames = 1024;

struct Output {
    std::atomic<OutputFillFn> fill{nullptr};
    std::atomic<void*> data{nullptr};
    std::atomic<OutputFillFn> input{nullptr};
    std::atomic<void*> inputData{nullptr};
    bool created = false;
    std::unique_ptr<host::SoundSink> sink;
    host::ThreadHandle thread;
    // Created by the first OutputOpen and given up in OutputShutdown. ThreadStop posts it so that
    // the thread leaves its wait at once instead of after kWakeMs.
    host::Semaphore* wake = nullptr;
    std::atomic<bool> stopRequest{false};
    // Read by ring writers on any thread (a callback on the output thread too).
    std::atomic<bool> threadStopped{true};
    // Frames written since the sink's last restart, compared with the sink's Position. It belongs
    // to the thread while that runs, and is reset only around a restart.
    int64_t written = 0;
    int32_t frequency = kOutputFrequencyClosed;
    int32_t channels = 1;
    int32_t fillAhead = 1500;
};
Output g_out;

// The thread fills only while an application runs: its callbacks live in its module.
bool AppLoaded() { return DeviceCore().applicationRunning.load(std::memory_order_relaxed); }

void ThreadMain(void*) {
    ThreadRecordCreate();
    // Sized for stereo, the larger of the two channel counts OutputOpen can choose.
    int16_t frames[kChunkFrames * 2];
    while (!g_out.stopRequest.load(std::memory_order_acquire)) {
        OutputFillFn fill = g_out.fill.load(std::memory_order_acquire);
        if (g_out.created && fill && AppLoaded()) {
            void* data = g_out.data.load(std::memory_order_acquire);
            int64_t position = g_out.sink->Position();
            // With 5292 frames of fill-ahead, position 0 and nothing written, 5292 frames are due:
            // five chunks of 1024 and a last one of 172. Once 441 frames have played, 441 are due
            // again.
            int64_t due = position + g_out.fillAhead - g_out.written;
            // Nothing is written in this pass; the next one finds a full fill-ahead due, counted
            // from the current position.
            if (due < 0) g_out.written = position;  // the writer got ahead, as after a reset
            while (due > 0) {
                int32_t k = due < kChunkFrames ? static_cast<int32_t>(due) : kChunkFrames;
                fill(data, frames, k);
                if (OutputFillFn add = g_out.input.load(std::memory_order_acquire))
                    add(g_out.inputData.load(std::memory_order_acquire), frames, k);
                g_out.sink->Write(frames, k);
                g_out.written += k;
                due -= k;
            }
        }
        g_out.wake->Wait(kWakeMs);
    }
    ThreadRecordRelease();
}

void ThreadStart() {
    g_out.stopRequest.store(false);
    // A post left over from an earlier stop would cut the new thread's first wait short.
    g_out.wake->Drain();
    if (host::ThreadStart(&g_out.thread, ThreadMain, nullptr, 0)) g_out.threadStopped = false;
}

// Does nothing without a valid handle, so it may follow an earlier stop. The flag is raised before
// the post, so the woken thread sees it, and threadStopped turns true only after the join, when no
// callback can still be running.
void ThreadStop() {
    if (!g_out.thread.valid) return;
    g_out.stopRequest.store(true, std::memory_order_release);
    g_out.wake->Post();
    host::ThreadJoin(&g_out.thread);
    g_out.thread = host::ThreadHandle{};
    g_out.threadStopped = true;
}

// A name that matches no driver gives ALSA, so the result is never null.
const host::SoundSinkDriver* ChosenDriver() {
    char name[kConfigValueBufferSize] = "alsa";
    ConfigGetK7qString("SoundSink", name);
    const host::SoundSinkDriver* d = host::SoundSinkFind(name);
    return d ? d : &host::kAlsaSoundSink;
}

// The SoundFillAhead setting, raised to the 120 ms minimum. A negative setting is raised
// too: it would keep the thread from ever filling, so that sounds would never end.
int32_t FillAheadSetting() {
    int32_t v = 0;
    if (ConfigGetK7qInt("SoundFillAhead", &v) != 0 || v < kOutputFillAheadMin) return kOutputFillAheadMin;
    return v;
}

// Opens the sink, creating it first if there is none. A sink kept from an earlier failed open is
// tried again without reading the settings anew. Only ALSA gives way to the null sink; a failure
// of another chosen driver is reported to the caller.
bool SinkOpen(int32_t channels) {
    if (!g_out.sink) {
        const host::SoundSinkDriver* d = ChosenDriver();
        char path[kConfigValueBufferSize] = "sound.wav";
        ConfigGetK7qString("SoundSinkFile", path);
        g_out.sink.reset(d->create(path));
        if (!g_out.sink) return false;
        if (g_out.sink->Open(kOutputFrequency, channels, g_out.fillAhead)) return true;
        if (d != &host::kAlsaSoundSink) return false;
        g_out.sink.reset(host::kNullSoundSink.create(path));
        if (!g_out.sink) return false;
    }
    return g_out.sink->Open(kOutputFrequency, channels, g_out.fillAhead);
}

}  // namespace

bool OutputOpen(bool stereo) {
    if (g_out.created) return false;
    if (!g_out.wake) g_out.wake = new host::Semaphore(0);
    int32_t channels = stereo ? 2 : 1;
    g_out.fillAhead = FillAheadSetting();
    if (!SinkOpen(channels)) return false;
    g_out.frequency = kOutputFrequency;
    g_out.channels = channels;
    g_out.created = true;
    g_out.sink->Restart();
    g_out.written = 0;
    // Comes last, because the thread reads created, the sink and written without a lock as soon as
    // it runs.
    ThreadStart();
    return !g_out.threadStopped;
}

void OutputSetFill(OutputFillFn fill, void* data) {
    // The data goes in before the function: the thread loads them in the opposite order, so a
    // newly seen fill never runs with data older than its own.
    g_out.data.store(data, std::memory_order_release);
    g_out.fill.store(fill, std::memory_order_release);
}

void OutputSetInput(OutputFillFn add, void* data) {
    g_out.inputData.store(data, std::memory_order_release);
    g_out.input.store(add, std::memory_order_release);
}

void OutputPause() {
    if (g_out.thread.valid && !g_out.threadStopped) ThreadStop();
    if (g_out.created) g_out.sink->Halt();
    g_out.threadStopped = true;
}

void OutputResume() {
    if (!g_out.created) return;
    // The thread never sees its counters being reset.
    ThreadStop();
    g_out.sink->Restart();
    g_out.written = 0;
    ThreadStart();
}

void OutputShutdown() {
    if (g_out.created) {
        ThreadStop();
        g_out.sink->Close();
        g_out.created = false;
    }
    // Also drops a sink that was created but failed to open, so that the next OutputOpen chooses
    // its driver from the settings again.
    g_out.sink.reset();
    OutputSetFill(nullptr, nullptr);
    if (g_out.wake) g_out.wake->Release();
    g_out.wake = nullptr;
    g_out.frequency = kOutputFrequencyClosed;
    g_out.channels = 1;
    g_out.fillAhead = 1500;
}

int32_t OutputFrequency() { return g_out.frequency; }
int32_t OutputChannels() { return g_out.channels; }
int32_t OutputFillAhead() { return g_out.fillAhead; }
bool OutputRunning() { return !g_out.threadStopped.load(std::memory_order_relaxed); }

}  // namespace k7q
