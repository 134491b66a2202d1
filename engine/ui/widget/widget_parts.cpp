/*
 * Helpers shared by the widgets for margins, drawable slots, caption measuring and focus. A slot
 * is a pointer to a drawable that the widget owns; the replace functions delete the old drawable
 * before making a new one, so they can be called repeatedly and leave either null or the new
 * drawable.
 */
#include "engine/ui/widget/widget_parts.h"

#include "engine/ui/focus/focus_handler.h"
#include "engine/ui/layout/layout.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/style/drawable_registry.h"
#include "engine/ui/ui_init.h"

namespace zu {

CZuSVec2 ZuUIGetMargin(CZuUIElement* element) { return ZuUIReadOwn(element, "margin", CZuSVec2{0, 0}); }

CZuVec2 ZuUIContentSize(CZuVec2 size, CZuSVec2 m) {
    return {size.x - int16_t(m.x * 2), size.y - int16_t(m.y * 2)};
}

// The shift rounds down, also below zero: 101 around 50 gives 25, while content 5 larger than the
// size gives -3, where a division would give -2.
CZuVec2 ZuUIContentOffset(CZuVec2 size, CZuVec2 content) {
    return {(size.x - content.x) >> 1, (size.y - content.y) >> 1};
}

bool ZuUIIsEnabled(const CZuUIElement* element) {
    bool on = true;
    const_cast<CZuUIElement*>(element)->GetProperty("enabled", &on, true);
    return on;
}

void ZuUIModulateDisabled(CZuUIElement* element, ZuUIRenderContext* context) {
    CZuColour dim{255, 255, 255, 255};
    element->GetProperty("colourDisabled", &dim, true);
    context->Modulate(dim);
}

void ZuUIDeleteDrawable(IZuUIDrawable** slot) {
    CZuUIElementBucketScope scope;
    delete *slot;
    *slot = nullptr;
}

void ZuUIReplaceStyleDrawable(IZuUIDrawable** slot, CZuUIElement* element, const char* styleName, CZuVec2 size,
                              const char* defaultKind, bool useDefine) {
    // Deleted before the style is read, so a style that is missing or unset leaves the slot null
    // instead of keeping the old look.
    ZuUIDeleteDrawable(slot);
    CZuUIStyle style;
    if (!element->GetProperty(styleName, &style, useDefine) || !style.IsSet()) return;
    *slot = ZuUICreateStyleDrawable(style, element, defaultKind);
    if (*slot) (*slot)->SetSize(size);
}

void ZuUIReplaceOwnDrawable(IZuUIDrawable** slot, CZuUIElement* element, CZuVec2 size, const char* defaultKind) {
    ZuUIDeleteDrawable(slot);
    *slot = ZuUICreateDrawable(element, &element->Properties(), defaultKind);
    if (*slot) (*slot)->SetSize(size);
}

void ZuUIMeasureCaption(IZuUIDrawable* caption, CZuSVec2 m, CZuVec2 available, CZuVec2* out) {
    if (!caption) {
        *out = {0, 0};
        return;
    }
    // Unbounded has to pass through untouched, as subtracting a margin would make it an ordinary
    // limit. With margin 8, 100 available offers the caption 84, and a measured 60 is reported as
    // 76; 10 available would give -6 and is offered as 0.
    auto inner = [](int32_t a, int32_t margin) {
        if (a == kZuUIUnbounded) return a;
        int32_t v = a - 2 * margin;
        return v < 0 ? 0 : v;
    };
    CZuVec2 measured{0, 0};
    caption->Measure(&measured, {inner(available.x, m.x), inner(available.y, m.y)});
    *out = {measured.x + 2 * m.x, measured.y + 2 * m.y};
}

void ZuUIAnimateAsStyle(IZuUIDrawable* drawable, const ZuUIPropertyApplyContext& context, const char* styleName) {
    if (!drawable || !context.locator) return;
    // The drawable's properties are looked up under the style name by wrapping the caller's
    // locator. The wrapper and the copied context live on this stack frame, so they are valid only
    // during Animate.
    CZuUIStyleLocator locator(context.locator, styleName);
    ZuUIPropertyApplyContext c = context;
    c.locator = &locator;
    drawable->Animate(c);
}

void ZuUIRenderFocus(IZuUIDrawable* focus, const CZuUIElement* widget, ZuUIRenderContext* context) {
    if (focus && widget->HasFocus() && ZuUIGetShowFocus()) focus->Render(context);
}

CZuUIRect ZuUIJoinDrawableRects(IZuUIDrawable* const* drawables, uint32_t count) {
    CZuUIRect out(0, 0, 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Empty slots are skipped; if all are null the result is the zero rectangle.
        if (!drawables[i]) continue;
        CZuUIRect r;
        drawables[i]->GetRect(&r);
        out.Union(r);
    }
    return out;
}

CZuUILayoutSpacer* ZuUINewSpacer(CZuVec2 max) {
    CZuUILayoutSpacer* spacer;
    {
        // The scope covers only the allocation and closes before the size is set.
        CZuUIElementBucketScope scope;
        spacer = new CZuUILayoutSpacer();
    }
    spacer->SetSizeMax(max);
    return spacer;
}

CZuUIElement* ZuUIFocusInside(CZuUIElement* widget) {
    CZuUIView* view = CZuUIView::Get();
    CZuUIElement* focused = view ? view->GetFocus() : nullptr;
    // Null covers three cases: no view, nothing focused, or focus outside this widget.
    return focused && widget->IsAncestorOf(focused) ? focused : nullptr;
}

void ZuUIEnsureTabFocusHandler(CZuUIElement* widget) {
    // A handler already set is kept, so repeated calls allocate nothing and do not replace a
    // widget's own choice.
    if (widget->GetFocusHandler()) return;
    CZuUIElementBucketScope scope;
    widget->SetFocusHandler(new CZuUIFocusHandlerTab());
}

}  // namespace zu
