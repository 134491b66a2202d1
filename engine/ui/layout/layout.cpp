/*
 * Builds the tree that layouts consist of and runs measuring, arranging, dropping and ownership
 * over it. A layout lists containers, and a container places one child, which may stand for an
 * element, be a spacer or be another layout. Sizes go down the tree through Measure and Arrange,
 * with borders taken off and results cached in the containers; InvalidateLayout goes up through
 * the owners, clearing those caches. Destruction also runs upwards: a dying item tells its owner,
 * a container deletes itself with its child, and the layout drops it from its list. Settings are
 * kept in property sets, and Activate must run after a load to bring them into the fields.
 */
#include "engine/ui/layout/layout.h"

#include <cstdlib>

#include "engine/core/serial/serialise.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/ui_objects.h"

namespace zu {

namespace {

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// 0 before the first third, 2 after the second, 1 between (a point on a line is centre).
int32_t AlignmentFromPoint(int32_t point, int32_t areaPos, int32_t areaSize) {
    // For an area of 100 from 0 the lines are 33 and 66: 32 gives 0, 33 to 66 give 1, 67 gives 2.
    if (int64_t(point) < int64_t(areaPos) + areaSize / 3) return 0;
    if (int64_t(point) > int64_t(areaPos) + int64_t(areaSize) * 2 / 3) return 2;
    return 1;
}

}  // namespace

// For area 100, border 10 and size 30 the offsets are 10, 35 and 60. The centre ignores the
// border, which is equal on both sides, and an unknown alignment gives 0.
int32_t ZuUIGetAlignOffset(int32_t alignment, int32_t area, int32_t border, int32_t size) {
    switch (alignment) {
        case 0: return border;
        case 1: return ZuUIClamp32((int64_t(area) - size) / 2);
        case 2: return ZuUIClamp32(int64_t(area) - border - size);
        default: return 0;
    }
}

// --- items

void* CZuUILayoutItem::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUILayoutItem::operator delete(void* p) { free(p); }

// Leaving the owner here is what takes a deleted item out of its container or layout.
CZuUILayoutItem::~CZuUILayoutItem() { SetOwner(nullptr); }

void CZuUILayoutItem::Serialise() {
    CZuManaged::Serialise();
    properties_.Serialise();
}

void CZuUILayoutItem::Resolve() { properties_.Resolve(); }

uint32_t CZuUILayoutItem::SetName(const char* name) {
    CZuManaged::SetName(name);
    return properties_.SetName(name);
}

void CZuUILayoutItem::CopyTo(CZuUILayoutItem* dst) const {
    // The copy gets the hash but not the text of the name. Its owner is not set either; that is up
    // to whoever takes the copy.
    dst->SetName("");
    dst->SetNameHash(nameHash_);
    dst->properties_.CopyFrom(properties_);
}

void CZuUILayoutItem::Activate() { properties_.ResolveParent(); }

void CZuUILayoutItem::InvalidateLayout() {
    // The base has nothing cached and just passes the change upwards; containers and layouts add
    // their own part.
    if (owner_) owner_->InvalidateLayout();
}

// Climbs the owners until a layout with an element answers; null when the tree is not attached to
// one.
CZuUIElement* CZuUILayoutItem::GetLayoutElement() const { return owner_ ? owner_->GetLayoutElement() : nullptr; }

CZuUILayoutItem* CZuUILayoutItem::Clone() const { return ZuUICloneByClass(*this); }

void CZuUILayoutItem::SetOwner(CZuUILayoutItem* owner) {
    // Also ends the recursion when an item dies: the container's RemoveItem calls
    // SetChild(nullptr), which comes back here with owner_ already null.
    if (owner == owner_) return;
    // The new owner is stored first: the old one's RemoveItem may come back here.
    CZuUILayoutItem* old = owner_;
    owner_ = owner;
    if (old) old->RemoveItem(this);
}

// --- element items

CZuUIElementItem::CZuUIElementItem(CZuUIElement* element) : element_(element) {
    if (!element) return;
    // The item carries the element's name hash, which SetChild passes on to the container, so the
    // element can later be matched by name.
    SetNameHash(element->NameHash());
    element->SetLayoutItem(this);
}

CZuUIElementItem::~CZuUIElementItem() {
    // The element may have been given another layout item in the meantime, and that link must
    // stay.
    if (element_ && element_->GetLayoutItem() == this) element_->SetLayoutItem(nullptr);
}

void CZuUIElementItem::Measure(CZuVec2* out, CZuVec2 available) {
    if (element_)
        element_->Measure(out, available);
    else
        *out = {0, 0};
}

void CZuUIElementItem::Arrange(CZuVec2 pos, CZuVec2 size) {
    if (element_) element_->Arrange(pos, size);
}

void CZuUIElementItem::Activate() {
    CZuUIElement* owner = GetLayoutElement();
    // An element without a parent becomes a child of the element the layout belongs to. One that
    // has a parent stays where it is.
    if (element_ && !element_->GetParent() && owner) owner->AddChild(element_);
}

bool CZuUIElementItem::AttachElement(CZuUIElement* element) {
    if (element_ || !element || element->NameHash() != nameHash_) return false;
    element_ = element;
    return true;
}

bool CZuUIElementItem::DetachElement(CZuUIElement* element) {
    if (!element || element != element_) return false;
    if (element_->GetLayoutItem() == this) element_->SetLayoutItem(nullptr);
    // Cleared before the delete so that the destructor leaves the element alone.
    element_ = nullptr;
    // Sets off a chain: the destructor calls the container's RemoveItem, the container deletes
    // itself, and its layout takes it off the list. After a true result the caller must touch
    // neither the item nor its container.
    delete this;
    return true;
}

void CZuUIElementItem::Accept(CZuUIElementVisitor* visitor) {
    if (visitor) visitor->VisitLayoutElement(element_);
}

// --- containers

CZuUILayoutItemContainer::~CZuUILayoutItemContainer() {
    // The child goes without telling this container, which is already on its way out.
    CZuUILayoutItem* child = child_;
    child_ = nullptr;
    if (child) {
        // Calls RemoveItem on this container, which ignores it because child_ is already null.
        // With child_ still set it would delete the container a second time.
        child->SetOwner(nullptr);
        delete child;
    }
}

void CZuUILayoutItemContainer::Serialise() {
    // A parent taken from the child at activation is no stored parent.
    bool borrowed = !properties_.Style().IsSet() && child_ && properties_.CZuPropertySet::GetParent() == &child_->Properties();
    // The link is taken off for the write alone and put back right after, so the live object keeps
    // its borrowed settings.
    if (borrowed && !ZuSerialiseIsReading()) properties_.SetParent(nullptr);
    CZuUILayoutItem::Serialise();
    if (borrowed && !ZuSerialiseIsReading()) properties_.SetParent(&child_->Properties());
    if (!ZuSerialiseIsReading()) {
        // An element item stores nothing, not even its class: the element attaches by name.
        CZuManaged* c = dynamic_cast<CZuUIElementItem*>(child_) ? nullptr : child_;
        ZuSerialiseManagedObject(&c);
        return;
    }
    CZuManaged* c = nullptr;
    {
        CZuUIElementBucketScope scope;
        ZuSerialiseManagedObject(&c);
    }
    auto* item = dynamic_cast<CZuUILayoutItem*>(c);
    if (c && !item) {
        // An object that is no layout item cannot be a child, so it is dropped and the load fails.
        delete c;
        ZuSerialiseSetFailed();
        return;
    }
    // Null is what an element item was written as. The container then waits, empty, for
    // AttachElement with an element of its name hash.
    SetChild(item);
}

void CZuUILayoutItemContainer::Resolve() {
    CZuUILayoutItem::Resolve();
    if (child_) child_->Resolve();
}

void CZuUILayoutItemContainer::Measure(CZuVec2* out, CZuVec2 available) {
    if (child_)
        child_->Measure(out, available);
    else
        *out = {0, 0};
}

void CZuUILayoutItemContainer::Arrange(CZuVec2 pos, CZuVec2 size) {
    if (child_) child_->Arrange(pos, size);
}

void CZuUILayoutItemContainer::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItem::CopyTo(dst);
    auto* c = static_cast<CZuUILayoutItemContainer*>(dst);
    c->alignH_ = alignH_;
    c->alignV_ = alignV_;
    c->border_ = border_;
    // A parent borrowed from this child at activation is not the copy's.
    if (child_ && c->properties_.CZuPropertySet::GetParent() == &child_->Properties()) c->properties_.SetParent(nullptr);
    // Goes through SetChild so that the cloned child gets the copy as its owner.
    if (child_) c->SetChild(child_->Clone());
}

