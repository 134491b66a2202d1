/*
 * CaptureToFile does the whole job and blocks its caller: it acquires the shared capture object,
 * opens the device, runs Preview until the button is pressed, reorders the colour bytes, encodes
 * to memory and writes the file. Button creation and destruction go through OnUiThread. A press
 * travels from ButtonProc as a command to the main window and on to CaptureMessageHook, which sets
 * the atomic flag that Preview polls. From the acquired object up to the encoding, errors leave
 * through one cleanup lambda. The encoder turns libjpeg's fatal errors into a length of 0 by a
 * long jump.
 */
#include "launcher/media/camera/still_capture.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <jpeglib.h>

#include "api/k7q_camera.h"
#include "api/k7q_hash.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/files/file_api.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"
#include "launcher/media/camera/video_input.h"

namespace k7q {
namespace {

constexpr uint32_t kCaptureHash = Djb2Folded("k7qCameraCapture");
constexpr int32_t kButtonWidth = 100, kButtonHeight = 30;
constexpr uint32_t kButtonStyle = 0x40000000u | 0x10000000u;  // child, visible

// Both are atomic because the button and its messages belong to the UI thread while Preview waits
// for the press in its own loop.
std::atomic<WindowHandle> g_button{0};
std::atomic<uint8_t> g_pressed{0};
int32_t g_fileCounter = 0;  // for the whole process

void CaptureFail(const char* detail, int32_t code) {
    k7qEdkErrorSetString("%s", detail);
    k7qEdkErrorSet(static_cast<int32_t>(kCaptureHash), code, 1);
}

// A press of the button is a command of the main window, as the hook expects it.
intptr_t ButtonProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kMsgLButtonUp) {
        WindowHandle main = MainWindowHandle();
        if (main) return WindowSendMessage(main, kMsgCommand, kCaptureButtonId, static_cast<intptr_t>(window));
        return 0;
    }
    return WindowDefaultProc(window, message, wParam, lParam);
}

bool ButtonCreate() {
    WindowClassRegister("button", &ButtonProc);  // false once it is registered
    const WindowHandle parent = MainWindowShownChild();
    if (!parent) return false;
    // Centres the button on the surface's top edge: a width of 800 gives x = 350.
    const int32_t x = (k7qSurfaceGetInt(K7Q_SURFACE_WIDTH) - kButtonWidth) / 2;
    g_button = WindowCreateOnOS("button", "Capture", kButtonStyle, x, 0, kButtonWidth, kButtonHeight, parent);
    return g_button != 0;
}

void ButtonDestroy() {
    // Taking the handle and clearing it in one step makes a repeated call harmless;
    // CaptureToFile's error path calls this even after Preview has already removed the button.
    const WindowHandle button = g_button.exchange(0);
    if (button) WindowDestroyOnOS(button);
}

void SleepMs(int32_t ms) {
    // The seconds field stays 0 and nanoseconds must be below one billion, so ms has to be under
    // 1000; 5 ms become 5000000 ns.
    timespec t{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&t, nullptr);
}

// Draws the picture into the surface's application image and shows it.
void PreviewShow(uint8_t* picture, int32_t w, int32_t h) {
    void* app = k7qSurfacePtr();
    if (!app) return;
    const SurfaceDescriptor src{static_cast<uint32_t>(w), static_cast<uint32_t>(h), w * 4, kPixelRgb888x4,
                                picture};
    const int32_t sw = k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), sh = k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT);
    // The picture is cut, not scaled: 1280 x 720 on an 800 x 600 surface shows its top left 800 x
    // 600. A smaller picture covers only its own area.
    SurfaceDescriptor dst{static_cast<uint32_t>(sw < w ? sw : w), static_cast<uint32_t>(sh < h ? sh : h),
                          k7qSurfaceGetInt(K7Q_SURFACE_PITCH),
                          static_cast<uint32_t>(k7qSurfaceGetInt(K7Q_SURFACE_PIXEL_TYPE)), app};
    // Only the size shrinks; the pitch remains that of the full picture, so each row step also
    // passes over the pixels cut off at the right.
    SurfaceDescriptor clipped = src;
    clipped.width = dst.width;
    clipped.height = dst.height;
    SurfaceConvert(clipped, dst, 0);
    SurfaceBlitAppToDevice();
    OnUiThread([] { return static_cast<uintptr_t>(k7qSurfaceShow()); });
}

