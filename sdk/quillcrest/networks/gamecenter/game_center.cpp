/*
 * Connects Game Center to the social-network interface: login, achievements and score tables. The
 * GameCenter methods near the end start action objects from the gcnet namespace, which call the
 * back-end with a delegate bound to themselves and turn the status in the reply into a ResultState
 * before completing. Synchronising achievements and reading scores take several calls, so those
 * actions keep their progress in fields between replies. The actions reach the back-end through
 * backEndRef, which throws while there is none, so initPlatform has to run first.
 */
#include "sdk/quillcrest/networks/gamecenter/game_center.h"

#include <algorithm>
#include <limits>
#include <iterator>
#include <type_traits>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/network_parts.h"
#include "sdk/socialnetwork/backends/backend_factories.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;

// Inside a namespace of its own: the unity build joins this file with others.
namespace gcnet {
namespace {

using ::socialnetworks::ResultDelegate;
using ::socialnetworks::StatusDelegate;

// Describes the network kind and creates its network object. Creation repeats the support check
// and gives null where Game Center cannot be used, so callers must be ready for that.
class GameCenterType final : public SubNetworkType {
public:
    QMT_CLASS_NAME(GameCenter::_Type)
    DStringPtr getId() const override { return DStringPtr(u"gc"); }
    DStringPtr getName() const override { return DStringPtr(u"GameCenter"); }
    bool isSupported() override { return checkSupport() && ::socialnetworks::isGameCenterAvailable(); }
    ISubNetworkPtr createSubNetwork() override { return isSupported() ? ISubNetworkPtr(new GameCenter) : nullptr; }
};

const ActionParams kQuiet(false, false);

// Throws when the network is null or of another kind, so the callers can use the reference without
// a check of their own.
GameCenter& gameCenterOf(const ISubNetworkPtr& network) {
    auto* gc = dynamic_cast<GameCenter*>(network.raw());
    if (!gc) lang::throwNullPointerException("GameCenter");
    return *gc;
}

// Every action but the login needs a player-service session first.
template <class T>
class GcAction : public AuthorizedAction<T> {
public:
    using Observer = typename AuthorizedAction<T>::Observer;
    // Name and tag are separate because several actions share one tag, while
    // GetAchievements_Action needs a different one to run inside a synchronisation.
    GcAction(const char16_t* actionName, const char16_t* tag, const Observer& observer, const ISubNetworkPtr& network)
        : AuthorizedAction<T>(observer, kQuiet, nullptr, network) {
        this->name = DStringPtr(actionName);
        this->setSyncTag(DStringPtr(tag));
    }
    // Ends the action with the back-end's status and no value.
    void onStatusReply(int32_t status) { end(nullptr, GameCenter::toResultState(status)); }

protected:
    GameCenter& gc() { return gameCenterOf(this->getSubNetwork()); }
    ::socialnetworks::SNGameCenter& backEnd() { return gc().backEndRef(); }
    // For calls that report nothing but a status: the reply goes to onStatusReply, which completes
    // the action without a value.
    StatusDelegate statusReply() { return StatusDelegate::bind<&GcAction::onStatusReply>(this); }
    // Completes with the value (null for none), or only the state for an action without one.
    template <class V>
    void end(const V& value, const ResultStatePtr& state) {
        // Chosen at compile time, since an action of type void has no value to deliver. For the
        // other types T(value) turns a passed nullptr into a null pointer of the right kind.
        if constexpr (std::is_void_v<T>)
            this->finish(state);
        else
            this->completeWithValue(T(value), state, nullptr, nullptr);
    }
};

// Derives from BaseAction directly, so it does not pass through AuthorizedAction as the GcAction
// classes do. Its tag is its own name, not the shared one.
class Login_Action final : public BaseAction<IUserPtr> {
public:
    Login_Action(const Observer& observer, const ISubNetworkPtr& network)
        : BaseAction(observer, kQuiet, nullptr, network) {
        name = DStringPtr(u"GameCenter::Login_Action");
        setSyncTag(name);
    }
    void doExecute(const ISubNetworkPtr& network, const Observer&) override {
        gameCenterOf(network).backEndRef().login(ResultDelegate::bind<&Login_Action::onLoginReply>(this));
    }
    void onLoginReply(int32_t status, const lang::DObjectPtr& table) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        IUserPtr user;
        if (state->isSuccess()) {
            user = GameCenter::hashtable_2_user(reportedTable(table));
            // A reply counted as successful but without a usable user id becomes kUnreadableReply,
            // so success here comes with a non-null user.
            if (!user) state->set(ResultState::kUnreadableReply, nullptr);
        }
        completeWithValue(user, state, nullptr, nullptr);
    }
};

class ShowAchievements_Action final : public GcAction<void> {
public:
    ShowAchievements_Action(const Observer& observer, const ISubNetworkPtr& network)
        : GcAction(u"GameCenter::ShowAchievements_Action", GameCenter::kSyncTag, observer, network) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override { backEnd().showAchievements(statusReply()); }
};

// Game Center's achievement ids -> decimal percent, copied from the back-end's report.
class GetAchievements_Action final : public GcAction<DHashtablePtr> {
public:
    GetAchievements_Action(const Observer& observer, const ISubNetworkPtr& network)
        : GcAction(u"GameCenter::GetAchievements_Action", u"GameCenter::GetAchievements_Action", observer, network) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        backEnd().getAchievements(ResultDelegate::bind<&GetAchievements_Action::onAchievementsReply>(this));
    }
    void onAchievementsReply(int32_t status, const lang::DObjectPtr& value) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        DHashtablePtr copy;
        if (state->isSuccess()) {
            if (const DHashtablePtr table = reportedTable(value)) {
                // The table is new, but its keys and values are the reported objects themselves.
                // An empty report gives an empty table and success; only a value that is no table
                // is reported as unreadable.
                copy = new DHashtable(11, 75);
                for (int i = 0; i < table->size(); ++i)
                    copy->put(lang::DObjectPtr(table->keyAt(i)), lang::DObjectPtr(table->valueAt(i)));
            } else {
                state->set(ResultState::kUnreadableReply, nullptr);
            }
        }
        completeWithValue(copy, state, nullptr, nullptr);
    }
};