void CZuUILayoutItemContainer::Activate() {
    CZuUILayoutItem::Activate();
    // Without a style of its own the container takes the child's set as parent, so alignment and
    // border can be found there. This must happen before the reads below.
    if (child_ && !properties_.Style().IsSet()) properties_.SetParent(&child_->Properties());
    ReadAlignment();
    properties_.GetPropertySVec2("border", &border_, false, true);
    if (child_) child_->Activate();
}

void CZuUILayoutItemContainer::ResetCaches() {
    // These values stand for nothing measured and nothing arranged, so that the next ordinary size
    // or area is worked out again and not taken from the cache.
    lastAvailable_ = lastMeasured_ = {-1, -1};
    areaPos_ = areaSize_ = {kZuUIUnbounded, kZuUIUnbounded};
}

void CZuUILayoutItemContainer::InvalidateLayout() {
    // A change in a child clears the containers on its way up to the root, while containers beside
    // that path keep their results.
    CZuUILayoutItem::InvalidateLayout();
    ResetCaches();
}

bool CZuUILayoutItemContainer::AttachElement(CZuUIElement* element) {
    // An occupied container leaves the decision to its child: a nested layout may have a free
    // place, an element item refuses when it already has an element.
    if (child_) return child_->AttachElement(element);
    // An empty container accepts an element by name hash alone, which is how elements find their
    // place after a load.
    if (!element || element->NameHash() != nameHash_) return false;
    CZuUIElementItem* item;
    {
        CZuUIElementBucketScope scope;
        item = new CZuUIElementItem(element);
    }
    SetChild(item);
    element->InvalidateLayout();
    return true;
}

