/*
 * Stores entries in a dense array and finds them through bucket chains whose links are entry
 * numbers counted from 1, so that zeroed memory reads as empty buckets and chain ends. Both put()
 * forms go through insert(), which looks the key up with find(), enlarges the buckets or the array
 * when needed and hooks the new entry in with link(). Both remove() forms go through unlink(),
 * which closes the gap with the last entry. The table holds one reference to each stored key
 * object and value, and releases them on replacement, removal and clear().
 */
#include "framework/ostrel/src/common/util/hashtable.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/lang/string_buffer.h"

namespace qmt::util {

using namespace qmt::lang;

namespace {

FixedSizePool* g_tableEnumeratorPool;

// Key or value walk over the entry array. It keeps its table alive, so that a caller
// holding only the enumeration cannot outlive the entries it reads.
class TableEnumerator final : public DObject, public DEnumeration {
public:
    TableEnumerator(const DHashtable* table, bool values)
        : DEnumeration(this), table_(const_cast<DHashtable*>(table)), values_(values) {}

    // Compared with the live size, not a snapshot. Removing during a walk can therefore skip an
    // entry: with A, B, C and A already returned, removing A moves C to index 0, behind the walk,
    // which then yields B and ends.
    bool hasMoreElements() override { return index_ < table_.raw()->size(); }
    DObject* nextElement() override {
        const DHashtable* table = table_.raw();
        if (index_ >= table->size()) return nullptr;
        int i = index_++;
        // The key of an integer entry is null, so in a key walk a null does not mean the end;
        // hasMoreElements() tells that.
        return values_ ? table->valueAt(i) : table->keyAt(i);
    }

