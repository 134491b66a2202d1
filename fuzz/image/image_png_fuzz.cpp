// libFuzzer target: the png decoder.
#include "fuzz/image/image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole eight-byte signature, so the input itself begins at the first chunk's length.
    static const uint8_t kOpening[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return zu::fuzz::DecodeWithOpening(kOpening, sizeof(kOpening), data, size);
}
