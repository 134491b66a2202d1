/*
 * Answers whether a trace or assert channel is on, builds the texts and passes them to the
 * launcher's debug functions. A channel's setting is read from the configuration on first use and
 * then served from a cache. Reports grow over several calls that meet in g_debug: setTraceChannel
 * names the next trace line, while assertChannelEnabled, setAssertMessage and setAssertSolution
 * prepare what assertFailure joins. An installed assert or error hook sees the report first, and
 * its answer 3 passes it on to the launcher.
 */
#include "extensions/stack_trace/debug_lib.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "api/k7q_debug.h"
#include "extensions/common/ext_module.h"

namespace k8q {
namespace {

// Remembered values of channels: buckets by the address of the name, entries reused in a ring.
template <int Buckets, int Entries>
class ChannelCache {
public:
    void Clear() { *this = ChannelCache{}; }

    // Names are compared by address, never by text, so two copies of the same name count as two
    // channels. The address kept in an entry must stay unique to its channel.
    bool Find(const char* channel, int32_t* value) const {
        for (const Entry* e = heads_[BucketOf(channel)]; e; e = e->next) {
            if (e->channel == channel) {
                *value = e->value;
                return true;
            }
        }
        return false;
    }

    // An update in place keeps the entry's turn in the ring. A new channel takes the next slot:
    // with 128 entries, the 129th distinct channel overwrites the first.
    void Store(const char* channel, int32_t value) {
        for (Entry* e = heads_[BucketOf(channel)]; e; e = e->next) {
            if (e->channel == channel) {
                e->value = value;
                return;
            }
        }
        Entry& slot = ring_[write_];
        write_ = (write_ + 1) % Entries;
        // Must precede the overwrite: Unlink finds the chain through the entry's old channel, and
        // an entry left there would carry its new contents in the wrong bucket.
        if (slot.channel) Unlink(&slot);
        slot = {nullptr, channel, value};
        Entry** link = &heads_[BucketOf(channel)];
        while (*link) link = &(*link)->next;
        *link = &slot;
    }

private:
    struct Entry {
        Entry* next;
        const char* channel;
        int32_t value;
    };
    static int BucketOf(const char* channel) { return static_cast<int>(reinterpret_cast<uintptr_t>(channel) % Buckets); }
    void Unlink(Entry* entry) {
        for (Entry** link = &heads_[BucketOf(entry->channel)]; *link; link = &(*link)->next) {
            if (*link == entry) {
                *link = entry->next;
                return;
            }
        }
    }
    Entry* heads_[Buckets] = {};
    Entry ring_[Entries] = {};
    int write_ = 0;
};

struct DebugState {
    uint8_t traceMode = 2;  // 2 not yet known, 1 every channel on, 0 per channel
    ChannelCache<64, 128> traceCache;
    ChannelCache<128, 256> assertCache;
    // Borrowed pointers, used by the next trace line or assert failure and then cleared; the names
    // must live until then.
    const char* pendingTrace = nullptr;
    const char* pendingAssert = nullptr;
    uint32_t assertCode = 0;
    char message[2048] = "";
    char solution[1024] = "";
    AssertHook assertHook = nullptr;
    AssertMessageHook messageHook = nullptr;
    ErrorHook errorHook = nullptr;
    DebugCallback debugCallback = nullptr;
    bool tracing = false;
};
DebugState g_debug;

constexpr char kNoChannel[] = "";

// True only for a value that was read and lies within low to high. On false, *value may hold the
// rejected number, so callers put their default over it.
bool SettingIn(const char* section, const char* key, int32_t low, int32_t high, int32_t* value) {
    return api::k7qConfigGetInt(section, key, value) == 0 && *value >= low && *value <= high;
}

// vsnprintf cut to the buffer.
void Format(char* buffer, size_t size, const char* format, va_list args) {
    if (std::vsnprintf(buffer, size, format, args) < 0) buffer[0] = '\0';
}

// The framed text "prefix + formatted + \n", cut within the buffer.
void Framed(char* buffer, size_t size, const char* prefix, const char* format, va_list args) {
    char text[2048];
    Format(text, sizeof(text), format, args);
    std::snprintf(buffer, size, "%s%s\n", prefix, text);
}

int32_t DebugForwarder(void* value, void*) {
    // debugInit clears the callback but leaves this forwarder registered, so a call may find none.
    if (g_debug.debugCallback) g_debug.debugCallback(value);
    return 3;
}

}  // namespace

void debugInit() {
    g_debug.traceCache.Clear();
    g_debug.assertCache.Clear();
    g_debug.traceMode = 2;
    g_debug.pendingTrace = g_debug.pendingAssert = nullptr;
    g_debug.assertCode = 0;
    g_debug.message[0] = g_debug.solution[0] = '\0';
    g_debug.assertHook = nullptr;
    g_debug.messageHook = nullptr;
    g_debug.errorHook = nullptr;
    g_debug.debugCallback = nullptr;
}

void debugResetChannels() {
    g_debug.traceCache.Clear();
    g_debug.assertCache.Clear();
}

bool traceChannelEnabled(const char* channel, bool defaultOn) {
    if (g_debug.traceMode == 1) return true;
    int32_t value = 0;
    if (g_debug.traceCache.Find(channel, &value)) return value != 0;
    // The first query since debugInit reads trace/all, once. The mode drops to 0 before the read,
    // so any answer but 1 leaves the channels to their own settings.
    if (g_debug.traceMode == 2) {
        g_debug.traceMode = 0;
        if (api::k7qConfigGetInt("trace", "all", &value) == 0 && value == 1) {
            g_debug.traceMode = 1;
            return true;
        }
    }
    if (!SettingIn("trace", channel, 0, 2, &value)) value = defaultOn ? 1 : 0;
    g_debug.traceCache.Store(channel, value);
    return value != 0;
}

bool traceChannelSwitch(const char* channel, bool on) {
    api::k7qDebugTraceChannelSwitch(channel, on);
    // For a channel with neither a remembered nor a configured value, on itself is the default, so
    // the state reported as earlier equals the new one.
    bool before = traceChannelEnabled(channel, on);
    int32_t cached = 0;
    // In mode 1 the call above answers true without looking in the cache, so the remembered value
    // is fetched here.
    if (g_debug.traceCache.Find(channel, &cached)) before = cached != 0;
    g_debug.traceCache.Store(channel, on ? 1 : 0);
    return before;
}

void setTraceChannel(const char* channel) { g_debug.pendingTrace = channel; }

void traceVPrintf(const char* format, va_list args) {
    // Drops a trace made while another is under way, so a line that leads back here cannot
    // recurse.
    if (g_debug.tracing) return;
    g_debug.tracing = true;
    char line[2048];
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    size_t used = strftime(line, sizeof(line), "%d/%m/%y %H:%M:%S", &local);
    used += static_cast<size_t>(
        std::snprintf(line + used, sizeof(line) - used, ".%03d ", static_cast<int>(api::k7qTimerGetUTC() % 1000)));
    if (g_debug.pendingTrace) {
        // snprintf returns the length it wanted, so a long name can push used past 2048; the test
        // below then skips the text, and the cut line is still sent.
        int n = std::snprintf(line + used, sizeof(line) - used, "%s: ", g_debug.pendingTrace);
        if (n > 0) used += static_cast<size_t>(n);
        g_debug.pendingTrace = nullptr;
    }
    if (used < sizeof(line)) Format(line + used, sizeof(line) - used, format, args);
    api::k7qDebugTraceLine(line);
    g_debug.tracing = false;
}

void tracePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    traceVPrintf(format, args);
    va_end(args);
}

