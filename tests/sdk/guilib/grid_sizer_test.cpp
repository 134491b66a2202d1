// The grid and flex-grid sizers: dimensions, equal cells with gaps, column widths and row
// heights, spare space for growable lines, minimum sizes by parent fit.
#include "sdk/guilib/gui_grid_layout.h"
#include "tests/sdk/guilib/sizer_support.h"

namespace qmt::test {
namespace {

using gl::GUIFlexGridLayout;
using gl::GUIGridDimensions;
using gl::GUIGridLayout;

// A stride is the step in item index to the next column or row: item index = column * colStride +
// row * rowStride. With 5 items in 2 rows the strides are 2 and 1, so item 4 sits in column 2, row
// 0.
struct DimensionCase {
    const char* name;
    int32_t items, cols, rows;
    GUIGridDimensions want;
};

// A positive column count wins and is capped at the item count, and the rows follow by rounding
// up: 7 items in 3 columns need 3 rows. The row count matters only without columns: 5 items in 2
// rows give 3 columns, while 4 rows for 3 items fall back to one column.
const DimensionCase kDimensionCases[] = {
    {"cols fill by rows", 7, 3, 0, {3, 3, 1, 3}},
    {"cols win over rows", 7, 3, 5, {3, 3, 1, 3}},
    {"more cols than items shrink", 2, 5, 0, {2, 1, 1, 2}},
    {"rows fill by columns", 5, 0, 2, {3, 2, 2, 1}},
    {"rows not below items give one column", 3, 0, 4, {1, 3, 3, 1}},
    {"neither count gives one column", 4, 0, 0, {1, 4, 4, 1}},
    {"negative counts give one column", 4, -2, -1, {1, 4, 4, 1}},
    {"no items", 0, 3, 0, {0, 1, 1, 0}},
};

class GridDimensions : public testing::TestWithParam<DimensionCase> {};

TEST_P(GridDimensions, ColumnsRowsAndStrides) {
    const DimensionCase& c = GetParam();
    const GUIGridDimensions d = gl::gridDimensionsFor(c.items, c.cols, c.rows);
    EXPECT_EQ(d.cols, c.want.cols);
    EXPECT_EQ(d.rows, c.want.rows);
    EXPECT_EQ(d.colStride, c.want.colStride);
    EXPECT_EQ(d.rowStride, c.want.rowStride);
}

INSTANTIATE_TEST_SUITE_P(Grid, GridDimensions, testing::ValuesIn(kDimensionCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

// The one gap serves both directions. items must be at least 1, because the test reads item items
// - 1.
struct GridCase {
    const char* name;
    int32_t cols, rows, gap, items, panelW, panelH;
    std::vector<GUIRect> want;  // first item, last item
    int32_t sizerW, sizerH;
};

// Seven items in three columns: width 3 * 40 + 2 * 4 = 128, height 3 * 20 + 2 * 4 = 68, last item
// at y = 2 * (20 + 4) = 48. A panel 200 wide makes the cell (200 - 8) / 3 = 64 wide.
const GridCase kGridCases[] = {
    {"seven items in three columns", 3, 0, 4, 7, 0, 0, {{0, 0, 40, 20}, {0, 48, 40, 20}}, 128, 68},
    {"wide parent stretches the cell", 3, 0, 4, 7, 200, 0, {{0, 0, 64, 20}, {0, 48, 64, 20}}, 200, 68},
    {"rows fill columns first", 0, 2, 0, 5, 0, 0, {{0, 0, 40, 20}, {80, 0, 40, 20}}, 120, 40},
    {"five columns for two items", 5, 0, 0, 2, 0, 0, {{0, 0, 40, 20}, {40, 0, 40, 20}}, 80, 20},
    {"no counts take one column", 0, 0, 2, 3, 0, 0, {{0, 0, 40, 20}, {0, 44, 40, 20}}, 40, 64},
    // A layout file may give any int: places and spans stop at the int range's end.
    {"a gap past the int range saturates", 3, 0, INT32_MAX, 7, 0, 0, {{0, 0, 40, 20}, {0, INT32_MAX, 40, 20}},
     INT32_MAX, INT32_MAX},
};

class GridCells : public SizerTest, public testing::WithParamInterface<GridCase> {};

TEST_P(GridCells, EqualCellsWithGaps) {
    const GridCase& c = GetParam();
    auto grid = InPanel<GUIGridLayout>(c.panelW, c.panelH);
    grid->setCols(c.cols);
    grid->setRows(c.rows);
    grid->setHGap(c.gap);
    grid->setVGap(c.gap);
    // No item is 40 x 20: item 1 is the widest and item 0 the tallest, so the cell must take each
    // maximum separately. The last item is smaller than the cell in every case, which shows that
    // it is stretched.
    for (int32_t i = 0; i < c.items; ++i) grid->add(Make(10 + i, 0, 0, i == 1 ? 40 : 30, i == 0 ? 20 : 10), 0, 0, true);
    gl::GUIPoint min;
    panel_->setMinSize(c.panelW, c.panelH);
    grid->calcMinSize(min);
    Settle(panel_);
    EXPECT_EQ(RectOf(grid->getItem(0)), c.want[0]);
    EXPECT_EQ(RectOf(grid->getItem(c.items - 1)), c.want[1]);
    EXPECT_EQ(grid->getWidth(), c.sizerW);
    EXPECT_EQ(grid->getHeight(), c.sizerH);
}

INSTANTIATE_TEST_SUITE_P(Grid, GridCells, testing::ValuesIn(kGridCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

// The items need 3 * 40 + 2 * 4 = 128 by 68. The reported width follows the panel's 200 and drops
// to 128 once the panel's minimum is 0. The fit is none throughout, where a flex grid reports the
// parent's minimum alone.
TEST_F(SizerTest, GridMinimumIgnoresTheParentFitAndStretching) {
    auto grid = InPanel<GUIGridLayout>(200, 0);
    grid->setCols(3);
    grid->setHGap(4);
    grid->setVGap(4);
    grid->setParentFit(gl::GUIParentFit::none);
    for (int32_t i = 0; i < 7; ++i) grid->add(Make(10 + i, 0, 0, 40, 20), 0, 0, true);
    gl::GUIPoint min;
    grid->calcMinSize(min);
    EXPECT_EQ(min, (gl::GUIPoint{200, 68}));
    panel_->setMinSize(0, 0);
    grid->calcMinSize(min);
    EXPECT_EQ(min, (gl::GUIPoint{128, 68}));
}

// The four setters leave dirty false after Settle, so code that changes counts or gaps on a
// laid-out grid has to ask for the new layout itself.
TEST_F(SizerTest, GridSettersDoNotInvalidate) {
    auto grid = InPanel<GUIGridLayout>(0, 0);
    grid->add(Make(10, 0, 0, 40, 20), 0, 0, true);
    Settle(panel_);
    grid->setCols(2);
    grid->setRows(2);
    grid->setHGap(3);
    grid->setVGap(3);
    EXPECT_FALSE(grid->dirty);
}

// setGrowable tells a sizer whose setter was not called from one given an empty list.
struct FlexCase {
    const char* name;
    int32_t panelW;
    std::vector<int> growable;
    bool setGrowable;
    int32_t want0, want1;
};

// The columns need 50 + 10 + 30 = 90, so a panel 200 wide has 110 spare. The spare is shared in
// whole pixels: at 201 it is 111, each of two entries gets 55, and the last pixel stays unused.
// Column 1 listed twice collects 55 twice and reaches 140.
const FlexCase kFlexCases[] = {
    {"no growable columns", 200, {}, false, 50, 30},
    {"one growable column takes all spare", 200, {1}, true, 50, 140},
    {"two growable columns split, one pixel left", 201, {0, 1}, true, 105, 85},
    {"an index past the end is skipped", 200, {5}, true, 50, 30},
    {"an index twice gets two shares", 200, {1, 1}, true, 50, 140},
    {"an odd spare twice leaves one pixel", 201, {1, 1}, true, 50, 140},
    {"no spare space, nothing grows", 80, {0, 1}, true, 50, 30},
    {"empty list grows nothing", 200, {}, true, 50, 30},
};

class FlexColumns : public SizerTest, public testing::WithParamInterface<FlexCase> {};

TEST_P(FlexColumns, SpareWidthGoesToGrowableColumns) {
    const FlexCase& c = GetParam();
    auto flex = InPanel<GUIFlexGridLayout>(0, 0);
    panel_->setSize(c.panelW, 30);
    flex->setCols(2);
    flex->setHGap(10);
    flex->add(Make(10, 0, 0, 50, 10), 0, 0, true);
    flex->add(Make(11, 0, 0, 30, 20), 0, 0, true);
    if (c.setGrowable)
        flex->setGrowableCols(lang::DintArrayPtr(new lang::DintArray(int(c.growable.size()), c.growable.data())));
    const lang::DintArrayPtr widths = flex->getGrownColumnWidths();
    ASSERT_EQ(widths->length(), 2);
    EXPECT_EQ(widths->at(0), c.want0);
    EXPECT_EQ(widths->at(1), c.want1);
}

INSTANTIATE_TEST_SUITE_P(Flex, FlexColumns, testing::ValuesIn(kFlexCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

// A negative index is not skipped the way one past the end is. At panel height 10 the row takes
// everything and the index does no harm; at 30 there are 20 spare pixels and -1 raises.
TEST_F(SizerTest, FlexNegativeGrowableRaisesOnlyWithSpareSpace) {
    auto flex = InPanel<GUIFlexGridLayout>(0, 0);
    flex->setCols(1);
    flex->add(Make(10, 0, 0, 50, 10), 0, 0, true);
    flex->setGrowableRows(lang::DintArrayPtr(new lang::DintArray{-1}));
    panel_->setSize(50, 10);
    EXPECT_EQ(flex->getGrownRowHeights()->at(0), 10);
    panel_->setSize(50, 30);
    EXPECT_EQ(raised([&] { flex->getGrownRowHeights(); }), lang::DArrayIndexOutOfBoundsException);
}

// The second row holds just the empty spacer and the hidden widget, whose 90 x 90 counts for
// nothing. Both still keep their cells and the gap above them: 20 + 3 = 23 is the row's y and also
// the total height.
TEST_F(SizerTest, FlexArrangesLinesAndCountsHiddenAndEmptyItems) {
    auto flex = InPanel<GUIFlexGridLayout>(0, 0);
    flex->setCols(2);
    flex->setHGap(2);
    flex->setVGap(3);
    flex->add(Make(10, 0, 0, 50, 10), 0, 0, true);
    flex->add(Make(11, 0, 0, 30, 20), 0, 0, true);
    flex->addSpacer(0, 0, 0, 0);
    GUIWidgetPtr hidden = Make(13, 0, 0, 90, 90);
    flex->add(hidden, 0, 0, true);
    hidden->setState(gl::GUIStateFlags::GUI_STATE_VISIBLE, false);
    hidden->commitState();
    Settle(panel_);
    EXPECT_EQ(RectOf(flex->getItem(0)), (GUIRect{0, 0, 50, 20}));
    EXPECT_EQ(RectOf(flex->getItem(1)), (GUIRect{52, 0, 30, 20}));
    EXPECT_EQ(RectOf(flex->getItem(2)), (GUIRect{0, 23, 50, 0}));
    EXPECT_EQ(RectOf(flex->getItem(3)), (GUIRect{52, 23, 30, 0}));
    EXPECT_EQ(flex->getWidth(), 82);
    EXPECT_EQ(flex->getHeight(), 23);
}

struct FlexMinCase {
    const char* name;
    int32_t fit;
    gl::GUIPoint want;
};

// The items need 50 + 10 + 30 = 90 by max(10, 20) = 20. A direction without its fit bit reports
// the panel's 7 or 5 instead.
const FlexMinCase kFlexMinCases[] = {
    {"none reports the parent minimum", gl::GUIParentFit::none, {7, 5}},
    {"fit_horz counts the widths", gl::GUIParentFit::fit_horz, {90, 5}},
    {"fit_vert counts the heights", gl::GUIParentFit::fit_vert, {7, 20}},
    {"fit_both counts both", gl::GUIParentFit::fit_both, {90, 20}},
};

class FlexMinimum : public SizerTest, public testing::WithParamInterface<FlexMinCase> {};

TEST_P(FlexMinimum, ByParentFitBits) {
    auto flex = InPanel<GUIFlexGridLayout>(7, 5);
    flex->setCols(2);
    flex->setHGap(10);
    flex->setParentFit(GetParam().fit);
    flex->add(Make(10, 0, 0, 50, 10), 0, 0, true);
    flex->add(Make(11, 0, 0, 30, 20), 0, 0, true);
    gl::GUIPoint min;
    flex->calcMinSize(min);
    EXPECT_EQ(min, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Flex, FlexMinimum, testing::ValuesIn(kFlexMinCases),
                         [](const auto& info) { return GuiCaseName(info.param.name); });

// The minimum depends on the parent as well as the items, so a sizer without one raises even when
// it is empty.
TEST_F(SizerTest, GridMinimumWithoutAParentRaises) {
    for (lang::DPtr<gl::GUILayout> sizer : {lang::DPtr<gl::GUILayout>(new GUIGridLayout),
                                           lang::DPtr<gl::GUILayout>(new GUIFlexGridLayout)}) {
        gl::GUIPoint min;
        EXPECT_EQ(raised([&] { sizer->calcMinSize(min); }), lang::DNullPointerException);
    }
}

}  // namespace
}  // namespace qmt::test
