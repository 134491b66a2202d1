/*
 * Places items by edges attached to the form or to each other. Attachments name their targets by
 * hash, and ResolveTargets turns the hashes into pointers, which must be dropped when a target
 * goes. Measure follows the pointers in design units, while Arrange clears the old rectangles and
 * lets Place work out new ones, targets first. A drop runs the other way: it compares the dropped
 * box with the rectangles of the last arrangement and turns it into attachments.
 */
#include "engine/ui/layout/form_layout.h"

#include <initializer_list>

#include "engine/ui/ui_objects.h"

namespace zu {

namespace {

using Item = CZuUILayoutForm::Item;
using Dimension = CZuUILayoutForm::Dimension;

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// In the order of dims_ and targets_, which is the Edge value minus one.
const char* const kEdgeNames[4] = {"left", "top", "right", "bottom"};
constexpr int32_t kSnapDistance = 10;

// The default edge of a target for each of the item's edges is the same kind.
int32_t TargetEdgeKind(const Dimension& d, int32_t own) { return d.edge == 0 ? own : d.edge; }

int32_t RectEdge(const CZuUIRect& r, int32_t kind) {
    switch (kind) {
        case CZuUILayoutForm::kLeft: return r.x;
        case CZuUILayoutForm::kTop: return r.y;
        case CZuUILayoutForm::kRight: return ZuUIClamp32(int64_t(r.x) + r.w);
        case CZuUILayoutForm::kBottom: return ZuUIClamp32(int64_t(r.y) + r.h);
        default: return 0;
    }
}

// Each item of the form, through its base list (also while the form itself is going).
template <typename F>
void ForEachItem(const CZuUILayout* form, F f) {
    // Callers cast owner_ to a layout, which gives null for an item that is not in one.
    if (!form) return;
    for (uint32_t i = 0; i < form->GetNumItems(); ++i)
        if (auto* item = dynamic_cast<Item*>(form->GetItem(i))) f(item);
}

}  // namespace

// Products in 64 bits: a wide layout times a large design offset can pass int32.
int32_t ZuUIFormScale(int32_t a, int32_t b, int32_t c) {
    // Below 16 the shifted divisor would be 0, or negative for a negative c. Otherwise, for a form
    // 400 wide laid out at 800, an offset of 100 design pixels gives 800 * 25600 / 102400 = 200.
    if (c < 16) return 0;
    return ZuUIClamp32(int64_t(a) * (b >> 4) / (c >> 4));
}

int32_t ZuUIFormCeilScale(int32_t a, int32_t b, int32_t c) {
    if (c < 16) return 0;
    // Adding the divisor less one rounds up, so the result is large enough to scale back. An item
    // of 10 designed as 300 of 400 needs 14: 14 scales back to 10, but 13 only to 9.
    return ZuUIClamp32((int64_t(a) * (b >> 4) + (c >> 4) - 1) / (c >> 4));
}

// --- items

Item::~Item() {
    const CZuUILayout* form = dynamic_cast<const CZuUILayout*>(owner_);
    // Other items hold plain pointers to this one, which would dangle after it is destroyed.
    ForEachItem(form, [this](Item* other) { other->ForgetTarget(this); });
}

void Item::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItemContainer::CopyTo(dst);
    // The cast is unchecked, so dst must be a form item. Targets are not copied, as they point
    // into the source's form; activation finds them again from the hashes.
    auto* d = static_cast<Item*>(dst);
    for (int i = 0; i < 4; ++i) d->dims_[i] = dims_[i];
}

void Item::Activate() {
    CZuUILayoutItemContainer::Activate();
    for (int i = 0; i < 4; ++i) properties_.GetProperty(kEdgeNames[i], &dims_[i], true, true);
    // Must follow the reads above, as the lookup uses the hashes in dims_.
    ResolveTargets(dynamic_cast<const CZuUILayout*>(owner_));
    ClearPlaced();
}

void Item::RemoveItem(CZuUILayoutItem* item) {
    // Runs before the base class call, while GetChild still returns the item. The hashes in dims_
    // stay, so a later ResolveTargets can attach the others again.
    if (item && item == GetChild()) ForEachItem(dynamic_cast<const CZuUILayout*>(owner_), [this](Item* other) {
            if (other != this) other->ForgetTarget(this);
        });
    CZuUILayoutItemContainer::RemoveItem(item);
}

void Item::ResolveTargets(const CZuUILayout* form) {
    for (int i = 0; i < 4; ++i) {
        targets_[i] = nullptr;
        if (dims_[i].target == 0) continue;
        ForEachItem(form, [&](Item* other) {
            // The first item with the hash wins if several share it. With no match the target
            // stays null, and the edge is measured from the form's origin.
            if (!targets_[i] && other->NameHash() == dims_[i].target) targets_[i] = other;
        });
    }
}

