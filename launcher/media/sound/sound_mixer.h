// The software mixer of the sound device: 24 channels of 16-bit mono data, the command
// ring that carries every change to the mixing thread, and one mixing pass.
//
// Threads: API calls (normally on the app thread, also callbacks on the mixing thread)
// write commands; exactly one thread at a time runs the commands and mixes (the output
// thread while it runs, else the app thread's pump). Values that the API stores at once
// (rates, volumes, default frequency, the masks, paused, the playing pointer) are atomics;
// everything else in a channel belongs to the mixing thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "api/k7q_sound.h"
#include "launcher/host/host_thread.h"

namespace k7q {

constexpr int32_t kSoundChannelSlots = 32;
constexpr int32_t kSoundChannelCount = 24;
constexpr int32_t kMixerRingWords = 256;
constexpr uintptr_t kMixerEndMark = 0x12345678;
constexpr int32_t kSoundMaxRate = 262144;
constexpr int32_t kFadeStepsDefault = 15;

enum MixerCommand : uint32_t {
    kMixerPlay = 0,
    kMixerStop = 1,
    kMixerStopAll = 2,
    kMixerVolume = 3,
    kMixerReapplyVolumes = 4,
    kMixerPause = 6,
    kMixerResume = 7,
    kMixerPauseAll = 8,
    kMixerResumeAll = 9,
    kMixerRate = 10,
    kMixerSetEndCallback = 11,
    kMixerSetGenerateCallback = 12,
    kMixerSetStereoCallback = 13,
    kMixerSetStopCallback = 14,
    kMixerClearCallbacks = 18,
};

// Playback state of one channel, 4.12 fixed point.
struct ResampleCursor {
    const int16_t* current;  // null: not playing (written through SetCurrent)
    const int16_t* loopStart;
    const int16_t* end;      // one past the last sample
    int32_t repeatsLeft;     // 1 marks the last pass
    int32_t phase;           // 0..4095
    int32_t step;            // source samples per output frame
    int16_t volume;          // 0..256
    int16_t saved;           // last sample of the previous pass
    int16_t carry;           // interpolating from saved into the new pass
};

struct SoundChannel {
    K7qSoundCallback endCallback;
    void* endUser;
    K7qSoundCallback generate;
    void* generateUser;
    K7qSoundCallback stereoGenerate;
    void* stereoUser;
    void* stopUser;
    K7qSoundCallback stopCallback;
    int16_t apiVolume;
    int32_t number;
    int16_t mixingVolume;
    ResampleCursor cursor;
    std::atomic<int16_t> paused;
    int64_t position;  // stored and read back by the API only
    std::atomic<int32_t> rate;
    int32_t repeatForever;
    int16_t fadeCounter;
    uint8_t fadeIn;
    uint8_t stopping;
    int32_t fadeSamples;
};

struct SoundMixer {
    SoundChannel* channels[kSoundChannelSlots];
    std::atomic<uint32_t> usedMask;
    std::atomic<uint32_t> pendingMask;
    std::atomic<int32_t> masterVolume;
    int32_t volumeScale;
    std::atomic<int32_t> rateRatio;
    int32_t outputFrequency;
    int32_t channelCount;
    K7qSoundCallback stereoGenerator;
    K7qSoundCallback generator;
    std::atomic<int32_t> defaultFrequency;
    int16_t* sideBuffer;
    int32_t sideBufferSize;  // bytes
    uintptr_t ring[kMixerRingWords];
    std::atomic<int32_t> readIndex;
    std::atomic<int32_t> writeIndex;

    bool stereo;
    int32_t fadeSteps;
    int16_t* fadeBuffer;  // one channel's samples of a pass while it fades
    int32_t fadeBufferSize;  // samples
    host::PlainLock writerLock;  // writers on two threads must not interleave their words
    // Stops that met a full ring, bit per channel; the next command run carries them out
    // so that a stalled ring never leaves a sound playing.
    std::atomic<uint32_t> overflowStops;
    // Set when a writer gave up on a full ring: later writers that meet a full ring drop
    // at once; cleared as soon as a command fits again.
    std::atomic<bool> queueStuck;
};

// An empty mixer: master volume 255, no channels, no output frequency.
SoundMixer* MixerCreate();
// Output frequency and layout, channels 0-23, default frequency 11000.
void MixerStart(SoundMixer* mixer, int32_t outputFrequency, bool stereo);
void MixerDestroy(SoundMixer* mixer);

// Writes one command; false when the ring stayed full (the command is dropped).
bool MixerQueue(SoundMixer* mixer, uint32_t command, int32_t channel, std::initializer_list<uintptr_t> args);
// Queues a play command with the channel's bits set in both masks; false when the ring
// stayed full (masks unchanged).
bool MixerPlay(SoundMixer* mixer, int32_t channel, const int16_t* samples, uint32_t count, int32_t repeat,
               uint32_t loopFrom);
// Runs the queued commands on the mixing thread.
void MixerProcessCommands(SoundMixer* mixer);
// The output's fill callback: commands, then a mixing pass when target is not null.
void MixerFill(void* mixer, int16_t* target, int32_t frames);

void MixerSetMasterVolume(SoundMixer* mixer, int32_t volume);
void MixerSetDefaultFrequency(SoundMixer* mixer, int32_t frequency);
// The 4.12 step of a channel rate on this mixer's output.
int32_t MixerStepFor(const SoundMixer* mixer, int32_t rate);
// Whether the channel's current sample pointer is set (any thread).
bool ChannelIsPlaying(const SoundChannel* channel);

// Ring writers wait at most this long (host clock) for room before they drop the command.
constexpr int64_t kMixerRingWaitMs = 1000;

// One mixing pass over frames frames (stereo frames on a stereo mixer).
void MixerMix(SoundMixer* mixer, int16_t* target, int32_t frames);
// Interpolating resampler: writes or adds up to n samples, stops at the end of the data
// (*ended) or of its pass; answers the samples written.
int32_t ResampleMix(int16_t* target, int32_t n, bool mix, bool* ended, ResampleCursor* cursor);
// Fade steps of the SoundFadingDuration setting (frames): 0..125.
int32_t FadeStepsFor(int32_t frames);

// The playing pointer is read by API threads: it is written only through here.
void SetCurrent(ResampleCursor* cursor, const int16_t* current);

}  // namespace k7q
