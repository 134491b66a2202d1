/*
 * Connects the player service's network class to Google Play Games: each request becomes an action
 * object that calls the back-end, turns its status and tables into the game's own types and
 * completes the observer. Requests first pass through syncSignInState, which drops a stored login
 * the back-end no longer confirms and sets signInUsed, so that isLoggedIn asks the back-end from
 * then on. Login has an action of its own, while the others derive from GpgAction and share its
 * tag. initPlatform must have created the back-end before an action runs, because backendRef
 * throws without one.
 */
#include "sdk/quillcrest/networks/gpg/google_play_games.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/network_parts.h"
#include "sdk/socialnetwork/backends/backend_factories.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;

// Inside a namespace of its own: the unity build joins this file with others.
namespace gpgnet {
namespace {

// Describes the kind and creates its networks. createSubNetwork asks isSupported again and answers
// null when the kind is unavailable, so the caller gets an empty pointer instead of the
// constructor's exception.
class GooglePlayGamesType final : public SubNetworkType {
public:
    QMT_CLASS_NAME(GooglePlayGames::_Type)
    DStringPtr getId() const override { return DStringPtr(u"gp"); }
    DStringPtr getName() const override { return DStringPtr(u"GooglePlayGames"); }
    // The switches are asked first; when they say no, the extension is not queried at all.
    bool isSupported() override { return checkSupport() && ::socialnetworks::isGooglePlayGamesAvailable(); }
    ISubNetworkPtr createSubNetwork() override {
        return isSupported() ? ISubNetworkPtr(new GooglePlayGames) : ISubNetworkPtr();
    }
};

const ActionParams kQuiet(false, false);

// Keeps a percent in 0 to 100: 130 becomes 100, and the -1 used for unreadable text becomes 0.
int32_t clampPercent(int32_t percent) { return std::clamp(percent, 0, 100); }

// Casts the action's network back to this class. A null network and one of another class both fail
// the cast and throw. The result is a plain reference, so the caller must keep the network alive
// while using it.
GooglePlayGames& gpgOf(const ISubNetworkPtr& network) {
    auto* gpg = dynamic_cast<GooglePlayGames*>(network.raw());
    if (!gpg) lang::throwNullPointerException("GooglePlayGames");
    return *gpg;
}

// The game's achievement number as the network's id; null or empty when it has none.
DStringPtr mappedAchievementId(GooglePlayGames& network, int32_t number) {
    const DStringPtr id = network.getAchievementId(lang::DInteger::toString(number));
    return id && id->length() > 0 ? id : nullptr;
}

// The remote achievement under the id, or null.
Achievement* remoteAchievement(const DHashtablePtr& remote, const DStringPtr& id) {
    // An id missing from the table and a value of another class both end as null, so callers need
    // a single test.
    return dynamic_cast<Achievement*>(remote->get(lang::DObjectPtr(id)));
}

// Signs the player in and delivers the user. It derives from BaseAction, not AuthorizedAction, and
// uses its own name as sync tag, so it does not share the tag of the GpgAction family.
class Login_Action final : public BaseAction<IUserPtr> {
public:
    Login_Action(const Observer& observer, const ISubNetworkPtr& network)
        : BaseAction(observer, kQuiet, nullptr, network) {
        name = DStringPtr(u"GooglePlayGames::Login_Action");
        setSyncTag(name);
    }
    void doExecute(const ISubNetworkPtr& network, const Observer&) override {
        GooglePlayGames& gpg = gpgOf(network);
        ::socialnetworks::SNGooglePlayGames& backend = gpg.backendRef();
        // Another installation's player may still be signed in on this device.
        if (gpg.isUpidChanged()) backend.signOut();
        backend.signIn(::socialnetworks::ResultDelegate::bind<&Login_Action::onLoggedIn>(this));
    }
    // Ends the action on every path. A successful status is not enough: without a usable id in the
    // reply there is no user, and the state is changed from success to kUnreadableReply.
    void onLoggedIn(int32_t status, const lang::DObjectPtr& info) {
        const ResultStatePtr state = GooglePlayGames::toResultState(status);
        IUserPtr user;
        if (state->isSuccess()) {
            user = GooglePlayGames::Hashtable_2_User(reportedTable(info));
            if (user) {
                // Done only once a user was read, so a failed login does not count as this
                // installation's last one. initPlatform compares against the same key.
                rememberLastLogin(gpgOf(getSubNetwork()).getUpid(), GooglePlayGames::kLastUpidKey);
                state->set(ResultState::kSuccess, nullptr);
            } else {
                state->set(ResultState::kUnreadableReply, nullptr);
            }
        }
        completeWithValue(user, state, nullptr, nullptr);
    }
};

// The authorized actions share one tag: the back-end sees one of them at a time.
template <class T>
class GpgAction : public AuthorizedAction<T> {
public:
    GpgAction(const char16_t* actionName, const typename AuthorizedAction<T>::Observer& observer,
              const ISubNetworkPtr& network)
        : AuthorizedAction<T>(observer, kQuiet, nullptr, network) {
        this->name = DStringPtr(actionName);
        this->setSyncTag(DStringPtr(GooglePlayGames::kSyncTag));
    }

protected:
    GooglePlayGames& gpg() { return gpgOf(this->getSubNetwork()); }
    // Loads the remote achievements for onLoaded.
    template <auto OnLoaded, class Self>
    void loadAchievements(Self* self) {
        // The callback is a template argument because bind takes the member function at compile
        // time; Self is the concrete action, since the callback is declared there and not in this
        // base.
        gpg().backendRef().loadAchievements(::socialnetworks::ResultDelegate::bind<OnLoaded>(self));
    }
    // The remote table on success, else null; the state says which.
    static DHashtablePtr remoteTable(const lang::DObjectPtr& table, const ResultStatePtr& state) {
        // After a successful status the result is never null: a missing or unreadable table gives
        // an empty one. A caller's null test therefore checks the status alone, and an empty table
        // simply matches nothing.
        if (!state->isSuccess()) return nullptr;
        return GooglePlayGames::hashtable_2_achievements(reportedTable(table));
    }
};

// Merges unlocked flags in both directions, so an achievement unlocked on either side ends up
// unlocked on both. The received array is changed in place and is also the delivered value; when
// loading fails it is delivered unchanged with the failed state.
class SyncAchievements_Action final : public GpgAction<lang::DboolArrayPtr> {
public:
    SyncAchievements_Action(const lang::DboolArrayPtr& flags, const Observer& observer, const ISubNetworkPtr& network)
        : GpgAction(u"GooglePlayGames::SyncAchievements_Action", observer, network), flags(flags) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        if (!flags) return completeWithValue(nullptr, codeState(ResultState::kMissingInput), nullptr, nullptr);
        loadAchievements<&SyncAchievements_Action::onAchievementsLoaded>(this);
    }
    void onAchievementsLoaded(int32_t status, const lang::DObjectPtr& table) {
        const ResultStatePtr state = GooglePlayGames::toResultState(status);
        if (const DHashtablePtr remote = remoteTable(table, state)) {
            for (int i = 0; i < flags->length(); ++i) {
                const DStringPtr id = mappedAchievementId(gpg(), i);
                Achievement* a = id ? remoteAchievement(remote, id) : nullptr;
                // Skips numbers without a mapped id, ids the remote table lacks, and flags that
                // already agree. Past this line exactly one side is unlocked.
                if (!a || bool(flags[i]) == a->isUnlocked()) continue;
                // With flags true, false, true and remote false, true, true: the first is sent as
                // 100 percent, the second is set to true here, and the third was skipped above.
                // Nothing is ever locked again.
                if (flags[i])
                    gpg().backendRef().setAchievementPercent(id, 100);
                else
                    flags[i] = true;
            }
        }
        // The state is that of the load; the submissions made above have no callback and do not
        // affect it.
        completeWithValue(flags, state, nullptr, nullptr);
    }

private:
    lang::DboolArrayPtr flags;
};

// The percent counterpart of the flag merge. The Achievement objects in the received array are
// updated in place, and the same array is delivered.
class SyncAchievementsProgress_Action final : public GpgAction<AchievementArrayPtr> {
public:
    SyncAchievementsProgress_Action(const AchievementArrayPtr& achievements, const Observer& observer,
                                    const ISubNetworkPtr& network)
        : GpgAction(u"GooglePlayGames::SyncAchievementsProgress_Action", observer, network),
          achievements(achievements) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        if (!achievements) return completeWithValue(nullptr, codeState(ResultState::kMissingInput), nullptr, nullptr);
        loadAchievements<&SyncAchievementsProgress_Action::onAchievementsLoaded>(this);
    }
    // The higher percent wins on both sides.
    void onAchievementsLoaded(int32_t status, const lang::DObjectPtr& table) {
        const ResultStatePtr state = GooglePlayGames::toResultState(status);
        if (const DHashtablePtr remote = remoteTable(table, state)) {
            for (int i = 0; i < achievements->length(); ++i) {
                Achievement* local = achievements->elementAt(i);
                const DStringPtr id = local ? mappedAchievementId(gpg(), local->id) : nullptr;
                Achievement* r = id ? remoteAchievement(remote, id) : nullptr;
                // An entry that is null, unmapped or unknown remotely is left as it is, its
                // percent not even clamped.
                if (!r) continue;
                // Local 40 and remote 65 give 65: the local entry is raised and nothing is sent.
                // Local 80 and remote 65 give 80, which is sent. Local 120 counts as 100.
                const int32_t merged = clampPercent(std::max(local->percent, r->percent));
                local->percent = merged;
                if (r->percent != merged) gpg().backendRef().setAchievementPercent(id, merged);
            }
        }
        completeWithValue(achievements, state, nullptr, nullptr);
    }

private:
    AchievementArrayPtr achievements;
};

