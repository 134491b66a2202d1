// Shared libraries of the host (ELF modules opened by path).
#pragma once

#include <cstddef>

namespace k7q::host {

void* LibraryOpen(const char* path);
bool LibraryClose(void* handle);
void* LibrarySymbol(void* handle, const char* name);
// The text of the last failure of the calling thread ("" when none).
const char* LibraryLastError();

// The folder of the running program (no trailing slash); false when it cannot be found.
bool ProgramFolder(char* buffer, size_t size);

}  // namespace k7q::host
