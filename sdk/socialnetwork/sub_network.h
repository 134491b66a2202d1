// A network as the actions and the profile see it: ISubNetwork, the interface every network
// and network set answers, and AbstractSubNetwork, the base of the single networks, as far
// as the actions need it (the session of an authorized action). Observers are weak
// delegates: (result state, user data, network), or the value first.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/socialnetwork/network_statics.h"

namespace com::brightkeel::sdk::quillcrest {
class QuillcrestPlatform;
using QuillcrestPlatformPtr = qmt::lang::DPtr<QuillcrestPlatform>;
}  // namespace com::brightkeel::sdk::quillcrest

namespace com::brightkeel::sdk::socialnetwork {

class ResultState;
using ResultStatePtr = lang::DPtr<ResultState>;
class ISubNetwork;
using ISubNetworkPtr = lang::DPtr<ISubNetwork>;
using ISubNetworkTypePtr = lang::DPtr<ISubNetworkType>;

// The values that operations deliver (users, messages, achievements, ranks, score records).
class IUser;
class Message;
class Achievement;
class RankBundle;
class ScoreTableRecord;
using IUserPtr = lang::DPtr<IUser>;
using IUserArrayPtr = lang::DArrayOfPtr<IUser>;
using MessageArrayPtr = lang::DArrayOfPtr<Message>;
using AchievementArrayPtr = lang::DArrayOfPtr<Achievement>;
using RankBundlePtr = lang::DPtr<RankBundle>;
using ScoreTableRecordArrayPtr = lang::DArrayOfPtr<ScoreTableRecord>;
using DHashtableArrayPtr = lang::DArrayOfPtr<qmt::util::DHashtable>;

// How an observer receives a value: numbers by value, objects by counted reference.
template <class T>
using ObserverArg = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;
// Operations without a value: (state, user data, network).
using ResultObserver = lang::WeakDelegateOf<void(const ResultStatePtr&, void*, const ISubNetworkPtr&)>;
// Operations with a value: (value, state, user data, network).
template <class T>
using ValueObserver = lang::WeakDelegateOf<void(ObserverArg<T>, const ResultStatePtr&, void*, const ISubNetworkPtr&)>;
template <class T>
struct ObserverFor {
    using type = ValueObserver<T>;
};
template <>
struct ObserverFor<void> {
    using type = ResultObserver;
};
template <class T>
using ObserverOf = typename ObserverFor<T>::type;

// A network's answer to the profile goes to a delegate bound weakly to its target; once the
// target died the answer is dropped instead of raised.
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

// The operations of a network that the profile and the actions use.
class ISubNetwork : public lang::DObject {
public:
    QMT_CLASS_NAME(ISubNetwork)
    virtual ISubNetworkTypePtr getType() = 0;
    virtual bool isFeatureSupported(int32_t feature) = 0;
    virtual void getBonuses(int32_t id, const BonusObserver& observer, const ActionParams& params,
                            const lang::DObjectPtr& userData) = 0;
    virtual void activatePromocode(const lang::DStringPtr& code, const PromoObserver& observer,
                                   const ActionParams& params, const lang::DObjectPtr& userData) = 0;
    virtual void checkOwnPromocode(const lang::DStringPtr& code, const PromoObserver& observer,
                                   const ActionParams& params, const lang::DObjectPtr& userData) = 0;
    virtual void getOwnPromocode(const TextObserver& observer, const ActionParams& params,
                                 const lang::DObjectPtr& userData) = 0;
};

class AbstractSubNetwork : public ISubNetwork {
public:
    // Starts getting a player-service session; the observer hears (session or null, state,
    // user data, this network).
    virtual void obtainSession(const ValueObserver<lang::DStringPtr>& observer, const ActionParams& params,
                               void* userData) = 0;
    // The session kept from an earlier login, or null.
    virtual lang::DStringPtr getStoredSession() = 0;
    // Null once the bound platform died.
    virtual quillcrest::QuillcrestPlatformPtr getPlatform() = 0;
    // Empties the in-memory session values.
    virtual void clearSessionProperties() = 0;
};
using AbstractSubNetworkPtr = lang::DPtr<AbstractSubNetwork>;

}  // namespace com::brightkeel::sdk::socialnetwork
