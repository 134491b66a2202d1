/*
 * Moves typed values between byte streams and memory. The data input class assembles integers and
 * length-prefixed strings from single-byte or block reads on the stream in in_, and the data
 * output class sends the same layouts to out_, high byte first. Below them, the byte-array input
 * walks a fixed block with position_ and size_, while the byte-array output appends to buffer_,
 * whose first count_ bytes are the content. Results have to be taken from the byte-array output
 * before its close, which drops the buffer.
 */
#include "framework/ostrel/src/common/io/streams.h"

#include <algorithm>
#include <cstring>

#include "engine/core/crt/crt.h"

namespace qmt::io {

using lang::DbyteArrayPtr;
using lang::DStringPtr;
using lang::throwException;

namespace {

// Both values are known to be non-negative when the subtraction runs, so it cannot overflow as
// offset + length could. With 10 elements, offset 8 and length 3 fail because 8 > 7, while offset
// 10 with length 0 passes.
void checkRange(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array) lang::throwNullPointerException();
    if (offset < 0 || length < 0 || offset > array->length() - length)
        throwException(lang::DIndexOutOfBoundsException);
}

}  // namespace

// Makes one call to the ranged overload, so it may deliver fewer bytes than the array holds;
// readFully is the variant that loops until the array is full.
int32_t DInputStream::read(const DbyteArrayPtr& array) {
    if (!array) lang::throwNullPointerException();
    return read(array, 0, array->length());
}

DStringPtr DInputStream::getName() { return DStringPtr(u""); }

void DOutputStream::write(const DbyteArrayPtr& array) {
    if (!array) lang::throwNullPointerException();
    write(array, 0, array->length());
}

// --- typed reads ---

uint64_t DDataInputStream::takeBigEndian(int n) {
    DInputStream* in = in_.get();
    uint64_t value = 0;
    bool ended = false;
    for (int i = 0; i < n; ++i) {
        int32_t b = in->read();
        // The end marker is negative and would be folded in as an ordinary 0xFF byte, so it is
        // remembered here and the value is discarded by the throw after the loop.
        if (b < 0) ended = true;
        value = value << 8 | static_cast<uint8_t>(b);
    }
    if (ended) throwException(lang::DEOFException);
    return value;
}

// Reverses the big-endian result byte by byte, lowest first. Bytes 34 12 arrive as 0x3412; the
// loop takes 0x12, then 0x34, giving 0x1234.
uint64_t DDataInputStream::takeLittleEndian(int n) {
    uint64_t big = takeBigEndian(n), value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | ((big >> (8 * i)) & 0xFF);
    return value;
}

bool DDataInputStream::readBoolean() { return takeBigEndian(1) != 0; }
int32_t DDataInputStream::readUnsignedByte() { return static_cast<int32_t>(takeBigEndian(1)); }
// The narrowing cast supplies the sign: bytes FF FE give 0xFFFE, which becomes -2 here but stays
// 65534 in readUnsignedShort.
int16_t DDataInputStream::readShort() { return static_cast<int16_t>(takeBigEndian(2)); }
int32_t DDataInputStream::readUnsignedShort() { return static_cast<int32_t>(takeBigEndian(2)); }
int32_t DDataInputStream::readInt() { return static_cast<int32_t>(takeBigEndian(4)); }
int64_t DDataInputStream::readLong() { return static_cast<int64_t>(takeBigEndian(8)); }
int16_t DDataInputStream::readShortLE() { return static_cast<int16_t>(takeLittleEndian(2)); }
uint16_t DDataInputStream::readUnsignedShortLE() { return static_cast<uint16_t>(takeLittleEndian(2)); }
int32_t DDataInputStream::readIntLE() { return static_cast<int32_t>(takeLittleEndian(4)); }
// The wider return type keeps values from 0x80000000 upwards positive, where readIntLE turns them
// negative.
int64_t DDataInputStream::readUnsignedIntLE() { return static_cast<int64_t>(takeLittleEndian(4)); }

