// The loader: start-up order, the initialisation body, the module search, the exec stack and
// the run loop that runs one application after another.
// Calls every device area in start order; only the program's Main calls it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr int kExecStackMax = 3;

int LoaderMain();
// True when the last LoaderMain ran no module at all: the devices did not start or no module
// was found. The process then ends with a failure status, so scripts see it.
bool LoaderRanNothing();
int LoaderInit(const char* dataFolder);
int ExecPush(const char* name, const char* dataFolder, const char* appendText, const char* prependText);
int ExecRunLoop();
void ShutDownDevices();
// The module search of the data folder; 0 with the name, 1 when none.
int FindModule(char* name, size_t size);
int ExecStackCount();
// The temporary system API table handed to each extension module (the registry's hooks).
void* BuildExtensionTable();
void ReleaseExtensionTable(void* table);

// The display surface, provided by the launcher's graphics: started by the initialisation
// body, its blit direction reset before the memory device starts, cleared before the
// application runs. Null members do nothing.
struct LoaderSurfaceHooks {
    int (*start)();
    void (*resetBlit)();
    void (*clear)();
    // The window extension's globals, made before any module can ask for them.
    int (*windowExtensionInit)();
    // What the extension kit hands out: the GL window and the pending full-screen request.
    void* (*glWindow)();
    int (*checkFullScreen)();
};
void LoaderSetSurfaceHooks(const LoaderSurfaceHooks& hooks);
const LoaderSurfaceHooks& LoaderSurfaceHooksGet();

// The splash screens, provided by the launcher's graphics: prepared at the end of each
// initialisation, queued before a module loads, stepped once when it has loaded and run to
// their end before the memory device starts. Null members do nothing.
struct LoaderSplashHooks {
    void (*prepare)();
    void (*build)();
    void (*update)();
    void (*run)();
};
void LoaderSetSplashHooks(const LoaderSplashHooks& hooks);
const LoaderSplashHooks& LoaderSplashHooksGet();

}  // namespace k7q
