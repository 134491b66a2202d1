#include "sdk/socialnetwork/result_state.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

namespace {

// States are also made before the SDK's start and after its stop (an action refused at
// once): then there are no texts, rather than an exception out of a constructor.
DStringPtr settingsText(const DStringPtr& key) {
    if (!key || !Strings::settings) return nullptr;
    return BKLib::getProperty(key);
}

}  // namespace

void ResultState::set(int32_t c, const DStringPtr& m) {
    code = c;
    if (m) {
        message = m;
        return;
    }
    message = getErrorText();
    if (!message) message = getDebugText();
}

DStringPtr ResultState::getErrorText() const {
    switch (code) {
        case kSuccess:
            return nullptr;
        case kNoReply:
            return settingsText(BKLib::noReplyTextKey);
        case kNotPermitted:
            return DStringPtr(u"") + kNotPermitted + u" - ERROR_NOT_PERMITTED";
        default:
            return settingsText(DStringPtr(u"QC-E-") + code);
    }
}

DStringPtr ResultState::getDebugText() const {
    if (code == kSuccess) return nullptr;
    return settingsText(BKLib::errorLabelKey) + u" " + code;
}

DStringPtr ResultState::toString() const {
    if (isSuccess()) return DStringPtr(u"ResultState{ OK! }");
    return DStringPtr(u"ResultState{ ErrorCode=") + code + u", ErrorMessage=" +
           (message ? message : DStringPtr(u"<null>")) + u" }";
}

}  // namespace com::brightkeel::sdk::socialnetwork
