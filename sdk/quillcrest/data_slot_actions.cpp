/*
 * Writes named byte arrays into a numbered slot and reads them back, one signed request for each.
 * In both actions actionParams builds the text of the request and parseReply handles the answer.
 * For the read the two depend on each other: the reply carries no count, so parseReply reads as
 * many entries as actionParams last asked for. The signature is made over joined values in a fixed
 * order, and the names and values stay outside it.
 */
#include "sdk/quillcrest/data_slot_actions.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/checksum.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/reply_reader.h"
#include "sdk/quillcrest/sign_tags.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::ResultStatePtr;

Quillcrest_SubmitAdData_Action::Quillcrest_SubmitAdData_Action(const Observer& observer,
                                                               const sn::ActionParams& params, void* userData,
                                                               const sn::ISubNetworkPtr& subNetwork,
                                                               const qmt::util::DHashtablePtr& data, int32_t s)
    : QuillcrestAction(observer, params, userData, subNetwork), slotData(data), slot(s) {}

Quillcrest_SubmitAdData_Action::~Quillcrest_SubmitAdData_Action() = default;

DStringPtr Quillcrest_SubmitAdData_Action::actionParams() {
    const DStringPtr session = paramValue(getSession());
    const DStringPtr sl = lang::DInteger::toString(slot);
    // The session enters the signed text here but is not written out as a parameter. The parts are
    // joined without separators, so changing their order changes the signature.
    DStringPtr text =
        DStringPtr(u"&slot=") + sl + u"&" + sign(session + lang::DInteger::toString(BKLib::getGameId()) + sl + SignTags::service());
    for (int i = 0; slotData && i < slotData->size(); ++i) {
        const auto* name = dynamic_cast<const lang::DString*>(slotData->keyAt(i));
        auto* value = dynamic_cast<lang::DbyteArray*>(slotData->valueAt(i));
        // Skips the entry when the key is no string or the value no byte array; the cast also
        // fails on null.
        if (!name || !value) continue;
        const DStringPtr encoded = qmt::util::DBase64::encode(lang::DbyteArrayPtr(value), -1);
        // Name and Base64 text are escaped as one value, so their own equals signs cannot be taken
        // for parameter syntax. The name "a" with the single byte 1 passes "a=AQ==" to urlEncode.
        text = text + u"&key_value=" + Utils::urlEncode(name->toString() + u"=" + encoded);
    }
    return text;
}

void Quillcrest_SubmitAdData_Action::parseReply(const ResultStatePtr&, const qmt::io::DDataInputStreamPtr&) {
    slotData = nullptr;
}

Quillcrest_GetAdData_Action::Quillcrest_GetAdData_Action(const Observer& observer, const sn::ActionParams& params,
                                                         void* userData, const sn::ISubNetworkPtr& subNetwork,
                                                         const lang::DStringArrayPtr& k, int32_t s, int32_t user)
    : QuillcrestAction(observer, params, userData, subNetwork), keys(k), slot(s), userId(user) {}

Quillcrest_GetAdData_Action::~Quillcrest_GetAdData_Action() = default;

DStringPtr Quillcrest_GetAdData_Action::actionParams() {
    const DStringPtr session = paramValue(getSession());
    // Empty for the player's own slot, so the signed text leaves the user out just as the request
    // leaves out user_id. User 42 and slot 3 sign the session, "42", the game id, "3" and the tag.
    const DStringPtr user = userId > 0 ? lang::DInteger::toString(userId) : DStringPtr(u"");
    const DStringPtr sl = lang::DInteger::toString(slot);
    DStringPtr text(u"");
    if (userId > 0) text = text + u"&user_id=" + user;
    // With a login first the common parameters carry the session.
    if (!loginFirst) text = text + u"&session=" + session;
    text = text + u"&slot=" + sl + u"&" + sign(session + user + lang::DInteger::toString(BKLib::getGameId()) + sl + SignTags::service());
    // Starts again at zero, so building the parameters a second time does not add to the earlier
    // count.
    keyCount = 0;
    for (int i = 0; keys && i < keys->length(); ++i) {
        const DStringPtr key(keys->elementAt(i));
        // A skipped key must not be counted either: three keys with one null among them give
        // keyCount 2, and parseReply reads two entries.
        if (!key) continue;
        text = text + u"&key=" + Utils::urlEncode(paramValue(key));
        ++keyCount;
    }
    return text;
}

qmt::util::DHashtablePtr Quillcrest_GetAdData_Action::parseReply(const ResultStatePtr& state,
                                                                 const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    const qmt::util::DHashtablePtr values(new qmt::util::DHashtable(11, 75));
    readGuarded(state, [&] {
        for (int32_t i = 0; i < keyCount; ++i) {
            // The name is read in a statement of its own because it comes first in the stream, and
            // C++ does not fix the order in which two arguments of one call are evaluated.
            const DStringPtr name = ReplyReader::readText(reply);
            values->put(lang::DObjectPtr(name), lang::DObjectPtr(ReplyReader::readBytes(reply)));
        }
    });
    return values;
}

}  // namespace com::brightkeel::sdk::quillcrest
