// The element form of a property binding: it knows the element whose set it serves and is
// switched on and off with the element.
#pragma once

#include "engine/ui/property/property.h"
#include "engine/ui/ui_objects.h"

namespace zu {

class CZuUIElement;

class CZuUIElementPropertyBinding : public CZuPropertyBinding {
public:
    const char* GetClassName() const override { return "CZuUIElementPropertyBinding"; }
    virtual void SetElement(CZuUIElement* element) { element_ = element; }
    virtual void Activate(bool on) {}
    CZuUIElement* GetElement() const { return element_; }
    CZuUIElementPropertyBinding* Clone() const { return ZuUICloneByClass(*this); }

private:
    CZuUIElement* element_ = nullptr;
};

}  // namespace zu