// Reads Game Center's achievements through a nested action (its own tag: this one holds the
// shared one), then compares item by item, each differing one submitted and its report
// awaited before the next comparison. The caller's array is changed in place and delivered.
template <class T>
class Sync_Action : public GcAction<T> {
public:
    using Observer = typename GcAction<T>::Observer;
    Sync_Action(const char16_t* actionName, const T& items, const Observer& observer, const ISubNetworkPtr& network)
        : GcAction<T>(actionName, GameCenter::kSyncTag, observer, network), items(items) {}
    void doExecute(const ISubNetworkPtr& network, const Observer&) override {
        // A missing array ends the action before any request. An empty one still reads the
        // achievements and then completes with nothing submitted.
        if (!items) return this->end(nullptr, codeState(ResultState::kMissingInput));
        quillcrest::startUntagged(new GetAchievements_Action(
            ValueObserver<DHashtablePtr>::bind<&Sync_Action::onRemoteAchievements>(this), network));
    }
    void onRemoteAchievements(const DHashtablePtr& table, const ResultStatePtr& state, void*, const ISubNetworkPtr&) {
        // Nothing has been compared yet, so the caller's array is unchanged when reading the
        // achievements fails.
        if (!state->isSuccess()) return this->end(nullptr, state);
        remote = table;
        index = 0;
        processNext();
    }
    // `index` still points to the item just submitted, and moves on only after success. A failure
    // ends the action with a null value, but changes already made to the caller's array remain.
    void onSubmitReply(int32_t status) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        if (!state->isSuccess()) return this->end(nullptr, state);
        ++index;
        processNext();
    }

