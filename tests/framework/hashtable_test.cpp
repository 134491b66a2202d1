/*
 * Checks a hashtable that keeps its entries in one dense array, in order of insertion, and links
 * them into bucket chains. Keys are either objects or plain integers, and an integer key matches
 * by the hash stored with an entry. The tests watch the table through its bucket count, capacity
 * and enumerations, since a mistake in rehashing or in filling a gap shows there or as a failed
 * lookup. Reference counts and destroyed probes show when the table lets go of keys and values.
 */
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;
using qmt::util::DEnumerationPtr;
using qmt::util::DHashtable;
using qmt::util::DHashtablePtr;

// Joins the texts of the elements in enumeration order, so that one string shows both content and
// order. It uses the enumeration up, and the local pointer keeps each text alive while its
// characters are copied.
std::u16string walk(DEnumerationPtr e) {
    std::u16string out;
    while (e->hasMoreElements()) {
        DStringPtr text = e->nextElement()->toString();
        out.append(text->text(), text->length());
    }
    return out;
}

// The threshold is buckets * load / 100, rounded down, and a rehash goes to 2 * buckets + 1. One
// bucket at 75 percent gives 0, so the first put already rehashes to 3 buckets with a threshold of
// 2.
TEST(HashtableTest, RehashThresholds) {
    DHashtablePtr empty(new DHashtable(0, 75));
    EXPECT_EQ(empty->bucketCount(), 1);
    EXPECT_EQ(empty->threshold(), 0);
    empty->put(1, DObjectPtr(new DObject()));
    EXPECT_EQ(empty->bucketCount(), 3);
    EXPECT_EQ(empty->threshold(), 2);

    DHashtablePtr table(new DHashtable(11, 75));
    std::vector<int> buckets;
    // Thresholds of 8, 17 and 35 make the 9th, 18th and 36th key rehash, so 36 keys are just
    // enough to reach 95 buckets.
    for (int i = 0; i < 36; ++i) {
        table->put(DObjectPtr(new DInteger(i * 7)), DObjectPtr(new DInteger(i)));
        if (buckets.empty() || buckets.back() != table->bucketCount()) buckets.push_back(table->bucketCount());
        if (i == 7) {
            EXPECT_EQ(table->bucketCount(), 11);  // eight keys fit
        } else if (i == 8) {
            EXPECT_EQ(table->threshold(), 17);  // the ninth rehashed first
        } else if (i == 15) {
            // Room for entries grows apart from the buckets: the 17th entry takes it from 16 to 80
            // while there are still 23 buckets.
            EXPECT_EQ(table->entryCapacity(), 16);
        } else if (i == 16) {
            EXPECT_EQ(table->entryCapacity(), 80);
        }
    }
    EXPECT_EQ(buckets, (std::vector<int>{11, 23, 47, 95}));
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(static_cast<DInteger*>(table->get(DObjectPtr(new DInteger(i * 7))))->intValue(), i);
    EXPECT_EQ(raisedCode([] { DHashtable(-1, 75); }), DIllegalArgumentException);
    EXPECT_EQ(raisedCode([] { DHashtable(11, 0); }), DIllegalArgumentException);
}

TEST(HashtableTest, RemovalMovesTheLastEntryIntoTheGap) {
    DHashtablePtr table(new DHashtable(11, 75));
    for (const char16_t* key : {u"A", u"B", u"C", u"D"}) table->put(DStringPtr(key), DStringPtr(key));
    // D, the last entry, moves into the slot of B, so the order becomes A, D, C. Removing C then
    // takes the last slot and moves nothing, and removing A brings D to the front.
    DObjectPtr removed = table->remove(DStringPtr(u"B"));
    EXPECT_TRUE(removed->equals(DStringPtr(u"B").raw()));
    EXPECT_EQ(walk(table->keys()), u"ADC");
    EXPECT_EQ(walk(table->elements()), u"ADC");
    // Every chain still finds its entries after the move.
    for (const char16_t* key : {u"A", u"C", u"D"}) EXPECT_NE(table->get(DStringPtr(key)), nullptr);
    EXPECT_EQ(table->get(DStringPtr(u"B")), nullptr);
    EXPECT_TRUE(table->remove(DStringPtr(u"B")).isNull());
    table->remove(DStringPtr(u"C"));
    table->remove(DStringPtr(u"A"));
    EXPECT_EQ(walk(table->keys()), u"D");
}

