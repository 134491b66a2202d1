/*
 * Keeps one player's entries in a hash table, where each key put through the typed setters gets a
 * fixed prefix and each value a leading flag character. The typed getters take both off again.
 * Saving writes the prefixed entries, all or only the server copy, as masked pairs without the
 * prefix, and loading adds the prefix back. Achievement flags live apart from the table in a byte
 * array sized by a count shared between profiles, so setShared must run before the flags are first
 * used.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/local_profile.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DStringPtr;

namespace {
// Slot stores are "<SDK store><suffix><separator><slot>"; the list store has no separator.
constexpr char16_t kStoreSuffix[] = u"_plr";
constexpr char16_t kSlotSeparator[] = u"-";
}  // namespace

XIntPtr LocalProfileImpl::achievementCount;
int32_t LocalProfileImpl::dataVersion = 0;

LocalProfileImpl::LocalProfileImpl()
    : keyPrefix(u"_9dTyU89_"), entries(new qmt::util::DHashtable(11, 75)) {}

void LocalProfileImpl::setSlot(const DStringPtr& name, int32_t index) {
    slotName = name;
    slotIndex = index;
}

// Cuts off the flag character, so the caller can't tell a server entry from a local one; an absent
// key gives null.
DStringPtr LocalProfileImpl::getString(const DStringPtr& key) const {
    const DStringPtr stored = getText(keyPrefix + key);
    return stored ? stored->substring(1) : DStringPtr();
}

int32_t LocalProfileImpl::getInt(const DStringPtr& key, int32_t defaultValue) const {
    return Utils::parseInt(getString(key), defaultValue);
}

// The flag goes in front of the text: putInt of 7 with serverCopy stores "17", and getString gives
// back "7". Writing a key again also replaces its flag.
void LocalProfileImpl::putString(const DStringPtr& key, const DStringPtr& value, bool serverCopy) {
    // A null value becomes the text "null", as concatenation makes it.
    putText(keyPrefix + key, DStringPtr(serverCopy ? u"1" : u"0") + value);
}

void LocalProfileImpl::putBool(const DStringPtr& key, bool value, bool serverCopy) {
    putString(key, DStringPtr(value ? u"1" : u"0"), serverCopy);
}

void LocalProfileImpl::putInt(const DStringPtr& key, int32_t value, bool serverCopy) {
    putString(key, DStringPtr(u"") + value, serverCopy);
}

DStringPtr LocalProfileImpl::getText(const DStringPtr& fullKey) const {
    auto* v = static_cast<lang::DString*>(entries->get(fullKey));
    return v ? DStringPtr(new lang::DString(v)) : DStringPtr();
}

// Stores the text as it comes, so the caller must supply both the key prefix and the flag
// character.
void LocalProfileImpl::putText(const DStringPtr& fullKey, const DStringPtr& storedValue) {
    if (!storedValue) {
        entries->remove(fullKey);
        return;
    }
    entries->put(fullKey, storedValue);
}

// Returns full keys, prefix included, as getText expects them. Keys without the prefix are passed
// over, which also keeps them out of save.
qmt::util::DVectorPtr LocalProfileImpl::getKeys(bool serverCopyOnly) const {
    qmt::util::DVectorPtr keys(new qmt::util::DVector);
    for (int i = 0; i < entries->size(); ++i) {
        auto* key = static_cast<lang::DString*>(entries->keyAt(i));
        if (!key || !key->startsWith(keyPrefix)) continue;
        auto* value = static_cast<lang::DString*>(entries->valueAt(i));
        // Only a value whose first character is "1" belongs to the server copy; a null or empty
        // value does not count.
        if (serverCopyOnly && !(value && value->length() > 0 && value->charAt(0) == u'1')) continue;
        keys->addElement(lang::DObjectPtr(key));
    }
    return keys;
}

// Makes the array on first use from the shared count of that moment. A later setShared does not
// resize it, and a profile that already has its array keeps working after dropShared.
void LocalProfileImpl::ensureFlags() {
    if (achievementFlags) return;
    if (!achievementCount) lang::throwNullPointerException("XInt");
    achievementFlags = lang::DbyteArrayPtr(new lang::DbyteArray(achievementCount->get()));
}

lang::DbyteArrayPtr LocalProfileImpl::getAchievementFlags() {
    ensureFlags();
    // Hands out a copy, so that changes by the caller don't reach the profile's own flags.
    return lang::DbyteArrayPtr(new lang::DbyteArray(achievementFlags->length(), achievementFlags->data()));
}

lang::DbyteArrayPtr LocalProfileImpl::mergeAchievementFlags(const lang::DbyteArrayPtr& incoming) {
    ensureFlags();
    if (incoming) {
        // Merges over the shorter length, so surplus incoming bytes are ignored and local flags
        // beyond them stay as they are. A flag set locally is not cleared by the merge: local 1
        // with incoming 0 stays 1, while local 0 becomes 1 with incoming 3 but stays 0 with
        // incoming 2.
        const int n = std::min(incoming->length(), achievementFlags->length());
        signed char* local = achievementFlags->data();
        // Only bit 0 of an incoming byte counts.
        for (int i = 0; i < n; ++i) local[i] = static_cast<signed char>((local[i] | incoming->data()[i]) & 1);
    }
    return getAchievementFlags();
}

void LocalProfileImpl::save(const DataOutputStreamExPtr& out, bool serverCopyOnly) const {
    const qmt::util::DVectorPtr keys = getKeys(serverCopyOnly);
    // The count comes from the same key list that the loop walks, so it matches the pairs that
    // follow.
    out->writeInt(keys->size());
    for (int i = 0; i < keys->size(); ++i) {
        const DStringPtr key(static_cast<lang::DString*>(keys->elementAt(i)));
        // The key goes out without its prefix because load adds it; the value keeps its flag
        // character, which load stores unchanged.
        out->writeMaskedString(key->substring(keyPrefix->length()));
        out->writeMaskedString(getText(key));
    }
}

void LocalProfileImpl::load(const DataInputStreamExPtr& in) {
    // A key and a value, masked texts of two bytes at least.
    const int32_t count = in->readCount(4);
    // Entries are merged into the table: a key already present is overwritten, and others stay,
    // since nothing is cleared first.
    for (int32_t i = 0; i < count; ++i) {
        const DStringPtr key = in->readMaskedString();
        const DStringPtr value = in->readMaskedString();
        putText(keyPrefix + key, value);
    }
}

DStringPtr LocalProfileImpl::getStoreName() const {
    // For an SDK store named "s", slot 2 gives "s_plr-2". The index is -1 until setSlot is called,
    // so the slot must be set before this name is used.
    return playerListStoreName() + kSlotSeparator + slotIndex;
}

DStringPtr LocalProfileImpl::playerListStoreName() { return BKLib::getStoreName() + kStoreSuffix; }

void LocalProfileImpl::setShared(int32_t count, int32_t header) {
    if (!achievementCount) achievementCount = XIntPtr(new XInt);
    achievementCount->set(count);
    dataVersion = header;
}

// Only the count goes; the data version keeps its last value, and the next setShared makes a new
// count.
void LocalProfileImpl::dropShared() { achievementCount = nullptr; }

// Unlike getKeys, this does not require the profile's key prefix, so the given prefix is compared
// with the full key. The result is a separate list, so entries can be removed while walking it.
qmt::util::DVectorPtr LocalProfileImpl::keysMatching(const DStringPtr& prefix, const DStringPtr& suffix) const {
    qmt::util::DVectorPtr keys(new qmt::util::DVector);
    for (int i = 0; i < entries->size(); ++i) {
        auto* key = static_cast<lang::DString*>(entries->keyAt(i));
        if (!key || (prefix && !key->startsWith(prefix)) || (suffix && !key->endsWith(suffix))) continue;
        keys->addElement(lang::DObjectPtr(key));
    }
    return keys;
}

bool LocalProfileImpl::acceptNothing(lang::DObjectPtr, lang::DObjectPtr) { return false; }

}  // namespace com::brightkeel::sdk
