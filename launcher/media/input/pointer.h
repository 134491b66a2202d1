// The pointer and touch device (6): six buttons (left, right, middle, wheel away, wheel
// toward, one never set) and ten touch slots, each with live and latched states, the pointer
// position, and notifications 0-3. The left button is touch 0, and touch 0 drives button 0.
// Every position from the window passes the transform: cap to the surface, turn by the
// display rotation, and the remapping that the application configures (properties 5-12).
// Events come on the UI thread; the application reads on its own thread without a lock.
// Calls the configuration, the errors, the callbacks and the surface's geometry.
#pragma once

#include <cstdint>

namespace k7q {

// System API.
int32_t k7qPointerGetError();
const char* k7qPointerGetErrorString();
int k7qPointerUpdate();
int32_t k7qPointerGetState(int32_t button);
int32_t k7qPointerGetTouchState(int32_t touch);
int32_t k7qPointerGetX();
int32_t k7qPointerGetY();
int32_t k7qPointerGetTouchX(int32_t touch);
int32_t k7qPointerGetTouchY(int32_t touch);
int32_t k7qPointerGetPressure();
int32_t k7qPointerGetTouchPressure(int32_t touch);
int32_t k7qPointerGetInt(int32_t property);
int k7qPointerSetInt(int32_t property, int32_t value);

// Device start and stop (subsystem bit 0x10), and whether that bit is on.
int PointerStart();
void PointerStop();
bool PointerEnabled();

// Entries of the window procedure (UI thread). x or y -1: no position; touch id -1: the
// plain pointer.
void PointerButtonEvent(int32_t button, bool pressed, int32_t x, int32_t y);
void PointerMotionEvent(int32_t x, int32_t y, int32_t touchId, int32_t pressure);
void PointerTouchEvent(int32_t touchId, bool pressed, int32_t x, int32_t y, int32_t pressure);
void PointerReleaseAll();

// What the transform needs of the display surface.
struct PointerGeometry {
    int32_t width, height;    // the surface's device size
    int32_t deviceRotation;   // quarter turns
    int32_t displayRotation;  // DeviceDisplayRotation
};
PointerGeometry PointerGeometryCurrent();

// The application's remapping (properties 5 to 12).
struct PointerRemapParams {
    uint8_t on;
    int32_t quarterTurns;
    int32_t originX, originY;
    int32_t outWidth, outHeight;
    int32_t scaleX, scaleY;  // 1/4096 units
};
// Cap (when asked), turn and remap one position.
void PointerTransform(const PointerGeometry& geometry, bool cap, const PointerRemapParams& remap, int32_t* x,
                      int32_t* y);
void PointerRemap(const PointerGeometry& geometry, const PointerRemapParams& remap, int32_t* x, int32_t* y);

// Payloads of notifications 0-3.
struct PointerButtonPayload {
    uint32_t button, pressed;
    int32_t x, y, pressure;
};
struct PointerMotionPayload {
    int32_t x, y, pressure;
};
struct PointerTouchPayload {
    uint32_t touch, pressed;
    int32_t x, y, pressure;
};
struct PointerTouchMotionPayload {
    uint32_t touch;
    int32_t x, y, pressure;
};
static_assert(sizeof(PointerButtonPayload) == 20 && sizeof(PointerMotionPayload) == 12 &&
              sizeof(PointerTouchPayload) == 20 && sizeof(PointerTouchMotionPayload) == 16);

}  // namespace k7q
