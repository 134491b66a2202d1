#include "launcher/core/files/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/files/path_normalise.h"
#include "launcher/host/host_files.h"

namespace k7q {
namespace {

// The position in this list is the slot number: FileSystemInit copies name i into slot i, and
// DriveSetRoot finds the slot by searching those names.
constexpr const char* kBuiltInNames[] = {"rom://", "ram://", "rst://", "raw://", "tmp://", "cache://"};
constexpr int kBuiltInCount = 6;

// The index matters, because lookups walk from the highest slot down and the first drive that
// holds the path wins.
FileDrive g_drives[kDriveCount];
char g_dataSubfolder[kPathLimit];

// Native files: one per open record plus the spare one, so the pool never runs out first.
// A regular host file not opened for appending is positioned: its position is kept here and
// every transfer names it (pread, pwrite), so telling and moving the position reach the host
// only for the end of the file.
struct NativeFileSlot {
    bool inUse;
    // Host files use the descriptor and leave the buffer null; memory files use buffer and size
    // and keep -1 here.
    int fd;
    uint8_t* buffer;
    int64_t size;
    // Used by memory files and by positioned host files. For any other host file the kernel keeps
    // the position and this stays 0.
    int64_t position;
    bool positioned;
};
constexpr int kNativeSlotCount = K7Q_FILE_HANDLE_COUNT + 1;
NativeFileSlot g_native[kNativeSlotCount];
int g_nativeStart = 0;

// Searches round the pool from a start that moves on by one with each successful take, so a slot
// just freed is not usually the next one handed out. Every field is reset here, so callers set
// only what differs. Returns null when all slots are in use.
NativeFileSlot* NativeSlotTake() {
    for (int i = 0; i < kNativeSlotCount; ++i) {
        NativeFileSlot& slot = g_native[(g_nativeStart + i) % kNativeSlotCount];
        if (!slot.inUse) {
            g_nativeStart = (g_nativeStart + 1) % kNativeSlotCount;
            slot = NativeFileSlot{true, -1, nullptr, 0, 0, false};
            return &slot;
        }
    }
    return nullptr;
}

void NativeSlotFree(NativeFileSlot* slot) { *slot = NativeFileSlot{false, -1, nullptr, 0, 0, false}; }

void RecordFile(int32_t code, int32_t priority, const char* format = nullptr, const char* text = nullptr) {
    // The detail is set or cleared before each error is recorded, so text from an earlier failure
    // is not left to go with this one.
    if (format) ErrorSetDetail(format, text);
    else ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_FILE, code, priority);
}

// Host errors of reads and seeks: only a few have codes of their own.
void RecordHostError(int error) {
    int32_t code;
    switch (error) {
        case ENOENT: case ENOTDIR: code = K7Q_ERR_NOT_FOUND; break;
        case EACCES: code = K7Q_FILE_ERR_ACCESS; break;
        case EEXIST: code = K7Q_FILE_ERR_EXISTS; break;
        case ENOTEMPTY: code = K7Q_FILE_ERR_NOT_EMPTY; break;
        default: code = K7Q_ERR_GENERIC; break;
    }
    RecordFile(code, 1);
}

bool NameMatches(const FileDrive& drive, const char* path) {
    size_t n = std::strlen(drive.name);
    // The length test matters: comparing zero characters would succeed, and a slot without a name
    // would match every path.
    return n > 0 && LibStrNICompare(path, drive.name, n) == 0;
}

bool StartsWithParentOrLetter(const char* p) {
    // Matches "..", "../x" and "c:x", but not "..x" or "...". The tests run left to right and stop
    // at the terminator, so short strings are not read past their end.
    return (p[0] == '.' && p[1] == '.' && (p[2] == '/' || p[2] == '\0')) || (p[0] && p[1] == ':');
}

int Components(const char* text) {
    // Counts the starts of names, so repeated and trailing slashes add nothing: "/home//u/" gives
    // 2.
    int n = 0;
    for (const char* p = text; *p; ++p)
        if (*p != '/' && (p == text || p[-1] == '/')) ++n;
    return n;
}

// raw:// paths are the host's own, except inside the per-user data folder (XDG_DATA_HOME, else
// ~/.local/share: the one the device-info extension names to the module), where each
// application keeps a folder of its own. Below that folder changes never pass through a
// link, as below a drive's; the folder itself may be one. The leading components to take as
// they are, or host::kAnyLinks.
int RawTrustedDepth(const char* host) {
    char data[kHostPathSize];
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead. With neither, there is no
    // folder to compare with and links are not restricted.
    if (xdg && xdg[0] == '/') LibStrLCopy(data, xdg, sizeof data);
    else if (home && home[0]) LibSnprintf(data, sizeof data, "%s/.local/share", home);
    else return host::kAnyLinks;
    // Trailing slashes are trimmed so that the character after the prefix can be tested for a
    // slash. Without that test "/home/u/.local/shared" would pass as lying inside
    // "/home/u/.local/share".
    size_t n = std::strlen(data);
    while (n > 1 && data[n - 1] == '/') data[--n] = '\0';
    // The component counts also rule out the data folder itself written with a trailing slash,
    // which has the prefix and the slash but names nothing inside.
    if (std::strncmp(host, data, n) != 0 || host[n] != '/' || Components(host) <= Components(data))
        return host::kAnyLinks;
    // The extra one is the application's own folder. For data folder "/home/u/.local/share" and
    // host path "/home/u/.local/share/app/save" the result is 4 + 1 = 5.
    return Components(data) + 1;
}

// How many leading components of a drive's host path are its own folder, which changes below
// it never leave.
int TrustedDepth(const FileDrive* drive, const char* host) {
    // The raw drive has no root of its own to count, so its depth has to come from the path.
    if (drive->index == kDriveRaw) return RawTrustedDepth(host);
    if (!drive->ops || drive->ops->kind != kDriveKindHost) return host::kAnyLinks;
    const bool data = drive->index == kDriveRom || drive->index == kDriveRam;
    return Components(drive->root) + (data ? Components(g_dataSubfolder) : 0);
}

// The host path of a path on a host drive, with the case of the host's names; *missing as
// host::ResolveCase sets it.
bool HostPath(FileDrive* drive, const char* path, char* out, bool* missing = nullptr) {
    char joined[kHostPathSize];
    // The join records its own errors; after it, ResolveCase replaces the spelling asked for with
    // the one found on the host.
    if (!PathResolveHost(joined, path, drive->index, sizeof joined, K7Q_DEVICE_FILE)) return false;
    return host::ResolveCase(joined, out, kHostPathSize, missing);
}

// Host drive operations.
void* HostOpen(FileDrive* drive, const char* path, const char* modeText, int32_t) {
    // Gives a native slot as the handle, or null. None of the null returns here records an error
    // itself, so the caller decides whether a missing file is worth reporting.
    char host[kHostPathSize];
    bool missing = false;
    if (!HostPath(drive, path, host, &missing)) return nullptr;
    // A name the folder does not have is not asked of the host: reads find most names in the
    // archives.
    if (modeText[0] == 'r' && (missing || !path[0])) return nullptr;
    // Taken before the host is asked, so that an exhausted pool cannot leave an open descriptor
    // behind; a failed open gives the slot back.
    NativeFileSlot* slot = NativeSlotTake();
    if (!slot) return nullptr;
    bool regular = false;
    // Reads of the data folder may follow its links (a data set put together from links);
    // the player's own folder is read as it is written, never through a link to elsewhere.
    const bool reads = modeText[0] == 'r' && !std::strchr(modeText, '+');
    const int trusted = reads && drive->index != kDriveRaw ? host::kAnyLinks : TrustedDepth(drive, host);
    slot->fd = host::FileOpen(host, modeText, &regular, trusted);
    if (slot->fd < 0) {
        NativeSlotFree(slot);
        return nullptr;
    }
    // An appending descriptor writes at the end whatever the position says.
    slot->positioned = regular && modeText[0] != 'a';
    return slot;
}

int64_t HostRead(FileDrive*, void* buffer, size_t bytes, void* native) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    int64_t n = slot->positioned ? host::FileReadAt(slot->fd, buffer, bytes, slot->position)
                                 : host::FileRead(slot->fd, buffer, bytes);
    // A failure returns 0, the same count as the end of the file; only the recorded error tells
    // them apart.
    if (n < 0) {
        RecordHostError(errno);
        return 0;
    }
    // Moves on by what was really transferred, so a short read leaves the position at the first
    // byte not yet read.
    if (slot->positioned) slot->position += n;
    return n;
}

