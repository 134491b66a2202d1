/*
 * Checks path resolution, directory calls and the file streams against real directories on the
 * host. A test prepares or inspects files through rom() and ram() with the standard library, and
 * goes through the framework's classes for the other side. Plain paths resolve onto the writable
 * ram drive; input looks in rom first, while output goes to ram.
 */
#include <algorithm>

#include "framework/ostrel/src/common/io/file.h"
#include "tests/framework/io/io_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::io;
using lang::DStringPtr;

using Files = IoTest;

// Sorts the names because a directory listing has no fixed order. The array must not be null, as
// list gives for a plain file.
std::vector<std::string> listed(const lang::DStringArrayPtr& names) {
    std::vector<std::string> out;
    for (int i = 0; i < names->length(); ++i) out.push_back(utf8(DStringPtr(names->elementAt(i))));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Files, PathsResolveOntoTheWritableDrive) {
    struct Case {
        const char* path;
        const char16_t* resolved;
    } cases[] = {
        {"save/a.bin", u"ram://save/a.bin"},
        {"save\\game.dat", u"ram://save/game.dat"},
        {"save//x", u"ram://save/x"},
        {"raw:///tmp/x", u"raw:///tmp/x"},
        {"a/..b", u"ram://a/..b"},
        {"a.b/c", u"ram://a.b/c"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(DFile::forPath(str(c.path))->getResolvedPath()->equals(c.resolved)) << c.path;
    for (const char* bad : {"a/../b", "./a", "a/.", ".", "..", "../x", "a\\..\\b"})
        EXPECT_EQ(raised([&] { DFile::forPath(str(bad)); }), lang::DIllegalArgumentException) << bad;
    EXPECT_EQ(raised([] { DFile::forPath(nullptr); }), lang::DNullPointerException);
}

TEST_F(Files, MkdirsListAndRemove) {
    fs::create_directories(ram() / "a");
    // The result tells whether something was created: false for a folder that is already there,
    // true when missing parents are made along the way.
    EXPECT_FALSE(DFile::forPath(str("a"))->mkdirs());
    EXPECT_TRUE(DFile::forPath(str("a/b/c"))->mkdirs());
    EXPECT_TRUE(fs::is_directory(ram() / "a" / "b" / "c"));
    EXPECT_TRUE(DFile::forPath(str("a/b"))->isDirectory());

    put(ram() / "a" / "f", "x");
    DFilePtr a = DFile::forPath(str("a"));
    // Folders are listed with a trailing slash and files without one.
    EXPECT_EQ(listed(a->list()), (std::vector<std::string>{"b/", "f"}));
    EXPECT_TRUE(DFile::forPath(str("a/f"))->list().isNull());

    EXPECT_TRUE(DFile::forPath(str("a/f"))->remove());
    EXPECT_FALSE(fs::exists(ram() / "a" / "f"));
    // The same call removes an empty folder as well as a file.
    EXPECT_TRUE(DFile::forPath(str("a/b/c"))->remove());
    EXPECT_FALSE(fs::exists(ram() / "a" / "b" / "c"));
    EXPECT_FALSE(DFile::forPath(str("a/none"))->exists());
}

TEST_F(Files, InputLooksInTheDataDriveThenTheWritableOneThenCreates) {
    put(rom() / "data" / "x.txt", "rom bytes");
    put(ram() / "only.txt", "ram bytes");
    DFileInputStreamPtr in = DFileInputStream::open(str("data/x.txt"), false);
    EXPECT_EQ(in->available(), 9);
    lang::DbyteArrayPtr buffer(new lang::DbyteArray(9));
    EXPECT_EQ(in->read(buffer), 9);
    EXPECT_EQ(bytesOf(buffer), Bytes({'r', 'o', 'm', ' ', 'b', 'y', 't', 'e', 's'}));
    // At the end a read into an array returns -1, while the read of a single byte raises
    // DEOFException.
    EXPECT_EQ(in->read(buffer), -1);
    EXPECT_EQ(raised([&] { in->read(); }), lang::DEOFException);
    // Reset goes back to the start even after the end was reached. Skipping the four bytes of "rom
    // " then leaves b as the next one.
    in->reset();
    EXPECT_EQ(in->skip(4), 4);
    EXPECT_EQ(in->getPosition(), 4);
    EXPECT_EQ(in->read(), 'b');
    EXPECT_TRUE(in->getName()->equals(u"data/x.txt"));
    // A file stream offers no block of memory, so callers have to use read.
    EXPECT_EQ(in->getData(), nullptr);

    EXPECT_EQ(DFileInputStream::open(str("only.txt"), false)->read(), 'r');
    EXPECT_EQ(raised([] { DFileInputStream::open(str("none.txt"), false); }), lang::DIOException);
    // With true a file found on neither drive is created empty on the writable one, so its first
    // read is already at the end.
    DFileInputStreamPtr created = DFileInputStream::open(str("new.txt"), true);
    EXPECT_TRUE(fs::exists(ram() / "new.txt"));
    EXPECT_EQ(raised([&] { created->read(); }), lang::DEOFException);
}

TEST_F(Files, OutputTruncatesOrAppends) {
    // The leading slash is dropped: the file lands directly in ram().
    DFileOutputStreamPtr out = DFileOutputStream::open(str("/w.bin"), false);
    out->write(arrayOf("hello"));
    out->write('!');
    // A length of zero is refused as well as a range past the end, here 2 + 5 against 3 bytes.
    // Neither call leaves anything in the file, which holds just hello! afterwards.
    EXPECT_EQ(raised([&] { out->write(arrayOf("abc"), 0, 0); }), lang::DIOException);
    EXPECT_EQ(raised([&] { out->write(arrayOf("abc"), 2, 5); }), lang::DIOException);
    out->flush();
    out->close();
    EXPECT_EQ(raised([&] { out->write('x'); }), lang::DIOException);
    EXPECT_EQ(get(ram() / "w.bin"), "hello!");

    DFileOutputStreamPtr more = DFileOutputStream::open(str("w.bin"), true);
    more->write(arrayOf("++"));
    more->close();
    EXPECT_EQ(get(ram() / "w.bin"), "hello!++");
    // Opening without append empties the file even if nothing is written.
    DFileOutputStream::open(str("w.bin"), false)->close();
    EXPECT_EQ(get(ram() / "w.bin"), "");
    EXPECT_EQ(raised([] { DFileOutputStream::open(str(""), false); }), lang::DStringIndexOutOfBoundsException);
}

TEST_F(Files, UnitsThatCollapseToSeparatorsOrDotsWhenCutToBytesAreRefused) {
    put(ram() / "secret.txt", "do not reach");
    // The folder has to exist; otherwise box/.. could fail in the file system and hide a missing
    // check.
    fs::create_directories(ram() / "box");
    // U+022E and U+012F cut to "." and "/": box/../secret.txt if taken byte by byte.
    const char16_t escape[] = u"box/\u022E\u022E\u012Fsecret.txt";
    DStringPtr path(escape);
    // Creation is allowed here, so the error cannot come from the file merely not being found.
    EXPECT_EQ(raised([&] { DFileInputStream::open(path, true); }), lang::DIOException);
    EXPECT_EQ(raised([&] { DFileOutputStream::open(path, false); }), lang::DIOException);
    // Opening for output without append would have emptied the file, so its intact text shows that
    // it was never reached.
    EXPECT_EQ(get(ram() / "secret.txt"), "do not reach");
    EXPECT_TRUE(pathBytes(DStringPtr(u"caf\u00e9")).raw() != nullptr) << "Latin-1 names still pass";
}

}  // namespace
}  // namespace qmt::test
