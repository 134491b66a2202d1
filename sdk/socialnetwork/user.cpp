/*
 * Holds a user as one table of texts: typed getters and setters are lookups by key, and a missing
 * entry reads as null or as the getter's default. The table is flattened into a single text for
 * storage, and rebuilding a user from it needs a kind that is supported at that time. Equality
 * decides whether two records mean the same person, and the static registry relies on it to find
 * and replace known users. Until the registry is created, and after it is cleared, registering
 * does nothing and lookups give null.
 */
#include "sdk/socialnetwork/user.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;

namespace {

constexpr const char16_t* kPairsKey = u"_V3_SN_USER_PROPS_PAIRS_";
// Closes each pair, the last one included: id 7 and name Ann are stored as
// id__V3=__7__V3;__name__V3=__Ann__V3;__ in table order.
constexpr const char16_t* kPairSeparator = u"__V3;__";
constexpr const char16_t* kValueSeparator = u"__V3=__";
constexpr int kLongestPrintedValue = 99;

DHashtablePtr newUserTable() { return DHashtablePtr(new DHashtable(11, 75)); }

// The keys equality and lookups read, made once: registering walks the whole registry.
struct Keys {
    DObjectPtr id{DStringPtr(u"id")};
    DObjectPtr type{DStringPtr(u"sub_net_type_id")};
    DObjectPtr qcId{DStringPtr(u"qc_user_id")};
};
const Keys& keys() {
    static const Keys* k = new Keys;
    return *k;
}

DStringPtr textAt(const DHashtable& table, const DObjectPtr& key) {
    lang::DObject* v = table.get(key);
    return v ? v->toString() : DStringPtr();
}

// Most users carry no player-service id: no parse (and no exception inside it) for them.
int32_t qcIdOf(const DHashtable& table) {
    // An absent id and an unreadable one both give -1, which equality treats as no id.
    const DStringPtr text = textAt(table, keys().qcId);
    return text ? Utils::parseInt(text, -1) : -1;
}

bool holdsSeparator(const DStringPtr& text) {
    return text->indexOf(kPairSeparator, 0) >= 0 || text->indexOf(kValueSeparator, 0) >= 0;
}

}  // namespace

bool isBlankText(const DStringPtr& text) { return !text || text->trim()->length() == 0; }

User::User(const IUserPtr& other) : properties(newUserTable()) {
    if (!other) lang::throwNullPointerException("IUser");
    DStringPtr typeId = other->getSubNetworkTypeId();
    // Only a User gives up its table; another IUser passes on its kind id and nothing else. A null
    // kind id becomes an empty text because resetProperties throws on null.
    auto* user = dynamic_cast<User*>(other.get());
    resetProperties(typeId ? typeId : DStringPtr(u""), user ? user->properties : DHashtablePtr());
}

User::User(const ISubNetworkTypePtr& kind, const DHashtablePtr& pairs) : properties(newUserTable()) {
    if (!kind) lang::throwNullPointerException("ISubNetworkType");
    resetProperties(kind->getId(), pairs);
}

User::User(const ISubNetworkTypePtr& kind, const DStringPtr& id, const DStringPtr& name, const DStringPtr& email,
           const DStringPtr& login, const DStringPtr& password, const DStringPtr& avatar,
           const DStringPtr& phoneNumber)
    : properties(newUserTable()) {
    if (!kind) lang::throwNullPointerException("ISubNetworkType");
    // Gives a table holding just the kind id. The setters below remove the key for a null value,
    // so null arguments leave no entry.
    resetProperties(kind->getId(), nullptr);
    setId(id);
    setName(name);
    setEmail(email);
    setLogin(login);
    setPassword(password);
    setAvatar(avatar);
    setPhoneNumber(phoneNumber);
}

DStringPtr User::toString() const {
    DStringPtr out(u"User{ ");
    for (int i = 0; i < properties->size(); ++i) {
        lang::DObject* key = properties->keyAt(i);
        if (!key) continue;
        const DStringPtr k = key->toString();
        // Keeps the password out of any text made for printing.
        if (k->equals(u"password")) continue;
        const DStringPtr v = properties->valueAt(i)->toString();
        if (v->length() > kLongestPrintedValue) continue;
        out = out + u"['" + k + u"'='" + v + u"'], ";
    }
    return out + u" }";
}

