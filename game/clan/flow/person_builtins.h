// Scene built-ins over the player clan's persons: picking one for a task, filtering sets of
// them, asking about the ring, and hurting, healing, killing and bringing back persons.
#pragma once

namespace wymr {

void InstallPersonBuiltins();

}  // namespace wymr