bool CZuUILayoutItemContainer::DetachElement(CZuUIElement* element) {
    // A successful detach may delete this container before the call returns, so nothing of it is
    // used afterwards.
    return child_ && child_->DetachElement(element);
}

bool CZuUILayoutItemContainer::HoldsElement(const CZuUIElement* element) const {
    return child_ && child_->HoldsElement(element);
}

void CZuUILayoutItemContainer::Accept(CZuUIElementVisitor* visitor) {
    if (visitor) visitor->VisitLayoutItem(child_);
}

void CZuUILayoutItemContainer::DebugRender(ZuUIDebugRect* renderer) {
    if (renderer) renderer->Draw(CZuUIRect(areaPos_, areaSize_), false, 0);
}

bool CZuUILayoutItemContainer::DropAt(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuVec2 areaPos,
                                      CZuVec2 areaSize) {
    // An item dropped where it already lives just changes its alignment.
    if (item == child_ && item) {
        SetAlignmentFromPoint(point, areaPos, areaSize);
        return true;
    }
    if (!child_) return false;
    CZuVec2 pos, size;
    // The child sees the rectangle it is placed in, without the border and the free space around
    // it.
    Place(areaPos, areaSize, &pos, &size);
    return child_->DropAt(item, point, tolerance, pos, size);
}

