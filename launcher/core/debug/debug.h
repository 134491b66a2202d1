// The debug device: debug output, the error dialog and the error modes, debug properties,
// the bitmap text printer, text wrapping and the language codes of the device properties.
// Calls the text helpers, the configuration and the error area; writes to standard error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_debug.h"

namespace k7q {

// Writes a debug text (a line feed is added when missing, the text then cut to 511
// characters); nothing inside an internal call; null does nothing.
void DebugOutputWrite(const char* text);
void k7qDebugOutputString(const char* text);

// Error dialog answers.
enum DebugDialogAnswer : int { kDialogContinue = 0, kDialogBreak = 1, kDialogIgnoreAll = 2 };
// Error modes: 0 errors are shown, 1 not shown, 2 the first error ends the process.
enum DebugErrorMode : int { kErrorModeShow = 0, kErrorModeSilent = 1, kErrorModeExit = 2 };

// Shows an error text; returns the dialog's answer (0 when not shown).
int k7qDebugErrorShow(int type, const char* text);
bool k7qDebugIsDebuggerPresent();
int32_t k7qDebugGetInt(int32_t property);
int k7qDebugSetInt(int32_t property, int32_t value);
int32_t k7qDebugPrint(int32_t x, int32_t y, const char* text, int32_t wrap);
bool k7qDebugTraceChannelSwitch();
void k7qDebugTraceChannelOverride();
void k7qDebugTraceChannelOverrideReset();
// The trace entry: a line of the debug output with [K7Q] SysTraceLevel 1 or more, else
// nothing, as in the platform's release build.
void k7qDebugTraceLine(const char* text);
void k7qDebugTraceFlush();
void k7qDebugTraceClearFile();
int k7qDebugAssertShow();
int32_t k7qDebugGetError();
const char* k7qDebugGetErrorString();

// Settings read at start-up and again after the devices start.
struct DebugSettings {
    int errorMode;
    int32_t quitAfterMs;        // -1: no timed quit
    bool handleCpuExceptions;
    int32_t debugHeapSize;
};
void DebugSettingsRead();
const DebugSettings& DebugSettingsGet();

int DebugDeviceStart();
void DebugDeviceStop();

// The dialog on this platform: a prompt on a terminal, answered at once without one.
// Tests and embedders may answer it themselves.
using ErrorDialogAnswerer = int (*)(int type, const char* text);
void ErrorDialogSetAnswerer(ErrorDialogAnswerer answerer);
int ErrorDialogShow(int type, const char* text);
// The dialog of a crash (type 0: "Continue" alone, nothing to wait for), written to standard
// error with write(2) only: it runs in the crash handler, which may not allocate or lock.
void ErrorDialogShowAtCrash(const char* text);

// Offers an error text to the application's debug callbacks; true when one handled it.
using DebugErrorDispatch = bool (*)(const char* text);
void DebugSetErrorDispatch(DebugErrorDispatch dispatch);

// Where k7qDebugPrint draws: 16-bit pixels, or 32-bit when wide is set.
struct DebugSurface {
    void* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;  // bytes per row
    bool wide;
};
using DebugSurfaceProvider = bool (*)(DebugSurface* out);
void DebugSetSurfaceProvider(DebugSurfaceProvider provider);
int32_t DebugPrintInto(const DebugSurface& surface, int32_t x, int32_t y, const char* text, bool wrap);

// Line wrapping for splash texts.
int TextWrapLineCount(const char* text, int width);
bool TextWrapLine(const char* text, int line, char* buffer, size_t bufferSize, int width);

// Language code of a locale text "ll_CC" (0 when unknown).
int32_t LanguageCodeFromLocale(const char* locale);

}  // namespace k7q
