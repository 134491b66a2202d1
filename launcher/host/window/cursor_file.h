// Windows cursor files, decoded for a window system that builds cursors from pixels:
// - .cur (and .ico): a 6-byte directory {0, type 1 or 2, count}, 16-byte entries {width,
//   height (0 = 256), colours, 0, hot x, hot y, bytes, offset} and per entry a device-independent
//   bitmap (header of 40 bytes, doubled height, 1/4/8 bits with a palette, 24 or 32 bits,
//   uncompressed), its colour rows then its 1-bit transparency mask, bottom row first. PNG
//   entries are skipped; the first bitmap entry is the cursor.
// - .ani: RIFF "ACON" with "anih" (frames, steps, rate in 1/60 s, flags; bit 0: frames are
//   icon files), optional "rate" and "seq " (one word per step), and LIST "fram" of "icon"
//   chunks, each a .cur file.
// Little-endian throughout; everything is bounds-checked against the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace k7q::host {

struct CursorFrame {
    uint32_t width, height;
    uint32_t hotX, hotY;
    uint32_t delayMs;              // 0 for a still cursor
    std::vector<uint32_t> argb;    // width x height, top row first, straight (not premultiplied) alpha
};

constexpr uint32_t kCursorSideMax = 256;
constexpr uint32_t kCursorStepsMax = 1024;

// The whole file, when it exists and holds at most 4 MiB (more is no cursor).
bool CursorFileRead(const char* path, std::vector<uint8_t>* bytes);
// True when the bytes start like a Windows cursor file (a directory of type 1 or 2, or RIFF).
bool CursorFileIsWindows(const uint8_t* data, size_t size);
// The cursor's frames, one per animation step; false (frames cleared) when the file is not a
// cursor that can be shown.
bool CursorFileDecode(const uint8_t* data, size_t size, std::vector<CursorFrame>* frames);

}  // namespace k7q::host
