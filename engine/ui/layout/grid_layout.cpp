/*
 * Keeps a table of column and row tracks and turns the wishes of the items in it into track
 * extents and item rectangles. Measure resets the tracks, lets Distribute raise their minNeeded
 * and preferred from the items, and has SolveTracks turn those into final; Arrange then reads the
 * finals as cell offsets and sizes. The finals are the state these steps share, and
 * cacheAvailable_ tells which size they were solved for. Limits, positions and spans live in
 * property sets as well as in fields: the setters write both, and Activate fills the fields from
 * the properties after a load.
 */
#include "engine/ui/layout/grid_layout.h"

#include "engine/core/serial/serialise.h"
#include "engine/ui/focus/decomposition_writer.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/ui_objects.h"

namespace zu {

namespace {

using File = CZuUILayoutGrid::File;

constexpr int64_t kUnboundedExtent = kZuUIUnbounded;

// Sums of extents stay at the unbounded value rather than wrap.
int64_t AddExtent(int64_t sum, int64_t v) { return sum + v >= kUnboundedExtent ? kUnboundedExtent : sum + v; }

// The unchecked cast relies on the track lists holding File objects: AddTrack creates them and
// Serialise filters what it reads. The caller keeps i in range.
File* Track(const CZuManagedList& list, int32_t i) { return static_cast<File*>(list[uint32_t(i)]); }

// Shares need over count tracks from first, whose current value is cur: unbounded tracks by
// their cur, bounded ones by their room above cur; when the rooms and weights cannot hold
// it, every bounded track takes its whole room and the rest goes over the unbounded tracks.
// Products are taken in 64 bits: extents near the unbounded value would overflow int32.
template <typename Apply>
void ShareOut(const CZuManagedList& list, int32_t first, int32_t count, int64_t need, int32_t File::*cur,
              Apply apply) {
    // With need 90, a bounded track with room 30 and an unbounded one with cur 60, the sum is
    // exactly 90, so the need fits and the shares are 30 and 60.
    int64_t unboundedSum = 0, roomSum = 0;
    int32_t unboundedLeft = 0;
    for (int32_t i = first; i < first + count; ++i) {
        File* t = Track(list, i);
        if (t->IsUnbounded()) {
            unboundedSum += t->*cur;
            ++unboundedLeft;
        } else {
            roomSum += int64_t(t->max) - t->*cur;
        }
    }
    bool fits = unboundedSum + roomSum >= need;
    // When the need does not fit, the bounded rooms come off first, so amount is what the
    // unbounded tracks divide among themselves by their cur.
    int64_t amount = fits ? need : need - roomSum;
    int64_t denominator = fits ? unboundedSum + roomSum : unboundedSum;
    for (int32_t i = first; i < first + count; ++i) {
        if (amount <= 0) break;
        File* t = Track(list, i);
        bool unbounded = t->IsUnbounded();
        int64_t room = unbounded ? kUnboundedExtent : int64_t(t->max) - t->*cur;
        int64_t share;
        if (!fits && !unbounded) {
            share = room;
        } else {
            // The weight is read before apply runs, since the callback may write the very field it
            // comes from.
            int64_t weight = unbounded ? int64_t(t->*cur) : room;
            // Dividing what is left by the weight that is left loses nothing to rounding. Need 10
            // over three unbounded tracks of cur 1 gives 10*1/3 = 3, then 7*1/2 = 3, then 4*1/1 =
            // 4. With all weights zero the unbounded tracks split the amount evenly in the same
            // running way.
            if (denominator > 0)
                share = amount * weight / denominator;
            else
                share = unbounded && unboundedLeft > 0 ? amount / unboundedLeft : 0;
            amount -= share;
            denominator -= weight;
        }
        // Lowered after the share is taken, because the even split must count the current track
        // too.
        if (unbounded) --unboundedLeft;
        apply(t, share);
    }
}

}  // namespace

// --- tracks

int32_t File::Raise(int32_t cur, int64_t v) const {
    int64_t r = v > cur ? v : cur;
    return r > max ? max : ZuUIClamp32(r);
}

void File::SetFinal(int64_t v) {
    if (v < min) v = min;
    // Tested after the minimum, so with min 80 and max 50 a v of 60 first goes to 80 and ends at
    // 50.
    if (v > max) v = max;
    final = ZuUIClamp32(v);
}

void File::Reset() {
    final = -1;
    empty = true;
    // Starting from min makes a track without items still count with its minimum in the sums of
    // SolveTracks.
    minNeeded = preferred = min;
}

// The property name depends on isColumn, which must therefore be set before this is called;
// AddTrack does so.
void File::SetMin(int32_t v) {
    min = v;
    properties_.SetPropertyInt32(isColumn ? "widthMin" : "heightMin", v);
}

void File::SetMax(int32_t v) {
    max = v;
    properties_.SetPropertyInt32(isColumn ? "widthMax" : "heightMax", v);
}

// The limits are not written as fields here: they travel in the property set, and Activate reads
// them back. It needs isColumn to pick the names, hence the extra value in the stream.
void File::Serialise() {
    CZuUILayoutItem::Serialise();
    ZuSerialiseBool(&isColumn);
}

// The target must be a File. The results of a solve stay behind, since Measure resets them before
// it solves.
void File::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItem::CopyTo(dst);
    auto* d = static_cast<File*>(dst);
    d->isColumn = isColumn;
    d->min = min;
    d->max = max;
}

