/*
 * Opens ZIP and 7z archives from memory and compares every entry read with known bytes, or the
 * error raised with the expected one. ZIPs are built on the spot by ZipWriter, while 7z data comes
 * from fixture files or from the 7zz tool. Bytes usually go through memoryOf into DArchive::open,
 * and entryText then reads an entry back; raised turns an exception into its error number, 0 for
 * none. The default archive is shared by the whole process, so a test that sets it has to clear it
 * again.
 */
#include <cstdlib>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/io/file.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/framework/io/zip_writer.h"

namespace qmt::test {
namespace {

using namespace qmt::io;
using lang::DStringPtr;

DInputStreamPtr memoryOf(const Bytes& bytes) { return DInputStreamPtr(new DByteArrayInputStream(arrayOf(bytes))); }

// Takes the bytes straight from getData, so it suits only streams that hold their entry in memory.
// The length comes from getSize, so zero bytes inside an entry survive. A missing entry raises
// from getEntryStream.
std::string entryText(const DArchivePtr& archive, const char* name) {
    DInputStreamPtr in = archive->getEntryStream(str(name));
    return std::string(reinterpret_cast<const char*>(in->getData()), static_cast<size_t>(in->getSize()));
}

// The text of data/b.txt in plain.7z is compared with this, so changing a word here means making
// that fixture again.
std::string sampleText() {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "line " + std::to_string(i) + " of the lantern text, ember and quay\n";
    return s;
}
// The length is given because the bytes contain a zero, at which a plain C string would end. The
// 7z fixtures hold the same 24 bytes as data/a.png.
const std::string kPng("\x89PNG fake image bytes\x00\x01\x02", 24);

// A file that cannot be opened gives an empty result and no error here; the failure then shows up
// when the archive is opened.
Bytes fixture(const char* name) {
    std::ifstream in(std::string(OSTREL_IO_DATA) + "/" + name, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    return Bytes(s.begin(), s.end());
}

using Archives = IoTest;

TEST_F(Archives, ZipEntriesStoredDeflatedAndWithDescriptors) {
    std::string text = sampleText();
    // The entries differ in how they are stored: plain, deflated, followed by a data descriptor
    // with or without its signature, named with a backslash, and empty.
    Bytes zip = ZipWriter::write({
        {"data/a.png", kPng},
        {"data/b.txt", text, true},
        {"later.txt", text, true, ZipEntry::kDescriptor},
        {"bare.txt", "no signature", false, ZipEntry::kDescriptorNoSignature},
        {"win\\path.txt", "backslash"},
        {"empty", ""},
    });
    DArchivePtr archive = DArchive::open(memoryOf(zip), nullptr);
    EXPECT_EQ(entryText(archive, "data/a.png"), kPng);
    // Lookup ignores a leading slash and treats both kinds of slash alike. This holds for stored
    // names as well, as win\path.txt is found as win/path.txt.
    EXPECT_EQ(entryText(archive, "/data/a.png"), kPng);
    EXPECT_EQ(entryText(archive, "data\\a.png"), kPng);
    EXPECT_EQ(entryText(archive, "data/b.txt"), text);
    EXPECT_EQ(entryText(archive, "later.txt"), text);
    // With a data descriptor the size follows the data, so it cannot be taken from the local
    // header alone.
    EXPECT_EQ(archive->getEntrySize(str("later.txt")), static_cast<int32_t>(text.size()));
    EXPECT_EQ(entryText(archive, "bare.txt"), "no signature");
    EXPECT_EQ(entryText(archive, "win/path.txt"), "backslash");
    EXPECT_EQ(archive->getEntryStream(str("empty"))->available(), 0);
    // The stream keeps the name as the caller wrote it, not the form used for the lookup.
    EXPECT_TRUE(archive->getEntryStream(str("\\data\\a.png"))->getName()->equals(u"\\data\\a.png"));
    EXPECT_FALSE(archive->contains(str("data/none")));
    // For a missing name contains and getEntrySize answer quietly; only asking for the stream
    // raises.
    EXPECT_EQ(archive->getEntrySize(str("data/none")), -1);
    EXPECT_EQ(raised([&] { archive->getEntryStream(str("data/none")); }), lang::DIOException);
    EXPECT_EQ(archive->getEntryNames()->length(), 6);
    EXPECT_EQ(raised([&] { archive->getEntryStream(nullptr); }), lang::DNullPointerException);
}

// The comment length is a 16-bit field, so 65535 is its limit and the 22-byte end record can start
// 65557 bytes before the end. The entry of 70000 bytes keeps the archive longer than that, so a
// search over the tail alone has to reach exactly far enough.
TEST_F(Archives, ZipEndRecordIsFoundBehindTheLongestComment) {
    for (size_t length : {size_t{0}, size_t{65534}, size_t{65535}}) {
        Bytes zip = ZipWriter::write({{"big", std::string(70000, 'b')}, {"a", "x"}}, std::string(length, 'c'));
        DArchivePtr archive = DArchive::open(memoryOf(zip), nullptr);
        EXPECT_EQ(entryText(archive, "a"), "x") << length;
        EXPECT_EQ(static_cast<DZipArchive*>(archive.raw())->getComment()->length(), static_cast<int>(length));
    }
}

TEST_F(Archives, ZipEndRecordSignatureInsideTheCommentIsPassedOver) {
    // The comment holds an end record of its own (no entries, nothing after it but text):
    // the record whose comment reaches the archive's end is the archive's.
    std::string comment = std::string("PK\x05\x06", 4) + std::string(18, '\0') + "after the copy";
    // The false record is 4 + 18 = 22 bytes with a comment length of zero, and 14 characters
    // follow it. A search from the end meets it first, but its comment would stop 14 bytes short
    // of the archive's end, so the search has to go on to the real one.
    Bytes zip = ZipWriter::write({{"a", "x"}}, comment);
    DArchivePtr archive = DArchive::open(memoryOf(zip), nullptr);
    EXPECT_EQ(entryText(archive, "a"), "x");
    EXPECT_EQ(static_cast<DZipArchive*>(archive.raw())->getComment()->length(), static_cast<int>(comment.size()));
}

TEST_F(Archives, DamagedZipsRaiseIoErrors) {
    Bytes good = ZipWriter::write({{"a.txt", sampleText(), true}, {"s.txt", "stored"}});
    // Opening and lookup both run inside raised, so these checks do not say which of the two steps
    // noticed the damage.
    auto entryFails = [](Bytes zip, const char* name) {
        return raised([&] { DArchive::open(memoryOf(zip), nullptr)->getEntryStream(str(name)); });
    };
    Bytes crc = good;
    crc[14] ^= 1;  // local CRC of a.txt
    EXPECT_EQ(entryFails(crc, "a.txt"), lang::DIOException);
    Bytes data = good;
    // The local header takes 30 bytes and the name a.txt five, so without an extra field the data
    // starts at 35 and this byte is the sixth of it.
    data[40] ^= 0x55;  // inside a.txt's deflated bytes
    EXPECT_EQ(entryFails(data, "a.txt"), lang::DIOException);
    Bytes method = good;
    // Offset 8 of the first local header is the low byte of the compression method.
    method[8] = 99;
    EXPECT_EQ(entryFails(method, "a.txt"), lang::DIOException);

    // A local header that claims far more data than the archive holds.
    Bytes huge = ZipWriter::write({{"s.txt", "stored"}});
    // These are the two four-byte size fields, packed and unpacked. Each becomes 0x7F7F7F7F, or
    // 2139062143, which is still positive as int32_t, so a test for negative sizes alone would not
    // catch it. Here open itself has to fail.
    for (int i : {18, 19, 20, 21, 22, 23, 24, 25}) huge[static_cast<size_t>(i)] = 0x7F;
    EXPECT_EQ(raised([&] { DArchive::open(memoryOf(huge), nullptr); }), lang::DIOException);

    // 19 bytes are fewer than the 22 of the smallest end record.
    EXPECT_EQ(raised([] { DArchive::open(memoryOf(Bytes(19, 0)), nullptr); }), lang::DIOException);
    Bytes cut(good.begin(), good.end() - 30);
    // An end record without a comment is 22 bytes, so cutting 30 removes it whole. Any error will
    // do here.
    EXPECT_NE(raised([&] { DArchive::open(memoryOf(cut), nullptr); }), 0u);
    EXPECT_EQ(raised([] { DArchive::open(nullptr, nullptr); }), lang::DNullPointerException);
}

TEST_F(Archives, SevenZipFixturesOpenAndCheckTheirEntries) {
    std::string text = sampleText();
    for (const char* name : {"plain.7z", "copy.7z"}) {
        // The caller names no format; open picks the class from the bytes, which the cast below
        // confirms. The second argument makes no difference to plain.7z, which is opened again
        // with null further down.
        DArchivePtr archive = DArchive::open(memoryOf(fixture(name)), str("ignored"));
        ASSERT_NE(dynamic_cast<D7zipArchive*>(archive.raw()), nullptr) << name;
        EXPECT_EQ(entryText(archive, "data/a.png"), kPng) << name;
        EXPECT_EQ(entryText(archive, "\\\\data/a.png"), kPng) << name;
        EXPECT_EQ(archive->getEntrySize(str("data/a.png")), 24);
        DInputStreamPtr in = archive->getEntryStream(str("/data\\a.png"));
        EXPECT_TRUE(in->getName()->equals(u"/data\\a.png"));
        // The stream leads back to the very archive it came from.
        EXPECT_EQ(static_cast<D7zipInputStream*>(in.raw())->getArchive().raw(), archive.raw());
    }
    DArchivePtr plain = DArchive::open(memoryOf(fixture("plain.7z")), nullptr);
    EXPECT_EQ(entryText(plain, "data/b.txt"), text);
    EXPECT_EQ(plain->getEntryStream(str("empty.txt"))->available(), 0);
    // A folder name is not found here, although entries lie below it.
    EXPECT_FALSE(plain->contains(str("data")));
    EXPECT_EQ(plain->getEntrySize(str("missing")), -1);
    EXPECT_EQ(plain->getEntryNames()->length(), 7);
    // "Aa" and "BB" have one name hash: names are told apart in full.
    EXPECT_EQ(entryText(plain, "Aa"), "first");
    // Under the usual string hash with factor 31 both come to 2112: 65 * 31 + 97 and 66 * 31 + 66.
    EXPECT_EQ(entryText(plain, "BB"), "second");
    EXPECT_EQ(raised([&] { plain->getEntryStream(str("missing")); }), lang::DIOException);

    // Both entries in one folder: the archive opens and lists them, but neither is read.
    DArchivePtr solid = DArchive::open(memoryOf(fixture("solid.7z")), nullptr);
    EXPECT_TRUE(solid->contains(str("data/b.txt")));
    // The size comes from the archive's listing, so it is known even where the data cannot be
    // read.
    EXPECT_EQ(solid->getEntrySize(str("data/a.png")), 24);
    EXPECT_EQ(raised([&] { solid->getEntryStream(str("data/a.png")); }), lang::DIOException);
    EXPECT_EQ(raised([&] { solid->getEntryStream(str("data/b.txt")); }), lang::DIOException);
}

TEST_F(Archives, SevenZipDamageIsCaughtByItsChecks) {
    Bytes plain = fixture("plain.7z");
    // Every single-byte change of the copy archive's data or headers fails a check or still
    // decodes the right bytes; nothing else may come out.
    Bytes copy = fixture("copy.7z");
    for (size_t i = 0; i < copy.size(); ++i) {
        Bytes bad = copy;
        // Each pass flips one bit in a fresh copy, so damage never adds up from byte to byte.
        bad[i] ^= 0x20;
        try {
            DArchivePtr archive = DArchive::open(memoryOf(bad), nullptr);
            // An archive that opens but no longer has the entry is accepted. What fails the test
            // is wrong content or an error other than DIOException.
            if (archive->contains(str("data/a.png"))) {
                EXPECT_EQ(entryText(archive, "data/a.png"), kPng) << i;
            }
        } catch (const lang::DExceptionBase& e) {
            EXPECT_TRUE(e.is(lang::DIOException)) << i;
        }
    }
    Bytes packed = plain;
    // The 7z start header takes 32 bytes, so offset 40 is eight bytes into the packed data that
    // follows it.
    packed[40] ^= 0x01;  // inside the first folder's LZMA data
    try {
        DArchivePtr archive = DArchive::open(memoryOf(packed), nullptr);
        for (const char* name : {"data/a.png", "data/b.txt"}) {
            // The inner try belongs to one entry, so an error from the first does not keep the
            // second from being tried.
            try {
                std::string got = entryText(archive, name);
                EXPECT_TRUE(got == kPng || got == sampleText()) << name;
            } catch (const lang::DExceptionBase& e) {
                EXPECT_TRUE(e.is(lang::DIOException));
            }
        }
    } catch (const lang::DExceptionBase& e) {
        EXPECT_TRUE(e.is(lang::DIOException));
    }
}

TEST_F(Archives, OpenFromAFileAndFromTheDefaultArchive) {
    put(rom() / "game.dat", fixture("plain.7z"));
    DArchivePtr archive = DArchive::open(DInputStreamPtr(DFileInputStream::open(str("game.dat"), false)), nullptr);
    EXPECT_EQ(entryText(archive, "data/a.png"), kPng);
    // This open takes only an entry name and looks in the default archive, so it raises as long as
    // none is set. The test relies on earlier ones having left none behind.
    EXPECT_EQ(raised([] { D7zipInputStream::open(str("data/a.png")); }), lang::DIOException);
    DArchive::setDefaultArchive(archive);
    EXPECT_EQ(D7zipInputStream::open(str("data/a.png"))->available(), 24);
    // Without this the archive would stay alive and later tests would find it as their default.
    DArchive::setDefaultArchive(nullptr);
}

TEST_F(Archives, DefaultArchiveSwapHoldsTheNewOneFirst) {
    // An archive that counts its destructions and what the default is while it goes.
    struct Counted final : DArchive {
        Counted(int* gone, DArchive** seen) : gone(gone), seen(seen) {}
        // Runs while setDefaultArchive is swapping, so what it records shows whether the new
        // archive was already in place when the old one was released.
        ~Counted() override {
            ++*gone;
            *seen = DArchive::getDefaultArchive().raw();
        }
        // The remaining overrides only make the class concrete; the test calls none of them.
        DInputStreamPtr getEntryStream(const DStringPtr&) override { return nullptr; }
        bool contains(const DStringPtr&) override { return false; }
        int32_t getEntrySize(const DStringPtr&) override { return -1; }
        lang::DStringArrayPtr getEntryNames() override { return nullptr; }
        void openArchive(const DInputStreamPtr&, const DStringPtr&) override {}
        int* gone;
        DArchive** seen;
    };
    int goneA = 0, goneB = 0;
    // Starting from null means that the later match with b can only come from a destructor having
    // run.
    DArchive* seen = nullptr;
    DArchive* a = new Counted(&goneA, &seen);
    DArchive::setDefaultArchive(DArchivePtr(a));
    // A swap that released the old archive before holding the new one could destroy the object it
    // is about to store.
    DArchive::setDefaultArchive(DArchive::getDefaultArchive());
    EXPECT_EQ(goneA, 0) << "the same archive again stays alive";
    DArchive* b = new Counted(&goneB, &seen);
    DArchive::setDefaultArchive(DArchivePtr(b));
    EXPECT_EQ(goneA, 1);
    EXPECT_EQ(seen, b) << "the old one goes after the new one is held";
    DArchive::setDefaultArchive(nullptr);
    EXPECT_EQ(goneB, 1);
}

// Archives made by the 7-Zip tool when it is installed: larger entries, names in sub-folders,
// the xz coders with a branch filter, one folder per entry; and solid folders of several
// entries, which open and list their names while no entry of them is read.
TEST_F(Archives, SevenZipToolArchivesRead) {
    if (std::system("command -v 7zz >/dev/null 2>&1") != 0) GTEST_SKIP() << "7zz is not installed";
    std::string big;
    // The multiplication scatters the numbers so that the text is not trivially repetitive: 0,
    // 7919, 5831 and so on. The largest product, 19999 * 7919, still fits in an int.
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 10007) + (i % 13 ? " " : "\n");
    // Call instructions for the branch filter to rewrite.
    std::string code;
    for (int i = 0; i < 4000; ++i) code += std::string("\xE8") + char(i & 0xff) + char(i >> 8) + "\0\0\x90";
    put(base_ / "src" / "maps" / "big.txt", big);
    put(base_ / "src" / "maps" / "deep" / "x.bin", kPng);
    put(base_ / "src" / "maps" / "code.bin", code);
    const struct {
        const char* methods;
        bool solid;
    } cases[] = {
        {"-m0=LZMA -ms=off", false},          {"-m0=LZMA2 -ms=off", false},
        {"-mf=BCJ -m0=LZMA2 -ms=off", false}, {"-mf=BCJ -m0=LZMA -ms=off", false},
        {"-mf=Delta:4 -m0=LZMA2 -ms=off", false}, {"-m0=LZMA2 -ms=on", true},
        {"-mf=BCJ -m0=LZMA -ms=on", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methods);
        // The tool's a command adds to an archive that already exists, so the one from the
        // previous case has to go first.
        fs::remove(base_ / "t.7z");
        // The command runs inside src so that names start with maps/. The paths are quoted, but
        // the methods are not, because one string may hold several switches.
        std::string command = "cd '" + (base_ / "src").string() + "' && 7zz a -t7z " + c.methods + " '" +
                              (base_ / "t.7z").string() + "' maps >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(base_ / "t.7z", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        DArchivePtr archive;
        EXPECT_EQ(raised([&] { archive = DArchive::open(memoryOf(Bytes(bytes.begin(), bytes.end())), nullptr); }), 0u);
        // A failed open has been reported by the line above; going on would use a null archive.
        if (!archive) continue;
        EXPECT_EQ(archive->getEntryNames()->length(), 5) << "three files and two folders";
        for (const auto& [name, want] : {std::pair{"maps/big.txt", big}, std::pair{"maps\\deep\\x.bin", std::string(kPng)},
                                         std::pair{"maps/code.bin", code}}) {
            EXPECT_TRUE(archive->contains(str(name))) << name;
            EXPECT_EQ(archive->getEntrySize(str(name)), static_cast<int32_t>(want.size())) << name;
            std::string got;
            // When entryText raises, the assignment never happens and got stays empty, which is
            // what the solid cases expect below.
            const uint32_t error = raised([&] { got = entryText(archive, name); });
            EXPECT_EQ(error, c.solid ? lang::DIOException : 0u) << name;
            EXPECT_EQ(got, c.solid ? "" : want) << name;
        }
    }
}

}  // namespace
}  // namespace qmt::test
