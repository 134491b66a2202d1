// The player-service client as far as this build carries it: the profile's network set, bound
// to this platform, with no user of its own. No network kind is built here, so the set holds
// only what a caller puts in.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/quillcrest/i_quillcrest_platform.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "sdk/socialnetwork/sub_network.h"
#include "sdk/socialnetwork/sub_network_set.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
using socialnetwork::ExclusiveSubNetworkSetPtr;

class QuillcrestPlatform final : public IQuillcrestPlatform {
public:
    using InstallTimeHook = void (*)(int64_t);

    // DIllegalArgumentException for null properties.
    explicit QuillcrestPlatform(const socialnetwork::PropertiesManagerPtr& properties);
    QMT_CLASS_NAME(QuillcrestPlatform)

    bool isAvailable() const { return set && set->hasSubNetworks(); }
    lang::DObjectPtr getCurrentUser() const { return nullptr; }
    socialnetwork::ISubNetworkPtr getMainNetwork() const { return set ? set->getMainNetwork() : nullptr; }
    ExclusiveSubNetworkSetPtr getSubNetworkSet() const { return set; }
    // Null stands for a new empty set. The set is bound to this platform, so a set that is
    // bound already raises DIllegalStateException.
    void setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s);
    // Releases the members' back-ends, empties the set and drops it.
    void shutdown();
    const socialnetwork::PropertiesManagerPtr& getProperties() const { return properties; }
    // The properties under "_QCPLTFRM_".
    socialnetwork::PropertiesManagerPtr getStore() override { return store; }
    // The session ("sess") is held in memory only, while the networks share one
    // ("V3_SN_LINK_USERS"); a blank one is none.
    void setSession(const lang::DStringPtr& session);
    lang::DStringPtr getSession() override;
    void clearSession() override;

    // Called with a positive install time learned at authorisation, when set.
    static void setInstallTimeHook(InstallTimeHook h) { installTimeHook = h; }
    static InstallTimeHook getInstallTimeHook() { return installTimeHook; }

private:
    socialnetwork::PropertiesManagerPtr store;
    socialnetwork::PropertiesManagerPtr sessionProperties;
    socialnetwork::PropertiesManagerPtr properties;
    ExclusiveSubNetworkSetPtr set;
    static inline InstallTimeHook installTimeHook = nullptr;
};
using QuillcrestPlatformPtr = lang::DPtr<QuillcrestPlatform>;

}  // namespace com::brightkeel::sdk::quillcrest
