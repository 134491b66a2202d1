// The social-network module's shared state that the SDK's start and stop make and drop: the
// action queue, the known-user registry and the defaults of ActionParams.
#pragma once

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::gui {
class WindowController;
}

namespace com::brightkeel::sdk::socialnetwork {

namespace lang = qmt::lang;

class Action;

// The one list every action starts through. An action with a sync tag waits while a running
// action carries an equal tag; the progress icon shows while any running action asks for it.
// It moves only when an action is enqueued or finishes, all on the game's fibre; pump, run
// and actionFinished re-enter one another when actions finish synchronously.
class ActionQueue {
public:
    static constexpr int kCapacity = 16;
    // Both lists empty; the queue counts as started while the running list exists.
    static void init();
    // Drops the queued actions unfinished and undelivered.
    static void shutdown();
    static bool isStarted() { return static_cast<bool>(runningActions); }
    // Dropped unseen while the queue is stopped.
    static void enqueue(Action* action);
    // The action left the running list: the icon share goes, waiting actions may start.
    static void actionFinished(Action* action);
    // Starts every pending action whose tag no running action carries.
    static void pump();

    static inline qmt::util::DVectorPtr pendingActions;
    static inline qmt::util::DVectorPtr runningActions;
    static inline lang::DPtr<gui::WindowController> progressIcon;
    static inline int32_t progressUsers = 0;

private:
    static void runAction(Action* action);
};

// The module's start and stop as the SDK's start and stop run them: the action queue, the
// known-user registry and the ActionParams defaults (both on); the stop drops every kind too.
class NetworkModule {
public:
    static void start();
    static void stop();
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
