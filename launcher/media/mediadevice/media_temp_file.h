// Temporary media files (playback from memory): kept in a folder of this process's own under
// TMPDIR (mode 0700, files 0600, links never followed), removed when the device that played
// them closes and, with the folder, at exit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr size_t kMediaTempPathSize = 261;

// The file's path in the folder: 0, or 7 when the folder cannot be made or the path would
// pass 260 characters.
int MediaTempFilePath(const char* name, char* buffer);
// 0, 7 when the file cannot be created, 18 when not every byte was written (it is deleted).
int MediaTempFileWrite(const char* path, const void* data, size_t length);
void MediaTempFileRemove(const char* path);

}  // namespace k7q
