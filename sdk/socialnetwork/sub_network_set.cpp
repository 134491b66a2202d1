/*
 * Lets a group of single networks be called like one network. Each operation becomes an action
 * that asks the set for its selected members and starts the same operation on each, handing over
 * the caller's own observer, params and user data, so the caller gets separate answers from the
 * members instead of one merged result. The action itself speaks up only when the selection fails.
 * Plain queries skip the actions and ask the members directly. Everything works on one member list
 * and one platform reference: the platform is bound once, and members present then or added later
 * are attached to it.
 */
#include "sdk/socialnetwork/sub_network_set.h"

#include <tuple>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/socialnetwork/actions/action.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::util::DHashtablePtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

namespace {

// The kind that getType reports for a set. createSubNetwork makes a set without members, so they
// have to be added afterwards.
class SetType final : public SubNetworkType {
public:
    QMT_CLASS_NAME(SubNetworkSet::_Type)
    DStringPtr getId() const override { return DStringPtr(u"_s"); }
    DStringPtr getName() const override { return DStringPtr(u"Set"); }
    bool isSupported() override { return true; }
    ISubNetworkPtr createSubNetwork() override { return ISubNetworkPtr(new SubNetworkSet); }
};

// The slot is a function-local static, so every call, from whichever set, asks the same slot for
// the kind.
ISubNetworkTypePtr TYPE() {
    static KindSlot kind;
    return kind.get([] { return new SetType; });
}

// Two nulls count as the same kind and a null never matches a real one. Different objects can
// still match through equals, which is called only when both sides exist.
bool sameKind(const ISubNetworkTypePtr& a, const ISubNetworkTypePtr& b) {
    return a.raw() == b.raw() || (a && b && a->equals(b.raw()));
}

// Returns a borrowed pointer: the list holds the reference. The cast is unchecked, so only
// networks may be put in such a list; addSubNetwork ensures this for the set's own list.
ISubNetwork* memberAt(const DVectorPtr& list, int i) { return static_cast<ISubNetwork*>(list->elementAt(i)); }

// Code 0 is the success that lets runOnSubNetworks go on to the members.
ResultStatePtr setState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

}  // namespace

// One operation on a set: the set selects the members, each member gets the operation with
// the caller's observer, and this action reports only a failed selection.
template <class T>
class SelectNetworksAction : public BaseAction<T> {
public:
    using Observer = ObserverOf<T>;
    // The base gets a null network because a set operation belongs to no single member. The set is
    // kept by counted reference, so it outlives an action that still waits for its selection.
    SelectNetworksAction(const Observer& observer, const ActionParams& params, void* userData, SubNetworkSet* set,
                         int32_t feature)
        : BaseAction<T>(observer, params, userData, nullptr), subNetworkSet(set), feature(feature) {
        if (!set) lang::throwException(lang::DIllegalArgumentException);
        this->name = DStringPtr(u"SelectNetworksAction");
    }

    // A selection that is already there is used at once, without looking at the feature. A null
    // selection means that it has yet to be made, and only then does the feature number matter.
    // Both ways end in runOnSubNetworks, so the same checks apply to either.
    void doExecute(const ISubNetworkPtr&, const Observer&) override {
        const DVectorPtr selected = subNetworkSet->getSelectedSubNetworks();
        if (selected) {
            runOnSubNetworks(selected, setState(selected->size() == 0 ? ResultState::kNotPermitted : 0), nullptr,
                             nullptr);
            return;
        }
        subNetworkSet->selectSubNetworks(
            feature, SelectionObserver::bind<&SelectNetworksAction::runOnSubNetworks>(this));
    }
    // Silent on success: the members' own actions answer.
    void notifyObserver(const Observer& observer, const ResultStatePtr& state) override {
        // With three members the caller hears up to three answers, one from each; a success
        // reported here would be an extra one that carries no value. A null state isn't taken for
        // success and goes on to the base.
        if (state && state->isSuccess()) return;
        BaseAction<T>::notifyObserver(observer, state);
    }

