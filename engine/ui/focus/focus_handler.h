// The base focus handler that elements own and clone from their "focusHandler" property.
// Choosing among candidates needs the view's reachability test; until handlers choose,
// the base answers no target.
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

    virtual CZuUIElement* GetFocusTarget(CZuUIElement* container) { return nullptr; }
    virtual CZuUIElement* GetNextFocus(CZuUIElement* container, CZuUIElement* current, int32_t direction) {
        return nullptr;
    }
    virtual void CopyTo(CZuUIFocusHandler* other) const;

    CZuUIFocusHandler* Clone() const;
};

}  // namespace zu
