/*
 * Builds the requests and reads the replies for user profiles and for the ties between network
 * identities and player-service ids. In each action, actionParams turns the constructor's
 * arguments into form text, and parseReply turns the result state and the reply stream into the
 * outcome. The profile subactions sign raw values joined in a fixed order, so changing a signed
 * field means changing both the parameter and the text given to sign. List replies are read line
 * by line through forEachLine, inside readGuarded, and what follows the lines is read from the
 * same stream afterwards.
 */
#include "sdk/quillcrest/profile_actions.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/checksum.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/account_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/quillcrest/reply_reader.h"
#include "sdk/quillcrest/sign_tags.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// The smallest line of a reply list: its two length bytes.
constexpr int32_t kLeastLineBytes = 2;

// The lines of a reply list, one at a time.
template <class F>
void forEachLine(const qmt::io::DDataInputStreamPtr& reply, F&& take) {
    // The count stands ahead of the lines, and a count of zero or less calls take not once. Each
    // readText moves the stream on, so after the loop it stands just behind the last line, where a
    // caller can go on reading.
    const int32_t n = ReplyReader::readCount(reply, kLeastLineBytes);
    for (int32_t i = 0; i < n; ++i) take(ReplyReader::readText(reply));
}

}  // namespace

Quillcrest_GetProfileInfo_Action::Quillcrest_GetProfileInfo_Action(int32_t id, const Observer& observer,
                                                                   const sn::ActionParams& params, void* userData,
                                                                   const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), quillcrestUserId(id) {
    name = DStringPtr(u"Quillcrest_GetProfileInfo_Action");
}

lang::DStringArrayPtr Quillcrest_GetProfileInfo_Action::profileKeys() {
    static constexpr const char16_t* kKeys[] = {u"name", u"avatar", u"friends", u"sex", u"birth_date"};
    // The array size and the loop bound both repeat the number of keys: a key added to kKeys is
    // sent only when both grow with it.
    const lang::DStringArrayPtr keys(new lang::DStringArray(5));
    for (int i = 0; i < 5; ++i) keys->setElementAt(i, DStringPtr(kKeys[i]).raw());
    return keys;
}

DStringPtr Quillcrest_GetProfileInfo_Action::actionParams() {
    // An id below 1 becomes empty text, both in user_id and in the signature. With id 42 the text
    // starts "subaction=get_info&user_id=42&key=name&key=avatar" and ends with "&" and the
    // signature.
    const DStringPtr id = quillcrestUserId >= 1 ? lang::DInteger::toString(quillcrestUserId) : DStringPtr(u"");
    const DStringPtr session = paramValue(getSession());
    DStringPtr text = DStringPtr(u"subaction=get_info&user_id=") + Utils::urlEncode(id);
    const lang::DStringArrayPtr keys = profileKeys();
    // profileKeys is virtual, so the loop copes with an override that returns no array or leaves
    // elements null or empty; those send no key.
    for (int i = 0; keys && i < keys->length(); ++i) {
        const DStringPtr key(keys->elementAt(i));
        if (key && key->length() > 0) text = text + u"&key=" + Utils::urlEncode(paramValue(key));
    }
    return text + u"&" + sign(session + id + SignTags::service());
}

