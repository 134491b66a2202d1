// Writes the seed of the save loader's target: a game some years in, saved.
#include <cstdio>
#include <fstream>

#include "fuzz/game/save_file_world.h"
#include "game/clan/save/game_file.h"
#include "tests/game/clan/save/mid_game.h"

using namespace wymr;

int main(int argc, char** argv) {
    if (argc != 2 || !UseSampleWorld()) return 1;
    save_test::MakeMidGame();
    const std::string bytes = GameFileBytes();
    std::ofstream(argv[1], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return 0;
}
