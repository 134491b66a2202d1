/*
 * Keeps an element's size limits in a form that plain comparisons can use, and turns an available
 * size into a permitted one. The setters map negative values to the unbounded value, or to 0 for
 * the minimum, and the readers go through the setters, so a -1 in a property does not reach the
 * arithmetic. The writers map unbounded back to -1 where the property allows it. Apply brings the
 * fields together and runs the limits twice, before and after the aspect ratio.
 */
#include "engine/ui/layout/size_constraints.h"

#include "engine/ui/property/property.h"

namespace zu {

namespace {
// Unbounded counts as no minimum too; kept as it is, it would push a clamped size up to
// 0x7fffffff.
int32_t MinAxis(int32_t v) { return v < 0 || v == kZuUIUnbounded ? 0 : v; }
int32_t BoundAxis(int32_t v) { return v < 0 ? kZuUIUnbounded : v; }
CZuVec2 Min(CZuVec2 v) { return {MinAxis(v.x), MinAxis(v.y)}; }
CZuVec2 Bound(CZuVec2 v) { return {BoundAxis(v.x), BoundAxis(v.y)}; }
int32_t ToProperty(int32_t v) { return v == kZuUIUnbounded ? -1 : v; }

CZuVec2 ReadVec2(CZuPropertySet* set, const char* name, CZuVec2 fallback) {
    CZuVec2 v = fallback;
    if (set) set->GetPropertyVec2(name, &v, false, true);
    return v;
}

// Writes stored (in property form) unless the set already holds it, normalised.
void WriteIfChanged(CZuPropertySet* set, const char* name, CZuVec2 stored, CZuVec2 (*normalise)(CZuVec2),
                    CZuVec2 fallback, bool propertyForm) {
    if (!set) return;
    // The set's value is normalised before the comparison, so a maximum that is missing or stored
    // as -5 equals the unbounded value and the set is left untouched.
    if (normalise(ReadVec2(set, name, fallback)) == stored) return;
    CZuVec2 out = propertyForm ? CZuVec2{ToProperty(stored.x), ToProperty(stored.y)} : stored;
    set->SetPropertyVec2(name, out);
}

// a * b / c with a 64-bit product; a quotient past int32 saturates.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return ZuUIClamp32(int64_t(a) * b / c); }

constexpr CZuVec2 kUnbounded{kZuUIUnbounded, kZuUIUnbounded};
}  // namespace

void ZuUISizeConstraints::SetSizeMin(CZuVec2 v) { sizeMin = Min(v); }
void ZuUISizeConstraints::SetSizeMax(CZuVec2 v) { sizeMax = Bound(v); }
void ZuUISizeConstraints::SetSizeHint(CZuVec2 v) { sizeHint = Bound(v); }
void ZuUISizeConstraints::SetAspectRatio(CZuVec2 v) { aspectRatio = Bound(v); }

bool ZuUISizeConstraints::HasAspect() const {
    auto in = [](int32_t v) { return v != 0 && v != kZuUIUnbounded; };
    return in(aspectRatio.x) && in(aspectRatio.y);
}

void ZuUISizeConstraints::ReadAspectRatio(CZuPropertySet* set) { SetAspectRatio(ReadVec2(set, "aspectRatio", kUnbounded)); }
void ZuUISizeConstraints::ReadSizeHint(CZuPropertySet* set) { SetSizeHint(ReadVec2(set, "sizeHint", kUnbounded)); }
void ZuUISizeConstraints::ReadSizeMin(CZuPropertySet* set) { SetSizeMin(ReadVec2(set, "sizeMin", {0, 0})); }
void ZuUISizeConstraints::ReadSizeMax(CZuPropertySet* set) { SetSizeMax(ReadVec2(set, "sizeMax", kUnbounded)); }
void ZuUISizeConstraints::ReadAll(CZuPropertySet* set) {
    ReadAspectRatio(set);
    ReadSizeHint(set);
    ReadSizeMin(set);
    ReadSizeMax(set);
}

void ZuUISizeConstraints::WriteSizeMin(CZuPropertySet* set) const {
    WriteIfChanged(set, "sizeMin", sizeMin, Min, {0, 0}, false);
}
void ZuUISizeConstraints::WriteSizeMax(CZuPropertySet* set) const {
    WriteIfChanged(set, "sizeMax", sizeMax, Bound, kUnbounded, true);
}
void ZuUISizeConstraints::WriteSizeHint(CZuPropertySet* set) const {
    WriteIfChanged(set, "sizeHint", sizeHint, Bound, kUnbounded, true);
}

CZuVec2 ZuUISizeConstraints::Clamp(CZuVec2 s) const {
    auto axis = [](int32_t v, int32_t lo, int32_t hi) {
        v = v < hi ? v : hi;
        return v > lo ? v : lo;  // the minimum wins over the maximum
    };
    return {axis(s.x, sizeMin.x, sizeMax.x), axis(s.y, sizeMin.y, sizeMax.y)};
}

CZuVec2 ZuUISizeConstraints::FitAspect(CZuVec2 s, bool fitInside) const {
    int32_t w = s.x, h = s.y, aw = aspectRatio.x, ah = aspectRatio.y;
    if (w == kZuUIUnbounded && h == kZuUIUnbounded) return s;
    // 64-bit products: a width near the unbounded value times the aspect would overflow.
    int32_t heightForWidth = aw > 0 ? MulDiv(w, ah, aw) : h;
    int32_t widthForHeight = ah > 0 ? MulDiv(h, aw, ah) : w;
    if (w == kZuUIUnbounded) {
        w = widthForHeight;
    } else if (h == kZuUIUnbounded) {
        h = heightForWidth;
    } else if (w != widthForHeight && h != heightForWidth) {
        // For 200 x 100 at 1:1 the matching width is 100 and the matching height 200: fitting
        // inside gives 100 x 100, otherwise 200 x 200. If one axis already matches after rounding
        // down, as for 100 x 66 at 3:2, the size stays.
        if ((w >= widthForHeight) == fitInside)
            w = widthForHeight;
        else
            h = heightForWidth;
    }
    return {w, h};
}

void ZuUISizeConstraints::Apply(CZuVec2* out, CZuVec2 available, bool useHint, bool fitInside) const {
    CZuVec2 s = available;
    if (useHint) {
        if (s.x == kZuUIUnbounded) s.x = sizeHint.x;
        if (s.y == kZuUIUnbounded) s.y = sizeHint.y;
    }
    s = Clamp(s);
    // The second clamp lets the limits win over the ratio. With 300 x 100 at 2:1, fitting inside
    // gives 200 x 100; a minimum width of 250 then makes it 250 x 100.
    if (HasAspect()) s = Clamp(FitAspect(s, fitInside));
    *out = s;
}

}  // namespace zu
