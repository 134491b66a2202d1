/*
 * Exercises property sets: the list ordered by hash and its search, the precedence of own values,
 * parents and the define's default, and the binary form. Sets are written and read back through
 * the fixture, so that damaged bytes built by hand meet the same reader as good ones. A stored
 * parent is a name hash until Resolve finds the set in a resource group, which is how a ring of
 * parents can come from data as well as from SetParent.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/property/property_fixture.h"

namespace zu::test {
namespace {

class Property : public PropertyTest {
protected:
    static CZuPropertyBase* Int(uint32_t hash, int32_t v) { return new CZuProperty<int32_t>(hash, "", v); }
};

TEST_F(Property, WalksFromTheNearerEnd) {
    CZuPropertySet set;
    // Inserted out of order on purpose: the list must sort itself by hash, because the search
    // relies on that to start at the nearer end and to stop early.
    for (uint32_t h : {1000u, 10u, 20u}) set.InsertProperty(Int(h, int32_t(h)));
    std::vector<uint32_t> order;
    for (CZuPropertyBase* p = set.First(); p; p = p->next) order.push_back(p->NameHash());
    EXPECT_EQ(order, (std::vector<uint32_t>{10, 20, 1000}));
    // 20 lies 10 from the first hash and 980 from the last, so the walk passes 10 and 20. For 900
    // the last is nearer; the walk passes 1000 and gives up at 20, below which 900 cannot be.
    EXPECT_NE(set.FindProperty(20, false), nullptr);
    EXPECT_EQ(set.lastSteps, 2u);  // from the first
    EXPECT_EQ(set.FindProperty(900, false), nullptr);
    EXPECT_EQ(set.lastSteps, 2u);  // from the last, ends on 20
    // A property with a hash already present replaces the old one, so the count stays at three.
    set.AddProperty(Int(20, 5));
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_EQ(static_cast<CZuProperty<int32_t>*>(set.FindProperty(20, false))->value, 5);
}

TEST_F(Property, PrecedenceSetAnswersAndTypes) {
    // Defines live in their own group and are found while another group is current.
    auto* defines = new CZuResGroup();
    defines->SetName("<zuui>");
    M().AddGroup(defines);
    auto* define = new CZuPropertyDefine("int32", "slot");
    define->SetDefault(int32_t(7));
    M().AddRes("CZuPropertyDefine", define);
    auto* game = new CZuResGroup();
    game->SetName("game");
    M().AddGroup(game);
    CZuPropertySet parent, child;
    child.SetParent(&parent);
    int32_t v = 0;
    // The third argument keeps the define's default out, the fourth lets parents answer. Nothing
    // is set yet, so the call that admits the default is the one that succeeds, with 7.
    EXPECT_FALSE(child.GetProperty("slot", &v, true, true));
    EXPECT_TRUE(child.GetProperty("slot", &v, false, true));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(parent.SetProperty("slot", int32_t(3)));
    // The result tells whether the value changed, so setting 3 again gives false.
    EXPECT_FALSE(parent.SetProperty("slot", int32_t(3)));
    EXPECT_TRUE(child.GetProperty("slot", &v, true, true));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(child.GetProperty("slot", &v, true, false));
    EXPECT_FALSE(child.SetProperty("nodefine", int32_t(1)));
    // Another type: integers of one width pass, others are refused.
    uint32_t u = 0;
    EXPECT_TRUE(parent.GetProperty("slot", &u, true, true));
    int16_t s = 0;
    EXPECT_FALSE(parent.GetProperty("slot", &s, true, true));
    EXPECT_FALSE(parent.SetProperty("slot", CZuVec2{1, 2}));
    // A parent cycle ends without result.
    parent.SetParent(&child);
    EXPECT_EQ(child.FindProperty(ZuStringHash("absent"), true), nullptr);
}

TEST_F(Property, IsTypeOfPolicies) {
    // IsType is stricter than GetProperty: a hash passes as uint32 but not as int32, although the
    // accessors let integers of one width read each other.
    CZuProperty<ZuPropHash> hash(1, "");
    EXPECT_TRUE(hash.IsType(ZuStringHash("hash")));
    EXPECT_TRUE(hash.IsType(ZuStringHash("uint32")));
    EXPECT_FALSE(hash.IsType(ZuStringHash("int32")));
    CZuPropertyBase* p = ZuPropertyCreateByType(ZuStringHash("zusfixed"), 5, "");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsType(ZuStringHash("int16")));
    delete p;
}

TEST_F(Property, StoredFormsAndSharedStrings) {
    CZuPropertySet set;
    set.SetName("set");
    set.AddProperty(new CZuProperty<CZuPropertyString>(1, "", CZuPropertyString("abc")));
    std::string bytes = Write(&set);
    uint32_t t = ZuStringHash("CZuPropertyString");
    std::string want;
    auto u32 = [&](uint32_t v) { want.append(reinterpret_cast<const char*>(&v), 4); };
    // Stored order: name hash, parent, binding, a 16-bit property count, then for each property
    // its hash, type hash and value. The string's length of 4 counts its NUL. The literals holding
    // a NUL need an explicit length, or append would stop short.
    u32(ZuStringHash("set"));
    u32(0);
    u32(0);
    want.append("\x01\x00", 2);
    u32(1);
    u32(t);
    u32(4);
    want.append("abc\0", 4);
    EXPECT_EQ(bytes, want);
    CZuPropertySet back;
    ASSERT_TRUE(Read(&back, bytes));
    EXPECT_EQ(Write(&back), bytes);

    CZuPropertySet copy;
    copy.CopyFrom(set);
    auto* value = static_cast<CZuPropertyString*>(copy.First()->GetValuePtr());
    // One reference belongs to set and one to copy; back made its own text from the bytes and does
    // not count.
    EXPECT_EQ(value->RefCount(), 2);
    EXPECT_STREQ(value->Text(), "abc");
}

TEST_F(Property, CorruptInputFailsTheRead) {
    auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    // A sound beginning shared by the cases: set 9 with no parent, no binding and one property of
    // hash 1. The type and value that follow do the damage.
    std::string head;
    u32(head, 9);
    u32(head, 0);
    u32(head, 0);
    head.append("\x01\x00", 2);
    u32(head, 1);
    struct Case {
        const char* what;
        uint32_t type;
        std::string value;
    };
    uint32_t str = ZuStringHash("CZuPropertyString");
    // Lengths and counts are little-endian and come first: the length past the end claims 16 bytes
    // where 2 follow, and the negative count is -2. A zero length is refused because even an empty
    // string stores its NUL.
    std::vector<Case> cases = {
        {"unknown type", 0x1234, ""},
        {"no NUL", str, std::string("\x03\0\0\0abc", 7)},
        {"length past end", str, std::string("\x10\0\0\0ab", 6)},
        {"huge length", str, std::string("\xff\xff\xff\x7f", 4)},
        {"zero length", str, std::string("\0\0\0\0", 4)},
        {"long short string", ZuStringHash("CZuStringS"), std::string(40, 'x') + '\0'},
        {"huge count", ZuStringHash("CZuPropertyList<int32>"), std::string("\xff\xff\xff\x7f\x01\0\0\0", 8)},
        {"negative count", ZuStringHash("CZuPropertyList<int32>"), std::string("\xfe\xff\xff\xff", 4)},
        {"element past end", ZuStringHash("CZuPropertyList<CZuPropertyString>"), std::string("\x01\0\0\0\x09\0\0\0a\0", 10)},
    };
    for (const Case& c : cases) {
        std::string bytes = head;
        u32(bytes, c.type);
        bytes += c.value;
        CZuPropertySet set;
        EXPECT_FALSE(Read(&set, bytes)) << c.what;
        // A property whose value fails to read must not stay in the set half filled.
        EXPECT_EQ(set.Count(), 0u) << c.what;
    }
    EXPECT_TRUE(ErrorSeen("0x1234"));
    EXPECT_TRUE(ErrorSeen("0x9"));  // the set
}

// A stored binding of a class that is no binding (here a property set) is dropped and fails the
// read, instead of being used as a binding.
TEST_F(Property, AStoredBindingOfAnotherKindFailsTheRead) {
    auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    std::string bytes;
    u32(bytes, 9);
    u32(bytes, 0);
    // The binding's place holds a class hash, followed by that object's own stored form.
    u32(bytes, ZuStringHash("CZuPropertySet"));
    u32(bytes, 10);  // the inner set: its name, no parent, no binding, no property
    u32(bytes, 0);
    u32(bytes, 0);
    bytes.append("\x00\x00", 2);
    bytes.append("\x00\x00", 2);  // the outer set's count
    CZuPropertySet set;
    EXPECT_FALSE(Read(&set, bytes));
    EXPECT_EQ(set.Binding(), nullptr);
}

TEST_F(Property, StoredParentCycleEndsTheSearch) {
    // Two stored sets that name each other as parent.
    auto* group = new CZuResGroup();
    group->SetName("g");
    M().AddGroup(group);
    CZuPropertySet* sets[2];
    for (int i = 0; i < 2; ++i) {
        std::string bytes;
        U32(bytes, ZuStringHash(i ? "b" : "a"));
        U32(bytes, ZuStringHash(i ? "a" : "b"));
        U32(bytes, 0);
        bytes.append("\0\0", 2);
        sets[i] = new CZuPropertySet();
        ASSERT_TRUE(Read(sets[i], bytes));
        // Written back before Resolve, the parent keeps its stored name.
        EXPECT_EQ(Write(sets[i]), bytes);
        M().AddRes("CZuPropertySet", sets[i]);
    }
    // Resolve looks parents up by name, so it has to wait until both sets are in the group.
    for (CZuPropertySet* s : sets) s->Resolve();
    EXPECT_EQ(sets[0]->GetParent(), sets[1]);
    EXPECT_EQ(sets[1]->GetParent(), sets[0]);
    int32_t v = 0;
    EXPECT_FALSE(sets[0]->GetProperty("absent", &v, true, true));
}

}  // namespace
}  // namespace zu::test
