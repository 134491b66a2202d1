/*
 * Converts between numbers and text for the boxed number types. Formatting fills a local buffer
 * from its end backwards, since digits come out lowest first, and copies the used tail into a
 * string. Integer parsing is shared by both widths and accumulates negatively, while floats go
 * through a scanner that reports where it stopped. Text that is not a number raises
 * DNumberFormatException.
 */
#include "framework/ostrel/src/common/lang/number.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace qmt::lang {

namespace {

constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";

// Digits of the magnitude of a negative value, accumulated negatively so that the
// minimum needs no special case.
template <class I>
DStringPtr radixText(I value, int radix) {
    // The longest case is a 64-bit value in radix 2: 64 digits and a sign.
    char16_t buffer[66];
    int i = 66;
    bool negative = value < 0;
    if (!negative) value = -value;
    do {
        // The remainder of a negative value is zero or negative in C++, so negating it gives the
        // index. -255 in radix 16 yields 15 twice and then the sign: "-ff".
        buffer[--i] = kDigits[-(value % radix)];
        value /= radix;
    } while (value != 0);
    if (negative) buffer[--i] = u'-';
    return DString::fromUnits(buffer + i, 66 - i);
}

// U must be unsigned: the shift then brings in zeros and the loop ends. An int32_t of -1 arrives
// as 0xFFFFFFFF and gives "ffffffff".
template <class U>
DStringPtr hexText(U value) {
    char16_t buffer[16];
    int i = 16;
    do {
        buffer[--i] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return DString::fromUnits(buffer + i, 16 - i);
}

template <class I>
I parseNumber(const DStringPtr& text, int radix, int start = 0) {
    if (text.isNull() || radix < 2 || radix > 36) throwException(DNumberFormatException);
    const DString* s = text.raw();
    int n = s->length();
    if (n <= start) throwException(DNumberFormatException);
    const char16_t* u = s->text();
    int i = start;
    bool negative = u[i] == u'-';
    // The lowest value the negative accumulator may reach: the type's minimum for a negative
    // number, the negated maximum for a positive one.
    I limit = negative ? static_cast<I>(~(~static_cast<std::make_unsigned_t<I>>(0) >> 1))
                       : static_cast<I>(-(static_cast<I>(~static_cast<std::make_unsigned_t<I>>(0) >> 1)));
    if (negative) ++i;
    if (i >= n) throwException(DNumberFormatException);
    I multmin = limit / radix;
    I result = 0;
    for (; i < n; ++i) {
        int d = DCharacter::digit(u[i], radix);
        // Checked before the multiplication, which could otherwise overflow.
        if (d < 0 || result < multmin) throwException(DNumberFormatException);
        result *= radix;
        // Checks the digit before it is subtracted. For "2147483648" as int32_t, result is
        // -2147483640 and limit + 8 is -2147483639, so it raises; with a minus sign the limit is
        // one lower and the value fits.
        if (result < limit + d) throwException(DNumberFormatException);
        result -= d;
    }
    return negative ? result : -result;
}

template <class I>
I decodeNumber(const DStringPtr& text) {
    if (text.isNull()) throwException(DNumberFormatException);
    const DString* s = text.raw();
    // Only a lower-case "0x" with something behind it selects radix 16; "0x" alone goes to the
    // decimal parser and raises at the "x".
    if (s->length() > 2 && s->charAt(0) == u'0' && s->charAt(1) == u'x') return parseNumber<I>(text, 16, 2);
    return parseNumber<I>(text, 10);
}

}  // namespace

int DCharacter::digit(char16_t unit, int radix) {
    int d = unit >= u'0' && unit <= u'9'   ? unit - u'0'
            : unit >= u'a' && unit <= u'z' ? unit - u'a' + 10
            : unit >= u'A' && unit <= u'Z' ? unit - u'A' + 10
                                           : -1;
    // A digit too large for the radix is refused as well: "g" has the value 16 and gives -1 in
    // radix 16.
    return d < radix ? d : -1;
}

DStringPtr DInteger::toString() const { return toString(value_); }

bool DInteger::equals(const DObject* other) const {
    auto* number = dynamic_cast<const DInteger*>(other);
    return number && number->value_ == value_;
}

DStringPtr DInteger::toString(int32_t value) { return DLong::toString(value); }

DStringPtr DInteger::toString(int32_t value, int radix) {
    // A radix outside 2 to 36 falls back to decimal instead of raising.
    if (radix < 2 || radix > 36 || radix == 10) return toString(value);
    return radixText<int32_t>(value, radix);
}

DStringPtr DInteger::toHexString(int32_t value) { return hexText(static_cast<uint32_t>(value)); }

int32_t DInteger::parseInt(const DStringPtr& text, int radix) { return parseNumber<int32_t>(text, radix); }

int32_t DInteger::decode(const DStringPtr& text) { return decodeNumber<int32_t>(text); }

// The buffer must have 32 units. The text ends at its last unit without a terminator, and the
// result is the index of its first.
int DLong::getChars(int64_t value, char16_t* buffer) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = 32;
    // Magnitude as unsigned: the minimum has no positive counterpart.
    uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Takes two digits per division while the value is large. 70007 writes "07" and leaves 700,
    // which the loop below finishes one digit at a time.
    while (m > 65535) {
        unsigned r = static_cast<unsigned>(m % 100);
        m /= 100;
        buffer[--i] = static_cast<char16_t>(kPairs[r * 2 + 1]);
        buffer[--i] = static_cast<char16_t>(kPairs[r * 2]);
    }
    do {
        buffer[--i] = static_cast<char16_t>(u'0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (value < 0) buffer[--i] = u'-';
    return i;
}

DStringPtr DLong::toString(int64_t value) {
    char16_t buffer[32];
    int first = getChars(value, buffer);
    return DString::fromUnits(buffer + first, 32 - first);
}

DStringPtr DLong::toHexString(int64_t value) { return hexText(static_cast<uint64_t>(value)); }

int64_t DLong::parseLong(const DStringPtr& text, int radix) { return parseNumber<int64_t>(text, radix); }

int64_t DLong::decode(const DStringPtr& text) { return decodeNumber<int64_t>(text); }

DStringPtr DPointer::toString() const { return DInteger::toString(static_cast<int32_t>(foldAddress(pointer_))); }

bool DPointer::equals(const DObject* other) const {
    auto* boxed = dynamic_cast<const DPointer*>(other);
    return boxed && boxed->pointer_ == pointer_;
}

// Stores in end the place where reading stopped, so that the caller can detect trailing text.
long double scanDecimal(const char* text, const char** end) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    long double sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        ++p;
        sign = -1;
    }
    long double value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    if (*p == '.') {
        long double step = 1;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            step *= 0.1L;
            value += step * (*p - '0');
        }
    }
    if (*p == 'e' || *p == 'E') {
        long double base = 10;
        if (p[1] == '+') {
            p += 2;
        } else if (p[1] == '-') {
            p += 2;
            base = 0.1L;
        } else if (p[1] >= '0' && p[1] <= '9') {
            ++p;
        } else {
            // An exponent mark without a number rejects the whole text, which is shown by setting
            // end back to the start.
            if (end) *end = text;
            return 0;
        }
        uint32_t count = 0;
        for (; *p >= '0' && *p <= '9'; ++p) count = count * 10 + static_cast<uint32_t>(*p - '0');
        long double scale = 1;
        // Raises by squaring: an exponent of 5 is binary 101, so scale takes base and base to the
        // fourth.
        for (; count; count >>= 1, base *= base)
            if (count & 1) scale *= base;
        value *= scale;
    }
    if (end) *end = p;
    return value * sign;
}

float DFloat::parseFloat(const DStringPtr& text) {
    if (!text) throwNullPointerException("DFloat");
    DbyteArrayPtr bytes = text->getBytes(true);
    const char* start = reinterpret_cast<const char*>(bytes->data());
    const char* end = start;
    long double value = scanDecimal(start, &end);
    size_t length = std::strlen(start);
    // The length test is needed because an empty text also stops at its own end. Anything left
    // over raises, even a trailing space.
    if (length == 0 || end != start + length) throwException(DNumberFormatException);
    // Beyond the float range the value rounds to an infinity of its sign.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

// Ignores case. A null text and an unknown word raise different codes, so a handler can tell them
// apart.
bool DBoolean::parseBoolean(const DStringPtr& text) {
    if (!text) throwException(DNumberFormatException);
    DStringPtr lower = text->toLowerCase();
    if (lower->equals(u"true")) return true;
    if (lower->equals(u"false")) return false;
    throwException(DIllegalArgumentException);
}

}  // namespace qmt::lang
