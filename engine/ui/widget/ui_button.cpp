/*
 * Turns pointer and key input into a pressed state and, on release, into a click, and picks the
 * visual and caption colour that fit the state. Pointer and key input both end in SetPressed, the
 * one place that fires a click; SetPressedState changes the look alone and is used where a press
 * is suspended or cancelled. The controller remembers which element the pointer went down on,
 * which lets a press resume when the pointer comes back. The drawables exist from activation to
 * deactivation and are replaced on property changes.
 */
#include "engine/ui/widget/ui_button.h"

#include "engine/ui/render/ui_render.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
// Pairs a drawable member with the name of the style property it is built from, so that creation,
// animation and resizing can share one loop.
struct StateStyle {
    IZuUIDrawable* CZuUIButton::*slot;
    const char* style;
};
constexpr StateStyle kStates[] = {{&CZuUIButton::up, "buttonUp"},
                                  {&CZuUIButton::down, "buttonDown"},
                                  {&CZuUIButton::focus, "focus"},
                                  {&CZuUIButton::disabled, "buttonDisabled"}};
}  // namespace

CZuUIButton::~CZuUIButton() { DeleteDrawables(); }

void CZuUIButton::DeleteDrawables() {
    ZuUIDeleteDrawable(&caption);
    ZuUIDeleteDrawable(&disabled);
    ZuUIDeleteDrawable(&focus);
    ZuUIDeleteDrawable(&down);
    ZuUIDeleteDrawable(&up);
}

void CZuUIButton::CreateDrawables() {
    for (const StateStyle& s : kStates) ZuUIReplaceStyleDrawable(&(this->*s.slot), this, s.style, GetSize());
    // Looked up without the define's default: a button whose caption was removed keeps the
    // caption it had until it is deactivated.
    CZuPropertyString text;
    if (!GetPropertyString("caption", &text, false)) return;
    CZuVec2 content = ZuUIContentSize(GetSize(), ZuUIGetMargin(this));
    ZuUIReplaceOwnDrawable(&caption, this, content, "text");
    if (!caption) return;
    caption->SetPos(ZuUIContentOffset(GetSize(), content));
    // The plain colour has to be saved from the fresh drawable before UpdateCaptionColour may tint
    // it; read afterwards, the disabled or pressed colour would become the normal one.
    captionColour = caption->GetColour();
    UpdateCaptionColour();
}

bool CZuUIButton::IsEnabled() const { return ZuUIIsEnabled(this); }

bool CZuUIButton::IsFocusable() const { return IsEnabled(); }

void CZuUIButton::SetEnabled(bool on) {
    Properties().SetPropertyBool("enabled", on);
    UpdateCaptionColour();
}

void CZuUIButton::Activate(bool on) {
    CZuUIElement::Activate(on);
    // Cleared before CreateDrawables, which picks the caption colour from it. A press that was
    // under way at deactivation is dropped without a click.
    pressed = false;
    if (on)
        CreateDrawables();
    else
        DeleteDrawables();
}

void CZuUIButton::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    if (caption) caption->Animate(context);
    for (const StateStyle& s : kStates) ZuUIAnimateAsStyle(this->*s.slot, context, s.style);
}

void CZuUIButton::AcceptContents(CZuUIElementVisitor* visitor) {
    if (caption) visitor->VisitContents(this, caption);
}

void CZuUIButton::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    CreateDrawables();
}

IZuUIDrawable* CZuUIButton::CurrentVisual() const {
    // Disabled wins over pressed, but only if there is a visual for it; a disabled button without
    // one falls through to down or up, and RenderContents then modulates the drawing.
    if (!IsEnabled() && disabled) return disabled;
    if (pressed && down) return down;
    return up;
}

void CZuUIButton::RenderContents(ZuUIRenderContext* context) {
    if (!IsEnabled() && !disabled) ZuUIModulateDisabled(this, context);
    ZuUIRenderDrawable(CurrentVisual(), context);
    ZuUIRenderDrawable(caption, context);
    ZuUIRenderFocus(focus, this, context);
}

