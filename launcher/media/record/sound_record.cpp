// The extension's slots: errors, properties, and start and stop, which run on the OS thread.
#include "launcher/media/record/sound_record.h"

#include <new>

#include "api/k7q_hash.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/media/record/record_device.h"

namespace k7q {
namespace {

constexpr int32_t kDefaultSampleRate = 44100;

RecordGlobals* Globals() { return static_cast<RecordGlobals*>(k7qEdkGlobalsGet(kRecordHash)); }

void ParamError() { RecordFail("K7Q_SOUND_RECORD_ERR_PARAM", K7Q_SOUND_RECORD_ERR_PARAM); }
void StateError() { RecordFail("K7Q_SOUND_RECORD_ERR_STATE", K7Q_SOUND_RECORD_ERR_STATE); }

// Constructs the globals inside the block the registry owns, so they are never deleted here. The
// empty braces leave recording at 0, device null and bufferDuration 0, which selects the default
// buffer sizes.
int RecordInit() {
    auto* g = new (k7qEdkGlobalsGet(kRecordHash)) RecordGlobals{};
    g->volume = kRecordUnityVolume;
    g->sampleRate = kDefaultSampleRate;
    g->flag = 0;
    return 0;
}

// Closes the device on the calling thread instead of going through RecordStop, and unlike
// RecordStopImpl records no state error when nothing is being recorded.
void RecordTerminate() {
    InternalCallBegin();
    if (RecordGlobals* g = Globals(); g && g->recording) {
        g->recording = 0;
        RecordDeviceClose(*g);
    }
    InternalCallEnd();
}

const char* RecordGetErrorString() { return k7qEdkErrorGetString(static_cast<int32_t>(kRecordHash)); }
int32_t RecordGetError() { return k7qEdkErrorGet(static_cast<int32_t>(kRecordHash)); }

// The buffer duration can be set but not read back: asking for it ends in the default case with a
// parameter error and -1.
int32_t RecordGetInt(int32_t property) {
    RecordGlobals& g = *Globals();
    switch (property) {
    case K7Q_SOUND_RECORD_RECORDING: return g.recording ? 1 : 0;
    case K7Q_SOUND_RECORD_VOLUME: return g.volume;
    case K7Q_SOUND_RECORD_FLAG: return g.flag;
    case K7Q_SOUND_RECORD_SAMPLE_RATE: return g.sampleRate;
    case K7Q_SOUND_RECORD_AVAILABLE: return 1;
    default:
        ParamError();
        return -1;
    }
}

// RecordDeviceOpen copies the rate and volume into the device and sizes its buffers once, so a
// change made while recording would not reach it. The state is checked first: during a recording
// even an unknown property gives the state error.
int32_t RecordSetInt(int32_t property, int32_t value) {
    RecordGlobals& g = *Globals();
    if (g.recording) {
        StateError();
        return 1;
    }
    switch (property) {
    case K7Q_SOUND_RECORD_VOLUME: g.volume = value; return 0;
    case K7Q_SOUND_RECORD_FLAG: g.flag = value != 0; return 0;
    case K7Q_SOUND_RECORD_SAMPLE_RATE:
        if (value <= 0) break;  // every buffer size and step divides by it
        g.sampleRate = value;
        return 0;
    case K7Q_SOUND_RECORD_BUFFER_DURATION:
        // Zero is allowed and brings back the default sizes. The bytes are worked out only at the
        // start, so rate and duration may be set in either order: 100 ms at 44100 Hz gives two
        // buffers of 8820 bytes, 4410 samples each.
        if (value < 0) break;
        g.bufferDuration = value;
        return 0;
    default: break;
    }
    ParamError();
    return 1;
}

uintptr_t RecordStartImpl(uintptr_t callback, uintptr_t userData, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                          uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    RecordGlobals& g = *Globals();
    if (g.recording) {
        StateError();
        return 1;
    }
    if (!callback) {
        ParamError();
        return 1;
    }
    // Both must be stored before the open, which copies them into the device and starts the thread
    // that calls back.
    g.callback = reinterpret_cast<K7qSoundRecordCallback>(callback);
    g.userData = reinterpret_cast<void*>(userData);
    if (!RecordDeviceOpen(g)) return 1;
    // Set only after a successful open. A failed one has recorded its own error and leaves the
    // state idle, so a start can be tried again.
    g.recording = 1;
    return 0;
}

uintptr_t RecordStopOnOs(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return static_cast<uintptr_t>(RecordStopImpl());
}

int32_t RecordStart(K7qSoundRecordCallback callback, void* userData) {
    return static_cast<int32_t>(k7qEdkThreadRunOnOS(&RecordStartImpl, 2, reinterpret_cast<uintptr_t>(callback),
                                                    reinterpret_cast<uintptr_t>(userData)));
}

int32_t RecordStop() { return static_cast<int32_t>(k7qEdkThreadRunOnOS(&RecordStopOnOs, 0)); }

// The position in the table is the slot number, so the order must not change.
const void* const kRecordTable[K7Q_SOUND_RECORD_SLOT_COUNT] = {
    reinterpret_cast<const void*>(&RecordGetErrorString), reinterpret_cast<const void*>(&RecordGetError),
    reinterpret_cast<const void*>(&RecordGetInt),         reinterpret_cast<const void*>(&RecordSetInt),
    reinterpret_cast<const void*>(&RecordStart),          reinterpret_cast<const void*>(&RecordStop),
};
constexpr uint32_t kRecordFlags[K7Q_SOUND_RECORD_SLOT_COUNT] = {};

}  // namespace

// A device that failed during recording has already closed itself while recording stayed 1. The
// stop then finds no device to close, clears the flag and still returns 0.
int32_t RecordStopImpl() {
    RecordGlobals* g = Globals();
    if (!g || !g->recording) {
        StateError();
        return 1;
    }
    g->recording = 0;
    RecordDeviceClose(*g);
    return 0;
}

bool RecordIsInitialised() { return k7qEdkIsInitialised(kRecordHash) != 0; }

BuiltinExtension SoundRecordExtension() {
    // The size is in bytes, not in slots.
    return {"k7qSoundRecord", kRecordTable, static_cast<uint32_t>(sizeof(kRecordTable)), kRecordFlags,
            &RecordInit, &RecordTerminate, static_cast<uint32_t>(sizeof(RecordGlobals))};
}

}  // namespace k7q
