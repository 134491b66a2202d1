// The system API table handed to the application module and to each extension module.
// Calls every area whose functions it lists; nothing calls back into it but the loader.
#pragma once

#include "api/system_api.h"
#include "launcher/core/fibres/thunks.h"

namespace k7q {

// The launcher's own table.
SystemApiTable& SystemApiTableMain();

// Fills count, hashes, flags and one array of the functions themselves (funcs and rawFuncs
// the same); graphics entries answer 0 while GL is not available.
bool SystemApiTableFill(SystemApiTable* table);
// Fill, then, with thunks on, a separate rawFuncs array and a thunk in every funcs entry.
bool SystemApiTableWrap(SystemApiTable* table);
void SystemApiTableFree(SystemApiTable* table);
// The table carries no names.
const char* SystemApiNameOf(const void* function);

// The function behind entry i (null for none); exposed for tests.
SystemApiFunction SystemApiRawFunction(uint32_t index);
// Whether the launcher implements entry i (else a stand-in answers).
bool SystemApiIsImplemented(uint32_t index);
// Whether entry i's function takes every argument in registers (its thunk copies no stack
// words): from the declarations of the launcher's functions and of the GL ES and EGL headers.
ThunkStackArgs SystemApiStackArgs(uint32_t index);

// Graphics availability (the GL device with both versions known).
bool GLIsAvailable();

}  // namespace k7q
