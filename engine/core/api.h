// The module's table of system API functions, bound by name hash in _ZuAppEntry, and the
// typed calls through it. Nothing else in the module sees the launcher's table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "api/k7q_accelerometer.h"
#include "api/k7q_api_bind.h"
#include "api/k7q_audio.h"
#include "api/k7q_compression.h"
#include "api/k7q_debug.h"
#include "api/k7q_device.h"
#include "api/k7q_gl.h"
#include "api/k7q_keyboard.h"
#include "api/k7q_memory.h"
#include "api/k7q_socket.h"
#include "api/k7q_sound.h"
#include "api/k7q_surface.h"
#include "api/k7q_timer.h"
#include "api/k7q_vibra.h"
#include "api/system_api.h"

struct K7qFileList;

namespace zu {

using ApiBindRecord = k7q::ApiBindRecord;

enum ApiIndex : uint32_t {
#define K7Q_SYSTEM_API(name, returnSize, flags) kApi_##name,
#include "api/system_api.def"
};

inline constexpr uint32_t kApiRecordCount = k7q::kSystemApiModuleCount;

// The module's API table: 694 records in byte order of the name.
extern std::array<ApiBindRecord, kApiRecordCount> g_api;

// Binds g_api against a launcher table; null when all were bound, else the warning text.
const char* ApiBind(const k7q::SystemApiTable* table);

namespace api {

#define ZU_API(ret, name, params, args)                                                      \
    static_assert(kApi_##name < kApiRecordCount);                                            \
    inline ret name params {                                                                 \
        return reinterpret_cast<ret(*) params>(g_api[kApi_##name].function) args;            \
    }
#include "engine/core/api_calls.def"
#undef ZU_API

}  // namespace api
}  // namespace zu
