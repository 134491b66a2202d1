/*
 * Holds the element tree together: ownership of children and attached objects, update and layout
 * flags, cached properties, signals, events, storage and copies. The property set is the source.
 * Activation builds the layout, focus handler, event handlers, binding and transform it describes,
 * fills the cached fields and connects the signals, and deactivation takes down what came from
 * properties. State flags ending in FromProperty tell those objects from ones set by code, which
 * property changes leave alone. While an element is active its getters answer from the cached
 * fields, otherwise from the set. Focus, delegates and sent events go through one host pointer
 * shared by all elements.
 */
#include "engine/ui/element/ui_element.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/resources/res_group.h"
#include "engine/core/serial/serialise.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/element/element_binding.h"
#include "engine/ui/element/element_host.h"
#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/anim/ui_anim_value.h"
#include "engine/ui/ui_objects.h"

namespace zu {

namespace {

// Not owned. It may be null at any time, so each use here tests it first.
IZuUIElementHost* g_host = nullptr;
uint32_t g_unnamedCounter = 0;

// The boolean properties by bit index, with the value used when a set has none.
struct BoolRow {
    const char* name;
    bool fallback;
};
// The position is the bit: entry i belongs to 1 << i in boolBits_, so "visible" at index 1 is bit
// 2. RowFor and ReadCachedProperties both count on this order, which must match the flag
// constants.
constexpr BoolRow kBools[] = {
    {"updatable", false}, {"visible", true}, {"clipped", false}, {"sizeToContent", false}, {"modulatesColour", false}};

const BoolRow* RowFor(uint16_t bit) {
    for (uint32_t i = 0; i < sizeof(kBools) / sizeof(kBools[0]); ++i)
        if (bit == (1u << i)) return &kBools[i];
    // A bit without a row has no property: GetBoolFlag then answers false for an inactive element,
    // and SetBoolFlag changes the cached bit alone.
    return nullptr;
}

uint32_t SignalBaseHash() {
    static const uint32_t h = ZuStringHash("CZuUIElementSignalBase");
    return h;
}

const CZuUIDelegateRegistry* Registry() { return g_host ? g_host->DelegateRegistry() : nullptr; }

}  // namespace

void ZuUISetElementHost(IZuUIElementHost* host) { g_host = host; }
IZuUIElementHost* ZuUIGetElementHost() { return g_host; }

bool IZuUIElementHost::IsReachable(CZuUIElement* element) { return ZuUIIsReachableFrom(element, nullptr); }

bool ZuUIIsReachableFrom(CZuUIElement* element, CZuUIElement* top) {
    if (!element) return false;
    // With no top given, the element that has no parent is the top.
    auto isTop = [top](CZuUIElement* e) { return top ? e == top : !e->GetParent(); };
    if (isTop(element)) return true;
    // Asking the element alone is enough for activity, since Activate hands the state down to the
    // children. Visibility is not handed down and has to be checked on each step up.
    if (!element->IsActive()) return false;
    for (CZuUIElement* e = element; e; e = e->GetParent()) {
        if (!e->IsVisible()) return false;
        if (isTop(e)) return true;
    }
    // The walk left the tree without meeting top, so element does not lie below it.
    return false;
}

void* ZuUIAlloc(size_t size) {
    CZuUIElementBucketScope scope;
    // Memory from here must go back through free, as operator delete does.
    return malloc(size);
}

// An iteration over the attached handlers in progress; removals move it.
struct CZuUIElement::HandlerCursor {
    // The next handler to run, already one past the handler being called.
    uint32_t index;
    // The dispatch this one is nested in, when a handler causes another event on the same element;
    // null for the outermost.
    HandlerCursor* outer;
};

uint32_t CZuUIElement::UnnamedCounter() { return g_unnamedCounter; }

void* CZuUIElement::operator new(size_t size) { return ZuUIAlloc(size); }
void CZuUIElement::operator delete(void* p) { free(p); }

CZuUIElement::CZuUIElement() { stateFlags_ |= kAlive; }

CZuUIElement::~CZuUIElement() {
    // From here on the getters of an inactive element answer with their fallbacks and no longer
    // read the property set while it is being torn down.
    stateFlags_ &= uint16_t(~kAlive);
    // An element deleted while still in its parent leaves it first.
    if (parent_) parent_->RemoveChild(this);
    if (layoutItem_) layoutItem_->DetachElement(this);
    // Done while layout_ is still set, so that RemoveChild can detach each child from it.
    DestroyChildren();
    if (layout_) {
        CZuUILayout* l = layout_;
        // The member is cleared before the layout is told and deleted, so a call back into this
        // element no longer finds it.
        layout_ = nullptr;
        l->SetElement(nullptr);
        delete l;
    }
    delete focusHandler_;
    focusHandler_ = nullptr;
    DeleteEventHandlers();
    DeleteSignals();
    free(transform_);
    transform_ = nullptr;
    // The binding is not deleted here; it is just told that its element is gone.
    if (CZuUIElementPropertyBinding* b = GetPropertyBinding()) b->SetElement(nullptr);
    CZuUIElementRef::ClearFor(this);
}

uint32_t CZuUIElement::SetName(const char* name) {
    CZuManaged::SetName(name);
    return properties_.SetName(name);
}

// --- tree

CZuUIElement* CZuUIElement::FindChild(const char* name, bool recursive) const {
    // Names are compared by hash. Direct children are all tried before any of them is searched, so
    // a direct child wins over a deeper one of the same name, even one below an earlier sibling.
    uint32_t h = ZuStringHash(name);
    for (CZuUIElement* c : children_)
        if (c->NameHash() == h) return c;
    if (!recursive) return nullptr;
    for (CZuUIElement* c : children_)
        if (CZuUIElement* found = c->FindChild(name, true)) return found;
    return nullptr;
}

// The test is strict: an element is not its own descendant.
bool CZuUIElement::IsDescendantOf(const CZuUIElement* element) const {
    if (!element) return false;
    for (const CZuUIElement* p = parent_; p; p = p->parent_)
        if (p == element) return true;
    return false;
}

void CZuUIElement::AddChild(CZuUIElement* child) {
    if (!child) return;
    CZuUIElementBucketScope scope;
    // A name hash of 0 means unnamed. The counter is never turned back here, so the names made
    // stay distinct until it wraps.
    if (child->NameHash() == 0) {
        char name[32];
        std::snprintf(name, sizeof(name), "unnamed_element_%u", g_unnamedCounter++);
        child->SetName(name);
    }
    ++child->refCount;
    children_.PushBack(child);
    // The parent must be set before the child is activated: activation resolves inherited
    // properties, and its layout invalidation climbs through parent_.
    child->SetParent(this);
    if (IsActive()) {
        child->SetActive(true);
        // In an inactive parent this is left to Activate, which hands the whole child list to the
        // layout.
        if (layout_) layout_->AttachElement(child);
    }
    OnChildAdded(child);
}

// Takes the child out without deleting it; the caller then decides what becomes of it. Null or an
// element that is no child here is ignored.
void CZuUIElement::RemoveChild(CZuUIElement* child) {
    int32_t i = child ? children_.Find(child) : -1;
    if (i < 0) return;
    children_.Erase(uint32_t(i), uint32_t(i) + 1);
    OnChildRemoved(child);
    if (focusChild_ == child) {
        focusChild_ = nullptr;
        // When the child itself held the focus, it moves up to this element.
        if (g_host && g_host->GetFocusedElement() == child) SetFocus();
    }
    // Must come before the parent link is cut: deactivation climbs to the root to drop connections
    // to the child's event handlers, which can sit anywhere in the tree.
    if (child->IsActive()) child->SetActive(false);
    child->SetParent(nullptr);
    --child->refCount;
    if (layout_) layout_->DetachElement(child);
}

void CZuUIElement::DestroyChildren() {
    if (g_host) {
        CZuUIElement* focused = g_host->GetFocusedElement();
        // The focus is pulled out of the subtree before anything in it is deleted, however deep it
        // lies.
        if (focused && (focused == this || focused->IsDescendantOf(this))) {
            SetFocus();
            focusChild_ = nullptr;
        }
    }
    while (children_.Size() > 0) {
        // RemoveChild shrinks the list, so index 0 is the next child each time. It also clears the
        // child's parent, which keeps the child's destructor from removing it a second time.
        CZuUIElement* c = children_[0];
        RemoveChild(c);
        delete c;
    }
    children_.Clear();
}

void CZuUIElement::SetParent(CZuUIElement* parent) {
    CZuUIElement* old = parent_;
    parent_ = parent;
    // Parents care about this child's flag alone, so one that needs no update changes nothing for
    // them. children_ must already be up to date when this is called, because ChildUpdateChanged
    // scans that list in both the old and the new parent.
    if (!HasStateFlags(kNeedsUpdate)) return;
    if (old) old->ChildUpdateChanged();
    if (parent) parent->ChildUpdateChanged();
}

// --- update flags

void CZuUIElement::ChildUpdateChanged() {
    // The flag is worked out from all the children rather than just set, since the change may be
    // that the last child needing updates has gone.
    bool any = false;
    for (CZuUIElement* c : children_)
        if (c->HasStateFlags(kNeedsUpdate)) any = true;
    stateFlags_ = any ? uint16_t(stateFlags_ | kChildNeedsUpdate) : uint16_t(stateFlags_ & ~kChildNeedsUpdate);
    RecomputeNeedsUpdate();
}

void CZuUIElement::RecomputeNeedsUpdate() {
    SetNeedsUpdate(HasStateFlags(kChildNeedsUpdate) || (boolBits_ & kUpdatable));
}

void CZuUIElement::SetNeedsUpdate(bool on) {
    // This ends the climb. SetNeedsUpdate and the parent's ChildUpdateChanged call each other
    // upwards until an ancestor's flag does not change: a second updatable child below a parent
    // that is already flagged goes no further than that parent.
    if (HasStateFlags(kNeedsUpdate) == on) return;
    stateFlags_ = on ? uint16_t(stateFlags_ | kNeedsUpdate) : uint16_t(stateFlags_ & ~kNeedsUpdate);
    if (parent_) parent_->ChildUpdateChanged();
}

void CZuUIElement::SetUpdatable(bool on) {
    SetBoolFlag(kUpdatable, on);
    RecomputeNeedsUpdate();
}

void CZuUIElement::Update(int32_t deltaMs) {
    if (boolBits_ & kUpdatable) OnUpdate(deltaMs);
    // kChildNeedsUpdate lets whole subtrees without updatable elements be passed over.
    if (!HasStateFlags(kChildNeedsUpdate)) return;
    for (uint32_t i = 0; i < children_.Size(); ++i)
        if (children_[i]->HasStateFlags(kNeedsUpdate)) children_[i]->Update(deltaMs);
}

// --- geometry

void CZuUIElement::SetPos(CZuVec2 pos, bool invalidate) {
    if (pos == pos_) return;
    pos_ = pos;
    if (IsActive()) OnPositionChanged();
    if (invalidate) InvalidateLayout();
}

void CZuUIElement::SetSize(CZuVec2 size, bool invalidate) {
    if (size == size_) return;
    SetSizeConstrained(size);
    if (IsActive()) OnSizeChanged();
    if (invalidate) InvalidateLayout();
}

void CZuUIElement::SetSizeConstrained(CZuVec2 size) {
    constraints_.Apply(&size_, size, false, true);
    // The translation of a transform made from properties depends on half the size, so it is
    // worked out anew whenever the size is set. A transform set by code keeps its own translation.
    if (HasStateFlags(kTransformFromProperty) && transform_) {
        CZuVec2 offset{0, 0};
        GetProperty("offset", &offset, false);
        CZuVec2 half{size_.x >> 1, size_.y >> 1};
        CZuVec2 turned = transform_->TransformVector(half);
        transform_->translation = {half.x - turned.x + offset.x, half.y - turned.y + offset.y};
    }
}

// The box around the element in its parent's space. It covers the element's size, not what it
// draws, which is the matter of GetDrawRect.
CZuUIRect CZuUIElement::GetFrame() const {
    if (!transform_) return CZuUIRect(pos_, size_);
    CZuUIRect box = CZuUIRect(CZuVec2{0, 0}, size_).BoundsUnder(*transform_);
    box.x += pos_.x;
    box.y += pos_.y;
    return box;
}

CZuVec2 CZuUIElement::GetScreenPos(CZuVec2 point) const {
    CZuVec2 p{pos_.x + point.x, pos_.y + point.y};
    if (!parent_) return p;
    CZuMat2D up;
    parent_->GetWorldTransform(&up);
    return up.TransformPoint(p);
}

void CZuUIElement::MoveByScreenDelta(CZuVec2 base, CZuVec2 delta) {
    // The delta goes through the inverse of the parent's world transform as a vector, so
    // translation drops out: below a parent scaled by two, 10 on the screen become 5 here. The
    // result counts from base and not from the current position, so the same base can be passed
    // with a growing delta.
    CZuVec2 d = delta;
    if (parent_) {
        CZuMat2D up, inverse;
        parent_->GetWorldTransform(&up);
        up.GetInverse(&inverse);
        d = inverse.TransformVector(delta);
    }
    SetPos({base.x + d.x, base.y + d.y}, false);
}

void CZuUIElement::InvalidateLayout() {
    for (CZuUIElement* e = this; e;) {
        e->stateFlags_ |= kLayoutDirty;
        if (e->layout_ && !e->layout_->IsDirty()) e->layout_->InvalidateLayout();
        if (e->layoutItem_) e->layoutItem_->InvalidateLayout();
        CZuUIElement* p = e->parent_;
        // A dirty parent ends the climb, as the climb that marked it has gone on above it. This
        // rests on ancestors of a dirty element being dirty too, so the flag must not be set on an
        // element alone.
        if (!p || p->HasStateFlags(kLayoutDirty)) break;
        e = p;
    }
}

void CZuUIElement::GetWorldTransform(CZuMat2D* out) const {
    CZuMat2D m{4096, 0, 0, 4096, pos_};
    // The element's own transform comes first, then the shift by its position, then the parent's
    // world transform, which is built the same way up to the root.
    if (transform_) m = ZuMat2DCombine(*transform_, m);
    if (parent_) {
        CZuMat2D up;
        parent_->GetWorldTransform(&up);
        m = ZuMat2DCombine(m, up);
    }
    *out = m;
}

void CZuUIElement::ReplaceTransform(CZuMat2D* matrix) {
    // Takes ownership of the matrix, which must come from malloc because it is released with free.
    // Passing the one already held is allowed.
    if (transform_ != matrix) free(transform_);
    transform_ = matrix;
}

void CZuUIElement::SetTransform(const CZuMat2D& matrix) {
    if (!transform_) {
        CZuUIElementBucketScope scope;
        transform_ = static_cast<CZuMat2D*>(malloc(sizeof(CZuMat2D)));
    }
    *transform_ = matrix;
    // A matrix set through this call belongs to the code that set it, and later property changes
    // do not overwrite it.
    stateFlags_ &= uint16_t(~kTransformFromProperty);
}

void CZuUIElement::ClearTransform() {
    ReplaceTransform(nullptr);
    stateFlags_ &= uint16_t(~kTransformFromProperty);
}

void CZuUIElement::SetTransformFromProperties(CZuVec2 offset, int32_t scale, int32_t rotation) {
    int32_t c = ZuCos(-rotation), s = ZuSin(-rotation);
    // Products of two values with 12 fraction bits, taken in 64 bits so that they do not overflow
    // before the shift.
    auto mul = [](int32_t a, int32_t b) { return int32_t(int64_t(a) * b >> 12); };
    CZuMat2D m;
    m.m00 = mul(scale, c);
    m.m01 = mul(scale, -s);
    m.m10 = mul(scale, s);
    m.m11 = mul(scale, c);
    // The translation keeps the centre in place. For a size of 100 by 40 and scale 8192, which is
    // two, the half 50, 20 turns into 100, 40; the translation is then -50, -20 plus the offset,
    // and the centre lands on 50, 20 again.
    CZuVec2 half{size_.x >> 1, size_.y >> 1};
    CZuVec2 turned = m.TransformVector(half);
    m.translation = {half.x - turned.x + offset.x, half.y - turned.y + offset.y};
    SetTransform(m);
    // Set after SetTransform, which clears it.
    stateFlags_ |= kTransformFromProperty;
}

// --- attached objects

void CZuUIElement::SetLayout(CZuUILayout* layout) {
    // Takes ownership of the layout and deletes the one before it. Setting the current layout
    // again leaves it in place but still clears the flag, so it then counts as set by code.
    if (layout != layout_) {
        if (CZuUILayout* old = layout_) {
            layout_ = nullptr;
            old->SetElement(nullptr);
            delete old;
        }
        layout_ = layout;
        if (layout) {
            layout->SetElement(this);
            // An element that is already active will not pass through Activate again, so the new
            // layout is started and given the children here.
            if (IsActive()) {
                layout->Activate();
                layout->AttachChildren(children_);
            }
        }
    }
    stateFlags_ &= uint16_t(~kLayoutFromProperty);
}

void CZuUIElement::SetFocusHandler(CZuUIFocusHandler* handler) {
    if (handler != focusHandler_) delete focusHandler_;
    focusHandler_ = handler;
    stateFlags_ &= uint16_t(~kFocusHandlerFromProperty);
}

CZuUIElementPropertyBinding* CZuUIElement::GetPropertyBinding() const {
    // The binding is held by the property set. One that is not of the element kind reads as null
    // here.
    return dynamic_cast<CZuUIElementPropertyBinding*>(properties_.Binding());
}

void CZuUIElement::SetPropertyBinding(CZuUIElementPropertyBinding* binding) {
    CZuUIElementPropertyBinding* old = GetPropertyBinding();
    if (old && old != binding) {
        // The old binding is switched off while it still knows its element.
        if (IsActive()) old->Activate(false);
        old->SetElement(nullptr);
    }
    properties_.SetBinding(binding);
    if (binding) {
        binding->SetElement(this);
        if (IsActive() && binding != old) binding->Activate(true);
    }
    stateFlags_ &= uint16_t(~kBindingFromProperty);
    // Hash 0 stands for the whole set. During activation NotifyPropertyChanged drops it, as
    // everything is read there anyway.
    NotifyPropertyChanged(0);
}

void CZuUIElement::AddEventHandler(CZuUIElementEventHandler* handler) {
    if (!handler) return;
    CZuUIElementBucketScope scope;
    // A handler added by code replaces the ones made from the property; the two kinds are not
    // mixed.
    if (HasStateFlags(kHandlersFromProperty)) DeleteEventHandlers();
    eventHandlers_.PushBack(handler);
    handler->SetElement(this);
    if (IsActive()) handler->Activate(true);
}

void CZuUIElement::DeleteEventHandlers() {
    // All handlers are switched off before the first is deleted, so none is called after another
    // has already gone.
    if (IsActive())
        for (CZuUIElementEventHandler* h : eventHandlers_) h->Activate(false);
    for (CZuUIElementEventHandler* h : eventHandlers_) {
        h->SetElement(nullptr);
        delete h;
    }
    eventHandlers_.SetSize(0);
    // A running dispatch finds the list empty and ends.
    for (HandlerCursor* c = handlerCursor_; c; c = c->outer) c->index = 0;
    stateFlags_ &= uint16_t(~kHandlersFromProperty);
}

template <typename T, typename Ptr>
static T* ReadPointer(CZuUIElement* e, const char* name) {
    Ptr p;
    // Null both when the property is missing and when it holds an object of another class.
    return e->GetProperty(name, &p, true) ? dynamic_cast<T*>(p.object) : nullptr;
}

void CZuUIElement::CreateLayoutFromProperty() {
    if (auto* src = ReadPointer<CZuUILayout, CZuPropertyPtr<CZuUILayout>>(this, "layout")) {
        // The element deletes its layout, so it takes a copy and leaves the object in the property
        // alone.
        if (auto* copy = static_cast<CZuUILayout*>(src->Clone())) {
            SetLayout(copy);
            // SetLayout has just cleared the flag, so it has to be set afterwards. The focus
            // handler and the binding follow the same order.
            stateFlags_ |= kLayoutFromProperty;
            return;
        }
    }
    // The property no longer yields a layout: one that came from it goes, one set by code stays.
    if (HasStateFlags(kLayoutFromProperty)) SetLayout(nullptr);
}

void CZuUIElement::CreateFocusHandlerFromProperty() {
    if (auto* src = ReadPointer<CZuUIFocusHandler, CZuPropertyPtr<CZuUIFocusHandler>>(this, "focusHandler")) {
        if (CZuUIFocusHandler* copy = src->Clone()) {
            SetFocusHandler(copy);
            stateFlags_ |= kFocusHandlerFromProperty;
            return;
        }
    }
    if (HasStateFlags(kFocusHandlerFromProperty)) SetFocusHandler(nullptr);
}

void CZuUIElement::CreateHandlersFromProperty() {
    CZuPropertyEventHandlerList list;
    if (GetProperty("eventHandlers", &list, true) && list.Size() > 0) {
        for (uint32_t i = 0; i < list.Size(); ++i)
            if (auto* src = dynamic_cast<CZuUIElementEventHandler*>(list.Get(i)->object))
                if (CZuUIElementEventHandler* copy = src->Clone()) AddEventHandler(copy);
        // Set after the loop. With the flag on, AddEventHandler deletes the handlers in place,
        // which rightly drops an older generation at the first copy but would drop each previous
        // copy if it were set inside.
        stateFlags_ |= kHandlersFromProperty;
        return;
    }
    if (HasStateFlags(kHandlersFromProperty)) DeleteEventHandlers();
}

void CZuUIElement::CreateBindingFromProperty() {
    using Ptr = CZuPropertyPtr<CZuUIElementPropertyBinding>;
    if (auto* src = ReadPointer<CZuUIElementPropertyBinding, Ptr>(this, "propertyBinding")) {
        if (CZuUIElementPropertyBinding* copy = src->Clone()) {
            SetPropertyBinding(copy);
            stateFlags_ |= kBindingFromProperty;
            return;
        }
    }
    if (HasStateFlags(kBindingFromProperty)) SetPropertyBinding(nullptr);
}

void CZuUIElement::CreateTransformFromProperties() {
    // Only values a set holds count as found; the defines' defaults alone make no transform.
    CZuVec2 offset{0, 0};
    int32_t scale = 4096, rotation = 0;
    bool found = GetProperty("offset", &offset, false);
    // The call stands before the || so that it runs even when something was found already; the
    // other way round scale and rotation would be skipped once an offset exists.
    found = GetProperty("scale", &scale, false) || found;
    found = GetProperty("rotation", &rotation, false) || found;
    if (found)
        SetTransformFromProperties(offset, scale, rotation);
    else if (HasStateFlags(kTransformFromProperty))
        ClearTransform();
}

void CZuUIElement::CreateFromProperties(bool layout, bool focusHandler, bool handlers, bool binding) {
    if (layout) CreateLayoutFromProperty();
    if (focusHandler) CreateFocusHandlerFromProperty();
    if (handlers) CreateHandlersFromProperty();
    if (binding) CreateBindingFromProperty();
}

// --- focus

bool CZuUIElement::HasFocus() const { return g_host && g_host->GetFocusedElement() == this; }

void CZuUIElement::SetFocus() {
    if (g_host) g_host->SetFocus(this);
}

CZuUIElement* CZuUIElement::GetFocusTarget() {
    if (IsFocusable()) return this;
    // An element that cannot take the focus passes the question to its handler; null means there
    // is nowhere to go.
    return focusHandler_ ? focusHandler_->GetFocusTarget(this) : nullptr;
}

// --- activation

void CZuUIElement::SetActive(bool on) {
    // While this is set, property notifications are ignored, so the setters used by Activate do
    // not cause a second reading of the set.
    stateFlags_ |= kActivating;
    Activate(on);
    stateFlags_ &= uint16_t(~kActivating);
    if (on) InvalidateLayout();
}

void CZuUIElement::Activate(bool on) {
    if (on) {
        // Comes first because the reads below can reach values held by parent sets.
        properties_.ResolveParent();
        if (!transform_) CreateTransformFromProperties();
        // What code attached before activation is kept; properties fill just the gaps.
        CreateFromProperties(!layout_, !focusHandler_, eventHandlers_.Size() == 0, !GetPropertyBinding());
        // kActive is still off, so SetLayout, AddEventHandler and SetPropertyBinding have attached
        // their objects without starting them. The layout is started here, the binding and the
        // handlers after the flag is set.
        if (layout_) {
            layout_->Activate();
            layout_->AttachChildren(children_);
        }
    } else {
        // kActive is still on here, so the handlers and the binding made from properties are
        // switched off before they go. Those set by code stay attached and are switched off
        // further down.
        if (HasStateFlags(kTransformFromProperty)) ClearTransform();
        if (HasStateFlags(kHandlersFromProperty)) DeleteEventHandlers();
        if (HasStateFlags(kLayoutFromProperty)) SetLayout(nullptr);
        if (HasStateFlags(kFocusHandlerFromProperty)) SetFocusHandler(nullptr);
        if (HasStateFlags(kBindingFromProperty)) SetPropertyBinding(nullptr);
    }
    stateFlags_ = on ? uint16_t(stateFlags_ | kActive) : uint16_t(stateFlags_ & ~kActive);
    if (on) {
        if (CZuUIElementPropertyBinding* b = GetPropertyBinding()) b->Activate(true);
        for (CZuUIElementEventHandler* h : eventHandlers_) h->Activate(true);
        ConnectSignals();
        ReadCachedProperties();
        // The limits have just been read, so the size is put through them again.
        SetSizeConstrained(size_);
    } else {
        DeleteSignals();
        // Signals of other elements may be connected to these handlers, so the whole tree is
        // searched from its root.
        CZuUIElement* root = this;
        while (root->parent_) root = root->parent_;
        for (CZuUIElementEventHandler* h : eventHandlers_) {
            root->RemoveConnectionsForTarget(h);
            h->Activate(false);
        }
        if (CZuUIElementPropertyBinding* b = GetPropertyBinding()) b->Activate(false);
        focusChild_ = nullptr;
    }
    for (uint32_t i = 0; i < children_.Size(); ++i) children_[i]->SetActive(on);
}

// --- properties

bool CZuUIElement::GetBoolFlag(uint16_t bit) const {
    // The cached bits are filled on activation; before that the property set is asked, with the
    // row's fallback when it has no value.
    if (IsActive()) return (boolBits_ & bit) != 0;
    const BoolRow* row = RowFor(bit);
    if (!row) return false;
    bool v = row->fallback;
    if (HasStateFlags(kAlive)) const_cast<CZuUIPropertySet&>(properties_).GetProperty(row->name, &v, true, true);
    return v;
}

void CZuUIElement::SetBoolFlag(uint16_t bit, bool value) {
    // Both the cached bit and the set are written, so the value survives a later reading of the
    // set.
    boolBits_ = value ? uint16_t(boolBits_ | bit) : uint16_t(boolBits_ & ~bit);
    if (const BoolRow* row = RowFor(bit)) properties_.SetPropertyBool(row->name, value);
}

void CZuUIElement::SetVisible(bool on) {
    if (IsVisible() == on) return;
    SetBoolFlag(kVisible, on);
    // An inactive element changes silently: no event and no hook.
    if (!IsActive()) return;
    CZuUIEventVisibility event(this);
    if (g_host) g_host->SendEvent(&event);
    OnVisibilityChanged();
}

CZuColour CZuUIElement::GetColour() const {
    if (IsActive()) return colour_;
    // The white default must match the one in ReadCachedProperties, or the colour would change on
    // activation.
    CZuColour c{255, 255, 255, 255};
    if (HasStateFlags(kAlive)) const_cast<CZuUIPropertySet&>(properties_).GetProperty("colour", &c, false, true);
    return c;
}

void CZuUIElement::SetColour(CZuColour colour) {
    colour_ = colour;
    properties_.SetPropertyColour("colour", colour);
}

int32_t CZuUIElement::GetSlot() const {
    if (IsActive()) return slot_;
    int32_t s = 0;
    if (HasStateFlags(kAlive)) const_cast<CZuUIPropertySet&>(properties_).GetProperty("slot", &s, false, true);
    return s;
}

void CZuUIElement::SetSlot(int32_t slot) {
    slot_ = slot;
    properties_.SetPropertyInt32("slot", slot);
}

namespace {
using ConstraintField = CZuVec2 ZuUISizeConstraints::*;
CZuVec2 ReadLimit(const CZuUIPropertySet& set, void (ZuUISizeConstraints::*read)(CZuPropertySet*), ConstraintField f) {
    // An inactive element's own constraints may not have been read yet, so a temporary one reads
    // the single limit from the set.
    ZuUISizeConstraints c;
    (c.*read)(const_cast<CZuUIPropertySet*>(&set));
    return c.*f;
}
}  // namespace

CZuVec2 CZuUIElement::GetSizeMin() const {
    return IsActive() ? constraints_.sizeMin : ReadLimit(properties_, &ZuUISizeConstraints::ReadSizeMin, &ZuUISizeConstraints::sizeMin);
}
CZuVec2 CZuUIElement::GetSizeMax() const {
    return IsActive() ? constraints_.sizeMax : ReadLimit(properties_, &ZuUISizeConstraints::ReadSizeMax, &ZuUISizeConstraints::sizeMax);
}
CZuVec2 CZuUIElement::GetSizeHint() const {
    return IsActive() ? constraints_.sizeHint : ReadLimit(properties_, &ZuUISizeConstraints::ReadSizeHint, &ZuUISizeConstraints::sizeHint);
}

namespace {
// Stores and writes a changed limit; false when it equals the current one.
bool SetLimit(ZuUISizeConstraints& c, CZuUIPropertySet& set, CZuVec2 v, CZuVec2 current,
              void (ZuUISizeConstraints::*store)(CZuVec2), void (ZuUISizeConstraints::*write)(CZuPropertySet*) const) {
    if (v == current) return false;
    (c.*store)(v);
    (c.*write)(&set);
    return true;
}
}  // namespace

void CZuUIElement::SetSizeMin(CZuVec2 v) {
    // The comparison uses the getter, which looks in the set while the element is inactive. An
    // equal value causes no new layout.
    if (SetLimit(constraints_, properties_, v, GetSizeMin(), &ZuUISizeConstraints::SetSizeMin, &ZuUISizeConstraints::WriteSizeMin))
        InvalidateLayout();
}
void CZuUIElement::SetSizeMax(CZuVec2 v) {
    if (SetLimit(constraints_, properties_, v, GetSizeMax(), &ZuUISizeConstraints::SetSizeMax, &ZuUISizeConstraints::WriteSizeMax))
        InvalidateLayout();
}
void CZuUIElement::SetSizeHint(CZuVec2 v) {
    if (SetLimit(constraints_, properties_, v, GetSizeHint(), &ZuUISizeConstraints::SetSizeHint, &ZuUISizeConstraints::WriteSizeHint))
        InvalidateLayout();
}

void CZuUIElement::SetStyle(const CZuUIStyle& style) {
    properties_.SetStyle(style);
    NotifyPropertyChanged(0);
}

namespace {
template <typename C>
bool ReadPointer(CZuUIElement* e, const char* name, C** out, bool useDefine) {
    CZuPropertyPtr<C> p;
    // True says the property was found; the pointer is still null when it holds an object of
    // another class.
    if (!e->GetProperty(name, &p, useDefine)) return false;
    *out = dynamic_cast<C*>(p.object);
    return true;
}
}  // namespace

bool CZuUIElement::GetPropertyFont(const char* name, CZuGxFont** out, bool useDefine) {
    return ReadPointer(this, name, out, useDefine);
}

bool CZuUIElement::GetPropertyMaterial(const char* name, CZuMaterial** out, bool useDefine) {
    return ReadPointer(this, name, out, useDefine);
}

bool CZuUIElement::GetPropertyTexture(const char* name, CZuTexture** out, bool useDefine) {
    return ReadPointer(this, name, out, useDefine);
}

bool CZuUIElement::SetPropertyFont(const char* name, CZuGxFont* font) {
    return SetProperty(name, CZuPropertyPtr<CZuGxFont>{font, 0});
}

bool CZuUIElement::SetPropertyMaterial(const char* name, CZuMaterial* material) {
    return SetProperty(name, CZuPropertyPtr<CZuMaterial>{material, 0});
}

bool CZuUIElement::SetPropertyTexture(const char* name, CZuTexture* texture) {
    return SetProperty(name, CZuPropertyPtr<CZuTexture>{texture, 0});
}

CZuPropertySet* CZuUIElement::GetInlineStyle(const char* name) {
    CZuUIStyle style;
    bool changed = false;
    // The element's own style is tried first. An inherited one is taken as the starting point and
    // then stored here, so the element has its own entry to edit.
    if (!properties_.GetProperty(name, &style, true, false)) {
        properties_.GetProperty(name, &style, true, true);
        changed = true;
    }
    if (!style.HasInline()) {
        style.MakeInline();
        changed = true;
    }
    // Written back just when something was made or taken over. Nobody is notified yet, since the
    // caller has still to fill the set; SetInStyle does so afterwards.
    if (changed) properties_.SetProperty(name, style);
    return style.GetInlineSet();
}

namespace {
template <typename F>
void SetInStyle(CZuUIElement* element, const char* styleName, F set) {
    if (!element) return;
    if (CZuPropertySet* style = element->GetInlineStyle(styleName)) set(style);
    element->NotifyPropertyChanged(ZuStringHash(styleName));
}
}  // namespace

void SetStyleProperty(CZuUIElement* element, const char* styleName, const char* propertyName, uint32_t value) {
    SetInStyle(element, styleName, [&](CZuPropertySet* s) { s->SetPropertyUInt32(propertyName, value); });
}

void SetStyleProperty(CZuUIElement* element, const char* styleName, const char* propertyName, CZuTexture* value) {
    SetInStyle(element, styleName, [&](CZuPropertySet* s) { s->SetPropertyTexture(propertyName, value); });
}

namespace {
// The element's own list, else a private copy of the one its parents hold.
CZuUIStyleList ReadStyleList(CZuUIPropertySet& set, const char* name, bool searchParents) {
    CZuUIStyleList list;
    if (set.GetProperty(name, &list, true, false)) return list;
    // Entries share their inline sets, so without the deep copy an edit here would show in the
    // parent's list.
    if (searchParents && set.GetProperty(name, &list, true, true)) return list.DeepCopy();
    return CZuUIStyleList();
}

void PadStyleList(CZuUIStyleList* list, uint32_t count) {
    while (list->Size() < count) list->Append(CZuUIStyle());
}
}  // namespace

CZuPropertySet* CZuUIElement::GetStyleListEntry(const char* name, uint32_t index, bool searchParents) {
    CZuUIStyleList list = ReadStyleList(properties_, name, searchParents);
    bool changed = false;
    if (index < list.Size()) {
        if (!list.Get(index)->HasInline()) {
            list.GetMutable(index)->MakeInline();
            changed = true;
        }
    } else {
        // Fills the gap below index with empty styles: for index 3 and a list of one, entries 1
        // and 2 are added and the new one lands at 3.
        PadStyleList(&list, index);
        CZuUIStyle made;
        made.MakeInline();
        list.Append(made);
        changed = true;
    }
    CZuUIStyle entry = *list.Get(index);  // shares the entry's inline set
    // An entry that already had an inline set is edited in place through the shared set, and the
    // list need not be stored again.
    if (changed) properties_.SetProperty(name, list);
    return entry.GetInlineSet();
}

void CZuUIElement::SetStyleListEntry(const char* name, uint32_t index, const CZuUIStyle& style, bool searchParents) {
    CZuUIStyleList list = ReadStyleList(properties_, name, searchParents);
    if (index < list.Size()) {
        *list.GetMutable(index) = style;
    } else {
        PadStyleList(&list, index);
        list.Append(style);
    }
    properties_.SetProperty(name, list);
    NotifyPropertyChanged(ZuStringHash(name));
}

void CZuUIElement::NotifyPropertyChanged(uint32_t nameHash) {
    // Before and during activation there is nothing to refresh, as Activate reads the whole set
    // itself.
    if (IsActive() && !IsActivating()) OnPropertyChanged(nameHash);
}

void CZuUIElement::ReadCachedProperties() {
    for (uint32_t i = 0; i < sizeof(kBools) / sizeof(kBools[0]); ++i) {
        // Each value goes back to its default before the read, so a property that has been removed
        // does not leave its old value behind.
        bool v = kBools[i].fallback;
        properties_.GetProperty(kBools[i].name, &v, true, true);
        boolBits_ = v ? uint16_t(boolBits_ | (1u << i)) : uint16_t(boolBits_ & ~(1u << i));
    }
    // "updatable" may have changed with the bits, and the parents have to hear of it.
    RecomputeNeedsUpdate();
    colour_ = {255, 255, 255, 255};
    properties_.GetProperty("colour", &colour_, false, true);
    constraints_.ReadAll(&properties_);
    slot_ = 0;
    properties_.GetProperty("slot", &slot_, false, true);
}

void CZuUIElement::OnPropertyChanged(uint32_t h) {
    static const uint32_t kLayout = ZuStringHash("layout"), kFocus = ZuStringHash("focusHandler"),
                          kHandlers = ZuStringHash("eventHandlers"), kBinding = ZuStringHash("propertyBinding"),
                          kOffset = ZuStringHash("offset"), kScale = ZuStringHash("scale"),
                          kRotation = ZuStringHash("rotation");
    // A transform set by code is left alone; a missing one or one made from properties may be
    // rebuilt.
    bool transformMine = !transform_ || HasStateFlags(kTransformFromProperty);
    if (h == kLayout) {
        CreateFromProperties(!layout_ || HasStateFlags(kLayoutFromProperty), false, false, false);
    } else if (h == kFocus) {
        CreateFromProperties(false, !focusHandler_ || HasStateFlags(kFocusHandlerFromProperty), false, false);
    } else if (h == kHandlers) {
        CreateFromProperties(false, false, eventHandlers_.Size() == 0 || HasStateFlags(kHandlersFromProperty), false);
    } else if (h == kBinding) {
        CreateFromProperties(false, false, false, !GetPropertyBinding() || HasStateFlags(kBindingFromProperty));
    } else if (h == kOffset || h == kScale || h == kRotation) {
        if (transformMine) CreateTransformFromProperties();
    } else if (h == 0) {
        // For a change of the whole set the attached objects are made where they are missing,
        // while existing ones stay, even those from properties. They are rebuilt when their own
        // property is named.
        CreateFromProperties(!layout_, !focusHandler_, eventHandlers_.Size() == 0, !GetPropertyBinding());
        if (transformMine) CreateTransformFromProperties();
        ReadCachedProperties();
    } else {
        // Any other name reads all cached values again, without working out which of them it
        // concerns.
        ReadCachedProperties();
    }
    InvalidateLayout();
}

void CZuUIElement::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    bool changed = false, b = false;
    // These go through the setters, so a change of visibility still sends its event. Slot and
    // colour below go straight into the cached fields, past SetSlot and SetColour, which would
    // also write the property set.
    if (ZuUIAnimatedValue(context, "visible", &b, &changed) && changed) SetVisible(b);
    if (ZuUIAnimatedValue(context, "clipped", &b, &changed) && changed) SetClipped(b);
    if (ZuUIAnimatedValue(context, "modulatesColour", &b, &changed) && changed) SetModulatesColour(b);
    ZuUIAnimatedValue(context, "slot", &slot_, &changed);
    ZuUIAnimatedValue(context, "colour", &colour_, &changed);
    if (transform_ && !HasStateFlags(kTransformFromProperty)) return;
    CZuVec2 offset{0, 0};
    int32_t scale = 4096, rotation = 0;
    // The context's scale has 12 fraction bits: with 2048, which is one half, an offset of 100
    // becomes 50.
    auto scaleOffset = [&context](CZuVec2 v) {
        return CZuVec2{int32_t(int64_t(v.x) * context.offsetScaleX >> 12), int32_t(int64_t(v.y) * context.offsetScaleY >> 12)};
    };
    ZuUIAnimatedValue(context, "offset", &offset, &changed, scaleOffset);
    bool any = changed;
    ZuUIAnimatedValue(context, "scale", &scale, &changed);
    any = any || changed;
    ZuUIAnimatedValue(context, "rotation", &rotation, &changed);
    any = any || changed;
    if (any) CreateTransformFromProperties();
}

