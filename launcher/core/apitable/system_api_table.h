// The system API table handed to the application module and to each extension module.
// Calls every area whose functions it lists; nothing calls back into it but the loader.
#pragma once

#include "api/system_api.h"
#include "launcher/core/fibres/thunks.h"

namespace k7q {

// The launcher's own table.
SystemApiTable& SystemApiTableMain();

// What the composition root hands over once at start-up: the launcher's function behind each
// entry (null for none) and its stack-argument kind, both indexed as the name list, and the
// graphics availability (the GL device with both versions known).
struct SystemApiFunctions {
    const SystemApiFunction* implemented;
    const ThunkStackArgs* stackArgs;
    bool (*graphicsAvailable)();
};
void SystemApiSetFunctions(const SystemApiFunctions& functions);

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

}  // namespace k7q
