// FILE streams, file descriptors, directories, status queries, environment and time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"

namespace zu {

namespace {

// Streams sit on descriptors and descriptors on API file handles, all in fixed tables. fopen takes
// a stream slot and OpenDescriptor an entry with its handle; reads and writes go down the same
// way, while seek, tell and flush use the handle copied into the stream. Streams 0 to 2 are the
// console and have no descriptor entry or handle. Descriptor entries are claimed and released
// under lock 1, directory slots under lock 2. FilesReset has to run before use, since it marks the
// console streams as open.
FILE g_files[kFileCount];
// Bytes sent through fwrite to each console stream, which ftell reports because there is no file
// position to ask for.
uint64_t g_consoleBytes[3];

struct Descriptor {
    int number;  // 0: free
    int flags;
    bool directory;
    // Owned by the entry and freed with CrtInternalFree. fstat needs it, as it asks by path.
    char* path;
    int32_t file;
};
Descriptor g_descriptors[kFileDescriptorCount];

}  // namespace

// The slot type is DIR's own: DIR is named in crt.h, so none of its parts may be internal.
struct DIR {
    struct Slot {
        bool inUse;
        K7qFileList* list;
        char path[128];
    };
    Slot slot;
};

namespace {

DIR g_dirs[4];
// One entry serves all directories: a readdir result lasts until the next readdir on any of them.
DirEntry g_dirEntry;

char g_environment[16][64] = {"HOME=/"};

// Accepts only a pointer to the start of a slot that is in use, so null, foreign and already
// closed streams end in kEBADF before any field is read.
bool ValidFile(FILE* f) {
    if (f >= g_files && f < g_files + kFileCount &&
        (reinterpret_cast<char*>(f) - reinterpret_cast<char*>(g_files)) % sizeof(FILE) == 0 && f->inUse)
        return true;
    Errno() = kEBADF;
    return false;
}

bool IsConsoleOut(const FILE* f) { return f == &g_files[1] || f == &g_files[2]; }

// The stored number must equal fd. A closed entry holds 0 and so gives null.
Descriptor* DescriptorOf(int fd) {
    int entry = FileEntryOf(fd);
    if (entry < 0 || g_descriptors[entry].number != fd) return nullptr;
    return &g_descriptors[entry];
}

}  // namespace

FILE* StdStream(int n) { return &g_files[n]; }

void FilesReset() {
    for (Descriptor& d : g_descriptors) {
        // Closes what an earlier run left open; the paths are freed before the entries are
        // cleared.
        if (d.number && d.file) api::k7qFileClose(d.file);
        CrtInternalFree(d.path);
        d = Descriptor{};
    }
    for (DIR& d : g_dirs) d = DIR{};
    std::memset(g_files, 0, sizeof(g_files));
    static constexpr const char* kModes[] = {"r", "w", "w"};
    for (int i = 0; i < 3; ++i) {
        g_files[i].descriptor = static_cast<int16_t>(i);
        g_files[i].inUse = 1;
        strlcpy(g_files[i].mode, kModes[i], sizeof(g_files[i].mode));
        g_consoleBytes[i] = 0;
    }
}

// Descriptors.

namespace {

// open, where a path that no file answers is kept as a directory only when mayBeDirectory.
// Without it a reading open looks for the file before it takes an entry (opening to read
// changes nothing), so that a probe that misses costs the one file call.
int OpenDescriptor(const char* rawPath, int flags, const char* modeText, bool mayBeDirectory) {
    char path[kPathMax];
    PathResolve(rawPath, path);
    char mode[4] = "rb";
    if (modeText) {
        // A mode text decides how the file is opened; flags are only brought into line with it for
        // the entry.
        if (modeText[0] == 'a') flags |= kO_WRONLY | kO_APPEND;
        else if (modeText[0] == 'w') flags |= kO_WRONLY;
        if (modeText[0] && modeText[1] == '+') flags |= kO_RDWR;
        strlcpy(mode, modeText, sizeof(mode));
    } else {
        // Either probe is enough to count as existing. The second is the one that lets a directory
        // through to the fallback further down.
        bool exists = api::k7qFileCheckExists(path) || api::k7qFileGetFileInt(path, 1) != 0;
        if (!(flags & kO_CREAT) && !exists) {
            Errno() = kENOENT;
            return -1;
        }
        // A "w" mode empties the file, so it is used only for truncation or for a new file.
        // kO_WRONLY | kO_CREAT on an existing file gives "r+b" and keeps its contents; on a
        // missing one it gives "wb".
        bool create = (flags & kO_TRUNC) || ((flags & kO_CREAT) && !exists);
        const char* m = "rb";
        if (flags & kO_APPEND) m = (flags & kO_RDWR) ? "a+b" : "ab";
        else if (flags & kO_RDWR) m = create ? "w+b" : "r+b";
        else if (flags & kO_WRONLY) m = create ? "wb" : "r+b";
        strlcpy(mode, m, sizeof(mode));
    }
    int32_t opened = 0;
    // The search covers the whole mode, so "rb+" counts as writing just as "r+b" does and waits
    // until an entry is held.
    if (!mayBeDirectory && mode[0] == 'r' && !std::strchr(mode, '+')) {
        opened = api::k7qFileOpen(path, mode);
        if (!opened) {
            Errno() = ErrnoFromFileError(api::k7qFileGetError(), false);
            return -1;
        }
    }
    // The lock covers only the claim. Once number is set the entry is taken, and the slower file
    // calls run without holding up other threads.
    CrtLock(1);
    int entry = -1;
    for (int i = 0; i < kFileDescriptorCount; ++i) {
        if (!g_descriptors[i].number) {
            entry = i;
            g_descriptors[i].number = FileDescriptorOf(i);
            break;
        }
    }
    CrtUnlock(1);
    if (entry < 0) {
        // No entry owns the handle yet, so it has to be closed here.
        if (opened) api::k7qFileClose(opened);
        Errno() = kENOMEM;
        return -1;
    }
    Descriptor& d = g_descriptors[entry];
    size_t n = std::strlen(path) + 1;
    d.path = static_cast<char*>(CrtInternalAlloc(n));
    d.flags = flags;
    d.directory = false;
    if (!d.path && opened) api::k7qFileClose(opened);
    // Without the path copy nothing is opened, so a failing "wb" open does not create or empty the
    // file.
    d.file = !d.path ? 0 : opened ? opened : api::k7qFileOpen(path, mode);
    if (d.path) std::memcpy(d.path, path, n);
    if (!d.file) {
        // A directory keeps its entry with file 0: fstat and close work on it, read and write
        // answer kEBADF.
        if (d.path && mayBeDirectory && api::k7qFileGetFileInt(path, 1) != 0) {
            d.directory = true;
            return d.number;
        }
        // Without room for the path copy the open fails as out of memory.
        Errno() = d.path ? ErrnoFromFileError(api::k7qFileGetError(), false) : kENOMEM;
        // The path goes before the entry is cleared. In the other order another thread could claim
        // the entry and have its own path freed.
        CrtInternalFree(d.path);
        CrtLock(1);
        d = Descriptor{};
        CrtUnlock(1);
        return -1;
    }
    return d.number;
}

}  // namespace

int open(const char* rawPath, int flags, const char* modeText) {
    return OpenDescriptor(rawPath, flags, modeText, true);
}

long read(int fd, void* buffer, size_t n) {
    // A zero length succeeds before fd is looked at, even for a bad descriptor.
    if (n == 0) return 0;
    if (fd == 0) return static_cast<long>(ConsoleRead(buffer, n));
    Descriptor* d = DescriptorOf(fd);
    if (!d || !d->file) {
        Errno() = kEBADF;
        return -1;
    }
    return static_cast<long>(api::k7qFileRead(buffer, 1, n, d->file));
}

long write(int fd, const void* buffer, size_t n) {
    // Console output is reported as fully written.
    if (fd == 1 || fd == 2) {
        ConsoleWrite(fd == 2, buffer, n);
        return static_cast<long>(n);
    }
    Descriptor* d = DescriptorOf(fd);
    if (!d || !d->file) {
        Errno() = kEBADF;
        return -1;
    }
    return static_cast<long>(api::k7qFileWrite(buffer, 1, n, d->file));
}

int close(int fd) {
    if (fd >= kSocketDescriptorFirst && fd < kSocketDescriptorFirst + kSocketDescriptorCount)
        return SocketClose(fd);
    // The console descriptors cannot be closed; asking for it succeeds and changes nothing.
    if (fd >= 0 && fd <= 2) return 0;
    Descriptor* d = DescriptorOf(fd);
    if (!d) {
        Errno() = kEBADF;
        return -1;
    }
    // A directory entry has no handle to close. The entry is released even when closing the file
    // fails, so the number must not be closed again.
    bool ok = d->directory || !d->file || api::k7qFileClose(d->file) == 0;
    CrtInternalFree(d->path);
    CrtLock(1);
    *d = Descriptor{};
    CrtUnlock(1);
    if (!ok) {
        Errno() = kEBADF;
        return -1;
    }
    return 0;
}

int stat(const char* rawPath, StatRecord* out) {
    if (!rawPath || !*rawPath) return -1;
    char path[kPathMax];
    PathResolve(rawPath, path);
    std::memset(out, 0, sizeof(*out));
    if (api::k7qFileGetFileInt(path, 1) == 1) {
        // mode carries the type alone, without permission bits: 0x4000 for a directory, 0x8000 for
        // a file, and 0x2000 for the console in fstat.
        out->mode = 0x4000;
    } else {
        out->mode = 0x8000;
        if (!api::k7qFileCheckExists(path)) {
            Errno() = kENOENT;
            return -1;
        }
        int64_t size = api::k7qFileGetFileInt(path, 4);
        if (size == -1) {
            Errno() = ErrnoFromFileError(api::k7qFileGetError(), false);
            return -1;
        }
        out->size = static_cast<uint32_t>(size);
    }
    out->blksize = 4096;
    // The API answers in milliseconds, the record holds seconds.
    out->mtime = static_cast<uint32_t>(api::k7qFileGetFileInt(path, 5) / 1000);
    out->uid = out->gid = 1000;
    return 0;
}

int fstat(int fd, StatRecord* out) {
    if (fd >= 0 && fd <= 2) {
        std::memset(out, 0, sizeof(*out));
        out->mode = 0x2000;
        return 0;
    }
    Descriptor* d = DescriptorOf(fd);
    if (!d) {
        Errno() = kEBADF;
        return -1;
    }
    // Asks by the path stored at open, so the answer describes whatever has that name now.
    return stat(d->path, out);
}

int mkdir(const char* rawPath) {
    char path[kPathMax];
    PathResolve(rawPath, path);
    if (api::k7qFileMakeDirectory(path) == 0) return 0;
    // The true flag makes the codes that otherwise mean a missing file come out as kENOTDIR.
    Errno() = ErrnoFromFileError(api::k7qFileGetError(), true);
    return -1;
}

int remove(const char* rawPath) {
    char path[kPathMax];
    PathResolve(rawPath, path);
    return api::k7qFileDelete(path);
}

int rename(const char* rawPath, const char* rawNewPath) {
    char path[kPathMax], newPath[kPathMax];
    PathResolve(rawPath, path);
    PathResolve(rawNewPath, newPath);
    return api::k7qFileRename(path, newPath) == 0 ? 0 : -1;
}

// At most four directories are open at once; a fifth gets null. The slot is claimed under the lock
// and the listing made outside it, as with descriptors.
DIR* opendir(const char* rawPath) {
    char path[kPathMax];
    PathResolve(rawPath, path);
    CrtLock(2);
    DIR* dir = nullptr;
    for (DIR& d : g_dirs) {
        if (!d.slot.inUse) {
            d.slot.inUse = true;
            dir = &d;
            break;
        }
    }
    CrtUnlock(2);
    if (!dir) return nullptr;
    strlcpy(dir->slot.path, path, sizeof(dir->slot.path));
    dir->slot.list = api::k7qFileListDirectory(dir->slot.path);
    if (!dir->slot.list) {
        CrtLock(2);
        dir->slot = DIR::Slot{};
        CrtUnlock(2);
        return nullptr;
    }
    return dir;
}

DirEntry* readdir(DIR* dir) {
    if (!dir || !dir->slot.inUse) {
        Errno() = kEBADF;
        return nullptr;
    }
    if (api::k7qFileListNext(dir->slot.list, g_dirEntry.name, sizeof(g_dirEntry.name)) == 1) return nullptr;
    char full[kPathMax + 256];
    strlcpy(full, dir->slot.path, sizeof(full));
    PathAppend(full, g_dirEntry.name, sizeof(full));
    // A caller may tell the end of the list from an error by Errno, so whatever the type lookup
    // does to it is undone.
    int saved = Errno();
    // 4 marks a directory, 8 anything else.
    g_dirEntry.type = api::k7qFileGetFileInt(full, 1) == 1 ? 4 : 8;
    Errno() = saved;
    return &g_dirEntry;
}

int closedir(DIR* dir) {
    if (!dir || !dir->slot.inUse) {
        Errno() = kEBADF;
        return -1;
    }
    // The list is closed while the slot is still taken; once cleared, another opendir may reuse
    // it.
    api::k7qFileListClose(dir->slot.list);
    CrtLock(2);
    dir->slot = DIR::Slot{};
    CrtUnlock(2);
    return 0;
}

// Returns a pointer into the table, not a copy. The '=' must follow the name directly, so "HOM"
// does not find "HOME=/".
char* getenv(const char* name) {
    if (!name) {
        Errno() = kEINVAL;
        return nullptr;
    }
    size_t n = std::strlen(name);
    for (auto& entry : g_environment)
        if (std::strncmp(entry, name, n) == 0 && entry[n] == '=') return entry + n + 1;
    return nullptr;
}

int64_t time(int64_t* out) {
    int64_t t = api::k7qTimerGetUTC() / 1000;
    if (out) *out = t;
    return t;
}

// The result is static and overwritten by the next call, including one made through localtime. The
// last field, -1, leaves daylight saving unknown.
BrokenDownTime* gmtime(const int64_t* t) {
    static BrokenDownTime result;
    time_t seconds = static_cast<time_t>(*t);
    struct tm tm {};
    if (!gmtime_r(&seconds, &tm)) return nullptr;
    result = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, -1};
    return &result;
}

