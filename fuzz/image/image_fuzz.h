// Shared body of the image decoder targets: the input, after a fixed opening that picks the
// decoder, is decoded from memory; it must load or fail without touching memory outside
// its buffers, and must leave nothing allocated.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/image/image.h"
#include "launcher/core/compression/decompress.h"
#include "tests/support/engine_host.h"

namespace zu::fuzz {

inline bool& HostReady() {
    static bool ready = false;
    return ready;
}

inline int DecodeWithOpening(const uint8_t* opening, size_t openingSize, const uint8_t* data, size_t size) {
    if (!HostReady()) return 0;
    std::vector<uint8_t> file(opening, opening + openingSize);
    file.insert(file.end(), data, data + size);
    zu::CZuImage im;
    // Raw texels take the format the image already has.
    im.format = zu::RGB_565;
    if (im.LoadFromMemory(file.data(), file.size(), nullptr, 0, nullptr) && im.texels && !im.IsPalettised()) {
        zu::CZuImage argb;
        argb.format = zu::ARGB_8888;
        if (!zu::ZuImageFormatIsCompressed(im.format) && im.width * im.height < 4096) im.ConvertTo(&argb, 0);
    }
    return 0;
}

}  // namespace zu::fuzz

// The engine host starts before the first input, so that its start-up is not timed as one.
// Each image target is one file that includes this header, so the definition is its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/zu_image_fuzz_XXXXXX";
    if (!mkdtemp(pattern) || !zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 0;
    k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart, k7q::CompressionDeviceStop);
    zu::fuzz::HostReady() = k7q::SubsystemsStart(k7q::kSubsystemCompression) == 0;
    return 0;
}