    // Takes the members and the verdict of the selection. A failed or null state skips the members
    // and goes to finish as it came.
    virtual void runOnSubNetworks(const DVectorPtr& members, const ResultStatePtr& state, void*,
                                  const ISubNetworkPtr&) {
        ResultStatePtr outcome = state;
        if (outcome && outcome->isSuccess()) {
            if (members && members->size() > 0) {
                // The list can be the set's own live one, so the size is read on each pass, in
                // case a member's operation adds or removes networks.
                for (int i = 0; i < members->size(); ++i) {
                    try {
                        // The temporary counted reference keeps the member alive during the call,
                        // even if the call removes it from the set.
                        runOn(ISubNetworkPtr(memberAt(members, i)), this->getObserver(), this->getParams(),
                              this->getUserData());
                    } catch (const lang::DExceptionBase& e) {
                        // A framework exception from one member must not cost the others their
                        // turn: if the second of three throws, the third still runs. Other
                        // exceptions are passed on.
                        if (!e.isFramework()) throw;
                    }
                }
            } else {
                // A selection can claim success and still bring no members. It has to become a
                // failure, because notifyObserver keeps silent on success and no member would
                // answer either.
                outcome = setState(ResultState::kNotPermitted);
            }
        }
        this->finish(outcome);
    }
    virtual void runOn(const ISubNetworkPtr& member, const Observer& observer, const ActionParams& params,
                       void* userData) = 0;

private:
    SubNetworkSetPtr subNetworkSet;
    int32_t feature;
};

// The operation Method of ISubNetwork with its own arguments as passed.
template <class T, auto Method, class... A>
class SetOperationAction final : public SelectNetworksAction<T> {
public:
    using Observer = ObserverOf<T>;
    // The arguments are copied into a tuple because a deferred selection may run the members after
    // the caller's own variables are gone. For objects held by pointer only the reference is
    // copied.
    SetOperationAction(const Observer& observer, const ActionParams& params, void* userData, SubNetworkSet* set,
                       int32_t feature, const A&... args)
        : SelectNetworksAction<T>(observer, params, userData, set, feature), args(args...) {}
    void runOn(const ISubNetworkPtr& member, const Observer& observer, const ActionParams& params,
               void* userData) override {
        // Unpacks the stored arguments in front of the common tail. For submitData the tuple
        // (data, slot) becomes member->submitData(data, slot, observer, params, userData),
        // dispatched virtually to the member's own version.
        std::apply([&](const A&... a) { (member.get()->*Method)(a..., observer, params, userData); }, args);
    }

private:
    std::tuple<A...> args;
};

template class SelectNetworksAction<void>;
#define K7Q_SN_ACTION_VALUE_TYPE(T) template class SelectNetworksAction<T>;
// Types listed under either macro get the same instantiation, since a set treats both groups
// alike. void is instantiated by hand above.
#define K7Q_SN_AUTHORIZED_VALUE_TYPE(T) K7Q_SN_ACTION_VALUE_TYPE(T)
#include "sdk/socialnetwork/actions/action_types.def"
#undef K7Q_SN_ACTION_VALUE_TYPE
#undef K7Q_SN_AUTHORIZED_VALUE_TYPE

namespace {

// Method is a template argument, so each operation gets an action class of its own. The start call
// passes no network; doExecute ignores that argument and works from the set.
template <class T, auto Method, class... A>
void startOnSet(SubNetworkSet* set, int32_t feature, const ObserverOf<T>& observer, const ActionParams& params,
                void* userData, const A&... args) {
    const ActionPtr action(
        new SetOperationAction<T, Method, A...>(observer, params, userData, set, feature, args...));
    action->start(nullptr);
}

}  // namespace

SubNetworkSet::SubNetworkSet() : subNetworks(new DVector()) {}

// Builds the members in the order of the kinds. A null array gives an empty set; null, unsupported
// and repeated kinds are passed over. For A, null, A the set ends up with one member. No platform
// is bound yet, so the members are attached later, by setPlatform.
SubNetworkSet::SubNetworkSet(const SubNetworkTypeArray& k) : subNetworks(new DVector()), kinds(k) {
    for (int i = 0; kinds && i < kinds->length(); ++i) {
        ISubNetworkType* kind = kinds->elementAt(i);
        if (!kind) continue;
        try {
            if (kind->isSupported()) addSubNetwork(kind->createSubNetwork());
        } catch (const lang::DExceptionBase& e) {
            // A kind that fails with a framework exception is left out, and the remaining kinds
            // are still tried.
            if (!e.isFramework()) throw;
        }
    }
}

