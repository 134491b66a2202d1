#include "game/shell/settings/user_path.h"

#include <algorithm>

#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/core/util/trace.h"

namespace wymr {

std::string getUserPath() {
    char folder[1000] = {};
    std::string path = "ram://";
    if (zu::k8qDeviceInfoGetAppDataPath(folder, int32_t(sizeof folder)) != 0) {
        // The extension fills at most the buffer; the end is ours.
        folder[sizeof folder - 1] = '\0';
        path = "raw://" + std::string(folder) + "/WyMR/";
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    zu::trace("[PC] GetUserPath - %s\n", path.c_str());
    return path;
}

}  // namespace wymr
