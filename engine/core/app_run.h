// The module's run path: C library start, arguments from configuration, the game's main,
// its result as the device exit code, C library end.
#pragma once

namespace zu {

using MainFunction = int (*)(int argc, char** argv);

// Builds argc and argv from "SysAppCaption" and the "commandline" settings "argv[%d]";
// answers argc (1 to 31). argv needs 32 pointers; free them with AppArgumentsFree.
int AppArgumentsBuild(char** argv);
void AppArgumentsFree(int argc, char** argv);

void AppRun(MainFunction main);

}  // namespace zu
