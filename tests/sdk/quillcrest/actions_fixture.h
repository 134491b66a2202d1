// Scripted actions over the test network, and an observer object that logs what it hears.
#pragma once

#include <deque>
#include <map>

#include "tests/sdk/quillcrest/quillcrest_fixture.h"

namespace sntest {

using sn::ResultState;
using sn::ResultStatePtr;

inline ResultStatePtr state(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

// Logs "observer <user data> <code>"; the user data is the action's name.
class Watcher final : public lang::DObject {
public:
    void onResult(const ResultStatePtr& s, void* userData, const sn::ISubNetworkPtr& network) {
        // The event is logged before the two switches act, so a delivery is recorded even if it
        // throws or stops the queue. The user data must point to a text that ends with a null
        // character.
        note(std::string("observer ") + static_cast<const char*>(userData) + " " + std::to_string(s->getCode()) +
             (network ? "" : " no-net"));
        if (raise) lang::throwException(lang::DIllegalStateException);
        if (stopQueue) sn::ActionQueue::shutdown();
    }
    void onInt(int32_t value, const ResultStatePtr& s, void* userData, const sn::ISubNetworkPtr&) {
        note(std::string("observer ") + static_cast<const char*>(userData) + " " + std::to_string(s->getCode()) +
             " value " + std::to_string(value));
    }
    // The observer does not keep the watcher alive, so a test can let the target die by dropping
    // its pointer.
    sn::ResultObserver observer() { return sn::ResultObserver::bind<&Watcher::onResult>(this); }
    bool raise = false;
    bool stopQueue = false;
};

// The work answers with `code` (and `value`) at once unless `hold` keeps the completion for
// answer().
template <class Base>
class Scripted : public Base {
public:
    // The label is kept as a pointer, not copied, so the text must outlive the action. The
    // remaining arguments are forwarded to the base with their value category, as std::forward
    // would do.
    template <class... A>
    Scripted(const char* tag, A&&... a) : Base(static_cast<A&&>(a)...), label(tag) {}
    void doExecute(const sn::ISubNetworkPtr&, const typename Base::Observer& completion) override {
        note(std::string("exec ") + label + (this->getSession() ? " " + utf8(this->getSession()) : ""));
        // Must come before answer, which uses kept. A repeated run overwrites it, so answer speaks
        // to the latest run.
        kept = completion;
        if (!hold) answer(code);
    }
    int32_t getRequiredFeature() override { return feature; }
    void beforeDeliver(const ResultStatePtr& s) override {
        // The running list is null after shutdown; the log then says "stopped" instead of a count.
        note(std::string("before ") + label + " " + std::to_string(s->getCode()) +
             " running=" + (sn::ActionQueue::runningActions ? std::to_string(sn::ActionQueue::runningActions->size())
                                                             : std::string("stopped")));
    }
    void answer(int32_t c) {
        // The two kinds of observer take different arguments, so the choice must be made at
        // compile time: the branch that does not fit would not compile.
        if constexpr (std::is_same_v<typename Base::Observer, sn::ResultObserver>)
            kept.invoke(state(c), nullptr, nullptr);
        else
            kept.invoke(value, state(c), nullptr, nullptr);
    }

    const char* label;
    int32_t code = 0;
    int32_t value = 0;
    int32_t feature = 0;
    bool hold = false;
    // Read by LoginScripted alone; the other scripted actions ignore it.
    bool login = true;
    typename Base::Observer kept;
};

using VoidAction = Scripted<sn::BaseAction<void>>;
using IntAction = Scripted<sn::BaseAction<int32_t>>;

class LoginScripted final : public Scripted<sn::AuthorizedAction<void>> {
public:
    using Scripted::Scripted;
    bool canLogin() override { return login; }
};

class ActionsTest : public SnTest {
protected:
    // A void action named after its user data, against the network unless told otherwise.
    lang::DPtr<VoidAction> make(const char* name, sn::ActionParams params = sn::ActionParams(false, false),
                                bool withNetwork = true) {
        // The user data is an untyped, non-const pointer, hence the cast; the watcher just reads
        // the text.
        return lang::DPtr<VoidAction>(new VoidAction(name, watcher->observer(), params, const_cast<char*>(name),
                                                     withNetwork ? sn::ISubNetworkPtr(network) : nullptr));
    }
    std::string events() const {
        std::string out;
        for (const std::string& e : g_events) out += (out.empty() ? "" : " | ") + e;
        return out;
    }
    // The tests' strong reference to the watcher. Setting it to null kills the target of the
    // observers already handed out.
    lang::DPtr<Watcher> watcher{new Watcher};
    TestNetworkPtr network{new TestNetwork};
};

}  // namespace sntest
