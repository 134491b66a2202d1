// The picture decoder over outside bytes: whatever comes back is a buffer of at most 16384
// pixels a side whose every row lies inside its block.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "fuzz/framework/fuzz_heap.h"

using qmt::microedition::lcdui::DPixelBuffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool bound = (fuzz::BindFrameworkHeap(), true);
    (void)bound;
    if (size == 0) return 0;
    DPixelBuffer* b = qmt::microedition::lcdui::decodeImage(data, data + size - 1);
    if (!b) return 0;
    const int32_t bpp = DPixelBuffer::bytesPerPixel(b->format);
    if (bpp == 0 || b->width <= 0 || b->height <= 0 || b->width > 16384 || b->height > 16384 ||
        b->stride < b->width * bpp)
        std::abort();
    // The last byte of the last row is touched, so that the sanitizer sees a short block.
    volatile uint8_t sink = b->data[int64_t(b->height - 1) * b->stride + b->width * bpp - 1];
    (void)sink;
    DPixelBuffer::destroy(b);
    return 0;
}
