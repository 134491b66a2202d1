/*
 * Solves, places, stores and draws small grids and compares them with values worked out by hand.
 * Measure settles the column widths first, then measures the rows at those widths, and leaves the
 * result in each track's final. Arrange adds up the finals to find each item's cell. Drops and
 * debug drawing look up a point in the same tracks, so their tests call Measure first.
 */
#include <gtest/gtest.h>

#include "engine/ui/focus/decomposition_writer.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/layout/grid_layout.h"
#include "tests/engine/ui/geometry/recording_drawer.h"
#include "tests/engine/ui/layout/layout_probe.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

using Grid = UITest;

struct Track {
    int32_t min, max;
};
struct Placed {
    // Cell and span are counted in tracks, and natural is the size the item's probe would like to
    // have.
    int16_t column, row, columnSpan, rowSpan;
    CZuVec2 natural;
};
struct SolveCase {
    const char* name;
    std::vector<Track> columns;
    std::vector<Placed> items;
    // When set, the grid grows to fill the offered width; otherwise it stops at what its items
    // need.
    bool sizeToSpace;
    int32_t width;
    // The expected final of each column, in column order.
    std::vector<int32_t> finals;
};

// A column with max 30 takes 30 of the item's 100 and leaves 70 to the other. With preferred
// widths of 60 and nothing, the empty column counts as 60 too, so 200 - 120 = 80 is left and each
// column gets 40 more. Squeezed into 40, widths 60 and 20 keep their ratio: 40 * 60 / 80 = 30, and
// 10.
TEST_F(Grid, ColumnsAreSolvedAsTheTableSays) {
    // Against an unbounded offer, empty columns split U evenly and each share is capped on its
    // own: the column with max 100 gives up the rest of its half, and the other column does not
    // receive it. Minimums hold even when they do not fit, so two columns of 40 make 80 in an
    // offer of 50.
    const SolveCase cases[] = {
        {"two unbounded columns share a spanning item", {{0, U}, {0, U}}, {{0, 0, 2, 1, {100, 5}}}, false, 300, {50, 50}},
        {"exactly the item's width", {{0, U}, {0, U}}, {{0, 0, 2, 1, {100, 5}}}, false, 100, {50, 50}},
        {"a bounded column takes its room first", {{0, 30}, {0, U}}, {{0, 0, 2, 1, {100, 5}}}, false, 300, {30, 70}},
        {"below minNeeded every column keeps it", {{40, U}, {40, U}}, {{0, 0, 1, 1, {10, 5}}}, false, 50, {40, 40}},
        {"empty columns take the average preferred width, then the extra is shared",
         {{0, U}, {0, U}}, {{0, 0, 1, 1, {60, 5}}}, true, 200, {100, 100}},
        {"squeezed in proportion to the range above minNeeded",
         {{0, U}, {0, U}}, {{0, 0, 1, 1, {60, 5}}, {1, 0, 1, 1, {20, 5}}}, false, 40, {30, 10}},
        {"all-empty columns against an unbounded width", {{0, U}, {0, U}, {0, U}}, {}, false, U,
         {U / 3, U / 3, U / 3}},
        {"an empty column bounded by its max", {{0, 100}, {0, U}}, {}, false, U, {100, U / 2}},
        {"one empty column against an unbounded width stays unbounded", {{0, U}}, {}, false, U, {U}},
        {"one empty column, grown under sizeToSpace", {{0, U}}, {}, true, U, {U}},
    };
    for (const SolveCase& c : cases) {
        CZuUILayoutGrid grid;
        grid.SetSizeToSpace(c.sizeToSpace);
        for (const Track& t : c.columns) grid.AddColumn(t.min, t.max);
        // One free row is needed even though only columns are checked, because a grid without rows
        // measures nothing.
        grid.AddRow(0, U);
        for (const Placed& p : c.items)
            grid.AddLayoutItem(new ProbeItem(p.natural), p.column, p.row, p.columnSpan, p.rowSpan, 0, 0, {0, 0});
        CZuVec2 out;
        grid.Measure(&out, {c.width, 50});
        ASSERT_EQ(grid.GetNumColumns(), c.finals.size()) << c.name;
        // Added up in 64 bits, so that shares close to U cannot overflow before the total is
        // capped at U.
        int64_t sum = 0;
        for (uint32_t i = 0; i < grid.GetNumColumns(); ++i) {
            EXPECT_EQ(grid.GetColumn(i)->final, c.finals[i]) << c.name << " column " << i;
            sum += c.finals[i];
        }
        EXPECT_EQ(out.x, sum > U ? U : int32_t(sum)) << c.name;
    }
}

