// The k7qCamera and k7qCameraCapture extensions: slots, frame formats, the frame record that
// the camera's frame callback receives and the size list.
#pragma once

#include <cstdint>

enum K7qCameraFormat : int32_t {
    K7Q_CAMERA_FORMAT_RGB565_AUTO = 0xABCD,  // converted from what the device delivers
    K7Q_CAMERA_FORMAT_RGB565 = 0x422,
    K7Q_CAMERA_FORMAT_RGB888 = 0x445,  // bytes R, G, B
    K7Q_CAMERA_FORMAT_NV21 = 0x1001,
    K7Q_CAMERA_FORMAT_I420 = 0x1002,
    K7Q_CAMERA_FORMAT_BGRX = 0x1003,
    K7Q_CAMERA_FORMAT_YUYV = 0x1004,
};

// Given by address with callback id 1; valid until the next yield.
struct K7qCameraFrame {
    void* data;
    int32_t width;
    int32_t height;
    int32_t pitch;  // bytes per row
    int32_t format;
    int32_t extra[4];  // 0 before each frame; cleared by a stop; 0; 1
};

struct K7qCameraSize {
    int32_t width, height;
};

struct K7qCameraSizes {
    uint8_t flag;  // always 0
    int32_t count;
    K7qCameraSize* sizes;
};

enum K7qCameraCallback : int32_t {
    K7Q_CAMERA_CB_STOPPED = 0,
    K7Q_CAMERA_CB_FRAME = 1,
    K7Q_CAMERA_CB_COUNT = 4,
};

enum K7qCameraSlot : int32_t {
    K7Q_CAMERA_SLOT_REGISTER = 0,          // int32_t (int32_t id, void* function, void* user)
    K7Q_CAMERA_SLOT_UNREGISTER = 1,        // int32_t (int32_t id, void* function)
    K7Q_CAMERA_SLOT_GET_ERROR_STRING = 2,  // const char* ()
    K7Q_CAMERA_SLOT_GET_ERROR = 3,         // int32_t (), cleared
    K7Q_CAMERA_SLOT_GET_INT = 4,           // int32_t (int32_t property)
    K7Q_CAMERA_SLOT_SET_INT = 5,           // int32_t (int32_t property, int32_t value)
    K7Q_CAMERA_SLOT_IS_FORMAT_SUPPORTED = 6,  // int32_t (int32_t format)
    K7Q_CAMERA_SLOT_STREAM_START = 7,  // int32_t (int32_t preset, int32_t format, int32_t, int32_t w, int32_t h)
    K7Q_CAMERA_SLOT_STREAM_STOP = 8,   // int32_t ()
    K7Q_CAMERA_SLOT_SPARE1 = 9,        // int32_t (): 1
    K7Q_CAMERA_SLOT_SPARE2 = 10,       // int32_t (): 1
    K7Q_CAMERA_SLOT_GET_SIZES = 11,    // K7qCameraSizes* (int32_t format)
    K7Q_CAMERA_SLOT_FREE_SIZES = 12,   // void (K7qCameraSizes*)
    K7Q_CAMERA_SLOT_COUNT = 13,
};

enum K7qCameraProperty : int32_t {
    K7Q_CAMERA_DEVICES = 0,  // the device count while idle, 1 while started
    K7Q_CAMERA_STATUS = 1,
    K7Q_CAMERA_STATUS2 = 2,
};

enum K7qCameraError : int32_t {
    K7Q_CAMERA_ERR_NOT_FOUND = 3,
    K7Q_CAMERA_ERR_DEVICE = 6,
    K7Q_CAMERA_ERR_UNSUPPORTED = 7,
    K7Q_CAMERA_ERR_MEM = 8,
    K7Q_CAMERA_ERR_TRY_NEXT = 1001,
    K7Q_CAMERA_ERR_WRONG_STATE = 1002,
};

// k7qCameraCapture: still pictures as JPEG files.
enum K7qCameraCaptureSlot : int32_t {
    K7Q_CAMERACAPTURE_SLOT_GET_ERROR_STRING = 0,
    K7Q_CAMERACAPTURE_SLOT_GET_ERROR = 1,
    K7Q_CAMERACAPTURE_SLOT_IS_FORMAT_SUPPORTED = 2,  // int32_t (int32_t format)
    K7Q_CAMERACAPTURE_SLOT_TO_FILE = 3,      // int32_t (char path[36], int32_t n, int32_t format)
    K7Q_CAMERACAPTURE_SLOT_TO_BUFFER = 4,    // void* (int32_t format): null
    K7Q_CAMERACAPTURE_SLOT_RELEASE_RESULT = 5,  // int32_t (K7qCapturedResult*)
    K7Q_CAMERACAPTURE_SLOT_COUNT = 6,
};

constexpr int32_t K7Q_CAMERACAPTURE_FORMAT_JPEG_FILE = 1;

struct K7qCapturedResult {
    int32_t size;
    void* data;
};

enum K7qCameraCaptureError : int32_t {
    K7Q_CAMERACAPTURE_ERR_PARAM = 1,
    K7Q_CAMERACAPTURE_ERR_NOT_FOUND = 4,
    K7Q_CAMERACAPTURE_ERR_DEVICE = 6,
    K7Q_CAMERACAPTURE_ERR_UNSUPPORTED = 7,
    K7Q_CAMERACAPTURE_ERR_ACCESS = 13,
    K7Q_CAMERACAPTURE_ERR_ALREADY_IN_PROGRESS = 1002,
};
