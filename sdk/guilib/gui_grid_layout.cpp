// The grid and flex-grid sizers' cell arithmetic and arrangement.
#include "sdk/guilib/gui_grid_layout.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::guilib {

namespace {

// n cells of `cell` with `gap` between them.
int64_t gridSpan(int32_t n, int32_t cell, int32_t gap) {
    // The product is widened to 64 bits before it is formed, so large counts or cells do not
    // overflow. Three cells of 20 with a gap of 5 span 70, and no cells span 0 rather than minus
    // one gap.
    return n > 0 ? int64_t(n) * cell + int64_t(n - 1) * gap : 0;
}

// Rounds up for the non-negative counts used here, so a partly filled last line still gets its
// place: 7 items in lines of 3 need 3 lines. The divisor must not be zero.
int32_t ceilDiv(int32_t n, int32_t d) { return n / d + (n % d != 0 ? 1 : 0); }

// Sum of (gap + size) less one gap.
int64_t linesSpan(const lang::DintArrayPtr& sizes, int32_t gap) {
    int64_t total = 0;
    for (int32_t i = 0; i < sizes->length(); ++i) total += int64_t(gap) + sizes->at(i);
    return sizes->length() > 0 ? total - gap : 0;
}

}  // namespace

// A positive column count takes precedence over the row count. The strides give an item's index as
// column * colStride + row * rowStride: 7 items with c = 3 fill row by row (index i + 3j), while r
// = 3 alone fills column by column (index 3i + j).
GUIGridDimensions gridDimensionsFor(int32_t n, int32_t c, int32_t r) {
    if (c > 0) {
        if (c >= n) return {n, 1, 1, n};
        return {c, ceilDiv(n, c), 1, c};
    }
    if (r > 0 && r < n) return {ceilDiv(n, r), r, r, 1};
    // r >= n, or neither count given: one column.
    return {1, n, n, 1};
}

// ---- GUIGridLayout ----

void GUIGridLayout::getCellSize(GUIPoint& out) {
    itemsSize(out);
    const GUIPoint avail = minFromParent();
    const GUIGridDimensions d = getGridDimensions();
    // With no items one of the counts is 0, and the divisions below would divide by zero.
    if (d.cols > 0 && d.rows > 0) {
        // Cells only ever stretch here. Three columns of 20 with a gap of 5 span 70; if 100 is
        // available, each becomes (100 - 10) / 3 = 30. Any remainder of the division is not handed
        // out.
        if (gridSpan(d.cols, out.x, hgap) < avail.x) out.x = saturatedInt((avail.x - int64_t(hgap) * (d.cols - 1)) / d.cols);
        if (gridSpan(d.rows, out.y, vgap) < avail.y) out.y = saturatedInt((avail.y - int64_t(vgap) * (d.rows - 1)) / d.rows);
    }
    out.x = std::max(out.x, 0);
    out.y = std::max(out.y, 0);
}

void GUIGridLayout::arrangeItems() {
    GUIPoint cell;
    getCellSize(cell);
    const GUIPoint avail = minFromParent();
    const GUIGridDimensions d = getGridDimensions();
    const int32_t n = getItemCount();
    forEachGridCell(d, n, [&](int32_t index, int32_t i, int32_t j) {
        const GUILayoutItemPtr item = getItem(index);
        item->setPosition(saturatedInt(i * (int64_t(hgap) + cell.x)), saturatedInt(j * (int64_t(vgap) + cell.y)));
        item->setSize(cell.x, cell.y);
    });
    // Taking at least the available size lets the layout cover pixels that the cell division left
    // over.
    setSize(std::max(saturatedInt(gridSpan(d.cols, cell.x, hgap)), avail.x),
            std::max(saturatedInt(gridSpan(d.rows, cell.y, vgap)), avail.y));
}

// Measures with itemsSize, not getCellSize, so cells stretched to the available space do not raise
// the minimum.
void GUIGridLayout::calcMinSize(GUIPoint& out) {
    const GUIPoint floor = parentMinSize();
    GUIPoint cell;
    itemsSize(cell);
    const GUIGridDimensions d = getGridDimensions();
    out = {std::max(saturatedInt(gridSpan(d.cols, cell.x, hgap)), floor.x),
           std::max(saturatedInt(gridSpan(d.rows, cell.y, vgap)), floor.y)};
}

// ---- GUIFlexGridLayout ----

GUIFlexGridLayout::~GUIFlexGridLayout() {
    growableCols = growableRows = nullptr;
    colWidths = rowHeights = nullptr;
}

