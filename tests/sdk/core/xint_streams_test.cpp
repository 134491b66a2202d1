/*
 * Checks XInt, an integer stored as a masked word, and the streams that write and read masked
 * values. The stream tests write to a byte buffer and read the same bytes back. A masked string is
 * a two-byte count followed by hex digits of its modified UTF-8 bytes, each XORed with the low 8
 * bits of BKLib::maskingInteger. Writer and reader both take the key from that global, so it must
 * hold the same value at both times.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/xint.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::XInt;
using bk::XIntPtr;
using Masked = SdkTest;

TEST(XIntTest, ArithmeticTable) {
    // Results wrap at 32 bits: 7 + INT32_MAX is 2147483654, less 4294967296 gives -2147483642.
    // Division cuts toward zero, so -7 / 2 is -3, and a remainder takes the sign of the left
    // operand.
    struct Case {
        int32_t start;
        char op;
        int32_t n;
        int32_t want;
    } cases[] = {
        {5, '=', 0, 5},           {-1, '=', 0, -1},           {INT32_MIN, '=', 0, INT32_MIN},
        {7, '+', INT32_MAX, -2147483642}, {INT32_MIN, '-', 1, INT32_MAX}, {65536, '*', 65536, 0},
        {-7, '/', 2, -3},         {-7, '%', 2, -1},           {7, '%', -2, 1},
    };
    for (const Case& c : cases) {
        XIntPtr x(new XInt(c.start));
        // '=' has no case on purpose of the table: those rows check that a value survives
        // construction and get() alone.
        switch (c.op) {
            case '+': x->add(c.n); break;
            case '-': x->sub(c.n); break;
            case '*': x->mul(c.n); break;
            case '/': x->div(c.n); break;
            case '%': x->mod(c.n); break;
        }
        EXPECT_EQ(x->get(), c.want) << c.start << c.op << c.n;
    }
    XIntPtr a(new XInt(12)), b(new XInt(12));
    EXPECT_EQ(a->hashCode(), b->hashCode());
    EXPECT_TRUE(a->equals(b));
    EXPECT_FALSE(a->equals(XIntPtr()));
    // The field holds the masked form, so it must not be read as the number itself.
    EXPECT_NE(a->storedWord(), 12u);
    EXPECT_EQ(utf8(XIntPtr(new XInt(-12))->toString()), "-12");
    EXPECT_EQ(raised([&] { a->setFrom(XIntPtr()); }), lang::DNullPointerException);
}

TEST_F(Masked, XIntStreamFormIsTheMaskedWord) {
    io::DByteArrayOutputStreamPtr buffer(new io::DByteArrayOutputStream);
    bk::DataOutputStreamExPtr out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(buffer)));
    out->writeXInt(XIntPtr(new XInt(5)));
    lang::DbyteArrayPtr bytes = buffer->toByteArray();
    ASSERT_EQ(bytes->length(), 4);
    // The word goes out still masked; readXInt() has to undo the mask to get 5 back.
    EXPECT_NE(hex(bytes), "00000005");
    bk::DataInputStreamExPtr in(new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes))));
    EXPECT_EQ(in->readXInt()->get(), 5);
    // The four bytes have no form for null, so a null XInt raises.
    EXPECT_EQ(raised([&] { out->writeXInt(XIntPtr()); }), lang::DNullPointerException);
}

// Writes s with one key and reads it back with another; the record's bytes as hex.
struct RoundTrip {
    std::string record;
    lang::DStringPtr back;
    // Stays 0 when reading went through. A throw leaves back null as well, so a null back means a
    // null string only if this is 0.
    uint32_t code = 0;
};
// Sets the key right before each direction, so maskingInteger must not be null when this is
// called.
RoundTrip roundTrip(const lang::DStringPtr& s, int writeKey, int readKey) {
    RoundTrip r;
    io::DByteArrayOutputStreamPtr buffer(new io::DByteArrayOutputStream);
    bk::DataOutputStreamExPtr out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(buffer)));
    bk::BKLib::maskingInteger->set(writeKey);
    out->writeMaskedString(s);
    lang::DbyteArrayPtr bytes = buffer->toByteArray();
    // The length is passed because the count starts with a zero byte for short texts, which would
    // end a C string at once.
    r.record = std::string(reinterpret_cast<const char*>(bytes->data()), static_cast<size_t>(bytes->length()));
    bk::BKLib::maskingInteger->set(readKey);
    bk::DataInputStreamExPtr in(new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes))));
    r.code = raised([&] { r.back = in->readMaskedString(); });
    return r;
}

TEST_F(Masked, MaskedStringGoldenBytes) {
    // "Az" is 41 7A. Key 0x100 has low bits 0 and changes nothing, while 0xFF flips every bit: 41
    // becomes BE and 7A becomes 85.
    struct Case {
        const char* text;
        int key;
        std::string record;  // after the two count bytes
    } cases[] = {
        {"Az", 0x100, "417A"},  // only the low 8 bits count
        {"Az", 0xFF, "BE85"},
        {"", 0x37, ""},
    };
    for (const Case& c : cases) {
        RoundTrip r = roundTrip(str(c.text), c.key, c.key);
        ASSERT_GE(r.record.size(), 2u);
        EXPECT_EQ(r.record.substr(2), c.record) << c.text;
        // The count is big-endian and counts hex digits, not characters: "Az" gives 00 04.
        EXPECT_EQ(static_cast<size_t>(uint8_t(r.record[0]) << 8 | uint8_t(r.record[1])), c.record.size());
        ASSERT_TRUE(r.back);
        EXPECT_EQ(utf8(r.back), c.text);
    }
    // Non-ASCII text goes through its modified UTF-8 bytes.
    lang::DStringPtr twoUnits = lang::DString::fromUnits(u"\u00e9\u0000", 2);
    RoundTrip wide = roundTrip(twoUnits, 0, 0);
    EXPECT_EQ(wide.record.substr(2), "C3A9C080");
    EXPECT_TRUE(wide.back->equals(twoUnits));
}

TEST_F(Masked, NullMarkerAndWrongKey) {
    EXPECT_TRUE(roundTrip(lang::DStringPtr(), 9, 9).back.isNull());
    // This text is written like any other string but reads back as null, without an exception.
    RoundTrip marker = roundTrip(str("_1dRe3seTv3_"), 9, 9);
    EXPECT_EQ(marker.code, 0u);
    EXPECT_TRUE(marker.back.isNull());
    // Keys 1 and 2 turn 's' (73) into 'p' (70). A throw, a null or a different text all count as a
    // pass.
    RoundTrip wrong = roundTrip(str("secret"), 1, 2);
    EXPECT_TRUE(wrong.code != 0 || !wrong.back || utf8(wrong.back) != "secret");

    // Lower-case digits are read too.
    io::DByteArrayOutputStreamPtr buffer(new io::DByteArrayOutputStream);
    io::DDataOutputStreamPtr plain(new io::DDataOutputStream(io::DOutputStreamPtr(buffer)));
    // writeUTF() gives the same layout, a two-byte count and then the digits, so a record can be
    // built by hand.
    plain->writeUTF(str("617a"));
    bk::BKLib::maskingInteger->set(0);
    bk::DataInputStreamExPtr in(new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(buffer->toByteArray()))));
    EXPECT_EQ(utf8(in->readMaskedString()), "az");

    // Done last, since roundTrip() calls set() on this object.
    bk::BKLib::maskingInteger = nullptr;
    bk::DataOutputStreamExPtr out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(buffer)));
    EXPECT_EQ(raised([&] { out->writeMaskedString(str("x")); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::test
