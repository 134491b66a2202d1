/*
 * Keeps one capture stream in a single globals block: CameraInit probes for a capture object,
 * CameraStreamStart takes and keeps one, CameraPoll copies frames out of it and CameraStreamStop
 * gives it back. The held object pointer doubles as the started flag, while running is set only at
 * the end of a complete start, so the poll ignores anything less. Frames reuse one buffer and one
 * frame record, and the callback is posted with that record's address. Failures are recorded under
 * the extension's hash, which also identifies its callbacks.
 */
#include "launcher/media/camera/camera.h"

#include <cstring>

#include "api/k7q_camera.h"
#include "api/k7q_hash.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/media/camera/video_input.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

constexpr uint32_t kCameraHash = Djb2Folded("k7qCamera");

struct CameraGlobals {
    K7qCameraFrame frame;
    int32_t autoConvert;
    int32_t nativeFormat;
    CaptureObject* capture;  // held from a start until the stop
    int32_t device;
    int32_t running;
    uint8_t* buffer;  // W x H x 3
};

CameraGlobals* Globals() { return static_cast<CameraGlobals*>(k7qEdkGlobalsGet(kCameraHash)); }

void CameraFail(const char* detail, int32_t code) {
    k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(static_cast<int32_t>(kCameraHash), code, 1);
}

void Post(int32_t id, const void* data) {
    k7qEdkCallbacksEnqueue(static_cast<int32_t>(kCameraHash), id, data, 0, 0, 0, nullptr, nullptr);
}

// The capture device of this launcher delivers 24-bit RGB only.
bool NativeFormatSupported(int32_t format) { return format == K7Q_CAMERA_FORMAT_RGB888; }

int32_t CameraGetError() { return k7qEdkErrorGet(static_cast<int32_t>(kCameraHash)); }
const char* CameraGetErrorString() { return k7qEdkErrorGetString(static_cast<int32_t>(kCameraHash)); }

int32_t CameraRegister(int32_t id, const void* function, void* userData) {
    return k7qEdkCallbacksRegister(static_cast<int32_t>(kCameraHash), K7Q_CAMERA_CB_COUNT, id, function, userData,
                                   0);
}

int32_t CameraUnRegister(int32_t id, const void* function) {
    return k7qEdkCallbacksUnRegister(static_cast<int32_t>(kCameraHash), K7Q_CAMERA_CB_COUNT, id, function, 0);
}

int32_t CameraGetInt(int32_t property) {
    const CameraGlobals& g = *Globals();
    switch (property) {
    case K7Q_CAMERA_DEVICES: {
        // While a stream holds the object the answer is 1 without asking the library; otherwise a
        // brief acquire and release leaves the use count as it was.
        if (g.capture) return 1;
        CaptureObject* object = VideoInputAcquire();
        if (!object) return 0;
        const int32_t count = object->ListDevices(0);
        VideoInputRelease();
        return count;
    }
    case K7Q_CAMERA_STATUS:
    case K7Q_CAMERA_STATUS2: return g.capture ? 1 : 0;
    default: return 0;
    }
}

int32_t CameraSetInt(int32_t, int32_t) {
    CameraFail("K7Q_CAMERA_ERR_UNSUPPORTED", K7Q_CAMERA_ERR_UNSUPPORTED);
    return 1;
}

int32_t CameraIsFormatSupported(int32_t format) {
    return format == K7Q_CAMERA_FORMAT_RGB565_AUTO || format == K7Q_CAMERA_FORMAT_RGB888;
}

// The size to ask for when the game gives none: a fraction of the display surface.
void PresetSize(int32_t preset, int32_t* width, int32_t* height) {
    const int32_t sw = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH);
    const int32_t sh = k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    // On a 1920 x 1080 surface preset 0 gives 480 x 270, preset 1 gives 960 x 540 and other values
    // the full size; the integer division drops remainders.
    const int32_t divisor = preset == 0 ? 4 : preset == 1 ? 2 : 1;  // above 3: the whole surface
    *width = sw / divisor;
    *height = sh / divisor;
}

