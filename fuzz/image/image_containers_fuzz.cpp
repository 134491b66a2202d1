// libFuzzer target: the containers decoders; the input's first byte picks the kind.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const uint8_t kOpenings[3][4] = {{0x49, 0x52, 0x41, 0x57}, {0x49, 0x52, 0x50, 0x34}, {0x02, 0x00, 0xc4, 0xcc}};
    return zu::fuzz::DecodeWithOpening(kOpenings[data[0] % 3], 4, data + 1, size - 1);
}
