// Saved games are outside input: the loader must stay inside the bytes and bound every count,
// a refused file must leave the game as it was, and what loads must save and load again to
// the same bytes. Each input is read over a game some years in, and so is the seed
// (build-fuzz/fuzz/save_file_corpus), whose map the input must match:
//   build-fuzz/bin/fuzz_save_file -max_total_time=60 build-fuzz/fuzz/save_file_corpus
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/game/save_file_world.h"
#include "game/clan/save/game_file.h"
#include "tests/game/clan/save/mid_game.h"

using namespace wymr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!UseSampleWorld()) std::abort();
    save_test::MakeMidGame();
    // The registries hold the clans and tribes until the game ends; here it ends at exit.
    std::atexit([] { ResetClans(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string before = GameFileBytes();
    const int32_t code = ReadGameFileBytes(std::string(reinterpret_cast<const char*>(data), size));
    const std::string after = GameFileBytes();
    if (code != 0) {
        if (after != before) std::abort();
        return 0;
    }
    if (ReadGameFileBytes(after) != 0 || GameFileBytes() != after) std::abort();
    return 0;
}
