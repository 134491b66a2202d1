// DHashtable: keys (objects or plain 32-bit integers) to values, both counted. All entries
// sit in one dense array in insertion order, linked into bucket chains by entry number, so
// that enumeration walks the array; a removal moves the last entry into the freed place.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/enumeration.h"

namespace qmt::util {

class DHashtable final : public lang::DObject {
public:
    // DIllegalArgumentException for a negative bucket count or a load factor (percent) of 0
    // or below; 0 buckets become 1.
    DHashtable(int buckets, int loadFactor);
    ~DHashtable() override;

    QMT_CLASS_NAME(DHashtable)
    lang::DStringPtr toString() const override;

    // Answers the previous value or null. Null keys and values raise DNullPointerException.
    lang::DObjectPtr put(const lang::DObjectPtr& key, const lang::DObjectPtr& value);
    lang::DObjectPtr put(int32_t key, const lang::DObjectPtr& value);
    // The value as a plain pointer, or null.
    lang::DObject* get(const lang::DObjectPtr& key) const;
    lang::DObject* get(int32_t key) const;
    lang::DObjectPtr remove(const lang::DObjectPtr& key);
    lang::DObjectPtr remove(int32_t key);
    bool containsKey(const lang::DObjectPtr& key) const;
    bool containsKey(int32_t key) const { return find(key, nullptr) >= 0; }
    // True when some value equals the given one.
    bool contains(const lang::DObjectPtr& value) const;
    void clear();

    DEnumerationPtr keys() const;
    DEnumerationPtr elements() const;

    int size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    int bucketCount() const { return bucketCount_; }
    int threshold() const { return threshold_; }
    int entryCapacity() const { return capacity_; }

    // Entry i in enumeration order (0 <= i < size()): key (null for an integer key),
    // value and hash.
    lang::DObject* keyAt(int i) const { return entries_[i].key; }
    lang::DObject* valueAt(int i) const { return entries_[i].value; }
    int32_t hashAt(int i) const { return entries_[i].hash; }

private:
    struct Entry {
        int32_t hash;
        lang::DObject* key;    // counted
        lang::DObject* value;  // counted
        int32_t next;          // 1-based number of the next entry of the chain, 0 at the end
        int32_t prev;          // above 0: 1-based previous entry; else heads bucket -prev
    };

    int bucketOf(int32_t hash) const { return static_cast<int>((hash & 0x7FFFFFFF) % bucketCount_); }
    // Entry index of the key, or -1. A null key object matches on the hash alone.
    int find(int32_t hash, const lang::DObject* key) const;
    lang::DObjectPtr insert(int32_t hash, lang::DObject* key, const lang::DObjectPtr& value);
    lang::DObjectPtr unlink(int index);
    void link(int index);
    void rehash();

    Entry* entries_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    int32_t* buckets_ = nullptr;
    int bucketCount_ = 0;
    int loadFactor_ = 0;
    int threshold_ = 0;
};

using DHashtablePtr = lang::DPtr<DHashtable>;
using DHashtableArray = lang::DArrayOf<DHashtable>;

}  // namespace qmt::util
