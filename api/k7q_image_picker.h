// The k7qImagePicker extension: its slots, the pick request, the result record, media types
// and error codes.
#pragma once

#include <cstdint>

// Passed by value to the pick entries.
struct K7qImagePickerRequest {
    int32_t format;   // file filter 0 to 6
    int32_t maximum;  // results wanted; 1 picks one file
    int32_t reserved[4];
    const void* callback;  // int32_t (void* data, void* userData), data: the pick's 4-byte result; may be null
};

struct K7qImagePickerResult {
    int32_t type;      // K7qImagePickerMediaType
    const char* data;  // "raw://" path, owned by the list
    int32_t size;      // bytes of the path with its terminating zero
    uint8_t detect;    // 1: the type comes from the file extension
};

enum K7qImagePickerMediaType : int32_t {
    K7Q_IMAGEPICKER_JPEG = 1,
    K7Q_IMAGEPICKER_PNG = 2,
    K7Q_IMAGEPICKER_BMP = 3,
    K7Q_IMAGEPICKER_GIF = 4,
    K7Q_IMAGEPICKER_VIDEO = 5,
    K7Q_IMAGEPICKER_UNKNOWN = 7,
};

enum K7qImagePickerSlot : int32_t {
    K7Q_IMAGEPICKER_SLOT_GET_ERROR_STRING = 0,
    K7Q_IMAGEPICKER_SLOT_GET_ERROR = 1,
    K7Q_IMAGEPICKER_SLOT_PICK = 2,           // int32_t (K7qImagePickerRequest)
    K7Q_IMAGEPICKER_SLOT_PICK_OTHER = 3,     // int32_t (K7qImagePickerRequest): unsupported here
    K7Q_IMAGEPICKER_SLOT_RESULT_COUNT = 4,   // int32_t ()
    K7Q_IMAGEPICKER_SLOT_RESULT = 5,         // const K7qImagePickerResult* (int32_t index)
    K7Q_IMAGEPICKER_SLOT_CLEAR = 6,          // int32_t ()
    K7Q_IMAGEPICKER_SLOT_SAVE_TO_GALLERY = 7,
    K7Q_IMAGEPICKER_SLOT_COUNT = 8,
};

constexpr int32_t K7Q_IMAGEPICKER_CALLBACK_PICKED = 1;

enum K7qImagePickerError : int32_t {
    K7Q_IMAGEPICKER_ERR_PARAM = 1,
    K7Q_IMAGEPICKER_ERR_UNAVAILABLE = 5,
    K7Q_IMAGEPICKER_ERR_UNSUPPORTED = 7,
    K7Q_IMAGEPICKER_ERR_MEM = 8,
    K7Q_IMAGEPICKER_ERR_CANCELLED = 1001,
};
