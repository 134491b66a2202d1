/*
 * Builds the request parameters of four actions and turns their replies into ranks, table records,
 * player scores or achievement flags. In each action parseReply() returns null at once unless the
 * state is a success, and otherwise reads inside readGuarded(), where a malformed reply can set
 * the state to kUnreadableReply. Score submission and table reading share the record id in the
 * network's stored properties: a submission's reply writes it, and later submissions and table
 * reads send it back.
 */
#include "sdk/quillcrest/score_actions.h"

#include <new>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/checksum.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/reply_reader.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// The network's stored properties; a missing network raises, as a missing store does.
sn::PropertiesManagerPtr storedProperties(sn::AbstractSubNetwork* network) {
    if (!network) lang::throwNullPointerException("score actions");
    return network->getProperties();
}

// Each table has its own stored id. The submission that writes it and the two actions that read it
// all pass paramValue(tableKey) here; a caller passing another form of the key would not find the
// id.
DStringPtr recordIdKey(const DStringPtr& table) { return DStringPtr(kRecordIdKeyPrefix) + table; }

DStringPtr part(const lang::DStringArrayPtr& parts, int i) { return DStringPtr(parts->elementAt(i)); }

}  // namespace

Quillcrest_SubmitScores_Action::Quillcrest_SubmitScores_Action(const DStringPtr& table, const DStringPtr& name,
                                                               int32_t s, const Observer& observer,
                                                               const sn::ActionParams& params, void* userData,
                                                               const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), tableKey(table), playerName(name), score(s) {}

Quillcrest_SubmitScores_Action::~Quillcrest_SubmitScores_Action() = default;

// The check code covers the fields joined without separators and in another order than the record
// has them. Table "t", game 5, name "Ann", score 120 and record id 0 give the text "t5Ann1200".
// The record itself then holds 4 + 4 + 3 + 5 + 4 + 4 = 24 bytes before the code, as writeUTF()
// puts two bytes of length before each text. Changing either order breaks the agreement with the
// service.
lang::DbyteArrayPtr Quillcrest_SubmitScores_Action::scoreRecord(int32_t recordId, const DStringPtr& name) {
    const DStringPtr table = paramValue(tableKey);
    const int32_t game = BKLib::getGameId();
    const DStringPtr checked = table + lang::DInteger::toString(game) + name + lang::DInteger::toString(score) +
                               lang::DInteger::toString(recordId);
    const DStringPtr code = CRC32::checkCode(Utils::stringToBytes(checked, false));
    const qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream());
    const qmt::io::DDataOutputStreamPtr out(new qmt::io::DDataOutputStream(qmt::io::DOutputStreamPtr(bytes)));
    out->writeInt(4);
    out->writeInt(game);
    out->writeUTF(table);
    out->writeUTF(name);
    out->writeInt(score);
    out->writeInt(recordId);
    out->writeUTF(code);
    return bytes->toByteArray();
}

DStringPtr Quillcrest_SubmitScores_Action::actionParams() {
    DStringPtr data(u"");
    try {
        // Comes first for a reason: storedProperties() raises on a missing network, so the
        // unchecked network() use below is reached only when there is one. An id not stored yet is
        // sent as 0.
        const int32_t recordId = storedProperties(network())->getInt(recordIdKey(paramValue(tableKey)), 0);
        DStringPtr name = playerName;
        if (!name || name->length() == 0) {
            const sn::IUserPtr current = network()->getUser();
            name = current ? current->getDisplayName() : DStringPtr();
        }
        // Base64 can contain plus, slash and equals signs, which have meanings of their own in a
        // form body, hence the URL encoding on top.
        data = Utils::urlEncode(qmt::util::DBase64::encode(scoreRecord(recordId, paramValue(name)), -1));
    } catch (const lang::DExceptionBase& e) {
        // No network, no store or a text too long for the record: the server decides.
        if (!e.isFramework()) throw;
        data = DStringPtr(u"");
    }
    return DStringPtr(u"&dat=") + data;
}

