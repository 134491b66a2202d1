// The picker view: wheels side by side, one per component of an item source, each a
// vertical strip of equally high rows that is dragged, flung or stepped by keys and comes
// to rest with one row in the middle band. The view keeps the chosen row of every
// component in "selectionSet" and reports changes through "OnPickerViewSelection" and a
// picker-view event. The library has no concrete source: applications bring their own.
#pragma once

#include <cstdint>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/scroll/scroll_motion.h"

namespace zu {

class IZuUIDrawable;
class CZuUIPickerView;

class CZuUIPickerViewItemSource : public CZuResource {
public:
    static void* operator new(size_t size) { return ZuUIAlloc(size); }
    static void operator delete(void* p);
    const char* GetClassName() const override { return "CZuUIPickerViewItemSource"; }

    virtual int32_t GetComponentCount() = 0;
    virtual int32_t GetRowCount(int32_t component) = 0;
    // The element shown for a row; the wheel owns it until ReleaseRowElement gives it back.
    virtual CZuUIElement* CreateRowElement(int32_t component, int32_t row) = 0;
    virtual void ReleaseRowElement(CZuUIElement* element, int32_t component, int32_t row) = 0;
    // A weight: wheels share the width in proportion to it.
    virtual int32_t GetComponentWidth(int32_t component) = 0;
    virtual int32_t GetRowHeight(int32_t component, int32_t wheelWidth) = 0;
    virtual void Activate(bool on) {}
    // Copies what a clone needs; the owner is not copied.
    virtual void CopyTo(CZuUIPickerViewItemSource* other) const {}

    CZuUIPickerViewItemSource* Clone() const { return ZuUICloneByClass(*this); }
    CZuUIElement* GetOwner() const { return owner_; }
    void SetOwner(CZuUIElement* owner) { owner_ = owner; }

private:
    CZuUIElement* owner_ = nullptr;
};

class CZuUIPickerWheel : public CZuUIElement {
public:
    CZuUIPickerWheel();
    ~CZuUIPickerWheel() override;
    const char* GetClassName() const override { return "CZuUIPickerWheel"; }

    void Render(ZuUIRenderContext* parent) override;
    CZuUIElement* GetElementAt(CZuVec2 point) override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    bool IsFocusable() const override { return true; }
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    bool HandlePointerMove(CZuUIEventPointerMove* event) override;
    bool HandlePointerLeave(CZuUIEventPointerLeave* event) override;
    bool HandleFocus(CZuUIEventFocus* event) override;
    bool ContainsPoint(CZuVec2) const override { return true; }
    void OnChildRemoved(CZuUIElement* child) override;
    void OnSizeChanged() override;

    void Init(CZuUIPickerView* view, int32_t component);
    int32_t GetSelectedRow() const { return selectedRow; }
    void SetSelection(int32_t row, bool animate);
    // The middle band (own space) where the chosen row comes to rest.
    CZuUIRect GetSelectionBand() const;
    CZuVec2 GetOffset() const { return wheelOffset; }
    int32_t GetFirstRow() const { return firstRow; }
    uint32_t GetRowElementCount() const { return rows.Size(); }

    CZuArray<CZuUIElement*> rows;
    int32_t firstRow = 0;
    CZuUIPickerView* view = nullptr;
    int32_t component = -1;
    int32_t selectedRow = 0;
    int32_t rowCount = -1;
    int32_t rowHeight = -1;
    bool rowsDirty = false;
    bool reportPending = false;
    bool pressed = false;
    CZuVec2 wheelOffset{0, 0};
    bool keyHeld = false, keyUp = false, keyCoasting = false;
    int32_t keyTime = 0, keyStepTimer = 0;
    ZuUIDragTracker* tracker = nullptr;
    ZuUIScrollAnimator* animator = nullptr;

private:
    CZuUIPickerViewItemSource* Source() const;
    void ReadRowHeight(int32_t width);
    CZuVec2 RowOffset(int32_t row) const;
    int32_t ClampRow(int32_t row) const;
    void SetOffset(CZuVec2 p);
    void SelectFromOffset();
    void Snap() { SetOffset(RowOffset(selectedRow)); }
    void HomeToSelection() { animator->Home(RowOffset(selectedRow), kZuUIHomingRate); }
    void StepSelection(bool up);
    void Fling(CZuVec2 at);
    void Decay(int32_t deltaMs);
    void KeyState(bool down, bool up);
    void ClearKeys();
    void KeyRepeat(int32_t deltaMs);
    void Report();
    void Reset();
    void UpdateRows();
    void ReleaseRows();
    void PlaceRow(CZuUIElement* row, int32_t index, bool layout);
};

class CZuUIPickerView : public CZuUIElement {
public:
    CZuUIPickerView() = default;
    ~CZuUIPickerView() override;
    const char* GetClassName() const override { return "CZuUIPickerView"; }

    void Serialise() override;
    void Resolve() override;
    bool HandleEvent(void* event) override;
    using CZuUIElement::HandleEvent;
    void Render(ZuUIRenderContext* parent) override;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    void CopyTo(CZuUIElement* other) const override;
    void Arrange(CZuVec2 pos, CZuVec2 size) override;
    bool IsFocusable() const override { return true; }
    bool CanTakeFocus() const override { return true; }
    CZuUIElement* GetFocusTarget() override;
    void Activate(bool on) override;
    bool HandleKey(CZuUIEventKey* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    void MeasureContent(CZuVec2* out, CZuVec2 available) override;
    void OnChildRemoved(CZuUIElement* child) override;
    void OnSizeChanged() override;

    // Takes ownership; null removes the source.
    void SetItemSource(CZuUIPickerViewItemSource* source);
    CZuUIPickerViewItemSource* GetItemSource() const { return source; }
    void SetSelection(int32_t component, int32_t row, bool animate);
    // The "selectionSet" entry of a component, 0 when it has none.
    int32_t GetSelection(int32_t component);
    CZuUIPickerWheel* GetWheel(uint32_t index) const { return index < wheels.Size() ? wheels[index] : nullptr; }
    uint32_t GetWheelCount() const { return wheels.Size(); }
    // Shares the width between the wheels by weight; the remainders go to later wheels.
    void LayoutWheels(CZuVec2 pos, CZuVec2 size);

    CZuArray<CZuUIPickerWheel*> wheels;
    IZuUIDrawable* backgroundDrawable = nullptr;
    IZuUIDrawable* spacerDrawable = nullptr;
    IZuUIDrawable* indicatorDrawable = nullptr;
    IZuUIDrawable* focusDrawable = nullptr;
    CZuUIPickerViewItemSource* source = nullptr;
    bool sourceFromProperty = false;

private:
    CZuUIRect IndicatorRect();
    void ReadSourceFromProperty();
    void BuildWheels();
    void DestroyWheels();
    void BuildDrawables();
    void DeleteDrawables();
    void RenderOverlay(ZuUIRenderContext* context);
};

}  // namespace zu
