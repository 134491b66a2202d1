// Entry i of the table points at the launcher function named by line i of the name list. A
// name that the launcher does not implement yet finds the null stand-in declared here: name
// lookup inside namespace k7q finds the real function first. The stand-ins have a namespace
// of their own so that none clashes with a function of C linkage (k7qExtGet).
#include <cstddef>

#include "api/system_api.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/securestorage/secure_storage.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/crypto/crypto.h"
#include "launcher/media/input/keyboard.h"
#include "launcher/media/input/pointer.h"
#include "launcher/media/sensors/sensors.h"
#include "launcher/media/sockets/sockets.h"
#include "launcher/media/sound/sound_api.h"
#include "launcher/media/video/video_device.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_entries.h"

namespace k7q_absent {
#define K7Q_SYSTEM_API(name, returnSize, flags) [[maybe_unused]] constexpr std::nullptr_t name = nullptr;
#include "api/system_api.def"
}  // namespace k7q_absent
using namespace k7q_absent;

namespace k7q {
namespace {

template <typename F>
SystemApiFunction AsEntry(F* function) {
    return reinterpret_cast<SystemApiFunction>(function);
}
SystemApiFunction AsEntry(std::nullptr_t) { return nullptr; }

}  // namespace

extern const SystemApiFunction kSystemApiImplemented[];
const SystemApiFunction kSystemApiImplemented[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags) AsEntry(name),
#include "api/system_api.def"
};

}  // namespace k7q
