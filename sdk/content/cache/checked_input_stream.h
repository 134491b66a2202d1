// An input filter that passes every byte read or skipped through a CRC-32. Closing it leaves
// the wrapped stream open.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"

namespace com::brightkeel::sdk {

class CheckedInputStream final : public qmt::io::DInputStream {
public:
    // A null checksum gets a new one.
    CheckedInputStream(const qmt::io::DInputStreamPtr& in, const CRC32Ptr& checksum);
    QMT_CLASS_NAME(CheckedInputStream)

    using DInputStream::read;
    int32_t available() override { return in_->available(); }
    int32_t read(void* buffer, int32_t length) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    int32_t read() override;
    void close() override {}
    void reset() override {}
    // Reads and checksums up to count bytes; the number taken.
    int64_t skip(int64_t count) override;
    int64_t getPosition() override { return in_->getPosition(); }
    signed char* getData() override { return in_->getData(); }
    int32_t getSize() override { return in_->getSize(); }
    lang::DStringPtr getName() override { return in_->getName(); }

    const CRC32Ptr& getChecksum() const { return checksum_; }

private:
    qmt::io::DInputStreamPtr in_;
    CRC32Ptr checksum_;
};
using CheckedInputStreamPtr = lang::DPtr<CheckedInputStream>;

}  // namespace com::brightkeel::sdk
