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
#include <functional>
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

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(name);
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The hash of a name ignoring ASCII case.
uint32_t HashOf(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        h = (h ^ uint8_t(c)) * 16777619u;
    }
    return h;
}

// What one folder's names are, as the probes above would find them: every name when the
// folder was read whole (a name missing as given is looked for ignoring case among them all),
// else only the names that lookups probed, each with its answer (a folder passed through on
// the way to another is watched, not read: reading a folder of 100,000 names to find one that
// is there as given costs more than the whole lookup). Names sit in one block of text, found
// through one open hash table by the name ignoring ASCII case, whose slot leads to the names
// of that kind (hardly ever more than one); nothing is sorted.
class Listing {
public:
    enum class Known { kPresent, kAbsent, kUnknown };

    bool Whole() const { return whole_; }
    Known Has(std::string_view name) const {
        const Entry* e = Lookup(name);
        if (e) return e->present ? Known::kPresent : Known::kAbsent;
        return whole_ ? Known::kAbsent : Known::kUnknown;
    }
    // What lies behind a link has parents that nothing watches.
    bool MayBeLink(std::string_view name) const {
        const Entry* e = Lookup(name);
        return !e || e->mayBeLink;
    }
    // The smallest name in byte order among the present ones equal to name ignoring ASCII case
    // (a whole folder's), or empty.
    std::string_view FindFolded(std::string_view name) const {
        const uint32_t slot = SlotOf(name);
        std::string_view found;
        for (uint32_t i = slot == kNone ? 0 : table_[slot]; i; i = entries_[i - 1].next) {
            const Entry& e = entries_[i - 1];
            if (e.present && (found.empty() || NameOf(e) < found)) found = NameOf(e);
        }
        return found;
    }

    // Every name of the folder, replacing what was known. The names are gathered first and
    // indexed once.
    template <typename Names>
    void ReadWhole(Names each) {
        entries_.clear();
        text_.clear();
        whole_ = true;
        each([&](std::string_view name, bool mayBeLink) { Push(name, true, mayBeLink); });
        Index();
    }
    // A probe's answer for one name.
    void Note(std::string_view name, bool present, bool mayBeLink) { Set(name, present, mayBeLink); }

    // A name the folder gained or lost since it was read. Reapplying a change the reading
    // already saw leaves the names as they are, so the changes queued since the watch began
    // bring the names to the folder's present ones.
    void Add(std::string_view name, bool mayBeLink) {
        if (whole_ || Lookup(name)) Set(name, true, mayBeLink);  // else a lookup probes it
    }
    void Remove(std::string_view name) {
        if (Lookup(name)) Set(name, false, false);
    }

private:
    struct Entry {
        uint32_t at, length;
        uint32_t next;  // the next name of the same kind, as an index + 1; 0: none
        bool present, mayBeLink;
    };
    static constexpr uint32_t kNone = 0xffffffffu;

    std::string_view NameOf(const Entry& e) const { return std::string_view(text_).substr(e.at, e.length); }

    // The slot of name's kind in the table of power-of-two size: where it is, or the empty one
    // it would take.
    uint32_t SlotOf(std::string_view name) const {
        if (table_.empty()) return kNone;
        const uint32_t mask = uint32_t(table_.size() - 1);
        for (uint32_t i = HashOf(name) & mask;; i = (i + 1) & mask)
            if (!table_[i] || SameFolded(NameOf(entries_[table_[i] - 1]), name)) return i;
    }
    const Entry* Lookup(std::string_view name) const {
        const uint32_t slot = SlotOf(name);
        for (uint32_t i = slot == kNone ? 0 : table_[slot]; i; i = entries_[i - 1].next)
            if (NameOf(entries_[i - 1]) == name) return &entries_[i - 1];
        return nullptr;
    }

