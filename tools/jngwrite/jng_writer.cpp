/*
 * Turns colour pixels and alpha samples into a list of JNG chunks, then into file bytes, steered
 * by command line options. ParseArguments fills a Command, Run makes a gradient and an alpha ramp
 * from it, and Chunks encodes these as JPEG or as filtered, deflated rows. Run edits the chunk
 * list before Write adds lengths and CRCs, so an edited chunk still gets a matching CRC unless it
 * is marked bad. Truncation comes last, on the finished bytes.
 */
#include "tools/jngwrite/jng_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

namespace jngwrite {

namespace {

// Highest byte first, as PNG-family files store numbers: 0x0102 becomes 00 00 01 02.
void Be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// Chunks of at most `split` bytes (one chunk for 0 or an empty payload).
void AddSplit(std::vector<Chunk>& chunks, const char* type, const Bytes& data, size_t split) {
    // Both cases need their own branch: the loop below would add no chunk for an empty payload and
    // would not advance with a split of 0.
    if (split == 0 || data.empty()) {
        chunks.push_back({type, data});
        return;
    }
    // The last piece takes what is left: 10 bytes split by 4 give chunks of 4, 4 and 2.
    for (size_t at = 0; at < data.size(); at += split)
        chunks.push_back({type, Bytes(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + split)))});
}

// Works in int because a + b - c can leave 0..255. Ties go to a, then b, the order a PNG reader
// repeats. With a = 10, b = 20, c = 15, p is 15 and c is nearest.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Rows of packed samples, each behind its filter byte, filtered against the row above.
Bytes FilteredAlpha(const Options& o, const std::vector<uint16_t>& alpha) {
    const int depth = o.alphaDepth;
    // Small depths round up to whole bytes: 5 samples of 4 bits are 20 bits, so 3 bytes; 5 samples
    // of 16 bits take 10.
    const size_t rowBytes = depth < 8 ? (size_t(depth) * o.width + 7) / 8 : size_t(o.width) * size_t(depth) / 8;
    // Distance to the byte the filters call "left": 1 for depths up to 8, 2 for depth 16. The row
    // above the first one counts as zeros.
    const size_t bpp = size_t(depth + 7) / 8;
    Bytes out, prior(rowBytes, 0);
    for (uint32_t y = 0; y < o.height; ++y) {
        Bytes row(rowBytes, 0);
        // Rows of depths PNG has no samples for (0, 12, ...) stay zero.
        const bool samples = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        for (uint32_t x = 0; samples && x < o.width; ++x) {
            const uint16_t v = alpha[size_t(y) * o.width + x];
            if (depth == 16) {
                row[2 * x] = uint8_t(v >> 8), row[2 * x + 1] = uint8_t(v);
            } else if (depth == 8) {
                row[x] = uint8_t(v);
            } else {
                const size_t bit = size_t(x) * size_t(depth);
                // The leftmost sample sits in the highest bits. At depth 2, sample 5 starts at bit
                // 10, so it goes into byte 1 shifted left by 4.
                row[bit >> 3] |= uint8_t((v & ((1 << depth) - 1)) << (8 - depth - int(bit & 7)));
            }
        }
        // Filtering goes into a second buffer because a, b and c must be unfiltered bytes;
        // filtering in place would spoil the left neighbour of the next byte. Differences wrap
        // modulo 256, which a reader undoes by adding.
        Bytes f(rowBytes);
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            switch (o.alphaFilter) {
                case 1: f[i] = uint8_t(row[i] - a); break;
                case 2: f[i] = uint8_t(row[i] - b); break;
                case 3: f[i] = uint8_t(row[i] - (a + b) / 2); break;
                case 4: f[i] = uint8_t(row[i] - Paeth(a, b, c)); break;
                default: f[i] = row[i]; break;
            }
        }
        // The type byte goes out as given, so type 5 puts a 5 before unfiltered bytes.
        out.push_back(uint8_t(o.alphaFilter));
        out.insert(out.end(), f.begin(), f.end());
        prior = row;
    }
    return out;
}

