/*
 * Turns pointer, button and touch events from the window into live state, and gives the
 * application a latched copy of it. An event transforms its position, writes the live fields and
 * posts a notification; k7qPointerUpdate then copies live to latched and masks the live edge bits,
 * and the state and position getters read the latched side. Slot 0 and button 0 are tied together:
 * a state change of the touch in slot 0 is copied to button 0 and moves the plain pointer.
 * PointerStart has to run before events count, because a free slot is marked -1 and zeroed memory
 * would look like slots held by touch id 0.
 */
#include "launcher/media/input/pointer.h"

#include <cstring>

#include "api/k7q_pointer.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/input/input_state.h"
#include "launcher/media/input/input_window.h"

namespace k7q {
namespace {

constexpr int32_t kPointerDevice = K7Q_DEVICE_POINTER;
constexpr int kButtons = 6;
constexpr int kSlots = 10;
constexpr int32_t kNoPosition = -1;
constexpr int32_t kNoTouch = -1;

struct PointerStatics {
    uint8_t latchedButtons[kButtons];
    uint8_t liveButtons[kButtons];
    int32_t reportedX, reportedY;
    int32_t reportedPressure;
    int32_t slotIds[kSlots];  // -1: free
    uint8_t latchedTouch[kSlots];
    uint8_t liveTouch[kSlots];
    int32_t latchedTouchX[kSlots], latchedTouchY[kSlots], latchedTouchPressure[kSlots];
    int32_t liveTouchX[kSlots], liveTouchY[kSlots], liveTouchPressure[kSlots];
    int16_t liveX, liveY;
    int32_t livePressure;
    uint8_t capToSurface;
    // When set, slot searches begin at 1, so no touch gets slot 0 and none drives button 0 or the
    // plain pointer.
    uint8_t nonZeroSlots;
    uint8_t updatedOnce;
    uint8_t cursorHidden;
    PointerRemapParams remap;
};

PointerStatics g_pointer;
// TouchConsistentIDs, read at the first touch release of the process: -1 until then.
int32_t g_consistentIds = -1;

void PointerParamError() { ErrorRecord(kPointerDevice, K7Q_ERR_PARAM, kErrorPriority); }
void PointerUnavailable() { ErrorRecord(kPointerDevice, K7Q_ERR_UNAVAIL, kErrorPriority); }

template <typename Payload>
void Post(int32_t id, const Payload& payload) {
    CallbackEnqueueData(kPointerDevice, id, &payload, sizeof(payload), 0, false, nullptr, nullptr);
}

// The % operator keeps the sign of the dividend, so -1 % 4 is -1; adding 4 and reducing again
// gives 3, the same turn counted the other way.
int32_t Mod4(int32_t value) { return ((value % 4) + 4) % 4; }

// 32-bit signed arithmetic as the remapping defines it: wrapping, never undefined.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Reads the geometry anew for each position, so a changed surface size or rotation applies from
// the next event on.
void TransformCurrent(int32_t* x, int32_t* y) {
    PointerTransform(PointerGeometryCurrent(), g_pointer.capToSurface != 0, g_pointer.remap, x, y);
}

int32_t FirstSlot() { return g_pointer.nonZeroSlots ? 1 : 0; }

int32_t SlotOf(int32_t id) {
    for (int32_t s = FirstSlot(); s < kSlots; ++s)
        if (g_pointer.slotIds[s] == id) return s;
    return -1;
}

// Finds the slot that holds the id, or claims a free one when assign is set; -1 means no slot. If
// a press finds the table full, all touches are released and the search runs a second time, so an
// eleventh touch normally lands in a slot that was just freed.
int32_t PointerTouchSlotFind(int32_t id, bool assign) {
    // The id -1 marks a free slot, so searching for it would return an empty slot as if a touch
    // held it.
    if (id == kNoTouch) return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t slot = SlotOf(id);
        if (slot >= 0) return slot;
        if (!assign) return -1;
        for (int32_t s = FirstSlot(); s < kSlots; ++s)
            if (g_pointer.slotIds[s] == kNoTouch) {
                g_pointer.slotIds[s] = id;
                return s;
            }
        // This cannot recurse: the releases come back here with assign false, which returns before
        // reaching this line.
        if (attempt == 0) PointerReleaseAll();
    }
    // With consistent ids a release frees no slot: the new id takes the first slot, whose
    // touch the release has just lifted, instead of finding none for ever.
    g_pointer.slotIds[FirstSlot()] = id;
    return FirstSlot();
}

void PointerTouchSlotFree(int32_t id) {
    for (int32_t s = FirstSlot(); s < kSlots; ++s)
        if (g_pointer.slotIds[s] == id) g_pointer.slotIds[s] = kNoTouch;
}

bool ConsistentIds() {
    // The comparison stores 0 or 1, so a negative configured value is not taken for "not read
    // yet".
    if (g_consistentIds < 0) g_consistentIds = ConfigGetK7qIntOr("TouchConsistentIDs", 0) != 0;
    return g_consistentIds != 0;
}

void LivePositionSet(int32_t x, int32_t y) {
    g_pointer.liveX = static_cast<int16_t>(x);
    g_pointer.liveY = static_cast<int16_t>(y);
    // Until the first k7qPointerUpdate the reported position follows the live one, so an
    // application that asks before updating still gets the current position.
    if (!g_pointer.updatedOnce) {
        g_pointer.reportedX = g_pointer.liveX;
        g_pointer.reportedY = g_pointer.liveY;
    }
}

// Bits 1 and 2 on a press of a button that is up; bit 1 off and bit 4 on at a release of one
// that is down. Answers whether the state changed.
bool StateStep(uint8_t* state, bool pressed) {
    // A press and release between two updates leave both edge bits set: press gives 3 (1 and 2),
    // release gives 6 (2 and 4). The next update therefore still shows a quick tap although the
    // button is up again.
    if (pressed && !(*state & kStateDown)) {
        *state |= kStateDown | kStatePressed;
        return true;
    }
    if (!pressed && (*state & kStateDown)) {
        *state = static_cast<uint8_t>((*state & ~kStateDown) | kStateReleased);
        return true;
    }
    return false;
}

int32_t TouchIndex(int32_t touch) { return touch >= 0 && touch < kSlots ? touch : -1; }

}  // namespace

