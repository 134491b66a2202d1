// The grid layout: items in the cells of a table of column and row tracks, each track with
// a minimum and a maximum extent, an item spanning one or more tracks each way. Measuring
// solves the columns against the width first, then the rows against the height with the
// solved column widths; arranging gives every item the rectangle of its cells.
#pragma once

#include <cstdint>

#include "engine/ui/layout/layout.h"

namespace zu {

class CZuUIDecompositionWriter;

class CZuUILayoutGrid : public CZuUILayout {
public:
    // A column or a row.
    class File : public CZuUILayoutItem {
    public:
        const char* GetClassName() const override { return "CZuUILayoutGrid::File"; }
        void Serialise() override;
        void Measure(CZuVec2* out, CZuVec2) override { *out = {0, 0}; }
        void Arrange(CZuVec2, CZuVec2) override {}
        void CopyTo(CZuUILayoutItem* dst) const override;
        void Activate() override;
        void RemoveItem(CZuUILayoutItem*) override {}

        void SetMin(int32_t v);
        void SetMax(int32_t v);
        // Before a solve: no final, empty, minNeeded and preferred at min.
        void Reset();
        // Raised to v, never lowered, never above max.
        void RaiseMinNeeded(int32_t v) { minNeeded = Raise(minNeeded, v); }
        void RaisePreferred(int32_t v) { preferred = Raise(preferred, v); }
        // v clamped to [min, max]; the maximum wins when min exceeds it.
        void SetFinal(int64_t v);
        bool IsUnbounded() const { return max == kZuUIUnbounded; }

        bool isColumn = false;
        int32_t min = 0;
        int32_t max = kZuUIUnbounded;
        bool empty = true;
        int32_t minNeeded = 0;
        int32_t preferred = 0;
        int32_t final = -1;

    private:
        int32_t Raise(int32_t cur, int64_t v) const;
    };

    class Item : public CZuUILayoutItemContainer {
    public:
        const char* GetClassName() const override { return "CZuUILayoutGrid::Item"; }
        void CopyTo(CZuUILayoutItem* dst) const override;
        void Activate() override;

        void SetColumn(int16_t v);
        void SetRow(int16_t v);
        void SetColumnSpan(int16_t v);
        void SetRowSpan(int16_t v);
        int16_t GetColumn() const { return column_; }
        int16_t GetRow() const { return row_; }
        int16_t GetColumnSpan() const { return columnSpan_; }
        int16_t GetRowSpan() const { return rowSpan_; }

    private:
        int16_t column_ = 0;
        int16_t row_ = 0;
        int16_t columnSpan_ = 1;
        int16_t rowSpan_ = 1;
    };

    // The first track and the number of tracks an item covers among n.
    struct Cell {
        int32_t index;
        int32_t span;
    };
    static Cell EffectiveCell(int32_t value, int32_t span, int32_t n);

    CZuUILayoutGrid() = default;
    ~CZuUILayoutGrid() override;
    const char* GetClassName() const override { return "CZuUILayoutGrid"; }
    void Serialise() override;
    void Resolve() override;
    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    void InvalidateLayout() override;
    void DebugRender(ZuUIDebugRect* renderer) override;
    CZuUILayoutItemContainer* CreateItem() override { return new Item(); }
    CZuUILayoutItemContainer* DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize) override;

    void AddColumn(int32_t min, int32_t max);
    void AddRow(int32_t min, int32_t max);
    uint32_t GetNumColumns() const { return columns_.Size(); }
    uint32_t GetNumRows() const { return rows_.Size(); }
    File* GetColumn(uint32_t i) const { return i < columns_.Size() ? static_cast<File*>(columns_[i]) : nullptr; }
    File* GetRow(uint32_t i) const { return i < rows_.Size() ? static_cast<File*>(rows_[i]) : nullptr; }
    void AddElement(CZuUIElement* element, int16_t column, int16_t row, int16_t columnSpan, int16_t rowSpan,
                    int32_t alignH, int32_t alignV, CZuSVec2 border);
    void AddLayoutItem(CZuUILayoutItem* item, int16_t column, int16_t row, int16_t columnSpan, int16_t rowSpan,
                       int32_t alignH, int32_t alignV, CZuSVec2 border);
    // "numColumns" and "numRows".
    void Decompose(CZuUIDecompositionWriter* writer) const;

private:
    void AddTrack(CZuManagedList* list, bool isColumn, int32_t min, int32_t max);
    void Distribute(bool columns, bool spanning);
    void SolveTracks(bool columns, int32_t space);
    // The cell of item i's column (columns set) or row among the tracks.
    Cell CellOf(CZuUILayoutItemContainer* c, bool columns) const;
    int64_t SumFinals(const CZuManagedList& tracks, Cell cell) const;

    CZuManagedList columns_;
    CZuManagedList rows_;
    CZuVec2 cacheAvailable_{-1, -1};
    CZuVec2 cacheResult_{-1, -1};
};

}  // namespace zu
