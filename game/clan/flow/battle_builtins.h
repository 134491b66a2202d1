// The scene code's operations on the current battle and its records.
#pragma once

namespace wymr {

void InstallBattleBuiltins();

}  // namespace wymr
