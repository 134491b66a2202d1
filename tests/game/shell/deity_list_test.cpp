// The deity rows' rune names per mode, the holy-place icons and where a row's description goes.
#include <gtest/gtest.h>

#include <string>

#include "game/shell/widgets/deity_list.h"
#include "tests/engine/ui/widget/widget_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

TEST(DeityRows, RuneNamePerMode) {
    struct Case {
        int mode;
        const char* row;
        const char* description;
        const char* rune;
        bool found;
    } cases[] = {
        {kDeityMagic, "Orlanth", "", "Orlanth", true},
        {kDeityRuneFromText, "Ernalda", "Earth (Earth)", "Ernalda", true},
        {kDeityRuneFromDescription, "Orlanth", "The storm god (Air)", "Air", true},
        {kDeityRuneFromDescription, "Orlanth", "Lord (of) storms (Air)", "of) storms (Air", true},
        {kDeityRuneFromDescription, "Orlanth", "The storm god", "", false},
        {kDeityRuneFromDescription, "Orlanth", "", "", false},
        {kDeityRuneFromDescription, "Orlanth", "(", "", true},
        {kDeityNoRune, "Orlanth", "(Air)", "", true},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(deityRuneName(c.mode, c.row, c.description, &found), c.rune) << c.mode << " " << c.description;
        EXPECT_EQ(found, c.found) << c.mode << " " << c.description;
    }
}

TEST(DeityRows, HolyPlaceIcons) {
    EXPECT_EQ(holyPlaceIconName(0), nullptr);
    EXPECT_STREQ(holyPlaceIconName(1), "ShrineIcon");
    EXPECT_STREQ(holyPlaceIconName(2), "TempleIcon");
    EXPECT_STREQ(holyPlaceIconName(3), "GreatTempleIcon");
    EXPECT_EQ(holyPlaceIconName(4), nullptr);
}

TEST(DeityRows, TheDescriptionGoesBelowRowsNearTheTopElseAbove) {
    struct Case {
        float tx, ty;
        bool large;
        DeityBoxPlace want;
    } cases[] = {
        {100, 144, true, {180, 159, 3}},
        {100, 145, true, {180, 130, 2}},
        {100, 244, false, {180, 259, 3}},
        {100, 245, false, {180, 230, 2}},
        {-100, 400, true, {94, 385, 2}},
        {-100, 100, true, {-20, 115, 3}},
    };
    for (const Case& c : cases) {
        const DeityBoxPlace p = deityDescriptionPlace(c.tx, c.ty, 180, 1.0f, 0, c.large);
        EXPECT_EQ(p.x, c.want.x) << c.tx << " " << c.ty;
        EXPECT_EQ(p.y, c.want.y) << c.tx << " " << c.ty;
        EXPECT_EQ(p.side, c.want.side) << c.tx << " " << c.ty;
    }
    const DeityBoxPlace scaled = deityDescriptionPlace(100, 400, 180, 2.0f, 10, true);
    EXPECT_EQ(scaled.x, (90 * 2 + 100 - 10) / 2 - 10);
    EXPECT_EQ(scaled.y, 192);
}

// Elements need the UI's heaps.
class DeityLists : public WidgetView {};

TEST_F(DeityLists, RowsAreDeityRowsWithTheListsMode) {
    DeityListItem list;
    list.set(kDeityRuneFromDescription);
    list.setItems("Orlanth\rErnalda", nullptr);
    ASSERT_EQ(list.rows.size(), 2u);
    for (PickListItm* row : list.rows) {
        auto* deity = dynamic_cast<DeityListItm*>(row);
        ASSERT_NE(deity, nullptr);
        EXPECT_EQ(deity->mode, kDeityRuneFromDescription);
        EXPECT_EQ(deity->owner, &list);
    }
    EXPECT_TRUE(list.filled);
}

}  // namespace
}  // namespace zu::test