// Works in fractions of 4096: turn by the device rotation, take off the origin, divide by the
// scale, express the result as a share of the surface, turn again, and stretch to the output size.
// With width 1280, no turns, origin 0, scale 4096 and outWidth 640, x = 320 gives a = 320, then
// 1024 (a quarter of the surface), then 1024 * 640 / 4096 = 160.
void PointerRemap(const PointerGeometry& g, const PointerRemapParams& p, int32_t* xInOut, int32_t* yInOut) {
    const int32_t w = g.width, h = g.height;
    // A zero scale or an empty surface leaves nothing to divide by: the point stays as it is.
    if (p.scaleX == 0 || p.scaleY == 0 || w == 0 || h == 0) return;
    // 64-bit values keep the products by 4096 from overflowing; Wrap cuts each quotient back to 32
    // bits.
    int64_t x = *xInOut, y = *yInOut;
    switch (Mod4(g.deviceRotation)) {
        case 1: { int64_t t = x; x = w - y; y = t; break; }
        case 2: x = w - x; y = h - y; break;
        case 3: { int64_t t = x; x = y; y = h - t; break; }
        default: break;
    }
    int32_t a = Wrap((x - p.originX) * 4096 / p.scaleX);
    a = Wrap(int64_t{a} * 4096 / w);
    int32_t b = Wrap((y - p.originY) * 4096 / p.scaleY);
    b = Wrap(int64_t{b} * 4096 / h);
    int32_t ta = a, tb = b;
    // This turn acts on shares of the surface, so mirroring is 4096 - a whatever the width and
    // height. The device rotation counts here a second time, added to the configured quarter
    // turns.
    switch (Mod4(g.deviceRotation + p.quarterTurns)) {
        case 1: ta = b; tb = 4096 - a; break;
        case 2: ta = 4096 - a; tb = 4096 - b; break;
        case 3: ta = 4096 - b; tb = a; break;
        default: break;
    }
    *xInOut = Wrap(int64_t{ta} * p.outWidth / 4096);
    *yInOut = Wrap(int64_t{tb} * p.outHeight / 4096);
}