// The minimum is applied first and the maximum last, so when they contradict each other the
// maximum decides: with min 30 and max 20, an input of 0 rises to 30 and then falls to 20.
TEST_F(Grid, SetFinalClampsAndTheMaximumWins) {
    CZuUILayoutGrid::File f;
    f.min = 10;
    f.max = 20;
    const int64_t in[] = {5, 15, 25};
    const int32_t want[] = {10, 15, 20};
    for (int i = 0; i < 3; ++i) {
        f.SetFinal(in[i]);
        EXPECT_EQ(f.final, want[i]);
    }
    f.min = 30;
    f.SetFinal(0);
    EXPECT_EQ(f.final, 20);
}

// The index is brought into the tracks first, then the span is cut to what remains from there.
// Index 1 with span 3 in three tracks keeps 2, and a span of 0 still covers one track. With no
// tracks at all the answer is index 0, span 1.
TEST_F(Grid, CellsAreClampedToTheTracks) {
    struct {
        int32_t value, span, n, index, outSpan;
    } cases[] = {{5, 1, 3, 2, 1}, {1, 3, 3, 1, 2}, {-2, 5, 3, 0, 3}, {0, 0, 3, 0, 1}, {4, 2, 0, 0, 1}};
    for (const auto& c : cases) {
        CZuUILayoutGrid::Cell cell = CZuUILayoutGrid::EffectiveCell(c.value, c.span, c.n);
        EXPECT_EQ(cell.index, c.index) << c.value << "/" << c.span;
        EXPECT_EQ(cell.span, c.outSpan) << c.value << "/" << c.span;
    }
    // Placed in the last column of three.
    CZuUILayoutGrid grid;
    for (int i = 0; i < 3; ++i) grid.AddColumn(10, 10);
    grid.AddRow(10, 10);
    auto* p = new ProbeItem({100, 100});
    grid.AddLayoutItem(p, 5, 0, 1, 1, 0, 0, {0, 0});
    grid.Arrange({0, 0}, {30, 10});
    ASSERT_FALSE(p->placedPos.empty());
    // Column 5 becomes column 2, which starts after two columns of 10. The probe's 100 is cut to
    // the cell.
    EXPECT_EQ(p->placedPos.back(), (CZuVec2{20, 0}));
    EXPECT_EQ(p->placedSize.back(), (CZuVec2{10, 10}));
}

TEST_F(Grid, WithoutRowsOrColumnsNothingIsMeasuredOrPlaced) {
    for (bool withColumns : {false, true}) {
        CZuUILayoutGrid grid;
        if (withColumns) grid.AddColumn(0, U);
        auto* p = new ProbeItem({10, 10});
        grid.AddLayoutItem(p, 0, 0, 1, 1, 0, 0, {0, 0});
        // Starts at a value no measurement gives, to prove that Measure writes zeros and does not
        // just return early.
        CZuVec2 out{-5, -5};
        grid.Measure(&out, {100, 100});
        EXPECT_EQ(out, (CZuVec2{0, 0}));
        grid.Arrange({0, 0}, {100, 100});
        EXPECT_TRUE(p->placedPos.empty());
        EXPECT_EQ(grid.DropInArea(new ProbeItem({1, 1}), {5, 5}, {0, 0}, {100, 100}), nullptr);
    }
}

// The widths are fixed at 20 and 30, so a, which spans both, is measured at 50 and needs height
// 12. With the second row fixed at 5, the grid comes to 50 by 17.
TEST_F(Grid, RowsAreMeasuredAtTheSolvedColumnWidthsAndItemsGetTheirCells) {
    CZuUILayoutGrid grid;
    grid.AddColumn(20, 20);
    grid.AddColumn(30, 30);
    grid.AddRow(0, U);
    grid.AddRow(5, 5);
    auto* a = new ProbeItem({100, 12});
    auto* b = new ProbeItem({100, 100});
    grid.AddLayoutItem(a, 0, 0, 2, 1, 0, 0, {0, 0});
    grid.AddLayoutItem(b, 1, 1, 1, 1, 0, 0, {0, 0});
    CZuVec2 out;
    grid.Measure(&out, {200, 200});
    EXPECT_EQ(out, (CZuVec2{50, 17}));
    // The row pass offers the spanned columns' width.
    EXPECT_EQ(a->offered.back().x, 50);
    size_t asked = a->offered.size();
    grid.Measure(&out, {200, 200});
    EXPECT_EQ(a->offered.size(), asked) << "the same available size is answered from the cache";
    grid.Arrange({3, 4}, {200, 200});
    EXPECT_EQ(a->placedPos.back(), (CZuVec2{3, 4}));
    EXPECT_EQ(a->placedSize.back(), (CZuVec2{50, 12}));
    // One column and one row in from the grid's position: 3 + 20 and 4 + 12.
    EXPECT_EQ(b->placedPos.back(), (CZuVec2{23, 16}));
    EXPECT_EQ(b->placedSize.back(), (CZuVec2{30, 5}));
}

