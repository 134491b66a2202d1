// Reads of the player service's reply payloads that never trust a count or a length: each is
// checked against the bytes left in the reply before anything is made for it. An impossible
// one raises DEOFException, which the parsers turn into an unreadable reply (9).
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"

namespace com::brightkeel::sdk::quillcrest {

class ReplyReader {
public:
    // A 32-bit count of items, each taking at least `leastBytesEach` bytes.
    static int32_t readCount(const qmt::io::DDataInputStreamPtr& in, int32_t leastBytesEach);
    // One UTF text: two bytes of length, then the modified UTF-8 bytes.
    static qmt::lang::DStringPtr readText(const qmt::io::DDataInputStreamPtr& in);
    // A 32-bit byte count, then exactly that many bytes.
    static qmt::lang::DbyteArrayPtr readBytes(const qmt::io::DDataInputStreamPtr& in);
    // A 32-bit byte count, then that many bytes XOR-ed with the repeating 32 digits of the
    // key text's MD5 (md5Hex), read as modified UTF-8. Bytes that do not decode, or more than
    // the 65535 a UTF text can hold, raise DIOException.
    static qmt::lang::DStringPtr readEnciphered(const qmt::io::DDataInputStreamPtr& in,
                                                const qmt::lang::DStringPtr& keyText);
    // DEOFException unless `count` bytes (0 or more) are left.
    static void need(const qmt::io::DDataInputStreamPtr& in, int64_t count);
};

}  // namespace com::brightkeel::sdk::quillcrest
