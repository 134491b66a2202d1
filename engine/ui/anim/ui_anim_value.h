// How an animated property takes its value: the latest key at or before the context time
// that gives the property, mixed towards the next later key that gives it; the value is
// written into the locator's target set only when the current set does not already hold it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/ui/property/interpolate.h"
#include "engine/ui/style/style_locator.h"

namespace zu {

// The property nameHash in the first key walking back from the current one (the forward
// search: walking on from the key after it); null when no key gives it.
CZuPropertyBase* ZuUIFindPrevKey(CZuUIAnimDataLocator* locator, uint32_t nameHash, int32_t* time);
CZuPropertyBase* ZuUIFindNextKey(CZuUIAnimDataLocator* locator, uint32_t nameHash, int32_t* time);

struct ZuUIAnimKeep {
    template <typename T>
    T operator()(const T& v) const { return v; }
};

// Answers whether the property is animated at the context time; then value holds its value
// (after adjust) and changed whether it was written.
template <typename T, typename Adjust = ZuUIAnimKeep>
bool ZuUIAnimatedValue(const ZuUIPropertyApplyContext& c, const char* name, T* value, bool* changed,
                       Adjust adjust = {}) {
    *changed = false;
    CZuUIAnimDataLocator* loc = c.locator;
    if (!loc) return false;
    uint32_t h = ZuStringHash(name);
    int32_t ta = 0, tb = 0;
    CZuPropertyBase* pa = ZuUIFindPrevKey(loc, h, &ta);
    T a{};
    if (!pa || ta > c.time || !ZuPropertyRead(pa, &a)) return false;
    T result = a;
    if (ta != c.time) {
        CZuPropertyBase* pb = ZuUIFindNextKey(loc, h, &tb);
        T b{};
        if (pb && ZuPropertyRead(pb, &b)) {
            int32_t f = ta >= tb ? 4096 : ZuUIFraction(c.time, ta, tb);
            if constexpr (std::is_same_v<T, bool>)
                result = f > 4095 ? b : a;
            else
                result = ZuUIInterpolate(a, b, f);
        }
    }
    result = adjust(result);
    *value = result;
    if (CZuPropertySet* current = loc->CurrentSet()) {
        T held{};
        CZuPropertyBase* p = current->FindProperty(h, true);
        if (p && ZuPropertyRead(p, &held) && held == result) return true;
    }
    if (CZuPropertySet* target = loc->TargetSet()) {
        target->SetProperty(name, result);
        *changed = true;
    }
    return true;
}

// The same when only the change matters.
template <typename T>
bool ZuUIAnimatedChange(const ZuUIPropertyApplyContext& c, const char* name) {
    T v{};
    bool changed = false;
    return ZuUIAnimatedValue(c, name, &v, &changed) && changed;
}

}  // namespace zu