void File::Activate() {
    CZuUILayoutItem::Activate();
    properties_.GetProperty(isColumn ? "widthMin" : "heightMin", &min, true, true);
    properties_.GetProperty(isColumn ? "widthMax" : "heightMax", &max, true, true);
    // Comes last because it copies the min just read into minNeeded and preferred.
    Reset();
}

// --- items

void CZuUILayoutGrid::Item::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItemContainer::CopyTo(dst);
    auto* d = static_cast<Item*>(dst);
    d->column_ = column_;
    d->row_ = row_;
    d->columnSpan_ = columnSpan_;
    d->rowSpan_ = rowSpan_;
}

void CZuUILayoutGrid::Item::Activate() {
    CZuUILayoutItemContainer::Activate();
    // The first cell and a span of one are put in place before the reads, so that no position from
    // an earlier use stays in a field. SetCell relies on the same defaults.
    row_ = column_ = 0;
    rowSpan_ = columnSpan_ = 1;
    properties_.GetPropertyInt16("row", &row_, true, true);
    properties_.GetPropertyInt16("column", &column_, true, true);
    properties_.GetPropertyInt16("rowSpan", &rowSpan_, true, true);
    properties_.GetPropertyInt16("columnSpan", &columnSpan_, true, true);
}

// The four setters store the raw value without a range check or an invalidation. EffectiveCell
// clamps it at each use, so an item keeps its wish when tracks are added later, and AddElement and
// AddLayoutItem invalidate afterwards.
void CZuUILayoutGrid::Item::SetColumn(int16_t v) {
    column_ = v;
    properties_.SetPropertyInt16("column", v);
}

void CZuUILayoutGrid::Item::SetRow(int16_t v) {
    row_ = v;
    properties_.SetPropertyInt16("row", v);
}

void CZuUILayoutGrid::Item::SetColumnSpan(int16_t v) {
    columnSpan_ = v;
    properties_.SetPropertyInt16("columnSpan", v);
}

void CZuUILayoutGrid::Item::SetRowSpan(int16_t v) {
    rowSpan_ = v;
    properties_.SetPropertyInt16("rowSpan", v);
}

// Among 4 tracks, value 3 with span 3 gives track 3 and span 1, and value -2 with span 3 gives
// track 0 and span 3.
CZuUILayoutGrid::Cell CZuUILayoutGrid::EffectiveCell(int32_t value, int32_t span, int32_t n) {
    int32_t index = n <= 0 ? 0 : value < 0 ? 0 : value > n - 1 ? n - 1 : value;
    // Counted from the clamped index: a negative index must not let the span run past the end.
    int32_t s = span < n - index ? span : n - index;
    // A zero or negative span counts as one. With n at 0 the result is still track 0 with span 1,
    // which does not exist, so callers rule out empty track lists first.
    return {index, s > 0 ? s : 1};
}

