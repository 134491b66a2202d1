// The social-network module's shared state that the SDK's start and stop make and drop: the
// action queue's two lists, the known-user registry and the defaults of ActionParams. The
// actions and users themselves arrive with the network back-ends; until then the lists stay
// empty.
#pragma once

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class ActionQueue {
public:
    static constexpr int kCapacity = 16;
    // Both lists empty; the queue counts as started while the running list exists.
    static void init();
    static void shutdown();
    static bool isStarted() { return static_cast<bool>(runningActions); }

    static inline qmt::util::DVectorPtr pendingActions;
    static inline qmt::util::DVectorPtr runningActions;
    static inline int32_t progressUsers = 0;
};

class User {
public:
    // A new empty registry, dropping the previous one.
    static void createRegistry();
    // Removes every entry, then drops the registry.
    static void clearRegistry();
    static qmt::util::DHashtablePtr registry() { return registry_; }

private:
    static inline qmt::util::DHashtablePtr registry_;
};

class ActionParams {
public:
    // The defaults.
    ActionParams();
    // Both false while no SDK GUI is installed.
    ActionParams(bool showProgress, bool showErrorDialog);
    bool isShowProgress() const { return showProgress_; }
    bool isShowErrorDialog() const { return showErrorDialog_; }
    static void setDefaultShowProgress(bool on) { defaultShowProgress_ = on; }
    static void setDefaultShowErrorDialog(bool on) { defaultShowErrorDialog_ = on; }

private:
    bool showProgress_;
    bool showErrorDialog_;
    static inline bool defaultShowProgress_ = false;
    static inline bool defaultShowErrorDialog_ = false;
};

}  // namespace com::brightkeel::sdk::socialnetwork
