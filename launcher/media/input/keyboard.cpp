/*
 * Turns the window's key and character events into key states, notifications and a queue of typed
 * characters. A virtual key is looked up in the reverse list built at start, and KeyboardKeyEvent
 * changes the live state and posts the key followed by the abstract keys mapped to it. The
 * application sees none of this in the states until k7qKeyboardUpdate copies live to latched,
 * which is what the state queries read. Characters skip that step and can be fetched as soon as
 * they are queued. The start fills the tables before it installs the window entries, and the stop
 * removes the entries first.
 */
#include "launcher/media/input/keyboard.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/input/input_state.h"
#include "launcher/media/input/input_window.h"
#include "launcher/media/input/key_codes.h"

namespace k7q {
namespace {

constexpr int32_t kKeyboardDevice = K7Q_DEVICE_KEYBOARD;
// The eleven abstract keys take one slot each for their first key, which leaves five for
// additional keys.
constexpr int kPairCount = 16;
constexpr int kQueueSize = 16;
constexpr int32_t kNotifyKey = 0, kNotifyChar = 1;
constexpr uint32_t kOverrideKeypad = 1, kOverrideAlpha = 2, kOverrideDirections = 4;

struct MappingPair {
    uint32_t abstractKey;
    uint32_t key;
};

// Cleared and released as one block of raw bytes, so it must hold plain data only; the reverse
// list, a vector, is kept outside it.
struct KeyboardStatics {
    uint8_t live[kKeyCodeCount];
    uint8_t latched[kKeyCodeCount];
    MappingPair pairs[kPairCount];
    uint16_t queue[kQueueSize];
    uint8_t queueHead;
    uint8_t queueCount;
    uint8_t directionRotation;
    uint8_t characterInput;
    uint8_t property6;
    // A bit set here means the configuration decides that property; the same bit in overrideValues
    // counts only then.
    uint32_t overrideMask;
    uint32_t overrideValues;
};

KeyboardStatics g_keyboard;

// Virtual key to the codes it produces, in code order; built at start, freed at stop.
struct ReverseEntry {
    uint32_t virtualKey;
    int32_t code;
};
std::vector<ReverseEntry> g_reverse;

struct AbstractSetting {
    const char* name;
    int32_t defaultKey;
};
// KeyAbsASK and KeyAbsBSK swap their defaults when device property 11 is set.
constexpr AbstractSetting kAbstractSettings[] = {
    {"KeyAbsGameA", 18}, {"KeyAbsGameB", 19}, {"KeyAbsGameC", 21}, {"KeyAbsGameD", 22},
    {"KeyAbsUp", 10},    {"KeyAbsDown", 12},  {"KeyAbsLeft", 9},   {"KeyAbsRight", 11},
    {"KeyAbsOk", 78},    {"KeyAbsASK", 73},   {"KeyAbsBSK", 72},
};
// Row i describes abstract key 200 + i, so the order of the rows matters as much as their number:
// KeyAbsASK in row 9 is code 209.
static_assert(sizeof(kAbstractSettings) / sizeof(kAbstractSettings[0]) == kKeyAbstractLast - kKeyAbstractFirst + 1);

bool Enabled() { return SubsystemIsEnabled(kSubsystemKeyboard); }

void KeyboardUnavailable() { ErrorRecord(kKeyboardDevice, K7Q_ERR_UNAVAIL, kErrorPriority); }

void PostKey(uint32_t key, bool pressed) {
    KeyboardKeyPayload payload{key, pressed ? 1u : 0u};
    CallbackEnqueueData(kKeyboardDevice, kNotifyKey, &payload, sizeof(payload), 0, false, nullptr, nullptr);
}

int32_t DefaultAbstractKey(int index) {
    int32_t key = kAbstractSettings[index].defaultKey;
    if (k7qDeviceGetInt(K7Q_DEVICE_SOFT_KEYS_SWAPPED) != 0 && (key == 72 || key == 73)) key = key == 72 ? 73 : 72;
    return key;
}

// Takes the first slot with both fields zero, so the pairs must be cleared before a load. A
// mapping to key 0 still fills its slot, because the abstract key is not zero. With all 16 slots
// taken the mapping is dropped, which hits the later abstract keys first.
void PairAdd(uint32_t abstractKey, int32_t key) {
    for (MappingPair& pair : g_keyboard.pairs) {
        if (pair.abstractKey != 0 || pair.key != 0) continue;
        pair.abstractKey = abstractKey;
        pair.key = static_cast<uint32_t>(key);
        return;
    }
}

void AbstractMappingsLoad() {
    std::memset(g_keyboard.pairs, 0, sizeof(g_keyboard.pairs));
    char value[kConfigValueBufferSize];
    char extraName[64];
    for (int i = 0; i <= kKeyAbstractLast - kKeyAbstractFirst; ++i) {
        const char* name = kAbstractSettings[i].name;
        uint32_t abstractKey = static_cast<uint32_t>(kKeyAbstractFirst + i);
        // The default applies only when the setting is absent. A setting with an unknown key name
        // maps to code 0, which never becomes pressed.
        PairAdd(abstractKey, ConfigGetK7qString(name, value) == 0 ? KeyNameParse(value) : DefaultAbstractKey(i));
        // Further keys come from the same name with 2, 3 and so on, such as KeyAbsOk2. The first
        // missing number ends the search, so KeyAbsOk3 without KeyAbsOk2 is not read.
        for (int n = 2;; ++n) {
            std::snprintf(extraName, sizeof(extraName), "%s%d", name, n);
            if (ConfigGetK7qString(extraName, value) != 0) break;
            PairAdd(abstractKey, KeyNameParse(value));
        }
    }
}

const MappingPair* FirstPairOf(int32_t abstractKey) {
    for (const MappingPair& pair : g_keyboard.pairs)
        if (pair.abstractKey == static_cast<uint32_t>(abstractKey)) return &pair;
    return nullptr;
}

// Names whose terminator is written whatever the caller asks.
bool AlwaysTerminated(int32_t key) { return (key >= 100 && key <= 124) || key == 131 || key == 132; }

// Resetting head and count is enough to empty the queue; the old characters stay in the array but
// are not read again.
void ClearAll() {
    std::memset(g_keyboard.live, 0, sizeof(g_keyboard.live));
    std::memset(g_keyboard.latched, 0, sizeof(g_keyboard.latched));
    g_keyboard.queueHead = 0;
    g_keyboard.queueCount = 0;
}

}  // namespace

int32_t k7qKeyboardGetError() { return ErrorTake(kKeyboardDevice); }
const char* k7qKeyboardGetErrorString() { return ErrorGetText(kKeyboardDevice); }

int k7qKeyboardUpdate() {
    if (!Enabled()) return 1;
    DeviceQuitRequestPoll();
    // The copy must come before the edges are cleared, or the application would miss them. A press
    // makes live 3 (down and pressed): this update latches 3 and leaves 1, and the next one
    // latches 1. A key pressed and released between two updates latches 6, both edges and not
    // held.
    for (int i = 0; i < kKeyCodeCount; ++i) {
        g_keyboard.latched[i] = g_keyboard.live[i];
        g_keyboard.live[i] &= kStateEdgesCleared;
    }
    return 0;
}

int32_t k7qKeyboardGetState(int32_t key) {
    if (!Enabled()) {
        KeyboardUnavailable();
        return 0;
    }
    if (key < 0 || key >= kKeyCodeCount) {
        ErrorRecord(kKeyboardDevice, K7Q_ERR_PARAM, kErrorPriority, "unknown key: %d", key);
        return 0;
    }
    if (key < kKeyAbstractFirst || key > kKeyAbstractLast) return g_keyboard.latched[key];
    int32_t state = 0;
    // An abstract key has no state byte in use; its state is the OR of all the keys mapped to it.
    // With one mapped key held (1) and another just pressed (3), the result is 3.
    for (const MappingPair& pair : g_keyboard.pairs)
        if (pair.abstractKey == static_cast<uint32_t>(key) && pair.key < static_cast<uint32_t>(kKeyCodeCount))
            state |= g_keyboard.latched[pair.key];
    return state;
}

int32_t k7qKeyboardAnyKey() {
    int32_t found = 0;
    // Keeps the lowest code with a press edge; 0 means none, since code 0 never gets one. Abstract
    // keys lie outside the range, so the answer is the actual key.
    for (int32_t key = 0; key < kKeyAbstractFirst; ++key)
        if (found == 0 && (k7qKeyboardGetState(key) & kStatePressed)) found = key;
    return found;
}

uint16_t k7qKeyboardGetChar() {
    // 0xffff can mark an empty queue because KeyboardCharEvent refuses that character.
    if (g_keyboard.queueCount == 0) return 0xffff;
    uint16_t c = g_keyboard.queue[g_keyboard.queueHead];
    g_keyboard.queueHead = static_cast<uint8_t>((g_keyboard.queueHead + 1) % kQueueSize);
    --g_keyboard.queueCount;
    return c;
}

int32_t k7qKeyboardGetInt(int32_t property) {
    if (!Enabled()) {
        KeyboardUnavailable();
        return 0;
    }
    switch (property) {
        case K7Q_KEYBOARD_HAS_NUMPAD: case K7Q_KEYBOARD_HAS_ALPHA: case K7Q_KEYBOARD_HAS_DIRECTION: {
            uint32_t bit = property == K7Q_KEYBOARD_HAS_NUMPAD ? kOverrideKeypad
                           : property == K7Q_KEYBOARD_HAS_ALPHA ? kOverrideAlpha
                                                                : kOverrideDirections;
            // Without an override the keys are reported as present. With KeyHasKeypad set to 0,
            // the mask bit is set and the value bit is clear, so the answer is 0.
            if (!(g_keyboard.overrideMask & bit)) return 1;
            return (g_keyboard.overrideValues & bit) ? 1 : 0;
        }
        case K7Q_KEYBOARD_DIRECTION_ROTATION: return 0;
        case K7Q_KEYBOARD_CHARACTER_INPUT: return g_keyboard.characterInput;
        case K7Q_KEYBOARD_STORED_FLAG: return g_keyboard.property6;
        default:
            ErrorRecord(kKeyboardDevice, K7Q_ERR_PARAM, kErrorPriority);
            return -1;
    }
}

// Both settable properties are written again by KeyboardStart, so a value set before a start does
// not survive it.
int k7qKeyboardSetInt(int32_t property, int32_t value) {
    switch (property) {
        case K7Q_KEYBOARD_CHARACTER_INPUT:
            if (value != 0 && value != 1) {
                ErrorRecord(kKeyboardDevice, K7Q_ERR_PARAM, kErrorPriority,
                            "Keyboard character input can only be set to on (1) or off (0)");
                return 1;
            }
            g_keyboard.characterInput = static_cast<uint8_t>(value);
            return 0;
        case K7Q_KEYBOARD_STORED_FLAG:
            g_keyboard.property6 = value != 0;
            return 0;
        default:
            ErrorRecord(kKeyboardDevice, K7Q_ERR_PARAM, kErrorPriority);
            return 1;
    }
}

void k7qKeyboardClearState() {
    if (!Enabled()) {
        KeyboardUnavailable();
        return;
    }
    ClearAll();
}

int k7qKeyboardGetDisplayName(char* destination, int32_t key, int32_t terminate) {
    if (!destination) return 1;  // callers must pass 12 bytes; nothing to write into
    if (key >= kKeyAbstractFirst && key <= kKeyAbstractLast) {
        const MappingPair* pair = FirstPairOf(key);
        // Only the first mapping gives an abstract key its name. On failure the destination is
        // left untouched.
        if (!pair || pair->key == 0 || pair->key >= static_cast<uint32_t>(kKeyCodeCount)) return 1;
        key = static_cast<int32_t>(pair->key);
    }
    if (key < 0) key = 0;
    const char* name = KeyCodeRowOf(key).display;  // "###" for 219 and above
    size_t length = std::strlen(name);
    std::memcpy(destination, name, length);
    // The longest display name, "PrintScreen", has 11 characters and fills the 12 bytes with its
    // terminator. The test uses the mapped key, not the abstract one. Other names get no
    // terminator when the caller passes 0.
    if (terminate != 0 || AlwaysTerminated(key)) destination[length] = '\0';
    return 0;
}

int KeyboardStart() {
    StaticsZeroOnce(kStaticsKeyboard, &g_keyboard, sizeof(g_keyboard));
    g_keyboard.property6 = 0;
    // Character input is off unless KeyCharDisable is present and 0.
    g_keyboard.characterInput = ConfigGetK7qIntOr("KeyCharDisable", 1) == 0;
    g_keyboard.directionRotation = ConfigGetK7qIntOr("KeyDpadRotWithSur", 0) != 0;

    int result = 0;
    if (!g_reverse.empty()) {
        result = 1;  // started twice without a stop
    } else {
        for (int32_t code = 0; code < kKeyCodeCount; ++code) {
            uint32_t vk = KeyCodeRowOf(code).virtualKey;
            // Code 0 is listed with virtual key 0, so that virtual key counts as found, although
            // KeyboardKeyEvent then ignores code 0.
            if (vk != 0 || code == 0) g_reverse.push_back({vk, code});
        }
        AbstractMappingsLoad();
    }

    // The corners are chosen only while both properties read 0. Needs the mappings loaded: 209 is
    // KeyAbsASK, and its first key is 73 unless a setting or the swapped defaults change it.
    if (k7qDeviceGetInt(K7Q_DEVICE_BACK_KEY_CORNER) == 0 && k7qDeviceGetInt(K7Q_DEVICE_ADVANCE_KEY_CORNER) == 0) {
        const MappingPair* ask = FirstPairOf(209);
        if (result == 0 && ask && ask->key == 73)
            DeviceSetSoftKeyCorners(1, 0);
        else
            DeviceSetSoftKeyCorners(0, 1);
    }

    struct Override {
        const char* setting;
        uint32_t bit;
    };
    constexpr Override kOverrides[] = {
        {"KeyHasDirnKeys", kOverrideDirections}, {"KeyHasAlphaKeys", kOverrideAlpha}, {"KeyHasKeypad", kOverrideKeypad}};
    for (const Override& o : kOverrides) {
        int32_t value;
        if (ConfigGetK7qInt(o.setting, &value) != 0) continue;
        g_keyboard.overrideMask |= o.bit;
        if (value != 0) g_keyboard.overrideValues |= o.bit;
    }
    KeyboardWindowInputInstall(true);
    return result;
}

void KeyboardStop() {
    KeyboardWindowInputInstall(false);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // An empty list is also what lets the next start build it again.
    std::vector<ReverseEntry>().swap(g_reverse);
    StaticsRelease(kStaticsKeyboard, &g_keyboard, sizeof(g_keyboard));
}

bool KeyboardVirtualKeyEvent(uint32_t virtualKey, bool pressed) {
    if (!Enabled()) return false;
    // The volume keys step the launcher's volumes (the game may hold the change back); every
    // press counts, the keyboard's auto-repeat included.
    if (virtualKey == kVirtualKeyVolumeDown || virtualKey == kVirtualKeyVolumeUp) {
        if (pressed) DeviceVolumeKey(virtualKey == kVirtualKeyVolumeUp);
        return true;
    }
    // The result says whether the virtual key belongs to a code, not whether a state changed: an
    // auto-repeat returns true as well.
    bool found = false;
    for (const ReverseEntry& entry : g_reverse) {
        if (entry.virtualKey != virtualKey) continue;
        found = true;
        KeyboardKeyEvent(entry.code, pressed);
    }
    return found;
}

void KeyboardCharEvent(uint16_t character) {
    if (character == 0xffff || !g_keyboard.characterInput) return;
    CallbackEnqueueData(kKeyboardDevice, kNotifyChar, &character, sizeof(character), 0, false, nullptr, nullptr);
    // A full queue gives up its oldest character. With head 3 and count 16, the head moves to 4
    // and the count to 15, and the new character goes to (4 + 15) % 16 = 3, the slot just freed.
    if (g_keyboard.queueCount == kQueueSize) {
        g_keyboard.queueHead = static_cast<uint8_t>((g_keyboard.queueHead + 1) % kQueueSize);
        --g_keyboard.queueCount;
    }
    g_keyboard.queue[(g_keyboard.queueHead + g_keyboard.queueCount) % kQueueSize] = character;
    ++g_keyboard.queueCount;
}

void KeyboardKeyEvent(int32_t key, bool pressed) {
    if (!Enabled() || key < 1 || key >= kKeyCodeCount) return;
    if (g_keyboard.directionRotation && key >= 9 && key <= 12) {
        int32_t rotation = 0;  // property 3: the direction keys never turn here
        key = 9 + (((key - 9 + rotation) % 4) + 4) % 4;
    }
    uint8_t& state = g_keyboard.live[key];
    if (pressed) {
        if (state & kStateDown) return;  // auto-repeat
        state |= kStateDown | kStatePressed;
    } else {
        // A release counts only for a key that is down, so each key-up posted has a key-down
        // before it. The pressed edge is kept, so a short tap still shows at the next update.
        if (!(state & kStateDown)) return;
        state = static_cast<uint8_t>((state & ~kStateDown) | kStateReleased);
    }
    PostKey(static_cast<uint32_t>(key), pressed);
    // With the default settings, Up posts 10 and then 204. A key mapped to several abstract keys
    // posts one notification for each.
    for (const MappingPair& pair : g_keyboard.pairs)
        if (pair.key == static_cast<uint32_t>(key) && pair.abstractKey != 0) PostKey(pair.abstractKey, pressed);
}

void KeyboardResetState(bool sendKeyUps) {
    if (!Enabled()) {
        KeyboardUnavailable();
        return;
    }
    // A key pressed since the last update is down only in the live states: it gets its key-up
    // too, so that no press notification is left without a release.
    if (sendKeyUps)
        for (int32_t key = 0; key < kKeyAbstractFirst; ++key)
            if ((g_keyboard.latched[key] | g_keyboard.live[key]) & kStateDown) KeyboardKeyEvent(key, false);
    // Must follow the key-ups, because KeyboardKeyEvent posts only for keys still down in the live
    // states. It also wipes the released edges those calls have just set.
    ClearAll();
}

}  // namespace k7q
