/*
 * Shows the rows of an item source while holding elements just for those near the view. Two
 * windows move with the scroll position: rowHeights caches heights from firstKnownRow on, spanning
 * knownTop to knownBottom, and items holds elements counted from firstItem. UpdateItems refreshes
 * the heights first and then releases and makes elements, since an element is placed by its cached
 * height. Scrolling runs it at once, while size changes set relayoutPending for the next OnUpdate.
 * The view owns its source, which is either set directly or cloned from a property, and
 * sourceFromProperty tells the two apart.
 */
#include "engine/ui/widget/ui_table_view.h"

#include <algorithm>

#include "engine/core/serial/serialise.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_table_view_item_source.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUITableView::~CZuUITableView() {
    delete source;
    source = nullptr;
    items.Clear();
    rowHeights.Clear();
}

// --- rows and their heights

bool CZuUITableView::IsRowValid(int32_t row) const { return source && row >= 0 && source->IsRowValid(row); }

// Arrange caches heights for the width it is given before the element takes that size.
int32_t CZuUITableView::MeasureRow(int32_t row) const {
    // A negative heightsWidth means that no width has been cached yet, so the current one serves.
    return source->GetRowHeight(row, heightsWidth >= 0 ? heightsWidth : GetSize().x);
}

// Sums cached heights: with knownTop 100, firstKnownRow 5 and heights 20 and 30, row 7 starts at
// 150. Rows before the cache answer knownTop and rows beyond it knownBottom, so the result is a
// true position just for rows that adjoin the cache.
int32_t CZuUITableView::RowTop(int32_t row) const {
    int32_t y = knownTop;
    for (int32_t r = firstKnownRow; r < row && r < CachedEnd(); ++r) y += rowHeights[uint32_t(r - firstKnownRow)];
    return y;
}

// 0 stands for a height that is not cached; Arrange takes it as a sign that the rows need another
// update.
int32_t CZuUITableView::RowHeight(int32_t row) const {
    return row >= firstKnownRow && row < CachedEnd() ? rowHeights[uint32_t(row - firstKnownRow)] : 0;
}

void CZuUITableView::ResetCaches() {
    heightsWidth = -1;
    // firstItem goes back to 0 as well, so the elements must have been released before this is
    // called.
    firstItem = knownTop = knownBottom = firstKnownRow = 0;
    rowHeights.SetSize(0);
}

