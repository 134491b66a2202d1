// The node of the UI tree and base of every widget and game screen. An element owns its
// children, its property set, and attached objects that code sets or that its properties
// make while it is active (layout, focus handler, transform, event handlers, binding); it
// caches a few properties while active. The virtual slots keep their order: derived
// classes append theirs after OnVisibilityChanged.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/managed.h"
#include "engine/ui/event/ui_event.h"
#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/signal/element_signal.h"
#include "engine/ui/style/style.h"
#include "engine/ui/style/style_locator.h"
#include "engine/ui/ui_objects.h"

namespace zu {

class CZuUILayout;
class CZuUILayoutItem;
class CZuUILayoutItemContainer;
class CZuUIElementItem;
class CZuUIFocusHandler;
class CZuUIElementPropertyBinding;
class ZuUIRenderContext;
class CZuResGroup;
struct ZuUIDebugRect;
class CZuUIElement;

// Walks an element's contents, layout and children.
class CZuUIElementVisitor {
public:
    virtual ~CZuUIElementVisitor() = default;
    virtual void VisitElement(CZuUIElement* element) {}
    virtual void VisitContents(CZuUIElement* element, void* part) {}
    virtual void VisitContainer(CZuUILayoutItemContainer* container) {}
    virtual void VisitLayoutItem(CZuUILayoutItem* item) {}
    virtual void VisitLayoutElement(CZuUIElement* element) {}
};

class CZuUIElement : public CZuResource, public IZuDecomposable, public IZuUIEventHandler {
public:
    enum StateFlag : uint16_t {
        kActive = 0x1,
        kActivating = 0x2,
        kLayoutDirty = 0x4,
        kLayoutFromProperty = 0x8,
        kFocusHandlerFromProperty = 0x10,
        kTransformFromProperty = 0x20,
        kHandlersFromProperty = 0x40,
        kBindingFromProperty = 0x80,
        kNeedsUpdate = 0x100,
        kChildNeedsUpdate = 0x200,
        kAlive = 0x400,
    };
    enum BoolBit : uint16_t {
        kUpdatable = 0x1,
        kVisible = 0x2,
        kClipped = 0x4,
        kSizeToContent = 0x8,
        kModulatesColour = 0x10,
    };

    CZuUIElement();
    CZuUIElement(const CZuUIElement&) = delete;
    CZuUIElement& operator=(const CZuUIElement&) = delete;
    ~CZuUIElement() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // Slots of the managed object.
    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void* event) override;
    uint32_t SetName(const char* name) override;
    const char* GetClassName() const override { return "CZuUIElement"; }
    void AddMenuItems(CZuMenu*) override {}

    // The element's own slots, in order.
    virtual void Update(int32_t deltaMs);
    virtual void Render(ZuUIRenderContext* parent);
    virtual void ApplyPropertySet(const ZuUIPropertyApplyContext& context);
    virtual void Accept(CZuUIElementVisitor* visitor);
    virtual void FindElementsInRect(CZuArray<CZuUIElement*>* list, const CZuUIRect& rect);
    virtual CZuUIElement* GetElementAt(CZuVec2 point);
    virtual void CopyTo(CZuUIElement* other) const;
    virtual void GetWorldTransform(CZuMat2D* out) const;
    virtual void Measure(CZuVec2* out, CZuVec2 available);
    virtual void Arrange(CZuVec2 pos, CZuVec2 size);
    virtual bool IsFocusable() const { return false; }
    virtual bool CanTakeFocus() const { return IsFocusable() || focusHandler_; }
    virtual CZuUIElement* GetFocusTarget();
    virtual void ApplyRenderState(ZuUIRenderContext* context);
    virtual void DebugRender(ZuUIDebugRect* renderer);
    virtual void Activate(bool on);
    virtual void OnUpdate(int32_t deltaMs) {}
    virtual void AcceptContents(CZuUIElementVisitor* visitor) {}
    virtual bool HandleKey(CZuUIEventKey* event);
    virtual bool HandleChar(CZuUIEventChar* event) { return false; }
    virtual bool HandleClick(CZuUIEventClick* event);
    virtual bool HandlePointerMove(CZuUIEventPointerMove* event) { return false; }
    virtual bool HandlePointerEnter(CZuUIEventPointerEnter* event) { return false; }
    virtual bool HandlePointerLeave(CZuUIEventPointerLeave* event) { return false; }
    virtual bool HandleFocus(CZuUIEventFocus* event) { return false; }
    virtual bool HandleLayout(CZuUIEventLayout* event) { return false; }
    virtual void OnPropertyChanged(uint32_t nameHash);
    virtual void RenderContents(ZuUIRenderContext* context) {}
    virtual bool ContainsPoint(CZuVec2 point) const { return false; }
    virtual void GetDrawBounds(CZuUIRect* out) const { *out = CZuUIRect(0, 0, kZuUIUnbounded, kZuUIUnbounded); }
    virtual void MeasureContent(CZuVec2* out, CZuVec2 available) { *out = {0, 0}; }
    virtual void OnChildAdded(CZuUIElement* child) {}
    virtual void OnChildRemoved(CZuUIElement* child) {}
    virtual void OnPositionChanged() {}
    virtual void OnSizeChanged() {}
    virtual void OnVisibilityChanged() {}