// The order matters: the cap compares with the unturned width and height, so it must precede the
// turn, and the remapping takes the turned point. On a 1280 by 720 surface with display rotation
// 1, (100, 50) becomes x = 50 and y = 1280 - 100 - 1 = 1179.
void PointerTransform(const PointerGeometry& g, bool cap, const PointerRemapParams& remap, int32_t* xInOut,
                      int32_t* yInOut) {
    const int32_t w = g.width, h = g.height;
    int32_t x = *xInOut, y = *yInOut;
    if (cap && w > 0 && h > 0) {
        // Just the far edges are capped here. Without it, a half turn would make a point beyond
        // the width negative, while the capped w - 1 turns into 0.
        if (x >= w) x = w - 1;
        if (y >= h) y = h - 1;
    }
    switch (Mod4(g.displayRotation)) {
        case 1: { int32_t t = x; x = y; y = w - t - 1; break; }
        case 2: x = w - x - 1; y = h - y - 1; break;
        case 3: { int32_t t = x; x = h - y - 1; y = t; break; }
        default: break;
    }
    if (remap.on) PointerRemap(g, remap, &x, &y);
    *xInOut = x;
    *yInOut = y;
}

int32_t k7qPointerGetError() { return ErrorTake(kPointerDevice); }
const char* k7qPointerGetErrorString() { return ErrorGetText(kPointerDevice); }

int k7qPointerUpdate() {
    if (!PointerEnabled()) return 1;
    PointerStatics& p = g_pointer;
    p.reportedX = p.liveX;
    p.reportedY = p.liveY;
    for (int i = 0; i < kButtons; ++i) {
        // The copy comes before the mask, so a press or release edge is visible for one update and
        // then goes. Masking first would lose it.
        p.latchedButtons[i] = p.liveButtons[i];
        p.liveButtons[i] &= kStateEdgesCleared;
    }
    for (int s = 0; s < kSlots; ++s) {
        p.latchedTouch[s] = p.liveTouch[s];
        p.liveTouch[s] &= kStateEdgesCleared;
        p.latchedTouchX[s] = p.liveTouchX[s];
        p.latchedTouchY[s] = p.liveTouchY[s];
        p.latchedTouchPressure[s] = p.liveTouchPressure[s];
    }
    p.reportedPressure = p.livePressure;
    p.updatedOnce = 1;
    return 0;
}

int32_t k7qPointerGetState(int32_t button) {
    if (!PointerEnabled()) return 0;
    // An index out of range answers 5 and records no error.
    if (button < 0 || button >= kButtons) return 5;
    return g_pointer.latchedButtons[button];
}

int32_t k7qPointerGetTouchState(int32_t touch) {
    if (!PointerEnabled()) return 0;
    // Touch 0 is read from button 0, not from its own slot, so a plain left button press also
    // shows up as a touch.
    if (touch == 0) return g_pointer.latchedButtons[0];
    int32_t s = TouchIndex(touch);
    return s < 0 ? 5 : g_pointer.latchedTouch[s];
}

int32_t k7qPointerGetX() {
    // The comma expression records the error and then returns 0. As 0 is also a valid coordinate,
    // the error is what tells the two apart.
    if (!PointerEnabled()) return PointerUnavailable(), 0;
    return g_pointer.reportedX;
}

int32_t k7qPointerGetY() {
    if (!PointerEnabled()) return PointerUnavailable(), 0;
    return g_pointer.reportedY;
}

int32_t k7qPointerGetTouchX(int32_t touch) {
    if (!PointerEnabled()) return PointerUnavailable(), 0;
    if (touch == 0) return g_pointer.reportedX;
    int32_t s = TouchIndex(touch);
    return s < 0 ? 0 : g_pointer.latchedTouchX[s];
}

int32_t k7qPointerGetTouchY(int32_t touch) {
    if (!PointerEnabled()) return PointerUnavailable(), 0;
    if (touch == 0) return g_pointer.reportedY;
    int32_t s = TouchIndex(touch);
    return s < 0 ? 0 : g_pointer.latchedTouchY[s];
}

int32_t k7qPointerGetPressure() { return g_pointer.reportedPressure; }

int32_t k7qPointerGetTouchPressure(int32_t touch) {
    if (!PointerEnabled()) return PointerUnavailable(), 0;
    if (touch == 0) return g_pointer.reportedPressure;
    int32_t s = TouchIndex(touch);
    return s < 0 ? 0 : g_pointer.latchedTouchPressure[s];
}

