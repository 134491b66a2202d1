/*
 * Checks the serialiser, whose calls write or read the same variable depending on how the file was
 * opened: mode 2 writes and mode 1 reads. The open file, its version and its failure mark are
 * state shared by all calls, so a test closes one file before it opens the next. Fields have no
 * tags, so they must be read in the order and widths they were written in, and the version set
 * after opening changes some of those widths.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

class Serialise : public EngineTest {
protected:
    // The body is a plain function pointer, so a lambda passed here cannot capture. The bytes are
    // fetched only after the close, when the file is complete.
    std::string Write(void (*body)()) {
        ZuSerialiseOpen("ram://s.bin", 2);
        body();
        ZuSerialiseClose();
        return Get(base_ / "ram" / "s.bin");
    }
    // Leaves the file open at its first byte; the caller reads from it and has to close it.
    void Read(const std::string& bytes, uint32_t version) {
        Put(base_ / "rom" / "r.bin", bytes);
        ZuSerialiseOpen("rom://r.bin", 1);
        ZuSerialiseSetVersion(version);
    }
};

TEST_F(Serialise, NarrowAndSignedFields) {
    std::string bytes = Write([] {
        uint32_t u = 0x12345678;
        // The third argument is a width in bits: 16 stores two bytes, low byte first, so
        // 0x12345678 becomes 78 56 and the upper half is lost.
        ZuSerialiseUInt32(&u, 1, 16);
        int32_t i = -2;
        // Signed widths leave out the sign bit: 15 takes two bytes, so -2 is fe ff, and the 7
        // below takes one byte for each item, so -5 is fb.
        ZuSerialiseInt32(&i, 1, 15);
        int16_t s[2] = {-5, 100};
        ZuSerialiseInt16(s, 2, 7);
        bool b = true;
        ZuSerialiseBool(&b);
        char text[] = "hi";
        ZuSerialiseString(text, sizeof(text));
    });
    // The length 10 is given because the text ends in a zero byte that belongs to the data;
    // without it the string would stop short of that byte.
    EXPECT_EQ(bytes, std::string("\x78\x56\xfe\xff\xfb\x64\x01hi\0", 10));

    Read(bytes, 0);
    // Starting with all bits set shows that a narrow read also clears the upper half.
    uint32_t u = 0xffffffff;
    ZuSerialiseUInt32(&u, 1, 16);
    EXPECT_EQ(u, 0x5678u);
    int32_t i = 0;
    ZuSerialiseInt32(&i, 1, 15);
    EXPECT_EQ(i, -2);
    int16_t s[2] = {};
    ZuSerialiseInt16(s, 2, 7);
    EXPECT_EQ(s[0], -5);
    EXPECT_EQ(s[1], 100);
    bool b = false;
    ZuSerialiseBool(&b);
    EXPECT_TRUE(b);
    char text[8];
    ZuSerialiseString(text, sizeof(text));
    EXPECT_STREQ(text, "hi");
    // Checked before the extra read, so the failure seen afterwards comes from that read alone.
    EXPECT_FALSE(ZuSerialiseFailed());
    ZuSerialiseUInt8(reinterpret_cast<uint8_t*>(text), 1);  // past the end
    EXPECT_TRUE(ZuSerialiseFailed());
    ZuSerialiseClose();
}

TEST_F(Serialise, VersionGatesAndStrides) {
    Read(std::string("\x07\x01\x02\x03\x04\x05\x11\x22\x33\x44\x55\x66", 12), 0x30600);
    bool b = false;
    ZuSerialiseBool(&b);
    EXPECT_TRUE(b);  // any non-zero byte
    float f = 0;
    ZuSerialiseFloat(&f);  // older files: five bytes, the first four kept
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x04030201u);
    ZuSerialiseSetVersion(0x30404);
    // At 0x30404 the word takes two bytes, 11 22, giving 0x2211; the all-ones start shows that the
    // upper half is cleared.
    uint32_t v = 0xffffffff;
    ZuSerialiseUInt32Versioned(&v);
    EXPECT_EQ(v, 0x2211u);
    ZuSerialiseSetVersion(0x30405);
    struct { uint16_t value, pad; } items[1] = {};
    // The 4 is the distance between items in memory, while the field takes two bytes in the file.
    // The pad after the value must stay untouched.
    ZuSerialiseUInt16(&items[0].value, 1, 16, 4);
    EXPECT_EQ(items[0].value, 0x4433u);
    EXPECT_EQ(items[0].pad, 0);
    ZuSerialiseClose();

    // 8-bit items of older files take two bytes each, the first kept; newer ones take one.
    Read(std::string("\x05\xaa\x06\xbb\x07\x08", 6), 0x30600);
    int8_t pair[2] = {};
    ZuSerialiseInt8(pair, 2);
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(pair[1], 6);
    // The version may change in the middle of a file: the four bytes before gave two items, and
    // the last two bytes now give two more.
    ZuSerialiseSetVersion(0x30700);
    ZuSerialiseInt8(pair, 2);
    EXPECT_EQ(pair[0], 7);
    EXPECT_EQ(pair[1], 8);
    EXPECT_FALSE(ZuSerialiseFailed());
    ZuSerialiseClose();

    // The versioned word: four bytes from 0x30405 on and for the current version 0.
    for (uint32_t version : {0x30405u, 0u}) {
        Read(std::string("\x11\x22\x33\x44", 4), version);
        uint32_t word = 0;
        ZuSerialiseUInt32Versioned(&word);
        EXPECT_EQ(word, 0x44332211u) << version;
        ZuSerialiseClose();
    }
}

TEST_F(Serialise, StringsAreBoundedByTheirBuffer) {
    Read(std::string("toolong\0next\0", 13), 0);
    char small[4];
    ZuSerialiseString(small, sizeof(small));
    // Three characters and the terminator fill the four bytes. The text is still terminated, but
    // the cut counts as a failure.
    EXPECT_STREQ(small, "too");
    EXPECT_TRUE(ZuSerialiseFailed());
    ZuSerialiseClose();
}

TEST_F(Serialise, ManagedObjectsAndUnknownClasses) {
    // Reading a list creates its objects from the stored class hash, so the class has to be
    // registered first.
    ZuClassFactoryAddType<CZuTestRes>("CZuTestRes");
    std::string bytes = Write([] {
        CZuManagedList list;
        auto* a = new CZuTestRes();
        a->SetName("a");
        a->value = 9;
        list.Add(a);
        list.Add(new CZuTestRes());
        list.Serialise();
        list.Delete();
    });
    Read(bytes, 0);
    CZuManagedList list;
    EXPECT_TRUE(list.Serialise());
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(static_cast<CZuTestRes*>(list.GetObjNamed("a"))->value, 9u);
    list.Delete();
    ZuSerialiseClose();

    // Entry 1 names a class nobody registered.
    std::string bad = bytes;
    uint32_t unknown = ZuStringHash("CZuNobody");
    // 4 bytes of count and 17 of entry 0 put the class hash of entry 1 at offset 21. That is not a
    // multiple of four, so it is copied with memcpy.
    std::memcpy(&bad[4 + 17], &unknown, 4);  // after the count and entry 0
    Read(bad, 0);
    EXPECT_FALSE(list.Serialise());
    EXPECT_TRUE(ErrorSeen("this is entry 1 in the list. Previous entry classname is CZuTestRes."));
    // The stored count is not trusted: the list holds what was read, not two entries.
    EXPECT_EQ(list.Size(), 1u);
    // The entry read before the failure stays in the list and still has to be deleted.
    list.Delete();
    ZuSerialiseClose();
}

TEST_F(Serialise, MissingFileIsReportedWithTheAssetsHint) {
    ZuSerialiseOpen("rom://absent.bin", 1);
    // The open call returns nothing here, so a file handle of 0 is the sign that it failed.
    EXPECT_EQ(ZuSerialiseGetFile(), 0);
    EXPECT_TRUE(ErrorSeen("Cannot open file rom://absent.bin for serialising (read). Did you include this file in your xjd's \"assets\" block?"));
    ZuSerialiseClose();
}

}  // namespace
}  // namespace zu::test
