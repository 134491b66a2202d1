// Several networks behind one ISubNetwork. A set holds at most one member per kind and runs
// each operation on the members it selects: every member hears the caller's own observer, so
// the caller hears once per member; the set itself answers only when it cannot select (a
// null network then). The exclusive set of a player profile selects one active network,
// kept in its properties, and asks the player to pick one when none is active or logged in.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/sub_network.h"

namespace com::brightkeel::sdk::socialnetwork {

using ISubNetworkArray = lang::DArrayOf<ISubNetwork>;
using ISubNetworkArrayPtr = lang::DArrayOfPtr<ISubNetwork>;
// Called once with (the chosen members, the state, null, null).
using SelectionObserver = ValueObserver<qmt::util::DVectorPtr>;

class SubNetworkSet : public ISubNetwork {
public:
    SubNetworkSet();
    // One member per supported kind, in order; a kind whose network fails with a framework
    // exception is skipped.
    explicit SubNetworkSet(const SubNetworkTypeArray& kinds);
    ~SubNetworkSet() override;
    QMT_CLASS_NAME(SubNetworkSet)

    // The selected members, or all when none are known at once: true at the first true.
    bool isFeatureSupported(int32_t feature) override;
    bool isScoresEmbedded() override;
    bool isAchievementsEmbedded() override;
    bool isLoggedIn() override;
    // "_s", "Set".
    ISubNetworkTypePtr getType() override;
    // The first user among all members.
    IUserPtr getUser() override;

#define K7Q_SN_TAIL(T) const ObserverOf<T>&observer, const ActionParams &params, void *userData
#define K7Q_SN_OPERATION(T, name, ...) void name(__VA_ARGS__ __VA_OPT__(, ) K7Q_SN_TAIL(T)) override;
#include "sdk/socialnetwork/sub_network_operations.def"
#undef K7Q_SN_OPERATION
#undef K7Q_SN_TAIL

    // False for null, a network that is no AbstractSubNetwork, or a kind already present;
    // bound at once when the set is.
    virtual bool addSubNetwork(const ISubNetworkPtr& network);
    // The member stays bound to the platform.
    virtual bool removeSubNetwork(const ISubNetworkPtr& network);
    // True when there was a member.
    virtual bool removeAll();
    virtual bool containsType(const ISubNetworkTypePtr& kind);
    // DArrayIndexOutOfBoundsException outside the list.
    virtual ISubNetworkPtr getSubNetwork(int32_t index);
    virtual ISubNetworkPtr findSubNetwork(const ISubNetworkTypePtr& kind);
    virtual int32_t getCount();
    virtual ISubNetworkArrayPtr toArray();
    virtual bool hasSubNetworks();
    // The members with the feature, or 1002 for none; an empty observer hears nothing.
    virtual void selectSubNetworks(int32_t feature, const SelectionObserver& observer);
    // Null: the members are chosen later by selectSubNetworks. Here the list itself.
    virtual qmt::util::DVectorPtr getSelectedSubNetworks();
    // Once (DIllegalStateException after); DIllegalArgumentException for an empty reference.
    virtual void setPlatform(const lang::DWeakPointer& platform);
    // Releases every member's back-end; the set stays bound.
    virtual void detachPlatform(const lang::DWeakPointer& platform);
    // Null once the platform died; DIllegalStateException while unbound.
    virtual quillcrest::IQuillcrestPlatformPtr getPlatform();
    // A new manager under "_SNS_" over the platform's store each call; DNullPointerException
    // once the platform died.
    virtual PropertiesManagerPtr getPropertiesManager();

    // The first member: the profile's main network.
    ISubNetworkPtr getMainNetwork() { return getCount() > 0 ? getSubNetwork(0) : ISubNetworkPtr(); }

protected:
    // The list the queries ask.
    qmt::util::DVectorPtr queriedMembers();

private:
    lang::DWeakPointer platform;
    qmt::util::DVectorPtr subNetworks;
    SubNetworkTypeArray kinds;
};
using SubNetworkSetPtr = lang::DPtr<SubNetworkSet>;

class ExclusiveSubNetworkSet : public SubNetworkSet {
public:
    static constexpr const char16_t* kActiveTypeKey = u"V3_ESNS_ACTIVE_TYPE";

    ExclusiveSubNetworkSet() = default;
    explicit ExclusiveSubNetworkSet(const SubNetworkTypeArray& kinds) : SubNetworkSet(kinds) {}
    QMT_CLASS_NAME(ExclusiveSubNetworkSet)

    // The active member, else the first logged-in one, else the player's pick.
    void selectSubNetworks(int32_t feature, const SelectionObserver& observer) override;
    // The active member alone, or null.
    qmt::util::DVectorPtr getSelectedSubNetworks() override;
    // The supported kind stored as active, or null.
    virtual ISubNetworkTypePtr getActiveType();
    // Drops a stored kind that has no member; a lone member becomes active.
    virtual ISubNetworkPtr getActiveSubNetwork();
};
using ExclusiveSubNetworkSetPtr = lang::DPtr<ExclusiveSubNetworkSet>;

}  // namespace com::brightkeel::sdk::socialnetwork
