// Screens ask the root controller for the next screen after the current frame, never inside
// their own handler: the call goes to the deferred-call queue with no delay.
#pragma once

#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/root_controller.h"

namespace wymr {

// Nothing is queued without a root controller.
template <typename... A, typename... V>
void queueOnRoot(void (RootController::*method)(A...), V... values) {
    if (RootController* root = RootController::current())
        CDeferredCalls::instance().add(new MethodPtrHolderN<RootController, void, A...>(root, method, A(values)...), 0);
}

}  // namespace wymr
