// The file path of the module that holds the launcher's code.
#pragma once

#include <cstddef>

namespace k7q {

constexpr size_t kLauncherModulePathSize = 4096;

// 0 after writing the path into buffer (kLauncherModulePathSize bytes); 1 when none is found.
int LauncherModulePath(char* buffer);

}  // namespace k7q
