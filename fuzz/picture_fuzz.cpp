// libFuzzer target: the video API's JPEG pictures, decoded and scaled into a small surface
// at a place and size taken from the first bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/media/video/picture_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t x = static_cast<int8_t>(data[0]), y = static_cast<int8_t>(data[1]);
    const int32_t w = data[2] % 97, h = data[3] % 61;
    k7q::JpegDecoder decoder(data + 4, size - 4, true);
    std::vector<uint16_t> surface(48 * 32);
    k7q::PictureScaleBlit(decoder, k7q::PictureTargetMake(surface.data(), 48, 32, 48 * 2, k7q::kPixelRgb565x2, x, y,
                                                          w, h));
    int32_t width = 0, height = 0;
    k7q::JpegImageSize(data + 4, static_cast<uint32_t>(size - 4), &width, &height);
    return 0;
}
