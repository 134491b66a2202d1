// The game's entry: the start-up steps that the engine relies on, a report of the start
// through the debug output, and the exit code.
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/shell/ui_frame.h"

namespace wymr {

namespace {

// The key the SDK's masked settings resource was written with.
constexpr int32_t kMaskingValue = 32;

void OnCrash(int) { zu::printf("WyMR_PC: memory exception\n"); }

// The framework and the SDK for one frame. The bridge runs without a GL context or frame
// loop, so it starts the same with and without a display.
void RunFrameworkFrame() {
    const int32_t started = gameEngineInit(0, 0, nullptr, 0, 16, 1, kMaskingValue, 0, true);
    zu::printf("WyMR_PC: framework start answered %d\n", started);
    if (started != 0) return;
    gameEngineUpdate(40);
    gameEngineRender(0, 0);
    zu::printf("WyMR_PC: framework shutdown answered %d\n", gameEngineShutdown());
}

}  // namespace

}  // namespace wymr

int main(int argc, char** argv) {
    using namespace wymr;
    zu::printf("WyMR_PC: main started, argc %d, argv[0] %s\n", argc, argv[0]);
    zu::signal(11, OnCrash);
    char appData[256] = "";
    zu::k8qDeviceInfoGetAppDataPath(appData, sizeof(appData));
    // The world's names, from the data folder through the game's file layer.
    if (LoadWorldContent()) zu::printf("WyMR_PC: world content read from %s\n", kWorldContentFileName);
    else zu::printf("WyMR_PC: %s\n", WorldContentError().c_str());
    // The advisors' words, from the same folder; without them each line shows its id.
    if (LoadCounselTexts()) zu::printf("WyMR_PC: counsel texts read from %s\n", kCounselTextFileName);
    else zu::printf("WyMR_PC: %s\n", CounselTextError().c_str());
    // The game object loads the region's map once; a game without it has no land to hand out.
    if (loadMap()) zu::printf("WyMR_PC: map read from %s, %d zones\n", kMapFileName, ZoneCount());
    // The scene flow reaches the clan model through its link from the first scene on.
    InstallSceneFlow();
    // Scenes may come from downloads: the setting bounds the words one run may execute.
    int32_t sceneSteps = 0;
    zu::api::k7qConfigGetInt("WyMR", "sceneStepBudget", &sceneSteps);
    if (sceneSteps > 0) SetSceneStepBudget(static_cast<uint32_t>(sceneSteps));
    // The game object starts a new game when it is built, with the introduction screens'
    // first answers: easy, a normal game.
    ResetGameState();
    ThePlayerClan()->SetStartingWealth(1);
    SetupNewGameWorld(0);
    int placed = 0;
    for (int c = 1; c <= ClanCount(); ++c) placed += !ClanByIndex(c)->zones.Empty();
    zu::printf("WyMR_PC: new game with %d clans (%d on the map), the player's clan %s\n", ClanCount(), placed,
               PlayerClan()->name.c_str());
    RunFrameworkFrame();
    // The UI runs one frame.
    if (StartGameUI()) {
        int64_t last = zu::api::k7qTimerGetMs();
        RunUIFrame(zu::api::k7qTimerGetMs() - last);
        zu::printf("WyMR_PC: the UI ran a frame\n");
        StopGameUI();
    }
    // The module is unloaded after main: the game's clans and tribes go with it.
    ResetClans();
    int exitCode = 0;
    zu::printf("WyMR_PC: main ends with exit code %d\n", exitCode);
    return exitCode;
}
