// The scene code's sets of clans: who the player knows, its allies, its feuds, and filters on them.
#pragma once

namespace wymr {

void InstallClanSetBuiltins();

}  // namespace wymr