// --- events

bool CZuUIElement::HandleEvent(void* raw) {
    auto* event = static_cast<CZuEvent*>(raw);
    if (!event) return false;
    bool consumed = false;
    // Cursors of nested dispatches form a chain on the stack, through which DeleteEventHandlers
    // reaches each running loop.
    HandlerCursor cursor{0, handlerCursor_};
    handlerCursor_ = &cursor;
    while (cursor.index < eventHandlers_.Size()) {
        // The index moves on before the call and the size is tested anew each round, so a handler
        // may delete the whole list, itself included, and the loop ends.
        CZuUIElementEventHandler* h = eventHandlers_[cursor.index++];
        // One handler consuming the event does not stop the others; it just keeps the element's
        // own reaction below from running.
        if (static_cast<IZuUIEventHandler*>(h)->HandleEvent(event)) consumed = true;
    }
    handlerCursor_ = cursor.outer;
    if (consumed) return true;
    switch (event->GetId()) {
        case kZuUIEventKey: return HandleKey(static_cast<CZuUIEventKey*>(event));
        case kZuUIEventChar: return HandleChar(static_cast<CZuUIEventChar*>(event));
        case kZuUIEventClick: return HandleClick(static_cast<CZuUIEventClick*>(event));
        case kZuUIEventPointerMove: return HandlePointerMove(static_cast<CZuUIEventPointerMove*>(event));
        case kZuUIEventPointerEnter: return HandlePointerEnter(static_cast<CZuUIEventPointerEnter*>(event));
        case kZuUIEventPointerLeave: return HandlePointerLeave(static_cast<CZuUIEventPointerLeave*>(event));
        case kZuUIEventFocus: return HandleFocus(static_cast<CZuUIEventFocus*>(event));
        case kZuUIEventLayout: return HandleLayout(static_cast<CZuUIEventLayout*>(event));
        default: return false;
    }
}

