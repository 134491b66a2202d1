/*
 * Mixes the sound of up to 32 media streams into the output buffer, with one ring of samples for
 * each. MediaSoundStreamWrite fills a ring without a lock, and MediaSoundInputAdd, once installed
 * as the output's input, takes samples out and adds them to what the buffer holds. The counts
 * written and read only grow: their difference is the fill, and their remainder by the capacity is
 * the place in the ring. The lock guards the stream table and the drained callback.
 */
#include "launcher/media/mediadevice/media_sound_input.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "launcher/media/sound/sound_output.h"

namespace k7q {

// One writer (the graph's streaming thread) and one reader (the output thread).
// Gains in 1/65536.
constexpr int32_t kUnityGain = 1 << 16;

struct MediaSoundStream {
    int32_t rate;
    int32_t channels;
    size_t capacity;  // samples
    std::unique_ptr<int16_t[]> ring;
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> read{0};
    // Set on the UI thread, acted on by the output thread.
    std::atomic<bool> held{false};
    std::atomic<int32_t> gain{kUnityGain};
    std::atomic<uint64_t> dropTo{0};
    // Under the table's lock.
    void (*drained)(uintptr_t) = nullptr;
    uintptr_t drainedToken = 0;
};

namespace {

constexpr int kStreamsMax = 32;
std::mutex g_lock;
MediaSoundStream* g_streams[kStreamsMax] = {};

int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

MediaSoundStream* MediaSoundStreamCreate(int32_t rate, int32_t channels) {
    if (rate <= 0 || channels <= 0) return nullptr;
    auto* s = new MediaSoundStream;
    s->rate = rate;
    s->channels = channels;
    // Two seconds: the music arrives half a second ahead of its time, and an output thread
    // that has run late takes what piled up meanwhile.
    s->capacity = 2 * static_cast<size_t>(rate) * static_cast<size_t>(channels);
    s->ring.reset(new int16_t[s->capacity]);
    std::lock_guard<std::mutex> guard(g_lock);
    for (MediaSoundStream*& slot : g_streams) {
        if (slot) continue;
        slot = s;
        return s;
    }
    delete s;
    return nullptr;
}

// Taking the stream out under the lock waits for a running mix to finish. The writer takes no
// lock, so it must have stopped before this call.
void MediaSoundStreamDestroy(MediaSoundStream* stream) {
    if (!stream) return;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (MediaSoundStream*& slot : g_streams)
            if (slot == stream) slot = nullptr;
    }
    delete stream;
}

void MediaSoundStreamWrite(void* data, const int16_t* frames, int32_t count) {
    auto* s = static_cast<MediaSoundStream*>(data);
    if (!s || count <= 0) return;
    const uint64_t w = s->written.load(std::memory_order_relaxed);
    const uint64_t r = s->read.load(std::memory_order_acquire);
    // Samples that do not fit are dropped rather than waited for. The counts move in multiples of
    // the channels, so the cut falls between frames.
    const size_t room = s->capacity - static_cast<size_t>(w - r);
    const size_t n = std::min(room, static_cast<size_t>(count) * static_cast<size_t>(s->channels));
    for (size_t i = 0; i < n; ++i) s->ring[(w + i) % s->capacity] = frames[i];
    // The release store comes after the copy, so a reader that sees the new count also sees the
    // samples.
    s->written.store(w + n, std::memory_order_release);
}

void MediaSoundStreamHold(MediaSoundStream* stream, bool held) {
    if (stream) stream->held.store(held, std::memory_order_release);
}

void MediaSoundStreamSetGain(MediaSoundStream* stream, double gain) {
    if (stream)
        stream->gain.store(static_cast<int32_t>(std::lround(std::clamp(gain, 0.0, 1.0) * kUnityGain)),
                           std::memory_order_release);
}

void MediaSoundStreamDrop(MediaSoundStream* stream) {
    // Just the mixing side moves read; this leaves a mark that the next mix skips to.
    if (stream) stream->dropTo.store(stream->written.load(std::memory_order_acquire), std::memory_order_release);
}

// True means nothing is left and notify will not be called; false means it is called once, later.
// The lock keeps the mix from emptying the ring between the test and the registration, which would
// lose the call.
bool MediaSoundStreamWhenDrained(MediaSoundStream* stream, void (*notify)(uintptr_t), uintptr_t token) {
    if (!stream) return true;
    std::lock_guard<std::mutex> guard(g_lock);
    if (stream->read.load(std::memory_order_acquire) == stream->written.load(std::memory_order_acquire)) return true;
    stream->drained = notify;
    stream->drainedToken = token;
    return false;
}

void MediaSoundInputAdd(void*, int16_t* frames, int32_t count) {
    const int32_t rate = OutputFrequency(), channels = OutputChannels();
    std::lock_guard<std::mutex> guard(g_lock);
    for (MediaSoundStream* s : g_streams) {
        if (!s || s->held.load(std::memory_order_acquire)) continue;
        const uint64_t r = std::max(s->read.load(std::memory_order_relaxed), s->dropTo.load(std::memory_order_acquire));
        // Loaded after dropTo, so w cannot lie behind r and the difference cannot wrap.
        const uint64_t w = s->written.load(std::memory_order_acquire);
        size_t n = static_cast<size_t>(w - r);
        // A stream of another rate or channel count is not converted: its whole fill is consumed
        // unheard, and it still counts as drained.
        if (s->rate == rate && s->channels == channels) {
            n = std::min(n, static_cast<size_t>(count) * static_cast<size_t>(channels));
            const int32_t gain = s->gain.load(std::memory_order_acquire);
            for (size_t i = 0; i < n; ++i)
                frames[i] = Saturate(frames[i] + ((s->ring[(r + i) % s->capacity] * gain) >> 16));
        }
        s->read.store(r + n, std::memory_order_release);
        if (s->drained && r + n == w) {
            void (*notify)(uintptr_t) = s->drained;
            // Cleared first, so it fires once. The call runs with g_lock held, so notify must not
            // call back into functions here that take the lock.
            s->drained = nullptr;
            notify(s->drainedToken);
        }
    }
}

void MediaSoundInputInstall(bool on) { OutputSetInput(on ? MediaSoundInputAdd : nullptr, nullptr); }

}  // namespace k7q
