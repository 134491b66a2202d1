// The PVR writer: the header's words in order, the older 44-byte header, and the command
// line's options and refusals.
#include <gtest/gtest.h>

#include "tools/pvrwrite/pvr_writer.h"

namespace {

// Reads a 32-bit word with the low byte first. The top byte is cast before the shift because it
// would otherwise be shifted as a signed int into the sign bit.
uint32_t Word(const pvrwrite::Bytes& b, size_t offset) {
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | uint32_t(b[offset + 3]) << 24;
}

// Height comes before width in the file. The sixth word is the length of the data, 10, and the
// total is 52 + 10 = 62 bytes. With the older header size and no data, the 44 bytes are followed
// by one more word, giving 48.
TEST(PvrWrite, HeaderWordsInOrder) {
    pvrwrite::Header h;
    h.width = 128;
    h.height = 64;
    h.flags = 0x100 | 19;
    h.mipmaps = 2;
    h.bits = 16;
    h.setContentSize(100, 60);
    pvrwrite::Bytes b = pvrwrite::Write(h, pvrwrite::Bytes(10, 7));
    ASSERT_EQ(b.size(), 62u);
    const uint32_t expected[] = {52, 64, 128, 2, 0x113, 10, 16, 0x52565048, 100, 60, 0, 0x21525650, 1};
    for (size_t i = 0; i < 13; ++i) EXPECT_EQ(Word(b, i * 4), expected[i]) << i;
    EXPECT_EQ(b[52], 7);
    h.headerSize = 44;
    EXPECT_EQ(pvrwrite::Write(h, {}).size(), 48u) << "the tag word, no surface count";
}

TEST(PvrWrite, CommandLine) {
    pvrwrite::Header h;
    pvrwrite::Bytes data;
    std::string out, error;
    ASSERT_TRUE(pvrwrite::ParseArguments({"t.pvr", "--width", "8", "--height", "0x4", "--type", "25", "--bits", "4",
                                          "--mipmaps", "1", "--twiddled", "--alpha-mask", "1", "--fill", "9", "48"},
                                         &h, &data, &out, &error))
        << error;
    EXPECT_EQ(out, "t.pvr");
    EXPECT_EQ(h.height, 4u);
    // The type goes into the low byte, 25 being 0x19, and the rest of the word comes to 0x300.
    EXPECT_EQ(h.flags, 0x300u | 25);
    EXPECT_EQ(data, pvrwrite::Bytes(48, 9));
    // The fifth command is refused even though its option is known and its value is a number.
    const std::vector<std::vector<std::string>> bad = {
        {}, {"t.pvr", "--width"}, {"t.pvr", "--width", "x"}, {"t.pvr", "--what"}, {"t.pvr", "--width", "2"},
        {"t.pvr", "--data", "/nonexistent/file"}};
    for (const auto& args : bad) EXPECT_FALSE(pvrwrite::ParseArguments(args, &h, &data, &out, &error)) << args.size();
}

}  // namespace
