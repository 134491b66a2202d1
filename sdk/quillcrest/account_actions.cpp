/*
 * Builds the parameter text of the account requests and turns their replies into values. Where a
 * request is signed, actionParams sends the values URL-encoded but signs them raw, joined without
 * separators and followed by the service tag. On the way back parseReply checks the state before
 * it touches the stream, and the login and session replies set kUnreadableReply and return null
 * when the content is unusable, so state and value fail together. The account id takes a detour:
 * readReplyUserId loads the reply into the network's session properties and reads "user_id" from
 * there, which leaves the other entries in that table for later steps.
 */
#include "sdk/quillcrest/account_actions.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/sign_tags.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::ResultState;
using sn::ResultStatePtr;

// A null network gives -1 and leaves the reply unread. The read has to come before the lookup,
// because the lookup goes to the network's table and not to the stream.
int32_t readReplyUserId(sn::AbstractSubNetwork* network, const qmt::io::DDataInputStreamPtr& reply) {
    if (!network) return -1;
    network->readSessionProperties(reply);
    const sn::PropertiesManagerPtr properties = network->getSessionProperties();
    return properties ? Utils::parseInt(properties->getString(DStringPtr(u"user_id")), -1) : -1;
}

// Null stands both for a missing network and for a network without a type, so callers need not
// test either first.
DStringPtr networkKindId(const sn::ISubNetworkPtr& network) {
    const sn::ISubNetworkTypePtr kind = network ? network->getType() : sn::ISubNetworkTypePtr();
    return kind ? kind->getId() : DStringPtr();
}

QuillcrestLoginAction::QuillcrestLoginAction(const IUserPtr& u, const Observer& observer,
                                             const sn::ActionParams& params, void* userData,
                                             const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), user(u) {}

QuillcrestLoginAction::~QuillcrestLoginAction() = default;

DStringPtr QuillcrestLoginAction::password() {
    return dynamic_cast<sn::User*>(user.raw()) ? paramValue(user->getPassword()) : DStringPtr(u"");
}

// The id must be above 0: a reply with "user_id" 0 is refused just like one without the entry,
// which arrives here as -1.
IUserPtr QuillcrestLoginAction::parseReply(const ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    const int32_t id = readReplyUserId(network(), reply);
    if (id <= 0) {
        state->set(ResultState::kUnreadableReply, nullptr);
        return nullptr;
    }
    // The caller's own user object is changed, not a copy. With a "user_id" of 42 its
    // player-service id becomes 42 and its ordinary id the text "42", replacing the id it had
    // before.
    const IUserPtr account = user ? user
                                  : IUserPtr(new sn::User(Quillcrest::TYPE(), nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr));
    account->setQcUserId(id);
    account->setId(lang::DInteger::toString(id));
    return account;
}

// The password enters only the signed text, between the e-mail and the service tag; changing that
// order changes the signature. Without a user the parameters are empty and unsigned.
DStringPtr Quillcrest_AuthUser_Action::actionParams() {
    if (!user) return DStringPtr(u"");
    const DStringPtr email = paramValue(user->getEmail());
    return DStringPtr(u"&email=") + Utils::urlEncode(email) + u"&" + sign(email + password() + SignTags::service());
}

