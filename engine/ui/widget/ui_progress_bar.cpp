/*
 * Keeps two drawables, a bar and a background, in step with the element's properties and size.
 * Activation and property changes go through Build, which makes both again; a size change just
 * places and resizes the ones that exist, and ApplyPropertySet hands animated values to them
 * without a rebuild. GetBarGeometry is the shared source of the bar's place and size, so Build and
 * OnSizeChanged agree on it.
 */
#include "engine/ui/widget/ui_progress_bar.h"

#include "engine/ui/render/ui_render.h"
#include "engine/ui/widget/widget_parts.h"

namespace zu {

namespace {
// 64 bits: a width times a progress above 4096 can pass int32.
int32_t ScaleByProgress(int32_t v, int32_t progress) { return int32_t((int64_t(v) * progress) >> 12); }
}  // namespace

CZuUIProgressBar::~CZuUIProgressBar() {
    // Build also runs from OnPropertyChanged, which does not ask whether the element is active, so
    // drawables can exist here without an activation to undo.
    ZuUIDeleteDrawable(&barDrawable);
    ZuUIDeleteDrawable(&backgroundDrawable);
}

int32_t CZuUIProgressBar::GetProgress() { return ZuUIReadOwn(this, "progress", ZuPropFixed{0}).v; }

bool CZuUIProgressBar::ScalesBar() { return ZuUIReadOwn(this, "scaleDontCrop", true); }

void CZuUIProgressBar::GetBarGeometry(CZuVec2* pos, CZuVec2* size) {
    CZuSVec2 margin = ZuUIGetMargin(this);
    CZuVec2 inner = ZuUIContentSize(GetSize(), margin);
    // At progress 1024 a content width of 200 becomes 50. When the bar is cropped instead, the
    // full 200 stays and RenderContents does the narrowing.
    if (ScalesBar()) inner.x = ScaleByProgress(inner.x, GetProgress());
    *size = inner;
    *pos = {margin.x, (GetSize().y - inner.y) >> 1};
}

void CZuUIProgressBar::Build() {
    CZuVec2 pos, size;
    GetBarGeometry(&pos, &size);
    ZuUIReplaceOwnDrawable(&barDrawable, this, size, "image");
    if (barDrawable) barDrawable->SetPos(pos);
    ZuUIReplaceStyleDrawable(&backgroundDrawable, this, "background", GetSize());
}

void CZuUIProgressBar::ApplyPropertySet(const ZuUIPropertyApplyContext& context) {
    CZuUIElement::ApplyPropertySet(context);
    if (barDrawable) barDrawable->Animate(context);
    ZuUIAnimateAsStyle(backgroundDrawable, context, "background");
}

void CZuUIProgressBar::Activate(bool on) {
    CZuUIElement::Activate(on);
    if (on) {
        Build();
        return;
    }
    ZuUIDeleteDrawable(&barDrawable);
    ZuUIDeleteDrawable(&backgroundDrawable);
}

void CZuUIProgressBar::OnPropertyChanged(uint32_t nameHash) {
    CZuUIElement::OnPropertyChanged(nameHash);
    Build();
}

void CZuUIProgressBar::RenderContents(ZuUIRenderContext* context) {
    ZuUIRenderDrawable(backgroundDrawable, context);
    if (!barDrawable) return;
    if (ScalesBar()) {
        barDrawable->Render(context);
        return;
    }
    // A context of its own, so that the narrowed clip ends with the bar.
    ZuUIRenderContext cropped;
    cropped.Derive(*context);
    CZuVec2 pos = barDrawable->GetPos(), size = barDrawable->GetSize();
    // Progress is read at render time and just the width shrinks: a bar 200 wide at progress 2048
    // shows its left 100.
    cropped.ClipToRect(CZuUIRect(pos.x, pos.y, ScaleByProgress(size.x, GetProgress()), size.y));
    if (!cropped.IsClippedAway()) barDrawable->Render(&cropped);
}

void CZuUIProgressBar::GetDrawBounds(CZuUIRect* out) const {
    IZuUIDrawable* parts[] = {barDrawable, backgroundDrawable};
    *out = ZuUIJoinDrawableRects(parts, 2);
}

void CZuUIProgressBar::MeasureContent(CZuVec2* out, CZuVec2 available) {
    if (!barDrawable) {
        *out = {0, 0};
        return;
    }
    CZuVec2 natural{0, 0};
    // Measured without bounds, the bar gives its natural height; the width answered is whatever is
    // offered.
    barDrawable->Measure(&natural, {kZuUIUnbounded, kZuUIUnbounded});
    *out = {available.x, natural.y};
}

void CZuUIProgressBar::OnSizeChanged() {
    CZuVec2 pos, size;
    GetBarGeometry(&pos, &size);
    ZuUIPlaceDrawable(barDrawable, pos, size);
    if (backgroundDrawable) backgroundDrawable->SetSize(GetSize());
}

}  // namespace zu
