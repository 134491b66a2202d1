// Layouts place the children of one element: an ordered list of containers, each wrapping
// one item (an element item, a nested layout or a spacer) with its alignment, border and
// the caches of its last measurement and area. The base layout stacks every item over the
// whole area.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/core/objects/managed.h"
#include "engine/ui/layout/size_constraints.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/style/style.h"

namespace zu {

class CZuUIElement;
class CZuUIElementVisitor;
struct ZuUIDebugRect;
class CZuUILayout;
class CZuUILayoutItemContainer;

class CZuUILayoutItem : public CZuResource, public IZuDecomposable {
public:
    CZuUILayoutItem() = default;
    CZuUILayoutItem(const CZuUILayoutItem&) = delete;
    CZuUILayoutItem& operator=(const CZuUILayoutItem&) = delete;
    ~CZuUILayoutItem() override;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    void Serialise() override;
    void Resolve() override;
    uint32_t SetName(const char* name) override;
    const char* GetClassName() const override { return "CZuResource"; }

    virtual void Measure(CZuVec2* out, CZuVec2 available) = 0;
    virtual void Arrange(CZuVec2 pos, CZuVec2 size) = 0;
    virtual void CopyTo(CZuUILayoutItem* dst) const;
    virtual void Activate();
    virtual void InvalidateLayout();
    virtual bool AttachElement(CZuUIElement* element) { return false; }
    virtual bool DetachElement(CZuUIElement* element) { return false; }
    virtual bool HoldsElement(const CZuUIElement* element) const { return false; }
    virtual CZuUIElement* GetLayoutElement() const;
    virtual void Accept(CZuUIElementVisitor* visitor) {}
    virtual void DebugRender(ZuUIDebugRect* renderer) {}
    virtual bool DropAt(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuVec2 areaPos, CZuVec2 areaSize) {
        return false;
    }
    virtual void RemoveItem(CZuUILayoutItem* item) = 0;

    // A new object of this class through the class factory, filled by CopyTo.
    CZuUILayoutItem* Clone() const;
    void SetOwner(CZuUILayoutItem* owner);
    CZuUILayoutItem* GetOwner() const { return owner_; }
    CZuUIPropertySet& Properties() { return properties_; }
    const CZuUIPropertySet& Properties() const { return properties_; }

protected:
    CZuUILayoutItem* owner_ = nullptr;
    CZuUIPropertySet properties_;
};

class CZuUIElementItem : public CZuUILayoutItem {
public:
    CZuUIElementItem() = default;
    // Built for an element: the element's back reference points here.
    explicit CZuUIElementItem(CZuUIElement* element);
    ~CZuUIElementItem() override;
    const char* GetClassName() const override { return "CZuUIElementItem"; }
    // Element items store nothing: their container makes them when the element attaches.
    void Serialise() override {}
    void Resolve() override {}

    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void Activate() override;
    bool AttachElement(CZuUIElement* element) override;
    bool DetachElement(CZuUIElement* element) override;
    bool HoldsElement(const CZuUIElement* element) const override { return element && element == element_; }
    void Accept(CZuUIElementVisitor* visitor) override;
    void RemoveItem(CZuUILayoutItem*) override {}

    CZuUIElement* GetElement() const { return element_; }

private:
    CZuUIElement* element_ = nullptr;
};

class CZuUILayoutItemContainer : public CZuUILayoutItem {
public:
    CZuUILayoutItemContainer() = default;
    ~CZuUILayoutItemContainer() override;
    const char* GetClassName() const override { return "CZuUILayoutItemContainer"; }
    void Serialise() override;
    void Resolve() override;

    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    void InvalidateLayout() override;
    bool AttachElement(CZuUIElement* element) override;
    bool DetachElement(CZuUIElement* element) override;
    bool HoldsElement(const CZuUIElement* element) const override;
    void Accept(CZuUIElementVisitor* visitor) override;
    void DebugRender(ZuUIDebugRect* renderer) override;
    bool DropAt(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuVec2 areaPos, CZuVec2 areaSize) override;
    void RemoveItem(CZuUILayoutItem* item) override;

    void SetChild(CZuUILayoutItem* item);
    CZuUILayoutItem* GetChild() const { return child_; }
    void SetAlignment(int32_t alignH, int32_t alignV);
    void SetBorder(CZuSVec2 border);
    int32_t GetAlignH() const { return alignH_; }
    int32_t GetAlignV() const { return alignV_; }
    CZuSVec2 GetBorder() const { return border_; }
    void ReadAlignment();
    void SetAlignmentFromPoint(CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize);

    // grow adds twice the border on every bounded axis, otherwise takes it off (never below 0).
    CZuVec2 AdjustForBorder(CZuVec2 size, bool grow) const;
    // The child's measurement, asked again only for an available size that is neither the
    // last one asked nor the last answer.
    CZuVec2 GetMeasuredSize(CZuVec2 available);
    void MeasureWithBorder(CZuVec2* out, CZuVec2 available);
    void Place(CZuVec2 areaPos, CZuVec2 areaSize, CZuVec2* pos, CZuVec2* size);
    void ArrangeInArea(CZuVec2 pos, CZuVec2 size);
    void GetPlacement(CZuVec2* pos, CZuVec2* size) { Place(areaPos_, areaSize_, pos, size); }
    CZuVec2 GetAreaPos() const { return areaPos_; }
    CZuVec2 GetAreaSize() const { return areaSize_; }
    // Whether point lies in the cached area; the tolerance counts only for an empty area.
    bool AreaContains(CZuVec2 point, int16_t tolerance) const;

private:
    void ResetCaches();