bool CZuUIElement::FilterEvent(CZuEvent* event) {
    bool consumed = false;
    for (uint32_t i = 0; i < eventHandlers_.Size(); ++i)
        if (static_cast<IZuUIEventHandler*>(eventHandlers_[i])->FilterEvent(event)) consumed = true;
    return consumed;
}

bool CZuUIElement::HandleKey(CZuUIEventKey* event) {
    // Moves the focus on release, not on press.
    if (event->pressed) return false;
    // Up, down, left, right.
    static constexpr int32_t kDirections[] = {2, 3, 0, 1};
    // The table is indexed by the distance from kZuUIKeyUp, so the four key values must follow
    // each other as up, down, left, right. Left is index 2 and gives direction 0.
    if (event->key < kZuUIKeyUp || event->key > kZuUIKeyRight) return false;
    return g_host && g_host->MoveFocus(this, kDirections[event->key - kZuUIKeyUp]);
}

bool CZuUIElement::HandleClick(CZuUIEventClick* event) {
    if (!event->pressed || !IsFocusable()) return false;
    SetFocus();
    return true;
}

// --- signals

void CZuUIElement::ConnectSignals() {
    const CZuUIDelegateRegistry* registry = Registry();
    // A nearer set wins: its signal is made first. Stored parents may loop: the walk is bounded.
    CZuPropertySet* s = &properties_;
    for (int32_t depth = 0; s && depth < 64; s = s->GetParent(), ++depth) {
        for (CZuPropertyBase* p = s->First(); p; p = p->next) {
            // Skips names that already have a signal, from a nearer set or added through
            // AddNamedSlot.
            if (!p->IsType(SignalBaseHash()) || FindSignalConnection(p->NameHash())) continue;
            auto* value = static_cast<CZuUIElementSignalBase*>(p->GetValuePtr());
            IDelegateQuery* signal = value->CreateSignal(p->NameHash());
            {
                CZuUIElementBucketScope scope;
                signals_.PushBack(signal);
            }
            value->ConnectAll(this, signal, registry);
        }
    }
}

