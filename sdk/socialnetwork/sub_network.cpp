/*
 * Runs the operations of a social network as actions and keeps what a network remembers between
 * them. A public call packs its arguments into an action, the action calls the matching on...
 * hook, and the result travels back through the action's observer. Login and logout also update
 * the last user in the platform's store, from which isLoggedIn answers. Progress calls are built
 * on submitData and getData with one key and slot. attachPlatform must come before anything that
 * touches the store, since getPlatform throws until then.
 */
#include "sdk/socialnetwork/sub_network.h"

#include <tuple>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/socialnetwork/actions/action.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;
using qmt::util::DStringManager;

namespace {

// The flag under the first key says whether a last user exists, while the second prefixes that
// user's fields. Forgetting a user therefore needs only the flag cleared.
constexpr const char16_t* kPresentKey = u"_last_user_pres_";
constexpr const char16_t* kLastUserPrefix = u"_last_user_____";

enum Mode { kPlain, kLogin, kLogout };

DHashtablePtr newTable() { return DHashtablePtr(new DHashtable(11, 75)); }

ResultStatePtr notPermitted() { return ResultStatePtr(new ResultState(ResultState::kNotPermitted, nullptr)); }

// An answer given before any action exists: an empty observer hears nothing, and one whose
// target died is dropped as a delivery would drop it.
template <class Observer, class... V>
void answerNow(const Observer& observer, const V&... v) {
    if (!observer.isSet()) return;
    try {
        observer.invoke(v...);
    } catch (const lang::DExceptionBase& e) {
        // Only framework exceptions are swallowed here; any other reaches the caller of the
        // operation.
        if (!e.isFramework()) throw;
    }
}

// The settings switch of features 1..14.
const char16_t* featureSwitch(int32_t feature) {
    // Slot 0 is empty so that the feature number serves directly as the index. Features 9 and 10
    // share one switch, so turning off FEATURE_PROMOCODES turns off both.
    static constexpr const char16_t* kSwitches[] = {
        nullptr,
        u"FEATURE_EMBEDDED_PROFILE_INFO",
        u"FEATURE_EMBEDDED_DISCUSSION",
        u"FEATURE_FRIENDS",
        u"FEATURE_STORE_DATA",
        u"FEATURE_STORE_PROGRESS",
        u"FEATURE_ACHIEVEMENTS",
        u"FEATURE_SCORES",
        u"FEATURE_SERVER_CONTENT",
        u"FEATURE_PROMOCODES",
        u"FEATURE_PROMOCODES",
        u"FEATURE_BONUSES",
        u"FEATURE_SYSTEM_MESSAGES",
        u"FEATURE_PUBLISH",
        u"FEATURE_INVITE",
    };
    // The range check guards the array access. A null answer means the feature has no switch, and
    // isFeatureSupported then leaves the decision to isFeatureAvailable.
    return feature >= 1 && feature <= 14 ? kSwitches[feature] : nullptr;
}

}  // namespace

// One call of an operation: its arguments as passed, the feature it needs and the hook that
// does the work. Login and logout keep the last user on delivery.
template <int M, class T, int32_t Feature, auto Hook, class... A>
class OperationAction final : public BaseAction<T> {
public:
    using Observer = ObserverOf<T>;
    // The arguments are copied into the action, so the hook does not depend on the caller's
    // references. A null fixedName leaves the name as the base class set it.
    OperationAction(AbstractSubNetwork* network, const char16_t* fixedName, const Observer& observer,
                    const ActionParams& params, void* userData, const A&... args)
        : BaseAction<T>(observer, params, userData, ISubNetworkPtr(network)), args(args...) {
        if (fixedName) this->name = DStringPtr(fixedName);
    }
    int32_t getRequiredFeature() override { return Feature; }
    // The cast holds because the constructor accepts only an AbstractSubNetwork. The stored
    // arguments are unpacked in their original order with the observer added last, which is the
    // parameter order a hook must have.
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& done) override {
        auto* network = static_cast<AbstractSubNetwork*>(subNetwork.get());
        std::apply([&](const A&... a) { (network->*Hook)(a..., done); }, args);
    }
    // The store is updated before the observer is told, so an observer that asks isLoggedIn sees
    // the new state. A failed login stores null and so forgets the earlier user, whereas a failed
    // logout leaves the user in place. If saving fails, a success state becomes kFailed before
    // delivery, and login also drops its user, so nobody receives a user that was not stored.
    void notifyObserver(const Observer& observer, const ResultStatePtr& state) override {
        auto* network = static_cast<AbstractSubNetwork*>(this->getSubNetwork().get());
        const bool success = state && state->isSuccess();
        if constexpr (M == kLogin)
            if (!network->storeDeliveredUser(success ? this->result : IUserPtr(), state)) this->result = nullptr;
        if constexpr (M == kLogout)
            if (success) network->storeDeliveredUser(nullptr, state);
        BaseAction<T>::notifyObserver(observer, state);
    }