    void Push(std::string_view name, bool present, bool mayBeLink) {
        entries_.push_back({uint32_t(text_.size()), uint32_t(name.size()), 0, present, present && mayBeLink});
        text_.append(name);
    }
    // Links entry index + 1 in at its kind's slot.
    void Link(uint32_t slot, uint32_t index) {
        entries_[index - 1].next = table_[slot];
        table_[slot] = index;
    }

    void Set(std::string_view name, bool present, bool mayBeLink) {
        if (Entry* e = const_cast<Entry*>(Lookup(name))) {
            if (e->present && !present) ++gone_;
            else if (!e->present && present) --gone_;
            e->present = present;
            e->mayBeLink = present && mayBeLink;
            if (gone_ > entries_.size() / 2 + 64) Compact();
            return;
        }
        if ((entries_.size() + 1) * 2 > table_.size()) {
            Push(name, present, mayBeLink);
            Index();
            return;
        }
        Push(name, present, mayBeLink);
        if (!present) ++gone_;
        Link(SlotOf(name), uint32_t(entries_.size()));
    }

    // Leaves out the names no longer there (in a whole folder they are absent anyway, in
    // another the next lookup of one probes again).
    void Compact() {
        std::vector<Entry> entries;
        std::string text;
        for (const Entry& e : entries_)
            if (e.present) {
                entries.push_back({uint32_t(text.size()), e.length, 0, true, e.mayBeLink});
                text.append(NameOf(e));
            }
        entries_.swap(entries);
        text_.swap(text);
        Index();
    }

    // The table made anew for the entries, with room to grow to twice as many; a name found
    // twice (a folder read while it changed) counts once.
    void Index() {
        size_t size = 16;
        while (size < (entries_.size() + 1) * 4) size *= 2;
        table_.assign(size, 0);
        gone_ = 0;
        for (uint32_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            const std::string_view name = NameOf(e);
            const uint32_t slot = SlotOf(name);
            bool twice = false;
            for (uint32_t j = table_[slot]; j && !twice; j = entries_[j - 1].next) twice = NameOf(entries_[j - 1]) == name;
            if (twice) {
                e.present = e.mayBeLink = false;  // never linked, so never found
                ++gone_;
                continue;
            }
            if (!e.present) ++gone_;
            Link(slot, i + 1);
        }
    }

    bool whole_ = false;
    std::vector<Entry> entries_;
    std::string text_;
    std::vector<uint32_t> table_;  // entry index + 1 of the kind's latest name; 0: empty
    size_t gone_ = 0;              // entries not present
};

