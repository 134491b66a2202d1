/*
 * Reduces typed reads and writes to text, so a store has to supply just getString, setString and
 * save. A call on a wrapper goes down through its target, gaining a prefix at each prefixed layer,
 * until it reaches a hashtable or a profile. Absence comes back up as null, which the typed
 * getters replace with the caller's default. The wrappers' constructors refuse a null target, so
 * their forwarding methods call through it unchecked.
 */
#include "sdk/socialnetwork/properties_manager.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

template <int Family>
void TextProperties<Family>::setBool(const DStringPtr& key, bool value) {
    setString(key, DStringPtr(value ? u"1" : u"0"));
}

template <int Family>
void TextProperties<Family>::setInt(const DStringPtr& key, int32_t value) {
    setString(key, DStringPtr(u"") + value);
}

template <int Family>
void TextProperties<Family>::setObject(const DStringPtr& key, const lang::DObjectPtr& value) {
    // An object whose toString gives null also removes the key, since both cases reach setString
    // as null.
    setString(key, value ? value->toString() : DStringPtr());
}

template <int Family>
bool TextProperties<Family>::getBool(const DStringPtr& key, bool defaultValue) {
    const DStringPtr v = getString(key);
    // Absence alone gives the default: a stored "yes" reads false even when defaultValue is true.
    if (!v) return defaultValue;
    return v->equals(u"1") || v->equals(u"true");
}

template <int Family>
int32_t TextProperties<Family>::getInt(const DStringPtr& key, int32_t defaultValue) {
    const DStringPtr v = getString(key);
    return v ? Utils::parseInt(v, defaultValue) : defaultValue;
}

template <int Family>
DStringPtr TextProperties<Family>::getStringOr(const DStringPtr& key, const DStringPtr& defaultValue) {
    const DStringPtr v = getString(key);
    return v ? v : defaultValue;
}

// The template's bodies are in this .cpp and the header declares both instances extern, so without
// these two lines users of either family would not link.
template class TextProperties<0>;
template class TextProperties<1>;

HashtablePropertiesManager::HashtablePropertiesManager(const qmt::util::DHashtablePtr& t)
    : table(t ? t : qmt::util::DHashtablePtr(new qmt::util::DHashtable(11, 75))) {}

DStringPtr HashtablePropertiesManager::getString(const DStringPtr& key) {
    // A shared table may hold objects other than strings, so the value is read through its
    // toString.
    lang::DObject* v = table->get(key);
    return v ? v->toString() : DStringPtr();
}

void HashtablePropertiesManager::setString(const DStringPtr& key, const DStringPtr& value) {
    if (value)
        table->put(key, value);
    else
        table->remove(key);
}

PrefixedPropertiesManager::PrefixedPropertiesManager(const PropertiesManagerPtr& t, const DStringPtr& p)
    : target(t), prefix(p) {
    if (!target || !prefix) lang::throwException(lang::DIllegalArgumentException);
}

void PrefixedPropertiesManager::setString(const DStringPtr& key, const DStringPtr& value) {
    // With prefix "a." over a target whose prefix is "b.", key "x" is passed on as "a.x" and
    // stored as "b.a.x".
    target->setString(prefix + key, value);
}

DStringPtr PrefixedPropertiesManager::getString(const DStringPtr& key) { return target->getString(prefix + key); }

void PrefixedPropertiesManager::save() { target->save(); }

namespace {

lang::DWeakPointer weakProfile(QCProfile* p) {
    if (!p) lang::throwException(lang::DIllegalArgumentException);
    lang::DWeakPointer weak;
    try {
        weak = p->weakPointer();
    } catch (const lang::DExceptionBase& e) {
        // A framework exception leaves weak at its default, so the check below reports the failure
        // as an illegal argument; other exceptions pass through.
        if (!e.isFramework()) throw;
    }
    if (!(weak.id() & lang::WeakReferenceTable::kGenerationMask)) lang::throwException(lang::DIllegalArgumentException);
    return weak;
}

}  // namespace

QCProfilePropertiesManager::QCProfilePropertiesManager(QCProfile* p) : profile(weakProfile(p)) {}

DStringPtr QCProfilePropertiesManager::getString(const DStringPtr& key) {
    // The strong pointer keeps the profile alive until the call returns, even if its last other
    // owner lets go meanwhile.
    const lang::DObjectPtr p = profile.get();
    return p ? static_cast<QCProfile*>(p.raw())->getLocalString(key) : DStringPtr();
}

// The profile would keep a null value as the text "null": a null removes the entry instead.
void QCProfilePropertiesManager::setString(const DStringPtr& key, const DStringPtr& value) {
    const lang::DObjectPtr p = profile.get();
    if (!p) return;
    auto* qc = static_cast<QCProfile*>(p.raw());
    if (value)
        qc->putLocalString(key, value, false);
    else
        qc->removeLocal(key);
}

void QCProfilePropertiesManager::save() {
    if (const lang::DObjectPtr p = profile.get()) static_cast<QCProfile*>(p.raw())->saveLocal();
}

// The keys go through the manager's own setString, so a prefixed manager removes them under its
// prefix. Nothing here calls save; that is left to the caller.
void clearStoredLogin(const PropertiesManagerPtr& manager) {
    manager->setString(DStringPtr(u"_PP1_L"), nullptr);
    manager->setString(DStringPtr(u"_PP1_P"), nullptr);
    manager->setString(DStringPtr(u"_PP1_userid"), nullptr);
}

// The typed conversions run on this side, so the target sees plain text calls and save.
SNPropertiesManagerAdapter::SNPropertiesManagerAdapter(const PropertiesManagerPtr& t) : target(t) {
    if (!target) lang::throwException(lang::DIllegalArgumentException);
}

void SNPropertiesManagerAdapter::setString(const DStringPtr& key, const DStringPtr& value) {
    target->setString(key, value);
}

DStringPtr SNPropertiesManagerAdapter::getString(const DStringPtr& key) { return target->getString(key); }

void SNPropertiesManagerAdapter::save() { target->save(); }

}  // namespace com::brightkeel::sdk::socialnetwork
