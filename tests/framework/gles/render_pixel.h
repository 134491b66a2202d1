// One pixel of the renderer's target read back (y from the top), alpha left out as the
// window's alpha is not part of what was drawn.
#pragma once

#include <gtest/gtest.h>

#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/support/rgba.h"

namespace qmt::test {

inline k7q::test::Rgba ReadPixel(microedition::lcdui::DRender& r, int x, int y) {
    k7q::test::Rgba c{};
    EXPECT_TRUE(r.readPixels(x, y, 1, 1, &c));
    c.a = 255;
    return c;
}

}  // namespace qmt::test