// Listings of the folders that lookups went through, each watched by inotify: a lookup reads
// the watch queue once and takes the names from the listings instead of probing every
// component and scanning folders. The kernel queues an event before the call that made the
// change returns, so a lookup after a change always sees it. An event updates its folder's
// names and drops what was kept below the name it reports (or below the folder itself when it
// concerns the folder), so a busy folder on the way is not read again at each change. Only
// folders whose every parent is watched too are kept, so a renamed parent is noticed. A
// folder is read whole only when a name in it is looked up that is not there as given.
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

    // Brings the listings up to date with the queued changes; false when no watches can be had.
    bool Check() {
        if (fd_ < 0 && (failed_ || !Open())) return false;
        alignas(inotify_event) char events[4096];
        for (;;) {
            ssize_t n = read(fd_, events, sizeof events);
            if (n > 0) {
                Apply(events, size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            Close();
            return false;
        }
    }

    // folder's listing if one is kept, without reading anything.
    Listing* Peek(std::string_view folder) {
        auto it = listings_.find(folder);
        return it != listings_.end() ? &it->second : nullptr;
    }

    // folder's listing, watched (and with its names read when whole is asked), or null when it
    // cannot be watched, read, or searched.
    Listing* Find(const std::string& folder, bool whole) {
        Listing* kept = Peek(folder);
        if (!kept) {
            if (listings_.size() >= kMaxFolders || watched_.size() >= kMaxFolders) {
                Close();  // the watches go with the queue
                if (!Open()) return nullptr;
            }
            // The watch comes first, so that a change during a probe or the reading is seen.
            // Names come and go by these events alone. Attribute changes are not asked for: a
            // watch for them makes the kernel mark every name it caches below the folder (8 ms
            // for a /tmp that a busy machine has filled with the names of removed files), and a
            // folder's rights changing under a kept listing changes no name in it (the open of
            // what a lookup finds meets the rights).
            constexpr uint32_t kChanges =
                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
            const int wd = inotify_add_watch(fd_, folder.c_str(), kChanges);
            if (wd < 0) return nullptr;
            // One folder may be reached by more than one path (a bind mount): its changes reach each.
            std::vector<std::string>& paths = watched_[wd];
            if (std::find(paths.begin(), paths.end(), folder) == paths.end()) paths.push_back(folder);
            kept = &listings_[folder];
        }
        if (!whole || kept->Whole()) return kept;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return nullptr;
        std::string first;
        kept->ReadWhole([&](auto add) {
            while (dirent* entry = readdir(dir)) {
                if (IsDotName(entry->d_name)) continue;
                if (first.empty()) first = entry->d_name;
                add(entry->d_name, entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
            }
        });
        closedir(dir);
        // A folder that can be read but not searched answers every probe "missing".
        if (!first.empty() && !Exists(Joined(folder, first).c_str())) {
            listings_.erase(folder);
            return nullptr;
        }
        return kept;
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
        watched_.clear();
    }

    // Drops the listings of path and of every folder below it.
    void DropTree(const std::string& path) {
        for (auto it = listings_.begin(); it != listings_.end();) {
            const std::string& key = it->first;
            const bool below = key.size() > path.size() && key.compare(0, path.size(), path) == 0 &&
                               (key[path.size()] == '/' || path.back() == '/');
            it = key == path || below ? listings_.erase(it) : std::next(it);
        }
    }

    void Apply(const char* events, size_t bytes) {
        for (size_t at = 0; at + sizeof(inotify_event) <= bytes;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            at += sizeof(inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                listings_.clear();  // changes were lost
                continue;
            }
            auto w = watched_.find(e->wd);
            if (w == watched_.end()) continue;
            const std::string name = e->len ? std::string(e->name) : std::string();
            for (const std::string& folder : w->second) {
                if (name.empty()) {
                    DropTree(folder);  // the folder itself moved or went
                    continue;
                }
                DropTree(Joined(folder, name));
                auto it = listings_.find(folder);
                if (it == listings_.end()) continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) it->second.Add(name, !(e->mask & IN_ISDIR));
                else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.Remove(name);
            }
            if (e->mask & IN_IGNORED) watched_.erase(w);
        }
    }

    std::mutex mutex_;
    int fd_ = -1;
    bool failed_ = false;
    // Looked up by views of the path being walked, without copying each folder's path.
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    std::unordered_map<std::string, Listing, PathHash, std::equal_to<>> listings_;
    std::unordered_map<int, std::vector<std::string>> watched_;  // watch -> folders it stands for
};

enum class Walked { kDone, kTooLong, kNotKept };

// The lookup from the components on. With a cache, each folder's listing stands for its
// probes; with keptOnly, only listings already kept answer and the walk gives up at any
// other folder (or where a listing cannot stand: dot names, past a link). *missing says
// that a listing knows the result to name nothing; *exact that every name was found as given.
Walked Walk(FolderCache* cache, bool keptOnly, const char* path, char* out, size_t outSize, bool* missing,
            bool* exact) {
    *exact = true;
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
        if (!Append(out, length, outSize, p, partLength)) return Walked::kTooLong;
        const std::string_view part(p, partLength);
        Listing* listing = nullptr;
        if (cache && !IsDotName(part)) {
            const std::string_view folder(out, before);
            listing = keptOnly ? cache->Peek(folder) : cache->Find(std::string(folder), false);
        }
        if (!listing && keptOnly) return Walked::kNotKept;
        if (!listing) cache = nullptr;  // deeper folders are kept only under listed parents
        Listing::Known known = listing ? listing->Has(part) : Listing::Known::kUnknown;
        if (listing && known == Listing::Known::kUnknown) {
            // One probe answers for the name from now on.
            struct stat st;
            if (lstat(out, &st) == 0) {
                listing->Note(part, true, S_ISLNK(st.st_mode));
                known = Listing::Known::kPresent;
            } else if (errno == ENOENT) {
                listing->Note(part, false, false);
                known = Listing::Known::kAbsent;
            } else {
                // A folder that cannot be searched, or a name too long: the probes judge.
                if (keptOnly) return Walked::kNotKept;
                listing = nullptr;
                cache = nullptr;
            }
        }
        if (listing && known == Listing::Known::kAbsent && !listing->Whole()) {
            // Only the folder's every name tells which one the name stands for ignoring case.
            if (keptOnly) return Walked::kNotKept;
            listing = cache->Find(std::string(out, before), true);
            if (listing) known = listing->Has(part);
            else cache = nullptr;
        }
        if (listing ? known != Listing::Known::kPresent : !Exists(out)) {
            *exact = false;
            char folder[PATH_MAX];
            size_t folderLength = before;
            if (folderLength >= sizeof folder) return Walked::kTooLong;
            std::memcpy(folder, out, folderLength);
            folder[folderLength] = '\0';
            char found[NAME_MAX + 1];
            const std::string_view cached = listing ? listing->FindFolded(part) : std::string_view();
            if (listing ? cached.empty() : !FindFolded(folder, p, partLength, found, sizeof found)) {
                // Nothing of this name: the rest stays as given (a file about to be made).
                out[componentAt] = '\0';
                length = componentAt;
                if (listing && missing) *missing = true;
                return Append(out, length, outSize, p, std::strlen(p)) ? Walked::kDone : Walked::kTooLong;
            }
            out[componentAt] = '\0';
            length = componentAt;
            if (!cached.empty()) Append(out, length, outSize, cached.data(), cached.size());
            else Append(out, length, outSize, found, std::strlen(found));
        }
        if (!end) break;
        p = end;
        while (*p == '/') ++p;
        if (listing && listing->MayBeLink(out + componentAt)) {
            if (keptOnly && *p) return Walked::kNotKept;
            cache = nullptr;
        }
        if (!*p) Append(out, length, outSize, "/", 1);
    }
    return Walked::kDone;
}