Quillcrest_AuthUserV2_Action::Quillcrest_AuthUserV2_Action(const IUserPtr& u, const DStringPtr& session,
                                                           const Observer& observer, const sn::ActionParams& params,
                                                           void* userData, const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestLoginAction(u, observer, params, userData, subNetwork), serverSession(session) {}

Quillcrest_AuthUserV2_Action::~Quillcrest_AuthUserV2_Action() = default;

DStringPtr Quillcrest_AuthUserV2_Action::actionParams() {
    if (!user) return DStringPtr(u"");
    const DStringPtr session = paramValue(serverSession);
    // The check code covers the UTF-8 bytes of the session followed directly by the password. The
    // same session value is sent beside it, so both must come from the one variable. This request
    // carries no sign() text.
    const DStringPtr code = CRC32::checkCode((session + password())->getBytesUTF8(false));
    return DStringPtr(u"&login=") + Utils::urlEncode(paramValue(user->getLogin())) + u"&session=" + Utils::urlEncode(session) +
           u"&password=" + Utils::urlEncode(paramValue(code));
}

DStringPtr Quillcrest_RegisterUser_Action::actionParams() {
    if (!user) return DStringPtr(u"");
    const DStringPtr email = paramValue(user->getEmail());
    const DStringPtr name = paramValue(user->getName());
    return DStringPtr(u"&email=") + Utils::urlEncode(email) + u"&name=" + Utils::urlEncode(name) + u"&" +
           sign(email + name + SignTags::service());
}

// The stream holds no result code, so the state comes from the mere presence of a reply. Reading a
// code here would eat the first bytes of the session text.
void Quillcrest_GetSessionV2_Action::readReplyHeader(const qmt::io::DDataInputStreamPtr& reply) {
    handleReply(ResultStatePtr(new ResultState(reply ? ResultState::kSuccess : ResultState::kNoReply, nullptr)),
                reply);
}

DStringPtr Quillcrest_GetSessionV2_Action::parseReply(const ResultStatePtr& state,
                                                      const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    DStringPtr session;
    // The lambda assigns session only as its last step, so an early return or an exception leaves
    // it null.
    readGuarded(state, [&] {
        const int32_t n = reply->available();
        // The size is checked before the array is made: 1023 bytes pass, 1024 are refused.
        if (n > kMaxSessionBytes) return state->set(ResultState::kUnreadableReply, nullptr);
        const lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
        reply->readFully(bytes);
        const DStringPtr text = lang::DString::fromUTF8(bytes);
        if (sn::isBlankText(text)) return state->set(ResultState::kUnreadableReply, nullptr);
        session = text;
    });
    return state->isSuccess() ? session : DStringPtr();
}

Quillcrest_AuthExtNetUser_Action::Quillcrest_AuthExtNetUser_Action(const IUserPtr& u, const Observer& observer,
                                                                   const sn::ActionParams& params, void* userData,
                                                                   const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), user(u) {
    name = DStringPtr(u"Quillcrest_AuthExtNetUser_Action");
}

Quillcrest_AuthExtNetUser_Action::~Quillcrest_AuthExtNetUser_Action() = default;

DStringPtr Quillcrest_AuthExtNetUser_Action::actionParams() {
    if (!user) return DStringPtr(u"");
    // This writes to the caller's user, which keeps the kind id afterwards. It has to happen
    // before the next line, since the same value goes into both "sn_id" and the signature.
    if (!user->getSubNetworkTypeId()) user->setSubNetworkTypeId(networkKindId(getSubNetwork()));
    const DStringPtr kind = paramValue(user->getSubNetworkTypeId());
    const DStringPtr id = paramValue(user->getId());
    const DStringPtr email = paramValue(user->getEmail());
    return DStringPtr(u"&sn_id=") + Utils::urlEncode(kind) + u"&sn_user_id=" + Utils::urlEncode(id) + u"&email=" + Utils::urlEncode(email) + u"&" +
           sign(kind + id + email + SignTags::service());
}

DStringPtr Quillcrest_AuthExtNetUser_Action::parseReply(const ResultStatePtr& state,
                                                        const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // This call fills the session properties from the reply, so it must run before "sess" is
    // looked up below.
    const int32_t id = readReplyUserId(network(), reply);
    const sn::PropertiesManagerPtr properties = network() ? network()->getSessionProperties() : nullptr;
    const DStringPtr session = properties ? properties->getString(DStringPtr(u"sess")) : DStringPtr();
    // Unlike the password logins, an id of 0 is accepted here; only a negative one, such as the -1
    // for a missing entry, is refused. A missing or empty session fails as well.
    if (id >= 0 && session && session->length() > 0) return session;
    state->set(ResultState::kUnreadableReply, nullptr);
    return nullptr;
}

Quillcrest_GetServerTime_Action::Quillcrest_GetServerTime_Action(const Observer& observer,
                                                                 const sn::ActionParams& params, void* userData,
                                                                 const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork) {
    // Also what an action that never gets a reply delivers.
    if (!getResultState()) result = -1;
}

int64_t Quillcrest_GetServerTime_Action::parseReply(const ResultStatePtr& state,
                                                    const qmt::io::DDataInputStreamPtr& reply) {
    int64_t time = -1;
    // With a failed state the && stops before the stream is touched and time keeps its initial -1.
    // A failed read sets it back to -1, so no other value goes out with an error.
    if (state->isSuccess() && !readGuarded(state, [&] { time = reply->readLong(); })) time = -1;
    return time;
}

}  // namespace com::brightkeel::sdk::quillcrest