void Item::ForgetTarget(const Item* item) {
    for (Item*& t : targets_)
        if (t == item) t = nullptr;
}

bool Item::IsAttachedTo(const Item* item) const {
    // Compares hashes, not pointers, so an attachment that has not been resolved counts too. A
    // null item stands for the form, whose hash is 0.
    uint32_t hash = item ? item->NameHash() : 0;
    for (const Dimension& d : dims_)
        if (d.target == hash) return true;
    return false;
}

void Item::SetAttachments(const Dimension& left, const Dimension& top, const Dimension& right, const Dimension& bottom,
                          const CZuUILayout* form) {
    const Dimension* in[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) {
        dims_[i] = *in[i];
        properties_.SetProperty(kEdgeNames[i], dims_[i]);
    }
    // All the items look up their targets again, not just this one, so an attachment that had
    // found no match can find one now.
    ForEachItem(form, [form](Item* other) { other->ResolveTargets(form); });
    InvalidateLayout();
}

int64_t Item::TargetDesignEdge(int32_t edge) const {
    const Item* t = targets_[Index(edge)];
    return t ? t->DesignEdge(TargetEdgeKind(dims_[Index(edge)], edge)) : 0;
}

int32_t Item::DesignEdge(int32_t kind) const {
    if (kind < kLeft || kind > kBottom) return kZuUIUnbounded;
    // A target met again on the way adds nothing.
    if (busy_) return 0;
    // The flag belongs to the item, not to one edge, so meeting the item again through another
    // edge also ends the recursion. For example, an edge 5 units past a target edge at 110 comes
    // to 115, in 1/4096 units.
    busy_ = true;
    int64_t v = int64_t(dims_[Index(kind)].offset) + TargetDesignEdge(kind);
    busy_ = false;
    return ZuUIClamp32(v);
}

CZuVec2 Item::DesignSize() const {
    // On a cycle the edges would depend on where the walk started, so the size is taken as empty.
    if (IsOnCycle()) return {0, 0};
    return {ZuUIClamp32(int64_t(DesignEdge(kRight)) - DesignEdge(kLeft)),
            ZuUIClamp32(int64_t(DesignEdge(kBottom)) - DesignEdge(kTop))};
}

bool Item::IsOnCycle() const {
    // A walk over the targets with a stack of its own: forms are small, but chains may be long.
    CZuArray<const Item*> seen, todo;
    for (const Item* t : targets_)
        if (t) todo.PushBack(t);
    while (todo.Size() > 0) {
        const Item* at = todo[todo.Size() - 1];
        todo.SetSize(todo.Size() - 1);
        if (at == this) return true;
        bool known = false;
        // Without the list of visited items, a walk that enters a cycle not containing this item
        // would never end.
        for (const Item* s : seen) known = known || s == at;
        if (known) continue;
        seen.PushBack(at);
        for (const Item* t : at->targets_)
            if (t) todo.PushBack(t);
    }
    return false;
}

// An unbounded x is what IsPlaced reads as not placed.
void Item::ClearPlaced() { placed_ = {kZuUIUnbounded, kZuUIUnbounded, kZuUIUnbounded, kZuUIUnbounded}; }

int32_t Item::PlacedTargetEdge(int32_t edge, CZuVec2 pos, CZuVec2 size, CZuVec2 scale) {
    Item* t = targets_[Index(edge)];
    if (!t) return 0;
    if (!t->IsPlaced()) {
        // A target still being placed lies on a cycle through this item.
        if (t->busy_) return 0;
        // Places the target on demand, so the order of items in the form does not matter. Its
        // rectangle is relative to pos, and so is the edge returned.
        t->Place(pos, size, scale);
    }
    return RectEdge(t->placed_, TargetEdgeKind(dims_[Index(edge)], edge));
}