BrokenDownTime* localtime(const int64_t* t) {
    int64_t ms = *t * 1000;
    // Shifts the time by the zone offset and breaks it down as if it were UTC. An offset of
    // 7200000 ms adds 7200 seconds.
    int64_t local = *t + api::k7qTimerGetLocaltimeOffset(&ms) / 1000;
    return gmtime(&local);
}

// FILE streams.

namespace {

// A directory opens no FILE, so nobody asks whether the path names one.
FILE* OpenStream(const char* path, const char* modeText) {
    FILE* f = nullptr;
    // Starts at 3 so that a console slot is never handed out, even after fclose has cleared it.
    for (int i = 3; i < kFileCount && !f; ++i)
        if (!g_files[i].inUse) f = &g_files[i];
    if (!f) return nullptr;
    // Files are opened as binary: "r" becomes "rb" and "w+" becomes "w+b". Four characters, the
    // added b and the terminator just fill the six bytes.
    char mode[6] = "";
    std::strncat(mode, modeText, 4);
    if (!std::strchr(mode, 'b')) std::strcat(mode, "b");
    mode[3] = '\0';
    *f = FILE{};
    f->inUse = 1;
    std::memcpy(f->mode, mode, sizeof(f->mode));
    int fd = OpenDescriptor(path, 0, f->mode, false);
    Descriptor* d = fd < 0 ? nullptr : DescriptorOf(fd);
    if (!d || !d->file) {
        if (fd >= 0) close(fd);
        *f = FILE{};
        return nullptr;
    }
    f->descriptor = static_cast<int16_t>(fd);
    f->file = d->file;
    return f;
}

}  // namespace

