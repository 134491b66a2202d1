// Table sizers: the grid gives every cell the same size; the flex grid gives each column
// its own width and each row its own height, and hands spare space to growable ones.
// Setters never invalidate: a change shows at the next arrangement.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "sdk/guilib/gui_layout.h"

namespace qmt::guilib {

// Columns, rows and the index steps between neighbouring columns and rows.
struct GUIGridDimensions {
    int32_t cols = 0, rows = 0, colStride = 0, rowStride = 0;
};

// cols wins over rows; without either, items take one column.
GUIGridDimensions gridDimensionsFor(int32_t itemCount, int32_t cols, int32_t rows);

// Calls f(index, column, row) for every filled cell, column by column.
template <class F>
void forEachGridCell(const GUIGridDimensions& d, int32_t itemCount, F&& f) {
    for (int32_t i = 0; i < d.cols; ++i)
        for (int32_t j = 0, index = i * d.colStride; j < d.rows && index < itemCount; ++j, index += d.rowStride)
            f(index, i, j);
}

// The counts and gaps both table sizers read.
class GUIGridShape {
public:
    void setCols(int32_t value) { cols = value; }
    void setRows(int32_t value) { rows = value; }
    void setHGap(int32_t value) { hgap = value; }
    void setVGap(int32_t value) { vgap = value; }

    int32_t cols = 0, rows = 0, hgap = 0, vgap = 0;
};

class GUIGridLayout final : public GUILayout, public GUIGridShape {
public:
    void arrangeItems() override;
    void calcMinSize(GUIPoint& out) override;
    GUIGridDimensions getGridDimensions() const { return gridDimensionsFor(getItemCount(), cols, rows); }
    void getCellSize(GUIPoint& out);
};

class GUIFlexGridLayout final : public GUILayout, public GUIGridShape {
public:
    ~GUIFlexGridLayout() override;
    void arrangeItems() override;
    void calcMinSize(GUIPoint& out) override;
    void setGrowableCols(const lang::DintArrayPtr& indexes) { growableCols = indexes; }
    void setGrowableRows(const lang::DintArrayPtr& indexes) { growableRows = indexes; }
    GUIGridDimensions getGridDimensions() const { return gridDimensionsFor(getItemCount(), cols, rows); }
    lang::DintArrayPtr getColumnWidths();
    lang::DintArrayPtr getRowHeights();
    // DArrayIndexOutOfBoundsException for a negative growable index when space is spare.
    lang::DintArrayPtr getGrownColumnWidths();
    lang::DintArrayPtr getGrownRowHeights();

    lang::DintArrayPtr growableCols, growableRows;
    lang::DintArrayPtr colWidths, rowHeights;

private:
    lang::DintArrayPtr lineExtents(bool columns);
    void growLines(const lang::DintArrayPtr& sizes, const lang::DintArrayPtr& growable, int32_t gap,
                   int32_t available);
};

}  // namespace qmt::guilib