class ShowAchievements_Action final : public GpgAction<void> {
public:
    ShowAchievements_Action(const Observer& observer, const ISubNetworkPtr& network)
        : GpgAction(u"GooglePlayGames::onShowAchievements", observer, network) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        gpg().backendRef().showAchievements();
        // The back-end call takes no callback, so success means that the screen was requested, not
        // that the player has closed it.
        finish(codeState(ResultState::kSuccess));
    }
};

class SubmitScore_Action final : public GpgAction<RankBundlePtr> {
public:
    SubmitScore_Action(int32_t table, int32_t score, const Observer& observer, const ISubNetworkPtr& network)
        : GpgAction(u"GooglePlayGames::onSubmitScores", observer, network), table(table), score(score) {}
    // No rank comes back from the platform.
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        // The back-end knows tables by key, so the game's table number is translated first.
        // Success is reported without waiting for an outcome of the submission.
        gpg().backendRef().submitScore(gpg().getScoreTableKey(table), score);
        completeWithValue(nullptr, codeState(ResultState::kSuccess), nullptr, nullptr);
    }

private:
    int32_t table;
    int32_t score;
};

// The platform's own score-table screen takes the place of a table in the game.
class ShowScores_Action final : public GpgAction<ScoreTableRecordArrayPtr> {
public:
    ShowScores_Action(const Observer& observer, const ISubNetworkPtr& network)
        : GpgAction(u"GooglePlayGames::onGetScores::_Action", observer, network) {}
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        gpg().backendRef().showLeaderboards();
        // Completes with null records: the caller must not expect rows even though the state is
        // success.
        completeWithValue(nullptr, codeState(ResultState::kSuccess), nullptr, nullptr);
    }
};

}  // namespace
}  // namespace gpgnet

