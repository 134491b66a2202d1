// Boxed numbers and the text conversions of 32- and 64-bit integers: decimal, any radix
// from 2 to 36, hexadecimal, and parsing with overflow detection (DNumberFormatException).
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::lang {

class DCharacter {
public:
    // 0-9, a-z and A-Z give 0 to 35; any other unit, or a value not below the radix, -1.
    static int digit(char16_t unit, int radix);
};

class DInteger final : public DObject {
public:
    explicit DInteger(int32_t value) : value_(value) {}
    QMT_CLASS_NAME(DInteger)

    int32_t intValue() const { return value_; }
    DStringPtr toString() const override;
    int32_t hashCode() const override { return value_; }
    // True for a DInteger of the same value.
    bool equals(const DObject* other) const override;

    static DStringPtr toString(int32_t value);
    // A radix outside 2..36, or 10, gives the decimal text.
    static DStringPtr toString(int32_t value, int radix);
    // Unsigned, lower case, no leading zeros.
    static DStringPtr toHexString(int32_t value);
    static int32_t parseInt(const DStringPtr& text, int radix = 10);
    // Radix 16 after a lower-case "0x" in a text of more than 2 units, else radix 10.
    static int32_t decode(const DStringPtr& text);

private:
    int32_t value_;
};

class DLong {
public:
    // Writes the decimal digits of value backwards into a buffer of 32 units and answers
    // the index of the first unit written.
    static int getChars(int64_t value, char16_t* buffer);
    static DStringPtr toString(int64_t value);
    static DStringPtr toHexString(int64_t value);
    static int64_t parseLong(const DStringPtr& text, int radix = 10);
    static int64_t decode(const DStringPtr& text);
};

// The number at the start of a byte string: blanks, a sign, digits, a fraction and an
// exponent. A letter e that is followed by neither a sign nor a digit fails the whole scan
// (0, end at the start). *end, when given, receives the first byte not taken.
long double scanDecimal(const char* text, const char** end);

class DFloat {
public:
    // The whole text as a number (by the low byte of each unit); DNullPointerException for
    // null, DNumberFormatException when empty or not entirely a number.
    static float parseFloat(const DStringPtr& text);
};

class DBoolean {
public:
    // "true" or "false" in any case; DIllegalArgumentException for any other text,
    // DNumberFormatException for null.
    static bool parseBoolean(const DStringPtr& text);
};

// A plain pointer boxed, not owned.
class DPointer final : public DObject {
public:
    explicit DPointer(void* pointer) : pointer_(pointer) {}
    QMT_CLASS_NAME(DPointer)

    void* pointer() const { return pointer_; }
    // The (folded) address as a signed 32-bit decimal.
    DStringPtr toString() const override;
    int32_t hashCode() const override { return static_cast<int32_t>(foldAddress(pointer_)); }
    bool equals(const DObject* other) const override;

private:
    void* pointer_;
};

using DIntegerPtr = DPtr<DInteger>;
using DPointerPtr = DPtr<DPointer>;

}  // namespace qmt::lang
