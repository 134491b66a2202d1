// Console streams: standard output and error to the debug output and to redirect files,
// standard input from a redirect file; with "SysConsole" set, output drawn on the display
// surface and typed input from the keyboard.
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"

namespace zu {

namespace {

bool g_initialised;
bool g_onScreen;
bool g_endOfInput;
// Flips with each timer call and picks the code, 'i' or 'a', that the cursor cell is drawn with.
bool g_cursorPhase;
int32_t g_redirect[3];  // input, output, error
char* g_pending[2];     // output, error
PthreadMutex g_mutex;

// On-screen state: the colour code and at most 511 characters of the current line.
char* g_screenLine;
// Where typing starts on the current line: after a prompt of 6 characters it is 6. Backspace stops
// there, and Enter takes only what follows.
size_t g_inputStart;
// Finished typed lines waiting for ConsoleRead, at most 511 bytes; g_inputCount gives the length,
// as there is no closing zero.
char* g_input;
size_t g_inputCount;
// Text row of the current line; its y is this times the character height.
int g_row = 1;

constexpr size_t kLineMax = 511;

// Skips the two characters of the colour code that begin g_screenLine.
size_t LineLength() { return std::strlen(g_screenLine + 2); }
int32_t CharWidth() { return api::k7qDebugGetInt(K7Q_DEBUG_CHAR_WIDTH); }
int32_t CharHeight() { return api::k7qDebugGetInt(K7Q_DEBUG_LINE_HEIGHT); }

// Cuts the text to the room left, so the line never exceeds 511 characters; the text itself needs
// no closing zero.
void AppendToLine(const char* text, size_t n) {
    size_t len = LineLength();
    if (n > kLineMax - len) n = kLineMax - len;
    std::memcpy(g_screenLine + 2 + len, text, n);
    g_screenLine[2 + len + n] = '\0';
}

// Starts a new text row, scrolling the surface up by one row when the bottom is reached;
// answers the y of the row to draw on.
int32_t NewRow() {
    int32_t ch = CharHeight();
    int32_t width = api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH);
    int32_t height = api::k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    int32_t pitch = api::k7qSurfaceGetInt(K7Q_SURFACE_PITCH);
    int32_t y = g_row * ch;
    ++g_row;
    auto* pixels = static_cast<uint8_t*>(api::k7qSurfacePtr());
    // Example with 16-pixel rows on a height of 272: entering with g_row 15 gives y 240 and g_row
    // 16, and 17 * 16 reaches 272. The surface scrolls, g_row returns to 15 and the finished line
    // is drawn at 224, leaving 240 for the next one.
    if (ch > 0 && (g_row + 1) * ch >= height && pixels && pitch > 0) {
        // The distance from the second text row to the end of the last visible pixel, at two bytes
        // per pixel. With width 480, pitch 1024, height 272 and 16-pixel rows that is 271 * 1024 +
        // 960 - 16384 = 262080 bytes.
        int64_t moved = static_cast<int64_t>(height - 1) * pitch + 2 * width - static_cast<int64_t>(ch) * pitch;
        if (moved > 0) std::memmove(pixels, pixels + static_cast<size_t>(ch) * pitch, static_cast<size_t>(moved));
        std::memset(pixels + static_cast<size_t>(height - ch) * pitch, 0, static_cast<size_t>(ch) * pitch);
        --g_row;
        y -= ch;
    }
    return y;
}

// Wraps the finished line over as many rows as it needs: 130 characters at 60 columns give pieces
// of 60, 60 and 10. Each piece is printed separately and so carries its own colour code. The loop
// runs at least once, so an empty line still takes up a row.
void DrawLinePieces() {
    int32_t cw = CharWidth();
    int32_t columns = cw > 0 ? api::k7qSurfaceGetInt(K7Q_SURFACE_WIDTH) / cw : 0;
    if (columns <= 0) columns = static_cast<int32_t>(kLineMax);
    const char* text = g_screenLine + 2;
    size_t len = std::strlen(text);
    size_t at = 0;
    do {
        char piece[kLineMax + 3] = "`a";
        size_t n = len - at < static_cast<size_t>(columns) ? len - at : static_cast<size_t>(columns);
        std::memcpy(piece + 2, text + at, n);
        piece[2 + n] = '\0';
        api::k7qDebugPrint(0, NewRow(), piece, 0);
        at += n;
    } while (at < len);
}

void DrawCurrentRow() {
    api::k7qDebugPrint(0, g_row * CharHeight(), g_screenLine, 0);
    api::k7qSurfaceShow();
}

// Each line feed finishes the line held in g_screenLine, which is drawn and emptied. The text
// after the last one stays there, to be continued by later output or typing, and is drawn on the
// current row; show forces that drawing even when there is no such text.
void DrawOutput(const char* bytes, size_t count, bool show) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\n') continue;
        AppendToLine(bytes + start, i - start);
        DrawLinePieces();
        g_screenLine[2] = '\0';
        start = i + 1;
    }
    AppendToLine(bytes + start, count - start);
    g_inputStart = LineLength();
    if (count > start || show) DrawCurrentRow();
}

