// Console streams: standard output and error to the debug output and to redirect files,
// standard input from a redirect file.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt.h"
#include "engine/core/ext_stubs.h"

namespace zu {

namespace {

bool g_initialised;
int32_t g_redirect[3];  // input, output, error
char* g_pending[2];     // output, error
PthreadMutex g_mutex;

// Runs once per run, from whichever console call comes first. A setting that cannot be read leaves
// its handle at 0, which the other functions take as "no redirect".
void Start() {
    g_initialised = true;
    int32_t onScreen = 0;
    api::k7qConfigGetInt("K7Q", "SysConsole", &onScreen);
    // The on-screen console needs a display surface, which this platform has not; the
    // output goes to the debug output and the redirect files either way.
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

// Answers whether the mutex was really taken, and callers unlock only then. Without the thread
// extension the work goes on unlocked.
bool Lock() {
    bool locked = ExtLoadSilently(kExtThread) && pthread_mutex_lock(&g_mutex) == 0;
    if (!g_initialised) Start();
    return locked;
}

}  // namespace

// Drops an unfinished line without writing it. Clearing g_initialised makes the next use read the
// settings again.
void ConsoleReset() {
    for (int32_t& f : g_redirect) {
        if (f) api::k7qFileClose(f);
        f = 0;
    }
    for (char*& p : g_pending) {
        CrtInternalFree(p);
        p = nullptr;
    }
    g_initialised = false;
    g_mutex = nullptr;
}

void ConsoleWrite(bool toError, const void* bytes, size_t count) {
    bool locked = Lock();
    char*& pending = g_pending[toError ? 1 : 0];
    int32_t file = g_redirect[toError ? 2 : 1];
    if (!pending) {
        // Room for 511 characters and a zero; the zeroed start makes the first strlen answer 0.
        pending = static_cast<char*>(CrtInternalAlloc(512));
        if (pending) std::memset(pending, 0, 512);
    }
    if (pending) {
        const char* in = static_cast<const char*>(bytes);
        size_t used = std::strlen(pending);
        for (size_t i = 0; i < count && used < 511 && in[i]; ++i) pending[used++] = in[i];
        pending[used] = '\0';
        // Sends out each complete line. With "ab\ncd" pending, the file gets "ab\n", the debug
        // output gets "ab", and "cd" stays for the next call. The file write comes first because
        // the line feed is then overwritten by a zero.
        while (char* lf = std::strchr(pending, '\n')) {
            size_t n = static_cast<size_t>(lf - pending);
            if (file) api::k7qFileWrite(pending, 1, n + 1, file);
            *lf = '\0';
            api::k7qDebugOutputString(pending);
            std::memmove(pending, lf + 1, std::strlen(lf + 1) + 1);
        }
        size_t rest = std::strlen(pending);
        // A long line without a line feed does not wait for one: from 127 characters on it goes
        // out as a line of its own, with a line break added in the file. 126 characters still
        // wait.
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
    // Without an input redirect this answers 0 bytes, as at the end of a file.
    size_t n = g_redirect[0] ? api::k7qFileRead(buffer, 1, count, g_redirect[0]) : 0;
    if (locked) pthread_mutex_unlock(&g_mutex);
    return n;
}

void ConsoleFlush() {
    if (!g_initialised) Start();
}

}  // namespace zu
