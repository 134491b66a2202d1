// The compass extension, registered as "k7qCompass" and "Compass" with one table. Its slots
// keep their state in the block of "k7qCompass", fetched afresh at every call; no reading
// ever arrives here.
#include "api/k7q_hash.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/media/sensors/sensors.h"

namespace k7q {
namespace {

constexpr uint32_t kCompassHash = Djb2Folded("k7qCompass");
constexpr int32_t kNoReading = -1;

struct CompassState {
    int32_t reading[4];  // the fourth is -1 while no reading exists
    bool started;
};

CompassState* CompassStateGet() { return static_cast<CompassState*>(k7qEdkGlobalsGet(kCompassHash)); }

int CompassBackendAvailable() { return 0; }
int CompassBackendStart() { return 0; }
void CompassBackendStop() {}

// A game may look the compass up only as "Compass": the prefixed registration's first
// lookup then makes the block the slots use (its own init finds the block already there).
int CompassInit() {
    if (CompassBackendAvailable() != 0) return 1;
    if (!CompassStateGet()) k7qExtGetHash(kCompassHash, nullptr, 0);
    return 0;
}

void CompassTerminate() {}

int32_t CompassStart() {
    int32_t result = CompassBackendStart();
    if (CompassState* s = CompassStateGet()) {
        s->started = true;
        s->reading[3] = kNoReading;
    }
    return result;
}

void CompassStop() {
    CompassBackendStop();
    if (CompassState* s = CompassStateGet()) s->started = false;
}

int32_t CompassFourthValue() {
    CompassState* s = CompassStateGet();
    return s && s->started ? s->reading[3] : kNoReading;
}

int32_t CompassReading(int32_t* out) {
    CompassState* s = CompassStateGet();
    if (!s || !s->started || s->reading[3] == kNoReading || !out) return 1;
    for (int i = 0; i < 4; ++i) out[i] = s->reading[i];
    return 0;
}

const void* const kCompassTable[] = {
    reinterpret_cast<const void*>(&CompassStart),
    reinterpret_cast<const void*>(&CompassStop),
    reinterpret_cast<const void*>(&CompassFourthValue),
    reinterpret_cast<const void*>(&CompassReading),
};
constexpr uint32_t kCompassFlags[4] = {};

}  // namespace

BuiltinExtension CompassExtension(const char* name) {
    return {name, kCompassTable, static_cast<uint32_t>(sizeof(kCompassTable)), kCompassFlags, &CompassInit,
            &CompassTerminate, static_cast<uint32_t>(sizeof(CompassState))};
}

}  // namespace k7q
