/*
 * Builds text in a zero-filled heap array: the appends, insert and setLength have grow make room
 * for the new length plus a terminator, then write and move length_. The buffer objects themselves
 * come from a block pool and their units from the framework heap, so the two are freed by
 * different routes.
 */
#include "framework/ostrel/src/common/lang/string_buffer.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/lang/wide.h"

namespace qmt::lang {

namespace {
FixedSizePool* g_bufferPool;

char16_t* zeroedUnits(int n) {
    auto* text = static_cast<char16_t*>(frameworkAlloc(sizeof(char16_t) * static_cast<size_t>(n)));
    std::memset(text, 0, sizeof(char16_t) * static_cast<size_t>(n));
    return text;
}
}  // namespace

void* DStringBuffer::operator new(size_t size) {
    return lazyPool(g_bufferPool, static_cast<int>(sizeof(DStringBuffer)), 512, 2).allocate();
}

// Once the shutdown pass has nulled the variable, the chunks are gone and there is no block left
// to give back.
void DStringBuffer::operator delete(void* p) {
    if (g_bufferPool) g_bufferPool->free(p);
}

DStringBuffer::DStringBuffer() : capacity_(16), text_(zeroedUnits(16)) {}

// capacity_ is declared before text_ and so is set first; the array is sized from it.
DStringBuffer::DStringBuffer(int n) : capacity_(n < 0 ? 1 : n + 1), text_(zeroedUnits(capacity_)) {}

DStringBuffer::~DStringBuffer() { frameworkFree(text_); }

// need counts the terminator. The capacity at least doubles: at 16, a need of 17 gives 32 and a
// need of 40 gives 40. The reserve units after the text are left unset because the caller fills
// them at once; the rest is zeroed.
void DStringBuffer::grow(int need, int reserve) {
    if (capacity_ >= need) return;
    int capacity = need > 2 * capacity_ ? need : 2 * capacity_;
    auto* text = static_cast<char16_t*>(frameworkAlloc(sizeof(char16_t) * static_cast<size_t>(capacity)));
    std::memcpy(text, text_, sizeof(char16_t) * static_cast<size_t>(length_));
    frameworkFree(text_);
    text_ = text;
    capacity_ = capacity;
    int from = length_ + reserve;
    std::memset(text_ + from, 0, sizeof(char16_t) * static_cast<size_t>(capacity_ - from));
}

DPtr<DStringBuffer> DStringBuffer::append(const char16_t* text) {
    if (!text) throwNullPointerException();
    return append(text, wideStringLength(text));
}

DPtr<DStringBuffer> DStringBuffer::append(const char16_t* units, int count) {
    if (count > 0) {
        grow(length_ + count + 1, count);
        std::memcpy(text_ + length_, units, sizeof(char16_t) * static_cast<size_t>(count));
        length_ += count;
    }
    return DPtr<DStringBuffer>(this);
}

DPtr<DStringBuffer> DStringBuffer::append(char16_t unit) {
    grow(length_ + 2, 1);
    text_[length_++] = unit;
    return DPtr<DStringBuffer>(this);
}

DPtr<DStringBuffer> DStringBuffer::append(const DStringPtr& text) {
    if (!text) return append(u"null", 4);
    return append(text.raw()->text(), text.raw()->length());
}

DPtr<DStringBuffer> DStringBuffer::insert(int index, char16_t unit) {
    if (index < 0 || index > length_) throwException(DStringIndexOutOfBoundsException);
    grow(length_ + 2, 0);
    // The ranges overlap, hence memmove. The unit behind the moved tail is already 0, so no
    // terminator is written.
    std::memmove(text_ + index + 1, text_ + index, sizeof(char16_t) * static_cast<size_t>(length_ - index));
    text_[index] = unit;
    ++length_;
    return DPtr<DStringBuffer>(this);
}

void DStringBuffer::setLength(int n) {
    if (n < 0) throwException(DStringIndexOutOfBoundsException);
    grow(n + 1, 0);
    // A later extension only moves length_, so units cut off here must not stay behind.
    if (n < length_) std::memset(text_ + n, 0, sizeof(char16_t) * static_cast<size_t>(length_ - n));
    length_ = n;
}

char16_t DStringBuffer::charAt(int index) const {
    if (index < 0 || index >= length_) throwException(DStringIndexOutOfBoundsException);
    return text_[index];
}

DStringPtr DStringBuffer::toString() const { return DString::fromUnits(text_, length_); }

}  // namespace qmt::lang
