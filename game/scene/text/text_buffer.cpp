/*
 * Composes texts in a fixed buffer and formats counts into them. Changes to the buffer go through
 * Replace; number phrases are first written to one shared scratch array, so a phrase must be
 * appended before the next is made.
 */
#include "game/scene/text/text_buffer.h"

#include <cstdio>
#include <cstring>

namespace wymr {

void CTextBuffer::Replace(size_t at, const char* chars, size_t n) {
    // n is tested alone first so that at + n cannot wrap. At 2000, 47 more characters fit and 48
    // throw.
    if (n > kCapacity || at + n > kCapacity) throw kTextBufferOverflow;
    // memmove allows chars to point into this same buffer.
    std::memmove(text_ + at, chars, n);
    length_ = static_cast<int32_t>(at + n);
    text_[length_] = '\0';
}

void CTextBuffer::Assign(const char* text) { Replace(0, text, std::strlen(text)); }
void CTextBuffer::Append(const char* text) { AppendChars(std::strlen(text), text); }

CTextBuffer& SharedTextBuffer() {
    static CTextBuffer buffer;
    return buffer;
}

namespace {

// The phrases are formatted here first, then appended.
char g_scratch[160];

const char* Phrase(const char* format, long n) {
    std::snprintf(g_scratch, sizeof(g_scratch), format, n);
    return g_scratch;
}

const char* CountPhrase(long n, const char* singular, const char* plural) {
    if (n == 1) std::snprintf(g_scratch, sizeof(g_scratch), "1 %s", singular);
    else std::snprintf(g_scratch, sizeof(g_scratch), "%ld %s", n, plural);
    return g_scratch;
}

}  // namespace

void AppendNumber(CTextBuffer& buffer, long n) { buffer.Append(Phrase("%ld", n)); }
void AppendAndNumber(CTextBuffer& buffer, long n) { buffer.Append(Phrase(" and %ld", n)); }
void AppendCount(CTextBuffer& buffer, long n, const char* singular, const char* plural) {
    buffer.Append(CountPhrase(n, singular, plural));
}

// A change of -3 gives "3 fewer": the minus sign is dropped because the word carries it.
void AppendChange(CTextBuffer& buffer, long n) {
    if (n == 0) buffer.Append("no more");
    else buffer.Append(n < 0 ? Phrase("%ld fewer", -n) : Phrase("%ld more", n));
}

void AppendNumber(std::string& text, long n) { text += Phrase("%ld", n); }
void AppendCount(std::string& text, long n, const char* singular, const char* plural) {
    text += CountPhrase(n, singular, plural);
}

// Bytes outside a to z, those of accented letters included, stay as they are.
void ToUpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace wymr
