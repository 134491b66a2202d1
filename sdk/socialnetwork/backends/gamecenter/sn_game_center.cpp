/*
 * Runs Game Center login, achievement, score and panel calls through the k7qIOSGameCenter
 * extension and reports each outcome to the caller's delegate. The back-ends of the process share
 * one state: login stores the player id that isLoggedIn needs, and requests and panels are refused
 * without it. A request wraps its delegate in a holder, files it under the operation's name and
 * starts the extension's call; the static callback takes the holder out, turns the record into a
 * status or a table, and reports. Panels skip that table and report before their method returns.
 */
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center.h"

#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_records.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center_status.h"

namespace socialnetworks {

using qmt::util::DHashtablePtr;
namespace gc = gamecenter;

namespace gamecenter {
namespace {

using Holder = SNGameCenter_platform::WDelegateHolder;
using HolderPtr = lang::DPtr<Holder>;

// The extension's query and player-text selectors, and its answer for a refused load.
constexpr int32_t kAuthenticated = 0;
constexpr int32_t kBannerOn = 4;
constexpr int32_t kBannerOff = 5;
constexpr int32_t kPlayerId = 1;
constexpr int32_t kPlayerAlias = 2;
constexpr int32_t kPlayerName = 3;
constexpr int32_t kLoadRefused = 1;
// Score query properties.
constexpr int32_t kQueryFriendsOnly = 1;
constexpr int32_t kQueryFirst = 2;
constexpr int32_t kQueryRows = 3;
constexpr int32_t kQueryTimeScope = 4;
constexpr int32_t kQueryTableId = 7;

// Shared by every back-end of the process; the framework objects in it go with the run.
struct State {
    // Back-ends alive; when the destructor brings it to 0, this whole record is reset.
    int32_t instanceCount = 0;
    // Stays true until the login delegate has returned. onLoginResult also uses it to tell the
    // answer to login() from a change nobody asked for.
    bool loginPending = false;
    ResultDelegate loginDelegate;
    // Set only by the answer to a login(). While it is null isLoggedIn is false, even if the
    // extension has an authenticated player.
    lang::DStringPtr currentPlayerId;
    // Operation key to waiting holder; null until a first request has passed the login check.
    DHashtablePtr pendingRequests;
};
qmt::microedition::lcdui::Lasting<State> g_state;

// The values index kOpNames, so a new operation needs its name at the same position there.
enum Op { kSetAchievement, kSetScore, kGetAchievements, kGetAchievementsInfo, kGetLeaderboardInfo, kLoadScores };
constexpr const char16_t* kOpNames[] = {u"setAchievement",      u"setScore",           u"getAchievements",
                                        u"getAchievementsInfo", u"getLeaderboardInfo", u"loadScores"};

// A request and its callback meet under the same key.
lang::DStringPtr requestKey(Op op) {
    // The key names the operation alone, neither the back-end nor the table id: kSetScore gives
    // "socialnetworks::sngamecenter_platform::setscore". A second setScore, even for another score
    // table, is therefore refused with kPending until the first is answered.
    return lang::DString::concat(u"socialnetworks::SNGameCenter_platform::", kOpNames[op])->toLowerCase();
}

// 0 and 1 pass unchanged; anything else, such as -1 or 7, becomes 2.
int32_t timeScopeArg(int32_t scope) { return scope == 0 || scope == 1 ? scope : 2; }

// Refusals are reported at once and leave nothing pending.
bool refused(SNGameCenter_platform& self, Op op, const Holder& holder) {
    // Checked before the pending table, so a caller without a login hears kNotLoggedIn even while
    // a request of the same kind is waiting.
    if (!self.isLoggedIn()) {
        holder.report(SNGameCenter_platform::kNotLoggedIn, nullptr);
        return true;
    }
    State& s = *g_state;
    if (!s.pendingRequests) s.pendingRequests = newValueTable();
    // One request per operation: a second put under the key would take the place of the first
    // holder, whose delegate would then get no report.
    if (s.pendingRequests->containsKey(requestKey(op))) {
        holder.report(SNGameCenter_platform::kPending, nullptr);
        return true;
    }
    return false;
}

// The table's reference keeps the holder alive after the starting method has returned, until
// takeHolder removes it.
void wait(Op op, const HolderPtr& holder) { g_state->pendingRequests->put(requestKey(op), holder); }

// The holder waiting under the key, no longer pending; null when none waits.
HolderPtr takeHolder(Op op) {
    State& s = *g_state;
    if (!s.pendingRequests) return nullptr;
    const lang::DStringPtr key = requestKey(op);
    // The cast holds because wait() is the only place that fills this table, and it puts in
    // nothing but holders.
    const HolderPtr holder(static_cast<Holder*>(s.pendingRequests->get(key)));
    // Removed before anything is reported, so a delegate may start the same operation again from
    // inside its report.
    if (holder) s.pendingRequests->remove(key);
    return holder;
}

// A null holder means that nobody waits any more, for example because the last back-end's
// destructor dropped the table; the reply is then discarded.
void reportTo(const HolderPtr& holder, int32_t status, const lang::DObjectPtr& value) {
    if (holder) holder->report(status, value);
}

// A field's text; DUTFDataFormatException when it cannot be read.
lang::DStringPtr readField(const TextField& field) {
    lang::DStringPtr t = fieldText(field);
    // Raised inside tableReply's `read`, this fails the whole reply with kFailed; no partly filled
    // table is reported.
    if (!t) lang::throwException(lang::DUTFDataFormatException);
    return t;
}

// For texts a row can do without: an unreadable one costs only itself, not the reply.
lang::DStringPtr readFieldOr(const TextField& field, const char16_t* fallback) {
    const lang::DStringPtr t = fieldText(field);
    return t ? t : lang::DStringPtr(fallback);
}

// The entries of a reply, checked before they are walked.
template <class Entry>
void requireEntries(const Entry* entries, int32_t count) {
    // A null array with count 0 is an empty reply and passes; with count 3 it raises, and
    // tableReply reports kFailed.
    if (count > 0 && !entries) lang::throwException(lang::DNullPointerException);
}

// What every table callback does with its reply: 2 for a missing record or one that cannot be
// read, the mapped status of a failed one, else 0 with the table `read` makes of it.
template <class Reply, class Read>
void tableReply(Op op, const void* record, Read read) {
    // Taken before the record is examined, so the operation stops being pending on every path
    // below, the failing ones included.
    const HolderPtr holder = takeHolder(op);
    const auto* reply = static_cast<const Reply*>(record);
    if (!reply) return reportTo(holder, SNGameCenter_platform::kFailed, nullptr);
    // Decided at compile time: for a reply type without a `status` field the check is left out,
    // and the record goes straight to `read`.
    if constexpr (requires(const Reply& r) { r.status; }) {
        if (reply->status != 0) return reportTo(holder, gc::mapRequestStatus(reply->status), nullptr);
    }
    DHashtablePtr table;
    // Covers only the reading. The report stays outside, so an exception from the delegate is not
    // mistaken for an unreadable reply and answered with a second report.
    try {
        table = read(*reply);
    } catch (const lang::DExceptionBase&) {
        return reportTo(holder, SNGameCenter_platform::kFailed, nullptr);
    }
    reportTo(holder, SNGameCenter_platform::kOk, lang::DObjectPtr(table));
}

void statusReply(Op op, const void* record) {
    const HolderPtr holder = takeHolder(op);
    const auto* reply = static_cast<const gc::StatusReply*>(record);
    reportTo(holder, reply ? gc::mapRequestStatus(reply->status) : SNGameCenter_platform::kFailed, nullptr);
}

// A player text; null when the extension has none or it is not UTF-8.
lang::DStringPtr playerText(int32_t what) {
    try {
        return lang::DString::fromUTF8(zu::k7qIOSGameCenterPlayerText(what));
    } catch (const lang::DExceptionBase&) {
        return nullptr;
    }
}

// The authenticated player's table, each text read anew; null when the id is empty or a text
// cannot be read: such a player cannot be told apart from the next.
DHashtablePtr readPlayer() {
    const lang::DStringPtr id = playerText(kPlayerId);
    const lang::DStringPtr name = playerText(kPlayerName);
    const lang::DStringPtr alias = playerText(kPlayerAlias);
    // Only the id must be non-empty; an empty name or alias is accepted as long as it could be
    // read.
    if (!id || id->length() == 0 || !name || !alias) return nullptr;
    const DHashtablePtr player = newValueTable();
    player->put(textObject(u"id"), id);
    player->put(textObject(u"name"), name);
    player->put(textObject(u"alias"), alias);
    return player;
}

using Callback = void (*)(const void*, void*);
// The extension takes its callbacks as untyped pointers. Going through Callback lets the compiler
// reject a function of another signature before the type is lost.
const void* callbackArg(Callback callback) { return reinterpret_cast<const void*>(callback); }

}  // namespace
}  // namespace gamecenter

void SNGameCenter_platform::WDelegateHolder::report(int32_t status, const lang::DObjectPtr& value) const {
    // A set result delegate takes precedence; otherwise only the status goes out and the value is
    // dropped.
    if (resultDelegate.isSet()) return resultDelegate.invoke(status, value);
    reportStatus(statusDelegate, status);
}

SNGameCenter_platform::SNGameCenter_platform(const SNPropertiesManagerPtr& properties) : properties(properties) {
    // Raised before the count goes up: no destructor runs for a back-end whose constructor raised,
    // so the count would never come down again.
    if (!properties) lang::throwException(lang::DIllegalArgumentException);
    gc::State& s = *gc::g_state;
    ++s.instanceCount;
    // The id is shared, so creating a further back-end also makes isLoggedIn false for those
    // already alive, until the next login() succeeds.
    s.currentPlayerId = nullptr;
}

// While other back-ends live only the count changes. The last one drops the waiting holders
// together with the table, without a report to their delegates.
SNGameCenter_platform::~SNGameCenter_platform() {
    gc::State& s = *gc::g_state;
    if (--s.instanceCount > 0) return;
    // The next back-end starts clean: a login answered after this is an unasked change.
    s = gc::State();
}

int SNGameCenter_platform::instanceCount() { return gc::g_state->instanceCount; }
bool SNGameCenter_platform::isLoginPending() { return gc::g_state->loginPending; }
lang::DStringPtr SNGameCenter_platform::currentPlayerId() { return gc::g_state->currentPlayerId; }
// A login under way is not counted; it has its own flag, isLoginPending.
int SNGameCenter_platform::pendingRequestCount() {
    return gc::g_state->pendingRequests ? gc::g_state->pendingRequests->size() : 0;
}

void SNGameCenter_platform::login(const ResultDelegate& delegate) {
    gc::State& s = *gc::g_state;
    // The new delegate gets kPending, and the one already waiting stays in place.
    if (s.loginPending) return reportResult(delegate, kPending, nullptr);
    // Flag and delegate are stored before the extension is called, because onLoginResult may run
    // before login() returns, as it does on the next branch.
    s.loginPending = true;
    s.loginDelegate = delegate;
    // An authenticated player needs no new login. A made-up record with status 0 sends this case
    // down the same path as a real answer, so the player is read and reported in one place.
    if (zu::k7qIOSGameCenterQuery(gc::kAuthenticated) != 0) {
        const gc::StatusReply authenticated{0};
        return onLoginResult(&authenticated, nullptr);
    }
    zu::k7qIOSGameCenterLogin(gc::callbackArg(&onLoginResult), nullptr, 1);
}

void SNGameCenter_platform::onLoginResult(const void* record, void*) {
    guardedCallback([&] {
        gc::State& s = *gc::g_state;
        const auto* reply = static_cast<const gc::StatusReply*>(record);
        // A missing record is a failed answer.
        const int32_t status = reply ? reply->status : -1;
        // An unasked change can end the login here but not start one. If "A" is logged in and the
        // extension now has "B", or an id that cannot be read, the stored id is cleared and
        // login() must be called again; if it is still "A", nothing changes.
        if (!s.loginPending) {
            if (status != 0) return;
            const lang::DStringPtr id = gc::playerText(gc::kPlayerId);
            if (!id || !s.currentPlayerId || !id->equals(s.currentPlayerId)) s.currentPlayerId = nullptr;
            return;
        }
        int32_t result = gc::mapLoginStatus(status);
        DHashtablePtr player;
        if (status == 0) {
            // Status 0 alone is not enough: if the player cannot be read, the login is reported as
            // kLoginFailed with a null value. The id is stored before the report, so the delegate
            // can already start requests.
            player = gc::readPlayer();
            if (player)
                s.currentPlayerId = static_cast<lang::DString*>(player->get(textObject(u"id")));
            else
                result = kLoginFailed;
        }
        // A copy, because a delegate that releases the last back-end resets s.loginDelegate while
        // it is still running.
        const ResultDelegate delegate = s.loginDelegate;
        // The flag is cleared only after the report, so a login() called from the delegate is
        // answered with kPending. The handler clears it when the delegate raises too; otherwise
        // every later login() would be refused.
        try {
            reportResult(delegate, result, lang::DObjectPtr(player));
        } catch (const lang::DExceptionBase&) {
            gc::g_state->loginPending = false;
            throw;
        }
        gc::g_state->loginPending = false;
    });
}

// Only the stored id is forgotten; the extension is not told. Requests already waiting still
// report, and the next login() can succeed at once if the player is still authenticated.
void SNGameCenter_platform::logout() { gc::g_state->currentPlayerId = nullptr; }

bool SNGameCenter_platform::isLoggedIn() {
    // Both are needed: the extension may have a player no login() has reported, and a stored id
    // may outlast the extension's authentication.
    return zu::k7qIOSGameCenterQuery(gc::kAuthenticated) != 0 && gc::g_state->currentPlayerId;
}

int32_t SNGameCenter_platform::setShowAchievementBanner(bool on) {
    // Needs no login, and hands back the extension's answer as it is, not as one of this class's
    // status values.
    return zu::k7qIOSGameCenterQuery(on ? gc::kBannerOn : gc::kBannerOff);
}

void SNGameCenter_platform::setAchievement(const lang::DStringPtr& id, uint8_t percent,
                                           const StatusDelegate& delegate) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kSetAchievement, *holder)) return;
    // The order here holds for each request below. The text is converted before wait(), so an
    // exception from the conversion leaves no holder behind to block the operation; wait() comes
    // before the extension's call, so that a callback run during that call finds its holder.
    const Utf8Arg idArg(id);
    gc::wait(gc::kSetAchievement, holder);
    zu::k7qIOSGameCenterSubmitAchievement(idArg.get(), percent, gc::callbackArg(&_callback_SetAchievement));
}

