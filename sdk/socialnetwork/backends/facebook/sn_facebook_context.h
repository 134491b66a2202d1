// The call context of the Facebook back-end's operations, shared by its two source files.
#pragma once

#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"

namespace socialnetworks {

namespace facebook_detail {
inline int g_liveContexts = 0;
}

// Lives from an operation's start to the callback that reports; the owner is named by its
// serial, so a callback after the back-end's release finds nothing.
struct SNFacebook_platform::CallContext {
    // Dialog kinds.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kPublish = 5;
    static constexpr int32_t kRequestDialog = 6;

    CallContext(uintptr_t owner, const ResultDelegate& delegate, int32_t kind)
        : owner(owner), delegate(delegate), kind(kind) {
        ++facebook_detail::g_liveContexts;
    }
    CallContext(uintptr_t owner, const lang::WeakDelegate1<int32_t>& statusDelegate)
        : owner(owner), statusDelegate(statusDelegate) {
        ++facebook_detail::g_liveContexts;
    }
    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;
    ~CallContext() { --facebook_detail::g_liveContexts; }

    // Nothing is reported to a delegate that is not set.
    void report(int32_t status, const lang::DObjectPtr& value) const {
        if (delegate.isSet()) delegate.invoke(status, value);
    }
    void reportStatus(int32_t status) const {
        if (statusDelegate.target || statusDelegate.function) statusDelegate.invoke(status);
    }

    uintptr_t owner;
    ResultDelegate delegate;
    lang::WeakDelegate1<int32_t> statusDelegate;
    int32_t kind = kNone;
    // Callbacks still to come: four for the profile fetch.
    int outstanding = 1;
};

using FacebookLive = LiveBackends<SNFacebook_platform>;

}  // namespace socialnetworks