// Where a positioned file's seek lands, as lseek would answer (-1 with errno). The host still
// decides the end, and far targets, since each file system has its own largest size.
int64_t PositionedTarget(NativeFileSlot* slot, int64_t offset, int32_t origin) {
    // Below 2 GiB every file system the launcher meets can place a position.
    constexpr int64_t kSureLimit = int64_t{1} << 31;
    int64_t target = 0;
    // The end has to come from the host, because the file may have grown since it was opened.
    if (origin == K7Q_FILE_SEEK_END) return host::FileSeek(slot->fd, offset, origin);
    if (origin != K7Q_FILE_SEEK_SET && origin != K7Q_FILE_SEEK_CUR) {
        errno = EINVAL;
        return -1;
    }
    // The addition is checked because both the stored position and the offset are 64-bit values,
    // and an overflowing sum would look like a valid or negative target.
    if (__builtin_add_overflow(origin == K7Q_FILE_SEEK_CUR ? slot->position : 0, offset, &target)) {
        errno = EOVERFLOW;
        return -1;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    // From position 100, an offset of -30 from the current place gives 70 without a host call.
    // From 2 GiB up the host is asked, with the origin at the start because the target is already
    // absolute.
    return target < kSureLimit ? target : host::FileSeek(slot->fd, target, K7Q_FILE_SEEK_SET);
}

int64_t HostSeek(FileDrive*, void* native, int64_t offset, int32_t origin) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    int64_t position = slot->positioned ? PositionedTarget(slot, offset, origin)
                                        : host::FileSeek(slot->fd, offset, origin);
    if (position < 0) {
        RecordHostError(errno);
        return -1;
    }
    // Stored only after success, so a refused seek leaves the next read or write where it was.
    if (slot->positioned) slot->position = position;
    return position;
}

int HostClose(FileDrive*, void* native) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    int result = host::FileClose(slot->fd);
    // The slot is freed whether or not the host close succeeded, so the handle must not be used
    // again after either result.
    NativeSlotFree(slot);
    return result;
}

void* HostListOpen(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return nullptr;
    return host::ListOpen(host, drive->index == kDriveRaw ? TrustedDepth(drive, host) : host::kAnyLinks);
}

bool HostListNext(FileDrive*, void* list, char* buffer, size_t size) {
    if (!host::ListNext(static_cast<host::FolderList*>(list), buffer, size)) return false;
    // Host names get the same case treatment as paths, so a listed name can be compared with a
    // normalised one.
    PathNormalise(buffer, PathKeepCase());
    return true;
}

void HostListClose(FileDrive*, void* list) { host::ListClose(static_cast<host::FolderList*>(list)); }

int64_t HostWrite(FileDrive*, const void* buffer, size_t bytes, void* native) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    int64_t n = slot->positioned ? host::FileWriteAt(slot->fd, buffer, bytes, slot->position)
                                 : host::FileWrite(slot->fd, buffer, bytes);
    // A failed write counts as nothing written and leaves the position alone, so the caller sees a
    // failure as a count short of what it asked for.
    if (n < 0) return 0;
    if (slot->positioned) slot->position += n;
    return n;
}

bool HostRemove(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return false;
    // The host call returns the error number itself, 0 for success, so errno is not consulted
    // here.
    int error = host::RemoveFile(host, TrustedDepth(drive, host));
    if (error == 0) return true;
    if (error == ENOENT || error == ENOTDIR) RecordFile(K7Q_ERR_NOT_FOUND, 1);
    else if (error == EACCES || error == EPERM || error == EROFS)
        RecordFile(K7Q_FILE_ERR_ACCESS, 1, "Attempt to delete a read-only file");
    else RecordFile(K7Q_ERR_DEVICE, 1);
    return false;
}

bool HostMakeDirectory(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return false;
    int error = host::MakeDirectory(host, TrustedDepth(drive, host));
    if (error == 0) return true;
    if (error == ENOENT || error == ENOTDIR)
        RecordFile(K7Q_ERR_NOT_FOUND, 1, "Cannot create directory in directory that does not exist.");
    else if (error == EEXIST) RecordFile(K7Q_FILE_ERR_EXISTS, 1, "Directory already exists");
    else RecordFile(K7Q_ERR_DEVICE, 1, "Unknown error from system _mkdir");
    return false;
}

