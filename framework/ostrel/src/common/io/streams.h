// The framework's byte sources and sinks. Every file, archive-entry, HTTP and socket stream
// derives from DInputStream or DOutputStream; the data streams wrap one of them and read or
// write big-endian numbers and strings as a 16-bit byte count followed by modified UTF-8.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::io {

class DInputStream : public lang::DObject {
public:
    // Bytes that can still be read.
    virtual int32_t available() = 0;
    // Up to length bytes; the number read, or -1 at the end.
    virtual int32_t read(void* buffer, int32_t length) = 0;
    virtual int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) = 0;
    // The range form over the whole array.
    virtual int32_t read(const lang::DbyteArrayPtr& array);
    // The next byte as 0..255, or -1 at the end.
    virtual int32_t read() = 0;
    virtual void close() = 0;
    // Back to the first byte.
    virtual void reset() = 0;
    virtual int64_t skip(int64_t count) = 0;
    virtual int64_t getPosition() = 0;
    // The whole content for memory-backed streams, else null and 0.
    virtual signed char* getData() { return nullptr; }
    virtual int32_t getSize() { return 0; }
    virtual lang::DStringPtr getName();
};

class DOutputStream : public lang::DObject {
public:
    virtual void write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) = 0;
    // The range form over the whole array.
    virtual void write(const lang::DbyteArrayPtr& array);
    // The low 8 bits.
    virtual void write(int32_t byte) = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
};

using DInputStreamPtr = lang::DPtr<DInputStream>;
using DOutputStreamPtr = lang::DPtr<DOutputStream>;

// Typed reads over another stream, one byte at a time through its one-byte read. Every
// other operation goes to the wrapped stream unchanged; a null one raises
// DNullPointerException.
class DDataInputStream : public DInputStream {
public:
    explicit DDataInputStream(const DInputStreamPtr& in) : in_(in) {}

    using DInputStream::read;
    int32_t available() override { return in_->available(); }
    int32_t read(void* buffer, int32_t length) override { return in_->read(buffer, length); }
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override {
        return in_->read(array, offset, length);
    }
    int32_t read(const lang::DbyteArrayPtr& array) override { return in_->read(array); }
    int32_t read() override { return in_->read(); }
    void close() override { in_->close(); }
    void reset() override { in_->reset(); }
    int64_t skip(int64_t count) override { return in_->skip(count); }
    int64_t getPosition() override { return in_->getPosition(); }
    signed char* getData() override { return in_->getData(); }
    int32_t getSize() override { return in_->getSize(); }
    lang::DStringPtr getName() override { return in_->getName(); }

    // DEOFException when the data ends inside a value (the bytes taken stay consumed).
    bool readBoolean();
    int32_t readUnsignedByte();
    int16_t readShort();
    int32_t readUnsignedShort();
    int32_t readInt();
    int64_t readLong();
    int16_t readShortLE();
    uint16_t readUnsignedShortLE();
    int32_t readIntLE();
    int64_t readUnsignedIntLE();
    // A 32-bit count of items stored after it, each taking at least leastBytesEach bytes:
    // DEOFException when the bytes left cannot hold them, before anything is made for them
    // (a leastBytesEach of 0 bounds nothing). A count of 0 or less comes back as it is: the
    // format says what it means.
    int32_t readCount(int32_t leastBytesEach);
    void readFully(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length);
    void readFully(const lang::DbyteArrayPtr& array);
    // DUTFDataFormatException for malformed bytes.
    lang::DStringPtr readUTF();
    static lang::DStringPtr readUTF(const lang::DPtr<DDataInputStream>& in);

private:
    // n bytes (n <= 8) through the one-byte read, first byte in the highest place.
    uint64_t takeBigEndian(int n);
    uint64_t takeLittleEndian(int n);

    DInputStreamPtr in_;
};

class DDataOutputStream : public DOutputStream {
public:
    explicit DDataOutputStream(const DOutputStreamPtr& out) : out_(out) {}

    using DOutputStream::write;
    void write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override {
        out_->write(array, offset, length);
    }
    void write(int32_t byte) override { out_->write(byte); }
    void flush() override { out_->flush(); }
    void close() override { out_->close(); }

    void writeByte(int32_t value) { out_->write(value); }
    void writeInt(int32_t value);
    void writeLong(int64_t value);
    // A text whose encoding exceeds 65535 bytes raises DUTFDataFormatException and writes
    // nothing: its count would not fit the 16-bit field.
    void writeUTF(const lang::DStringPtr& text);

private:
    DOutputStreamPtr out_;
};

using DDataInputStreamPtr = lang::DPtr<DDataInputStream>;
using DDataOutputStreamPtr = lang::DPtr<DDataOutputStream>;

class DByteArrayInputStream : public DInputStream {
public:
    // Over the array, holding it; DNullPointerException for null.
    explicit DByteArrayInputStream(const lang::DbyteArrayPtr& array);
    // Over memory handed in, freed with the module's free on close when owned.
    DByteArrayInputStream(signed char* data, int32_t size, bool ownsData);
    ~DByteArrayInputStream() override;

    using DInputStream::read;
    int32_t available() override { return size_ - position_; }
    int32_t read(void* buffer, int32_t length) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    int32_t read() override;
    void close() override;
    void reset() override { position_ = 0; }
    // A negative count moves nothing.
    int64_t skip(int64_t count) override;
    int64_t getPosition() override { return position_; }
    signed char* getData() override { return data_; }
    int32_t getSize() override { return size_; }
    lang::DStringPtr getName() override { return name_; }

    void setName(const lang::DStringPtr& name) { name_ = name; }

private:
    int32_t copyOut(void* buffer, int32_t length);

    lang::DbyteArrayPtr array_;
    int32_t size_ = 0;
    int32_t position_ = 0;
    signed char* data_ = nullptr;
    bool ownsData_ = false;
    lang::DStringPtr name_;
};

class DByteArrayOutputStream : public DOutputStream {
public:
    DByteArrayOutputStream();

    using DOutputStream::write;
    // A range outside the array raises DIndexOutOfBoundsException.
    void write(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    void write(int32_t byte) override;
    void flush() override {}
    // Unusable afterwards: writes and toByteArray raise DNullPointerException.
    void close() override;
    // Empties the stream, keeping the buffer.
    virtual void reset() { count_ = 0; }

    // The content as a string written by one writeUTF.
    lang::DStringPtr toString() const override;
    lang::DbyteArrayPtr toByteArray() const;
    int32_t size() const { return count_; }
    int32_t bufferLength() const { return buffer_->length(); }
    // The buffer's length once more bytes are written: its length now when they fit.
    int32_t lengthFor(int32_t more) const;

private:
    int32_t grownLength(int64_t needed) const;
    void resize(int32_t length);

    lang::DbyteArrayPtr buffer_;
    int32_t count_ = 0;
};

using DByteArrayInputStreamPtr = lang::DPtr<DByteArrayInputStream>;
using DByteArrayOutputStreamPtr = lang::DPtr<DByteArrayOutputStream>;

}  // namespace qmt::io
