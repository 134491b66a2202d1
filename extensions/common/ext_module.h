// What every extension module shares: the system API functions that the modules call,
// bound by name hash in _ZuMain from the table's unwrapped functions, typed calls through
// them, and the two hooks each module fills (its name list and its registration).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "api/k7q_api_bind.h"
#include "api/k7q_hash.h"

namespace k8q {

// Functions that the modules call, in the order of the common name list.
#define K8Q_EXT_API(X)                                                                                       \
    X(k7qEdkRegister, int, (const char* n, const void* f, uint32_t b, const uint32_t* fl, int (*i)(),        \
                            void (*t)(), uint32_t g), (n, f, b, fl, i, t, g))                                \
    X(k7qEdkErrorSet, void, (int32_t d, int32_t c, int32_t p), (d, c, p))                                    \
    X(k7qEdkErrorGet, int32_t, (int32_t d), (d))                                                             \
    X(k7qEdkCallbacksRegister, int, (int32_t d, int32_t m, int32_t i, const void* f, void* u, int s),        \
      (d, m, i, f, u, s))                                                                                    \
    X(k7qEdkCallbacksUnRegister, int, (int32_t d, int32_t m, int32_t i, const void* f, uintptr_t in),        \
      (d, m, i, f, in))                                                                                      \
    X(k7qEdkCallbacksEnqueue, int, (int32_t d, int32_t i, const void* data, uint32_t n, uintptr_t in,        \
                                    int o, const void* c, void* cd), (d, i, data, n, in, o, c, cd))          \
    X(k7qEdkThreadRunOnOSV, uintptr_t, (const void* f, int n, va_list a), (f, n, a))                         \
    X(k7qEdkGetHinstance, void*, (), ())                                                                     \
    X(k7qEdkGetHwnd, void*, (), ())                                                                          \
    X(k7qDeviceGetInt, int32_t, (int32_t p), (p))                                                            \
    X(k7qConfigGetInt, int, (const char* s, const char* k, int32_t* v), (s, k, v))                           \
    X(k7qTimerGetUTC, int64_t, (), ())                                                                       \
    X(k7qDebugTraceLine, void, (const char* t), (t))                                                         \
    X(k7qDebugAssertShow, int, (int type, const char* t), (type, t))                                         \
    X(k7qDebugErrorShow, int, (int type, const char* t), (type, t))                                          \
    X(k7qDebugIsDebuggerPresent, bool, (), ())                                                               \
    X(k7qDebugSetInt, int, (int32_t p, int32_t v), (p, v))                                                   \
    X(k7qDebugTraceChannelSwitch, bool, (const char* n, bool on), (n, on))                                   \
    X(k7qDebugRegister, int, (int32_t id, const void* f, void* u), (id, f, u))

enum ExtApiIndex : uint32_t {
#define K8Q_INDEX(name, ret, params, args) kExtApi_##name,
    K8Q_EXT_API(K8Q_INDEX)
#undef K8Q_INDEX
    kExtApiCount
};

// The common name list, used by every module that names no list of its own.
extern k7q::ApiBindRecord g_extCommonNames[kExtApiCount];
// The functions called through, found in whatever list the module bound.
extern void (*g_extCalls[kExtApiCount])();

// Filled by each module.
struct ExtModule {
    k7q::ApiBindRecord* names;
    size_t count;
    int (*registerTable)();
};
extern const ExtModule kExtModule;

// _ZuMain's work: null with no table; else binds the module's list and returns the warning
// text when names are missing.
const char* ExtBind(const void* table);

// The extension id: the folded name hash, used as the device number with the kit.
constexpr int32_t ExtId(const char* name) { return static_cast<int32_t>(k7q::Djb2Folded(name)); }

// Registers a table of `slots` functions with zero flags.
int ExtRegister(const char* name, void* const* functions, uint32_t slots, int (*init)(), void (*terminate)());

// Runs a function on the launcher's OS thread with word arguments and returns its answer.
uintptr_t ExtRunOnOS(const void* function, int count, ...);

namespace api {
#define K8Q_CALL(name, ret, params, args) \
    inline ret name params { return reinterpret_cast<ret(*) params>(g_extCalls[kExtApi_##name]) args; }
K8Q_EXT_API(K8Q_CALL)
#undef K8Q_CALL
}  // namespace api

}  // namespace k8q
