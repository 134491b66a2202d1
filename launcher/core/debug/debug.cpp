/*
 * Carries debug texts to standard error, decides what becomes of an error text and answers the
 * debug device's properties. An error enters at k7qDebugErrorShow and goes first to the
 * application's dispatch; if that does not handle it, the error mode in g_settings picks plain
 * output, the end of the process or ErrorDialogShow, which asks the answerer or the terminal
 * prompt. DebugSettingsRead fills those settings, and until it runs errors are silent. The crash
 * path, ErrorDialogShowAtCrash, shares the dialog's texts but not its buffered output.
 */
#include "launcher/core/debug/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/core/config/config.h"
#include "launcher/core/loader/crash_report.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

DebugSettings g_settings{kErrorModeSilent, -1, true, 0x500000};
// Read by every thread that traces, written at the start.
std::atomic<int32_t> g_traceLevel{0};
std::atomic<ErrorDialogAnswerer> g_answerer{nullptr};
std::atomic<DebugErrorDispatch> g_dispatch{nullptr};
std::atomic<bool> g_showing{false};
// The answer that Enter alone gives; it starts at Break and then follows the last b, c or i
// accepted.
int g_lastChoice = kDialogBreak;

struct PrintState {
    int32_t scale;
};
PrintState g_print{1};

constexpr char kDialogHeading[] = "\n==== An Error Has Occurred ====\nSee below for details\n\n";
constexpr char kDialogContinueLine[] = "[Continue]\n";

// The prompt is written to standard error and answered on standard input, so both must be
// terminals before anyone can be asked.
bool Interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

// A text prompt standing in for the modal dialog: the buttons the type shows, in the
// order of the dialog, the last choice as the default.
int TerminalDialog(int type, const char* text) {
    std::fprintf(stderr, "%s%s\n", kDialogHeading, text);
    if (!Interactive() || type == 0) {
        std::fputs(kDialogContinueLine, stderr);
        std::fflush(stderr);
        return kDialogContinue;
    }
    // Only the label depends on the debugger; the answer is kDialogBreak either way.
    const char* breakWord = k7qDebugIsDebuggerPresent() ? "Break" : "Abort";
    for (;;) {
        if (type >= 2) std::fprintf(stderr, "[b] %s  [c] Continue  [i] Ignore All (default %c)? ", breakWord,
                                    g_lastChoice == kDialogBreak ? 'b' : g_lastChoice == kDialogIgnoreAll ? 'i' : 'c');
        else std::fprintf(stderr, "[b] %s  [c] Continue (default %c)? ", breakWord,
                          g_lastChoice == kDialogBreak ? 'b' : 'c');
        std::fflush(stderr);
        char line[32];
        // End of input counts as Continue and leaves the default alone; without this return the
        // loop would prompt forever.
        if (!std::fgets(line, sizeof(line), stdin)) return kDialogContinue;
        int c = LibToLower(static_cast<unsigned char>(line[0]));
        // Ignore All is not offered below type 2. After an "i" at type 2, Enter at type 1 returns
        // Continue, as its prompt says, while the stored default stays Ignore All.
        if (c == '\n' || c == '\0') return g_lastChoice == kDialogIgnoreAll && type < 2 ? kDialogContinue : g_lastChoice;
        if (c == 'b') return g_lastChoice = kDialogBreak;
        if (c == 'c') return g_lastChoice = kDialogContinue;
        if (c == 'i' && type >= 2) return g_lastChoice = kDialogIgnoreAll;
    }
}

}  // namespace

