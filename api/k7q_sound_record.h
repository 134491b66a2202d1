// The k7qSoundRecord extension: its slots, properties and error codes, and the record that
// its callback receives for each captured buffer.
#pragma once

#include <cstdint>

// Mono signed 16-bit samples, valid only during the callback.
struct RecordBufferInfo {
    const int16_t* samples;
    int32_t count;
    int32_t reserved;  // always 0
};

// Called on the recording thread with a RecordBufferInfo; the result is ignored.
using K7qSoundRecordCallback = int32_t (*)(void* record, void* userData);

enum K7qSoundRecordSlot : int32_t {
    K7Q_SOUND_RECORD_SLOT_GET_ERROR_STRING = 0,  // const char* ()
    K7Q_SOUND_RECORD_SLOT_GET_ERROR = 1,         // int32_t (), cleared
    K7Q_SOUND_RECORD_SLOT_GET_INT = 2,           // int32_t (int32_t property)
    K7Q_SOUND_RECORD_SLOT_SET_INT = 3,           // int32_t (int32_t property, int32_t value)
    K7Q_SOUND_RECORD_SLOT_START = 4,             // int32_t (K7qSoundRecordCallback, void* userData)
    K7Q_SOUND_RECORD_SLOT_STOP = 5,              // int32_t ()
    K7Q_SOUND_RECORD_SLOT_COUNT = 6,
};

enum K7qSoundRecordProperty : int32_t {
    K7Q_SOUND_RECORD_RECORDING = 0,        // read only
    K7Q_SOUND_RECORD_VOLUME = 1,           // 256 = unity
    K7Q_SOUND_RECORD_FLAG = 2,             // kept as 0 or 1; recording is always mono
    K7Q_SOUND_RECORD_SAMPLE_RATE = 3,      // Hz, above 0
    K7Q_SOUND_RECORD_AVAILABLE = 4,        // read only
    K7Q_SOUND_RECORD_BUFFER_DURATION = 5,  // ms, write only; 0 = the default buffer sizes
};

enum K7qSoundRecordError : int32_t {
    K7Q_SOUND_RECORD_ERR_PARAM = 1,
    K7Q_SOUND_RECORD_ERR_DEVICE = 6,
    K7Q_SOUND_RECORD_ERR_STATE = 14,
};