bool HostRemoveDirectory(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return false;
    int error = host::RemoveDirectory(host, TrustedDepth(drive, host));
    if (error == 0) return true;
    if (error == ENOENT || error == ENOTDIR) RecordFile(K7Q_ERR_NOT_FOUND, 1);
    else if (error == ENOTEMPTY || error == EEXIST) RecordFile(K7Q_FILE_ERR_NOT_EMPTY, 1);
    else if (error == EBUSY)
        RecordFile(K7Q_FILE_ERR_NOT_EMPTY, 1, "Sharing violation attempting to remove directory");
    else {
        // The number has no wording of its own here, so it is put in the detail text instead of
        // going through RecordFile, which takes only a string argument.
        ErrorSetDetail("GetLastError returned %d", error);
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_DEVICE, 1);
    }
    return false;
}

bool HostDirectoryExists(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    bool missing = false;
    // When the name is known to be missing, the host is not asked a second time.
    return HostPath(drive, path, host, &missing) && !missing && host::IsDirectory(host);
}

bool HostTruncate(FileDrive* drive, const char* path, int64_t length) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return false;
    // Tested first, so that a missing file or a folder is reported as not found rather than as a
    // device error.
    if (!host::IsFile(host)) {
        RecordFile(K7Q_ERR_NOT_FOUND, 1);
        return false;
    }
    if (host::TruncateFile(host, length, TrustedDepth(drive, host)) != 0) {
        RecordFile(K7Q_ERR_DEVICE, 2, "Couldn't set length of %s", path);
        return false;
    }
    return true;
}

int64_t HostLastWriteTime(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return -1;
    return host::LastWriteMs(host);
}

bool HostFileExists(FileDrive* drive, const char* path) {
    if (!path[0]) return false;
    char host[kHostPathSize];
    bool missing = false;
    // Most probes are of names the folder does not have (the archives hold them).
    if (!HostPath(drive, path, host, &missing) || missing) return false;
    // Opening is the test, so a file that exists but cannot be read counts as absent.
    int fd = host::FileOpen(host, "rb");
    if (fd < 0) return false;
    host::FileClose(fd);
    return true;
}

// Descriptors carry no user-space buffer: a flush asks for what the host holds to reach the
// disk, so that a file written and flushed outlives a power loss.
bool HostFlush(FileDrive*, void* native) {
    return host::FileSync(static_cast<NativeFileSlot*>(native)->fd) == 0;
}

// The new name reaches the disk with the rename: a file replaced through a temporary file
// is then never found under neither name after a power loss.
bool HostRename(FileDrive* drive, const char* path, const char* newPath) {
    char from[kHostPathSize], to[kHostPathSize];
    if (!HostPath(drive, path, from) || !HostPath(drive, newPath, to)) return false;
    // One depth for both names: the stricter, when one lies in a folder that changes below it
    // never pass through a link.
    int error = host::RenamePath(from, to, std::max(TrustedDepth(drive, from), TrustedDepth(drive, to)));
    if (error != 0) {
        RecordHostError(error);
        return false;
    }
    host::FolderSyncOf(to);
    return true;
}

int64_t HostSize(FileDrive* drive, const char* path) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return -1;
    return host::FileSize(host);
}

int64_t HostVolume(FileDrive* drive, const char* path, bool total) {
    char host[kHostPathSize];
    if (!HostPath(drive, path, host)) return 0;
    int64_t value = total ? host::VolumeTotalBytes(host) : host::VolumeFreeBytes(host);
    // The path itself may not exist yet, and then the host gives no figure for it; the drive's
    // root lies on the volume that a new file would normally go to. If that fails too, the answer
    // is 0.
    if (value < 0) value = total ? host::VolumeTotalBytes(drive->root) : host::VolumeFreeBytes(drive->root);
    return value < 0 ? 0 : value;
}

int64_t HostFreeBytes(FileDrive* drive, const char* path) {
    if (std::strncmp(path, "rom://", 6) == 0) return 0;
    return HostVolume(drive, path, false);
}

int64_t HostTotalBytes(FileDrive* drive, const char* path) { return HostVolume(drive, path, true); }

// Filled by position, so the entries must follow the order of FileDriveOps; a null entry marks an
// operation that the drive does not offer.
constexpr FileDriveOps kHostOps = {
    kDriveKindHost, 0, HostOpen, HostRead, HostSeek, HostClose, HostListOpen, HostListNext,
    HostListClose, HostWrite, HostRemove, HostMakeDirectory, HostRemoveDirectory,
    HostDirectoryExists, HostTruncate, HostLastWriteTime, HostFileExists, HostFlush, HostRename,
    HostSize, HostFreeBytes, HostTotalBytes,
};

// Memory drive operations over a caller's buffer.
int64_t MemoryRead(FileDrive*, void* buffer, size_t bytes, void* native) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    int64_t n = slot->size - slot->position;
    // Cuts the request to what is left: with size 10 and position 7, a read of 8 bytes returns 3,
    // and the next one 0.
    if (n > int64_t(bytes)) n = int64_t(bytes);
    if (n <= 0) return 0;
    std::memcpy(buffer, slot->buffer + slot->position, size_t(n));
    slot->position += n;
    return n;
}

int64_t MemorySeek(FileDrive*, void* native, int64_t offset, int32_t origin) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    // Any origin other than 0 and 1 counts from the end.
    int64_t base = origin == 0 ? 0 : origin == 1 ? slot->position : slot->size;
    int64_t position = base + offset;
    // Out-of-range targets are clamped and not refused, unlike on host files: in a 10-byte buffer,
    // 5 past the end lands on 10. The position thus stays within 0 to size, which MemoryRead and
    // MemoryWrite rely on for their copies.
    if (position < 0) position = 0;
    if (position > slot->size) position = slot->size;
    slot->position = position;
    return position;
}

int MemoryClose(FileDrive*, void* native) {
    // Only the slot is released; the buffer belongs to whoever passed it to MemoryDriveOpen.
    NativeSlotFree(static_cast<NativeFileSlot*>(native));
    return 0;
}

int64_t MemoryWrite(FileDrive*, const void* buffer, size_t bytes, void* native) {
    auto* slot = static_cast<NativeFileSlot*>(native);
    // All or nothing: with size 10 and position 7, 3 bytes are written, while a request for 4
    // writes none and returns 0. The buffer never grows.
    if (int64_t(bytes) > slot->size - slot->position) return 0;
    std::memcpy(slot->buffer + slot->position, buffer, bytes);
    slot->position += int64_t(bytes);
    return int64_t(bytes);
}

