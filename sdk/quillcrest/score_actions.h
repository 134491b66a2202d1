// The game's score tables and achievements on the player service: submit one score and get
// the player's ranks, read a page of a table or the scores of given players, and merge the
// unlocked achievements with the service's copy.
//
// The service takes these requests unsigned, "submit_scores" included: the score record
// carries only a short check code over its own fields.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/quillcrest/quillcrest_action.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;

// The id the service gave the player's record in a table, kept in the network's stored
// properties under this prefix and the table key; 0 before the first submission.
inline constexpr const char16_t* kRecordIdKeyPrefix = u"_9fRRt009_";

// Sends the record "dat": 4, the game id, the table key, the name, the score, the record id
// and a check code over them, in Base64. The reply "record|global|month|week" gives the
// ranks and the record id to keep.
class Quillcrest_SubmitScores_Action final : public QuillcrestAction<RankBundlePtr> {
public:
    // An empty `playerName` sends the current user's display name.
    Quillcrest_SubmitScores_Action(const lang::DStringPtr& tableKey, const lang::DStringPtr& playerName, int32_t score,
                                   const Observer& observer, const sn::ActionParams& params, void* userData,
                                   const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_SubmitScores_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"submit_scores"); }
    // "&dat=" empty when the record cannot be made.
    lang::DStringPtr actionParams() override;
    RankBundlePtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
    // "send_scores" after a success.
    void beforeDeliver(const sn::ResultStatePtr& state) override;
private:
    // The score record's bytes for the given record id and name.
    lang::DbyteArrayPtr scoreRecord(int32_t recordId, const lang::DStringPtr& name);

    lang::DStringPtr tableKey;
    lang::DStringPtr playerName;
    int32_t score;
};

// One page of a table: a section from the top and the records around the player's own. The
// array has one entry per line the reply announces; a bad line ends the reading with 9.
class Quillcrest_GetScores_Action final : public QuillcrestAction<ScoreTableRecordArrayPtr> {
public:
    Quillcrest_GetScores_Action(const lang::DStringPtr& tableKey, int32_t topOffset, int32_t topCount,
                                int32_t aboveCount, int32_t belowCount, const Observer& observer,
                                const sn::ActionParams& params, void* userData, const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_GetScores_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"get_scores"); }
    lang::DStringPtr actionParams() override;
    ScoreTableRecordArrayPtr parseReply(const sn::ResultStatePtr& state,
                                        const qmt::io::DDataInputStreamPtr& reply) override;

private:
    lang::DStringPtr tableKey;
    int32_t topOffset;
    int32_t topCount;
    int32_t aboveCount;
    int32_t belowCount;
};

// The scores given players hold in one table, as "uid,score" lines; no session.
class Quillcrest_GetUserScores_Action final : public QuillcrestAction<qmt::util::DVectorPtr> {
public:
    class ScoreWithUserId final : public lang::DObject {
    public:
        ScoreWithUserId(int32_t userId, const lang::DStringPtr& score) : userId(userId), score(score) {}
        QMT_CLASS_NAME(ScoreWithUserId)
        int32_t userId;
        lang::DStringPtr score;
    };

    // `userIds` may be null.
    Quillcrest_GetUserScores_Action(const lang::DStringPtr& tableKey, const lang::DintArrayPtr& userIds,
                                    const Observer& observer, const sn::ActionParams& params, void* userData,
                                    const sn::ISubNetworkPtr& subNetwork);
    ~Quillcrest_GetUserScores_Action() override;
    bool canLogin() override { return false; }
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"filter_scores"); }
    lang::DStringPtr actionParams() override;
    // Lines without a comma are dropped.
    qmt::util::DVectorPtr parseReply(const sn::ResultStatePtr& state,
                                     const qmt::io::DDataInputStreamPtr& reply) override;

private:
    lang::DStringPtr tableKey;
    lang::DintArrayPtr userIds;
};

// One byte per achievement both ways, 1 for unlocked: up as raw Base64, down as a count and
// the bytes.
class Quillcrest_SyncAchievements_Action final : public QuillcrestAction<lang::DboolArrayPtr> {
public:
    Quillcrest_SyncAchievements_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                                       const sn::ISubNetworkPtr& subNetwork, const lang::DboolArrayPtr& unlockedFlags);
    ~Quillcrest_SyncAchievements_Action() override;
    lang::DStringPtr actionName() override { return lang::DStringPtr(u"achievements"); }
    // Neither URL-encoded nor signed: the service reads the Base64 as it comes.
    lang::DStringPtr actionParams() override;
    // A short reply keeps the flags read, the rest false.
    lang::DboolArrayPtr parseReply(const sn::ResultStatePtr& state, const qmt::io::DDataInputStreamPtr& reply) override;
    // "send_ach" after a success.
    void beforeDeliver(const sn::ResultStatePtr& state) override;

private:
    lang::DboolArrayPtr unlockedFlags;
};

}  // namespace com::brightkeel::sdk::quillcrest