CZuUIRect Item::Place(CZuVec2 pos, CZuVec2 size, CZuVec2 scale) {
    if (IsPlaced()) return placed_;
    if (busy_ || IsOnCycle()) {
        ArrangeInArea(pos, {0, 0});
        // Zeros count as placed, so the item is not tried again in this pass, and items attached
        // to it see its edges at 0.
        placed_ = {0, 0, 0, 0};
        return placed_;
    }
    busy_ = true;
    const Dimension &l = dims_[0], &t = dims_[1], &r = dims_[2], &b = dims_[3];
    int64_t x0 = int64_t(ZuUIFormScale(size.x, l.offset, scale.x)) + PlacedTargetEdge(kLeft, pos, size, scale);
    int64_t y0 = int64_t(ZuUIFormScale(size.y, t.offset, scale.y)) + PlacedTargetEdge(kTop, pos, size, scale);
    // Both edges on one target: the far edge keeps the design distance from the near one.
    int64_t x1 = targets_[2] == targets_[0]
                     ? x0 + ZuUIFormScale(size.x, ZuUIClamp32(int64_t(r.offset) - l.offset), scale.x)
                     : int64_t(ZuUIFormScale(size.x, r.offset, scale.x)) + PlacedTargetEdge(kRight, pos, size, scale);
    // Two null targets are equal as well, so an item attached only to the form comes this way.
    // Scaling the difference once keeps the extent independent of position: at 3/2 scale a box of
    // 1 unit always gets 1, whereas edges 1 and 2 rounded separately would give 3 - 1 = 2.
    int64_t y1 = targets_[3] == targets_[1]
                     ? y0 + ZuUIFormScale(size.y, ZuUIClamp32(int64_t(b.offset) - t.offset), scale.y)
                     : int64_t(ZuUIFormScale(size.y, b.offset, scale.y)) + PlacedTargetEdge(kBottom, pos, size, scale);
    // Edges that cross or meet give an empty box, not a negative one.
    CZuVec2 box{x1 > x0 ? ZuUIClamp32(x1 - x0) : 0, y1 > y0 ? ZuUIClamp32(y1 - y0) : 0};
    CZuVec2 m;
    MeasureWithBorder(&m, box);
    // The item may outgrow its box, but not the whole form.
    if (m.x > size.x) m.x = size.x;
    if (m.y > size.y) m.y = size.y;
    CZuVec2 offset{ZuUIGetAlignOffset(GetAlignH(), box.x, 0, m.x), ZuUIGetAlignOffset(GetAlignV(), box.y, 0, m.y)};
    int32_t px = ZuUIClamp32(x0 + offset.x), py = ZuUIClamp32(y0 + offset.y);
    ArrangeInArea({ZuUIClamp32(int64_t(pos.x) + px), ZuUIClamp32(int64_t(pos.y) + py)}, m);
    // Keeps the aligned, measured rectangle and not the box, so attached items follow where this
    // one really lies. It is relative to pos, unlike the position passed to ArrangeInArea.
    placed_ = {px, py, m.x, m.y};
    busy_ = false;
    return placed_;
}

// --- the form

void CZuUILayoutForm::SetFormSize(CZuVec2 size) {
    formSize_ = size;
    properties_.SetPropertyVec2("formSize", size);
    InvalidateLayout();
}

void CZuUILayoutForm::Measure(CZuVec2* out, CZuVec2 available) {
    // An unbounded or negative extent cannot be filled, so the minimum on that axis starts at 0.
    auto axis = [](int32_t v) { return v < 0 || v == kZuUIUnbounded ? 0 : v; };
    CZuVec2 m = sizeToSpace_ ? CZuVec2{axis(available.x), axis(available.y)} : CZuVec2{0, 0};
    CZuVec2 scale = Scale();
    for (uint32_t i = 0; i < GetNumItems(); ++i) {
        Item* item = GetFormItem(i);
        if (!item) continue;
        CZuVec2 design = item->DesignSize();
        CZuVec2 box{available.x == kZuUIUnbounded ? kZuUIUnbounded : ZuUIFormScale(available.x, design.x, scale.x),
                    available.y == kZuUIUnbounded ? kZuUIUnbounded : ZuUIFormScale(available.y, design.y, scale.y)};
        CZuVec2 s;
        item->MeasureWithBorder(&s, box);
        // The form size at which the item would get what it measured.
        CZuVec2 needed{ZuUIFormCeilScale(s.x, scale.x, design.x), ZuUIFormCeilScale(s.y, scale.y, design.y)};
        if (needed.x > m.x) m.x = needed.x;
        if (needed.y > m.y) m.y = needed.y;
    }
    *out = m;
}

void CZuUILayoutForm::Arrange(CZuVec2 pos, CZuVec2 size) {
    dirty_ = false;
    // All the rectangles are cleared before any item is placed: Place can reach items later in the
    // list, and a rectangle from the last pass would be taken as current.
    for (uint32_t i = 0; i < GetNumItems(); ++i)
        if (Item* item = GetFormItem(i)) item->ClearPlaced();
    CZuVec2 scale = Scale();
    for (uint32_t i = 0; i < GetNumItems(); ++i)
        if (Item* item = GetFormItem(i)) item->Place(pos, size, scale);
}

void CZuUILayoutForm::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayout::CopyTo(dst);
    if (auto* d = dynamic_cast<CZuUILayoutForm*>(dst)) d->formSize_ = formSize_;
}

void CZuUILayoutForm::Activate() {
    CZuUILayout::Activate();
    properties_.GetPropertyVec2("formSize", &formSize_, true, true);
}

