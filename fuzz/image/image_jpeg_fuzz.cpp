// libFuzzer target: the jpeg decoder.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Start-of-image, then an APP0 marker: the input's first two bytes become that segment's
    // length.
    static const uint8_t kOpening[] = {0xff, 0xd8, 0xff, 0xe0};
    return zu::fuzz::DecodeWithOpening(kOpening, sizeof(kOpening), data, size);
}
