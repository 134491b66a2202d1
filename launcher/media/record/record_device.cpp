// The recording device: open, the recording thread with its delivery to the app, and the
// close. The thread alternates between the two buffers: it fills one from the capture
// source, hands it to the app, and goes on with the other.
#include "launcher/media/record/record_device.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "api/k7q_hash.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/host/host_thread.h"
#include "launcher/media/record/sound_record.h"
#include "launcher/media/sound/sound_mixer.h"

namespace k7q {

namespace {

constexpr uint64_t kDefaultFirstBytes = 1024;
constexpr uint64_t kDefaultSecondBytes = 1280;
constexpr uint64_t kMaxBufferBytes = 0x7FFFFFFE;  // sample counts stay within 32 bits
constexpr int32_t kScratchSamples = 1024;
constexpr int kCloseWaitMs = 500;

host::CaptureOpenFn g_open = &host::CaptureOpenAlsa;

}  // namespace

// The device: one reference for the globals while open, one for the thread while it runs.
struct RecordDevice : host::RefCounted {
    std::unique_ptr<host::CaptureSource> source;
    K7qSoundRecordCallback callback = nullptr;
    void* userData = nullptr;
    int32_t sampleRate = 0;
    int32_t volume = kRecordUnityVolume;
    int16_t* buffers[2] = {};
    uint32_t bytes[2] = {};
    uint32_t bufferIndex = 0;  // its lowest bit picks the buffer to fill next
    ResampleCursor cursor{};   // phase 0 at the start
    std::atomic<bool> stop{false};
    std::mutex endLock;
    std::condition_variable endSignal;
    bool ended = false;
    host::ThreadHandle thread;         // joined by a close that sees it end, else let go
    RecordGlobals* globals = nullptr;  // touched by the thread only to close a failed device

