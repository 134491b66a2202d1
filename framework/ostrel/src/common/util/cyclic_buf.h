// A ring of bytes. Besides copying reads and writes it lends its contiguous filled or free
// span, so that a socket can send from or receive into the ring without a copy. While a span
// is lent every copying operation refuses with -1; a commit always ends the lend.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"

namespace qmt::util {

class DCyclicBuf final : public lang::DObject {
public:
    DCyclicBuf(int32_t capacity, bool growable);
    QMT_CLASS_NAME(DCyclicBuf)

    int32_t getCount() const { return count_; }
    int32_t getCapacity() const { return storage_->length(); }
    int32_t getFreeSpace() const { return getCapacity() - count_; }
    int32_t getContiguousFree() const;

    // The number of bytes copied; a fixed ring takes what fits, a growable one grows first.
    int32_t write(const signed char* src, int32_t n);
    int32_t read(signed char* dst, int32_t n);
    // 0..255, or -1 when empty.
    int32_t readByte();
    // The offset from the next byte to be read, or -1.
    int32_t indexOf(signed char b) const;

    // Null and length 0 when a span is lent already, or the ring is full (write) or empty (read).
    signed char* beginWrite(int32_t* length);
    int32_t commitWrite(int32_t n);
    signed char* beginRead(int32_t* length);
    int32_t commitRead(int32_t n);

    // The new capacity: at least the bytes held; the old one when memory runs out.
    int32_t grow(int32_t extra);

private:
    enum Lend : int32_t { kNone = 0, kReading = 1, kWriting = 2 };
    int32_t contiguousFilled() const;
    int32_t wrap(int32_t pos) const { return pos >= getCapacity() ? 0 : pos; }

    lang::DbyteArrayPtr storage_;
    int32_t readPos_ = 0;
    int32_t writePos_ = 0;
    int32_t count_ = 0;
    int32_t lendState_ = kNone;
    int32_t lentLength_ = 0;
    bool growable_;
};

using DCyclicBufPtr = lang::DPtr<DCyclicBuf>;

}  // namespace qmt::util