// Checks an element count against the input left before a caller acts on it: 1000 elements of at
// least 4 bytes need 4000 available. The product is 64-bit so a large count cannot wrap past the
// test. Zero and negative counts are returned unchecked, so callers must handle them.
int32_t DDataInputStream::readCount(int32_t leastBytesEach) {
    const int32_t n = readInt();
    if (n > 0 && leastBytesEach > 0 && int64_t{n} * leastBytesEach > available())
        throwException(lang::DEOFException);
    return n;
}

void DDataInputStream::readFully(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    DInputStream* in = in_.get();
    // A read may return less than requested, so each pass asks for the remainder just after what
    // has already arrived. On early end, the bytes read so far stay in the array.
    for (int32_t total = 0; total < length;) {
        int32_t n = in->read(array, offset + total, length - total);
        if (n < 0) throwException(lang::DEOFException);
        total += n;
    }
}

void DDataInputStream::readFully(const DbyteArrayPtr& array) {
    if (!array) lang::throwNullPointerException();
    readFully(array, 0, array->length());
}

DStringPtr DDataInputStream::readUTF() { return readUTF(lang::DPtr<DDataInputStream>(this)); }

DStringPtr DDataInputStream::readUTF(const lang::DPtr<DDataInputStream>& in) {
    // The prefix counts encoded bytes, not characters.
    int32_t n = in->readUnsignedShort();
    if (n == 0) return DStringPtr(u"");
    DbyteArrayPtr bytes(new lang::DbyteArray(n));
    in->readFully(bytes);
    return lang::DString::fromUTF8(bytes);
}

// --- typed writes ---

void DDataOutputStream::writeInt(int32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out_->write(static_cast<int32_t>(value >> shift) & 0xFF);
}

void DDataOutputStream::writeLong(int64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) out_->write(static_cast<int32_t>(value >> shift) & 0xFF);
}

void DDataOutputStream::writeUTF(const DStringPtr& text) {
    if (!text) lang::throwNullPointerException();
    DbyteArrayPtr bytes = text->getBytesUTF8(false);
    int32_t n = bytes->length();
    // The prefix has only 16 bits. Testing before the first write means an overlong string leaves
    // the output untouched. A length of 300 goes out as 01 2C.
    if (n > 0xFFFF) throwException(lang::DUTFDataFormatException);
    DOutputStream* out = out_.get();
    out->write(n >> 8 & 0xFF);
    out->write(n & 0xFF);
    if (n > 0) write(bytes);
}

// --- byte-array input ---

DByteArrayInputStream::DByteArrayInputStream(const DbyteArrayPtr& array)
    : array_(array), name_(u"") {
    if (!array) lang::throwNullPointerException();
    // data_ points into the caller's array, not at a copy, so array_ holds a reference for as long
    // as the pointer is used.
    size_ = array->length();
    data_ = array->data();
}

// With ownsData set, the block is released through zu::free by close or the destructor, so it must
// come from a matching allocation. A negative size is treated as empty.
DByteArrayInputStream::DByteArrayInputStream(signed char* data, int32_t size, bool ownsData)
    : size_(size < 0 ? 0 : size), data_(data), ownsData_(ownsData), name_(u"") {}

DByteArrayInputStream::~DByteArrayInputStream() {
    if (ownsData_) zu::free(data_);
}