private:
    // Pointer arguments are held as pointers, so the table or array behind them is not duplicated.
    // A change the caller makes before the hook runs is seen by the hook.
    std::tuple<A...> args;
};

namespace {

// The hook is a template argument, so each operation gets its own action type and a hook whose
// parameters do not fit fails to compile. A null tag starts the action with a null string as its
// tag.
template <int M, class T, int32_t Feature, auto Hook, class... A>
void startOperation(AbstractSubNetwork* network, const char16_t* name, const char16_t* tag,
                    const ObserverOf<T>& observer, const ActionParams& params, void* userData, const A&... args) {
    const ActionPtr action(
        new OperationAction<M, T, Feature, Hook, A...>(network, name, observer, params, userData, args...));
    action->start(tag ? DStringPtr(tag) : DStringPtr());
}

}  // namespace

// Reads the progress entry through getData, which needs the data-store feature.
class GetProgressAction final : public BaseAction<lang::DbyteArrayPtr> {
public:
    GetProgressAction(int32_t slot, const DStringPtr& key, const IUserPtr& user, const Observer& observer,
                      const ActionParams& params, void* userData, AbstractSubNetwork* network)
        : BaseAction(observer, params, userData, ISubNetworkPtr(network)), slot(slot), key(key), user(user) {
        name = DStringPtr(u"AbstractSubNetwork::getProgress_Action");
    }
    // Starts a second action through getData and returns without a result. This action ends only
    // when onDataReceived calls completeWithValue, which is why the observer passed in is not
    // used.
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer&) override {
        lang::DStringArrayPtr keys(new lang::DStringArray(1));
        keys->setElementAt(0, key.raw());
        subNetwork->getData(keys, slot, user,
                            ValueObserver<DHashtablePtr>::bind<&GetProgressAction::onDataReceived>(this),
                            ActionParams(false, false), nullptr);
    }
    // A failed state passes through unchanged with a null value. A success is checked further: no
    // table at all becomes kFailed, and an entry that is not a byte array becomes
    // kUnreadableReply.
    void onDataReceived(const DHashtablePtr& table, const ResultStatePtr& state, void*, const ISubNetworkPtr&) {
        lang::DbyteArrayPtr value;
        if (state && state->isSuccess()) {
            if (!table) {
                state->set(ResultState::kFailed, nullptr);
            } else {
                // An entry of another kind is as unreadable as one that cannot be read.
                bool readable = true;
                try {
                    lang::DObject* entry = table->get(DObjectPtr(key));
                    value = dynamic_cast<lang::DprimitiveArray<signed char>*>(entry);
                    // A missing entry counts as readable, so a player without saved progress gets
                    // success with a null value. Only an entry that is present but fails the cast
                    // is unreadable.
                    readable = !entry || value;
                } catch (const lang::DExceptionBase& e) {
                    if (!e.isFramework()) throw;
                    readable = false;
                }
                if (!readable) {
                    state->set(ResultState::kUnreadableReply, nullptr);
                    value = nullptr;
                }
            }
        }
        completeWithValue(value, state, nullptr, nullptr);
    }

private:
    int32_t slot;
    DStringPtr key;
    IUserPtr user;
};

