/*
 * Moves typed fields between memory and one current file, in the direction chosen by
 * ZuSerialiseOpen. The public functions turn a bit count into a stored byte width and pass their
 * items through Items to ReadRaw or WriteRaw, so one sequence of calls both saves and loads. They
 * share g_state, whose failed flag the next open clears. Fields must be read in the order and
 * widths they were written, since no tags or lengths are stored. An open is paired with
 * ZuSerialiseClose or ZuSerialiseDetachFile, even when the file could not be opened.
 */
#include "engine/core/serial/serialise.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/objects/managed.h"
#include "engine/core/util/file_search.h"

namespace zu {

namespace {
ZuSerialiseState g_state{};

constexpr uint32_t kReadAhead = 16 * 1024;

// Copies from the window of buffered bytes while the position lies in it, otherwise moves or
// refills the window and tries again. A short read keeps the bytes that arrived and sets failed.
void ReadRaw(void* p, size_t size, size_t count) {
    if (count == 0 || size == 0) return;
    ZuSerialiseState& s = g_state;
    if (!s.buffer) {
        size_t got = api::k7qFileRead(p, size, count, s.file);
        s.position += int64_t(got * size);
        if (got != count) s.failed = true;
        return;
    }
    auto* out = static_cast<uint8_t*>(p);
    size_t want = size * count, done = 0;
    while (done < want) {
        int64_t at = s.position - s.bufferStart;
        if (at >= 0 && at < int64_t(s.bufferLength)) {
            size_t n = std::min(want - done, size_t(s.bufferLength - uint32_t(at)));
            std::memcpy(out + done, s.buffer + at, n);
            done += n;
            s.position += int64_t(n);
            continue;
        }
        // The file stands at the end of the window, so reading on in sequence needs no seek; only
        // a position that left the window does.
        if (s.bufferStart + s.bufferLength != s.position && api::k7qFileSeek(s.file, s.position, 0) != 0) break;
        s.bufferStart = s.position;
        s.bufferLength = 0;
        // A large remainder goes straight to the caller's memory. With 100 bytes buffered and
        // 40000 wanted, 100 are copied and 39900 are read directly.
        if (want - done >= kReadAhead) {
            size_t got = api::k7qFileRead(out + done, 1, want - done, s.file);
            done += got;
            s.position += int64_t(got);
            s.bufferStart = s.position;
            if (done < want) break;
            continue;
        }
        s.bufferLength = uint32_t(api::k7qFileRead(s.buffer, 1, kReadAhead, s.file));
        if (s.bufferLength == 0) break;
    }
    if (done < want) s.failed = true;
}

void DropBuffer() {
    if (g_state.buffer) api::k7qFreeBase(g_state.buffer);
    g_state.buffer = nullptr;
    g_state.bufferLength = 0;
    g_state.bufferStart = 0;
}
void WriteRaw(const void* p, size_t size, size_t count) {
    if (count && size) g_state.position += int64_t(api::k7qFileWrite(p, size, count, g_state.file) * size);
}

// Items of memory width s kept every stride bytes, stored as t bytes each (low bytes first).
void Items(void* base, uint32_t count, size_t s, size_t t, size_t stride) {
    auto* p = static_cast<uint8_t*>(base);
    if (!g_state.reading) {
        // A write must not take more bytes than an item has, or it would store its neighbour's.
        if (t > s) t = s;
        if (t == stride) {
            WriteRaw(p, t, count);
        } else {
            for (uint32_t i = 0; i < count; ++i) WriteRaw(p + i * stride, t, 1);
        }
        return;
    }
    if (t == s) {
        if (s == stride) {
            ReadRaw(p, s, count);
        } else {
            for (uint32_t i = 0; i < count; ++i) ReadRaw(p + i * stride, s, 1);
        }
        return;
    }
    // Widths differ: t bytes are consumed per item and the smaller of t and s is stored. Higher
    // bytes of a wider item keep their old content, which Unsigned clears beforehand and
    // SignExtend shifts out afterwards. Clearing scratch makes a short read store zeros rather
    // than the previous item.
    uint8_t scratch[16];
    for (uint32_t i = 0; i < count; ++i) {
        std::memset(scratch, 0, sizeof(scratch));
        ReadRaw(scratch, t > sizeof(scratch) ? sizeof(scratch) : t, 1);
        std::memcpy(p + i * stride, scratch, t < s ? t : s);
    }
}

size_t UnsignedBytes(uint32_t bits, size_t width) {
    size_t n = (bits + 7) / 8;
    return n > width ? width : n;
}
// bits leaves out the sign, so one more bit is needed: 7 gives 1 byte, 8 gives 2 and 31 gives 4.
size_t SignedBytes(uint32_t bits, size_t width) {
    size_t n = (size_t(bits) + 8) / 8;
    return n > width ? width : n;
}

template <typename U>
void ZeroItems(void* base, uint32_t count, size_t stride) {
    auto* p = static_cast<uint8_t*>(base);
    for (uint32_t i = 0; i < count; ++i) std::memset(p + i * stride, 0, sizeof(U));
}

// Spreads the sign bit, which is bit number bits, over the bits above it. For an int16_t with 7
// bits the shift is 8: a stored 0xFB becomes 0xFB00 and then 0xFFFB, which is -5.
template <typename S, typename U>
void SignExtend(void* base, uint32_t count, uint32_t bits, size_t stride) {
    constexpr int fieldBits = int(sizeof(S) * 8);
    int shift = fieldBits - 1 - int(bits);
    if (shift <= 0) return;
    auto* p = static_cast<uint8_t*>(base);
    for (uint32_t i = 0; i < count; ++i) {
        S v;
        std::memcpy(&v, p + i * stride, sizeof(S));
        v = S(S(U(v) << shift) >> shift);
        std::memcpy(p + i * stride, &v, sizeof(S));
    }
}

template <typename S, typename U>
void Signed(S* p, uint32_t count, uint32_t bits, uint32_t stride) {
    size_t t = SignedBytes(bits, sizeof(S));
    Items(p, count, sizeof(S), t, stride);
    if (g_state.reading) SignExtend<S, U>(p, count, bits, stride);
}

template <typename U>
void Unsigned(U* p, uint32_t count, uint32_t bits, uint32_t stride) {
    size_t t = UnsignedBytes(bits, sizeof(U));
    if (g_state.reading && t < sizeof(U)) ZeroItems<U>(p, count, stride);
    Items(p, count, sizeof(U), t, stride);
}

bool OldFile() { return g_state.version != 0 && g_state.version < 0x30700; }
}  // namespace

ZuSerialiseState& ZuSerialiseStateGet() { return g_state; }
bool ZuSerialiseIsReading() { return g_state.reading; }
uint32_t ZuSerialiseGetVersion() { return g_state.version; }
void ZuSerialiseSetVersion(uint32_t version) { g_state.version = version; }
int32_t ZuSerialiseGetFile() { return g_state.file; }
bool ZuSerialiseFailed() { return g_state.failed; }
void ZuSerialiseSetFailed() { g_state.failed = true; }
void ZuSerialiseSetOutOfMemory() { g_state.failed = g_state.outOfMemory = true; }
void ZuSerialisePresetHash(uint32_t hash) {
    g_state.presetPending = true;
    g_state.presetHash = hash;
}

// Takes one byte per item whatever bits says, and stores 0 or 1 in both directions, so that no
// other value lands in a bool. A failed read gives false.
void ZuSerialiseBool(bool* p, uint32_t count, uint32_t, uint32_t stride) {
    auto* bytes = reinterpret_cast<uint8_t*>(p);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b = 0;
        if (g_state.reading) {
            ReadRaw(&b, 1, 1);
            bytes[i * stride] = b != 0;
        } else {
            b = bytes[i * stride] != 0;
            WriteRaw(&b, 1, 1);
        }
    }
}