SubNetworkSet::~SubNetworkSet() {
    kinds = nullptr;
    subNetworks = nullptr;
}

// Queries must answer at once and can't wait for a selection, so while there is none they ask the
// whole list.
DVectorPtr SubNetworkSet::queriedMembers() {
    const DVectorPtr selected = getSelectedSubNetworks();
    return selected ? selected : subNetworks;
}

namespace {
// Stops at the first member that says yes, so later ones may not be asked. An empty list gives
// false.
template <class Ask>
bool anyMember(const DVectorPtr& members, Ask ask) {
    for (int i = 0; i < members->size(); ++i)
        if (ask(memberAt(members, i))) return true;
    return false;
}
}  // namespace

// One supporting member is enough. An empty set answers false even for FEATURE_NONE, which a
// single network always supports.
bool SubNetworkSet::isFeatureSupported(int32_t feature) {
    return anyMember(queriedMembers(), [feature](ISubNetwork* n) { return n->isFeatureSupported(feature); });
}
bool SubNetworkSet::isScoresEmbedded() {
    return anyMember(queriedMembers(), [](ISubNetwork* n) { return n->isScoresEmbedded(); });
}
bool SubNetworkSet::isAchievementsEmbedded() {
    return anyMember(queriedMembers(), [](ISubNetwork* n) { return n->isAchievementsEmbedded(); });
}
bool SubNetworkSet::isLoggedIn() {
    return anyMember(queriedMembers(), [](ISubNetwork* n) { return n->isLoggedIn(); });
}

ISubNetworkTypePtr SubNetworkSet::getType() { return TYPE(); }

// Goes through the whole list, not the selection, and returns the first user found in the order
// the members were added. Null if no member has one.
IUserPtr SubNetworkSet::getUser() {
    for (int i = 0; i < subNetworks->size(); ++i)
        if (const IUserPtr user = memberAt(subNetworks, i)->getUser()) return user;
    return nullptr;
}

// Takes single networks only: a null reference or another set fails the cast and is refused, as is
// a second network of a kind already present. The unchecked casts to AbstractSubNetwork in
// setPlatform and detachPlatform rely on this.
bool SubNetworkSet::addSubNetwork(const ISubNetworkPtr& network) {
    auto* single = dynamic_cast<AbstractSubNetwork*>(network.raw());
    if (!single || containsType(network->getType())) return false;
    subNetworks->addElement(DObjectPtr(network));
    // setPlatform works only once, so a network that joins after it has to be attached here.
    if (platform.id() != 0) single->attachPlatform(platform);
    return true;
}

// Drops the network from the list without calling its detachPlatform. False for null or a network
// that isn't a member.
bool SubNetworkSet::removeSubNetwork(const ISubNetworkPtr& network) {
    return network && subNetworks->removeElement(DObjectPtr(network));
}

bool SubNetworkSet::removeAll() {
    const bool had = subNetworks->size() > 0;
    subNetworks->removeAllElements();
    return had;
}

bool SubNetworkSet::containsType(const ISubNetworkTypePtr& kind) { return static_cast<bool>(findSubNetwork(kind)); }

ISubNetworkPtr SubNetworkSet::getSubNetwork(int32_t index) {
    if (index < 0 || index >= subNetworks->size()) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    return ISubNetworkPtr(memberAt(subNetworks, index));
}

// Since addSubNetwork refuses repeated kinds, at most one member can match. A null kind finds
// nothing.
ISubNetworkPtr SubNetworkSet::findSubNetwork(const ISubNetworkTypePtr& kind) {
    if (!kind) return nullptr;
    for (int i = 0; i < subNetworks->size(); ++i)
        if (sameKind(memberAt(subNetworks, i)->getType(), kind)) return ISubNetworkPtr(memberAt(subNetworks, i));
    return nullptr;
}

int32_t SubNetworkSet::getCount() { return subNetworks->size(); }

// A snapshot: later additions and removals don't change the returned array.
ISubNetworkArrayPtr SubNetworkSet::toArray() {
    ISubNetworkArrayPtr out(new ISubNetworkArray(subNetworks->size()));
    for (int i = 0; i < subNetworks->size(); ++i) out->setElementAt(i, memberAt(subNetworks, i));
    return out;
}

bool SubNetworkSet::hasSubNetworks() { return getCount() > 0; }

