// Writer of PVR texture containers (version 2 header) for fixtures and sample data: the
// header's words as given, then the pixel data as given; nothing is checked, so tests can
// write broken files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvrwrite {

using Bytes = std::vector<uint8_t>;

struct Header {
    uint32_t headerSize = 52;  // 52, or 44 for the older header without the surface count
    uint32_t width = 0, height = 0;
    uint32_t mipmaps = 0;  // levels after level 0; counted when flags hold 0x100
    uint32_t flags = 0;    // pixel type in bits 0-7, 0x100 mipmaps, 0x200 twiddled, 0x1000 cube
    int64_t dataSize = -1;  // the surface data size word; -1 writes the data's own size
    uint32_t bits = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    bool tag = true;  // "PVR!" at byte 44
    uint32_t surfaces = 1;
    // A content size smaller than the texture: red mask "HPVR", green and blue the size.
    void setContentSize(uint32_t w, uint32_t h) {
        red = 0x52565048;
        green = w;
        blue = h;
    }
};

Bytes Write(const Header& header, const Bytes& data);

// The command line: pvr_write OUTPUT [options]; false with a message for bad arguments.
bool ParseArguments(const std::vector<std::string>& args, Header* header, Bytes* data, std::string* output,
                    std::string* error);

}  // namespace pvrwrite
