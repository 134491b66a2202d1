// What the widgets share about their drawables: building one from a style or from the
// widget's own set, the captioned content area inside "margin", following animations
// through a style, and joining the drawables' rectangles.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/element/ui_element.h"

namespace zu {

// The widget's "margin", (0, 0) when it has none.
CZuSVec2 ZuUIGetMargin(CZuUIElement* element);
// size less twice the margin (16-bit doubling, no lower bound).
CZuVec2 ZuUIContentSize(CZuVec2 size, CZuSVec2 margin);
CZuVec2 ZuUIContentOffset(CZuVec2 size, CZuVec2 content);

// Replaces *slot by a drawable of the style property styleName of element sized size; null
// when the element has no such style or the style names no kind. useDefine: a style the
// define supplies counts.
void ZuUIReplaceStyleDrawable(IZuUIDrawable** slot, CZuUIElement* element, const char* styleName, CZuVec2 size,
                              const char* defaultKind = nullptr, bool useDefine = true);
// Replaces *slot by a drawable of the element's own set.
void ZuUIReplaceOwnDrawable(IZuUIDrawable** slot, CZuUIElement* element, CZuVec2 size, const char* defaultKind);
void ZuUIDeleteDrawable(IZuUIDrawable** slot);

// The caption rule: the caption measured within available less the margins (bounded axes
// only, not below 0), plus the margins; (0, 0) without a caption.
void ZuUIMeasureCaption(IZuUIDrawable* caption, CZuSVec2 margin, CZuVec2 available, CZuVec2* out);

// Animates drawable with the context seen through the style property styleName.
void ZuUIAnimateAsStyle(IZuUIDrawable* drawable, const ZuUIPropertyApplyContext& context, const char* styleName);

// Joins the rectangles of the drawables present; an empty rectangle when none is.
CZuUIRect ZuUIJoinDrawableRects(IZuUIDrawable* const* drawables, uint32_t count);

inline void ZuUIRenderDrawable(IZuUIDrawable* d, ZuUIRenderContext* context) {
    if (d) d->Render(context);
}
inline void ZuUIPlaceDrawable(IZuUIDrawable* d, CZuVec2 pos, CZuVec2 size) {
    if (!d) return;
    d->SetSize(size);
    d->SetPos(pos);
}

// "enabled", true when absent.
bool ZuUIIsEnabled(const CZuUIElement* element);
// Tints context by "colourDisabled".
void ZuUIModulateDisabled(CZuUIElement* element, ZuUIRenderContext* context);

// Property reads with the widget's own fallback when neither the set nor its parents hold
// the value (the define's default is not used).
template <typename T>
T ZuUIReadOwn(CZuUIElement* element, const char* name, T fallback) {
    T v = fallback;
    return element->GetProperty(name, &v, false) ? v : fallback;
}

}  // namespace zu