// Collects the members that support the feature and calls the observer before returning. The list
// passed is a new one, never null; if it is empty, the state is kNotPermitted. Without an observer
// nothing is asked.
void SubNetworkSet::selectSubNetworks(int32_t feature, const SelectionObserver& observer) {
    if (!observer.isSet()) return;
    const DVectorPtr chosen(new DVector());
    for (int i = 0; i < subNetworks->size(); ++i) {
        ISubNetwork* member = memberAt(subNetworks, i);
        if (member->isFeatureSupported(feature)) chosen->addElement(DObjectPtr(member));
    }
    observer.invoke(chosen, setState(chosen->size() == 0 ? ResultState::kNotPermitted : 0), nullptr, nullptr);
}

// The selection here is the live member list itself, so operations go to every member whatever
// their feature, and each member answers for what it can't do. Returning null instead is what
// sends an action through selectSubNetworks.
DVectorPtr SubNetworkSet::getSelectedSubNetworks() { return subNetworks; }

// Can succeed only once per set, as detachPlatform leaves the reference in place. The check for an
// earlier binding comes first, so a bound set throws DIllegalStateException even for an empty
// reference.
void SubNetworkSet::setPlatform(const lang::DWeakPointer& p) {
    if (platform.id() != 0) lang::throwException(lang::DIllegalStateException);
    if (p.id() == 0) lang::throwException(lang::DIllegalArgumentException);
    // Stored before the loop, so that getPlatform already answers if a member asks the set while
    // being attached.
    platform = p;
    // The count is read again: a member's binding may change the list.
    for (int i = 0; i < getCount(); ++i)
        static_cast<AbstractSubNetwork*>(memberAt(subNetworks, i))->attachPlatform(platform);
}

// Does nothing while no platform is bound or when the given reference is empty. The members get
// the caller's reference, not the stored one.
void SubNetworkSet::detachPlatform(const lang::DWeakPointer& p) {
    if (platform.id() == 0 || p.id() == 0) return;
    for (int i = 0; i < subNetworks->size(); ++i)
        static_cast<AbstractSubNetwork*>(memberAt(subNetworks, i))->detachPlatform(p);
}

// An id of 0 means never bound and throws. Once bound, the result can still be null, when the
// object is gone or isn't an IQuillcrestPlatform, so callers have to check it.
quillcrest::IQuillcrestPlatformPtr SubNetworkSet::getPlatform() {
    if (platform.id() == 0) lang::throwException(lang::DIllegalStateException);
    const DObjectPtr bound = platform.get();
    return quillcrest::IQuillcrestPlatformPtr(dynamic_cast<quillcrest::IQuillcrestPlatform*>(bound.raw()));
}

// Throws DIllegalStateException before binding and a null pointer exception when the platform is
// gone. The prefix keeps the set's entries apart from the members' own in the same store: "_SNS_"
// and "_SN_" already differ in the fourth character.
PropertiesManagerPtr SubNetworkSet::getPropertiesManager() {
    const quillcrest::IQuillcrestPlatformPtr bound = getPlatform();
    if (!bound) lang::throwNullPointerException("QuillcrestPlatform");
    return PropertiesManagerPtr(new PrefixedPropertiesManager(bound->getStore(), DStringPtr(u"_SNS_")));
}

// The operations: the value type, the feature that a deferred selection looks for and the
// member operation.
#define K7Q_SN_TAIL(T) const ObserverOf<T>&observer, const ActionParams &params, void *userData
// Needs the names observer, params and userData that K7Q_SN_TAIL declares. The operation's own
// arguments go last, and the comma before them vanishes if there are none: listContent ends in
// "userData, a, b, c, d", login in "userData".
#define K7Q_SN_ON_SET(T, F, METHOD, ...) \
    startOnSet<T, METHOD>(this, F, observer, params, userData __VA_OPT__(, ) __VA_ARGS__)
using SNS = SubNetworkSet;
using TimeScope = ISubNetwork::TimeScope;
using FriendListFilter = ISubNetwork::FriendListFilter;