IUserPtr Quillcrest_GetProfileInfo_Action::parseReply(const ResultStatePtr& state,
                                                      const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // The request for such an id is still built by actionParams; it is turned down here, after a
    // successful answer, by replacing the state and leaving the reply unread.
    if (quillcrestUserId < 1) {
        state->set(ResultState::kNotImplemented, nullptr);
        return nullptr;
    }
    IUserPtr profile;
    readGuarded(state, [&] {
        const qmt::util::DHashtablePtr fields(new qmt::util::DHashtable(11, 75));
        forEachLine(reply, [&](const DStringPtr& line) {
            // Only the first "=" separates, so a value may hold more of them: "name=a=b" gives the
            // key "name" and the value "a=b". A line without "=" is dropped.
            const int at = line->indexOf(u'=');
            if (at < 0) return;
            fields->put(lang::DObjectPtr(line->substring(0, at)), lang::DObjectPtr(line->substring(at + 1)));
        });
        // The session properties follow the lines in the stream, so this read has to stay behind
        // forEachLine.
        if (sn::AbstractSubNetwork* own = network()) own->readSessionProperties(reply);
        profile = new sn::User(Quillcrest::TYPE(), fields);
        // The asked id is put on the user in both forms, as a number and as text; it is taken from
        // the request and not from the reply. If reading stops before the user is made, the result
        // stays null.
        profile->setQcUserId(quillcrestUserId);
        profile->setId(lang::DInteger::toString(quillcrestUserId));
    });
    return profile;
}

Quillcrest_UpdateProfileInfo_Action::Quillcrest_UpdateProfileInfo_Action(const IUserPtr& u, const Observer& observer,
                                                                         const sn::ActionParams& params,
                                                                         void* userData,
                                                                         const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), user(u) {
    name = DStringPtr(u"Quillcrest_UpdateProfileInfo_Action");
}

Quillcrest_UpdateProfileInfo_Action::~Quillcrest_UpdateProfileInfo_Action() = default;

DStringPtr Quillcrest_UpdateProfileInfo_Action::actionParams() {
    DStringPtr text(u"subaction=update");
    // Without a user the text ends here, with no session, identity or signature.
    if (!user) return text;
    const DStringPtr session = paramValue(getSession());
    const DStringPtr kind = paramValue(networkKindId(getSubNetwork()));
    const DStringPtr id = paramValue(user->getId());
    const int32_t gender = user->getGender();
    // 1 and 2 are the genders that are sent; for another value sex stays null, and the loop below
    // leaves the pair out instead of sending an empty one.
    const DStringPtr sex = gender == 1 ? DStringPtr(u"male") : gender == 2 ? DStringPtr(u"female") : DStringPtr();
    struct Pair {
        const char16_t* key;
        DStringPtr value;
    };
    const Pair pairs[] = {{u"name=", user->getName()},
                          {u"avatar=", user->getAvatar()},
                          {u"sex=", sex},
                          {u"birth_date=", user->getBirthday()}};
    // The session goes as it is: the server reads it unencoded.
    text = text + u"&session=" + session + u"&sn_id=" + Utils::urlEncode(kind) + u"&sn_user_id=" + Utils::urlEncode(id);
    for (const Pair& p : pairs) {
        // Null means not set and keeps the field out of the request. An empty text is not null, so
        // it is sent as a key with nothing after its "=".
        if (!p.value) continue;
        // Base64 is applied to the value alone and URL encoding to the whole pair, because Base64
        // text can itself hold "+", "/" and "=". The name "Ann" becomes "QW5u" and is sent as
        // "&key_value=name%3DQW5u".
        const DStringPtr base64 = qmt::util::DBase64::encode(paramValue(p.value)->getBytesUTF8(false), -1);
        text = text + u"&key_value=" + Utils::urlEncode(paramValue(p.key + base64));
    }
    // The signed text takes session, kind and id before URL encoding, in the same order as the
    // parameters.
    return text + u"&" + sign(session + kind + id + SignTags::service());
}

Quillcrest_LinkSubNetUser_Action::Quillcrest_LinkSubNetUser_Action(const IUserPtr& u, const DStringPtr& session,
                                                                   const Observer& observer,
                                                                   const sn::ActionParams& params, void* userData,
                                                                   const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), user(u), quillcrestSession(session) {
    name = DStringPtr(u"Quillcrest_LinkSubNetUser_Action");
}

Quillcrest_LinkSubNetUser_Action::~Quillcrest_LinkSubNetUser_Action() = default;

