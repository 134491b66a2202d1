/*
 * Checks CRC-32, MD5 and Base64 against known results, and the CRC globals through their whole
 * life. getCheckSum answers hex text and chooses the algorithm by its second argument, 0 for MD5
 * and 1 for CRC-32. Byte-wise CRC updates depend on a shared table that initCrc32Globals creates
 * and releaseCrc32Globals drops, so the test that releases it has to create it again. The last
 * test compares the fast update with a plain loop over a table of its own.
 */
#include <cstring>
#include <string>
#include <vector>

#include "framework/ostrel/src/common/util/checksum.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::util {
namespace {

// The length comes from strlen: the terminator is left out, and the bytes must hold no zero.
lang::DbyteArrayPtr bytesOf(const char* s) {
    int n = static_cast<int>(std::strlen(s));
    return lang::DbyteArrayPtr(new lang::DbyteArray(n, reinterpret_cast<const signed char*>(s)));
}

// A null text answers false, so a missing result fails the check without raising.
bool textIs(const lang::DStringPtr& t, const char* expected) {
    return t && t->equals(lang::DStringPtr(new lang::DString(expected)));
}

TEST(ChecksumTest, Crc32AndMd5Vectors) {
    EXPECT_TRUE(textIs(DCheckSummer::getCheckSum(bytesOf("123456789"), 1), "cbf43926"));
    EXPECT_TRUE(textIs(DCheckSummer::getCheckSum(bytesOf("62"), 1), "12d20a"));  // 0x0012D20A: no leading zeros
    struct Row {
        const char *in, *md5;
    } rows[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& r : rows) EXPECT_TRUE(textIs(DCheckSummer::getCheckSum(bytesOf(r.in), 0), r.md5)) << r.in;
    // Padding to 56 bytes modulo 64: from 56 bytes on, the length needs a block of its own
    // (digests of runs of "a", as md5sum gives them).
    struct Run {
        size_t length;
        const char* md5;
    } runs[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"}, {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},
    };
    // Padding adds one marker byte and an 8-byte length: 55 + 9 = 64 fills one block exactly,
    // while 56 + 9 = 65 spills into a second.
    for (const Run& r : runs)
        EXPECT_TRUE(textIs(DCheckSummer::getCheckSum(bytesOf(std::string(r.length, 'a').c_str()), 0), r.md5)) << r.length;
    // Empty input is refused, although MD5 itself defines a digest for it.
    EXPECT_EQ(test::raisedCode([] { DCheckSummer::getCheckSum(bytesOf(""), 0); }), lang::DIllegalArgumentException);
    EXPECT_EQ(test::raisedCode([] { DCheckSummer::getCheckSum(bytesOf("a"), 2); }), lang::DIllegalArgumentException);
    lang::DPtr<crc32::CRC32> one(new crc32::CRC32()), each(new crc32::CRC32());
    EXPECT_EQ(one->getValue(), 0);
    one->update(bytesOf("\x01\x02\x03"));
    // Feeding the bytes one by one must end at the same value as feeding the array at once.
    for (int b : {1, 2, 3}) each->update(b);
    EXPECT_EQ(one->getValue(), each->getValue());
}

TEST(ChecksumTest, Base64Rfc4648AndLineBreaks) {
    struct Row {
        const char *in, *out;
    } rows[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Row& r : rows) EXPECT_TRUE(textIs(DBase64::encode(bytesOf(r.in), -1), r.out)) << r.in;
    // The second argument is the number of bytes to encode. -1 means the whole array, and a count
    // beyond the array is cut to its length.
    EXPECT_TRUE(textIs(DBase64::encode(bytesOf("foobar"), 3), "Zm9v"));
    EXPECT_TRUE(textIs(DBase64::encode(bytesOf("foo"), 99), "Zm9v"));  // bounded by the array
    lang::DbyteArrayPtr b57(new lang::DbyteArray(57));
    lang::DStringPtr t = DBase64::encode(b57, -1);
    // 57 bytes make 19 groups of three, or 76 characters. That fills a line, so the break follows
    // even though no data comes after it: 76 + 2 = 78.
    ASSERT_EQ(t->length(), 78);
    EXPECT_EQ(t->charAt(76), u'\r');
    EXPECT_EQ(t->charAt(77), u'\n');
    // One byte more: the break, then the final group with no break after it.
    lang::DbyteArrayPtr b58(new lang::DbyteArray(58));
    EXPECT_TRUE(textIs(DBase64::encode(b58, -1), (std::string(76, 'A') + "\r\nAA==").c_str()));
    EXPECT_EQ(test::raisedCode([] { DBase64::encode(nullptr, 0); }), lang::DNullPointerException);
}

TEST(ChecksumTest, SharedCrcTableAndAlphabet) {
    crc32::initCrc32Globals();
    lang::DintArray* first = crc32::crcTable.raw();
    crc32::initCrc32Globals();  // replaces, leaving one live pair
    // first may point to freed memory by now, so its address is compared but not read.
    EXPECT_NE(crc32::crcTable.raw(), first);
    ASSERT_EQ(crc32::crcTable->length(), 256);
    EXPECT_EQ(static_cast<uint32_t>(crc32::crcTable->data()[1]), 0x77073096u);
    // 26 small letters, 26 capitals and 10 digits, in that order, which puts A at 26 and 9 at 61.
    ASSERT_EQ(crc32::checksumAlphabet->length(), 62);
    EXPECT_EQ(crc32::checksumAlphabet->data()[0], u'a');
    EXPECT_EQ(crc32::checksumAlphabet->data()[26], u'A');
    EXPECT_EQ(crc32::checksumAlphabet->data()[61], u'9');
    EXPECT_EQ(crc32::crc32Of(bytesOf("123456789")), 0xCBF43926);
    // From here to the next init there is no table: an update with no bytes still works, but one
    // with a byte raises.
    crc32::releaseCrc32Globals();
    lang::DPtr<crc32::CRC32> crc(new crc32::CRC32());
    crc->update(bytesOf(""));  // nothing to look up
    EXPECT_EQ(test::raisedCode([&] { crc->update(7); }), lang::DNullPointerException);
    // Puts the globals back for whatever runs afterwards in this process.
    crc32::initCrc32Globals();
}

// The sliced update against the one-lookup-a-byte form over the shared table, at lengths
// around the slicing widths and from unaligned starts, continuing an earlier value.
TEST(ChecksumTest, UpdateMatchesTheByteWiseTable) {
    lang::DintArrayPtr table = crc32::buildCrcTable();
    const auto* t = reinterpret_cast<const uint32_t*>(table->data());
    std::vector<signed char> data(4200);
    // The multiplier alone would repeat the data every 256 bytes; the added i >> 5 shifts each
    // repeat by 8. The size covers the largest read, 7 + 4097 = 4104 bytes.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<signed char>(i * 151 + (i >> 5));
    const int lengths[] = {-3, 0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 1024, 4097};
    for (int start = 0; start < 8; ++start) {
        for (int n : lengths) {
            for (uint32_t value : {0u, 0xCBF43926u, 0xffffffffu}) {
                // The running value is kept inverted, while updateCrc takes and returns finished
                // values. Inverting on the way in and out is what lets a CRC continue from an
                // earlier result.
                uint32_t c = ~value;
                for (int i = 0; i < n; ++i) c = t[(c ^ static_cast<uint8_t>(data[size_t(start + i)])) & 0xff] ^ (c >> 8);
                // A length of 0 or below must hand the value back unchanged.
                uint32_t want = n < 1 ? value : ~c;
                EXPECT_EQ(crc32::updateCrc(value, data.data() + start, n), want) << start << "," << n << "," << value;
            }
        }
    }
}

}  // namespace
}  // namespace qmt::util
