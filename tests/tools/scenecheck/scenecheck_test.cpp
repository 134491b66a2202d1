// The scene coverage check over a small tree of sources that it makes itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/scenecheck/scenecheck.h"

namespace {

namespace fs = std::filesystem;

// Only the first argument names a scene, so the countdown is ignored. A choice yields its possible
// results but not the numbers in its condition: in f(3) != 1 || g(1170) ? 146 : 1168 just 146 and
// 1168 count. A value read from a variable's field cannot be known from the source and is counted
// as unresolved.
TEST(SceneCheck, CallsGiveTheirLiteralsBranchesAndNamedConstants) {
    struct Case {
        const char* code;
        std::vector<int> scenes;
        size_t unresolved;
    } cases[] = {
        {"QueueScene(14, -2);", {14}, 0},
        {"QueueScene(a && b ? 58 : c ? 59 : 60, 0);", {58, 59, 60}, 0},
        {"QueueSceneOnce(static_cast<int16_t>(7), 1);", {7}, 0},
        {"constexpr int32_t kKing = 1382;\nQueueScene(kKing, RollDice(2, 5));", {1382}, 0},
        {"QueueScene(f(3) != 1 || g(1170) ? 146 : 1168, 0);", {146, 1168}, 0},
        {"QueueScene(r.scene, 0);", {}, 1},
        // Comments and declarations queue nothing.
        {"// QueueScene(99, 0);\nvoid QueueScene(int32_t id, int16_t countdown);", {}, 0},
    };
    for (const Case& c : cases) {
        scenecheck::Origins queued;
        std::vector<std::string> unresolved;
        scenecheck::ScanCalls("f.cpp", c.code, queued, unresolved);
        std::vector<int> got;
        // Only the scene numbers are compared. The places where they were found are left aside.
        for (const auto& [n, _] : queued) got.push_back(n);
        EXPECT_EQ(got, c.scenes) << c.code;
        EXPECT_EQ(unresolved.size(), c.unresolved) << c.code;
    }
}

class SceneCheckTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The root ends in game because rules and reports name files from that directory on, as in
        // game/clan/raids.cpp.
        root = fs::temp_directory_path() / ("scenecheck_" + std::to_string(::getpid())) / "game";
        fs::create_directories(root / "clan");
        std::ofstream(root / "clan" / "raids.cpp") << "void F() {\n  QueueScene(4, 0);\n  QueueScene(t.scene, 0);\n}\n"
                                                      "constexpr Row kRows[] = {{1, 40}, {2, 41}};\n";
    }
    // Removes the directory above game, which is the one made for this process.
    void TearDown() override { fs::remove_all(root.parent_path()); }
    fs::path root;
};

// The table rule's pattern captures the second number of a row, giving 40 and 41. The call in the
// C++ code gives 4, and scene 4 itself queues 5. Since only 4 and 40 are written, 5 and 41 are
// missing. The computed rule accounts for the call with t.scene, so nothing stays unresolved.
TEST_F(SceneCheckTree, TablesAndTheSourceFillTheListAndMissingScenesAreNamed) {
    const std::string rules = "table game/clan/raids.cpp \\{[0-9]+, ([0-9]+)\\}\ncomputed game/clan/raids.cpp t.scene\n";
    const std::string source = ".scene 4\n text \"a\"\n queue_scene 5 #1\n end\n.scene 40\n text \"b\"\n end\n";
    const scenecheck::Coverage c = scenecheck::Check(root.string(), rules, "scenes.txt", source);
    EXPECT_TRUE(c.errors.empty());
    EXPECT_TRUE(c.unresolved.empty());
    std::vector<int> queued;
    for (const auto& [n, _] : c.queued) queued.push_back(n);
    EXPECT_EQ(queued, (std::vector<int>{4, 5, 40, 41}));
    // The rows stand on the fifth line of the file made in SetUp, so adding a line there changes
    // this number.
    EXPECT_EQ(c.queued.at(41).count("game/clan/raids.cpp:5"), 1u);
    EXPECT_EQ(c.Missing(), (std::vector<int>{5, 41}));
}

TEST_F(SceneCheckTree, AComputedCallWithoutARuleAndAStaleRuleAreReported) {
    const std::string rules = "table game/clan/raids.cpp nothing([0-9]+)\ncomputed game/clan/raids.cpp gone\n";
    const scenecheck::Coverage c = scenecheck::Check(root.string(), rules, "scenes.txt", ".scene 4\n text \"a\"\n end\n");
    // Stops the test here if the list is empty, as the next line reads its first element.
    ASSERT_EQ(c.unresolved.size(), 1u);
    EXPECT_NE(c.unresolved[0].find("game/clan/raids.cpp:3: t.scene"), std::string::npos);
    EXPECT_EQ(c.errors.size(), 2u);
}

}  // namespace
