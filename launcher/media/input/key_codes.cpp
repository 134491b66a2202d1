/*
 * Builds the table of key codes on first use and answers two questions: which names and virtual
 * key belong to a code, and which code a setting's name means. KeyNameParse works out the numbered
 * runs and the single characters by arithmetic and searches the table for the rest. The start
 * codes of the runs (13 digits, 23 letters, 49 function keys, 59 pad digits, 89 buttons) therefore
 * stand both in BuildTable and in the parser, and must change together. Once built, the table is
 * only read.
 */
#include "launcher/media/input/key_codes.h"

#include <array>
#include <cstring>

namespace k7q {
namespace {

constexpr const char* kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kLetters[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char* kFunctionNames[10] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
constexpr const char* kPadNames[10] = {"NP0", "NP1", "NP2", "NP3", "NP4", "NP5", "NP6", "NP7", "NP8", "NP9"};
constexpr const char* kPadSettings[10] = {"NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4",
                                          "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9"};
constexpr const char* kButtonNames[8] = {"BT1", "BT2", "BT3", "BT4", "BT5", "BT6", "BT7", "BT8"};
constexpr const char* kButtonSettings[8] = {"Button1", "Button2", "Button3", "Button4",
                                            "Button5", "Button6", "Button7", "Button8"};

// The code is used directly as an index into the table, with no range check, so it must stay below
// kKeyCodeCount.
struct NamedRow {
    int32_t code;
    KeyCodeRow row;
};

// The codes outside the numbered runs.
constexpr NamedRow kNamed[] = {
    {1, {"Esc", "Esc", 27}},
    {2, {"Tab", "Tab", 9}},
    {3, {"Bspc", "Backspace", 8}},
    {4, {"CR", "Enter", 13}},
    {5, {"Shift", "Shift", 160}},
    {6, {"Ctrl", "Control", 162}},
    {8, {"Spc", "Space", 32}},
    {9, {"Left", "Left", 37}},
    {10, {"Up", "Up", 38}},
    {11, {"Right", "Right", 39}},
    {12, {"Down", "Down", 40}},
    {58, {"F10", "F10", 121}},
    {69, {"NPPlus", "NumPadPlus", 107}},
    {70, {"NPMin", "NumPadMinus", 109}},
    {71, {"NUMPCR", "NumPadEnter", kVirtualKeyPadEnter}},
    {72, {"RSK", "RSK", 0}},
    {73, {"LSK", "LSK", 0}},
    {74, {"LS", "LS", 0}},
    {75, {"RS", "RS", 0}},
    {76, {"#", "Hash", 222}},
    {77, {"*", "Star", 106}},
    {78, {"Ok", "Ok", 0}},
    {79, {"Clr", "CLR", 0}},
    {80, {"VolUp", "VolUp", 0}},
    {81, {"VolDwn", "VolDown", 0}},
    {82, {"Cam", "Camera", 0}},
    {83, {"Mic", "Mic", 0}},
    {84, {"Fn", "Fn", 0}},
    {85, {"Sym", "Sym", 0}},
    {86, {"Accept", "Accept", 0}},
    {87, {"End", "End", 0}},
    {88, {"HomePage", "HomePage", 0}},
    {97, {"F11", "F11", 122}},
    {98, {"F12", "F12", 123}},
    {99, {"Alt", "Alt", 164}},
    {100, {"RCtrl", nullptr, 163}},
    {101, {"RAlt", nullptr, 165}},
    {102, {"RShift", nullptr, 161}},
    {103, {"`", nullptr, 223}},
    {104, {",", "Comma", 188}},
    {105, {".", "Period", 190}},
    {106, {"/", nullptr, 191}},
    {107, {"\\", nullptr, 220}},
    {108, {";", nullptr, 186}},
    {109, {"'", nullptr, 192}},
    {110, {"[", nullptr, 219}},
    {111, {"]", nullptr, 221}},
    {112, {"=", nullptr, 187}},
    {113, {"-", "Minus", 189}},
    {114, {"CapsLock", nullptr, 20}},
    {115, {"NumPad .", nullptr, 110}},
    {116, {"NumPad /", nullptr, 111}},
    {117, {"NumLock", nullptr, 144}},
    {118, {"Insert", nullptr, 45}},
    {119, {"Home", "Home", 36}},
    {120, {"PageUp", nullptr, 33}},
    {121, {"PageDown", nullptr, 34}},
    {122, {"End", nullptr, 35}},
    {123, {"Del", nullptr, 46}},
    {124, {"Pause", nullptr, 19}},
    {125, {"@", "At", 0}},
    {126, {"Back", "Back", 0}},
    {127, {"Menu", "Menu", 0}},
    {128, {"Search", "Search", 0}},
    {131, {"PrintScreen", nullptr, 44}},
    {132, {"ScrollLock", nullptr, 145}},
    {211, {"L Windows", nullptr, 0}},
    {212, {"R Windows", nullptr, 0}},
    {213, {"L \\", nullptr, 0}},
};

using Table = std::array<KeyCodeRow, kKeyCodeCount>;

// Every row first becomes "###" with no setting and no virtual key, so codes that nothing below
// fills read as unnamed. Each run then adds its index to a first code and a first virtual key: the
// letter C has index 2 and gives code 25 with virtual key 67.
Table BuildTable() {
    Table t;
    t.fill(KeyCodeRow{"###", nullptr, 0});
    for (int i = 0; i < 10; ++i) t[13 + i] = {kDigits[i], kDigits[i], static_cast<uint32_t>(48 + i)};
    for (int i = 0; i < 26; ++i) t[23 + i] = {kLetters[i], kLetters[i], static_cast<uint32_t>(65 + i)};
    for (int i = 0; i < 9; ++i)
        t[49 + i] = {kFunctionNames[i], kFunctionNames[i], static_cast<uint32_t>(112 + i)};
    for (int i = 0; i < 10; ++i) t[59 + i] = {kPadNames[i], kPadSettings[i], static_cast<uint32_t>(96 + i)};
    for (int i = 0; i < 8; ++i) t[89 + i] = {kButtonNames[i], kButtonSettings[i], 0};
    // The named rows go in last and would replace a run's row with the same code.
    for (const NamedRow& n : kNamed) t[n.code] = n.row;
    return t;
}

// A function-local static is built once, on the first call, even when two threads arrive together.
// References to its rows stay valid until the program ends.
const Table& TheTable() {
    static const Table table = BuildTable();
    return table;
}

// "Prefix" followed by one or two decimal digits, as a number; -1 otherwise.
int32_t NumberAfter(const char* name, const char* prefix) {
    size_t p = std::strlen(prefix), n = std::strlen(name);
    // The length test leaves one or two characters after the prefix, so the value is at most 99
    // and the loop runs at least once. "NumPadEnter" is too long here and is found later by its
    // table row.
    if (n < p + 1 || n > p + 2 || std::strncmp(name, prefix, p) != 0) return -1;
    int32_t value = 0;
    for (size_t i = p; i < n; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

}  // namespace

const KeyCodeRow& KeyCodeRowOf(int32_t code) {
    return TheTable()[code >= 0 && code < kKeyCodeCount ? code : 0];
}

int32_t KeyNameParse(const char* name) {
    if (!name) return 0;
    size_t length = std::strlen(name);
    // A single character is settled here and never reaches the table: "#" gives 0, while "Hash"
    // finds code 76. "F" is the letter, code 28.
    if (length == 1) {
        char c = name[0];
        if (c >= '0' && c <= '9') return 13 + (c - '0');
        if (c >= 'A' && c <= 'Z') return 23 + (c - 'A');
        if (c >= 'a' && c <= 'z') return 23 + (c - 'a');
        return 0;
    }
    // The numbered families also take a leading zero ("F01", "NumPad03", "Button07").
    int32_t n = NumberAfter(name, "F");
    // The function keys lie in two places: "F07" gives 7 and code 55, while "F11" gives code 97,
    // beyond the pad keys and the buttons.
    if (n >= 1 && n <= 9) return 48 + n;
    if (n == 10) return 58;
    if (n == 11 || n == 12) return 86 + n;
    n = NumberAfter(name, "NumPad");
    // The pad digits start at 0, so "NumPad0" is a valid name, unlike "F0" or "Button0".
    if (n >= 0 && n <= 9) return 59 + n;
    n = NumberAfter(name, "Button");
    if (n >= 1 && n <= 8) return 88 + n;
    // Families with a number that does not name a key fall through and match nothing below.
    const Table& table = TheTable();
    // Starts at 1 because 0 is the answer for no match. The comparison is case-sensitive: "Esc"
    // gives 1 and "esc" gives 0.
    for (int32_t code = 1; code < kKeyCodeCount; ++code) {
        const char* setting = table[code].setting;
        if (setting && std::strcmp(setting, name) == 0) return code;
    }
    return 0;
}

}  // namespace k7q