void SNGameCenter_platform::setScore(const lang::DStringPtr& tableId, int64_t score, const StatusDelegate& delegate) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kSetScore, *holder)) return;
    const Utf8Arg idArg(tableId);
    gc::wait(gc::kSetScore, holder);
    zu::k7qIOSGameCenterSubmitScore(score, idArg.get(), gc::callbackArg(&_callback_SetScore));
}

void SNGameCenter_platform::getAchievements(const ResultDelegate& delegate) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kGetAchievements, *holder)) return;
    gc::wait(gc::kGetAchievements, holder);
    zu::k7qIOSGameCenterLoadAchievements(gc::callbackArg(&_callback_GetAchievements));
}

void SNGameCenter_platform::getAchievementsInfo(const ResultDelegate& delegate) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kGetAchievementsInfo, *holder)) return;
    gc::wait(gc::kGetAchievementsInfo, holder);
    zu::k7qIOSGameCenterLoadAchievementInfo(gc::callbackArg(&_callback_GetAchievementsInfo));
}

namespace gamecenter {
namespace {

// The score query steps; a refused load (or no query to load) is answered before the return.
void runScoreQuery(const Utf8Arg& tableId, const int32_t* page, int32_t timeScope, bool friendsOnly,
                   Callback callback) {
    void* query = zu::k7qIOSGameCenterScoreQueryNew(0, 0);
    // The null record makes the callback take the holder out and report kFailed. Without this call
    // the holder would stay, and later requests of this kind would be refused with kPending.
    if (!query) return callback(nullptr, nullptr);
    zu::k7qIOSGameCenterScoreQuerySetText(query, kQueryTableId, tableId.get());
    // Without a page neither property is set, and the extension's own range applies.
    if (page) {
        zu::k7qIOSGameCenterScoreQuerySetInt(query, kQueryFirst, page[0]);
        zu::k7qIOSGameCenterScoreQuerySetInt(query, kQueryRows, page[1]);
    }
    zu::k7qIOSGameCenterScoreQuerySetInt(query, kQueryTimeScope, timeScopeArg(timeScope));
    zu::k7qIOSGameCenterScoreQuerySetInt(query, kQueryFriendsOnly, friendsOnly ? 1 : 0);
    // A refused load is ended like a missing query, with a null record and kFailed. The query is
    // released afterwards in either case.
    if (zu::k7qIOSGameCenterScoreQueryLoad(query, callbackArg(callback)) == kLoadRefused) callback(nullptr, nullptr);
    zu::k7qIOSGameCenterScoreQueryRelease(query);
}

}  // namespace
}  // namespace gamecenter

