#include "sdk/quillcrest/quillcrest_platform.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk::quillcrest {

void QuillcrestPlatform::setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s) {
    set = s ? s : ExclusiveSubNetworkSetPtr(new socialnetwork::ExclusiveSubNetworkSet(SubNetworkTypeArray()));
}

void QuillcrestPlatform::shutdown() {
    if (set) set->stop();
    set = nullptr;
}

void QuillcrestPlatform::clearSession() {
    if (BKLib::getBoolProperty(lang::DStringPtr(u"V3_SN_LINK_USERS"), true))
        properties->setObject(lang::DStringPtr(u"sess"), nullptr);
}

}  // namespace com::brightkeel::sdk::quillcrest