FILE* fopen(const char* path, const char* modeText) { return OpenStream(path, modeText); }

int fclose(FILE* f) {
    if (!ValidFile(f)) return -1;
    close(f->descriptor);
    *f = FILE{};
    return 0;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* f) {
    // Testing size first keeps the division from dividing by zero, and the division keeps size *
    // count from wrapping.
    if (!ValidFile(f) || size == 0 || count > SIZE_MAX / size) return 0;
    size_t want = size * count;
    size_t got = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (got < want && f->pushed > 0) out[got++] = f->pushBack[--f->pushed];
    if (got < want) {
        // One read for what the pushed-back bytes did not cover. A short result is not retried and
        // sets no error; only a negative one does.
        long n = read(f->descriptor, out + got, want - got);
        if (n > 0) got += static_cast<size_t>(n);
        else if (n < 0) f->error = 1;
    }
    // Counts whole items: 10 bytes of 4-byte items give 2, though all 10 are in the buffer.
    return got / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f) {
    if (!ValidFile(f) || size == 0 || count > SIZE_MAX / size) return 0;
    size_t bytes = size * count;
    if (IsConsoleOut(f)) {
        ConsoleWrite(f == &g_files[2], buffer, bytes);
        // Console output bypasses write so that it can be counted here for ftell.
        g_consoleBytes[f->descriptor] += bytes;
        return count;
    }
    long n = write(f->descriptor, buffer, bytes);
    // A short write is a real error (a full disk): ferror must say so.
    if (n < 0 || static_cast<size_t>(n) < bytes) f->error = 1;
    return n > 0 ? static_cast<size_t>(n) / size : 0;
}