// Shared by both block reads, which validate their arguments first. A zero length yields 0 even at
// the end; otherwise -1 marks the end. With size 10 and position 7, a request for 5 copies 3.
int32_t DByteArrayInputStream::copyOut(void* buffer, int32_t length) {
    if (length == 0) return 0;
    if (position_ >= size_) return -1;
    int32_t n = length < size_ - position_ ? length : size_ - position_;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int32_t DByteArrayInputStream::read(void* buffer, int32_t length) {
    if (!buffer) lang::throwNullPointerException();
    if (length < 0) throwException(lang::DIndexOutOfBoundsException);
    return copyOut(buffer, length);
}

int32_t DByteArrayInputStream::read(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    checkRange(array, offset, length);
    return copyOut(array->data() + offset, length);
}

int32_t DByteArrayInputStream::read() {
    if (position_ >= size_) return -1;
    // Going through uint8_t keeps a stored 0xFF at 255, distinct from the -1 that signals the end.
    return static_cast<uint8_t>(data_[position_++]);
}

void DByteArrayInputStream::close() {
    if (ownsData_) zu::free(data_);
    // Clearing the flag stops the destructor from freeing the block again; the zeroed position and
    // size below make later single-byte reads report the end.
    ownsData_ = false;
    data_ = nullptr;
    array_ = nullptr;
    position_ = size_ = 0;
}

int64_t DByteArrayInputStream::skip(int64_t count) {
    int64_t left = size_ - position_;
    int64_t k = count < left ? count : left;
    // A negative count moves nothing. Since k is now between 0 and the bytes left, the narrowing
    // below loses nothing.
    if (k < 0) k = 0;
    position_ += static_cast<int32_t>(k);
    return k;
}

// --- byte-array output ---

DByteArrayOutputStream::DByteArrayOutputStream() : buffer_(new lang::DbyteArray(64)) {}

// Returns the current capacity if more bytes fit. Otherwise, with capacity 64, 60 used and 10
// more, the need is 60 + 10 + 64 = 134, which beats the doubled 128.
int32_t DByteArrayOutputStream::lengthFor(int32_t more) const {
    const int32_t length = buffer_->length();
    return length - count_ >= more ? length : grownLength(int64_t{count_} + more + 64);
}

int32_t DByteArrayOutputStream::grownLength(int64_t needed) const {
    // At least doubling keeps a long run of small writes linear in its length.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(needed, int64_t{buffer_->length()} * 2), 0x7FFFFFFF));
}

void DByteArrayOutputStream::resize(int32_t length) {
    DbyteArrayPtr grown(new lang::DbyteArray(length));
    // A smaller length truncates the content, which also keeps the copy below within the new
    // array.
    if (length < count_) count_ = length;
    if (count_ > 0) std::memcpy(grown->data(), buffer_->data(), static_cast<size_t>(count_));
    buffer_ = grown;
}

void DByteArrayOutputStream::write(int32_t byte) {
    if (count_ >= buffer_->length()) resize(grownLength(int64_t{buffer_->length()} + 64));
    buffer_->data()[count_++] = static_cast<signed char>(byte);
}

void DByteArrayOutputStream::write(const DbyteArrayPtr& array, int32_t offset, int32_t length) {
    checkRange(array, offset, length);
    // Keeps count_ + length + 64 within 32 bits, so the cap in grownLength cannot return less than
    // this write needs.
    if (length > 0x7FFFFFFF - 64 - count_) throwException(lang::DIndexOutOfBoundsException);
    if (buffer_->length() - count_ < length) resize(lengthFor(length));
    if (length > 0) std::memcpy(buffer_->data() + count_, array->data() + offset, static_cast<size_t>(length));
    count_ += length;
}

void DByteArrayOutputStream::close() {
    buffer_ = nullptr;
    count_ = 0;
}

// Decodes the content as a writeUTF record, taking its first two bytes as the length: 00 02 48 69
// gives "Hi".
DStringPtr DByteArrayOutputStream::toString() const {
    DDataInputStreamPtr in(new DDataInputStream(DInputStreamPtr(new DByteArrayInputStream(buffer_))));
    return in->readUTF();
}

DbyteArrayPtr DByteArrayOutputStream::toByteArray() const {
    // Sized by count_, so the spare capacity behind the content is left out.
    return DbyteArrayPtr(new lang::DbyteArray(count_, buffer_->data()));
}

}  // namespace qmt::io
