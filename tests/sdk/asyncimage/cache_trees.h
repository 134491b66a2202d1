// The picture cache's record stores as the tests lay them out beforehand: the index
// "YTXP2879" and the numbered picture stores, masked with the SDK's current key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace qmt::test {

namespace bk = com::brightkeel::sdk;

inline lang::DStringPtr Latin1(const std::string& s) { return lang::DStringPtr(new lang::DString(s.c_str())); }

// "high:low" in signed halves.
inline lang::DStringPtr WriteTime(int64_t ms) {
    return lang::DInteger::toString(int32_t(ms >> 32)) + u":" + lang::DInteger::toString(int32_t(uint32_t(ms)));
}

struct CacheEntry {
    lang::DStringPtr written;
    std::string url;
    std::string number;
};

template <class Fill>
bool WriteStore(const std::string& name, Fill fill) {
    io::DByteArrayOutputStreamPtr bytes(new io::DByteArrayOutputStream());
    lang::DPtr<bk::DataOutputStreamEx> out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(bytes)));
    fill(*out);
    return bk::Utils::writeRecordStore(Latin1(name), bytes->toByteArray());
}

inline bool WriteIndex(const std::vector<CacheEntry>& entries) {
    return WriteStore("YTXP2879", [&](bk::DataOutputStreamEx& out) {
        out.writeInt(int32_t(entries.size()));
        for (const CacheEntry& e : entries) {
            out.writeMaskedString(e.written);
            out.writeMaskedString(Latin1(e.url));
            out.writeMaskedString(Latin1(e.number));
        }
    });
}

// The stored length may differ from the bytes that follow.
inline bool WritePicture(const std::string& number, const char* key, const std::vector<uint8_t>& bytes,
                         int32_t length) {
    return WriteStore("YTXP2879" + number, [&](bk::DataOutputStreamEx& out) {
        out.writeMaskedString(Latin1(key));
        out.writeInt(length);
        for (uint8_t b : bytes) out.writeByte(b);
    });
}
inline bool WritePicture(const std::string& number, const char* key, const std::vector<uint8_t>& bytes) {
    return WritePicture(number, key, bytes, int32_t(bytes.size()));
}

inline bool StoreExists(const std::string& name) { return bk::Utils::readRecordStore(Latin1(name)) != nullptr; }

}  // namespace qmt::test
