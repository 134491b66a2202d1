/*
 * Exercises the reference-counted object base: how pointer copies, assignments and releases move
 * the count, what identity, hash, text and attributes answer, and how weak pointers and delegates
 * notice a dead target. Probe objects add to a caller's int when they are destroyed, which lets a
 * test tell a change of count from a deletion. The weak tests work on one shared table that maps
 * numbered ids to live objects. They must therefore leave nothing registered behind, because two
 * of them end by expecting a live count of 0.
 */
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;

TEST(ObjectCountTest, SelfAssignmentKeepsCountAndObject) {
    int destroyed = 0;
    DObjectPtr p(new Probe(&destroyed));
    DObjectPtr& alias = p;
    // Source and target are the same pointer object here. An assignment that released the old
    // value before taking the new one would drop the count to 0 and delete the Probe it is about
    // to hold.
    p = alias;
    EXPECT_EQ(p->referenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(ObjectCountTest, LastReleaseDeletesOnceAndCopiesCount) {
    int destroyed = 0;
    DObjectPtr a(new Probe(&destroyed));
    {
        DObjectPtr b = a;
        DObjectPtr c;
        c = b;
        // One count each for a, b and c. The end of the block drops two of them, which leaves 1
        // without a deletion.
        EXPECT_EQ(a->referenceCount(), 3);
    }
    EXPECT_EQ(a->referenceCount(), 1);
    a.release();
    EXPECT_EQ(destroyed, 1);
    a.release();  // already null: nothing happens
    EXPECT_EQ(destroyed, 1);
    // Going through -> on a null pointer raises a code that can be caught, instead of reading
    // address 0.
    EXPECT_EQ(raisedCode([&] { a->hashCode(); }), DNullPointerException);
}

TEST(ObjectCountTest, ReleasingAnUnheldObjectLeavesIt) {
    int destroyed = 0;
    auto* probe = new Probe(&destroyed);
    // A raw new starts with a count of 0. Releasing at 0 must neither go negative nor delete, or
    // the reads of probe below would touch freed memory.
    probe->releaseReference();
    EXPECT_EQ(probe->referenceCount(), 0);
    EXPECT_EQ(destroyed, 0);
    DObjectPtr holder(probe);  // takes it from 0 to 1 and frees it at the end
}

TEST(ObjectTest, NamesMatchOnlyTheClassItself) {
    DObjectPtr object(new DObject());
    DStringPtr text(u"x");
    EXPECT_TRUE(object->instanceOf("DObject"));
    // The casts choose between the char and char16_t overloads; a bare nullptr would fit both.
    // Either form answers false for null and does not raise.
    EXPECT_FALSE(object->instanceOf(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(object->instanceOf(static_cast<const char16_t*>(nullptr)));
    EXPECT_TRUE(text->instanceOf(u"DString"));
    // The match does not climb to base classes, so a string is no "DObject" here.
    EXPECT_FALSE(text->instanceOf("DObject"));
    EXPECT_STREQ(Probe().getClassName(), "DObject");
}

TEST(ObjectTest, HashIsTheFoldedAddressAndToStringShowsIt) {
    DObjectPtr object(new Probe());
    int32_t hash = object->hashCode();
    EXPECT_GE(hash, 0);
    // Clearing bit 31 keeps the hash non-negative: a fold of 0x80000001, as in the last check,
    // would become hash 1.
    EXPECT_EQ(static_cast<uint32_t>(hash), foldAddress(object.raw()) & 0x7FFFFFFF);
    EXPECT_TRUE(object->toString()->equals(DStringPtr(u"DObject@") + DInteger::toHexString(hash)));
    EXPECT_TRUE(object->equals(object.raw()));
    EXPECT_FALSE(object->equals(nullptr));
    // An address above 4 GiB with bit 31 set in its fold still hashes non-negative.
    EXPECT_EQ(foldAddress(reinterpret_cast<void*>(uintptr_t{0x00000001'80000000})), 0x80000001u);
}

TEST(ObjectTest, SameOrEqual) {
    DObjectPtr none, other;
    DObjectPtr a(new DString(u"5")), b(new DString(u"5")), c(new DString(u"6"));
    // The rows hold references to the local pointers, so building the table changes no counts.
    struct Case {
        const DObjectPtr &left, &right;
        bool same;
    } cases[] = {{none, other, true}, {none, a, false}, {a, none, false}, {a, a, true}, {a, b, true}, {a, c, false}};
    for (const Case& k : cases) {
        // Called with a dot, on the pointer itself, so a null left side is a legal case: two nulls
        // are the same, while one null differs from a held object. a and b are separate objects
        // with equal text and also count as the same.
        EXPECT_EQ(k.left.sameOrEqual(k.right), k.same);
        EXPECT_EQ(k.left.notEqual(k.right), !k.same);
    }
}

TEST(ObjectTest, AttributesLiveWithTheObject) {
    DObjectPtr object(new DObject());
    // Before the first setAttribute both the value and the key enumeration are null; the
    // enumeration is not merely empty.
    EXPECT_TRUE(object->getAttribute(DStringPtr(u"k")).isNull());
    EXPECT_TRUE(object->getAttributeKeys().isNull());
    int destroyed = 0;
    object->setAttribute(DStringPtr(u"k"), DObjectPtr(new Probe(&destroyed)));
    object->setAttribute(DStringPtr(u"k"), DObjectPtr(new Probe(&destroyed)));
    EXPECT_EQ(destroyed, 1);  // the previous value was released
    EXPECT_FALSE(object->getAttribute(DStringPtr(u"k")).isNull());
    auto keys = object->getAttributeKeys();
    ASSERT_TRUE(keys->hasMoreElements());
    EXPECT_TRUE(static_cast<DString*>(keys->nextElement())->equals(u"k"));
    EXPECT_EQ(raisedCode([&] { object->setAttribute(DStringPtr(u"k"), nullptr); }), DNullPointerException);
    // The enumeration goes first, so the release of object that follows accounts for the second
    // Probe's deletion, from 1 to 2.
    keys.release();
    object.release();
    EXPECT_EQ(destroyed, 2);
}

TEST(InterfacePtrTest, CountsTheOwningObject) {
    DPtr<util::DHashtable> table(new util::DHashtable(11, 75));
    util::DEnumerationPtr keys = table->keys();
    // An interface pointer keeps its count on the object behind the interface, which
    // interfaceOwner reaches.
    EXPECT_EQ(keys->interfaceOwner()->referenceCount(), 1);
    util::DEnumerationPtr copy = keys;
    EXPECT_EQ(keys->interfaceOwner()->referenceCount(), 2);
    copy.release();
    EXPECT_EQ(keys->interfaceOwner()->referenceCount(), 1);
    util::DEnumerationPtr none;
    EXPECT_EQ(raisedCode([&] { none->hasMoreElements(); }), DNullPointerException);
}

class WeakTest : public testing::Test {
protected:
    WeakReferenceTable& table = WeakReferenceTable::instance();
};

TEST_F(WeakTest, TargetReadsNullAfterDeathEvenWhenTheSlotIsReused) {
    DObjectPtr first(new Probe());
    DWeakPointer weak = first->weakPointer();
    // Asking again gives the same id; an object is not registered twice.
    EXPECT_EQ(first->weakPointer().id(), weak.id());
    EXPECT_EQ(weak.get().raw(), first.raw());
    first.release();
    EXPECT_TRUE(weak.get().isNull());
    DObjectPtr second(new Probe());
    DWeakPointer reused = second->weakPointer();
    // The low 12 bits of an id are the slot and the bits above are a generation. The freed slot is
    // handed out again with the next generation: 0x5007 would be followed by 0x6007. The old id
    // then no longer matches, and the weak pointer stays null although its slot is live again.
    EXPECT_EQ(reused.id() & 0xFFF, weak.id() & 0xFFF);
    EXPECT_EQ(reused.id() >> 12, (weak.id() >> 12) + 1);
    EXPECT_TRUE(weak.get().isNull());
    EXPECT_EQ(reused.get().raw(), second.raw());
}

TEST_F(WeakTest, AtMost4095RegisteredAtOnce) {
    std::vector<DObjectPtr> held;
    // Starts from the current live count, so the loop registers just enough objects to reach the
    // limit.
    for (int i = table.liveCount(); i < 4095; ++i) {
        held.emplace_back(new Probe());
        // The weak pointer returned is dropped at once, yet the object stays registered for as
        // long as it lives.
        held.back()->weakPointer();
    }
    EXPECT_EQ(table.liveCount(), 4095);
    DObjectPtr extra(new Probe());
    EXPECT_EQ(raisedCode([&] { extra->weakPointer(); }), DIllegalStateException);
    EXPECT_EQ(extra->weakId(), 0u);
    uint32_t freed = held[7]->weakId();
    // Frees the single open slot of a full table, so extra has to receive that slot with the
    // generation one higher.
    held[7].release();
    uint32_t id = extra->weakPointer().id();
    EXPECT_EQ(id & 0xFFF, freed & 0xFFF);
    EXPECT_EQ(id >> 12, (freed >> 12) + 1);
    held.clear();
    extra.release();
    EXPECT_EQ(table.liveCount(), 0);
}

TEST_F(WeakTest, GenerationWrapsFromTheLastToOneNeverZero) {
    DObject object;
    uint32_t id = table.add(&object);
    // Releasing and adding again reuses the slot and raises its generation by one, up to the last
    // 18-bit value, 0x3FFFF.
    while ((id >> 12) != 0x3FFFF) {
        table.release(id);
        id = table.add(&object);
    }
    uint32_t slot = id & 0xFFF;
    table.release(id);
    uint32_t next = table.add(&object);
    // After 0x3FFFF comes 1, not 0, so a live id has a nonzero generation and id 0 can stand for
    // no object.
    EXPECT_EQ(next, (1u << 12) | slot);
    EXPECT_EQ(table.lookup(id), nullptr);
    EXPECT_EQ(table.lookup(next), &object);
    table.release(next);
    table.release(next);  // a second release of the same id changes nothing
    EXPECT_EQ(table.liveCount(), 0);
    EXPECT_EQ(table.lookup(0), nullptr);
}

class Counter : public DObject {
public:
    void add(int n) { total += n; }
    int total = 0;
};

TEST_F(WeakTest, DelegateCallsALiveTargetAndRefusesADeadOne) {
    DPtr<Counter> counter(new Counter());
    auto delegate = WeakDelegate1<int>::bind<&Counter::add>(counter.raw());
    EXPECT_NE(delegate.weakId, 0u);
    delegate.invoke(3);
    EXPECT_EQ(counter->total, 3);
    WeakDelegate1<int> direct = delegate;
    // With weakId 0 the delegate still calls its target, without an id by which a death could be
    // noticed. The total goes from 3 to 3 + 4 = 7.
    direct.weakId = 0;
    direct.invoke(4);
    EXPECT_EQ(counter->total, 7);
    counter.release();
    // The refusal has to come before the call, since the counter's memory is gone by now.
    EXPECT_EQ(raisedCode([&] { delegate.invoke(1); }), DNullWeakPointerException);
}

}  // namespace
}  // namespace qmt::test
