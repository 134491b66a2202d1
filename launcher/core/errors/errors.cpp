/*
 * Keeps the latest error of a device, per thread for the launcher's devices and shared for
 * extensions. A detail text is left in the thread's state first; ErrorSet then moves it, with the
 * code, into the device's slot if recording is above 0. The readable text is put together when a
 * reader first asks, except for extension slots. Threads without a state leave their error in one
 * locked global record, which ThreadlessErrorCarryOver later turns into an error of the thread
 * that calls it.
 */
#include "launcher/core/errors/errors.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "launcher/core/debug/debug.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/thread_record.h"

namespace k7q {
namespace {

struct DeviceWord {
    int32_t id;
    const char* word;
};
struct CommonRange {
    int32_t id;
    int32_t first;
    int32_t last;
};
struct NamedCode {
    int32_t id;
    int32_t code;
    const char* word;
};

// The list is included once for each of the three tables, with the other two macros empty, so each
// table keeps its own kind of row. A new kind of row needs a definition in all three places.
constexpr DeviceWord kDeviceWords[] = {
#define K7Q_ERROR_DEVICE(id, word) {id, #word},
#define K7Q_ERROR_COMMON(word, first, last)
#define K7Q_ERROR_NAME(word, code, codeWord)
#include "launcher/core/errors/error_names.def"
#undef K7Q_ERROR_DEVICE
#undef K7Q_ERROR_COMMON
#undef K7Q_ERROR_NAME
};

constexpr CommonRange kCommonRanges[] = {
#define K7Q_ERROR_DEVICE(id, word)
#define K7Q_ERROR_COMMON(word, first, last) {K7Q_DEVICE_##word, first, last},
#define K7Q_ERROR_NAME(word, code, codeWord)
#include "launcher/core/errors/error_names.def"
#undef K7Q_ERROR_DEVICE
#undef K7Q_ERROR_COMMON
#undef K7Q_ERROR_NAME
};

constexpr NamedCode kNamedCodes[] = {
#define K7Q_ERROR_DEVICE(id, word)
#define K7Q_ERROR_COMMON(word, first, last)
#define K7Q_ERROR_NAME(word, code, codeWord) {K7Q_DEVICE_##word, code, #codeWord},
#include "launcher/core/errors/error_names.def"
#undef K7Q_ERROR_DEVICE
#undef K7Q_ERROR_COMMON
#undef K7Q_ERROR_NAME
};

// Indexed by the error code itself: code 4 gives "NOT_FOUND". The order is therefore fixed, and a
// range in kCommonRanges must stay within 0 to 11.
constexpr const char* kCommonWords[] = {
    "NONE", "PARAM", "TOO_MANY", "ALREADY_REG", "NOT_FOUND", "UNAVAIL",
    "DEVICE", "UNSUPPORTED", "MEM", "GENERIC", "INVALID_DRIVE", "INVALID_PATH",
};

const char* DeviceWordOf(int32_t device) {
    for (const auto& d : kDeviceWords)
        if (d.id == device) return d.word;
    return nullptr;
}

// A device's own names are searched first, so they win where a code also lies in its common range.
const char* CodeWordOf(int32_t device, int32_t code) {
    for (const auto& n : kNamedCodes)
        if (n.id == device && n.code == code) return n.word;
    for (const auto& r : kCommonRanges)
        if (r.id == device && code >= r.first && code <= r.last) return kCommonWords[code];
    return nullptr;
}

// Texts put together as LibSnprintf would print them, without its parsing: what fits in size
// (the terminator included), always terminated.
struct TextOut {
    char* out;
    size_t size;
    size_t length = 0;

