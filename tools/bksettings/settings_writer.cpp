/*
 * Compiles a text source, line by line, into settings records. Compile carries the mask key and
 * the language suffix from line to line, so a directive affects the lines below it and their order
 * matters. Each record's text becomes modified UTF-8, is turned into masked hex if a key is in
 * force, and gets its byte count in front.
 */
#include "tools/bksettings/settings_writer.h"

#include <cstdlib>
#include <sstream>

namespace bksettings {

namespace {

// Writes one UTF-16 unit, so u is at most 0xFFFF. Zero is kept out of the one-byte form and
// becomes C0 80, which leaves no zero byte in the text.
void PutUnit(Bytes& out, uint32_t u) {
    if (u != 0 && u < 0x80) {
        out.push_back(static_cast<uint8_t>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (u >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xE0 | (u >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (u & 0x3F)));
    }
}

// The length of the UTF-8 sequence starting at s[i] and its code point; 0 when malformed.
size_t Decode(const std::string& s, size_t i, uint32_t* cp) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = b(i);
    size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The lead byte's payload shrinks as the sequence grows: for three bytes 0x7F >> 3 is 0x0F,
    // its low four bits.
    uint32_t v = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    *cp = v;
    return n;
}

// Matches the whole word: "@masked" is not "mask". A directive with nothing after it gives an
// empty argument, otherwise the argument is all that follows the first space.
bool Directive(const std::string& line, const char* name, std::string* argument) {
    const std::string word = std::string("@") + name;
    if (line.compare(0, word.size(), word) != 0) return false;
    if (line.size() == word.size()) return argument->clear(), true;
    if (line[word.size()] != ' ') return false;
    *argument = line.substr(word.size() + 1);
    return true;
}

}  // namespace

Bytes ModifiedUtf8(const std::string& utf8) {
    Bytes out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        const size_t n = Decode(utf8, i, &cp);
        if (n == 0) {
            // Only one byte is passed on, so decoding starts again at the very next byte and valid
            // text after a bad byte is still converted.
            out.push_back(static_cast<uint8_t>(utf8[i++]));
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            // For U+1F600 this leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            PutUnit(out, 0xD800 + (cp >> 10));
            PutUnit(out, 0xDC00 + (cp & 0x3FF));
        } else {
            PutUnit(out, cp);
        }
    }
    return out;
}

std::string MaskedText(const std::string& text, uint8_t key) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (uint8_t b : ModifiedUtf8(text)) {
        // The key is applied to the encoded bytes, not to characters: "A" (0x41) under key 0x20
        // becomes the digits "61".
        const uint8_t m = b ^ key;
        hex += kHex[m >> 4];
        hex += kHex[m & 15];
    }
    return hex;
}

Bytes RawRecord(const Bytes& body) {
    // The count has 16 bits, so it matches the body only up to 65535 bytes.
    Bytes out{static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Record(const std::string& text) { return RawRecord(ModifiedUtf8(text)); }

// Hex digits are ASCII, so the second conversion inside Record leaves them as they are, and the
// count is that of the digits, two for each masked byte.
Bytes MaskedRecord(const std::string& text, uint8_t key) { return Record(MaskedText(text, key)); }

bool Compile(const std::string& source, Bytes* out, std::string* error) {
    std::istringstream in(source);
    std::string line, argument, suffix;
    bool masked = false;
    uint8_t key = 0;
    // Blank and comment lines are counted too, so messages name the line of the source. Records
    // are appended to out as they are made, and those before a bad line stay there.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string text = line;
        bool verbatim = false;
        if (line[0] == '@') {
            if (Directive(line, "mask", &argument)) {
                char* end = nullptr;
                // Base 0 takes decimal, 0x and leading-zero octal keys. An empty argument needs
                // its own test, as strtol would give 0 with nothing left over.
                const long k = std::strtol(argument.c_str(), &end, 0);
                if (argument.empty() || *end || k < 0 || k > 255) {
                    *error = "line " + std::to_string(number) + ": @mask takes a key from 0 to 255";
                    return false;
                }
                masked = true;
                key = static_cast<uint8_t>(k);
                continue;
            }
            if (Directive(line, "plain", &argument)) {
                masked = false;
                continue;
            }
            if (Directive(line, "lang", &argument)) {
                suffix = argument.empty() ? "" : "_" + argument;
                continue;
            }
            if (Directive(line, "eop", &argument)) {
                text = "eop: ";
            } else if (Directive(line, "text", &argument)) {
                // The text is stored as given, without suffix or mask, so a record can be empty or
                // begin with '#' or '@'.
                text = argument;
                verbatim = true;
            } else {
                *error = "line " + std::to_string(number) + ": unknown directive " + line;
                return false;
            }
        } else if (!suffix.empty()) {
            const size_t colon = text.find(':');
            // The suffix goes on the key, before the first colon: under "@lang de", "title: x"
            // becomes "title_de: x". A line without a colon stays unchanged.
            if (colon != std::string::npos) text.insert(colon, suffix);
        }
        const Bytes record = verbatim || !masked ? Record(text) : MaskedRecord(text, key);
        out->insert(out->end(), record.begin(), record.end());
    }
    return true;
}

}  // namespace bksettings
