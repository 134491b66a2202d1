// The player service's side of its reply cipher: payloads XOR-ed with the MD5 hex digits of
// a key text made from the request's own fields, with nothing of the client but the
// framework's MD5.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ostrel/src/common/util/checksum.h"
#include "tests/sdk/quillcrest/player_service.h"

namespace sntest {

inline std::string md5hex(const std::string& text) {
    qmt::util::Md5Context context;
    uint8_t digest[16];
    qmt::util::md5Init(context);
    qmt::util::md5Update(context, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
    qmt::util::md5Final(context, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) out += std::string{kHex[b >> 4], kHex[b & 15]};
    return out;
}

inline std::string xorWith(std::string data, const std::string& keyText) {
    const std::string key = md5hex(keyText);
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(data[i] ^ key[i % key.size()]);
    return data;
}

// One enciphered payload: its length, then the bytes.
inline qmt::test::ReplyBuilder& sealed(qmt::test::ReplyBuilder& b, const std::string& plain,
                                       const std::string& keyText) {
    return b.int32(int32_t(plain.size())).raw(xorWith(plain, keyText));
}

}  // namespace sntest
