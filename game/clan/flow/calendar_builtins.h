// Scene built-ins that read the game date: which season it is, how many seasons until a
// season comes again, and how many years the game still has.
#pragma once

namespace wymr {

void InstallCalendarBuiltins();

}  // namespace wymr