RankBundlePtr Quillcrest_SubmitScores_Action::parseReply(const ResultStatePtr& state,
                                                         const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    RankBundlePtr ranks;
    readGuarded(state, [&] {
        const lang::DStringArrayPtr parts = Utils::split(ReplyReader::readText(reply), u'|');
        // The reply "77|5|3|1" means record id 77 and the ranks 5 overall, 3 for the month and 1
        // for the week. With fewer than four parts the lambda ends before ranks is made, so the
        // result is null and the stored id stays as it was.
        if (parts->length() < 4) return state->set(ResultState::kUnreadableReply, nullptr);
        ranks = new sn::RankBundle();
        ranks->global = Utils::parseInt(part(parts, 1), -1);
        ranks->month = Utils::parseInt(part(parts, 2), -1);
        ranks->week = Utils::parseInt(part(parts, 3), -1);
        const sn::PropertiesManagerPtr stored = storedProperties(network());
        // The ranks are complete before the store is touched, so an exception from the store comes
        // when they are already filled in.
        stored->setInt(recordIdKey(paramValue(tableKey)), Utils::parseInt(part(parts, 0), -1));
        stored->save();
    });
    return ranks;
}

void Quillcrest_SubmitScores_Action::beforeDeliver(const ResultStatePtr& state) {
    if (state->isSuccess()) Utils::logEvent(DStringPtr(u"send_scores"), nullptr);
}

Quillcrest_GetScores_Action::Quillcrest_GetScores_Action(const DStringPtr& table, int32_t offset, int32_t count,
                                                         int32_t above, int32_t below, const Observer& observer,
                                                         const sn::ActionParams& params, void* userData,
                                                         const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork),
      tableKey(table),
      topOffset(offset),
      topCount(count),
      aboveCount(above),
      belowCount(below) {}

Quillcrest_GetScores_Action::~Quillcrest_GetScores_Action() = default;

DStringPtr Quillcrest_GetScores_Action::actionParams() {
    const DStringPtr table = paramValue(tableKey);
    // Nothing is caught here, unlike in the submission: a missing network raises to the caller.
    const int32_t recordId = storedProperties(network())->getInt(recordIdKey(table), 0);
    // Only the table key is free text and needs encoding; the rest are decimal numbers. Table "t"
    // with no stored id, offset 0, count 10 and 2 records either side gives
    // "&table_id=t&record_id=0&top_offset=0&top_count=10&above_count=2&below_count=2".
    return DStringPtr(u"&table_id=") + Utils::urlEncode(table) + u"&record_id=" + lang::DInteger::toString(recordId) +
           u"&top_offset=" + lang::DInteger::toString(topOffset) + u"&top_count=" + lang::DInteger::toString(topCount) +
           u"&above_count=" + lang::DInteger::toString(aboveCount) + u"&below_count=" +
           lang::DInteger::toString(belowCount);
}

ScoreTableRecordArrayPtr Quillcrest_GetScores_Action::parseReply(const ResultStatePtr& state,
                                                                 const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    ScoreTableRecordArrayPtr records;
    readGuarded(state, [&] {
        // Every line takes at least its two bytes of length.
        const int32_t n = ReplyReader::readCount(reply, 2);
        records = new lang::DArrayOf<sn::ScoreTableRecord>(n);
        for (int32_t i = 0; i < n; ++i) {
            const DStringPtr line =
                Utils::replaceAll(ReplyReader::readText(reply), DStringPtr(u"\\|"), DStringPtr(u"|"));
            const lang::DStringArrayPtr parts = Utils::split(line, u'|');
            // Returning ends the lambda but keeps the array. With three lines announced and a bad
            // second one, entry 0 is set and entries 1 and 2 are not, so callers must look at the
            // state before using the entries.
            if (parts->length() < 4) return state->set(ResultState::kUnreadableReply, nullptr);
            // The first part is a number with -1 as its fallback, and the next two stay text. The
            // fourth is a flag: any text in it means true, an empty part false.
            records->setElementAt(i, new sn::ScoreTableRecord(Utils::parseInt(part(parts, 0), -1), part(parts, 1),
                                                              part(parts, 2), part(parts, 3)->length() > 0));
        }
    });
    return records;
}

Quillcrest_GetUserScores_Action::Quillcrest_GetUserScores_Action(const DStringPtr& table, const lang::DintArrayPtr& ids,
                                                                 const Observer& observer,
                                                                 const sn::ActionParams& params, void* userData,
                                                                 const sn::ISubNetworkPtr& subNetwork)
    : QuillcrestAction(observer, params, userData, subNetwork), tableKey(table), userIds(ids) {}

