// Scene built-ins over the clans' treasures: giving, taking and moving them, picking one to
// speak of, and their names, descriptions and bearers.
#pragma once

namespace wymr {

void InstallTreasureBuiltins();

}  // namespace wymr
