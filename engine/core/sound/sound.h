// The engine's sound-effect library: sample data, groups, specs and the manager that plays
// them on the mixer's channels through its own sample generators.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "api/k7q_sound.h"
#include "engine/core/objects/managed.h"

namespace zu {

// Fixed point with 12 fraction bits: 4096 = 1.0.
inline constexpr int32_t kSoundOne = 4096;

// The largest sample buffer a WAV file or a group binary may give a sound.
inline constexpr uint32_t kSoundMaxBytes = 64u << 20;

enum SoundFormat : uint16_t { kSoundPcm8 = 0, kSoundPcm16 = 1, kSoundAdpcm = 2 };

class CZuSoundData : public CZuResource {
public:
    CZuSoundData() = default;
    CZuSoundData(const CZuSoundData&) = delete;
    CZuSoundData& operator=(const CZuSoundData&) = delete;
    ~CZuSoundData() override;  // stops what still plays it, then frees the samples
    const char* GetClassName() const override { return "CZuSoundData"; }
    void Serialise() override;

    // A zeroed buffer of this many bytes, and the sample count that follows the format;
    // false (and no buffer) when it is too big or cannot be allocated.
    bool SetBufferSize(uint32_t bytes);

    uint32_t bufferSize = 0;
    uint32_t sampleCount = 0;
    uint8_t* buffer = nullptr;  // owned; 8-bit data is held signed
    uint32_t sampleRate = 44100;
    uint16_t format = kSoundPcm16;
};

class CZuSoundDataADPCM : public CZuSoundData {
public:
    CZuSoundDataADPCM() { format = kSoundAdpcm; }
    const char* GetClassName() const override { return "CZuSoundDataADPCM"; }
    void Serialise() override;

    uint32_t samplesPerBlock = 0;
    uint32_t blockSize = 0;
};

class CZuSoundGroup : public CZuResource {
public:
    ~CZuSoundGroup() override;  // stops the instances counted in it
    const char* GetClassName() const override { return "CZuSoundGroup"; }
    void Serialise() override;

    int16_t volume = kSoundOne;
    int16_t pan = 0;
    int16_t pitch = kSoundOne;
    uint16_t maxPlaying = 4;  // 0: no limit
    uint16_t playing = 0;
    uint16_t flags = 0;       // bit 0 changed, bit 1 steal the oldest
};

struct SoundParams {
    int16_t volume = kSoundOne;
    int16_t pan = 0;
    int16_t pitch = kSoundOne;
};

struct SoundInstance;

class CZuSoundSpec : public CZuResource {
public:
    ~CZuSoundSpec() override;  // stops every instance still playing it
    const char* GetClassName() const override { return "CZuSoundSpec"; }
    void Serialise() override;
    void Resolve() override;
    SoundInstance* Play(const SoundParams* params = nullptr);

    uint16_t flags = 0;  // bit 0 loop
    int16_t volumeMin = kSoundOne, volumeMax = kSoundOne;
    int16_t panMin = 0, panMax = 0;
    int16_t pitchMin = kSoundOne, pitchMax = kSoundOne;
    CZuSoundData* data = nullptr;
    CZuSoundGroup* group = nullptr;

private:
    // Name hashes read from a group binary, until Resolve finds their resources.
    uint32_t dataHash_ = 0;
    uint32_t groupHash_ = 0;
};

enum : uint16_t { kInstChanged = 1, kInstFinished = 2, kInstFree = 4, kInstUncounted = 8 };

struct SoundInstance {
    CZuSoundSpec* spec = nullptr;
    int16_t volume = 0, pan = 0, pitch = 0;
    uint16_t flags = kInstFree;
    int16_t channel = -1;
    uint16_t age = 0;
    uint16_t serial = 0;
    void (*endFunction)(SoundInstance*) = nullptr;
};

// Per-channel state of a sample generator.
struct SoundGenState {
    bool started = false;
    uint32_t pos = 0;    // sample index (PCM) or decoded sample index (ADPCM)
    uint32_t count = 0;  // samples in the data
    uint32_t frac = 0;
    // ADPCM decoder
    const CZuSoundDataADPCM* adpcm = nullptr;
    uint32_t byteOffset = 0;   // next code byte
    uint32_t blockLeft = 0;    // codes left in the current block
    uint32_t blockStart = 0;
    bool highNibble = false;
    int32_t predictor = 0;
    int32_t index = 0;
    int32_t cur = 0, next = 0;
    bool haveNext = false;
    uint32_t adpcmEnd = 0;     // the bytes the channel plays: its count cut to even, in 16-bit units
    // Set by the manager before the channel plays; a restart of the data keeps them.
    const std::atomic<int32_t>* pan = nullptr;  // the channel's, which the game changes during play
    uint32_t dataBytes = 0;   // 8-bit data: its exact length, which may be odd
    K7qSoundCallback mono = nullptr;  // the generator the stereo one spreads
};
// Back to the start of the data, keeping what the manager set.
void SoundGenRestart(SoundGenState* state);

class CZuSoundManager {
public:
    CZuSoundManager();
    ~CZuSoundManager();
    void Update();
    void Stop(SoundInstance* instance);
    // Stops and releases at once every instance that plays the sound spec, the sound data or counts in
    // the group, so that none outlives what it reads.
    void StopUsers(const CZuSoundSpec* spec, const CZuSoundData* data, const CZuSoundGroup* group);

    static void* operator new(size_t size);
    static void operator delete(void* p);

    CZuArray<SoundInstance> pool;
    CZuArray<SoundInstance*> inUse;  // in-use entries first
    size_t inUseCount = 0;
    int32_t maxChannels = 8;
    int16_t masterVolume = kSoundOne;
    int16_t masterPitch = kSoundOne;
    uint16_t flags = 2;  // bit 0 master changed, bit 1 enabled
    CZuSoundGroup masterGroup;
    SoundParams defaults;
    uint32_t updateCounter = 0;
    CZuArray<SoundGenState> states[3];
    // Per channel, -4096 (left only) .. 4096 (right only): written by the game, read by the
    // mixer's thread in the stereo generator.
    static constexpr int32_t kPannedChannels = 64;
    std::atomic<int32_t> channelPan[kPannedChannels] = {};

    SoundInstance* TakeInstance();
    void Release(size_t inUseIndex);
    int32_t TakeChannel(uint16_t format);
    void ApplyChannel(SoundInstance* inst);
    void WaitForFades(uint64_t channels);
    static uint64_t ChannelBit(int32_t channel);
    bool Enabled() const { return (flags & 2) != 0; }
};

extern CZuSoundManager* g_soundManager;

// Registers the sound classes with the class factory and creates the manager.
void ZuSoundStart();
void ZuSoundStop();

// The IMA ADPCM difference table, 89 step sizes by 8 codes.
const int32_t (&SoundAdpcmTable())[89][8];

// The generators registered on channels: 8-bit, 16-bit and ADPCM data.
int32_t SoundGenPcm8(void* fillInfo, void* state);
int32_t SoundGenPcm16(void* fillInfo, void* state);
int32_t SoundGenAdpcm(void* fillInfo, void* state);
// Interleaved stereo frames from the channel's mono generator, weighted by its pan.
int32_t SoundGenStereo(void* fillInfo, void* state);

// Loads a RIFF/WAVE sound from memory (when given) or a path found by the file search; null
// with the reason in *error when it is malformed.
CZuSoundData* ZuSoundLoadWav(const char* path, const void* memory, size_t size, const char** error = nullptr);
CZuSoundData* ZuSoundParseWav(const uint8_t* bytes, size_t size, const char** error);

}  // namespace zu
