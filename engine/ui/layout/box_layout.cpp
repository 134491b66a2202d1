/*
 * Measures and places items in a row along one axis, reached through Main and Cross so that one
 * body serves both directions. Measure adds up natural extents and, when sizing to space, measures
 * again with proportional shares; Arrange repeats that choice for the size it is given and moves a
 * cursor from item to item. Orders and spacing live both in fields and in properties, and
 * activation reads them back before sorting the items.
 */
#include "engine/ui/layout/box_layout.h"

namespace zu {

void ZuUIBoxLayoutItem::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItemContainer::CopyTo(dst);
    if (auto* d = dynamic_cast<ZuUIBoxLayoutItem*>(dst)) d->order_ = order_;
}

void ZuUIBoxLayoutItem::Activate() {
    CZuUILayoutItemContainer::Activate();
    order_ = 0;
    properties_.GetPropertyInt16("order", &order_, false, true);
}

// The property is written as well as the field, because Activate resets the field and reads the
// property again.
void ZuUIBoxLayoutItem::SetOrder(int16_t order) {
    order_ = order;
    properties_.SetPropertyInt16("order", order);
}

CZuVec2 ZuUIBoxLayout::MeasureItemNatural(CZuUILayoutItemContainer* item, CZuVec2 available) const {
    // available is a copy, so lifting the main limit here does not reach the caller. The cross
    // limit still applies.
    Main(available) = kZuUIUnbounded;
    CZuVec2 out;
    item->MeasureWithBorder(&out, available);
    return out;
}

CZuVec2 ZuUIBoxLayout::MeasureNatural(CZuVec2 available, bool withSpacing) const {
    CZuVec2 total{0, 0};
    uint32_t n = GetNumItems();
    // Summed in 64 bits and capped at the end, so many large items cannot wrap to a negative
    // extent.
    int64_t main = 0;
    for (uint32_t i = 0; i < n; ++i) {
        CZuVec2 s = MeasureItemNatural(GetItem(i), available);
        if (Cross(s) > Cross(total)) Cross(total) = Cross(s);
        main += Main(s);
        if (withSpacing && i + 1 < n) main += spacing_;
    }
    Main(total) = main > INT32_MAX ? INT32_MAX : int32_t(main);
    return total;
}

// Both running totals shrink with each call, so items must be passed in list order. With naturals
// 100 and 300 and 200 to share, the first is offered 100 * 200 / 400 = 50. If it measures 80 all
// the same, 120 is left and the second is offered 300 * 120 / 300 = 120.
CZuVec2 ZuUIBoxLayout::MeasureItemShare(CZuUILayoutItemContainer* item, CZuVec2 natural, CZuVec2* remainingNatural,
                                        CZuVec2* remaining) const {
    // 64-bit product: a natural extent times the space left can pass int32.
    int32_t share = Main(*remainingNatural) > 0
                        ? int32_t(int64_t(Main(natural)) * Main(*remaining) / Main(*remainingNatural))
                        : 0;
    CZuVec2 offered = *remaining;
    Main(offered) = share;
    CZuVec2 measured;
    item->MeasureWithBorder(&measured, offered);
    Main(*remainingNatural) -= Main(natural);
    int32_t left = Main(*remaining) - Main(measured);
    // An item may measure more than its share; the rest are then offered 0, not a negative extent.
    Main(*remaining) = left > 0 ? left : 0;
    return measured;
}

void ZuUIBoxLayout::Measure(CZuVec2* out, CZuVec2 available) {
    *out = MeasureNatural(available, true);
    if (!sizeToSpace_ || Main(available) == kZuUIUnbounded || Main(available) >= Main(*out)) return;
    uint32_t n = GetNumItems();
    int16_t totalSpacing = int16_t(int32_t(n > 0 ? n - 1 : 0) * spacing_);
    CZuVec2 remaining = available;
    // Spacing does not shrink, so it comes off both the natural total and the space before
    // sharing. From here on out serves as the natural extent still to be shared, until the final
    // total replaces it.
    Main(*out) -= totalSpacing;
    Main(remaining) -= totalSpacing;
    CZuVec2 total{0, 0};
    for (uint32_t i = 0; i < n; ++i) {
        CZuUILayoutItemContainer* c = GetItem(i);
        CZuVec2 natural = MeasureItemNatural(c, available);
        CZuVec2 measured = MeasureItemShare(c, natural, out, &remaining);
        if (Cross(measured) > Cross(total)) Cross(total) = Cross(measured);
        Main(total) += Main(measured);
        if (i + 1 < n) Main(total) += spacing_;
    }
    // Items that refuse to shrink can add up to more than the space, but the layout does not
    // report more than it was offered.
    if (Main(total) > Main(available)) Main(total) = Main(available);
    *out = total;
}