// The observer may be called once for each member, with different users; its network argument
// tells the answers apart.
void SNS::login(K7Q_SN_TAIL(IUserPtr)) { K7Q_SN_ON_SET(IUserPtr, FEATURE_NONE, &ISubNetwork::login); }
void SNS::logout(K7Q_SN_TAIL(void)) { K7Q_SN_ON_SET(void, FEATURE_NONE, &ISubNetwork::logout); }
void SNS::showUserProfileInfo(K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_EMBEDDED_PROFILE_INFO, &ISubNetwork::showUserProfileInfo);
}
void SNS::showDiscussion(K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_EMBEDDED_DISCUSSION, &ISubNetwork::showDiscussion);
}
void SNS::getFriendList(FriendListFilter filter, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_ON_SET(IUserArrayPtr, FEATURE_FRIENDS, &ISubNetwork::getFriendList, filter);
}
// All members receive the same table object, not copies, so a change made by one would be seen by
// the next.
void SNS::submitData(const DHashtablePtr& data, int32_t slot, K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_STORE_DATA, &ISubNetwork::submitData, data, slot);
}
// The user is passed to each member as it is, whichever network it came from.
void SNS::getData(const lang::DStringArrayPtr& keys, int32_t slot, const IUserPtr& user,
                  K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_ON_SET(DHashtablePtr, FEATURE_STORE_DATA, &ISubNetwork::getData, keys, slot, user);
}
void SNS::submitProgress(const lang::DbyteArrayPtr& blob, K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_STORE_PROGRESS, &ISubNetwork::submitProgress, blob);
}
void SNS::getProgress(const IUserPtr& user, K7Q_SN_TAIL(lang::DbyteArrayPtr)) {
    K7Q_SN_ON_SET(lang::DbyteArrayPtr, FEATURE_STORE_PROGRESS, &ISubNetwork::getProgress, user);
}
void SNS::deleteProgress(K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_STORE_PROGRESS, &ISubNetwork::deleteProgress);
}
void SNS::syncAchievements(const lang::DboolArrayPtr& unlocked, K7Q_SN_TAIL(lang::DboolArrayPtr)) {
    K7Q_SN_ON_SET(lang::DboolArrayPtr, FEATURE_ACHIEVEMENTS, &ISubNetwork::syncAchievements, unlocked);
}
void SNS::syncAchievementsProgress(const AchievementArrayPtr& achievements, K7Q_SN_TAIL(AchievementArrayPtr)) {
    K7Q_SN_ON_SET(AchievementArrayPtr, FEATURE_ACHIEVEMENTS, &ISubNetwork::syncAchievementsProgress, achievements);
}
void SNS::showAchievements(K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_ACHIEVEMENTS, &ISubNetwork::showAchievements);
}
void SNS::submitScores(int32_t table, const DStringPtr& text, int32_t score, K7Q_SN_TAIL(RankBundlePtr)) {
    K7Q_SN_ON_SET(RankBundlePtr, FEATURE_SCORES, &ISubNetwork::submitScores, table, text, score);
}
// Fills in scope 0 and goes through the longer overload, so members are only ever called with an
// explicit scope.
void SNS::getScores(int32_t table, const IUserArrayPtr& users, bool flag, K7Q_SN_TAIL(IUserArrayPtr)) {
    getScores(table, TimeScope{0}, users, flag, observer, params, userData);
}
void SNS::getScores(int32_t table, TimeScope scope, const IUserArrayPtr& users, bool flag,
                    K7Q_SN_TAIL(IUserArrayPtr)) {
    // The name is overloaded, so a bare &ISubNetwork::getScores would be ambiguous as a template
    // argument. The cast picks the overload, and constexpr makes the result usable as one.
    constexpr auto method = static_cast<void (ISubNetwork::*)(int32_t, TimeScope, const IUserArrayPtr&, bool,
                                                              K7Q_SN_TAIL(IUserArrayPtr))>(&ISubNetwork::getScores);
    K7Q_SN_ON_SET(IUserArrayPtr, FEATURE_SCORES, method, table, scope, users, flag);
}
void SNS::getScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                    K7Q_SN_TAIL(ScoreTableRecordArrayPtr)) {
    getScores(table, topFrom, topCount, before, after, TimeScope{0}, observer, params, userData);
}
void SNS::getScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                    TimeScope scope, K7Q_SN_TAIL(ScoreTableRecordArrayPtr)) {
    // The same selection by cast, here for the overload that delivers score records instead of
    // users.
    constexpr auto method =
        static_cast<void (ISubNetwork::*)(int32_t, int32_t, int32_t, int32_t, int32_t, TimeScope,
                                          K7Q_SN_TAIL(ScoreTableRecordArrayPtr))>(&ISubNetwork::getScores);
    K7Q_SN_ON_SET(ScoreTableRecordArrayPtr, FEATURE_SCORES, method, table, topFrom, topCount, before, after, scope);
}
void SNS::listContent(const DStringPtr& a, const DStringPtr& b, int32_t c, int32_t d,
                      K7Q_SN_TAIL(lang::DStringArrayPtr)) {
    K7Q_SN_ON_SET(lang::DStringArrayPtr, FEATURE_SERVER_CONTENT, &ISubNetwork::listContent, a, b, c, d);
}
void SNS::openContent(int32_t a, int32_t b, K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_SERVER_CONTENT, &ISubNetwork::openContent, a, b);
}
void SNS::downloadContent(int32_t id, K7Q_SN_TAIL(lang::DbyteArrayPtr)) {
    K7Q_SN_ON_SET(lang::DbyteArrayPtr, FEATURE_SERVER_CONTENT, &ISubNetwork::downloadContent, id);
}
void SNS::uploadContent(const DStringPtr& a, const DStringPtr& b, const lang::DbyteArrayPtr& data,
                        K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_SERVER_CONTENT, &ISubNetwork::uploadContent, a, b, data);
}
// The price is a number, so observers receive it by value, unlike the object results.
void SNS::getContentPrice(int32_t id, K7Q_SN_TAIL(int32_t)) {
    K7Q_SN_ON_SET(int32_t, FEATURE_SERVER_CONTENT, &ISubNetwork::getContentPrice, id);
}
void SNS::refresh(K7Q_SN_TAIL(void)) { K7Q_SN_ON_SET(void, FEATURE_NONE, &ISubNetwork::refresh); }
void SNS::getServerTime(K7Q_SN_TAIL(int64_t)) { K7Q_SN_ON_SET(int64_t, FEATURE_NONE, &ISubNetwork::getServerTime); }
// The same code is tried on every selected member, and each reports its own result.
void SNS::activatePromocode(const DStringPtr& code, K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_ON_SET(DHashtablePtr, FEATURE_PROMOCODES, &ISubNetwork::activatePromocode, code);
}
void SNS::checkOwnPromocode(const DStringPtr& code, K7Q_SN_TAIL(DHashtablePtr)) {
    K7Q_SN_ON_SET(DHashtablePtr, FEATURE_OWN_PROMOCODES, &ISubNetwork::checkOwnPromocode, code);
}
void SNS::getOwnPromocode(K7Q_SN_TAIL(DStringPtr)) {
    K7Q_SN_ON_SET(DStringPtr, FEATURE_OWN_PROMOCODES, &ISubNetwork::getOwnPromocode);
}
void SNS::getBonuses(int32_t id, K7Q_SN_TAIL(DHashtableArrayPtr)) {
    K7Q_SN_ON_SET(DHashtableArrayPtr, FEATURE_BONUSES, &ISubNetwork::getBonuses, id);
}
void SNS::sendSystemMessage(const MessagePtr& message, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_ON_SET(IUserArrayPtr, FEATURE_SYSTEM_MESSAGES, &ISubNetwork::sendSystemMessage, message);
}
void SNS::getSystemMessages(K7Q_SN_TAIL(MessageArrayPtr)) {
    K7Q_SN_ON_SET(MessageArrayPtr, FEATURE_SYSTEM_MESSAGES, &ISubNetwork::getSystemMessages);
}
void SNS::publish(const PostPtr& post, K7Q_SN_TAIL(void)) {
    K7Q_SN_ON_SET(void, FEATURE_PUBLISH, &ISubNetwork::publish, post);
}
// Each selected member gets the full user list; it isn't split up by network.
void SNS::invite(const DStringPtr& text, const IUserArrayPtr& users, K7Q_SN_TAIL(IUserArrayPtr)) {
    K7Q_SN_ON_SET(IUserArrayPtr, FEATURE_INVITE, &ISubNetwork::invite, text, users);
}

#undef K7Q_SN_ON_SET
#undef K7Q_SN_TAIL

}  // namespace com::brightkeel::sdk::socialnetwork
