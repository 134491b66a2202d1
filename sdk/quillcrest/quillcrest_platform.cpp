#include "sdk/quillcrest/quillcrest_platform.h"

namespace com::brightkeel::sdk::quillcrest {

void QuillcrestPlatform::setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s) {
    set = s ? s : ExclusiveSubNetworkSetPtr(new socialnetwork::ExclusiveSubNetworkSet(SubNetworkTypeArray()));
}

void QuillcrestPlatform::shutdown() {
    if (set) set->stop();
    set = nullptr;
}

}  // namespace com::brightkeel::sdk::quillcrest
