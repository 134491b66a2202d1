// The seed of the tests' new games: a world seeded from the clock would make each whole second
// of a run another game.
#pragma once

#include <cstdint>

namespace zu::test {

inline constexpr uint32_t kTestWorldSeed = 1330;

}  // namespace zu::test
