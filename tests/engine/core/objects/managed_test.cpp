/*
 * Tests the object layer: string hashes, the growing array, named objects with an auxiliary block,
 * the class factory, and menu items. The hash ties them together, since objects keep their names
 * as hashes and the factory finds classes by them, so names differing only in ASCII case are the
 * same name. Much of the rest concerns ownership: who frees an auxiliary block, and which object
 * survives a replacement.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/engine_fixture.h"
#include "engine/core/util/menu_item.h"

namespace zu::test {
namespace {

using Managed = EngineTest;

TEST(StringHash, FoldsOnlyAsciiCapitals) {
    EXPECT_EQ(ZuStringHash(""), 5381u);
    // Each step multiplies the running hash by 33 and adds the character, starting from 5381,
    // which is therefore the hash of an empty string.
    EXPECT_EQ(ZuStringHash("a"), 5381u * 33 + 97);
    EXPECT_EQ(ZuStringHash("A"), ZuStringHash("a"));
    EXPECT_EQ(ZuStringHash("CZuManaged"), ZuStringHash("czumanaged"));
    // These two bytes differ by 0x20, as ASCII letter cases do, but lie outside A to Z and must
    // stay distinct.
    EXPECT_NE(ZuStringHash("\xc4"), ZuStringHash("\xe4"));
    // A hash can be carried on from an earlier one, with the same folding of capitals, as if the
    // text had been one string.
    EXPECT_EQ(ZuStringHashContinue("Def", ZuStringHash("abc")), ZuStringHash("abcdef"));
}

TEST_F(Managed, ArrayGrowthRule) {
    // The expected values fit the reserve plus an eighth of the old capacity, and at least 2: 201
    // + 200 / 8 = 226, and 1 + 2 = 3 from empty. A smaller reserve never shrinks the array.
    struct Case {
        uint32_t capacity, reserve, expected;
    } cases[] = {{16, 17, 19}, {16, 40, 42}, {200, 201, 226}, {0, 1, 3}, {20, 10, 20}};
    for (const Case& c : cases) {
        CZuArray<uint32_t> a(c.capacity);
        EXPECT_EQ(a.Capacity(), c.capacity);
        a.Reserve(c.reserve);
        EXPECT_EQ(a.Capacity(), c.expected) << c.capacity << " " << c.reserve;
    }
    CZuArray<uint32_t> a;
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(a.PushBack(i * 10), i);
    // From 0, 10, 20, 30, 40 the steps give 0, 5, 10, 20, 30, 40, then 30 goes, which leaves 40 at
    // index 4. Erasing two from the front leaves 10, 20, 40.
    a.Insert(1, 5);
    EXPECT_TRUE(a.RemoveValue(30));
    EXPECT_EQ(a.Find(40), 4);
    a.Erase(0, 2);
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a[0], 10u);
    // The last element fills the gap instead of the rest moving down, so the order is not kept:
    // 10, 20, 40 becomes 40, 20.
    a.EraseFast(0);
    ASSERT_EQ(a.Size(), 2u);
    EXPECT_EQ(a[0], 40u);
    EXPECT_EQ(a[1], 20u);
    a.SetCapacity(0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Size(), 0u);
}

TEST_F(Managed, CopyFromTakesNameAndText) {
    CZuManaged source, copy;
    source.SetName("source");
    char* text = static_cast<char*>(malloc(7));
    // The 7 bytes include the terminator, which the string comparison below needs in the copy.
    std::memcpy(text, "source", 7);
    source.SetAux(text, 7);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.NameHash(), ZuStringHash("source"));
    ASSERT_NE(copy.Aux(), nullptr);
    EXPECT_NE(copy.Aux(), source.Aux());
    EXPECT_STREQ(static_cast<const char*>(copy.Aux()), "source");
    CZuManaged empty;
    // Copying from an object without a block must drop the old one, not keep it.
    copy.CopyFrom(empty);
    EXPECT_EQ(copy.Aux(), nullptr);
}

TEST_F(Managed, FactoryCreatesByHashFirstRegistrationWins) {
    ZuClassFactoryAddType<CZuTestRes>("CZuTestRes");
    ZuClassFactoryAddType<CZuTestResB>("czutestres");  // never found
    CZuManaged* o = ZuClassFactoryCreateByName("CZUTESTRES");
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetClassName(), "CZuTestRes");
    EXPECT_EQ(ZuClassFactoryGetSize(ZuStringHash("CZuTestRes")), sizeof(CZuTestRes));
    delete o;
    // Removes one record for the hash, not all of them, so the shadowed second registration comes
    // to light.
    ZuClassFactoryRemove(ZuStringHash("CZuTestRes"));
    o = ZuClassFactoryCreateByName("CZuTestRes");  // now the second record
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetClassName(), "CZuTestResB");
    delete o;
    ZuClassFactoryRemove(ZuStringHash("CZuTestRes"));
    EXPECT_EQ(ZuClassFactoryCreateByName("CZuTestRes"), nullptr);
    EXPECT_EQ(ZuClassFactoryGetSize(ZuStringHash("CZuTestRes")), 0u);
}

TEST_F(Managed, ReplaceTakesOverSameClassAndKeepsTheCount) {
    ZuClassFactoryAddType<CZuTestRes>("CZuTestRes");
    auto* mine = new CZuTestRes();
    mine->SetName("mine");
    mine->refCount = 3;
    auto* fresh = new CZuTestRes();
    fresh->SetName("fresh");
    fresh->value = 42;
    fresh->refCount = 1;
    // Counted while both objects exist, so one destructor call brings it down by exactly one.
    int live = CZuTestRes::Live();
    // The contents move into the existing object, so its address and its count of 3 hold for those
    // who refer to it. The argument is used up and must not be deleted here.
    mine->Replace(fresh);
    EXPECT_EQ(mine->value, 42u);
    EXPECT_EQ(mine->NameHash(), ZuStringHash("fresh"));
    EXPECT_EQ(mine->refCount, 3);
    EXPECT_EQ(CZuTestRes::Live(), live - 1);  // one destructor ran: the replaced object's

    auto* other = new CZuTestResB();  // another class: deleted, nothing changes
    other->value = 7;
    mine->Replace(other);
    EXPECT_EQ(mine->value, 42u);
    EXPECT_EQ(CZuTestRes::Live(), live - 1);
    // Replacing an object with itself must leave it alive, as it is deleted right after.
    mine->Replace(mine);
    delete mine;
}

TEST_F(Managed, ManagedNameAuxAndMenuItem) {
    CZuManaged m;
    EXPECT_EQ(m.SetName("Hero"), ZuStringHash("hero"));
    m.SetAux(malloc(8), 8);
    m.SetAux(malloc(4), 4);  // the first block is freed
    CZuManaged copy(m);
    EXPECT_EQ(copy.NameHash(), m.NameHash());
    EXPECT_NE(copy.Aux(), m.Aux());
    CZuMenu menu;
    m.AddMenuItems(&menu);
    ASSERT_EQ(menu.items.Size(), 1u);
    EXPECT_STREQ(menu.items[0]->label, "Name");
    CZuTestRes r;
    r.AddMenuItems(&menu);  // reference-counted objects add nothing
    EXPECT_EQ(menu.items.Size(), 1u);
}

TEST_F(Managed, MenuItemRenderAndInput) {
    // Static, so that the print lambda can reach it without a capture. It outlives the test, hence
    // the clear.
    static std::vector<std::pair<std::string, int>> printed;
    printed.clear();
    CZuMenu menu;
    menu.width = 80;
    menu.print = [](const char* text, int32_t x, int32_t, uint32_t colour) {
        printed.push_back({text, x});
        (void)colour;
    };
    CZuMenuItemString item(&menu, nullptr, "A very long label", "abcdefghijklmnopqrstuvwxyz");
    item.Render(0, 0);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].first, "A very l..");  // 80 / 8 - 2 characters
    EXPECT_EQ(printed[1].first, "abcdefghijklmnopqrst..");
    // The value is cut to 20 characters plus two dots and ends at the right edge, so its start may
    // be negative, here -96.
    EXPECT_EQ(printed[1].second, 80 - 22 * 8);
    menu.inputFlags = CZuMenu::kInputLeft;
    item.Update(0);
    EXPECT_EQ(menu.inputFlags, uint32_t(CZuMenu::kInputLeft));
    // With argument 0 the left input was left alone; with 1 it is replaced by a request to close.
    item.Update(1);
    EXPECT_EQ(menu.inputFlags, uint32_t(CZuMenu::kClose));
    item.Select();
    EXPECT_EQ(item.flags, 1u);
    item.Deselect();
    EXPECT_EQ(item.flags, 0u);
}

}  // namespace
}  // namespace zu::test
