// The sample world's names for the save loader's target and its seed writer: a saved game's
// person pools must match the names of the world that reads it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "game/clan/world/world_content.h"

namespace wymr {

inline bool UseSampleWorld() {
    std::ifstream in(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/world.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    WorldContent world;
    std::string error;
    if (!ParseWorldContent(text.str(), world, error)) return false;
    SetWorldContent(std::move(world));
    return true;
}

}  // namespace wymr
