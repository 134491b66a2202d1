// A 2x2 32-bit PVR texture for the texture tests: its file bytes, or a stream of them that
// carries a name (the texture cache's key) unless it is null.
#pragma once

#include <cstring>

#include "framework/ostrel/src/common/io/streams.h"
#include "tools/pvrwrite/pvr_writer.h"

namespace qmt::test {

inline pvrwrite::Bytes SmallPvr() {
    pvrwrite::Header h;
    h.width = h.height = 2;
    h.flags = 18;
    h.bits = 32;
    return pvrwrite::Write(h, pvrwrite::Bytes(16, 0x77));
}

inline io::DInputStreamPtr SmallPvrStream(const char16_t* name) {
    const pvrwrite::Bytes bytes = SmallPvr();
    lang::DbyteArrayPtr array(new lang::DbyteArray(int(bytes.size())));
    std::memcpy(array->data(), bytes.data(), bytes.size());
    lang::DPtr<io::DByteArrayInputStream> s(new io::DByteArrayInputStream(array));
    if (name) s->setName(name);
    return s;
}

}  // namespace qmt::test
