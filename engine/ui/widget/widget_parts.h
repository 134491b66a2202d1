// What the widgets share about their drawables: building one from a style or from the
// widget's own set, the captioned content area inside "margin", following animations
// through a style, and joining the drawables' rectangles.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/core/geom/geom.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/element/ui_element.h"
#include "engine/ui/view/ui_view.h"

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
// The focus visual, drawn only on the focused widget while the view shows focus.
void ZuUIRenderFocus(IZuUIDrawable* focus, const CZuUIElement* widget, ZuUIRenderContext* context);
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

class CZuUILayoutSpacer;

// A spacer no larger than max, made in the element bucket.
CZuUILayoutSpacer* ZuUINewSpacer(CZuVec2 max);

// One child of class T per entry of the style list listName, named "^listName[i]" and
// given that entry as its style; setup(child, i) runs before the child joins parent, so
// what it sets is in place at activation.
template <typename T, typename F>
void ZuUIBuildStyledParts(CZuUIElement* parent, const char* listName, bool useDefine, CZuArray<T*>* parts, F setup) {
    CZuUIStyleList styles;
    parent->GetPropertyStyleList(listName, &styles, useDefine);
    for (uint32_t i = 0; i < styles.Size(); ++i) {
        T* part;
        {
            CZuUIElementBucketScope scope;
            part = new T();
        }
        char name[64];
        std::snprintf(name, sizeof(name), "^%s[%u]", listName, i);
        part->SetName(name);
        part->SetStyle(*styles.Get(i));
        setup(part, i);
        parent->AddChild(part);
        CZuUIElementBucketScope scope;
        parts->PushBack(part);
    }
}

// Removes and deletes the parts, last first. The parent's OnChildRemoved may already have
// dropped each one from the list.
template <typename T>
void ZuUIDestroyParts(CZuUIElement* parent, CZuArray<T*>* parts) {
    while (parts->Size() > 0) {
        T* part = (*parts)[parts->Size() - 1];
        parent->RemoveChild(part);
        if (parts->Size() > 0 && (*parts)[parts->Size() - 1] == part) parts->SetSize(parts->Size() - 1);
        delete part;
    }
}

template <typename T>
int32_t ZuUIIndexOfPart(const CZuArray<T*>& parts, const CZuUIElement* element) {
    for (uint32_t i = 0; i < parts.Size(); ++i)
        if (parts[i] == element) return int32_t(i);
    return -1;
}

// The view's focus when it lies inside widget, else null.
CZuUIElement* ZuUIFocusInside(CZuUIElement* widget);

// Gives widget a tab focus handler when it has none.
void ZuUIEnsureTabFocusHandler(CZuUIElement* widget);

// What a widget made of parts does on activation: build() and a tab focus handler when
// none is set; on deactivation its layout goes and teardown() removes the parts.
template <typename B, typename T>
void ZuUIActivateParts(CZuUIElement* widget, bool on, B build, T teardown) {
    if (on) {
        build();
        ZuUIEnsureTabFocusHandler(widget);
        return;
    }
    widget->SetLayout(nullptr);
    teardown();
}

// Takes the parts down and builds them again; the focus goes to the part at the index of
// the part that had it (at most the last one).
template <typename P, typename B, typename T>
void ZuUIRebuildPartsKeepingFocus(CZuUIElement* widget, const CZuArray<P*>& parts, B build, T teardown) {
    CZuUIView* view = CZuUIView::Get();
    int32_t focused = view ? ZuUIIndexOfPart(parts, view->GetFocus()) : -1;
    widget->SetLayout(nullptr);
    teardown();
    build();
    if (focused >= int32_t(parts.Size())) focused = int32_t(parts.Size()) - 1;
    if (focused >= 0 && view) view->SetFocus(parts[uint32_t(focused)]);
}

}  // namespace zu
