// The application module: loading, the version check, its entry and its run.
#pragma once

#include <cstdint>

namespace k7q {

struct AppModule {
    void* handle;
    char name[256];
};

AppModule* ModuleLoad(const char* name);
void ModuleUnload(AppModule* module);
// The address of _ZuAppEntry, or null (reported).
void* ModuleEntry(AppModule* module);
// 0 when the application ran, 1 when the module has no entry.
int AppRun(AppModule* module);

// The version bytes of the last module loaded (0 before any).
int32_t ModuleVersionMajor();
int32_t ModuleVersionMinor();
// The entry of the running application (crash reports give addresses relative to it).
const void* AppEntryAddress();

}  // namespace k7q
