/*
 * Carries an action from its start to the call of its observer. The queue calls run, which checks
 * the feature and hands doExecute a delegate bound to the action; that delegate leads to finish,
 * which stores the result state and goes on to deliver, at once or after the error box closes.
 * AuthorizedAction wraps both ends: run first gets a session, and finish may clear a rejected one
 * and run again. A stored result state marks an action as ended, so start refuses it. The template
 * bodies are here, so a result type works elsewhere only if the instantiations at the end cover
 * it.
 */
#include "sdk/socialnetwork/actions/action.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

namespace {

// A hold on an action for the length of a step. An action finished inside its own
// constructor (an authorized action without a network) has no holder yet: a hold would
// delete it on release.
lang::DObjectPtr holdWhileHeld(lang::DObject* action) {
    return action->referenceCount() > 0 ? lang::DObjectPtr(action) : lang::DObjectPtr();
}

ResultStatePtr newState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

}  // namespace

Action::Action(const ActionParams& p, void* u, const ISubNetworkPtr& n) : subNetwork(n), params(p), userData(u) {}

DStringPtr Action::getName() {
    // Worked out on the first call and kept. typeid of *this gives the dynamic class, so a
    // subclass gets its own name without overriding this; if demangling fails, the mangled name
    // serves.
    if (!name) {
        const char* mangled = typeid(*this).name();
        int status = 0;
        char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        name = DStringPtr(new lang::DString(status == 0 && readable ? readable : mangled));
        // __cxa_demangle allocates its result with malloc; after a failure this frees null, which
        // does nothing.
        std::free(readable);
    }
    return name;
}

template <class T>
void BaseActionTemplate<T>::start(const DStringPtr& tag) {
    if (tag) this->setSyncTag(tag);
    // Already ended (refused at construction): it never runs.
    if (this->getResultState()) return;
    ActionQueue::enqueue(this);
}

template <class T>
bool BaseActionTemplate<T>::hasRequiredFeature() {
    const int32_t feature = getRequiredFeature();
    return feature == 0 || this->getSubNetwork()->isFeatureSupported(feature);
}

template <class T>
void BaseActionTemplate<T>::run() {
    if (hasRequiredFeature())
        doExecute(this->getSubNetwork(), completionDelegate());
    else
        finish(newState(ResultState::kNotPermitted));
}

template <class T>
void BaseActionTemplate<T>::finish(const ResultStatePtr& state) {
    // Once the queue is stopped, the end of an action is dropped: no state is stored and no
    // observer is called.
    if (!ActionQueue::isStarted()) return;
    const lang::DObjectPtr hold = holdWhileHeld(this);
    const ResultStatePtr s = state ? state : newState(ResultState::kFailed);
    // Stored before the box is shown, because deliver takes no argument and reads the state back,
    // possibly much later from onErrorBoxClosed.
    this->setResultState(s);
    if (!showErrorDialog(s)) deliver();
}

template <class T>
bool BaseActionTemplate<T>::showErrorDialog(const ResultStatePtr& state) {
    if (BKLib::isGuiMissing() || !this->getParams().isShowErrorDialog() || state->isSuccess() ||
        state->isCancelled())
        return false;
    const DStringPtr text = state->getMessage();
    if (!text) return false;
    const ISubNetworkPtr network = this->getSubNetwork();
    const DStringPtr title = network ? network->getType()->getName() : DStringPtr();
    // A GUI that shows no box would never call back: then delivery goes on at once.
    return static_cast<bool>(BKLib::getGUI()->showMessage(
        title, text, false, gui::MessageBoxDelegate::bind<&BaseActionTemplate::onErrorBoxClosed>(this), 0));
}

template <class T>
void BaseActionTemplate<T>::deliver() {
    // Tested again, since the queue may have stopped while the error box was open.
    if (!ActionQueue::isStarted()) return;
    // actionFinished drops the queue's reference, which may be the last one; the hold keeps the
    // action alive for the two calls after it.
    const lang::DObjectPtr hold = holdWhileHeld(this);
    ActionQueue::actionFinished(this);
    beforeDeliver(this->getResultState());
    notifyObserver(this->getObserver(), this->getResultState());
}