// A path that exists takes its one probe; with a cache, a path whose folders are all kept
// takes none, and a missing one is answered from the listings.
bool Resolve(FolderCache* cache, const char* path, char* out, size_t outSize, bool* missing) {
    bool unknown = false, exact = false;
    if (!missing) missing = &unknown;
    *missing = false;
    size_t total = std::strlen(path);
    if (total + 1 > outSize) return false;
    // The probes fail on overlong paths, which the listings cannot tell; relative paths
    // depend on a working folder that may change.
    if (total == 0 || total >= PATH_MAX || path[0] != '/' || (cache && !cache->Check())) cache = nullptr;
    if (cache) {
        const Walked walked = Walk(cache, true, path, out, outSize, missing, &exact);
        if (walked == Walked::kTooLong) return false;
        // A name not found as given: the path as given is missing, and the probes would take
        // the same walk. Every name found: the path exists and stands as given, unless a
        // trailing separator asks for a folder, which only the probe of the whole path judges.
        if (walked == Walked::kDone && !exact) return true;
        if (walked == Walked::kDone && path[total - 1] != '/') {
            std::memcpy(out, path, total + 1);
            return true;
        }
        *missing = false;
    }
    if (total == 0 || Exists(path)) {
        std::memcpy(out, path, total + 1);
        return true;
    }
    return Walk(cache, false, path, out, outSize, missing, &exact) == Walked::kDone;
}

}  // namespace