ISubNetworkTypePtr GooglePlayGames::TYPE() {
    // A function-local static is built on the first call, so TYPE can be used while other static
    // objects are still being initialized. The constructor below relies on it too.
    static KindSlot kind;
    return kind.get([] { return new gpgnet::GooglePlayGamesType; });
}

GooglePlayGames::GooglePlayGames() : QuillcrestBasedSubNetwork(TYPE()) {}

GooglePlayGames::~GooglePlayGames() {
    upid = nullptr;
    backend = nullptr;
}

::socialnetworks::SNGooglePlayGames& GooglePlayGames::backendRef() {
    if (!backend) lang::throwNullPointerException("SNGooglePlayGames");
    return *backend;
}

bool GooglePlayGames::isLoggedIn() {
    // Before the first request of the run the base class's answer stands alone, and the back-end
    // is not asked.
    if (signInUsed) syncSignInState();
    return QuillcrestBasedSubNetwork::isLoggedIn();
}

void GooglePlayGames::syncSignInState() {
    // The base class's isLoggedIn is named explicitly: the override calls this method once
    // signInUsed is set, so a plain call would recurse without end. Without a back-end nothing can
    // be checked and the login is kept.
    if (QuillcrestBasedSubNetwork::isLoggedIn() && backend && !backend->isSignedIn()) {
        setCurrentUser(nullptr);
        // The stored user goes together with the current one, so the dropped login is not left
        // behind in storage.
        storeLastUser(nullptr);
    }
    signInUsed = true;
}

