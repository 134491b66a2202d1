// Focus handlers decide which element inside their container takes the focus: the first
// candidate (or the focused one) when focus moves in, the next in tab order or the nearest
// in a direction on a key. Candidates are the reachable focus targets under the container.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"

namespace zu {

class CZuUIElement;

class CZuUIFocusHandler : public CZuResource, public IZuDecomposable {
public:
    CZuUIFocusHandler() = default;
    CZuUIFocusHandler(const CZuUIFocusHandler&) = delete;
    CZuUIFocusHandler& operator=(const CZuUIFocusHandler&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* p);

    const char* GetClassName() const override { return "CZuUIFocusHandler"; }
    void AddMenuItems(CZuMenu*) override {}

    virtual CZuUIElement* GetFocusTarget(CZuUIElement* container);
    virtual CZuUIElement* GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) {
        return nullptr;
    }
    virtual void CopyTo(CZuUIFocusHandler* other) const;

    CZuUIFocusHandler* Clone() const;
};

class CZuUIFocusHandlerTab : public CZuUIFocusHandler {
public:
    const char* GetClassName() const override { return "CZuUIFocusHandlerTab"; }
    CZuUIElement* GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) override;
};

class CZuUIFocusHandler2D : public CZuUIFocusHandler {
public:
    const char* GetClassName() const override { return "CZuUIFocusHandler2D"; }
    CZuUIElement* GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) override;
};

// The container's wrap mode for a direction (0 left .. 3 down); 1 when unset, 0 for 4.
int32_t ZuUIFocusWrapModeOf(CZuUIElement* container, int32_t direction);

}  // namespace zu