int32_t k7qPointerGetInt(int32_t property) {
    switch (property) {
        case K7Q_POINTER_AVAILABLE: return PointerEnabled() ? 1 : 0;
        case K7Q_POINTER_HIDE_CURSOR: return g_pointer.cursorHidden;
        case K7Q_POINTER_TYPE:
        case K7Q_POINTER_RESERVED_3: return 1;
        case K7Q_POINTER_MULTI_TOUCH: return 0;  // no touch hardware reaches the window system here
        case K7Q_POINTER_RESERVED_13: PointerParamError(); return 0;
        case K7Q_POINTER_RESERVED_15:
        case K7Q_POINTER_RESERVED_16: PointerParamError(); return -1;
        // The remapping properties can be set but not read: asking for one ends here with a
        // parameter error and -1.
        default: PointerParamError(); return -1;
    }
}

int k7qPointerSetInt(int32_t property, int32_t value) {
    // Remapping values are stored without a range check and apply from the next event. A zero
    // scale is accepted and makes PointerRemap leave the point alone.
    PointerRemapParams& r = g_pointer.remap;
    switch (property) {
        case K7Q_POINTER_HIDE_CURSOR: g_pointer.cursorHidden = value != 0; return 0;
        case K7Q_POINTER_REMAP_ON: r.on = static_cast<uint8_t>(value); return 0;
        case K7Q_POINTER_REMAP_ROTATION: r.quarterTurns = value; return 0;
        case K7Q_POINTER_REMAP_ORIGIN_X: r.originX = value; return 0;
        case K7Q_POINTER_REMAP_ORIGIN_Y: r.originY = value; return 0;
        case K7Q_POINTER_REMAP_WIDTH: r.outWidth = value; return 0;
        case K7Q_POINTER_REMAP_HEIGHT: r.outHeight = value; return 0;
        case K7Q_POINTER_REMAP_SCALE_X: r.scaleX = value; return 0;
        case K7Q_POINTER_REMAP_SCALE_Y: r.scaleY = value; return 0;
        default: PointerParamError(); return 1;
    }
}

bool PointerEnabled() { return SubsystemIsEnabled(kSubsystemPointer); }

int PointerStart() {
    StaticsZeroOnce(kStaticsPointer, &g_pointer, sizeof(g_pointer));
    PointerStatics& p = g_pointer;
    p.livePressure = p.reportedPressure = -1;
    p.capToSurface = ConfigGetK7qBoolOr("PointCapTouchArea", 0);
    p.nonZeroSlots = ConfigGetK7qBoolOr("PointNonZeroTouchIds", 0);
    for (int s = 0; s < kSlots; ++s) {
        p.slotIds[s] = kNoTouch;
        p.latchedTouchPressure[s] = p.liveTouchPressure[s] = -1;
    }
    // Installed last, once the slots are marked free and the options are read, so the first event
    // finds a usable table.
    PointerWindowInputInstall(true);
    return 0;
}

void PointerStop() {
    // Window input goes first, so that no new events are fed in while the state is being released.
    PointerWindowInputInstall(false);
    if (k7qDeviceCheckQuitRequest() && CallbackCollect(kPointerDevice, -1, 0, nullptr, nullptr, nullptr, 0) > 0)
        CallbackUnregister(kPointerDevice, 5, -1, nullptr, 0);
    StaticsRelease(kStaticsPointer, &g_pointer, sizeof(g_pointer));
}

void PointerMotionEvent(int32_t x, int32_t y, int32_t touchId, int32_t pressure) {
    if (!PointerEnabled()) return;
    TransformCurrent(&x, &y);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    PointerStatics& p = g_pointer;
    if (touchId != kNoTouch) {
        // Motion does not claim a slot; a touch exists from its press on, and motion for an
        // unknown id is dropped.
        int32_t slot = PointerTouchSlotFind(touchId, false);
        // A change of pressure alone is neither stored nor notified; it needs a new position with
        // it.
        if (slot >= 0 && (x != p.liveTouchX[slot] || y != p.liveTouchY[slot])) {
            p.liveTouchX[slot] = x;
            p.liveTouchY[slot] = y;
            p.liveTouchPressure[slot] = pressure;
            Post(K7Q_POINTER_CALLBACK_TOUCH_MOTION,
                 PointerTouchMotionPayload{static_cast<uint32_t>(slot), x, y, pressure});
        }
        // Slot 0 goes on to move the plain pointer as well. Other slots stop here, and so does an
        // unknown id, whose slot is -1.
        if (slot != 0) return;
    } else if (x == p.liveX && y == p.liveY) {
        return;
    }
    LivePositionSet(x, y);
    Post(K7Q_POINTER_CALLBACK_MOTION, PointerMotionPayload{x, y, pressure});
}

