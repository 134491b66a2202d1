/*
 * Mirrors bits for the masked integer and prints, copies and streams it: copying and streaming
 * move the masked word as it is, while printing unmasks it first.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/xint.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"

namespace com::brightkeel::sdk {

// Swaps neighbouring bits, then groups of 2, 4, 8 and 16, so 1 becomes 0x80000000. A second call
// restores the input, which is why unmask can use it too.
uint32_t XInt::reverse(uint32_t x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    x = ((x >> 8) & 0x00FF00FFu) | ((x & 0x00FF00FFu) << 8);
    return (x >> 16) | (x << 16);
}

lang::DStringPtr XInt::toString() const { return lang::DInteger::toString(get()); }

void XInt::setFrom(const XIntPtr& other) {
    if (!other) lang::throwNullPointerException("XInt");
    stored_ = other->stored_;
}

void XInt::readFrom(const qmt::io::DDataInputStreamPtr& in) {
    if (!in) lang::throwNullPointerException("XInt");
    stored_ = static_cast<uint32_t>(in->readInt());
}

void XInt::writeTo(const qmt::io::DDataOutputStreamPtr& out) const {
    if (!out) lang::throwNullPointerException("XInt");
    out->writeInt(static_cast<int32_t>(stored_));
}

}  // namespace com::brightkeel::sdk