    // size must be at least 1: the terminator is written even when no character fits. Later calls
    // go on from length and overwrite the old terminator.
    void Put(const char* text) {
        while (*text && length + 1 < size) out[length++] = *text++;
        out[length] = '\0';
    }
    // As "%p": "0x" and the whole pointer width in lower-case hexadecimal.
    void PutWord(const void* pointer) {
        char word[2 + 2 * sizeof(void*) + 1] = "0x";
        uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
        // Fills the digits from the right and keeps leading zeros: with 8-byte pointers, 0x1f
        // becomes "0x", fourteen zeros and "1f".
        for (size_t i = 2 * sizeof(void*); i > 0; --i, value >>= 4) word[1 + i] = "0123456789abcdef"[value & 15];
        word[sizeof word - 1] = '\0';
        Put(word);
    }
};

std::mutex g_threadlessLock;
ThreadlessError g_threadless{};
std::atomic<ExtensionErrorSlotLookup> g_extensionLookup{nullptr};

// An id outside the device range, a negative one included, is taken as an extension's name hash.
// That path doesn't touch state, which is why ReadSlot may pass null for it.
ErrorSlot* SlotFor(ThreadErrorState* state, int32_t device) {
    if (device >= 0 && device < K7Q_DEVICE_COUNT) return &state->slots[device];
    ExtensionErrorSlotLookup lookup = g_extensionLookup.load();
    return lookup ? lookup(static_cast<uint32_t>(device)) : nullptr;
}

// Device slots live with the calling thread; extension slots are shared.
ErrorSlot* ReadSlot(int32_t device) {
    ThreadErrorState* state = ThreadErrorStateGet();
    bool threadSlot = device >= 0 && device < K7Q_DEVICE_COUNT;
    return threadSlot && !state ? nullptr : SlotFor(state, device);
}

}  // namespace

ThreadErrorState* ThreadErrorStateGet() {
    ThreadRecord* record = ThreadRecordGet();
    return record ? &record->errors : nullptr;
}

void ErrorNameFormat(int32_t device, int32_t code, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    out[0] = '\0';
    if (device < 0 || device >= K7Q_DEVICE_COUNT) return;
    const char* word = DeviceWordOf(device);
    if (!word) return;
    TextOut text{out, outSize};
    if (const char* codeWord = CodeWordOf(device, code)) {
        text.Put("K7Q_");
        text.Put(word);
        text.Put("_ERR_");
        text.Put(codeWord);
    } else {
        text.Put("unknown error on device");
        text.Put(word);
    }
}

void ErrorSetDetail(const char* format, ...) {
    ThreadErrorState* state = ThreadErrorStateGet();
    if (!state) return;
    if (!format) {
        state->detail[0] = '\0';
        return;
    }
    va_list args;
    va_start(args, format);
    LibVsnprintf(state->detail, sizeof(state->detail), format, args);
    va_end(args);
}

// The detail has to be in place before ErrorSet, which copies it into the slot and then clears it.
// On a thread without a state the format is never expanded and only the code survives.
void ErrorRecordV(int32_t device, int32_t code, int32_t priority, const char* format, va_list args) {
    if (ThreadErrorState* state = ThreadErrorStateGet()) {
        if (format) LibVsnprintf(state->detail, sizeof(state->detail), format, args);
        else state->detail[0] = '\0';
    }
    ErrorSet(device, code, priority);
}

void ErrorRecord(int32_t device, int32_t code, int32_t priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecordV(device, code, priority, format, args);
    va_end(args);
}

namespace {

// "<name> in <API>", then " - <detail>" when there is one.
const char* SlotText(ErrorSlot* slot) {
    if (!slot->textPending) return slot->text;
    char name[64];
    ErrorNameFormat(slot->textDevice, slot->textCode, name, sizeof(name));
    TextOut text{slot->text, sizeof(slot->text)};
    text.Put(name);
    text.Put(" in ");
    text.PutWord(slot->textApi);
    if (slot->textDetail[0]) {
        text.Put(" - ");
        text.Put(slot->textDetail);
    }
    slot->textPending = false;
    return slot->text;
}

}  // namespace

void ErrorSet(int32_t device, int32_t code, int32_t priority) {
    ThreadErrorState* state = ThreadErrorStateGet();
    if (!state) {
        // One record serves all threads without a state, so a second error replaces one that has
        // not been carried over yet.
        std::lock_guard<std::mutex> lock(g_threadlessLock);
        g_threadless = {device, code, priority, true};
        return;
    }
    // The detail belongs to this error alone, recorded or not: a later error without one
    // must not show it.
    if (state->recording <= 0) {
        state->detail[0] = '\0';
        return;
    }
    // Lowered while the slot is filled and put back at the end: with recording at 1 it drops to 0,
    // so an error raised by the extension lookup would not be recorded over this one.
    --state->recording;
    if (ErrorSlot* slot = SlotFor(state, device)) {
        slot->textPending = true;
        slot->textDevice = device;
        slot->textCode = code;
        slot->textApi = state->currentApi;
        // The detail is copied because the thread's buffer is emptied below, long before the text
        // may be asked for.
        LibStrLCopy(slot->textDetail, state->detail, sizeof(slot->textDetail));
        slot->code = code;
        slot->priority = priority;
        // Extension slots are shared between threads: their text is made here, so that
        // reading it writes nothing.
        if (device < 0 || device >= K7Q_DEVICE_COUNT) SlotText(slot);
    }
    state->detail[0] = '\0';
    ++state->recording;
}

// Reading takes the code: a second call gives 0 until a new error arrives. The text stays, and
// ErrorGet reads the code without clearing it.
int32_t ErrorTake(int32_t device) {
    ErrorSlot* slot = ReadSlot(device);
    if (!slot) return 0;
    int32_t code = slot->code;
    slot->code = 0;
    return code;
}

int32_t ErrorGet(int32_t device, char* textOut) {
    ErrorSlot* slot = ReadSlot(device);
    if (!slot) {
        if (textOut) textOut[0] = '\0';
        return 0;
    }
    if (textOut) LibStrLCopy(textOut, SlotText(slot), kErrorTextSize);
    return slot->code;
}

const char* ErrorGetText(int32_t device) {
    ErrorSlot* slot = ReadSlot(device);
    return slot ? SlotText(slot) : "";
}

// Errors inside the bracket are dropped because recording falls from 1 to 0. Brackets nest (a
// second one makes it -1), so each Begin needs its End on the same thread, or recording stays off.
void InternalCallBegin() {
    if (ThreadErrorState* state = ThreadErrorStateGet()) {
        --state->recording;
        ++state->internalDepth;
    }
}

void InternalCallEnd() {
    if (ThreadErrorState* state = ThreadErrorStateGet()) {
        ++state->recording;
        --state->internalDepth;
    }
}

bool InInternalCall() {
    ThreadErrorState* state = ThreadErrorStateGet();
    return state && state->internalDepth > 0;
}

// A counter, not a switch: each raise needs a matching lower on the same thread, and an open
// internal call still outweighs a single raise.
void ErrorRecordingRaise() {
    if (ThreadErrorState* state = ThreadErrorStateGet()) ++state->recording;
}

void ErrorRecordingLower() {
    if (ThreadErrorState* state = ThreadErrorStateGet()) --state->recording;
}

int ErrorReport(const char* format, ...) {
    char text[2048];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        LibVsnprintf(text, sizeof(text), format, args);
        va_end(args);
    }
    if (!text[0]) LibStrLCopy(text, "Error", sizeof(text));
    return k7qDebugErrorShow(0, text);
}

ThreadlessError ThreadlessErrorPeek() {
    std::lock_guard<std::mutex> lock(g_threadlessLock);
    return g_threadless;
}

void ThreadlessErrorCarryOver() {
    ThreadlessError pending;
    {
        // The lock covers only the copy and the reset. ErrorSet takes the same mutex when the
        // thread has no state, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_threadlessLock);
        pending = g_threadless;
        g_threadless = {};
    }
    if (pending.pending) ErrorSet(pending.device, pending.code, pending.priority);
}

void ErrorSetExtensionSlotLookup(ExtensionErrorSlotLookup lookup) { g_extensionLookup = lookup; }

}  // namespace k7q
