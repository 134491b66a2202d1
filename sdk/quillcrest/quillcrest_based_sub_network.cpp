/*
 * Serves the game's social calls for networks that run on the player service. Calls arrive at the
 * on... hooks, which start an action or answer the observer at once. A login runs through a chain:
 * login_Action asks for a session, GetGlobalSessionId_Action logs a user in when there is none,
 * the platform authorizes that user, and the answer travels back the same way. The network holds
 * the current user, while the platform holds the session and the active account, so the two must
 * be changed together. Page addresses are filled from templates in the settings.
 */
#include "sdk/quillcrest/quillcrest_based_sub_network.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/account_actions.h"
#include "sdk/quillcrest/bonus_actions.h"
#include "sdk/quillcrest/composite_actions.h"
#include "sdk/quillcrest/data_slot_actions.h"
#include "sdk/quillcrest/profile_actions.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/quillcrest/score_actions.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::IUserPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// A new object for every answer, because a state can be changed in place with set and must not be
// shared between observers.
ResultStatePtr baseState(int32_t code, const char16_t* message = nullptr) {
    return ResultStatePtr(new ResultState(code, message ? DStringPtr(message) : DStringPtr()));
}

DStringPtr numberText(int64_t v) { return lang::DLong::toString(v); }

// The on... hooks receive no ActionParams from their caller, so the actions they start use these.
const sn::ActionParams kBaseQuiet(false, false);

// The answer of an operation the service cannot serve.
template <class O, class... V>
void answerAt(const O& done, QuillcrestBasedSubNetwork* self, int32_t code, const char16_t* message, V&&... value) {
    // The observer is called before the hook returns, so callers must be ready for an answer
    // inside their own call. An unset observer is skipped. The value, for observers that take one,
    // comes before the state.
    if (done.isSet()) done.invoke(static_cast<V&&>(value)..., baseState(code, message), nullptr, sn::ISubNetworkPtr(self));
}

constexpr const char16_t* kUnimplemented = u"UNIMPLEMENTED!!!";

// An authorized page action: its session is live, then the page opens.
class ProfilePage_Action final : public sn::AuthorizedAction<void> {
public:
    ProfilePage_Action(const Observer& observer, const QuillcrestBasedSubNetworkPtr& network)
        : AuthorizedAction(observer, kBaseQuiet, nullptr, sn::ISubNetworkPtr(network)), owner(network) {
        name = DStringPtr(u"AuthorizedAction::_Action");
    }
    void doExecute(const sn::ISubNetworkPtr&, const Observer&) override {
        // The address is asked for here and not in the constructor, so that it is built after the
        // authorization and can carry the session that is live by then.
        Utils::platformRequest(owner->getProfilePageUrl());
        finish(baseState(ResultState::kSuccess));
    }

private:
    QuillcrestBasedSubNetworkPtr owner;
};

// Shows a score table as a web page in place of fetched rows. The completion therefore carries
// null records even on success, and an observer must go by the state.
class ScorePage_Action final : public sn::AuthorizedAction<sn::ScoreTableRecordArrayPtr> {
public:
    ScorePage_Action(const DStringPtr& key, int32_t topOffset, int32_t topCount, int32_t aboveCount,
                     int32_t belowCount, const Observer& observer, const QuillcrestBasedSubNetworkPtr& network)
        : AuthorizedAction(observer, kBaseQuiet, nullptr, sn::ISubNetworkPtr(network)),
          key(key),
          topOffset(topOffset),
          topCount(topCount),
          aboveCount(aboveCount),
          belowCount(belowCount),
          owner(network) {
        name = DStringPtr(u"AuthorizedAction::_Action");
    }
    void doExecute(const sn::ISubNetworkPtr&, const Observer&) override {
        // Starts as failed and turns to success only once there is an address to open; a missing
        // page template thus needs no branch of its own.
        const ResultStatePtr state = baseState(ResultState::kFailed);
        if (const DStringPtr url = owner->scorePageUrl(key, topOffset, topCount, aboveCount, belowCount)) {
            Utils::platformRequest(url);
            state->set(ResultState::kSuccess, nullptr);
        }
        completeWithValue(nullptr, state, nullptr, nullptr);
    }

private:
    DStringPtr key;
    int32_t topOffset, topCount, aboveCount, belowCount;
    QuillcrestBasedSubNetworkPtr owner;
};

}  // namespace

