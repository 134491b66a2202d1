// Byte-oriented text and memory helpers (ASCII only).
#include <cstdint>
#include <cstring>

#include "launcher/core/text/lib.h"

namespace k7q {

size_t LibStrLength(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

size_t LibStrNLength(const char* text, size_t maximum) {
    size_t n = 0;
    while (n < maximum && text[n]) ++n;
    return n;
}

size_t LibWideLength(const uint16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

char* LibStrCopy(char* destination, const char* source) {
    size_t i = 0;
    while ((destination[i] = source[i]) != '\0') ++i;
    return destination;
}

// Fills the destination to exactly n bytes, padding with zeros. If the source has n or more
// characters, no terminator is written.
char* LibStrNCopy(char* destination, const char* source, size_t n) {
    size_t i = 0;
    for (; i < n && source[i]; ++i) destination[i] = source[i];
    for (; i < n; ++i) destination[i] = '\0';
    return destination;
}

// Returns the full source length, so a result of size or more tells the caller that the text was
// cut. Copying "hello" with size 4 stores "hel" and returns 5. Size 0 writes nothing.
size_t LibStrLCopy(char* destination, const char* source, size_t size) {
    size_t length = LibStrLength(source);
    if (size > 0) {
        size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(destination, source, n);
        destination[n] = '\0';
    }
    return length;
}

char* LibStrCat(char* destination, const char* source) {
    LibStrCopy(destination + LibStrLength(destination), source);
    return destination;
}

// The limit counts source characters only; the destination needs room for its own text, up to n
// more and a terminator.
char* LibStrNCat(char* destination, const char* source, size_t n) {
    char* end = destination + LibStrLength(destination);
    size_t i = 0;
    for (; i < n && source[i]; ++i) end[i] = source[i];
    end[i] = '\0';
    return destination;
}

size_t LibStrLCat(char* destination, const char* source, size_t size) {
    size_t have = LibStrNLength(destination, size);
    size_t add = LibStrLength(source);
    // No room is left to append. If no terminator was found within size, the last byte is
    // overwritten with one.
    if (size == 0 || have >= size - 1) {
        if (size > 0 && have >= size) destination[size - 1] = '\0';
        return have + add;
    }
    // With size 8 and "hello" present, room is 2, so appending "world" stores "hellowo" and
    // returns 10, the length it would have needed.
    size_t room = size - 1 - have;
    size_t n = add < room ? add : room;
    std::memcpy(destination + have, source, n);
    destination[have + n] = '\0';
    return have + add;
}

const char* LibStrChr(const char* text, int c) {
    char ch = static_cast<char>(c);
    for (;; ++text) {
        // The match is tested before the end, so searching for zero finds the terminator.
        if (*text == ch) return text;
        if (!*text) return nullptr;
    }
}

const char* LibStrRChr(const char* text, int c) {
    char ch = static_cast<char>(c);
    const char* found = nullptr;
    for (;; ++text) {
        if (*text == ch) found = text;
        if (!*text) return found;
    }
}

const char* LibStrStr(const char* text, const char* needle) {
    // Comes before the needle is looked at, so an empty text gives null even for an empty needle.
    if (!text[0]) return nullptr;
    size_t n = LibStrLength(needle);
    if (n == 0) return text;
    for (; *text; ++text)
        if (*text == needle[0] && LibStrNCompare(text, needle, n) == 0) return text;
    return nullptr;
}

int LibStrCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Compares as unsigned bytes, so bytes from 0x80 sort after ASCII on every platform.
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x != y || !x) return x - y;
    }
}

int LibStrNCompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y || !x) return x - y;
    }
    return 0;
}

int LibToUpper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
int LibToLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int LibStrICompare(const char* a, const char* b) {
    // The largest size_t removes the limit, leaving a difference or the terminator to end the
    // comparison.
    return LibStrNICompare(a, b, static_cast<size_t>(-1));
}

int LibStrNICompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Folding to upper case decides the order against punctuation: 'a' becomes 65 and sorts
        // before '_' at 95.
        int x = LibToUpper(static_cast<unsigned char>(a[i]));
        int y = LibToUpper(static_cast<unsigned char>(b[i]));
        if (x != y || !x) return x - y;
    }
    return 0;
}

void* LibMemCopy(void* destination, const void* source, size_t n) {
    // memcpy requires valid pointers even for zero bytes, so an empty copy with null pointers must
    // not reach it.
    if (n) std::memcpy(destination, source, n);
    return destination;
}

void* LibMemMove(void* destination, const void* source, size_t n) {
    if (n) std::memmove(destination, source, n);
    return destination;
}

int LibMemCompare(const void* a, const void* b, size_t n) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void MemSetChecked(void* address, int value, size_t n) {
    uintptr_t start = reinterpret_cast<uintptr_t>(address);
    // Does nothing when the range would wrap past the top of the address space. A start 16 bytes
    // below the top with n of 32 sums to 16, which is less than start.
    if (n == 0 || start + n < start) return;
    std::memset(address, value, n);
}

void MemZeroChecked(void* address, size_t n) { MemSetChecked(address, 0, n); }

}  // namespace k7q