void CZuUIElement::DeleteSignals() {
    // Signals are owned by the element, and that includes the ones handed in through AddNamedSlot.
    for (IDelegateQuery* s : signals_) delete s;
    signals_.SetSize(0);
}

void CZuUIElement::AddNamedSlot(IDelegateQuery* slot) {
    if (!slot) return;
    CZuUIElementBucketScope scope;
    signals_.PushBack(slot);
}

IDelegateQuery* CZuUIElement::FindSignalConnection(uint32_t handlerHash) const {
    for (IDelegateQuery* s : signals_)
        if (s->GetHandlerNameHash() == handlerHash) return s;
    return nullptr;
}

void CZuUIElement::AddSignalHandler(const char* signalName, const char* handlerName, const char* ownerName, bool matchClass) {
    uint32_t h = ZuStringHash(signalName);
    CZuPropertyBase* p = properties_.FindProperty(h, false);
    if (!p) {
        // An inherited value is duplicated into the element's own set before it is changed, so the
        // new slot does not reach others that use the parent's. With no value anywhere one is made
        // from the define, and a name without a define ends the call.
        CZuPropertyBase* inherited = properties_.FindProperty(h, true);
        p = inherited ? inherited->Duplicate() : ZuPropertyCreateFromDefine(h);
        if (!p) return;
        properties_.InsertProperty(p);
    }
    if (!p->IsType(SignalBaseHash())) return;
    auto* value = static_cast<CZuUIElementSignalBase*>(p->GetValuePtr());
    value->AddSlot(matchClass, ownerName, handlerName);
    // For an inactive element the stored slot is enough: ConnectSignals makes the connection on
    // activation.
    if (!IsActive()) return;
    IDelegateQuery* signal = FindSignalConnection(h);
    if (!signal) {
        signal = value->CreateSignal(h);
        CZuUIElementBucketScope scope;
        signals_.PushBack(signal);
    }
    ZuUISlotReference ref = ZuUISlotReference::Make(matchClass, ownerName, handlerName);
    // A handler that cannot be found is left unconnected, but its slot stays in the property.
    if (IDelegateQuery* d = ZuUIFindDelegate(this, ref, Registry())) signal->Connect(d);
}

