// The value types that the UI library adds to the property registry: alignments and other
// enumerations, rectangles, pointers to UI and graphics objects, the form-layout attachment
// and the UI's lists.
#pragma once

#include <cstdint>

#include "engine/ui/geometry/ui_rect.h"
#include "engine/ui/property/property.h"

namespace zu {

enum ZuUIAlignmentH : int32_t { kZuUIAlignLeft = 0, kZuUIAlignCentre = 1, kZuUIAlignRight = 2 };
enum ZuUIAlignmentV : int32_t { kZuUIAlignTop = 0, kZuUIAlignMiddle = 1, kZuUIAlignBottom = 2 };
enum ZuUIFocusWrapMode : int32_t { kZuUIWrapNone = 0, kZuUIWrap = 1, kZuUIWrapStop = 2, kZuUIWrapJump = 3 };
// The soft key's type and the text input's keyboard layout (0 text, 1 URL, 2 e-mail).
enum ZuUISoftKeyType : int32_t {};
enum ZuUIKeyboardLayout : int32_t { kZuUIKeyboardText = 0, kZuUIKeyboardUrl = 1, kZuUIKeyboardEmail = 2 };

// An edge of a form-layout item: an offset (1/4096 design units) from an edge of the
// target item (name hash; 0 the form), edge 0 the same kind as this one, 1 to 4 left, top,
// right, bottom.
struct CZuUILayoutFormDimension {
    int32_t offset = 0;
    uint32_t target = 0;
    int32_t edge = 0;
    bool operator==(const CZuUILayoutFormDimension&) const = default;
};

ZU_PROPERTY_ENUM(ZuUIAlignmentH, "ZuUIAlignmentH")
ZU_PROPERTY_ENUM(ZuUIAlignmentV, "ZuUIAlignmentV")
ZU_PROPERTY_ENUM(ZuUIFocusWrapMode, "ZuUIFocusWrapMode")
ZU_PROPERTY_ENUM(ZuUISoftKeyType, "CZuUISoftKey::EKeyType")
ZU_PROPERTY_ENUM(ZuUIKeyboardLayout, "CZuUITextInput::EKeyboardLayout")
ZU_PROPERTY_TYPE(CZuUIRect, "CZuUIRect", 0, nullptr, ZuSerialiseInt32(&v.x, 4))
void ZuSerialiseFormDimension(CZuUILayoutFormDimension* d);
ZU_PROPERTY_TYPE(CZuUILayoutFormDimension, "CZuUILayoutForm::Dimension", 0, nullptr, ZuSerialiseFormDimension(&v))

class CZuTexture;
class CZuMaterial;
class CZuGxFont;
class CZuUIElement;
class CZuUIStylesheet;
class CZuUIPropertySet;
class CZuUILayout;
class CZuUIFocusHandler;
class CZuUIAnimation;
class CZuUIElementEventHandler;
class CZuUIElementPropertyBinding;
class CZuUIPickerViewItemSource;
class CZuUITableViewItemSource;
ZU_PROPERTY_POINTER(CZuTexture, "CZuTexture", nullptr)
ZU_PROPERTY_POINTER(CZuMaterial, "CZuMaterial", nullptr)
ZU_PROPERTY_POINTER(CZuGxFont, "CZuGxFont", nullptr)
ZU_PROPERTY_POINTER(CZuUIElement, "CZuUIElement", nullptr)
ZU_PROPERTY_POINTER(CZuUIStylesheet, "CZuUIStylesheet", nullptr)
ZU_PROPERTY_POINTER(CZuUIPropertySet, "CZuUIPropertySet", nullptr)
ZU_PROPERTY_POINTER(CZuUILayout, "CZuUILayout", nullptr)
ZU_PROPERTY_POINTER(CZuUIFocusHandler, "CZuUIFocusHandler", nullptr)
ZU_PROPERTY_POINTER(CZuUIAnimation, "CZuUIAnimation", nullptr)
ZU_PROPERTY_POINTER(CZuUIElementEventHandler, "CZuUIElementEventHandler", nullptr)
ZU_PROPERTY_POINTER(CZuUIElementPropertyBinding, "CZuPropertyBinding", "CZuPropertyBinding*")
ZU_PROPERTY_POINTER(CZuUIPickerViewItemSource, "CZuUIPickerViewItemSource", nullptr)
ZU_PROPERTY_POINTER(CZuUITableViewItemSource, "CZuUITableViewItemSource", nullptr)

using CZuPropertyInt32List = CZuPropertyList<int32_t>;
using CZuPropertyEventHandlerList = CZuPropertyList<CZuPropertyPtr<CZuUIElementEventHandler>>;

// Registers the UI library's 32 types in the registry's order (after the core types): those
// above with styles, style lists and the signal types among them.
void ZuUIRegisterPropertyTypes();

// Text layout takes 0 and 1 as they are and anything else as 2.
int32_t ZuUIAlignmentForText(int32_t alignment);

}  // namespace zu
