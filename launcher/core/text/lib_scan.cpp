// Number parsing and the scanning core.
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

// Covers space and codes 9 to 13. The -1 that Peek gives at the end of the text is not blank, so
// blank-skipping loops stop there.
bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns 99 for anything that is not a digit, which is above the largest base of 36, so the
// caller's single test against the base ends the number. In scan mode letters after F are refused
// in every base: 'g' is 16 normally but 99 when scanning.
int DigitValue(int c, bool scanDigits) {
    if (c >= '0' && c <= '9') return c - '0';
    int upper = LibToUpper(c);
    if (upper >= 'A' && upper <= 'Z') {
        if (scanDigits && upper > 'F') return 99;
        return upper - 'A' + 10;
    }
    return 99;
}

struct ParsedInteger {
    bool negative;
    bool overflow;     // more than 64 bits of magnitude
    uint64_t magnitude;
    int base;          // the base the digits were read in
    bool any;          // at least one digit
};

// Reads blanks, a sign, an optional prefix and then digits, and keeps the sign apart from the
// magnitude so that each To... function can apply its own range rules. When no digit is found, end
// is set back to text, blanks and sign included, so the caller sees nothing consumed.
ParsedInteger ParseInteger(const char* text, char** end, int base, bool scan) {
    ParsedInteger r{false, false, 0, base, false};
    const char* p = text;
    while (IsBlank(static_cast<unsigned char>(*p))) ++p;
    if (*p == '-' || *p == '+') r.negative = *p++ == '-';
    // Called only after hasPrefix has matched two characters, so q[2] is at worst the terminator.
    // In scan mode "0xg" therefore has no prefix: the 0 is read as the number and reading stops at
    // the x.
    auto hexFollows = [&](const char* q) { return DigitValue(static_cast<unsigned char>(q[2]), true) < 16; };
    bool hasPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (base == 16 && hasPrefix && (!scan || hexFollows(p))) {
        p += 2;
    } else if (base == 0) {
        if (hasPrefix && (!scan || hexFollows(p))) {
            r.base = 16;
            p += 2;
        } else if (p[0] == '0') {
            // The leading zero is not skipped, so it is read as a digit and a lone "0" still
            // counts as a number.
            r.base = 8;
        } else {
            r.base = 10;
        }
    }
    // A base outside 2 to 36 is read as ten, which also keeps the divisor in the overflow test
    // below from being zero.
    if (r.base < 2 || r.base > 36) r.base = 10;
    const char* digits = p;
    for (;; ++p) {
        int d = DigitValue(static_cast<unsigned char>(*p), scan);
        if (d >= r.base) break;
        // Tests before multiplying, so the magnitude never wraps. In base 10 with
        // 1844674407370955161 read so far, a next digit of 5 still fits, while 6 lowers the limit
        // to 1844674407370955160 and sets overflow. The loop goes on after that, so end still
        // lands behind the whole number, but the magnitude is then meaningless and overflow must
        // be checked first.
        if (r.magnitude > (UINT64_MAX - d) / r.base) r.overflow = true;
        else r.magnitude = r.magnitude * r.base + d;
    }
    r.any = p != digits;
    if (end) *end = const_cast<char*>(r.any ? p : text);
    return r;
}

// The signed 32-bit reading: saturates, except that base 8 and 16 digits fitting 32 bits keep
// their pattern.
int32_t ToInt32(const ParsedInteger& r) {
    if (r.overflow || r.magnitude > UINT32_MAX) return r.negative ? INT32_MIN : INT32_MAX;
    if (r.magnitude > INT32_MAX) {
        if (r.base == 8 || r.base == 16) {
            // Hex FFFFFFFF gives -1 here, and with a minus sign it gives 1. The negation is done
            // unsigned because it may wrap.
            uint32_t bits = static_cast<uint32_t>(r.magnitude);
            return static_cast<int32_t>(r.negative ? 0u - bits : bits);
        }
        if (r.negative && r.magnitude == uint64_t{INT32_MAX} + 1) return INT32_MIN;
        return r.negative ? INT32_MIN : INT32_MAX;
    }
    // The magnitude is at most INT32_MAX by now, so negating it cannot overflow.
    int32_t v = static_cast<int32_t>(r.magnitude);
    return r.negative ? -v : v;
}

