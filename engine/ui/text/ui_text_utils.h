// Reading UTF-8 one character at a time, and the byte string that edits are rebuilt in: it
// keeps its first 512 bytes inside the object so that short edits need no heap block.
#pragma once

#include <cstdint>

#include "engine/ui/property/property_values.h"

namespace zu {

// One encoded character (up to 4 bytes) and a zero byte.
using ZuUIUtf8Char = char[5];

// Bytes of the character that begins with b (1-4), or 0 for a continuation byte.
int32_t ZuUIUtf8Length(char b);
// Characters in a zero-terminated text; 0 when a byte that cannot begin one is met there.
int32_t ZuUIUtf8Count(const char* text);
// The byte length of the character at text, copied into out (rest zero); 0 at the
// terminator or a byte that cannot begin a character. A character cut short by the
// terminator is read up to it.
int32_t ZuUIUtf8Read(const char* text, ZuUIUtf8Char out);
// Reads one character and moves *text past it; false (unmoved) when none could be read.
bool ZuUIUtf8Next(const char** text, ZuUIUtf8Char out);
// Encodes a 16-bit character as UTF-8 into out (1-3 bytes, then a zero); 0 for a surrogate,
// which cannot stand alone.
int32_t ZuUIUtf8Encode(uint16_t c, ZuUIUtf8Char out);

class ZuUIByteString {
public:
    static constexpr uint32_t kInlineBytes = 512;

    ZuUIByteString() { InitEmpty(); }
    ZuUIByteString(const ZuUIByteString&) = delete;
    ZuUIByteString& operator=(const ZuUIByteString&) = delete;
    ~ZuUIByteString() { SetCapacity(0); }

    void Init(uint32_t capacity);
    void InitEmpty();
    void Append(const char* text);
    void AppendString(const CZuPropertyString& s) { Append(s.Text()); }
    CZuPropertyString ToString() const { return CZuPropertyString(Text()); }
    // Adds a byte at the end, past the terminator: the array's own push.
    void PushByte(uint8_t byte);
    // Grows as needed, or truncates; the length counts the terminator, and a cut keeps one.
    bool SetLength(uint32_t n);
    bool SetCapacity(uint32_t n);

    const char* Text() const { return data_ && length_ > 0 ? data_ : ""; }
    uint32_t Length() const { return length_; }
    uint32_t Capacity() const { return capacity_; }
    bool UsesInlineBlock() const { return data_ != nullptr && data_ == inline_; }
    uint32_t InlineInUse() const { return inlineUsed_; }

private:
    // Room for at least n bytes by the growth rule.
    bool Reserve(uint32_t n);
    void Truncate(uint32_t n);

    char* data_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    char inline_[kInlineBytes];
    uint32_t inlineUsed_ = 0;
};

}  // namespace zu