// Throws for a null or unsupported kind, so the later uses of type need no null check.
// sessionTable has to exist before sessionProperties, which is built on it. Both id maps start
// empty and are filled by attachPlatform.
AbstractSubNetwork::AbstractSubNetwork(const ISubNetworkTypePtr& kind) {
    if (!kind || !kind->isSupported()) lang::throwException(lang::DIllegalArgumentException);
    type = kind;
    sessionTable = newTable();
    sessionProperties = new HashtablePropertiesManager(sessionTable);
    achievementIds = newTable();
    scoreTableIds = newTable();
}

AbstractSubNetwork::~AbstractSubNetwork() {
    scoreTableIds = nullptr;
    achievementIds = nullptr;
    user = nullptr;
    sessionTable = nullptr;
    sessionProperties = nullptr;
    type = nullptr;
}

// A setting can only take a feature away: an absent switch counts as on, and isFeatureAvailable
// still has the last word. Achievements and scores also need at least one mapped id, so with empty
// maps they are refused even when their switches are on.
bool AbstractSubNetwork::isFeatureSupported(int32_t feature) {
    if (feature == FEATURE_NONE) return true;
    if (const char16_t* name = featureSwitch(feature)) {
        if (!BKLib::getBoolProperty(DStringPtr(name), true)) return false;
        if (feature == FEATURE_ACHIEVEMENTS && achievementIds->isEmpty()) return false;
        if (feature == FEATURE_SCORES && scoreTableIds->isEmpty()) return false;
    }
    return isFeatureAvailable(feature);
}

// Judged by the stored last user and not by the user field, so a login from an earlier run still
// counts. It reads the store and therefore throws when no platform is attached.
bool AbstractSubNetwork::isLoggedIn() { return static_cast<bool>(loadLastUser()); }

// Binds once: a second call throws while the platform field is set, and an empty pointer is
// refused. The id maps are read before initPlatform, so that hook can already rely on them. With
// pairs off, a setting of "a,b" maps "0" to a and "1" to b.
void AbstractSubNetwork::attachPlatform(const lang::DWeakPointer& p) {
    if (platform.id() != 0) lang::throwException(lang::DIllegalStateException);
    if (p.id() == 0) lang::throwException(lang::DIllegalArgumentException);
    platform = p;
    if (const DStringPtr key = getAchievementMapKey()) parseIdMap(achievementIds, BKLib::getProperty(key), false);
    if (const DStringPtr key = getScoreTableMapKey()) parseIdMap(scoreTableIds, BKLib::getProperty(key), false);
    initPlatform();
}

void AbstractSubNetwork::detachPlatform(const lang::DWeakPointer&) { releasePlatform(); }

// Throws if no platform was ever attached. If the bound object is not an IQuillcrestPlatform the
// result is null, which getStoredSession allows for.
quillcrest::IQuillcrestPlatformPtr AbstractSubNetwork::getPlatform() {
    if (platform.id() == 0) lang::throwException(lang::DIllegalStateException);
    const DObjectPtr bound = platform.get();
    return quillcrest::IQuillcrestPlatformPtr(dynamic_cast<quillcrest::IQuillcrestPlatform*>(bound.raw()));
}

// A user with a blank id is treated as none. Clearing the user this way leaves the stored last
// user alone, so isLoggedIn can still be true afterwards; forgetting it goes through
// storeDeliveredUser.
void AbstractSubNetwork::setUser(const IUserPtr& u) {
    user = u && !isBlankText(u->getId()) ? u : IUserPtr();
    if (user) storeLastUser(user);
}

// The kind id in the prefix keeps networks apart in the one shared store. For kind "gp" the
// presence flag ends up under "_SN_gp__last_user_pres_". Changing the prefix would orphan the
// users already stored.
PropertiesManagerPtr AbstractSubNetwork::getProperties() {
    const DStringPtr prefix = DStringPtr(u"_SN_") + type.get()->getId() + u"_";
    const quillcrest::IQuillcrestPlatformPtr bound = getPlatform();
    return PropertiesManagerPtr(new PrefixedPropertiesManager(bound.get()->getStore(), prefix));
}