// The settings are read once, here. Blank templates become null, which the rest of the class takes
// to mean that there is no such page. An absent mode counts as 1, the value that keeps scores out
// of the web page.
QuillcrestBasedSubNetwork::QuillcrestBasedSubNetwork(const sn::ISubNetworkTypePtr& kind) : AbstractSubNetwork(kind) {
    profilePageTemplate = nonBlankOrNull(BKLib::getProperty(DStringPtr(u"BK-prf")));
    discussionPageTemplate = nonBlankOrNull(BKLib::getProperty(DStringPtr(u"BK-d")));
    scorePageTemplate = nonBlankOrNull(BKLib::getProperty(DStringPtr(u"BK-url_scr")));
    scoreMode = BKLib::getIntProperty(DStringPtr(u"BK-mode"), 1);
}

QuillcrestBasedSubNetwork::~QuillcrestBasedSubNetwork() = default;

// Only the test trims; text that passes is returned as it was. Three spaces give null, while " a "
// stays " a ".
DStringPtr QuillcrestBasedSubNetwork::nonBlankOrNull(const DStringPtr& text) {
    if (!text || text->trim()->length() == 0) return nullptr;
    return text;
}

// Needs both a mode other than 1 and a template. Mode 2 without a template gives false, so the
// scores are then fetched from the service and no empty page is opened.
bool QuillcrestBasedSubNetwork::isScoresEmbedded() { return scoreMode != 1 && scorePageTemplate; }

// A login here is a request for a session: login_Action calls obtainSession, which runs the actual
// login only when the network has no user with an id. A user who is already known is therefore
// authorized again without being asked.
void QuillcrestBasedSubNetwork::login(const sn::ObserverOf<IUserPtr>& observer, const sn::ActionParams& params,
                                      void* userData) {
    const lang::DPtr<login_Action> action(new login_Action(observer, params, userData, QuillcrestBasedSubNetworkPtr(this)));
    action->start(DStringPtr(kLoginSyncTag));
}

void QuillcrestBasedSubNetwork::obtainSession(const sn::ValueObserver<DStringPtr>& observer,
                                              const sn::ActionParams& params, void* userData) {
    const lang::DPtr<GetGlobalSessionId_Action> action(
        new GetGlobalSessionId_Action(observer, params, userData, QuillcrestBasedSubNetworkPtr(this)));
    action->start(action->getName());
}

// Throws when the platform is missing or of another class, so callers can use the reference
// unchecked. Actions that have to cope without a platform use QuillcrestActionBase::platform,
// which gives null.
QuillcrestPlatform& QuillcrestBasedSubNetwork::platformRef() {
    auto* platform = dynamic_cast<QuillcrestPlatform*>(getPlatform().raw());
    if (!platform) lang::throwNullPointerException("QuillcrestPlatform");
    return *platform;
}

// Null logs the user out: the session is cleared, and the platform's active account is forgotten
// too if it belongs to the same user. Any other value only replaces the current user and leaves
// the session and the active account as they are.
void QuillcrestBasedSubNetwork::setCurrentUser(const IUserPtr& u) {
    if (!u) {
        clearSession();
        // The old user must be read before setUser at the end replaces it, or there would be
        // nothing left to compare with the active account.
        const IUserPtr current = getUser();
        QuillcrestPlatform& platform = platformRef();
        const IUserPtr active = platform.getActiveUser();
        // The active account can differ from this network's user, for example when another network
        // set it. It then stays stored, and logging out here does not remove it.
        if (current && active && current->equals(active.raw())) platform.setActiveUser(nullptr);
    }
    setUser(u);
}

void QuillcrestBasedSubNetwork::clearSession() { platformRef().clearSession(); }

// Fills the three marks a page template may hold. With the display name "ab" and the session "x1",
// "u=[L]&p=[P]&s=[S]" becomes "u=ab&p=&s=x1". A null template gives null, which callers read as no
// page; a missing user or session gives an empty value.
DStringPtr QuillcrestBasedSubNetwork::fillPageTemplate(const DStringPtr& pageTemplate) {
    if (!pageTemplate) return nullptr;
    const IUserPtr u = getUser();
    const DStringPtr empty(u"");
    const DStringPtr name = u ? u->getDisplayName() : empty;
    DStringPtr out = Utils::replaceAll(pageTemplate, DStringPtr(u"[L]"), Utils::urlEncode(name));
    // The page opens in the system's browser, whose history and logs keep the address: the
    // password never goes into it. The session, which the page signs in with, does.
    out = Utils::replaceAll(out, DStringPtr(u"[P]"), empty);
    const DStringPtr session = platformRef().getSession();
    return Utils::replaceAll(out, DStringPtr(u"[S]"), Utils::urlEncode(session ? session : empty));
}