Bytes Deflate(const Bytes& data) {
    // compressBound gives the worst case, so one call has room enough. size goes in as the
    // capacity and comes back as the length used, to which the buffer is then cut.
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 9);
    out.resize(size);
    return out;
}

}  // namespace

Bytes Jpeg(uint32_t width, uint32_t height, int components, const Bytes& pixels, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error, so callers get no
    // failure result.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates this buffer and may replace it as it grows, so out and size are read only
    // after jpeg_finish_compress, and the buffer is released with free.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantisation tables, so the quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which thus serves as both loop counter and row
    // index.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(info.next_scanline) * width * size_t(components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

std::vector<Chunk> Chunks(const Options& o, const Bytes& colour, const std::vector<uint16_t>& alpha) {
    std::vector<Chunk> chunks;
    Bytes jhdr;
    Be32(jhdr, o.width);
    Be32(jhdr, o.height);
    jhdr.push_back(uint8_t(o.colourType));
    jhdr.push_back(8);  // colour sample depth
    jhdr.push_back(8);  // JPEG compression (Huffman-coded baseline)
    jhdr.push_back(0);  // colour interlace: sequential
    jhdr.push_back(uint8_t(o.alphaDepth));
    jhdr.push_back(uint8_t(o.alphaMethod));
    jhdr.push_back(0);  // alpha filter method
    jhdr.push_back(uint8_t(o.alphaInterlace));
    chunks.push_back({"JHDR", jhdr});
    // Types 8 and 12 read one byte a pixel and any other value three. Run sizes its colour buffer
    // by the same rule, so the two must change together.
    const int components = o.colourType == 8 || o.colourType == 12 ? 1 : 3;
    const Bytes jpeg = Jpeg(o.width, o.height, components, colour, o.quality);
    // The samples, not the colour type, decide whether alpha chunks appear.
    if (!alpha.empty()) {
        if (o.alphaMethod == 8) {
            Bytes grey(alpha.size());
            // Only the low eight bits of a sample reach the grey JPEG, so 0x0100 would become 0.
            for (size_t i = 0; i < alpha.size(); ++i) grey[i] = uint8_t(alpha[i]);
            AddSplit(chunks, "JDAA", Jpeg(o.width, o.height, 1, grey, o.quality), o.idatSplit);
        } else {
            AddSplit(chunks, "IDAT", Deflate(FilteredAlpha(o, alpha)), o.idatSplit);
        }
    }
    AddSplit(chunks, "JDAT", jpeg, o.jdatSplit);
    if (o.jsep) {
        chunks.push_back({"JSEP", {}});
        AddSplit(chunks, "JDAT", jpeg, o.jdatSplit);
    }
    chunks.push_back({"IEND", {}});
    return chunks;
}

Bytes Write(const std::vector<Chunk>& chunks) {
    Bytes out = {0x8B, 0x4A, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Chunk& c : chunks) {
        // The length counts the payload alone, while the CRC covers type and payload, which is why
        // the two are joined in body first.
        Be32(out, uint32_t(c.data.size()));
        Bytes body(c.type.begin(), c.type.end());
        // Keeps the type field at four bytes: a shorter type is padded with spaces, a longer one
        // cut.
        body.resize(4, ' ');
        body.insert(body.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        // The complement differs from the right CRC in every bit, so it cannot match by chance.
        Be32(out, c.badCrc ? ~crc : crc);
    }
    return out;
}

bool ParseArguments(const std::vector<std::string>& args, Command* c, std::string* error) {
    if (args.empty()) {
        *error = "usage: jng_write OUTPUT [options]";
        return false;
    }
    c->output = args[0];
    Options& o = c->options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value, moving i past it. It fails when none is
        // left or when text follows the digits, as in "12x".
        auto number = [&](long* out) {
            if (i + 1 >= args.size()) return false;
            char* end = nullptr;
            *out = std::strtol(args[++i].c_str(), &end, 10);
            return end && *end == 0;
        };
        long v = 0;
        bool ok = true;
        // Flags are matched before number() runs, or they would swallow the argument after them. A
        // --bad-crc with nothing behind it falls through to number(), which fails and makes it a
        // bad option.
        if (a == "--jsep") o.jsep = true;
        else if (a == "--alpha-jpeg") o.alphaMethod = 8;
        else if (a == "--gama-before-jdat") c->gamaBeforeJdat = true;
        else if (a == "--short-jhdr") c->shortJhdr = true;
        else if (a == "--iend-after-jhdr") c->iendAfterJhdr = true;
        else if (a == "--bad-crc" && i + 1 < args.size()) c->badCrc = args[++i];
        else if ((ok = number(&v))) {
            // An unknown name gets here as well if a number follows it, and is turned down by the
            // last branch.
            if (a == "--width") o.width = uint32_t(v);
            else if (a == "--height") o.height = uint32_t(v);
            else if (a == "--colour") o.colourType = int(v);
            else if (a == "--alpha-depth") o.alphaDepth = int(v);
            else if (a == "--filter") o.alphaFilter = int(v);
            else if (a == "--alpha-interlace") o.alphaInterlace = int(v);
            else if (a == "--jdat-split") o.jdatSplit = size_t(v);
            else if (a == "--idat-split") o.idatSplit = size_t(v);
            else if (a == "--quality") o.quality = int(v);
            else if (a == "--truncate") c->truncate = v;
            else ok = false;
        }
        if (!ok) {
            *error = "bad option: " + a;
            return false;
        }
    }
    // 65500 is libjpeg's own limit. Negative sizes end up here too, since -1 was stored as
    // 4294967295.
    if (o.width == 0 || o.height == 0 || o.width > 65500 || o.height > 65500) {
        *error = "width and height must be 1 to 65500";
        return false;
    }
    return true;
}

Bytes Run(const Command& c) {
    const Options& o = c.options;
    const int components = o.colourType == 8 || o.colourType == 12 ? 1 : 3;
    Bytes colour(size_t(o.width) * o.height * size_t(components));
    std::vector<uint16_t> alpha;
    const bool withAlpha = o.colourType == 12 || o.colourType == 14;
    // The highest sample of the depth: 15 for 4, 65535 for 16. Depth 0 counts as 8 and gives 255.
    const uint32_t top = o.alphaDepth >= 16 ? 0xFFFF : (1u << (o.alphaDepth > 0 ? o.alphaDepth : 8)) - 1;
    for (uint32_t y = 0; y < o.height; ++y)
        for (uint32_t x = 0; x < o.width; ++x) {
            uint8_t* p = &colour[(size_t(y) * o.width + x) * size_t(components)];
            // Runs from 0 to 255 across the row: at width 8, x = 3 gives 109 and x = 7 gives 255.
            // The max keeps a width of 1 from dividing by zero.
            p[0] = uint8_t(x * 255 / std::max(1u, o.width - 1));
            if (components == 3) p[1] = uint8_t(y * 255 / std::max(1u, o.height - 1)), p[2] = 128;
            if (withAlpha) alpha.push_back(uint16_t(uint64_t(x) * top / std::max(1u, o.width - 1)));
        }
    std::vector<Chunk> chunks = Chunks(o, colour, alpha);
    // The list starts with JHDR and ends with IEND. With only these two left, the gAMA step below
    // finds no JDAT and adds nothing.
    if (c.iendAfterJhdr) chunks = {chunks.front(), chunks.back()};
    // Cuts the 16-byte header before its four alpha fields.
    if (c.shortJhdr) chunks.front().data.resize(12);
    if (c.gamaBeforeJdat) {
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].type == "JDAT") {
                // The insertion moves the JDAT one place on, so without the break the loop would
                // meet it again and insert without end.
                chunks.insert(chunks.begin() + long(i), Chunk{"gAMA", {0, 1, 0x86, 0xA0}});
                break;
            }
    }
    // Marks every chunk of the type, so all pieces of a split JDAT. It runs after the insertion so
    // that gAMA can be chosen too.
    for (Chunk& k : chunks)
        if (k.type == c.badCrc) k.badCrc = true;
    Bytes out = Write(chunks);
    // The default of -1 keeps the whole file, as does a count not below its size.
    if (c.truncate >= 0 && size_t(c.truncate) < out.size()) out.resize(size_t(c.truncate));
    return out;
}

}  // namespace jngwrite
