// The game's scene file "WyMr/scenes.dat": opened once and kept open, its shared table and
// the per-scene status and play counts held for the whole run, one scene's code read into
// the current scene's buffer each time a scene starts.
#pragma once

#include <cstdint>
#include <string>

#include "game/scene/file/scene_file_format.h"
#include "game/scene/words/world_kinds.h"

namespace wymr {

constexpr const char* kSceneFileName = "WyMr/scenes.dat";

// Opens and checks the file. A file that cannot be opened or whose index does not fit its
// size is refused: the result is false, nothing is kept, and SceneFileError says why.
bool LoadSceneFile(const char* path = kSceneFileName);
void CloseSceneFile();
const std::string& SceneFileError();
bool SceneFileLoaded();

int SceneCount();
// Reads scene n (1..SceneCount) into the code buffer of kSceneCodeWords words; the words
// behind the scene are cleared. Returns the number of words read, or -1 for a scene the
// file does not hold.
int ReadSceneCode(int n, uint16_t* code);

int SceneKindOf(int32_t id);
// Scene id's word of the shared table; 0xFFFE (never eligible) for ids the table lacks.
uint16_t SceneTableWord(int32_t id);
// The whole shared table: the eligibility code runs on it.
const uint16_t* SceneSharedTable();
int SceneSharedTableWords();

// Per scene n (index n - 1, n = 1..SceneCount; one spare entry behind them): the status
// value and the play count. Null while no file is loaded.
int16_t* SceneStatus();
int16_t* ScenePlayCounts();
// The Sacred Time candidates and their "used" bytes.
int SacredTimeListLength();
int SacredTimeListEntry(int k);
uint8_t* SacredTimeUsed();

}  // namespace wymr
