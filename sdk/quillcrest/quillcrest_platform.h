// The player-service client as far as this build carries it: over a set of networks that is
// always empty, so it is unavailable, has no user and no main network.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/quillcrest/i_quillcrest_platform.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "sdk/socialnetwork/sub_network.h"

namespace com::brightkeel::sdk::socialnetwork {

// One active network out of the kinds it was made for. No network kind is built here, so
// only a caller that holds a network of its own puts one in.
class ExclusiveSubNetworkSet final : public lang::DObject {
public:
    explicit ExclusiveSubNetworkSet(const SubNetworkTypeArray& kinds) : kinds(kinds) {}
    QMT_CLASS_NAME(ExclusiveSubNetworkSet)
    int32_t size() const { return static_cast<int32_t>(networks.size()); }
    void add(const ISubNetworkPtr& network) { networks.push_back(network); }
    ISubNetworkPtr getMainNetwork() const { return networks.empty() ? nullptr : networks.front(); }
    // The first member whose kind is that kind, or one equal to it; null for none or a null kind.
    ISubNetworkPtr findSubNetwork(const ISubNetworkTypePtr& kind) const {
        if (!kind) return nullptr;
        for (const ISubNetworkPtr& n : networks)
            if (n->getType().sameOrEqual(kind)) return n;
        return nullptr;
    }
    bool isFeatureSupported(int32_t feature) const {
        const ISubNetworkPtr main = getMainNetwork();
        return main && main->isFeatureSupported(feature);
    }
    // Nothing to show without a network.
    void showDiscussion() {}
    void stop() {}

private:
    SubNetworkTypeArray kinds;
    std::vector<ISubNetworkPtr> networks;
};
using ExclusiveSubNetworkSetPtr = lang::DPtr<ExclusiveSubNetworkSet>;

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
using socialnetwork::ExclusiveSubNetworkSetPtr;

class QuillcrestPlatform final : public IQuillcrestPlatform {
public:
    using InstallTimeHook = void (*)(int64_t);

    // DIllegalArgumentException for null properties.
    explicit QuillcrestPlatform(const socialnetwork::PropertiesManagerPtr& properties);
    QMT_CLASS_NAME(QuillcrestPlatform)

    bool isAvailable() const { return set && set->size() > 0; }
    lang::DObjectPtr getCurrentUser() const { return nullptr; }
    socialnetwork::ISubNetworkPtr getMainNetwork() const { return set ? set->getMainNetwork() : nullptr; }
    ExclusiveSubNetworkSetPtr getSubNetworkSet() const { return set; }
    // Null stands for a new empty set.
    void setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s);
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
