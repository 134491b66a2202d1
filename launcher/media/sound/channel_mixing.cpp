// One mixing pass: each playing channel is produced by its generate-audio callback, copied
// at its own rate or resampled with linear interpolation; ends of data, fades, the stereo
// side buffer and the master volume. Integer arithmetic only.
#include <cstring>

#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/media/sound/sound_mixer.h"

namespace k7q {
namespace {

// Clamps to the 16-bit range, so loud sums flatten instead of wrapping: 30000 + 10000 gives 32767,
// not a negative sample.
inline int16_t Sat16(int32_t x) { return static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }

void CallStop(SoundChannel* c) {
    if (!c->stopCallback) return;
    K7qSoundStopInfo info{c->number, {0, 0, 0}};
    CallbackMark mark;
    c->stopCallback(&info, c->stopUser);
}

// Grows a mixer-owned buffer to at least bytes; false when it cannot.
bool Reserve(int16_t** buffer, int32_t* size, int32_t bytes) {
    // The size is in bytes, not samples, and never shrinks. Buffer and size are written back only
    // after the reallocation succeeded, so a failure leaves the caller's pair as it was.
    if (*size >= bytes) return true;
    void* grown = OsReallocChecked(*buffer, static_cast<size_t>(bytes), true);
    if (!grown) return false;
    *buffer = static_cast<int16_t*>(grown);
    *size = bytes;
    return true;
}

// At the end of the data: false when the channel stopped, true when it goes on.
bool ChannelEndOfSample(SoundChannel* c) {
    ResampleCursor& cur = c->cursor;
    // A count of 2 becomes 1 at the first end and loops, then 0 at the second and stops. Zero is
    // not decremented further, and an endless channel is set back to -1 each time so that its
    // count can never run down to 0.
    if (cur.repeatsLeft != 0) --cur.repeatsLeft;
    if (c->repeatForever) cur.repeatsLeft = -1;
    // A channel fed by a generate callback is put exactly on its end, which makes the overshoot
    // below 0.
    if (c->generate || c->stereoGenerate) SetCurrent(&cur, cur.end);
    // Resampling can step past the end. Carrying the surplus into the next round keeps the rhythm
    // of the steps: a position 2 samples past the end goes on 2 samples after the loop start.
    intptr_t overshoot = cur.current > cur.end ? cur.current - cur.end : 0;
    if (c->endCallback) {
        K7qSoundEndInfo info{c->number, cur.repeatsLeft, nullptr, 0};
        int32_t goOn;
        {
            CallbackMark mark;
            goOn = c->endCallback(&info, c->endUser);
        }
        // With an end callback the returned value decides, not the repeat count: zero stops the
        // channel, anything else continues it, in the buffer put into info or again from the loop
        // start.
        if (goOn == 0) {
            CallStop(c);
            SetCurrent(&cur, nullptr);
            return false;
        }
        if (info.newSamples && info.newCount > 0) {
            cur.loopStart = info.newSamples + overshoot;
            cur.end = cur.loopStart + info.newCount;
            SetCurrent(&cur, cur.loopStart);
        } else {
            SetCurrent(&cur, cur.loopStart);
        }
        return true;
    }
    if (cur.repeatsLeft == 0) {
        SetCurrent(&cur, nullptr);
        CallStop(c);
        return false;
    }
    SetCurrent(&cur, cur.loopStart + overshoot);
    return true;
}

// Produces the channel's frames of this pass into target; true when it stopped during the
// pass (the rest of the target is then silence when it was written, not mixed).
bool ChannelMix(SoundChannel* c, int16_t* target, int32_t frames, bool mix, bool stereo) {
    ResampleCursor& cur = c->cursor;
    const int32_t width = stereo ? 2 : 1;
    int32_t remaining = frames;
    // Captures remaining and target by reference, so both must be up to date before it is called:
    // it then clears exactly the part not yet produced. When mixing, that part holds other
    // channels' sound and is left alone.
    auto stopped = [&] {
        if (!mix) std::memset(target, 0, static_cast<size_t>(remaining) * width * 2);
        return true;
    };

    if (c->generate || stereo) {
        K7qSoundCallback callback = stereo ? c->stereoGenerate : c->generate;
        void* user = stereo ? c->stereoUser : c->generateUser;
        int idle = 0;
        for (;;) {
            K7qSoundFillInfo info{};
            info.channel = c->number;
            info.target = target;
            info.framesWanted = remaining;
            info.mix = mix;
            info.samples = cur.current;
            info.samplesAvailable = static_cast<int32_t>(cur.end - cur.current);
            info.stereo = stereo;
            int32_t k;
            {
                CallbackMark mark;
                k = callback(&info, user);
            }
            // The callback's result is clamped to 0..remaining, because it moves the target
            // pointer and must not carry it outside the pass.
            if (k < 0) k = 0;
            if (k > remaining) k = remaining;
            remaining -= k;
            target += k * width;
            // The end is handled before the test for a full pass, so data that ends exactly with
            // the pass is finished now and not in the next one.
            if (info.endOfSample && !ChannelEndOfSample(c)) return stopped();
            if (remaining == 0) return false;
            // A callback that makes no progress would hold the pass for ever: the rest of
            // this pass stays silent.
            if (k == 0 && ++idle > 1) {
                if (!mix) std::memset(target, 0, static_cast<size_t>(remaining) * width * 2);
                return false;
            }
        }
    }

    // Steps are fixed point with 12 fraction bits, so 4096 is exactly one source sample per output
    // frame and needs no interpolation.
    if (cur.step == 4096) {
        for (;;) {
            const int16_t* s = cur.current;
            intptr_t available = cur.end - s;
            int32_t k = available <= 0 ? 0 : available < remaining ? static_cast<int32_t>(available) : remaining;
            remaining -= k;
            const int32_t volume = cur.volume;
            if (volume == 0) {
                if (!mix) std::memset(target, 0, static_cast<size_t>(k) * 2);
            } else if (mix) {
                // Volume 256 is unity: a sample of 1000 at volume 128 adds 500.
                for (int32_t i = 0; i < k; ++i) target[i] = Sat16(target[i] + ((s[i] * volume) >> 8));
            } else {
                for (int32_t i = 0; i < k; ++i) target[i] = Sat16((s[i] * volume) >> 8);
            }
            SetCurrent(&cur, s + k);
            target += k;
            if (cur.current >= cur.end && !ChannelEndOfSample(c)) return stopped();
            if (remaining == 0) return false;
        }
    }

    for (;;) {
        bool ended = false;
        int32_t k = ResampleMix(target, remaining, mix, &ended, &cur);
        remaining -= k;
        target += k;
        if (ended && !ChannelEndOfSample(c)) {
            // Drops the held-over last sample, so that new data played on this channel later does
            // not start by interpolating from the old sound.
            cur.carry = 0;
            return stopped();
        }
        if (remaining == 0) return false;
    }
}

// Scales samples by f/steps, where the counter falls by one every 20 frames (40 interleaved
// samples in stereo). With 10 steps, a fade-out starting at counter 10 and fadeSamples 0 plays its
// first 20 frames at 9/10, the next at 8/10. Counter and fadeSamples live in the channel, so a
// fade continues over several passes.
void ChannelApplyFade(const SoundMixer* m, SoundChannel* c, int16_t* s, int32_t n, bool stereo) {
    const int32_t steps = m->fadeSteps;
    const int32_t length = stereo ? 40 : 20;
    int32_t f = c->fadeIn ? steps - c->fadeCounter : c->fadeCounter;
    for (int32_t i = 0; i < n; ++i) {
        if (c->fadeSamples % length == 0) {
            // When the counter runs out, a fade-out silences the rest of the buffer, while a
            // fade-in leaves the rest at full level.
            if (--c->fadeCounter == 0) {
                if (!c->fadeIn) std::memset(s + i, 0, static_cast<size_t>(n - i) * 2);
                return;
            }
            f = c->fadeIn ? steps - c->fadeCounter : c->fadeCounter;
        }
        s[i] = static_cast<int16_t>(s[i] * f / steps);
        ++c->fadeSamples;
    }
}

// One channel's part of a pass; true when it took part.
bool ChannelStep(SoundMixer* m, SoundChannel* c, int16_t* target, int32_t frames, bool mix, bool stereo) {
    if (c->fadeCounter == 0) {
        // A stop waits for its fade: the stop callback and the release of the cursor come on the
        // first pass that finds the counter at 0.
        if (c->stopping) {
            c->stopping = 0;
            CallStop(c);
            SetCurrent(&c->cursor, nullptr);
            return false;
        }
        // Pause is tested only when no fade runs, so a pausing channel is still produced until its
        // fade-out is done. Returning false tells the caller that target was not touched.
        if (c->paused.load(std::memory_order_relaxed)) return false;
        if (ChannelMix(c, target, frames, mix, stereo)) c->stopping = 0;
        return true;
    }
    // A fading channel is produced on its own, so that only its samples are scaled.
    const int32_t n = frames * (stereo ? 2 : 1);
    if (!Reserve(&m->fadeBuffer, &m->fadeBufferSize, n * 2)) {
        c->fadeCounter = 0;  // no room to fade in: the change is heard at once
        // This recurses only once, since the counter is now 0 and the first branch is taken.
        return ChannelStep(m, c, target, frames, mix, stereo);
    }
    int16_t* own = m->fadeBuffer;
    // The data ended during the fade and ChannelEndOfSample has already called the stop callback.
    // Clearing stopping keeps the next pass from calling it a second time.
    if (ChannelMix(c, own, frames, false, stereo)) {
        c->stopping = 0;
        c->fadeCounter = 0;
    }
    if (c->fadeCounter != 0) ChannelApplyFade(m, c, own, n, stereo);
    if (mix) {
        for (int32_t i = 0; i < n; ++i) target[i] = Sat16(target[i] + own[i]);
    } else {
        std::memcpy(target, own, static_cast<size_t>(n) * 2);
    }
    return true;
}

// Runs on the finished sum. The API limits the master volume to 0-256, so scaling can only shrink
// a sample and needs no saturation.
void MixerApplyMasterVolume(const SoundMixer* m, int16_t* s, int32_t count) {
    const int32_t master = m->masterVolume.load(std::memory_order_relaxed);
    if (master == 0) {
        std::memset(s, 0, static_cast<size_t>(count) * 2);
        return;
    }
    if (master == 256) return;
    for (int32_t i = 0; i < count; ++i) s[i] = static_cast<int16_t>((s[i] * master) >> 8);
}

}  // namespace

// One step per 20 frames, matching the step length in ChannelApplyFade: 1000 frames give 50 steps,
// fewer than 20 give none, and the cap of 2500 allows at most 125.
int32_t FadeStepsFor(int32_t frames) {
    if (frames < 0) frames = 0;
    if (frames > 2500) frames = 2500;
    return frames / 20;
}

// The source position is current plus phase/4096, and each output interpolates between two
// neighbours: at step 2048 the samples 0, 100 yield 0, 50, 100. Returns the outputs written, fewer
// than n when the data ended first; the caller then handles the end and calls again for the rest.
int32_t ResampleMix(int16_t* target, int32_t n, bool mix, bool* ended, ResampleCursor* c) {
    const int16_t* cur = c->current;
    // Interpolation reads the sample after the current one, so the fast loops must stop short of
    // this last one.
    const int16_t* const last = c->end - 1;
    int32_t phase = c->phase;
    const int32_t step = c->step;
    const int32_t volume = c->volume;
    int32_t written = 0;
    *ended = false;
    auto put = [&](int32_t v) {
        int32_t out = (v * volume) >> 8;
        target[written] = Sat16(mix ? target[written] + out : out);
        ++written;
    };
    auto advance = [&] {
        phase += step;
        cur += phase >> 12;
        phase &= 4095;
    };
    for (;;) {
        // Bridges the seam between two buffers or loop rounds: outputs run from the saved last
        // sample to the first new one. If the pass fills up midway, carry stays set and the bridge
        // resumes in the next pass.
        if (c->carry) {
            while (phase < 4096) {
                if (written == n) goto done;
                put(c->saved + (((cur[0] - c->saved) * phase) >> 12));
                phase += step;
            }
            // The saved sample counts as index -1, hence the minus 1: a phase of 5120 leaves cur
            // on the first new sample with phase 1024.
            cur += (phase >> 12) - 1;
            phase &= 4095;
            c->carry = 0;
            c->saved = 0;
        }
        for (;;) {
            // Unless this is the final round, the neighbour of the last sample is in data not yet
            // chosen. The sample is kept, and the end is reported so that ChannelEndOfSample can
            // set the next start.
            if (cur == last && c->repeatsLeft != 1) {
                c->saved = cur[0];
                c->carry = 1;
                *ended = true;
                goto done;
            }
            if (cur == last) {
                // The last sample of the last pass runs out toward 0.
                while (cur == last && written < n) {
                    int32_t s = cur[0];
                    // The missing neighbour is taken as 0: a last sample of 1000 at phase 1024
                    // gives 750.
                    put(s + ((-(s * phase)) >> 12));
                    advance();
                }
                if (written == n) goto done;
                continue;
            }
            if (cur > last) {
                *ended = true;
                goto done;
            }
            // Outputs until the position reaches the last sample, computed once so that
            // the loop over them tests nothing else.
            int64_t ahead = (static_cast<int64_t>(last - cur) * 4096 - phase + step - 1);
            int64_t k = step > 0 ? ahead / step : n;
            if (k > n - written) k = n - written;
            const int32_t count = static_cast<int32_t>(k);
            int16_t* t = target + written;
            // Held in 64 bits because a run over 524288 source samples or more would overflow a
            // 32-bit position.
            int64_t p = phase;
            if (volume == 0) {
                if (!mix) std::memset(t, 0, static_cast<size_t>(count) * 2);
                // A muted channel still advances, so it is at the right place when its volume
                // comes back.
                p += k * step;
            } else if (mix) {
                for (int32_t i = 0; i < count; ++i, p += step) {
                    const int16_t* s = cur + (p >> 12);
                    int32_t v = s[0] + (((s[1] - s[0]) * static_cast<int32_t>(p & 4095)) >> 12);
                    t[i] = Sat16(t[i] + ((v * volume) >> 8));
                }
            } else {
                for (int32_t i = 0; i < count; ++i, p += step) {
                    const int16_t* s = cur + (p >> 12);
                    int32_t v = s[0] + (((s[1] - s[0]) * static_cast<int32_t>(p & 4095)) >> 12);
                    t[i] = Sat16((v * volume) >> 8);
                }
            }
            written += count;
            cur += p >> 12;
            phase = static_cast<int32_t>(p & 4095);
            if (written == n) goto done;
            break;
        }
    }
done:
    SetCurrent(c, cur);
    c->phase = phase;
    return written;
}

void MixerMix(SoundMixer* m, int16_t* target, int32_t frames) {
    if (frames < 0) frames = 0;
    const bool stereo = m->stereo;
    const int32_t samples = frames * (stereo ? 2 : 1);
    bool haveSide = true;
    if (stereo) {
        haveSide = Reserve(&m->sideBuffer, &m->sideBufferSize, frames * 2);
        if (haveSide) std::memset(m->sideBuffer, 0, static_cast<size_t>(m->sideBufferSize));
        std::memset(target, 0, static_cast<size_t>(samples) * 2);
    }
    bool written = false, monoWritten = false, stereoWritten = false;
    uint32_t playing = 0;
    // The first channel to take part overwrites its buffer and later ones add to it; the written
    // flags serve as the mix argument for that. In stereo, mono channels gather in the side buffer
    // and stereo generators go straight to target.
    for (int32_t n = m->channelCount - 1; n >= 0; --n) {
        SoundChannel* c = m->channels[n];
        if (!ChannelIsPlaying(c)) continue;
        if (stereo && c->stereoGenerate) {
            stereoWritten |= ChannelStep(m, c, target, frames, stereoWritten, true);
        } else if (stereo) {
            // Without a side buffer the mono channels sit this pass out.
            if (haveSide) monoWritten |= ChannelStep(m, c, m->sideBuffer, frames, monoWritten, false);
        } else {
            written |= ChannelStep(m, c, target, frames, written, false);
        }
        // Tested again because the channel may have ended during its own step.
        if (ChannelIsPlaying(c)) playing |= 1u << n;
    }
    // In mono nothing has cleared target yet, so a pass without any channel must write the silence
    // itself.
    if (!written && !monoWritten && !stereoWritten) {
        std::memset(target, 0, static_cast<size_t>(samples) * 2);
    } else {
        if (stereo && monoWritten) {
            const int16_t* side = m->sideBuffer;
            if (stereoWritten) {
                for (int32_t j = 0; j < frames; ++j) {
                    target[2 * j] = Sat16(target[2 * j] + side[j]);
                    target[2 * j + 1] = Sat16(target[2 * j + 1] + side[j]);
                }
            } else {
                for (int32_t j = 0; j < frames; ++j) target[2 * j] = target[2 * j + 1] = side[j];
            }
        }
        MixerApplyMasterVolume(m, target, samples);
    }
    // Channels in pendingMask count as used even while they are not playing, so
    // k7qSoundGetFreeChannel passes over them.
    m->usedMask.store(m->pendingMask.load() | playing);
}

}  // namespace k7q