    // The size can be ignored because the class is final: each block is one TableEnumerator.
    static void* operator new(size_t size) {
        return lazyPool(g_tableEnumeratorPool, static_cast<int>(sizeof(TableEnumerator)), 32, 1).allocate();
    }
    static void operator delete(void* p) {
        if (g_tableEnumeratorPool) g_tableEnumeratorPool->free(p);
    }

private:
    DHashtablePtr table_;
    int index_ = 0;
    bool values_;
};

// The entry array grows by this fixed step, from 16 to 80 to 144, independently of the buckets.
constexpr int kEntryGrowth = 64;

}  // namespace

DHashtable::DHashtable(int buckets, int loadFactor) {
    if (buckets < 0 || loadFactor <= 0) throwException(DIllegalArgumentException);
    // The enumerator pool exists before the first walk is asked for.
    lazyPool(g_tableEnumeratorPool, static_cast<int>(sizeof(TableEnumerator)), 32, 1);
    bucketCount_ = buckets ? buckets : 1;
    loadFactor_ = loadFactor;
    // Entries allowed before the buckets grow, rounded down: 11 buckets at 75 percent give 8. One
    // bucket at 75 gives 0, so the first insert already rehashes, to 3 buckets.
    threshold_ = loadFactor_ * bucketCount_ / 100;
    capacity_ = 16;
    entries_ = static_cast<Entry*>(frameworkAlloc(sizeof(Entry) * capacity_));
    std::memset(entries_, 0, sizeof(Entry) * capacity_);
    buckets_ = static_cast<int32_t*>(frameworkAlloc(sizeof(int32_t) * bucketCount_));
    std::memset(buckets_, 0, sizeof(int32_t) * bucketCount_);
}

DHashtable::~DHashtable() {
    clear();
    frameworkFree(entries_);
    frameworkFree(buckets_);
}

// The stored hash is compared before equals() is called, which spares most calls within a shared
// bucket. Since an integer key matches on the hash alone, it also finds an object key with that
// hash.
int DHashtable::find(int32_t hash, const DObject* key) const {
    for (int n = buckets_[bucketOf(hash)]; n > 0; n = entries_[n - 1].next) {
        const Entry& e = entries_[n - 1];
        if (e.hash == hash && (!key || key->equals(e.key))) return n - 1;
    }
    return -1;
}

// Puts the entry at the head of its chain. The head of bucket 0 gets prev 0, which is why unlink()
// tests for prev above 0 and takes 0 as a bucket.
void DHashtable::link(int index) {
    Entry& e = entries_[index];
    int bucket = bucketOf(e.hash);
    int head = buckets_[bucket];
    e.next = head;
    e.prev = -bucket;
    if (head) entries_[head - 1].prev = index + 1;
    buckets_[bucket] = index + 1;
}

void DHashtable::rehash() {
    int count = 2 * bucketCount_ + 1;
    auto* buckets = static_cast<int32_t*>(frameworkAlloc(sizeof(int32_t) * count));
    std::memset(buckets, 0, sizeof(int32_t) * count);
    frameworkFree(buckets_);
    buckets_ = buckets;
    bucketCount_ = count;
    threshold_ = loadFactor_ * bucketCount_ / 100;
    // Entries keep their places, so enumeration order survives. link() overwrites both links of an
    // entry, so the old chains need no clearing, but bucketCount_ must be the new one by now
    // because bucketOf() divides by it.
    for (int i = 0; i < count_; ++i) link(i);
}

DObjectPtr DHashtable::insert(int32_t hash, DObject* key, const DObjectPtr& value) {
    int found = find(hash, key);
    if (found >= 0) {
        Entry& e = entries_[found];
        // Holds the old value for the caller before the table's own reference goes. The entry
        // keeps its index, so replacing does not change the enumeration order.
        DObjectPtr old(e.value);
        DObject* oldKey = e.key;
        e.value->releaseReference();
        // Counted before the old key is released below, as both may be the same object.
        if (key) key->addReference();
        value.raw()->addReference();
        e.key = key;
        e.value = value.raw();
        if (oldKey) oldKey->releaseReference();
        return old;
    }
    // Before the new entry is added, so that link() below hooks it into the final buckets.
    if (count_ >= threshold_) rehash();
    if (count_ >= capacity_) {
        auto* entries = static_cast<Entry*>(frameworkAlloc(sizeof(Entry) * (capacity_ + kEntryGrowth)));
        // Moves the plain pointers as they are; the reference counts stay right because the old
        // array is freed without releasing anything.
        std::memcpy(entries, entries_, sizeof(Entry) * capacity_);
        std::memset(entries + capacity_, 0, sizeof(Entry) * kEntryGrowth);
        frameworkFree(entries_);
        entries_ = entries;
        capacity_ += kEntryGrowth;
    }
    if (key) key->addReference();
    value.raw()->addReference();
    entries_[count_] = {hash, key, value.raw(), 0, 0};
    link(count_);
    ++count_;
    return nullptr;
}

DObjectPtr DHashtable::put(const DObjectPtr& key, const DObjectPtr& value) {
    if (!key || !value) throwNullPointerException();
    return insert(key.raw()->hashCode(), key.raw(), value);
}

DObjectPtr DHashtable::put(int32_t key, const DObjectPtr& value) {
    if (!value) throwNullPointerException();
    return insert(key, nullptr, value);
}

// The result is not counted for the caller: it must take its own reference to use the value beyond
// a removal or replacement.
DObject* DHashtable::get(const DObjectPtr& key) const {
    if (!key) throwNullPointerException();
    int i = find(key.raw()->hashCode(), key.raw());
    return i >= 0 ? entries_[i].value : nullptr;
}

DObject* DHashtable::get(int32_t key) const {
    int i = find(key, nullptr);
    return i >= 0 ? entries_[i].value : nullptr;
}

// Sufficient as a test because put() refuses null values.
bool DHashtable::containsKey(const DObjectPtr& key) const { return get(key) != nullptr; }

DObjectPtr DHashtable::unlink(int index) {
    // A copy, because the slot is overwritten below while its key and value are still to be
    // released.
    Entry e = entries_[index];
    if (e.prev > 0) {
        entries_[e.prev - 1].next = e.next;
    } else {
        buckets_[-e.prev] = e.next;
    }
    if (e.next > 0) entries_[e.next - 1].prev = e.prev;
    int last = count_ - 1;
    // The removed entry is already out of its chain here, so the last entry has correct links even
    // when it was a neighbour. After the move its neighbours, or its bucket, must name the new
    // place: removing index 0 of three entries turns number 3 into number 1.
    if (index != last) {
        Entry& moved = entries_[index];
        moved = entries_[last];
        if (moved.prev > 0) {
            entries_[moved.prev - 1].next = index + 1;
        } else {
            buckets_[-moved.prev] = index + 1;
        }
        if (moved.next > 0) entries_[moved.next - 1].prev = index + 1;
    }
    entries_[last] = {};
    --count_;
    // Released only once the table is consistent again: a destructor may reach it.
    DObjectPtr value(e.value);
    e.value->releaseReference();
    if (e.key) e.key->releaseReference();
    return value;
}

DObjectPtr DHashtable::remove(const DObjectPtr& key) {
    if (!key) throwNullPointerException();
    int i = find(key.raw()->hashCode(), key.raw());
    return i >= 0 ? unlink(i) : nullptr;
}

DObjectPtr DHashtable::remove(int32_t key) {
    int i = find(key, nullptr);
    return i >= 0 ? unlink(i) : nullptr;
}

bool DHashtable::contains(const DObjectPtr& value) const {
    // Tested before the null check, so a null value answers false on an empty table and raises on
    // a filled one.
    if (count_ == 0) return false;
    if (!value) throwNullPointerException();
    for (int i = 0; i < count_; ++i)
        if (value.raw()->equals(entries_[i].value)) return true;
    return false;
}

// The table is made empty before anything is released, so a destructor that reaches it finds no
// half-released entries. Both arrays keep their size for reuse.
void DHashtable::clear() {
    int count = count_;
    Entry* entries = entries_;
    count_ = 0;
    std::memset(buckets_, 0, sizeof(int32_t) * bucketCount_);
    for (int i = 0; i < count; ++i) {
        Entry e = entries[i];
        entries[i] = {};
        e.value->releaseReference();
        if (e.key) e.key->releaseReference();
    }
}

DEnumerationPtr DHashtable::keys() const { return DEnumerationPtr(new TableEnumerator(this, false)); }

DEnumerationPtr DHashtable::elements() const { return DEnumerationPtr(new TableEnumerator(this, true)); }

namespace {
// The object's text, or "<err>" when making it raises a framework exception.
DStringPtr textOrError(const DObject* object, bool& failed) {
    try {
        return object->toString();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        failed = true;
        return DStringPtr(u"<err>");
    }
}
}  // namespace

// An integer key 5 with the value "a" prints as "[5=>'<null>'=>'a'], ". When a key's text fails,
// its value is not asked and shows "<err>" too. The head is made outside the try block, to be the
// answer when building the rest raises a framework exception.
DStringPtr DHashtable::toString() const {
    DStringPtr head = DString::concat(getClassNameWide(), DString::concat(u"@", DInteger::toHexString(hashCode()).raw()).raw());
    try {
        DStringBufferPtr text(new DStringBuffer());
        text->append(head);
        text->append(u"{ ");
        for (int i = 0; i < count_; ++i) {
            const Entry& e = entries_[i];
            bool keyFailed = false, valueFailed = false;
            DStringPtr key = e.key ? textOrError(e.key, keyFailed) : DStringPtr(u"<null>");
            DStringPtr value = keyFailed ? DStringPtr(u"<err>") : textOrError(e.value, valueFailed);
            text->append(u"[");
            text->append(DInteger::toString(e.hash));
            text->append(u"=>'");
            text->append(key);
            text->append(u"'=>'");
            text->append(value);
            text->append(u"'], ");
        }
        text->append(u" }");
        return text->toString();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return head;
    }
}

}  // namespace qmt::util