// A container that is not an Item has no position of its own and falls into the first cell.
CZuUILayoutGrid::Cell CZuUILayoutGrid::CellOf(CZuUILayoutItemContainer* c, bool columns) const {
    auto* item = dynamic_cast<Item*>(c);
    int32_t value = item ? (columns ? item->GetColumn() : item->GetRow()) : 0;
    int32_t span = item ? (columns ? item->GetColumnSpan() : item->GetRowSpan()) : 1;
    int16_t n = int16_t(columns ? columns_.Size() : rows_.Size());
    return EffectiveCell(value, span, n);
}

// Serves for offsets and for sizes: with finals 100, 50 and 80, cell {0, 2} gives 150, where the
// third track starts, and {1, 2} gives 130, the extent of the last two. A span of 0 gives 0.
int64_t CZuUILayoutGrid::SumFinals(const CZuManagedList& tracks, Cell cell) const {
    int64_t sum = 0;
    for (int32_t i = cell.index; i < cell.index + cell.span; ++i) sum = AddExtent(sum, Track(tracks, i)->final);
    return sum;
}

// --- the grid

CZuUILayoutGrid::~CZuUILayoutGrid() {
    // AddTrack gives tracks no owner, so deleting one does not call back into the list being
    // walked.
    for (CZuManaged* m : columns_) delete m;
    for (CZuManaged* m : rows_) delete m;
    columns_.Clear();
    rows_.Clear();
}

void CZuUILayoutGrid::Serialise() {
    CZuUIElementBucketScope scope;
    CZuUILayout::Serialise();
    // Columns come before rows in the stream, for writing and reading alike.
    for (CZuManagedList* list : {&columns_, &rows_}) {
        if (!ZuSerialiseIsReading()) {
            list->Serialise();
            continue;
        }
        for (CZuManaged* m : *list) delete m;
        list->Clear();
        CZuManagedList read;
        bool ok = read.Serialise();
        for (CZuManaged* m : read) {
            // An object of another class is deleted and fails the load, while the tracks around it
            // are still taken over so that none is lost.
            if (dynamic_cast<File*>(m))
                list->Add(m);
            else {
                delete m;
                ok = false;
            }
        }
        // The objects now belong to the track list or are gone, so the temporary list just drops
        // its pointers.
        read.SetSize(0);
        if (!ok) ZuSerialiseSetFailed();
    }
}

void CZuUILayoutGrid::Resolve() {
    CZuUILayout::Resolve();
    columns_.Resolve();
    rows_.Resolve();
}

void CZuUILayoutGrid::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayout::CopyTo(dst);
    auto* d = dynamic_cast<CZuUILayoutGrid*>(dst);
    if (!d) return;
    CZuUIElementBucketScope scope;
    // The clones are appended, so the target is expected to have no tracks yet.
    for (CZuManaged* m : rows_)
        if (CZuUILayoutItem* c = static_cast<File*>(m)->Clone()) d->rows_.Add(c);
    for (CZuManaged* m : columns_)
        if (CZuUILayoutItem* c = static_cast<File*>(m)->Clone()) d->columns_.Add(c);
    d->InvalidateLayout();
}

void CZuUILayoutGrid::Activate() {
    // The base ends by invalidating the layout, which clears the cache through the override below;
    // the next Measure therefore solves again with the limits the tracks read here.
    CZuUILayout::Activate();
    for (CZuManaged* m : columns_) static_cast<File*>(m)->Activate();
    for (CZuManaged* m : rows_) static_cast<File*>(m)->Activate();
}

void CZuUILayoutGrid::InvalidateLayout() {
    CZuUILayout::InvalidateLayout();
    // The value -1 on both axes stands for no solve. Without this, Measure would return a result
    // that ignores changed items or tracks.
    cacheAvailable_ = cacheResult_ = {-1, -1};
}

void CZuUILayoutGrid::AddTrack(CZuManagedList* list, bool isColumn, int32_t min, int32_t max) {
    {
        CZuUIElementBucketScope scope;
        auto* t = new File();
        t->isColumn = isColumn;
        t->SetMin(min);
        t->SetMax(max);
        t->Reset();
        list->Add(t);
    }
    InvalidateLayout();
}

void CZuUILayoutGrid::AddColumn(int32_t min, int32_t max) { AddTrack(&columns_, true, min, max); }
void CZuUILayoutGrid::AddRow(int32_t min, int32_t max) { AddTrack(&rows_, false, min, max); }

