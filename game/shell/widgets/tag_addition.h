// Elements that carry a tag number, so that a screen can tell which button or box fired.
#pragma once

namespace zu {
class CZuUIElement;
}

namespace wymr {

class CTagAddition {
public:
    virtual ~CTagAddition() = default;
    virtual int tag() = 0;
};

// The element's string property "tag" read as a decimal number (0 when it is not one) into
// *tag; *tag keeps its value when the element has no such property or is going away.
void readTagProperty(zu::CZuUIElement* element, int* tag);

// Writes n as the element's "tag", which no define declares: the property is made when missing.
void writeTagProperty(zu::CZuUIElement* element, int n);

// The tag of a sender element: its CTagAddition's, else 0.
int tagOf(zu::CZuUIElement* element);

}  // namespace wymr