// The live preview until the button is pressed; null when a quit request ended it.
uint8_t* Preview(CaptureObject* capture, int32_t w, int32_t h) {
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* frame = static_cast<uint8_t*>(k7qEdkMallocOS(pixels * 3, 0));
    auto* picture = static_cast<uint8_t*>(k7qEdkMallocOS(pixels * 4, 0));
    if (!frame || !picture || !OnUiThread([] { return static_cast<uintptr_t>(ButtonCreate()); })) {
        k7qEdkFreeOS(frame);
        k7qEdkFreeOS(picture);
        return nullptr;  // no shown window: nobody could press the button
    }
    // Sets the fourth byte of every pixel, which the copy below leaves alone, and makes the
    // picture all zero if the button is pressed before a first frame arrives.
    std::memset(picture, 0, pixels * 4);
    // Without this a press left over from an earlier capture would end the new preview at once.
    g_pressed = 0;
    while (!g_pressed) {
        if (k7qDeviceCheckQuitRequest()) {
            OnUiThread([] {
                ButtonDestroy();
                return 0;
            });
            k7qEdkFreeOS(frame);
            k7qEdkFreeOS(picture);
            return nullptr;
        }
        if (capture->NewFrame(kCaptureDevice) && capture->CopyPixels(kCaptureDevice, frame, false, true)) {
            // Spreads 3-byte pixels to 4 bytes: pixel 2 moves from offset 6 to offset 8.
            for (size_t i = 0; i < pixels; ++i) std::memcpy(picture + i * 4, frame + i * 3, 3);
            PreviewShow(picture, w, h);
        }
        SleepMs(5);
    }
    OnUiThread([] {
        ButtonDestroy();
        return 0;
    });
    k7qEdkFreeOS(frame);
    return picture;
}

int32_t CaptureGetError() { return k7qEdkErrorGet(static_cast<int32_t>(kCaptureHash)); }
const char* CaptureGetErrorString() { return k7qEdkErrorGetString(static_cast<int32_t>(kCaptureHash)); }

int32_t CaptureIsFormatSupported(int32_t format) { return format == K7Q_CAMERACAPTURE_FORMAT_JPEG_FILE ? 1 : 0; }

