// The screens by kind (ScreenT): 1-10 main screens, 11 Sacred Time, 12-29 dialogs, 100-108 the
// menu, intro, Holdmark, scene, Mythwalk, myth reader, lost, victory and won; and the two
// battles. Each row makes its screen from its argument (a mode, scene, myth, chapter, reason or
// kind) and a value (the menu's continue target); the screens' own files fill their rows. The
// kinds are the screens' ids wherever they show: saved settings, tutorial steps and traces.
#pragma once

#include <cstdint>

#include "game/clan/counsel/counsel_topic.h"

namespace wymr {

class CUIController;

enum ScreenT : int16_t {
#define SCREEN(name, number) kScreen##name = number,
#define COUNSEL_SCREEN(name, number) kScreen##name = number,
#include "game/scene/words/screen_kinds.def"
#undef COUNSEL_SCREEN
#undef SCREEN
};

using ScreenCreator = CUIController* (*)(int argument, int value);

// Markers beside the kinds of ScreenT: the reader opened from the menu, the reader's contents
// asked of showMainScreen, and screens that are no kind of their own (the battles show as 103).
enum ScreenMarker : int {
    kScreenReaderFromMenu = 200,
    kScreenReaderContents = 222,
    kScreenOtherSide = 1000,
    // Shown over the current screen by the game object; the value is its event kind.
    kScreenNews = 1010,
    kScreenBattleResults = 1011,
    kScreenOffensiveBattle = 1103,
    kScreenDefensiveBattle = 1203,
};

struct ScreenRow {
    ScreenCreator create;
    bool mapScreen;  // a map or a map mission: a battle started there does not come back to it
};

// The row of a kind; an empty row for a kind without a screen yet.
ScreenRow& screenRow(int kind);
// Null when the kind has no screen (yet).
CUIController* createScreen(int kind, int argument, int value = 0);

// The counsel that a management screen or dialog asks of the ring; kCounselNone for a
// screen without counsel of its own (the map, lore, saga and controls) and for any other kind.
CounselTopic counselTopic(int kind);

}  // namespace wymr
