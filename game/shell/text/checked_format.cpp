/*
 * Matches the conversions in a printf format against a list of value kinds, one letter per value,
 * before C varargs are read through that format. The check is separate from the formatting:
 * formatChecked passes its format straight on, so formatConversionsAre has to come first, and
 * refuseFormat supplies the answer when it fails or there is no text.
 */
#include "game/shell/text/checked_format.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "game/shell/text/format_string.h"

namespace wymr {

namespace {

constexpr int kMaxDigits = 3;

// Skips up to kMaxDigits decimal digits; false when there are more.
bool skipDigits(const char*& p) {
    // No digits at all also passes, so "%d" is fine; "%1234d" fails on the fourth digit.
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (++n > kMaxDigits) return false;
        ++p;
    }
    return true;
}

char kindOfConversion(char c) {
    // strchr also finds the terminating zero of its list, so without the test of c a '%' ending
    // the text would count as an 'i'.
    if (c && std::strchr("diuxXoc", c)) return 'i';
    if (c && std::strchr("fFeEgGaA", c)) return 'f';
    if (c == 's') return 's';
    return 0;
}

}  // namespace

bool formatConversionsAre(const char* format, std::string_view kinds) {
    if (!format) return false;
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        bool alternate = false, zeroPadded = false, sign = false;
        for (; *p && std::strchr("-+ #0", *p); ++p) {
            alternate |= *p == '#';
            zeroPadded |= *p == '0';
            sign |= *p == '+' || *p == ' ';
        }
        if (!skipDigits(p)) return false;
        bool precision = false;
        if (*p == '.') {
            ++p;
            precision = true;
            if (!skipDigits(p)) return false;
        }
        const char c = *p;
        const char kind = kindOfConversion(c);
        // For "%d %s" with kinds "is", next goes from 0 to 2; with kinds "i" the "%s" finds no
        // kind left and is refused.
        if (!kind || next >= kinds.size() || kinds[next] != kind) return false;
        // Flags and precisions that the C library leaves undefined for the conversion.
        const bool text = c == 's' || c == 'c';
        if (alternate && !std::strchr("oxXaAeEfFgG", c)) return false;
        if ((zeroPadded || sign) && text) return false;
        if (precision && c == 'c') return false;
        ++next;
    }
    // Values left without a conversion are refused too.
    return next == kinds.size();
}

namespace format_detail {

std::string formatChecked(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args);
    va_end(args);
    return text;
}

std::string refuseFormat(const char* key, const char* text) {
    if (!text) {
        zu::printf("formatText: no text \"%s\"\n", key ? key : "");
        return {};
    }
    zu::printf("formatText: the text \"%s\" does not take the values given; shown as it stands\n", key ? key : "");
    return text;
}

}  // namespace format_detail

}  // namespace wymr
