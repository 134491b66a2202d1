/*
 * Reads from the wrapped stream and feeds exactly the bytes that arrived into the checksum,
 * whichever read is used. Skipping is done by reading, so that skipped bytes count as well. The
 * checksum may be shared with the caller, who can then carry it across several streams.
 */
#include "sdk/content/cache/checked_input_stream.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"

namespace com::brightkeel::sdk {

namespace {
constexpr int32_t kCheckedSkipBuffer = 4096;
}

CheckedInputStream::CheckedInputStream(const qmt::io::DInputStreamPtr& in, const CRC32Ptr& checksum)
    : in_(in), checksum_(checksum ? checksum : CRC32Ptr(new CRC32())) {}

int32_t CheckedInputStream::read(void* buffer, int32_t length) {
    if (!buffer) lang::throwNullPointerException("CheckedInputStream");
    if (length < 0) lang::throwException(lang::DIndexOutOfBoundsException);
    if (length == 0) return 0;
    int32_t r = in_->read(buffer, length);
    // The end mark -1 is no length and must not reach the checksum; a short read adds only its r
    // bytes.
    if (r != -1) checksum_->updateRaw(static_cast<const signed char*>(buffer), r);
    return r;
}

int32_t CheckedInputStream::read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array) lang::throwNullPointerException("CheckedInputStream");
    // Subtracting avoids the overflow that offset + length could have. With 10 elements, offset 8
    // and length 4, 10 - 4 = 6 is below 8, so it throws.
    if (offset < 0 || length < 0 || array->length() - length < offset)
        lang::throwException(lang::DIndexOutOfBoundsException);
    if (length == 0) return 0;
    int32_t r = in_->read(array, offset, length);
    if (r != -1) checksum_->update(array, offset, r);
    return r;
}

int32_t CheckedInputStream::read() {
    int32_t b = in_->read();
    if (b != -1) checksum_->update(b);
    return b;
}

int64_t CheckedInputStream::skip(int64_t count) {
    if (count <= 0) return 0;
    signed char buffer[kCheckedSkipBuffer];
    int64_t total = 0;
    // A skip of 5000 asks for 4096 bytes and then, if all of them came, for 904.
    int64_t step = std::min<int64_t>(count, kCheckedSkipBuffer);
    for (;;) {
        int32_t r = in_->read(buffer, static_cast<int32_t>(step));
        if (r == -1) break;
        total += r;
        count -= r;
        step = std::min<int64_t>(count, kCheckedSkipBuffer);
        checksum_->updateRaw(buffer, r);
        if (count <= 0) break;
    }
    return total;
}

}  // namespace com::brightkeel::sdk
