// The k7qSoundRecord extension: mono 16-bit capture from the default capture device,
// delivered buffer by buffer to the app's callback on a recording thread of its own,
// optionally scaled by a volume.
// Calls the extension kit (errors, OS-thread calls), the capture source of launcher/host/sound,
// the OS heap and the resampler of the sound mixer.
#pragma once

#include <cstdint>

#include "launcher/core/extensions/extensions.h"
#include "launcher/host/sound/capture_source.h"

namespace k7q {

BuiltinExtension SoundRecordExtension();

// Stops a running recording on the calling thread: 0, or 1 with the state error when none
// runs. The exec loop calls it at the end of an app when the extension is initialised.
int32_t RecordStopImpl();
bool RecordIsInitialised();

// How the device opens its capture source; null restores ALSA's default device.
void RecordSetCaptureOpener(host::CaptureOpenFn open);

}  // namespace k7q
