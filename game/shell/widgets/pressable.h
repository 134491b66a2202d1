// What the player can press on a screen: the controls that a hint or a speech box must not
// lie over.
#pragma once

namespace zu {
class CZuUIElement;
}

namespace wymr {

// An enabled button, check box or slider (the game's text buttons and check boxes keep an
// enabled flag of their own beside the element's). Its parents' visibility is not looked at.
bool isPressable(const zu::CZuUIElement* element);

}  // namespace wymr
