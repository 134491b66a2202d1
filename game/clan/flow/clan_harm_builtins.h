// Scene built-ins that move wealth from the player clan to another clan, hurt another clan's
// people, wreck its fortifications, and move map zones between clans.
#pragma once

namespace wymr {

void InstallClanHarmBuiltins();

}  // namespace wymr