// No open and no path operations: memory files come from MemoryDriveOpen, and the Drive functions
// answer the null entries with their failure values.
constexpr FileDriveOps kMemoryOps = {
    kDriveKindMemory, 0, nullptr, MemoryRead, MemorySeek, MemoryClose, nullptr, nullptr, nullptr,
    MemoryWrite, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,
};

// User file system adapters: the application's table, called with the paths unchanged,
// on the application's stack.
template <typename T>
uintptr_t Word(T value) {
    // Each argument becomes one register word. Signed values are widened with their sign, so an
    // int of -1 arrives as a word with all bits set.
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<uintptr_t>(value);
    else return uintptr_t(intptr_t(value));
}

template <typename F, typename... A>
uint64_t UserCall(F function, A... args) {
    uintptr_t words[] = {Word(args)...};
    return AppCallbackCall(reinterpret_cast<const void*>(function), int32_t(sizeof...(A)), words);
}

// A callback that returns int defines only the low 32 bits of the register, so the upper half is
// dropped before the value is compared with 0.
int32_t AsInt(uint64_t result) { return int32_t(uint32_t(result)); }
void* AsPointer(uint64_t result) { return reinterpret_cast<void*>(uintptr_t(result)); }

void* UserOpen(FileDrive* drive, const char* path, const char* modeText, int32_t) {
    return AsPointer(UserCall(drive->user.open, path, modeText));
}

int64_t UserRead(FileDrive* drive, void* buffer, size_t bytes, void* native) {
    // The callback takes an element size and a count, as fread does. With a size of 1 the returned
    // count is a number of bytes.
    return int64_t(UserCall(drive->user.read, buffer, size_t(1), bytes, native));
}

int64_t UserSeek(FileDrive* drive, void* native, int64_t offset, int32_t origin) {
    // The callback's seek gives only success (0) or failure, so the new position has to be asked
    // for separately with tell.
    if (AsInt(UserCall(drive->user.seek, native, long(offset), origin)) != 0) return -1;
    return int64_t(UserCall(drive->user.tell, native));
}

int UserClose(FileDrive* drive, void* native) { return AsInt(UserCall(drive->user.close, native)); }

void* UserListOpen(FileDrive* drive, const char* path) {
    return AsPointer(UserCall(drive->user.listOpen, path));
}

bool UserListNext(FileDrive* drive, void* list, char* buffer, size_t size) {
    return AsInt(UserCall(drive->user.listNext, list, buffer, int(size))) == 0;
}

void UserListClose(FileDrive* drive, void* list) { UserCall(drive->user.listClose, list); }

int64_t UserWrite(FileDrive* drive, const void* buffer, size_t bytes, void* native) {
    // Write may be null in the table; k7qFileAddUserFileSys then also marks the drive read-only.
    if (!drive->user.write) return 0;
    return int64_t(UserCall(drive->user.write, buffer, size_t(1), bytes, native));
}

bool UserRemove(FileDrive* drive, const char* path) {
    if (!drive->user.remove) {
        RecordFile(K7Q_ERR_UNSUPPORTED, 1);
        return false;
    }
    return AsInt(UserCall(drive->user.remove, path)) == 0;
}

bool UserDirectoryExists(FileDrive* drive, const char* path) {
    // There is no callback for this question, so the folder is listed: it exists when the list
    // opens and gives at least one entry. An empty folder is therefore reported as absent.
    void* list = UserListOpen(drive, path);
    if (!list) return false;
    char name[128];
    bool any = UserListNext(drive, list, name, sizeof name);
    UserListClose(drive, list);
    return any;
}

bool UserFileExists(FileDrive* drive, const char* path) {
    void* handle = UserOpen(drive, path, "rb", K7Q_FILE_MODE_READ);
    if (!handle) return false;
    UserClose(drive, handle);
    return true;
}

int64_t UserSize(FileDrive* drive, const char* path) {
    void* handle = UserOpen(drive, path, "rb", K7Q_FILE_MODE_READ);
    if (!handle) return -1;
    // The size is the position after seeking to the end, or -1 when that seek fails. The handle is
    // closed either way.
    int64_t size = UserSeek(drive, handle, 0, K7Q_FILE_SEEK_END);
    UserClose(drive, handle);
    return size;
}

constexpr FileDriveOps kUserOps = {
    kDriveKindUser, 1, UserOpen, UserRead, UserSeek, UserClose, UserListOpen, UserListNext,
    UserListClose, UserWrite, UserRemove, nullptr, nullptr, UserDirectoryExists, nullptr,
    nullptr, UserFileExists, nullptr, nullptr, UserSize, nullptr, nullptr,
};

// True when the drive may be asked; an inactive one records the deleted file system error.
bool Usable(FileDrive* drive) {
    // A null drive fails without a message, while a slot that has been unmounted records one. Each
    // Drive function asks this first, because it goes on to read the operation table.
    if (!drive) return false;
    if (!drive->active || !drive->ops) {
        RecordFile(K7Q_ERR_GENERIC, 2, "File system function invoked on deleted file system");
        return false;
    }
    return true;
}

void ClearSlot(int slot, bool keepName) {
    FileDrive& drive = g_drives[slot];
    // The name is saved first because the assignment below wipes the whole slot, root and user
    // table included.
    char name[kDriveNameSize];
    std::memcpy(name, drive.name, sizeof name);
    drive = FileDrive{};
    drive.index = slot;
    if (keepName) std::memcpy(drive.name, name, sizeof name);
}

bool Activate(int slot, const FileDriveOps* ops, bool readOnly) {
    FileDrive& drive = g_drives[slot];
    // An active slot is never rebound in place; it has to be unmounted first, which also closes
    // its open files.
    if (drive.active) {
        ErrorSetDetail("drive already active: %d", slot);
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_TOO_MANY, 1);
        return false;
    }
    drive.ops = ops;
    drive.readOnly = readOnly;
    drive.index = slot;
    drive.active = true;
    return true;
}

// A slot may be asked for a path only when it can resolve it.
bool Accepts(int slot, const char* path) {
    // A user drive may be asked for any path and decides itself. A built-in drive takes paths with
    // its own name or with none, and the remaining slots only paths that carry their name.
    const FileDrive& drive = g_drives[slot];
    if (drive.ops && drive.ops->kind == kDriveKindUser) return true;
    if (slot <= kDriveCache) return !PathHasDrive(path) || NameMatches(drive, path);
    return NameMatches(drive, path);
}

