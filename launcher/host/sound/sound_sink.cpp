/*
 * Finds a sound sink driver by name in a fixed table, ignoring letter case; a null or unknown name
 * gives null.
 */
#include "launcher/host/sound/sound_sink.h"

#include <strings.h>

namespace k7q::host {
namespace {

// A driver can be found by name only when it is listed here.
const SoundSinkDriver* const kDrivers[] = {&kAlsaSoundSink, &kNullSoundSink, &kWavFileSoundSink};

}  // namespace

const SoundSinkDriver* SoundSinkFind(const char* name) {
    if (!name) return nullptr;
    for (const SoundSinkDriver* d : kDrivers)
        if (strcasecmp(d->name, name) == 0) return d;
    return nullptr;
}

}  // namespace k7q::host