int fgetc(FILE* f) {
    if (!ValidFile(f)) return -1;
    if (f->pushed > 0) return f->pushBack[--f->pushed];
    uint8_t c;
    long n = read(f->descriptor, &c, 1);
    if (n < 0) f->error = 1;
    // c is unsigned, so a byte of 0xFF returns 255 and stays distinct from the -1 for end or
    // error.
    return n == 1 ? c : -1;
}

// Holds up to 15 bytes, read back last in, first out by fgetc and fread. The file itself is not
// changed.
int ungetc(int c, FILE* f) {
    if (!ValidFile(f) || c == -1 || f->pushed >= 15) return -1;
    f->pushBack[f->pushed++] = static_cast<uint8_t>(c);
    return c;
}

int fputc(int c, FILE* f) {
    if (!ValidFile(f)) return -1;
    uint8_t b = static_cast<uint8_t>(c);
    // Goes through fwrite to share its console counting and its error flag.
    return fwrite(&b, 1, 1, f) == 1 ? c : -1;
}

int fputs(const char* text, FILE* f) {
    size_t n = std::strlen(text);
    return fwrite(text, 1, n, f) == n ? 0 : -1;
}

int fseek(FILE* f, long offset, int origin) {
    if (!ValidFile(f)) return -1;
    return api::k7qFileSeek(f->file, offset, origin) == 0 ? 0 : -1;
}

