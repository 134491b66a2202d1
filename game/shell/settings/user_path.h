// The folder of the player's files (settings, saves), ending in '/': the per-user data folder
// that the device-information extension names, + "WyMR/", on the raw drive; "ram://" when the
// extension is missing. The folder is not created here.
#pragma once

#include <string>

namespace wymr {

std::string getUserPath();

}  // namespace wymr
