/*
 * Pins down the formatted output of the library's own printf family, mainly where it differs from
 * the C standard. Most cases format through one small helper and compare the whole string; the
 * rest call the functions directly to check return values and truncation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/core/text/lib.h"

using namespace k7q;

namespace {
template <typename... A>
std::string Fmt(const char* format, A... args) {
    // Results must stay below 256 characters, or the comparison would see a truncated string.
    char buffer[256];
    LibSnprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}
}  // namespace

TEST(LibPrint, Conversions) {
    // Digits past the fourth are cut, not rounded, which would give 3.1416. Trailing zeros and a
    // bare point are dropped, so 1.0 prints as "1".
    EXPECT_EQ(Fmt("%f", 3.14159), "3.1415");
    EXPECT_EQ(Fmt("%.3f", 2.5), "2.5");
    EXPECT_EQ(Fmt("%f", 1.0), "1");
    EXPECT_EQ(Fmt("%f", -0.25), "-0.25");
    EXPECT_EQ(Fmt("%s", static_cast<const char*>(nullptr)), "<NULL>");
    EXPECT_EQ(Fmt("%b", 5), "101");
    EXPECT_EQ(Fmt("%d|%5d|%-5d|%05d|%+d", -42, 7, 7, 7, 7), "-42|    7|7    |00007|+7");
    EXPECT_EQ(Fmt("%x %X %o %u", 255u, 255u, 8u, 4000000000u), "ff FF 10 4000000000");
    EXPECT_EQ(Fmt("%.4d", 7), "0007");
    EXPECT_EQ(Fmt("%lld %I64d", -9000000000LL, 9000000000LL), "-9000000000 9000000000");
    EXPECT_EQ(Fmt("%zu", size_t{123}), "123");
    // A negative width taken from an argument means left alignment, so -4 pads on the right.
    EXPECT_EQ(Fmt("%*d|%-*d", 4, 1, -4, 2), "   1|2   ");
    EXPECT_EQ(Fmt("%c%C", 'a', 'b'), "ab");
    EXPECT_EQ(Fmt("%3C|", 'b'), "  b|");
    EXPECT_EQ(Fmt("%5s|%-5s|%.2s", "ab", "ab", "abc"), "   ab|ab   |ab");
    EXPECT_EQ(Fmt("100%%"), "100%");
    const uint16_t wide[] = {'h', 'i', 0};
    // %S and %ls take 16-bit characters, while the h prefix makes %S take a plain char string.
    EXPECT_EQ(Fmt("%S %ls %hS", wide, wide, "n"), "hi hi n");
}

TEST(LibPrint, PointerPrintsTheWholeAddress) {
    void* p = reinterpret_cast<void*>(uintptr_t{0x123456789abcdef0});
    EXPECT_EQ(Fmt("%p", p), "0x123456789abcdef0");
    EXPECT_EQ(Fmt("%p", static_cast<void*>(nullptr)), "0x0000000000000000");
}

TEST(LibPrint, NStoresZero) {
    int n = 99;
    EXPECT_EQ(Fmt("ab%ncd", &n), "abcd");
    // The standard would store 2, the characters written so far. Here the argument is consumed and
    // set to zero.
    EXPECT_EQ(n, 0);
}

TEST(LibPrint, CountedBufferTruncatesAndTerminates) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // Returns the 7 characters stored, not the 20 that the full text would need as standard
    // snprintf does.
    EXPECT_EQ(LibSnprintf(buffer, sizeof(buffer), "%s", "01234567890123456789"), 7);
    EXPECT_STREQ(buffer, "0123456");
    EXPECT_EQ(LibSnprintf(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");
    char big[64];
    EXPECT_EQ(LibSprintf(big, "%d-%s", 12, "x"), 4);
    EXPECT_STREQ(big, "12-x");
}

TEST(LibPrint, FormatIntBases) {
    char buffer[80];
    LibFormatInt(buffer, sizeof(buffer), 35, false, 36, false, 0);
    EXPECT_STREQ(buffer, "z");
    // The sign is a separate flag beside an unsigned magnitude, and the minimum of 4 digits does
    // not count it.
    LibFormatInt(buffer, sizeof(buffer), 255, true, 16, true, 4);
    EXPECT_STREQ(buffer, "-00FF");
    LibFormatInt(buffer, sizeof(buffer), UINT64_MAX, false, 2, false, 0);
    EXPECT_EQ(std::string(buffer), std::string(64, '1'));
}
