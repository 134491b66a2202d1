/*
 * Maps single UTF-16 units between upper and lower case and does the usual copy, search and
 * compare work on NUL-terminated texts. Case comes from two sources tried in turn: a table of
 * ranges with a fixed offset, then a parity rule for Latin Extended-A, with the pair 0x0178 and
 * 0x00FF handled apart. The text routines work unit by unit, so surrogate halves are treated like
 * any other unit.
 */
#include "framework/ostrel/src/common/lang/wide.h"

#include "engine/core/crt/crt.h"

namespace qmt::lang {

namespace {

// Letter ranges whose upper and lower forms differ by a fixed offset.
struct CaseRange {
    char16_t first, last;  // upper-case units
    int offset;            // lower = upper + offset
};
// The gaps are deliberate: 0x00D7 is the multiplication sign and 0x03A2 is unassigned, so neither
// may be shifted. Example: 0x0410 + 0x20 = 0x0430, while 0x0401 + 0x50 = 0x0451.
constexpr CaseRange kRanges[] = {
    {0x0041, 0x005A, 0x20},  {0x00C0, 0x00D6, 0x20},  {0x00D8, 0x00DE, 0x20},
    {0x0391, 0x03A1, 0x20},  {0x03A3, 0x03AB, 0x20},  {0x0400, 0x040F, 0x50},
    {0x0410, 0x042F, 0x20},
};

// Latin Extended-A alternates upper (first of a pair) and lower case, except for a few units.
bool latinExtendedPair(char16_t u, bool& upper) {
    if (u < 0x0100 || u > 0x017E || u == 0x0130 || u == 0x0131 || u == 0x0138 || u == 0x0149) return false;
    // Upper case is even in most of the block but odd in 0x0139..0x0148 and from 0x0179 on. So
    // 0x0100 is upper with 0x0101 as its lower form, and 0x0139 is upper with 0x013A.
    bool oddUpper = (u >= 0x0139 && u <= 0x0148) || u >= 0x0179;
    // Its lower form is 0x00FF, outside the block, so the step of one to a neighbour would be
    // wrong; the callers handle it themselves.
    if (u == 0x0178) return false;
    upper = (u & 1) == (oddUpper ? 1 : 0);
    return true;
}

}  // namespace

bool isUpperUnit(char16_t u) {
    for (const CaseRange& r : kRanges)
        if (u >= r.first && u <= r.last) return true;
    bool upper;
    if (latinExtendedPair(u, upper)) return upper;
    return u == 0x0178;
}

bool isLowerUnit(char16_t u) {
    for (const CaseRange& r : kRanges)
        if (u >= r.first + r.offset && u <= r.last + r.offset) return true;
    bool upper;
    if (latinExtendedPair(u, upper)) return !upper;
    return u == 0x00FF;
}

char16_t toLowerUnit(char16_t u) {
    for (const CaseRange& r : kRanges)
        if (u >= r.first && u <= r.last) return static_cast<char16_t>(u + r.offset);
    bool upper;
    if (latinExtendedPair(u, upper)) return upper ? static_cast<char16_t>(u + 1) : u;
    return u == 0x0178 ? char16_t(0x00FF) : u;
}

char16_t toUpperUnit(char16_t u) {
    for (const CaseRange& r : kRanges)
        if (u >= r.first + r.offset && u <= r.last + r.offset) return static_cast<char16_t>(u - r.offset);
    bool upper;
    if (latinExtendedPair(u, upper)) return upper ? u : static_cast<char16_t>(u - 1);
    return u == 0x00FF ? char16_t(0x0178) : u;
}

int wideStringLength(const char16_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

int compareWideStrings(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b ? 0 : *a < *b ? -1 : 1;
}

int compareWideStringsIgnoreCase(const char16_t* a, const char16_t* b) {
    if (!a || !b) {
        zu::Errno() = zu::kEINVAL;
        return 0x7FFFFFFF;
    }
    for (;; ++a, ++b) {
        // Units widen to int, so the difference can't wrap: "A" against "b" gives 0x61 - 0x62 =
        // -1. A text that ends first compares as 0 and sorts before the longer one.
        int x = toLowerUnit(*a), y = toLowerUnit(*b);
        if (x != y || !x) return x - y;
    }
}

const char16_t* findWideString(const char16_t* text, const char16_t* needle) {
    // An empty needle matches at the start, even in an empty text, which the loop below would
    // never enter.
    if (!*needle) return text;
    for (; *text; ++text) {
        int i = 0;
        while (needle[i] && text[i] == needle[i]) ++i;
        if (!needle[i]) return text;
    }
    return nullptr;
}

char16_t* copyWideString(char16_t* dest, const char16_t* src) {
    char16_t* d = dest;
    // The terminator is copied before the test ends the loop, so dest needs room for the length of
    // src plus one.
    while ((*d++ = *src++)) {}
    return dest;
}

char16_t* appendWideString(char16_t* dest, const char16_t* src) {
    copyWideString(dest + wideStringLength(dest), src);
    return dest;
}

char16_t* copyWideStringN(char16_t* dest, const char16_t* src, size_t n) {
    size_t i = 0;
    for (; i < n && src[i]; ++i) dest[i] = src[i];
    // Runs only when src is shorter than n. With n = 3 and "abcd", dest gets a, b, c and no
    // terminator.
    for (; i < n; ++i) dest[i] = 0;
    return dest;
}

char16_t* wideToLower(char16_t* s) {
    if (!s) {
        zu::Errno() = zu::kEINVAL;
        return nullptr;
    }
    for (char16_t* p = s; *p; ++p) *p = toLowerUnit(*p);
    return s;
}

char16_t* wideToUpper(char16_t* s) {
    if (!s) {
        zu::Errno() = zu::kEINVAL;
        return nullptr;
    }
    for (char16_t* p = s; *p; ++p) *p = toUpperUnit(*p);
    return s;
}

}  // namespace qmt::lang