void CZuUITableView::UpdateKnownRows(CZuVec2 size) {
    // Heights depend on the width, so a new width drops them. knownTop and firstKnownRow stay as
    // the anchor from which the rows are measured again.
    if (size.x != heightsWidth) {
        rowHeights.SetSize(0);
        knownBottom = knownTop;
        heightsWidth = size.x;
    }
    if (!source) return;
    CZuUIElementBucketScope scope;
    // p is at least 1, so that a view without height still has a window.
    int32_t p = std::max(size.y, 1), t = std::max(scrollOffset.y, 0);
    // The window reaches one view height beyond the view on both sides: 100 tall and scrolled to
    // 300 gives low 200, high 500 and middle 400, the view's lower edge.
    int32_t low = std::max(t - p, 0), high = t + 2 * p, middle = t + p;
    auto height = [this](uint32_t i) { return rowHeights[i]; };
    // Rows well above or below the window leave the cache.
    while (rowHeights.Size() >= 2 && knownTop + height(0) < low && knownTop + height(0) + height(1) < t) {
        // The first row goes when it ends above low and the next one ends above the view, so that
        // trimming leaves a row wholly above the view. knownTop moves by the erased height to keep
        // the rest in place.
        knownTop += height(0);
        ++firstKnownRow;
        rowHeights.Erase(0, 1);
    }
    knownBottom = knownTop;
    for (int32_t h : rowHeights) knownBottom += h;
    while (rowHeights.Size() >= 2) {
        uint32_t n = rowHeights.Size();
        int32_t lastTop = knownBottom - height(n - 1);
        // The mirror of the trimming above: the last row goes when it starts below high and the
        // one before it starts below the view.
        if (!(lastTop > high && lastTop - height(n - 2) > middle)) break;
        knownBottom = lastTop;
        rowHeights.SetSize(n - 1);
    }
    auto addAbove = [&] {
        --firstKnownRow;
        int32_t h = MeasureRow(firstKnownRow);
        // A row can measure taller than the space left above it: with knownTop 30 and h 50 the top
        // is held at 0 and the rows below start at 50 instead of 30. That is why the bottom is
        // summed afresh.
        knownTop = std::max(knownTop - h, 0);
        if (knownTop <= high) {
            rowHeights.Insert(0, h);
        } else {
            // Walked past far below the window: what was cached no longer adjoins.
            rowHeights.SetSize(0);
        }
        knownBottom = knownTop;
        for (int32_t v : rowHeights) knownBottom += v;
    };
    auto addBelow = [&] {
        int32_t h = MeasureRow(CachedEnd());
        // With nothing cached, a row that starts above low is measured and stepped over, so that a
        // long jump down does not fill the cache with rows far from the view.
        if (rowHeights.Size() == 0 && knownTop < low) {
            knownTop += h;
            ++firstKnownRow;
            knownBottom = knownTop;
            return;
        }
        rowHeights.PushBack(h);
        knownBottom += h;
    };
    while (knownTop > low && IsRowValid(firstKnownRow - 1)) addAbove();
    while (knownBottom < high && IsRowValid(CachedEnd())) addBelow();
    // One row beyond each end of the window, so that the rows next to the view are known.
    if (rowHeights.Size() > 0 && knownTop + height(0) > t && IsRowValid(firstKnownRow - 1)) addAbove();
    // The last cached row still starts above the view's lower edge, so the row after it is wanted
    // too.
    if (rowHeights.Size() > 0 && knownBottom - height(rowHeights.Size() - 1) < middle && IsRowValid(CachedEnd()))
        addBelow();
}

void CZuUITableView::LocateRow(int32_t row, int32_t* top, int32_t* height) const {
    *top = knownTop;
    *height = 0;
    if (!source) return;
    if (row >= firstKnownRow && row < CachedEnd()) {
        *top = RowTop(row);
        *height = RowHeight(row);
        return;
    }
    if (row < firstKnownRow) {
        int32_t y = knownTop;
        // Rows outside the cache are measured but not stored. If the walk meets an invalid row,
        // the last one measured is the answer.
        for (int32_t r = firstKnownRow - 1; r >= row && IsRowValid(r); --r) {
            *height = MeasureRow(r);
            y -= *height;
            *top = y;
        }
        return;
    }
    // Below the cache: the walk stops at the last valid row.
    int32_t y = knownBottom;
    // The last cached row is the answer when no valid row follows it.
    if (rowHeights.Size() > 0) {
        *height = rowHeights[rowHeights.Size() - 1];
        *top = knownBottom - *height;
    }
    for (int32_t r = CachedEnd(); r <= row && IsRowValid(r); ++r) {
        *height = MeasureRow(r);
        *top = y;
        y += *height;
    }
}

CZuUIRect CZuUITableView::GetContentBounds() const { return CZuUIRect(0, knownTop, GetSize().x, knownBottom - knownTop); }

CZuVec2 CZuUITableView::ClampScrollPosition(CZuVec2 offset) const {
    CZuVec2 v = GetSize();
    // The content's bottom as far as the wanted one, walked against the source.
    int32_t wanted = std::max(offset.y, 0) + v.y, bottom = wanted;
    // Three cases: the wanted bottom lies above the cached rows, below them, or among them, where
    // no walk is needed.
    if (wanted < knownTop) {
        int32_t y = knownTop;
        for (int32_t r = firstKnownRow - 1; y > wanted && IsRowValid(r); --r) y -= MeasureRow(r);
        bottom = std::max(wanted, y);
    } else if (wanted > knownBottom) {
        int32_t y = knownBottom;
        // Where the rows run out, their end becomes the limit: with knownBottom 500, two more rows
        // of 40 and a wanted bottom of 700, the result is 580. The cost grows with the distance
        // from the cache, and the heights are not kept.
        for (int32_t r = CachedEnd(); y < wanted && IsRowValid(r); ++r) y += MeasureRow(r);
        bottom = std::min(wanted, y);
    }
    CZuUIRect c = GetContentBounds();
    int32_t top = std::min(c.y, 0), right = std::max(c.x + c.w, 0), left = std::min(c.x, 0);
    int32_t end = std::max({c.y + c.h, bottom, 0});
    return RangeFor(CZuUIRect{left, top, right - left, end - top}, v).Clamp(offset);
}