void CZuUILayoutItemContainer::RemoveItem(CZuUILayoutItem* item) {
    if (!item || item != child_) return;
    // The child is let go first, so that the destructor does not delete it: it is usually being
    // destroyed already.
    SetChild(nullptr);
    // A container does not outlive its child. Its destructor tells the layout, and callers must
    // not use it after this.
    delete this;
}

void CZuUILayoutItemContainer::SetChild(CZuUILayoutItem* item) {
    CZuUILayoutItem* previous = child_;
    // Stored before the owner calls below: RemoveItem compares with child_, and a previous child
    // that still stood there would make this container delete itself.
    child_ = item;
    if (item) {
        item->SetOwner(this);
        // The container's own name only: its set keeps the stored name.
        CZuManaged::SetName("");
        SetNameHash(item->NameHash());
    }
    // The previous child is released, not deleted; it now belongs to the caller.
    if (previous && previous != item) previous->SetOwner(nullptr);
}

void CZuUILayoutItemContainer::SetAlignment(int32_t alignH, int32_t alignV) {
    alignH_ = alignH;
    alignV_ = alignV;
    ZuUIAlignmentH h = kZuUIAlignLeft;
    properties_.GetPropertyAlignH("alignH", &h, false, true);
    // Written just when it differs from what the lookup yields, so a value that is already in
    // effect is not stored a second time. Left and top are the fallbacks, as in ReadAlignment.
    if (h != alignH) properties_.SetPropertyAlignH("alignH", ZuUIAlignmentH(alignH));
    ZuUIAlignmentV v = kZuUIAlignTop;
    properties_.GetPropertyAlignV("alignV", &v, false, true);
    if (v != alignV) properties_.SetPropertyAlignV("alignV", ZuUIAlignmentV(alignV));
}

void CZuUILayoutItemContainer::SetBorder(CZuSVec2 border) {
    border_ = border;
    properties_.SetPropertySVec2("border", border);
}

void CZuUILayoutItemContainer::ReadAlignment() {
    ZuUIAlignmentH h = kZuUIAlignLeft;
    ZuUIAlignmentV v = kZuUIAlignTop;
    properties_.GetPropertyAlignH("alignH", &h, false, true);
    properties_.GetPropertyAlignV("alignV", &v, false, true);
    alignH_ = h;
    alignV_ = v;
}

void CZuUILayoutItemContainer::SetAlignmentFromPoint(CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize) {
    SetAlignment(AlignmentFromPoint(point.x, areaPos.x, areaSize.x), AlignmentFromPoint(point.y, areaPos.y, areaSize.y));
}

// The border counts on both sides: with border 10, 100 shrinks to 80 or grows to 120, and 15
// shrinks to 0 instead of -5. An unbounded extent stays unbounded both ways.
CZuVec2 CZuUILayoutItemContainer::AdjustForBorder(CZuVec2 size, bool grow) const {
    auto axis = [grow](int32_t v, int32_t border) {
        if (v == kZuUIUnbounded) return v;
        int64_t r = grow ? int64_t(v) + 2 * border : int64_t(v) - 2 * border;
        return r < 0 ? 0 : ZuUIClamp32(r);
    };
    return {axis(size.x, border_.x), axis(size.y, border_.y)};
}

CZuVec2 CZuUILayoutItemContainer::GetMeasuredSize(CZuVec2 available) {
    // The second test takes a size that was itself the last result as a match: a child that
    // measured 80 by 20 in a larger space is taken to need 80 by 20 when given just that.
    if (!(available == lastAvailable_) && !(available == lastMeasured_)) {
        lastAvailable_ = available;
        Measure(&lastMeasured_, available);
    }
    return lastMeasured_;
}

// With 100 available and border 10 the child is asked with 80; if it needs 50, the result is 70.
void CZuUILayoutItemContainer::MeasureWithBorder(CZuVec2* out, CZuVec2 available) {
    *out = AdjustForBorder(GetMeasuredSize(AdjustForBorder(available, false)), true);
}