namespace {
void SetCell(CZuUILayoutItemContainer* c, int16_t column, int16_t row, int16_t columnSpan, int16_t rowSpan) {
    auto* item = dynamic_cast<CZuUILayoutGrid::Item*>(c);
    if (!item) return;
    // Values equal to the defaults of a new Item are not stored; its Activate starts from the same
    // ones.
    if (row != 0) item->SetRow(row);
    if (column != 0) item->SetColumn(column);
    if (rowSpan != 1) item->SetRowSpan(rowSpan);
    if (columnSpan != 1) item->SetColumnSpan(columnSpan);
}
}  // namespace

void CZuUILayoutGrid::AddElement(CZuUIElement* element, int16_t column, int16_t row, int16_t columnSpan,
                                 int16_t rowSpan, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUILayout::AddElement(element, alignH, alignV, border);
    SetCell(FindItemForElement(element), column, row, columnSpan, rowSpan);
    InvalidateLayout();
}

void CZuUILayoutGrid::AddLayoutItem(CZuUILayoutItem* item, int16_t column, int16_t row, int16_t columnSpan,
                                    int16_t rowSpan, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUILayout::AddLayoutItem(item, alignH, alignV, border);
    SetCell(FindItem(item), column, row, columnSpan, rowSpan);
    InvalidateLayout();
}

// Measures each item twice, with the sums of its tracks' minima and maxima, and raises minNeeded
// from the first result and preferred from the second. Single-track items must go first, as a
// spanning item adds only what its tracks still lack.
void CZuUILayoutGrid::Distribute(bool columns, bool spanning) {
    const CZuManagedList& tracks = columns ? columns_ : rows_;
    for (uint32_t i = 0; i < GetNumItems(); ++i) {
        CZuUILayoutItemContainer* c = GetItem(i);
        Cell cell = CellOf(c, columns);
        // The clamped span decides: an item with span 3 in the last column belongs to the
        // single-track pass.
        if ((cell.span > 1) != spanning) continue;
        int64_t sumMin = 0, sumMax = 0;
        for (int32_t k = cell.index; k < cell.index + cell.span; ++k) {
            File* t = Track(tracks, k);
            sumMin = AddExtent(sumMin, t->min);
            // Once one track is unbounded the sum stays unbounded, since AddExtent does not go
            // past that value.
            sumMax = t->IsUnbounded() ? kUnboundedExtent : AddExtent(sumMax, t->max);
            t->empty = false;
        }
        CZuVec2 a, b;
        if (columns) {
            a = {ZuUIClamp32(sumMin), kZuUIUnbounded};
            b = {ZuUIClamp32(sumMax), kZuUIUnbounded};
        } else {
            // The height may depend on the width, as with wrapped text, so rows are measured at
            // the item's solved width. The column finals must be in place by now.
            int32_t w = ZuUIClamp32(SumFinals(columns_, CellOf(c, true)));
            a = {w, ZuUIClamp32(sumMin)};
            b = {w, ZuUIClamp32(sumMax)};
        }
        CZuVec2 ma, mb;
        c->MeasureWithBorder(&ma, a);
        c->MeasureWithBorder(&mb, b);
        int32_t va = columns ? ma.x : ma.y, vb = columns ? mb.x : mb.y;
        if (!spanning) {
            Track(tracks, cell.index)->RaiseMinNeeded(va);
            Track(tracks, cell.index)->RaisePreferred(vb);
            continue;
        }
        for (auto [value, field] : {std::pair{va, &File::minNeeded}, std::pair{vb, &File::preferred}}) {
            // A structured binding cannot be captured by every compiler we build with.
            auto cur = field;
            int64_t sum = 0;
            for (int32_t k = cell.index; k < cell.index + cell.span; ++k) sum += Track(tracks, k)->*cur;
            if (sum >= value) continue;
            // For a value of 120 over two unbounded tracks at 60 and 30, the missing 30 is shared
            // as 20 and 10, giving 80 and 40.
            ShareOut(tracks, cell.index, cell.span, value - sum, cur, [cur](File* t, int64_t share) {
                int64_t v = int64_t(t->*cur) + share;
                t->*cur = v > t->max ? t->max : ZuUIClamp32(v);
            });
        }
    }
}

