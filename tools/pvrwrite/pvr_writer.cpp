/*
 * Builds a PVR container in memory and reads the options that describe it. ParseArguments fills a
 * Header and the pixel bytes from the command line, and Write turns the two into the file's bytes.
 * Header fields without an option given keep the values the caller passed in, normally the
 * defaults.
 */
#include "tools/pvrwrite/pvr_writer.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pvrwrite {
namespace {

// Appends the low byte first whatever the host's byte order: 0x100 becomes 00 01 00 00.
void le32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Base 0 takes decimal, 0x hex and leading-zero octal, so "010" is 8. The whole text must be used
// up: "12k" and an empty text are refused.
bool number(const std::string& text, uint64_t* value) {
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 0);
    return !text.empty() && end && *end == 0;
}

}  // namespace

Bytes Write(const Header& h, const Bytes& data) {
    Bytes b;
    // A negative dataSize means the real size; 0 is written as 0, so a header can disagree with
    // its data.
    const uint32_t size = h.dataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(h.dataSize);
    // Eleven words, 44 bytes, with height before width.
    for (uint32_t v : {h.headerSize, h.height, h.width, h.mipmaps, h.flags, size, h.bits, h.red, h.green, h.blue,
                       h.alpha})
        le32(b, v);
    // Written low byte first, the constant lands as 50 56 52 21, the letters "PVR!". Without the
    // tag a zero word keeps its place.
    le32(b, h.tag ? 0x21525650u : 0u);
    if (h.headerSize != 44) le32(b, h.surfaces);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Options are applied in order, so a repeated one overrides the earlier. On failure header, data
// and output may already be partly filled.
bool ParseArguments(const std::vector<std::string>& args, Header* header, Bytes* data, std::string* output,
                    std::string* error) {
    if (args.empty()) {
        *error = "usage: pvr_write OUTPUT --width W --height H --type T [--bits B] [--mipmaps N] [--twiddled] "
                 "[--alpha-mask M] [--content W H] [--header 44|52] (--data FILE | --fill BYTE COUNT)";
        return false;
    }
    *output = args[0];
    Header& h = *header;
    bool haveData = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Reads the argument after the current one and moves i onto it. The reference a still
        // names the option, so the message is right for the second number of a pair too.
        auto value = [&](uint64_t* v) {
            if (i + 1 >= args.size() || !number(args[i + 1], v)) {
                *error = "option " + a + " needs a number";
                return false;
            }
            ++i;
            return true;
        };
        uint64_t v = 0, w = 0;
        if (a == "--width") {
            if (!value(&v)) return false;
            h.width = static_cast<uint32_t>(v);
        } else if (a == "--height") {
            if (!value(&v)) return false;
            h.height = static_cast<uint32_t>(v);
        } else if (a == "--type") {
            if (!value(&v)) return false;
            // Replaces just the low byte, so --type may stand before or after --mipmaps and
            // --twiddled: type 0x0D with --mipmaps gives 0x10D either way.
            h.flags = (h.flags & ~0xFFu) | static_cast<uint32_t>(v & 0xFF);
        } else if (a == "--bits") {
            if (!value(&v)) return false;
            h.bits = static_cast<uint32_t>(v);
        } else if (a == "--mipmaps") {
            if (!value(&v)) return false;
            h.mipmaps = static_cast<uint32_t>(v);
            // Set even for --mipmaps 0.
            h.flags |= 0x100;
        } else if (a == "--twiddled") {
            h.flags |= 0x200;
        } else if (a == "--alpha-mask") {
            if (!value(&v)) return false;
            h.alpha = static_cast<uint32_t>(v);
        } else if (a == "--header") {
            if (!value(&v)) return false;
            h.headerSize = static_cast<uint32_t>(v);
        } else if (a == "--content") {
            if (!value(&v) || !value(&w)) return false;
            h.setContentSize(static_cast<uint32_t>(v), static_cast<uint32_t>(w));
        } else if (a == "--fill") {
            if (!value(&v) || !value(&w)) return false;
            // The byte comes first on the command line and the count second, the reverse of
            // assign.
            data->assign(static_cast<size_t>(w), static_cast<uint8_t>(v));
            haveData = true;
        } else if (a == "--data") {
            if (i + 1 >= args.size()) {
                *error = "option --data needs a file";
                return false;
            }
            std::ifstream in(args[++i], std::ios::binary);
            if (!in) {
                *error = "cannot read " + args[i];
                return false;
            }
            data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            haveData = true;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    // A flag rather than a test for empty data, because --fill 0 0 and an empty file are valid
    // ways to ask for none.
    if (!haveData) {
        *error = "no pixel data: give --data FILE or --fill BYTE COUNT";
        return false;
    }
    return true;
}

}  // namespace pvrwrite