void SNGameCenter_platform::getLeaderboardInfo(const lang::DStringPtr& tableId, const ResultDelegate& delegate,
                                               int32_t timeScope, bool friendsOnly) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kGetLeaderboardInfo, *holder)) return;
    const Utf8Arg idArg(tableId);
    gc::wait(gc::kGetLeaderboardInfo, holder);
    // No page: this callback reads the title, the range and the local player's rank, not the score
    // rows.
    gc::runScoreQuery(idArg, nullptr, timeScope, friendsOnly, &_callback_GetLeaderboardInfo);
}

void SNGameCenter_platform::loadScores(const lang::DStringPtr& tableId, int32_t first, int32_t count,
                                       const ResultDelegate& delegate, int32_t timeScope, bool friendsOnly) {
    const gc::HolderPtr holder(new gc::Holder(delegate));
    if (gc::refused(*this, gc::kLoadScores, *holder)) return;
    const Utf8Arg idArg(tableId);
    gc::wait(gc::kLoadScores, holder);
    // The order matters to runScoreQuery: page[0] becomes kQueryFirst and page[1] kQueryRows, so
    // {11, 10} asks for ten rows from position 11.
    const int32_t page[] = {first, count};
    gc::runScoreQuery(idArg, page, timeScope, friendsOnly, &_callback_LoadScores);
}

