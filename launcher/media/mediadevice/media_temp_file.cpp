/*
 * Names, writes and deletes short-lived files in one folder that is made when the first path is
 * asked for. MediaTempFilePath has to come first, since it creates the folder; the other two
 * functions work on whatever path they are given. Folder and RemoveFolder share the folder's name
 * and its owner's process id under one lock.
 */
#include "launcher/media/mediadevice/media_temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace k7q {
namespace {

std::mutex g_folderLock;
std::string g_folder;
// A forked child inherits the folder name and the exit handlers; comparing process ids makes it
// create a folder of its own and leave its parent's alone.
pid_t g_owner = 0;

void RemoveFolder() {
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (g_folder.empty() || g_owner != ::getpid()) return;
    if (DIR* d = ::opendir(g_folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ::unlinkat(::dirfd(d), e->d_name, 0);
        ::closedir(d);
    }
    ::rmdir(g_folder.c_str());
    g_folder.clear();
}

// The folder, made on first use; empty when it cannot be made.
std::string Folder() {
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (!g_folder.empty() && g_owner == ::getpid()) return g_folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velkaro-media-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    // Also when a lost X connection ends the process (quick_exit).
    static const bool registered = std::atexit(RemoveFolder) == 0 && std::at_quick_exit(RemoveFolder) == 0;
    (void)registered;
    g_folder = pattern;
    g_owner = ::getpid();
    return g_folder;
}

}  // namespace

int MediaTempFilePath(const char* name, char* buffer) {
    std::string folder = Folder();
    if (folder.empty() || !name) return 7;
    std::string path = folder + "/" + name;
    // A 260-character path still passes: with its zero it fills the 261 bytes that buffer must
    // have.
    if (path.size() > kMediaTempPathSize - 1) return 7;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

int MediaTempFileWrite(const char* path, const void* data, size_t length) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 7;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(fd, p + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close comes first in the test, so the descriptor is released after a short write too.
    if (::close(fd) != 0 || done < length) {
        ::unlink(path);
        return 18;
    }
    return 0;
}

void MediaTempFileRemove(const char* path) {
    if (path && *path) ::unlink(path);
}

}  // namespace k7q
