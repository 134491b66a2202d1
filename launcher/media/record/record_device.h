// The recording's globals and its device: the capture source, the two buffers and the
// recording thread. The device is reference-counted between the globals and the thread, so
// that a close that gives up waiting leaves the thread to free what it still uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "api/k7q_hash.h"
#include "api/k7q_sound_record.h"

namespace k7q {

// The extension's hash, which its errors and globals go by.
constexpr uint32_t kRecordHash = Djb2Folded("k7qSoundRecord");
// The volume that leaves the samples as they are captured.
constexpr int32_t kRecordUnityVolume = 256;

struct RecordDevice;

// The extension's globals block, zeroed by the registry and constructed by its init.
struct RecordGlobals {
    uint8_t recording;
    uint8_t flag;
    int32_t sampleRate;
    int32_t volume;
    int32_t bufferDuration;  // ms; 0: the default sizes
    K7qSoundRecordCallback callback;
    void* userData;
    std::atomic<RecordDevice*> device;  // null when closed
};

// Bytes of the two capture buffers for a duration at a rate: d ms of 16-bit samples
// rounded up to whole bytes, or 1024 and 1280 when d is 0 or that holds no whole sample.
struct RecordBufferSizes {
    uint64_t first, second;
};
RecordBufferSizes RecordBufferSizesFor(int32_t durationMs, int32_t sampleRate);

// Opens the capture source, makes both buffers and starts the recording thread; false with
// the extension's error recorded.
bool RecordDeviceOpen(RecordGlobals& globals);
// Ends the recording thread and closes the device. Waits at most 500 ms, and never on the
// recording thread itself; a device still in use then goes to the thread. Closing a closed
// device does nothing.
void RecordDeviceClose(RecordGlobals& globals);

// The extension's error: detail text and code, priority 1.
void RecordFail(const char* detail, int32_t code);

}  // namespace k7q