namespace gamecenter {
namespace {

template <class Call>
void show(SNGameCenter_platform& self, const StatusDelegate& delegate, Call call) {
    // `call` runs only for a logged-in player. kOk means that the extension answered 0; nothing is
    // left pending.
    const int32_t status = !self.isLoggedIn() ? SNGameCenter_platform::kNotLoggedIn
                           : call() != 0      ? SNGameCenter_platform::kFailed
                                              : SNGameCenter_platform::kOk;
    reportStatus(delegate, status);
}

}  // namespace
}  // namespace gamecenter

void SNGameCenter_platform::showPanel(const StatusDelegate& delegate) {
    gc::show(*this, delegate, [] { return zu::k7qIOSGameCenterShowPanel(); });
}

void SNGameCenter_platform::showAchievements(const StatusDelegate& delegate) {
    gc::show(*this, delegate, [] { return zu::k7qIOSGameCenterShowAchievements(); });
}

void SNGameCenter_platform::showLeaderboard(const lang::DStringPtr& tableId, int32_t timeScope,
                                            const StatusDelegate& delegate) {
    // The temporary Utf8Arg lives until the end of the full expression, so its pointer stays valid
    // throughout the call. Being inside the lambda, the conversion is skipped when nobody is
    // logged in.
    gc::show(*this, delegate,
             [&] { return zu::k7qIOSGameCenterShowScoreTable(Utf8Arg(tableId).get(), gc::timeScopeArg(timeScope)); });
}

