// A queued request whose work runs as a scheduler task, one slice per pass, also while the
// application is paused. Cancelling removes the task and reports nothing.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/async_request.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class SlicedRequest : public qmt::util::AsyncRequest {
protected:
    virtual void slice() = 0;
    void run() override;
    void cancel(int32_t code) override;
    // The work is over: no more slices, and the queue goes on. Whoever still holds the
    // request would otherwise hear its end again at every pass.
    void end();

private:
    static void onSlice(lang::DObject* self) { static_cast<SlicedRequest*>(self)->slice(); }
    void stopSlices();

    lang::WeakDelegate stepTask_;
};

}  // namespace com::brightkeel::sdk
