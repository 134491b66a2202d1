// The game screens' rows of the screen table, filled once at start (registerGameScreens,
// declared with the table).
#pragma once

#include "game/shell/root/screen_table.h"