template <class T>
template <class... A>
void BaseActionTemplate<T>::callObserver(const Observer& observer, A&&... a) {
    if (!observer.isSet()) return;
    try {
        observer.invoke(static_cast<A&&>(a)...);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

template <class T>
void BaseAction<T>::notifyObserver(const Observer& observer, const ResultStatePtr& state) {
    this->callObserver(observer, result, state, this->getUserData(), this->getSubNetwork());
}

template <class T>
typename BaseAction<T>::Observer BaseAction<T>::completionDelegate() {
    return Observer::template bind<&BaseAction<T>::completeWithValue>(this);
}

template <class T>
void BaseAction<T>::completeWithValue(ObserverArg<T> value, const ResultStatePtr& state, void*,
                                      const ISubNetworkPtr&) {
    // Kept before finish, which may deliver within the same call and then passes result to the
    // observer.
    result = value;
    this->finish(state);
}

void BaseAction<void>::notifyObserver(const Observer& observer, const ResultStatePtr& state) {
    callObserver(observer, state, getUserData(), getSubNetwork());
}

BaseAction<void>::Observer BaseAction<void>::completionDelegate() {
    return Observer::bind<&BaseAction<void>::onCompleted>(this);
}

template <class T>
AuthorizedAction<T>::AuthorizedAction(const Observer& observer, const ActionParams& params, void* userData,
                                      const ISubNetworkPtr& subNetwork)
    : BaseAction<T>(observer, params, userData, subNetwork) {
    // Virtual calls made from here stop at this class, so a subclass's overrides of beforeDeliver
    // or getParams take no part in this delivery.
    if (!subNetwork) finish(newState(ResultState::kMissingInput));
}

template <class T>
AbstractSubNetwork* AuthorizedAction<T>::network() const {
    // A cast from null gives null, so a missing network raises the same exception as one of
    // another class.
    auto* n = dynamic_cast<AbstractSubNetwork*>(this->getSubNetwork().get());
    if (!n) lang::throwNullPointerException("AbstractSubNetwork");
    return n;
}

template <class T>
void AuthorizedAction<T>::run() {
    if (ensureAuthorized()) BaseActionTemplate<T>::run();
}

template <class T>
bool AuthorizedAction<T>::ensureAuthorized() {
    if (this->getSession()) return true;
    if (!canLogin()) {
        // The stored session is taken as it is, even when null, and the action runs with it.
        this->setSession(network()->getStoredSession());
        return true;
    }
    network()->obtainSession(ValueObserver<DStringPtr>::template bind<&AuthorizedAction<T>::onAuthorized>(this),
                             ActionParams(false, false), nullptr);
    // The run ends here for now; onAuthorized continues it through BaseActionTemplate's run, which
    // does not ask for a session again.
    return false;
}

template <class T>
void AuthorizedAction<T>::onAuthorized(const DStringPtr& session, const ResultStatePtr& state, void*,
                                       const ISubNetworkPtr&) {
    if (!state || !state->isSuccess()) return finish(state);
    if (!session || session->length() == 0) {
        // A success without a session text is turned into a failure in the same state object, so
        // the observer is not told of a success for work that never ran.
        state->set(ResultState::kFailed, nullptr);
        return finish(state);
    }
    this->setSession(session);
    BaseActionTemplate<T>::run();
}

template <class T>
void AuthorizedAction<T>::finish(const ResultStatePtr& state) {
    // The count rises on each finish that has a state. If every answer is 12, finishes one to five
    // each run the action again, and the sixth finds the count at 5 and delivers: six attempts in
    // all.
    if (state && retryCount < kMaxRetries) {
        ++retryCount;
        const int32_t code = state->getCode();
        if ((code == ResultState::kSessionRejected || code == ResultState::kSessionExpired) && canLogin()) {
            // The new run may finish and deliver before it returns, which can release the queue's
            // reference.
            const lang::DObjectPtr hold = holdWhileHeld(this);
            AbstractSubNetwork* n = network();
            if (const quillcrest::IQuillcrestPlatformPtr platform = n->getPlatform()) platform->clearSession();
            n->clearSessionProperties();
            // While a session is set, ensureAuthorized returns at once, so without this the new
            // run would repeat the rejected one.
            this->setSession(nullptr);
            // The queue has not been told of an end, so the action stays among the running ones
            // and still holds back others with its tag.
            run();
            return;
        }
    }
    BaseActionTemplate<T>::finish(state);
}

template class BaseActionTemplate<void>;
template class AuthorizedAction<void>;
#define K7Q_SN_ACTION_VALUE_TYPE(T)        \
    template class BaseActionTemplate<T>; \
    template class BaseAction<T>;
// Includes the plain list, so a type belongs under one macro only: under both it would be
// explicitly instantiated twice, which the language forbids.
#define K7Q_SN_AUTHORIZED_VALUE_TYPE(T) \
    K7Q_SN_ACTION_VALUE_TYPE(T)         \
    template class AuthorizedAction<T>;
#include "sdk/socialnetwork/actions/action_types.def"
#undef K7Q_SN_ACTION_VALUE_TYPE
#undef K7Q_SN_AUTHORIZED_VALUE_TYPE

}  // namespace com::brightkeel::sdk::socialnetwork
