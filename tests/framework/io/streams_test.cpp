/*
 * Checks the data streams and the byte array streams in memory, byte for byte, with no drives
 * needed. dataOver feeds chosen bytes to a reader and Sink collects what a writer produces, so a
 * case can check each direction against the same literal bytes. Failures are compared by exception
 * code through raised, often together with what the stream holds afterwards.
 */
#include "tests/framework/io/io_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::io;
using lang::DStringPtr;

DDataInputStreamPtr dataOver(const Bytes& bytes) {
    return DDataInputStreamPtr(new DDataInputStream(DInputStreamPtr(new DByteArrayInputStream(arrayOf(bytes)))));
}

// buffer keeps its own type because out sees it only as an output stream, and the cases need its
// size and bytes. It must stay declared before out, whose initializer uses it.
struct Sink {
    DByteArrayOutputStreamPtr buffer{new DByteArrayOutputStream};
    DDataOutputStreamPtr out{new DDataOutputStream(DOutputStreamPtr(buffer))};
    Bytes bytes() const { return bytesOf(buffer->toByteArray()); }
};

TEST(DataStreams, NumbersAreBigEndianAndLittleEndianReadersSwap) {
    Sink s;
    s.out->writeInt(0x01020304);
    s.out->writeLong(-2);
    // Only the low byte is written: 0x1FF leaves 0xFF. With the int's four bytes and the long's
    // eight that makes 13.
    s.out->writeByte(0x1FF);
    EXPECT_EQ(s.bytes(), (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}));

    // The 27 bytes are used up exactly by the reads below, in order 4, 8, 2, 2, 4, 4, 2 and 1, so
    // the last read meets the end. The little-endian short takes 34 12 as 0x1234.
    auto in = dataOver({1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0});
    EXPECT_EQ(in->readInt(), 0x01020304);
    EXPECT_EQ(in->readLong(), -2);
    EXPECT_EQ(in->readShort(), -2);
    EXPECT_EQ(in->readUnsignedShort(), 65534);
    EXPECT_EQ(in->readUnsignedIntLE(), 4294967295LL);
    EXPECT_EQ(in->readIntLE(), -1);
    EXPECT_EQ(in->readUnsignedShortLE(), 0x1234);
    EXPECT_FALSE(in->readBoolean());
    EXPECT_EQ(raised([&] { in->readUnsignedByte(); }), lang::DEOFException);
}

// A read that runs out isn't undone: the int needs four bytes, finds three, raises and leaves none
// available.
TEST(DataStreams, ShortDataRaisesEofAndConsumesWhatWasThere) {
    auto in = dataOver({1, 2, 3});
    EXPECT_EQ(raised([&] { in->readInt(); }), lang::DEOFException);
    EXPECT_EQ(in->available(), 0);
    auto full = dataOver({1, 2});
    lang::DbyteArrayPtr three(new lang::DbyteArray(3));
    EXPECT_EQ(raised([&] { full->readFully(three); }), lang::DEOFException);
}

