// A capture object of the test's own in place of the capture library: one device that
// delivers a fixed frame (bytes R, G, B) at the size it was set up with.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "launcher/media/camera/video_input.h"

namespace k7q::test {

struct FakeCaptureState {
    int32_t devices = 1;
    int32_t askedWidth = -1, askedHeight = -1;
    int32_t width = 0, height = 0;
    int32_t defaultWidth = 4, defaultHeight = 2;
    bool setup = false;
    bool refuseSetup = false;
    int32_t framesPending = 0;  // frames that NewFrame reports before the next copy
    std::vector<uint8_t> pixel = {0xFF, 0x80, 0x00};  // R, G, B of every pixel but the last
    std::vector<uint8_t> last = {0x00, 0x00, 0xFF};
    int32_t created = 0, destroyed = 0, stops = 0;
    int32_t looks = 0;                // NewFrame calls
    std::function<void()> onLook;     // runs inside each NewFrame
};

inline FakeCaptureState g_fake;

class FakeCapture final : public CaptureObject {
public:
    void Destroy(int32_t flag) override {
        if (flag == 1) ++g_fake.destroyed;
        delete this;
    }
    int32_t ListDevices(int32_t) override { return g_fake.devices; }
    const char* DeviceName(int32_t) override { return "fake camera"; }
    void OptionSwitch(int32_t) override {}
    bool SetupDeviceAt(int32_t, int32_t width, int32_t height) override {
        g_fake.askedWidth = width;
        g_fake.askedHeight = height;
        return Open(width, height);
    }
    bool SetupDevice(int32_t) override { return Open(g_fake.defaultWidth, g_fake.defaultHeight); }
    bool NewFrame(int32_t) override {
        ++g_fake.looks;
        if (g_fake.onLook) g_fake.onLook();
        return g_fake.setup && g_fake.framesPending > 0;
    }
    bool IsDeviceSetup(int32_t) override { return g_fake.setup; }
    bool CopyPixels(int32_t, uint8_t* buffer, bool swap, bool) override {
        if (!g_fake.setup) return false;
        if (g_fake.framesPending > 0) --g_fake.framesPending;
        const size_t count = static_cast<size_t>(g_fake.width) * g_fake.height;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = i + 1 == count ? g_fake.last.data() : g_fake.pixel.data();
            buffer[i * 3 + 0] = swap ? p[0] : p[2];
            buffer[i * 3 + 1] = p[1];
            buffer[i * 3 + 2] = swap ? p[2] : p[0];
        }
        return true;
    }
    int32_t Width(int32_t) override { return g_fake.width; }
    int32_t Height(int32_t) override { return g_fake.height; }
    int32_t FrameSize(int32_t) override { return g_fake.width * g_fake.height * 3; }
    void StopDevice(int32_t) override {
        ++g_fake.stops;
        g_fake.setup = false;
    }

private:
    static bool Open(int32_t width, int32_t height) {
        if (g_fake.refuseSetup) return false;
        g_fake.width = width;
        g_fake.height = height;
        g_fake.setup = true;
        return true;
    }
};

inline CaptureObject* MakeFakeCapture() {
    ++g_fake.created;
    return new FakeCapture();
}

}  // namespace k7q::test