bool assertChannelEnabled(const char* channel) {
    // Set ahead of every return, since assertFailure needs the name for its report and for its
    // cache lookup.
    g_debug.pendingAssert = channel;
    int32_t value = 0;
    if (g_debug.assertCache.Find(channel, &value)) return value != 0;
    // 0 is off, 1 is on, and 2 is on but makes assertFailure trace the report instead of showing
    // it. Without a valid setting the channel is on.
    if (!SettingIn("Assert", channel, 0, 2, &value)) value = 1;
    g_debug.assertCache.Store(channel, value);
    return value != 0;
}

void setAssertMessage(const char* format, ...) {
    if (!format || !*format) {
        g_debug.message[0] = '\0';
    } else {
        va_list args;
        va_start(args, format);
        Framed(g_debug.message, sizeof(g_debug.message), "Message: ", format, args);
        va_end(args);
    }
    if (g_debug.messageHook) g_debug.messageHook(g_debug.message + std::strlen(g_debug.message));
}

void setAssertSolution(const char* format, ...) {
    // Unlike setAssertMessage, an empty format keeps the solution already set.
    if (!format || !*format) return;
    va_list args;
    va_start(args, format);
    Framed(g_debug.solution, sizeof(g_debug.solution), "\nSolution: ", format, args);
    va_end(args);
}