void ZuSerialiseUInt8(uint8_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Unsigned<uint8_t>(p, count, bits, stride);
}
void ZuSerialiseChar(char* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Unsigned<uint8_t>(reinterpret_cast<uint8_t*>(p), count, bits, stride);
}
// A single byte carries its own sign, so no extension follows. With 8 bits an old file holds (8 +
// 8) / 8 = 2 bytes per item, and Items keeps the first.
void ZuSerialiseInt8(int8_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    // Older files stored one byte more per item than the value has, as for floats.
    size_t t = g_state.reading && OldFile() ? (size_t(bits) + 8) / 8 : UnsignedBytes(bits, 1);
    Items(p, count, 1, t, stride);
}
void ZuSerialiseUInt16(uint16_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Unsigned<uint16_t>(p, count, bits, stride);
}
void ZuSerialiseInt16(int16_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Signed<int16_t, uint16_t>(p, count, bits, stride);
}
void ZuSerialiseUInt32(uint32_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Unsigned<uint32_t>(p, count, bits, stride);
}
void ZuSerialiseInt32(int32_t* p, uint32_t count, uint32_t bits, uint32_t stride) {
    Signed<int32_t, uint32_t>(p, count, bits, stride);
}
// At 32 bits an old file holds 40 / 8 = 5 bytes per item, of which the fifth is read and dropped;
// otherwise 39 / 8 = 4.
void ZuSerialiseFloat(float* p, uint32_t count, uint32_t bits, uint32_t stride) {
    // Older files stored one byte more per item than the value has.
    size_t t = g_state.reading && OldFile() ? (size_t(bits) + 8) / 8 : (size_t(bits) + 7) / 8;
    Items(p, count, 4, t, stride);
}

void ZuSerialiseUInt32Versioned(uint32_t* p) {
    bool narrow = g_state.reading && g_state.version != 0 && g_state.version < 0x30405;
    ZuSerialiseUInt32(p, 1, narrow ? 16 : 32, 4);
}