void ZuUIBoxLayout::Arrange(CZuVec2 pos, CZuVec2 size) {
    dirty_ = false;
    // Unlike Measure, the test and the share-out leave the spacing out.
    CZuVec2 remainingNatural = MeasureNatural(size, false);
    bool shrink = sizeToSpace_ && Main(size) < Main(remainingNatural);
    CZuVec2 remaining = size;
    CZuVec2 cursor = pos;
    uint32_t n = GetNumItems();
    for (uint32_t i = 0; i < n; ++i) {
        CZuUILayoutItemContainer* c = GetItem(i);
        CZuVec2 natural = MeasureItemNatural(c, size);
        if (shrink) natural = MeasureItemShare(c, natural, &remainingNatural, &remaining);
        CZuVec2 area = size;
        Main(area) = Main(natural);
        c->ArrangeInArea(cursor, area);
        // The cursor moves by the extent the item measured, not by the share it was offered, so
        // the next item follows directly after the spacing.
        Main(cursor) += Main(natural);
        if (i + 1 < n) Main(cursor) += spacing_;
    }
}

void ZuUIBoxLayout::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayout::CopyTo(dst);
    if (auto* d = dynamic_cast<ZuUIBoxLayout*>(dst)) d->spacing_ = spacing_;
}

void ZuUIBoxLayout::Activate() {
    CZuUILayout::Activate();
    properties_.GetPropertyInt16("spacing", &spacing_, false, true);
    SortByOrder();
}

void ZuUIBoxLayout::SortByOrder() {
    // Stored layouts may hold plain containers: they sort as order 0.
    auto order = [this](uint32_t i) {
        auto* item = dynamic_cast<ZuUIBoxLayoutItem*>(GetItem(i));
        return item ? item->GetOrder() : int16_t(0);
    };
    for (bool swapped = true; swapped && items_.Size() >= 2;) {
        swapped = false;
        for (uint32_t i = 0; i + 1 < items_.Size(); ++i) {
            // Only a strictly smaller order swaps, so equal orders keep their list order: 2, 0, 0
            // becomes 0, 0, 2 with the two zeros in their old sequence.
            if (order(i + 1) >= order(i)) continue;
            CZuManaged* t = items_[i];
            items_[i] = items_[i + 1];
            items_[i + 1] = t;
            swapped = true;
        }
    }
}

CZuUILayoutItemContainer* ZuUIBoxLayout::DropOnItem(CZuUILayoutItem* item, CZuVec2 point,
                                                    CZuUILayoutItemContainer* target) {
    CZuUIElementBucketScope scope;
    CZuUILayoutItemContainer* result = CZuUILayout::DropOnItem(item, point, target);
    // Looked up after the base class has handled the drop, since that can change the list.
    int32_t index = IndexOf(target, false);
    CZuVec2 at = point, areaPos = target->GetAreaPos(), areaSize = target->GetAreaSize();
    // Past the middle of the target the item goes after it. With an area at 100 of extent 40, a
    // drop at 121 counts as after and one at 120 does not.
    if (int64_t(Main(at)) - Main(areaPos) > Main(areaSize) / 2) ++index;
    int32_t from = IndexOf(result, false);
    if (result && from >= 0 && index >= 0 && from != index) MoveItem(uint32_t(from), uint32_t(index));
    return result;
}

void ZuUIBoxLayout::SetSpacing(int16_t spacing) {
    spacing_ = spacing;
    properties_.SetPropertyInt16("spacing", spacing);
    InvalidateLayout();
}

void ZuUIBoxLayout::AddLayoutItem(CZuUILayoutItem* item, int16_t order, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUILayout::AddLayoutItem(item, alignH, alignV, border);
    // Only stores the order on the container that now holds the item; the list is not sorted again
    // here.
    SetItemOrder(FindItem(item), order);
}

void ZuUIBoxLayout::AddElement(CZuUIElement* element, int16_t order, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUILayout::AddElement(element, alignH, alignV, border);
    SetItemOrder(FindItemForElement(element), order);
}

}  // namespace zu

namespace zu {

void CZuUILayout::SetItemOrder(CZuUILayoutItemContainer* container, int16_t order) {
    // 0 is the order a new item starts with, so no property is written for it. A null or plain
    // container fails the cast below and is left alone.
    if (order == 0) return;
    if (auto* item = dynamic_cast<ZuUIBoxLayoutItem*>(container)) item->SetOrder(order);
}

}  // namespace zu