    // The event-handler face.
    bool HandleEvent(CZuEvent* event) override { return HandleEvent(static_cast<void*>(event)); }
    bool FilterEvent(CZuEvent* event) override;

    // Tree.
    CZuUIElement* GetParent() const { return parent_; }
    uint32_t GetNumChildren() const { return children_.Size(); }
    // Null for an index outside the children.
    CZuUIElement* GetChild(uint32_t index) const { return index < children_.Size() ? children_[index] : nullptr; }
    const CZuArray<CZuUIElement*>& Children() const { return children_; }
    CZuUIElement* FindChild(const char* name, bool recursive) const;
    bool IsDescendantOf(const CZuUIElement* element) const;
    bool IsAncestorOf(const CZuUIElement* element) const { return element && element->IsDescendantOf(this); }
    void AddChild(CZuUIElement* child);
    void RemoveChild(CZuUIElement* child);
    void DestroyChildren();
    CZuUIElement* GetFocusChild() const { return focusChild_; }
    void SetFocusChild(CZuUIElement* child) { focusChild_ = child; }

    // Geometry.
    CZuVec2 GetPos() const { return pos_; }
    CZuVec2 GetSize() const { return size_; }
    void SetPos(CZuVec2 pos, bool invalidate);
    void SetSize(CZuVec2 size, bool invalidate);
    void SetSizeConstrained(CZuVec2 size);
    CZuUIRect GetFrame() const;
    // point (from the top-left corner, own transform left out) in screen space.
    CZuVec2 GetScreenPos(CZuVec2 point) const;
    // Places the element at base moved by a screen-space delta turned into the parent's space.
    void MoveByScreenDelta(CZuVec2 base, CZuVec2 delta);
    void InvalidateLayout();
    // Measure within available, no larger than it; arrange at pos; then a layout event.
    void LayoutWithin(CZuVec2 pos, CZuVec2 available);
    // The draw bounds in parent space.
    void GetDrawRect(CZuUIRect* out) const;
    // The union of the children's draw rectangles in own space.
    void GetChildrenDrawBounds(CZuUIRect* out) const;
    // context set up from parent with the element's render state; false when it is clipped away.
    bool DeriveRenderState(ZuUIRenderContext* context, const ZuUIRenderContext& parent);
    // The visible children drawn into context in draw order.
    void RenderChildren(ZuUIRenderContext* context);
    // The topmost visible child hit at point (own space), or null.
    CZuUIElement* GetChildAt(CZuVec2 point);
    const CZuMat2D& GetTransform() const { return transform_ ? *transform_ : ZuMat2DIdentity; }
    bool HasTransform() const { return transform_ != nullptr; }
    void SetTransform(const CZuMat2D& matrix);
    void ClearTransform();
    void SetTransformFromProperties(CZuVec2 offset, int32_t scale, int32_t rotation);