// Returns the cached array itself, not a copy. The grown getters enlarge it in place, and the next
// call overwrites it, so a caller must not expect an earlier result to survive. Refilling every
// entry from the items' minimum sizes keeps growth from adding up over repeated layouts.
lang::DintArrayPtr GUIFlexGridLayout::lineExtents(bool columns) {
    const GUIGridDimensions d = getGridDimensions();
    const int32_t n = getItemCount();
    const int32_t lines = columns ? d.cols : d.rows, across = columns ? d.rows : d.cols;
    const int32_t lineStride = columns ? d.colStride : d.rowStride, acrossStride = columns ? d.rowStride : d.colStride;
    lang::DintArrayPtr& cache = columns ? colWidths : rowHeights;
    if (!cache || cache->length() != lines) cache = new lang::DintArray(lines);
    for (int32_t i = 0; i < lines; ++i) {
        int32_t extent = 0;
        // The index test ends a line that the last items do not fill: with 7 items in 3 columns,
        // column 1 visits items 1 and 4 and stops at 7.
        for (int32_t j = 0, index = i * lineStride; j < across && index < n; ++j, index += acrossStride) {
            GUIPoint m;
            getItem(index)->getMinSize(m);
            extent = std::max(extent, columns ? m.x : m.y);
        }
        cache->at(i) = extent;
    }
    return cache;
}

lang::DintArrayPtr GUIFlexGridLayout::getColumnWidths() { return lineExtents(true); }
lang::DintArrayPtr GUIFlexGridLayout::getRowHeights() { return lineExtents(false); }

void GUIFlexGridLayout::growLines(const lang::DintArrayPtr& sizes, const lang::DintArrayPtr& growable, int32_t gap,
                                  int32_t available) {
    const int64_t total = linesSpan(sizes, gap);
    if (total >= available || !growable) return;
    const int64_t spare = available - total;
    const int32_t count = sizes->length();
    int32_t k = 0;
    for (int32_t i = 0; i < growable->length(); ++i)
        if (growable->at(i) < count) ++k;
    // Entries at or past the line count are ignored, so a non-empty list can still leave nothing
    // to divide by.
    if (k == 0) return;
    const int32_t share = saturatedInt(spare / k);
    // A negative index reaches the checked access and raises there.
    for (int32_t i = 0; i < growable->length(); ++i)
        if (const int32_t g = growable->at(i); g < count) sizes->at(g) = saturatedInt(int64_t(sizes->at(g)) + share);
}

lang::DintArrayPtr GUIFlexGridLayout::getGrownColumnWidths() {
    const lang::DintArrayPtr widths = getColumnWidths();
    growLines(widths, growableCols, hgap, parentSize().x);
    return widths;
}

lang::DintArrayPtr GUIFlexGridLayout::getGrownRowHeights() {
    const lang::DintArrayPtr heights = getRowHeights();
    growLines(heights, growableRows, vgap, parentSize().y);
    return heights;
}

void GUIFlexGridLayout::arrangeItems() {
    const lang::DintArrayPtr widths = getGrownColumnWidths(), heights = getGrownRowHeights();
    const GUIGridDimensions d = getGridDimensions();
    const GUIPoint avail = minFromParent();
    const int32_t n = getItemCount();
    // Line starts: the sum of the earlier lines, each with its gap.
    std::vector<int64_t> xs(size_t(d.cols) + 1, 0), ys(size_t(d.rows) + 1, 0);
    // Widths 20 and 30 with a gap of 5 give starts 0, 25 and 60; the last entry is no cell's
    // start.
    for (int32_t i = 0; i < d.cols; ++i) xs[size_t(i) + 1] = xs[size_t(i)] + hgap + widths->at(i);
    for (int32_t j = 0; j < d.rows; ++j) ys[size_t(j) + 1] = ys[size_t(j)] + vgap + heights->at(j);
    forEachGridCell(d, n, [&](int32_t index, int32_t i, int32_t j) {
        getItem(index)->setBounds(saturatedInt(xs[size_t(i)]), saturatedInt(ys[size_t(j)]), widths->at(i), heights->at(j));
    });
    setSize(std::max(saturatedInt(linesSpan(widths, hgap)), avail.x),
            std::max(saturatedInt(linesSpan(heights, vgap)), avail.y));
}

// Uses the ungrown extents, refilling the cached arrays. An axis without its fit flag is not
// measured and falls back to the parent minimum.
void GUIFlexGridLayout::calcMinSize(GUIPoint& out) {
    const GUIPoint floor = parentMinSize();
    const int32_t w = (parentFit & GUIParentFit::fit_horz) ? saturatedInt(linesSpan(getColumnWidths(), hgap)) : 0;
    const int32_t h = (parentFit & GUIParentFit::fit_vert) ? saturatedInt(linesSpan(getRowHeights(), vgap)) : 0;
    out = {std::max(w, floor.x), std::max(h, floor.y)};
}

}  // namespace qmt::guilib
