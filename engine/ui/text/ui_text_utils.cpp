/*
 * Reads and writes UTF-8 one character at a time, and provides the growable byte string used to
 * rebuild edited text. The readers build on one another, from lead byte to whole-string count. The
 * string's length includes its terminator, and its bytes sit in an inline block or on the heap,
 * with SetCapacity moving them between the two.
 */
#include "engine/ui/text/ui_text_utils.h"

#include <cstring>

#include "engine/core/crt/crt.h"

namespace zu {

// The longest pattern must be tested first, since 0xF0 also passes the tests for three and two
// bytes. A continuation byte, such as 0x80, gives 0.
int32_t ZuUIUtf8Length(char c) {
    auto b = static_cast<int8_t>(c);
    if (b >= 0) return 1;
    if ((b & 0x70) == 0x70) return 4;
    if ((b & 0x60) == 0x60) return 3;
    if (b & 0x40) return 2;
    return 0;
}

int32_t ZuUIUtf8Read(const char* text, ZuUIUtf8Char out) {
    std::memset(out, 0, sizeof(ZuUIUtf8Char));
    if (!text || *text == 0) return 0;
    int32_t n = ZuUIUtf8Length(*text);
    // Continuation bytes go unchecked, but the terminator always ends the character.
    int32_t i = 0;
    for (; i < n && text[i] != 0; ++i) out[i] = text[i];
    return i;
}

// On false the position stays put, at the terminator or at a stray continuation byte.
bool ZuUIUtf8Next(const char** text, ZuUIUtf8Char out) {
    int32_t n = ZuUIUtf8Read(*text, out);
    if (n == 0) return false;
    *text += n;
    return true;
}

int32_t ZuUIUtf8Count(const char* text) {
    if (!text) return 0;
    int32_t count = 0;
    ZuUIUtf8Char c;
    while (*text) {
        // One unreadable character makes the whole count 0, not a partial count.
        if (!ZuUIUtf8Next(&text, c)) return 0;
        ++count;
    }
    return count;
}

// For example, 0xE9 becomes 0xC3 0xA9. Surrogate halves give 0 and an empty out.
int32_t ZuUIUtf8Encode(uint16_t c, ZuUIUtf8Char out) {
    std::memset(out, 0, sizeof(ZuUIUtf8Char));
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xc0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3f));
        return 2;
    }
    if (c >= 0xd800 && c <= 0xdfff) return 0;
    out[0] = char(0xe0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3f));
    out[2] = char(0x80 | (c & 0x3f));
    return 3;
}

void ZuUIByteString::Init(uint32_t capacity) {
    SetCapacity(0);
    length_ = 0;
    SetCapacity(capacity);
}

void ZuUIByteString::InitEmpty() {
    Init(0);
    PushByte(0);
}

bool ZuUIByteString::SetCapacity(uint32_t n) {
    // Zero with storage still held goes on, to release it.
    if (n == capacity_ && (n != 0 || !data_)) return true;
    bool inBlock = UsesInlineBlock();
    if (n == 0) {
        if (inBlock) {
            inlineUsed_ = 0;
        } else if (data_) {
            ZuMallocRouterFree(data_, 1);
        }
        data_ = nullptr;
        capacity_ = length_ = 0;
        return true;
    }
    uint32_t keep = length_ < n ? length_ : n;
    if (inBlock && n <= kInlineBytes) {
        inlineUsed_ = n;
    } else if (!inBlock && n <= kInlineBytes && inlineUsed_ == 0) {
        if (data_) {
            std::memcpy(inline_, data_, keep);
            ZuMallocRouterFree(data_, 1);
        }
        data_ = inline_;
        inlineUsed_ = n;
    } else if (inBlock) {
        auto* heap = static_cast<char*>(ZuMallocRouterRealloc(nullptr, n, 1));
        // A failed allocation leaves the data, length and capacity as they were.
        if (!heap) return false;
        std::memcpy(heap, inline_, keep);
        data_ = heap;
        inlineUsed_ = 0;
    } else {
        auto* heap = static_cast<char*>(ZuMallocRouterRealloc(data_, n, 1));
        if (!heap) return false;
        data_ = heap;
    }
    capacity_ = n;
    if (length_ > n) Truncate(n);
    return true;
}

void ZuUIByteString::Truncate(uint32_t n) {
    length_ = n;
    // Still a C string, so that Text() never runs past the storage.
    if (n > 0) data_[n - 1] = 0;
}

bool ZuUIByteString::Reserve(uint32_t n) {
    if (n <= capacity_) return true;
    // Adds slack to spare repeated moves: needing 81 with a capacity of 80 asks for 81 + 10 = 91.
    return SetCapacity(n + (capacity_ > 15 ? capacity_ / 8 : 2));
}

bool ZuUIByteString::SetLength(uint32_t n) {
    if (!Reserve(n)) return false;
    if (n > length_) {
        std::memset(data_ + length_, 0, n - length_);
        length_ = n;
    } else if (n < length_) {
        Truncate(n);
    }
    return true;
}

void ZuUIByteString::PushByte(uint8_t byte) {
    if (Reserve(length_ + 1)) data_[length_++] = char(byte);
}

void ZuUIByteString::Append(const char* text) {
    if (!text || *text == 0) return;
    auto n = uint32_t(std::strlen(text));
    // Starts on the old terminator: "ab" has length 3, so "cd" goes in at 2 and the new length is
    // 5.
    uint32_t start = length_ > 0 ? length_ - 1 : 0;
    if (!Reserve(start + n + 1)) return;
    std::memcpy(data_ + start, text, n);
    data_[start + n] = 0;
    length_ = start + n + 1;
}

}  // namespace zu
