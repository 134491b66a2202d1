// CRC-32 (ISO-HDLC), MD5 (RFC 1321), their hexadecimal texts, and Base64 with MIME line breaks.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::util {

namespace crc32 {
// The shared table (256 entries of the reflected polynomial 0xEDB88320) and the 62-unit
// alphabet a-z, A-Z, 0-9; both null until the first CRC-32 text, released by the exit deleter.
extern lang::DintArrayPtr crcTable;
extern lang::DcharArrayPtr checksumAlphabet;
lang::DintArrayPtr buildCrcTable();
// value after n more bytes (the table's polynomial); n < 1 changes nothing.
uint32_t updateCrc(uint32_t value, const signed char* bytes, int n);
void initCrc32Globals();
void releaseCrc32Globals();

// Over the shared table: an update of a byte or more before it exists raises
// DNullPointerException.
class CRC32 final : public lang::DObject {
public:
    QMT_CLASS_NAME(CRC32)
    virtual int64_t getValue() const { return value_; }
    virtual void reset() { value_ = 0; }
    virtual void update(const signed char* bytes, int n);
    virtual void update(const lang::DbyteArrayPtr& bytes);
    virtual void update(const lang::DbyteArrayPtr& bytes, int offset, int n);
    virtual void update(int byte);

private:
    uint32_t value_ = 0;
};

int64_t crc32Of(const lang::DbyteArrayPtr& bytes);
}  // namespace crc32

struct Md5Context {
    uint32_t count[2];
    uint32_t state[4];
    uint8_t block[64];
};
void md5Init(Md5Context& c);
void md5Update(Md5Context& c, const uint8_t* bytes, int count);
void md5Final(Md5Context& c, uint8_t digest[16]);

class DCheckSummer {
public:
    // 0: MD5 as 32 lower-case hex digits; 1: CRC-32 in hex without leading zeros.
    static lang::DStringPtr getCheckSum(const lang::DbyteArrayPtr& bytes, int algorithm);
};

class DBase64 {
public:
    // The first length bytes (all when negative); "\r\n" after every 76 characters.
    static lang::DStringPtr encode(const lang::DbyteArrayPtr& bytes, int length);
};

}  // namespace qmt::util