protected:
    // The item at `index`: the id and percent to submit, or a negative percent for none.
    virtual int32_t compare(DStringPtr& id) = 0;
    // The item's Game Center id; null or empty when it has none.
    DStringPtr mappedId(int32_t number) {
        // The achievement number is turned into text to look up its Game Center id. An empty entry
        // counts the same as a missing one, so `compare` has only null to test.
        const DStringPtr id = this->gc().getAchievementId(lang::DInteger::toString(number));
        return id && id->length() > 0 ? id : nullptr;
    }
    // Game Center's percent for the id, -1 when it does not list it.
    int32_t remotePercent(const DStringPtr& id) {
        // The default of -1 lies below the valid percents, which keeps an achievement that is not
        // listed apart from one listed at 0.
        return remote ? Utils::parseInt(tableText(remote, id), -1) : -1;
    }

    // The caller's own array, not a copy; `compare` writes merged values into it.
    T items;
    // Doubles as loop position and as the mark of the submission being waited for, so it may
    // change only in processNext and the reply handlers.
    int32_t index = 0;
    DHashtablePtr remote;

private:
    // Runs through items that need no submission without leaving the loop, and returns as soon as
    // one is sent; onSubmitReply then comes back in at the next item. If only the second of three
    // items differs, one call is sent from index 1 and the action ends after its reply and the
    // check of index 2.
    void processNext() {
        for (; index < items->length(); ++index) {
            DStringPtr id;
            const int32_t percent = compare(id);
            if (percent < 0) continue;
            // The cast loses nothing: both versions of `compare` return either a negative number,
            // filtered out above, or a percent from 0 to 100.
            return this->backEnd().setAchievement(id, static_cast<uint8_t>(percent),
                                                  StatusDelegate::bind<&Sync_Action::onSubmitReply>(this));
        }
        this->end(items, codeState(ResultState::kSuccess));
    }
};

class SyncAchievements_Action final : public Sync_Action<lang::DboolArrayPtr> {
public:
    SyncAchievements_Action(const lang::DboolArrayPtr& flags, const Observer& observer, const ISubNetworkPtr& network)
        : Sync_Action(u"GameCenter::SyncAchievements_Action", flags, observer, network) {}

protected:
    // A flag set on either side ends set on both.
    int32_t compare(DStringPtr& id) override {
        // Here the position in the flag array is itself the achievement number.
        id = mappedId(index);
        if (!id) return -1;
        // Only a full 100 counts as unlocked. At 99 the achievement is still locked, and a set
        // local flag leads to a submission of 100.
        const bool remoteUnlocked = remotePercent(id) > 99;
        if (bool(items[index]) == remoteUnlocked) return -1;
        // The sides differ, so exactly one is set. If it is Game Center's, the local flag is set
        // and nothing is sent; otherwise 100 is submitted.
        if (remoteUnlocked) {
            items[index] = true;
            return -1;
        }
        return 100;
    }
};

class SyncAchievementsProgress_Action final : public Sync_Action<AchievementArrayPtr> {
public:
    SyncAchievementsProgress_Action(const AchievementArrayPtr& achievements, const Observer& observer,
                                    const ISubNetworkPtr& network)
        : Sync_Action(u"GameCenter::SyncAchievementsProgress_Action", achievements, observer, network) {}

protected:
    // The higher percent wins on both sides; one Game Center does not list is sent even at 0.
    int32_t compare(DStringPtr& id) override {
        // Null elements are skipped, as are achievements without a Game Center id. In contrast to
        // the flag version, the number comes from the achievement's own id rather than its place
        // in the array.
        Achievement* a = items->elementAt(index);
        id = a ? mappedId(a->id) : nullptr;
        if (!id) return -1;
        const int32_t remote = remotePercent(id);
        // With 40 locally and 70 at Game Center the result is 70, stored locally and not sent.
        // With 80 against 70 it is 80 and is sent. An unlisted achievement at 0 gives max(0, -1) =
        // 0, which differs from -1 and is sent too.
        const int32_t merged = std::clamp(std::max(a->percent, remote), 0, 100);
        // Stored before the submission, so the merged percent stays in the caller's object even if
        // the back-end then refuses it.
        a->percent = merged;
        return merged != remote ? merged : -1;
    }
};

