/*
 * Checks the path and bounded string helpers on plain character buffers, with no launcher table
 * and no files. Most tests walk a table of inputs and expected results and name the failing input
 * in the message. Some helpers change the path in place, others write to a buffer of kPathMax
 * characters that the caller provides.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/crt/crt.h"

namespace zu {
namespace {

struct NormaliseCase {
    const char* in;
    const char* out;
};

TEST(CrtPaths, NormaliseKeepingCase) {
    // In the first case ".." takes away "b", while ".", the doubled slash and the last slash
    // vanish. A ".." with nothing before it to remove stays, also after "c:", and a path that
    // shrinks to nothing becomes ".".
    const NormaliseCase cases[] = {
        {"rom://a/b/../c/./d//e/", "rom://a/c/d/e"},
        {"rom:///abc", "rom://abc"},
        {"../x", "../x"},
        {"c:/..", "c:/.."},
        {"a/../..", ".."},
        {"x/..", "."},
        {"/", "/"},
        {"./", "."},
        {"A\\B\\C", "A/B/C"},
        {"a/./b", "a/b"},
        {"a/.", "a"},
        {"a/b/ \r", "a/b"},
    };
    for (const auto& c : cases) {
        char path[kPathMax];
        strlcpy(path, c.in, sizeof(path));
        PathNormalise(path, true);
        EXPECT_STREQ(path, c.out) << c.in;
    }
}

TEST(CrtPaths, NormaliseWithoutKeepCaseLowersLetters) {
    char path[kPathMax] = "ROM://Data\\X.TXT";
    // The scheme is lowered along with the rest, and the backslash becomes a slash.
    PathNormalise(path, false);
    EXPECT_STREQ(path, "rom://data/x.txt");
}

TEST(CrtPaths, ResolveJoinsRelativePathsToTheRoot) {
    // Each result equals its input: resolving keeps ".." and leaves the clean-up to PathNormalise.
    const NormaliseCase cases[] = {
        {"data/x.txt", "data/x.txt"},
        {"/abs/../x", "/abs/../x"},
        {"ram://a/../b", "ram://a/../b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[kPathMax];
        PathResolve(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(CrtPaths, AppendInsertsOrDropsOneSeparator) {
    const struct {
        const char* dest;
        const char* text;
        // One separator remains whether neither or both sides bring one. An existing backslash is
        // kept, and an empty side adds none.
        const char* out;
    } cases[] = {{"a", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a\\", "b", "a\\b"}, {"", "b", "b"}, {"a", "", "a"}};
    for (const auto& c : cases) {
        char dest[kPathMax];
        strlcpy(dest, c.dest, sizeof(dest));
        PathAppend(dest, c.text, sizeof(dest));
        EXPECT_STREQ(dest, c.out) << c.dest << " + " << c.text;
    }
    // Three characters and the terminator fill the buffer, so there is no room and the text stays
    // whole.
    char full[4] = "abc";
    PathAppend(full, "d", sizeof(full));
    EXPECT_STREQ(full, "abc");
}

TEST(CrtPaths, DirectoryExtensionAndFileName) {
    char out[kPathMax];
    PathDirectory("a/b//c", out);
    EXPECT_STREQ(out, "a/b");
    PathDirectory("/a", out);
    EXPECT_STREQ(out, "");
    PathDirectory("name", out);
    EXPECT_STREQ(out, "");
    // The search for the dot does not stop at a slash, so a dot in a folder name counts.
    PathExtension("a.b/c", out);
    EXPECT_STREQ(out, "b/c");
    PathExtension("a.", out);
    EXPECT_STREQ(out, "");
    PathExtension("abc", out);
    EXPECT_STREQ(out, "");
    // Without the extension the name is cut at its first dot, not its last.
    PathFileName("x/y\\a.tar.gz", out, false);
    EXPECT_STREQ(out, "a");
    PathFileName("x/y\\a.tar.gz", out, true);
    EXPECT_STREQ(out, "a.tar.gz");
}

TEST(CrtPaths, StrlcpyAndStrlcatAnswerTheLengthTried) {
    char b[4];
    // The answer is the source's length, 5, though only 3 characters fit; an answer not below the
    // buffer size means the text was cut.
    EXPECT_EQ(strlcpy(b, "hello", sizeof(b)), 5u);
    EXPECT_STREQ(b, "hel");
    // 3 characters present plus 2 to add make 5, although nothing could be added.
    EXPECT_EQ(strlcat(b, "xy", sizeof(b)), 5u);
    EXPECT_STREQ(b, "hel");
    char c[8] = "ab";
    EXPECT_EQ(strlcat(c, "cd", sizeof(c)), 4u);
    EXPECT_STREQ(c, "abcd");
}

TEST(CrtPaths, FileErrorsMapToErrno) {
    EXPECT_EQ(ErrnoFromFileError(4, false), kENOENT);
    EXPECT_EQ(ErrnoFromFileError(11, true), kENOTDIR);
    EXPECT_EQ(ErrnoFromFileError(1001, false), kEEXIST);
    EXPECT_EQ(ErrnoFromFileError(1003, false), kEACCES);
    EXPECT_EQ(ErrnoFromFileError(7, false), kENOMEM);
}

}  // namespace
}  // namespace zu
