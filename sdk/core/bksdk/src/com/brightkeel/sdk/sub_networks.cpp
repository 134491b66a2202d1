// The network kinds fixed at SDK start from the platform utilities' list, and the social-network
// module's shared queues, user registry and action defaults made and dropped with them.
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/network_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/platform_utils.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

void BKLib::initSubNetworks() {
    registeredTypes = Utils::getSubNetworkTypes();
    NetworkServices::installed().start();
}

SubNetworkTypeArray BKLib::getSupportedSubNetworkTypes() {
    std::vector<socialnetwork::ISubNetworkType*> kept;
    for (int i = 0; registeredTypes && i < registeredTypes->size(); ++i) {
        auto* type = static_cast<socialnetwork::ISubNetworkType*>(registeredTypes->elementAt(i));
        try {
            if (type->isSupported()) kept.push_back(type);
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    SubNetworkTypeArray out(new lang::DArrayOf<socialnetwork::ISubNetworkType>(static_cast<int>(kept.size())));
    for (size_t i = 0; i < kept.size(); ++i) out->setElementAt(static_cast<int>(i), kept[i]);
    return out;
}

void BKLib::releaseSubNetworks() {
    registeredTypes = nullptr;
    NetworkServices::installed().stop();
}

}  // namespace com::brightkeel::sdk
