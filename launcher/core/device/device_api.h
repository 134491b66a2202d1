// The device API: properties, yield with its short and full paths, the pause handshake with
// the UI thread, quit requests, the timed quit and exit values.
// Calls the callbacks, timers, threads and subsystem areas; the debug device for messages.
#pragma once

#include <cstdint>

#include "api/k7q_device.h"

namespace k7q {

int32_t k7qDeviceGetInt(int32_t property);
const char* k7qDeviceGetString(int32_t property);
int k7qDeviceSetInt(int32_t property, int32_t value);
int64_t k7qDeviceYield(int32_t ms);
int64_t k7qDeviceYieldUntilEvent(int32_t ms);
void k7qDeviceUnYield();
bool k7qDeviceCheckPauseRequest();
bool k7qDeviceCheckQuitRequest();
void k7qDeviceRequestQuit();
void k7qDeviceExit(int32_t code);
void k7qDeviceAbort();
int k7qDeviceExecPushNext(const char* module, const char* appendText, const char* prependText);
void k7qDeviceBacklightOn();
bool k7qDeviceNetworkCheckStart();
bool k7qDeviceNetworkCheckStop();
int32_t k7qDeviceGetError();
const char* k7qDeviceGetErrorString();

// Called from the UI thread when the window loses or regains its active state.
bool PauseBegin(bool wait);
bool PauseEnd(bool wait);

// Volume keys from the keyboard: up or down.
void DeviceVolumeKey(bool up);

// The previous application's exit values, published by the loader before a run.
void DevicePublishPreviousExit(int32_t exitCode, int32_t exitBits);
// The exit value of the application that is running (property 15 as it set it).
int32_t DeviceExitValue();

// An exit request of the exec stack, from any thread. The app thread acts on it in
// DeviceQuitRequestPoll (the keyboard update, the sound ring's wait): it queues the exit
// notification (device 0, callback 26) when the application registered one, else it ends the
// application with the code, so that the exec loop runs the next entry.
void DeviceExitRequest(int32_t code);
void DeviceQuitRequestPoll();

// Arms the timed quit at now + ms (AppRun); 0 or less disarms.
void DeviceTimedQuitArm(int64_t now, int32_t ms);

// Services of devices that later parts provide; null members do nothing.
struct DeviceServices {
    // Per-yield device updates, in this order.
    void (*socketUpdate)();
    void (*videoUpdate)();
    void (*soundUpdate)(int64_t now);
    void (*vibraUpdate)();
    void (*cameraUpdate)();
    void (*recorderUpdate)();
    // Pause and resume of sound, audio and video; redraw of the surface.
    void (*mediaPause)();
    void (*mediaResume)();
    void (*keyboardReleaseAll)();
    void (*surfaceRedraw)();
    // Volumes 0..256 of sound, audio and video (property 0 of each device).
    int32_t (*volumeGet)(int device);
    void (*volumeSet)(int device, int32_t volume);
    // The exec stack push (no data folder).
    int (*execPush)(const char* module, const char* appendText, const char* prependText);
    // The loader version the running module was built for, major << 8 | minor.
    int32_t (*moduleVersion)();
    // An application has returned; its module is still loaded.
    void (*appEnded)();
};
void DeviceSetServices(const DeviceServices& services);
// Called by the run loop when an application has returned, before its module is unloaded.
void DeviceAppEnded();

// Orientation values kept for properties 17 and 18 (the soft-key corners) and the surface
// rotation that turns them.
void DeviceSetSoftKeyCorners(int32_t back, int32_t advance);
void DeviceSetSurfaceRotation(int32_t rotation);

}  // namespace k7q
