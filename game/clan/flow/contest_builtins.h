// The two halves of a scene's contest: our rating in a skill (of a named person or of the
// clan's best), and the bonuses that the kind of contest adds to the roll that follows.
#pragma once

namespace wymr {

void InstallContestBuiltins();

}  // namespace wymr
