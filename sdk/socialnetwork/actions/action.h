// Every social-network operation is one action: created by the operation, started through
// the queue, run against one network, finished with a result state and delivered to the
// caller's observer. Five levels, the four upper ones templates over the result type (void
// for operations without a value), instantiated for the types of action.cpp's list only:
//   Action                  what every action holds
//   ActionWithObserver<T>   the observer
//   BaseActionTemplate<T>   run, finish, the error box and delivery
//   BaseAction<T>           the result value and the observer's call
//   AuthorizedAction<T>     a player-service session first, and a new one when it is rejected
//
// Order guaranteed to subclasses: doExecute only after the queue started the action and the
// feature check passed; beforeDeliver, then notifyObserver, once, after the queue was told
// the action is done (so the next action of the same tag may already run).
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/result_state.h"
#include "sdk/socialnetwork/sub_network.h"

namespace com::brightkeel::sdk::socialnetwork {

class Action : public lang::DObject {
public:
    Action(const ActionParams& params, void* userData, const ISubNetworkPtr& subNetwork);

    virtual ResultStatePtr getResultState() const { return resultState; }
    virtual ISubNetworkPtr getSubNetwork() const { return subNetwork; }
    virtual ActionParams getParams() const { return params; }
    virtual void* getUserData() const { return userData; }
    virtual lang::DStringPtr getSyncTag() const { return syncTag; }
    virtual lang::DStringPtr getSession() const { return session; }
    virtual void setSession(const lang::DStringPtr& s) { session = s; }
    virtual void setResultState(const ResultStatePtr& s) { resultState = s; }
    virtual void setSyncTag(const lang::DStringPtr& t) { syncTag = t; }
    // Null: the action never waits for another.
    virtual void start(const lang::DStringPtr& syncTag) = 0;
    virtual void run() = 0;
    // The class's name when no name was given.
    virtual lang::DStringPtr getName();

protected:
    ResultStatePtr resultState;
    ISubNetworkPtr subNetwork;
    ActionParams params;
    void* userData;
    lang::DStringPtr syncTag;
    lang::DStringPtr session;
    lang::DStringPtr name;
};
using ActionPtr = lang::DPtr<Action>;

template <class T>
class ActionWithObserver : public Action {
public:
    using Observer = ObserverOf<T>;
    ActionWithObserver(const Observer& observer, const ActionParams& params, void* userData,
                       const ISubNetworkPtr& subNetwork)
        : Action(params, userData, subNetwork), observer(observer) {}
    virtual Observer getObserver() const { return observer; }
    virtual void setObserver(const Observer& o) { observer = o; }

protected:
    Observer observer;
};

template <class T>
class BaseActionTemplate : public ActionWithObserver<T> {
public:
    using Observer = ObserverOf<T>;
    BaseActionTemplate(const Observer& observer, const ActionParams& params, void* userData,
                       const ISubNetworkPtr& subNetwork)
        : ActionWithObserver<T>(observer, params, userData, subNetwork) {}

    void start(const lang::DStringPtr& syncTag) override;
    // The feature check, then doExecute; without the feature the action ends with 1002.
    void run() override;
    // Ends the action with the state (null: -2): through the error box when one is shown.
    virtual void finish(const ResultStatePtr& state);
    // True when the box was shown; delivery then waits for its close.
    virtual bool showErrorDialog(const ResultStatePtr& state);
    // Tells the queue, then the observer.
    virtual void deliver();
    virtual void beforeDeliver(const ResultStatePtr&) {}
    // 0: none.
    virtual int32_t getRequiredFeature() { return 0; }
    // The work: now or later it invokes the completion delegate once (or calls finish).
    virtual void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) = 0;
    virtual void notifyObserver(const Observer& observer, const ResultStatePtr& state) = 0;
    // Bound weakly to this action.
    virtual Observer completionDelegate() = 0;

    bool hasRequiredFeature();

protected:
    // The error box's close.
    void onErrorBoxClosed(int32_t, int32_t) { deliver(); }
    // The observer's call; framework exceptions out of it (a dead target) are dropped.
    template <class... A>
    static void callObserver(const Observer& observer, A&&... a);
};

template <class T>
class BaseAction : public BaseActionTemplate<T> {
public:
    using Observer = ObserverOf<T>;
    BaseAction(const Observer& observer, const ActionParams& params, void* userData, const ISubNetworkPtr& subNetwork)
        : BaseActionTemplate<T>(observer, params, userData, subNetwork), result() {}

    void notifyObserver(const Observer& observer, const ResultStatePtr& state) override;
    Observer completionDelegate() override;
    // Keeps the value, then finishes with the state; the last two are ignored.
    virtual void completeWithValue(ObserverArg<T> value, const ResultStatePtr& state, void* userData,
                                   const ISubNetworkPtr& network);

protected:
    T result;
};

template <>
class BaseAction<void> : public BaseActionTemplate<void> {
public:
    BaseAction(const Observer& observer, const ActionParams& params, void* userData, const ISubNetworkPtr& subNetwork)
        : BaseActionTemplate<void>(observer, params, userData, subNetwork) {}

    void notifyObserver(const Observer& observer, const ResultStatePtr& state) override;
    Observer completionDelegate() override;

private:
    void onCompleted(const ResultStatePtr& state, void*, const ISubNetworkPtr&) { finish(state); }
};

template <class T>
class AuthorizedAction : public BaseAction<T> {
public:
    using Observer = ObserverOf<T>;
    static constexpr int kMaxRetries = 5;

    // Without a network the action ends at once with 1003.
    AuthorizedAction(const Observer& observer, const ActionParams& params, void* userData,
                     const ISubNetworkPtr& subNetwork);

    // Runs once a session is held.
    void run() override;
    // A rejected session (12, 15) clears it and runs again, at most five times.
    void finish(const ResultStatePtr& state) override;
    // False while a session is being obtained.
    virtual bool ensureAuthorized();
    virtual void onAuthorized(const lang::DStringPtr& session, const ResultStatePtr& state, void* userData,
                              const ISubNetworkPtr& network);
    // False: run with the stored session, never log in again.
    virtual bool canLogin() { return true; }

protected:
    int retryCount = 0;

private:
    AbstractSubNetwork* network() const;
};

// The instances action.cpp makes.
extern template class BaseActionTemplate<void>;
extern template class AuthorizedAction<void>;
#define K7Q_SN_ACTION_VALUE_TYPE(T)               \
    extern template class BaseActionTemplate<T>; \
    extern template class BaseAction<T>;
#define K7Q_SN_AUTHORIZED_VALUE_TYPE(T) \
    K7Q_SN_ACTION_VALUE_TYPE(T)         \
    extern template class AuthorizedAction<T>;
#include "sdk/socialnetwork/actions/action_types.def"
#undef K7Q_SN_ACTION_VALUE_TYPE
#undef K7Q_SN_AUTHORIZED_VALUE_TYPE

}  // namespace com::brightkeel::sdk::socialnetwork
