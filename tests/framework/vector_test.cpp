/*
 * Pins down how DVector grows, checks indexes, searches and prints itself, and how DStringBuffer
 * grows and edits. After a refused call the tests look at size or contents again to show that
 * nothing changed. Most steps work on what the earlier ones left behind, so moving one changes the
 * expected numbers.
 */
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/string_buffer.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

TEST(VectorTest, GrowthDoublesFromItsCapacity) {
    DVectorPtr v(new DVector());
    // Sixteen elements exactly fill the default capacity; the seventeenth doubles it to 32.
    for (int i = 0; i < 16; ++i) v->addElement(DObjectPtr(new DInteger(i)));
    EXPECT_EQ(v->capacity(), 16);
    v->addElement(DObjectPtr(new DInteger(16)));
    EXPECT_EQ(v->capacity(), 32);
    // Doubling zero would stay at zero, so an empty capacity has to grow to 1.
    DVectorPtr zero(new DVector(0));
    zero->addElement(DStringPtr(u"a"));
    EXPECT_EQ(zero->capacity(), 1);
    EXPECT_EQ(raisedCode([&] { zero->addElement(DObjectPtr()); }), DNullPointerException);
    EXPECT_EQ(zero->size(), 1);
}

TEST(VectorTest, IndexFaultsLeaveTheVectorAlone) {
    DVectorPtr v(new DVector());
    EXPECT_EQ(raisedCode([&] { v->lastElement(); }), DNoSuchElementException);
    v->addElement(DStringPtr(u"a"));
    v->insertElementAt(DStringPtr(u"c"), 1);  // at the count: appends
    v->insertElementAt(DStringPtr(u"b"), 1);
    // With three elements, index 3 would still append, but 4 would leave a gap and is refused.
    EXPECT_EQ(raisedCode([&] { v->insertElementAt(DStringPtr(u"x"), 4); }), DArrayIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { v->insertElementAt(DObjectPtr(), 0); }), DNullPointerException);
    // For reading and removing, the count itself is already out of range, unlike for inserting.
    for (int index : {-1, 3}) {
        EXPECT_EQ(raisedCode([&] { v->elementAt(index); }), DArrayIndexOutOfBoundsException);
        EXPECT_EQ(raisedCode([&] { v->removeElementAt(index); }), DArrayIndexOutOfBoundsException);
    }
    EXPECT_EQ(v->size(), 3);
    EXPECT_TRUE(static_cast<DString*>(v->elementAt(1))->equals(u"b"));
    EXPECT_TRUE(v->lastElement()->equals(DStringPtr(u"c").raw()));
}

TEST(VectorTest, RemovalAndSearchUseTheElementsEquals) {
    int destroyed = 0;
    DVectorPtr v(new DVector());
    // The vector is the probe's only owner, so removing it at index 0 must destroy it at once.
    v->addElement(DObjectPtr(new Probe(&destroyed)));
    v->addElement(DStringPtr(u"5"));
    v->addElement(DStringPtr(u"6"));
    v->addElement(DStringPtr(u"5"));
    // The number 5 matches the text "5", so the search goes by equals and not by type or identity.
    DObjectPtr five(new DInteger(5));
    EXPECT_TRUE(v->contains(five));
    // Starting at 2 skips the match at index 1 and finds the one at 3.
    EXPECT_EQ(v->indexOf(five, 2), 3);
    EXPECT_TRUE(v->removeElement(five));
    // Only the first match went; the second moved down from 3 to 2.
    EXPECT_EQ(v->indexOf(five), 2);
    v->removeElementAt(0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(v->removeElement(DObjectPtr(new DInteger(9))));
    v->setSize(1);
    EXPECT_EQ(v->size(), 1);
    v->removeAllElements();
    EXPECT_EQ(v->size(), 0);
    // Emptying the vector keeps its storage.
    EXPECT_EQ(v->capacity(), 16);
}

TEST(VectorTest, CopyEnumerateAndText) {
    DVectorPtr v(new DVector());
    // The same head is expected again after elements are added, so the hash code must not depend
    // on the contents.
    DStringPtr head = DString::concat(u"DVector@", DInteger::toHexString(v->hashCode()).raw());
    EXPECT_TRUE(v->toString()->equals(head + u"{  }"));
    auto e = v->elements();
    EXPECT_FALSE(e->hasMoreElements());
    // Past the end the walk answers null instead of raising.
    EXPECT_EQ(e->nextElement(), nullptr);
    v->copyInto(DObjectArrayPtr());  // empty: nothing to copy, no fault
    for (const char16_t* s : {u"a", u"b", u"c"}) v->addElement(DStringPtr(s));
    EXPECT_TRUE(v->toString()->equals(head + u"{ ['a'], ['b'], ['c'],  }"));
    DObjectArrayPtr two(new DObjectArray(2));
    // Three elements into two slots: the copy stops when the target is full, without a fault.
    v->copyInto(two);
    EXPECT_TRUE(two[1]->equals(DStringPtr(u"b").raw()));
    EXPECT_EQ(raisedCode([&] { v->copyInto(DObjectArrayPtr()); }), DNullPointerException);
    // The walk reads the vector live.
    auto walk = v->elements();
    walk->nextElement();
    v->removeElementAt(2);
    // With the last element removed after the first step, "b" is still delivered and the walk then
    // ends.
    EXPECT_TRUE(walk->nextElement()->equals(DStringPtr(u"b").raw()));
    EXPECT_FALSE(walk->hasMoreElements());
}

TEST(StringBufferTest, GrowthAndEdits) {
    DStringBufferPtr b(new DStringBuffer());
    // One slot of the capacity stays out of the text's reach: 15 characters fit into 16, the
    // sixteenth doubles it, and a buffer made for 5 reports 6.
    for (int i = 0; i < 15; ++i) b->append(u'a');
    EXPECT_EQ(b->capacity(), 16);
    b->append(u'a');
    EXPECT_EQ(b->capacity(), 32);
    b->setLength(0);
    EXPECT_EQ(b->toString()->length(), 0);
    // A null string is appended as the word "null", giving "acnull", and the insertion at 1 makes
    // it "abcnull".
    b->append(u"ac")->append(DStringPtr())->insert(1, u'b');
    b->insert(b->length(), u'!');
    EXPECT_TRUE(b->toString()->equals(u"abcnull!"));
    // The text has 8 characters: inserting at 8 worked just above, but 9 is too far, and reading
    // already fails at 8.
    EXPECT_EQ(raisedCode([&] { b->insert(9, u'x'); }), DStringIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { b->charAt(8); }), DStringIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { b->setLength(-1); }), DStringIndexOutOfBoundsException);
    // Lengthening fills with zero characters; the "n" that stood at index 3 before the cut must
    // not come back.
    b->setLength(2);
    b->setLength(4);
    EXPECT_EQ(b->charAt(3), 0);
    EXPECT_EQ(DStringBuffer(5).capacity(), 6);
}

}  // namespace
}  // namespace qmt::test
