// A line made of a name and a value: "Cattle:" in brown beside " 120" in black.
#pragma once

#include "engine/ui/element/ui_element.h"

namespace zu {
class CZuUILabel;
}

namespace wymr {

class QuantityLabel : public zu::CZuUIElement {
public:
    QuantityLabel();
    ~QuantityLabel() override;
    const char* GetClassName() const override { return "QuantityLabel"; }
    // The text up to and with its first ":" is the name, the rest the value; a text without
    // ":" changes neither.
    void setText(const char* text);
    static zu::CZuManaged* Create();

    zu::CZuUILabel* valueLabel = nullptr;
    zu::CZuUILabel* nameLabel = nullptr;
    bool laidOut = false;
};

}  // namespace wymr
