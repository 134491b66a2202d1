// The one place that ties every subsystem bit to its start and stop, the built-in
// extensions to their tables, the cross-device services to their providers and the system
// API table to the functions of every area. A program linking the launcher calls
// DeviceWiringInstall once before it starts anything.
#pragma once

namespace k7q {

void DeviceWiringInstall();
// The system API table's part of it (system_api_functions.cpp, compiled on its own).
void SystemApiFunctionsInstall();

}  // namespace k7q
