/*
 * Describes two elements with layouts as text, has the resource tool turn the text into a group
 * file, and loads that file through the resource manager. Each test first compares the loaded
 * element, written out again, with the tool's bytes. It then activates the element and checks that
 * tracks, cells and attachments have their values and that names have become links to elements or
 * items.
 */
#include <gtest/gtest.h>

#include "engine/core/resources/res_group.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/layout/form_layout.h"
#include "engine/ui/layout/grid_layout.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/engine/ui/uires_group.h"

namespace zu::test {
namespace {

// Containers and elements meet by name: container a in the grid is meant for element a under
// screen. Track c1 has no limits, to show the defaults, and the row stands between the columns, so
// each kind must be counted separately. In an attachment, a dash means no target.
const char* const kLayouts = R"(
group ui_layouts
element screen size 200 100
layout cells CZuUILayoutGrid of screen
track c0 column in cells
prop widthMin 10
prop widthMax 40
track r0 row in cells
prop heightMin 5
track c1 column in cells
container a CZuUILayoutGrid::Item in cells
prop column 1
prop rowSpan 2
element a parent screen
element panel size 100 100
layout form CZuUILayoutForm of panel
prop formSize 100 50
container b CZuUILayoutForm::Item in form
prop left 25 - 0
prop right 75 - 0
container c CZuUILayoutForm::Item in form
prop left 0 b 3
element b parent panel
element c parent panel
)";

class LayoutResource : public UITest {
protected:
    // The first call builds and loads the group and fills res, which ToolBytes needs afterwards. A
    // later call in the same test reuses the group and leaves its res untouched. Returns null if
    // the group does not load or has no such element.
    CZuUIElement* Load(const char* name, uires::Resources* res) {
        if (!loaded_) {
            groupbin::Bytes bytes = UiresGroupBytes(kLayouts, res);
            Put(base_ / "rom" / "ui_layouts.bin", std::string(bytes.begin(), bytes.end()));
            loaded_ = ZuResManager()->LoadGroup("ui_layouts", false);
        }
        return loaded_ ? dynamic_cast<CZuUIElement*>(loaded_->GetResNamed(name, "CZuUIElement", 0)) : nullptr;
    }
    static std::string ToolBytes(const uires::Resources& res, const char* name) { return UiresElementBytes(res, name); }
    CZuResGroup* loaded_ = nullptr;
};

TEST_F(LayoutResource, GridTracksComeBackFromTheToolsGroup) {
    uires::Resources res;
    CZuUIElement* screen = Load("screen", &res);
    ASSERT_NE(screen, nullptr) << ZuResLastLoadError();
    // Compared before activation, while the element is still as it was loaded.
    EXPECT_EQ(Write(screen), ToolBytes(res, "screen"));
    screen->SetActive(true);
    auto* grid = dynamic_cast<CZuUILayoutGrid*>(screen->GetLayout());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetNumColumns(), 2u);
    ASSERT_EQ(grid->GetNumRows(), 1u);
    EXPECT_TRUE(grid->GetColumn(0)->isColumn);
    EXPECT_EQ(grid->GetColumn(0)->min, 10);
    EXPECT_EQ(grid->GetColumn(0)->max, 40);
    EXPECT_EQ(grid->GetColumn(1)->max, kZuUIUnbounded);
    EXPECT_EQ(grid->GetRow(0)->min, 5);
    auto* a = dynamic_cast<CZuUILayoutGrid::Item*>(grid->GetItem(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetColumn(), 1);
    // The stored span is reported as it is, although the grid has just one row.
    EXPECT_EQ(a->GetRowSpan(), 2);
    // The container found its element by their common name.
    EXPECT_TRUE(a->HoldsElement(screen->FindChild("a", false)));
    screen->SetActive(false);
}

TEST_F(LayoutResource, FormAttachmentsComeBackFromTheToolsGroup) {
    uires::Resources res;
    CZuUIElement* panel = Load("panel", &res);
    ASSERT_NE(panel, nullptr) << ZuResLastLoadError();
    EXPECT_EQ(Write(panel), ToolBytes(res, "panel"));
    panel->SetActive(true);
    auto* form = dynamic_cast<CZuUILayoutForm*>(panel->GetLayout());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetFormSize(), (CZuVec2{100, 50}));
    CZuUILayoutForm::Item* b = form->GetFormItem(0);
    CZuUILayoutForm::Item* c = form->GetFormItem(1);
    ASSERT_TRUE(b && c);
    // The text gives whole form units, while the loaded offset is in 4096ths of one.
    EXPECT_EQ(b->GetDimension(CZuUILayoutForm::kRight), (CZuUILayoutFormDimension{75 * 4096, 0, 0}));
    EXPECT_EQ(c->GetDimension(CZuUILayoutForm::kLeft), (CZuUILayoutFormDimension{0, ZuStringHash("b"), 3}));
    // The hash of b has been resolved to the item itself, in the same form.
    EXPECT_EQ(c->GetTarget(CZuUILayoutForm::kLeft), b);
    panel->SetActive(false);
}

}  // namespace
}  // namespace zu::test