// The child gets its measured size, cut to the area inside the border, and is not stretched. In an
// area at 200 with width 100 and border 10, a child of width 30 and alignment 2 lands at 200 + 60
// = 260.
void CZuUILayoutItemContainer::Place(CZuVec2 areaPos, CZuVec2 areaSize, CZuVec2* pos, CZuVec2* size) {
    CZuVec2 inner = AdjustForBorder(areaSize, false);
    CZuVec2 measured = GetMeasuredSize(inner);
    *size = {Min(measured.x, inner.x), Min(measured.y, inner.y)};
    *pos = {ZuUIClamp32(int64_t(areaPos.x) + ZuUIGetAlignOffset(alignH_, areaSize.x, border_.x, size->x)),
            ZuUIClamp32(int64_t(areaPos.y) + ZuUIGetAlignOffset(alignV_, areaSize.y, border_.y, size->y))};
}

void CZuUILayoutItemContainer::ArrangeInArea(CZuVec2 pos, CZuVec2 size) {
    // An unchanged area needs no work, because a changed child has reset areaPos_ and areaSize_
    // through InvalidateLayout.
    if (pos == areaPos_ && size == areaSize_) return;
    CZuVec2 placedPos, placedSize;
    Place(pos, size, &placedPos, &placedSize);
    Arrange(placedPos, placedSize);
    // The whole area is kept, not the placed rectangle: AreaContains and the drop code work with
    // it.
    areaPos_ = pos;
    areaSize_ = size;
}

bool CZuUILayoutItemContainer::AreaContains(CZuVec2 point, int16_t tolerance) const {
    // The tolerance applies just to an area without width or height, which could hardly be hit
    // otherwise. At x 100 with width 0 and tolerance 5, the points 95 to 105 count.
    int64_t t = int64_t(areaSize_.x) * areaSize_.y < 1 ? tolerance : 0;
    return int64_t(areaPos_.x) - t <= point.x && point.x <= int64_t(areaPos_.x) + areaSize_.x + t &&
           int64_t(areaPos_.y) - t <= point.y && point.y <= int64_t(areaPos_.y) + areaSize_.y + t;
}

// --- layouts

CZuUILayout::~CZuUILayout() {
    // Deleting a container calls RemoveItem, which shrinks the list and so ends the loop below;
    // with active_ off it does not invalidate a layout that is being destroyed.
    active_ = false;
    element_ = nullptr;
    while (items_.Size() > 0) delete items_[0];
    items_.Clear();
}

void CZuUILayout::Serialise() {
    CZuUIElementBucketScope scope;
    CZuUILayoutItem::Serialise();
    if (!ZuSerialiseIsReading()) {
        items_.Serialise();
        return;
    }
    while (items_.Size() > 0) delete items_[0];
    CZuManagedList read;
    bool ok = read.Serialise();
    for (CZuManaged* m : read) {
        // The list may hold nothing but containers, since GetItem casts without a check. Anything
        // else is deleted and fails the load, and the remaining containers are still taken over.
        auto* c = dynamic_cast<CZuUILayoutItemContainer*>(m);
        if (!c) {
            delete m;
            ok = false;
            continue;
        }
        CreateOwnedItem(c);
    }
    read.SetSize(0);
    if (!ok) ZuSerialiseSetFailed();
}

void CZuUILayout::Resolve() {
    CZuUILayoutItem::Resolve();
    for (CZuManaged* m : items_) m->Resolve();
}

