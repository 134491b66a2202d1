// Scene built-ins that weigh the player clan's stores, herds, land and weaponthanes against
// its people, rate raiding parties and offerings, and apply a party's wounded and dead.
#pragma once

namespace wymr {

void InstallStoreBuiltins();

}  // namespace wymr
