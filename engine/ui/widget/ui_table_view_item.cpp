/*
 * Turns key, click and pointer events into a pressed flag and a selection, and draws the row from
 * style drawables. OK and the main button meet in SetDown, which calls SetSelected on a release;
 * that stores the property, then emits the signal, then sends the event. Activation builds the
 * drawables, a property change other than "selected" rebuilds them and deactivation deletes them,
 * so code that uses a slot has to accept null.
 */
#include "engine/ui/widget/ui_table_view_item.h"

#include "engine/ui/render/ui_render.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
// Pairs a drawable slot, held as a member pointer, with the style property that fills it, so that
// building, deleting, animating and resizing walk one table. The drawing order is not taken from
// it; RenderContents sets that.
struct Look {
    IZuUIDrawable* CZuUITableViewItem::*slot;
    const char* style;
};
constexpr Look kLooks[] = {{&CZuUITableViewItem::selectedDrawable, "itemSelected"},
                           {&CZuUITableViewItem::downDrawable, "itemDown"},
                           {&CZuUITableViewItem::backgroundDrawable, "background"},
                           {&CZuUITableViewItem::focusDrawable, "focus"}};

bool ReadBool(const CZuUIElement* e, const char* name, bool fallback) {
    return ZuUIReadOwn(const_cast<CZuUIElement*>(e), name, fallback);
}
}  // namespace

CZuUITableViewItem::~CZuUITableViewItem() { DeleteDrawables(); }

void CZuUITableViewItem::BuildDrawables() {
    for (const Look& l : kLooks) ZuUIReplaceStyleDrawable(&(this->*l.slot), this, l.style, GetSize());
}

void CZuUITableViewItem::DeleteDrawables() {
    for (const Look& l : kLooks) ZuUIDeleteDrawable(&(this->*l.slot));
}

void CZuUITableViewItem::ReadCaches() {
    selected = ReadBool(this, "selected", false);
    enabled = ReadBool(this, "enabled", true);
}

bool CZuUITableViewItem::IsSelected() const { return IsActive() ? selected : ReadBool(this, "selected", false); }
bool CZuUITableViewItem::IsEnabled() const { return IsActive() ? enabled : ReadBool(this, "enabled", true); }

void CZuUITableViewItem::Activate(bool on) {
    CZuUIElement::Activate(on);
    // Read again on each switch, because IsSelected and IsEnabled answer from these flags once the
    // item is active.
    ReadCaches();
    down = false;
    if (on)
        BuildDrawables();
    else
        DeleteDrawables();
}

void CZuUITableViewItem::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    for (const Look& l : kLooks) ZuUIAnimateAsStyle(this->*l.slot, context, l.style);
}

void CZuUITableViewItem::OnPropertyChanged(uint32_t nameHash) {
    static const uint32_t kSelected = ZuStringHash("selected");
    // Selection needs no rebuild: the selected look already sits in its slot and StateDrawable
    // chooses at draw time. Any other property might be a style, so the code below rebuilds all
    // the slots.
    if (nameHash == kSelected) {
        selected = ReadBool(this, "selected", false);
        return;
    }
    CZuUIElement::OnPropertyChanged(nameHash);
    ReadCaches();
    BuildDrawables();
}

void CZuUITableViewItem::SetDown(bool on) {
    // Worked out before down is overwritten. With down true and on false, an enabled item gets
    // release true, then down false, then SetSelected(true). If the pointer had left first, down
    // is already false and nothing is selected. A disabled item ignores a press but still lets
    // down be cleared.
    bool release = down && !on && IsEnabled();
    if (IsEnabled() || !on) down = on;
    if (release) SetSelected(true);
}

void CZuUITableViewItem::SetSelected(bool on) {
    if (IsSelected() == on) return;
    // Set ahead of the property and the notifications, so a listener that asks IsSelected gets the
    // new state. An inactive item stores the property and stays silent.
    selected = on;
    Properties().SetPropertyBool("selected", on);
    if (!IsActive()) return;
    EmitSignal("OnTableViewItemSelected", static_cast<CZuUIElement*>(this), on);
    CZuUIEventTableViewItem event(this, on);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

bool CZuUITableViewItem::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyOk) return CZuUIElement::HandleKey(event);
    SetDown(event->pressed);
    return true;
}

bool CZuUITableViewItem::HandleClick(CZuUIEventClick* event) {
    CZuUIElement::HandleClick(event);
    if (event->button != 0) return true;
    if (event->pressed)
        if (CZuUIController* c = CZuUIController::Get()) c->SetPressedElement(this);
    SetDown(event->pressed);
    return true;
}

bool CZuUITableViewItem::HandlePointerEnter(CZuUIEventPointerEnter*) {
    CZuUIController* c = CZuUIController::Get();
    // Dragging back onto the row restores the press that leaving it cancelled, so a release here
    // selects again.
    if (c && c->IsPressedElement(this) && IsEnabled()) down = true;
    return true;
}

bool CZuUITableViewItem::HandlePointerLeave(CZuUIEventPointerLeave*) {
    CZuUIController* c = CZuUIController::Get();
    if (c && c->IsPressedElement(this)) down = false;
    return true;
}

bool CZuUITableViewItem::HandleFocus(CZuUIEventFocus* event) {
    // A press does not outlive the focus: an OK release that arrives later finds down false and
    // selects nothing.
    if (!event->gained) down = false;
    return false;
}

IZuUIDrawable* CZuUITableViewItem::StateDrawable() const {
    if (IsSelected()) return selectedDrawable;
    return down ? downDrawable : nullptr;
}

void CZuUITableViewItem::RenderContents(ZuUIRenderContext* context) {
    // Comes first so that it affects what is drawn after it: background, state look on top, then
    // focus.
    if (!IsEnabled()) ZuUIModulateDisabled(this, context);
    ZuUIRenderDrawable(backgroundDrawable, context);
    ZuUIRenderDrawable(StateDrawable(), context);
    ZuUIRenderFocus(focusDrawable, this, context);
}

// The hit area is whatever the background and current state look cover, so without those drawables
// no point hits. The focus look does not count.
bool CZuUITableViewItem::ContainsPoint(CZuVec2 point) const {
    IZuUIDrawable* state = StateDrawable();
    return (state && state->ContainsPoint(point)) || (backgroundDrawable && backgroundDrawable->ContainsPoint(point));
}

void CZuUITableViewItem::GetDrawBounds(CZuUIRect* out) const {
    IZuUIDrawable* parts[] = {StateDrawable(), backgroundDrawable};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUITableViewItem::OnSizeChanged() {
    for (const Look& l : kLooks)
        if (IZuUIDrawable* d = this->*l.slot) d->SetSize(GetSize());
}

}  // namespace zu
