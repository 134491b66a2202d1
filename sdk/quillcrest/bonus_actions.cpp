/*
 * Composes the parameter strings of the bonus and promo requests and turns the replies into tables
 * or a text. One action object serves one request: actionParams draws the nonce and, where the
 * reply is enciphered, stores the key text, and parseReply deciphers with it. So actionParams has
 * to run first on the same object, and a second call would replace the key of a reply still to
 * come. Both kinds of bonus reply end in parseBonusRecord, one as a counted list of records and
 * the other as a single record.
 */
#include "sdk/quillcrest/bonus_actions.h"

#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/checksum.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/reply_reader.h"
#include "sdk/quillcrest/sign_tags.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;
using sn::ResultStatePtr;

namespace {

DHashtablePtr newRecord() { return DHashtablePtr(new DHashtable(11, 75)); }

}  // namespace

// Splits at ";" and then at "=", so "a=1; b = 2;c" stores a as 1 and b as 2 and drops c. Only the
// first two parts of an item count: "a=1=2" stores 1. Entries already in the record stay unless a
// name comes again.
void parseBonusRecord(const DStringPtr& text, const DHashtablePtr& record) {
    if (!text || text->length() == 0) return;
    const lang::DStringArrayPtr items = Utils::split(text, u';');
    for (int i = 0; i < items->length(); ++i) {
        const lang::DStringArrayPtr parts = Utils::split(DStringPtr(items->elementAt(i)), u'=');
        if (parts->length() < 2) continue;
        record->put(lang::DObjectPtr(DStringPtr(parts->elementAt(0))->trim()),
                    lang::DObjectPtr(DStringPtr(parts->elementAt(1))->trim()));
    }
}

Quillcrest_GetBonuses_Action::Quillcrest_GetBonuses_Action(int32_t event, const Observer& observer,
                                                           const sn::ActionParams& params, void* userData,
                                                           const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), eventId(event) {}

Quillcrest_GetBonuses_Action::~Quillcrest_GetBonuses_Action() = default;

DStringPtr Quillcrest_GetBonuses_Action::actionParams() {
    const DStringPtr ts = paramValue(requestNonce());
    const DStringPtr device = paramValue(Utils::getDeviceId());
    const DStringPtr game = paramValue(lang::DInteger::toString(BKLib::getGameId()));
    const DStringPtr event = paramValue(lang::DInteger::toString(eventId));
    // The key text leaves out the game and the event, which only the signature below covers. It
    // has to be kept here because the nonce in it is a local value of this call.
    replyKeyText = ts + device + SignTags::bonus();
    return DStringPtr(u"subaction=get&timestamp=") + ts + u"&event_id=" + event + u"&" +
           sign(ts + device + game + event + SignTags::bonus());
}

DHashtableArrayPtr Quillcrest_GetBonuses_Action::parseReply(const ResultStatePtr& state,
                                                            const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    DHashtableArrayPtr records;
    readGuarded(state, [&] {
        // Every record takes at least its four bytes of length.
        const int32_t n = ReplyReader::readCount(reply, 4);
        // The records gather here first, and the result array is made only after the last one is
        // read. A reply that breaks off halfway therefore leaves the result null, not partly
        // filled.
        std::vector<DHashtablePtr> read;
        for (int32_t i = 0; i < n; ++i) {
            const DHashtablePtr record = newRecord();
            // Each call takes the next record from the stream, and one key text serves the whole
            // list.
            parseBonusRecord(ReplyReader::readEnciphered(reply, replyKeyText), record);
            read.push_back(record);
        }
        records = new lang::DArrayOf<DHashtable>(n);
        for (int32_t i = 0; i < n; ++i) records->setElementAt(i, read[size_t(i)].raw());
    });
    return records;
}

Quillcrest_GetPromocodeBonuses_Action::Quillcrest_GetPromocodeBonuses_Action(const DStringPtr& c, bool check,
                                                                             const Observer& observer,
                                                                             const sn::ActionParams& params,
                                                                             void* userData,
                                                                             const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestPromoAction(observer, params, userData, subNetwork), code(c), checkOnly(check) {}

Quillcrest_GetPromocodeBonuses_Action::~Quillcrest_GetPromocodeBonuses_Action() = default;

DStringPtr Quillcrest_GetPromocodeBonuses_Action::actionParams() {
    const DStringPtr ts = paramValue(requestNonce());
    const DStringPtr device = paramValue(Utils::getDeviceId());
    const DStringPtr c = paramValue(code);
    const DStringPtr keyText =
        ts + device + lang::DInteger::toString(BKLib::getProdId()) + lang::DInteger::toString(BKLib::getPortId());
    // The order of the layers matters: Base64 turns the XOR-ed bytes into text, and the URL
    // encoding then covers its "+", "/" and "=", which have a meaning of their own in a query.
    const DStringPtr data =
        Utils::urlEncode(qmt::util::DBase64::encode(Utils::xorBytesWithKey(c, md5Hex(keyText)), -1));
    // The reply is keyed by the upload's key text followed by the code: with "7d34" and the code
    // "AB" it is "7d34AB".
    replyKeyText = keyText + c;
    return DStringPtr(u"subaction=") + (checkOnly ? u"pair_check" : u"activate") + u"&timestamp=" + ts + u"&data=" +
           data;
}

DHashtablePtr Quillcrest_GetPromocodeBonuses_Action::parseReply(const ResultStatePtr& state,
                                                                const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // Made before the guarded read and filled only once the whole text is deciphered, so a broken
    // reply leaves it empty and never half filled.
    const DHashtablePtr record = newRecord();
    readGuarded(state, [&] { parseBonusRecord(ReplyReader::readEnciphered(reply, replyKeyText), record); });
    return record;
}

DStringPtr Quillcrest_GetOwnPromocode_Action::actionParams() {
    const DStringPtr ts = paramValue(requestNonce());
    const DStringPtr device = paramValue(Utils::getDeviceId());
    // 32-bit products, wrapping as the service computes them.
    const auto times = [](int32_t id, int which) {
        // The unsigned product is well defined on overflow, where a signed one would not be. The
        // cast back can turn it negative: 50000 times 50000 is 2500000000, which is written as
        // -1794967296, and the signed text contains that minus sign.
        return lang::DInteger::toString(
            static_cast<int32_t>(static_cast<uint32_t>(id) * static_cast<uint32_t>(SignTags::ownCodeFactor(which))));
    };
    const DStringPtr text =
        ts + device + times(BKLib::getGameId(), 0) + times(BKLib::getProdId(), 1) + times(BKLib::getPortId(), 2);
    return DStringPtr(u"subaction=pair_generate&timestamp=") + ts + u"&" + sign(text);
}

DStringPtr Quillcrest_GetOwnPromocode_Action::parseReply(const ResultStatePtr& state,
                                                         const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // Stays null when the read breaks off.
    DStringPtr own;
    readGuarded(state, [&] { own = ReplyReader::readText(reply); });
    return own;
}

}  // namespace com::brightkeel::sdk::quillcrest
