// Host files and folders on POSIX: unbuffered descriptors, folder listings, status and the
// case-insensitive name lookup that the launcher's data needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q::host {

// Resolves each component of path case-insensitively when the exact name is missing (an
// exact match always wins; among names differing only by case the smallest in byte order
// is taken). Components that match nothing are kept as given. False when out is too small.
// Absolute paths go through listings of the folders on the way, kept up to date from the
// changes the folders report (inotify); the answer is the one ResolveCasePlain gives by probing.
// *missing (when given) is set when the listings know that the result names nothing, so
// that no probe need ask again; false says nothing either way.
bool ResolveCase(const char* path, char* out, size_t outSize, bool* missing = nullptr);
bool ResolveCasePlain(const char* path, char* out, size_t outSize);

// Changes below a trusted folder (a drive's root). The first `trusted` components of a path
// are taken as they are, links included; every later folder is opened relative to the one
// before it without following a link (O_NOFOLLOW), and the last name is acted on relative to
// its folder without following it either, so that nothing written, made, renamed or removed
// below the folder lands outside it: a link on the way fails with ELOOP, and removing a link
// removes the link, never what it names. kAnyLinks follows links everywhere.
constexpr int kAnyLinks = -1;

// Opens with an fopen-style binary mode ("rb", "wb", "r+b", "w+b", "ab", "a+b"); a file it
// creates is readable by its user only. -1 with errno on failure. *regular (when given) says
// whether the descriptor is a regular file, which the positioned transfers below can serve.
// `trusted` applies to reads as well: a caller that lets reads follow links passes kAnyLinks.
int FileOpen(const char* path, const char* mode, bool* regular = nullptr, int trusted = kAnyLinks);
// Whole transfers unless the end or an error comes first; -1 on an error with nothing done.
int64_t FileRead(int fd, void* buffer, size_t bytes);
int64_t FileWrite(int fd, const void* buffer, size_t bytes);
// The same at offset, leaving the descriptor's own position alone (pread, pwrite).
int64_t FileReadAt(int fd, void* buffer, size_t bytes, int64_t offset);
int64_t FileWriteAt(int fd, const void* buffer, size_t bytes, int64_t offset);
int64_t FileSeek(int fd, int64_t offset, int origin);
int FileClose(int fd);
// Makes what was written through the descriptor reach the disk (fsync): 0, or the errno
// value. A descriptor that keeps nothing to sync (a pipe, a terminal) answers 0.
int FileSync(int fd);

bool IsDirectory(const char* path);
bool IsFile(const char* path);
int64_t FileSize(const char* path);            // -1 when missing
int64_t LastWriteMs(const char* path);         // ms since 1970 UTC, -1 when missing
int64_t VolumeFreeBytes(const char* path);     // available to the caller; -1 on failure
int64_t VolumeTotalBytes(const char* path);

// 0 on success, else the errno value; `trusted` as above (for a rename, of both paths).
int MakeDirectory(const char* path, int trusted = kAnyLinks);
int RemoveDirectory(const char* path, int trusted = kAnyLinks);
int RemoveFile(const char* path, int trusted = kAnyLinks);
int RenamePath(const char* from, const char* to, int trusted = kAnyLinks);
// Makes the entries of the folder that holds path reach the disk (fsync of the folder), so
// that a rename into it outlives a power loss: 0, or the errno value.
int FolderSyncOf(const char* path);
int TruncateFile(const char* path, int64_t length, int trusted = kAnyLinks);
// Copies without overwriting an existing target and leaves the copy writable; `trusted`
// applies to the target.
int CopyFileNoOverwrite(const char* from, const char* to, int trusted = kAnyLinks);

struct FolderList;
// `trusted` as above: a folder below the trusted ones is not listed through a link.
FolderList* ListOpen(const char* path, int trusted = kAnyLinks);
// The next entry name other than "." and ".."; false at the end.
bool ListNext(FolderList* list, char* buffer, size_t size);
void ListClose(FolderList* list);

}  // namespace k7q::host