Quillcrest_GetUserScores_Action::~Quillcrest_GetUserScores_Action() = default;

DStringPtr Quillcrest_GetUserScores_Action::actionParams() {
    DStringPtr text = DStringPtr(u"&table_id=") + Utils::urlEncode(paramValue(tableKey));
    // The parameter is repeated for each id: 7 and 9 in table "t" give
    // "&table_id=t&user_id=7&user_id=9". A null array ends the loop at once and leaves the table
    // alone.
    for (int i = 0; userIds && i < userIds->length(); ++i)
        text = text + u"&user_id=" + lang::DInteger::toString(userIds->data()[i]);
    return text;
}

qmt::util::DVectorPtr Quillcrest_GetUserScores_Action::parseReply(const ResultStatePtr& state,
                                                                  const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    // Made before the guarded read, so after a success state the result is a list, if perhaps an
    // empty one, and never null.
    const qmt::util::DVectorPtr scores(new qmt::util::DVector());
    readGuarded(state, [&] {
        const int32_t n = ReplyReader::readCount(reply, 2);
        for (int32_t i = 0; i < n; ++i) {
            const DStringPtr line = ReplyReader::readText(reply);
            const int comma = line->indexOf(u',');
            // Skipped lines make the list shorter than the announced count, so match entries by
            // userId and not by position.
            if (comma < 0) continue;
            // The first comma splits the line, so the score may hold more of them: "7, 1,200"
            // gives id 7 and the text "1,200".
            const int32_t id = Utils::parseInt(line->substring(0, comma)->trim(), 0);
            scores->addElement(lang::DObjectPtr(new ScoreWithUserId(id, line->substring(comma + 1)->trim())));
        }
    });
    return scores;
}

Quillcrest_SyncAchievements_Action::Quillcrest_SyncAchievements_Action(const Observer& observer,
                                                                       const sn::ActionParams& params, void* userData,
                                                                       const sn::ISubNetworkPtr& subNetwork,
                                                                       const lang::DboolArrayPtr& flags)
    : QuillcrestAction(observer, params, userData, subNetwork), unlockedFlags(flags) {}

Quillcrest_SyncAchievements_Action::~Quillcrest_SyncAchievements_Action() = default;

DStringPtr Quillcrest_SyncAchievements_Action::actionParams() {
    // Callers always pass their flags; without any there is nothing to merge.
    const int32_t n = unlockedFlags ? unlockedFlags->length() : 0;
    const lang::DbyteArrayPtr bytes(new lang::DbyteArray(n));
    // Flags true, false, true become the bytes 1, 0, 1, and the text sent is "achievements=AQAB".
    for (int32_t i = 0; i < n; ++i) bytes->data()[i] = unlockedFlags->data()[i] ? 1 : 0;
    return DStringPtr(u"achievements=") + qmt::util::DBase64::encode(bytes, -1);
}

lang::DboolArrayPtr Quillcrest_SyncAchievements_Action::parseReply(const ResultStatePtr& state,
                                                                   const qmt::io::DDataInputStreamPtr& reply) {
    if (!state->isSuccess()) return nullptr;
    lang::DboolArrayPtr flags;
    readGuarded(state, [&] {
        // Asking for 0 bytes per flag lets a count larger than the remaining bytes through, which
        // a shortened reply needs. The size of the array is therefore not bounded by the reply,
        // and the allocation has its own handler.
        const int32_t n = ReplyReader::readCount(reply, 0);
        try {
            flags = new lang::DboolArray(n);
        } catch (const std::bad_alloc&) {
            // A count beyond what the heap holds: no array, as for a reply cut before it.
            state->set(ResultState::kUnreadableReply, nullptr);
            return;
        }
        // A reply cut short leaves the flags it did not hold false.
        for (int32_t i = 0; i < n; ++i) flags->data()[i] = reply->readUnsignedByte() == 1;
    });
    // A count of 4 followed by only the bytes 1 and 0 returns true, false, false, false. Byte
    // values other than 1 also read as false.
    return flags;
}

void Quillcrest_SyncAchievements_Action::beforeDeliver(const ResultStatePtr& state) {
    if (state->isSuccess()) Utils::logEvent(DStringPtr(u"send_ach"), nullptr);
}

}  // namespace com::brightkeel::sdk::quillcrest