    // Attached objects.
    CZuUILayout* GetLayout() const { return layout_; }
    void SetLayout(CZuUILayout* layout);
    CZuUIElementItem* GetLayoutItem() const { return layoutItem_; }
    void SetLayoutItem(CZuUIElementItem* item) { layoutItem_ = item; }
    CZuUIFocusHandler* GetFocusHandler() const { return focusHandler_; }
    void SetFocusHandler(CZuUIFocusHandler* handler);
    CZuUIElementPropertyBinding* GetPropertyBinding() const;
    void SetPropertyBinding(CZuUIElementPropertyBinding* binding);
    void AddEventHandler(CZuUIElementEventHandler* handler);
    void DeleteEventHandlers();
    uint32_t GetNumEventHandlers() const { return eventHandlers_.Size(); }
    CZuUIElementEventHandler* GetEventHandler(uint32_t i) const { return i < eventHandlers_.Size() ? eventHandlers_[i] : nullptr; }

    // Focus, through the view; nothing without one.
    bool HasFocus() const;
    void SetFocus();

    // Flags and cached properties.
    bool HasStateFlags(uint16_t mask) const { return (stateFlags_ & mask) != 0; }
    uint16_t GetStateFlags() const { return stateFlags_; }
    bool IsActive() const { return HasStateFlags(kActive); }
    bool IsActivating() const { return HasStateFlags(kActivating); }
    void SetActive(bool on);
    bool GetBoolFlag(uint16_t bit) const;
    void SetBoolFlag(uint16_t bit, bool value);
    uint16_t GetBoolBits() const { return boolBits_; }
    bool IsVisible() const { return GetBoolFlag(kVisible); }
    void SetVisible(bool on);
    void SetClipped(bool on) { SetBoolFlag(kClipped, on); }
    void SetModulatesColour(bool on) { SetBoolFlag(kModulatesColour, on); }
    void SetSizeToContent(bool on) { SetBoolFlag(kSizeToContent, on); }
    void SetUpdatable(bool on);
    void SetNeedsUpdate(bool on);
    CZuColour GetColour() const;
    void SetColour(CZuColour colour);
    int32_t GetSlot() const;
    void SetSlot(int32_t slot);
    CZuVec2 GetSizeMin() const;
    CZuVec2 GetSizeMax() const;
    CZuVec2 GetSizeHint() const;
    void SetSizeMin(CZuVec2 v);
    void SetSizeMax(CZuVec2 v);
    void SetSizeHint(CZuVec2 v);
    const ZuUISizeConstraints& GetSizeConstraints() const { return constraints_; }
    void SetStyle(const CZuUIStyle& style);
    void NotifyPropertyChanged(uint32_t nameHash);
    void ReadCachedProperties();

