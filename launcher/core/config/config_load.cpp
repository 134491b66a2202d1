// The order in which configuration sources are read.
#include <cstdio>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

void* HostOpen(const char* name) { return std::fopen(name, "rb"); }
size_t HostRead(void* file, char* buffer, size_t size) {
    return std::fread(buffer, 1, size, static_cast<std::FILE*>(file));
}
void HostClose(void* file) { std::fclose(static_cast<std::FILE*>(file)); }

constexpr ConfigFiles kHostFiles{HostOpen, HostRead, HostClose};

void ParseFile(const ConfigFiles& files, void* file, const char* label) {
    ConfigLoadSource(files.read, file, label);
    files.close(file);
}

}  // namespace

const ConfigFiles& ConfigHostFiles() { return kHostFiles; }

int ConfigLoad(const char* prependText, const char* appendText, const ConfigFiles& files) {
    if (OutOfMemoryFlag()) return 2;
    int result = 0;
    if (prependText) ConfigParseText(prependText, LibStrLength(prependText), "prepend");

    if (void* k7q = files.open("k7q.ekv")) {
        ParseFile(files, k7q, "k7q.ekv");
    } else {
        ErrorReport("could not find k7q.ekv, either embedded or as an external file");
        result = 1;
    }

    if (void* app = files.open("app.ekv")) {
        if (void* game = files.open("game.ekv")) {
            files.close(game);
            ErrorReport("app.ekv and game.ekv both found on device.");
        }
        ParseFile(files, app, "app.ekv");
    } else if (void* game = files.open("game.ekv")) {
        ParseFile(files, game, "game.ekv");
    } else {
        result = 1;
    }

    if (appendText) ConfigParseText(appendText, LibStrLength(appendText), "append");
    return result;
}

}  // namespace k7q
