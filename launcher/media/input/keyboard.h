// The keyboard device (13): live and latched states of the 219 key codes, eleven abstract keys
// mapped from settings, the typed-character queue, key names and the properties. The window
// procedure feeds it on the UI thread; the application reads it on its own thread between
// yields. States are single bytes and the queue's head and count single bytes: no lock.
// Calls the configuration, the errors, the callbacks (notifications 0 key and 1 character) and
// the device core (properties 17 and 18).
#pragma once

#include <cstdint>

#include "api/k7q_keyboard.h"

namespace k7q {

// System API.
int32_t k7qKeyboardGetError();
const char* k7qKeyboardGetErrorString();
int k7qKeyboardUpdate();
int32_t k7qKeyboardGetState(int32_t key);
int32_t k7qKeyboardAnyKey();
uint16_t k7qKeyboardGetChar();
int32_t k7qKeyboardGetInt(int32_t property);
int k7qKeyboardSetInt(int32_t property, int32_t value);
void k7qKeyboardClearState();
// destination: at least 12 bytes. 1 for an abstract key with no key mapped.
int k7qKeyboardGetDisplayName(char* destination, int32_t key, int32_t terminate);

// Device start and stop (subsystem bit 0x20).
int KeyboardStart();
void KeyboardStop();

// Entries of the window procedure (UI thread).
bool KeyboardVirtualKeyEvent(uint32_t virtualKey, bool pressed);
void KeyboardCharEvent(uint16_t character);
void KeyboardKeyEvent(int32_t key, bool pressed);
// Releases every held key, posting key-ups first when asked, then clears all states.
void KeyboardResetState(bool sendKeyUps);

// Payload of notification 0.
struct KeyboardKeyPayload {
    uint32_t key;
    uint32_t pressed;
};
static_assert(sizeof(KeyboardKeyPayload) == 8);

}  // namespace k7q
