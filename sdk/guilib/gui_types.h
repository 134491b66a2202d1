// The GUI library's small vocabularies: state bits, layers, sizing and touch flags, skin
// parts, event ids and the built-in action types, with the rectangle and point values that
// every widget operation passes around (screen pixels, y growing downwards).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/ostrel/src/common/microedition/lcdui/rect.h"

namespace qmt::guilib {

using GUIRect = microedition::lcdui::DRect;

// Closed edges: rectangles that only share an edge touch.
inline bool rectsTouch(const GUIRect& a, const GUIRect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// Sums and products of sizes, borders and gaps past the int range stop at its end rather than
// wrapping: a layout file may give any int.
inline int32_t saturatedInt(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

struct GUIPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GUIPoint&) const = default;
};

namespace GUIStateFlags {
inline constexpr int32_t GUI_STATE_NONE = 0;
inline constexpr int32_t GUI_STATE_VISIBLE = 0x1;
inline constexpr int32_t GUI_STATE_ENABLED = 0x2;
inline constexpr int32_t GUI_STATE_FOCUSED = 0x4;
inline constexpr int32_t GUI_STATE_ACTIVATED = 0x8;
inline constexpr int32_t GUI_STATE_DRAGGED = 0x10;
inline constexpr int32_t GUI_STATE_TOUCHED = 0x20;
inline constexpr int32_t GUI_STATE_MOVING = 0x40;
inline constexpr int32_t GUI_STATE_USER9 = 0x80;
inline constexpr int32_t GUI_STATE_USER1 = 0x8000;
inline constexpr int32_t GUI_STATE_TRANSITION = static_cast<int32_t>(0x80000000u);
}  // namespace GUIStateFlags

namespace GUILayer {
inline constexpr int32_t GUI_LAYER_NORMAL = 0;
inline constexpr int32_t GUI_LAYER_OVER_BORDER = 1;
inline constexpr int32_t GUI_LAYER_SCREEN_TOP = 2;
inline constexpr int32_t kCount = 3;
}  // namespace GUILayer

namespace GUISizeFlags {
inline constexpr int32_t fit_back = 0x1;
inline constexpr int32_t fit_text_horz = 0x2;
inline constexpr int32_t fit_text_vert = 0x4;
inline constexpr int32_t fit_content_horz = 0x8;
inline constexpr int32_t fit_content_vert = 0x10;
}  // namespace GUISizeFlags

namespace GUISkinPart {
inline constexpr int32_t GUI_ANIM_CORNER_LT = 0;
inline constexpr int32_t GUI_ANIM_CORNER_RT = 1;
inline constexpr int32_t GUI_ANIM_CORNER_LB = 2;
inline constexpr int32_t GUI_ANIM_CORNER_RB = 3;
inline constexpr int32_t GUI_ANIM_BAR_T = 4;
inline constexpr int32_t GUI_ANIM_BAR_B = 5;
inline constexpr int32_t GUI_ANIM_BAR_L = 6;
inline constexpr int32_t GUI_ANIM_BAR_R = 7;
inline constexpr int32_t GUI_ANIM_BACKGROUND = 8;
inline constexpr int32_t GUI_ANIM_WINDOWBACKGROUND = 9;
}  // namespace GUISkinPart

// Alignment bits of binding and alignment: horizontal 1 right, 2 centre; vertical 4 bottom,
// 8 centre.
namespace GUIAlign {
inline constexpr int32_t kRight = 1;
inline constexpr int32_t kHorizontalCentre = 2;
inline constexpr int32_t kBottom = 4;
inline constexpr int32_t kVerticalCentre = 8;
}  // namespace GUIAlign

namespace GUISpotEvent {
inline constexpr int32_t GUI_SPOT_SOFTLEFT = 1;
inline constexpr int32_t GUI_SPOT_SOFTMIDDLE = 2;
inline constexpr int32_t GUI_SPOT_SOFTRIGHT = 3;
inline constexpr int32_t GUI_SPOT_CLICK = 4;
inline constexpr int32_t GUI_SPOT_TOUCHING = 5;
inline constexpr int32_t GUI_SPOT_CLOSE = 6;
inline constexpr int32_t GUI_SPOT_OPEN = 7;
inline constexpr int32_t GUI_SPOT_KEY_UP = 8;
inline constexpr int32_t GUI_SPOT_KEY_DOWN = 9;
inline constexpr int32_t GUI_SPOT_KEY_LEFT = 10;
inline constexpr int32_t GUI_SPOT_KEY_RIGHT = 11;
inline constexpr int32_t GUI_SPOT_SCROLL = 12;
inline constexpr int32_t GUI_SPOT_PAGEUP = 13;
inline constexpr int32_t GUI_SPOT_PAGEDOWN = 14;
inline constexpr int32_t GUI_SPOT_PAGELEFT = 15;
inline constexpr int32_t GUI_SPOT_PAGERIGHT = 16;
inline constexpr int32_t GUI_SPOT_DRAG = 17;
inline constexpr int32_t GUI_SPOT_KEY_PRESS = 18;
inline constexpr int32_t GUI_SPOT_RESIZE = 19;
// Plus the bit number: bit k turning on fires 20 + k, turning off 52 + k.
inline constexpr int32_t GUI_SPOT_STATE_CHANGED_ON = 20;
inline constexpr int32_t GUI_SPOT_STATE_CHANGED_OFF = 52;
inline constexpr int32_t GUI_SPOT_SLIDER_VALUE_CHANGED = 256;
}  // namespace GUISpotEvent

namespace GUIActionType {
inline constexpr int32_t GUI_ACTION_FIRE_SOURCE = 1;
inline constexpr int32_t GUI_ACTION_FIRE_TOP = 2;
inline constexpr int32_t GUI_ACTION_OPEN_WINDOW = 3;
inline constexpr int32_t GUI_ACTION_CLOSE_TOP = 4;
inline constexpr int32_t GUI_ACTION_RESTORE = 5;
inline constexpr int32_t GUI_ACTION_ADD_TO_TOP = 6;
inline constexpr int32_t GUI_ACTION_CLOSE_WIDGET = 7;
inline constexpr int32_t GUI_ACTION_FOCUS_ID = 8;
inline constexpr int32_t GUI_ACTION_FOCUS_NEXT = 9;
inline constexpr int32_t GUI_ACTION_FOCUS_PREVIOUS = 10;
inline constexpr int32_t GUI_ACTION_FOCUS_UP = 11;
inline constexpr int32_t GUI_ACTION_FOCUS_DOWN = 12;
inline constexpr int32_t GUI_ACTION_FOCUS_LEFT = 13;
inline constexpr int32_t GUI_ACTION_FOCUS_RIGHT = 14;
inline constexpr int32_t GUI_ACTION_STATE_ON = 15;
inline constexpr int32_t GUI_ACTION_STATE_OFF = 16;
inline constexpr int32_t GUI_ACTION_SCROLL_UP = 17;
inline constexpr int32_t GUI_ACTION_SCROLL_DOWN = 18;
inline constexpr int32_t GUI_ACTION_SCROLL_LEFT = 19;
inline constexpr int32_t GUI_ACTION_SCROLL_RIGHT = 20;
inline constexpr int32_t GUI_ACTION_SCROLL_TOP = 21;
inline constexpr int32_t GUI_ACTION_SCROLL_BOTTOM = 22;
inline constexpr int32_t GUI_ACTION_SCROLL_LEFTMOST = 23;
inline constexpr int32_t GUI_ACTION_SCROLL_RIGHTMOST = 24;
inline constexpr int32_t GUI_ACTION_SYNC_INDICATOR = 25;
inline constexpr int32_t GUI_ACTION_PAGE_BY_TAP = 27;
inline constexpr int32_t GUI_ACTION_DRAG_INDICATOR = 29;
inline constexpr int32_t GUI_ACTION_KEY_PRESS = 34;
inline constexpr int32_t GUI_ACTION_OPEN_LINK = 35;
inline constexpr int32_t GUI_ACTION_EXIT = 36;
inline constexpr int32_t GUI_ACTION_DRAG_SCROLL = 37;
// Types above this one belong to the screens and have no built-in effect.
inline constexpr int32_t kScreenHandlerBase = 0x10000;
}  // namespace GUIActionType

}  // namespace qmt::guilib