void DebugOutputWrite(const char* text) {
    if (!text || InInternalCall()) return;
    // A text that ends its own line goes out whole; one that needs its line feed is cut to
    // the line buffer first.
    const size_t length = LibStrLength(text);
    if (length > 0 && text[length - 1] == '\n') {
        std::fputs(text, stderr);
        std::fflush(stderr);
        return;
    }
    char line[512];
    // A 600-character text without a line feed is clamped to 511, then to 510, so the line feed
    // lands at index 510 and the null at 511. An empty text becomes a lone line feed.
    size_t n = LibStrLCopy(line, text, sizeof(line));
    if (n >= sizeof(line)) n = sizeof(line) - 1;
    if (n == 0 || line[n - 1] != '\n') {
        if (n > sizeof(line) - 2) n = sizeof(line) - 2;
        line[n] = '\n';
        line[n + 1] = '\0';
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

void k7qDebugOutputString(const char* text) { DebugOutputWrite(text); }

// Null brings the terminal prompt back.
void ErrorDialogSetAnswerer(ErrorDialogAnswerer answerer) { g_answerer = answerer; }
void DebugSetErrorDispatch(DebugErrorDispatch dispatch) { g_dispatch = dispatch; }

void ErrorDialogShowAtCrash(const char* text) {
    for (const char* part : {kDialogHeading, text, "\n", kDialogContinueLine}) {
        for (size_t n = LibStrLength(part); n > 0;) {
            const ssize_t k = write(STDERR_FILENO, part, n);
            // A short write goes on from where it stopped; a failed one gives up this part and
            // moves to the next, so the loop cannot hang the crash handler on an error.
            if (k <= 0) break;
            part += k;
            n -= size_t(k);
        }
    }
}

int ErrorDialogShow(int type, const char* text) {
    if (ErrorDialogAnswerer answerer = g_answerer.load()) return answerer(type, text);
    return TerminalDialog(type, text);
}

int k7qDebugErrorShow(int type, const char* text) {
    bool expected = false;
    // One error at a time: an error raised meanwhile, by another thread or from inside the
    // dispatch or the dialog, returns 0 and its text is dropped. Release reopens the gate on each
    // return below.
    if (!g_showing.compare_exchange_strong(expected, true)) return 0;
    struct Release {
        ~Release() { g_showing = false; }
    } release;
    // The dispatch gets the text as it came, possibly null; the replacement text is used only
    // further down.
    if (DebugErrorDispatch dispatch = g_dispatch.load())
        if (dispatch(text)) return 0;
    if (g_settings.errorMode == kErrorModeSilent) {
        // Not shown as a dialog, but never lost: the text still reaches the debug output.
        DebugOutputWrite(text ? text : "<null text pointer>");
        return 0;
    }
    if (g_settings.errorMode == kErrorModeExit) {
        DebugOutputWrite(text ? text : "<null text pointer>");
        // The error may come on the application's fibre while the UI thread and the devices'
        // threads run on: exit()'s destructors would tear down the statics they wait on. So the
        // process ends without them, as on a lost X connection; what is written is flushed.
        std::fflush(nullptr);
        std::quick_exit(1);
    }
    return ErrorDialogShow(type, text ? text : "<null text pointer>");
}

// Read with open and read only: the crash handler asks too.
bool k7qDebugIsDebuggerPresent() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[4096];
    // One byte is kept back for the null that ends the search below.
    ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    static constexpr char kTracer[] = "TracerPid:";
    for (const char* p = text; (p = LibStrChr(p, 'T')) != nullptr; ++p) {
        if (LibStrNCompare(p, kTracer, sizeof(kTracer) - 1) != 0) continue;
        for (p += sizeof(kTracer) - 1; *p == ' ' || *p == '\t'; ++p) {}
        // A process id has no leading zero, so the first digit decides: "TracerPid: 0" is false,
        // "TracerPid: 1234" is true.
        return *p >= '1' && *p <= '9';
    }
    return false;
}

int32_t k7qDebugGetInt(int32_t property) {
    switch (property) {
        case K7Q_DEBUG_FLAG: case K7Q_DEBUG_RESERVED_1: case K7Q_DEBUG_RESERVED_2: case K7Q_DEBUG_RESERVED_3: return 0;
        case K7Q_DEBUG_FONT_SCALE: return g_print.scale;
        // A character cell is 6 by 9 at scale 1, so 12 by 18 at scale 2.
        case K7Q_DEBUG_CHAR_WIDTH: return 6 * g_print.scale;
        case K7Q_DEBUG_LINE_HEIGHT: return 9 * g_print.scale;
        default:
            ErrorSetDetail(nullptr);
            ErrorSet(K7Q_DEVICE_DEBUG, K7Q_ERR_PARAM, 1);
            return -1;
    }
}

int k7qDebugSetInt(int32_t property, int32_t value) {
    if (property == K7Q_DEBUG_FONT_SCALE) {
        // Held to 1 through 40: 0 becomes 1 and 100 becomes 40, so the cell sizes stay positive.
        g_print.scale = value < 1 ? 1 : value > 40 ? 40 : value;
        return 0;
    }
    // These properties accept a value and drop it; k7qDebugGetInt goes on reporting 0 for the flag
    // and the reserved ones.
    if (property >= K7Q_DEBUG_FLAG && property < K7Q_DEBUG_FONT_SCALE) return 0;
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_DEBUG, K7Q_ERR_PARAM, 1);
    return 1;
}

bool k7qDebugTraceChannelSwitch() { return false; }
void k7qDebugTraceChannelOverride() {}
void k7qDebugTraceChannelOverrideReset() {}
void k7qDebugTraceLine(const char* text) {
    if (g_traceLevel.load(std::memory_order_relaxed) > 0 && text) DebugOutputWrite(text);
}
void k7qDebugTraceFlush() {}
void k7qDebugTraceClearFile() {}
int k7qDebugAssertShow() { return 0; }
int32_t k7qDebugGetError() { return ErrorTake(K7Q_DEVICE_DEBUG); }
const char* k7qDebugGetErrorString() { return ErrorGetText(K7Q_DEVICE_DEBUG); }

void DebugSettingsRead() {
    int32_t dontStop = ConfigGetK7qIntOr("SysErrorDontStop", -1);
    // A missing setting counts like 1, so errors are shown only when the setting is present with
    // another value, such as 0.
    g_settings.errorMode = (dontStop == -1 || dontStop == 1) ? kErrorModeSilent : kErrorModeShow;
    int32_t quitAfter = ConfigGetK7qIntOr("SysQuitAfterTime", -1);
    int32_t autoStop = ConfigGetK7qIntOr("AutoStop", -1);
    // The larger limit wins. With SysErrorDontStop 0, SysQuitAfterTime missing and AutoStop 5000,
    // quitAfterMs is 5000 and Show turns into Exit, so an error ends a timed run instead of
    // waiting at the prompt. Silent stays Silent.
    g_settings.quitAfterMs = quitAfter > autoStop ? quitAfter : autoStop;
    if (g_settings.quitAfterMs < 0) g_settings.quitAfterMs = -1;
    else if (g_settings.errorMode == kErrorModeShow) g_settings.errorMode = kErrorModeExit;
    g_settings.handleCpuExceptions = ConfigGetK7qBoolOr("SysHandleCpuExceptions", 1);
    g_settings.debugHeapSize = ConfigGetK7qIntOr("MemSizeDebug", 0x500000);
    g_traceLevel.store(ConfigGetK7qIntOr("SysTraceLevel", 0), std::memory_order_relaxed);
}

// Refers to the live settings, so a later DebugSettingsRead shows through it.
const DebugSettings& DebugSettingsGet() { return g_settings; }

int DebugDeviceStart() {
    g_print.scale = 1;
    CrashHandlingInstall();
    return 0;
}

void DebugDeviceStop() { g_print.scale = 1; }

}  // namespace k7q
