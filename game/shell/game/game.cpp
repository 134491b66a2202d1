#include "game/shell/game/game.h"

#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "game/clan/save/game_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/settings/user_path.h"

namespace wymr {

namespace {
constexpr int kSaveUnitsPerYear = 11;
constexpr char kSaveFolder[] = "Save";
}  // namespace

std::string Game::saveBase(SaveKind which) {
    const std::string folder = getUserPath() + kSaveFolder + "/";
    if (which == kSnapshot) return folder + "WyMR-Snapshot";
    return folder + "WyMR-" + std::to_string(ScriptGameDate / kSaveUnitsPerYear);
}

std::string Game::snapshotPath() {
    const std::string path = saveBase(kSnapshot) + ".wymr";
    zu::FILE* f = zu::fopen(path.c_str(), "rb");
    if (!f) return "";
    zu::fclose(f);
    return path;
}

bool Game::saveState(SaveKind which) {
    const std::string base = saveBase(which);
    zu::printf("Game::saveState - time to save game in %s, param: %d\n", base.c_str(), int(which));
    return SaveGameFile(base.c_str());
}

void Game::deleteSaves() {
    const std::string folder = getUserPath() + kSaveFolder;
    if (K7qFileList* list = zu::api::k7qFileListDirectory(folder.c_str())) {
        char name[1000] = {};
        while (zu::api::k7qFileListNext(list, name, int32_t(sizeof name)) != 1) {
            name[sizeof name - 1] = '\0';
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                zu::api::k7qFileDelete((folder + "/" + name).c_str());
            std::memset(name, 0, sizeof name);
        }
        zu::api::k7qFileListClose(list);
    }
    CIniFile::instance().setInt("currentScreen", 100);
}

}  // namespace wymr
