// Tasks run once per frame in order-key order, and the plain callback object.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::util {

// A plain function with one counted argument. The function pointer is called without a null check,
// so it must be set.
class DCallBack final : public lang::DObject {
public:
    using Function = void (*)(const lang::DObjectPtr& userData);
    explicit DCallBack(Function function, const lang::DObjectPtr& userData = nullptr)
        : function(function), userData(userData) {}
    QMT_CLASS_NAME(DCallBack)

    int32_t hashCode() const override;
    bool equals(const lang::DObject* other) const override;
    void call() const { function(userData); }

    Function function;
    lang::DObjectPtr userData;
};
using DCallBackPtr = lang::DPtr<DCallBack>;

class DTaskScheduler final : public lang::DObject {
public:
    // The low 29 bits hold the order key and the three above them the flags; sorting compares the
    // key alone.
    static constexpr uint32_t kKeyMask = 0x1FFFFFFF;
    static constexpr uint32_t kKeepRunning = 1u << 29;
    static constexpr uint32_t kRunOnce = 1u << 30;
    static constexpr uint32_t kActive = 1u << 31;

    struct TaskEntry {
        lang::WeakDelegate delegate;
        uint32_t flags = 0;
    };

    DTaskScheduler();
    ~DTaskScheduler() override;
    QMT_CLASS_NAME(DTaskScheduler)

    // Null once the framework has shut down.
    static DTaskScheduler* getInstance();

    void addTask(const lang::WeakDelegate& delegate, int orderKey, bool runOnce, bool keepRunningWhilePaused);
    // True if the call was found in either list, even one already marked as removed but not yet
    // dropped by run().
    bool removeTask(const lang::WeakDelegate& delegate);
    void run();
    void setPaused(bool paused);

    bool paused() const { return paused_; }
    int32_t pauseTimerId() const { return pauseTimerId_; }
    // Includes removed tasks until the next run() drops them.
    int taskCount() const { return static_cast<int>(tasks_.size()); }
    int pendingCount() const { return static_cast<int>(pending_.size()); }

private:
    static void onPauseTimer(int32_t id, void* userData);
    static void onExit(const lang::DObjectPtr&);
    void insertSorted(const TaskEntry& entry);
    void restartPauseTimer();
    void cancelPauseTimer();

    // Ascending by key. Entries are inserted and erased only at the end of run(), after the walk.
    std::vector<TaskEntry> tasks_;
    std::vector<TaskEntry> pending_;
    // Indices into tasks_, valid within one run(); a member so that its storage is reused.
    std::vector<int32_t> dropList_;
    bool paused_ = false;
    // Above zero, a pause needs the timer.
    int32_t keepRunningCount_ = 0;
    // -1 while no timer is set.
    int32_t pauseTimerId_ = -1;
    int32_t pauseTimerPeriod_ = 250;
};

}  // namespace qmt::util
