// The folders of an installed launcher. `cmake --install` puts the launcher program and the
// modules in PREFIX/lib/<name>/ (PREFIX/bin/k7q_release links to it) and the data folder in
// PREFIX/share/<name>/, which a player cannot write: started anywhere but in a data folder of
// its own, the installed launcher reads that data (rom://) and writes what a run writes, the
// record stores, the language and crash logs, into the player's folder under XDG_DATA_HOME
// (ram://), the one the game keeps its settings and saves in.
#pragma once

#include <cstddef>

namespace k7q {

constexpr size_t kInstalledFolderSize = 256;

struct InstalledFolders {
    char data[kInstalledFolderSize];
    char writable[kInstalledFolderSize];
};

// The installed data folder when `launcherPath` lies in an installed layout whose data folder
// holds k7q.ekv, and `workingFolder` is no data folder (no configuration file, no module);
// the writable folder from XDG_DATA_HOME, else HOME. False, leaving *out alone, otherwise.
bool InstalledFoldersFind(const char* launcherPath, const char* workingFolder, InstalledFolders* out);

// Made with every missing folder above it: 0, or the errno value.
int InstalledFolderMake(const char* folder);

// Called once at the start: with an installed layout, makes the writable folder, moves the
// working folder to the data folder and keeps both for the drives; without one, changes nothing.
void InstalledLayoutApply();
// The folders InstalledLayoutApply took, or null.
const InstalledFolders* InstalledLayoutFolders();

}  // namespace k7q
