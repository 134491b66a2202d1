// An element's size properties ("sizeMin", "sizeMax", "sizeHint", "aspectRatio") kept in
// normalised form and applied to a size: hint, clamp, aspect ratio.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"

namespace zu {

class CZuPropertySet;

constexpr int32_t kZuUIUnbounded = 0x7fffffff;

// v saturated to int32: layout sums and products are taken in 64 bits.
inline int32_t ZuUIClamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

struct ZuUISizeConstraints {
    CZuVec2 sizeMin{0, 0};
    CZuVec2 sizeMax{kZuUIUnbounded, kZuUIUnbounded};
    CZuVec2 sizeHint{kZuUIUnbounded, kZuUIUnbounded};
    CZuVec2 aspectRatio{kZuUIUnbounded, kZuUIUnbounded};

    void SetSizeMin(CZuVec2 v);
    void SetSizeMax(CZuVec2 v);
    void SetSizeHint(CZuVec2 v);
    void SetAspectRatio(CZuVec2 v);
    bool HasAspect() const;

    void ReadAspectRatio(CZuPropertySet* set);
    void ReadSizeHint(CZuPropertySet* set);
    void ReadSizeMin(CZuPropertySet* set);
    void ReadSizeMax(CZuPropertySet* set);
    void ReadAll(CZuPropertySet* set);
    // Write the stored value (unbounded as -1) only when the set's differs.
    void WriteSizeMin(CZuPropertySet* set) const;
    void WriteSizeMax(CZuPropertySet* set) const;
    void WriteSizeHint(CZuPropertySet* set) const;

    CZuVec2 Clamp(CZuVec2 size) const;
    CZuVec2 FitAspect(CZuVec2 size, bool fitInside) const;
    void Apply(CZuVec2* out, CZuVec2 available, bool useHint, bool fitInside) const;
};

}  // namespace zu