// The parent of a checked path: the last component and the slashes before it dropped.
void ParentOf(const char* path, char* out) {
    const char* body = path;
    if (const char* marker = std::strstr(path, "://")) body = marker + 3;
    const char* last = std::strrchr(body, '/');
    size_t keep = last ? size_t(last - path) : size_t(body - path);
    while (last && keep > size_t(body - path) && path[keep - 1] == '/') --keep;
    std::memcpy(out, path, keep);
    out[keep] = '\0';
    if (!out[0]) std::strcpy(out, "/");
    else if (out[keep - 1] == ':') std::strcat(out, "//");
}

void MakeDirectoriesOnRam(const char* directory) {
    FileDrive* ram = &g_drives[kDriveRam];
    char prefix[kPathBufferSize];
    InternalCallBegin();
    // Starts at 1 so that a leading slash does not produce an empty prefix. For "/a/b/c" the loop
    // makes "/a" and "/a/b", and the call after it makes the full path. Results are ignored, since
    // a prefix that already exists also counts as a failure.
    for (size_t i = 1; directory[i]; ++i) {
        if (directory[i] != '/') continue;
        std::memcpy(prefix, directory, i);
        prefix[i] = '\0';
        DriveMakeDirectory(ram, prefix);
    }
    DriveMakeDirectory(ram, directory);
    InternalCallEnd();
}

void CopyOnWrite(const char* path, const char* parent) {
    FileDrive* ram = &g_drives[kDriveRam];
    if (!(parent[0] == '/' && !parent[1]) && !DriveDirectoryExists(ram, parent)) {
        for (int slot = kDriveUserLast; slot >= 0; --slot) {
            FileDrive& drive = g_drives[slot];
            if (slot == kDriveRam || slot == kDriveRaw || !drive.active || !Accepts(slot, parent)) continue;
            if (DriveDirectoryExists(&drive, parent)) {
                MakeDirectoriesOnRam(parent);
                break;
            }
        }
    }
    InternalCallBegin();
    bool onRam = DriveFileExists(ram, path);
    InternalCallEnd();
    if (onRam) return;
    for (int slot = kDriveUserLast; slot >= 0; --slot) {
        FileDrive& drive = g_drives[slot];
        if (slot == kDriveRam || slot == kDriveRaw || !drive.active || !Accepts(slot, path)) continue;
        if (DriveFileExists(&drive, path) && !DriveDirectoryExists(&drive, path)) {
            FileCopyToRam(path);
            break;
        }
    }
}

bool SlotTestHolds(FileDrive* drive, const char* path, const char* parent, uint32_t options) {
    // The flags are tested in this order, so creation wins when several are set: a new file needs
    // only its parent folder, and whether the file itself exists is not asked.
    if (options & kLookupCreate) return DriveDirectoryExists(drive, parent);
    if (options & kLookupFileOrDirectory)
        return DriveDirectoryExists(drive, path) || DriveFileExists(drive, path);
    if (options & kLookupDirectory) return DriveDirectoryExists(drive, path);
    return DriveFileExists(drive, path);
}

}  // namespace

// Out-of-range numbers give null, which the Drive functions and DriveUnmount accept.
FileDrive* DriveAt(int slot) { return slot >= 0 && slot < kDriveCount ? &g_drives[slot] : nullptr; }

void* DriveOpen(FileDrive* d, const char* path, const char* modeText, int32_t modeCode) {
    // The pattern of all these forwarders: an unusable drive or an operation it does not offer
    // gives the same neutral failure value that the operation itself would, so callers need not
    // know the kind of drive.
    if (!Usable(d) || !d->ops->open) return nullptr;
    return d->ops->open(d, path, modeText, modeCode);
}
int64_t DriveRead(FileDrive* d, void* buffer, size_t bytes, void* native) {
    if (!Usable(d) || !d->ops->read) return 0;
    return d->ops->read(d, buffer, bytes, native);
}
int64_t DriveSeek(FileDrive* d, void* native, int64_t offset, int32_t origin) {
    if (!Usable(d) || !d->ops->seek) return -1;
    return d->ops->seek(d, native, offset, origin);
}
int DriveClose(FileDrive* d, void* native) {
    if (!Usable(d) || !d->ops->close) return 1;
    return d->ops->close(d, native);
}
void* DriveListOpen(FileDrive* d, const char* path) {
    if (!Usable(d) || !d->ops->listOpen) return nullptr;
    return d->ops->listOpen(d, path);
}
bool DriveListNext(FileDrive* d, void* list, char* buffer, size_t size) {
    if (!Usable(d) || !d->ops->listNext) return false;
    return d->ops->listNext(d, list, buffer, size);
}
void DriveListClose(FileDrive* d, void* list) {
    if (Usable(d) && d->ops->listClose) d->ops->listClose(d, list);
}
int64_t DriveWrite(FileDrive* d, const void* buffer, size_t bytes, void* native) {
    if (!Usable(d) || !d->ops->write) return 0;
    return d->ops->write(d, buffer, bytes, native);
}
bool DriveRemove(FileDrive* d, const char* path) {
    return Usable(d) && d->ops->remove && d->ops->remove(d, path);
}
bool DriveMakeDirectory(FileDrive* d, const char* path) {
    return Usable(d) && d->ops->makeDirectory && d->ops->makeDirectory(d, path);
}
bool DriveRemoveDirectory(FileDrive* d, const char* path) {
    return Usable(d) && d->ops->removeDirectory && d->ops->removeDirectory(d, path);
}
bool DriveDirectoryExists(FileDrive* d, const char* path) {
    return Usable(d) && d->ops->directoryExists && d->ops->directoryExists(d, path);
}
bool DriveTruncate(FileDrive* d, const char* path, int64_t length) {
    return Usable(d) && d->ops->truncate && d->ops->truncate(d, path, length);
}
int64_t DriveLastWriteTime(FileDrive* d, const char* path) {
    if (!Usable(d) || !d->ops->lastWriteTime) return -1;
    return d->ops->lastWriteTime(d, path);
}
bool DriveFileExists(FileDrive* d, const char* path) {
    return Usable(d) && d->ops->fileExists && d->ops->fileExists(d, path);
}
bool DriveFlush(FileDrive* d, void* native) {
    if (!Usable(d)) return false;
    // The exception among the forwarders: a drive without a flush operation counts as flushed, so
    // flushing a memory or user file succeeds.
    return !d->ops->flush || d->ops->flush(d, native);
}
bool DriveRename(FileDrive* d, const char* path, const char* newPath) {
    return Usable(d) && d->ops->rename && d->ops->rename(d, path, newPath);
}
int64_t DriveSize(FileDrive* d, const char* path) {
    if (!Usable(d) || !d->ops->size) return -1;
    return d->ops->size(d, path);
}
int64_t DriveFreeBytes(FileDrive* d, const char* path) {
    if (!Usable(d) || !d->ops->freeBytes) return 0;
    return d->ops->freeBytes(d, path);
}
int64_t DriveTotalBytes(FileDrive* d, const char* path) {
    if (!Usable(d) || !d->ops->totalBytes) return 0;
    return d->ops->totalBytes(d, path);
}

