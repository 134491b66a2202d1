/*
 * Shows a caption with a box beside it and keeps the on/off state in the "checked" property
 * instead of a member. GetGeometry is the single source of positions for both creation and
 * resizing, and MeasureContent adds up the same margins and box size in reverse. Key and pointer
 * releases both go through SetChecked, which stores the value and then reports a real change.
 * Rendering reads the property afresh, so a toggle needs no new drawables.
 */
#include "engine/ui/widget/ui_checkbox.h"

#include <algorithm>

#include "engine/ui/anim/ui_anim_value.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

CZuUICheckbox::~CZuUICheckbox() { DeleteDrawables(); }

void CZuUICheckbox::DeleteDrawables() {
    for (IZuUIDrawable** d : {&box, &cross, &focus, &text, &background}) ZuUIDeleteDrawable(d);
}

CZuVec2 CZuUICheckbox::BoxSize() { return ZuUIReadOwn(this, "boxSize", CZuVec2{16, 16}); }

CZuUICheckbox::Geometry CZuUICheckbox::GetGeometry() {
    CZuVec2 size = GetSize();
    CZuSVec2 m = ZuUIGetMargin(this);
    CZuVec2 b = BoxSize();
    Geometry g;
    g.boxSize = b;
    // For a size of 200 by 30, margin (4, 3) and a 16 by 16 box, the box lands at (180, 7). The
    // text is 176 by 24 at (4, 3), so it ends at x 180, just where the box begins.
    g.boxPos = {size.x - (m.x + b.x), (size.y - b.y) >> 1};
    g.textSize = {size.x - (b.x + 2 * m.x), size.y - 2 * m.y};
    g.textPos = {m.x, (size.y - g.textSize.y) >> 1};
    return g;
}

void CZuUICheckbox::CreateDrawables() {
    Geometry g = GetGeometry();
    // Box and cross share one rectangle, so the cross lies exactly over the box.
    ZuUIReplaceStyleDrawable(&box, this, "boxStyle", g.boxSize, nullptr, false);
    ZuUIReplaceStyleDrawable(&cross, this, "crossStyle", g.boxSize, nullptr, false);
    if (box) box->SetPos(g.boxPos);
    if (cross) cross->SetPos(g.boxPos);
    ZuUIReplaceOwnDrawable(&text, this, g.textSize, "text");
    if (text) text->SetPos(g.textPos);
    ZuUIReplaceStyleDrawable(&background, this, "background", GetSize());
    ZuUIReplaceStyleDrawable(&focus, this, "focus", GetSize());
}

void CZuUICheckbox::OnSizeChanged() {
    Geometry g = GetGeometry();
    // From here on the focus visual shrinks to the box.
    for (IZuUIDrawable* d : {box, cross, focus}) ZuUIPlaceDrawable(d, g.boxPos, g.boxSize);
    ZuUIPlaceDrawable(text, g.textPos, g.textSize);
    if (background) background->SetSize(GetSize());
}

void CZuUICheckbox::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on)
        CreateDrawables();
    else
        DeleteDrawables();
}

void CZuUICheckbox::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    bool resized = ZuUIAnimatedChange<CZuVec2>(context, "boxSize");
    resized |= ZuUIAnimatedChange<CZuSVec2>(context, "margin");
    // Box size and margin move the parts even though the element keeps its size, so the resize
    // path is run again to place them.
    if (resized) OnSizeChanged();
    if (text) text->Animate(context);
    ZuUIAnimateAsStyle(box, context, "boxStyle");
    ZuUIAnimateAsStyle(cross, context, "crossStyle");
    ZuUIAnimateAsStyle(focus, context, "focus");
    ZuUIAnimateAsStyle(background, context, "background");
}

void CZuUICheckbox::AcceptContents(CZuUIElementVisitor* visitor) {
    if (box) visitor->VisitContents(this, box);
    if (text) visitor->VisitContents(this, text);
}

bool CZuUICheckbox::HandleKey(CZuUIEventKey* event) {
    if (event->key != kZuUIKeyOk) return CZuUIElement::HandleKey(event);
    // The press is consumed but changes nothing; the toggle waits for the release.
    if (!event->pressed) SetChecked(!GetChecked());
    return true;
}

bool CZuUICheckbox::HandleClick(CZuUIEventClick* event) {
    CZuUIElement::HandleClick(event);
    if (!event->pressed) SetChecked(!GetChecked());
    return true;
}

void CZuUICheckbox::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    CreateDrawables();
}

void CZuUICheckbox::RenderContents(ZuUIRenderContext* context) {
    ZuUIRenderDrawable(background, context);
    ZuUIRenderDrawable(box, context);
    // The cross exists whether or not the box is checked; it is just left undrawn while unchecked.
    if (GetChecked()) ZuUIRenderDrawable(cross, context);
    ZuUIRenderDrawable(text, context);
    ZuUIRenderFocus(focus, this, context);
}

bool CZuUICheckbox::ContainsPoint(CZuVec2 point) const {
    // The background does not count, so a point on it that is outside both box and text is not a
    // hit.
    return (box && box->ContainsPoint(point)) || (text && text->ContainsPoint(point));
}

void CZuUICheckbox::GetDrawBounds(CZuUIRect* out) const {
    IZuUIDrawable* parts[] = {box, text};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUICheckbox::MeasureContent(CZuVec2* out, CZuVec2 available) {
    // Without a text the size is zero, even if there is a box.
    if (!text) {
        *out = {0, 0};
        return;
    }
    CZuSVec2 m = ZuUIGetMargin(this);
    CZuVec2 b = BoxSize();
    // The unbounded marker must pass through untouched, since subtracting from it would turn it
    // into an ordinary limit. Real limits stop at 0: 10 available less 24 gives 0, not -14.
    auto inner = [](int32_t a, int32_t less) { return a == kZuUIUnbounded ? a : std::max(0, a - less); };
    CZuVec2 t{0, 0};
    text->Measure(&t, {inner(available.x, b.x + 2 * m.x), inner(available.y, 2 * m.y)});
    *out = {b.x + 2 * m.x + t.x, std::max(2 * m.y + b.y, 2 * m.y + t.y)};
}

bool CZuUICheckbox::GetChecked() {
    // Stays false when the property is not found.
    bool on = false;
    GetProperty("checked", &on, true);
    return on;
}

void CZuUICheckbox::SetChecked(bool on) {
    // Read before the write, or the old and new values would always match and no change would be
    // reported.
    bool was = GetChecked();
    Properties().SetPropertyBool("checked", on);
    // While inactive the value is stored silently, so setting up a checkbox before activation
    // fires nothing.
    if (was == on || !IsActive()) return;
    EmitSignal("OnCheckboxChecked", static_cast<CZuUIElement*>(this), on);
    CZuUIEventCheckbox event(this, on);
    if (CZuUIController* c = CZuUIController::Get()) c->SendEvent(this, &event);
}

void CZuUICheckbox::ConnectOnCheckboxChecked(const char* handlerName, const char* ownerName, bool matchClass) {
    AddSignalHandler("OnCheckboxChecked", handlerName, ownerName, matchClass);
}

}  // namespace zu
