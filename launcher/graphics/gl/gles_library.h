// Loading the GL ES and EGL libraries at the first GL or EGL call: the settings that choose
// them (SysGlesVersion, SysGlesDirectory, SimulGles1Lib1 to 3), the version rule that binds
// the entries a version lacks to ReturnZero, and the symbol lookup into the slot table.
// Library 1 is the GL ES library (GL ES 1 under version 1 or less), library 2 the EGL
// library, library 3 (version 1 or less) the GL ES 2 library, opened but never searched.
// A library of the chosen folder that is not there is taken from the system's libraries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k7q {

constexpr size_t kGlesPathSize = 256;

// 0 when libraries 1 and 2 are open and every slot is resolved; 1 when one cannot be opened
// (the first failing attempt since start or the last GL device stop reports which).
int GlesLibraryLoad();
// The load with errors kept from the game (an internal call).
int GlesLazyLoad();
// 0 to 5: 1 GL ES 1, 2 GL ES 2, 3 GL ES 2 from the "angle" folder, 4 GL ES 3, 5 GL ES 3.1.
int32_t GlesBackendKind();
// The path of library index + 1 (0 to 2), after the folder choice; empty for no library 3.
const char* GlesLibraryPath(int index);
bool GlesEntryAvailable(uint8_t mask);
// A name's address in library 1, then 2 (may be null), plain, then decorated "_%s@%d".
void* GlesSymbolLookup(void* library1, void* library2, const char* name);

uint32_t GlesLoadAttempts();
// The GL device's EGL teardown: the next failing load reports again.
void GlesLoadAttemptsReset();
// The angle-names flag of the last folder choice.
bool GlesAngleNames();
// Installs the stubs' load and busy hooks (the GL device's start).
void GlesStubsInstall();

}  // namespace k7q
