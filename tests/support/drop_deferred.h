// Cancels every call the game's deferred queue holds: a test's screens are gone when it ends,
// and what they queued must not run on the next test's.
#pragma once

#include "game/shell/frame/deferred_calls.h"

namespace zu::test {

inline void DropDeferredCalls() {
    wymr::CDeferredCalls& q = wymr::CDeferredCalls::instance();
    for (const wymr::PtrHolder* h : q.holders()) q.cancel(const_cast<wymr::PtrHolder*>(h), true);
}

}  // namespace zu::test
