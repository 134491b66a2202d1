// The replacing write of whole files: a kill at each of its steps, armed at the write's own
// fault point, leaves the old file or the new one once the reader has taken back what the
// kill left aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/core/crt/crt_fixture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;
using CrtReplace = CrtTest;

std::string ReadWhole(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return "<none>";
    std::string bytes;
    char chunk[256];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CrtReplace, AKillAtEveryStepLeavesTheOldFileOrTheNew) {
    // The new bytes span more than the launcher's block, so that half of them is a torn file.
    const std::string fresh(3000, 'n');
    struct Row {
        ReplaceStep step;
        const char* overOld;     // what the reader finds when an old file was there
        const char* firstWrite;  // and when there was none
    } rows[] = {
        {ReplaceStep::kOpen, "old", "<none>"},     {ReplaceStep::kHalfWritten, "old", "<none>"},
        {ReplaceStep::kSync, "old", "<none>"},     {ReplaceStep::kMarkWhole, "old", "<none>"},
        {ReplaceStep::kStepAside, "old", "new"},   {ReplaceStep::kRenameIn, "new", "new"},
        {ReplaceStep::kRemoveOld, "new", "new"},
    };
    for (const Row& r : rows) {
        for (bool overOld : {true, false}) {
            const std::string where = "step " + std::to_string(int(r.step)) + (overOld ? " over old" : " first");
            fs::remove_all(base_ / "ram" / "save");
            fs::create_directories(base_ / "ram" / "save");
            if (overOld) Put(base_ / "ram" / "save" / "game", "old");
            ReplaceStopBefore(r.step);
            EXPECT_FALSE(ReplaceFile("ram://save/game", fresh.data(), fresh.size())) << where;
            RecoverReplaced("ram://save/game");
            const std::string expected = overOld ? r.overOld : r.firstWrite;
            const std::string got = ReadWhole("ram://save/game");
            EXPECT_EQ(got == fresh ? "new" : got, expected) << where;
            // Nothing the kill left beside it stays: a torn ".game.new" no reader takes goes too.
            EXPECT_EQ(Names(base_ / "ram" / "save"), expected == "<none>" ? std::vector<std::string>{}
                                                                           : std::vector<std::string>{"game"})
                << where;
            // The next write runs whole and tidies up.
            ASSERT_TRUE(ReplaceFile("ram://save/game", "next", 4)) << where;
            EXPECT_EQ(ReadWhole("ram://save/game"), "next") << where;
            EXPECT_EQ(Names(base_ / "ram" / "save"), (std::vector<std::string>{"game"})) << where;
        }
    }
}

TEST_F(CrtReplace, TheOldFileGoesOnceTheNewOneIsWholeWithoutWaitingAside) {
    Put(base_ / "ram" / "game", "old");
    ReplaceStopBefore(ReplaceStep::kRenameIn);
    EXPECT_FALSE(ReplaceFile("ram://game", "new", 3));
    // Only the whole new file is left, under its temporary name.
    EXPECT_EQ(Names(base_ / "ram"), (std::vector<std::string>{".game.tmp"}));
    RecoverReplaced("ram://game");
    EXPECT_EQ(Get(base_ / "ram" / "game"), "new");
    EXPECT_EQ(Names(base_ / "ram"), (std::vector<std::string>{"game"}));
}

TEST_F(CrtReplace, AnOldFileLeftAsideByAKilledWriteIsTakenBack) {
    // A write that set the old file aside before the new one was whole.
    Put(base_ / "ram" / ".game.old", "old");
    RecoverReplaced("ram://game");
    EXPECT_EQ(Get(base_ / "ram" / "game"), "old");
    // And one killed after the new one was whole as well.
    fs::remove(base_ / "ram" / "game");
    Put(base_ / "ram" / ".game.old", "old");
    Put(base_ / "ram" / ".game.tmp", "new");
    RecoverReplaced("ram://game");
    EXPECT_EQ(Get(base_ / "ram" / "game"), "new");
    EXPECT_EQ(Names(base_ / "ram"), (std::vector<std::string>{"game"}));
}

TEST_F(CrtReplace, AWriteThatFailsKeepsTheOldFile) {
    Put(base_ / "ram" / "game", "old");
    // The new file cannot be made, or cannot be marked whole: a folder holds its name.
    for (const char* blocked : {".game.new", ".game.tmp"}) {
        fs::create_directories(base_ / "ram" / blocked / "keep");
        EXPECT_FALSE(ReplaceFile("ram://game", "new", 3)) << blocked;
        EXPECT_EQ(Get(base_ / "ram" / "game"), "old") << blocked;
        fs::remove_all(base_ / "ram" / blocked);
    }
    // A folder of the name itself is never replaced.
    fs::create_directories(base_ / "ram" / "folder");
    EXPECT_FALSE(ReplaceFile("ram://folder", "new", 3));
    EXPECT_TRUE(fs::is_directory(base_ / "ram" / "folder"));
    EXPECT_EQ(Names(base_ / "ram"), (std::vector<std::string>{"folder", "game"}));
    // An empty file is a file too.
    EXPECT_TRUE(ReplaceFile("ram://game", nullptr, 0));
    EXPECT_EQ(Get(base_ / "ram" / "game"), "");
}

}  // namespace
}  // namespace zu::test