void setAssertCode(uint32_t code) { g_debug.assertCode = code; }

int assertFailure(const char* expression, const char* file, int line, bool offerIgnore) {
    const char* channel = g_debug.pendingAssert ? g_debug.pendingAssert : kNoChannel;
    g_debug.pendingAssert = nullptr;
    char report[2048];
    if (g_debug.assertCode) {
        std::snprintf(report, sizeof(report), "ZuAssert failure (%s, %u).\n", channel, g_debug.assertCode);
    } else {
        const char* base = file ? file : "";
        for (const char* p = base; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        std::snprintf(report, sizeof(report), "ZuAssert failure:\nChannel: %s\nFile: %s\nLine: %d\nExpression: %s\n",
                      channel, base, line, expression ? expression : "");
    }
    k7q::ApiBindAppend(report, sizeof(report), g_debug.message);
    k7q::ApiBindAppend(report, sizeof(report), g_debug.solution);
    // The report holds copies by now. Clearing before the hook or the launcher is asked keeps
    // these texts out of the next failure.
    g_debug.message[0] = g_debug.solution[0] = '\0';

    if (g_debug.assertHook) {
        int answer = g_debug.assertHook(channel, expression, file, line, report);
        if (answer != 3) return answer;
    }
    int32_t value = 0;
    // Reached only when no hook has decided. Setting 2 then answers 0, the same as a choice to
    // continue.
    if (g_debug.assertCache.Find(channel, &value) && value == 2) {
        api::k7qDebugTraceLine(report);
        return 0;
    }
    int answer = api::k7qDebugAssertShow(offerIgnore ? 2 : 1, report);
    if (answer == 0) tracePrintf("Continuing...");
    else if (answer == 1)
        tracePrintf(api::k7qDebugIsDebuggerPresent() ? "Stop requested, debugger present"
                                                     : "Stop requested, no debugger present");
    else if (answer == 2) tracePrintf("Ignoring...");
    return answer;
}

AssertHook setAssertHook(AssertHook hook) {
    AssertHook old = g_debug.assertHook;
    g_debug.assertHook = hook;
    return old;
}

AssertMessageHook setAssertMessageHook(AssertMessageHook hook) {
    AssertMessageHook old = g_debug.messageHook;
    g_debug.messageHook = hook;
    return old;
}

int errorShow(const char* format, ...) {
    g_debug.message[0] = '\0';
    if (format && *format) {
        va_list args;
        va_start(args, format);
        Format(g_debug.message, sizeof(g_debug.message), format, args);
        va_end(args);
    } else {
        std::strcpy(g_debug.message, "Error");
    }
    if (g_debug.errorHook) {
        int answer = g_debug.errorHook(g_debug.message);
        if (answer != 3) return answer;
    }
    return api::k7qDebugErrorShow(0, g_debug.message);
}

ErrorHook setErrorHook(ErrorHook hook) {
    ErrorHook old = g_debug.errorHook;
    g_debug.errorHook = hook;
    return old;
}

void setDebugFlag(bool flag) { api::k7qDebugSetInt(K7Q_DEBUG_FLAG, flag ? 0 : 1); }

void registerDebugCallback(DebugCallback function) {
    // Stored before registering, so the forwarder finds it even if called at once.
    g_debug.debugCallback = function;
    api::k7qDebugRegister(0, reinterpret_cast<const void*>(&DebugForwarder), nullptr);
}

}  // namespace k8q