// Follows the rules of ToInt32 at 64 bits: base 8 and 16 keep their bit pattern, other bases
// saturate towards the sign.
int64_t ToInt64(const ParsedInteger& r) {
    if (r.overflow) return r.negative ? INT64_MIN : INT64_MAX;
    if (r.magnitude > INT64_MAX) {
        if (r.base == 8 || r.base == 16) {
            uint64_t bits = r.negative ? 0 - r.magnitude : r.magnitude;
            return static_cast<int64_t>(bits);
        }
        if (r.negative && r.magnitude == uint64_t{INT64_MAX} + 1) return INT64_MIN;
        return r.negative ? INT64_MIN : INT64_MAX;
    }
    int64_t v = static_cast<int64_t>(r.magnitude);
    return r.negative ? -v : v;
}

// The maximum serves as both limit and mask, so it must be all ones in its low bits. A magnitude
// above it gives the maximum whatever the sign; a smaller negative one wraps, so "-1" with
// UINT16_MAX gives 65535.
uint64_t ToUnsigned(const ParsedInteger& r, uint64_t maximum) {
    if (r.overflow || r.magnitude > maximum) return maximum;
    uint64_t v = r.negative ? 0 - r.magnitude : r.magnitude;
    return v & maximum;
}

// Splits the exponent into hundreds, tens and units: 234 becomes 1e100 twice, then 1e30 and 1e4.
// The exponent must not be negative, since its remainder indexes the tables.
double PowerOfTen(int exponent) {
    static constexpr double kSmall[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr double kTens[] = {1e0, 1e10, 1e20, 1e30, 1e40, 1e50, 1e60, 1e70, 1e80, 1e90};
    double r = 1.0;
    while (exponent >= 100) {
        r *= 1e100;
        exponent -= 100;
    }
    return r * kTens[exponent / 10] * kSmall[exponent % 10];
}

}  // namespace

int32_t LibStrToL(const char* text, char** end, int base) {
    return ToInt32(ParseInteger(text, end, base, false));
}
int32_t LibStrToLScan(const char* text, char** end, int base) {
    return ToInt32(ParseInteger(text, end, base, true));
}
int64_t LibStrToLL(const char* text, char** end, int base) {
    return ToInt64(ParseInteger(text, end, base, false));
}
int64_t LibStrToLLScan(const char* text, char** end, int base) {
    return ToInt64(ParseInteger(text, end, base, true));
}

