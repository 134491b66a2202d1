#include "launcher/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(name);
}

// The names of one folder, as the probes above would find them.
struct Listing {
    std::vector<std::string> names;                           // byte order
    std::vector<std::pair<std::string, std::string>> folded;  // (folded, name), in order
    std::vector<std::string> links;  // names that are or may be links, in order

    // What lies behind a link has parents that nothing watches.
    bool MayBeLink(std::string_view name) const {
        return std::binary_search(links.begin(), links.end(), name,
                                  [](std::string_view a, std::string_view b) { return a < b; });
    }

    bool Has(std::string_view name) const {
        return std::binary_search(names.begin(), names.end(), name,
                                  [](std::string_view a, std::string_view b) { return a < b; });
    }
    // The smallest name in byte order among those equal to name ignoring ASCII case.
    const std::string* FindFolded(std::string_view name) const {
        const std::string key = Folded(name);
        auto it = std::lower_bound(folded.begin(), folded.end(), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
        return it != folded.end() && it->first == key ? &it->second : nullptr;
    }
};

// Listings of the folders that lookups went through, each kept while an inotify watch on it
// reports nothing: a lookup then reads the watch queue once instead of probing every
// component and scanning folders. The kernel queues an event before the call that made the
// change returns, so a lookup after a change always sees it; any event drops every listing.
// Only folders whose every parent is listed too are kept, so a renamed parent is noticed.
class FolderCache {
public:
    static FolderCache& Get() {
        static FolderCache* cache = [] {
            auto* c = new FolderCache();
            pthread_atfork([] { Get().mutex_.lock(); }, [] { Get().mutex_.unlock(); },
                           [] {
                               // The queue is shared with the parent: the child starts afresh.
                               FolderCache& c = Get();
                               c.Close();
                               c.failed_ = false;
                               c.mutex_.unlock();
                           });
            return c;
        }();
        return *cache;
    }

    std::mutex& Mutex() { return mutex_; }

    // Drops the listings if anything changed; false when no watches can be had.
    bool Check() {
        if (fd_ < 0 && (failed_ || !Open())) return false;
        alignas(inotify_event) char events[4096];
        for (;;) {
            ssize_t n = read(fd_, events, sizeof events);
            if (n > 0) {
                listings_.clear();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            Close();
            return false;
        }
    }

    // folder's listing, or null when it cannot be watched, read, or searched.
    const Listing* Find(const std::string& folder) {
        auto it = listings_.find(folder);
        if (it != listings_.end()) return &it->second;
        if (listings_.size() >= kMaxFolders) {
            Close();  // the watches go with the queue
            if (!Open()) return nullptr;
        }
        // The watch comes first, so that a change during the listing is seen.
        constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
        if (inotify_add_watch(fd_, folder.c_str(), kChanges) < 0) return nullptr;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return nullptr;
        Listing listing;
        while (dirent* entry = readdir(dir)) {
            if (IsDotName(entry->d_name)) continue;
            listing.names.emplace_back(entry->d_name);
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) listing.links.emplace_back(entry->d_name);
        }
        closedir(dir);
        // A folder that can be read but not searched answers every probe "missing".
        if (!listing.names.empty() && !Exists(Joined(folder, listing.names[0]).c_str())) return nullptr;
        std::sort(listing.names.begin(), listing.names.end());
        std::sort(listing.links.begin(), listing.links.end());
        for (const std::string& name : listing.names) listing.folded.emplace_back(Folded(name), name);
        std::sort(listing.folded.begin(), listing.folded.end());
        return &listings_.emplace(folder, std::move(listing)).first->second;
    }

private:
    static constexpr size_t kMaxFolders = 256;

    bool Open() {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        failed_ = fd_ < 0;  // no instance left: plain probes from now on
        return fd_ >= 0;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        listings_.clear();
    }

    std::mutex mutex_;
    int fd_ = -1;
    bool failed_ = false;
    std::unordered_map<std::string, Listing> listings_;
};

// The lookup; with a cache, each folder's listing stands for its probes once the whole path
// is known to be missing (one probe, as cheap as reading the watch queue).
bool Resolve(FolderCache* cache, const char* path, char* out, size_t outSize) {
    size_t total = std::strlen(path);
    if (total + 1 > outSize) return false;
    if (total == 0 || Exists(path)) {
        std::memcpy(out, path, total + 1);
        return true;
    }
    // The probes fail on overlong paths, which the listings cannot tell; relative paths
    // depend on a working folder that may change.
    if (total >= PATH_MAX || path[0] != '/' || (cache && !cache->Check())) cache = nullptr;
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
        const std::string_view part(p, partLength);
        const Listing* listing = nullptr;
        if (cache && !IsDotName(part)) listing = cache->Find(std::string(out, before));
        if (!listing) cache = nullptr;  // deeper folders are kept only under listed parents
        if (listing ? !listing->Has(part) : !Exists(out)) {
            char folder[PATH_MAX];
            size_t folderLength = before;
            if (folderLength >= sizeof folder) return false;
            std::memcpy(folder, out, folderLength);
            folder[folderLength] = '\0';
            char found[NAME_MAX + 1];
            const std::string* cached = listing ? listing->FindFolded(part) : nullptr;
            if (listing ? !cached : !FindFolded(folder, p, partLength, found, sizeof found)) {
                // Nothing of this name: the rest stays as given (a file about to be made).
                out[componentAt] = '\0';
                length = componentAt;
                return Append(out, length, outSize, p, std::strlen(p));
            }
            out[componentAt] = '\0';
            length = componentAt;
            if (cached) Append(out, length, outSize, cached->c_str(), cached->size());
            else Append(out, length, outSize, found, std::strlen(found));
        }
        if (listing && listing->MayBeLink(out + componentAt)) cache = nullptr;
        if (!end) break;
        p = end;
        while (*p == '/') ++p;
        if (!*p) Append(out, length, outSize, "/", 1);
    }
    return true;
}

}  // namespace

bool ResolveCase(const char* path, char* out, size_t outSize) {
    const int savedErrno = errno;
    FolderCache& cache = FolderCache::Get();
    bool resolved;
    {
        std::lock_guard<std::mutex> lock(cache.Mutex());
        resolved = Resolve(&cache, path, out, outSize);
    }
    errno = savedErrno;
    return resolved;
}

bool ResolveCasePlain(const char* path, char* out, size_t outSize) { return Resolve(nullptr, path, out, outSize); }

int FileOpen(const char* path, const char* mode) {
    int flags;
    bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r': flags = update ? O_RDWR : O_RDONLY; break;
        case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
        case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
        default: errno = EINVAL; return -1;
    }
    // What the game writes (saves, stores, the SDK's key) is the player's own: a new file is
    // readable and writable by its user only.
    int fd = open(path, flags | O_CLOEXEC, 0600);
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
