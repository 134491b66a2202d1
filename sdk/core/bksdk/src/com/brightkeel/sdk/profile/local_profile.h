// One player's local key/value store and achievement flags. Every stored value begins with
// a flag character: "1" for entries of the server copy, "0" for local-only ones.
#pragma once

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

namespace com::brightkeel::sdk {

class LocalProfileImpl final : public lang::DObject {
public:
    LocalProfileImpl();
    QMT_CLASS_NAME(LocalProfileImpl)

    void setSlot(const lang::DStringPtr& name, int32_t index);
    int32_t getSlotIndex() const { return slotIndex; }
    const lang::DStringPtr& getSlotName() const { return slotName; }

    lang::DStringPtr getString(const lang::DStringPtr& key) const;
    int32_t getInt(const lang::DStringPtr& key, int32_t defaultValue) const;
    void putString(const lang::DStringPtr& key, const lang::DStringPtr& value, bool serverCopy);
    void putBool(const lang::DStringPtr& key, bool value, bool serverCopy);
    void putInt(const lang::DStringPtr& key, int32_t value, bool serverCopy);
    // Drops the entry (putString keeps a null value as the text "null").
    void removeString(const lang::DStringPtr& key) { putText(keyPrefix + key, nullptr); }
    // A copy of the stored text under the full key; null when absent.
    lang::DStringPtr getText(const lang::DStringPtr& fullKey) const;
    // A null stored value removes the key.
    void putText(const lang::DStringPtr& fullKey, const lang::DStringPtr& storedValue);
    qmt::util::DVectorPtr getKeys(bool serverCopyOnly) const;
    // The full keys, in the table's order, that start with the prefix and end with the suffix
    // (a null one does not filter).
    qmt::util::DVectorPtr keysMatching(const lang::DStringPtr& prefix, const lang::DStringPtr& suffix) const;
    // A slot reader that takes no record: drops both and answers false.
    static bool acceptNothing(lang::DObjectPtr a, lang::DObjectPtr b);

    lang::DbyteArrayPtr getAchievementFlags();
    lang::DbyteArrayPtr mergeAchievementFlags(const lang::DbyteArrayPtr& incoming);

    // The entry count and the entries of the profile record.
    void save(const DataOutputStreamExPtr& out, bool serverCopyOnly) const;
    void load(const DataInputStreamExPtr& in);

    lang::DStringPtr getStoreName() const;
    // The player list's store: the SDK store name and the slot stores' suffix.
    static lang::DStringPtr playerListStoreName();

    // Shared by all profiles, set by the profile's start: the masked achievement count (made
    // once, overwritten after) and the header value every profile record starts with.
    static void setShared(int32_t achievementCount, int32_t header);
    static int32_t getDataVersion() { return dataVersion; }
    // The profile's stop: releases the masked count.
    static void dropShared();

private:
    void ensureFlags();

    lang::DStringPtr slotName;
    int32_t slotIndex = -1;
    lang::DStringPtr keyPrefix;
    qmt::util::DHashtablePtr entries;
    lang::DbyteArrayPtr achievementFlags;

    static XIntPtr achievementCount;
    static int32_t dataVersion;
};

using LocalProfileImplPtr = lang::DPtr<LocalProfileImpl>;

}  // namespace com::brightkeel::sdk
