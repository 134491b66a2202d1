#include "launcher/core/loader/module_path.h"

#include <unistd.h>

namespace k7q {

// The launcher's code is linked into the program itself.
int LauncherModulePath(char* buffer) {
    if (!buffer) return 1;
    ssize_t n = readlink("/proc/self/exe", buffer, kLauncherModulePathSize - 1);
    if (n <= 0 || static_cast<size_t>(n) >= kLauncherModulePathSize - 1) return 1;
    buffer[n] = '\0';
    return 0;
}

}  // namespace k7q
