#include "launcher/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <new>

namespace k7q::host {
namespace {

bool Exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

bool Append(char* out, size_t& length, size_t size, const char* part, size_t partLength) {
    if (length + partLength + 1 > size) return false;
    std::memcpy(out + length, part, partLength);
    length += partLength;
    out[length] = '\0';
    return true;
}

// The entry of folder whose name equals name ignoring ASCII case; the smallest one in byte
// order so that the choice does not depend on the folder's order.
bool FindFolded(const char* folder, const char* name, size_t nameLength, char* found, size_t size) {
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir) return false;
    bool have = false;
    while (dirent* entry = readdir(dir)) {
        const char* candidate = entry->d_name;
        if (std::strcmp(candidate, ".") == 0 || std::strcmp(candidate, "..") == 0) continue;
        if (std::strlen(candidate) != nameLength || strncasecmp(candidate, name, nameLength) != 0)
            continue;
        if (std::strlen(candidate) + 1 > size) continue;
        if (!have || std::strcmp(candidate, found) < 0) {
            std::strcpy(found, candidate);
            have = true;
        }
    }
    closedir(dir);
    return have;
}

}  // namespace

bool ResolveCase(const char* path, char* out, size_t outSize) {
    size_t total = std::strlen(path);
    if (total + 1 > outSize) return false;
    if (Exists(path) || total == 0) {
        std::memcpy(out, path, total + 1);
        return true;
    }
    size_t length = 0;
    out[0] = '\0';
    const char* p = path;
    if (*p == '/') {
        Append(out, length, outSize, "/", 1);
        while (*p == '/') ++p;
    }
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t partLength = end ? size_t(end - p) : std::strlen(p);
        size_t before = length;
        if (length > 0 && out[length - 1] != '/') Append(out, length, outSize, "/", 1);
        size_t componentAt = length;
        if (!Append(out, length, outSize, p, partLength)) return false;
        if (!Exists(out)) {
            char folder[PATH_MAX];
            size_t folderLength = before;
            if (folderLength >= sizeof folder) return false;
            std::memcpy(folder, out, folderLength);
            folder[folderLength] = '\0';
            char found[NAME_MAX + 1];
            if (!FindFolded(folder, p, partLength, found, sizeof found)) {
                // Nothing of this name: the rest stays as given (a file about to be made).
                out[componentAt] = '\0';
                length = componentAt;
                return Append(out, length, outSize, p, std::strlen(p));
            }
            out[componentAt] = '\0';
            length = componentAt;
            Append(out, length, outSize, found, std::strlen(found));
        }
        if (!end) break;
        p = end;
        while (*p == '/') ++p;
        if (!*p) Append(out, length, outSize, "/", 1);
    }
    return true;
}

int FileOpen(const char* path, const char* mode) {
    int flags;
    bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': flags = update ? O_RDWR : O_RDONLY; break;
        case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
        case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
        default: errno = EINVAL; return -1;
    }
    int fd = open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

int64_t FileRead(int fd, void* buffer, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t FileWrite(int fd, const void* buffer, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t FileSeek(int fd, int64_t offset, int origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) {
        errno = EINVAL;
        return -1;
    }
    return lseek(fd, off_t(offset), kWhence[origin]);
}

int FileClose(int fd) { return close(fd); }

bool IsDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int64_t FileSize(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return int64_t(st.st_size);
}

int64_t LastWriteMs(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

int64_t VolumeFreeBytes(const char* path) {
    struct statvfs vs;
    if (statvfs(path[0] ? path : ".", &vs) != 0) return -1;
    unsigned __int128 bytes = (unsigned __int128)vs.f_bavail * vs.f_frsize;
    return bytes > INT64_MAX ? INT64_MAX : int64_t(bytes);
}

int64_t VolumeTotalBytes(const char* path) {
    struct statvfs vs;
    if (statvfs(path[0] ? path : ".", &vs) != 0) return -1;
    unsigned __int128 bytes = (unsigned __int128)vs.f_blocks * vs.f_frsize;
    return bytes > INT64_MAX ? INT64_MAX : int64_t(bytes);
}

int MakeDirectory(const char* path) { return mkdir(path, 0777) == 0 ? 0 : errno; }
int RemoveDirectory(const char* path) { return rmdir(path) == 0 ? 0 : errno; }

int RemoveFile(const char* path) {
    if (IsDirectory(path)) return EISDIR;
    return unlink(path) == 0 ? 0 : errno;
}

int RenamePath(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : errno; }

int TruncateFile(const char* path, int64_t length) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = ftruncate(fd, off_t(length)) == 0 ? 0 : errno;
    close(fd);
    return result;
}

int CopyFileNoOverwrite(const char* from, const char* to) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        int error = errno;
        close(in);
        return error;
    }
    char buffer[65536];
    int result = 0;
    for (;;) {
        int64_t n = FileRead(in, buffer, sizeof buffer);
        if (n < 0) {
            result = errno;
            break;
        }
        if (n == 0) break;
        if (FileWrite(out, buffer, size_t(n)) != n) {
            result = errno ? errno : EIO;
            break;
        }
    }
    close(in);
    if (close(out) != 0 && result == 0) result = errno;
    if (result != 0) unlink(to);
    return result;
}

struct FolderList {
    DIR* dir;
};

FolderList* ListOpen(const char* path) {
    DIR* dir = opendir(path[0] ? path : ".");
    if (!dir) return nullptr;
    return new (std::nothrow) FolderList{dir};
}

bool ListNext(FolderList* list, char* buffer, size_t size) {
    while (dirent* entry = readdir(list->dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        size_t n = std::strlen(entry->d_name);
        if (n + 1 > size) continue;  // a name that does not fit cannot be opened either
        std::memcpy(buffer, entry->d_name, n + 1);
        return true;
    }
    return false;
}

void ListClose(FolderList* list) {
    if (!list) return;
    closedir(list->dir);
    delete list;
}

}  // namespace k7q::host