int32_t CaptureToFile(char* path, int32_t n, int32_t format) {
    if (!path || n < 1) {
        CaptureFail("K7Q_CAMERACAPTURE_ERR_PARAM", K7Q_CAMERACAPTURE_ERR_PARAM);
        return 1;
    }
    if (format != K7Q_CAMERACAPTURE_FORMAT_JPEG_FILE) {
        CaptureFail("Capture format not supported", K7Q_CAMERACAPTURE_ERR_PARAM);
        return 1;
    }
    CaptureObject* capture = VideoInputAcquire();
    if (!capture) {
        CaptureFail("K7Q_CAMERACAPTURE_ERR_ALREADY_IN_PROGRESS", K7Q_CAMERACAPTURE_ERR_ALREADY_IN_PROGRESS);
        return 1;
    }
    bool opened = false;
    uint8_t* out = nullptr;
    uint8_t* picture = nullptr;
    // Undoes whatever has been done so far, judged by opened, picture and out, so these must
    // always tell the current state. The device is stopped before the release, which may destroy
    // the object. It answers 1 so that callers can return it directly.
    auto failWith = [&](const char* detail, int32_t code) {
        if (opened) capture->StopDevice(kCaptureDevice);
        VideoInputRelease();
        OnUiThread([] {
            ButtonDestroy();
            return 0;
        });
        k7qEdkFreeOS(picture);
        k7qEdkFreeOS(out);
        CaptureFail(detail, code);
        return 1;
    };
    const int32_t devices = capture->ListDevices(0);
    char trace[160];
    LibSnprintf(trace, sizeof trace, "Found %d image device(s)", devices);
    k7qDebugTraceLine(trace);
    if (devices < 1) return failWith("K7Q_CAMERACAPTURE_ERR_NOT_FOUND", K7Q_CAMERACAPTURE_ERR_NOT_FOUND);
    capture->OptionSwitch(1);
    const char* deviceName = capture->DeviceName(kCaptureDevice);
    LibSnprintf(trace, sizeof trace, "Using device: %s", deviceName ? deviceName : "");
    k7qDebugTraceLine(trace);
    if (!capture->SetupDevice(kCaptureDevice)) return failWith("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
    opened = true;
    const int32_t w = capture->Width(kCaptureDevice), h = capture->Height(kCaptureDevice);
    LibSnprintf(trace, sizeof trace, "Image size: %d %d %d", w, h, capture->FrameSize(kCaptureDevice));
    k7qDebugTraceLine(trace);
    if (!capture->IsDeviceSetup(kCaptureDevice) || w < 1 || h < 1)
        return failWith("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
    const size_t capacity = static_cast<size_t>(n) * static_cast<size_t>(w) * 4;
    out = static_cast<uint8_t*>(k7qEdkMallocOS(capacity, 0));
    if (!out) return failWith("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
    picture = Preview(capture, w, h);
    if (!picture) return failWith("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
    capture->StopDevice(kCaptureDevice);
    // Keeps failWith from stopping the device a second time if the encoding fails.
    opened = false;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Swaps bytes 0 and 2 of each pixel, because the encoder expects R first; the preview was
    // shown with the unswapped order.
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = picture + i * 4;
        const uint8_t b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
    const size_t length = CaptureEncodeJpeg(picture, w, h, 100, out, capacity);
    k7qEdkFreeOS(picture);
    // failWith frees this pointer too, so it must not keep the address of freed memory.
    picture = nullptr;
    // A picture that does not fit writes nothing.
    if (length == 0) return failWith("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
    // From here on failWith must not be used, as it would release the capture object twice; the
    // failed open below therefore cleans up by hand.
    VideoInputRelease();
    char name[40];
    // The counter gives each capture its own name, output_capture0.jpg, then output_capture1.jpg,
    // and advances even if the open fails. The longest int needs 36 bytes with the terminator, so
    // 40 are enough.
    std::snprintf(name, sizeof(name), "ram://output_capture%d.jpg", g_fileCounter++);
    const int32_t file = k7qFileOpen(name, "wb+");
    if (!file) {
        k7qEdkFreeOS(out);
        CaptureFail("K7Q_CAMERACAPTURE_ERR_ACCESS", K7Q_CAMERACAPTURE_ERR_ACCESS);
        return 1;
    }
    k7qFileWrite(out, 1, length, file);
    k7qFileClose(file);
    k7qEdkFreeOS(out);
    std::memcpy(path, name, std::strlen(name) + 1);
    return 0;
}

// Never delivers a buffer: the known format is answered as unsupported and any other as a bad
// parameter.
void* CaptureToBuffer(int32_t format) {
    if (format == K7Q_CAMERACAPTURE_FORMAT_JPEG_FILE)
        CaptureFail("K7Q_CAMERACAPTURE_ERR_UNSUPPORTED", K7Q_CAMERACAPTURE_ERR_UNSUPPORTED);
    else
        CaptureFail("Capture format not supported", K7Q_CAMERACAPTURE_ERR_PARAM);
    return nullptr;
}

int32_t CaptureReleaseResult(K7qCapturedResult* result) {
    if (!result) {
        CaptureFail("capturedResult is null", K7Q_CAMERACAPTURE_ERR_PARAM);
        return 1;
    }
    if (!result->data) {
        CaptureFail("capturedResult contains no data", K7Q_CAMERACAPTURE_ERR_PARAM);
        return 1;
    }
    // The data goes first, since its address is stored in the result. A result refused above is
    // not freed.
    k7qEdkFreeOS(result->data);
    k7qEdkFreeOS(result);
    return 0;
}

int CaptureInit() {
    // Checks that a capture object can be had and gives it back; CaptureToFile acquires its own.
    if (!VideoInputAcquire()) {
        CaptureFail("K7Q_CAMERACAPTURE_ERR_DEVICE", K7Q_CAMERACAPTURE_ERR_DEVICE);
        return 1;
    }
    VideoInputRelease();
    return 0;
}

void CaptureTerminate() {
    // Removes a button that is still there; without one this does nothing.
    OnUiThread([] {
        ButtonDestroy();
        return 0;
    });
}

const void* const kCaptureTable[K7Q_CAMERACAPTURE_SLOT_COUNT] = {
    reinterpret_cast<const void*>(&CaptureGetErrorString), reinterpret_cast<const void*>(&CaptureGetError),
    reinterpret_cast<const void*>(&CaptureIsFormatSupported), reinterpret_cast<const void*>(&CaptureToFile),
    reinterpret_cast<const void*>(&CaptureToBuffer),       reinterpret_cast<const void*>(&CaptureReleaseResult),
};
constexpr uint32_t kCaptureFlags[K7Q_CAMERACAPTURE_SLOT_COUNT] = {};

struct JpegError {
    // Must stay the first member: libjpeg only carries a pointer to the manager, and the handlers
    // cast it back to the whole JpegError to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

// libjpeg requires that error_exit does not return, and its default one ends the process; the jump
// leads back to CaptureEncodeJpeg instead.
void JpegEscape(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1); }

// A fixed destination: running out of room ends the encoding instead of growing.
void DestinationInit(j_compress_ptr) {}
boolean DestinationFull(j_compress_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 2);
}
void DestinationTerm(j_compress_ptr) {}

}  // namespace

intptr_t CaptureMessageHook(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message != kMsgCommand) return 1;
    // Only the low 16 bits carry the control's id, so 0x0001A625 counts as a press just like
    // 0xA625.
    if ((wParam & 0xFFFF) == kCaptureButtonId) g_pressed = 1;
    return 0;
}

WindowHandle CaptureButtonWindow() { return g_button; }

size_t CaptureEncodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int quality, uint8_t* out,
                         size_t capacity) {
    jpeg_compress_struct info{};
    JpegError error{};
    jpeg_destination_mgr destination{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegEscape;
    // Set before the compressor is created, so that errors during creation land here too. Both
    // jump codes, 1 for an error and 2 for a full buffer, end in a length of 0.
    if (setjmp(error.escape)) {
        jpeg_destroy_compress(&info);
        return 0;
    }
    // Creation clears the struct apart from err, which is why the error manager is attached before
    // this call and the destination after it.
    jpeg_create_compress(&info);
    destination.next_output_byte = out;
    destination.free_in_buffer = capacity;
    destination.init_destination = DestinationInit;
    destination.empty_output_buffer = DestinationFull;
    destination.term_destination = DestinationTerm;
    info.dest = &destination;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBX;
    // The defaults are derived from the input colour space, so that must be set first; the quality
    // comes after, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 4;
    while (info.next_scanline < info.image_height) {
        // The cast only satisfies libjpeg's parameter type; the rows are read, not changed. At a
        // width of 640, row 2 starts at byte 5120.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Valid only after the finish call, which writes out the last bytes: a capacity of 100000 with
    // 60000 still free means a length of 40000.
    const size_t length = capacity - destination.free_in_buffer;
    jpeg_destroy_compress(&info);
    return length;
}

BuiltinExtension CameraCaptureExtension() {
    return {"k7qCameraCapture", kCaptureTable, static_cast<uint32_t>(sizeof(kCaptureTable)), kCaptureFlags,
            &CaptureInit, &CaptureTerminate, 0};
}

}  // namespace k7q
