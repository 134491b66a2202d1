/*
 * Finds out whether the launcher runs from an installed layout and, if so, sets up its folders.
 * InstalledFoldersFind only inspects the system and fills in the two paths. InstalledLayoutApply
 * then creates the user's writable folder, moves the process into the data folder and publishes
 * the result. InstalledLayoutFolders gives null until all of these steps have succeeded.
 */
#include "launcher/core/loader/installed_layout.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "launcher/core/errors/errors.h"
#include "launcher/core/loader/module_path.h"
#include "launcher/core/text/lib.h"

// The build names the layout (cmake/install.cmake); a launcher built without it is never
// installed.
#ifndef K7Q_INSTALLED_DATA_FROM_LAUNCHER
#define K7Q_INSTALLED_DATA_FROM_LAUNCHER ""
#endif
#ifndef K7Q_INSTALLED_PLAYER_FOLDER
#define K7Q_INSTALLED_PLAYER_FOLDER ""
#endif

namespace k7q {
namespace {

InstalledFolders g_folders{};
bool g_applied = false;

// Case is ignored. The length test comes first, as a shorter name would put the start of the
// comparison before the string.
bool EndsWith(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && LibStrICompare(name + n - t, tail) == 0;
}

// A data folder of its own: the launcher would run it as it always has.
bool IsDataFolder(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool found = false;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // The length test leaves out a file named just ".q86".
        if (LibStrICompare(n, "k7q.ekv") == 0 || LibStrICompare(n, "app.ekv") == 0 ||
            LibStrICompare(n, "game.ekv") == 0 || (std::strlen(n) > 4 && EndsWith(n, ".q86"))) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool IsRegularFile(const char* path) {
    struct stat st{};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool InstalledFoldersFind(const char* launcherPath, const char* workingFolder, InstalledFolders* out) {
    const char* relative = K7Q_INSTALLED_DATA_FROM_LAUNCHER;
    const char* player = K7Q_INSTALLED_PLAYER_FOLDER;
    if (!launcherPath || !out || !relative[0] || !player[0]) return false;
    // Data in the working folder wins over an installed layout.
    if (workingFolder && IsDataFolder(workingFolder)) return false;
    const char* slash = LibStrRChr(launcherPath, '/');
    // A launcher directly under "/" is refused too, as its folder part would be empty.
    if (!slash || slash == launcherPath) return false;
    char joined[4096];
    LibSnprintf(joined, sizeof joined, "%.*s/%s", static_cast<int>(slash - launcherPath), launcherPath, relative);
    char data[4096];
    // Resolves links and ".." and fails if the folder does not exist. With a relative path of
    // "../share", "/opt/app/bin/run" would lead to "/opt/app/share".
    if (!realpath(joined, data)) return false;
    char config[4096 + 16];
    LibSnprintf(config, sizeof config, "%s/k7q.ekv", data);
    if (!IsRegularFile(config)) return false;

    char base[4096];
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative value is ignored and HOME is tried instead, so the result does not depend on the
    // working folder.
    if (xdg && xdg[0] == '/') LibStrLCopy(base, xdg, sizeof base);
    else if (home && home[0] == '/') LibSnprintf(base, sizeof base, "%s/.local/share", home);
    else return false;
    // Trailing slashes go so that the join below adds just one; a lone "/" is kept.
    size_t n = std::strlen(base);
    while (n > 1 && base[n - 1] == '/') base[--n] = '\0';
    char writable[4096 + 64];
    LibSnprintf(writable, sizeof writable, "%s/%s", base, player);
    // A drive's root has a fixed room: a path that does not fit is never cut into another.
    if (std::strlen(data) >= kInstalledFolderSize || std::strlen(writable) >= kInstalledFolderSize) return false;
    LibStrLCopy(out->data, data, sizeof out->data);
    LibStrLCopy(out->writable, writable, sizeof out->writable);
    return true;
}

// Creates the missing levels one by one by cutting the path at each slash: "/a/b/c" tries "/a",
// then "/a/b", then the whole. Gives 0 or an errno value.
int InstalledFolderMake(const char* folder) {
    char path[kInstalledFolderSize];
    if (!folder || folder[0] != '/' || std::strlen(folder) >= sizeof path) return EINVAL;
    LibStrLCopy(path, folder, sizeof path);
    for (char* p = path + 1;; ++p) {
        const bool end = *p == '\0';
        if (*p == '/' || end) {
            *p = '\0';
            // A level that already exists is fine; new ones are open to their owner only.
            if (path[0] && mkdir(path, 0700) != 0 && errno != EEXIST) return errno;
            if (end) break;
            *p = '/';
        }
    }
    // EEXIST is also given for a plain file of that name, so the last level is checked to be a
    // folder.
    struct stat st{};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

void InstalledLayoutApply() {
    char launcher[kLauncherModulePathSize];
    char cwd[4096];
    if (LauncherModulePath(launcher) != 0 || !getcwd(cwd, sizeof cwd)) return;
    InstalledFolders folders{};
    if (!InstalledFoldersFind(launcher, cwd, &folders)) return;
    // Done before the change of folder, so a failure leaves the working folder as it was.
    if (int error = InstalledFolderMake(folders.writable); error != 0) {
        ErrorReport("Could not create the folder %s (error %d)", folders.writable, error);
        return;
    }
    if (chdir(folders.data) != 0) return;
    // Stored only once the process is in the data folder, so readers never see a layout that was
    // not applied.
    g_folders = folders;
    g_applied = true;
}

const InstalledFolders* InstalledLayoutFolders() { return g_applied ? &g_folders : nullptr; }

}  // namespace k7q
