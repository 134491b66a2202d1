// The order in which configuration sources are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"

namespace k7q {
namespace {

// A configuration file is found as any file of the data folder is, through the drives: in the
// application's own data folder, whatever the case of its name. Only a regular file is a
// configuration file: a folder would read as empty and a FIFO would block the start-up, so
// both count as missing (opened without blocking to find out).
void* HostOpen(const char* name) {
    char path[kHostPathSize];
    InternalCallBegin();
    const bool found = FileResolveHostPath(path, name, K7Q_FILE_MODE_READ, sizeof path, K7Q_DEVICE_CONFIG);
    InternalCallEnd();
    if (!found) return nullptr;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}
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
