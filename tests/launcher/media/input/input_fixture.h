// Started keyboard and pointer devices on the test's thread (the main application thread)
// under a main window of the headless window system, with settings given before the start,
// and every notification of both devices recorded in order as (device, callback id, payload
// words). Input goes in as the window procedure's messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/k7q_pointer.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/window/window_system.h"
#include "launcher/media/input/keyboard.h"
#include "launcher/media/input/pointer.h"

namespace k7q::test {

struct Notice {
    int32_t device;
    int32_t id;
    std::vector<int32_t> words;  // the payload as 32-bit words; a character is one word
    bool operator==(const Notice&) const = default;
};

std::string Describe(const std::vector<Notice>& notices);
inline void PrintTo(const Notice& n, std::ostream* os) { *os << Describe({n}); }

inline std::vector<Notice>& Notices() {
    static std::vector<Notice> notices;
    return notices;
}

template <int32_t Device, int32_t Id, size_t Bytes>
void RecordNotice(void* data, void*) {
    Notice n{Device, Id, {}};
    if constexpr (Bytes == 2) {
        uint16_t c;
        std::memcpy(&c, data, 2);
        n.words.push_back(c);
    } else {
        n.words.resize(Bytes / 4);
        std::memcpy(n.words.data(), data, Bytes);
    }
    Notices().push_back(std::move(n));
}

inline std::string Describe(const std::vector<Notice>& notices) {
    std::string s;
    for (const Notice& n : notices) {
        s += (n.device == K7Q_DEVICE_KEYBOARD ? "key" : "ptr") + std::to_string(n.id) + "(";
        for (size_t i = 0; i < n.words.size(); ++i) s += (i ? "," : "") + std::to_string(n.words[i]);
        s += ") ";
    }
    return s;
}

// Records the keyboard's notices and the pointer's (touch moves too when asked).
inline void RegisterInputNotices(bool touchMoves) {
    k7qKeyboardRegister(0, reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_KEYBOARD, 0, 8>), nullptr);
    k7qKeyboardRegister(1, reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_KEYBOARD, 1, 2>), nullptr);
    k7qPointerRegister(K7Q_POINTER_CALLBACK_BUTTON,
                       reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_POINTER, 0, 20>), nullptr);
    k7qPointerRegister(K7Q_POINTER_CALLBACK_MOTION,
                       reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_POINTER, 1, 12>), nullptr);
    k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH,
                       reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_POINTER, 2, 20>), nullptr);
    if (touchMoves)
        k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION,
                           reinterpret_cast<const void*>(RecordNotice<K7Q_DEVICE_POINTER, 3, 16>), nullptr);
}

constexpr uint32_t kInputBaseMask = kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks |
                                    kSubsystemConfiguration | kSubsystemExtensions;
constexpr uint32_t kInputDeviceMask = kSubsystemKeyboard | kSubsystemPointer;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = host::WindowSystemReplace(host::WindowSystemOpenHeadless());
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kInputBaseMask), 0);
        ErrorRecordingRaise();
        DeviceCore().applicationRunning = true;
        ASSERT_EQ(MainWindowInit(), 0);
        Start({});
    }
    void TearDown() override {
        DeviceCore().applicationRunning = false;
        SurfaceStop();
        MainWindowReset();
        SubsystemsStop(0xFFFFFFFFu);
        StaticsClearAll();
        DeviceSetSoftKeyCorners(0, 0);
        Notices().clear();
        host::WindowSystemReplace(std::move(previous_));
    }

    // A message to the main window's procedure, as the window system's events arrive.
    static intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        return MainWndProc(MainWindowHandle(), message, wParam, lParam);
    }
    static void KeyDown(uint32_t virtualKey, intptr_t lParam = 1) { Send(kMsgKeyDown, virtualKey, lParam); }
    static void KeyUp(uint32_t virtualKey, intptr_t lParam = 1) { Send(kMsgKeyUp, virtualKey, lParam); }
    static uintptr_t WheelDelta(int16_t delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; }

    // (Re)starts both devices with the settings of section K7Q, and registers for every
    // notification.
    void Start(std::initializer_list<std::pair<const char*, const char*>> settings) {
        SubsystemsStop(kInputDeviceMask);
        for (const auto& [key, value] : settings) ConfigSet("k7q", key, value, true);
        ASSERT_EQ(SubsystemsStart(kInputDeviceMask), 0);
        ASSERT_TRUE(SubsystemIsEnabled(kInputDeviceMask));
        RegisterInputNotices(true);
        k7qKeyboardGetError();
        k7qPointerGetError();
        Notices().clear();
    }

    // The notifications delivered since the last call (one yield drains the queue).
    static std::vector<Notice> Delivered() {
        k7qDeviceYield(0);
        std::vector<Notice> out;
        out.swap(Notices());
        return out;
    }
public:
    // Expected notices.
    static Notice Key(int32_t key, int32_t pressed) { return {K7Q_DEVICE_KEYBOARD, 0, {key, pressed}}; }
    static Notice Char(int32_t unit) { return {K7Q_DEVICE_KEYBOARD, 1, {unit}}; }
    static Notice Button(int32_t b, int32_t pressed, int32_t x, int32_t y, int32_t pressure) {
        return {K7Q_DEVICE_POINTER, 0, {b, pressed, x, y, pressure}};
    }
    static Notice Motion(int32_t x, int32_t y, int32_t pressure) { return {K7Q_DEVICE_POINTER, 1, {x, y, pressure}}; }
    static Notice Touch(int32_t slot, int32_t pressed, int32_t x, int32_t y, int32_t pressure) {
        return {K7Q_DEVICE_POINTER, 2, {slot, pressed, x, y, pressure}};
    }
    static Notice TouchMotion(int32_t slot, int32_t x, int32_t y, int32_t pressure) {
        return {K7Q_DEVICE_POINTER, 3, {slot, x, y, pressure}};
    }
protected:
    // Error text's detail: what follows " - ", empty when none.
    static std::string Detail(const char* text) {
        std::string s = text;
        size_t dash = s.find(" - ");
        return dash == std::string::npos ? "" : s.substr(dash + 3);
    }

    std::unique_ptr<host::WindowSystem> previous_;
};

}  // namespace k7q::test
