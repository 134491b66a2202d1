// The debug library linked into the debug extension build: trace channels switched by the
// "trace" settings, assert channels by the "Assert" settings, assertion and error reports,
// and time-stamped trace lines, all ending in the launcher's debug functions.
// One thread at a time. Channels are static texts, known by their address.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace k8q {

using AssertHook = int (*)(const char* channel, const char* expression, const char* file, int line,
                           const char* report);
using AssertMessageHook = void (*)(char* end);
using ErrorHook = int (*)(const char* text);
using DebugCallback = void (*)(void* value);

void debugInit();
void debugResetChannels();

bool traceChannelEnabled(const char* channel, bool defaultOn);
bool traceChannelSwitch(const char* channel, bool on);
void setTraceChannel(const char* channel);
void tracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceVPrintf(const char* format, va_list args);

bool assertChannelEnabled(const char* channel);
void setAssertMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setAssertSolution(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setAssertCode(uint32_t code);
// Answers: 0 continue, 1 stop, 2 ignore.
int assertFailure(const char* expression, const char* file, int line, bool offerIgnore);
AssertHook setAssertHook(AssertHook hook);
AssertMessageHook setAssertMessageHook(AssertMessageHook hook);

int errorShow(const char* format, ...) __attribute__((format(printf, 1, 2)));
ErrorHook setErrorHook(ErrorHook hook);

void setDebugFlag(bool flag);
void registerDebugCallback(DebugCallback function);

}  // namespace k8q
