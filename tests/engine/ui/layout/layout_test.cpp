/*
 * Checks the base layout, which stacks its items over one shared area, and the containers that
 * give each item its border, alignment and remembered sizes. A container shrinks the offer by its
 * border, asks its child, and places the answer in the area by alignment. Sizes and areas are kept
 * until InvalidateLayout clears them, and that call also travels up through parent elements. The
 * later tests follow items through drops, attachment by name, removal, copying and storing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/layout/layout.h"
#include "tests/engine/ui/layout/layout_probe.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class Layout : public UITest {};

// The border of 5 counts on both sides: 8 - 10 would be negative, so the child is offered 0, and
// its width of 0 comes back as 10. An unbounded axis stays unbounded both ways, as adding 10 to it
// would make no sense.
TEST_F(Layout, BorderShrinksTheOfferAndGrowsBoundedAxesOfTheResult) {
    struct Case {
        CZuVec2 natural, offeredToChild, result;
    } cases[] = {{{3, 7}, {0, U}, {10, 17}}, {{3, U}, {0, U}, {10, U}}};
    for (const Case& c : cases) {
        CZuUILayout layout;
        auto* probe = new ProbeItem(c.natural);
        layout.AddLayoutItem(probe, 0, 0, {5, 5});
        CZuVec2 out;
        layout.GetItem(0)->MeasureWithBorder(&out, {8, U});
        ASSERT_EQ(probe->offered.size(), 1u);
        EXPECT_EQ(probe->offered[0], c.offeredToChild);
        EXPECT_EQ(out, c.result);
    }
}

// A repeated question is answered from memory, and so is an offer equal to the last answer, since
// the child already fits it exactly.
TEST_F(Layout, ContainersAskTheirChildOnlyForNewSizesAndAreas) {
    CZuUILayout layout;
    auto* probe = new ProbeItem({20, 10});
    CZuUILayoutItemContainer* c = layout.AddItem(probe);
    EXPECT_EQ(c->GetMeasuredSize({50, 50}), (CZuVec2{20, 10}));
    c->GetMeasuredSize({50, 50});  // the same offer
    c->GetMeasuredSize({20, 10});  // the last answer
    EXPECT_EQ(probe->offered.size(), 1u);
    c->ArrangeInArea({0, 0}, {50, 50});
    c->ArrangeInArea({0, 0}, {50, 50});
    EXPECT_EQ(probe->placedPos.size(), 1u);
    c->InvalidateLayout();
    c->ArrangeInArea({0, 0}, {50, 50});
    EXPECT_EQ(probe->placedPos.size(), 2u);
    // One request at the start and one after the invalidation: the first ArrangeInArea used the
    // size already measured.
    EXPECT_EQ(probe->offered.size(), 2u);
}

// For an area at 10, 20 of 100 by 50, alignment 0 starts after the border, at 15. Alignment 1
// gives 10 + (100 - 20) / 2 = 50, and 2 ends before the border: 110 - 5 - 20 = 85. An unknown
// value such as 7 falls back to the area's corner, without the border.
TEST_F(Layout, AlignmentPlacesInsideTheAreaAndCentreIgnoresTheBorder) {
    struct Case {
        int32_t align;
        CZuVec2 natural, pos, size;
    } cases[] = {
        {0, {20, 10}, {15, 25}, {20, 10}},
        {1, {20, 10}, {50, 40}, {20, 10}},
        {2, {20, 10}, {85, 55}, {20, 10}},
        {7, {20, 10}, {10, 20}, {20, 10}},
        {0, {200, 100}, {15, 25}, {90, 40}},  // never more than the area less twice the border
    };
    for (const Case& c : cases) {
        CZuUILayout layout;
        auto* probe = new ProbeItem(c.natural);
        layout.AddLayoutItem(probe, c.align, c.align, {5, 5});
        layout.Arrange({10, 20}, {100, 50});
        ASSERT_EQ(probe->placedPos.size(), 1u) << c.align;
        EXPECT_EQ(probe->placedPos[0], c.pos) << c.align;
        EXPECT_EQ(probe->placedSize[0], c.size) << c.align;
    }
}

// With sizeToSpace the bounded height takes all 30 on offer; without it the tallest item decides,
// which is 8. Both items get the same position because the base layout does not divide its area.
TEST_F(Layout, StackMeasureAndArrangeOverTheWholeArea) {
    for (bool sizeToSpace : {false, true}) {
        CZuUILayout layout;
        auto* a = new ProbeItem({10, 5});
        auto* b = new ProbeItem({20, 8});
        layout.AddLayoutItem(a, 0, 0, {0, 0});
        layout.AddLayoutItem(b, 0, 0, {0, 0});
        layout.SetSizeToSpace(sizeToSpace);
        CZuVec2 out;
        layout.Measure(&out, {U, 30});
        // Unbounded width starts at 0 and widens to the widest item.
        EXPECT_EQ(out, (sizeToSpace ? CZuVec2{20, 30} : CZuVec2{20, 8}));
        layout.Arrange({3, 4}, {40, 40});
        EXPECT_EQ(a->placedPos[0], (CZuVec2{3, 4}));
        EXPECT_EQ(b->placedPos[0], (CZuVec2{3, 4}));
        EXPECT_FALSE(layout.IsDirty());
    }
    CZuUILayout empty;
    // A container may have no child; it then measures as nothing.
    CZuUILayoutItemContainer* bare = empty.AddItem(nullptr);
    CZuVec2 out{1, 1};
    bare->MeasureWithBorder(&out, {10, 10});
    EXPECT_EQ(out, (CZuVec2{0, 0}));
    CZuUIElementItem noElement;
    noElement.Measure(&out, {10, 10});
    EXPECT_EQ(out, (CZuVec2{0, 0}));
}

// Both lines belong to the middle: 33 and 66 are centred, while 32 is left and 67 is right. The
// point is halfway down throughout, so the vertical alignment stays 1.
TEST_F(Layout, DropAlignmentByThirdsWithALineCountingAsCentre) {
    struct Case {
        int32_t x;
        int32_t align;
    } cases[] = {{32, 0}, {33, 1}, {50, 1}, {66, 1}, {67, 2}};  // area 0..100 at x 0; thirds at 33 and 66
    for (const Case& c : cases) {
        CZuUILayout layout;
        CZuUILayoutItemContainer* item = layout.AddItem(new ProbeItem({1, 1}));
        item->SetAlignmentFromPoint({c.x, 50}, {0, 0}, {100, 100});
        EXPECT_EQ(item->GetAlignH(), c.align) << c.x;
        EXPECT_EQ(item->GetAlignV(), 1) << c.x;
    }
}

TEST_F(Layout, DropOntoAnItemAddsAContainerWithItsPlacement) {
    CZuUILayout layout;
    auto* first = new ProbeItem({10, 10});
    layout.AddLayoutItem(first, 0, 0, {0, 0});
    // Gives the first item its area, the whole 90 by 90, for the drop to land on.
    layout.Arrange({0, 0}, {90, 90});
    auto* moved = new ProbeItem({5, 5});
    // Onto the first item's area, right third: a new container aligned right.
    ASSERT_TRUE(layout.DropAt(moved, {80, 10}, 0, {0, 0}, {90, 90}));
    ASSERT_EQ(layout.GetNumItems(), 2u);
    EXPECT_EQ(layout.GetItem(1)->GetChild(), moved);
    EXPECT_EQ(layout.GetItem(1)->GetAlignH(), 2);
    EXPECT_EQ(layout.GetItem(1)->GetAlignV(), 0);
    // Dropping an item on its own container only realigns it.
    ASSERT_TRUE(layout.DropAt(first, {45, 45}, 0, {0, 0}, {90, 90}));
    EXPECT_EQ(layout.GetNumItems(), 2u);
    EXPECT_EQ(layout.GetItem(0)->GetAlignH(), 1);
}

// A parent element with a layout that places a child element by name.
TEST_F(Layout, ElementsAttachByNameDetachOnRemovalAndInvalidateUpward) {
    auto* outer = new CZuUIElement();
    outer->SetName("outer");
    auto* panel = new CZuUIElement();
    panel->SetName("panel");
    auto* button = new CZuUIElement();
    button->SetName("button");
    auto* outerLayout = new CZuUILayout();
    outer->SetLayout(outerLayout);
    outerLayout->AddElement(panel, 0, 0, {0, 0});
    auto* layout = new CZuUILayout();
    layout->AddItem(nullptr);  // an empty, unnamed container takes nothing
    CZuUILayoutItemContainer* named = layout->AddItem(nullptr);
    // The container waits for an element of this name. It is matched when the button is added to
    // the panel, which is already active by then.
    named->SetNameHash(ZuStringHash("button"));
    panel->SetLayout(layout);
    outer->AddChild(panel);
    outer->SetActive(true);
    panel->AddChild(button);
    EXPECT_TRUE(named->HoldsElement(button));
    EXPECT_EQ(layout->FindItemForElement(button), named);
    EXPECT_EQ(button->GetLayoutItem(), named->GetChild());
    // Arranged, then the button's change invalidates up to the outermost layout.
    outer->Arrange({0, 0}, {100, 100});
    // Arranging clears the dirty marks all the way down. Without this check the ones below could
    // be left over from the setup.
    EXPECT_FALSE(outer->HasStateFlags(CZuUIElement::kLayoutDirty));
    EXPECT_FALSE(outerLayout->IsDirty());
    EXPECT_EQ(outerLayout->GetItem(0)->GetAreaSize(), (CZuVec2{100, 100}));
    button->InvalidateLayout();
    EXPECT_TRUE(layout->IsDirty());
    EXPECT_TRUE(outerLayout->IsDirty());
    EXPECT_TRUE(outer->HasStateFlags(CZuUIElement::kLayoutDirty));
    // The remembered area is reset to unbounded, so the next arrange cannot mistake the old area
    // for a current one and skip the panel.
    EXPECT_EQ(outerLayout->GetItem(0)->GetAreaSize(), (CZuVec2{U, U}));
    // Removal detaches the element, and its container goes with the element item.
    panel->RemoveChild(button);
    // The unnamed container is the one that stays. The named one is gone, so the test does not use
    // it again.
    EXPECT_EQ(layout->GetNumItems(), 1u);
    EXPECT_EQ(layout->FindItemForElement(button), nullptr);
    EXPECT_EQ(button->GetLayoutItem(), nullptr);
    // Once removed, the button no longer belongs to the panel, so the test has to delete it
    // itself.
    delete button;
    delete outer;
}

TEST_F(Layout, CopiesAndStoredFormsKeepContainersButNoElementItems) {
    CZuUILayout layout;
    layout.SetName("rows");
    auto* spacer = new CZuUILayoutSpacer();
    spacer->SetSizeMax({4, 6});
    layout.AddLayoutItem(spacer, 2, 1, {3, 3});
    // This element has no parent, so the test owns it and deletes it at the end.
    auto* element = new CZuUIElement();
    element->SetName("label");
    layout.AddElement(element, 1, 0, {0, 0});
    std::unique_ptr<CZuUILayoutItem> copy(layout.Clone());
    ASSERT_NE(copy, nullptr);
    auto* c = static_cast<CZuUILayout*>(copy.get());
    ASSERT_EQ(c->GetNumItems(), 2u);
    EXPECT_EQ(c->GetItem(0)->GetAlignH(), 2);
    EXPECT_EQ(c->GetItem(0)->GetBorder(), (CZuSVec2{3, 3}));
    EXPECT_EQ(static_cast<CZuUILayoutSpacer*>(c->GetItem(0)->GetChild())->Constraints().sizeMax, (CZuVec2{4, 6}));
    // The element item's place is written as no child at all.
    std::string bytes = Write(&layout);
    CZuUILayout read;
    ASSERT_TRUE(Read(&read, bytes));
    ASSERT_EQ(read.GetNumItems(), 2u);
    EXPECT_EQ(read.GetItem(1)->GetChild(), nullptr);
    // The container keeps the name hash, which is what allows an element called label to be
    // attached to it again.
    EXPECT_EQ(read.GetItem(1)->NameHash(), ZuStringHash("label"));
    EXPECT_EQ(read.GetItem(0)->GetOwner(), &read);
    // Writing what was read gives the same bytes, so nothing stored was lost or changed on the
    // way.
    EXPECT_EQ(Write(&read), bytes);
    // The layout outlives the element here, so the two are separated before the element is
    // deleted.
    layout.DetachElement(element);
    EXPECT_EQ(element->GetLayoutItem(), nullptr);
    delete element;
}

}  // namespace
}  // namespace zu::test
