// The `k7qSurface` family: the software surface, its properties and its notifications.
#pragma once

#include <cstdint>

// Error codes of device 2 (K7Q_SURFACE_ERR_...).
enum K7qSurfaceErrorCode : int32_t {
    K7Q_SURFACE_ERR_NONE = 0,
    K7Q_SURFACE_ERR_PARAM = 1,  // property number, display id
    K7Q_SURFACE_ERR_TOO_MANY = 2,
    K7Q_SURFACE_ERR_ALREADY_REG = 3,
    K7Q_SURFACE_ERR_NOT_FOUND = 4,
    K7Q_SURFACE_ERR_DEVICE = 6,
    K7Q_SURFACE_ERR_MEM = 8,
};

// k7qSurfaceGetInt properties. Note 6 and 7: type before pitch, unlike 2 and 3.
enum K7qSurfaceProperty : int32_t {
    K7Q_SURFACE_WIDTH = 0,
    K7Q_SURFACE_HEIGHT = 1,
    K7Q_SURFACE_PITCH = 2,
    K7Q_SURFACE_PIXEL_TYPE = 3,
    K7Q_SURFACE_DEVICE_WIDTH = 4,
    K7Q_SURFACE_DEVICE_HEIGHT = 5,
    K7Q_SURFACE_DEVICE_PIXEL_TYPE = 6,
    K7Q_SURFACE_DEVICE_PITCH = 7,
    K7Q_SURFACE_BLIT_DIRECTION = 8,
    // 9, 10 and 15 answer fixed values that callers may still ask for.
    K7Q_SURFACE_RESERVED_9 = 9,    // 0
    K7Q_SURFACE_RESERVED_10 = 10,  // 1
    K7Q_SURFACE_DEVICE_ROTATION = 11,
    K7Q_SURFACE_DEVICE_WIDTH_CLASS = 12,
    K7Q_SURFACE_DEVICE_HEIGHT_CLASS = 13,
    K7Q_SURFACE_FIXED_ORIENTATION = 14,
    K7Q_SURFACE_RESERVED_15 = 15,  // 0
    K7Q_SURFACE_PROPERTY_COUNT = 16,
};

// The pixel type k7qSurfaceSetup asks for: 16-bit 565.
inline constexpr uint32_t K7Q_SURFACE_PIXEL_RGB565 = 0x422;

// Notification ids.
enum K7qSurfaceCallback : int32_t {
    K7Q_SURFACE_CALLBACK_BLIT = 0,  // synchronous, before each presentation
    K7Q_SURFACE_CALLBACK_SIZE = 1,  // queued whenever the buffer is re-created
};

// A block of pixels that its describer does not own.
struct K7qSurfaceDescriptor {
    uint32_t width;
    uint32_t height;
    int32_t pitch;
    uint32_t pixelType;
    void* pixels;
};

// Payload of the blit notification: the app surface, the device surface, the presented
// rectangle (the whole device surface) and a field that is always 0.
struct K7qSurfaceBlitInfo {
    K7qSurfaceDescriptor app;
    K7qSurfaceDescriptor device;
    int32_t x, y, width, height;
    int32_t reserved;
};

// Payload of the size notification (20 bytes).
struct K7qSurfaceSizeInfo {
    uint8_t flag;  // always 0
    uint8_t padding[3];
    int32_t width;
    int32_t height;
    int32_t rotation;
    int32_t pitch;
};
static_assert(sizeof(K7qSurfaceSizeInfo) == 20);
