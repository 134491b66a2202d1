// The printing core: one formatter over a counted or an unbounded sink.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

// Where the formatted characters end up. Those past the limit are dropped while formatting goes
// on, and stored counts only what was kept, so stored never exceeds limit and the terminator still
// has its place.
struct Sink {
    char* buffer;
    size_t limit;   // characters that may be stored (size - 1), SIZE_MAX when unbounded
    size_t stored;

    void Put(char c) {
        if (stored < limit) buffer[stored++] = c;
    }
    // A count of 0 or less adds nothing; callers rely on this instead of checking their padding.
    void Fill(char c, int count) {
        for (int i = 0; i < count; ++i) Put(c);
    }
};

enum Flags : unsigned {
    kLeft = 1, kPlus = 2, kSpace = 4, kAlt = 8, kZero = 16,
};

// kLenWide matters only to %s; the integer conversions treat it like no prefix and take an int.
enum Length { kLenNone, kLenShort, kLenLong, kLen64, kLenSize, kLenWide };

constexpr char kDigitsLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr char kDigitsUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Digits of magnitude in base, most significant first; returns the count.
int Digits(char* out, uint64_t magnitude, int base, bool upper) {
    const char* digits = upper ? kDigitsUpper : kDigitsLower;
    // Base 2 is the longest case, with 64 digits for a 64-bit value.
    char reversed[72];
    int n = 0;
    // Runs at least once, so 0 yields the digit "0". The remainders come lowest first, and the
    // loop below turns them round.
    do {
        reversed[n++] = digits[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// Lays out one integer as padding, sign or "0x", zeros and digits. The sign arrives separately
// from the magnitude, and a precision of -1 means that none was given.
void PutInteger(Sink& sink, uint64_t magnitude, bool negative, int base, bool upper,
                unsigned flags, int width, int precision) {
    char digits[72];
    // An explicit precision of 0 prints no digits at all for the value 0.
    int count = (precision == 0 && magnitude == 0) ? 0 : Digits(digits, magnitude, base, upper);
    int zeros = precision > count ? precision - count : 0;
    char prefix[3] = {};
    int prefixLen = 0;
    if (negative) prefix[prefixLen++] = '-';
    else if (flags & kPlus) prefix[prefixLen++] = '+';
    else if (flags & kSpace) prefix[prefixLen++] = ' ';
    // The value 0 gets no prefix. In octal one leading zero is enough, so none is added when the
    // precision already supplies some: 8 with "%#o" gives "010", and with "%#.4o" gives "0010".
    if ((flags & kAlt) && magnitude != 0) {
        if (base == 16) {
            prefix[prefixLen++] = '0';
            prefix[prefixLen++] = upper ? 'X' : 'x';
        } else if (base == 8 && zeros == 0) {
            zeros = 1;
        }
    }
    int total = prefixLen + zeros + count;
    int pad = width > total ? width - total : 0;
    // Zero padding applies only without a precision and goes between sign and digits. For -42 with
    // "%06d" the total is 3 and pad is 3, so zeros becomes 3 and "-00042" comes out. With
    // "%08.4d", 42 keeps its spaces: four of them, then "0042".
    if (!(flags & kLeft) && (flags & kZero) && precision < 0) {
        zeros += pad;
        pad = 0;
    }
    if (!(flags & kLeft)) sink.Fill(' ', pad);
    for (int i = 0; i < prefixLen; ++i) sink.Put(prefix[i]);
    sink.Fill('0', zeros);
    for (int i = 0; i < count; ++i) sink.Put(digits[i]);
    if (flags & kLeft) sink.Fill(' ', pad);
}

// Serves both char and 16-bit text. Precision caps the units printed, and width pads with spaces
// only, since the zero flag isn't looked at here.
template <typename Unit>
void PutText(Sink& sink, const Unit* text, unsigned flags, int width, int precision) {
    static constexpr char kNull[] = "<NULL>";
    size_t length = 0;
    // Null prints as a visible marker that obeys width and precision like ordinary text, so "%.3s"
    // gives "<NU".
    if (!text) {
        const char* t = kNull;
        length = sizeof(kNull) - 1;
        if (precision >= 0 && length > static_cast<size_t>(precision)) length = precision;
        int pad = width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
        if (!(flags & kLeft)) sink.Fill(' ', pad);
        for (size_t i = 0; i < length; ++i) sink.Put(t[i]);
        if (flags & kLeft) sink.Fill(' ', pad);
        return;
    }
    while (text[length] && (precision < 0 || length < static_cast<size_t>(precision))) ++length;
    int pad = width > static_cast<int>(length) ? width - static_cast<int>(length) : 0;
    if (!(flags & kLeft)) sink.Fill(' ', pad);
    // A 16-bit unit keeps just its low byte and is not converted to UTF-8: 0x0141 comes out as
    // 0x41, "A".
    for (size_t i = 0; i < length; ++i) sink.Put(static_cast<char>(text[i] & 0xff));
    if (flags & kLeft) sink.Fill(' ', pad);
}

// The word printed as "0x" and zero-padded hexadecimal of the whole pointer width.
void PutWord(Sink& sink, uint64_t word) {
    sink.Put('0');
    sink.Put('x');
    char digits[72];
    int count = Digits(digits, word, 16, false);
    // With 4-byte pointers the bits of a double can need more than 8 digits; the count is then
    // negative, Fill adds nothing and all the digits still print.
    sink.Fill('0', static_cast<int>(2 * sizeof(void*)) - count);
    for (int i = 0; i < count; ++i) sink.Put(digits[i]);
}

// Sign, integer part and at most four truncated fraction digits, stopping when none remain.
void PutFixed(Sink& sink, double value) {
    if (std::isnan(value)) {
        for (const char* p = "nan"; *p; ++p) sink.Put(*p);
        return;
    }
    // The signbit test catches negative zero, which doesn't compare below 0. The sign goes out
    // before the infinity test, so negative infinity prints "-inf".
    if (value < 0 || (value == 0 && std::signbit(value))) {
        sink.Put('-');
        value = -value;
    }
    if (std::isinf(value)) {
        for (const char* p = "inf"; *p; ++p) sink.Put(*p);
        return;
    }
    double whole = std::floor(value);
    double fraction = value - whole;
    char digits[400];
    int count = 0;
    // Converting a double of 2^64 or more to uint64_t would be undefined, so larger values take
    // the other branch.
    if (whole < 18446744073709551616.0) {
        count = Digits(digits, static_cast<uint64_t>(whole), 10, false);
    } else {
        // Beyond 64 bits: peel decimal digits off the double itself.
        char reversed[400];
        double w = whole;
        // The largest double has 309 decimal digits, so the cap of 399 only guards the array.
        while (w >= 1.0 && count < 399) {
            double q = std::floor(w / 10.0);
            int d = static_cast<int>(w - q * 10.0);
            // Dividing by 10 rounds at this size, so the difference can fall outside 0 to 9; the
            // clamp keeps the character a digit.
            reversed[count++] = static_cast<char>('0' + (d < 0 ? 0 : d > 9 ? 9 : d));
            w = q;
        }
        for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    }
    for (int i = 0; i < count; ++i) sink.Put(digits[i]);
    // A whole number gets no point: 2.0 prints "2" and 0.25 prints "0.25". Nothing is rounded, so
    // 0.99999 prints "0.9999".
    if (fraction > 0) {
        sink.Put('.');
        for (int i = 0; i < 4 && fraction > 0; ++i) {
            fraction *= 10.0;
            int d = static_cast<int>(fraction);
            sink.Put(static_cast<char>('0' + d));
            fraction -= d;
        }
    }
}

// Moves f past the digits and returns 0 when there are none. Once n reaches 100000000 further
// digits are skipped but not added, so the result stays at or below 999999999 and fits an int.
int ParseNumber(const char*& f) {
    int n = 0;
    while (*f >= '0' && *f <= '9') {
        if (n < 100000000) n = n * 10 + (*f - '0');
        ++f;
    }
    return n;
}

// Walks the format once, reading flags, width, precision and length in that order before the
// conversion. Each conversion must take exactly the argument type its prefix names, or the
// arguments after it are misread.
void PrintCore(Sink& sink, const char* format, va_list args) {
    va_list ap;
    // Works on a copy, so the caller's list isn't advanced.
    va_copy(ap, args);
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            sink.Put(*f);
            continue;
        }
        // Kept so that a format ending inside a specification can be printed from its "%".
        const char* start = f++;
        unsigned flags = 0;
        for (;; ++f) {
            if (*f == '-') flags |= kLeft;
            else if (*f == '+') flags |= kPlus;
            else if (*f == ' ') flags |= kSpace;
            else if (*f == '#') flags |= kAlt;
            else if (*f == '0') flags |= kZero;
            else break;
        }
        int width = 0;
        if (*f == '*') {
            width = va_arg(ap, int);
            // A negative width argument means left alignment by its absolute value: -8 acts like
            // "%-8d". INT32_MIN has no positive counterpart in an int and becomes 0.
            if (width < 0) {
                flags |= kLeft;
                width = width == INT32_MIN ? 0 : -width;
            }
            ++f;
        } else {
            width = ParseNumber(f);
        }
        int precision = -1;
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                precision = va_arg(ap, int);
                // This keeps -1 for one case, a format with no "." at all.
                if (precision < 0) precision = 0;
                ++f;
            } else {
                precision = ParseNumber(f);
            }
        }
        Length length = kLenNone;
        // Prefixes may repeat and the last one counts, so "hh" acts like "h". "I64" must match in
        // full; a plain "I" ends the loop and becomes the conversion.
        for (;;) {
            if (*f == 'h') { length = kLenShort; ++f; }
            else if (*f == 'l') {
                ++f;
                if (*f == 'l') { length = kLen64; ++f; }
                else length = kLenLong;
            }
            else if (*f == 'L') { length = kLen64; ++f; }
            else if (*f == 'z') { length = kLenSize; ++f; }
            else if (*f == 'w') { length = kLenWide; ++f; }
            else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') { length = kLen64; f += 3; }
            else break;
        }
        char conversion = *f;
        switch (conversion) {
            case 'd':
            case 'i': {
                int64_t v;
                if (length == kLen64) v = va_arg(ap, long long);
                else if (length == kLenLong) v = va_arg(ap, long);
                else if (length == kLenSize) v = static_cast<int64_t>(va_arg(ap, size_t));
                else if (length == kLenShort) v = static_cast<short>(va_arg(ap, int));
                else v = va_arg(ap, int);
                // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
                // magnitude doesn't fit int64_t.
                uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                PutInteger(sink, magnitude, v < 0, 10, false, flags, width, precision);
                break;
            }
            // With "h" only the low 16 bits count: 0x12345 with "%hx" prints "2345". The plus and
            // space flags are removed below because these values carry no sign.
            case 'u': case 'o': case 'x': case 'X': case 'b': {
                uint64_t v;
                if (length == kLen64) v = va_arg(ap, unsigned long long);
                else if (length == kLenLong) v = va_arg(ap, unsigned long);
                else if (length == kLenSize) v = va_arg(ap, size_t);
                else if (length == kLenShort) v = static_cast<unsigned short>(va_arg(ap, unsigned));
                else v = va_arg(ap, unsigned);
                int base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : conversion == 'b' ? 2 : 16;
                PutInteger(sink, v, false, base, conversion == 'X', flags & ~(kPlus | kSpace),
                           width, precision);
                break;
            }
            // Ignores width and flags; 'C' is the character form that pads.
            case 'c':
                sink.Put(static_cast<char>(va_arg(ap, int)));
                break;
            case 'C': {
                char c = static_cast<char>(va_arg(ap, int));
                int pad = width > 1 ? width - 1 : 0;
                if (!(flags & kLeft)) sink.Fill(' ', pad);
                sink.Put(c);
                if (flags & kLeft) sink.Fill(' ', pad);
                break;
            }
            case 's':
                if (length == kLenLong || length == kLenWide)
                    PutText(sink, va_arg(ap, const uint16_t*), flags, width, precision);
                else
                    PutText(sink, va_arg(ap, const char*), flags, width, precision);
                break;
            // The reverse of 's': 16-bit text unless "h" asks for char.
            case 'S':
                if (length == kLenShort)
                    PutText(sink, va_arg(ap, const char*), flags, width, precision);
                else
                    PutText(sink, va_arg(ap, const uint16_t*), flags, width, precision);
                break;
            case 'p':
                PutWord(sink, reinterpret_cast<uintptr_t>(va_arg(ap, void*)));
                break;
            case 'e': case 'E': case 'g': case 'G': {
                // No floating-point forms here: the argument's bits in hexadecimal.
                double d = va_arg(ap, double);
                // 1.0 has the bits 0x3ff0000000000000 and prints as just that.
                uint64_t bits;
                std::memcpy(&bits, &d, sizeof(bits));
                PutWord(sink, bits);
                break;
            }
            case 'f':
                // Width, precision and flags have no effect here: 3.14159 with "%.2f" prints
                // "3.1415".
                PutFixed(sink, va_arg(ap, double));
                break;
            // Stores 0 instead of the count so far, and still takes its pointer so that later
            // arguments stay in step.
            case 'n':
                *va_arg(ap, int*) = 0;
                break;
            case '%':
                sink.Put('%');
                break;
            case '\0':
                // A lone "%" at the end: print what was there.
                for (const char* p = start; *p; ++p) sink.Put(*p);
                // The loop's own ++f then lands on the terminator again and ends the walk instead
                // of running past it.
                --f;
                break;
            // An unknown letter prints as itself and takes no argument: "%y" gives "y".
            default:
                sink.Put(conversion);
                break;
        }
    }
    va_end(ap);
}

