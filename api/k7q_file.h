// The k7qFile family: handles, open modes, seek origins, properties and the table of a
// user file system. Shared by the launcher and the game module.
#pragma once

#include <cstddef>
#include <cstdint>

// Open-file handle ids: 1000 + the record's index.
constexpr int32_t K7Q_FILE_HANDLE_FIRST = 1000;
constexpr int32_t K7Q_FILE_HANDLE_COUNT = 128;

// The parsed open mode; bit 0x10 is set for every mode that may write.
enum K7qFileModeCode : int32_t {
    K7Q_FILE_MODE_READ = 9,          // "rb"
    K7Q_FILE_MODE_WRITE = 20,        // "wb"
    K7Q_FILE_MODE_READ_UPDATE = 25,  // "r+b"
    K7Q_FILE_MODE_WRITE_UPDATE = 28, // "w+b"
    K7Q_FILE_MODE_APPEND = 50,       // "ab"
    K7Q_FILE_MODE_APPEND_UPDATE = 58,// "a+b"
};
constexpr int32_t K7Q_FILE_MODE_WRITES = 0x10;

enum K7qFileSeekOrigin : int32_t {
    K7Q_FILE_SEEK_SET = 0,
    K7Q_FILE_SEEK_CUR = 1,
    K7Q_FILE_SEEK_END = 2,
};

// k7qFileGetInt properties.
enum K7qFileIntProperty : int32_t {
    K7Q_FILE_INT_ROM_HAS_ROOT = 1,
    K7Q_FILE_INT_RAM_TOTAL = 2,
    K7Q_FILE_INT_RAM_FREE = 3,
};

// k7qFileGetFileInt and k7qFileGetFileString properties.
enum K7qFilePathProperty : int32_t {
    K7Q_FILE_PROP_IS_FILE = 0,
    K7Q_FILE_PROP_IS_DIRECTORY = 1,
    K7Q_FILE_PROP_ONLY_ON_USER_FS = 2,
    K7Q_FILE_PROP_WRITABLE = 3,
    K7Q_FILE_PROP_SIZE = 4,
    K7Q_FILE_PROP_LAST_WRITE = 5,
    K7Q_FILE_PROP_FREE_BYTES = 6,
    K7Q_FILE_PROP_DRIVE_NAME = 7,
    K7Q_FILE_PROP_TOTAL_BYTES = 8,
    K7Q_FILE_PROP_HOST_PATH = 9,
};

// A directory listing handle.
struct K7qFileList;

// Entry types of a user file system's table.
using K7qUserFsOpen = void* (*)(const char* path, const char* mode);
using K7qUserFsRead = size_t (*)(void* buffer, size_t size, size_t count, void* handle);
using K7qUserFsSeek = int (*)(void* handle, long offset, int origin);
using K7qUserFsTell = long (*)(void* handle);
using K7qUserFsClose = int (*)(void* handle);
using K7qUserFsListOpen = void* (*)(const char* path);
// 0 with the next name in buffer, non-zero at the end.
using K7qUserFsListNext = int (*)(void* list, char* buffer, int size);
using K7qUserFsListClose = int (*)(void* list);
using K7qUserFsWrite = size_t (*)(const void* buffer, size_t size, size_t count, void* handle);
using K7qUserFsDelete = int (*)(const char* path);

// The 16 entries that an application gives k7qFileAddUserFileSys. Entries 0 to 8 must be
// present (2 is never called); without write the file system is read-only.
struct K7qUserFileSysTable {
    K7qUserFsOpen open;
    K7qUserFsRead read;
    void* reserved2;
    K7qUserFsSeek seek;
    K7qUserFsTell tell;
    K7qUserFsClose close;
    K7qUserFsListOpen listOpen;
    K7qUserFsListNext listNext;
    K7qUserFsListClose listClose;
    K7qUserFsWrite write;
    K7qUserFsDelete remove;
    void* unused[5];
};
static_assert(sizeof(K7qUserFileSysTable) == 16 * sizeof(void*));
