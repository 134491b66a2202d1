// libFuzzer target: the Windows cursor file decoder (.cur, .ico and .ani) over any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/host/window/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<k7q::host::CursorFrame> frames;
    if (k7q::host::CursorFileDecode(data, size, &frames))
        for (const auto& frame : frames)
            if (frame.argb.size() != static_cast<size_t>(frame.width) * frame.height || frame.hotX >= frame.width ||
                frame.hotY >= frame.height)
                __builtin_trap();
    return 0;
}
