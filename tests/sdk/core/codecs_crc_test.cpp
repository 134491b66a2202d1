/*
 * Checks the byte helpers and the CRC against fixed tables and two outside references: the
 * generator's arithmetic worked out in the test, and zlib. The tables pin the edge cases, above
 * all which bad inputs give a null result and which raise. The CRC lookup tables are shared by all
 * CRC objects, so the test that releases them has to set them up again.
 */
#include <zlib.h>

#include <random>

#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::CRC32;
using bk::Utils;
using Codecs = SdkTest;

// Reads two digits per byte; a single digit left at the end is dropped, and an empty text gives an
// empty array.
lang::DbyteArrayPtr hexArray(const std::string& h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return arrayOf(b);
}

TEST_F(Codecs, StringBytesTable) {
    EXPECT_EQ(hex(Utils::stringToBytes(str(""), true)), "0000");
    EXPECT_EQ(Utils::stringToBytes(lang::DStringPtr(), false)->length(), 0);
    EXPECT_EQ(hex(Utils::stringToBytes(str("AB"), true)), "00024142");
    // With hasLength the first two bytes are a big-endian length: 0003 takes the three bytes of
    // ABC, and 0001 takes A and ignores the byte after it. A length of 5 with one byte present, or
    // only half a length field, gives null. So does C3 alone, the start of a UTF-8 sequence
    // without its second byte.
    struct Case {
        const char* bytes;
        bool hasLength;
        const char* want;  // null: no text
    } cases[] = {
        {"0003414243", true, "ABC"}, {"414243", false, "ABC"}, {"000541", true, nullptr},
        {"00014142", true, "A"},     {"C3", false, nullptr},   {"", false, ""},
        {"00", true, nullptr},
    };
    for (const Case& c : cases) {
        lang::DStringPtr s = Utils::bytesToString(hexArray(c.bytes), c.hasLength);
        if (!c.want) EXPECT_TRUE(s.isNull()) << c.bytes;
        else EXPECT_EQ(utf8(s), c.want) << c.bytes;
    }
    EXPECT_EQ(utf8(Utils::bytesToString(lang::DbyteArrayPtr(), true)), "");
}

TEST_F(Codecs, HexTable) {
    EXPECT_EQ(hex(Utils::hexToBytes(str("4142"), 0, true)), "00024142");
    EXPECT_EQ(hex(Utils::hexToBytes(str("0f"), 0xFF, false)), "F0");
    EXPECT_EQ(hex(Utils::hexToBytes(str("zz"), 0, false)), "33");  // 35 << 4 ^ 35 & 15, low 8 bits
    EXPECT_EQ(raised([] { Utils::hexToBytes(str("414"), 0, false); }), lang::DStringIndexOutOfBoundsException);
    EXPECT_EQ(raised([] { Utils::hexToBytes(lang::DStringPtr(), 0, false); }), lang::DNullPointerException);
    EXPECT_EQ(utf8(Utils::bytesToHex(hexArray("0A"), 0)), "0A");
    EXPECT_EQ(utf8(Utils::bytesToHex(hexArray("0A"), 0x0F)), "05");
    // Only the low eight bits of the mask count, so 0x100 changes nothing.
    EXPECT_EQ(utf8(Utils::bytesToHex(hexArray("FF10"), 0x100)), "FF10");
    EXPECT_TRUE(Utils::bytesToHex(lang::DbyteArrayPtr(), 0).isNull());
}

TEST_F(Codecs, XorTable) {
    EXPECT_EQ(hex(Utils::xorBytes(hexArray("00000000000000"), hexArray("010203"))), "01020301020301");
    EXPECT_EQ(hex(Utils::xorBytes(hexArray("A1B2"), arrayOf(""))), "A1B2");  // empty key copies
    EXPECT_EQ(raised([] { Utils::xorBytes(lang::DbyteArrayPtr(), arrayOf("k")); }), lang::DNullPointerException);
    // XOR with the same key undoes itself, so masking and unmasking share one operation. These two
    // wrappers return null for null input, where xorBytes raises.
    lang::DbyteArrayPtr masked = Utils::xorBytesWithKey(str("player token"), str("key"));
    EXPECT_EQ(utf8(Utils::xorStringWithKey(masked, str("key"))), "player token");
    EXPECT_TRUE(Utils::xorBytesWithKey(lang::DStringPtr(), str("k")).isNull());
    EXPECT_TRUE(Utils::xorStringWithKey(lang::DbyteArrayPtr(), str("k")).isNull());
    EXPECT_EQ(utf8(Utils::xorStringWithKey(arrayOf("ab"), lang::DStringPtr())), "ab");
}