int32_t StartWith(int32_t preset, int32_t format, int32_t width, int32_t height) {
    CameraGlobals& g = *Globals();
    g.frame.format = format;
    g.capture = VideoInputAcquire();
    if (!g.capture) {  // the library has gone since the initialisation
        CameraFail("K7Q_CAMERA_ERR_DEVICE", K7Q_CAMERA_ERR_DEVICE);
        return 1;
    }
    const int32_t devices = g.capture->ListDevices(0);
    char trace[160];
    LibSnprintf(trace, sizeof trace, "Found %d image device(s)", devices);
    k7qDebugTraceLine(trace);
    if (devices < 1) {
        CameraFail("K7Q_CAMERA_ERR_NOT_FOUND", K7Q_CAMERA_ERR_NOT_FOUND);
        return 1;
    }
    g.capture->OptionSwitch(1);
    const char* name = g.capture->DeviceName(g.device);
    LibSnprintf(trace, sizeof trace, "Using device: %s", name ? name : "");
    k7qDebugTraceLine(trace);
    // One missing dimension discards both: 640 x 0 with preset 1 becomes half the surface, not 640
    // wide.
    if (width < 1 || height < 1) PresetSize(preset, &width, &height);
    if (!g.capture->SetupDeviceAt(g.device, width, height)) return 1;
    // The buffer and the frame record take the size that the device reports, not the one asked
    // for.
    const int32_t w = g.capture->Width(g.device);
    const int32_t h = g.capture->Height(g.device);
    if (!g.capture->IsDeviceSetup(g.device) || w < 1 || h < 1) return 1;
    // Widening to size_t before multiplying keeps the product out of 32-bit arithmetic; 640 x 480
    // needs 921600 bytes. Three bytes a pixel are also enough for RGB565, because that is packed
    // in place.
    g.buffer = static_cast<uint8_t*>(k7qEdkMallocOS(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 1));
    if (!g.buffer) {
        CameraFail("K7Q_CAMERA_ERR_MEM", K7Q_CAMERA_ERR_MEM);
        return 1;
    }
    g.frame.data = g.buffer;
    g.frame.width = w;
    g.frame.height = h;
    g.frame.pitch = w * 3;
    g.running = 1;
    return 0;
}

int32_t CameraStreamStart(int32_t preset, int32_t format, int32_t, int32_t width, int32_t height) {
    CameraGlobals& g = *Globals();
    if (g.capture) {
        CameraFail("K7Q_CAMERA_ERR_WRONG_STATE", K7Q_CAMERA_ERR_WRONG_STATE);
        return 1;
    }
    g.autoConvert = 0;
    if (format != K7Q_CAMERA_FORMAT_RGB565_AUTO) return StartWith(preset, format, width, height);
    if (NativeFormatSupported(K7Q_CAMERA_FORMAT_RGB565)) return StartWith(preset, K7Q_CAMERA_FORMAT_RGB565, width, height);
    // Only RGB888 passes NativeFormatSupported, so an automatic request gets past the RGB565
    // shortcut, skips BGRX below and starts with RGB888. The flag makes CameraPoll pack those
    // frames afterwards.
    g.autoConvert = 1;
    static constexpr int32_t kTried[] = {K7Q_CAMERA_FORMAT_BGRX, K7Q_CAMERA_FORMAT_RGB888, K7Q_CAMERA_FORMAT_NV21,
                                         K7Q_CAMERA_FORMAT_I420, K7Q_CAMERA_FORMAT_YUYV};
    for (int32_t code : kTried) {
        if (!NativeFormatSupported(code)) continue;
        g.nativeFormat = code;
        const int32_t result = StartWith(preset, code, width, height);
        // Success and every error except TRY_NEXT are final; only that code lets the loop go on to
        // another format, after a yield.
        if (result == 0 || CameraGetError() != K7Q_CAMERA_ERR_TRY_NEXT) return result;
        k7qDeviceYield(0);
    }
    return StartWith(preset, format, width, height);
}

// The order matters: polling is switched off first, and the device is stopped before the release,
// since the last release destroys the object. Clearing the pointer is what allows the next start.
void StopSteps() {
    CameraGlobals& g = *Globals();
    g.running = 0;
    if (g.capture) {
        g.capture->StopDevice(g.device);
        VideoInputRelease();
        g.capture = nullptr;
        k7qEdkFreeOS(g.buffer);
        g.buffer = nullptr;
        g.frame.data = nullptr;
        Post(K7Q_CAMERA_CB_STOPPED, nullptr);
    }
    g.frame.extra[1] = 0;
    Post(K7Q_CAMERA_CB_STOPPED, nullptr);
}

int32_t CameraStreamStop() {
    if (!Globals()->capture) {
        CameraFail("K7Q_CAMERA_ERR_WRONG_STATE", K7Q_CAMERA_ERR_WRONG_STATE);
        return 1;
    }
    StopSteps();
    return 0;
}

int32_t CameraSpare() { return 1; }

// The caller owns the result and returns it through CameraFreeSizes. RGB888 gets an empty list,
// other formats the three preset sizes. If the array cannot be allocated the list still comes
// back, with a count of 0, so only a null result means that there is no list.
K7qCameraSizes* CameraGetSizes(int32_t format) {
    auto* list = static_cast<K7qCameraSizes*>(k7qEdkMallocOS(sizeof(K7qCameraSizes), 0));
    if (!list) return nullptr;
    *list = K7qCameraSizes{};
    if (format == K7Q_CAMERA_FORMAT_RGB888) return list;
    list->sizes = static_cast<K7qCameraSize*>(k7qEdkMallocOS(3 * sizeof(K7qCameraSize), 0));
    if (!list->sizes) return list;
    for (int32_t i = 0; i < 3; ++i) PresetSize(i, &list->sizes[i].width, &list->sizes[i].height);
    list->count = 3;
    return list;
}