bool CZuUIButton::ContainsPoint(CZuVec2 point) const {
    // The hit area follows the visual shown now, so it can change with the state; a caption that
    // reaches beyond the visual still counts.
    IZuUIDrawable* visual = CurrentVisual();
    if (visual && visual->ContainsPoint(point)) return true;
    return caption && caption->ContainsPoint(point);
}

void CZuUIButton::GetDrawBounds(CZuUIRect* out) const {
    IZuUIDrawable* parts[] = {CurrentVisual(), caption};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUIButton::MeasureContent(CZuVec2* out, CZuVec2 available) {
    ZuUIMeasureCaption(caption, ZuUIGetMargin(this), available, out);
}

void CZuUIButton::OnSizeChanged() {
    for (const StateStyle& s : kStates)
        if (IZuUIDrawable* d = this->*s.slot) d->SetSize(GetSize());
    // State visuals cover the whole element, while the caption gets just the content area inside
    // the margin.
    CZuVec2 content = ZuUIContentSize(GetSize(), ZuUIGetMargin(this));
    ZuUIPlaceDrawable(caption, ZuUIContentOffset(GetSize(), content), content);
}

void CZuUIButton::UpdateCaptionColour() {
    if (!caption) return;
    const char* name = !IsEnabled() ? "disabledCaptionColour" : pressed ? "downCaptionColour" : nullptr;
    // A state colour that is not set falls back to the saved plain colour.
    caption->SetColour(name ? ZuUIReadOwn(this, name, captionColour) : captionColour);
}

bool CZuUIButton::HandleClick(CZuUIEventClick* event) {
    CZuUIElement::HandleClick(event);
    // Other pointer buttons are consumed without effect.
    if (event->button != 0) return true;
    if (event->pressed)
        if (CZuUIController* c = CZuUIController::Get()) c->SetPressedElement(this);
    SetPressed(event->pressed);
    return true;
}

bool CZuUIButton::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyOk) return CZuUIElement::HandleKey(event);
    SetPressed(event->pressed);
    return true;
}

bool CZuUIButton::HandlePointerEnter(CZuUIEventPointerEnter*) {
    CZuUIController* c = CZuUIController::Get();
    // Press, leave, enter, release gives one click; press, leave, release gives none, because the
    // leave has already cleared pressed.
    if (!pressed && c && c->IsPressedElement(this)) SetPressedState(true);
    return true;
}

bool CZuUIButton::HandlePointerLeave(CZuUIEventPointerLeave*) {
    CZuUIController* c = CZuUIController::Get();
    if (pressed && c && c->IsPressedElement(this)) SetPressedState(false);
    return true;
}

bool CZuUIButton::HandleFocus(CZuUIEventFocus* event) {
    // Losing the focus cancels the press. It goes through SetPressedState, so no click is fired.
    if (!event->gained && pressed) SetPressedState(false);
    return false;
}

void CZuUIButton::SetPressed(bool on) {
    bool enabled = IsEnabled();
    // Worked out before SetPressedState overwrites pressed. Only a change from down to up counts,
    // so a release without a press does nothing, and a repeated key press leaves the button down
    // without a second click.
    bool click = pressed && !on && enabled;
    // A disabled button can be released but not pressed.
    if (enabled || !on) SetPressedState(on);
    if (!click) return;
    EmitSignal("OnButtonClick", static_cast<CZuUIElement*>(this));
    CZuUIEventButton event(this);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUIButton::SetPressedState(bool on) {
    pressed = on;
    UpdateCaptionColour();
}

void CZuUIButton::ConnectOnButtonClick(const char* handlerName, const char* ownerName, bool matchClass) {
    AddSignalHandler("OnButtonClick", handlerName, ownerName, matchClass);
}

void CZuUIButton::DisconnectOnButtonClick(const char* handlerName, const char* ownerName, bool matchClass) {
    RemoveSignalHandler("OnButtonClick", handlerName, ownerName, matchClass);
}

}  // namespace zu