// The count is in bytes, not characters. A zero unit is written as C0 80, and a character beyond
// 16 bits as its two surrogates of three bytes each: D83D DE00 gives ED A0 BD ED B8 80, six bytes
// and not four.
TEST(DataStreams, UtfStringsUseModifiedUtf8WithSixteenBitCount) {
    struct Case {
        const char16_t* text;
        int units;
        Bytes bytes;
    } cases[] = {
        {u"", 0, {0, 0}},
        {u"A\u00e9", 2, {0, 3, 'A', 0xC3, 0xA9}},
        {u"a\0b", 3, {0, 4, 'a', 0xC0, 0x80, 'b'}},
        {u"\U0001F600", 2, {0, 6, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
    };
    for (const Case& c : cases) {
        // The length is passed along because the text with a zero inside would otherwise end
        // there.
        DStringPtr text = lang::DString::fromUnits(c.text, c.units);
        Sink s;
        s.out->writeUTF(text);
        EXPECT_EQ(s.bytes(), c.bytes) << utf8(text);
        EXPECT_TRUE(dataOver(c.bytes)->readUTF()->equals(text)) << utf8(text);
        // toString reads the buffer as one counted string: the two count bytes don't show up in
        // the text.
        EXPECT_TRUE(s.buffer->toString()->equals(text));
    }
    // C3 opens a two-byte sequence, but 0x41 isn't a continuation byte.
    EXPECT_EQ(raised([] { dataOver({0, 2, 0xC3, 0x41})->readUTF(); }), lang::DUTFDataFormatException);
}

// 65536 bytes is one more than the 16-bit count can hold. The length has to be known before the
// first byte goes out, or a count or part of the text would be left in the stream.
TEST(DataStreams, OverlongUtfStringRaisesAndWritesNothing) {
    std::vector<char16_t> units(32768, u'\u00e9');  // two bytes each: 65536 in all
    Sink s;
    EXPECT_EQ(raised([&] { s.out->writeUTF(lang::DString::fromUnits(units.data(), 32768)); }),
              lang::DUTFDataFormatException);
    EXPECT_EQ(s.buffer->size(), 0);
    // Adds 32767 one-byte units behind the first 32768, and the write below takes just those.
    units.resize(65535, u'x');
    Sink fits;
    fits.out->writeUTF(lang::DString::fromUnits(units.data() + 32768, 32767));
    EXPECT_EQ(fits.buffer->size(), 2 + 32767);
}

// Wrapping null is accepted; it is the first use that raises.
TEST(DataStreams, NullWrappedStreamRaisesNullPointer) {
    DDataInputStreamPtr in(new DDataInputStream(nullptr));
    DDataOutputStreamPtr out(new DDataOutputStream(nullptr));
    EXPECT_EQ(raised([&] { in->readInt(); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { in->available(); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { out->writeInt(1); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { out->writeUTF(nullptr); }), lang::DNullPointerException);
}

TEST(ByteArrayStreams, ReadsSkipsAndRangesFollowTheirContracts) {
    DByteArrayInputStreamPtr in(new DByteArrayInputStream(arrayOf(Bytes{1, 2, 3, 4, 5, 6})));
    lang::DbyteArrayPtr dest(new lang::DbyteArray(4));
    EXPECT_EQ(in->read(dest, 1, 2), 2);
    EXPECT_EQ(bytesOf(dest), (Bytes{0, 1, 2, 0}));
    EXPECT_EQ(in->skip(-3), 0);
    // Two of the six bytes were read and the negative skip moved nothing, so four are left to
    // skip.
    EXPECT_EQ(in->skip(10), 4);
    // Asking for no bytes gives 0 even at the end; asking for one gives -1.
    EXPECT_EQ(in->read(dest, 0, 0), 0);
    EXPECT_EQ(in->read(dest, 0, 1), -1);
    EXPECT_EQ(in->read(), -1);
    in->reset();
    EXPECT_EQ(in->read(), 1);
    EXPECT_EQ(raised([&] { in->read(dest, 3, 2); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(raised([&] { in->read(dest, -1, 1); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(raised([&] { in->read(nullptr, 0, 1); }), lang::DNullPointerException);
    EXPECT_NE(in->getData(), nullptr);
    EXPECT_EQ(in->getSize(), 6);
    EXPECT_TRUE(in->getName()->equals(u""));
    in->close();
    EXPECT_EQ(in->available(), 0);
    EXPECT_EQ(in->read(), -1);
}

TEST(ByteArrayStreams, OutputGrowsAtLeastByDoublingAndCloseMakesItUnusable) {
    DByteArrayOutputStreamPtr out(new DByteArrayOutputStream);
    EXPECT_TRUE(out->toString()->equals(u""));
    for (int i = 0; i < 65; ++i) out->write(i);
    EXPECT_EQ(out->bufferLength(), 128);
    EXPECT_EQ(out->toByteArray()->length(), 65);
    out->write(arrayOf(std::string(100, 'x')), 10, 80);
    // 65 + 80 = 145 no longer fits in 128, so the buffer doubles to 256. The next write needs 745,
    // more than twice 256, and gets 745 + 64 = 809.
    EXPECT_EQ(out->size(), 145);
    EXPECT_EQ(out->bufferLength(), 256);
    out->write(arrayOf(std::string(600, 'y')), 0, 600);
    EXPECT_EQ(out->bufferLength(), 145 + 600 + 64);  // more than double: what is needed
    auto content = out->toByteArray();
    ASSERT_EQ(content->length(), 745);
    EXPECT_EQ(content->data()[64], 64);
    EXPECT_EQ(content->data()[65], 'x');
    EXPECT_EQ(content->data()[744], 'y');
    EXPECT_EQ(raised([&] { out->write(arrayOf("abc"), 2, 2); }), lang::DIndexOutOfBoundsException);
    out->reset();
    EXPECT_EQ(out->size(), 0);
    out->close();
    // A closed output stream raises, unlike the closed input stream above, which just reports its
    // end.
    EXPECT_EQ(raised([&] { out->write(1); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { out->toByteArray(); }), lang::DNullPointerException);
}

TEST(ByteArrayStreams, ManySmallWritesReallocateOnlyLogarithmicallyOften) {
    DByteArrayOutputStreamPtr out(new DByteArrayOutputStream);
    int resizes = 0;
    for (int i = 0; i < 1 << 20; ++i) {
        int32_t before = out->bufferLength();
        out->write(i);
        resizes += out->bufferLength() != before;
    }
    EXPECT_EQ(out->size(), 1 << 20);
    // Doubling from 128 reaches 1 << 20 in 13 steps, so 16 leaves a little room; growth by a fixed
    // amount would need far more.
    EXPECT_LE(resizes, 16);
    // The last value written is 0xFFFFF; its low byte FF reads back as -1 because the array's
    // bytes are signed.
    EXPECT_EQ(out->toByteArray()->data()[(1 << 20) - 1], -1);
}

}  // namespace
}  // namespace qmt::test
