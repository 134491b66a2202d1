// The SDK's CRC-32 (reflected 0xEDB88320, all-ones start and final XOR) over one table that
// SDK start-up builds and stop releases, and the three-character check codes that the
// player-service server verifies.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class CRC32 final : public lang::DObject {
public:
    // A start value other than 0 continues an earlier checksum.
    explicit CRC32(uint32_t start = 0) : value_(start) {}
    QMT_CLASS_NAME(CRC32)

    int64_t getValue() const { return value_; }
    void reset() { value_ = 0; }
    // Before initTables or after releaseTables every update raises DNullPointerException.
    void updateRaw(const signed char* bytes, int count);
    void update(const lang::DbyteArrayPtr& b);
    // A range outside b raises DArrayIndexOutOfBoundsException.
    void update(const lang::DbyteArrayPtr& b, int off, int len);
    void update(int b);

    static int64_t checksumOf(const lang::DbyteArrayPtr& data);
    static lang::DStringPtr checkCode(const lang::DbyteArrayPtr& data);
    static void initTables();
    static void releaseTables();

private:
    uint32_t value_;
};
using CRC32Ptr = lang::DPtr<CRC32>;

}  // namespace com::brightkeel::sdk
