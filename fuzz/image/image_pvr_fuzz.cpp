// libFuzzer target: the pvr decoders; the input's first byte picks the kind.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const uint8_t kOpenings[2][4] = {{52, 0, 0, 0}, {0x50, 0x56, 0x52, 0x03}};
    return zu::fuzz::DecodeWithOpening(kOpenings[data[0] & 1], 4, data + 1, size - 1);
}
