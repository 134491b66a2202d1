// The flow of play between screens: the season loop that advances the calendar and opens the
// next due event (scene, news, battle, battle results, myth journey), the end of a game with
// its counters, and the save files under the player's folder: the snapshot
// "Save/WyMR-Snapshot.wymr" of the running game, rewritten after every season step (its
// presence at start means a game can be resumed), and the yearly saves "Save/WyMR-<year>.wymr"
// written at Sacred Time. The writer adds ".wymr" and puts the saga text beside each save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wymr {

class CScene;

class Game {
public:
    enum SaveKind { kSnapshot = 0, kYearly = 1 };

    // Made at the first call: the map, the scene file, a new game and the current scene.
    static Game& instance();
    // Drops the game and the scene it made; the next instance() sets a new game up.
    static void release();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Continue steps, queued by screens after the player's decision or the season wheel.
    void continueAfterDecision();
    void continueAfterTimeout();
    void runSeasonLoop();
    // The end of Sacred Time.
    void advanceTurn();
    // The next due event's value; eventKind tells what it is (-1 none).
    int16_t takeNextEvent();
    // Opens the screen of the next due event; false when there is none.
    bool runNextEvent();
    void showNews(int16_t news);
    void showBattleResults(int16_t battle);
    void doQuest(int16_t myth);
    void startDefensiveBattle(bool secondKind);
    void startOffensiveBattle(bool secondKind);
    void endBattle();
    // 0 goes on, negative is a defeat, positive a victory of that kind.
    void endGame(int16_t kind);
    // The year-end save of that year; false when it cannot be read, which leaves the running
    // game and every save as they were.
    bool loadGame(int year);

    int32_t eventKind = -1;
    bool timeAdvanced = false;
    bool seasonEnded = false;
    bool overdueEvent = false;

    // The save's path without ".wymr".
    static std::string saveBase(SaveKind which);
    // The snapshot's full path when it can be opened for reading, else "".
    static std::string snapshotPath();
    // Loads the newest yearly save that reads, for a start whose snapshot does not: its year,
    // or -1 when none reads (the state is then as before). No save is touched.
    static int loadNewestYearlySave();
    // The years of the yearly saves in the save folder, newest first, whether they read or not.
    static std::vector<int> yearlySaves();
    // Callers go on after a failed write: the answer only tells tests.
    static bool saveState(SaveKind which);
    // Deletes every file of the save folder; the next start opens the main menu.
    static void deleteSaves();

private:
    Game();
    ~Game();
    void reportVictory(int16_t kind, int victories);

    std::unique_ptr<CScene> scene_;  // null when a scene was current before the game
};

}  // namespace wymr