void PointerTouchEvent(int32_t touchId, bool pressed, int32_t x, int32_t y, int32_t pressure) {
    if (!PointerEnabled()) return;
    TransformCurrent(&x, &y);
    int32_t slot = PointerTouchSlotFind(touchId, pressed);
    if (slot < 0) return;
    // The slot number is already in hand, so the release below is still recorded and posted under
    // it although the slot may now be free. With consistent ids the id stays, and the same finger
    // gets the same slot next time.
    if (!pressed && !ConsistentIds()) PointerTouchSlotFree(touchId);
    PointerStatics& p = g_pointer;
    p.liveTouchX[slot] = x;
    p.liveTouchY[slot] = y;
    p.liveTouchPressure[slot] = pressure;
    Post(K7Q_POINTER_CALLBACK_TOUCH,
         PointerTouchPayload{static_cast<uint32_t>(slot), pressed ? 1u : 0u, x, y, pressure});
    bool changed = StateStep(&p.liveTouch[slot], pressed);
    if (slot == 0 && changed) {
        // Copies the edge bits along with the down bit, so button 0 shows the same press or
        // release as the touch.
        p.liveButtons[0] = p.liveTouch[0];
        LivePositionSet(x, y);
        Post(K7Q_POINTER_CALLBACK_BUTTON, PointerButtonPayload{0, pressed ? 1u : 0u, x, y, pressure});
    }
}

void PointerButtonEvent(int32_t button, bool pressed, int32_t x, int32_t y) {
    if (!PointerEnabled() || button < 0 || button >= kButtons) return;
    // Moving first lets the button notification carry the new position, which it takes from liveX
    // and liveY. The test sees raw window values, so -1 in either one skips the motion.
    if (x != kNoPosition && y != kNoPosition) PointerMotionEvent(x, y, kNoTouch, -1);
    uint8_t& state = g_pointer.liveButtons[button];
    if (pressed) {
        // The wheel buttons 3 and 4 accept a press while down, so successive wheel steps each
        // count without a release between them; other buttons drop the repeat.
        if ((state & kStateDown) && button != 3 && button != 4) return;
        state |= kStateDown | kStatePressed;
    } else {
        state = static_cast<uint8_t>((state & ~kStateDown) | kStateReleased);
    }
    Post(K7Q_POINTER_CALLBACK_BUTTON,
         PointerButtonPayload{static_cast<uint32_t>(button), pressed ? 1u : 0u, g_pointer.liveX, g_pointer.liveY, 0});
}

void PointerReleaseAll() {
    if (!PointerEnabled()) return;
    PointerStatics& p = g_pointer;
    // Held means down now: a button pressed since the last update is released too, and one
    // already released since then gets no second release. Button 0 held by touch 0 is released
    // with that touch below.
    for (int b = 0; b < kButtons; ++b) {
        if (!(p.liveButtons[b] & kStateDown)) continue;
        if (b == 0 && p.slotIds[0] != kNoTouch && (p.liveTouch[0] & kStateDown)) continue;
        // The release is reported at the transformed origin, which a half turn places at the far
        // corner. For further held buttons the position is unchanged and this returns without
        // another motion notification.
        PointerMotionEvent(0, 0, kNoTouch, -1);
        p.liveButtons[b] = static_cast<uint8_t>((p.liveButtons[b] & ~kStateDown) | kStateReleased);
        Post(K7Q_POINTER_CALLBACK_BUTTON, PointerButtonPayload{static_cast<uint32_t>(b), 0, p.liveX, p.liveY, 0});
    }
    for (int s = 0; s < kSlots; ++s)
        if (p.slotIds[s] != kNoTouch) PointerTouchEvent(p.slotIds[s], false, 0, 0, -1);
}

}  // namespace k7q
