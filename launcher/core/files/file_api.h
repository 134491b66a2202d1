// Open files, the shared 512-byte block cache, text mode, directory listings and the file
// and path operations of the k7qFile family.
// Calls the drives, the loader heap, the error area and launcher/host's file services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/k7q_file.h"

namespace k7q {

struct FileDrive;

// The spare record, used inside internal calls, has the id after the table's.
constexpr int32_t kFileSpareHandle = K7Q_FILE_HANDLE_FIRST + K7Q_FILE_HANDLE_COUNT;
constexpr size_t kFileBlockSize = 512;
constexpr int kFileListingCount = 4;

// Housekeeping for the drives: forget everything, close everything, or close the files
// of one drive (flushing the cache first).
void FileApiReset();
void FileApiCloseAll();
void FileCloseAllOnDrive(FileDrive* drive);

int32_t k7qFileOpen(const char* path, const char* mode);
int32_t k7qFileOpenFromMemory(void* buffer, int64_t length);
int k7qFileClose(int32_t handle);
size_t k7qFileRead(void* buffer, size_t size, size_t count, int32_t handle);
size_t k7qFileWrite(const void* buffer, size_t size, size_t count, int32_t handle);
int k7qFileGetChar(int32_t handle);
int k7qFilePutChar(int c, int32_t handle);
char* k7qFileReadString(char* buffer, int32_t maxLength, int32_t handle);
int k7qFileSeek(int32_t handle, int64_t offset, int32_t origin);
int64_t k7qFileTell(int32_t handle);
int64_t k7qFileGetSize(int32_t handle);
int k7qFileEOF(int32_t handle);
int k7qFileFlush(int32_t handle);

int k7qFileCheckExists(const char* path);
int k7qFileDelete(const char* path);
int k7qFileRename(const char* path, const char* newPath);
int k7qFileMakeDirectory(const char* path);
int k7qFileDeleteDirectory(const char* path);
int k7qFileTruncate(const char* path, int64_t length);
K7qFileList* k7qFileListDirectory(const char* path);
int k7qFileListNext(K7qFileList* list, char* buffer, int32_t size);
int k7qFileListClose(K7qFileList* list);
int64_t k7qFileGetFileInt(const char* path, int32_t property);
char* k7qFileGetFileString(const char* path, int32_t property, char* buffer, int32_t size);
int64_t k7qFileGetLastWriteTime(const char* path);

}  // namespace k7q
