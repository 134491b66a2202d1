// The blessings panel of a management screen: one list a filter segment, filled when its
// segment is first chosen and swapped into the list view; the rows' descriptions from the
// clan model (none on the magic screen, none for a list not the screen's); the caption laid
// out above the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/screens/clan/clan_controller.h"
#include "game/screens/kit/management_tables.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/deity_list.h"
#include "game/shell/widgets/list_filter.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Checks how a management screen builds, fills and lays out its blessing lists. Each test shows a
// screen through the fixture's Show, which keeps it as a plain ManagementController so the same
// members can be read for any kind. Choosing a filter segment fills that segment's list and moves
// the one list view over to it. Expected texts and row counts are taken from the clan model, and
// expected sizes from a fresh copy of the template.
class BlessingPanel : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Sets the low 20 bits of the deity list, so that the clan has blessings to list.
        clan->deityList = 0xFFFFF;
    }
    // Hides the base template of the same name, so the base call must be qualified or it would
    // call itself.
    template <typename T>
    T* Show() {
        T* made = ScreenTest::Show<T>();
        screen = made;
        return made;
    }
    ManagementController* screen = nullptr;
};

TEST_F(BlessingPanel, OneListASegmentFilledWhenChosen) {
    Show<ClanController>();
    ASSERT_NE(screen->blessingFilter, nullptr);
    ASSERT_NE(screen->blessingListView(), nullptr);
    ASSERT_EQ(screen->blessingLists.size(), 3u);
    ASSERT_NE(screen->blessingFilter->segments, nullptr);
    EXPECT_EQ(screen->blessingFilter->segments->segments.size(), 3u);
    EXPECT_EQ(screen->shownBlessingList, 0);
    EXPECT_EQ(screen->blessingLists[0]->view, screen->blessingListView());
    // The last list exists from the start but holds no rows until its segment is chosen.
    EXPECT_FALSE(screen->blessingLists[2]->filled);

    screen->blessingFilter->selectSegment(2);
    EXPECT_EQ(screen->shownBlessingList, 2);
    PickListItems* all = screen->blessingLists[2];
    EXPECT_TRUE(all->filled);
    EXPECT_EQ(all->view, screen->blessingListView());
    EXPECT_EQ(screen->blessingLists[0]->view, nullptr) << "the list shown before is taken off";
    // The model returns the whole group as one text with a carriage return between rows, so
    // splitting it gives the expected count.
    EXPECT_EQ(all->rows.size(), splitPickListRows(clan->GroupBlessingList(kScreenClan, 2), "\r").size());
    ASSERT_FALSE(all->rows.empty());

    // Items count from 1 while groups count from 0: this is item 1 of group 2.
    const std::string first = screen->descriptionForItem(all, 1);
    EXPECT_EQ(first, clan->NthGroupBlessingText(kScreenClan, 1, 2));
    EXPECT_EQ(first.back(), ')');
    // The lookup goes by the list's address, and the address of a local int matches none of the
    // screen's lists.
    int other = 0;
    EXPECT_EQ(screen->descriptionForItem(&other, 1), "");
    const DescriptionRect box = screen->descriptionSize(all);
    const CZuVec2 max = screen->blessingListView()->GetSizeMax();
    EXPECT_EQ(box.width, int16_t(max.x));
    EXPECT_EQ(box.height, int16_t(max.y));
}

TEST_F(BlessingPanel, TheCaptionSitsAboveTheListWithinTheTemplatesBox) {
    Show<ClanController>();
    ASSERT_NE(screen->blessingCaptionLabel, nullptr);
    const CZuVec2 caption = screen->blessingCaptionLabel->GetSizeMax();
    const CZuVec2 list = screen->blessingListView()->GetSizeMax();
    // An untouched clone gives the box before any layout. The test owns it, since it is never
    // added to a parent.
    std::unique_ptr<CZuUIElement> probe(cloneTemplate("CCBlessing"));
    const CZuVec2 box = probe->GetSizeMax();
    ASSERT_GT(box.y, 0);
    EXPECT_EQ(caption.x, box.x);
    EXPECT_GT(caption.y, 0);
    EXPECT_EQ(list.x, box.x);
    // The list gets what the caption leaves, less a gap of 35: a box 300 high with a caption of 40
    // would leave 225.
    EXPECT_EQ(list.y, box.y - caption.y - 35);
}

TEST_F(BlessingPanel, TheMagicScreenListsMythwalksWithoutDescriptions) {
    Show<KindScreen<kScreenMagic>>();
    ASSERT_EQ(screen->blessingLists.size(), 2u);
    // Mythwalk rows are not deity items, and so the first item has an empty description.
    EXPECT_EQ(dynamic_cast<DeityListItem*>(screen->blessingLists[0]), nullptr);
    EXPECT_EQ(screen->descriptionForItem(screen->blessingLists[0], 1), "");
    EXPECT_EQ(Caption(screen->blessingCaptionLabel), blessingCaption(kScreenMagic));
}

TEST_F(BlessingPanel, ScreensPastTheMapHideTheCaption) {
    Show<KindScreen<kScreenLore>>();
    EXPECT_TRUE(screen->blessingLists.empty());
    // The label is still made for a kind without lists, so it has to be hidden rather than left
    // out.
    ASSERT_NE(screen->blessingCaptionLabel, nullptr);
    EXPECT_FALSE(screen->blessingCaptionLabel->IsVisible());
}

}  // namespace
}  // namespace zu::test
