#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/engine/core/crt/crt_fixture.h"

namespace zu::test {
namespace {

using CrtFiles = CrtTest;

TEST_F(CrtFiles, WriteThenReadBackThroughFileStreams) {
    FILE* f = fopen("ram://save.dat", "w");
    ASSERT_NE(f, nullptr);
    // The stream records a binary mode although the caller asked for text.
    EXPECT_STREQ(f->mode, "wb");
    EXPECT_EQ(fwrite("hello", 1, 5, f), 5u);
    EXPECT_EQ(fprintf(f, " %d", 42), 3);
    EXPECT_EQ(ferror(f), 0);
    // The stream is closed before the file is read from outside, so that nothing written can still
    // be on its way.
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(Get(base_ / "ram" / "save.dat"), "hello 42");

    f = fopen("ram://save.dat", "r");
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    // 16 bytes are asked for and 8 exist: "hello" has 5 and " 42" has 3. The zeroed buffer
    // supplies the terminator for the comparison.
    EXPECT_EQ(fread(buffer, 1, sizeof(buffer), f), 8u);
    EXPECT_STREQ(buffer, "hello 42");
    EXPECT_EQ(fgetc(f), -1);
    EXPECT_NE(feof(f), 0);
    fclose(f);
}

TEST_F(CrtFiles, PushedBackBytesComeFirstLastPushedFirst) {
    Put(base_ / "rom" / "x.txt", "file");
    FILE* f = fopen("rom://x.txt", "r");
    ASSERT_NE(f, nullptr);
    // A stream holds 15 pushed-back bytes, here 'a' to 'o'; the 16th is refused with -1.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ungetc('a' + i, f), 'a' + i);
    EXPECT_EQ(ungetc('z', f), -1);
    EXPECT_EQ(ungetc(-1, f), -1);
    char buffer[20] = {};
    // 15 pushed-back bytes and the file's 4 make 19. They come out from 'o' down to 'a', and only
    // then does the file follow.
    EXPECT_EQ(fread(buffer, 1, 19, f), 19u);
    EXPECT_EQ(std::string(buffer), "onmlkjihgfedcbafile");
    fclose(f);
}

TEST_F(CrtFiles, FtellCountsPushedBackBytes) {
    Put(base_ / "rom" / "x.txt", "abcdef");
    FILE* f = fopen("rom://x.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'a');
    EXPECT_EQ(fgetc(f), 'b');
    ungetc('b', f);
    // Two bytes were read and one was pushed back, so the position is 2 - 1 = 1.
    EXPECT_EQ(ftell(f), 1);
    // Standard C drops pushed-back bytes on a seek; this layer keeps them. The 'b' is delivered
    // first, then 'e' from offset 4.
    EXPECT_EQ(fseek(f, 4, 0), 0);
    EXPECT_EQ(fgetc(f), 'b') << "pushed-back bytes stay over a seek";
    EXPECT_EQ(fgetc(f), 'e');
    fclose(f);
}

TEST_F(CrtFiles, BadStreamsAndDescriptorsSetEbadf) {
    // A zeroed record that fopen never handed out must be refused, not used as a stream.
    FILE bogus{};
    // Errno is cleared before a call under test, so that the value read afterwards belongs to that
    // call.
    Errno() = 0;
    EXPECT_EQ(fclose(&bogus), -1);
    EXPECT_EQ(Errno(), kEBADF);
    Errno() = 0;
    char c;
    EXPECT_EQ(read(77, &c, 1), -1);
    EXPECT_EQ(Errno(), kEBADF);
    Errno() = 0;
    EXPECT_EQ(close(140), -1);
    EXPECT_EQ(Errno(), kEBADF);
    EXPECT_EQ(close(1), 0);
}

TEST_F(CrtFiles, MissingFileFailsWithEnoent) {
    Errno() = 0;
    EXPECT_EQ(fopen("rom://none.txt", "r"), nullptr);
    EXPECT_EQ(Errno(), kENOENT);
    // A file opens, a missing file and a directory fail alike.
    Put(base_ / "rom" / "d" / "f.txt", "f");
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {{"rom://d/f.txt", true}, {"rom://none.txt", false}, {"rom://d", false}, {"rom://d/", false}};
    for (const Case& c : cases) {
        Errno() = 0;
        FILE* f = fopen(c.path, "rb");
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        // A successful open must leave Errno at 0 too, so an error met on the way may not show
        // through.
        EXPECT_EQ(Errno(), c.opens ? 0 : kENOENT) << c.path;
        if (f) {
            EXPECT_EQ(fclose(f), 0);
        }
    }
    Errno() = 0;
    EXPECT_EQ(open("rom://none.txt", 0, nullptr), -1);
    EXPECT_EQ(Errno(), kENOENT);
}

// The launcher's calls that look a path up, counted through a copy of the table.
int g_lookups = 0;
int32_t (*g_fileOpen)(const char*, const char*);
int64_t (*g_fileGetFileInt)(const char*, int32_t);
int32_t (*g_fileCheckExists)(const char*);
// The comma counts the call first and then answers with the launcher's own result, so the layer
// behaves as it would without counting.
int32_t CountedOpen(const char* path, const char* mode) { return ++g_lookups, g_fileOpen(path, mode); }
int64_t CountedGetFileInt(const char* path, int32_t property) {
    return ++g_lookups, g_fileGetFileInt(path, property);
}
int32_t CountedCheckExists(const char* path) { return ++g_lookups, g_fileCheckExists(path); }

// Has to give the same hashes as the launcher's table, or no entry would be replaced. For "a" it
// is 5381 * 33 + 97 = 177670. The cast keeps bytes above 127 positive.
uint32_t Djb2(const char* name) {
    uint32_t h = 5381;
    while (*name) h = h * 33 + uint8_t(*name++);
    return h;
}

TEST_F(CrtFiles, AnOpenAsksTheLauncherOnceWhetherItFindsTheFileOrNot) {
    // The function pointers are copied, so replacing entries leaves table_ as it was for the
    // binding at the end.
    std::vector<k7q::SystemApiFunction> funcs(table_.funcs, table_.funcs + table_.count);
    for (uint32_t i = 0; i < table_.count; ++i) {
        // A reference, so that the assignments below change the entry in the copy.
        k7q::SystemApiFunction& f = funcs[i];
        if (table_.hashes[i] == Djb2("k7qFileOpen")) {
            g_fileOpen = reinterpret_cast<decltype(g_fileOpen)>(f);
            f = reinterpret_cast<k7q::SystemApiFunction>(&CountedOpen);
        } else if (table_.hashes[i] == Djb2("k7qFileGetFileInt")) {
            g_fileGetFileInt = reinterpret_cast<decltype(g_fileGetFileInt)>(f);
            f = reinterpret_cast<k7q::SystemApiFunction>(&CountedGetFileInt);
        } else if (table_.hashes[i] == Djb2("k7qFileCheckExists")) {
            g_fileCheckExists = reinterpret_cast<decltype(g_fileCheckExists)>(f);
            f = reinterpret_cast<k7q::SystemApiFunction>(&CountedCheckExists);
        }
    }
    k7q::SystemApiTable counted = table_;
    // Both pointers lead to the copy, so the counting functions are found through either.
    counted.funcs = counted.rawFuncs = funcs.data();
    ApiBind(&counted);
    Put(base_ / "rom" / "d" / "f.txt", "f");
    // A folder gives no stream (it would read nothing and seek nowhere), only a descriptor.
    struct Case { const char* path; bool opens; };
    for (Case c : {Case{"rom://d/f.txt", true}, Case{"rom://none.txt", false}, Case{"rom://d", false}}) {
        g_lookups = 0;
        FILE* f = fopen(c.path, "rb");
        EXPECT_EQ(f != nullptr, c.opens) << c.path;
        if (f) fclose(f);
        // The count is read after fclose, so closing may not look the path up either.
        EXPECT_EQ(g_lookups, 1) << c.path;
    }
    // The binding is global and would otherwise keep sending calls through the counting functions.
    ApiBind(&table_);
    int fd = open("rom://d", 0, nullptr);
    EXPECT_GE(fd, 0);
    char byte = 0;
    // A folder's descriptor can be opened and closed, but reading from it fails as a bad
    // descriptor.
    EXPECT_EQ(read(fd, &byte, 1), -1);
    EXPECT_EQ(Errno(), kEBADF);
    EXPECT_EQ(close(fd), 0);
}

TEST_F(CrtFiles, AllFileDescriptorsStayClearOfTheSocketRange) {
    Put(base_ / "rom" / "x.txt", "x");
    std::set<int> seen;
    std::vector<int> fds;
    for (int i = 0; i < kFileDescriptorCount; ++i) {
        int fd = open("rom://x.txt", 0, nullptr);
        ASSERT_GE(fd, 0) << i;
        // File descriptors lie on both sides of the socket range, so a number from one family can
        // never be taken for the other.
        EXPECT_TRUE(fd < kSocketDescriptorFirst || fd >= kSocketDescriptorFirst + kSocketDescriptorCount) << fd;
        EXPECT_TRUE(seen.insert(fd).second);
        fds.push_back(fd);
        if (i == 127) break;
    }
    Errno() = 0;
    EXPECT_EQ(open("rom://x.txt", 0, nullptr), -1);
    EXPECT_EQ(Errno(), kENOMEM);
    // Descriptors above the socket range close as files.
    for (int fd : fds) EXPECT_EQ(close(fd), 0) << fd;
}

// A probe that finds its file with every descriptor taken (by folders, which hold no file of
// the launcher) fails as out of memory and leaves no file of the launcher open behind it.
TEST_F(CrtFiles, ProbeWithEveryDescriptorTakenLeavesNoFileOpen) {
    Put(base_ / "rom" / "d" / "x.txt", "x");
    std::vector<int> fds;
    for (int i = 0; i < kFileDescriptorCount; ++i) {
        fds.push_back(open("rom://d", 0, nullptr));
        ASSERT_GE(fds.back(), 0) << i;
    }
    // One file left open per round would add up to 200 and use up descriptors or launcher files.
    // The missing name must still answer kENOENT, so a full descriptor table may not hide that the
    // file is absent.
    for (int round = 0; round < 200; ++round) {
        Errno() = 0;
        EXPECT_EQ(fopen("rom://d/x.txt", "rb"), nullptr);
        EXPECT_EQ(Errno(), kENOMEM);
        Errno() = 0;
        EXPECT_EQ(fopen("rom://d/none.txt", "rb"), nullptr);
        EXPECT_EQ(Errno(), kENOENT);
    }
    for (int fd : fds) EXPECT_EQ(close(fd), 0);
    // Every file of the launcher is free again.
    fds.clear();
    // Taking every descriptor with a real file shows that none was lost: a single file still open
    // in the launcher could make one of these opens fail.
    for (int i = 0; i < kFileDescriptorCount; ++i) {
        fds.push_back(open("rom://d/x.txt", 0, nullptr));
        ASSERT_GE(fds.back(), 0) << i;
    }
    for (int fd : fds) EXPECT_EQ(close(fd), 0);
}

TEST_F(CrtFiles, StatOfDirectoryAndFile) {
    Put(base_ / "ram" / "d" / "f.bin", "12345");
    StatRecord s{};
    ASSERT_EQ(stat("ram://d", &s), 0);
    // The mode carries only the POSIX type bits: 0x4000 for a directory, 0x8000 for a regular file
    // and, for descriptor 2 below, 0x2000 for a character device. No permission bits are set.
    EXPECT_EQ(s.mode, 0x4000u);
    EXPECT_EQ(s.size, 0u);
    EXPECT_EQ(s.uid, 1000);
    EXPECT_EQ(s.gid, 1000);
    EXPECT_EQ(s.blksize, 4096u);
    ASSERT_EQ(stat("ram://d/f.bin", &s), 0);
    EXPECT_EQ(s.mode, 0x8000u);
    EXPECT_EQ(s.size, 5u);
    Errno() = 0;
    EXPECT_EQ(stat("ram://d/none", &s), -1);
    EXPECT_EQ(Errno(), kENOENT);
    EXPECT_EQ(stat("", &s), -1);
    ASSERT_EQ(fstat(2, &s), 0);
    EXPECT_EQ(s.mode, 0x2000u);
}

TEST_F(CrtFiles, DirectoryListingGivesTypes) {
    Put(base_ / "ram" / "d" / "f.bin", "1");
    ASSERT_EQ(mkdir("ram://d/sub"), 0);
    DIR* dir = opendir("ram://d");
    ASSERT_NE(dir, nullptr);
    // Type 4 marks a folder, and the added slash makes a wrong type show up as a missing name.
    // Only membership is checked, so further entries do no harm.
    std::set<std::string> names;
    while (DirEntry* e = readdir(dir)) names.insert(std::string(e->name) + (e->type == 4 ? "/" : ""));
    EXPECT_EQ(closedir(dir), 0);
    EXPECT_TRUE(names.count("f.bin")) << names.size();
    EXPECT_TRUE(names.count("sub/"));
    EXPECT_EQ(remove("ram://d/f.bin"), 0);
    EXPECT_FALSE(std::filesystem::exists(base_ / "ram" / "d" / "f.bin"));
}

TEST_F(CrtFiles, MemoryFamily) {
    free(nullptr);
    auto* p = static_cast<uint8_t*>(calloc(4, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], 0);
    // The block may move, so the old pointer is replaced and only the new one is freed.
    p = static_cast<uint8_t*>(realloc(p, 64));
    ASSERT_NE(p, nullptr);
    free(p);
    Errno() = 0;
    EXPECT_EQ(calloc(SIZE_MAX / 2, 4), nullptr) << "count times size wraps";
    EXPECT_EQ(Errno(), kENOMEM);
}

TEST_F(CrtFiles, GetenvKnowsOnlyHome) {
    ASSERT_NE(getenv("HOME"), nullptr);
    EXPECT_STREQ(getenv("HOME"), "/");
    // A name that is only the beginning of a known one must not match.
    EXPECT_EQ(getenv("HOM"), nullptr);
    Errno() = 0;
    EXPECT_EQ(getenv(nullptr), nullptr);
    EXPECT_EQ(Errno(), kEINVAL);
}

TEST_F(CrtFiles, TimeIsUtcSeconds) {
    int64_t out = 0;
    int64_t t = time(&out);
    EXPECT_EQ(t, out);
    EXPECT_GT(t, 1600000000);
    // A negative value means, in standard C, that nothing is known about daylight saving time.
    EXPECT_EQ(localtime(&t)->isdst, -1);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

TEST_F(CrtFiles, FailedWriteSetsTheErrorIndicator) {
    Put(base_ / "rom" / "ro.txt", "x");
    FILE* f = fopen("rom://ro.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ferror(f), 0);
    // The stream was opened for reading, so no item is written. The indicator then stays set until
    // clearerr takes it away.
    EXPECT_EQ(fwrite("abc", 1, 3, f), 0u);
    EXPECT_NE(ferror(f), 0) << "a lost write must not look like success";
    clearerr(f);
    EXPECT_EQ(ferror(f), 0);
    fclose(f);
}

}  // namespace
}  // namespace zu::test