void DrawCursor() {
    char cell[4] = {'`', g_cursorPhase ? 'i' : 'a', ' ', '\0'};
    int32_t x = static_cast<int32_t>(LineLength()) * CharWidth();
    api::k7qDebugPrint(x, g_row * CharHeight(), cell, 0);
}

void OnCursorTimer(void*, void*) {
    // After ConsoleReset has dropped the line, the callback returns without setting the timer
    // again, which ends the blinking.
    if (!g_screenLine) return;
    g_cursorPhase = !g_cursorPhase;
    DrawCursor();
    api::k7qSurfaceShow();
    api::k7qTimerSetTimer(500, OnCursorTimer, nullptr);
}

}  // namespace

// Works on control codes first: carriage return counts as line feed, 4 ends the input until the
// next reset, and 3 raises signal 2. Takes no lock, so it can deliver input while ConsoleRead
// waits with the lock held.
void ConsoleTypeCharacter(uint16_t code) {
    if (g_endOfInput || !g_screenLine) return;
    if (code == 13) code = 10;
    if (code == 4) {
        g_endOfInput = true;
        return;
    }
    if (code == 3) {
        raise(2);
        return;
    }
    if (code == 10) {
        // Draws the cursor cell in its plain phase before leaving the row, so that no highlighted
        // cell stays behind.
        g_cursorPhase = false;
        DrawCursor();
        NewRow();
        const char* typed = g_screenLine + 2 + g_inputStart;
        size_t n = std::strlen(typed);
        // Typed text beyond the 511 bytes of g_input is cut, and the line feed is added only if a
        // byte is left for it.
        size_t room = kLineMax - g_inputCount;
        if (n > room) n = room;
        std::memcpy(g_input + g_inputCount, typed, n);
        g_inputCount += n;
        if (g_inputCount < kLineMax) g_input[g_inputCount++] = '\n';
        g_screenLine[2] = '\0';
        g_inputStart = 0;
        api::k7qSurfaceShow();
        return;
    }
    size_t len = LineLength();
    if (code == 8) {
        if (len > g_inputStart) g_screenLine[2 + len - 1] = '\0';
    } else {
        char c = static_cast<char>(code);
        AppendToLine(&c, 1);
    }
    // Pad with blanks so that erased characters vanish, then cut back.
    len = LineLength();
    std::memset(g_screenLine + 2 + len, ' ', kLineMax - len);
    g_screenLine[2 + kLineMax] = '\0';
    api::k7qDebugPrint(0, g_row * CharHeight(), g_screenLine, 0);
    g_screenLine[2 + len] = '\0';
    DrawCursor();
    api::k7qSurfaceShow();
}

namespace {

int OnCharacter(void* data, void*) {
    if (data) ConsoleTypeCharacter(*static_cast<const uint16_t*>(data));
    return 0;
}

void Start() {
    g_initialised = true;
    int32_t onScreen = 0;
    api::k7qConfigGetInt("K7Q", "SysConsole", &onScreen);
    // The on-screen console replaces the redirect files: on success this returns before opening
    // them. If either buffer cannot be had, both are given back and the redirects are used
    // instead.
    if (onScreen) {
        g_screenLine = static_cast<char*>(CrtInternalAlloc(kLineMax + 3));
        g_input = static_cast<char*>(CrtInternalAlloc(kLineMax + 1));
        if (!g_screenLine || !g_input) {
            CrtInternalFree(g_screenLine);
            CrtInternalFree(g_input);
            g_screenLine = g_input = nullptr;
        } else {
            g_onScreen = true;
            api::k7qKeyboardSetInt(K7Q_KEYBOARD_CHARACTER_INPUT, 1);
            api::k7qTimerSetTimer(0, OnCursorTimer, nullptr);
            api::k7qKeyboardRegister(1, reinterpret_cast<const void*>(&OnCharacter), nullptr);
            std::memcpy(g_screenLine, "`a", 3);
            ++g_row;
            g_inputCount = 0;
            g_inputStart = 0;
            return;
        }
    }
    static constexpr struct {
        const char* key;
        const char* mode;
        int stream;
    } kRedirects[] = {{"SysStdOut", "w", 1}, {"SysStdErr", "w", 2}, {"SysStdIn", "r", 0}};
    for (const auto& r : kRedirects) {
        char name[1024];
        if (api::k7qConfigGetString("k7q", r.key, name) == 0) g_redirect[r.stream] = api::k7qFileOpen(name, r.mode);
    }
}

// The result tells the caller whether there is a lock to release; Start comes after the attempt,
// so the first use sets up under the lock when there is one.
bool Lock() {
    bool locked = ExtLoadSilently(kExtThread) && pthread_mutex_lock(&g_mutex) == 0;
    if (!g_initialised) Start();
    return locked;
}

}  // namespace

