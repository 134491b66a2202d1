// Writer of JNG pictures for fixtures and sample data: a JPEG colour stream (written with
// libjpeg) in JDAT chunks, optionally a second copy after a JSEP, and an optional alpha
// channel as PNG-filtered zlib data in IDAT chunks (depths 1, 2, 4, 8, 16) or as a grey
// JPEG in JDAA chunks. The chunk list can be edited before it is written, so that tests can
// make broken files too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jngwrite {

using Bytes = std::vector<uint8_t>;

struct Options {
    uint32_t width = 8, height = 8;
    int colourType = 10;  // JHDR colour type: 8 grey, 10 colour, 12 grey + alpha, 14 colour + alpha
    int alphaDepth = 0;   // JHDR alpha sample depth
    int alphaMethod = 0;  // 0 zlib data in IDAT chunks, 8 a grey JPEG in JDAA chunks
    int alphaFilter = 0;  // PNG filter type of every alpha row; above 4 is written unfiltered
    int alphaInterlace = 0;
    size_t jdatSplit = 0;  // bytes per JDAT chunk; 0 for one chunk
    size_t idatSplit = 0;  // bytes per IDAT or JDAA chunk; 0 for one chunk
    bool jsep = false;     // JSEP and the same JPEG again as the 12-bit stream's JDAT
    int quality = 95;
};

struct Chunk {
    std::string type;
    Bytes data;
    bool badCrc = false;
};

// colour: width x height pixels of 1 (grey types) or 3 (R, G, B) bytes; alpha: one sample
// a pixel (0 .. 2^depth - 1), empty for no alpha chunks.
std::vector<Chunk> Chunks(const Options& options, const Bytes& colour, const std::vector<uint16_t>& alpha);
// The signature, then each chunk with its length and CRC.
Bytes Write(const std::vector<Chunk>& chunks);
// The grey or colour JPEG that the JDAT chunks carry.
Bytes Jpeg(uint32_t width, uint32_t height, int components, const Bytes& pixels, int quality);

// The command line: jng_write OUTPUT [options]; false with a message for bad arguments.
struct Command {
    Options options;
    std::string output;
    bool gamaBeforeJdat = false;
    bool shortJhdr = false;
    bool iendAfterJhdr = false;
    std::string badCrc;
    long truncate = -1;
};
bool ParseArguments(const std::vector<std::string>& args, Command* command, std::string* error);
// The command's picture: a gradient with an alpha ramp.
Bytes Run(const Command& command);

}  // namespace jngwrite
