// The capture library holder shared by the camera and the still capture: one capture object
// for as long as anyone holds it. This desktop has no capture library, so the product's
// holder finds none; tests put a factory of their own in its place.
#pragma once

#include <cstdint>

namespace k7q {

// The operations of the capture library's object that the launcher uses; the device index
// comes first where there is one.
class CaptureObject {
public:
    // Called with 1 when the last holder lets go; the object frees itself.
    virtual void Destroy(int32_t flag) = 0;
    virtual int32_t ListDevices(int32_t flag) = 0;
    virtual const char* DeviceName(int32_t device) = 0;
    virtual void OptionSwitch(int32_t on) = 0;
    virtual bool SetupDeviceAt(int32_t device, int32_t width, int32_t height) = 0;
    virtual bool SetupDevice(int32_t device) = 0;
    virtual bool NewFrame(int32_t device) = 0;
    virtual bool IsDeviceSetup(int32_t device) = 0;
    // width x height x 3 bytes: R, G, B with swap set, B, G, R without.
    virtual bool CopyPixels(int32_t device, uint8_t* buffer, bool swap, bool second) = 0;
    virtual int32_t Width(int32_t device) = 0;
    virtual int32_t Height(int32_t device) = 0;
    virtual int32_t FrameSize(int32_t device) = 0;
    virtual void StopDevice(int32_t device) = 0;

protected:
    ~CaptureObject() = default;
};

using CaptureFactory = CaptureObject* (*)();

// The device index that the camera and the still capture use: the first one.
constexpr int32_t kCaptureDevice = 0;

// The object, or null when no capture library can be found; every success counts one use.
CaptureObject* VideoInputAcquire();
// One use less; the last destroys the object and forgets the library.
void VideoInputRelease();
int32_t VideoInputUseCount();

// Where the holder finds its factory; null restores the product's (none on this platform).
void VideoInputSetFactory(CaptureFactory factory);

}  // namespace k7q