void CZuUIElement::RemoveSignalHandler(const char* signalName, const char* handlerName, const char* ownerName,
                                       bool matchClass) {
    uint32_t h = ZuStringHash(signalName);
    // Looks in the element's own set alone, so an inherited slot stays stored and can be connected
    // again at the next activation.
    if (CZuPropertyBase* p = properties_.FindProperty(h, false); p && p->IsType(SignalBaseHash()))
        static_cast<CZuUIElementSignalBase*>(p->GetValuePtr())->RemoveSlot(matchClass, ownerName, handlerName);
    ZuUISlotReference ref = ZuUISlotReference::Make(matchClass, ownerName, handlerName);
    if (!IsActive()) return;
    IDelegateQuery* signal = FindSignalConnection(h);
    if (!signal) return;
    // With an owner the exact delegate is looked up and disconnected; without one, connections are
    // dropped by handler name.
    if (ref.owner) {
        if (IDelegateQuery* d = ZuUIFindDelegate(this, ref, Registry())) signal->Disconnect(d);
    } else {
        signal->DisconnectHandler(ref.handler);
    }
}

void CZuUIElement::RemoveSignalConnection(IDelegateQuery* delegate) {
    // If the delegate is itself one of this element's signals it leaves the list without being
    // deleted. Otherwise it is disconnected from each of them. The children follow in either case.
    if (!signals_.RemoveValue(delegate))
        for (IDelegateQuery* s : signals_) s->Disconnect(delegate);
    for (CZuUIElement* c : children_) c->RemoveSignalConnection(delegate);
}