// No rank comes back from Game Center.
class SetScore_Action final : public GcAction<RankBundlePtr> {
public:
    SetScore_Action(int32_t tableNumber, int32_t score, const Observer& observer, const ISubNetworkPtr& network)
        : GcAction(u"GameCenter::SetScore_Action", GameCenter::kSyncTag, observer, network),
          tableNumber(tableNumber),
          score(score) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        // The table number is translated to its Game Center key when the action runs, not when it
        // is created. The reply is only a status, so the caller gets a null rank bundle even on
        // success.
        backEnd().setScore(gc().getScoreTableKey(tableNumber), int64_t{score}, statusReply());
    }

private:
    int32_t tableNumber;
    int32_t score;
};

// The platform's own score screen stands for the table.
class ShowScores_Action final : public GcAction<ScoreTableRecordArrayPtr> {
public:
    ShowScores_Action(const DStringPtr& tableId, int32_t scope, const Observer& observer, const ISubNetworkPtr& network)
        : GcAction(u"GameCenter::ShowScores_Action", GameCenter::kSyncTag, observer, network),
          tableId(tableId),
          scope(scope) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        // Completes with the status and a null record array, so a caller must not take success to
        // mean that there are records.
        backEnd().showLeaderboard(tableId, scope, statusReply());
    }

private:
    DStringPtr tableId;
    int32_t scope;
};

// The table's information, a top page, a page around the player, then the rows in position
// order, each position once. Positions are 64-bit; a page asks at most 100 rows.
class GetScores_Action final : public GcAction<ScoreTableRecordArrayPtr> {
public:
    static constexpr int64_t kMaxPageRows = 100;

    GetScores_Action(const DStringPtr& tableId, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                     int32_t scope, const Observer& observer, const ISubNetworkPtr& network)
        : GcAction(u"GameCenter::GetScores_Action", GameCenter::kSyncTag, observer, network),
          tableId(tableId),
          topFrom(topFrom),
          topCount(topCount),
          before(before),
          after(after),
          scope(scope),
          rows(new DHashtable(11, 75)) {}
    // First of up to three back-end calls. The information it asks for supplies the table size and
    // the player's rank, which the page calculations depend on.
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        backEnd().getLeaderboardInfo(tableId, ResultDelegate::bind<&GetScores_Action::onGotScoresInfo>(this), scope,
                                     false);
    }
    void onGotScoresInfo(int32_t status, const lang::DObjectPtr& value) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        const DHashtablePtr info = reportedTable(value);
        if (state->isSuccess() && info) {
            // Missing values count as 0. A table size of 0 brings both page counts down to 0 and
            // leads to an empty result; a player rank of 0 skips the page around the player.
            maxRange = Utils::parseLong(tableText(info, u"maxrange"), 0);
            playerRank = Utils::parseLong(tableText(info, u"player_rank"), 0);
            return requestTopPage();
        }
        // Reached either with a failed status, passed on as it is, or with a success that brought
        // no table, which is turned into an error first.
        if (state->isSuccess()) state->set(ResultState::kUnreadableReply, nullptr);
        end(nullptr, state);
    }
    void onTopPage(int32_t status, const lang::DObjectPtr& table) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        // A failed page ends the action without a value. Rows read before it are not delivered on
        // their own.
        if (!processScoresResponce(state, reportedTable(table))) return end(nullptr, state);
        requestPlayerPage();
    }
    void onPlayerPage(int32_t status, const lang::DObjectPtr& table) {
        const ResultStatePtr state = GameCenter::toResultState(status);
        if (!processScoresResponce(state, reportedTable(table))) return end(nullptr, state);
        buildResult();
    }

