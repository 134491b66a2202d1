// The sample data's scenes played against a sample world with the game's rules: every answer
// of every scene runs to its end (through the pages it opens, taking the first answer of
// each) and changes the clan, the pending scenes or the game's variables, and says on its
// page what became of it. The static rule that the build checks (tools/scenecheck) is the
// same one, read from the code; this one shows the code does what it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/save/save_file.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

std::string SampleSceneSource() {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/data/scenes/scenes.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scenes of the source that offer answers, with their answer counts.
std::vector<std::pair<int, int>> ScenesWithAnswers(const std::string& source) {
    std::vector<std::pair<int, int>> out;
    std::istringstream lines(source);
    const std::regex scene(R"(^\.scene (\d+))"), response(R"(^\s*(?:\w+:\s*)?response (\d+) )");
    int current = 0, answers = 0;
    auto flush = [&] {
        if (current && answers) out.emplace_back(current, answers);
    };
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, scene)) {
            flush();
            current = std::stoi(m[1]);
            answers = 0;
        } else if (line.rfind(".", 0) == 0) {
            flush();
            current = 0;
        } else if (current && std::regex_search(line, m, response) && answers == 0) {
            // The first page's answers are those up to its first end.
            answers = 1;
        }
    }
    flush();
    return out;
}

class SampleScenes : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        LoadScenes(SampleSceneSource());
        InstallSceneFlow();
    }
    void TearDown() override {
        SetClanLink(nullptr);
        ClearPendingScenes();
        CloseSceneFile();
        ScriptResetAllVars();
        CurrentSceneNumber = 0;
        ClanTest::TearDown();
    }

    // A fresh world: eight clans, the player's with people and stores, the clans a scene
    // names in its variables.
    void FreshWorld() {
        ResetClans();
        ResetPersonPools();
        ResetNamePools();
        ScriptResetAllVars();
        ClearPendingScenes();
        MakeWorld(8);
        CClan& player = *PlayerClan();
        player.cows = 200;
        player.food = 400;
        player.goods = 100;
        player.magic = 6;
        player.horses = 20;
        const double skills[7] = {3, 3, 3, 3, 3, 3, 3};
        player.persons.emplace_back(PlayerClanIndex(), "Vareena", 'f', 30, "", 0, 0u, 0u, skills);
        player.persons.emplace_back(PlayerClanIndex(), "Orlan", 'm', 35, "", 0, 0u, 0u, skills);
        for (int c = 2; c <= 8; ++c) ClanByIndex(static_cast<int16_t>(c))->active = true;
        ScriptLoadClan(kScriptPlayerClan);
        ScriptStoreAccumulator(34);
        for (auto [variable, clan] : {std::pair{33, 3}, {97, 4}, {489, 5}, {490, 6}, {355, 7}}) {
            ScriptLoadClan(static_cast<int16_t>(clan));
            ScriptStoreAccumulator(static_cast<uint16_t>(variable));
        }
        ScriptLoadPerson(kScriptPlayerClan, 1);
        ScriptStoreAccumulator(75);
        ScriptLoadPerson(kScriptPlayerClan, 2);
        ScriptStoreAccumulator(12);
    }

    // The clans, the pending scenes and the variables, as the save file writes them.
    static std::string State() {
        std::string bytes;
        SaveFileBindMemory(&bytes);
        SaveAllClans();
        SavePendingScenes();
        SaveFileBindMemory(nullptr);
        return bytes;
    }
};

TEST_F(SampleScenes, EveryAnswerChangesTheGameAndSaysWhat) {
    const auto scenes = ScenesWithAnswers(SampleSceneSource());
    ASSERT_GT(scenes.size(), 60u);
    int answered = 0;
    std::string faults;
    for (const auto& [id, unused] : scenes) {
        FreshWorld();
        int count = 0;
        {
            CScene probe;
            probe.StartScene(id);
            count = probe.responses.ActiveCount();
        }
        // The request scenes of the choice kinds ask instead of answering.
        if (id >= 1201 && id <= 1226) continue;
        ASSERT_GT(count, 0) << "scene " << id;
        for (int k = 1; k <= count; ++k) {
            FreshWorld();
            CScene scene;
            scene.StartScene(id);
            const std::string before = State();
            scene.ChooseResponse(k);
            for (int page = 0; page < 5 && scene.State() == 3 && scene.responses.ActiveCount() > 0; ++page)
                scene.ChooseResponse(1);
            const std::string outcome = CScene::ResponseText();
            const std::string where = "scene " + std::to_string(id) + " answer " + std::to_string(k);
            if (outcome.empty()) faults += where + " says nothing\n";
            if (outcome.find("Internal Error") != std::string::npos) faults += where + ": " + outcome + "\n";
            if (State() == before) faults += where + " changes nothing\n";
            ++answered;
        }
    }
    EXPECT_EQ(faults, "");
    EXPECT_GT(answered, 130);
}

