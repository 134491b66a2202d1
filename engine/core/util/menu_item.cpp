/*
 * Draws debug menu items as text and turns the menu's input flags into calls on the current item.
 * Items read the print function, the character width and the flags through their menu pointer, so
 * they must not outlive the menu, which deletes them when it is destroyed. Each flag is cleared
 * once handled, so one press acts once.
 */
#include "engine/core/util/menu_item.h"

#include <cstring>
#include <new>

#include "engine/core/crt/crt.h"

namespace zu {

CZuMenu::~CZuMenu() {
    for (CZuMenuItem* item : items) delete item;
}

void* CZuMenuItem::operator new(size_t size) {
    void* p = malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void CZuMenuItem::operator delete(void* p) { free(p); }

CZuMenuItem::CZuMenuItem(CZuMenu* menu, void* t, const char* text, uint32_t c)
    : target(t), colour(c), width(menu->width), height(menu->height), menu_(menu) {
    strlcpy(label, text ? text : "", sizeof(label));
}

void CZuMenuItem::Update(int current) {
    if (current != 1) return;
    // A reference, so a close request raised by a handler lands in the same word and survives the
    // clearing of single bits.
    uint32_t& in = menu_->inputFlags;
    if (in & CZuMenu::kInputActivate) {
        Activate();
        in &= ~uint32_t(CZuMenu::kInputActivate);
    } else if (in & CZuMenu::kInputLeft) {
        in &= ~uint32_t(CZuMenu::kInputLeft);
        InputLeft();
    }
    if (in & CZuMenu::kInputRight) {
        in &= ~uint32_t(CZuMenu::kInputRight);
        InputRight();
    }
    if (in & CZuMenu::kInputUp) {
        in &= ~uint32_t(CZuMenu::kInputUp);
        InputUp();
    }
    if (in & CZuMenu::kInputDown) {
        in &= ~uint32_t(CZuMenu::kInputDown);
        InputDown();
    }
}

void CZuMenuItem::Render(int32_t x, int32_t y) {
    if (!menu_->print) return;
    char shown[40];
    // Assumes eight units per character and leaves room for the two dots. A width of 80 keeps 8 of
    // 20 characters and adds "..", filling 10 cells.
    size_t fit = width / 8 > 2 ? size_t(width / 8 - 2) : 0;
    if (std::strlen(label) * 8 > size_t(width > 0 ? width : 0)) {
        size_t n = fit < sizeof(shown) - 3 ? fit : sizeof(shown) - 3;
        std::memcpy(shown, label, n);
        std::memcpy(shown + n, "..", 3);
    } else {
        strlcpy(shown, label, sizeof(shown));
    }
    menu_->print(shown, x, y, (flags & 1) ? 6 : colour);
}

CZuMenuItemString::CZuMenuItemString(CZuMenu* menu, void* t, const char* l, const char* value)
    : CZuMenuItem(menu, t, l) {
    strlcpy(text, value ? value : "", sizeof(text));
}

void CZuMenuItemString::Render(int32_t x, int32_t y) {
    CZuMenuItem::Render(x, y);
    if (!menu_->print) return;
    char shown[24];
    // Up to 22 characters are shown whole; longer text keeps its first 20 and gets two dots.
    if (std::strlen(text) > 22) {
        std::memcpy(shown, text, 20);
        std::memcpy(shown + 20, "..", 3);
    } else {
        strlcpy(shown, text, sizeof(shown));
    }
    // Aligns the value to the right: five characters of width 8 in an item 320 wide start at x +
    // 280.
    int32_t w = int32_t(std::strlen(shown)) * menu_->charWidth;
    menu_->print(shown, x + width - w, y, (flags & 1) ? 6 : colour);
}

}  // namespace zu
