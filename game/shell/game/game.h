// The game object's save files under the player's folder: the snapshot "Save/WyMR-Snapshot.wymr" of
// the running game, rewritten after every season step (its presence at start means a game can
// be resumed), and the yearly saves "Save/WyMR-<year>.wymr" written at Sacred Time. The writer
// adds ".wymr" and puts the saga text beside each save.
#pragma once

#include <string>

namespace wymr {

class Game {
public:
    enum SaveKind { kSnapshot = 0, kYearly = 1 };

    // The save's path without ".wymr".
    static std::string saveBase(SaveKind which);
    // The snapshot's full path when it can be opened for reading, else "".
    static std::string snapshotPath();
    // Callers go on after a failed write: the answer only tells tests.
    static bool saveState(SaveKind which);
    // Deletes every file of the save folder; the next start opens the main menu.
    static void deleteSaves();
};

}  // namespace wymr
