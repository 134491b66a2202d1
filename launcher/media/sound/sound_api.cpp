/*
 * Checks the arguments of the public sound calls and turns them into work for the mixer. Calls
 * that need the mixer fetch it through Mixer, or through Channel when a channel number must be
 * checked too, and fail without one. Playback changes mostly travel as queued commands, while
 * values that getters or later calls read back, such as rate, volume and the registered
 * generators, are also stored directly. Refused arguments are recorded as errors of the sound
 * device, which the error getters at the top read.
 */
#include "launcher/media/sound/sound_api.h"

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/sound/sound_device.h"
#include "launcher/media/sound/sound_mixer.h"
#include "launcher/media/sound/sound_output.h"

namespace k7q {
namespace {

// Records the parameter error, whatever the cause; the priority and text tell cases apart. The
// text may be left out, and the attribute makes the compiler check the arguments against the
// format.
void Fail(int32_t priority, const char* format = nullptr, ...) __attribute__((format(printf, 2, 3)));
void Fail(int32_t priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecordV(K7Q_DEVICE_SOUND, K7Q_SOUND_ERR_PARAM, priority, format, args);
    va_end(args);
}

// The device's mixer, or null when the subsystem is off or has none (no error recorded).
SoundMixer* Mixer() { return SubsystemIsEnabled(kSubsystemSound) ? SoundMixerGet() : nullptr; }

// The mixer and the channel, or null with the channel error recorded.
SoundChannel* Channel(int32_t channel, SoundMixer** mixerOut = nullptr) {
    // A missing mixer gives null without recording an error; only a channel number out of range is
    // reported.
    SoundMixer* m = Mixer();
    if (!m) return nullptr;
    if (channel < 0 || channel >= m->channelCount) {
        Fail(2, "Invalid channel: %d (num channels=%d)", channel, m->channelCount);
        return nullptr;
    }
    if (mixerOut) *mixerOut = m;
    return m->channels[channel];
}

// Returns 0 once the channel number is accepted, which says nothing about whether the mixer has
// carried out the command yet.
int Queue(int32_t channel, uint32_t command, std::initializer_list<uintptr_t> args = {}) {
    SoundMixer* m = nullptr;
    if (!Channel(channel, &m)) return 1;
    MixerQueue(m, command, channel, args);  // a command that cannot be queued is dropped quietly
    return 0;
}

uintptr_t AsWord(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uintptr_t AsWord(K7qSoundCallback f) { return reinterpret_cast<uintptr_t>(f); }

}  // namespace

int32_t k7qSoundGetError() { return ErrorTake(K7Q_DEVICE_SOUND); }
const char* k7qSoundGetErrorString() { return ErrorGetText(K7Q_DEVICE_SOUND); }

int32_t k7qSoundGetInt(int32_t property) {
    SoundMixer* m = Mixer();
    if (!m) {
        // The error is recorded only when the subsystem is off. If it is on but has no mixer, the
        // call just returns the fallback value.
        if (!SubsystemIsEnabled(kSubsystemSound)) ErrorRecord(K7Q_DEVICE_SOUND, K7Q_SOUND_ERR_UNAVAIL, 1);
        // Channel count and availability have a truthful answer without a mixer, namely 0; the
        // other properties return -1.
        return property == K7Q_SOUND_CHANNEL_COUNT || property == K7Q_SOUND_AVAILABLE ? 0 : -1;
    }
    switch (property) {
        case K7Q_SOUND_MASTER_VOLUME: return m->masterVolume.load();
        case K7Q_SOUND_OUTPUT_FREQUENCY: return m->outputFrequency;
        case K7Q_SOUND_DEFAULT_FREQUENCY: return m->defaultFrequency.load();
        case K7Q_SOUND_CHANNEL_COUNT: return m->channelCount;
        case K7Q_SOUND_USED_MASK: {
            // Marks channels that do not exist as used: with 8 channels, bits 8-31 are set, so a
            // caller searching for a clear bit cannot pick one of them. The test for 32 avoids a
            // shift by the full width, which is undefined.
            uint32_t high = m->channelCount >= 32 ? 0 : ~0u << m->channelCount;
            return static_cast<int32_t>(m->usedMask.load() | high);
        }
        case K7Q_SOUND_AVAILABLE: return 1;
        // Read from the configuration rather than from the mixer, with 256 when no value is set
        // there.
        case K7Q_SOUND_VOLUME_DEFAULT: return ConfigGetK7qIntOr("SoundVolDefault", 256);
        case K7Q_SOUND_STEREO: return SoundStereo() ? 1 : 0;
        default: Fail(1, "enum out of range"); return -1;
    }
}

int k7qSoundSetInt(int32_t property, int32_t value) {
    SoundMixer* m = Mixer();
    if (!m) return 1;
    switch (property) {
        case K7Q_SOUND_MASTER_VOLUME:
            // Out-of-range volumes are clamped and succeed: 300 sets 256 and -5 sets 0.
            MixerSetMasterVolume(m, value < 0 ? 0 : value > 256 ? 256 : value);
            return 0;
        case K7Q_SOUND_DEFAULT_FREQUENCY:
            // Too high a default frequency is refused and the old one kept, unlike a channel rate,
            // which is capped.
            if (value > kSoundMaxRate) {
                Fail(1, "Frequency %d is too large", value);
                return 1;
            }
            MixerSetDefaultFrequency(m, value);
            return 0;
        // Known but read-only properties fail without a text, which tells them from unknown ones.
        case K7Q_SOUND_OUTPUT_FREQUENCY: case K7Q_SOUND_CHANNEL_COUNT: case K7Q_SOUND_USED_MASK:
        case K7Q_SOUND_AVAILABLE: case K7Q_SOUND_VOLUME_DEFAULT: case K7Q_SOUND_STEREO:
            Fail(1);
            return 1;
        default:
            Fail(1, "enum out of range");
            return 1;
    }
}

int32_t k7qSoundGetFreeChannel() {
    SoundMixer* m = Mixer();
    if (!m) return -1;
    // This is a look at the mask the mixer last published, not a reservation: the same channel can
    // be returned again until its bit is set.
    uint32_t used = m->usedMask.load();
    for (int32_t n = 0; n < m->channelCount && n < kSoundChannelCount; ++n)
        if (!(used & (1u << n))) return n;
    return -1;
}

// The three calls for all channels queue one command each and do nothing when there is no mixer.
void k7qSoundStopAllChannels() {
    if (SoundMixer* m = Mixer()) MixerQueue(m, kMixerStopAll, 0, {});
}
void k7qSoundPauseAllChannels() {
    if (SoundMixer* m = Mixer()) MixerQueue(m, kMixerPauseAll, 0, {});
}
void k7qSoundResumeAllChannels() {
    if (SoundMixer* m = Mixer()) MixerQueue(m, kMixerResumeAll, 0, {});
}

int k7qSoundChannelPlay(int32_t channel, const int16_t* samples, uint32_t sampleCount, int32_t repeatCount,
                        uint32_t loopFrom) {
    SoundMixer* m = nullptr;
    if (!Channel(channel, &m)) return 1;
    // Null or empty data is refused here, before the output is started or the mixer sees it.
    if (!samples || sampleCount == 0) {
        Fail(1);
        return 1;
    }
    // Comes after all argument checks, so a refused call never starts the output. If the play
    // below fails, the output is not stopped again.
    SoundOutputStart();
    if (!MixerPlay(m, channel, samples, sampleCount, repeatCount, loopFrom)) {
        Fail(1, "Mixer Error: Play Sample didn't work correctly");
        return 1;
    }
    return 0;
}

int k7qSoundChannelStop(int32_t channel) { return Queue(channel, kMixerStop); }
int k7qSoundChannelPause(int32_t channel) { return Queue(channel, kMixerPause); }
int k7qSoundChannelResume(int32_t channel) { return Queue(channel, kMixerResume); }

int k7qSoundChannelRegister(int32_t channel, int32_t type, K7qSoundCallback function, void* userData) {
    // Tested before the mixer is fetched, so a null function is reported even when the device is
    // off.
    if (!function) {
        Fail(2, "Null fn pointer.");
        return 1;
    }
    SoundMixer* m = nullptr;
    if (!Channel(channel, &m)) return 1;
    switch (type) {
        case K7Q_SOUND_END_OF_SAMPLE: MixerQueue(m, kMixerSetEndCallback, channel, {AsWord(function), AsWord(userData)}); break;
        case K7Q_SOUND_GENERATE_AUDIO:
            // The generator is kept once for the whole mixer, not per channel, and is stored at
            // once rather than through the queue. A stereo registration right after this call
            // therefore already finds it.
            m->generator = function;
            MixerQueue(m, kMixerSetGenerateCallback, channel, {AsWord(function), AsWord(userData)});
            break;
        case K7Q_SOUND_STOP: MixerQueue(m, kMixerSetStopCallback, channel, {AsWord(function), AsWord(userData)}); break;
        case K7Q_SOUND_GENERATE_STEREO_AUDIO:
            // Stereo generation only joins a mono generate-audio callback.
            if (m->generator) {
                m->stereoGenerator = function;
                MixerQueue(m, kMixerSetStereoCallback, channel, {AsWord(function), AsWord(userData)});
            }
            break;
        default: Fail(1, "enum out of range"); return 1;
    }
    return 0;
}

int k7qSoundChannelUnRegister(int32_t channel, int32_t type) {
    SoundMixer* m = Mixer();
    if (!m) return 1;
    // Channel -1 is a request of its own and must be caught before Channel, which would refuse it
    // as out of range. The type is not looked at in this case.
    if (channel == -1) {
        MixerQueue(m, kMixerClearCallbacks, 0, {});
        return 0;
    }
    if (!Channel(channel)) return 1;
    auto one = [&](int32_t t) {
        switch (t) {
            case K7Q_SOUND_END_OF_SAMPLE: MixerQueue(m, kMixerSetEndCallback, channel, {0, 0}); return true;
            case K7Q_SOUND_GENERATE_AUDIO:
                // The mono generator stays while a stereo one is registered, and the call still
                // succeeds. To remove both, unregister the stereo one first.
                if (!m->stereoGenerator) {
                    m->generator = nullptr;
                    MixerQueue(m, kMixerSetGenerateCallback, channel, {0, 0});
                }
                return true;
            case K7Q_SOUND_STOP: MixerQueue(m, kMixerSetStopCallback, channel, {0, 0}); return true;
            case K7Q_SOUND_GENERATE_STEREO_AUDIO:
                m->stereoGenerator = nullptr;
                MixerQueue(m, kMixerSetStereoCallback, channel, {0, 0});
                return true;
            default: Fail(2, "Invalid callback ID"); return false;
        }
    };
    // Type -1 covers these three types but not the stereo callback, and while a stereo one is set
    // the mono generator stays too.
    if (type == -1) {
        one(K7Q_SOUND_END_OF_SAMPLE);
        one(K7Q_SOUND_GENERATE_AUDIO);
        one(K7Q_SOUND_STOP);
        return 0;
    }
    return one(type) ? 0 : 1;
}

int32_t k7qSoundChannelGetInt(int32_t channel, int32_t property) {
    SoundMixer* m = nullptr;
    SoundChannel* c = Channel(channel, &m);
    if (!c) return -1;
    switch (property) {
        case K7Q_SOUND_CHANNEL_PITCH: {
            // Pitch is the rate relative to the default frequency with 16 fraction bits, so 65536
            // means equal: 22050 against 44100 gives 32768. The 64-bit shift keeps high rates from
            // overflowing, and a default of 0 yields 0 instead of a division by zero.
            uint64_t shifted = static_cast<uint64_t>(static_cast<int64_t>(c->rate.load())) << 16;
            uint64_t base = static_cast<uint64_t>(static_cast<int64_t>(m->defaultFrequency.load()));
            return base ? static_cast<int32_t>(static_cast<uint32_t>(shifted / base)) : 0;
        }
        case K7Q_SOUND_CHANNEL_RATE: return c->rate.load();
        // Gives only the low 32 bits of the position; k7qSoundChannelGetInt64 returns all of it.
        case K7Q_SOUND_CHANNEL_POSITION: return static_cast<int32_t>(static_cast<uint32_t>(c->position));
        case K7Q_SOUND_CHANNEL_VOLUME: return c->apiVolume;
        case K7Q_SOUND_CHANNEL_IN_USE: return (m->usedMask.load() >> channel) & 1;
        case K7Q_SOUND_CHANNEL_PAUSED: return c->paused.load() ? 1 : 0;
        default: Fail(1); return -1;
    }
}

int k7qSoundChannelSetInt(int32_t channel, int32_t property, int32_t value) {
    SoundMixer* m = nullptr;
    SoundChannel* c = Channel(channel, &m);
    if (!c) return 1;
    switch (property) {
        case K7Q_SOUND_CHANNEL_PITCH:
            // The inverse of the pitch getter, with the lowest 8 bits of the pitch dropped: 32768
            // becomes 128, and 44100 * 128 / 256 is 22050. The result then goes through the cap
            // for rates below.
            value = static_cast<int32_t>(static_cast<int64_t>(m->defaultFrequency.load()) * (value >> 8) / 256);
            [[fallthrough]];
        case K7Q_SOUND_CHANNEL_RATE: {
            int32_t rate = value < kSoundMaxRate ? value : kSoundMaxRate;
            // Stored for the getters, which see it immediately, and queued for the mixer, which
            // applies it when it handles the command.
            c->rate.store(rate);
            MixerQueue(m, kMixerRate, channel, {static_cast<uintptr_t>(static_cast<uint32_t>(rate))});
            return 0;
        }
        // Only the stored number changes; no command is queued, so this call does not ask the
        // mixer to move the sound.
        case K7Q_SOUND_CHANNEL_POSITION: c->position = value; return 0;
        case K7Q_SOUND_CHANNEL_VOLUME: {
            // An unchanged volume costs no queue entry. The comparison uses the value before
            // clamping, so asking for 300 at volume 256 queues 256 once more.
            if (value == c->apiVolume) return 0;
            int16_t v = static_cast<int16_t>(value < 0 ? 0 : value > 256 ? 256 : value);
            c->apiVolume = v;
            MixerQueue(m, kMixerVolume, channel, {static_cast<uintptr_t>(static_cast<uint16_t>(v))});
            return 0;
        }
        default: Fail(1); return 1;
    }
}

int64_t k7qSoundChannelGetInt64(int32_t channel, int32_t property) {
    SoundChannel* c = Channel(channel);
    if (!c) return -1;
    // Position is the only property with a 64-bit form, here and in the setter below; any other is
    // refused.
    if (property != K7Q_SOUND_CHANNEL_POSITION) {
        Fail(1);
        return -1;
    }
    return c->position;
}

int k7qSoundChannelSetInt64(int32_t channel, int32_t property, int64_t value) {
    SoundChannel* c = Channel(channel);
    if (!c) return 1;
    if (property != K7Q_SOUND_CHANNEL_POSITION) {
        Fail(1);
        return 1;
    }
    c->position = value;
    return 0;
}

}  // namespace k7q
