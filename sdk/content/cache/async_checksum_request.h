// The CRC-32 of a stream, computed in scheduler slices of about 50 ms each (also while the
// application is paused): the read size of a slice follows the speed measured in the last
// one, between 4 KiB and 1 MiB. Reports (checksum, bytes, code, user) with the codes 1
// progress, 2 done (bytes: those still expected when the stream ended early), 3 failed.
#pragma once

#include <cstdint>

#include "sdk/content/cache/checked_input_stream.h"
#include "sdk/content/cache/sliced_request.h"

namespace com::brightkeel::sdk {

class AsyncCheckSumRequest final : public SlicedRequest {
public:
    using Completion = lang::WeakDelegateOf<void(int32_t checksum, int32_t bytes, int32_t code, lang::DObject* user)>;
    static constexpr int32_t kMinChunk = 4096;
    static constexpr int32_t kMaxChunk = 1048576;
    static constexpr int64_t kSliceTargetMs = 50;

    AsyncCheckSumRequest(const qmt::io::DInputStreamPtr& stream, const Completion& completion,
                         const lang::DObjectPtr& user);
    QMT_CLASS_NAME(AsyncCheckSumRequest)

    // The read size after a slice of `chunk` bytes that took elapsedMs.
    static int32_t nextChunk(int32_t chunk, int32_t elapsedMs);

    int32_t getChunk() const { return chunk_; }
    int32_t getRemaining() const { return remaining_; }

protected:
    void slice() override;

private:
    void deliver(int32_t checksum, int32_t bytes, int32_t code);
    int32_t value() const { return static_cast<int32_t>(stream_->getChecksum()->getValue()); }

    CheckedInputStreamPtr stream_;
    Completion completion_;
    lang::DObjectPtr user_;
    int32_t remaining_ = 0;
    int32_t chunk_ = kMinChunk;
};
using AsyncCheckSumRequestPtr = lang::DPtr<AsyncCheckSumRequest>;

}  // namespace com::brightkeel::sdk