void CZuUIElement::RemoveConnectionsForTarget(const void* object) {
    for (uint32_t i = 0; i < signals_.Size();) {
        IDelegateQuery* s = signals_[i];
        if (s->GetTarget() == object) {
            // Erasing moves the next signal to index i, so i stays where it is on this path.
            signals_.Erase(i, i + 1);
            delete s;
            continue;
        }
        s->DisconnectTarget(object);
        ++i;
    }
    for (CZuUIElement* c : children_) c->RemoveConnectionsForTarget(object);
}

// --- visiting and debug

void CZuUIElement::Accept(CZuUIElementVisitor* visitor) {
    if (!visitor) return;
    AcceptContents(visitor);
    if (layout_) layout_->Accept(visitor);
    // The children are handed to the visitor and not entered here, so the visitor decides whether
    // to go deeper.
    for (uint32_t i = 0; i < children_.Size(); ++i) visitor->VisitElement(children_[i]);
}

void CZuUIElement::DebugRender(ZuUIDebugRect* renderer) {
    if (renderer) renderer->Draw(CZuUIRect(0, 0, size_.x, size_.y), false, 0);
}

// --- stored form

namespace {
// An owned list of managed objects of kind T: count, then per entry its class hash and data.
template <typename T>
bool SerialiseOwnedList(CZuArray<T*>& list, bool skip) {
    // A skipped list is still written, as a count of 0, so the reader finds the same layout of
    // data either way.
    uint32_t count = skip ? 0 : list.Size();
    ZuSerialiseUInt32(&count);
    if (!ZuSerialiseIsReading()) {
        for (uint32_t i = 0; i < count; ++i) {
            CZuManaged* m = list[i];
            ZuSerialiseManagedObject(&m);
        }
        return true;
    }
    // A failed read ends the loop at once, whatever count was stored. Entries that come back null
    // are not added.
    for (uint32_t i = 0; i < count && !ZuSerialiseFailed(); ++i)
        if (T* t = ZuSerialiseOwned<T>(nullptr)) list.PushBack(t);
    return !ZuSerialiseFailed();
}

template <typename T>
void SerialiseOwned(T** object, bool skip) {
    // Skipping writes a null object in the place of the real one, which keeps the order of the
    // data.
    T* read = ZuSerialiseOwned<T>(skip ? nullptr : *object);
    if (ZuSerialiseIsReading()) *object = read;
}
}  // namespace

