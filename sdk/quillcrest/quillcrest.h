// The player service's own network. Its kind stands here for the users and the network base;
// the network itself comes with the account client.
#pragma once

#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::quillcrest {

class Quillcrest {
public:
    // "qc", "Quillcrest": supported with an SDK GUI and its switch. One object for the process.
    static socialnetwork::ISubNetworkTypePtr TYPE();
};

}  // namespace com::brightkeel::sdk::quillcrest
