// A vertical list over an item source: only the rows near the visible area exist as
// elements, row heights are asked for lazily and kept for a window around the view (a page
// above, two below), and one row can be selected ("selection"). A row element reporting
// itself selected selects its row; each change fires "OnTableViewSelection" (view, row),
// then a table-view event. The source is a copy of "tableViewItemSource" or set by code.
#pragma once

#include <cstdint>

#include "engine/ui/scroll/ui_scrollable_view.h"

namespace zu {

class CZuUITableViewItemSource;

class CZuUITableView : public CZuUIScrollableView {
public:
    CZuUITableView() = default;
    ~CZuUITableView() override;
    const char* GetClassName() const override { return "CZuUITableView"; }

    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void* event) override;
    using CZuUIScrollableView::HandleEvent;
    void CopyTo(CZuUIElement* other) const override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    bool IsFocusable() const override { return true; }
    bool CanTakeFocus() const override { return true; }
    CZuUIElement* GetFocusTarget() override;
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    bool HandleKey(CZuUIEventKey* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void OnChildRemoved(CZuUIElement* child) override;
    void OnSizeChanged() override;
    CZuUIRect GetContentBounds() const override;
    CZuVec2 ClampScrollPosition(CZuVec2 offset) const override;
    void OnScrollPositionChanged() override;

    // Takes ownership; the old source is deleted, the rows it made handed back first.
    void SetItemSource(CZuUITableViewItemSource* source);
    CZuUITableViewItemSource* GetItemSource() const { return source; }
    int32_t GetSelection() const;
    void SetSelection(int32_t row);
    // The existing element of row, or null.
    CZuUIElement* GetItem(int32_t row) const;
    void ScrollToRow(int32_t row, bool animate);
    // Content y of the row's top and its height, the cache left as it is; a row past the
    // last valid one answers for the last valid one.
    void LocateRow(int32_t row, int32_t* top, int32_t* height) const;
    // Keeps the cached heights in step with the offset and makes and releases the rows.
    void UpdateItems();

    int32_t firstItem = 0;
    CZuArray<CZuUIElement*> items;
    int32_t selection = -1;
    int32_t heightsWidth = -1;
    int32_t knownTop = 0;
    int32_t knownBottom = 0;
    int32_t firstKnownRow = 0;
    CZuArray<int32_t> rowHeights;
    bool relayoutPending = false;
    CZuUITableViewItemSource* source = nullptr;
    bool sourceFromProperty = false;

private:
    bool IsRowValid(int32_t row) const;
    int32_t MeasureRow(int32_t row) const;
    void UpdateKnownRows(CZuVec2 size);
    void ResetCaches();
    int32_t RowTop(int32_t row) const;
    int32_t RowHeight(int32_t row) const;
    int32_t CachedEnd() const { return firstKnownRow + int32_t(rowHeights.Size()); }
    void ReleaseItem(uint32_t index);
    void ReleaseAllItems();
    CZuUIElement* MakeItem(int32_t row);
    void ReplaceSource(CZuUITableViewItemSource* next, bool fromProperty);
    CZuUITableViewItemSource* CloneSourceProperty();
    bool MoveFocus(bool down);
};

}  // namespace zu