void CZuUILayout::Measure(CZuVec2* out, CZuVec2 available) {
    CZuVec2 m{0, 0};
    if (sizeToSpace_) {
        // The available space becomes the least size to report; an unbounded or negative extent
        // has no usable value and counts as 0.
        auto axis = [](int32_t v) { return v < 0 || v == kZuUIUnbounded ? 0 : v; };
        m = {axis(available.x), axis(available.y)};
    }
    for (uint32_t i = 0; i < items_.Size(); ++i) {
        CZuVec2 s;
        GetItem(i)->MeasureWithBorder(&s, available);
        // Items share one area, so the larger extent wins on each axis: 80 by 20 and 50 by 60 give
        // 80 by 60.
        m = {Max(m.x, s.x), Max(m.y, s.y)};
    }
    *out = m;
}

void CZuUILayout::Arrange(CZuVec2 pos, CZuVec2 size) {
    dirty_ = false;
    // Each item is offered the full area, and its alignment and border decide where it ends up in
    // it.
    for (uint32_t i = 0; i < items_.Size(); ++i) GetItem(i)->ArrangeInArea(pos, size);
}

void CZuUILayout::CopyTo(CZuUILayoutItem* dst) const {
    CZuUIElementBucketScope scope;
    CZuUILayoutItem::CopyTo(dst);
    auto* d = static_cast<CZuUILayout*>(dst);
    // active_ and element_ are not copied: the copy is attached and activated on its own.
    d->sizeToSpace_ = sizeToSpace_;
    for (uint32_t i = 0; i < items_.Size(); ++i)
        if (auto* c = static_cast<CZuUILayoutItemContainer*>(GetItem(i)->Clone())) d->CreateOwnedItem(c);
}

void CZuUILayout::Activate() {
    CZuUILayoutItem::Activate();
    // From here on, added items are activated at once and removed ones invalidate the layout.
    active_ = true;
    bool on = sizeToSpace_;
    if (properties_.GetProperty("sizeToSpace", &on, false, true)) sizeToSpace_ = on;
    for (uint32_t i = 0; i < items_.Size(); ++i) GetItem(i)->Activate();
    // Follows the items' activation, as new borders and alignments make earlier sizes useless. The
    // call is virtual, so derived layouts clear their caches too.
    InvalidateLayout();
}

void CZuUILayout::InvalidateLayout() {
    CZuUILayoutItem::InvalidateLayout();
    dirty_ = true;
    // An element already marked dirty is not told again.
    if (element_ && !element_->HasStateFlags(CZuUIElement::kLayoutDirty)) element_->InvalidateLayout();
}

bool CZuUILayout::AttachElement(CZuUIElement* element) {
    // An element that is already held must not get a second place.
    if (FindItemForElement(element)) return false;
    for (uint32_t i = 0; i < items_.Size(); ++i)
        if (GetItem(i)->AttachElement(element)) return true;
    return false;
}

bool CZuUILayout::DetachElement(CZuUIElement* element) {
    // The loop ends at the first success, which it must: the detach may have removed that
    // container from items_.
    for (uint32_t i = 0; i < items_.Size(); ++i)
        if (GetItem(i)->DetachElement(element)) return true;
    return false;
}

bool CZuUILayout::HoldsElement(const CZuUIElement* element) const { return FindItemForElement(element) != nullptr; }

CZuUIElement* CZuUILayout::GetLayoutElement() const { return element_ ? element_ : CZuUILayoutItem::GetLayoutElement(); }

void CZuUILayout::Accept(CZuUIElementVisitor* visitor) {
    if (!visitor) return;
    for (uint32_t i = 0; i < items_.Size(); ++i) visitor->VisitContainer(GetItem(i));
}

