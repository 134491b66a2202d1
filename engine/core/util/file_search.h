// The engine's file search (patch, search and write folders), its utility start and its
// pseudo-random numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu {

constexpr size_t kFoundPathSize = 256;

// Lists are null-terminated arrays of folder texts that the caller keeps alive; null clears.
void ZuFileSetSearchFolders(const char* const* folders);
void ZuFileSetPatchFolders(const char* const* folders);
void ZuFileSetWriteFolder(const char* folder);

// found receives kFoundPathSize bytes.
bool ZuFileSearch(const char* path, const char* mode, char* found);
int32_t ZuFileOpen(const char* path, const char* mode);
bool ZuFileExists(const char* path);

void ZuUtilInit();
void ZuUtilTerminate();

int32_t ZuRandom();
void ZuRandomReset();  // back to the start-of-run sequence

}  // namespace zu
