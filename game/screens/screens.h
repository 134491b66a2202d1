// The game screens' rows of the screen table, filled once at start.
#pragma once

namespace wymr {

void registerGameScreens();

}  // namespace wymr
