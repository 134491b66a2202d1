// The growable UTF-16 text from which strings are assembled. The units after the text are
// always 0, so the text is always terminated.
#pragma once

#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::lang {

class DStringBuffer final : public DObject {
public:
    // Room for 16 units.
    DStringBuffer();
    // Room for n + 1 units.
    explicit DStringBuffer(int n);
    ~DStringBuffer() override;

    // Each answers the buffer itself, so that calls chain.
    DPtr<DStringBuffer> append(const char16_t* text);
    DPtr<DStringBuffer> append(const char16_t* units, int count);
    DPtr<DStringBuffer> append(char16_t unit);
    // A null string appends "null".
    DPtr<DStringBuffer> append(const DStringPtr& text);
    // DStringIndexOutOfBoundsException unless 0 <= index <= length.
    DPtr<DStringBuffer> insert(int index, char16_t unit);
    // Cuts or extends (with 0 units); DStringIndexOutOfBoundsException for a negative n.
    void setLength(int n);
    char16_t charAt(int index) const;

    int length() const { return length_; }
    int capacity() const { return capacity_; }
    const char16_t* text() const { return text_; }
    DStringPtr toString() const override;

    static void* operator new(size_t size);
    static void operator delete(void* p);

private:
    void grow(int need, int reserve);

    int length_ = 0;
    int capacity_ = 0;
    char16_t* text_ = nullptr;
};

using DStringBufferPtr = DPtr<DStringBuffer>;

}  // namespace qmt::lang