TEST(HashtableTest, ChainsSurviveRemovalsInOneBucket) {
    // A load of 10000 percent gives a threshold of 100, so six entries cause no rehash.
    DHashtablePtr table(new DHashtable(1, 10000));  // one bucket: every entry in one chain
    for (int i = 0; i < 6; ++i) table->put(i, DObjectPtr(new DInteger(i)));
    // Removing 0 moves 5 to the front, removing 3 moves 4 into its slot, and removing 5 moves 4
    // again. The array ends as 4, 1, 2, and the chain must follow each move.
    table->remove(0);
    table->remove(3);
    table->remove(5);
    for (int i : {1, 2, 4}) EXPECT_EQ(static_cast<DInteger*>(table->get(i))->intValue(), i);
    for (int i : {0, 3, 5}) EXPECT_EQ(table->get(i), nullptr);
    EXPECT_EQ(table->size(), 3);
}

TEST(HashtableTest, KeysAndValuesAreCountedAndReplaced) {
    int destroyed = 0;
    DHashtablePtr table(new DHashtable(11, 75));
    DStringPtr first(u"k"), equal(u"k");
    EXPECT_TRUE(table->put(first, DObjectPtr(new Probe(&destroyed))).isNull());
    DObjectPtr old = table->put(equal, DObjectPtr(new Probe(&destroyed)));
    EXPECT_FALSE(old.isNull());
    EXPECT_EQ(table->keyAt(0), equal.raw());  // the new key object replaces the stored one
    // The count is back to the test's own reference, so the table gave up the first key when it
    // took the equal one.
    EXPECT_EQ(first->referenceCount(), 1);
    old.release();
    EXPECT_EQ(destroyed, 1);

    // An integer key equal to the stored hash takes the entry over.
    table->put(first->hashCode(), DObjectPtr(new Probe(&destroyed)));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(table->size(), 1);
    EXPECT_EQ(table->keyAt(0), nullptr);
    EXPECT_EQ(equal->referenceCount(), 1);

    EXPECT_EQ(raisedCode([&] { table->put(DObjectPtr(), DObjectPtr(new DObject())); }), DNullPointerException);
    EXPECT_EQ(raisedCode([&] { table->put(7, DObjectPtr()); }), DNullPointerException);
    EXPECT_EQ(raisedCode([&] { table->get(DObjectPtr()); }), DNullPointerException);
    EXPECT_EQ(table->size(), 1);
    table->clear();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(table->size(), 0);
}

TEST(HashtableTest, ContainsComparesValues) {
    DHashtablePtr table(new DHashtable(11, 75));
    // An empty table answers false for null, while a table with an entry raises.
    EXPECT_FALSE(table->contains(DObjectPtr()));
    table->put(1, DStringPtr(u"5"));
    EXPECT_TRUE(table->contains(DStringPtr(u"5")));
    EXPECT_FALSE(table->contains(DObjectPtr(new DInteger(5))));  // DInteger only equals DInteger
    EXPECT_EQ(raisedCode([&] { table->contains(DObjectPtr()); }), DNullPointerException);
    EXPECT_TRUE(table->containsKey(1));
    EXPECT_FALSE(table->containsKey(DStringPtr(u"5")));
}

// An object whose text cannot be made.
class Broken : public DObject {
public:
    DStringPtr toString() const override { throwException(DIllegalStateException); }
};

TEST(HashtableTest, TextOfEntries) {
    DHashtablePtr table(new DHashtable(11, 75));
    // The hash code of the table is part of its text, so the expected start is built at run time.
    DStringPtr head = DString::concat(u"DHashtable@", DInteger::toHexString(table->hashCode()).raw());
    EXPECT_TRUE(table->toString()->equals(head + u"{  }"));
    table->put(DStringPtr(u"a"), DStringPtr(u"x"));
    table->put(3, DStringPtr(u"y"));
    table->put(DObjectPtr(new Broken()), DStringPtr(u"z"));
    table->put(4, DObjectPtr(new Broken()));
    DStringPtr text = table->toString();
    // An entry prints its hash, key and value. 97 is the hash of the string a, an integer key
    // shows as <null>, and a text that raises shows as <err>. The comparison stops before the hash
    // of the Broken key, which the test does not know, and resumes after it.
    EXPECT_TRUE(text->startsWith(head + u"{ [97=>'a'=>'x'], [3=>'<null>'=>'y'], ["));
    EXPECT_TRUE(text->endsWith(DStringPtr(u"=>'<err>'=>'<err>'], [4=>'<null>'=>'<err>'],  }")));
}

}  // namespace
}  // namespace qmt::test
