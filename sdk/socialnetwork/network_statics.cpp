/*
 * Starts and stops the module's shared state and fixes an action's display flags when its
 * ActionParams is built.
 */
#include "sdk/socialnetwork/network_statics.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::socialnetwork {

void NetworkModule::start() {
    ActionQueue::init();
    User::createRegistry();
    ActionParams::setDefaultShowProgress(true);
    ActionParams::setDefaultShowErrorDialog(true);
}

void NetworkModule::stop() {
    KindSlot::releaseAll();
    User::clearRegistry();
    ActionQueue::shutdown();
}

ActionParams::ActionParams() : showProgress_(defaultShowProgress_), showErrorDialog_(defaultShowErrorDialog_) {}

// The GUI is checked once, at construction. The default constructor skips that check: with
// defaults on and no GUI it holds true, while ActionParams(true, true) holds false.
ActionParams::ActionParams(bool showProgress, bool showErrorDialog)
    : showProgress_(showProgress && !BKLib::isGuiMissing()),
      showErrorDialog_(showErrorDialog && !BKLib::isGuiMissing()) {}

}  // namespace com::brightkeel::sdk::socialnetwork