// A point on the line between two tracks belongs to the earlier one, so 10, 10 falls in the first
// cell. A point beyond the grid goes to the last track.
TEST_F(Grid, DropPicksTheCellUnderThePoint) {
    CZuUILayoutGrid grid;
    grid.AddColumn(10, 10);
    grid.AddColumn(20, 20);
    grid.AddRow(10, 10);
    grid.AddRow(10, 10);
    CZuVec2 out;
    grid.Measure(&out, {30, 20});
    struct {
        CZuVec2 point;
        int16_t column, row;
    } cases[] = {{{5, 5}, 0, 0}, {{25, 15}, 1, 1}, {{10, 10}, 0, 0}, {{90, 90}, 1, 1}};
    // The drops share one grid. Each track has equal min and max, so items dropped earlier cannot
    // shift the lines for later ones.
    for (const auto& c : cases) {
        auto* made = dynamic_cast<CZuUILayoutGrid::Item*>(grid.DropInArea(new ProbeItem({1, 1}), c.point, {0, 0}, {30, 20}));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetColumn(), c.column) << c.point.x;
        EXPECT_EQ(made->GetRow(), c.row) << c.point.y;
    }
}

TEST_F(Grid, StoredFormCopiesAndDecomposition) {
    CZuUILayoutGrid grid;
    grid.AddColumn(5, 50);
    grid.AddColumn(0, U);
    grid.AddRow(7, 70);
    std::string bytes = Write(&grid);
    CZuUILayoutGrid read;
    ASSERT_TRUE(Read(&read, bytes));
    // The tracks are inspected after activation, while the clone further down is looked at
    // directly.
    read.Activate();
    ASSERT_EQ(read.GetNumColumns(), 2u);
    ASSERT_EQ(read.GetNumRows(), 1u);
    EXPECT_TRUE(read.GetColumn(0)->isColumn);
    EXPECT_EQ(read.GetColumn(0)->min, 5);
    EXPECT_EQ(read.GetColumn(0)->max, 50);
    EXPECT_EQ(read.GetColumn(1)->max, U);
    EXPECT_FALSE(read.GetRow(0)->isColumn);
    EXPECT_EQ(read.GetRow(0)->max, 70);

    std::unique_ptr<CZuUILayoutItem> copy(grid.Clone());
    auto* g = dynamic_cast<CZuUILayoutGrid*>(copy.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumColumns(), 2u);
    EXPECT_EQ(g->GetRow(0)->min, 7);

    CZuUIDecompositionWriter w;
    grid.Decompose(&w);
    // The text is searched just for the counts' names and a digit 2, so the writer's layout may
    // change freely.
    EXPECT_NE(w.Text().find("numColumns"), std::string::npos);
    EXPECT_NE(w.Text().find("2"), std::string::npos);
    EXPECT_NE(w.Text().find("numRows"), std::string::npos);
}

TEST_F(Grid, DebugRenderMarksTheCellUnderThePointInBlue) {
    CZuUILayoutGrid grid;
    grid.AddColumn(10, 10);
    grid.AddColumn(20, 20);
    grid.AddRow(10, 10);
    CZuVec2 out;
    grid.Measure(&out, {30, 10});
    RecordingDrawer drawer;
    ZuUIDebugRect r;
    r.drawer = &drawer;
    // The columns cover 0 to 10 and 10 to 30, so x 15 lies in the second cell. Outlines come in
    // column order, and the first keeps the rectangle's own colour.
    r.pointer = {15, 5};
    grid.DebugRender(&r);
    ASSERT_EQ(drawer.outlines.size(), 2u);
    EXPECT_EQ(drawer.outlines[0].second, r.colour);
    EXPECT_EQ(drawer.outlines[1].first.x, 10);
    EXPECT_EQ(drawer.outlines[1].second, ZuColourTable[5]);
}

}  // namespace
}  // namespace zu::test
