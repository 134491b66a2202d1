// Windows cursor files for the tests: a .cur of one 32-bit or 1-bit bitmap, and an .ani of
// such cursors with a rate and a sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k7q::testing {

inline void PutU16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8 & 0xFF));
}
inline void PutU32(std::string* out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// pixels: width x height ARGB, top row first. With bits 1 the colour is black or white by the
// red channel and alpha below 128 sets the mask bit.
inline std::string CurFile(uint32_t width, uint32_t height, uint32_t hotX, uint32_t hotY,
                           const std::vector<uint32_t>& pixels, uint32_t bits = 32) {
    std::string bitmap;
    PutU32(&bitmap, 40);
    PutU32(&bitmap, width);
    PutU32(&bitmap, height * 2);
    PutU16(&bitmap, 1);
    PutU16(&bitmap, bits);
    for (int i = 0; i < 6; ++i) PutU32(&bitmap, 0);
    if (bits == 1) {
        PutU32(&bitmap, 0x000000);
        PutU32(&bitmap, 0xFFFFFF);
    }
    const size_t colourRow = (width * bits + 31) / 32 * 4, maskRow = (width + 31) / 32 * 4;
    for (uint32_t row = height; row-- > 0;) {
        std::string line(colourRow, '\0');
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[row * width + x];
            if (bits == 32)
                for (int b = 0; b < 4; ++b) line[x * 4 + b] = static_cast<char>(p >> (8 * b) & 0xFF);
            else if ((p >> 16 & 0xFF) >= 128)
                line[x / 8] = static_cast<char>(line[x / 8] | 0x80 >> (x % 8));
        }
        bitmap += line;
    }
    for (uint32_t row = height; row-- > 0;) {
        std::string line(maskRow, '\0');
        for (uint32_t x = 0; x < width; ++x)
            if ((pixels[row * width + x] >> 24) < 128) line[x / 8] = static_cast<char>(line[x / 8] | 0x80 >> (x % 8));
        bitmap += line;
    }
    std::string file;
    PutU16(&file, 0);
    PutU16(&file, 2);
    PutU16(&file, 1);
    file.push_back(static_cast<char>(width & 0xFF));
    file.push_back(static_cast<char>(height & 0xFF));
    file.push_back(0);
    file.push_back(0);
    PutU16(&file, hotX);
    PutU16(&file, hotY);
    PutU32(&file, static_cast<uint32_t>(bitmap.size()));
    PutU32(&file, 22);
    return file + bitmap;
}

inline std::string RiffChunk(const char* id, const std::string& body) {
    std::string chunk(id, 4);
    PutU32(&chunk, static_cast<uint32_t>(body.size()));
    chunk += body;
    if (body.size() % 2) chunk.push_back('\0');
    return chunk;
}

// rates: jiffies (1/60 s) per step; sequence: frame per step (empty: the frames in order).
inline std::string AniFile(const std::vector<std::string>& frames, const std::vector<uint32_t>& rates,
                           const std::vector<uint32_t>& sequence) {
    const size_t steps = sequence.empty() ? frames.size() : sequence.size();
    std::string header;
    for (uint32_t v : {36u, static_cast<uint32_t>(frames.size()), static_cast<uint32_t>(steps), 0u, 0u, 0u, 0u, 10u,
                       sequence.empty() ? 1u : 3u})
        PutU32(&header, v);
    std::string list = "fram";
    for (const std::string& f : frames) list += RiffChunk("icon", f);
    std::string body = "ACON" + RiffChunk("anih", header);
    if (!rates.empty()) {
        std::string rate;
        for (uint32_t r : rates) PutU32(&rate, r);
        body += RiffChunk("rate", rate);
    }
    if (!sequence.empty()) {
        std::string seq;
        for (uint32_t s : sequence) PutU32(&seq, s);
        body += RiffChunk("seq ", seq);
    }
    body += RiffChunk("LIST", list);
    return RiffChunk("RIFF", body);
}

}  // namespace k7q::testing
