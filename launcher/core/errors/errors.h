// Per-thread, per-device error state, the internal-call bracket and error reports.
// Calls the text helpers, the thread records (per-thread state) and the debug device for reports.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "api/k7q_errors.h"

namespace k7q {

constexpr size_t kErrorTextSize = 128;

struct ErrorSlot {
    int32_t code;
    int32_t priority;
    char text[kErrorTextSize];
    // Most errors are never read (a probe that misses records one): the text is put together
    // from these when it is first asked for.
    bool textPending;
    int32_t textDevice;
    int32_t textCode;
    const void* textApi;
    char textDetail[kErrorTextSize];
};

// One per thread that has entered the system (kept in its thread record).
struct ThreadErrorState {
    const void* currentApi;   // API function being executed, set by the call bracket
    int32_t traceDepth;
    bool traceBusy;
    int32_t recording;        // errors are recorded only while above 0
    int32_t internalDepth;    // open internal calls
    ErrorSlot slots[K7Q_DEVICE_COUNT];
    char detail[kErrorTextSize];
    bool mediaCall;           // the game's own audio or video play or stop call runs
};

// The calling thread's error state, or null for threads that never entered the system.
ThreadErrorState* ThreadErrorStateGet();

// The priority that the devices give their ordinary errors.
constexpr int32_t kErrorPriority = 1;

void ErrorSetDetail(const char* format, ...);
void ErrorSet(int32_t device, int32_t code, int32_t priority);
// The two in one: the detail from format (null: none), then the error.
void ErrorRecord(int32_t device, int32_t code, int32_t priority, const char* format = nullptr, ...);
void ErrorRecordV(int32_t device, int32_t code, int32_t priority, const char* format, va_list args);
int32_t ErrorTake(int32_t device);
int32_t ErrorGet(int32_t device, char* textOut);  // textOut: kErrorTextSize bytes or null
const char* ErrorGetText(int32_t device);

// The error name ("K7Q_FILE_ERR_EOF"); empty for unnamed devices and extensions.
void ErrorNameFormat(int32_t device, int32_t code, char* out, size_t outSize);

void InternalCallBegin();
void InternalCallEnd();
bool InInternalCall();

// Recording for the application's run (and for application threads).
void ErrorRecordingRaise();
void ErrorRecordingLower();

// Formats (at most 2047 characters; empty or null gives "Error") and shows the text in the
// error dialog; returns the dialog's answer.
int ErrorReport(const char* format, ...);

// Thread-less errors: recorded by threads without an error state, carried over to the
// calling application thread after an OS-thread call.
struct ThreadlessError {
    int32_t device;
    int32_t code;
    int32_t priority;
    bool pending;
};
ThreadlessError ThreadlessErrorPeek();
void ThreadlessErrorCarryOver();

// Error slots of extensions (device ids of 26 and more are extension name hashes); the
// extension registry installs the lookup.
using ExtensionErrorSlotLookup = ErrorSlot* (*)(uint32_t nameHash);
void ErrorSetExtensionSlotLookup(ExtensionErrorSlotLookup lookup);

}  // namespace k7q
