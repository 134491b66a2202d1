// The keyboard's key codes 0-218: display names, the names the abstract-key settings accept,
// and the virtual key that produces each. Code 0 is no key; 200-210 are the abstract keys.
#pragma once

#include <cstdint>

namespace k7q {

constexpr int32_t kKeyCodeCount = 219;
constexpr int32_t kKeyAbstractFirst = 200;
constexpr int32_t kKeyAbstractLast = 210;
// Enter on the numeric pad, which the window procedure tells apart from the main Enter.
constexpr uint32_t kVirtualKeyPadEnter = 0xFFFF;
// The volume keys, which no key code carries: they go to the device's volume step.
constexpr uint32_t kVirtualKeyVolumeDown = 0xAE;
constexpr uint32_t kVirtualKeyVolumeUp = 0xAF;

struct KeyCodeRow {
    const char* display;   // "###" where the code names nothing
    const char* setting;   // null: no setting names the code
    uint32_t virtualKey;   // 0: no virtual key produces the code
};

// The row of a code; codes outside 0-218 read as code 0's row.
const KeyCodeRow& KeyCodeRowOf(int32_t code);

// A setting's key name to its code: the setting names exactly, a single digit or letter in
// either case, "F01"-"F09", "NumPad00"-"NumPad09" and "Button01"-"Button08"; 0 for anything else.
int32_t KeyNameParse(const char* name);

}  // namespace k7q