void CZuUILayoutGrid::SolveTracks(bool columns, int32_t space) {
    const CZuManagedList& tracks = columns ? columns_ : rows_;
    int32_t n = int32_t(tracks.Size());
    int64_t sumMin = 0, sumPref = 0;
    int32_t nEmpty = 0;
    for (int32_t i = 0; i < n; ++i) {
        sumMin += Track(tracks, i)->minNeeded;
        sumPref += Track(tracks, i)->preferred;
        if (Track(tracks, i)->empty) ++nEmpty;
    }
    if (nEmpty > 0) {
        // Empty tracks aim for the average of the occupied ones: with preferred 100, 60 and an
        // empty track at 0 the share is 160 / 2 = 80. If no track is occupied, the space is split
        // evenly, which also avoids a division by zero.
        int64_t share = sumPref <= 0 || nEmpty == n ? space / nEmpty : sumPref / (n - nEmpty);
        for (int32_t i = 0; i < n; ++i) {
            File* t = Track(tracks, i);
            if (!t->empty) continue;
            int32_t before = t->preferred;
            t->RaisePreferred(share);
            // The maximum may cut the raise, so the sum grows by the real change and not by share.
            sumPref += int64_t(t->preferred) - before;
        }
    }
    if (space < sumMin) {
        // Too little space does not shrink tracks below what their items need; the grid then
        // exceeds the space.
        for (int32_t i = 0; i < n; ++i) Track(tracks, i)->SetFinal(Track(tracks, i)->minNeeded);
    } else if (sumPref >= space) {
        // Space between the two sums is divided by each track's distance from minNeeded to
        // preferred. For space 200, needs 50 and 50 and preferred 150 and 100, the first gets 50 +
        // 100*100/150 = 116, the second 50 + 34 = 84, together exactly 200.
        int64_t left = space - sumMin, rangeLeft = sumPref - sumMin;
        for (int32_t i = 0; i < n; ++i) {
            File* t = Track(tracks, i);
            int64_t range = int64_t(t->preferred) - t->minNeeded;
            int64_t e = rangeLeft <= 0 ? 0 : range * left / rangeLeft;
            t->SetFinal(t->minNeeded + e);
            left -= e;
            rangeLeft -= range;
        }
    } else if (sizeToSpace_ && space != kZuUIUnbounded) {
        // Finals are set beforehand because ShareOut stops once the need is used up and calls back
        // just the tracks it reached.
        for (int32_t i = 0; i < n; ++i) Track(tracks, i)->SetFinal(Track(tracks, i)->preferred);
        ShareOut(tracks, 0, n, space - sumPref, &File::preferred,
                 [](File* t, int64_t share) { t->SetFinal(int64_t(t->preferred) + share); });
    } else {
        for (int32_t i = 0; i < n; ++i) Track(tracks, i)->SetFinal(Track(tracks, i)->preferred);
    }
}

void CZuUILayoutGrid::Measure(CZuVec2* out, CZuVec2 available) {
    if (columns_.Size() == 0 || rows_.Size() == 0) {
        *out = {0, 0};
        return;
    }
    // On a hit the finals on the tracks still belong to this size, since they are solved and
    // cached together.
    if (!(available == cacheAvailable_)) {
        for (CZuManaged* m : columns_) static_cast<File*>(m)->Reset();
        for (CZuManaged* m : rows_) static_cast<File*>(m)->Reset();
        Distribute(true, false);
        Distribute(true, true);
        SolveTracks(true, available.x);
        Distribute(false, false);
        Distribute(false, true);
        SolveTracks(false, available.y);
        int64_t w = 0, h = 0;
        for (CZuManaged* m : columns_) w = AddExtent(w, static_cast<File*>(m)->final);
        for (CZuManaged* m : rows_) h = AddExtent(h, static_cast<File*>(m)->final);
        cacheAvailable_ = available;
        cacheResult_ = {ZuUIClamp32(w), ZuUIClamp32(h)};
    }
    *out = cacheResult_;
}

