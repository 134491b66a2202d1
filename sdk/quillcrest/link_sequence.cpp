/*
 * Links a list of users to one account by a chain of callbacks instead of a loop. doExecute
 * collects the users, linkNext starts the request for the one at nextIndex, and onLinkResult moves
 * the index and calls linkNext again. Each way out passes through complete, which reports to the
 * action's completion delegate. The list and the index are the only state carried between
 * requests.
 */
#include "sdk/quillcrest/link_sequence.h"

#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/quillcrest/profile_actions.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/char_class.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// The platform's linked users; null without a platform.
qmt::util::DVectorPtr linkedUsersOf(const sn::ISubNetworkPtr& network) {
    auto* single = dynamic_cast<sn::AbstractSubNetwork*>(network.raw());
    if (!single) return nullptr;
    try {
        // Keeps a reference to the platform while the raw pointer from the cast is in use.
        const IQuillcrestPlatformPtr bound = single->getPlatform();
        auto* platform = dynamic_cast<QuillcrestPlatform*>(bound.raw());
        return platform ? platform->getLinkedUsers() : nullptr;
    } catch (const lang::DExceptionBase& e) {
        // A network never bound to a platform links nobody.
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

}  // namespace

QuillcrestLinkSequenceAction::QuillcrestLinkSequenceAction(const DStringPtr& session, const Observer& observer,
                                                           const sn::ActionParams& params, void* userData,
                                                           const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, params, userData, subNetwork), pendingUsers(new qmt::util::DVector()) {
    name = DStringPtr(u"QuillcrestLinkSequenceAction");
    setSession(session);
}

QuillcrestLinkSequenceAction::~QuillcrestLinkSequenceAction() = default;

void QuillcrestLinkSequenceAction::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    // A fresh list for each run, so a second run starts without the users of the first. Being
    // separate from the platform's own list, it keeps nextIndex valid if that one changes while a
    // request is out.
    pendingUsers = new qmt::util::DVector();
    if (const qmt::util::DVectorPtr linked = linkedUsersOf(subNetwork)) {
        for (int i = 0; i < linked->size(); ++i) {
            auto* user = dynamic_cast<sn::IUser*>(linked->elementAt(i));
            // ensureEmail joins both ids, so a user lacking either is passed over. The cast result
            // is tested here too, which is what lets linkNext use a static_cast.
            if (user && user->getId() && user->getSubNetworkTypeId()) pendingUsers->addElement(lang::DObjectPtr(user));
        }
    }
    nextIndex = 0;
    linkNext();
}

void QuillcrestLinkSequenceAction::linkNext() {
    // The end is tested before the session, so an empty list succeeds even when there is no
    // session.
    if (nextIndex >= pendingUsers->size()) return complete(ResultStatePtr(new ResultState(ResultState::kSuccess, nullptr)));
    const DStringPtr session = getSession();
    if (!session || session->length() == 0) return complete(ResultStatePtr(new ResultState(ResultState::kFailed, nullptr)));
    const sn::IUserPtr user(static_cast<sn::IUser*>(pendingUsers->elementAt(nextIndex)));
    // Must come before the link request is made from this user, since that request carries the
    // e-mail.
    ensureEmail(user);
    const lang::DPtr<Quillcrest_LinkSubNetUser_Action> link(new Quillcrest_LinkSubNetUser_Action(
        user, session, sn::ResultObserver::bind<&QuillcrestLinkSequenceAction::onLinkResult>(this),
        sn::ActionParams(), nullptr, getSubNetwork()));
    link->start(nullptr);
}

void QuillcrestLinkSequenceAction::onLinkResult(const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
    if (!state || !state->isSuccess()) return complete(state);
    // Moves on only after a success. If the third of five users fails, the first two stay linked
    // and the last two are not tried.
    ++nextIndex;
    linkNext();
}

void QuillcrestLinkSequenceAction::complete(const ResultStatePtr& state) {
    completionDelegate().invoke(state, getUserData(), getSubNetwork());
}

void QuillcrestLinkSequenceAction::ensureEmail(const sn::IUserPtr& user) {
    if (!user) return;
    try {
        const DStringPtr email = user->getEmail();
        if (email && email->length() > 0) return;
        // The underscore is dropped again by the filter below, as is any other sign. Kind id "net"
        // and id "4-2" give "net_4-2", then "net42" ahead of the suffix.
        const DStringPtr raw = user->getSubNetworkTypeId() + u"_" + user->getId();
        std::u16string local;
        for (int i = 0; i < raw->length(); ++i) {
            const char16_t c = raw->charAt(i);
            if (sn::isAsciiDigit(c) || sn::isAsciiUpper(c) || sn::isAsciiLower(c)) local.push_back(c);
        }
        // The address is set on the same user object that the platform's list holds, not only for
        // this request. The text has only ASCII letters and digits, so c_str cannot end early at a
        // zero character.
        user->setEmail(DStringPtr(local.c_str()) + placeholderEmailSuffix);
    } catch (const lang::DExceptionBase& e) {
        // The user keeps its address.
        if (!e.isFramework()) throw;
    }
}

}  // namespace com::brightkeel::sdk::quillcrest