private:
    // Asks the page when it has rows and its first position fits the back-end's argument.
    template <auto OnPage>
    bool requestPage(int64_t start, int64_t count) {
        if (count <= 0 || start > std::numeric_limits<int32_t>::max()) return false;
        backEnd().loadScores(tableId, static_cast<int32_t>(start), static_cast<int32_t>(count),
                             ResultDelegate::bind<OnPage>(this), scope, false);
        return true;
    }
    void requestTopPage() {
        // A start below 1 is raised to 1, and one beyond the table is pulled back to its size.
        // With topFrom 11, topCount 250 and 5000 positions, the page starts at 11 and its count is
        // cut to 100.
        const int64_t start = std::max<int64_t>(1, std::min<int64_t>(topFrom, maxRange));
        const int64_t count = std::max<int64_t>(0, std::min<int64_t>(topCount, std::min(maxRange - start, kMaxPageRows)));
        // When no top rows are wanted or available, the chain goes straight on to the player's
        // page.
        if (!requestPage<&GetScores_Action::onTopPage>(start, count)) requestPlayerPage();
    }
    void requestPlayerPage() {
        // A player without a rank has no surroundings to show, so the result is built from the top
        // page alone.
        if (playerRank <= 0) return buildResult();
        // For rank 50 with 3 before and 3 after in a table of 500, start is 47, last is 53 and the
        // count 7. For rank 2 with 5 before and 3 after, start is raised from -3 to 1, last is 5
        // and the count 5.
        const int64_t start = std::max<int64_t>(1, std::min(playerRank - before, maxRange));
        const int64_t last = std::max(start, std::min(playerRank + after, maxRange));
        const int64_t count = std::max<int64_t>(0, std::min(last - start + 1, std::min(maxRange - start, kMaxPageRows)));
        if (!requestPage<&GetScores_Action::onPlayerPage>(start, count)) buildResult();
    }
    // A row of a position already read replaces it.
    bool processScoresResponce(const ResultStatePtr& state, const DHashtablePtr& table) {
        if (!state->isSuccess()) return false;
        for (int i = 0; table && i < table->size(); ++i)
            rows->put(lang::DObjectPtr(table->keyAt(i)), lang::DObjectPtr(table->valueAt(i)));
        return true;
    }
    // Final step, reached after the player's page or directly when that page is not requested.
    // Turns the collected rows into records, puts them in order and completes with success.
    void buildResult() {
        const IUserPtr me = gc().getUser();
        // Without a user this stays null, and then no record is marked as the player's own.
        const DStringPtr ownId = me ? me->getId() : nullptr;
        std::vector<lang::DPtr<ScoreTableRecord>> ordered;
        for (int i = 0; i < rows->size(); ++i) {
            // Guards each row separately, so that a framework exception from one drops only that
            // row. Other exceptions are passed on.
            try {
                const lang::DPtr<ScoreTableRecord> record =
                    GameCenter::hashtable_2_scoreTableRecord(
                    DHashtablePtr(dynamic_cast<DHashtable*>(rows->valueAt(i))), ownId);
                // Drops rows that are no tables, which give a null record, and rows whose rank is
                // missing, since that is read as 0.
                if (!record || record->position <= 0) continue;
                // Equal positions keep their arrival order.
                const auto at = std::upper_bound(ordered.begin(), ordered.end(), record->position,
                                                 [](int64_t p, const auto& r) { return p < r->position; });
                // The table's own order says nothing about positions, so the sorting happens on
                // insertion. With positions 3, 1, 2 arriving, 1 goes before 3 and 2 between them.
                // If no rows are left, the result is an empty array, not null.
                ordered.insert(at, record);
            } catch (const lang::DExceptionBase& e) {
                if (!e.isFramework()) throw;
            }
        }
        ScoreTableRecordArrayPtr out(new lang::DArrayOf<ScoreTableRecord>(static_cast<int>(ordered.size())));
        for (size_t i = 0; i < ordered.size(); ++i) out->setElementAt(static_cast<int>(i), ordered[i].raw());
        end(out, codeState(ResultState::kSuccess));
    }

    DStringPtr tableId;
    // The caller's request as given: first position and number of rows of the top page, and how
    // many rows to show before and after the player. The page methods fit these to the table.
    int32_t topFrom, topCount, before, after;
    int32_t scope;
    // Taken from the table information before a page is requested; the positions of both pages are
    // limited by it.
    int64_t maxRange = 0;
    int64_t playerRank = 0;
    // Collects the rows of both pages under the keys the back-end reports, until buildResult reads
    // them.
    DHashtablePtr rows;
};

}  // namespace
}  // namespace gcnet

