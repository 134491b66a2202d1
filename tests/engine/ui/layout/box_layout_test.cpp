/*
 * Checks how the vertical and horizontal box layouts measure, shrink, place, sort, accept drops
 * and copy their items. Probe items of known natural size stand in the layouts and record what
 * each call offered or gave them, so the tests read the last record after Measure or Arrange.
 * Measure and Arrange work out their shares separately and can disagree, which one test pins down
 * on purpose.
 */
#include <gtest/gtest.h>

#include "engine/ui/layout/box_layout.h"
#include "tests/engine/ui/layout/layout_probe.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class BoxLayout : public UITest {
protected:
    // Probes of the given natural heights (width 8) in a vertical layout.
    std::vector<ProbeItem*> Fill(ZuUIBoxLayout* layout, std::initializer_list<int32_t> heights) {
        // The returned pointers let tests read the records; the layout uses the same objects.
        std::vector<ProbeItem*> probes;
        for (int32_t h : heights) {
            probes.push_back(new ProbeItem({8, h}));
            layout->AddLayoutItem(probes.back(), 0, 0, 0, {0, 0});
        }
        return probes;
    }
};

TEST_F(BoxLayout, SizeToSpaceSharesOutInProportion) {
    CZuUILayoutVertical layout;
    std::vector<ProbeItem*> p = Fill(&layout, {10, 20, 30});
    layout.SetSizeToSpace(true);
    CZuVec2 out;
    // The natural 60 exceeds 30, so the items shrink. Each share is taken from what is left: 5
    // leaves 25 for 50, then 10 leaves 15 for 30. Working from the remainder makes the shares add
    // up to the space exactly, with no rounding gap at the end.
    layout.Measure(&out, {50, 30});
    EXPECT_EQ(out, (CZuVec2{8, 30}));
    // Shares 10*30/60, 20*25/50, 30*15/30.
    int32_t want[] = {5, 10, 15};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[size_t(i)]->measured.back().y, want[i]) << i;
    // Arranged in the same 30: the same shares, one after the other.
    layout.Arrange({0, 0}, {50, 30});
    int32_t at[] = {0, 5, 15};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p[size_t(i)]->placedPos.back().y, at[i]) << i;
}

TEST_F(BoxLayout, WithoutSizeToSpaceItemsKeepTheirNaturalExtent) {
    CZuUILayoutVertical layout;
    std::vector<ProbeItem*> p = Fill(&layout, {10, 20, 30});
    CZuVec2 out;
    layout.Measure(&out, {50, 30});
    // Reports the full 60 although 30 was offered, so the caller can see that the items don't fit.
    EXPECT_EQ(out, (CZuVec2{8, 60}));
    layout.Arrange({0, 0}, {50, 30});
    int32_t at[] = {0, 10, 30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[size_t(i)]->placedPos.back().y, at[i]) << i;
        EXPECT_EQ(p[size_t(i)]->placedSize.back().x, 8) << i;  // the full width is offered; the item takes 8
    }
    CZuUILayoutVertical empty;
    // With no items there is no total to divide by; both passes must cope with that.
    empty.Measure(&out, {50, 30});
    EXPECT_EQ(out, (CZuVec2{0, 0}));
    empty.Arrange({0, 0}, {50, 30});
}

TEST_F(BoxLayout, MeasureCountsSpacingInTheShrinkTestButArrangeDoesNot) {
    CZuUILayoutVertical layout;
    std::vector<ProbeItem*> p = Fill(&layout, {10, 10});
    layout.SetSpacing(4);
    layout.SetSizeToSpace(true);
    CZuVec2 out;
    layout.Measure(&out, {50, 22});  // 24 > 22: shrinks
    EXPECT_EQ(out.y, 22);
    // The spacing is taken off before sharing: (22 - 4) / 2 = 9.
    EXPECT_EQ(p[0]->measured.back().y, 9);
    layout.Arrange({0, 0}, {50, 22});  // 20 <= 22: natural heights, spacing between only
    EXPECT_EQ(p[0]->placedPos.back().y, 0);
    // The first height plus the spacing, 10 + 4.
    EXPECT_EQ(p[1]->placedPos.back().y, 14);
    EXPECT_EQ(p[1]->placedSize.back().y, 10);
    layout.Measure(&out, {50, U});  // unbounded never shrinks
    EXPECT_EQ(out.y, 24);
}

