/*
 * Checks the settings writer from single strings up to a whole compiled text. Strings are encoded
 * as modified UTF-8, then framed as plain or masked records. Last, a text with directives is
 * compiled and compared byte for byte with the same records joined by hand.
 */
#include "tools/bksettings/settings_writer.h"

#include <gtest/gtest.h>

namespace bksettings {
namespace {

Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v) out.push_back(static_cast<uint8_t>(x));
    return out;
}

TEST(SettingsWriter, ModifiedUtf8) {
    const std::pair<std::string, Bytes> cases[] = {
        {"ab", B({'a', 'b'})},
        {std::string("a\0b", 3), B({'a', 0xC0, 0x80, 'b'})},
        {"\xC3\xA9", B({0xC3, 0xA9})},
        {"\xE2\x82\xAC", B({0xE2, 0x82, 0xAC})},
        // Beyond U+FFFF: two surrogates of three bytes each.
        {"\xF0\x9F\x98\x80", B({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        // Not UTF-8: passed on.
        {"\xFF\xC3", B({0xFF, 0xC3})},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(ModifiedUtf8(text), bytes);
}

TEST(SettingsWriter, RecordsAndDirectives) {
    EXPECT_EQ(Record("K: v"), B({0, 4, 'K', ':', ' ', 'v'}));
    // Mask 32 turns 'a' (0x61) into 0x41 and ':' (0x3A) into 0x1A, written as hex digits; a masked
    // record's length counts those digits.
    EXPECT_EQ(MaskedText("a:", 32), "411A");
    EXPECT_EQ(MaskedRecord("a:", 0), B({0, 4, '6', '1', '3', 'A'}));

    Bytes out;
    std::string error;
    ASSERT_TRUE(Compile("# comment\n\nA: 1\r\n@mask 0x20\nB: 2\n@eop\n@lang de\nC: 3\nno colon\n@text XYZ\n"
                        "@lang\n@plain\nD:\n",
                        &out, &error))
        << error;
    // The mask holds until @plain but passes over @text; @lang de suffixes the key of C, not the
    // line without a colon.
    Bytes expected = Record("A: 1");
    for (const Bytes& r : {MaskedRecord("B: 2", 32), MaskedRecord("eop: ", 32), MaskedRecord("C_de: 3", 32),
                           MaskedRecord("no colon", 32), Record("XYZ"), Record("D:")})
        expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_EQ(out, expected);

    for (const char* bad : {"@mask 256\n", "@mask\n", "@mask x\n", "@unknown\n", "@masked 3\n"}) {
        out.clear();
        EXPECT_FALSE(Compile(std::string("A: 1\n") + bad, &out, &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace bksettings
