/*
 * Keeps bytes in a fixed array between a read and a write position that wrap to 0 at its end, with
 * a count beside them. Data enters through write() or a beginWrite()/commitWrite() pair and leaves
 * through read(), readByte() or a beginRead()/commitRead() pair. A begin call moves no position;
 * the commit moves it by the bytes really used. Growing copies the content into a larger array, so
 * it is refused while a span is lent.
 */
#include "framework/ostrel/src/common/util/cyclic_buf.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qmt::util {

DCyclicBuf::DCyclicBuf(int32_t capacity, bool growable)
    : storage_(new lang::DbyteArray(std::max(capacity, 0))), growable_(growable) {}

// Equal positions mean empty or full; the count tells which.
int32_t DCyclicBuf::getContiguousFree() const {
    if (count_ >= getCapacity()) return 0;
    // An empty ring may offer less than its whole room: with capacity 8 and both positions at 5
    // the span is 3 bytes, up to the end of the array.
    return writePos_ < readPos_ ? readPos_ - writePos_ : getCapacity() - writePos_;
}

int32_t DCyclicBuf::contiguousFilled() const {
    if (count_ <= 0) return 0;
    return readPos_ < writePos_ ? writePos_ - readPos_ : getCapacity() - readPos_;
}

int32_t DCyclicBuf::write(const signed char* src, int32_t n) {
    if (lendState_ != kNone) return -1;
    // At least doubles the ring: capacity 8 and n = 3 give 16, n = 20 gives 28.
    if (getFreeSpace() < n && growable_) grow(std::max(n, getCapacity()));
    // Also when growing failed: never more than the room there is.
    if (getFreeSpace() < n) n = getFreeSpace();
    if (n <= 0) return n;
    signed char* ring = storage_->data();
    const int32_t capacity = getCapacity();
    if (writePos_ < readPos_ || capacity - writePos_ >= n) {
        std::memcpy(ring + writePos_, src, static_cast<size_t>(n));
        writePos_ = wrap(writePos_ + n);
    } else {
        // The piece wraps: with capacity 8, writePos_ 6 and n = 5, two bytes go to the end, three
        // to the start, and writePos_ becomes 3.
        const int32_t first = capacity - writePos_;
        std::memcpy(ring + writePos_, src, static_cast<size_t>(first));
        std::memcpy(ring, src + first, static_cast<size_t>(n - first));
        writePos_ = n - first;
    }
    count_ += n;
    return n;
}

int32_t DCyclicBuf::read(signed char* dst, int32_t n) {
    if (lendState_ != kNone) return -1;
    n = std::min(n, count_);
    if (n <= 0) return 0;
    const signed char* ring = storage_->data();
    const int32_t capacity = getCapacity();
    if (readPos_ >= writePos_ && capacity - readPos_ < n) {
        const int32_t first = capacity - readPos_;
        std::memcpy(dst, ring + readPos_, static_cast<size_t>(first));
        std::memcpy(dst + first, ring, static_cast<size_t>(n - first));
        readPos_ = n - first;
    } else {
        std::memcpy(dst, ring + readPos_, static_cast<size_t>(n));
        readPos_ = wrap(readPos_ + n);
    }
    count_ -= n;
    return n;
}

int32_t DCyclicBuf::readByte() {
    if (lendState_ != kNone || count_ <= 0) return -1;
    // Unsigned first, so that a stored 0xFF reads as 255 and not as the -1 of an empty ring.
    const int32_t b = static_cast<uint8_t>(storage_->data()[readPos_]);
    readPos_ = wrap(readPos_ + 1);
    --count_;
    return b;
}

int32_t DCyclicBuf::indexOf(signed char b) const {
    if (count_ <= 0) return -1;
    const signed char* ring = storage_->data();
    const int32_t firstEnd = readPos_ < writePos_ ? writePos_ : getCapacity();
    for (int32_t i = readPos_; i < firstEnd; ++i)
        if (ring[i] == b) return i - readPos_;
    if (readPos_ < writePos_) return -1;
    // The wrapped part continues the offset: with capacity 8 and readPos_ 6, a match at index 1
    // answers 3.
    for (int32_t i = 0; i < writePos_; ++i)
        if (ring[i] == b) return firstEnd - readPos_ + i;
    return -1;
}

signed char* DCyclicBuf::beginWrite(int32_t* length) {
    *length = 0;
    if (lendState_ != kNone || getFreeSpace() <= 0) return nullptr;
    lendState_ = kWriting;
    lentLength_ = *length = getContiguousFree();
    return storage_->data() + writePos_;
}

// A count of 0 or below ends the lend and adds nothing; a larger one than was lent is cut to the
// lent length.
int32_t DCyclicBuf::commitWrite(int32_t n) {
    if (lendState_ != kWriting) return -1;
    lendState_ = kNone;
    if (n <= 0) return 0;
    n = std::min(n, lentLength_);
    const int32_t span = getContiguousFree();
    if (span < n) {
        if (span <= 0) return -1;
        n = span;
    }
    writePos_ = wrap(writePos_ + n);
    count_ += n;
    return n;
}

signed char* DCyclicBuf::beginRead(int32_t* length) {
    *length = 0;
    if (lendState_ != kNone || count_ <= 0) return nullptr;
    lendState_ = kReading;
    lentLength_ = *length = contiguousFilled();
    return storage_->data() + readPos_;
}

int32_t DCyclicBuf::commitRead(int32_t n) {
    if (lendState_ != kReading) return -1;
    lendState_ = kNone;
    if (n <= 0) return 0;
    n = std::min(n, lentLength_);
    if (count_ < n) {
        if (count_ <= 0) return -1;
        n = count_;
    }
    n = std::min(n, contiguousFilled());
    readPos_ = wrap(readPos_ + n);
    count_ -= n;
    return n;
}

int32_t DCyclicBuf::grow(int32_t extra) {
    if (lendState_ != kNone) return -1;
    // Summed in 64 bits, since capacity plus extra can pass INT32_MAX; a negative extra shrinks
    // the ring, but not below the bytes held.
    const int64_t wanted = std::max<int64_t>(count_, int64_t{getCapacity()} + extra);
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
    lang::DbyteArrayPtr bigger;
    try {
        bigger = new lang::DbyteArray(capacity);
    } catch (const std::bad_alloc&) {
        return getCapacity();
    }
    // read() straightens a wrapped content to the start of the new array. It also takes count_
    // down to 0, hence the restore from moved below.
    const int32_t moved = read(bigger->data(), count_);
    storage_ = bigger;
    readPos_ = 0;
    count_ = moved;
    // A full ring has its write position wrapped to 0, never equal to the capacity.
    writePos_ = moved == capacity ? 0 : moved;
    return capacity;
}

}  // namespace qmt::util
