#include "sdk/app/sdk_wiring.h"

#include "sdk/quillcrest/quillcrest.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk {

void installSdkWiring() {
    socialnetwork::SubNetworkType::setPlayerServiceKind(&quillcrest::Quillcrest::TYPE);
}

}  // namespace com::brightkeel::sdk