bool PathResolveHost(char* out, const char* path, int slot, size_t outSize, int32_t device) {
    if (outSize == 0) return false;
    // Cleared first, so that most failures leave an empty string rather than what the buffer held
    // before.
    out[0] = '\0';
    if (!path || !path[0]) {
        ErrorSetDetail("Empty pathname specified(%p)", static_cast<const void*>(path));
        ErrorSet(device, K7Q_ERR_PARAM, 2);
        return false;
    }
    if (slot == kDriveRaw) {
        // Raw paths skip normalising, the parent-folder test and the data subfolder; only the
        // prefix is removed.
        const char* rest = std::strncmp(path, "raw://", 6) == 0 ? path + 6 : path;
        if (LibStrLCopy(out, rest, outSize) >= outSize) {
            // A cut path would name some other file, so the partial copy is wiped.
            out[0] = '\0';
            ErrorSetDetail("File path %s is too long", path);
            ErrorSet(device, K7Q_ERR_INVALID_PATH, 2);
            return false;
        }
        return true;
    }
    // Has to precede the plain strcpy into the fixed buffer below, which checks no length.
    if (LibStrNLength(path, kPathLimit) >= kPathLimit) {
        ErrorSetDetail("File path %s is too long", path);
        ErrorSet(device, K7Q_ERR_INVALID_PATH, 2);
        return false;
    }
    char relative[kPathBufferSize];
    const char* marker = std::strstr(path, "://");
    std::strcpy(relative, marker ? marker + 3 : path);
    PathNormalise(relative, PathKeepCase());
    // Both spellings mean the drive's own folder. With nothing left to append, the result is just
    // the root and any subfolder.
    if ((relative[0] == '.' || relative[0] == '/') && relative[1] == '\0') relative[0] = '\0';
    // "..", "../x" and "X:" would leave the drive's folder.
    if (StartsWithParentOrLetter(relative)) {
        LibStrLCopy(out, " <invalid path>", outSize);
        ErrorSetDetail("invalid path");
        ErrorSet(device, K7Q_ERR_INVALID_PATH, 1);
        return false;
    }
    const FileDrive* drive = slot >= 0 && slot < kDriveCount ? &g_drives[slot] : nullptr;
    const char* root;
    // Such a drive need not be active to resolve a path, while a host drive must be, because its
    // root is only valid while bound.
    if (drive && drive->ops && drive->ops->kind == kDriveKindNoRoot) root = "";
    else if (drive && drive->active && drive->ops && drive->ops->kind == kDriveKindHost) root = drive->root;
    else {
        ErrorSetDetail("invalid drive index");
        ErrorSet(device, K7Q_ERR_INVALID_DRIVE, 1);
        return false;
    }
    // Root "/opt/g", subfolder "data" and "x.png" need 6 + 4 + 5 + 3 = 18 bytes: the three parts,
    // two separators and the terminator. A buffer of 17 is refused.
    const char* subfolder = (slot == kDriveRom || slot == kDriveRam) ? g_dataSubfolder : "";
    // Never cut a joined path: the shorter one would name another file.
    if (std::strlen(root) + std::strlen(subfolder) + std::strlen(relative) + 3 > outSize) {
        ErrorSetDetail("File path %s is too long", path);
        ErrorSet(device, K7Q_ERR_INVALID_PATH, 2);
        return false;
    }
    std::strcpy(out, root);
    if (subfolder[0]) PathAppend(out, subfolder, outSize);
    if (relative[0]) PathAppend(out, relative, outSize);
    return true;
}

FileDrive* DriveLookup(const char* path, uint32_t options, int32_t device) {
    char checked[kPathBufferSize];
    if ((!path || std::strncmp(path, "raw://", 6) != 0) && !PathCheck(path, checked, device)) return nullptr;
    return DriveLookupChecked(path, checked, options, device);
}

FileDrive* DriveLookupChecked(const char* path, const char* checked, uint32_t options, int32_t device,
                              DriveOpening* opening) {
    bool quiet = options & kLookupQuiet;
    bool write = options & kLookupWrite;
    if (path && std::strncmp(path, "raw://", 6) == 0) {
        FileDrive* raw = &g_drives[kDriveRaw];
        if (!raw->active) return nullptr;
        if ((options & kLookupDirectory) && !DriveDirectoryExists(raw, path)) return nullptr;
        // As on the other drives: a rename asks whether its target is taken.
        if ((options & kLookupFileOrDirectory) && !DriveDirectoryExists(raw, path) && !DriveFileExists(raw, path))
            return nullptr;
        return raw;
    }
    if (StartsWithParentOrLetter(checked)) {
        ErrorSetDetail("invalid path");
        ErrorSet(device, K7Q_ERR_INVALID_PATH, 1);
        return nullptr;
    }
    // The two spare bytes are for the slashes that ParentOf may append to what it keeps.
    char parent[kPathBufferSize + 2];
    parent[0] = '\0';
    if (write || (options & kLookupCreate)) ParentOf(checked, parent);
    bool hasDrive = PathHasDrive(checked);
    if (write && !hasDrive && !(options & kLookupNoCopyOnWrite) && g_drives[kDriveRam].active)
        CopyOnWrite(checked, parent);

    FileDrive* found = nullptr;
    // Higher slots hide lower ones, so a mounted user or extra drive can replace a file of the
    // built-in drives. The raw drive is passed over because only its own prefix reaches it.
    for (int slot = kDriveUserLast; slot >= 0 && !found; --slot) {
        FileDrive& drive = g_drives[slot];
        if (slot == kDriveRaw || !drive.active) continue;
        bool user = drive.ops && drive.ops->kind == kDriveKindUser;
        if (user && (options & kLookupSkipUser)) continue;
        if (write && !hasDrive && slot != kDriveRam) continue;
        if (!Accepts(slot, checked)) continue;
        if (opening) {
            // With an opening, the attempt to open replaces the existence test. The handle goes
            // back through opening->native, so the file is not looked for twice.
            opening->native = DriveOpen(&drive, checked, opening->modeText, opening->modeCode);
            if (opening->native) found = &drive;
        } else if (SlotTestHolds(&drive, checked, parent, options)) {
            found = &drive;
        }
    }
    if (!found) {
        if (!quiet) {
            ErrorSetDetail("Path %s not found", path);
            ErrorSet(device, K7Q_ERR_NOT_FOUND, 1);
        }
        return nullptr;
    }
    if (write && found->readOnly) {
        if (!quiet) {
            ErrorSetDetail("Attempt to open read-only file %s for writing", path);
            ErrorSet(device, K7Q_FILE_ERR_ACCESS, 1);
        }
        return nullptr;
    }
    return found;
}

