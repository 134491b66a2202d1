/*
 * Drives the camera extension through its table of function pointers, with a fake capture object
 * standing in for the device. The fixture installs the fake's factory, fetches the table by the
 * hash of the extension's name and registers two callbacks that record what they receive in a
 * Seen. A typical test starts the camera, sets g_fake.framesPending, yields so that the device is
 * polled, and then compares Seen with the fake's fixed pixels. g_fake and the factory are global
 * to the process, so SetUp resets the one and TearDown removes the other. Two tests do without the
 * fixture: the RGB565 packing, and the lookup when no factory is installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/k7q_camera.h"
#include "api/k7q_hash.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/media/camera/camera.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/media/camera/fake_capture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// k7qExtGetHash fills this struct as raw memory, so the order of the members is the order of the
// slots: getSizes must stay at index 11, behind the two spare entries.
struct CameraTable {
    int32_t (*reg)(int32_t, const void*, void*);
    int32_t (*unreg)(int32_t, const void*);
    const char* (*errorString)();
    int32_t (*error)();
    int32_t (*getInt)(int32_t);
    int32_t (*setInt)(int32_t, int32_t);
    int32_t (*isFormatSupported)(int32_t);
    int32_t (*start)(int32_t, int32_t, int32_t, int32_t, int32_t);
    int32_t (*stop)();
    int32_t (*spare1)();
    int32_t (*spare2)();
    K7qCameraSizes* (*getSizes)(int32_t);
    void (*freeSizes)(K7qCameraSizes*);
};
// Catches a missing or an extra member, but not two that have changed places.
static_assert(sizeof(CameraTable) == K7Q_CAMERA_SLOT_COUNT * sizeof(void*));

// What the game's callbacks saw: the callback ids in order and a copy of each frame.
struct Seen {
    // 0 for a stop and 1 for a frame, as OnStop and OnFrame push them.
    std::vector<int32_t> ids;
    // Only the headers are copied: their data pointers are the callback's, so tests read the bytes
    // from pixels, which has the same index.
    std::vector<K7qCameraFrame> frames;
    std::vector<std::vector<uint8_t>> pixels;
};

void OnStop(void*, void* user) { static_cast<Seen*>(user)->ids.push_back(0); }
void OnFrame(void* data, void* user) {
    auto* seen = static_cast<Seen*>(user);
    const auto* frame = static_cast<const K7qCameraFrame*>(data);
    seen->ids.push_back(1);
    seen->frames.push_back(*frame);
    const auto* bytes = static_cast<const uint8_t*>(frame->data);
    // The pitch counts bytes, so this copies whole rows: 1280 x 480 = 614400 bytes for a 640 x 480
    // frame of two bytes per pixel.
    seen->pixels.emplace_back(bytes, bytes + static_cast<size_t>(frame->pitch) * frame->height);
}

class Camera : public k7q::testing::GraphicsTest {
protected:
    // The factory has to be in place before the table is fetched, because without one the
    // extension cannot be obtained. The callbacks keep the address of seen, so tests clear it by
    // assignment and never replace the object.
    void SetUp() override {
        g_fake = FakeCaptureState{};
        VideoInputSetFactory(&MakeFakeCapture);
        Start("[K7Q]\n");
        ASSERT_EQ(SubsystemsStart(kSubsystemExtensions), 0);
        ASSERT_EQ(SurfaceStart(), 0);  // 320 x 480
        ASSERT_EQ(k7qExtGetHash(Djb2Folded("k7qCamera"), &t, sizeof(t)), 0);
        ASSERT_EQ(t.reg(K7Q_CAMERA_CB_STOPPED, reinterpret_cast<const void*>(&OnStop), &seen), 0);
        ASSERT_EQ(t.reg(K7Q_CAMERA_CB_FRAME, reinterpret_cast<const void*>(&OnFrame), &seen), 0);
        DeviceCore().applicationRunning = true;
    }
    // The base class shuts down first, so that the checks count what is left after the shutdown.
    // The fake counts a Destroy only when its flag is 1, which means the balance checks that
    // argument too.
    void TearDown() override {
        DeviceCore().applicationRunning = false;
        GraphicsTest::TearDown();
        EXPECT_EQ(VideoInputUseCount(), 0);
        EXPECT_EQ(g_fake.created, g_fake.destroyed);
        VideoInputSetFactory(nullptr);
    }
    // Copies the text before it asks for the code, so both belong to the same error whatever
    // error() does to the record.
    int32_t TakeError(const char* detail = nullptr) {
        std::string text = t.errorString();
        if (detail) {
            EXPECT_NE(text.find(detail), std::string::npos) << text;
        }
        return t.error();
    }
    void Yield() {
        for (int i = 0; i < 2; ++i) k7qDeviceYield(20);  // long enough to poll the devices
    }

    CameraTable t{};
    Seen seen;
};

// FF 80 00 gives 31 << 11 | 32 << 5 = FC00, and a full blue gives 001F. The packing works in
// place: nine bytes shrink to six at the start of the same buffer.
TEST(CameraPacking, ChannelsLandInTheirBits) {
    uint8_t pixels[] = {0xFF, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    CameraPackRgb565(pixels, 3, 1);
    uint16_t words[3];
    std::memcpy(words, pixels, sizeof(words));
    EXPECT_EQ(words[0], 0xFC00);
    EXPECT_EQ(words[1], 0x001F);
    EXPECT_EQ(words[2], 0xFFFF);
}

TEST_F(Camera, FormatsPropertiesAndSizeLists) {
    EXPECT_EQ(t.isFormatSupported(0xABCD), 1);
    EXPECT_EQ(t.isFormatSupported(0x445), 1);
    // The query denies 0x422, yet start accepts it and delivers frames in it (see the next test).
    for (int32_t f : {0x422, 0x1001, 0x1004, 0}) EXPECT_EQ(t.isFormatSupported(f), 0) << f;
    g_fake.devices = 2;
    EXPECT_EQ(t.getInt(K7Q_CAMERA_DEVICES), 2);
    EXPECT_EQ(t.getInt(K7Q_CAMERA_STATUS), 0);
    EXPECT_EQ(t.getInt(5), 0);
    EXPECT_EQ(t.setInt(0, 1), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERA_ERR_UNSUPPORTED"), K7Q_CAMERA_ERR_UNSUPPORTED);
    EXPECT_EQ(t.spare1(), 1);
    EXPECT_EQ(t.spare2(), 1);

    // A supported format can still have an empty list; the container is allocated all the same and
    // has to be freed.
    K7qCameraSizes* none = t.getSizes(0x445);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(none->sizes, nullptr);
    t.freeSizes(none);
    K7qCameraSizes* sizes = t.getSizes(0xABCD);
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->count, 3);
    EXPECT_EQ(sizes->flag, 0);
    // A quarter, a half and the whole of the 320 x 480 surface.
    const int32_t expected[3][2] = {{80, 120}, {160, 240}, {320, 480}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sizes->sizes[i].width, expected[i][0]);
        EXPECT_EQ(sizes->sizes[i].height, expected[i][1]);
    }
    t.freeSizes(sizes);
    t.freeSizes(nullptr);
}

TEST_F(Camera, FramesInEachFormatWithTheirPitch) {
    struct Case {
        int32_t format;
        int32_t deliveredFormat, pitch;
    };
    // The pitch is the width times the bytes per pixel: 640 x 2 = 1280 and 640 x 3 = 1920.
    const Case cases[] = {{0xABCD, 0xABCD, 1280}, {0x445, 0x445, 1920}, {0x422, 0x422, 1280}};
    for (const Case& c : cases) {
        seen = Seen{};
        ASSERT_EQ(t.start(0, c.format, 0, 640, 480), 0) << c.format;
        EXPECT_EQ(t.getInt(K7Q_CAMERA_DEVICES), 1);
        EXPECT_EQ(t.getInt(K7Q_CAMERA_STATUS), 1);
        Yield();
        EXPECT_TRUE(seen.ids.empty()) << "no frame before the device has one";
        g_fake.framesPending = 1;
        Yield();
        ASSERT_EQ(seen.frames.size(), 1u) << c.format;
        const K7qCameraFrame& f = seen.frames[0];
        EXPECT_EQ(f.format, c.deliveredFormat);
        EXPECT_EQ(f.width, 640);
        EXPECT_EQ(f.height, 480);
        EXPECT_EQ(f.pitch, c.pitch);
        EXPECT_EQ(f.extra[0], 0);
        EXPECT_EQ(f.extra[2], 0);
        EXPECT_EQ(f.extra[3], 1);
        const std::vector<uint8_t>& p = seen.pixels[0];
        // The fake colours the last pixel differently, so a wrong size or pitch shows up at the
        // end of the buffer.
        const size_t lastPixel = 640 * 480 - 1;
        if (c.pitch == 1280) {
            uint16_t first, last;
            std::memcpy(&first, p.data(), 2);
            std::memcpy(&last, p.data() + lastPixel * 2, 2);
            EXPECT_EQ(first, 0xFC00);
            EXPECT_EQ(last, 0x001F);
        } else {
            EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 3), (std::vector<uint8_t>{0xFF, 0x80, 0x00}));
            EXPECT_EQ(std::vector<uint8_t>(p.begin() + lastPixel * 3, p.end()),
                      (std::vector<uint8_t>{0x00, 0x00, 0xFF}));
        }
        ASSERT_EQ(t.stop(), 0);
        // Lets outstanding stop callbacks run now; in the next round they would break the check
        // that ids is empty.
        Yield();
    }
}

TEST_F(Camera, SizeFromThePresetAndTheSurface) {
    struct Case {
        int32_t preset, width, height;
        int32_t askedWidth, askedHeight;
    };
    // A width and height that are both positive win over the preset, as 64 x 48 does. Otherwise
    // presets 0, 1 and 2 take a quarter, a half and the whole of the surface, and other presets
    // take the whole. A single positive value is not enough: 0 x 100 with preset 0 asks for 80 x
    // 120.
    const Case cases[] = {
        {1, 0, 0, 160, 240}, {0, 0, 100, 80, 120}, {2, -1, -1, 320, 480},
        {3, 0, 0, 320, 480}, {7, 0, 0, 320, 480},  {-2, 0, 0, 320, 480}, {1, 64, 48, 64, 48},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(t.start(c.preset, 0x445, 0, c.width, c.height), 0);
        EXPECT_EQ(g_fake.askedWidth, c.askedWidth) << c.preset;
        EXPECT_EQ(g_fake.askedHeight, c.askedHeight) << c.preset;
        ASSERT_EQ(t.stop(), 0);
    }
}

TEST_F(Camera, WrongStatesAndFailedStarts) {
    EXPECT_EQ(t.stop(), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERA_ERR_WRONG_STATE"), K7Q_CAMERA_ERR_WRONG_STATE);
    ASSERT_EQ(t.start(0, 0xABCD, 0, 8, 8), 0);
    EXPECT_EQ(t.start(0, 0xABCD, 0, 8, 8), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERA_ERR_WRONG_STATE"), K7Q_CAMERA_ERR_WRONG_STATE);
    // The refused second start leaves the first one running, so this stop succeeds.
    ASSERT_EQ(t.stop(), 0);

    g_fake.devices = 0;
    EXPECT_EQ(t.start(0, 0x445, 0, 8, 8), 1);
    EXPECT_EQ(TakeError("K7Q_CAMERA_ERR_NOT_FOUND"), K7Q_CAMERA_ERR_NOT_FOUND);
    EXPECT_EQ(t.getInt(K7Q_CAMERA_STATUS), 1) << "held until the stop";
    // Even a failed start needs its stop before the next start.
    ASSERT_EQ(t.stop(), 0);

    g_fake.devices = 1;
    g_fake.refuseSetup = true;
    EXPECT_EQ(t.start(0, 0x445, 0, 8, 8), 1);
    EXPECT_EQ(TakeError(), 0) << "a device that does not open records nothing";
    ASSERT_EQ(t.stop(), 0);
    EXPECT_EQ(t.getInt(K7Q_CAMERA_STATUS), 0);
}

TEST_F(Camera, StopSendsTwoStopCallbacksAndNoFrameAfterThem) {
    ASSERT_EQ(t.start(0, 0xABCD, 0, 4, 2), 0);
    g_fake.framesPending = 1;
    Yield();
    g_fake.framesPending = 5;
    // Five frames are still pending here; none of them may reach the callback.
    ASSERT_EQ(t.stop(), 0);
    Yield();
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(g_fake.stops, 1);
    EXPECT_EQ(VideoInputUseCount(), 0);
}

// Has no fixture, so it sets up the thread record, the error recording and the wiring itself and
// takes them down at the end, after the subsystems have stopped.
TEST(CameraWithoutLibrary, NeitherCameraExtensionCanBeObtained) {
    VideoInputSetFactory(nullptr);
    ThreadRecordCreate();
    ErrorRecordingRaise();
    DeviceWiringInstall();
    ASSERT_EQ(SubsystemsStart(kSubsystemConfiguration | kSubsystemExtensions), 0);
    void* table[K7Q_CAMERA_SLOT_COUNT] = {};
    for (const char* name : {"k7qCamera", "k7qCameraCapture"}) {
        EXPECT_EQ(k7qExtGetHash(Djb2Folded(name), table, sizeof(table)), 1) << name;
        EXPECT_EQ(k7qExtGetHash(Djb2Folded(name), table, sizeof(table)), 1) << name << " stays unavailable";
    }
    // The extension's errors are looked up under the same hash as its table.
    std::string cameraError = k7qEdkErrorGetString(static_cast<int32_t>(Djb2Folded("k7qCamera")));
    EXPECT_NE(cameraError.find("K7Q_CAMERA_ERR_DEVICE"), std::string::npos) << cameraError;
    std::string captureError = k7qEdkErrorGetString(static_cast<int32_t>(Djb2Folded("k7qCameraCapture")));
    EXPECT_NE(captureError.find("K7Q_CAMERACAPTURE_ERR_DEVICE"), std::string::npos) << captureError;
    SubsystemsStop(0xFFFFFFFFu);
    ErrorRecordingLower();
    ThreadRecordRelease();
}

}  // namespace