void AbstractSubNetwork::clearSessionProperties() { sessionTable->clear(); }

// The tail of a reply goes into sessionProperties, the place where syncUserQcId looks for
// "user_id" and getStoredSession for "sess".
int32_t AbstractSubNetwork::readSessionProperties(const lang::DPtr<qmt::io::DDataInputStream>& in) {
    return quillcrest::IQuillcrestPlatform::applyReplyTail(in, sessionProperties);
}

// Replaces an id the user already has and never gives a first one: a user whose id is below 1 is
// left alone. Missing or unparsable text reads as -1 and changes nothing. With id 40 and "user_id"
// of "57" the user gets 57, and if the player service owns the user, the text id becomes "57" as
// well. The last user is not stored again here.
void AbstractSubNetwork::syncUserQcId() {
    const IUserPtr u = getUser();
    if (!u || u->getQcUserId() < 1) return;
    const int32_t id = Utils::parseInt(sessionProperties->getString(DStringPtr(u"user_id")), -1);
    if (id < 1 || id == u->getQcUserId()) return;
    u->setQcUserId(id);
    if (SubNetworkType::ownsUser(SubNetworkType::playerServiceKind(), u)) u->setId(lang::DInteger::toString(id));
}

// The fields are written before the flag, and save comes last to cover both. For null only the
// flag changes: old fields may remain in the store, but loadLastUser does not look at them while
// the flag is false.
void AbstractSubNetwork::storeLastUser(const IUserPtr& u) {
    const PropertiesManagerPtr props = getProperties();
    if (u) u->saveTo(PropertiesManagerPtr(new PrefixedPropertiesManager(props, DStringPtr(kLastUserPrefix))));
    props->setBool(DStringPtr(kPresentKey), static_cast<bool>(u));
    props->save();
}

// Keeps a storage failure from escaping in the middle of a delivery: a framework exception becomes
// false and turns a success state into kFailed. A state that had already failed keeps its own
// code.
bool AbstractSubNetwork::storeDeliveredUser(const IUserPtr& u, const ResultStatePtr& state) {
    try {
        storeLastUser(u);
        return true;
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        if (state && state->isSuccess()) state->set(ResultState::kFailed, nullptr);
        return false;
    }
}

// An absent flag reads as false, so a store that never held a user gives null without its fields
// being read.
IUserPtr AbstractSubNetwork::loadLastUser() {
    const PropertiesManagerPtr props = getProperties();
    if (!props->getBool(DStringPtr(kPresentKey), false)) return nullptr;
    return User::loadFrom(PropertiesManagerPtr(new PrefixedPropertiesManager(props, DStringPtr(kLastUserPrefix))));
}

namespace {
// A null key or an unmapped one gives null. Values are read through toString, so an id need not be
// stored as text.
DStringPtr idIn(const DHashtablePtr& map, const DStringPtr& key) {
    if (!key) return nullptr;
    lang::DObject* v = map->get(DObjectPtr(key));
    return v ? v->toString() : DStringPtr();
}
}  // namespace

DStringPtr AbstractSubNetwork::getAchievementId(const DStringPtr& key) { return idIn(achievementIds, key); }

DStringPtr AbstractSubNetwork::getScoreTableId(const DStringPtr& key) { return idIn(scoreTableIds, key); }

// With linked users, the default, the session belongs to the platform and is shared; otherwise
// this network's own session properties supply it.
DStringPtr AbstractSubNetwork::getStoredSession() {
    if (BKLib::getBoolProperty(DStringPtr(u"V3_SN_LINK_USERS"), true)) {
        const quillcrest::IQuillcrestPlatformPtr bound = getPlatform();
        return bound ? bound->getSession() : DStringPtr();
    }
    return sessionProperties->getString(DStringPtr(u"sess"));
}

