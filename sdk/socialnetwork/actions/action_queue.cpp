#include <algorithm>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/screens/widget_controller.h"
#include "sdk/socialnetwork/actions/action.h"

namespace com::brightkeel::sdk::socialnetwork {

namespace {

bool tagRunning(const lang::DStringPtr& tag) {
    const qmt::util::DVectorPtr running = ActionQueue::runningActions;
    for (int i = 0; i < running->size(); ++i) {
        const lang::DStringPtr other = static_cast<Action*>(running->elementAt(i))->getSyncTag();
        if (other && tag->equals(other)) return true;
    }
    return false;
}

bool countsForIcon(Action* action) { return !BKLib::isGuiMissing() && action->getParams().isShowProgress(); }

}  // namespace

void ActionQueue::init() {
    pendingActions = new qmt::util::DVector(kCapacity);
    runningActions = new qmt::util::DVector(kCapacity);
    progressIcon = nullptr;
    progressUsers = 0;
}

void ActionQueue::shutdown() {
    pendingActions = nullptr;
    runningActions = nullptr;
    progressIcon = nullptr;
    progressUsers = 0;
}

void ActionQueue::enqueue(Action* action) {
    if (!isStarted()) return;
    pendingActions->addElement(lang::DObjectPtr(action));
    pump();
}

void ActionQueue::pump() {
    if (!isStarted()) return;
    // Pending actions picked in one pass are not compared with each other.
    const qmt::util::DVectorPtr pending = pendingActions;
    std::vector<ActionPtr> toRun;
    const int n = pending->size();
    for (int i = 0; i < n; ++i) {
        auto* action = static_cast<Action*>(pending->elementAt(i));
        const lang::DStringPtr tag = action->getSyncTag();
        if (!tag || !tagRunning(tag)) toRun.emplace_back(action);
    }
    for (const ActionPtr& action : toRun) pending->removeElement(lang::DObjectPtr(action));
    for (const ActionPtr& action : toRun) runAction(action.raw());
}

void ActionQueue::runAction(Action* action) {
    // A run before this one may have stopped the queue.
    if (!isStarted()) return;
    runningActions->addElement(lang::DObjectPtr(action));
    if (countsForIcon(action)) {
        if (!progressIcon) progressIcon = BKLib::getGUI()->showProgressIcon();
        ++progressUsers;
    }
    action->run();
}

void ActionQueue::actionFinished(Action* action) {
    if (!isStarted()) return;
    // Found by address: the action may still be inside its constructor, where a counted
    // pointer to it must not be made.
    const qmt::util::DVectorPtr running = runningActions;
    int index = -1;
    for (int i = 0; i < running->size() && index < 0; ++i)
        if (running->elementAt(i) == action) index = i;
    // Only an action that ran holds a share of the icon: one that ended before it ran must
    // not close another's.
    if (index >= 0) {
        running->removeElementAt(index);
        if (countsForIcon(action)) {
            progressUsers = std::max(progressUsers - 1, 0);
            if (progressUsers == 0 && progressIcon) {
                const lang::DPtr<gui::WindowController> icon = progressIcon;
                progressIcon = nullptr;
                icon->close();
            }
        }
    }
    pump();
}

}  // namespace com::brightkeel::sdk::socialnetwork