void SNGameCenter_platform::_callback_SetAchievement(const void* reply, void*) {
    guardedCallback([&] { gc::statusReply(gc::kSetAchievement, reply); });
}

void SNGameCenter_platform::_callback_SetScore(const void* reply, void*) {
    guardedCallback([&] { gc::statusReply(gc::kSetScore, reply); });
}

void SNGameCenter_platform::_callback_GetAchievements(const void* reply, void*) {
    guardedCallback([&] {
        // Maps achievement id to percent as decimal text, for example "50"; an empty reply gives
        // an empty table with kOk.
        gc::tableReply<gc::AchievementStateReply>(gc::kGetAchievements, reply, [](const gc::AchievementStateReply& r) {
            gc::requireEntries(r.entries, r.count);
            const DHashtablePtr table = newValueTable();
            for (int32_t i = 0; i < r.count; ++i)
                table->put(gc::readField(r.entries[i].id), lang::DInteger::toString(r.entries[i].percent));
            return table;
        });
    });
}

void SNGameCenter_platform::_callback_GetAchievementsInfo(const void* reply, void*) {
    guardedCallback([&] {
        gc::tableReply<gc::AchievementInfoReply>(
            gc::kGetAchievementsInfo, reply, [](const gc::AchievementInfoReply& r) {
                gc::requireEntries(r.entries, r.count);
                const DHashtablePtr table = newValueTable();
                for (int32_t i = 0; i < r.count; ++i) {
                    // Each achievement id maps to a table of its own. All four texts are required:
                    // one unreadable description fails the whole listing.
                    const gc::AchievementInfoEntry& e = r.entries[i];
                    const DHashtablePtr info = newValueTable();
                    info->put(textObject(u"title"), gc::readField(e.title));
                    info->put(textObject(u"uncomplete_descript"), gc::readField(e.notCompletedText));
                    info->put(textObject(u"complete_descript"), gc::readField(e.completedText));
                    info->put(textObject(u"maxpoints"), lang::DInteger::toString(e.maximumPoints));
                    table->put(gc::readField(e.id), info);
                }
                return table;
            });
    });
}

