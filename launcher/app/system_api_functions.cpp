// Entry i of the table points at the launcher function named by line i of the name list. A
// name that the launcher does not implement yet finds the null stand-in declared here: name
// lookup inside namespace k7q finds the real function first. The stand-ins have a namespace
// of their own so that none clashes with a function of C linkage (k7qExtGet).
// Beside it, from the same list, whether each entry's function takes all its arguments in
// registers (the thunks then copy no stack words): from the launcher function's own type, or
// for the GL ES and EGL library entries from the library headers' declarations, since their
// stubs are declared without parameters. Compiled on its own (the headers' global names).
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES3/gl31.h>

#include <cstddef>

#include "api/system_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/compression/decompress.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/core/securestorage/secure_storage.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/media/audio/audio_device.h"
#include "launcher/media/crypto/crypto_device.h"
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

// The library entries as the headers declare them, named so that a dependent lookup can ask
// whether an entry is one of them.
struct GlesDeclared {
#define K7Q_GLES_ENTRY(name, mask, binding) static constexpr auto name = &::name;
#include "launcher/host/gl/gles_entries.def"
};

template <typename F>
constexpr ThunkStackArgs EntryStackArgs(F*) {
    return ThunkStackArgsOf<F>();
}
// Absent: a stand-in that takes nothing answers.
constexpr ThunkStackArgs EntryStackArgs(std::nullptr_t) { return ThunkStackArgs::kNone; }

}  // namespace

namespace {

const SystemApiFunction kSystemApiImplemented[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags) AsEntry(name),
#include "api/system_api.def"
};

const ThunkStackArgs kSystemApiStackArgs[] = {
#define K7Q_SYSTEM_API(name, returnSize, flags)                                \
    []<typename Gles = GlesDeclared>() {                                       \
        if constexpr (requires { Gles::name; }) return EntryStackArgs(Gles::name); \
        else return EntryStackArgs(name);                                      \
    }(),
#include "api/system_api.def"
};
static_assert(std::size(kSystemApiStackArgs) == kSystemApiCount);

}  // namespace

void SystemApiFunctionsInstall() {
    SystemApiSetFunctions({kSystemApiImplemented, kSystemApiStackArgs, GLIsAvailable});
}

}  // namespace k7q