bool ResolveCase(const char* path, char* out, size_t outSize, bool* missing) {
    const int savedErrno = errno;
    FolderCache& cache = FolderCache::Get();
    bool resolved;
    {
        std::lock_guard<std::mutex> lock(cache.Mutex());
        resolved = Resolve(&cache, path, out, outSize, missing);
    }
    errno = savedErrno;
    return resolved;
}

bool ResolveCasePlain(const char* path, char* out, size_t outSize) {
    return Resolve(nullptr, path, out, outSize, nullptr);
}

namespace {

// The folder that holds a path's last name, reached as the header says for `trusted`; when it
// cannot be, ok() is false and errno says why (ELOOP for a link on the way).
class Holder {
public:
    Holder(const char* path, int trusted) : safe_(trusted != kAnyLinks) {
        std::vector<std::string_view> parts;
        for (const char* p = path; *p;) {
            while (*p == '/') ++p;
            const char* end = p;
            while (*end && *end != '/') ++end;
            if (end > p) parts.emplace_back(p, size_t(end - p));
            p = end;
        }
        if (parts.empty()) {
            errno = EINVAL;
            return;
        }
        name_ = parts.back();
        parts.pop_back();
        const size_t plain = safe_ ? std::min(parts.size(), size_t(trusted)) : parts.size();
        std::string prefix = path[0] == '/' ? "/" : "";
        for (size_t i = 0; i < plain; ++i) {
            if (!prefix.empty() && prefix.back() != '/') prefix += '/';
            prefix.append(parts[i]);
        }
        int fd = open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        for (size_t i = plain; i < parts.size(); ++i) {
            const std::string part(parts[i]);
            if (part == ".") continue;
            const int next = part == ".." ? -1 : openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int error = part == ".." ? EPERM : errno;
            struct stat st;
            // O_PATH opens a link itself, which is then no folder.
            if (next < 0 && error == ENOTDIR && fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                error = ELOOP;
            close(fd);
            if (next < 0) {
                errno = error;
                return;
            }
            fd = next;
        }
        if (safe_ && (name_ == "." || name_ == "..")) {
            close(fd);
            errno = EPERM;
            return;
        }
        fd_ = fd;
    }
    ~Holder() {
        if (fd_ >= 0) close(fd_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const char* name() const { return name_.c_str(); }
    // Links are not followed past the trusted folder.
    bool safe() const { return safe_; }
    // The last name's status, of a link itself when safe.
    bool LastStat(struct stat* st) const { return fstatat(fd_, name(), st, safe_ ? AT_SYMLINK_NOFOLLOW : 0) == 0; }

private:
    bool safe_;
    std::string name_;
    int fd_ = -1;
};

}  // namespace

int FileOpen(const char* path, const char* mode, bool* regular, int trusted) {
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
    int fd;
    if (flags == O_RDONLY) {
        // Without blocking: a FIFO without a writer would otherwise hold the open (and every
        // probe that opens to ask whether a file is there) for good. Reads block as usual.
        if (trusted == kAnyLinks) {
            fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0600);
        } else {
            const Holder holder(path, trusted);
            fd = holder.ok() ? openat(holder.fd(), holder.name(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600) : -1;
        }
        if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            close(fd);
            fd = -1;
        }
    } else if (trusted == kAnyLinks) {
        fd = open(path, flags | O_CLOEXEC, 0600);
    } else {
        const Holder holder(path, trusted);
        fd = holder.ok() ? openat(holder.fd(), holder.name(), flags | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    }
    if (fd < 0) return -1;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    if (regular) *regular = known && S_ISREG(st.st_mode);
    return fd;
}

namespace {

// Repeats step (which moves bytes from done on) until all bytes moved, the end, or an error.
template <typename Step>
int64_t Whole(size_t bytes, Step step) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done ? int64_t(done) : -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

}  // namespace

int64_t FileRead(int fd, void* buffer, size_t bytes) {
    return Whole(bytes, [&](size_t done) { return read(fd, static_cast<char*>(buffer) + done, bytes - done); });
}

int64_t FileWrite(int fd, const void* buffer, size_t bytes) {
    return Whole(bytes,
                 [&](size_t done) { return write(fd, static_cast<const char*>(buffer) + done, bytes - done); });
}

int64_t FileReadAt(int fd, void* buffer, size_t bytes, int64_t offset) {
    return Whole(bytes, [&](size_t done) {
        return pread(fd, static_cast<char*>(buffer) + done, bytes - done, off_t(offset + int64_t(done)));
    });
}

int64_t FileWriteAt(int fd, const void* buffer, size_t bytes, int64_t offset) {
    return Whole(bytes, [&](size_t done) {
        return pwrite(fd, static_cast<const char*>(buffer) + done, bytes - done, off_t(offset + int64_t(done)));
    });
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

int FileSync(int fd) {
    if (fsync(fd) == 0) return 0;
    return errno == EINVAL || errno == EROFS ? 0 : errno;
}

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

int MakeDirectory(const char* path, int trusted) {
    if (trusted == kAnyLinks) return mkdir(path, 0777) == 0 ? 0 : errno;
    const Holder holder(path, trusted);
    if (!holder.ok()) return errno;
    return mkdirat(holder.fd(), holder.name(), 0777) == 0 ? 0 : errno;
}

int RemoveDirectory(const char* path, int trusted) {
    if (trusted == kAnyLinks) return rmdir(path) == 0 ? 0 : errno;
    const Holder holder(path, trusted);
    struct stat st;
    if (!holder.ok() || !holder.LastStat(&st)) return errno;
    // A link that stands for a folder goes itself.
    return unlinkat(holder.fd(), holder.name(), S_ISLNK(st.st_mode) ? 0 : AT_REMOVEDIR) == 0 ? 0 : errno;
}

int RemoveFile(const char* path, int trusted) {
    const Holder holder(path, trusted);
    struct stat st;
    if (!holder.ok()) return errno;
    if (holder.LastStat(&st) && S_ISDIR(st.st_mode)) return EISDIR;
    return unlinkat(holder.fd(), holder.name(), 0) == 0 ? 0 : errno;
}

int RenamePath(const char* from, const char* to, int trusted) {
    if (trusted == kAnyLinks) return rename(from, to) == 0 ? 0 : errno;
    const Holder source(from, trusted);
    if (!source.ok()) return errno;
    const Holder target(to, trusted);
    if (!target.ok()) return errno;
    return renameat(source.fd(), source.name(), target.fd(), target.name()) == 0 ? 0 : errno;
}

int FolderSyncOf(const char* path) {
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = FileSync(fd);
    close(fd);
    return result;
}

int TruncateFile(const char* path, int64_t length, int trusted) {
    int fd = FileOpen(path, "r+b", nullptr, trusted);
    if (fd < 0) return errno;
    int result = ftruncate(fd, off_t(length)) == 0 ? 0 : errno;
    close(fd);
    return result;
}

int CopyFileNoOverwrite(const char* from, const char* to, int trusted) {
    const Holder target(to, trusted);
    if (!target.ok()) return errno;
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    int out = openat(target.fd(), target.name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (result != 0) unlinkat(target.fd(), target.name(), 0);
    return result;
}

struct FolderList {
    DIR* dir;
};

FolderList* ListOpen(const char* path, int trusted) {
    int parts = 0;
    for (const char* p = path; *p; ++p)
        if (*p != '/' && (p == path || p[-1] == '/')) ++parts;
    DIR* dir = nullptr;
    // The trusted folder itself may be a link; what lies below it is listed as it is.
    if (trusted == kAnyLinks || parts <= trusted) {
        dir = opendir(path[0] ? path : ".");
    } else {
        const Holder holder(path, trusted);
        const int fd = holder.ok() ? openat(holder.fd(), holder.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (fd >= 0 && !(dir = fdopendir(fd))) close(fd);
    }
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