void CZuUIElement::Serialise() {
    CZuUIElementBucketScope scope;
    bool reading = ZuSerialiseIsReading();
    CZuManaged::Serialise();
    // What the element held before is dropped first, as the list reader appends. The children read
    // next have no parent yet; Resolve links them.
    if (reading) DestroyChildren();
    // What properties made is not stored: it comes back at activation.
    if (!SerialiseOwnedList(children_, false)) return;
    size_.Serialise();
    pos_.Serialise();
    properties_.Serialise();
    if (reading) {
        // The old objects are deleted before reading, since SerialiseOwned overwrites the pointers
        // without freeing what they held.
        SetLayout(nullptr);
        SetFocusHandler(nullptr);
        DeleteEventHandlers();
    }
    SerialiseOwned(&layout_, !reading && HasStateFlags(kLayoutFromProperty));
    SerialiseOwned(&focusHandler_, !reading && HasStateFlags(kFocusHandlerFromProperty));
    SerialiseOwnedList(eventHandlers_, !reading && HasStateFlags(kHandlersFromProperty));
}

void CZuUIElement::Resolve() {
    // Does for children that were read what AddChild does for new ones: the count and the parent
    // link. All are linked before the first is resolved.
    for (CZuUIElement* c : children_) {
        ++c->refCount;
        c->SetParent(this);
    }
    for (CZuUIElement* c : children_) c->Resolve();
    if (CZuUIElementPropertyBinding* b = GetPropertyBinding()) b->SetElement(this);
    properties_.Resolve();
    if (CZuUILayout* l = layout_) {
        // Reading filled the pointer directly, so the layout does not know its element yet. It is
        // taken out first because SetLayout does nothing with a layout that is already in place.
        layout_ = nullptr;
        l->Resolve();
        SetLayout(l);
    }
    if (focusHandler_) focusHandler_->Resolve();
    for (CZuUIElementEventHandler* h : eventHandlers_) h->SetElement(this);
    for (CZuUIElementEventHandler* h : eventHandlers_) h->Resolve();
}

