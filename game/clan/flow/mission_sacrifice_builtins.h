// Scene built-ins that send a waylaid party on, mark the route an exploration left for its
// scene, and sacrifice for the blessing the rules choose.
#pragma once

namespace wymr {

void InstallMissionSacrificeBuiltins();

}  // namespace wymr
