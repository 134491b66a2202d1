// Clans over the sample world's names, read through the game's file layer, with the rules'
// random sequence replaced by scripted draws where a test needs exact dice.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/random/script_random.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/game_file_fixture.h"
#include "tools/sceneasm/sceneasm.h"

namespace clan_test {

using namespace wymr;

// Draws the queued values first, then the ordinary sequence. Die(v, n) queues the draw that
// makes RollDie(n) give v.
class ScriptedRandom : public CRandom15 {
public:
    int Next() override {
        if (queue.empty()) return CRandom15::Next();
        int v = queue.front();
        queue.pop_front();
        return v;
    }
    void Die(int v) { queue.push_back(v - 1); }
    std::deque<int> queue;
};

// A text file of the sample data folder, by its name there.
inline std::string SampleDataText(const char* name) {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/data/run/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline std::string SampleWorldText() { return SampleDataText("WyMr/world.txt"); }

// The clan model over the sample world for a fixture of any base: the world's content read
// through rom:// (rom is its folder), the scripted dice installed, no clans yet.
inline void StartSampleClanWorld(const std::filesystem::path& rom, ScriptedRandom* dice) {
    std::filesystem::create_directories(rom / "WyMr");
    std::ofstream(rom / "WyMr" / "world.txt", std::ios::binary) << SampleWorldText();
    ASSERT_TRUE(LoadWorldContent("rom://WyMr/world.txt")) << WorldContentError();
    SetScriptRandom(dice);
    dice->Seed(1234);
    ScriptResetAllVars();
    ScriptGameDate = 14629;
    ResetClans();
    ResetPersonPools();
    ResetNamePools();
}
inline void EndSampleClanWorld() {
    ResetClans();
    ResetPersonPools();
    ResetNamePools();
    SetScriptRandom(nullptr);
    SetWorldContent(WorldContent());
}
// A world of n clans with the new clan set-up, named from an unshuffled pool.
inline void MakeSampleWorld(int n) {
    FillNamePool(false);
    new CPlayerClan(true);
    for (int i = 2; i <= n; ++i) new CClan(true);
}

class ClanTest : public scene_test::GameFileTest {
protected:
    void SetUp() override {
        GameFileTest::SetUp();
        StartSampleClanWorld(base_ / "rom", &dice);
    }
    void TearDown() override {
        EndSampleClanWorld();
        GameFileTest::TearDown();
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

    void MakeWorld(int n) { MakeSampleWorld(n); }

    // Runs a writer into ram://out.bin and gives the bytes.
    template <typename Write>
    std::vector<uint8_t> Written(Write write) {
        zu::FILE* f = zu::fopen("ram://out.bin", "w");
        EXPECT_NE(f, nullptr);
        SaveFileBind(f);
        write();
        SaveFileBind(nullptr);
        zu::fclose(f);
        return GetBytes("ram/out.bin");
    }
    // Runs a reader over the bytes; the save-file code it throws, or 0.
    template <typename Read>
    int32_t ReadBack(const std::vector<uint8_t>& bytes, Read read) {
        PutBytes("ram/in.bin", bytes);
        zu::FILE* f = zu::fopen("ram://in.bin", "r");
        EXPECT_NE(f, nullptr);
        SaveFileBind(f);
        int32_t code = 0;
        try {
            read();
        } catch (int32_t c) {
            code = c;
        }
        SaveFileBind(nullptr);
        zu::fclose(f);
        return code;
    }

    // Assembles the scene source into the game's scene file and opens it (play counts and
    // statuses then exist for every scene number).
    void LoadScenes(const std::string& source) {
        PutBytes("rom/WyMr/scenes.dat", scene_test::SceneFileBytes(source));
        ASSERT_TRUE(LoadSceneFile("rom://WyMr/scenes.dat")) << SceneFileError();
    }

    // Runs the code of one scene (source without its .scene line) to its end.
    static void RunSceneCode(const std::string& source) {
        sceneasm::SceneImage image;
        std::string error;
        ASSERT_TRUE(sceneasm::Assemble(".scene 1\n" + source, image, error)) << error;
        CScene scene;
        std::copy(image.scenes[1].begin(), image.scenes[1].end(), scene.Code());
        scene.Interpreter().ResetForScene();
        scene.Interpreter().Run(0, 0);
    }

    ScriptedRandom dice;
};

// A person with given skills (Animals .. Plants) at home and healthy.
inline CPerson MakePerson(int clan, const char* name, char sex, uint32_t deities, std::initializer_list<double> s) {
    double skills[7] = {};
    int i = 0;
    for (double v : s) skills[i++] = v;
    return CPerson(static_cast<int16_t>(clan), name, sex, 30, "noble2", 7, deities, 0, skills);
}

}  // namespace clan_test