// --- copies

void CZuUIElement::CopyTo(CZuUIElement* other) const {
    CZuUIElementBucketScope scope;
    other->SetName("");
    // The copy takes over the hash itself, as the name text has just been emptied.
    other->SetNameHash(nameHash_);
    other->children_.Reserve(children_.Size());
    for (CZuUIElement* c : children_)
        if (CZuUIElement* copy = c->Clone()) other->AddChild(copy);
    other->boolBits_ = boolBits_;
    if (focusChild_) {
        // The pointer belongs to this tree, so the focus child is carried over by its position in
        // the list.
        int32_t i = children_.Find(focusChild_);
        other->focusChild_ = other->GetChild(uint32_t(i));
    }
    other->eventHandlers_.Reserve(eventHandlers_.Size());
    for (CZuUIElementEventHandler* h : eventHandlers_)
        if (CZuUIElementEventHandler* copy = h->Clone()) other->AddEventHandler(copy);
    // Copied after the last handler is added, because AddEventHandler deletes the handlers in
    // place when it finds the flag set.
    other->stateFlags_ = uint16_t((other->stateFlags_ & ~kHandlersFromProperty) | (stateFlags_ & kHandlersFromProperty));
    other->constraints_ = constraints_;
    other->size_ = size_;
    other->pos_ = pos_;
    other->slot_ = slot_;
    other->colour_ = colour_;
    if (transform_) {
        // Uses malloc, since transforms are released with free.
        other->transform_ = static_cast<CZuMat2D*>(malloc(sizeof(CZuMat2D)));
        *other->transform_ = *transform_;
    }
    if (layout_) {
        other->SetLayout(static_cast<CZuUILayout*>(layout_->Clone()));
        // SetLayout clears the flag, so it is carried over afterwards; the same holds for the
        // focus handler.
        other->stateFlags_ |= stateFlags_ & kLayoutFromProperty;
    }
    if (focusHandler_) {
        other->SetFocusHandler(focusHandler_->Clone());
        other->stateFlags_ |= stateFlags_ & kFocusHandlerFromProperty;
    }
    other->properties_.CopyFrom(properties_);
    // A binding that came along with the properties has to learn that it now serves the copy.
    if (CZuUIElementPropertyBinding* b = other->GetPropertyBinding()) b->SetElement(other);
    other->stateFlags_ = uint16_t((other->stateFlags_ & ~kBindingFromProperty) | (stateFlags_ & kBindingFromProperty));
}

CZuUIElement* CZuUIElement::Clone() const { return ZuUICloneByClass(*this); }

// The loaded resource serves as a template and stays as it is; the caller gets a copy of its own.
// Without a group the resource manager is searched. A missing resource or one of another class
// gives null.
CZuUIElement* ZuUICloneElementResource(const char* name, CZuResGroup* group) {
    CZuResource* r = nullptr;
    if (group) {
        r = group->GetResNamed(name, "CZuUIElement", 0);
    } else if (CZuResManager* rm = ZuResManager()) {
        r = rm->GetResNamed(name, "CZuUIElement", 0x2);
    }
    auto* e = dynamic_cast<CZuUIElement*>(r);
    return e ? e->Clone() : nullptr;
}

}  // namespace zu