TEST_F(BoxLayout, HorizontalIsTheMirrorImage) {
    CZuUILayoutHorizontal layout;
    auto* a = new ProbeItem({10, 5});
    auto* b = new ProbeItem({20, 7});
    layout.AddLayoutItem(a, 0, 0, 0, {0, 0});
    layout.AddLayoutItem(b, 0, 0, 0, {0, 0});
    layout.SetSpacing(2);
    CZuVec2 out;
    layout.Measure(&out, {100, 50});
    // Widths add up with the spacing, 10 + 2 + 20 = 32, while the height is that of the tallest
    // item.
    EXPECT_EQ(out, (CZuVec2{32, 7}));
    // Along the layout's own direction an item is offered unbounded space, across it the real
    // limit.
    EXPECT_EQ(a->offered.back(), (CZuVec2{U, 50}));
    layout.Arrange({1, 1}, {100, 50});
    // The origin is added in: 1 + 10 + 2 = 13.
    EXPECT_EQ(b->placedPos.back(), (CZuVec2{13, 1}));
}

TEST_F(BoxLayout, LargeExtentsShareWithoutOverflow) {
    CZuUILayoutVertical layout;
    std::vector<ProbeItem*> p = Fill(&layout, {100000, 100000});
    layout.SetSizeToSpace(true);
    CZuVec2 out;
    layout.Measure(&out, {50, 150000});
    // The product is 15,000,000,000 against an int32 limit of 2,147,483,647, so it needs a wider
    // type before dividing by 200000.
    EXPECT_EQ(p[0]->measured.back().y, 75000);  // 100000 * 150000 passes int32
    EXPECT_EQ(out.y, 150000);
}

TEST_F(BoxLayout, OrderSortsAtActivationOnly) {
    CZuUILayoutVertical layout;
    auto* two = new ProbeItem({1, 1});
    auto* one = new ProbeItem({1, 1});
    auto* alsoTwo = new ProbeItem({1, 1});
    layout.AddLayoutItem(two, 2, 0, 0, {0, 0});
    layout.AddLayoutItem(one, 1, 0, 0, {0, 0});
    layout.AddLayoutItem(alsoTwo, 2, 0, 0, {0, 0});
    // Before activation the items are still in the order they were added, whatever their order
    // values.
    EXPECT_EQ(layout.GetItem(0)->GetChild(), two);
    layout.Activate();
    EXPECT_EQ(layout.GetItem(0)->GetChild(), one);
    EXPECT_EQ(layout.GetItem(1)->GetChild(), two);  // equal orders keep their order
    EXPECT_EQ(layout.GetItem(2)->GetChild(), alsoTwo);
}

TEST_F(BoxLayout, DropBelowTheMiddleGoesAfterTheTarget) {
    CZuUILayoutVertical layout;
    std::vector<ProbeItem*> p = Fill(&layout, {10, 10, 10});
    // Rows must be placed before a drop, as the target row is found by position. The rows here
    // cover y 0 to 10, 10 to 20 and 20 to 30, so y 8 is past the first row's middle at 5.
    layout.Arrange({0, 0}, {50, 30});
    auto* dropped = new ProbeItem({1, 1});
    // Onto the first row's lower half: placed second.
    ASSERT_TRUE(layout.DropAt(dropped, {4, 8}, 0, {0, 0}, {50, 30}));
    ASSERT_EQ(layout.GetNumItems(), 4u);
    EXPECT_EQ(layout.GetItem(1)->GetChild(), dropped);
    // A row dropped on its own lower half moves one on; past the end it stays last.
    CZuUILayoutItemContainer* lastRow = layout.GetItem(3);
    // The container itself is moved and returned, so the pointer stays valid and no extra item
    // appears.
    EXPECT_EQ(layout.DropOnItem(p[2], {4, 29}, lastRow), lastRow);
    ASSERT_EQ(layout.GetNumItems(), 4u);
    EXPECT_EQ(layout.GetItem(3), lastRow);
}

TEST_F(BoxLayout, CopyAndStoredFormKeepSpacingAndOrderProperties) {
    CZuUILayoutHorizontal layout;
    layout.SetSpacing(6);
    layout.AddLayoutItem(new CZuUILayoutSpacer(), 3, 0, 0, {0, 0});
    // Clone returns an object the caller owns.
    std::unique_ptr<CZuUILayoutItem> copy(layout.Clone());
    auto* c = static_cast<CZuUILayoutHorizontal*>(copy.get());
    EXPECT_EQ(c->GetSpacing(), 6);
    // The copied containers must be of the horizontal layout's own item class, not a general one.
    EXPECT_STREQ(c->GetItem(0)->GetClassName(), "CZuUILayoutHorizontal::Item");
    CZuUILayoutHorizontal read;
    ASSERT_TRUE(Read(&read, Write(&layout)));
    // The layout that was read is activated before its values are checked, whereas the clone is
    // asked without activation.
    read.Activate();
    EXPECT_EQ(read.GetSpacing(), 6);
    EXPECT_EQ(static_cast<ZuUIBoxLayoutItem*>(read.GetItem(0))->GetOrder(), 3);
}

}  // namespace
}  // namespace zu::test
