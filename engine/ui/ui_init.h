// Start and stop of the UI library: the libraries underneath, the "<zuui>" group with the
// property defines, the UI classes, drawable kinds and property types, and the UI's
// process-wide state. Both calls are counted: only the first start and last stop act.
#pragma once

#include <cstdint>

namespace zu {

struct CZuTextLayoutArrays;

// False when the graphics library cannot start; nothing is left running then.
bool ZuUIInit();
void ZuUITerminate();
int32_t ZuUIInitCount();

// Whether widgets draw their focus state: no pointer, or a keyboard that asks for it.
bool ZuUIGetShowFocus();
// Pixels a pointer moves before a scrollable view starts dragging.
int32_t ZuUIGetDragThreshold();
// The layout arrays that text drawables share.
CZuTextLayoutArrays* ZuUIGetTextLayoutArrays();

}  // namespace zu