// --- row elements

CZuUIElement* CZuUITableView::GetItem(int32_t row) const {
    int32_t i = row - firstItem;
    // A row without an element answers null, which covers a selection of -1.
    return i >= 0 && i < int32_t(items.Size()) ? items[uint32_t(i)] : nullptr;
}

void CZuUITableView::ReleaseItem(uint32_t index) {
    CZuUIElement* e = items[index];
    int32_t row = firstItem + int32_t(index);
    // Taken from items before RemoveChild, so that OnChildRemoved does not find the element and
    // treat it as a removal from outside.
    items.Erase(index, index + 1);
    if (index == 0) ++firstItem;
    RemoveChild(e);
    // The source gets the element back after it has left the view, together with the row it stood
    // for.
    if (source) source->ReleaseItem(e, row);
}

void CZuUITableView::ReleaseAllItems() {
    while (items.Size() > 0) ReleaseItem(items.Size() - 1);
    firstItem = 0;
}

CZuUIElement* CZuUITableView::MakeItem(int32_t row) {
    CZuUIElement* e = source->CreateItem(row);
    if (!e) return nullptr;
    // Set before the element joins the view, so that a row scrolled in later starts with the right
    // state.
    e->Properties().SetPropertyBool("selected", row == selection);
    AddChild(e);
    // The row must be in the height cache by now, otherwise it would be arranged with height 0.
    // Entering the element in items is left to the caller.
    e->Arrange({0, RowTop(row)}, {GetSize().x, RowHeight(row)});
    return e;
}

void CZuUITableView::UpdateItems() {
    // Cleared first, as this pass does the pending work; a request raised during the pass is then
    // kept for the next OnUpdate.
    relayoutPending = false;
    if (!source) return;
    CZuVec2 size = GetSize();
    UpdateKnownRows(size);
    int32_t y = scrollOffset.y;
    int32_t first = firstKnownRow, end = firstKnownRow;
    if (rowHeights.Size() > 0) {
        // These starting values suit a view below the cached rows: the last cached row is taken
        // unless an earlier one reaches the view.
        first = CachedEnd() - 1;
        end = -1;
        int32_t top = knownTop;
        for (int32_t r = firstKnownRow; r < CachedEnd(); ++r) {
            int32_t bottom = top + RowHeight(r);
            if (bottom >= y && r < first) first = r;
            if (top <= y + size.y) end = r + 1;
            top = bottom;
        }
        end = std::max(end, first);
        // One more row on each side, from which MoveFocus can pick the row just past the view.
        // With rows 20 tall, a view 40 tall and scroll 50, rows 2 to 4 touch the view and rows 1
        // to 5 are wanted.
        if (first > 0) --first;
        if (IsRowValid(end)) ++end;
    }
    // Rows outside [first, end) go back to the source.
    for (uint32_t i = items.Size(); i-- > 0;) {
        int32_t row = firstItem + int32_t(i);
        if (row < first || row >= end) ReleaseItem(i);
    }
    if (items.Size() == 0) firstItem = first;
    CZuUIElementBucketScope scope;
    // The rest is made outward from the rows kept, so that they stay consecutive.
    for (int32_t row = firstItem - 1; items.Size() > 0 && row >= first; --row) {
        CZuUIElement* e = MakeItem(row);
        // Going on without this element would leave a gap in items, so the pass ends here.
        if (!e) return;
        items.Insert(0, e);
        firstItem = row;
    }
    for (int32_t row = firstItem + int32_t(items.Size()); row < end; ++row) {
        CZuUIElement* e = MakeItem(row);
        if (!e) return;
        items.PushBack(e);
    }
}

