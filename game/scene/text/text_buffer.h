// The fixed-size buffer in which the clan model, the advisors and the saga compose their
// messages, and the phrases that put counts into them. A text never exceeds 2047 characters:
// an assign or append that would go past throws the int kTextBufferOverflow and leaves the
// buffer as it was, so a composer can catch it and keep what it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wymr {

constexpr int kTextBufferOverflow = -1;

class CTextBuffer {
public:
    static constexpr size_t kCapacity = 2047;

    void Assign(const char* text);
    void AssignRange(const std::string& text) { Replace(0, text.data(), text.size()); }
    void Clear() { Replace(0, "", 0); }
    void Append(const char* text);
    void AppendRange(const std::string& text) { AppendChars(text.size(), text.data()); }
    void AppendChars(size_t n, const char* chars) { Replace(length_, chars, n); }

    const char* Text() const { return text_; }
    int32_t Length() const { return length_; }

private:
    // Text from position at on := n characters; throws before changing anything.
    void Replace(size_t at, const char* chars, size_t n);

    int32_t length_ = 0;
    char text_[kCapacity + 1] = {};
};

// The shared buffer of the clan model's and the advisors' messages: copy a text out of it
// before composing the next.
CTextBuffer& SharedTextBuffer();

void AppendNumber(CTextBuffer& buffer, long n);  // "%ld"
void AppendAndNumber(CTextBuffer& buffer, long n);  // " and %ld"
// "1 singular", or "n plural" for every other n.
void AppendCount(CTextBuffer& buffer, long n, const char* singular, const char* plural);
// "no more", "n fewer" or "n more".
void AppendChange(CTextBuffer& buffer, long n);
void AppendNumber(std::string& text, long n);
void AppendCount(std::string& text, long n, const char* singular, const char* plural);
void ToUpperAscii(std::string& text);

}  // namespace wymr