void SNGameCenter_platform::_callback_GetLeaderboardInfo(const void* reply, void*) {
    guardedCallback([&] {
        gc::tableReply<gc::ScoreQueryReply>(gc::kGetLeaderboardInfo, reply, [](const gc::ScoreQueryReply& r) {
            const DHashtablePtr table = newValueTable();
            table->put(textObject(u"title"), lang::DString::fromUTF8(static_cast<const char*>(r.title)));
            table->put(textObject(u"maxrange"), lang::DLong::toString(r.maxRange));
            // A reply without a local player gives rank "0".
            table->put(textObject(u"player_rank"), lang::DInteger::toString(r.localPlayer ? r.localPlayer->rank : 0));
            return table;
        });
    });
}

void SNGameCenter_platform::_callback_LoadScores(const void* reply, void*) {
    guardedCallback([&] {
        gc::tableReply<gc::ScoreQueryReply>(gc::kLoadScores, reply, [](const gc::ScoreQueryReply& r) {
            gc::requireEntries(r.entries, r.count);
            const DHashtablePtr table = newValueTable();
            for (int32_t i = 0; i < r.count; ++i) {
                const gc::ScoreEntry& e = r.entries[i];
                // The rank text serves both as the row's "rank" and as its key in the outer table,
                // so a caller finds the row of rank 12 under "12".
                const lang::DStringPtr rank = lang::DInteger::toString(e.rank);
                const DHashtablePtr row = newValueTable();
                row->put(textObject(u"rank"), rank);
                // The player id is required, and an unreadable one fails the reply; the two
                // display texts below fall back to "Unknown" instead.
                row->put(textObject(u"id"), gc::readField(e.playerId));
                row->put(textObject(u"name"), gc::readFieldOr(e.displayName, u"Unknown"));
                row->put(textObject(u"alias"), gc::readFieldOr(e.alias, u"Unknown"));
                row->put(textObject(u"value"), lang::DLong::toString(e.value));
                row->put(textObject(u"date"), lang::DLong::toString(e.date));
                table->put(rank, row);
            }
            return table;
        });
    });
}

}  // namespace socialnetworks
