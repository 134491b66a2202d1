/*
 * Builds scene files with the assembler, writes them into the test's rom folder and loads them as
 * the game would. Sound files are checked through the lookups for kinds, table words and scene
 * code, and damaged copies through the reason the loader gives. One loaded file is shared by all
 * lookups, so a load must succeed before any of them means anything. The last test goes on to run
 * scenes from the sample data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/game_file_fixture.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace scene_test {
namespace {

// A failed write is reported but does not stop the test; the bytes are returned as they are, and
// the caller's load has to cope with them.
std::vector<uint8_t> Bytes(const sceneasm::SceneImage& image) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sceneasm::WriteSceneFile(image, bytes, error)) << error;
    return bytes;
}

std::vector<uint8_t> AssembledFile(const std::string& source) {
    sceneasm::SceneImage image;
    std::string error;
    EXPECT_TRUE(sceneasm::Assemble(source, image, error)) << error;
    return Bytes(image);
}

// Stores the low byte first, as the file does. Both at and at + 1 must lie inside the vector,
// since nothing here checks them.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

class SceneFileTest : public GameFileTest {
protected:
    // The loaded file is state of the whole program, so it is closed here, ahead of the base
    // fixture's own teardown.
    void TearDown() override {
        CloseSceneFile();
        GameFileTest::TearDown();
    }
    // Goes through a real file, so the loader's opening and reading are tested too. Each call
    // replaces the file of the one before.
    bool Load(const std::vector<uint8_t>& bytes) {
        PutBytes("rom/WyMr/scenes.dat", bytes);
        return LoadSceneFile("rom://WyMr/scenes.dat");
    }
};

// The gaps are deliberate: scenes 2 and 3 are not listed, and scene 13 has no table line but
// brings code of its own for eligibility.
const char* const kSource = R"(
.table 1 always
.table 5 kind -2
.table 6 kind -3
.table 7 kind -8
.table 8 kind -10
.table 9 kind -12
.table 10 kind 0
.table 11 kind -1
.table 12 word 0xFFFD
.table 14 always
.scene 1
    text "first"
    end
.scene 13
    #5 #6 #7 end
.eligible 13
    $Tutorial
    end
)";

TEST_F(SceneFileTest, AssembledFileLoadsWithItsMarkersAndKinds) {
    ASSERT_TRUE(Load(AssembledFile(kSource))) << SceneFileError();
    EXPECT_EQ(SceneCount(), 1760) << "the writer emits the scene count of the rules";
    const std::pair<int32_t, int> kinds[] = {
        {-5, -5}, {0x1FFFB, -5}, {2, -11}, {3, -7}, {1761, 1}, {0, 1}, {1, 1}, {5, -2}, {6, -3}, {7, -8},
        {8, -10}, {9, -12}, {10, 0}, {11, -1}, {12, -1}, {13, 1}, {14, 1}, {1700, 1},
    };
    // Ids are read as signed 16-bit numbers, so 0x1FFFB keeps its low half 0xFFFB and gives -5
    // like the plain -5. Scenes 2 and 3 have kinds although the source lists none, and ids outside
    // the 1760 scenes give 1.
    for (auto [id, kind] : kinds) EXPECT_EQ(SceneKindOf(id), kind) << "scene " << id;
    EXPECT_EQ(SceneTableWord(14), kSceneMarkerAlways);
    EXPECT_EQ(SceneTableWord(1700), kSceneMarkerNever) << "unlisted scenes are never eligible";
    EXPECT_EQ(SceneTableWord(13), 1760) << "eligibility code follows the scenes' words";
    // The 1760 scene words fill indexes 0 to 1759, so the code for scene 13 starts at 1760. Its
    // two words, the variable and the end, bring the table to 1762.
    EXPECT_EQ(SceneSharedTable()[1760], 0x4000 | 257);
    EXPECT_EQ(SceneSharedTable()[1761], 0x400);
    EXPECT_EQ(SceneSharedTableWords(), 1762);
    ASSERT_NE(SceneStatus(), nullptr);
    EXPECT_EQ(SceneStatus()[1759], 0);
    EXPECT_EQ(ScenePlayCounts()[0], 0);
    EXPECT_EQ(SacredTimeListLength(), 57);
    EXPECT_EQ(SacredTimeListEntry(30), 223);
    EXPECT_EQ(SacredTimeListEntry(54), 1683);
}

TEST_F(SceneFileTest, ScenesReadIntoACodeBufferThatIsClearedBehindThem) {
    ASSERT_TRUE(Load(AssembledFile(kSource))) << SceneFileError();
    // The buffer is filled with a pattern first, so that words which were not cleared can be told
    // from words that were.
    std::vector<uint16_t> code(kSceneCodeWords, 0xABCD);
    EXPECT_EQ(ReadSceneCode(13, code.data()), 4);
    EXPECT_EQ(code[0], 0x1005);
    EXPECT_EQ(code[3], 0x400);
    EXPECT_EQ(code[4], 0) << "nothing of another scene stays behind";
    EXPECT_EQ(code[kSceneCodeWords - 1], 0);
    // The five letters of "first" take up three 16-bit words at the end of the code.
    EXPECT_EQ(ReadSceneCode(1, code.data()), 3 + 1 + 3) << "text and its string word, end, then the string";
    EXPECT_EQ(ReadSceneCode(2, code.data()), 0) << "a scene without code";
    // An id past the last scene gives -1, which keeps it apart from the 0 of a scene that exists
    // but has no code.
    EXPECT_EQ(ReadSceneCode(1761, code.data()), -1);
}

TEST_F(SceneFileTest, LongSceneIsCutToTheCodeBuffer) {
    sceneasm::SceneImage image;
    image.scenes[3].assign(20000, 0x600);
    // The differing word sits at the first index beyond the buffer, so it must not be copied. The
    // last slot still holds ordinary code.
    image.scenes[3][kSceneCodeWords] = 0x401;
    ASSERT_TRUE(Load(Bytes(image))) << SceneFileError();
    std::vector<uint16_t> code(kSceneCodeWords);
    EXPECT_EQ(ReadSceneCode(3, code.data()), kSceneCodeWords);
    EXPECT_EQ(code[kSceneCodeWords - 1], 0x600);
}

TEST_F(SceneFileTest, CorruptFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = AssembledFile(kSource);
    // The header is 8 bytes, with the scene count at 4 and the table's offset at 6. One 4-byte
    // offset per scene follows, so the table starts at 8 + 7040 = 7048 with its own word count,
    // and the word of scene 13 lies 2 + 2 * 12 bytes further on.
    const uint32_t tableOffset = 8 + 4 * 1760;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* reason;
    };
    // An index of 5000 would also upset the check at the file's end, so the reasons expected here
    // depend on the layout being tested first. The last case flips one bit, turning index 1760
    // into 1761, which is still inside the table, so only the check can notice it.
    const Case cases[] = {
        {"shorter than the header", [](auto& b) { b.resize(6); }, "too short"},
        {"negative scene count", [](auto& b) { Put16(b, 4, 0x8000); }, "negative scene count"},
        {"offset table past the end", [](auto& b) { Put16(b, 4, 0x7FFF); }, "offset table"},
        {"table offset inside the header", [](auto& b) { Put16(b, 6, 4); }, "table offset"},
        {"table offset past the end", [&](auto& b) { Put16(b, 6, 0x7FFF); b.resize(0x7000); }, "table offset"},
        {"table longer than the file", [&](auto& b) { Put16(b, tableOffset, 0xFFFF); }, "past the file's end"},
        {"fewer table words than scenes", [&](auto& b) { Put16(b, tableOffset, 100); }, "words for 1760 scenes"},
        {"code index outside the table", [&](auto& b) { Put16(b, tableOffset + 2 + 2 * 12, 5000); }, "code index"},
        {"scene offset past the end", [&](auto& b) { Put16(b, 4 + 4 * 13, 0xFFF0); Put16(b, 6 + 4 * 13, 0x7F); },
         "scene 13: offset"},
        {"scene words past the end", [&](auto& b) { b.resize(b.size() - 2 - kSceneFileCheckBytes); },
         "scene 13: 4 code words"},
        {"the check cut short", [&](auto& b) { b.resize(b.size() - 2); }, "6 bytes after the last scene"},
        {"bytes after the check", [&](auto& b) { b.push_back(0); }, "9 bytes after the last scene"},
        {"a changed code byte",
         [&](auto& b) {
             // Puts together the low three bytes of the scene's offset, which is enough for a file
             // this small. The scene begins with its word count, so the flipped byte at + 2 is the
             // first byte of code.
             const size_t scene = b[4 + 4 * 13] | b[5 + 4 * 13] << 8 | b[6 + 4 * 13] << 16;
             b[scene + 2] ^= 0xFF;
         },
         "check at the file's end does not match"},
        {"a changed table word", [&](auto& b) { b[tableOffset + 2 + 2 * 12] ^= 0x01; }, "check at the file's end does not match"},
    };
    for (const Case& c : cases) {
        // Every case spoils a fresh copy, so damage does not add up from one to the next.
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        EXPECT_FALSE(Load(bytes)) << c.name;
        EXPECT_NE(SceneFileError().find(c.reason), std::string::npos) << c.name << ": " << SceneFileError();
        EXPECT_FALSE(SceneFileLoaded()) << c.name;
        EXPECT_EQ(SceneStatus(), nullptr) << c.name;
    }
    EXPECT_FALSE(LoadSceneFile("rom://WyMr/missing.dat"));
    EXPECT_NE(SceneFileError().find("cannot open"), std::string::npos);
    ASSERT_TRUE(Load(good)) << "and a sound file loads after them";
    // A file of a writer that adds no check ends with its last scene.
    std::vector<uint8_t> unchecked = good;
    // The check may be missing as a whole but not in part: without its 8 bytes the file loads,
    // while 6 or 9 bytes after the last scene were refused above.
    unchecked.resize(unchecked.size() - kSceneFileCheckBytes);
    EXPECT_TRUE(Load(unchecked)) << SceneFileError();
}

TEST_F(SceneFileTest, SampleDataScenesLoad) {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/data/scenes/scenes.txt");
    ASSERT_TRUE(in);
    ASSERT_TRUE(Load(AssembledFile(std::string(std::istreambuf_iterator<char>(in), {})))) << SceneFileError();
    EXPECT_EQ(SceneKindOf(336), 0) << "the first scene of a new game runs at once";
    CScene scene;
    ASSERT_GT(ReadSceneCode(336, scene.Code()), 0);
    ScriptResetAllVars();
    CScene::ClearTexts();
    // Variables, texts and interpreter are all reset before the run, so the checks below see only
    // what scene 336 did.
    scene.Interpreter().ResetForScene();
    scene.Interpreter().Run(0, 0);
    EXPECT_STREQ(scene.pictureName, "valley");
    EXPECT_EQ(scene.responses.ActiveCount(), 2);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(std::string(CScene::SceneText()).rfind("The elders of ", 0), 0u);
    EXPECT_FALSE(IsSceneEligible(336));
    EXPECT_TRUE(IsSceneEligible(583));
    // The prophet's scene speaks the prophecy and sets the game's flag.
    CScene::ClearTexts();
    CScene prophecy;
    ASSERT_GT(ReadSceneCode(1705, prophecy.Code()), 0);
    // Checked before the run as well, to show that it is this scene that sets the flag.
    EXPECT_FALSE(ScriptVars[kVarProphecySpoken].IsTrue());
    prophecy.Interpreter().ResetForScene();
    prophecy.Interpreter().Run(0, 0);
    EXPECT_TRUE(ScriptVars[kVarProphecySpoken].IsTrue());
    EXPECT_NE(std::string(CScene::SceneText()).find("prophet"), std::string::npos);
    CScene::ClearTexts();
}

}  // namespace
}  // namespace scene_test
