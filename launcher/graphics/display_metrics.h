// Size of the primary display and the surface size classes derived from it.
#pragma once

namespace k7q {

// The first of the surface size steps that is not below n; n itself above 4096.
int SurfaceSizeRoundUp(int n);

// Width and height of the primary display: the X display when one answers, else the
// size of the headless surface.
void PrimaryDisplaySize(int* width, int* height);
// Tests fix the size; 0 x 0 returns to the real display.
void PrimaryDisplaySizeOverride(int width, int height);

}  // namespace k7q
