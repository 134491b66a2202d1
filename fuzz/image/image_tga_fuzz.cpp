// libFuzzer target: the tga decoder.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kOpening[] = {0, 0, 2, 0};
    return zu::fuzz::DecodeWithOpening(kOpening, sizeof(kOpening), data, size);
}
