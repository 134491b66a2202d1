// The player-service client as far as this build carries it: over a set of networks that is
// always empty, so it is unavailable, has no user and no main network.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/socialnetwork/achievement.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace com::brightkeel::sdk::socialnetwork {

// A network's answer goes to a delegate bound weakly to its target; once the target died
// the answer is dropped instead of raised.
template <class... A>
struct NetworkObserver {
    lang::WeakDelegateOf<void(A...)> delegate;
    template <auto Method, class T>
    static NetworkObserver bind(T* target) {
        return {lang::WeakDelegateOf<void(A...)>::template bind<Method>(target)};
    }
    void notify(A... a) const {
        if (!delegate.isSet()) return;
        if (delegate.weakId && !lang::DWeakPointer(delegate.weakId).get()) return;
        delegate.invoke(a...);
    }
};
using BonusList = std::vector<qmt::util::DHashtablePtr>;
// (result, user data, result code)
using BonusObserver = NetworkObserver<const BonusList&, const lang::DObjectPtr&, int32_t>;
using PromoObserver = NetworkObserver<const qmt::util::DHashtablePtr&, const lang::DObjectPtr&, int32_t>;
using TextObserver = NetworkObserver<const lang::DStringPtr&, const lang::DObjectPtr&, int32_t>;
using AchievementObserver = NetworkObserver<const AchievementArray&, const lang::DObjectPtr&, int32_t>;

// The operations of a network the profile uses.
class SubNetwork : public lang::DObject {
public:
    QMT_CLASS_NAME(SubNetwork)
    virtual bool isFeatureSupported(int32_t feature) = 0;
    virtual void getBonuses(int32_t id, const BonusObserver& observer, const ActionParams& params,
                            const lang::DObjectPtr& userData) = 0;
    virtual void activatePromocode(const lang::DStringPtr& code, const PromoObserver& observer,
                                   const ActionParams& params, const lang::DObjectPtr& userData) = 0;
    virtual void checkOwnPromocode(const lang::DStringPtr& code, const PromoObserver& observer,
                                   const ActionParams& params, const lang::DObjectPtr& userData) = 0;
    virtual void getOwnPromocode(const TextObserver& observer, const ActionParams& params,
                                 const lang::DObjectPtr& userData) = 0;
    // The kind this network was made for; none for a network of no kind.
    virtual ISubNetworkType* getType() { return nullptr; }
    virtual bool isLoggedIn() { return false; }
    // Merges the given progress with the network's; the observer hears the merged list.
    virtual void syncAchievementsProgress(const AchievementArray&, const AchievementObserver&, const ActionParams&,
                                          const lang::DObjectPtr&) {}
};
using SubNetworkPtr = lang::DPtr<SubNetwork>;

// One active network out of the kinds it was made for. No network kind is built here, so
// only a caller that holds a network of its own puts one in.
class ExclusiveSubNetworkSet final : public lang::DObject {
public:
    explicit ExclusiveSubNetworkSet(const SubNetworkTypeArray& kinds) : kinds(kinds) {}
    QMT_CLASS_NAME(ExclusiveSubNetworkSet)
    int32_t size() const { return static_cast<int32_t>(networks.size()); }
    void add(const SubNetworkPtr& network) { networks.push_back(network); }
    SubNetworkPtr getMainNetwork() const { return networks.empty() ? nullptr : networks.front(); }
    // The member made for that kind, or null.
    SubNetworkPtr findByType(const ISubNetworkType* type) const {
        for (const SubNetworkPtr& n : networks)
            if (type && n->getType() == type) return n;
        return nullptr;
    }
    bool isFeatureSupported(int32_t feature) const {
        const SubNetworkPtr main = getMainNetwork();
        return main && main->isFeatureSupported(feature);
    }
    // Nothing to show without a network.
    void showDiscussion() {}
    void stop() {}

private:
    SubNetworkTypeArray kinds;
    std::vector<SubNetworkPtr> networks;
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
    socialnetwork::SubNetworkPtr getMainNetwork() const { return set ? set->getMainNetwork() : nullptr; }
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
