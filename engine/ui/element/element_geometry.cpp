// How an element is measured and placed, rendered into a render context and hit-tested.
#include <climits>

#include "engine/ui/element/element_host.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/render/ui_render.h"

namespace zu {

namespace {

// Not the engine's global: that one is only set once the geometry tables are built.
constexpr CZuMat2D kIdentity{4096, 0, 0, 4096, {0, 0}};

// Visits the visible children in draw order (ascending slot, child order among equals) or
// in the reverse of it; stops when f answers true.
template <typename F>
bool ForEachDrawn(const CZuArray<CZuUIElement*>& children, bool reverse, F f) {
    // Nothing is sorted: a round calls f for the children in slot cur, then a scan finds the
    // nearest slot beyond it. Slots 2, 0, 2 run forward as a round for INT32_MIN, one for 0 and
    // one for 2, where equals keep child order. n is read once, so f must not add or remove
    // children.
    uint32_t n = children.Size();
    int32_t cur = reverse ? INT32_MAX : INT32_MIN;
    for (;;) {
        for (uint32_t k = 0; k < n; ++k) {
            CZuUIElement* c = children[reverse ? n - 1 - k : k];
            if (c->IsVisible() && c->GetSlot() == cur && f(c)) return true;
        }
        bool found = false;
        int32_t next = 0;
        for (uint32_t k = 0; k < n; ++k) {
            CZuUIElement* c = children[k];
            if (!c->IsVisible()) continue;
            int32_t s = c->GetSlot();
            if (reverse ? s < cur && (!found || s > next) : s > cur && (!found || s < next)) next = s, found = true;
        }
        if (!found) return false;
        cur = next;
    }
}


bool Unbounded(const CZuUIRect& r) { return r.w == kZuUIUnbounded || r.h == kZuUIUnbounded; }

}  // namespace

void CZuUIElement::Measure(CZuVec2* out, CZuVec2 available) {
    CZuVec2 s;
    constraints_.Apply(&s, available, true, true);
    CZuVec2 r = s;
    bool fitContent = GetBoolFlag(kSizeToContent);
    if (fitContent || s.x == kZuUIUnbounded || s.y == kZuUIUnbounded) {
        CZuVec2 c{0, 0};
        MeasureContent(&c, s);
        if (fitContent || s.x == kZuUIUnbounded) r.x = c.x;
        if (fitContent || s.y == kZuUIUnbounded) r.y = c.y;
    }
    // The layout can raise the measured size but not lower it: content 80 wide with a layout that
    // wants 120 gives 120, with one that wants 50 it stays 80.
    if (layout_) {
        CZuVec2 m{0, 0};
        layout_->Measure(&m, s);
        if (r.x == kZuUIUnbounded || r.x < m.x) r.x = m.x;
        if (r.y == kZuUIUnbounded || r.y < m.y) r.y = m.y;
    }
    if (r.x == kZuUIUnbounded) r.x = 0;
    if (r.y == kZuUIUnbounded) r.y = 0;
    constraints_.Apply(out, r, false, false);
}

void CZuUIElement::Arrange(CZuVec2 pos, CZuVec2 size) {
    SetPos(pos, false);
    SetSize(size, false);
    // Cleared before the children are visited, so an InvalidateLayout from below during this pass
    // climbs up and marks the element again.
    stateFlags_ &= uint16_t(~kLayoutDirty);
    if (layout_) layout_->Arrange({0, 0}, size_);
    for (uint32_t i = 0; i < children_.Size(); ++i) {
        CZuUIElement* c = children_[i];
        if (!c->HasStateFlags(kLayoutDirty)) continue;
        // A child still dirty after the layout ran is measured where it stands. Its present size
        // is its limit, unless it sizes to its content.
        CZuVec2 avail = c->GetBoolFlag(kSizeToContent) ? CZuVec2{kZuUIUnbounded, kZuUIUnbounded} : c->size_;
        c->LayoutWithin(c->pos_, avail);
    }
}

void CZuUIElement::LayoutWithin(CZuVec2 pos, CZuVec2 available) {
    CZuVec2 m;
    Measure(&m, available);
    if (m.x > available.x) m.x = available.x;
    if (m.y > available.y) m.y = available.y;
    Arrange(pos, m);
    CZuUIEventLayout event(this);
    if (IZuUIElementHost* host = ZuUIGetElementHost()) host->SendEvent(&event);
}

void CZuUIElement::GetDrawRect(CZuUIRect* out) const {
    CZuUIRect b;
    GetDrawBounds(&b);
    CZuUIRect own(0, 0, size_.x, size_.y);
    if (Unbounded(b)) {
        b = own;
    } else if (GetBoolFlag(kClipped)) {
        b.Intersect(own);
    }
    // Clipping is done in the element's own space and so comes before the transform; the position
    // then moves the box into the parent's space.
    if (transform_) b = b.BoundsUnder(*transform_);
    b.x += pos_.x;
    b.y += pos_.y;
    *out = b;
}

void CZuUIElement::GetChildrenDrawBounds(CZuUIRect* out) const {
    CZuUIRect u(0, 0, 0, 0);
    for (uint32_t i = 0; i < children_.Size(); ++i) {
        CZuUIRect r;
        children_[i]->GetDrawRect(&r);
        if (!r.IsEmpty()) u.Union(r);
    }
    *out = u;
}

void CZuUIElement::Render(ZuUIRenderContext* parent) {
    ZuUIRenderContext context;
    // A context that is clipped away ends the walk here, so the children are not visited either.
    if (!DeriveRenderState(&context, *parent)) return;
    RenderContents(&context);
    RenderChildren(&context);
}

bool CZuUIElement::DeriveRenderState(ZuUIRenderContext* context, const ZuUIRenderContext& parent) {
    context->Derive(parent);
    ApplyRenderState(context);
    return !context->IsClippedAway();
}

void CZuUIElement::RenderChildren(ZuUIRenderContext* context) {
    ForEachDrawn(children_, false, [&](CZuUIElement* c) {
        c->Render(context);
        return false;
    });
}

CZuUIElement* CZuUIElement::GetChildAt(CZuVec2 point) {
    CZuUIElement* hit = nullptr;
    // Reverse draw order asks the topmost child first, and the first hit ends the search.
    ForEachDrawn(children_, true, [&](CZuUIElement* c) { return (hit = c->GetElementAt(point)) != nullptr; });
    return hit;
}

void CZuUIElement::ApplyRenderState(ZuUIRenderContext* context) {
    // The order matters: after the shift and the transform the context is in the element's own
    // space, which is where the clip rectangle from 0, 0 to the size is meant.
    context->Translate(pos_);
    if (transform_) context->ApplyTransform(*transform_);
    if (GetBoolFlag(kClipped)) context->ClipToRect(CZuUIRect(0, 0, size_.x, size_.y));
    if (GetBoolFlag(kModulatesColour)) {
        context->Modulate(GetColour());
    } else {
        context->SetColour(GetColour());
    }
}

CZuUIElement* CZuUIElement::GetElementAt(CZuVec2 point) {
    if (!IsVisible()) return nullptr;
    CZuVec2 local{point.x - pos_.x, point.y - pos_.y};
    if (transform_) {
        const CZuMat2D& m = *transform_;
        // A matrix without an inverse makes the element unhittable. 4096 is one, and both products
        // are cut to that scale before they are compared: a uniform scale of 32 gives 1024 >> 12 =
        // 0 on the left and 0 on the right, so very small scales count as flat too.
        if (((int64_t(m.m00) * m.m11) >> 12) == ((int64_t(m.m10) * m.m01) >> 12)) return nullptr;
        CZuMat2D inverse;
        m.GetInverse(&inverse);
        local = inverse.TransformPoint(local);
    }
    if (GetBoolFlag(kClipped) && !CZuUIRect(0, 0, size_.x, size_.y).ContainsPoint(local)) return nullptr;
    // Children are asked before the element itself, and without kClipped they can be hit outside
    // its bounds.
    if (CZuUIElement* hit = GetChildAt(local)) return hit;
    return ContainsPoint(local) ? this : nullptr;
}

void CZuUIElement::FindElementsInRect(CZuArray<CZuUIElement*>* list, const CZuUIRect& rect) {
    // The walk starts from the identity, so rect is in the space of this element's parent.
    FindElementsFrom(list, rect, kIdentity, nullptr);
}

void CZuUIElement::FindElementsFrom(CZuArray<CZuUIElement*>* list, const CZuUIRect& rect, const CZuMat2D& parentWorld,
                                    const CZuUIRect* clip) {
    if (!IsVisible()) return;
    CZuMat2D own = transform_ ? *transform_ : kIdentity;
    own.translation = {own.translation.x + pos_.x, own.translation.y + pos_.y};
    CZuMat2D world = ZuMat2DCombine(own, parentWorld);
    CZuUIRect ownRect(0, 0, size_.x, size_.y);
    CZuUIRect myClip;
    if (GetBoolFlag(kClipped)) {
        // The clip is the axis-aligned box around the transformed rectangle, so for a rotated
        // element it is larger than the element. The pointer to this local stays valid through the
        // recursion below.
        myClip = ownRect.BoundsUnder(world);
        if (clip) myClip.Intersect(*clip);
        if (myClip.IsEmpty()) return;
        clip = &myClip;
    } else if (clip && clip->IsEmpty()) {
        return;
    }
    CZuUIRect b;
    GetDrawBounds(&b);
    if (Unbounded(b)) b = ownRect;
    CZuUIRect screen = b.BoundsUnder(world);
    if (clip) screen.Intersect(*clip);
    // An element whose visible area surrounds the whole rect is left out of the list; its children
    // are searched all the same.
    if (!screen.IsEmpty() && screen.Overlaps(rect) && !screen.ContainsRect(rect)) list->PushBack(this);
    for (uint32_t i = 0; i < children_.Size(); ++i) children_[i]->FindElementsFrom(list, rect, world, clip);
}

}  // namespace zu
