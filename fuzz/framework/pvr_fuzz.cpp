// The PVR container checks over outside bytes: a container is accepted only when every level
// that GL would read lies inside the data, and each level follows the one before it.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/gles/microedition/lcdui/pvr_container.h"

using qmt::microedition::lcdui::PvrInfo;
using qmt::microedition::lcdui::PvrUpload;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PvrInfo info;
    if (!qmt::microedition::lcdui::pvrParse(data, size, &info)) return 0;
    uint64_t next = info.headerSize;
    for (int i = 0; i < info.levelCount; ++i) {
        const auto& level = info.levels[i];
        uint64_t read = level.size;
        if (info.pixelType->upload == PvrUpload::kPlain) {
            const unsigned __int128 plain =
                static_cast<unsigned __int128>(level.width) * level.height * info.pixelType->bytesPerPixel;
            if (plain > size) std::abort();
            if (plain > read) read = static_cast<uint64_t>(plain);
        }
        if (level.offset != next || level.offset > size || read > size - level.offset) std::abort();
        // What GL would read is touched, so that the sanitizer sees any overrun.
        volatile uint8_t sink = 0;
        if (read) sink = sink + data[level.offset + read - 1];
        next = level.offset + level.size;
    }
    return 0;
}