ISubNetworkTypePtr GameCenter::TYPE() {
    // Being a local static, the slot is set up on the first call and shared by the later ones, so
    // they do not each start a kind of their own.
    static KindSlot kind;
    return kind.get([] { return new gcnet::GameCenterType; });
}

GameCenter::GameCenter() : QuillcrestBasedSubNetwork(TYPE()) {}

GameCenter::~GameCenter() { backEnd = nullptr; }

::socialnetworks::SNGameCenter& GameCenter::backEndRef() {
    // Throws instead of returning a null reference, for example when an action is started before
    // initPlatform has created the back-end.
    if (!backEnd) lang::throwNullPointerException("SNGameCenter");
    return *backEnd;
}

// The back-end's status is the index into the table, so the order of the entries must not change.
// Status 0 gives kSuccess, 5 kNoReply, 9 kSessionExpired and 10 kCancelled.
ResultStatePtr GameCenter::toResultState(int32_t status) {
    static constexpr int32_t kCodes[] = {
        ResultState::kSuccess,        ResultState::kMissingInput,   ResultState::kNotImplemented,
        ResultState::kNotImplemented, ResultState::kNotImplemented, ResultState::kNoReply,
        ResultState::kNotImplemented, ResultState::kNotImplemented, ResultState::kNotImplemented,
        ResultState::kSessionExpired, ResultState::kCancelled};
    // Tested before the table is read: a negative status, or one past the last entry such as 11,
    // becomes kFailed instead of indexing outside the array.
    const bool known = status >= 0 && status < static_cast<int32_t>(std::size(kCodes));
    return codeState(known ? kCodes[status] : ResultState::kFailed);
}

