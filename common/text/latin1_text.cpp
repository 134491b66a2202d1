/*
 * Converts strings between UTF-8 and Latin-1 one character at a time, keeping no state between
 * calls.
 */
#include "common/text/latin1_text.h"

#include <cstdint>

namespace k7q::host {

std::string Latin1FromUtf8(const std::string& text) {
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 1;
        // Stray continuation bytes, 0xC0 and 0xC1 get length 1 and fail here, as does a sequence
        // cut off by the end.
        bool valid = c < 0x80 || (length > 1 && c < 0xF5 && i + length <= n);
        // Keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
        uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3Fu);
        }
        if (!valid) {
            out += static_cast<char>(c);
            // Skips one byte only, so the following bytes are decoded afresh.
            ++i;
            continue;
        }
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

std::string Utf8FromLatin1(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace k7q::host