void CZuUILayoutGrid::Arrange(CZuVec2 pos, CZuVec2 size) {
    dirty_ = false;
    if (columns_.Size() == 0 || rows_.Size() == 0) return;
    CZuVec2 measured;
    // The result is not used: the call makes sure the finals match size, as the last Measure may
    // have been for another one.
    Measure(&measured, size);
    for (uint32_t i = 0; i < GetNumItems(); ++i) {
        CZuUILayoutItemContainer* c = GetItem(i);
        Cell col = CellOf(c, true), row = CellOf(c, false);
        // A cell starts at pos plus the finals of the tracks before it.
        CZuVec2 cellPos{ZuUIClamp32(pos.x + SumFinals(columns_, {0, col.index})),
                        ZuUIClamp32(pos.y + SumFinals(rows_, {0, row.index}))};
        CZuVec2 cellSize{ZuUIClamp32(SumFinals(columns_, col)), ZuUIClamp32(SumFinals(rows_, row))};
        c->ArrangeInArea(cellPos, cellSize);
    }
}

void CZuUILayoutGrid::DebugRender(ZuUIDebugRect* renderer) {
    if (!renderer) return;
    // A layout set directly on an element draws from 0, 0, a nested one from the placement of its
    // container.
    CZuVec2 origin{0, 0}, size{0, 0};
    if (element_)
        size = element_->GetSize();
    else if (auto* owner = dynamic_cast<CZuUILayoutItemContainer*>(owner_))
        owner->GetPlacement(&origin, &size);
    int64_t y = origin.y;
    for (CZuManaged* r : rows_) {
        int32_t h = static_cast<File*>(r)->final;
        int64_t x = origin.x;
        for (CZuManaged* c : columns_) {
            int32_t w = static_cast<File*>(c)->final;
            CZuUIRect cell(ZuUIClamp32(x), ZuUIClamp32(y), w, h);
            if (cell.ContainsPoint(renderer->pointer)) {
                // The colour is changed on a copy, so the cells drawn after this one keep the
                // renderer's own.
                ZuUIDebugRect marked = *renderer;
                marked.colour = ZuColourTable[5];
                marked.Draw(cell, false, 0);
            } else {
                renderer->Draw(cell, false, 0);
            }
            x += w;
        }
        y += h;
    }
}

CZuUILayoutItemContainer* CZuUILayoutGrid::DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos,
                                                      CZuVec2 areaSize) {
    // Refused before the base adds anything, since there is no cell to put the item in.
    if (columns_.Size() == 0 || rows_.Size() == 0) return nullptr;
    CZuUILayoutItemContainer* made = CZuUILayout::DropInArea(item, point, areaPos, areaSize);
    auto* cell = dynamic_cast<Item*>(made);
    if (!cell) return made;
    // The first track whose far edge reaches the point, else the last with no extent.
    auto find = [](const CZuManagedList& tracks, int32_t start, int32_t at, int32_t* cellPos, int32_t* cellSize) {
        int64_t edge = start;
        for (uint32_t i = 0; i < tracks.Size(); ++i) {
            int32_t extent = Track(tracks, int32_t(i))->final;
            // With finals 100 and 50 from 0, a point at 120 gives track 1 at 100 with size 50; a
            // point at exactly 100 still belongs to track 0.
            if (edge + extent >= at) {
                *cellPos = ZuUIClamp32(edge);
                *cellSize = extent;
                return int16_t(i);
            }
            // The last extent is not added, so edge stays at the start of the last track. A point
            // past the grid then lies beyond a cell of size 0 and gets alignment 2.
            if (i + 1 < tracks.Size()) edge += extent;
        }
        *cellPos = ZuUIClamp32(edge);
        *cellSize = 0;
        return int16_t(tracks.Size() - 1);
    };
    CZuVec2 cellPos, cellSize;
    cell->SetColumn(find(columns_, areaPos.x, point.x, &cellPos.x, &cellSize.x));
    cell->SetRow(find(rows_, areaPos.y, point.y, &cellPos.y, &cellSize.y));
    // Replaces the alignment the base took from the whole area with one relative to the cell.
    cell->SetAlignmentFromPoint(point, cellPos, cellSize);
    return made;
}

void CZuUILayoutGrid::Decompose(CZuUIDecompositionWriter* writer) const {
    if (!writer) return;
    writer->NamedInt("numColumns", long(columns_.Size()));
    writer->NamedInt("numRows", long(rows_.Size()));
}

}  // namespace zu