DStringPtr Quillcrest_LinkSubNetUser_Action::actionParams() {
    DStringPtr text(u"subaction=link_sn");
    if (!user) return text;
    // This changes the user object given to the constructor. It comes before the kind is read
    // below, and parseReply later hands the same user, kind included, to linkUser.
    if (!user->getSubNetworkTypeId()) user->setSubNetworkTypeId(networkKindId(getSubNetwork()));
    const DStringPtr session = paramValue(quillcrestSession);
    const DStringPtr kind = paramValue(user->getSubNetworkTypeId());
    const DStringPtr id = paramValue(user->getId());
    const DStringPtr email = paramValue(user->getEmail());
    // The email is signed along with the identity, so it has to be the same text in the parameter
    // and in the signature, also when the user has none.
    return text + u"&session=" + session + u"&sn_id=" + Utils::urlEncode(kind) + u"&sn_user_id=" + Utils::urlEncode(id) + u"&email=" +
           Utils::urlEncode(email) + u"&" + sign(session + kind + id + email + SignTags::service());
}

void Quillcrest_LinkSubNetUser_Action::parseReply(const ResultStatePtr& state,
                                                  const qmt::io::DDataInputStreamPtr& reply) {
    // The code is rewritten before the success test, so an existing link takes the same path as a
    // new one and the observer sees a success.
    if (state->getCode() == kAlreadyLinked) state->set(ResultState::kSuccess, nullptr);
    if (!state->isSuccess()) return;
    if (QuillcrestPlatform* p = platform()) p->linkUser(user);
    if (sn::AbstractSubNetwork* own = network()) {
        // The reply's properties are read first, because syncUserQcId works from what they bring.
        own->readSessionProperties(reply);
        own->syncUserQcId();
    }
}

Quillcrest_GetQuillcrestIdBySubNetId_Action::Quillcrest_GetQuillcrestIdBySubNetId_Action(
    const qmt::util::DVectorPtr& list, const Observer& observer, const sn::ActionParams& params, void* userData,
    const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), ids(list) {}

Quillcrest_GetQuillcrestIdBySubNetId_Action::~Quillcrest_GetQuillcrestIdBySubNetId_Action() = default;

DStringPtr Quillcrest_GetQuillcrestIdBySubNetId_Action::actionParams() {
    DStringPtr text(u"");
    for (int i = 0; ids && i < ids->size(); ++i) {
        const auto* item = dynamic_cast<const IdInfo*>(ids->elementAt(i));
        // Items that are not IdInfo, or lack the user id or the type, are left out of the request
        // without an error.
        if (!item || !item->subNetUserId || !item->subNetTypeId) continue;
        // Type and user id are trimmed, joined by a comma and encoded as one value: "ab" and "123"
        // give "&sn_user=ab%2C123". Every item brings its own leading "&", and a null or empty
        // list gives empty text.
        text = text + u"&sn_user=" + Utils::urlEncode(item->subNetTypeId->trim() + u"," + item->subNetUserId->trim());
    }
    return text;
}

qmt::util::DVectorPtr Quillcrest_GetQuillcrestIdBySubNetId_Action::parseReply(
    const ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // Made before reading starts, so a reply that breaks off still yields the entries read up to
    // then; null is returned just for a failed state.
    const qmt::util::DVectorPtr found(new qmt::util::DVector());
    readGuarded(state, [&] {
        forEachLine(reply, [&](const DStringPtr& line) {
            const lang::DStringArrayPtr parts = Utils::split(line, u',');
            if (parts->length() < 3) return;
            const auto part = [&](int i) { return DStringPtr(parts->elementAt(i))->trim(); };
            // IdInfo takes its arguments in the reverse order of the line: "ab, 123, 77" has the
            // type first and becomes IdInfo(77, "123", "ab"). Parts after the third are ignored.
            found->addElement(lang::DObjectPtr(new IdInfo(Utils::parseInt(part(2), 0), part(1), part(0))));
        });
    });
    return found;
}

}  // namespace com::brightkeel::sdk::quillcrest
