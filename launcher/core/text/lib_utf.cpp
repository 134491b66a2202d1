// UTF-16 <-> UTF-8. Surrogates pass through as three-byte sequences each way.
#include "launcher/core/text/lib.h"

namespace k7q {

// A negative count means to read up to and including the terminator. With a null output nothing is
// written and outputSize is ignored, so the result is the number of bytes needed.
int Utf16ToUtf8(char* output, const uint16_t* input, int count, size_t outputSize) {
    if (!input) return -1;
    size_t written = 0;
    for (int i = 0; count < 0 || i < count; ++i) {
        unsigned u = input[i];
        unsigned char bytes[3];
        size_t n;
        if (u < 0x80) {
            bytes[0] = static_cast<unsigned char>(u);
            n = 1;
        } else if (u < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 2;
        } else {
            // For example 0x20AC splits into 2, 0x02 and 0x2C and becomes E2 82 AC.
            bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            n = 3;
        }
        if (output) {
            // A character that does not fit is left out whole, never cut.
            if (n > outputSize - written) return -1;
            for (size_t b = 0; b < n; ++b) output[written + b] = static_cast<char>(bytes[b]);
        }
        written += n;
        // Checked after the write, so the terminator is both stored and counted.
        if (count < 0 && u == 0) break;
    }
    return static_cast<int>(written);
}

// Takes the length and a null output as Utf16ToUtf8 does, but counts 16-bit units. Malformed bytes
// become U+FFFD; only a null input, a full output or a text that ends inside a sequence gives -1.
int Utf8ToUtf16(const char* input, int length, uint16_t* output, size_t outputSize) {
    if (!input) return -1;
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    size_t written = 0;
    auto put = [&](unsigned unit) {
        if (output) {
            if (written >= outputSize) return false;
            output[written] = static_cast<uint16_t>(unit);
        }
        ++written;
        return true;
    };
    auto available = [&](long i) { return length < 0 || i < length; };
    auto isContinuation = [](unsigned b) { return (b & 0xC0) == 0x80; };
    constexpr unsigned kReplacement = 0xFFFD;

    long i = 0;
    while (available(i)) {
        unsigned b = in[i];
        if (length < 0 && b == 0) {
            if (!put(0)) return -1;
            break;
        }
        int extra;
        unsigned value;
        if (b < 0x80) { extra = 0; value = b; }
        else if (b < 0xC0) { extra = 0; value = kReplacement; }  // continuation without lead
        else if (b < 0xE0) { extra = 1; value = b & 0x1F; }
        else if (b < 0xF0) { extra = 2; value = b & 0x0F; }
        else if (b < 0xF8) { extra = 3; value = 0; }
        else if (b < 0xFC) { extra = 4; value = 0; }
        else if (b < 0xFE) { extra = 5; value = 0; }
        else { extra = 0; value = kReplacement; }
        ++i;
        // C0 and C1 could only start overlong forms. Sequences with three or more continuation
        // bytes are consumed whole and give a single replacement unit.
        bool bad = b == 0xC0 || b == 0xC1 || extra >= 3;
        int taken = 0;
        for (; taken < extra; ++taken) {
            if (!available(i + taken) || (length < 0 && in[i + taken] == 0)) return -1;
            unsigned c = in[i + taken];
            if (!isContinuation(c)) break;
            // After E0, a byte below A0 would encode a value under 0x800, which fits in two bytes,
            // so the form is overlong.
            if (taken == 0 && b == 0xE0 && c < 0xA0) bad = true;
            value = (value << 6) | (c & 0x3F);
        }
        // Skips only the continuation bytes accepted, so the offending byte starts the next
        // character: E2 41 gives U+FFFD and then 'A'.
        i += taken;
        if (taken < extra) bad = true;  // lead followed by a non-continuation byte
        if (!put(bad ? kReplacement : value)) return -1;
    }
    return static_cast<int>(written);
}

}  // namespace k7q