// Returns what was kept, not the length the full text would have had: "hello" into 4 bytes gives
// "hel" and 3.
int Finish(Sink& sink) {
    if (sink.buffer) sink.buffer[sink.stored] = '\0';
    return static_cast<int>(sink.stored);
}

}  // namespace

int LibVsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    if (!buffer || size == 0 || !format) {
        if (buffer && size) buffer[0] = '\0';
        return 0;
    }
    Sink sink{buffer, size - 1, 0};
    PrintCore(sink, format, args);
    return Finish(sink);
}

int LibSnprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = LibVsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int LibSprintf(char* buffer, const char* format, ...) {
    if (!buffer || !format) return 0;
    va_list args;
    va_start(args, format);
    // No real bound: the caller's buffer must hold the whole text and its terminator.
    Sink sink{buffer, static_cast<size_t>(-1) - 1, 0};
    PrintCore(sink, format, args);
    va_end(args);
    return Finish(sink);
}

int LibFormatInt(char* buffer, size_t size, uint64_t magnitude, bool negative, int base,
                 bool upper, int precision) {
    if (!buffer || size == 0) return 0;
    if (base < 2 || base > 36) base = 10;
    Sink sink{buffer, size - 1, 0};
    // A precision of at least 1 makes the value 0 print as "0" instead of nothing.
    PutInteger(sink, magnitude, negative, base, upper, 0, 0, precision < 1 ? 1 : precision);
    return Finish(sink);
}

}  // namespace k7q
