// Saved games are outside input: the loader must stay inside the bytes and bound every count,
// a refused file must leave the game as it was, and what loads must save and load again to
// the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/clan/save/game_file.h"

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