void ConsoleReset() {
    for (int32_t& f : g_redirect) {
        if (f) api::k7qFileClose(f);
        f = 0;
    }
    for (char*& p : g_pending) {
        CrtInternalFree(p);
        p = nullptr;
    }
    CrtInternalFree(g_screenLine);
    CrtInternalFree(g_input);
    g_screenLine = g_input = nullptr;
    g_initialised = g_onScreen = g_endOfInput = g_cursorPhase = false;
    g_inputCount = g_inputStart = 0;
    g_row = 1;
    g_mutex = nullptr;
}

void ConsoleEnd() {
    // Must come before the reset, which only forgets the handle.
    if (g_mutex) pthread_mutex_destroy(&g_mutex);
    ConsoleReset();
}

void ConsoleWrite(bool toError, const void* bytes, size_t count) {
    bool locked = Lock();
    // The screen is an addition: the same bytes still go through the pending buffer to the debug
    // output.
    if (g_onScreen) DrawOutput(static_cast<const char*>(bytes), count, false);
    char*& pending = g_pending[toError ? 1 : 0];
    int32_t file = g_redirect[toError ? 2 : 1];
    if (!pending) {
        pending = static_cast<char*>(CrtInternalAlloc(512));
        if (pending) std::memset(pending, 0, 512);
    }
    if (pending) {
        const char* in = static_cast<const char*>(bytes);
        size_t used = std::strlen(pending);
        for (size_t i = 0; i < count && used < 511 && in[i]; ++i) pending[used++] = in[i];
        pending[used] = '\0';
        // The pending buffer gives out whole lines only. After "one\ntw", "tw" waits, and a later
        // "o\n" completes it to "two".
        while (char* lf = std::strchr(pending, '\n')) {
            size_t n = static_cast<size_t>(lf - pending);
            if (file) api::k7qFileWrite(pending, 1, n + 1, file);
            *lf = '\0';
            api::k7qDebugOutputString(pending);
            std::memmove(pending, lf + 1, std::strlen(lf + 1) + 1);
        }
        size_t rest = std::strlen(pending);
        // A partial line of 127 characters or more is sent at once, and the file gets a line break
        // that the text did not have.
        if (rest >= 127) {
            api::k7qDebugOutputString(pending);
            if (file) {
                api::k7qFileWrite(pending, 1, rest, file);
                api::k7qFileWrite("\n", 1, 1, file);
            }
            pending[0] = '\0';
        }
    }
    if (locked) pthread_mutex_unlock(&g_mutex);
}

size_t ConsoleRead(void* buffer, size_t count) {
    bool locked = Lock();
    size_t n = 0;
    if (g_onScreen) {
        // Sleeps until an event, then looks again; typed bytes count only once Enter has moved the
        // line into g_input.
        while (!g_endOfInput && g_inputCount == 0) {
            // A quit request ends the wait as the end of input would.
            if (api::k7qDeviceCheckQuitRequest()) break;
            api::k7qDeviceYieldUntilEvent(2147483647);
        }
        if (!g_endOfInput) {
            n = count < g_inputCount ? count : g_inputCount;
            std::memcpy(buffer, g_input, n);
            // Moves the unread rest to the front: with 10 bytes waiting, a read of 4 leaves 6 for
            // the next call.
            std::memmove(g_input, g_input + n, g_inputCount - n);
            g_inputCount -= n;
        }
    } else if (g_redirect[0]) {
        n = api::k7qFileRead(buffer, 1, count, g_redirect[0]);
    }
    if (locked) pthread_mutex_unlock(&g_mutex);
    return n;
}

// Stays false with an input redirect file, since only typed lines are counted.
bool ConsoleInputWaiting() { return g_onScreen && g_inputCount > 0; }

void ConsoleFlush() {
    if (!g_initialised) Start();
    // No new text, but the current row is drawn again and the surface shown.
    if (g_onScreen) DrawOutput("", 0, true);
}

}  // namespace zu