// The table's id from the network's mapping, or the number itself as text: table 3 without a
// mapping has the key "3". The record ids in the properties are stored under this key, so a
// changed mapping also changes where they are looked up.
DStringPtr QuillcrestBasedSubNetwork::getScoreTableKey(int32_t table) {
    const DStringPtr text = numberText(table);
    const DStringPtr mapped = getScoreTableId(text);
    return mapped ? mapped : text;
}

int32_t QuillcrestBasedSubNetwork::serviceAchievementId(int32_t gameId) {
    // The -1 stands for an achievement without a usable number on the service;
    // toServiceAchievementIds leaves such entries out.
    return Utils::parseInt(getAchievementId(numberText(gameId)), -1);
}

// Moves the flags from the game's numbering to the service's. With game ids 0, 1 and 2 mapped to
// 4, nothing and 7, the flags true, false, true give an array of 8 with entries 4 and 7 set. The
// length depends on the mapping alone, not on what is unlocked. When nothing is mapped the maximum
// stays -1 and the array is empty.
lang::DboolArrayPtr QuillcrestBasedSubNetwork::toServiceAchievementIds(const lang::DboolArrayPtr& flags) {
    if (!flags) return nullptr;
    int32_t max = -1;
    for (int i = 0; i < flags->length(); ++i) max = std::max(max, serviceAchievementId(i));
    // The cap is applied before adding 1, so a huge id in the mapping cannot decide the size of
    // the array. Ids above the cap fail the range test below and are dropped.
    const int32_t n = std::min(max, kMaxMappedAchievementId) + 1;
    lang::DboolArrayPtr out(new lang::DboolArray(n));
    for (int i = 0; i < flags->length(); ++i) {
        const int32_t m = serviceAchievementId(i);
        // Only true is ever written. If two game achievements share a service id, one of them
        // being unlocked is enough, and a locked one later in the loop cannot undo it.
        if (m >= 0 && m < n && flags[i]) out[m] = true;
    }
    return out;
}

// Taken from the platform's active account, not from this network's current user; the two can
// differ. Without an active account the answer is -1.
int32_t QuillcrestBasedSubNetwork::getActivePlayerId() {
    const IUserPtr active = platformRef().getActiveUser();
    return active ? active->getQcUserId() : -1;
}

// The page's address with the table and the wanted range of rows added. Null without a template,
// which ScorePage_Action reports as a failure.
DStringPtr QuillcrestBasedSubNetwork::scorePageUrl(const DStringPtr& key, int32_t topOffset, int32_t topCount,
                                                   int32_t aboveCount, int32_t belowCount) {
    DStringPtr url = fillPageTemplate(scorePageTemplate);
    if (!url) return nullptr;
    // The score actions keep the record id under the plain key; only the address is encoded.
    const int32_t recordId = getProperties()->getInt(DStringPtr(kRecordIdPrefix) + key, 0);
    const DStringPtr enc = Utils::urlEncode(key);
    // The template may already have a query of its own: "page" continues with "?game_id=", while
    // "page?x=1" continues with "&game_id=". A second "?" would become part of the last value.
    url = url + (url->indexOf(u'?') < 0 ? u"?" : u"&") + u"game_id=" + numberText(BKLib::getGameId()) +
          u"&top_offset=" + numberText(topOffset) + u"&top_count=" + numberText(topCount) + u"&above_count=" +
          numberText(aboveCount) + u"&below_count=" + numberText(belowCount) + u"&record_id=" + numberText(recordId) +
          u"&table=" + enc + u"&type=global";
    if (systemName) url = url + u"&system=" + systemName;
    return url;
}

int32_t QuillcrestBasedSubNetwork::getProgressSlot() {
    return BKLib::getIntProperty(DStringPtr(u"lib.progress_slot_index"), -1);
}