long ftell(FILE* f) {
    if (!ValidFile(f)) return -1;
    if (IsConsoleOut(f)) return static_cast<long>(g_consoleBytes[f->descriptor]);
    int64_t at = api::k7qFileTell(f->file);
    // The handle has already moved past bytes that were pushed back. At position 10 with 2 bytes
    // pending, the stream stands at 8.
    return at < 0 ? -1 : static_cast<long>(at - f->pushed);
}

int fgetpos(FILE* f, int64_t* pos) {
    if (!ValidFile(f)) return -1;
    int64_t at = api::k7qFileTell(f->file);
    if (at == -1) return -1;
    *pos = at;
    return 0;
}

int fsetpos(FILE* f, const int64_t* pos) {
    if (!ValidFile(f)) return -1;
    return api::k7qFileSeek(f->file, *pos, 0) == 0 ? 0 : -1;
}

void rewind(FILE* f) {
    if (ValidFile(f)) api::k7qFileSeek(f->file, 0, 0);
}

int feof(FILE* f) {
    if (!ValidFile(f)) return 0;
    // The console streams have no handle and never report an end.
    return f->file ? api::k7qFileEOF(f->file) : 0;
}

int ferror(FILE* f) { return ValidFile(f) ? f->error : 0; }
void clearerr(FILE* f) {
    if (ValidFile(f)) f->error = 0;
}
int fileno(FILE* f) { return ValidFile(f) ? f->descriptor : -1; }