void GooglePlayGames::syncServiceAchievements(const lang::DboolArrayPtr& unlocked,
                                              const ObserverOf<lang::DboolArrayPtr>& done) {
    // The qualified call bypasses the override in this class, which would start the Google Play
    // Games merge instead.
    QuillcrestBasedSubNetwork::onSyncAchievements(unlocked, done);
}

ResultStatePtr GooglePlayGames::toResultState(int32_t status) {
    // Starts from failure, so every status not listed below stays failed: 2 gives kNotImplemented,
    // while 4 and -1 give kFailed. The state is a fresh object, which lets Login_Action change it
    // afterwards.
    const ResultStatePtr state = codeState(ResultState::kFailed);
    if (status == 0)
        state->set(ResultState::kSuccess, nullptr);
    else if (status >= 1 && status <= 3)
        state->set(ResultState::kNotImplemented, nullptr);
    return state;
}

IUserPtr GooglePlayGames::Hashtable_2_User(const DHashtablePtr& info) {
    if (!info) return nullptr;
    const IUserPtr user(new User(TYPE(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    const DStringPtr id = tableText(info, u"id");
    if (isBlankText(id)) return nullptr;
    user->setId(id->trim());
    user->setSubNetworkTypeId(TYPE()->getId());
    // Both characters must occur somewhere in the id, in any order; this is a rough guess at an
    // e-mail, not a validation.
    if (id->indexOf(u'@') >= 0 && id->indexOf(u'.') >= 0) user->setEmail(id);
    return user;
}

// Converts entry by entry, keeping the remote ids as keys. A null table gives an empty result, and
// values that are not tables are skipped.
DHashtablePtr GooglePlayGames::hashtable_2_achievements(const DHashtablePtr& table) {
    const DHashtablePtr result(new DHashtable(11, 75));
    for (int i = 0; table && i < table->size(); ++i) {
        const DHashtablePtr members(dynamic_cast<DHashtable*>(table->valueAt(i)));
        if (!members) continue;
        try {
            const lang::DObjectPtr id(table->keyAt(i));
            // The game's achievement number is not known here, hence -1; the sync actions find the
            // entry by its key and read only its progress.
            const lang::DPtr<Achievement> a(new Achievement(-1));
            const DStringPtr type = tableText(members, u"type");
            if (type && type->equals(u"incremental")) {
                // Text "45" gives 45; text that cannot be parsed falls back to -1, which the clamp
                // turns into 0.
                a->percent = gpgnet::clampPercent(Utils::parseInt(tableText(members, u"percent"), -1));
            } else {
                const DStringPtr state = tableText(members, u"state");
                // Reached for any type other than incremental, also a missing one. Any state but
                // unlocked leaves the new achievement as constructed.
                if (state && state->equals(u"unlocked")) a->unlock();
            }
            result->put(id, lang::DObjectPtr(a));
        } catch (const lang::DExceptionBase& e) {
            // A framework exception costs only the entry being read, which was not yet put into
            // the result; the loop goes on with the next. Other exceptions are passed on.
            if (!e.isFramework()) throw;
        }
    }
    return result;
}

bool GooglePlayGames::isFeatureAvailable(int32_t feature) {
    // Friends are refused whatever the base class would answer; other features are left to it.
    return feature != FEATURE_FRIENDS && QuillcrestBasedSubNetwork::isFeatureAvailable(feature);
}

DStringPtr GooglePlayGames::getAchievementMapKey() { return kindSettingKey(u"V3_SN_ACH_MAP_", *this); }

DStringPtr GooglePlayGames::getScoreTableMapKey() { return kindSettingKey(u"V3_SN_SCR_MAP_", *this); }

void GooglePlayGames::onLogin(const ObserverOf<IUserPtr>& done) {
    syncSignInState();
    startNetworkAction<gpgnet::Login_Action>(done, ISubNetworkPtr(this));
}

void GooglePlayGames::onLogout(const ObserverOf<void>& done) {
    // The platform's sign-out comes first, then the base class ends its own login and answers the
    // observer. Without a back-end this throws before the base class is reached.
    backendRef().signOut();
    QuillcrestBasedSubNetwork::onLogout(done);
}

void GooglePlayGames::onSyncAchievements(const lang::DboolArrayPtr& unlocked,
                                         const ObserverOf<lang::DboolArrayPtr>& done) {
    syncSignInState();
    // The sync on the line above runs before the action is created, so a login that ended
    // elsewhere is already dropped when the authorized action starts. The other requests below
    // keep the same order.
    startNetworkAction<gpgnet::SyncAchievements_Action>(unlocked, done, ISubNetworkPtr(this));
}

void GooglePlayGames::onSyncAchievementsProgress(const AchievementArrayPtr& achievements,
                                                 const ObserverOf<AchievementArrayPtr>& done) {
    syncSignInState();
    startNetworkAction<gpgnet::SyncAchievementsProgress_Action>(achievements, done, ISubNetworkPtr(this));
}

void GooglePlayGames::onShowAchievements(const ObserverOf<void>& done) {
    syncSignInState();
    startNetworkAction<gpgnet::ShowAchievements_Action>(done, ISubNetworkPtr(this));
}

// The text form of the score is ignored; only the number is submitted.
void GooglePlayGames::onSubmitScores(int32_t table, const DStringPtr&, int32_t score,
                                     const ObserverOf<RankBundlePtr>& done) {
    syncSignInState();
    startNetworkAction<gpgnet::SubmitScore_Action>(table, score, done, ISubNetworkPtr(this));
}

// Table, ranges and time scope are ignored, because the platform's screen lets the player choose
// what to see.
void GooglePlayGames::onGetScores(int32_t, int32_t, int32_t, int32_t, int32_t, TimeScope,
                                  const ObserverOf<ScoreTableRecordArrayPtr>& done) {
    syncSignInState();
    startNetworkAction<gpgnet::ShowScores_Action>(done, ISubNetworkPtr(this));
}

::socialnetworks::SNGooglePlayGamesPtr GooglePlayGames::createBackend() { return ::socialnetworks::createGooglePlayGames(); }

void GooglePlayGames::initPlatform() {
    backend = createBackend();
    // Checked before the installation id is touched, so a failed start leaves upid and upidChanged
    // as they were.
    if (!backend) lang::throwException(lang::DIllegalStateException);
    upid = installationId(*this, u"GPGUPID-", kUpidKey);
    // Login_Action reads this to sign out a player left over from another installation before it
    // signs in.
    upidChanged = differsFromLastLogin(upid, kLastUpidKey);
}

void GooglePlayGames::releasePlatform() {
    // Must precede the release: syncSignInState needs the back-end to notice a sign-out and would
    // otherwise keep the stale login. It is skipped when no request was made in this run.
    if (signInUsed) syncSignInState();
    backend = nullptr;
}

}  // namespace com::brightkeel::sdk::socialnetwork
