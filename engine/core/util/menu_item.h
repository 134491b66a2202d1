// Items of the engine's debug menu. The menu itself belongs to the libraries that show one;
// items need only its size, its print function and its input flags.
#pragma once

#include <cstdint>

#include "engine/core/objects/zu_array.h"

namespace zu {

class CZuMenuItem;

class CZuMenu {
public:
    ~CZuMenu();
    enum : uint32_t { kInputActivate = 8, kInputLeft = 4, kInputRight = 0x10, kInputUp = 0x80,
                      kInputDown = 0x100, kClose = 0x400 };
    int32_t width = 320;
    int32_t height = 12;
    int32_t charWidth = 8;
    uint32_t inputFlags = 0;
    void (*print)(const char* text, int32_t x, int32_t y, uint32_t colour) = nullptr;
    // Takes ownership.
    void Add(CZuMenuItem* item) { items.PushBack(item); }
    CZuArray<CZuMenuItem*> items;
};

class CZuMenuItem {
public:
    CZuMenuItem(CZuMenu* menu, void* target, const char* label, uint32_t colour = 1);
    virtual ~CZuMenuItem() = default;
    virtual void Update(int current);
    virtual void Render(int32_t x, int32_t y);
    virtual void Select() { flags |= 1; }
    virtual void Deselect() { flags &= ~1u; }
    virtual void Activate() {}
    virtual void InputLeft() { menu_->inputFlags |= CZuMenu::kClose; }
    virtual void InputRight() { Activate(); }
    virtual void InputUp() {}
    virtual void InputDown() {}

    static void* operator new(size_t size);
    static void operator delete(void* p);

    void* target;
    uint32_t colour;
    char label[32];
    uint32_t flags = 0;
    int32_t width;
    int32_t height;

protected:
    CZuMenu* menu_;
};

class CZuMenuItemString : public CZuMenuItem {
public:
    CZuMenuItemString(CZuMenu* menu, void* target, const char* label, const char* text);
    void Render(int32_t x, int32_t y) override;
    char text[64];
};

}  // namespace zu
