/*
 * Checks a list of 16-bit numbers by its set operations, by its random pick under queued dice, and
 * by its saved bytes, written and read back.
 */
#include <gtest/gtest.h>

#include "game/clan/record/short_list.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

TEST(ShortList, SetOperations) {
    CShortList a{5, 1, 5, 3, 1};
    a.SortUnique();
    EXPECT_EQ(a, (CShortList{1, 3, 5}));
    // Repeats on the left survive: both 4s occur in the other list, so both stay.
    EXPECT_EQ((CShortList{4, 4, 2}).Intersect(CShortList{4}), (CShortList{4, 4}));
    CShortList b{7, 1, 7, 7, 2};
    b.RemoveAll(7);
    EXPECT_EQ(b, (CShortList{1, 2}));
    b.AppendList(CShortList{9, 1});
    EXPECT_EQ(b, (CShortList{1, 2, 9, 1}));
    EXPECT_TRUE(b.Contains(9));
    EXPECT_FALSE(b.Contains(7));
}

TEST_F(ClanTest, RandomElementRollsOnlyForTwoOrMore) {
    EXPECT_EQ(CShortList{}.RandomElement(), 0);
    dice.Die(2);
    EXPECT_EQ((CShortList{9}).RandomElement(), 9);
    EXPECT_EQ((CShortList{4, 6, 8}).RandomElement(), 6);  // the queued 2 was left for this one
}

TEST_F(ClanTest, ShortListSaveFormAndBoundedLoad) {
    EXPECT_EQ(Written([] { CShortList{}.Save(); }), (std::vector<uint8_t>{0, 0}));
    // A two-byte count, then two bytes an entry, low byte first: 258 is 0x0102, stored as 2, 1.
    EXPECT_EQ(Written([] { CShortList{-1, 258}.Save(); }), (std::vector<uint8_t>{2, 0, 0xFF, 0xFF, 2, 1}));
    CShortList l{7};
    EXPECT_EQ(ReadBack({2, 0, 0xFF, 0xFF, 2, 1}, [&] { l.Load(); }), 0);
    EXPECT_EQ(l, (CShortList{-1, 258}));
    // A stored count of 3 exceeds the limit of 2, so the load reports an error code.
    EXPECT_EQ(ReadBack({3, 0, 1, 0, 2, 0, 3, 0}, [&] { l.Load(2); }), SaveCode("frmt"));
}

}  // namespace
}  // namespace clan_test