    CZuUILayoutItem* child_ = nullptr;
    int32_t alignH_ = 0;
    int32_t alignV_ = 0;
    CZuSVec2 border_{0, 0};
    CZuVec2 lastAvailable_{-1, -1};
    CZuVec2 lastMeasured_{-1, -1};
    CZuVec2 areaPos_{kZuUIUnbounded, kZuUIUnbounded};
    CZuVec2 areaSize_{kZuUIUnbounded, kZuUIUnbounded};
};

class CZuUILayout : public CZuUILayoutItem {
public:
    CZuUILayout() = default;
    ~CZuUILayout() override;
    const char* GetClassName() const override { return "CZuUILayout"; }
    void Serialise() override;
    void Resolve() override;

    void Measure(CZuVec2* out, CZuVec2 available) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    void InvalidateLayout() override;
    bool AttachElement(CZuUIElement* element) override;
    bool DetachElement(CZuUIElement* element) override;
    bool HoldsElement(const CZuUIElement* element) const override;
    CZuUIElement* GetLayoutElement() const override;
    void Accept(CZuUIElementVisitor* visitor) override;
    bool DropAt(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuVec2 areaPos, CZuVec2 areaSize) override;
    void RemoveItem(CZuUILayoutItem* item) override;
    virtual CZuUILayoutItemContainer* CreateItem();
    virtual bool DropIntoItem(CZuUILayoutItem* item, CZuVec2 point, int16_t tolerance, CZuUILayoutItemContainer* container);
    virtual CZuUILayoutItemContainer* DropOnItem(CZuUILayoutItem* item, CZuVec2 point, CZuUILayoutItemContainer* container);
    virtual CZuUILayoutItemContainer* DropInArea(CZuUILayoutItem* item, CZuVec2 point, CZuVec2 areaPos, CZuVec2 areaSize);

    CZuUILayoutItemContainer* AddItem(CZuUILayoutItem* item);
    void AddElement(CZuUIElement* element, int32_t alignH, int32_t alignV, CZuSVec2 border);
    void AddLayoutItem(CZuUILayoutItem* item, int32_t alignH, int32_t alignV, CZuSVec2 border);
    void SetItemPlacement(CZuUILayoutItemContainer* container, int32_t alignH, int32_t alignV, CZuSVec2 border);
    void SetItemOrder(CZuUILayoutItemContainer* container, int16_t order);
    void SetElement(CZuUIElement* element) { element_ = element; }
    CZuUIElement* GetElement() const { return element_; }
    bool GetSizeToSpace() const { return sizeToSpace_; }
    void SetSizeToSpace(bool on);
    uint32_t GetNumItems() const { return items_.Size(); }
    CZuUILayoutItemContainer* GetItem(uint32_t index) const;
    CZuUILayoutItemContainer* FindItemForElement(const CZuUIElement* element) const;
    CZuUILayoutItemContainer* FindItem(const CZuUILayoutItem* child) const;
    int32_t IndexOf(const CZuUILayoutItem* item, bool throughNesting) const;
    void AttachChildren(const CZuArray<CZuUIElement*>& children);
    void ActivateItem(CZuUILayoutItemContainer* container) { container->Activate(); }
    bool IsDirty() const { return dirty_; }
    bool IsActive() const { return active_; }

protected:
    // Takes the container into the list, made owned by this layout.
    void CreateOwnedItem(CZuUILayoutItemContainer* container);
    // Moves the container at from to index to (to counted before the removal).
    void MoveItem(uint32_t from, uint32_t to);

    CZuUIElement* element_ = nullptr;
    CZuManagedList items_;
    bool dirty_ = true;
    bool active_ = false;
    bool sizeToSpace_ = false;
};

class CZuUILayoutSpacer : public CZuUILayoutItem {
public:
    CZuUILayoutSpacer() = default;
    const char* GetClassName() const override { return "CZuUILayoutSpacer"; }
    void Measure(CZuVec2* out, CZuVec2 available) override { constraints_.Apply(out, available, true, true); }
    void Arrange(CZuVec2, CZuVec2) override {}
    void CopyTo(CZuUILayoutItem* dst) const override;
    void Activate() override;
    void RemoveItem(CZuUILayoutItem*) override {}

    void SetSizeHint(CZuVec2 v);
    void SetSizeMin(CZuVec2 v);
    void SetSizeMax(CZuVec2 v);
    const ZuUISizeConstraints& Constraints() const { return constraints_; }

private:
    ZuUISizeConstraints constraints_;
};

// Offset of an item of size inside an area on one axis: 0 keeps the border, 1 centres
// (ignoring the border), 2 keeps the border at the far side.
int32_t ZuUIGetAlignOffset(int32_t alignment, int32_t area, int32_t border, int32_t size);

}  // namespace zu
