// A small application module for the loader tests. Its behaviour is chosen at build time:
// TEST_MAJOR/TEST_MINOR (version bytes), TEST_NO_ENTRY, TEST_CRASH, TEST_PUSH_AGAIN,
// TEST_EXIT (exit code), TEST_DEBUG_ANSWER (registers a debug callback for error texts that
// answers this value, then reports an error), TEST_PUSH_BROKEN (pushes v4_40.q86 and then
// broken.q86, which therefore runs first), TEST_OVERFLOW (recurses until its stack runs out),
// TEST_HEAP_OVERFLOW (the same, asking the C heap for memory at every level), TEST_PUSH_PATH
// (pushes "sub/where", without extension), TEST_PUSH_BACKSLASH (the same as "sub\\where"),
// TEST_SAY_WHERE (says its setting [K7Q] Where).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "api/k7q_hash.h"
#include "api/system_api.h"

#ifndef TEST_NO_ENTRY
namespace {

using OutputFn = void (*)(const char*);
using GetIntFn = int32_t (*)(int32_t);
using SetIntFn = int (*)(int32_t, int32_t);
using PushFn = int (*)(const char*, const char*, const char*);
using ConfigStringFn = int (*)(const char*, const char*, char*);

OutputFn g_output;
GetIntFn g_getInt;
SetIntFn g_setInt;
PushFn g_push;
ConfigStringFn g_config;
using DebugRegisterFn = int (*)(int32_t, int32_t (*)(void*, void*), void*);
using ErrorShowFn = int (*)(int32_t, const char*);
DebugRegisterFn g_debugRegister;
ErrorShowFn g_errorShow;

template <typename F>
void Bind(const k7q::SystemApiTable* table, const char* name, F* out) {
    uint32_t hash = k7q::Djb2(name);
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->hashes[i] == hash) *out = reinterpret_cast<F>(table->funcs[i]);
}

void Say(const char* format, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b);
    if (g_output) g_output(text);
}

#ifdef TEST_CRASH
// A real fault, not one that a sanitizer build stops at first.
__attribute__((no_sanitize_undefined, no_sanitize_address)) void Crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}
#endif

#ifdef TEST_OVERFLOW
int Recurse(volatile char* previous, int depth, int limit) {
    volatile char block[1024];
    block[0] = static_cast<char>(depth);
    if (previous) block[1] = previous[0];
    if (depth >= limit) return block[0];
    return Recurse(block, depth + 1, limit) + block[1];
}
#endif

#ifdef TEST_HEAP_OVERFLOW
// Blocks too large for the heap's per-thread caches: the stack most likely runs out inside
// malloc, while it holds the heap's lock.
__attribute__((noinline)) int HeapRecurse(int depth, int limit) {
    void* block = std::malloc(size_t(2048 + (depth % 64) * 64));
    if (!block || depth >= limit) return 0;
    int r = HeapRecurse(depth + 1, limit) + static_cast<volatile char*>(block)[0];
    std::free(block);
    return r;
}
#endif

#ifdef TEST_DEBUG_ANSWER
int32_t OnErrorText(void* text, void* userData) {
    char line[256];
    std::snprintf(line, sizeof(line), "debug callback got '%s' (%s)", static_cast<const char*>(text),
                  static_cast<const char*>(userData));
    g_output(line);
    return TEST_DEBUG_ANSWER;
}
#endif

}  // namespace
#endif

extern "C" {
#ifndef TEST_MAJOR
#define TEST_MAJOR 4
#endif
#ifndef TEST_MINOR
#define TEST_MINOR 40
#endif
__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMajor = TEST_MAJOR;
__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMinor = TEST_MINOR;

#ifndef TEST_NO_ENTRY
__attribute__((visibility("default"))) const char* _ZuAppEntry(const k7q::SystemApiTable* table) {
    if (table) {
        Bind(table, "k7qDebugOutputString", &g_output);
        Bind(table, "k7qDeviceGetInt", &g_getInt);
        Bind(table, "k7qDeviceSetInt", &g_setInt);
        Bind(table, "k7qDeviceExecPushNext", &g_push);
        Bind(table, "k7qConfigGetString", &g_config);
        Bind(table, "k7qDebugRegister", &g_debugRegister);
        Bind(table, "k7qDebugErrorShow", &g_errorShow);
        return nullptr;
    }
    Say("test module %d.%d running", TEST_MAJOR, TEST_MINOR);
    Say("previous exit %d, bits %d", g_getInt(15), g_getInt(23));
#ifdef TEST_DEBUG_ANSWER
    static char userData[] = "user data";
    if (g_debugRegister(1, OnErrorText, userData) != 0) Say("debug register failed %d%d", 0, 0);
    g_errorShow(0, "error from the module");
    Say("after the error %d.%d", 0, 0);
#endif
#ifdef TEST_OVERFLOW
    Say("deep %d", Recurse(nullptr, 0, 1 << 30), 0);
#endif
#ifdef TEST_HEAP_OVERFLOW
    // A process that ever had a second thread takes the heap's lock on every call.
    std::thread([] {}).join();
    Say("deep %d", HeapRecurse(0, 1 << 30), 0);
#endif
#ifdef TEST_CRASH
    Crash();
#endif
#ifdef TEST_PUSH_AGAIN
    char value[1024] = "";
    // The second run (after the push, with the previous exit code) sees the appended setting,
    // unless the module was built for a loader before 4.8.
    if (g_config("K7Q", "SecondRun", value) == 0) Say("second run %d%d", 1, 1);
    else if (g_getInt(15) == 0) g_push(nullptr, "[K7Q]\nSecondRun = 1\n", nullptr);
    else Say("second run without the setting (%d.%d)", TEST_MAJOR, TEST_MINOR);
#endif
#ifdef TEST_PUSH_PATH
    g_push("sub/where", nullptr, nullptr);
#endif
#ifdef TEST_PUSH_BACKSLASH
    g_push("sub\\where", nullptr, nullptr);
#endif
#ifdef TEST_SAY_WHERE
    char where[1024] = "nowhere";
    g_config("K7Q", "Where", where);
    char line[1100];
    std::snprintf(line, sizeof(line), "where: %s", where);
    g_output(line);
#endif
#ifdef TEST_PUSH_BROKEN
    g_push("v4_40.q86", nullptr, nullptr);
    g_push("broken.q86", nullptr, nullptr);
#endif
#ifdef TEST_EXIT
    g_setInt(15, TEST_EXIT);
#endif
    return nullptr;
}
#endif
}