void CameraFreeSizes(K7qCameraSizes* list) {
    if (!list) return;
    // The array goes first, because its address is stored in the list.
    k7qEdkFreeOS(list->sizes);
    k7qEdkFreeOS(list);
}

int CameraInit() {
    CameraGlobals& g = *Globals();
    g.frame.extra[2] = 0;
    g.frame.extra[3] = 1;
    g.nativeFormat = K7Q_CAMERA_FORMAT_I420;
    // Only a probe: the object is released again at once, so a loaded but idle extension does not
    // keep the capture library's object alive.
    if (!VideoInputAcquire()) {
        CameraFail("K7Q_CAMERA_ERR_DEVICE", K7Q_CAMERA_ERR_DEVICE);
        return 1;
    }
    VideoInputRelease();
    g.capture = nullptr;
    g.buffer = nullptr;
    g.running = 0;
    g.device = kCaptureDevice;
    return 0;
}

void CameraTerminate() {
    CameraStreamStop();
    StopSteps();
}

// An entry's position is its slot number, so the order must stay as it is; CameraSpare fills two
// places and only answers 1.
const void* const kCameraTable[K7Q_CAMERA_SLOT_COUNT] = {
    reinterpret_cast<const void*>(&CameraRegister),        reinterpret_cast<const void*>(&CameraUnRegister),
    reinterpret_cast<const void*>(&CameraGetErrorString),  reinterpret_cast<const void*>(&CameraGetError),
    reinterpret_cast<const void*>(&CameraGetInt),          reinterpret_cast<const void*>(&CameraSetInt),
    reinterpret_cast<const void*>(&CameraIsFormatSupported), reinterpret_cast<const void*>(&CameraStreamStart),
    reinterpret_cast<const void*>(&CameraStreamStop),      reinterpret_cast<const void*>(&CameraSpare),
    reinterpret_cast<const void*>(&CameraSpare),           reinterpret_cast<const void*>(&CameraGetSizes),
    reinterpret_cast<const void*>(&CameraFreeSizes),
};
constexpr uint32_t kCameraFlags[K7Q_CAMERA_SLOT_COUNT] = {};

}  // namespace

void CameraPackRgb565(uint8_t* pixels, int32_t width, int32_t height) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * 3;
        // Keeps the top 5, 6 and 5 bits. R 255, G 128, B 8 give 0xF800, 0x0400 and 0x0001,
        // together 0xFC01. The word is complete before the write, which matters for pixel 0, where
        // source and target overlap.
        const auto word = static_cast<uint16_t>((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
        std::memcpy(pixels + i * 2, &word, 2);  // never ahead of the pixel still to be read
    }
}

// Quiet unless there is something to deliver: an extension that is not initialised, a stopped
// camera, no new frame or a failed copy all return without a callback or an error.
void CameraPoll() {
    if (!k7qEdkIsInitialised(kCameraHash)) return;
    CameraGlobals* g = Globals();
    if (!g || !g->running || !g->capture) return;
    if (!g->capture->NewFrame(g->device) || !g->capture->CopyPixels(g->device, g->buffer, true, true)) return;
    g->frame.extra[0] = 0;
    // Only 24-bit RGB arrives here; RGB565 asked for explicitly is packed like the automatic one.
    if (g->autoConvert || g->frame.format == K7Q_CAMERA_FORMAT_RGB565) {
        // StartWith stored the native code it was started with; the game asked for the automatic
        // format, so the record must say that before delivery.
        if (g->autoConvert) g->frame.format = K7Q_CAMERA_FORMAT_RGB565_AUTO;
        CameraPackRgb565(g->buffer, g->frame.width, g->frame.height);
        // The pitch follows the packed rows: at a width of 640 it is 1280 bytes here and 1920 for
        // plain RGB.
        g->frame.pitch = g->frame.width * 2;
    } else {
        g->frame.pitch = g->frame.width * 3;
    }
    Post(K7Q_CAMERA_CB_FRAME, &g->frame);
}

BuiltinExtension CameraExtension() {
    // The last value is the size of the block that Globals() casts to CameraGlobals, so it must
    // follow that struct.
    return {"k7qCamera", kCameraTable, static_cast<uint32_t>(sizeof(kCameraTable)), kCameraFlags, &CameraInit,
            &CameraTerminate, static_cast<uint32_t>(sizeof(CameraGlobals))};
}

}  // namespace k7q
