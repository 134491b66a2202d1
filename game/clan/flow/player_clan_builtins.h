// The scene code's questions about the player clan and its changes to it: yes/no tests of
// people, herds and goods, adults killed, new persons, deeds, person sets, names and achievements.
#pragma once

namespace wymr {

void InstallPlayerClanBuiltins();

}  // namespace wymr
