// What the game screens hand the module's start: the screens' rows of the screen table, and
// the element classes that their layouts make by name.
#pragma once

#include <cstdint>

#include "engine/core/objects/managed.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

// Fills the rows of the screens there are (screenRow), once at start.
void registerGameScreens();

// An element class that layouts make by name.
struct ElementClass {
    const char* name;
    zu::ZuCreateFunction create;
    uint32_t size;
};
// The element classes that the screens bring ("ZoomingScroll" ...); null when the screens have
// none of that name.
const ElementClass* screenElementClass(const char* name);

}  // namespace wymr
