// The GL viewport from the engine's viewport, through the screen rotation.
#include "engine/gx/backend/gx_gl_lists.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_entry_points.h"

namespace zu {

// Turns the context's viewport, a centre in eighths of a pixel and a size, into a rectangle on the
// rotated surface, which ZuGxGLSetViewport hands to GL.
void ZuGxGLViewportRect(int32_t out[4]) {
    const CZuGxContext& c = *g_zuGx;
    const int32_t w = c.xf.vpWidth, h = c.xf.vpHeight, W = c.surfaceWidth, H = c.surfaceHeight;
    const int32_t x0 = c.xf.vpCentreX / 8 - w / 2, y0 = c.xf.vpCentreY / 8 - h / 2;
    const bool up = !(c.flags2 & kZuGxFlag2SurfaceFlipped);
    int32_t x, y, rw = w, rh = h;
    switch (c.rotation & 3) {
    case 1: x = W - y0 - h, y = up ? H - x0 - w : x0, rw = h, rh = w; break;
    case 2: x = W - x0 - w, y = up ? y0 : H - y0 - h; break;
    case 3: x = y0, y = up ? x0 : H - x0 - w, rw = h, rh = w; break;
    // Unflipped, with H = 480, size 100 x 50 and centre (1280, 960), x is 160 - 50 = 110 and y is
    // 480 - 95 - 50 = 335.
    default: x = x0, y = up ? H - y0 - h : y0; break;
    }
    out[0] = x, out[1] = y, out[2] = rw, out[3] = rh;
}

void ZuGxGLSetViewport() {
    int32_t r[4];
    ZuGxGLViewportRect(r);
    ZuGLViewport(r[0], r[1], r[2], r[3]);
}

}  // namespace zu
