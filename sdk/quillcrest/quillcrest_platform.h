// The player-service client as far as this build carries it: over a set of networks that is
// always empty, so it is unavailable, has no user and no main network.
#pragma once

#include <cstdint>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace com::brightkeel::sdk::socialnetwork {

// One active network out of the kinds it was made for; none of them is built here.
class ExclusiveSubNetworkSet final : public lang::DObject {
public:
    explicit ExclusiveSubNetworkSet(const SubNetworkTypeArray& kinds) : kinds(kinds) {}
    QMT_CLASS_NAME(ExclusiveSubNetworkSet)
    int32_t size() const { return 0; }
    bool isFeatureSupported(int32_t) const { return false; }
    // Nothing to show without a network.
    void showDiscussion() {}
    void stop() {}

private:
    SubNetworkTypeArray kinds;
};
using ExclusiveSubNetworkSetPtr = lang::DPtr<ExclusiveSubNetworkSet>;

}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
using socialnetwork::ExclusiveSubNetworkSetPtr;

class QuillcrestPlatform final : public lang::DObject {
public:
    using InstallTimeHook = void (*)(int64_t);

    explicit QuillcrestPlatform(const socialnetwork::PropertiesManagerPtr& properties) : properties(properties) {}
    QMT_CLASS_NAME(QuillcrestPlatform)

    bool isAvailable() const { return set && set->size() > 0; }
    lang::DObjectPtr getCurrentUser() const { return nullptr; }
    lang::DObjectPtr getMainNetwork() const { return nullptr; }
    ExclusiveSubNetworkSetPtr getSubNetworkSet() const { return set; }
    // Null stands for a new empty set.
    void setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s);
    void shutdown();
    const socialnetwork::PropertiesManagerPtr& getProperties() const { return properties; }

    // Called with a positive install time learned at authorisation, when set.
    static void setInstallTimeHook(InstallTimeHook h) { installTimeHook = h; }
    static InstallTimeHook getInstallTimeHook() { return installTimeHook; }

private:
    socialnetwork::PropertiesManagerPtr properties;
    ExclusiveSubNetworkSetPtr set;
    static inline InstallTimeHook installTimeHook = nullptr;
};
using QuillcrestPlatformPtr = lang::DPtr<QuillcrestPlatform>;

}  // namespace com::brightkeel::sdk::quillcrest
