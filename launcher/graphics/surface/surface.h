// The software surface device (device 2): an RGB 565 buffer as large as the client area of
// its child window of the main window, its properties and dirty rectangle, re-creation on a
// size change, and presentation into the window through a buffer of the window system's
// pixel format. Without a display the window and its presentation buffer live in memory.
#pragma once

#include <cstdint>

#include "api/k7q_surface.h"
#include "launcher/graphics/window/window_messages.h"

namespace k7q {

// System API.
int32_t k7qSurfaceGetError();
const char* k7qSurfaceGetErrorString();
void k7qSurfaceInvalidate(int32_t x, int32_t y, int32_t width, int32_t height);
void* k7qSurfacePtr();
int k7qSurfaceSetDisplayID(int32_t id);
int32_t k7qSurfaceGetInt(int32_t property);
int k7qSurfaceSetInt(int32_t property, int32_t value);
uint32_t k7qSurfaceConvertRGB(uint32_t r, uint32_t g, uint32_t b);
int k7qSurfaceSetup(uint32_t pixelType, int32_t second, int32_t third, int32_t direction);
int k7qSurfaceShow();

// Extension kit.
int k7qEdkSurfaceSetSize(int32_t ignored, int32_t width, int32_t height, int32_t keepRotation);
int k7qEdkSurfaceCheckRotation(int resize);
int k7qEdkSurfaceSupportsFullscreen(void* window, int32_t second);
void* k7qEdkGetHwnd();
void* k7qEdkGetHinstance();

// For the loader and the other devices.
int SurfaceStart();
int SurfaceStop();
void SurfaceStopDevice();  // the subsystem's stop
void SurfaceFill(uint8_t byte);
bool SurfaceResizeToWindow();
WindowHandle SurfaceWindowHandle();
int SurfaceSetSize(int32_t ignored, int32_t width, int32_t height, int32_t keepRotation);
bool DisplayAutoRotationSet(int32_t orientation);
int32_t DeviceDisplayRotation();
// The orientation that a DispFixRot text names: a name of the table, else a "%i" number.
int32_t DisplayOrientationParse(const char* text);
// Copies the application image into the device image with the blit direction (nothing when
// they are one image), as the game's own blit would before presenting.
void SurfaceBlitAppToDevice();
// The whole surface as dirty (after a pause).
void SurfaceRedraw();
// The dirty rectangle (left -1: none).
void SurfaceDirtyRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

}  // namespace k7q