void ZuSerialiseString(char* text, size_t size) {
    if (!g_state.reading) {
        WriteRaw(text, 1, std::strlen(text) + 1);
        return;
    }
    size_t n = 0;
    for (;;) {
        char c = 0;
        ReadRaw(&c, 1, 1);
        // Acts as the terminator, so the loop ends when the file does; a state that had failed
        // before the call gives an empty text.
        if (g_state.failed) c = 0;
        if (n + 1 < size) {
            text[n++] = c;
        } else if (c != 0) {
            g_state.failed = true;  // longer than its buffer
        }
        if (c == 0) break;
    }
    if (size) text[n < size ? n : size - 1] = 0;
}

// On reading, the pointer holds the bare hash, not an address, and must not be followed until a
// lookup has replaced it.
void ZuSerialiseManagedHash(CZuManaged** p) {
    if (g_state.reading) {
        uint32_t hash = 0;
        ZuSerialiseUInt32(&hash);
        *p = reinterpret_cast<CZuManaged*>(uintptr_t(hash));
    } else {
        uint32_t hash = *p ? (*p)->NameHash() : 0;
        ZuSerialiseUInt32(&hash);
    }
}

// Stores the hash of the class name, then the object's own fields; a null pointer is a hash of 0
// with nothing after it.
void ZuSerialiseManagedObject(CZuManaged** p) {
    uint32_t hash = 0;
    if (!g_state.reading) {
        hash = *p ? ZuStringHash((*p)->GetClassName()) : 0;
        ZuSerialiseUInt32(&hash);
        if (*p) (*p)->Serialise();
        return;
    }
    ZuSerialiseUInt32(&hash);
    *p = nullptr;
    if (!hash || g_state.failed) return;
    *p = ZuClassFactoryCreate(hash);
    if (*p) {
        (*p)->Serialise();
    } else {
        // Its bytes cannot be skipped: the length is not stored.
        k7qDebugErrorPrintf("Class factory does not recognise hash 0x%x", hash);
        g_state.failed = true;
    }
}

// A failed open leaves file at 0 but failed unset, so callers test ZuSerialiseGetFile. The version
// keeps its earlier value until ZuSerialiseSetVersion is called.
void ZuSerialiseOpen(const char* path, int mode) {
    bool reading = mode == 1;
    g_state.reading = reading;
    g_state.failed = false;
    g_state.outOfMemory = false;
    strlcpy(g_state.path, path, sizeof(g_state.path));
    ++g_state.openCount;
    g_state.position = 0;
    g_state.buffer = nullptr;
    g_state.bufferStart = 0;
    g_state.bufferLength = 0;
    // The stored path is cut to fit, so a path of 160 characters or more is refused instead of
    // opened under a name the state does not hold.
    g_state.file = std::strlen(path) < sizeof(g_state.path) ? ZuFileOpen(path, reading ? "rb" : "wb") : 0;
    if (g_state.file) {
        if (reading) g_state.buffer = static_cast<uint8_t*>(api::k7qReallocBase(nullptr, kReadAhead));
        return;
    }
    char caption[1024] = {};
    bool hasCaption = api::k7qConfigGetString("k7q", "SysAppCaption", caption) == 0;
    k7qDebugErrorPrintf("Cannot open file %s for serialising (%s). %s", path, reading ? "read" : "write",
                        hasCaption ? "" : "Did you include this file in your xjd's \"assets\" block?");
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
}

void ZuSerialiseClose() {
    DropBuffer();
    if (g_state.file) api::k7qFileClose(g_state.file);
    g_state.file = 0;
    --g_state.openCount;
}

// Read-ahead may have moved the file past the position ZuSerialiseTell gives, so the new owner
// must seek before it reads.
int32_t ZuSerialiseDetachFile() {
    DropBuffer();
    int32_t file = g_state.file;
    g_state.file = 0;
    --g_state.openCount;
    return file;
}

int64_t ZuSerialiseTell() { return g_state.file ? g_state.position : 0; }

int64_t ZuSerialiseBytesLeft() {
    if (!g_state.file || !g_state.reading) return INT64_MAX;
    int64_t size = api::k7qFileGetSize(g_state.file);
    if (size < 0) return INT64_MAX;
    return size > g_state.position ? size - g_state.position : 0;
}
// With a buffer, a position past the end is accepted here and shows as a failed read later.
void ZuSerialiseSeek(int64_t position) {
    if (!g_state.file) return;
    if (g_state.buffer) {
        // The next read moves the file when the position leaves the buffered bytes.
        if (position < 0) g_state.failed = true;
        else g_state.position = position;
        return;
    }
    if (api::k7qFileSeek(g_state.file, position, 0) != 0) {
        g_state.failed = true;
        g_state.position = api::k7qFileTell(g_state.file);
    } else {
        g_state.position = position;
    }
}

}  // namespace zu
