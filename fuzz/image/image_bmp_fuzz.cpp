// libFuzzer target: the bmp decoder.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kOpening[] = {'B', 'M'};
    return zu::fuzz::DecodeWithOpening(kOpening, sizeof(kOpening), data, size);
}
