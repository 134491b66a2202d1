// Scene programs from the assembler, run on a scene of their own over the small test world,
// with the rules' random draws scripted.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/random/script_random.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/world_fixture.h"
#include "tools/sceneasm/sceneasm.h"

namespace scene_test {

using namespace wymr;

// Scene 1's words of a source written without its .scene line.
inline std::vector<uint16_t> Assembled(const std::string& source) {
    sceneasm::SceneImage image;
    std::string error;
    EXPECT_TRUE(sceneasm::Assemble(".scene 1\n" + source, image, error)) << error;
    return image.scenes[1];
}

// Draws from a list; 0 once it is used up. RollDie(n) gives k for the draw k - 1.
class ScriptedRandom : public CRandom15 {
public:
    int Next() override {
        if (draws.empty()) return 0;
        const int v = draws.front();
        draws.pop_front();
        return v;
    }
    void Rolls(std::initializer_list<int> rolls) {
        for (int r : rolls) draws.push_back(r - 1);
    }
    std::deque<int> draws;
};

// A story screen that keeps the choice states it is shown.
struct RecordingScreen : CStoryScreen {
    void newChoice(uint32_t state) override { states.push_back(state); }
    std::vector<uint32_t> states;
};

class SceneProgramTest : public ::testing::Test {
protected:
    SceneProgramTest() {
        SetScriptRandom(&random);
        ScriptResetAllVars();
        ScriptAccumulator.Clear();
        ScriptSubjectSex = 0;
        ScriptDiceMode = 0;
        ScriptGameDate = 14629;
        CScene::ClearTexts();
    }
    ~SceneProgramTest() override { SetScriptRandom(nullptr); }

    // Loads the program into the scene's buffer and runs it from word 0; false when it suspended.
    bool Run(const std::string& source) {
        const std::vector<uint16_t> words = Assembled(source);
        std::copy(words.begin(), words.end(), scene.Code());
        scene.Interpreter().ResetForScene();
        try {
            scene.Interpreter().Run(0, 0);
            return true;
        } catch (uint16_t) {
            return false;
        }
    }

    WorldScope world;
    ScriptedRandom random;
    CScene scene;
};

}  // namespace scene_test
