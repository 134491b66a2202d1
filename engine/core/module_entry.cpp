// The module's exports: the entry that the launcher calls twice, and the version bytes.
#include <cstdint>

#include "engine/core/api.h"
#include "engine/core/app_run.h"
#include "engine/core/crt/crt.h"

int main(int argc, char** argv);

namespace {

// Runs at unload; with the game gone through k7qDeviceExit the layer is still marked started.
__attribute__((destructor)) void OnUnload() { zu::CrtDetach(); }

int RunGameMain(int argc, char** argv) { return main(argc, argv); }
}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMajor = 4;
__attribute__((visibility("default"))) extern const uint8_t _ZuAppVersionMinor = 40;

__attribute__((visibility("default"))) const char* _ZuAppEntry(const k7q::SystemApiTable* table) {
    if (table) return zu::ApiBind(table);
    zu::AppRun(&RunGameMain);
    return nullptr;
}

}
