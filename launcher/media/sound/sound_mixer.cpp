/*
 * Carries changes from the API to the mixing thread through a ring of words and applies them to
 * the channels. Writers take writerLock, append a header, the arguments and an end mark, and
 * publish them by moving writeIndex; MixerProcessCommands reads up to that index, runs each
 * command and moves readIndex. Commands only alter channel state, such as the cursor, fade and
 * flags, which MixerMix then works from. MixerCreate must come before MixerStart, and no thread
 * may still be mixing when MixerDestroy runs.
 */
#include "launcher/media/sound/sound_mixer.h"

#include <new>

#include "launcher/core/device/device_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/timers/timers.h"
#include "launcher/media/sound/sound_device.h"

namespace k7q {
namespace {

constexpr uint32_t kAllChannels = 0xFFFFFFFFu;

// Room for n more words without the write index catching up with the read index.
bool Fits(int32_t write, int32_t read, int32_t n) {
    // Equal indices mean an empty ring, so a write must never end on the read index. With write
    // 250 and a six-word play, read 10 passes (256 - 254 = 2 < 10), but read 0 fails, as the write
    // would wrap to 0 and the full ring would look empty.
    return (write < read && write + n < read) ||
           (write >= read && (write + n < kMixerRingWords || write + n - (kMixerRingWords - 2) < read));
}

// Writes the words of one command under the writers' lock; false when they do not fit.
bool TryWrite(SoundMixer* m, uint32_t command, int32_t channel, std::initializer_list<uintptr_t> args,
              uint32_t playBit) {
    // The two extra words are the header and the end mark.
    int32_t n = static_cast<int32_t>(args.size()) + 2;
    host::PlainGuard guard(m->writerLock);
    int32_t w = m->writeIndex.load(std::memory_order_relaxed);
    if (!Fits(w, m->readIndex.load(std::memory_order_acquire), n)) return false;
    if (playBit) {
        // Set once the command is known to fit but before it is published: RunPlay clears the
        // pending bit, and setting it after that would leave it on for a play already begun.
        m->pendingMask.fetch_or(playBit);
        m->usedMask.fetch_or(playBit);
        // This play replaces whatever a stop lost on a full ring would have ended.
        m->overflowStops.fetch_and(~playBit);
    }
    int32_t i = w;
    // Command 10 on channel 3 becomes 0xA0003.
    m->ring[i] = (static_cast<uintptr_t>(command) << 16) | static_cast<uint32_t>(channel);
    for (uintptr_t a : args) m->ring[i = (i + 1) % kMixerRingWords] = a;
    m->ring[(i + 1) % kMixerRingWords] = kMixerEndMark;
    // The release store pairs with the reader's acquire load, so a reader that sees the new index
    // also sees all the words before it.
    m->writeIndex.store((w + n) % kMixerRingWords, std::memory_order_release);
    return true;
}

bool Write(SoundMixer* m, uint32_t command, int32_t channel, std::initializer_list<uintptr_t> args,
           uint32_t playBit) {
    int64_t t0 = host::WaitClockMs();
    for (;;) {
        if (TryWrite(m, command, channel, args, playBit)) {
            m->queueStuck.store(false, std::memory_order_relaxed);
            return true;
        }
        // The first writer to time out sets queueStuck, which spares later ones the full wait. A
        // dropped stop is kept as a bit in overflowStops; other dropped commands are lost, and the
        // caller learns it from the false result.
        if (m->queueStuck.load(std::memory_order_relaxed) || host::WaitClockMs() - t0 > kMixerRingWaitMs) {
            m->queueStuck.store(true, std::memory_order_relaxed);
            if (command == kMixerStop) m->overflowStops.fetch_or(1u << (channel & 31));
            if (command == kMixerStopAll) m->overflowStops.store(kAllChannels);
            return false;
        }
        // Mixes when no output thread does, so that the ring drains.
        SoundTick(k7qTimerGetMs());
        DeviceQuitRequestPoll();
        host::ThreadYieldProcessor();
    }
}

// Starts over from the full step count, whatever an earlier fade had left.
void StartFade(SoundMixer* m, SoundChannel* c, bool in) {
    c->fadeCounter = static_cast<int16_t>(m->fadeSteps);
    c->fadeIn = in ? 1 : 0;
    c->fadeSamples = 0;
}

// Arguments in the order MixerPlay queues them: first sample, end, repeat count, loop start.
// Leftover pause, fade and stop states are cleared so that they cannot act on the new sound.
void RunPlay(SoundMixer* m, SoundChannel* c, const uintptr_t* a) {
    c->paused.store(0, std::memory_order_relaxed);
    c->fadeCounter = 0;
    c->stopping = 0;
    ResampleCursor& cur = c->cursor;
    cur.step = MixerStepFor(m, c->rate.load(std::memory_order_relaxed));
    cur.volume = c->mixingVolume;
    m->pendingMask.fetch_and(~(1u << c->number));
    cur.end = reinterpret_cast<const int16_t*>(a[1]);
    cur.loopStart = reinterpret_cast<const int16_t*>(a[3]);
    cur.repeatsLeft = static_cast<int32_t>(a[2]);
    // A repeat count of 0 means endless.
    c->repeatForever = cur.repeatsLeft == 0;
    cur.phase = 0;
    cur.saved = 0;
    cur.carry = 0;
    // Comes last because a non-null pointer is what marks the channel as playing; by now the rest
    // of the cursor describes the new data.
    SetCurrent(&cur, reinterpret_cast<const int16_t*>(a[0]));
}

void RunOnChannel(SoundMixer* m, uint32_t command, SoundChannel* c, const uintptr_t* a) {
    bool playing = ChannelIsPlaying(c);
    auto fn = [&](int i) { return reinterpret_cast<K7qSoundCallback>(a[i]); };
    auto data = [&](int i) { return reinterpret_cast<void*>(a[i]); };
    switch (command) {
        case kMixerPlay: RunPlay(m, c, a); break;
        case kMixerStop:
            // The sample pointer stays set, so the channel still counts as playing while it fades
            // out. A resume that runs before the end clears this flag again and fades back in.
            c->stopping = 1;
            if (playing) StartFade(m, c, false);
            break;
        case kMixerVolume:
            c->mixingVolume = c->cursor.volume = static_cast<int16_t>(a[0]);
            break;
        case kMixerPause:
            c->paused.store(1, std::memory_order_relaxed);
            if (playing) StartFade(m, c, false);
            break;
        case kMixerResume:
            c->stopping = 0;
            c->paused.store(0, std::memory_order_relaxed);
            if (playing) StartFade(m, c, true);
            break;
        case kMixerRate:
            c->rate.store(static_cast<int32_t>(a[0]), std::memory_order_relaxed);
            // The cursor keeps its own step, so a new rate reaches a sound already playing only
            // through this line.
            c->cursor.step = MixerStepFor(m, static_cast<int32_t>(a[0]));
            break;
        case kMixerSetEndCallback: c->endCallback = fn(0), c->endUser = data(1); break;
        case kMixerSetGenerateCallback: c->generate = fn(0), c->generateUser = data(1); break;
        case kMixerSetStereoCallback: c->stereoGenerate = fn(0), c->stereoUser = data(1); break;
        case kMixerSetStopCallback: c->stopCallback = fn(0), c->stopUser = data(1); break;
        default: break;
    }
}

void RunCommand(SoundMixer* m, uint32_t command, int32_t channel, const uintptr_t* a) {
    auto each = [&](uint32_t perChannel) {
        for (int32_t i = 0; i < m->channelCount; ++i) RunOnChannel(m, perChannel, m->channels[i], a);
    };
    switch (command) {
        case kMixerStopAll: each(kMixerStop); return;
        case kMixerPauseAll: each(kMixerPause); return;
        case kMixerResumeAll: each(kMixerResume); return;
        case kMixerReapplyVolumes:
            for (int32_t i = 0; i < m->channelCount; ++i) m->channels[i]->cursor.volume = m->channels[i]->mixingVolume;
            return;
        case kMixerClearCallbacks:
            for (int32_t i = 0; i < m->channelCount; ++i) {
                SoundChannel* c = m->channels[i];
                c->endCallback = c->generate = c->stopCallback = nullptr;
                c->endUser = c->generateUser = c->stopUser = nullptr;
            }
            return;
        default:
            // The reader masks the channel to 0..255, so the upper bound is enough; it also covers
            // a mixer that got fewer channels than planned.
            if (channel < m->channelCount) RunOnChannel(m, command, m->channels[channel], a);
            return;
    }
}

constexpr int kMaxArgs = 4;

// Must agree with what the writers queue. Too low a count loses arguments, and too high a one
// swallows the end mark and runs into the next command.
int ArgumentCount(uint32_t command) {
    switch (command) {
        case kMixerPlay: return 4;
        case kMixerVolume: case kMixerRate: return 1;
        case kMixerSetEndCallback: case kMixerSetGenerateCallback: case kMixerSetStereoCallback:
        case kMixerSetStopCallback: return 2;
        default: return 0;
    }
}

}  // namespace

void SetCurrent(ResampleCursor* cursor, const int16_t* current) {
    std::atomic_ref<const int16_t*>(cursor->current).store(current, std::memory_order_relaxed);
}

bool ChannelIsPlaying(const SoundChannel* channel) {
    auto& current = const_cast<const int16_t*&>(channel->cursor.current);
    return std::atomic_ref<const int16_t*>(current).load(std::memory_order_relaxed) != nullptr;
}

SoundMixer* MixerCreate() {
    auto* m = new (std::nothrow) SoundMixer{};
    if (!m) return nullptr;
    m->masterVolume = 255;
    m->volumeScale = 100;
    m->fadeSteps = kFadeStepsDefault;
    return m;
}

// Stops at the first failed allocation, so channelCount tells how many channels exist. Each number
// equals its index, which RunPlay relies on for the mask bit. The default frequency is set last
// because its ratio needs outputFrequency.
void MixerStart(SoundMixer* m, int32_t outputFrequency, bool stereo) {
    m->outputFrequency = outputFrequency;
    m->stereo = stereo;
    for (int32_t i = 0; i < kSoundChannelCount && m->channelCount < kSoundChannelSlots; ++i) {
        auto* c = new (std::nothrow) SoundChannel{};
        if (!c) break;
        c->apiVolume = 256;
        c->number = m->channelCount;
        c->mixingVolume = 256;
        c->cursor.volume = 256;
        c->rate = 11000;
        m->channels[m->channelCount++] = c;
    }
    MixerSetDefaultFrequency(m, 11000);
}

void MixerDestroy(SoundMixer* m) {
    if (!m) return;
    while (m->channelCount > 0) {
        delete m->channels[--m->channelCount];
        m->channels[m->channelCount] = nullptr;
    }
    OsFree(m->sideBuffer);
    OsFree(m->fadeBuffer);
    delete m;
}

bool MixerQueue(SoundMixer* m, uint32_t command, int32_t channel, std::initializer_list<uintptr_t> args) {
    return Write(m, command, channel, args, 0);
}

bool MixerPlay(SoundMixer* m, int32_t channel, const int16_t* samples, uint32_t count, int32_t repeat,
               uint32_t loopFrom) {
    // A loop start at or past the end would give later passes nothing to play, and the
    // pass would never make progress: such a loop starts at the beginning.
    if (loopFrom >= count) loopFrom = 0;
    // The channel must be 0..31 for the shift. The repeat count passes through uint32_t so that a
    // negative value is not widened with sign bits; RunPlay casts it back.
    return Write(m, kMixerPlay, channel,
                 {reinterpret_cast<uintptr_t>(samples), reinterpret_cast<uintptr_t>(samples + count),
                  static_cast<uintptr_t>(static_cast<uint32_t>(repeat)), reinterpret_cast<uintptr_t>(samples + loopFrom)},
                 1u << channel);
}

void MixerProcessCommands(SoundMixer* m) {
    // Commands added during this run wait for the next one, so busy writers cannot keep the loop
    // going.
    int32_t snapshot = m->writeIndex.load(std::memory_order_acquire);
    int32_t read = m->readIndex.load(std::memory_order_relaxed);
    while (read != snapshot) {
        uintptr_t header = m->ring[read];
        read = (read + 1) % kMixerRingWords;
        uint32_t command = static_cast<uint32_t>(header >> 16);
        int32_t channel = static_cast<int32_t>(header & 0xFF);
        uintptr_t args[kMaxArgs] = {};
        // Arguments are taken by count, so one that happens to equal the end mark is not mistaken
        // for it.
        for (int i = 0; i < ArgumentCount(command) && read != snapshot; ++i) {
            args[i] = m->ring[read];
            read = (read + 1) % kMixerRingWords;
        }
        // An unknown command only skips its words up to the end mark.
        while (read != snapshot) {
            uintptr_t word = m->ring[read];
            read = (read + 1) % kMixerRingWords;
            if (word == kMixerEndMark) break;
        }
        RunCommand(m, command, channel, args);
        // Released after each command rather than at the end, so a waiting writer gets room early.
        m->readIndex.store(read, std::memory_order_release);
    }
    // Runs after the ring, because a lost stop was issued later than the plays that filled it and
    // has to end them too.
    uint32_t stops = m->overflowStops.exchange(0);
    for (int32_t i = 0; stops && i < m->channelCount; ++i)
        if (stops & (1u << i)) RunOnChannel(m, kMixerStop, m->channels[i], nullptr);
}

void MixerFill(void* mixer, int16_t* target, int32_t frames) {
    auto* m = static_cast<SoundMixer*>(mixer);
    MixerProcessCommands(m);
    // A null target still drains the ring.
    if (target) MixerMix(m, target, frames);
}

int32_t MixerStepFor(const SoundMixer* m, int32_t rate) {
    // The ratio is rounded down, so equal rates would miss 4096: at 44100 Hz it is 23, and 44100 *
    // 23 >> 8 gives 3962. Other rates keep that small error; 22050 gives 1981 rather than 2048.
    if (rate == m->outputFrequency) return 4096;
    int32_t ratio = m->rateRatio.load(std::memory_order_relaxed);
    return static_cast<int32_t>(((static_cast<uint32_t>(rate) * static_cast<uint32_t>(ratio)) >> 8) & 0xFFFF);
}

void MixerSetMasterVolume(SoundMixer* m, int32_t v) {
    int32_t previous = m->masterVolume.load(std::memory_order_relaxed);
    if (v == previous) return;
    // Stored before the start below, which does nothing while the master volume reads 0.
    m->masterVolume.store(v, std::memory_order_relaxed);
    if (v == 0) {
        // The pump may take over once the output pauses; a fresh reference keeps it from counting
        // time the output has already mixed.
        SoundPumpSetLastTime(k7qTimerGetMs());
        SoundOutputPause();
    } else if (previous == 0) {
        SoundOutputStart();
    }
    MixerQueue(m, kMixerReapplyVolumes, 0, {});
}

void MixerSetDefaultFrequency(SoundMixer* m, int32_t f) {
    m->defaultFrequency.store(f, std::memory_order_relaxed);
    // 1048576 is 4096 * 256, and MixerStepFor shifts the 256 out again. The check avoids dividing
    // by zero on a mixer that has not started.
    if (m->outputFrequency != 0) m->rateRatio.store(1048576 / m->outputFrequency, std::memory_order_relaxed);
    // Playing channels keep their rate. Idle ones need no command, as RunPlay works out the step
    // from the stored rate.
    for (int32_t i = 0; i < m->channelCount && i < kSoundChannelCount; ++i)
        if (!ChannelIsPlaying(m->channels[i])) m->channels[i]->rate.store(f, std::memory_order_relaxed);
}

}  // namespace k7q
