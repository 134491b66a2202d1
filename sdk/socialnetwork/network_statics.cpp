#include "sdk/socialnetwork/network_statics.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk::socialnetwork {

ActionParams::ActionParams() : showProgress_(defaultShowProgress_), showErrorDialog_(defaultShowErrorDialog_) {}

ActionParams::ActionParams(bool showProgress, bool showErrorDialog)
    : showProgress_(showProgress && !BKLib::isGuiMissing()),
      showErrorDialog_(showErrorDialog && !BKLib::isGuiMissing()) {}

}  // namespace com::brightkeel::sdk::socialnetwork