bool User::equals(const lang::DObject* other) const {
    if (other == this) return true;
    if (!other || !other->instanceOf("User")) return false;
    const auto* that = static_cast<const User*>(other);
    const DStringPtr otherType = textAt(*that->properties, keys().type);
    const DStringPtr otherId = textAt(*that->properties, keys().id);
    // The first rule needs both a kind and an id on the other side, so two users without ids do
    // not match here.
    if (otherType && otherType->equals(textAt(*properties, keys().type)) && otherId &&
        otherId->equals(textAt(*properties, keys().id)))
        return true;
    // The second rule joins records of different kinds. A network's user with player-service id 42
    // equals the player service's own user with 42, but two users of other networks that share 42
    // stay different.
    const int32_t qcId = qcIdOf(*properties);
    if (qcId < 0 || qcIdOf(*that->properties) != qcId) return false;
    const ISubNetworkTypePtr service = SubNetworkType::playerServiceKind();
    // Owning also takes a non-blank id and a supported kind. Before the player service's kind is
    // named, service is null and both tests are false.
    return kindOwnsUser(service.raw(), const_cast<User*>(this)) || kindOwnsUser(service.raw(), const_cast<User*>(that));
}

int32_t User::getGender() {
    const DStringPtr sex = getProperty(u"sex");
    if (sex && sex->equals(u"male")) return 1;
    if (sex && sex->equals(u"female")) return 2;
    return 0;
}

void User::setGender(int32_t gender) {
    // A null text makes setProperty remove the key, so setting 5 reads back as 0.
    setProperty(u"sex", gender == 1 ? DStringPtr(u"male") : gender == 2 ? DStringPtr(u"female") : DStringPtr());
}

DStringPtr User::getDisplayName() {
    DStringPtr candidate = getName();
    // Each step tests for blank and not just null, so a name of spaces falls through to the login.
    if (isBlankText(candidate)) candidate = getLogin();
    if (isBlankText(candidate)) candidate = getEmail();
    if (isBlankText(candidate)) {
        const DStringPtr typeId = getSubNetworkTypeId();
        const DStringPtr id = getId();
        // Kind id ab and id 12 give ab12; with one of them missing the other stands alone, and
        // with both missing the fallback below applies.
        candidate = id ? (typeId ? typeId + id : id) : typeId;
    }
    return isBlankText(candidate) ? DStringPtr(u"*Unknown*") : candidate;
}

int32_t User::getQcUserId() { return qcIdOf(*properties); }

void User::setQcUserId(int32_t id) { setProperty(u"qc_user_id", lang::DInteger::toString(id)); }

DStringPtr User::getScore(int32_t table) { return getProperty(DStringPtr(u"_score_") + table); }

// Each table has its own key: table 3 is kept under _score_3.
void User::setScore(int32_t table, const DStringPtr& v) { setProperty(DStringPtr(u"_score_") + table, v); }

DStringPtr User::getProperty(const DStringPtr& key) {
    if (!key) return nullptr;
    lang::DObject* v = properties->get(DObjectPtr(key));
    return v ? v->toString() : DStringPtr();
}

void User::setProperty(const DStringPtr& key, const DStringPtr& value) {
    if (!key) return;
    if (value)
        properties->put(DObjectPtr(key), DObjectPtr(value));
    else
        properties->remove(DObjectPtr(key));
}

void User::resetProperties(const DStringPtr& typeId, const DHashtablePtr& pairs) {
    if (!typeId) lang::throwNullPointerException("DString");
    // Filled apart and swapped in last, so pairs may be this user's own table, and a failure while
    // copying leaves the old properties in place.
    DHashtablePtr table = newUserTable();
    for (int i = 0; pairs && i < pairs->size(); ++i)
        if (lang::DObject* key = pairs->keyAt(i)) table->put(DObjectPtr(key), DObjectPtr(pairs->valueAt(i)));
    // Put after the pairs so that typeId wins over a kind id carried among them.
    table->put(DObjectPtr(DStringPtr(u"sub_net_type_id")), DObjectPtr(typeId));
    properties = table;
}