// The battle's result page says who won and names the plunder taken or lost, and only what
// there was of it.
TEST_F(SampleScenes, TheBattleResultNamesWhatWasWonAndLost) {
    struct Case {
        bool raid;
        int result;
        int cows, goods, food, horses;
        const char* says;
    } cases[] = {
        {true, 1, 12, 0, 0, 2,
         "The fighting is over: our raiders beat Stoneridge on its own land. Our warriors drive home 12 cows. They lead home 2 horses."},
        {true, 1, 0, 0, 0, 0, "The fighting is over: our raiders beat Stoneridge on its own land. Our warriors bring back no plunder."},
        {true, -1, 0, 0, 0, 3, "The fighting is over: Stoneridge drove our raiders off its land. Stoneridge led away 3 of our horses."},
        {false, -1, 9, 14, 0, 0,
         "The fighting is over: Stoneridge broke through our defence. Stoneridge drove off 9 of our cows. Stoneridge carried off 14 of our goods."},
        {false, 1, 0, 0, 30, 0,
         "The fighting is over: we held our steads against Stoneridge, and its warriors fled. Our warriors bring back 30 food."},
        {false, 1, 0, 0, 0, 0,
         "The fighting is over: we held our steads against Stoneridge, and its warriors fled. Our warriors bring back no plunder."},
    };
    for (const Case& c : cases) {
        FreshWorld();
        ScriptVarSetBool(kVarLastFightWasRaid, c.raid);
        (c.raid ? PlayerClan()->lastRaidMade : PlayerClan()->lastRaidSuffered).result = c.result;
        ScriptVarSetInt(kVarOfferedCows, c.cows);
        ScriptVarSetInt(kVarOfferedGoods, c.goods);
        ScriptVarSetInt(kVarOfferedFood, c.food);
        ScriptVarSetInt(kVarOfferedHorses, c.horses);
        CScene::ClearTexts();
        CScene scene;
        scene.StartScene(2);
        EXPECT_EQ(std::string(CScene::SceneText()), c.says);
    }
}

// Each Mythwalk has one way through its three pages, the god's: on each page exactly one
// answer leads on, and on the last page exactly one completes the walk. Its end names the
// blessing, teaches the myth's secret where it can rise and spends the ritual's magic; every other answer
// ends the walk in its failure, which costs the clan too.
TEST_F(SampleScenes, EachMythwalkHasTheGodsWayThroughItsThreePages) {
    constexpr int kWalks[] = {1509, 1586, 1524, 1538, 1548, 1494, 1599, 1484, 1564};
    constexpr int kDeities[] = {11, 13, 15, 6, 7, 8, 5, 9, 14};
    for (int n = 1; n <= 9; ++n) {
        const int id = kWalks[n - 1], deity = kDeities[n - 1];
        // Plays the answers from a fresh world with the walk's myth known but not its secret.
        auto play = [&](const std::vector<int>& answers, CScene& scene) {
            FreshWorld();
            ThePlayerClan()->mysteryLevel[deity] = 2;
            scene.StartScene(id);
            for (int k : answers) scene.ChooseResponse(k);
        };
        CScene start;
        play({}, start);
        const bool raisable = ThePlayerClan()->CanRaiseDeityLevel(static_cast<int16_t>(deity));
        std::vector<int> way;
        for (int page = 1; page <= 3; ++page) {
            int right = 0;
            for (int k = 1; k <= 3; ++k) {
                std::vector<int> tried = way;
                tried.push_back(k);
                CScene scene;
                play(tried, scene);
                const bool on = page < 3 ? scene.State() == 3 && scene.responses.ActiveCount() == 3
                                         : ThePlayerClan()->mythwalkDone[n - 1];
                if (on) {
                    EXPECT_EQ(right, 0) << "walk " << n << " page " << page << ": two answers lead on";
                    right = k;
                    if (page == 3) {
                        // The secret is taught where the clan's rules let the myth rise.
                        const bool secret = ThePlayerClan()->mysteryLevel[deity] == 4;
                        EXPECT_EQ(secret, raisable) << "walk " << n;
                        const std::string end = CScene::ResponseText();
                        EXPECT_EQ(end.find("the Lore now tells it whole") != std::string::npos, secret) << end;
                        EXPECT_NE(end.find("of the clan's magic"), std::string::npos) << end;
                        EXPECT_LT(ThePlayerClan()->magic, 6) << "walk " << n;
                    }
                } else {
                    const std::string end = CScene::ResponseText();
                    EXPECT_NE(scene.State(), 3u) << "walk " << n << " page " << page << " answer " << k;
                    EXPECT_FALSE(ThePlayerClan()->mythwalkDone[n - 1]);
                    EXPECT_NE(end.find("of the clan's magic"), std::string::npos) << "walk " << n << ": " << end;
                }
            }
            ASSERT_NE(right, 0) << "walk " << n << " page " << page << ": no answer leads on";
            way.push_back(right);
        }
        // The first page's hint names the god's answer.
        CScene scene;
        play({}, scene);
        EXPECT_EQ(ScriptVarGetInt(205), way[0]) << "walk " << n;
    }
}

}  // namespace
}  // namespace clan_test