bool FileResolveHostPath(char* hostOut, const char* path, int32_t modeCode, size_t outSize,
                         int32_t device) {
    // User drives are left out because their paths exist only for the application's callbacks and
    // have no host file behind them.
    uint32_t options = kLookupSkipUser;
    if (modeCode != K7Q_FILE_MODE_READ) options |= kLookupWrite | kLookupCreate;
    FileDrive* drive = DriveLookup(path, options, device);
    if (!drive) return false;
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, device)) return false;
    char joined[kHostPathSize];
    if (!PathResolveHost(joined, checked, drive->index, sizeof joined, device)) return false;
    return host::ResolveCase(joined, hostOut, outSize);
}

void FileCopyToRam(const char* path) {
    char source[kHostPathSize], target[kHostPathSize];
    if (!g_drives[kDriveRom].active || !g_drives[kDriveRam].active) return;
    if (!HostPath(&g_drives[kDriveRom], path, source) || !host::IsFile(source)) return;
    if (!HostPath(&g_drives[kDriveRam], path, target)) return;
    // The copy keeps the name as the host spells it in rom://.
    char* slash = std::strrchr(target, '/');
    const char* sourceName = std::strrchr(source, '/');
    sourceName = sourceName ? sourceName + 1 : source;
    // Keeps the folder with its slash and replaces the name: "/r/pic.png" with a source spelled
    // "Pic.png" becomes "/r/Pic.png". The length is tested again because the new name is copied
    // without a limit.
    size_t folderLength = slash ? size_t(slash - target) + 1 : 0;
    if (folderLength + std::strlen(sourceName) + 1 > sizeof target) return;
    std::strcpy(target + folderLength, sourceName);
    host::CopyFileNoOverwrite(source, target, TrustedDepth(&g_drives[kDriveRam], target));
}

void* MemoryDriveOpen(void* buffer, int64_t length) {
    NativeFileSlot* slot = NativeSlotTake();
    if (!slot) return nullptr;
    // The buffer is used in place, not copied, so it must outlive the returned handle. A negative
    // length becomes an empty file.
    slot->buffer = static_cast<uint8_t*>(buffer);
    slot->size = length < 0 ? 0 : length;
    return slot;
}

int FileSystemInit() {
    FileApiReset();
    for (int slot = 0; slot < kDriveCount; ++slot) ClearSlot(slot, false);
    for (int slot = 0; slot < kBuiltInCount; ++slot)
        LibStrLCopy(g_drives[slot].name, kBuiltInNames[slot], kDriveNameSize);
    std::memset(g_native, 0, sizeof g_native);
    // Slots zeroed above hold descriptor 0, which does no harm: NativeSlotTake rewrites every
    // field before a slot is used.
    g_nativeStart = 0;
    g_dataSubfolder[0] = '\0';
    PathSetKeepCase(false);
    // These two need no folder and are ready at once. The other built-in drives have only their
    // names until DriveSetRoot binds them.
    Activate(kDriveRaw, &kHostOps, false);
    Activate(kDriveMemory, &kMemoryOps, false);
    return 0;
}

void FileSystemTerminate() {
    // User drives go first, and all files are closed before the slots are cleared, because closing
    // goes through each drive's operation table and, for user drives, the application's callbacks.
    for (int slot = kDriveUserFirst; slot <= kDriveUserLast; ++slot) DriveUnmount(slot);
    FileApiCloseAll();
    for (int slot = 0; slot < kDriveCount; ++slot) ClearSlot(slot, false);
    g_dataSubfolder[0] = '\0';
    PathSetKeepCase(false);
}

int FileSetDataSubfolder(const char* path) {
    char checked[kPathBufferSize];
    if (!PathCheck(path, checked, K7Q_DEVICE_FILE)) return 1;
    // The subfolder is joined to a root as it stands, so one that climbs out or names a drive is
    // refused, as is one too long for the strcpy below.
    if (std::strlen(checked) >= sizeof g_dataSubfolder || StartsWithParentOrLetter(checked) ||
        PathHasDrive(checked)) {
        ErrorSetDetail("invalid path");
        ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_INVALID_PATH, 1);
        return 1;
    }
    // Either spelling means the root itself and is stored as no subfolder.
    if (std::strcmp(checked, ".") == 0 || std::strcmp(checked, "/") == 0) checked[0] = '\0';
    std::strcpy(g_dataSubfolder, checked);
    return 0;
}

int DriveSetRoot(const char* name, const char* folder) {
    int slot = -1;
    // The comparison ignores case and stops at the first match. A null name matches nothing and
    // ends in failure.
    for (int i = 0; i < kBuiltInCount && slot < 0; ++i)
        if (name && LibStrICompare(g_drives[i].name, name) == 0) slot = i;
    if (slot < 0) return 1;
    if (!folder) {
        DriveUnmount(slot);
        return 0;
    }
    if (std::strlen(folder) >= kDriveRootSize) return 1;
    std::strcpy(g_drives[slot].root, folder);
    return Activate(slot, &kHostOps, slot == kDriveRom) ? 0 : 1;
}

void DriveUnmount(int slot) {
    FileDrive* drive = DriveAt(slot);
    if (!drive || !drive->active) return;
    // Must come before the slot is cleared, since open files still need its operations to close.
    FileCloseAllOnDrive(drive);
    // A built-in drive keeps its name so that DriveSetRoot can find and bind it again; other slots
    // become nameless and match no path.
    ClearSlot(slot, slot < kBuiltInCount);
}