IUserPtr GameCenter::hashtable_2_user(const DHashtablePtr& table) {
    if (!table) return nullptr;
    const IUserPtr user(new User(TYPE(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    const DStringPtr id = tableText(table, u"id");
    // A user without an id is of no use to the callers. Returning null makes Login_Action report
    // an unreadable reply.
    if (isBlankText(id)) return nullptr;
    const DStringPtr name = tableText(table, u"name");
    const DStringPtr alias = tableText(table, u"alias");
    user->setId(id->trim());
    // The alias is the name shown, with the plain name standing in when the alias is missing or
    // empty. Both are also kept as properties, so neither is lost by the choice.
    user->setName(alias && alias->length() > 0 ? alias : name);
    user->setProperty(DStringPtr(u"name__"), name);
    user->setProperty(DStringPtr(u"alias__"), alias);
    return user;
}

lang::DPtr<ScoreTableRecord> GameCenter::hashtable_2_scoreTableRecord(const DHashtablePtr& row,
                                                                      const DStringPtr& ownId) {
    if (!row) return nullptr;
    const DStringPtr id = tableText(row, u"id");
    // Falls back from alias to name and then to the id. Only null moves on to the next choice, so
    // an empty alias is kept, which differs from hashtable_2_user.
    DStringPtr name = tableText(row, u"alias");
    if (!name) name = tableText(row, u"name");
    if (!name) name = id;
    const bool own = id && ownId && id->equals(ownId);
    // A missing rank becomes position 0, which buildResult uses to leave the row out. The score
    // stays in the text form the back-end sent.
    return lang::DPtr<ScoreTableRecord>(new ScoreTableRecord(Utils::parseLong(tableText(row, u"rank"), 0), name,
                                                             tableText(row, u"value"), own));
}

// Maps the numeric value of the scope to the back-end's numbering, which runs differently: 1 stays
// 1, 2 becomes 0, and other values become 2.
int32_t GameCenter::backEndTimeScope(TimeScope scope) {
    switch (static_cast<int32_t>(scope)) {
        case 1: return 1;
        case 2: return 0;
        default: return 2;
    }
}

bool GameCenter::isFeatureAvailable(int32_t feature) {
    // Friends are reported as unavailable whatever the base class would say; other features are
    // left to its answer.
    return feature != FEATURE_FRIENDS && QuillcrestBasedSubNetwork::isFeatureAvailable(feature);
}

// Differs from the score-table key below in its prefix, which keeps the two maps in separate
// settings.
DStringPtr GameCenter::getAchievementMapKey() { return kindSettingKey(u"V3_SN_ACH_MAP_", *this); }

DStringPtr GameCenter::getScoreTableMapKey() { return kindSettingKey(u"V3_SN_SCR_MAP_", *this); }

void GameCenter::onLogin(const ObserverOf<IUserPtr>& done) {
    startNetworkAction<gcnet::Login_Action>(done, ISubNetworkPtr(this));
}

void GameCenter::onLogout(const ObserverOf<void>& done) {
    // The back-end's logout takes no delegate, so nothing is awaited from it. The base class then
    // finishes the logout and is the one given the observer.
    backEndRef().logout();
    QuillcrestBasedSubNetwork::onLogout(done);
}

void GameCenter::onSyncAchievements(const lang::DboolArrayPtr& unlocked, const ObserverOf<lang::DboolArrayPtr>& done) {
    startNetworkAction<gcnet::SyncAchievements_Action>(unlocked, done, ISubNetworkPtr(this));
}

void GameCenter::onSyncAchievementsProgress(const AchievementArrayPtr& achievements,
                                            const ObserverOf<AchievementArrayPtr>& done) {
    startNetworkAction<gcnet::SyncAchievementsProgress_Action>(achievements, done, ISubNetworkPtr(this));
}

void GameCenter::onShowAchievements(const ObserverOf<void>& done) {
    startNetworkAction<gcnet::ShowAchievements_Action>(done, ISubNetworkPtr(this));
}

// The unnamed text argument is not used; the score goes to the table given by its number.
void GameCenter::onSubmitScores(int32_t table, const DStringPtr&, int32_t score, const ObserverOf<RankBundlePtr>& done) {
    startNetworkAction<gcnet::SetScore_Action>(table, score, done, ISubNetworkPtr(this));
}

void GameCenter::onGetScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                             TimeScope scope, const ObserverOf<ScoreTableRecordArrayPtr>& done) {
    const DStringPtr tableId = getScoreTableKey(table);
    const int32_t backEndScope = backEndTimeScope(scope);
    // Embedded mode opens the platform's own screen. The row limits are not passed on in that
    // case, and no records come back; otherwise GetScores_Action reads the rows for the caller.
    if (scoresEmbedded)
        return startNetworkAction<gcnet::ShowScores_Action>(tableId, backEndScope, done, ISubNetworkPtr(this));
    startNetworkAction<gcnet::GetScores_Action>(tableId, topFrom, topCount, before, after, backEndScope, done,
                                                ISubNetworkPtr(this));
}

::socialnetworks::SNGameCenterPtr GameCenter::createBackEnd(
    const com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr& properties) {
    return ::socialnetworks::createGameCenter(properties);
}

void GameCenter::initPlatform() {
    // The back-end must exist before the settings below, as the banner option is passed to it. It
    // reads this network's properties through the adapter.
    backEnd = createBackEnd(com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr(
        new SNPropertiesManagerAdapter(getProperties())));
    // Stops the set-up at once if no back-end could be created, rather than letting the next line
    // use a null pointer.
    if (!backEnd) lang::throwException(lang::DIllegalStateException);
    backEnd->setShowAchievementBanner(BKLib::getBoolProperty(DStringPtr(u"sn.gc.achievement_banner"), true));
    // Defaults to true, so onGetScores shows the platform's screen unless the property turns this
    // off.
    scoresEmbedded = BKLib::getBoolProperty(DStringPtr(u"sn.gc.scores_embedded"), true);
}

}  // namespace com::brightkeel::sdk::socialnetwork