    // Properties.
    CZuUIPropertySet& Properties() { return properties_; }
    const CZuUIPropertySet& Properties() const { return properties_; }
    // Typed reads of the element's set (binding, own set, parents, and the define's default
    // when useDefine); false with out unchanged when absent or while the element is dying.
    template <typename T>
    bool GetProperty(const char* name, T* out, bool useDefine) {
        return HasStateFlags(kAlive) && properties_.GetProperty(name, out, !useDefine, true);
    }
    bool GetPropertyVec2(const char* name, CZuVec2* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    bool GetPropertyBool(const char* name, bool* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    bool GetPropertyInt32(const char* name, int32_t* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    bool GetPropertyString(const char* name, CZuPropertyString* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    bool GetPropertySVec2(const char* name, CZuSVec2* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    bool GetPropertyFont(const char* name, CZuGxFont** out, bool useDefine);
    bool GetPropertyMaterial(const char* name, CZuMaterial** out, bool useDefine);
    bool GetPropertyTexture(const char* name, CZuTexture** out, bool useDefine);
    bool GetPropertyStyleList(const char* name, CZuUIStyleList* out, bool useDefine) { return GetProperty(name, out, useDefine); }
    // Writes into the element's own set; a change reaches OnPropertyChanged while active.
    template <typename T>
    bool SetProperty(const char* name, const T& value) {
        bool changed = properties_.SetProperty(name, value);
        if (changed) NotifyPropertyChanged(ZuStringHash(name));
        return changed;
    }
    bool SetPropertyString(const char* name, const char* text) { return SetProperty(name, CZuPropertyString(text)); }
    bool SetPropertyFont(const char* name, CZuGxFont* font);
    bool SetPropertyMaterial(const char* name, CZuMaterial* material);
    bool SetPropertyTexture(const char* name, CZuTexture* texture);
    // The inline set of the style property name, made the element's own (copied from the
    // parents, made inline) first when needed, for the caller to edit.
    CZuPropertySet* GetInlineStyle(const char* name);
    // The inline set of entry index of the style-list property name, padding the list with
    // empty styles up to it; a changed list is written to the element's own set.
    CZuPropertySet* GetStyleListEntry(const char* name, uint32_t index, bool searchParents);
    void SetStyleListEntry(const char* name, uint32_t index, const CZuUIStyle& style, bool searchParents);

    // Signals.
    void AddSignalHandler(const char* signalName, const char* handlerName, const char* ownerName, bool matchClass);
    void RemoveSignalHandler(const char* signalName, const char* handlerName, const char* ownerName, bool matchClass);
    void RemoveSignalConnection(IDelegateQuery* delegate);
    void RemoveConnectionsForTarget(const void* object);
    IDelegateQuery* FindSignalConnection(uint32_t handlerHash) const;
    // A named action of the element: found by its handler name like the live signals and
    // deleted with them when the element deactivates.
    void AddNamedSlot(IDelegateQuery* slot);
    uint32_t GetNumSignals() const { return signals_.Size(); }
    IDelegateQuery* GetSignal(uint32_t i) const { return i < signals_.Size() ? signals_[i] : nullptr; }
    // Invokes the live signal named name with args; false when there is none of that
    // name and signature.
    template <typename... A>
    bool EmitSignal(const char* name, A... args) {
        auto* signal = dynamic_cast<IDelegateN<A...>*>(FindSignalConnection(ZuStringHash(name)));
        if (!signal) return false;
        signal->Invoke(args...);
        return true;
    }

    CZuUIElement* Clone() const;

    // The counter behind "unnamed_element_%u", shared by all parents.
    static uint32_t UnnamedCounter();

private:
    struct HandlerCursor;

    void SetParent(CZuUIElement* parent);
    void RecomputeNeedsUpdate();
    void ChildUpdateChanged();
    void CreateFromProperties(bool layout, bool focusHandler, bool handlers, bool binding);
    void CreateLayoutFromProperty();
    void CreateFocusHandlerFromProperty();
    void CreateHandlersFromProperty();
    void CreateBindingFromProperty();
    void CreateTransformFromProperties();
    void ConnectSignals();
    void DeleteSignals();
    void ReplaceTransform(CZuMat2D* matrix);
    void FindElementsFrom(CZuArray<CZuUIElement*>* list, const CZuUIRect& rect, const CZuMat2D& parentWorld,
                          const CZuUIRect* clip);

    CZuUIElement* parent_ = nullptr;
    CZuArray<CZuUIElement*> children_;
    uint16_t stateFlags_ = 0;
    uint16_t boolBits_ = kVisible;
    CZuUIElement* focusChild_ = nullptr;
    CZuArray<CZuUIElementEventHandler*> eventHandlers_;
    HandlerCursor* handlerCursor_ = nullptr;
    CZuArray<IDelegateQuery*> signals_;
    CZuUIFocusHandler* focusHandler_ = nullptr;
    CZuVec2 pos_{0, 0};
    CZuVec2 size_{0, 0};
    ZuUISizeConstraints constraints_;
    CZuUILayout* layout_ = nullptr;
    CZuUIElementItem* layoutItem_ = nullptr;
    int32_t slot_ = 0;
    CZuMat2D* transform_ = nullptr;
    CZuColour colour_{255, 255, 255, 255};
    CZuUIPropertySet properties_;
};

// Sets propertyName in the inline set of element's style property styleName (made the
// element's own and inline first), then tells the element that the style changed, whether
// or not the value did.
void SetStyleProperty(CZuUIElement* element, const char* styleName, const char* propertyName, uint32_t value);
void SetStyleProperty(CZuUIElement* element, const char* styleName, const char* propertyName, CZuTexture* value);

// Looks up an element resource by name in group, or in every group when group is null, and
// answers its clone; null when there is none.
CZuUIElement* ZuUICloneElementResource(const char* name, CZuResGroup* group);

}  // namespace zu
