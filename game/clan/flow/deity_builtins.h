// Scene built-ins over the player clan's magic and gods: rituals, sacrifices recorded,
// holy places, the deity list, mysteries and the Mythwalk flags.
#pragma once

namespace wymr {

void InstallDeityBuiltins();

}  // namespace wymr
