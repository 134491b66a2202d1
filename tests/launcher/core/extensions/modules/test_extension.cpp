// An extension module for the tests: binds the kit by hash from the table's unwrapped
// functions, as every extension module does, and registers a small table.
//   TEST_EXT_NAME        registered name
//   TEST_EXT_SLOTS       slots of the registered table (at least 3)
//   TEST_NO_MAIN         no _ZuMain export
//   TEST_NO_REGISTER     no RegisterExt export
//   TEST_BIND_MISSING    the name list holds two names the launcher does not export
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "api/k7q_api_bind.h"

#ifndef TEST_EXT_SLOTS
#define TEST_EXT_SLOTS 3
#endif

namespace {

k7q::ApiBindRecord g_api[] = {
    {"k7qEdkRegister", nullptr, nullptr, 0},
    {"k7qEdkErrorSet", nullptr, nullptr, 0},
#ifdef TEST_BIND_MISSING
    {"k7qEdkNoSuchEntry", nullptr, nullptr, 0},
#endif
    {"k7qEdkGlobalsGet", nullptr, nullptr, 0},
    {"k7qTimerGetMs", nullptr, nullptr, 0},
#ifdef TEST_BIND_MISSING
    {"glNoSuchEntry", nullptr, nullptr, 0},
#endif
};
char g_warning[k7q::kApiBindWarningSize];

[[maybe_unused]] const char* Bind(const k7q::SystemApiTable* table) {
    return k7q::ApiBindRecords(g_api, std::size(g_api), table->count, table->hashes, table->rawFuncs, g_warning);
}

template <typename F>
[[maybe_unused]] F Api(const char* name) {
    for (const k7q::ApiBindRecord& e : g_api)
        if (std::strcmp(e.name, name) == 0) return reinterpret_cast<F>(e.function);
    return nullptr;
}

using RegisterFn = int (*)(const char*, const void*, uint32_t, const uint32_t*, int (*)(), void (*)(), uint32_t);
using TimerMsFn = int64_t (*)();

void (*g_terminateHook)() = nullptr;

[[maybe_unused]] int Init() { return 0; }
[[maybe_unused]] void Terminate() {
    if (g_terminateHook) g_terminateHook();
}

// Slot 0: a plain answer; slot 1: a call back into the launcher; slot 2: the terminate hook.
[[maybe_unused]] int32_t Answer() { return 41; }
[[maybe_unused]] int64_t ClockThroughLauncher() { return Api<TimerMsFn>("k7qTimerGetMs")(); }
[[maybe_unused]] void SetTerminateHook(void (*hook)()) { g_terminateHook = hook; }
[[maybe_unused]] int32_t Spare() { return TEST_EXT_SLOTS; }

}  // namespace

#ifndef TEST_NO_MAIN
extern "C" __attribute__((visibility("default"))) const char* _ZuMain(const k7q::SystemApiTable* table) {
    return table ? Bind(table) : nullptr;
}
#endif

#ifndef TEST_NO_REGISTER
extern "C" __attribute__((visibility("default"))) int RegisterExt() {
    // Both arrays are copied by the launcher: the stack is fine.
    void* table[TEST_EXT_SLOTS];
    uint32_t flags[TEST_EXT_SLOTS] = {};
    table[0] = reinterpret_cast<void*>(&Answer);
    table[1] = reinterpret_cast<void*>(&ClockThroughLauncher);
    table[2] = reinterpret_cast<void*>(&SetTerminateHook);
    for (int i = 3; i < TEST_EXT_SLOTS; ++i) table[i] = reinterpret_cast<void*>(&Spare);
    return Api<RegisterFn>("k7qEdkRegister")(TEST_EXT_NAME, table, sizeof(table), flags, &Init, &Terminate, 0);
}
#endif