int ExtraDriveMount(const char* name, const char* folder) {
    if (!name || !folder || std::strlen(name) >= kDriveNameSize || std::strlen(folder) >= kDriveRootSize)
        return 1;
    for (int slot = kDriveExtraFirst; slot <= kDriveExtraLast; ++slot) {
        FileDrive& drive = g_drives[slot];
        if (drive.active) continue;
        std::strcpy(drive.name, name);
        std::strcpy(drive.root, folder);
        if (!host::IsDirectory(folder)) return 1;
        return Activate(slot, &kHostOps, false) ? 0 : 1;
    }
    return 1;
}

int ExtraDriveUnmount(const char* name) {
    if (!name) return 1;
    for (int slot = kDriveExtraFirst; slot <= kDriveExtraLast; ++slot) {
        // Case counts here, unlike in DriveSetRoot.
        if (std::strcmp(g_drives[slot].name, name) != 0) continue;
        if (g_drives[slot].active) DriveUnmount(slot);
        // Clears the name of a slot that was not active as well, which DriveUnmount would have
        // left alone.
        ClearSlot(slot, false);
        return 0;
    }
    return 1;
}

void FileSystemMountAtStart() {
    for (int n = 0;; ++n) {
        char key[40], name[kConfigValueBufferSize], folder[kConfigValueBufferSize];
        LibSnprintf(key, sizeof key, "FileExtraDrive%dID", n);
        // Numbering starts at 0 and must have no gaps: the first missing ID or Prefix ends the
        // loop, so an entry 2 is not read when 1 is absent.
        if (ConfigGetK7qString(key, name) != 0) break;
        LibSnprintf(key, sizeof key, "FileExtraDrive%dPrefix", n);
        if (ConfigGetK7qString(key, folder) != 0) break;
        // Names that do not fit the drive's name field are refused rather than cut.
        ExtraDriveMount(name, folder);
    }
    if (ConfigGetK7qIntOr("DataDirIsRAM", 0) != 0) {
        char romRoot[kDriveRootSize];
        bool romBound = g_drives[kDriveRom].active;
        std::strcpy(romRoot, g_drives[kDriveRom].root);
        DriveUnmount(kDriveRam);
        if (romBound) DriveSetRoot("ram://", romRoot);
        DriveUnmount(kDriveRom);
    }
    PathSetKeepCase(ConfigGetK7qIntOr("FileUseCase", 0) != 0);
    const FileDrive& ram = g_drives[kDriveRam];
    if (ram.active && ram.root[0] && !host::IsDirectory(ram.root)) {
        int error = host::MakeDirectory(ram.root);
        if (error != 0) ErrorReport("Could not create the folder %s (error %d)", ram.root, error);
    }
}

int32_t k7qFileGetError() { return ErrorTake(K7Q_DEVICE_FILE); }
const char* k7qFileGetErrorString() { return ErrorGetText(K7Q_DEVICE_FILE); }

int64_t k7qFileGetInt(int32_t property) {
    switch (property) {
        case K7Q_FILE_INT_ROM_HAS_ROOT: return g_drives[kDriveRom].active ? 1 : 0;
        case K7Q_FILE_INT_RAM_TOTAL:
        case K7Q_FILE_INT_RAM_FREE: {
            FileDrive* drive = DriveLookup("ram://", kLookupDirectory | kLookupQuiet, K7Q_DEVICE_FILE);
            if (!drive) return 0;
            int64_t value = property == K7Q_FILE_INT_RAM_TOTAL ? DriveTotalBytes(drive, "ram://")
                                                               : DriveFreeBytes(drive, "ram://");
            // The answer is held to the largest signed 32-bit value: 5 GiB free is reported as
            // 2147483647.
            return value > 2147483647 ? 2147483647 : value;
        }
        default:
            RecordFile(K7Q_ERR_PARAM, 1);
            return -1;
    }
}

int k7qFileSetInt(int32_t, int64_t) {
    // No property can be set, so every call fails with a parameter error.
    RecordFile(K7Q_ERR_PARAM, 1);
    return 1;
}

int64_t k7qFileGetFree(int32_t slot) {
    FileDrive* drive = DriveAt(slot);
    if (!drive || !drive->active || slot == kDriveRaw || !drive->ops || drive->ops->kind != kDriveKindHost)
        return 0;
    int64_t value = host::VolumeFreeBytes(drive->root);
    return value < 0 ? 0 : value;
}

int k7qFileAddUserFileSys(const K7qUserFileSysTable* table) {
    // Write and remove are the callbacks that may be null among those used here. The reserved2
    // entry is required as well, although no adapter in this code calls it.
    if (!table || !table->open || !table->read || !table->reserved2 || !table->seek || !table->tell ||
        !table->close || !table->listOpen || !table->listNext || !table->listClose) {
        RecordFile(K7Q_ERR_PARAM, 1);
        return 1;
    }
    for (int slot = kDriveUserFirst; slot <= kDriveUserLast; ++slot) {
        FileDrive& drive = g_drives[slot];
        if (drive.active) continue;
        ClearSlot(slot, false);
        // The table is copied into the slot, so the application's own structure is not needed
        // after this call.
        drive.user = *table;
        // A table without a write callback makes the drive read-only, so lookups for writing
        // refuse it before any call is made.
        return Activate(slot, &kUserOps, table->write == nullptr) ? 0 : 1;
    }
    RecordFile(K7Q_ERR_TOO_MANY, 1);
    return 1;
}

int k7qFileRemoveUserFileSys(const K7qUserFileSysTable* table) {
    if (!table || !table->open) {
        RecordFile(K7Q_ERR_PARAM, 1);
        return 1;
    }
    for (int slot = 0; slot <= kDriveUserLast; ++slot) {
        FileDrive& drive = g_drives[slot];
        if (!drive.active || drive.ops != &kUserOps) continue;
        // The whole table is compared byte for byte, so removal needs the same contents as at
        // registration, not the same address. If a table was added twice, one call removes only
        // the lowest slot.
        if (std::memcmp(&drive.user, table, sizeof *table) != 0) continue;
        DriveUnmount(slot);
        return 0;
    }
    RecordFile(K7Q_ERR_NOT_FOUND, 1, "User callback not found for removal.");
    return 1;
}

}  // namespace k7q