// Tries three ways in turn: into the content of a container under the point, onto such a
// container, and last into the free area. Nested layouts thus get the drop before this one.
bool CZuUILayout::DropAt(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuVec2 areaPos, CZuVec2 areaSize) {
    uint32_t n = items_.Size();
    int32_t found = IndexOf(item, true);
    // The search begins with the container that holds the item, directly or nested, and wraps
    // round: with 4 items and a find at 2 the order is 2, 3, 0, 1.
    uint32_t start = found < 0 ? 0 : uint32_t(found);
    for (uint32_t k = 0; k < n; ++k) {
        CZuUILayoutItemContainer* c = GetItem((start + k) % n);
        if (c->AreaContains(point, tolerance) && DropIntoItem(item, point, tolerance, c)) return true;
    }
    for (uint32_t k = 0; k < n && k < items_.Size(); ++k) {
        CZuUILayoutItemContainer* c = GetItem((start + k) % items_.Size());
        if (!c->AreaContains(point, tolerance)) continue;
        if (CZuUILayoutItemContainer* r = DropOnItem(item, point, c)) {
            // Getting c back means the item already lived there; just a newly made container needs
            // activation.
            if (r != c) ActivateItem(r);
            return true;
        }
    }
    CZuUILayoutItemContainer* r = DropInArea(item, point, areaPos, areaSize);
    if (!r) return false;
    ActivateItem(r);
    return true;
}

void CZuUILayout::RemoveItem(CZuUILayoutItem* item) {
    // The container is not deleted here, since this call normally comes from its own destructor.
    // An item that is not in the list changes nothing.
    if (!items_.RemoveValue(item)) return;
    if (active_) InvalidateLayout();
}

CZuUILayoutItemContainer* CZuUILayout::CreateItem() { return new CZuUILayoutItemContainer(); }

bool CZuUILayout::DropIntoItem(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuUILayoutItemContainer* c) {
    // The tolerance halves with every level of nesting: 8, then 4, then 2.
    return c->DropAt(item, point, int16_t(tolerance / 2), c->GetAreaPos(), c->GetAreaSize());
}

CZuUILayoutItemContainer* CZuUILayout::DropOnItem(CZuUILayoutItem* item, CZuVec2 point, CZuUILayoutItemContainer* c) {
    if (c->GetChild() == item) return c;
    CZuUILayoutItemContainer* made = AddItem(item);
    // The new container takes the settings of the one it was dropped on; in a grid these include
    // row and column, so both share a cell. The alignment from the point must follow, or the copy
    // would overwrite it.
    made->Properties().CopyFrom(c->Properties());
    made->SetAlignmentFromPoint(point, c->GetAreaPos(), c->GetAreaSize());
    return made;
}

CZuUILayoutItemContainer* CZuUILayout::DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize) {
    CZuUILayoutItemContainer* made = AddItem(item);
    made->SetAlignmentFromPoint(point, areaPos, areaSize);
    return made;
}

void CZuUILayout::CreateOwnedItem(CZuUILayoutItemContainer* container) {
    // The owner and the list entry belong together: without the owner, a deleted container would
    // leave its pointer in items_.
    container->SetOwner(this);
    CZuUIElementBucketScope scope;
    items_.Add(container);
}

CZuUILayoutItemContainer* CZuUILayout::AddItem(CZuUILayoutItem* item) {
    CZuUILayoutItemContainer* c;
    {
        CZuUIElementBucketScope scope;
        // Virtual, so that a derived layout gets its own kind of container, as the grid does with
        // Item.
        c = CreateItem();
        CreateOwnedItem(c);
        c->SetChild(item);
    }
    // Starts at the item so that the change passes through its container and this layout on the
    // way up.
    if (active_ && item) item->InvalidateLayout();
    return c;
}

void CZuUILayout::AddElement(CZuUIElement* element, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUIElementItem* item;
    {
        CZuUIElementBucketScope scope;
        item = new CZuUIElementItem(element);
    }
    CZuUILayoutItemContainer* c = AddItem(item);
    // The placement goes into the properties before the activation, which reads it from there. In
    // a layout that is not active yet, its own Activate does this later.
    SetItemPlacement(c, alignH, alignV, border);
    if (active_) ActivateItem(c);
}

void CZuUILayout::AddLayoutItem(CZuUILayoutItem* item, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    CZuUILayoutItemContainer* c = AddItem(item);
    SetItemPlacement(c, alignH, alignV, border);
    if (active_) ActivateItem(c);
}

