// File-system drives: the drive table, host paths, the drive lookup, the host, user and
// memory drive operations, the start-up mounts and drive management.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_file.h"

namespace k7q {

constexpr int kDriveCount = 16;
constexpr int kDriveRom = 0;
constexpr int kDriveRam = 1;
constexpr int kDriveRst = 2;
constexpr int kDriveRaw = 3;
constexpr int kDriveTmp = 4;
constexpr int kDriveCache = 5;
constexpr int kDriveExtraFirst = 6;
constexpr int kDriveExtraLast = 10;
constexpr int kDriveUserFirst = 11;
constexpr int kDriveUserLast = 14;
constexpr int kDriveMemory = 15;

constexpr size_t kDriveNameSize = 16;
constexpr size_t kDriveRootSize = 256;
constexpr size_t kHostPathSize = 4096;

enum DriveKind : int32_t { kDriveKindHost = 0, kDriveKindUser = 1, kDriveKindNoRoot = 2, kDriveKindMemory = 3 };

struct FileDrive;

// The operations of one kind of drive. A missing operation answers the caller's default.
struct FileDriveOps {
    int32_t kind;
    uint8_t userFlag;  // callbacks of the application
    void* (*open)(FileDrive*, const char* path, const char* modeText, int32_t modeCode);
    int64_t (*read)(FileDrive*, void* buffer, size_t bytes, void* native);
    int64_t (*seek)(FileDrive*, void* native, int64_t offset, int32_t origin);
    int (*close)(FileDrive*, void* native);
    void* (*listOpen)(FileDrive*, const char* path);
    bool (*listNext)(FileDrive*, void* list, char* buffer, size_t size);
    void (*listClose)(FileDrive*, void* list);
    int64_t (*write)(FileDrive*, const void* buffer, size_t bytes, void* native);
    bool (*remove)(FileDrive*, const char* path);
    bool (*makeDirectory)(FileDrive*, const char* path);
    bool (*removeDirectory)(FileDrive*, const char* path);
    bool (*directoryExists)(FileDrive*, const char* path);
    bool (*truncate)(FileDrive*, const char* path, int64_t length);
    int64_t (*lastWriteTime)(FileDrive*, const char* path);
    bool (*fileExists)(FileDrive*, const char* path);
    bool (*flush)(FileDrive*, void* native);
    bool (*rename)(FileDrive*, const char* path, const char* newPath);
    int64_t (*size)(FileDrive*, const char* path);
    int64_t (*freeBytes)(FileDrive*, const char* path);
    int64_t (*totalBytes)(FileDrive*, const char* path);
};

struct FileDrive {
    bool active;
    bool readOnly;
    int32_t index;
    const FileDriveOps* ops;
    char name[kDriveNameSize];  // with its "://"
    char root[kDriveRootSize];  // host folder
    K7qUserFileSysTable user;   // user file systems
};

FileDrive* DriveAt(int slot);

// Guarded calls of a drive's operations: an inactive drive records the deleted file system
// error, a missing operation gives the default.
void* DriveOpen(FileDrive*, const char* path, const char* modeText, int32_t modeCode);
int64_t DriveRead(FileDrive*, void* buffer, size_t bytes, void* native);
int64_t DriveSeek(FileDrive*, void* native, int64_t offset, int32_t origin);
int DriveClose(FileDrive*, void* native);
void* DriveListOpen(FileDrive*, const char* path);
bool DriveListNext(FileDrive*, void* list, char* buffer, size_t size);
void DriveListClose(FileDrive*, void* list);
int64_t DriveWrite(FileDrive*, const void* buffer, size_t bytes, void* native);
bool DriveRemove(FileDrive*, const char* path);
bool DriveMakeDirectory(FileDrive*, const char* path);
bool DriveRemoveDirectory(FileDrive*, const char* path);
bool DriveDirectoryExists(FileDrive*, const char* path);
bool DriveTruncate(FileDrive*, const char* path, int64_t length);
int64_t DriveLastWriteTime(FileDrive*, const char* path);
bool DriveFileExists(FileDrive*, const char* path);
bool DriveFlush(FileDrive*, void* native);
bool DriveRename(FileDrive*, const char* path, const char* newPath);
int64_t DriveSize(FileDrive*, const char* path);
int64_t DriveFreeBytes(FileDrive*, const char* path);
int64_t DriveTotalBytes(FileDrive*, const char* path);

// Options of DriveLookup.
enum DriveLookupOption : uint32_t {
    kLookupWrite = 0x1,
    kLookupSkipUser = 0x2,
    kLookupCreate = 0x4,
    kLookupDirectory = 0x10,
    kLookupFileOrDirectory = 0x20,
    kLookupQuiet = 0x100,
    kLookupNoCopyOnWrite = 0x200,
};
// The drive that serves path, or null with the error recorded on device (unless quiet).
FileDrive* DriveLookup(const char* path, uint32_t options, int32_t device);
// A plain read's lookup that opens the file on the drive where it finds it, so that each
// drive resolves and opens the name once instead of probing it first: the mode to open with,
// and the drive's handle once found.
struct DriveOpening {
    const char* modeText;
    int32_t modeCode;
    void* native = nullptr;
};
// The same for a path that PathCheck has already turned into checked. With an opening (only
// for lookups without write, create or directory options) the drive found holds the file
// open in opening->native, unless the drive is raw://, which opens nothing here.
FileDrive* DriveLookupChecked(const char* path, const char* checked, uint32_t options, int32_t device,
                              DriveOpening* opening = nullptr);

// The host path of path on slot; errors on device. False on failure.
bool PathResolveHost(char* out, const char* path, int slot, size_t outSize, int32_t device);

// The host path of a file for devices that hand files to the OS.
bool FileResolveHostPath(char* hostOut, const char* path, int32_t modeCode, size_t outSize,
                         int32_t device);

// The file device's start and stop.
int FileSystemInit();
void FileSystemTerminate();
void FileSystemMountAtStart();
// 0 on success; refused when not a valid relative path of at most 127 characters.
int FileSetDataSubfolder(const char* path);

// Binds (or, with a null folder, unbinds) built-in slot 0 to 5 by name; non-zero on failure.
int DriveSetRoot(const char* name, const char* folder);
void DriveUnmount(int slot);
int ExtraDriveMount(const char* name, const char* folder);
int ExtraDriveUnmount(const char* name);
void FileCopyToRam(const char* path);

// The memory drive's open, for k7qFileOpenFromMemory.
void* MemoryDriveOpen(void* buffer, int64_t length);

// System API functions of the drives.
int32_t k7qFileGetError();
const char* k7qFileGetErrorString();
int64_t k7qFileGetInt(int32_t property);
int k7qFileSetInt(int32_t property, int64_t value);
int64_t k7qFileGetFree(int32_t slot);
int k7qFileAddUserFileSys(const K7qUserFileSysTable* table);
int k7qFileRemoveUserFileSys(const K7qUserFileSysTable* table);

}  // namespace k7q