// Adds to the given map without clearing it, or to a new table when it is null. With pairs on,
// "x=7,b" maps "x" to 7 and "1" to b. The number is the position in the whole list, so pairs and
// empty parts use up numbers too. A part such as "a=b=c" does not split in two and is kept whole
// under its number. A framework exception ends the parsing but keeps the entries made so far.
DHashtablePtr AbstractSubNetwork::parseIdMap(const DHashtablePtr& map, const DStringPtr& text, bool pairs) {
    const DHashtablePtr out = map ? map : newTable();
    if (!text) return out;
    try {
        const lang::DStringArrayPtr parts = DStringManager::split(text, DStringPtr(u","));
        for (int i = 0; i < parts->length(); ++i) {
            const DStringPtr part(parts->elementAt(i));
            if (!part || part->length() == 0) continue;
            if (pairs && part->indexOf(u'=') >= 0) {
                const lang::DStringArrayPtr kv = DStringManager::split(part, DStringPtr(u"="));
                if (kv->length() == 2) {
                    out->put(DObjectPtr(kv->elementAt(0)), DObjectPtr(kv->elementAt(1)));
                    continue;
                }
            }
            out->put(DObjectPtr(lang::DInteger::toString(i)), DObjectPtr(part));
        }
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return out;
}

// The wrappers: the action of each operation with its feature, hook, tag and name.
#define K7Q_SN_TAIL(T) const ObserverOf<T>&observer, const ActionParams &params, void *userData
// Relies on the parameter names observer, params and userData that the tail macro declares.
// __VA_OPT__ leaves out the comma when an operation has no arguments of its own.
#define K7Q_SN_START(M, T, F, HOOK, NAME, TAG, ...) \
    startOperation<M, T, F, HOOK>(this, NAME, TAG, observer, params, userData __VA_OPT__(, ) __VA_ARGS__)
using ASN = AbstractSubNetwork;
using TimeScope = ISubNetwork::TimeScope;

// Login and logout start with the same sync tag, unlike the other operations, which pass none.
// Their modes are what makes OperationAction touch the stored last user.
void ASN::login(K7Q_SN_TAIL(IUserPtr)) {
    K7Q_SN_START(kLogin, IUserPtr, 0, &ASN::onLogin, u"Act", kLoginSyncTag);
}
void ASN::logout(K7Q_SN_TAIL(void)) { K7Q_SN_START(kLogout, void, 0, &ASN::onLogout, u"Act", kLoginSyncTag); }
void ASN::showUserProfileInfo(K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, FEATURE_EMBEDDED_PROFILE_INFO, &ASN::onShowUserProfileInfo, u"Act", nullptr);
}
void ASN::showDiscussion(K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, FEATURE_EMBEDDED_DISCUSSION, &ASN::onShowDiscussion, u"Act", nullptr);
}
void ASN::getFriendList(FriendListFilter filter, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_START(kPlain, IUserArrayPtr, FEATURE_FRIENDS, &ASN::onGetFriendList, nullptr, nullptr, filter);
}
void ASN::submitData(const DHashtablePtr& data, int32_t slot, K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, FEATURE_STORE_DATA, &ASN::onSubmitData, nullptr, nullptr, data, slot);
}
void ASN::getData(const lang::DStringArrayPtr& keys, int32_t slot, const IUserPtr& u,
                  K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_START(kPlain, DHashtablePtr, FEATURE_STORE_DATA, &ASN::onGetData, nullptr, nullptr, keys, slot, u);
}
// Without a progress key the observer is answered on the spot, before this call returns. Otherwise
// the work is an ordinary submitData action, so the feature it needs is FEATURE_STORE_DATA and no
// separate progress action exists.
void ASN::submitProgress(const lang::DbyteArrayPtr& blob, K7Q_SN_TAIL(void)) {
    const int32_t slot = getProgressSlot();
    const DStringPtr key = getProgressKey();
    if (!key) {
        answerNow(observer, notPermitted(), userData, ISubNetworkPtr(this));
        return;
    }
    DHashtablePtr data = newTable();
    // A null blob is stored as an empty array, so the table always carries a real value under the
    // key.
    data->put(DObjectPtr(key), DObjectPtr(blob ? blob : lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(0))));
    submitData(data, slot, observer, params, userData);
}
// Slot and key are read now and kept in the action, so a later change of either does not affect a
// request under way. As in submitProgress, a missing key is answered before the call returns.
void ASN::getProgress(const IUserPtr& u, K7Q_SN_TAIL(lang::DbyteArrayPtr)) {
    const int32_t slot = getProgressSlot();
    const DStringPtr key = getProgressKey();
    if (!key) {
        answerNow(observer, lang::DbyteArrayPtr(), notPermitted(), userData, ISubNetworkPtr(this));
        return;
    }
    const ActionPtr action(new GetProgressAction(slot, key, u, observer, params, userData, this));
    action->start(nullptr);
}
// Nothing is removed: progress is overwritten with zero bytes under the same key and slot, with
// the same refusal when there is no key.
void ASN::deleteProgress(K7Q_SN_TAIL(void)) {
    submitProgress(lang::DbyteArrayPtr(new lang::DprimitiveArray<signed char>(0)), observer, params, userData);
}
void ASN::syncAchievements(const lang::DboolArrayPtr& unlocked, K7Q_SN_TAIL(lang::DboolArrayPtr)) {
    K7Q_SN_START(kPlain, lang::DboolArrayPtr, FEATURE_ACHIEVEMENTS, &ASN::onSyncAchievements, nullptr, nullptr,
                 unlocked);
}
void ASN::syncAchievementsProgress(const AchievementArrayPtr& achievements, K7Q_SN_TAIL(AchievementArrayPtr)) {
    K7Q_SN_START(kPlain, AchievementArrayPtr, FEATURE_ACHIEVEMENTS, &ASN::onSyncAchievementsProgress, nullptr,
                 nullptr, achievements);
}
void ASN::showAchievements(K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, FEATURE_ACHIEVEMENTS, &ASN::onShowAchievements, nullptr, nullptr);
}
void ASN::submitScores(int32_t table, const DStringPtr& text, int32_t score, K7Q_SN_TAIL(RankBundlePtr)) {
    K7Q_SN_START(kPlain, RankBundlePtr, FEATURE_SCORES, &ASN::onSubmitScores, nullptr, nullptr, table, text, score);
}
// Fills in time scope 0 and forwards, so only the fuller overload creates an action.
void ASN::getScores(int32_t table, const IUserArrayPtr& users, bool flag, K7Q_SN_TAIL(IUserArrayPtr)) {
    getScores(table, TimeScope{0}, users, flag, observer, params, userData);
}
void ASN::getScores(int32_t table, TimeScope scope, const IUserArrayPtr& users, bool flag,
                    K7Q_SN_TAIL(IUserArrayPtr)) {
    // onGetScores is overloaded, and a template argument cannot be an overload set, so the cast
    // picks the variant that takes users and returns them.
    constexpr auto hook = static_cast<void (ASN::*)(int32_t, TimeScope, const IUserArrayPtr&, bool,
                                                    const ObserverOf<IUserArrayPtr>&)>(&ASN::onGetScores);
    K7Q_SN_START(kPlain, IUserArrayPtr, FEATURE_SCORES, hook, nullptr, nullptr, table, scope, users, flag);
}
void ASN::getScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                    K7Q_SN_TAIL(ScoreTableRecordArrayPtr)) {
    getScores(table, topFrom, topCount, before, after, TimeScope{0}, observer, params, userData);
}
void ASN::getScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                    TimeScope scope, K7Q_SN_TAIL(ScoreTableRecordArrayPtr)) {
    constexpr auto hook =
        static_cast<void (ASN::*)(int32_t, int32_t, int32_t, int32_t, int32_t, TimeScope,
                                  const ObserverOf<ScoreTableRecordArrayPtr>&)>(&ASN::onGetScores);
    // The first five arguments are all int32_t, so a swapped pair would still compile and reach
    // the hook in the wrong place. Keep them in the order of the hook's parameters.
    K7Q_SN_START(kPlain, ScoreTableRecordArrayPtr, FEATURE_SCORES, hook, nullptr, nullptr, table, topFrom, topCount,
                 before, after, scope);
}
// The content operations report 0 as their required feature, a number for which featureSwitch has
// no settings name.
void ASN::listContent(const DStringPtr& a, const DStringPtr& b, int32_t c, int32_t d,
                      K7Q_SN_TAIL(lang::DStringArrayPtr)) {
    K7Q_SN_START(kPlain, lang::DStringArrayPtr, 0, &ASN::onListContent, nullptr, nullptr, a, b, c, d);
}
void ASN::openContent(int32_t a, int32_t b, K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, 0, &ASN::onOpenContent, nullptr, nullptr, a, b);
}
void ASN::downloadContent(int32_t id, K7Q_SN_TAIL(lang::DbyteArrayPtr)) {
    K7Q_SN_START(kPlain, lang::DbyteArrayPtr, 0, &ASN::onDownloadContent, nullptr, nullptr, id);
}
void ASN::uploadContent(const DStringPtr& a, const DStringPtr& b, const lang::DbyteArrayPtr& data,
                        K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, 0, &ASN::onUploadContent, nullptr, nullptr, a, b, data);
}
void ASN::getContentPrice(int32_t id, K7Q_SN_TAIL(int32_t)) {
    K7Q_SN_START(kPlain, int32_t, 0, &ASN::onGetContentPrice, nullptr, nullptr, id);
}
void ASN::refresh(K7Q_SN_TAIL(void)) { K7Q_SN_START(kPlain, void, 0, &ASN::onRefresh, u"Act", nullptr); }
void ASN::getServerTime(K7Q_SN_TAIL(int64_t)) {
    K7Q_SN_START(kPlain, int64_t, 0, &ASN::onGetServerTime, u"_Action", nullptr);
}
void ASN::activatePromocode(const DStringPtr& code, K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_START(kPlain, DHashtablePtr, FEATURE_PROMOCODES, &ASN::onActivatePromocode, nullptr, nullptr, code);
}
// The own-promocode calls require a different feature from activatePromocode, so
// isFeatureAvailable can allow one and refuse the other.
void ASN::checkOwnPromocode(const DStringPtr& code, K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_START(kPlain, DHashtablePtr, FEATURE_OWN_PROMOCODES, &ASN::onCheckOwnPromocode, nullptr, nullptr, code);
}
void ASN::getOwnPromocode(K7Q_SN_TAIL(DStringPtr)) {
    K7Q_SN_START(kPlain, DStringPtr, FEATURE_OWN_PROMOCODES, &ASN::onGetOwnPromocode, u"_Action", nullptr);
}
void ASN::getBonuses(int32_t id, K7Q_SN_TAIL(DHashtableArrayPtr)) {
    K7Q_SN_START(kPlain, DHashtableArrayPtr, FEATURE_BONUSES, &ASN::onGetBonuses, nullptr, nullptr, id);
}
void ASN::sendSystemMessage(const MessagePtr& message, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_START(kPlain, IUserArrayPtr, FEATURE_SYSTEM_MESSAGES, &ASN::onSendSystemMessage, nullptr, nullptr,
                 message);
}
void ASN::getSystemMessages(K7Q_SN_TAIL(MessageArrayPtr)) {
    K7Q_SN_START(kPlain, MessageArrayPtr, FEATURE_SYSTEM_MESSAGES, &ASN::onGetSystemMessages, u"_Action", nullptr);
}
void ASN::publish(const PostPtr& post, K7Q_SN_TAIL(void)) {
    K7Q_SN_START(kPlain, void, FEATURE_PUBLISH, &ASN::onPublish, nullptr, nullptr, post);
}
// Text and users reach onInvite in the order given here, followed by the action's observer.
void ASN::invite(const DStringPtr& text, const IUserArrayPtr& users, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_START(kPlain, IUserArrayPtr, FEATURE_INVITE, &ASN::onInvite, nullptr, nullptr, text, users);
}

#undef K7Q_SN_START
#undef K7Q_SN_TAIL

}  // namespace com::brightkeel::sdk::socialnetwork
