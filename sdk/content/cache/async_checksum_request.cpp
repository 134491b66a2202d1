/*
 * Works out a checksum by skipping through a checked stream, with no buffer of its own. Each slice
 * skips one chunk, reports, and sizes the next chunk by the time this one took; the end of the
 * stream or a framework exception brings a last report and ends the request.
 */
#include "sdk/content/cache/async_checksum_request.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace com::brightkeel::sdk {

AsyncCheckSumRequest::AsyncCheckSumRequest(const qmt::io::DInputStreamPtr& stream, const Completion& completion,
                                           const lang::DObjectPtr& user)
    : stream_(new CheckedInputStream(stream, CRC32Ptr(new CRC32()))), completion_(completion), user_(user) {
    remaining_ = stream_->available();
}

int32_t AsyncCheckSumRequest::nextChunk(int32_t chunk, int32_t elapsedMs) {
    // 4096 bytes in 10 ms give 50 * 4096 / 10 = 20480 for the next slice. A time of 0 ms cannot be
    // divided by, so the chunk doubles. The limits are applied to the double, before it is
    // narrowed.
    double next = elapsedMs > 0 ? static_cast<double>(kSliceTargetMs) * chunk / elapsedMs : 2.0 * chunk;
    if (next > kMaxChunk) return kMaxChunk;
    if (next < kMinChunk) return kMinChunk;
    return static_cast<int32_t>(next);
}

void AsyncCheckSumRequest::deliver(int32_t checksum, int32_t bytes, int32_t code) {
    if (completion_.isSet()) completion_.invoke(checksum, bytes, code, user_.raw());
}

void AsyncCheckSumRequest::slice() {
    // Holds a reference for the length of the slice, in case the completion or end() drops the
    // last other one.
    lang::DObjectPtr self(this);
    const int64_t t0 = lang::DSystem::currentTimeMillis(false);
    try {
        const int64_t n = stream_->skip(chunk_);
        remaining_ -= static_cast<int32_t>(n);
        if (n <= 0) {
            deliver(value(), 0, 2);
            end();
            return;
        }
        deliver(value(), static_cast<int32_t>(n), 1);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        if (e.is(lang::DEOFException)) deliver(value(), remaining_, 2);
        else deliver(-1, -1, 3);
        end();
        return;
    }
    chunk_ = nextChunk(chunk_, static_cast<int32_t>(lang::DSystem::currentTimeMillis(false) - t0));
}

}  // namespace com::brightkeel::sdk