int fflush(FILE* f) {
    // The layer keeps no list of streams to flush: a null stream has nothing to do.
    if (!f) return 0;
    if (!ValidFile(f)) return -1;
    if (!f->file) return 0;
    return api::k7qFileFlush(f->file) != 0 ? 1 : 0;
}

// Formatting.

int printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A length of 511 still fits. Beyond that the text is cut to 507 characters followed by "...",
    // 510 in all.
    if (n > 511) std::memcpy(text + 507, "...", 4);
    // Uses strlen because n is the length the full text would have had, which may exceed the
    // buffer. The return value is 0 whatever was printed.
    if (n > 0) fwrite(text, 1, std::strlen(text), &g_files[1]);
    return 0;
}

int vfprintf(FILE* f, const char* format, va_list args) {
    char local[1024];
    char* text = local;
    size_t size = sizeof(local);
    int n;
    for (;;) {
        va_list copy;
        // Each formatting pass uses up its argument list, and a second pass may follow, so args
        // itself stays untouched.
        va_copy(copy, args);
        n = std::vsnprintf(text, size, format, copy);
        va_end(copy);
        if (n < 0) break;
        if (static_cast<size_t>(n) < size) break;
        if (text != local) free(text);
        text = nullptr;
        while (size <= static_cast<size_t>(n)) size *= 2;
        // Doubling stops above 16 MiB. A text of 3000 characters takes 1024 to 4096 and fits on
        // the second pass. Leaving here or on a failed malloc has text null, which gives -1.
        if (size > (16u << 20)) break;
        text = static_cast<char*>(malloc(size));
        if (!text) break;
    }
    int result = -1;
    if (text && n >= 0 && static_cast<size_t>(n) < size) {
        size_t written = fwrite(text, 1, static_cast<size_t>(n), f);
        result = written == static_cast<size_t>(n) ? n : -1;
    }
    if (text && text != local) free(text);
    return result;
}

int fprintf(FILE* f, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

int vsprintf(char* out, const char* format, va_list args) { return std::vsprintf(out, format, args); }
// As in the standard function, the result is the full length wanted: size or more means the text
// was cut.
int vsnprintf(char* out, size_t size, const char* format, va_list args) {
    return std::vsnprintf(out, size, format, args);
}
int sprintf(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsprintf(out, format, args);
    va_end(args);
    return n;
}
int snprintf(char* out, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}
int sscanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsscanf(text, format, args);
    va_end(args);
    return n;
}

}  // namespace zu
