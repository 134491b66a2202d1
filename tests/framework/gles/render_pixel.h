// One pixel of the renderer's target read back (y from the top), alpha left out as the
// window's alpha is not part of what was drawn.
#pragma once

#include <gtest/gtest.h>

#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/support/rgba.h"

namespace qmt::test {

inline k7q::test::Rgba ReadPixel(microedition::lcdui::DRender& r, int x, int y) {
    k7q::test::Rgba c{};
    EXPECT_TRUE(r.readPixels(x, y, 1, 1, &c));
    c.a = 255;
    return c;
}

// The framework's renderer on a screen target cleared to black, with a graphics context
// over it; Stop ends the renderer.
struct ScreenRender {
    void Start(int32_t width, int32_t height) {
        microedition::lcdui::DRender::create(0, true);
        r = microedition::lcdui::DRender::get();
        screen = microedition::lcdui::DRenderTargetGL::createScreenTarget(width, height, 0);
        r->setRenderTarget(screen);
        g = microedition::lcdui::DGraphicsGLESPtr(new microedition::lcdui::DGraphicsGLES(screen, nullptr));
        zu::ZuGLClearColor(0, 0, 0, 1);
        zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    }
    void Stop() {
        g = nullptr;
        screen = nullptr;
        r = nullptr;
        microedition::lcdui::DRender::shutdown();
    }
    k7q::test::Rgba Pixel(int x, int y) {
        r->flush();
        return ReadPixel(*r, x, y);
    }
    microedition::lcdui::DRenderPtr r;
    microedition::lcdui::DRenderTargetGLPtr screen;
    microedition::lcdui::DGraphicsGLESPtr g;
};

}  // namespace qmt::test
