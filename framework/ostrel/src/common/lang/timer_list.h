// Numbered periodic timers over the platform's one-shot timers; all on the game's thread.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::lang {

using DTimerFunction = void (*)(int32_t id, void* userData);

// One timer's settings and state. Its address serves as the platform timer's user data, so it must
// stay alive as long as the timer is armed.
class DTimerListItem final : public DObject {
public:
    DTimerListItem(int32_t id, DTimerFunction function, int32_t periodMs, void* userData)
        : id(id), function(function), periodMs(periodMs), userData(userData) {}
    QMT_CLASS_NAME(DTimerListItem)

    int32_t id;
    DTimerFunction function;
    int32_t periodMs;
    // Passed back to the function as it is; the list never frees it.
    void* userData;
    // True from a successful start until stopTimer, also while the function is being called, since
    // the timer has been armed again by then.
    bool running = false;
};

class DTimerList final : public DObject {
public:
    DTimerList();
    ~DTimerList() override;
    QMT_CLASS_NAME(DTimerList)

    static DTimerList* getInstance();
    // Drops the process-wide list (application shutdown).
    static void releaseInstance();

    int32_t addTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow);
    bool startTimer(int32_t id);
    void stopTimer(int32_t id);
    void removeTimer(int32_t id);
    int size() const { return items_->size(); }

private:
    static void onPlatformTimer(void* systemData, void* userData);
    DTimerListItem* find(int32_t id) const;
    int indexOf(int32_t id) const;

    // In order of adding, which addTimer relies on when it derives the next id from the last item.
    util::DVectorPtr items_;
};

}  // namespace qmt::lang