// A key from the settings is used exactly as it stands. The platform suffix applies only to the
// built-in key: with platform type 2 and the switch on, that one becomes "__data2". Changing any
// of these settings makes the game look for saved progress under another key.
DStringPtr QuillcrestBasedSubNetwork::getProgressKey() {
    DStringPtr fallback(u"__data");
    if (BKLib::getBoolProperty(DStringPtr(u"lib.progress_slot_key_add_platform"), false))
        fallback = fallback + numberText(lang::DSystem::getPlatformType());
    const DStringPtr key = BKLib::getProperty(DStringPtr(u"lib.progress_slot_key"));
    return key ? key : fallback;
}

bool QuillcrestBasedSubNetwork::isFeatureAvailable(int32_t feature) {
    // An absent switch counts as on, so a feature has to be turned off explicitly in the settings.
    const auto on = [](const char16_t* key) { return BKLib::getBoolProperty(DStringPtr(key), true); };
    switch (feature) {
        case FEATURE_NONE:
        case FEATURE_FRIENDS:
        case FEATURE_STORE_DATA:
        case FEATURE_STORE_PROGRESS:
        case FEATURE_SYSTEM_MESSAGES:
            return true;
        // The page features have no switch of their own; they are there exactly when an address
        // can be built.
        case FEATURE_EMBEDDED_PROFILE_INFO:
            return getProfilePageUrl() != nullptr;
        case FEATURE_EMBEDDED_DISCUSSION:
            return getDiscussionPageUrl() != nullptr;
        case FEATURE_ACHIEVEMENTS:
            return on(u"BK-ach");
        case FEATURE_SCORES:
            return on(u"BK-scr");
        case FEATURE_PROMOCODES:
            return on(u"BK-pcode_enter");
        case FEATURE_OWN_PROMOCODES:
            return on(u"BK-pcode_get");
        case FEATURE_BONUSES:
            return on(u"BK-bonuses");
        // Features this class does not know are reported as missing, so a new constant needs its
        // own case before a game can see it.
        default:
            return false;
    }
}

// Nothing is sent to the service. The user and the session are dropped first, so an observer that
// asks for the user during the answer already finds none.
void QuillcrestBasedSubNetwork::onLogout(const sn::ObserverOf<void>& done) {
    setCurrentUser(nullptr);
    answerAt(done, this, ResultState::kSuccess, nullptr);
}

void QuillcrestBasedSubNetwork::onShowUserProfileInfo(const sn::ObserverOf<void>& done) {
    // Checked before the action starts, so that no session is requested for a page that does not
    // exist.
    if (!getProfilePageUrl()) return answerAt(done, this, ResultState::kNotPermitted, nullptr);
    startUntagged(new ProfilePage_Action(done, QuillcrestBasedSubNetworkPtr(this)));
}

// Unlike the profile page, this one opens directly, without an action that authorizes first; the
// address uses whatever session is held at that moment. The event is logged only when a page was
// opened.
void QuillcrestBasedSubNetwork::onShowDiscussion(const sn::ObserverOf<void>& done) {
    int32_t code = ResultState::kNotPermitted;
    if (const DStringPtr url = getDiscussionPageUrl()) {
        Utils::platformRequest(url);
        code = ResultState::kSuccess;
        Utils::logEvent(DStringPtr(u"discussion"), nullptr);
    }
    answerAt(done, this, code, nullptr);
}