void CZuUITableView::Arrange(CZuVec2 pos, CZuVec2 size) {
    UpdateKnownRows(size);
    int32_t y = RowTop(firstItem);
    for (uint32_t i = 0; i < items.Size(); ++i) {
        int32_t h = RowHeight(firstItem + int32_t(i));
        // The row fell outside the height cache for this size. No element is made or released
        // here; OnUpdate does that afterwards.
        if (h == 0) relayoutPending = true;
        items[i]->Arrange({0, y}, {size.x, h});
        y += h;
    }
    CZuUIScrollableView::Arrange(pos, size);
}

void CZuUITableView::OnScrollPositionChanged() { UpdateItems(); }

void CZuUITableView::OnUpdate(int32_t deltaMs) {
    CZuUIScrollableView::OnUpdate(deltaMs);
    if (relayoutPending) UpdateItems();
}

void CZuUITableView::OnSizeChanged() {
    CZuUIScrollableView::OnSizeChanged();
    // Left to the next OnUpdate, so that several size changes in between cost one update.
    relayoutPending = true;
}

void CZuUITableView::OnChildRemoved(CZuUIElement* child) {
    CZuUIScrollableView::OnChildRemoved(child);
    int32_t i = items.Find(child);
    if (i < 0) return;
    items.Erase(uint32_t(i), uint32_t(i) + 1);
    // Losing the first element leaves no gap: the others keep their rows once firstItem has moved
    // on.
    if (i == 0) {
        ++firstItem;
        return;
    }
    // The rows after a gap would be taken for the wrong rows: they go back too and return
    // with the next update.
    while (items.Size() > uint32_t(i)) ReleaseItem(items.Size() - 1);
    relayoutPending = true;
}

// --- selection

int32_t CZuUITableView::GetSelection() const {
    // The field is loaded from the property in Activate, so before that the property has to be
    // asked. The field can also differ from it after the check against the source's rows.
    if (IsActive()) return selection;
    int32_t v = -1;
    const_cast<CZuUITableView*>(this)->GetPropertyInt32("selection", &v, true);
    return v;
}

