// A row of a table view: a background, a pressed ("itemDown") and a selected
// ("itemSelected") look and a focus look. A press released on the item while it is
// enabled selects it; each change of "selected" made that way fires
// "OnTableViewItemSelected", then a table-view-item event that reaches the view.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {

class IZuUIDrawable;

class CZuUITableViewItem : public CZuUIElement {
public:
    CZuUITableViewItem() = default;
    ~CZuUITableViewItem() override;
    const char* GetClassName() const override { return "CZuUITableViewItem"; }

    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    bool IsFocusable() const override { return IsEnabled(); }
    void Activate(bool on) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleClick(CZuUIEventClick* event) override;
    bool HandlePointerEnter(CZuUIEventPointerEnter* event) override;
    bool HandlePointerLeave(CZuUIEventPointerLeave* event) override;
    bool HandleFocus(CZuUIEventFocus* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2 point) const override;
    void GetDrawBounds(CZuUIRect* out) const override;
    void OnSizeChanged() override;

    // The caches while active, else the properties.
    bool IsSelected() const;
    bool IsEnabled() const;
    bool IsDown() const { return down; }
    // Releasing a down, enabled item selects it; a disabled item cannot be pressed.
    void SetDown(bool on);
    void SetSelected(bool on);

    IZuUIDrawable* backgroundDrawable = nullptr;
    IZuUIDrawable* downDrawable = nullptr;
    IZuUIDrawable* selectedDrawable = nullptr;
    IZuUIDrawable* focusDrawable = nullptr;
    bool selected = false;
    bool enabled = true;
    bool down = false;

private:
    void BuildDrawables();
    void DeleteDrawables();
    void ReadCaches();
    // The selected look when selected, else the down look when down, else null.
    IZuUIDrawable* StateDrawable() const;
};

}  // namespace zu