// The list is asked for the platform's active account as it is at the moment of the call. The
// filter has no effect here.
void QuillcrestBasedSubNetwork::onGetFriendList(FriendListFilter, const sn::ObserverOf<sn::IUserArrayPtr>& done) {
    startUntagged(new GetFriendList_Action(getActivePlayerId(), done, kBaseQuiet, nullptr, QuillcrestBasedSubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onSubmitData(const qmt::util::DHashtablePtr& data, int32_t slot,
                                             const sn::ObserverOf<void>& done) {
    startUntagged(new Quillcrest_SubmitAdData_Action(done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this), data, slot));
}

void QuillcrestBasedSubNetwork::onGetData(const lang::DStringArrayPtr& keys, int32_t slot, const IUserPtr& user,
                                          const sn::ObserverOf<qmt::util::DHashtablePtr>& done) {
    startUntagged(new GetData_Action(keys, slot, user, done, kBaseQuiet, nullptr, QuillcrestBasedSubNetworkPtr(this)));
}

// The flags are converted to the service's numbering before they go to the action. The progress
// variant below hands its achievements over unchanged.
void QuillcrestBasedSubNetwork::onSyncAchievements(const lang::DboolArrayPtr& unlocked,
                                                   const sn::ObserverOf<lang::DboolArrayPtr>& done) {
    startUntagged(new Quillcrest_SyncAchievements_Action(done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this),
                                                       toServiceAchievementIds(unlocked)));
}

void QuillcrestBasedSubNetwork::onSyncAchievementsProgress(const sn::AchievementArrayPtr& achievements,
                                                           const sn::ObserverOf<sn::AchievementArrayPtr>& done) {
    startUntagged(new SyncAchievementsProgress_Action(achievements, done, kBaseQuiet, nullptr,
                                                    QuillcrestBasedSubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onShowAchievements(const sn::ObserverOf<void>& done) {
    answerAt(done, this, ResultState::kNotPermitted, nullptr);
}

void QuillcrestBasedSubNetwork::onSubmitScores(int32_t table, const DStringPtr& playerName, int32_t score,
                                               const sn::ObserverOf<sn::RankBundlePtr>& done) {
    startUntagged(new Quillcrest_SubmitScores_Action(getScoreTableKey(table), playerName, score, done,
                                                   kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
}

// Passes the plain table number on, where the other score calls pass the table's key. The time
// scope has no effect in either variant of onGetScores.
void QuillcrestBasedSubNetwork::onGetScores(int32_t table, TimeScope, const sn::IUserArrayPtr& users, bool withMe,
                                            const sn::ObserverOf<sn::IUserArrayPtr>& done) {
    startUntagged(new GetUsersScores_Action(table, users, withMe, done, kBaseQuiet, nullptr,
                                          QuillcrestBasedSubNetworkPtr(this)));
}

// Two ways to the same table: rows fetched from the service, or the page opened in the browser. In
// the second case the observer gets null in place of the rows.
void QuillcrestBasedSubNetwork::onGetScores(int32_t table, int32_t topOffset, int32_t topCount, int32_t aboveCount,
                                            int32_t belowCount, TimeScope,
                                            const sn::ObserverOf<sn::ScoreTableRecordArrayPtr>& done) {
    const DStringPtr key = getScoreTableKey(table);
    if (!isScoresEmbedded()) {
        startUntagged(new Quillcrest_GetScores_Action(key, topOffset, topCount, aboveCount, belowCount, done,
                                                    kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
        return;
    }
    startUntagged(new ScorePage_Action(key, topOffset, topCount, aboveCount, belowCount, done,
                                     QuillcrestBasedSubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onDownloadContent(int32_t, const sn::ObserverOf<lang::DbyteArrayPtr>& done) {
    // The typed null fills the value place of the observer; the other operations without a service
    // behind them do the same with an empty value of their type.
    answerAt(done, this, ResultState::kNotImplemented, kUnimplemented, lang::DbyteArrayPtr());
}

void QuillcrestBasedSubNetwork::onUploadContent(const DStringPtr&, const DStringPtr&, const lang::DbyteArrayPtr&,
                                                const sn::ObserverOf<void>& done) {
    answerAt(done, this, ResultState::kNotImplemented, kUnimplemented);
}

void QuillcrestBasedSubNetwork::onGetContentPrice(int32_t, const sn::ObserverOf<int32_t>& done) {
    // The price of 0 only fills the value place. Callers must look at the state before taking it
    // for a free item.
    answerAt(done, this, ResultState::kNotImplemented, kUnimplemented, int32_t{0});
}

void QuillcrestBasedSubNetwork::onRefresh(const sn::ObserverOf<void>& done) {
    startUntagged(new Quillcrest_GetUserId_Action(done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onListContent(const DStringPtr&, const DStringPtr&, int32_t, int32_t,
                                              const sn::ObserverOf<lang::DStringArrayPtr>& done) {
    answerAt(done, this, ResultState::kNotImplemented, kUnimplemented, lang::DStringArrayPtr());
}

void QuillcrestBasedSubNetwork::onOpenContent(int32_t, int32_t, const sn::ObserverOf<void>& done) {
    answerAt(done, this, ResultState::kNotImplemented, kUnimplemented);
}

void QuillcrestBasedSubNetwork::onGetServerTime(const sn::ObserverOf<int64_t>& done) {
    startUntagged(new Quillcrest_GetServerTime_Action(done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onActivatePromocode(const DStringPtr& code,
                                                    const sn::ObserverOf<qmt::util::DHashtablePtr>& done) {
    // Logged at the call, before the service has judged the code, so the event counts attempts and
    // not successes. Checking one's own code below starts the same action with the flag set to
    // true and logs nothing.
    Utils::logEvent(DStringPtr(u"pcode_activate"), code);
    startUntagged(new Quillcrest_GetPromocodeBonuses_Action(code, false, done, kBaseQuiet, nullptr,
                                                          sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onCheckOwnPromocode(const DStringPtr& code,
                                                    const sn::ObserverOf<qmt::util::DHashtablePtr>& done) {
    startUntagged(new Quillcrest_GetPromocodeBonuses_Action(code, true, done, kBaseQuiet, nullptr,
                                                          sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onGetOwnPromocode(const sn::ObserverOf<DStringPtr>& done) {
    startUntagged(new Quillcrest_GetOwnPromocode_Action(done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onGetBonuses(int32_t id, const sn::ObserverOf<sn::DHashtableArrayPtr>& done) {
    startUntagged(new Quillcrest_GetBonuses_Action(id, done, kBaseQuiet, nullptr, sn::ISubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onSendSystemMessage(const sn::MessagePtr& message,
                                                    const sn::ObserverOf<sn::IUserArrayPtr>& done) {
    startUntagged(new SendSystemMessage_Action(message, done, kBaseQuiet, nullptr, QuillcrestBasedSubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onGetSystemMessages(const sn::ObserverOf<sn::MessageArrayPtr>& done) {
    startUntagged(new GetSystemMessages_Action(done, kBaseQuiet, nullptr, QuillcrestBasedSubNetworkPtr(this)));
}

void QuillcrestBasedSubNetwork::onPublish(const sn::PostPtr&, const sn::ObserverOf<void>& done) {
    answerAt(done, this, ResultState::kNotPermitted, nullptr);
}

void QuillcrestBasedSubNetwork::onInvite(const DStringPtr&, const sn::IUserArrayPtr&,
                                         const sn::ObserverOf<sn::IUserArrayPtr>& done) {
    answerAt(done, this, ResultState::kNotPermitted, nullptr, sn::IUserArrayPtr());
}

// ---- session, login and player ids

GetGlobalSessionId_Action::GetGlobalSessionId_Action(const Observer& observer, const sn::ActionParams& params,
                                                     void* userData, const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::GetGlobalSessionId_Action");
    setSyncTag(name);
}

// A user with an id goes straight on to the authorization. Without one the network's login runs
// first and the action continues in onLoginResult; until then it stays unfinished.
void GetGlobalSessionId_Action::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    const IUserPtr u = owner->getUser();
    if (!u || !u->getId()) {
        owner->startLogin(sn::ObserverOf<IUserPtr>::bind<&GetGlobalSessionId_Action::onLoginResult>(this));
        return;
    }
    onUser(u, baseState(ResultState::kSuccess));
}

void GetGlobalSessionId_Action::onLoginResult(const IUserPtr& u, const ResultStatePtr& state, void*,
                                              const sn::ISubNetworkPtr&) {
    // The user must be stored before the session is requested: login_Action later takes its result
    // from owner->getUser() and not from this callback. A failed login leaves the current user as
    // it was.
    if (state && state->isSuccess() && u) owner->setUser(u);
    onUser(u, state);
}

// Both ways, with and without a login, meet here. A failed state is passed on unchanged, so the
// observer sees the login's own code. A success without a user id is turned into a failure, since
// there is nobody to authorize.
void GetGlobalSessionId_Action::onUser(const IUserPtr& u, const ResultStatePtr& state) {
    if (!state) return completeWithValue(nullptr, nullptr, nullptr, nullptr);
    if (!state->isSuccess()) return completeWithValue(nullptr, state, nullptr, nullptr);
    if (!u || !u->getId()) return completeWithValue(nullptr, baseState(ResultState::kFailed), nullptr, nullptr);
    // The platform gets this action's own completion, so the session it obtains, or its error,
    // ends the action directly.
    owner->platformRef().authorize(u, sn::ISubNetworkPtr(owner), completionDelegate(), kBaseQuiet, nullptr);
}

login_Action::login_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                           const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::login_Action");
    // Takes the common login tag and not its own name, the same tag login() passes to start.
    setSyncTag(DStringPtr(sn::AbstractSubNetwork::kLoginSyncTag));
}

void login_Action::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    owner->obtainSession(sn::ValueObserver<DStringPtr>::bind<&login_Action::onSessionResult>(this), kBaseQuiet, this);
}

// The session text is not needed here: success only means that the network's user is authorized,
// and that user is the result. A missing state counts as failure and gives no user.
void login_Action::onSessionResult(const DStringPtr&, const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
    completeWithValue(state && state->isSuccess() ? owner->getUser() : IUserPtr(), state, nullptr, nullptr);
}

void login_Action::beforeDeliver(const ResultStatePtr& state) {
    // The network has the last word on the user. If it refuses to store him, the observer gets
    // null as well, so that nobody is told of a user the network does not hold. After a failure
    // the network is called with null.
    if (!owner->storeDeliveredUser(state && state->isSuccess() ? result : IUserPtr(), state)) result = nullptr;
}

// Keeps the caller's own array: the ids are written into its user objects, and the same array
// comes back as the result.
FillQuillcrestIDs_Action::FillQuillcrestIDs_Action(const sn::IUserArrayPtr& users, const Observer& observer,
                                                   const sn::ActionParams& params, void* userData,
                                                   const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)), users(users) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::FillQuillcrestIDs_Action");
}

FillQuillcrestIDs_Action::~FillQuillcrestIDs_Action() = default;

void FillQuillcrestIDs_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    using IdInfo = Quillcrest_GetQuillcrestIdBySubNetId_Action::IdInfo;
    qmt::util::DVectorPtr infos(new qmt::util::DVector());
    const int n = users ? users->length() : 0;
    for (int i = 0; i < n; ++i) {
        const IUserPtr u(users->elementAt(i));
        // Leaves out users who already have a player id and those who cannot be looked up because
        // their id or network type is missing. Of three users with player ids 5, 0 and 0, the last
        // one without a network type, only the second is asked for.
        if (!u || u->getQcUserId() > 0 || !u->getId() || !u->getSubNetworkTypeId()) continue;
        // The -1 marks the record as not yet mapped; onIdsMapped takes over only ids above 0.
        infos->addElement(lang::DObjectPtr(new IdInfo(-1, u->getId(), u->getSubNetworkTypeId())));
    }
    // With nobody to look up, or no array at all, the action succeeds at once and sends no
    // request.
    if (infos->size() == 0) return completeWithValue(users, baseState(ResultState::kSuccess), nullptr, nullptr);
    startUntagged(new Quillcrest_GetQuillcrestIdBySubNetId_Action(
        infos, sn::ValueObserver<qmt::util::DVectorPtr>::bind<&FillQuillcrestIDs_Action::onIdsMapped>(this),
        kBaseQuiet, this, subNetwork));
}

// Users were left out when the request was built, so a record's position says nothing about the
// user's position in the array. The third user may well be record 0, which is why each one is
// searched for again.
void FillQuillcrestIDs_Action::onIdsMapped(const qmt::util::DVectorPtr& infos, const ResultStatePtr& state, void*,
                                           const sn::ISubNetworkPtr&) {
    using IdInfo = Quillcrest_GetQuillcrestIdBySubNetId_Action::IdInfo;
    const bool ok = state && state->isSuccess();
    if (ok && infos) {
        for (int i = 0; i < infos->size(); ++i) {
            const lang::DObjectPtr item(infos->elementAt(i));
            auto* info = dynamic_cast<IdInfo*>(item.raw());
            // A record the service could not map is no error; its user keeps the id he had, and
            // the action still succeeds.
            if (!info || info->quillcrestId <= 0) continue;
            if (const IUserPtr u = findUser(item)) u->setQcUserId(info->quillcrestId);
        }
    }
    // On failure the observer gets null and not the array, whose users are then unchanged.
    completeWithValue(ok ? users : sn::IUserArrayPtr(), state, nullptr, nullptr);
}

IUserPtr FillQuillcrestIDs_Action::findUser(const lang::DObjectPtr& item) {
    auto* info = dynamic_cast<Quillcrest_GetQuillcrestIdBySubNetId_Action::IdInfo*>(item.raw());
    // The record's two texts are the ones equals is called on below, so they have to be checked
    // for null first.
    if (!info || !info->subNetUserId || !info->subNetTypeId || !users) return nullptr;
    for (int i = 0; i < users->length(); ++i) {
        const IUserPtr u(users->elementAt(i));
        // The id alone is not enough: two networks can give the same id to different players, so
        // the network type has to match as well.
        if (u && info->subNetUserId->equals(u->getId().raw()) && info->subNetTypeId->equals(u->getSubNetworkTypeId().raw()))
            return u;
    }
    return nullptr;
}

}  // namespace com::brightkeel::sdk::quillcrest