// Adds up the digits directly in a double, then scales by the exponent. Without a digit before or
// after the point it returns 0 and sets end to text, which is how ScanCore recognises a failed
// match.
double LibStrToD(const char* text, char** end) {
    const char* p = text;
    while (IsBlank(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    double value = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        any = true;
    }
    if (*p == '.') {
        const char* q = p + 1;
        int used = 0;
        while (*q >= '0' && *q <= '9') {
            // Digits after the 59th decimal place are still consumed, so that end passes them, but
            // they no longer change the value.
            if (used < 59) {
                ++used;
                value += (*q - '0') / PowerOfTen(used);
            }
            ++q;
            any = true;
        }
        // The point is consumed only when there is a digit on either side of it, so "5." is taken
        // whole and a lone "." is not a number.
        if (any) p = q;
    }
    if (!any) {
        if (end) *end = const_cast<char*>(text);
        return 0;
    }
    if (*p == 'e' || *p == 'E') {
        // A separate pointer looks ahead, and p moves only once an exponent digit is seen. For
        // "2e+" the value is 2 and end stays on the e.
        const char* q = p + 1;
        bool expNegative = false;
        if (*q == '-' || *q == '+') expNegative = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            int exponent = 0;
            while (*q >= '0' && *q <= '9') {
                // Growth stops at 100000, so the largest possible result is 999999 and the int
                // cannot overflow however many digits follow.
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            p = q;
            if (exponent >= 1000) value = expNegative ? 0 : DBL_MAX;
            else if (expNegative) value /= PowerOfTen(exponent);
            else value *= PowerOfTen(exponent);
        }
    }
    if (end) *end = const_cast<char*>(p);
    return negative ? -value : value;
}

namespace {

enum ScanLength { kScanInt, kScanShort, kScanLong, kScan64, kScanLongDouble };

// The text ends at length or at a zero byte, whichever comes first. ScanCore moves pos itself; the
// methods only look ahead.
struct ScanInput {
    const char* text;
    size_t length;
    size_t pos;
    // Bytes are returned unsigned, so byte 0xFF is 255 and cannot be mistaken for the -1 that
    // marks the end.
    int Peek() const {
        if (pos >= length || text[pos] == '\0') return -1;
        return static_cast<unsigned char>(text[pos]);
    }
    // Copies up to n characters from the current position into scratch (terminated).
    size_t Window(char* scratch, size_t n) const {
        // The scratch buffer needs room for n + 1 characters because of the terminator, which is
        // why ScanCore asks for at most 255 with its 256-byte buffer.
        size_t i = 0;
        while (i < n && pos + i < length && text[pos + i]) {
            scratch[i] = text[pos + i];
            ++i;
        }
        scratch[i] = '\0';
        return i;
    }
};

// Takes the argument list by reference, so that each store moves ScanCore's list on to the next
// argument. The length picks the pointer type that is read, and it must match what the caller
// passed. An integer with the L modifier is stored as 64 bits.
void StoreInteger(va_list& ap, ScanLength length, bool isSigned, const ParsedInteger& r) {
    switch (length) {
        case kScanShort:
            *va_arg(ap, short*) = static_cast<short>(isSigned ? ToInt32(r) : ToUnsigned(r, UINT16_MAX));
            break;
        case kScanLong:
            if (isSigned) *va_arg(ap, long*) = static_cast<long>(ToInt64(r));
            else *va_arg(ap, unsigned long*) = static_cast<unsigned long>(ToUnsigned(r, UINT64_MAX));
            break;
        case kScan64:
        case kScanLongDouble:
            if (isSigned) *va_arg(ap, long long*) = ToInt64(r);
            else *va_arg(ap, unsigned long long*) = ToUnsigned(r, UINT64_MAX);
            break;
        case kScanInt:
            if (isSigned) *va_arg(ap, int*) = ToInt32(r);
            else *va_arg(ap, unsigned*) = static_cast<unsigned>(ToUnsigned(r, UINT32_MAX));
            break;
    }
}

// Stores count characters (narrow or 16-bit), terminated when asked, into the next argument
// or into a block allocated from the loader heap.
bool StoreText(va_list& ap, const char* from, size_t count, bool wide, bool allocate, bool terminate) {
    size_t unit = wide ? 2 : 1;
    void* target;
    if (allocate) {
        // Allocates before touching the argument list, so on failure the caller's pointer is left
        // as it was. On success the caller receives the block through its pointer argument.
        target = LoaderHeapAlloc((count + 1) * unit);
        if (!target) return false;
        *va_arg(ap, void**) = target;
    } else {
        target = va_arg(ap, void*);
    }
    if (wide) {
        auto* t = static_cast<uint16_t*>(target);
        // Each byte becomes one 16-bit unit without UTF-8 decoding. The unsigned cast keeps bytes
        // above 0x7F from being sign-extended.
        for (size_t i = 0; i < count; ++i) t[i] = static_cast<unsigned char>(from[i]);
        if (terminate) t[count] = 0;
    } else {
        auto* t = static_cast<char*>(target);
        std::memcpy(t, from, count);
        if (terminate) t[count] = '\0';
    }
    return true;
}

// Walks the format and the text together and stops at the first mismatch. The result counts stored
// conversions only, not suppressed ones or %n, and is 0 rather than a negative value when the text
// ends before the first one.
int ScanCore(ScanInput& in, const char* format, va_list args) {
    va_list ap;
    // The copy leaves the caller's list untouched. It is also a true va_list object that the store
    // helpers can take by reference, whereas on some platforms the parameter itself has decayed to
    // a pointer.
    va_copy(ap, args);
    int assigned = 0;
    const char* f = format;
    while (*f) {
        unsigned char fc = static_cast<unsigned char>(*f);
        if (IsBlank(fc)) {
            while (IsBlank(in.Peek())) ++in.pos;
            ++f;
            continue;
        }
        if (fc != '%') {
            if (in.Peek() != fc) break;
            ++in.pos;
            ++f;
            continue;
        }
        ++f;
        bool suppress = false, allocate = false;
        if (*f == '*') {
            suppress = true;
            ++f;
        }
        // Zero stands for no width given, so a written width of 0 also means no limit.
        size_t width = 0;
        while (*f >= '0' && *f <= '9') {
            if (width < 100000) width = width * 10 + (*f - '0');
            ++f;
        }
        ScanLength length = kScanInt;
        // Modifiers may come in any order and number. A second l turns long into 64 bits, and a is
        // always the allocation modifier, never a conversion.
        for (;;) {
            if (*f == 'h') { length = kScanShort; ++f; }
            else if (*f == 'l') { length = length == kScanLong ? kScan64 : kScanLong; ++f; }
            else if (*f == 'L') { length = kScanLongDouble; ++f; }
            else if (*f == 'q') { length = kScan64; ++f; }
            else if (*f == 'a') { allocate = true; ++f; }
            else break;
        }
        char conversion = *f;
        if (!conversion) break;
        ++f;
        // Character and set conversions must see leading blanks as data, and %n must report the
        // position before any skipping.
        if (conversion != 'c' && conversion != 'C' && conversion != '[' && conversion != 'n')
            while (IsBlank(in.Peek())) ++in.pos;
        // Handled ahead of the end-of-text test, so the position is still stored when all the text
        // has been used.
        if (conversion == 'n') {
            if (!suppress) *va_arg(ap, int*) = static_cast<int>(in.pos);
            continue;
        }
        if (in.Peek() < 0) break;  // the text has ended
        if (conversion == '%') {
            if (in.Peek() != '%') break;
            ++in.pos;
            continue;
        }
        char scratch[256];
        switch (conversion) {
            case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'p': {
                // The number parsers know no width and stop only at the terminator, so the width
                // is applied by cutting a copy. With "%3d" and "12345" the copy is "123" and pos
                // moves by 3. Without a width, at most 255 characters are considered.
                in.Window(scratch, (width && width < 255) ? width : 255);
                int base = conversion == 'd' || conversion == 'u' ? 10
                         : conversion == 'i' ? 0 : conversion == 'o' ? 8 : 16;
                char* end;
                ParsedInteger r = ParseInteger(scratch, &end, base, true);
                // Leaves pos where the number should have begun and returns the count reached so
                // far.
                if (!r.any) goto done;
                in.pos += static_cast<size_t>(end - scratch);
                if (suppress) break;
                if (conversion == 'p')
                    *va_arg(ap, void**) = reinterpret_cast<void*>(static_cast<uintptr_t>(ToUnsigned(r, UINTPTR_MAX)));
                else
                    StoreInteger(ap, length, conversion == 'd' || conversion == 'i', r);
                ++assigned;
                break;
            }
            case 'e': case 'E': case 'f': case 'g': case 'G': {
                in.Window(scratch, (width && width < 255) ? width : 255);
                char* end;
                double v = LibStrToD(scratch, &end);
                if (end == scratch) goto done;
                in.pos += static_cast<size_t>(end - scratch);
                if (suppress) break;
                // Without a modifier the argument is a float pointer; l or a 64-bit modifier makes
                // it a double pointer.
                if (length == kScanLongDouble) *va_arg(ap, long double*) = v;
                else if (length == kScanLong || length == kScan64) *va_arg(ap, double*) = v;
                else *va_arg(ap, float*) = static_cast<float>(v);
                ++assigned;
                break;
            }
            case 'c': case 'C': {
                // Takes one character unless a width is given, and accepts fewer than the width
                // when the text ends early.
                size_t want = width ? width : 1;
                size_t n = 0;
                while (n < want && in.pos + n < in.length && in.text[in.pos + n]) ++n;
                if (n == 0) goto done;
                const char* from = in.text + in.pos;
                in.pos += n;
                if (suppress) break;
                // Only an allocated block is terminated. A caller's own array receives exactly n
                // characters and nothing after them.
                if (!StoreText(ap, from, n, conversion == 'C' || length == kScanLong, allocate, allocate))
                    goto done;
                ++assigned;
                break;
            }
            case 's': case 'S': {
                size_t n = 0;
                while ((!width || n < width) && in.pos + n < in.length && in.text[in.pos + n] &&
                       !IsBlank(static_cast<unsigned char>(in.text[in.pos + n])))
                    ++n;
                if (n == 0) goto done;
                const char* from = in.text + in.pos;
                in.pos += n;
                if (suppress) break;
                if (!StoreText(ap, from, n, conversion == 'S' || length == kScanLong, allocate, true))
                    goto done;
                ++assigned;
                break;
            }
            case '[': {
                bool set[256] = {};
                bool negate = false;
                if (*f == '^') {
                    negate = true;
                    ++f;
                }
                const char* first = f;
                // A ']' directly after the opening bracket or the '^' is a member of the set, not
                // its end.
                while (*f && (*f != ']' || f == first)) {
                    unsigned char lo = static_cast<unsigned char>(*f);
                    // A '-' forms a range only with a character after it other than ']'. In
                    // "[a-c-]" the first one spans a to c and the last is a plain member. A range
                    // whose ends are reversed adds nothing.
                    if (f[1] == '-' && f[2] && f[2] != ']') {
                        unsigned char hi = static_cast<unsigned char>(f[2]);
                        // The counter is wider than a byte, so a range ending at 255 still
                        // terminates.
                        for (unsigned c = lo; c <= hi; ++c) set[c] = true;
                        f += 3;
                    } else {
                        set[lo] = true;
                        ++f;
                    }
                }
                if (*f == ']') ++f;
                size_t n = 0;
                // Comparing with negate serves both forms: a plain set needs a marked byte, a
                // negated one an unmarked byte.
                while ((!width || n < width) && in.pos + n < in.length && in.text[in.pos + n] &&
                       set[static_cast<unsigned char>(in.text[in.pos + n])] != negate)
                    ++n;
                if (n == 0) goto done;
                const char* from = in.text + in.pos;
                in.pos += n;
                if (suppress) break;
                if (!StoreText(ap, from, n, length == kScanLong, allocate, true)) goto done;
                ++assigned;
                break;
            }
            default:
                goto done;
        }
    }
done:
    va_end(ap);
    return assigned;
}

}  // namespace

int LibVsscanf(const char* text, size_t length, const char* format, va_list args) {
    if (!text || !format) return 0;
    ScanInput in{text, length, 0};
    return ScanCore(in, format, args);
}

int LibSscanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The largest size_t as length means that only the terminator ends the text.
    int n = LibVsscanf(text, static_cast<size_t>(-1), format, args);
    va_end(args);
    return n;
}

}  // namespace k7q
