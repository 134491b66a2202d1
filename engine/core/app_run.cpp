/*
 * Runs the game's main between the start and the end of the C library layer. The arguments are
 * heap copies, so they are freed before the layer ends.
 */
#include "engine/core/app_run.h"

#include <cstdio>
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {
char g_caption[1024] = "K7Q";
}

int AppArgumentsBuild(char** argv) {
    strlcpy(g_caption, "K7Q", sizeof(g_caption));
    api::k7qConfigGetString("k7q", "SysAppCaption", g_caption);
    argv[0] = g_caption;
    int argc = 1;
    // The first setting that cannot be read ends the list: with argv[1] and argv[3] but no
    // argv[2], argc is 2. The limit of 30 leaves room in 32 pointers for the caption and the
    // closing null.
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "argv[%d]", i);
        char value[1024];
        if (api::k7qConfigGetString("commandline", name, value) != 0) break;
        value[sizeof(value) - 1] = '\0';
        size_t n = std::strlen(value) + 1;
        auto* copy = static_cast<char*>(malloc(n));
        if (!copy) break;
        std::memcpy(copy, value, n);
        argv[argc++] = copy;
    }
    argv[argc] = nullptr;
    return argc;
}

void AppArgumentsFree(int argc, char** argv) {
    // Starts at 1 because argv[0] points at the static caption.
    for (int i = 1; i < argc; ++i) free(argv[i]);
}

void AppRun(MainFunction main) {
    CrtStart();
    char* argv[32];
    int argc = AppArgumentsBuild(argv);
    int result = main(argc, argv);
    AppArgumentsFree(argc, argv);
    api::k7qDeviceSetInt(K7Q_DEVICE_EXIT_VALUE, result);
    CrtEnd();
}

}  // namespace zu
