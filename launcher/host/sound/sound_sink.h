// Sound sinks: where the mixed 16-bit interleaved frames go. One back-end a file, each a
// named driver; the launcher picks one by name and never sees a back-end's own header.
#pragma once

#include <cstdint>

namespace k7q::host {

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // Opens the device for frequency frames a second of channels 16-bit samples, able to
    // hold at least bufferFrames ahead of what plays; false when it cannot.
    virtual bool Open(int32_t frequency, int32_t channels, int32_t bufferFrames) = 0;
    virtual void Close() = 0;
    // Starts playing from silence with the position back at 0.
    virtual void Restart() = 0;
    // Stops playing and drops what is queued; the position stays.
    virtual void Halt() = 0;
    // Frames the device has played or taken for playing since the last restart.
    virtual int64_t Position() = 0;
    // Queues count frames behind what was queued before.
    virtual void Write(const int16_t* frames, int32_t count) = 0;
};

struct SoundSinkDriver {
    const char* name;
    const char* description;
    // path: the host file that file sinks write.
    SoundSink* (*create)(const char* path);
};

extern const SoundSinkDriver kAlsaSoundSink;
extern const SoundSinkDriver kNullSoundSink;
extern const SoundSinkDriver kWavFileSoundSink;

// The driver of that name (letter case ignored), or null.
const SoundSinkDriver* SoundSinkFind(const char* name);

}  // namespace k7q::host