    ~RecordDevice() override {
        source.reset();
        for (int16_t*& b : buffers) OsFree(b);
    }
};

namespace {

thread_local RecordDevice* t_recording = nullptr;  // the device of the recording thread

void Deliver(RecordDevice& d, const int16_t* samples, int32_t count) {
    RecordBufferInfo info{samples, count, 0};
    CallbackMark mark;
    d.callback(&info, d.userData);
}

// One captured buffer to the app: as it is when no scaling is asked, else through the
// mixer's resampler in chunks of at most 1024 samples. Its cursor goes on from buffer to
// buffer, so each buffer's last sample comes at the start of the next delivery.
void RecordDeliver(RecordDevice& d, const int16_t* samples, int32_t count, int32_t capturedRate, bool applyVolume) {
    if (capturedRate == d.sampleRate && (d.volume == kRecordUnityVolume || !applyVolume)) {
        Deliver(d, samples, count);
        return;
    }
    ResampleCursor& c = d.cursor;
    c.current = samples;
    c.end = samples + count;
    c.repeatsLeft = 0;  // the last sample waits for the next buffer to interpolate into
    c.step = static_cast<int32_t>((static_cast<int64_t>(capturedRate) << 12) / d.sampleRate);
    c.volume = applyVolume ? static_cast<int16_t>(d.volume) : static_cast<int16_t>(kRecordUnityVolume);
    int16_t scratch[kScratchSamples];
    bool ended = false;
    do {
        int32_t k = ResampleMix(scratch, kScratchSamples, false, &ended, &c);
        Deliver(d, scratch, k);
    } while (!ended && !d.stop.load(std::memory_order_acquire));
}

void RecordThreadMain(void* parameter) {
    auto* d = static_cast<RecordDevice*>(parameter);
    t_recording = d;
    ThreadRecordCreate();
    ErrorRecordingRaise();  // the app's callback runs here and may call the system
    while (!d->stop.load(std::memory_order_acquire)) {
        const int i = static_cast<int>(d->bufferIndex & 1);
        const int32_t count = static_cast<int32_t>(d->bytes[i] / 2);
        if (!d->source->Read(d->buffers[i], static_cast<size_t>(count))) {
            // The device failed under the recording: close it; the recording stays on
            // until the app stops it.
            if (!d->stop.load(std::memory_order_acquire)) RecordDeviceClose(*d->globals);
            break;
        }
        if (d->stop.load(std::memory_order_acquire)) break;
        RecordDeliver(*d, d->buffers[i], count, d->sampleRate, true);
        ++d->bufferIndex;
    }
    ErrorRecordingLower();
    ThreadRecordRelease();
    {
        std::lock_guard<std::mutex> lock(d->endLock);
        d->ended = true;
    }
    d->endSignal.notify_all();
    t_recording = nullptr;
    d->Release();
}

}  // namespace

void RecordSetCaptureOpener(host::CaptureOpenFn open) { g_open = open ? open : &host::CaptureOpenAlsa; }

void RecordFail(const char* detail, int32_t code) {
    k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(static_cast<int32_t>(kRecordHash), code, 1);
}

RecordBufferSizes RecordBufferSizesFor(int32_t durationMs, int32_t sampleRate) {
    uint64_t size = 0;
    if (durationMs > 0 && sampleRate > 0)
        size = (static_cast<uint64_t>(durationMs) * static_cast<uint64_t>(sampleRate) * 2 + 999) / 1000;
    // A buffer without one whole sample would be delivered empty for ever.
    if (size < 2) return {kDefaultFirstBytes, kDefaultSecondBytes};
    return {size, size};
}

bool RecordDeviceOpen(RecordGlobals& g) {
    std::unique_ptr<host::CaptureSource> source = g_open(g.sampleRate);
    if (!source) {
        RecordDeviceClose(g);
        RecordFail("K7Q_SOUND_RECORD_ERR_DEVICE", K7Q_SOUND_RECORD_ERR_DEVICE);
        return false;
    }
    auto* d = new RecordDevice;
    d->source = std::move(source);
    d->callback = g.callback;
    d->userData = g.userData;
    d->sampleRate = g.sampleRate;
    d->volume = g.volume;
    d->globals = &g;
    const RecordBufferSizes sizes = RecordBufferSizesFor(g.bufferDuration, g.sampleRate);
    const uint64_t wanted[2] = {sizes.first, sizes.second};
    bool ready = true;
    for (int i = 0; i < 2 && ready; ++i) {
        ready = wanted[i] <= kMaxBufferBytes;
        if (ready) d->buffers[i] = static_cast<int16_t*>(OsMallocChecked(static_cast<size_t>(wanted[i]), true));
        ready = ready && d->buffers[i];
        d->bytes[i] = static_cast<uint32_t>(wanted[i]);
    }
    ready = ready && d->source->Start();
    if (ready) {
        // Open before the thread runs: a device that fails at once is closed by the thread.
        // The thread may close it and drop both other references before the start returns.
        g.device.store(d, std::memory_order_release);
        d->Retain();  // this call's
        d->Retain();  // the thread's
        host::ThreadHandle thread;
        ready = host::ThreadStart(&thread, &RecordThreadMain, d, 0);
        if (ready) {
            d->thread = thread;  // read only by a later close on another thread
        } else {
            d->Release();
            g.device.store(nullptr, std::memory_order_release);
        }
        d->Release();
    }
    if (!ready) {
        d->Release();
        RecordFail("Failed to start recording using waveIn", K7Q_SOUND_RECORD_ERR_DEVICE);
        return false;
    }
    return true;
}

void RecordDeviceClose(RecordGlobals& g) {
    RecordDevice* d = g.device.exchange(nullptr, std::memory_order_acq_rel);
    if (!d) return;
    d->stop.store(true, std::memory_order_release);
    d->source->Interrupt();
    bool ended = false;
    if (t_recording != d) {
        std::unique_lock<std::mutex> lock(d->endLock);
        ended = d->endSignal.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs), [d] { return d->ended; });
    }
    // A thread that has ended has dropped its reference: the device goes here. One still
    // inside the app's callback keeps the device and the buffers until it leaves.
    if (ended) {
        host::ThreadJoin(&d->thread);
    } else {
        host::ThreadHandle thread = t_recording == d ? host::ThreadSelf() : d->thread;
        host::ThreadForget(&thread);
    }
    d->Release();
}

}  // namespace k7q
