/*
 * Keeps a process-wide list of numbered timers and repeats each by arming a one-shot platform
 * timer again every time it fires. addTimer appends an item, startTimer hands the item's raw
 * address to the platform, and onPlatformTimer gets that address back and calls the item's
 * function. An item must therefore be cancelled before it leaves the list, which removeTimer and
 * the destructor see to.
 */
#include "framework/ostrel/src/common/lang/timer_list.h"

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::lang {
namespace {
DPtr<DTimerList> g_instance;
}

DTimerList::DTimerList() : items_(new util::DVector()) {}

// Goes through removeTimer, so that each pending platform timer is cancelled before its item is
// released.
DTimerList::~DTimerList() {
    while (items_->size() > 0) removeTimer(static_cast<DTimerListItem*>(items_->elementAt(0))->id);
}

DTimerList* DTimerList::getInstance() {
    if (!g_instance) g_instance = new DTimerList();
    return g_instance.raw();
}

void DTimerList::releaseInstance() { g_instance = nullptr; }

int DTimerList::indexOf(int32_t id) const {
    for (int i = 0; i < items_->size(); ++i)
        if (static_cast<DTimerListItem*>(items_->elementAt(i))->id == id) return i;
    return -1;
}

DTimerListItem* DTimerList::find(int32_t id) const {
    int i = indexOf(id);
    return i < 0 ? nullptr : static_cast<DTimerListItem*>(items_->elementAt(i));
}

int32_t DTimerList::addTimer(DTimerFunction function, void* userData, int32_t periodMs, bool startNow) {
    int n = items_->size();
    // Ids grow along the list, so the last item has the highest: after 1, 2, 5 comes 6. Once the
    // last item is removed its id is given out again, and an empty list starts at 1.
    int32_t id = n ? static_cast<DTimerListItem*>(items_->elementAt(n - 1))->id + 1 : 1;
    items_->addElement(DObjectPtr(new DTimerListItem(id, function, periodMs, userData)));
    if (startNow) startTimer(id);
    return id;
}

bool DTimerList::startTimer(int32_t id) {
    DTimerListItem* item = find(id);
    if (!item || item->running) return false;
    // The platform answers 0 on success; on failure running stays false and the timer can be
    // started again.
    item->running = zu::api::k7qTimerSetTimer(static_cast<uint32_t>(item->periodMs), &onPlatformTimer, item) == 0;
    return item->running;
}

void DTimerList::onPlatformTimer(void*, void* userData) {
    auto* item = static_cast<DTimerListItem*>(userData);
    // Re-armed before the call so the function may stop its own timer.
    if (zu::api::k7qTimerSetTimer(static_cast<uint32_t>(item->periodMs), &onPlatformTimer, item) != 0)
        throwException(DIllegalStateException);
    // Nothing touches item after this call, because the function may remove its own timer and
    // release the item.
    item->function(item->id, item->userData);
}

void DTimerList::stopTimer(int32_t id) {
    DTimerListItem* item = find(id);
    if (!item || !item->running) return;
    if (zu::api::k7qTimerCancelTimer(&onPlatformTimer, item) != 0) throwException(DIllegalStateException);
    item->running = false;
}

void DTimerList::removeTimer(int32_t id) {
    int i = indexOf(id);
    if (i < 0) return;
    // Must come before the removal: the platform still holds the item's address while the timer is
    // armed.
    stopTimer(id);
    items_->removeElementAt(i);
}

}  // namespace qmt::lang
