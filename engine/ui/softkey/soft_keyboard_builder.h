// Builds the key panels of the soft keyboard in code: letter, number and symbol keyboards
// for plain text, URL and e-mail input, the symbol chooser and three numeric pads. A panel
// is an element holding a grid of horizontal rows of soft keys. Key texts come from the
// keyboard's key-table properties when set (a set table replaces the built-in one whole),
// the look from named styles and materials of the UI resources.
#pragma once

#include <cstdint>

#include "engine/ui/geometry/ui_element_ref.h"
#include "engine/ui/property/property.h"

namespace zu {

class CZuUIElement;
class CZuUISoftKey;

// Rows of keys, each a list of texts.
using ZuUIKeyTable = CZuPropertyList<CZuPropertyStringList>;

class CZuUISoftKeyboardBuilder {
public:
    class ILayoutBuilder {
    public:
        virtual ~ILayoutBuilder() = default;
        virtual void AddKey(CZuUIElement* element) = 0;
    };

    explicit CZuUISoftKeyboardBuilder(CZuUIElement* keyboard) : keyboard_(keyboard) {}

    // inputType 0 plain, 1 URL, 2 e-mail; kind 0 lower, 1 upper, 2 numbers, 3 symbols.
    CZuUIElement* BuildKeyboardPanel(int32_t inputType, int32_t kind);
    CZuUIElement* BuildSymbolChooser();
    // index 0 lower-case letters, 1 upper-case letters, 2 digits only.
    CZuUIElement* BuildNumpad(int32_t index);

    // Special keys 0-22 (space, shift, delete, enter, panel switches, ".com" and so on);
    // null outside the range.
    static CZuUISoftKey* CreateSpecialKey(int32_t type);
    static CZuUISoftKey* CreateLetterKey(const char* character);
    static CZuUISoftKey* CreateChooserKey(const char* character);
    static CZuUISoftKey* CreatePadKey(const char* digit, const char* group);

    // The keyboard's table name when it sets it, else the built-in table.
    ZuUIKeyTable GetTable(const char* name) const;
    // The built-in table of name (empty for an unknown name): rows of single characters,
    // or the pads' rows of letter groups.
    static ZuUIKeyTable BuiltInTable(const char* name);

private:
    CZuUIElementRef keyboard_;
};

}  // namespace zu