bool CZuUILayoutForm::DropIntoItem(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance,
                                   CZuUILayoutItemContainer* container) {
    // An item dropped on the container that already holds it is turned down before the base class
    // sees it.
    if (container->GetChild() == item) return false;
    return CZuUILayout::DropIntoItem(item, point, tolerance, container);
}

CZuUILayoutItemContainer* CZuUILayoutForm::DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos,
                                                      CZuVec2 areaSize) {
    CZuUILayoutItemContainer* made = CZuUILayout::DropInArea(item, point, areaPos, areaSize);
    auto* formItem = dynamic_cast<Item*>(made);
    if (!formItem) return made;
    CZuVec2 box = sizeToSpace_ ? areaSize : CZuVec2{kZuUIUnbounded, kZuUIUnbounded};
    CZuVec2 s;
    made->MeasureWithBorder(&s, box);
    // A negative area limit also gives 0, so the extents used for the attachments are never
    // negative.
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? (hi < 0 ? 0 : hi) : v; };
    s = {clamp(s.x, areaSize.x), clamp(s.y, areaSize.y)};
    SetAttachmentsFromDrop(formItem, point, s, areaPos, areaSize);
    return made;
}

void CZuUILayoutForm::SetAttachmentsFromDrop(Item* item, CZuVec2 point, CZuVec2 s, CZuVec2 areaPos, CZuVec2 areaSize) {
    // Design units (1/4096) of a position in the area.
    auto design = [this, areaSize](int64_t v, bool vertical) {
        int64_t area = vertical ? areaSize.y : areaSize.x;
        int64_t form = vertical ? formSize_.y : formSize_.x;
        if (area <= 0) return 0;
        // The inverse of ZuUIFormScale: 200 in an area of 800 on a form of 400 gives 200 * 400 *
        // 4096 / 800 = 409600, which is 100 design units. When 4096 divides the area, it is taken
        // out of the divisor and the product stays smaller.
        if (area % 4096 == 0) return ZuUIClamp32(v * form / (area / 4096));
        return ZuUIClamp32(v * form * 4096 / area);
    };
    // One axis: the near and the far edge, each snapped to the closest edge of another item.
    struct Axis {
        Dimension near{}, far{};
        int32_t align = 1;
        bool snapped = false;
    };
    auto snapAxis = [&](bool vertical, int64_t at, int32_t extent) {
        Axis a;
        int64_t best = kZuUIUnbounded;
        int32_t nearKind = vertical ? kTop : kLeft, farKind = vertical ? kBottom : kRight;
        for (uint32_t i = 0; i < GetNumItems(); ++i) {
            Item* p = GetFormItem(i);
            // An item already attached to the dropped one is passed over, since snapping to it
            // would close a circle. One that has not been placed has no rectangle to compare.
            if (!p || p == item || p->IsAttachedTo(item) || !p->IsPlaced()) continue;
            const CZuUIRect& r = p->GetPlaced();
            int64_t start = vertical ? r.y : r.x, end = start + (vertical ? r.h : r.w);
            for (bool farEdge : {false, true}) {
                int64_t edge = at + (farEdge ? extent : 0);
                for (bool toEnd : {false, true}) {
                    int64_t d = Abs(edge - (toEnd ? end : start));
                    // A distance of exactly 10 still snaps, and on a tie the match found first
                    // stays.
                    if (d > kSnapDistance || d >= best) continue;
                    best = d;
                    int64_t position = toEnd ? end : start;
                    Dimension snap{0, p->NameHash(), toEnd ? farKind : nearKind};
                    // The free edge is set from the snapped position, so the extent is kept. A box
                    // of 50 dropped at 103 beside an edge at 100 snaps its near edge there, and
                    // its far edge is held at 150 from the form's origin.
                    Dimension other{design(farEdge ? position - extent : position + extent, vertical), 0, 0};
                    a.near = farEdge ? other : snap;
                    a.far = farEdge ? snap : other;
                    a.align = farEdge ? 2 : 0;
                    a.snapped = true;
                    break;
                }
            }
        }
        if (!a.snapped) {
            a.near = {design(at, vertical), 0, 0};
            a.far = {design(at + extent, vertical), 0, 0};
        }
        return a;
    };
    // Made relative to the area, to match the rectangles from Place. The axes snap separately, so
    // they may attach to different items.
    Axis h = snapAxis(false, int64_t(point.x) - areaPos.x, s.x);
    Axis v = snapAxis(true, int64_t(point.y) - areaPos.y, s.y);
    item->SetAttachments(h.near, v.near, h.far, v.far, this);
    item->SetAlignment(h.align, v.align);
}

}  // namespace zu