TEST_F(Codecs, TrailingIntAndCheckedCrc) {
    EXPECT_EQ(Utils::readTrailingInt(hexArray("99FFFFFFFE")), -2);
    EXPECT_EQ(raised([] { Utils::readTrailingInt(hexArray("010203")); }), lang::DArrayIndexOutOfBoundsException);
    // The last four bytes are the big-endian CRC-32 of "123456789", CBF43926. One flipped bit in
    // the payload is enough to get null instead of the nine bytes.
    Bytes blob = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0xCB, 0xF4, 0x39, 0x26};
    EXPECT_EQ(bytesOf(Utils::stripCheckedCrc(arrayOf(blob))), Bytes(blob.begin(), blob.end() - 4));
    blob[3] ^= 0x10;
    EXPECT_TRUE(Utils::stripCheckedCrc(arrayOf(blob)).isNull());
    EXPECT_TRUE(Utils::stripCheckedCrc(hexArray("0102")).isNull());
    EXPECT_TRUE(Utils::stripCheckedCrc(lang::DbyteArrayPtr()).isNull());
}

TEST_F(Codecs, RandomIntFollowsTheGenerator) {
    bk::UtilsPtr u = Utils::getInstance();
    u->random = new util::DRandom(42);
    // Java's random generator by hand: the seed is XORed with the multiplier and kept to 48 bits,
    // and each draw is the upper 32 bits of the next state.
    uint64_t state = (42 ^ 0x5DEECE66DULL) & ((1ULL << 48) - 1);
    for (int i = 0; i < 100; ++i) {
        state = (state * 0x5DEECE66DULL + 11) & ((1ULL << 48) - 1);
        // Widened to 64 bits so that -r also holds for INT32_MIN.
        int64_t r = static_cast<int32_t>(static_cast<uint32_t>(state >> 16));
        // Both ends are included: -3 to 1000 has 1004 values. A draw of -1005 becomes 1005, leaves
        // 1 and gives -2.
        EXPECT_EQ(Utils::randomInt(-3, 1000), -3 + (r < 0 ? -r : r) % 1004);
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Utils::randomInt(5, 5), 5);
        EXPECT_EQ(Utils::randomInt(5, 1), 5);
        // The full range has 2^32 values, more than 32 bits can count. Any result is in range, so
        // the call only has to return.
        int32_t wide = Utils::randomInt(INT32_MIN, INT32_MAX);
        (void)wide;
        int32_t top = Utils::randomInt(INT32_MAX - 1, INT32_MAX);
        EXPECT_GE(top, INT32_MAX - 1);
    }
}

TEST_F(Codecs, Crc32CheckValueAndRanges) {
    lang::DPtr<CRC32> crc(new CRC32);
    EXPECT_EQ(crc->getValue(), 0);
    crc->update(arrayOf("123456789"));
    EXPECT_EQ(crc->getValue(), 3421780262LL);
    EXPECT_EQ(CRC32::checksumOf(arrayOf("123456789")), 0xCBF43926LL);
    int64_t before = crc->getValue();
    // Offset 3 with no bytes is the end of the array and allowed; offset 4 with no bytes, in the
    // table below, already raises.
    crc->update(arrayOf("abc"), 3, 0);
    EXPECT_EQ(crc->getValue(), before);
    struct Range {
        int off, len;
    } bad[] = {{-1, 1}, {0, 4}, {2, 2}, {1, -1}, {4, 0}, {INT32_MAX, 2}};
    for (const Range& r : bad)
        EXPECT_EQ(raised([&] { crc->update(arrayOf("abc"), r.off, r.len); }), lang::DArrayIndexOutOfBoundsException)
            << r.off << "," << r.len;
    // A refused range leaves the running value as it was.
    EXPECT_EQ(crc->getValue(), before);
    EXPECT_EQ(raised([&] { crc->update(lang::DbyteArrayPtr()); }), lang::DNullPointerException);
    crc->reset();
    EXPECT_EQ(crc->getValue(), 0);

    lang::DStringPtr code = CRC32::checkCode(arrayOf("player"));
    EXPECT_EQ(code->length(), 3);
    EXPECT_TRUE(code->equals(CRC32::checkCode(arrayOf("player"))));

    CRC32::releaseTables();
    EXPECT_EQ(raised([&] { crc->update(7); }), lang::DNullPointerException);
    // The tables are static, so later tests would raise here as well if they stayed released.
    CRC32::initTables();
}

TEST_F(Codecs, Crc32AgreesWithZlib) {
    // A fixed seed repeats the same data on every run.
    std::mt19937 rng(69);
    for (int round = 0; round < 20; ++round) {
        Bytes data(rng() % 5000);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        lang::DbyteArrayPtr array = arrayOf(data);
        uLong want = crc32(0, data.data(), static_cast<uInt>(data.size()));
        EXPECT_EQ(CRC32::checksumOf(array), static_cast<int64_t>(want));
        int cut = data.empty() ? 0 : static_cast<int>(rng() % data.size());
        // Feeds the same data in three pieces through the three kinds of update: for 10 bytes and
        // a cut at 4 that is 4 bytes, 1 byte and 5 bytes. The result has to equal the one-pass
        // value. Empty data skips the last two.
        CRC32 split;
        split.update(array, 0, cut);
        if (cut < array->length()) split.update(array->data()[cut]);
        if (cut + 1 < array->length()) split.update(array, cut + 1, array->length() - cut - 1);
        EXPECT_EQ(split.getValue(), static_cast<int64_t>(want));
    }
}

}  // namespace
}  // namespace qmt::test