void CZuUILayout::SetItemPlacement(CZuUILayoutItemContainer* c, int32_t alignH, int32_t alignV, CZuSVec2 border) {
    if (!c) return;
    c->SetAlignment(alignH, alignV);
    // A zero border is not stored, which leaves a border from a parent set in effect.
    if (!(border == CZuSVec2{0, 0})) c->SetBorder(border);
}

void CZuUILayout::SetSizeToSpace(bool on) {
    sizeToSpace_ = on;
    properties_.SetPropertyBool("sizeToSpace", on);
}

CZuUILayoutItemContainer* CZuUILayout::GetItem(uint32_t index) const {
    return index < items_.Size() ? static_cast<CZuUILayoutItemContainer*>(items_[index]) : nullptr;
}

CZuUILayoutItemContainer* CZuUILayout::FindItemForElement(const CZuUIElement* element) const {
    for (uint32_t i = 0; i < items_.Size(); ++i)
        if (GetItem(i)->HoldsElement(element)) return GetItem(i);
    return nullptr;
}

CZuUILayoutItemContainer* CZuUILayout::FindItem(const CZuUILayoutItem* child) const {
    for (uint32_t i = 0; i < items_.Size(); ++i)
        if (child && GetItem(i)->GetChild() == child) return GetItem(i);
    return nullptr;
}

// With throughNesting the owners of item are climbed as well, so an item deep inside a nested
// layout gives the index of the container here that encloses it; -1 means it is not below this
// layout.
int32_t CZuUILayout::IndexOf(const CZuUILayoutItem* item, bool throughNesting) const {
    for (uint32_t i = 0; i < items_.Size(); ++i) {
        const CZuUILayoutItem* c = GetItem(i);
        if (c == item) return int32_t(i);
        if (!throughNesting) continue;
        for (const CZuUILayoutItem* p = item; p; p = p->GetOwner())
            if (p == c) return int32_t(i);
    }
    return -1;
}

void CZuUILayout::AttachChildren(const CZuArray<CZuUIElement*>& children) {
    for (CZuUIElement* e : children) AttachElement(e);
}

void CZuUILayout::MoveItem(uint32_t from, uint32_t to) {
    if (from >= items_.Size()) return;
    CZuManaged* c = items_[from];
    // Takes the pointer off the list without deleting the container. Moving 0 to 2 in A, B, C
    // leaves B, C and then gives B, C, A.
    items_.Erase(from, from + 1);
    // The target index was counted with the item still in the list; past the end appends.
    if (to > items_.Size()) to = items_.Size();
    CZuUIElementBucketScope scope;
    items_.Insert(to, c);
}

// --- spacers

void CZuUILayoutSpacer::CopyTo(CZuUILayoutItem* dst) const {
    CZuUILayoutItem::CopyTo(dst);
    // Copied as values, so the copy has its limits even before Activate reads them from the
    // properties.
    static_cast<CZuUILayoutSpacer*>(dst)->constraints_ = constraints_;
}

void CZuUILayoutSpacer::Activate() {
    CZuUILayoutItem::Activate();
    constraints_.ReadAll(&properties_);
}

void CZuUILayoutSpacer::SetSizeHint(CZuVec2 v) {
    // The value goes to constraints_ first, which then writes it to the property set, so that the
    // next Activate reads the same one back. The two setters below work alike.
    constraints_.SetSizeHint(v);
    constraints_.WriteSizeHint(&properties_);
}

void CZuUILayoutSpacer::SetSizeMin(CZuVec2 v) {
    constraints_.SetSizeMin(v);
    constraints_.WriteSizeMin(&properties_);
}

void CZuUILayoutSpacer::SetSizeMax(CZuVec2 v) {
    constraints_.SetSizeMax(v);
    constraints_.WriteSizeMax(&properties_);
}

}  // namespace zu
