// The `k7qSound` family: the software mixer's channels of 16-bit mono sample data, and the
// records that its channel callbacks receive.
#pragma once

#include <cstddef>
#include <cstdint>

// Error codes of device 11 (K7Q_SOUND_ERR_...).
enum K7qSoundErrorCode : int32_t {
    K7Q_SOUND_ERR_NONE = 0,
    K7Q_SOUND_ERR_PARAM = 1,
    K7Q_SOUND_ERR_TOO_MANY = 2,
    K7Q_SOUND_ERR_ALREADY_REG = 3,
    K7Q_SOUND_ERR_NOT_FOUND = 4,
    K7Q_SOUND_ERR_UNAVAIL = 5,
};

// Channel callback types of k7qSoundChannelRegister.
enum K7qSoundCallbackType : int32_t {
    K7Q_SOUND_END_OF_SAMPLE = 0,
    K7Q_SOUND_GENERATE_AUDIO = 1,
    K7Q_SOUND_STOP = 2,
    K7Q_SOUND_GENERATE_STEREO_AUDIO = 3,
};

// k7qSoundGetInt and k7qSoundSetInt properties; only the volume and the default frequency
// can be set.
enum K7qSoundProperty : int32_t {
    K7Q_SOUND_MASTER_VOLUME = 0,      // 0 to 256
    K7Q_SOUND_OUTPUT_FREQUENCY = 1,   // samples per second of the mixed output
    K7Q_SOUND_DEFAULT_FREQUENCY = 2,  // Hz, at most 262144
    K7Q_SOUND_CHANNEL_COUNT = 3,      // how many channels the mixer offers
    K7Q_SOUND_USED_MASK = 4,          // a bit per channel in use; the bits from the count up are set
    K7Q_SOUND_AVAILABLE = 5,          // 1
    K7Q_SOUND_VOLUME_DEFAULT = 6,     // the SoundVolDefault setting
    K7Q_SOUND_STEREO = 7,             // 1 when the output runs in stereo
};

// k7qSoundChannelGetInt and k7qSoundChannelSetInt properties; the Int64 pair takes only the
// position.
enum K7qSoundChannelProperty : int32_t {
    K7Q_SOUND_CHANNEL_PITCH = 0,     // (rate << 16) / the default frequency; a set turns it into the rate
    K7Q_SOUND_CHANNEL_RATE = 1,      // Hz, at most 262144
    K7Q_SOUND_CHANNEL_POSITION = 2,  // a word kept per channel and answered back; playing ignores it
    K7Q_SOUND_CHANNEL_VOLUME = 3,    // 0 to 256
    K7Q_SOUND_CHANNEL_IN_USE = 4,    // read only
    K7Q_SOUND_CHANNEL_PAUSED = 5,    // read only
};

// Every channel callback: (record of its type, user data given at registration).
using K7qSoundCallback = int32_t (*)(void* record, void* userData);

// Generate-audio callbacks: write or add (mix != 0) up to framesWanted frames at target and
// answer how many were written; set endOfSample when the sound has reached its end.
struct K7qSoundFillInfo {
    int32_t channel;
    int16_t* target;
    int32_t framesWanted;
    int32_t mix;
    const int16_t* samples;    // the channel's data from its current position
    int32_t samplesAvailable;  // from there to the end of the data
    uint8_t reserved[4];
    uint8_t endOfSample;
    uint8_t stereo;            // target holds interleaved stereo frames
    uint8_t reserved2[2];
};

// End-of-sample callback: answer 0 to stop the channel, anything else to go on (with
// newSamples and newCount when set, else from the loop start).
struct K7qSoundEndInfo {
    int32_t channel;
    int32_t repeatsLeft;  // 0: used up; -1: repeats for ever
    const int16_t* newSamples;
    int32_t newCount;
};

// Stop callback: its result is ignored.
struct K7qSoundStopInfo {
    int32_t channel;
    int32_t reserved[3];
};

static_assert(offsetof(K7qSoundFillInfo, target) == 8 && offsetof(K7qSoundFillInfo, framesWanted) == 16 &&
              offsetof(K7qSoundFillInfo, samples) == 24 && offsetof(K7qSoundFillInfo, endOfSample) == 40 &&
              offsetof(K7qSoundFillInfo, stereo) == 41 && sizeof(K7qSoundFillInfo) == 48);
static_assert(offsetof(K7qSoundEndInfo, newSamples) == 8 && offsetof(K7qSoundEndInfo, newCount) == 16 &&
              sizeof(K7qSoundEndInfo) == 24);
static_assert(sizeof(K7qSoundStopInfo) == 16);
