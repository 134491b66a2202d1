/*
 * Builds a game with MakeMidGame, saves it, damages or ages the bytes, and checks what loads back.
 * GameFileBytes and ReadGameFileBytes work on bytes in memory, with a code of 0 for success, while
 * SaveGameFile and LoadGameFile go through the ram folder, add the check and carry the saga in a
 * text file beside the game. The game state is global, so a test saves it, changes it, loads, and
 * takes GameFileBytes again to compare the whole state at once. A refused load has to leave those
 * bytes unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/crt/crt.h"
#include "game/clan/save/game_file.h"
#include "game/clan/world/zone_model.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/save/mid_game.h"
#include "tests/game/clan/save/save_walker.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace save_test {
namespace {

// The saved form of MakeMidGame's three saga entries: a byte order mark, the 1328 entry under a
// title instead of its year, a filler sentence for 1329, which has no entry, and the two entries
// of 1330 joined by a space.
constexpr char kSagaGolden[] =
    "\xEF\xBB\xBF"
    "Ancient Lore\nThe clan was founded. \n\n"
    "1329\nNothing of interest happened this year.\n\n"
    "1330\nCows were lost. A feast.";

class GameFileTest : public clan_test::ClanTest {
protected:
    // The scene file has to be loaded before MakeMidGame, which queues scene 30 and sets a play
    // count only if ScenePlayCounts gives it an array.
    void SetUp() override {
        ClanTest::SetUp();
        sceneasm::SceneImage image;
        std::string error;
        ASSERT_TRUE(sceneasm::Assemble(".table 20 always\n.scene 1\n    end\n.scene 30\n    end\n", image, error))
            << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
        PutBytes("rom/WyMr/scenes.dat", bytes);
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat"));
        // Saving does not create folders: a save into one that does not exist fails.
        std::filesystem::create_directories(base_ / "ram/Save");
        MakeMidGame();
    }
    // All of this is global state that would otherwise carry over into the next test.
    void TearDown() override {
        ClearTribes();
        ClearPendingScenes();
        CloseSceneFile();
        clan_test::ClearTestMap();
        ClearExplorationGrid();
        SagaLog().Reset();
        YearOmen = kOmenNone;
        GameCalendar = {};
        ClanTest::TearDown();
    }

    std::string File(const std::string& name) { return Get(base_ / "ram" / name); }
    void PutFile(const std::string& name, const std::string& bytes) { Put(base_ / "ram" / name, bytes); }
};

TEST_F(GameFileTest, SaveLoadSaveIsByteIdentical) {
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    const std::string game = File("Save/one.wymr"), saga = File("Save/one.txt");
    EXPECT_EQ(saga, kSagaGolden);
    EXPECT_EQ(game.compare(0, 4, "nriT"), 0);
    // The trailer, then the check: its mark and the CRC-32 of everything before it.
    EXPECT_EQ(game.compare(game.size() - 12, 8, "nriTmusc"), 0);
    EXPECT_EQ(game, CheckedGameFile(GameFileBytes()));
    // These bytes follow the four-byte mark; the first four are the version, 2, low byte first.
    const uint8_t header[] = {2, 0, 0, 0, 0x89, 0xFE, 0x94, 0x53, 12, 0, 3, 0, 2, 0};
    EXPECT_EQ(game.compare(4, sizeof(header), reinterpret_cast<const char*>(header), sizeof(header)), 0);

    // Loaded over another state, everything comes back.
    ResetClans();
    ClearTribes();
    ClearPendingScenes();
    ClearExplorationGrid();
    resetMapState();
    ScriptResetAllVars();
    SagaLog().Reset();
    YearOmen = kOmenNone;
    ASSERT_TRUE(LoadGameFile("ram://Save/one.wymr"));
    // The counts come from MakeMidGame: the player's clan and 43 others, six persons added, three
    // cells explored.
    EXPECT_EQ(ClanCount(), 44);
    EXPECT_EQ(PlayerClan()->PersonCount(), 6);
    EXPECT_EQ(zoneOwner(3), 3);
    EXPECT_EQ(countExploredHexes(), 3);
    EXPECT_EQ(SagaLog().YearText(1330), "1330\nCows were lost. A feast.");
    ASSERT_TRUE(SaveGameFile("ram://Save/two"));
    EXPECT_EQ(File("Save/two.wymr"), game);
    EXPECT_EQ(File("Save/two.txt"), saga);
}

TEST_F(GameFileTest, ProphecyFlagComesBackWithTheGame) {
    for (const bool spoken : {true, false}) {
        ScriptVars[kVarProphecySpoken].Clear();
        if (spoken) ScriptVars[kVarProphecySpoken].AssignBool(true);
        ASSERT_TRUE(SaveGameFile("ram://Save/prophecy"));
        ScriptResetAllVars();
        // The variable holds the opposite value before the load, so a load that leaves it alone
        // fails for true and for false.
        ScriptVars[kVarProphecySpoken].AssignBool(!spoken);
        ASSERT_TRUE(LoadGameFile("ram://Save/prophecy.wymr"));
        EXPECT_EQ(ScriptVars[kVarProphecySpoken].IsTrue(), spoken);
    }
}

TEST_F(GameFileTest, VersionOneFileReadsItsCraftsAsBytes) {
    const std::string current = GameFileBytes();
    // The same game as version 1 wrote it: each clan's crafts as seven bytes.
    std::string old = current;
    // Byte 4 is the low byte of the version. These bytes carry no check, so editing them needs no
    // new CRC.
    old[4] = 1;
    size_t from = 0;
    for (const CClan* c : Clans()) {
        // A craft takes two bytes, low byte first. Clan 2 holds 10 to 16, so 10 0 11 0 ... 16 0
        // shrinks to 10 11 ... 16. Clan 44 reaches 44 x 5 + 6 = 226, which must be read back
        // unsigned: as a signed byte it would become -30 and the last comparison would fail.
        std::string wide, narrow;
        for (int16_t v : c->crafts) wide += {static_cast<char>(v), 0}, narrow += static_cast<char>(v);
        const size_t at = old.find(wide, from);
        ASSERT_NE(at, std::string::npos) << c->index;
        old.replace(at, wide.size(), narrow);
        // Searching on from behind the last replacement keeps the match out of clans already
        // narrowed.
        from = at + narrow.size();
    }
    ResetClans();
    EXPECT_EQ(ReadGameFileBytes(old), 0);
    EXPECT_EQ(GameFileBytes(), current);
}

TEST_F(GameFileTest, RefusedFileLeavesTheGameAsItWas) {
    const SavedGame saved = WalkSavedGame();
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    struct Case {
        const char* what;
        size_t at;
        uint8_t byte;
        int32_t code;
    };
    // The trailer is the last section, so its case shows that nothing may replace the running game
    // until the whole file has been read.
    const size_t trailer = saved.Section("trailer").begin;
    const Case cases[] = {
        {"magic", 0, 'N', SaveCode("cook")},
        {"version 3", 4, 3, SaveCode("vers")},
        {"trailer", trailer + 3, 'X', SaveCode("tail")},
        {"variable count", saved.Section("script variables").begin, 0, SaveCode("OSLv")},
        {"map zone count", saved.Section("map").begin, 5, SaveCode("frmt")},
    };
    // The game went on after the save: a refused file must not bring any of it back.
    ScriptVarSetInt(300, 99);
    ClanByIndex(2)->AddRandomPerson();
    SagaLog().Append("Not yet saved.", 1331);
    const std::string now = GameFileBytes(), saga = SagaLog().WorkingText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged copy has no CRC, so the sections' own tests must catch the byte; with a
        // check the code would be csum instead.
        std::string bad = saved.bytes;
        bad[c.at] = static_cast<char>(c.byte);
        EXPECT_EQ(ReadGameFileBytes(bad), c.code);
        EXPECT_EQ(GameFileBytes(), now);
        PutFile("Save/bad.wymr", bad);
        // An intact saga lies beside the bad game. It lacks the entry appended above, so loading
        // it in spite of the refusal would show.
        PutFile("Save/bad.txt", File("Save/one.txt"));
        EXPECT_FALSE(LoadGameFile("ram://Save/bad.wymr"));
        EXPECT_EQ(GameFileBytes(), now);
        EXPECT_EQ(SagaLog().WorkingText(), saga);
    }
    EXPECT_FALSE(LoadGameFile("ram://Save/missing.wymr"));
    EXPECT_EQ(GameFileBytes(), now);
}

TEST_F(GameFileTest, TruncatedAtAnySectionBoundaryIsAShortRead) {
    const SavedGame saved = WalkSavedGame();
    // A section added to or taken from the format has to change this count.
    ASSERT_EQ(saved.sections.size(), 10u);
    for (const SavedSection& s : saved.sections) {
        SCOPED_TRACE(s.name);
        ASSERT_LT(s.begin, s.end);
        // The first cut drops the section whole, the second only its last byte. For the first
        // section the cut at its begin leaves an empty file.
        for (size_t cut : {s.begin, s.end - 1}) {
            EXPECT_EQ(ReadGameFileBytes(saved.bytes.substr(0, cut)), SaveCode("read"));
            EXPECT_EQ(GameFileBytes(), saved.bytes);
        }
    }
    EXPECT_EQ(ReadGameFileBytes(saved.bytes), 0);
}

TEST_F(GameFileTest, FailedSaveKeepsThePreviousFiles) {
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    const std::string game = File("Save/one.wymr"), saga = File("Save/one.txt");
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directories(base_ / "ram/Save/.one.wymr.tmp");
    // A file inside keeps the folder from being empty, so a plain remove or rename cannot clear it
    // away.
    PutFile("Save/.one.wymr.tmp/keep", "");
    // Game and saga both change, so a save that replaced just one of the two files would be
    // noticed.
    ScriptVarSetInt(300, 8);
    SagaLog().Append("Later.", 1331);
    EXPECT_FALSE(SaveGameFile("ram://Save/one"));
    EXPECT_EQ(File("Save/one.wymr"), game);
    EXPECT_EQ(File("Save/one.txt"), saga);
    EXPECT_FALSE(SaveGameFile("ram://Nowhere/one"));
    // Once the way is clear the new save replaces the old one and nothing is left beside it.
    std::filesystem::remove_all(base_ / "ram/Save/.one.wymr.tmp");
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    EXPECT_EQ(File("Save/one.wymr"), CheckedGameFile(GameFileBytes()));
    EXPECT_EQ(File("Save/one.txt"), SagaLog().SavedText());
    // Only the game and its saga may remain; a leftover temporary file would make three.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(base_ / "ram/Save")) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
}

// The check refuses what the sections alone would read: a flipped bit in any field, bytes
// added or cut; a file written before the check still reads, but only whole.
TEST_F(GameFileTest, TheCheckRefusesAFlippedBitAndBytesAddedOrCut) {
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    const std::string game = File("Save/one.wymr"), body = GameFileBytes();
    const SavedGame saved = WalkSavedGame();
    std::string flipped = game;
    // A byte inside the clans.
    flipped[saved.Section("clans").end - 20] ^= 0x10;
    std::string checkFlipped = game;
    // The check is the last eight bytes, four of mark and four of CRC, so this turns the s of the
    // mark into r. Such a file must not pass as one written before the check.
    checkFlipped[game.size() - 6] ^= 1;
    // After the trailer either nothing or one whole check may follow. Cutting one byte leaves
    // seven bytes there, hence tail and not read.
    const struct {
        const char* what;
        std::string bytes;
        int32_t code;
    } cases[] = {
        {"whole", game, 0},
        {"written before the check", body, 0},
        {"a bit flipped", flipped, SaveCode("csum")},
        {"its mark damaged", checkFlipped, SaveCode("tail")},
        {"garbage after the check", game + "xyz", SaveCode("tail")},
        {"garbage after an old file", body + "xyz", SaveCode("tail")},
        {"cut by one byte", game.substr(0, game.size() - 1), SaveCode("tail")},
        {"empty", "", SaveCode("read")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFile("Save/try.wymr", c.bytes);
        EXPECT_EQ(LoadGameFile("ram://Save/try.wymr"), c.code == 0);
        EXPECT_EQ(ReadGameFileBytes(c.bytes), c.code);
        // This holds for accepted cases too, since they load the same game again.
        EXPECT_EQ(GameFileBytes(), body);
    }
}

// A kill at any step of the save's replacing write: the save loads as it was written
// before or, once the new file has its name, after; never not at all.
TEST_F(GameFileTest, AKillWhileSavingLeavesTheSaveBeforeOrAfter) {
    for (int step = 0; step < int(zu::ReplaceStep::kNone); ++step) {
        SCOPED_TRACE(step);
        ScriptVarSetInt(300, 1);
        ASSERT_TRUE(SaveGameFile("ram://Save/one"));
        ScriptVarSetInt(300, 2);
        // The stop may act on one save only: nothing here lifts it, and the next round begins with
        // a save that must succeed.
        zu::ReplaceStopBefore(zu::ReplaceStep(step));
        EXPECT_FALSE(SaveGameFile("ram://Save/one"));
        // 0 is in neither file, so the value read below can only come from the load: 1 from the
        // old save, 2 from the new.
        ScriptVarSetInt(300, 0);
        ASSERT_TRUE(LoadGameFile("ram://Save/one.wymr"));
        // From kRenameIn on the new game loads although SaveGameFile returned false, so a failed
        // save does not prove that the old one is still in place.
        EXPECT_EQ(ScriptVarGetInt(300), step >= int(zu::ReplaceStep::kRenameIn) ? 2 : 1);
    }
}

TEST_F(GameFileTest, SagaComesFromBesideTheLoadedFile) {
    ASSERT_TRUE(SaveGameFile("ram://Save/one"));
    // This entry is never saved, so the load has to drop it.
    SagaLog().Append("Later.", 1331);
    ASSERT_TRUE(LoadGameFile("ram://Save/one.wymr"));
    EXPECT_EQ(SagaLog().SavedText(), kSagaGolden);
    // Without a saga beside it the loaded game starts an empty one, not the last game's.
    std::filesystem::remove(base_ / "ram/Save/one.txt");
    ASSERT_TRUE(LoadGameFile("ram://Save/one.wymr"));
    EXPECT_EQ(SagaLog().WorkingText(), "\xEF\xBB\xBF");
}

}  // namespace
}  // namespace save_test