void User::saveTo(const PropertiesManagerPtr& manager) {
    if (!manager) return;
    DStringPtr text(u"");
    for (int i = 0; i < properties->size(); ++i) {
        lang::DObject* key = properties->keyAt(i);
        if (!key) continue;
        // Caught per pair: one that fails to turn into text is left out and the rest are still
        // saved.
        try {
            const DStringPtr k = key->toString();
            const DStringPtr v = properties->valueAt(i) ? properties->valueAt(i)->toString() : DStringPtr();
            if (k->length() == 0 || !v) continue;
            // The account network keeps the password; a separator inside a network-supplied
            // text would forge pairs of its own when read back.
            if (k->equals(u"password") || holdsSeparator(k) || holdsSeparator(v)) continue;
            text = text + k + kValueSeparator + v + kPairSeparator;
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    // Replaces the earlier save even when no pair qualified; loadFrom then reads the empty text as
    // no user.
    manager->setString(DStringPtr(kPairsKey), text);
}

IUserPtr User::loadFrom(const PropertiesManagerPtr& manager) {
    if (!manager) return nullptr;
    const DStringPtr text = manager->getString(DStringPtr(kPairsKey));
    if (!text || text->length() == 0) return nullptr;
    try {
        const lang::DStringArrayPtr pieces = qmt::util::DStringManager::split(text, DStringPtr(kPairSeparator));
        DHashtablePtr table = newUserTable();
        for (int i = 0; i < pieces->length(); ++i) {
            lang::DString* piece = pieces->elementAt(i);
            // Skips empty pieces, such as one a split may yield after the closing separator.
            if (!piece || piece->length() == 0) continue;
            const lang::DStringArrayPtr parts =
                qmt::util::DStringManager::split(DStringPtr(piece), DStringPtr(kValueSeparator));
            // A piece that is not exactly one key and one value is dropped alone; the other pairs
            // still load.
            if (parts->length() != 2) continue;
            lang::DString* key = parts->elementAt(0);
            lang::DString* value = parts->elementAt(1);
            if (key && key->length() > 0 && value) table->put(DObjectPtr(key), DObjectPtr(value));
        }
        // The saved kind id is looked up afresh, so a user whose kind is no longer supported does
        // not load.
        ISubNetworkType* kind = SubNetworkType::findById(textAt(*table, keys().type));
        if (!kind) return nullptr;
        return IUserPtr(new User(ISubNetworkTypePtr(kind), table));
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

void User::createRegistry() { registry_ = new qmt::util::DVector(); }

void User::clearRegistry() {
    // Emptied before it is dropped, so a holder of the vector from registry() sees no users and
    // keeps none alive through it.
    if (registry_) registry_->removeAllElements();
    registry_ = nullptr;
}

bool User::canRegister(const IUserPtr& user) {
    // At 1000 entries this refuses every user, replacements of known ones included.
    if (!registry_ || registry_->size() >= kRegistryCapacity || !user) return false;
    // The kind comes from the user itself, so this comes down to a supported kind and a non-blank
    // id.
    return kindOwnsUser(SubNetworkType::findById(user->getSubNetworkTypeId()), user.raw());
}

IUserPtr User::findKnownUser(const ISubNetworkTypePtr& kind, const DStringPtr& id) {
    if (!registry_ || !kind || isBlankText(id)) return nullptr;
    // The probe carries no player-service id, so only the kind-and-id rule of equals can match it.
    const IUserPtr probe(new User(kind, id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    for (int i = 0; i < registry_->size(); ++i) {
        // The cast relies on the registry holding nothing but IUser objects, which is what
        // registerKnownUser adds.
        auto* entry = static_cast<IUser*>(registry_->elementAt(i));
        if (probe->equals(entry) && kindOwnsUser(kind.raw(), entry)) return IUserPtr(entry);
    }
    return nullptr;
}

IUserPtr User::findKnownUser(const DStringPtr& kindId, const DStringPtr& id) {
    return findKnownUser(ISubNetworkTypePtr(SubNetworkType::findById(kindId)), id);
}

void User::registerKnownUser(const IUserPtr& user) {
    if (!canRegister(user)) return;
    const IUserPtr known = findKnownUser(user->getSubNetworkTypeId(), user->getId());
    if (!known) return registry_->addElement(DObjectPtr(user));
    // Registering the same object again changes nothing, not even its place in the list.
    if (known == user || !known->equals(user.raw())) return;
    // Removing before adding keeps one record per kind and id: with A, B and C listed, a new
    // record for A leaves B, C and the new A.
    registry_->removeElement(DObjectPtr(known));
    registry_->addElement(DObjectPtr(user));
}

}  // namespace com::brightkeel::sdk::socialnetwork
