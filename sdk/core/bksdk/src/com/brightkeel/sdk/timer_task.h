// A delegate called at a fixed interval of wall-clock time from the framework's task
// scheduler, and the SDK's weak call with an object and an int argument.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

struct WeakDelegate {
    using WithArgument = lang::WeakDelegateOf<void(const lang::DObjectPtr&, int32_t)>;
    // A weak target is held for the call; a dead one raises DNullWeakPointerException.
    static void invokeWithArgument(const WithArgument& delegate, lang::DObjectPtr object, int32_t argument);
};

class TimerTask;
using TimerTaskPtr = lang::DPtr<TimerTask>;

class TimerTask : public lang::DObject {
public:
    static constexpr int64_t kMinimumInterval = 10;

    TimerTask(const WeakDelegate::WithArgument& callback, int64_t intervalMs, int32_t userArgument);
    ~TimerTask() override;
    QMT_CLASS_NAME(TimerTask)

    // False when already started.
    bool start();
    void stop();
    virtual void run(const TimerTaskPtr& task, int32_t argument);
    // Once per scheduler run.
    int32_t tick();

    bool started() const { return static_cast<bool>(selfReference_); }
    int64_t interval() const { return interval_; }

private:
    static void onSchedulerRun(lang::DObject* task);

    WeakDelegate::WithArgument callback_;
    int64_t interval_;
    int32_t userArgument_;
    // A started task holds itself, so it runs on after its owner let go.
    TimerTaskPtr selfReference_;
    lang::WeakDelegate schedulerEntry_;
    int64_t lastFire_ = 0;
};

}  // namespace com::brightkeel::sdk