void CZuUITableView::SetSelection(int32_t row) {
    if (row == GetSelection()) return;
    selection = row;
    Properties().SetProperty("selection", row);
    if (!IsActive()) return;
    // Just the rows that have elements are told; the others get their state in MakeItem.
    for (uint32_t i = 0; i < items.Size(); ++i) items[i]->SetProperty("selected", firstItem + int32_t(i) == row);
    EmitSignal("OnTableViewSelection", static_cast<CZuUIElement*>(this), row);
    CZuUIEventTableView event(this, row);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUITableView::ScrollToRow(int32_t row, bool animate) {
    if (!IsActive() || !source) return;
    int32_t top = 0, height = 0;
    LocateRow(row, &top, &height);
    // Centres the row: top 1000 and height 40 in a view 200 tall give 1000 - 80 = 920, so the
    // row's middle lies at 1020, halfway down. Near the start the target stops at 0.
    CZuVec2 target{0, std::max(0, top + (height - GetSize().y) / 2)};
    if (animate)
        ScrollTo(target);
    else
        SetScrollPosition(target);
}

bool CZuUITableView::HandleEvent(void* event) {
    auto* e = static_cast<CZuEvent*>(event);
    if (e && e->GetId() == kZuUIEventTableViewItem && static_cast<CZuUIEventTableViewItem*>(e)->selected) {
        int32_t i = items.Find(e->GetElement());
        if (i >= 0) {
            // The event names an element; its index counted from firstItem gives the row.
            SetSelection(firstItem + i);
            return true;
        }
    }
    return CZuUIScrollableView::HandleEvent(event);
}

// --- the source

CZuUITableViewItemSource* CZuUITableView::CloneSourceProperty() {
    CZuPropertyPtr<CZuUITableViewItemSource> p;
    if (!GetProperty("tableViewItemSource", &p, true)) return nullptr;
    auto* shared = dynamic_cast<CZuUITableViewItemSource*>(p.object);
    // The view deletes its source, so it needs a copy of its own and not the object the property
    // holds.
    return shared ? shared->Clone() : nullptr;
}

void CZuUITableView::ReplaceSource(CZuUITableViewItemSource* next, bool fromProperty) {
    bool active = IsActive();
    // The rows go back while the old source still exists, since ReleaseItem hands them to it. The
    // view owns next from here on.
    if (active) ReleaseAllItems();
    if (CZuUITableViewItemSource* old = source) {
        if (active) old->Activate(false);
        old->SetOwner(nullptr);
        delete old;
    }
    source = next;
    sourceFromProperty = fromProperty && next;
    // Heights cached from the old source say nothing of the new one's rows.
    int32_t width = heightsWidth;
    ResetCaches();
    // ResetCaches forgets the width, but it is still the one the rows are laid out for and serves
    // the new source's measurements.
    heightsWidth = width;
    if (!next) return;
    next->SetOwner(this);
    // For an inactive view the source is activated later, by Activate.
    if (!active) return;
    next->Activate(true);
    UpdateItems();
}

void CZuUITableView::SetItemSource(CZuUITableViewItemSource* next) { ReplaceSource(next, false); }

void CZuUITableView::OnPropertyChanged(uint32_t nameHash) {
    static const uint32_t kSource = ZuStringHash("tableViewItemSource");
    CZuUIScrollableView::OnPropertyChanged(nameHash);
    // A source given through SetItemSource is not displaced by the property. A hash of 0 is
    // treated like a change of the source property, and if that yields no source the old copy
    // still goes.
    if ((nameHash == kSource || nameHash == 0) && (!source || sourceFromProperty))
        ReplaceSource(CloneSourceProperty(), true);
}

// --- life

void CZuUITableView::Activate(bool on) {
    if (!on) {
        CZuUIScrollableView::Activate(false);
        // Released before the source is deactivated below, so that it takes its rows back while
        // still active.
        ReleaseAllItems();
        ResetCaches();
        if (source) source->Activate(false);
        // A copy of the property is made again at the next activation; it goes only now,
        // once its rows are back.
        if (sourceFromProperty) ReplaceSource(nullptr, false);
        return;
    }
    if (!source) ReplaceSource(CloneSourceProperty(), true);
    // Preset because an unset property may leave nothing to read; -1 means no selection.
    selection = -1;
    GetPropertyInt32("selection", &selection, true);
    CZuUIScrollableView::Activate(true);
    if (source) source->Activate(true);
    ResetCaches();
    if (source && selection >= 0 && !IsRowValid(selection)) {
        // The last valid row below it, found by halving rather than row by row.
        int32_t lo = -1, hi = selection;
        // This relies on the valid rows running from 0 without gaps. With 10 rows and selection
        // 25, mid takes 12, 5, 8, 10 and 9, which leaves lo at 9; without valid rows lo stays -1.
        // The stored property is not changed and nothing is reported.
        while (hi - lo > 1) {
            int32_t mid = lo + (hi - lo) / 2;
            if (IsRowValid(mid))
                lo = mid;
            else
                hi = mid;
        }
        selection = lo;
    }
    if (selection >= 0) ScrollToRow(selection, false);
    // Without a selection nothing has scrolled yet, so the first rows are made here.
    UpdateItems();
}

// --- stored form and copies

void CZuUITableView::Serialise() {
    CZuUIScrollableView::Serialise();
    if (ZuSerialiseFailed()) return;
    bool reading = ZuSerialiseIsReading();
    // A copy of the property comes back at activation: it is not stored.
    CZuUITableViewItemSource* read = ZuSerialiseOwned(reading || sourceFromProperty ? nullptr : source);
    // When writing, the work is done; the steps below are for a source that has just been read.
    if (!reading) return;
    delete source;
    source = read;
    // A stored source is one that was set directly, so the property must not replace it. If none
    // was read, activation still falls back to the property.
    sourceFromProperty = false;
}

void CZuUITableView::Resolve() {
    CZuUIScrollableView::Resolve();
    if (!source) return;
    // A source that was read has no owner from Serialise; it is given here, before the source
    // resolves.
    source->SetOwner(this);
    source->Resolve();
}

void CZuUITableView::CopyTo(CZuUIElement* other) const {
    // The children must be copied first: the loop below pairs them with this view's by index, and
    // it runs downwards so that a deletion does not move the indices still to come.
    CZuUIScrollableView::CopyTo(other);
    auto* copy = dynamic_cast<CZuUITableView*>(other);
    if (!copy) return;
    // The rows are the source's, not the view's: the copy makes its own.
    for (uint32_t i = GetNumChildren(); i-- > 0;)
        if (items.Find(GetChild(i)) >= 0) delete copy->GetChild(i);
    delete copy->source;
    copy->source = source ? source->Clone() : nullptr;
    copy->sourceFromProperty = sourceFromProperty && copy->source;
    if (copy->source) copy->source->SetOwner(copy);
}

// --- focus

CZuUIElement* CZuUITableView::GetFocusTarget() {
    // The order of choice is the present focus inside the view, the selected row, the first row
    // that starts at or below the view's top and, failing those, the view itself.
    if (CZuUIElement* focused = ZuUIFocusInside(this)) {
        CZuUIElement* target = focused->GetFocusTarget();
        return target ? target : focused;
    }
    if (CZuUIElement* row = GetItem(selection))
        if (CZuUIElement* target = row->GetFocusTarget()) return target;
    for (CZuUIElement* row : items)
        if (row->GetPos().y >= scrollOffset.y)
            if (CZuUIElement* target = row->GetFocusTarget()) return target;
    return this;
}

bool CZuUITableView::MoveFocus(bool down) {
    CZuUIView* view = CZuUIView::Get();
    if (!view) return false;
    CZuUIElement* focused = view->GetFocus();
    int32_t n = int32_t(items.Size()), at = -1;
    // The focus may sit on a row or on something inside it; at stays -1 when it is elsewhere.
    for (int32_t i = 0; i < n && at < 0; ++i)
        if (items[uint32_t(i)] == focused || items[uint32_t(i)]->IsAncestorOf(focused)) at = i;
    auto focusOn = [view](CZuUIElement* row) {
        CZuUIElement* target = row->GetFocusTarget();
        view->SetFocus(target ? target : row);
        return true;
    };
    if (at >= 0)
        for (int32_t i = at + (down ? 1 : -1); i >= 0 && i < n; i += down ? 1 : -1)
            if (items[uint32_t(i)]->CanTakeFocus()) return focusOn(items[uint32_t(i)]);
    // Otherwise the row just past the visible ones in that direction.
    int32_t y = scrollOffset.y, h = GetSize().y;
    CZuUIElement* chosen = nullptr;
    if (down) {
        // Finds the last row that starts within the view and takes the one after it. Starting at n
        // - 2 keeps i + 1 inside the list.
        for (int32_t i = n - 2; i >= 0 && !chosen; --i)
            if (items[uint32_t(i)]->GetPos().y <= y + h) chosen = items[uint32_t(i + 1)];
    } else {
        for (int32_t i = 1; i < n && !chosen; ++i) {
            CZuUIElement* e = items[uint32_t(i)];
            if (e->GetPos().y + e->GetSize().y >= y) chosen = items[uint32_t(i - 1)];
        }
    }
    // Returning false lets HandleKey pass the key to the base.
    if (!chosen || chosen == focused) return false;
    if (chosen->CanTakeFocus()) return focusOn(chosen);
    int32_t top = chosen->GetPos().y, height = chosen->GetSize().y;
    // A row that cannot take the focus is scrolled into view instead. Going down, a row at 1000
    // that is 40 tall moves a view 200 tall to 840, just showing it whole; one taller than the
    // view is shown from its top.
    bool bottomFits = down && height <= h;
    ScrollTo({scrollOffset.x, bottomFits ? top + height - h : top});
    return true;
}

bool CZuUITableView::HandleKey(CZuUIEventKey* event) {
    // The focus moves when the key is released; a press goes to the base, as does a release that
    // found no row to move to.
    if (!event->pressed && (event->key == kZuUIKeyUp || event->key == kZuUIKeyDown) && MoveFocus(event->key == kZuUIKeyDown))
        return true;
    return CZuUIScrollableView::HandleKey(event);
}

}  // namespace zu
