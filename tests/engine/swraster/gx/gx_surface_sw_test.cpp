// Software render surfaces: a 565 buffer that becomes the raster target while current and is
// the surface texture's own texture page.
#include <gtest/gtest.h>

#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

class SurfaceSw : public GxSwTest {};

TEST_F(SurfaceSw, BufferIsTheRasterTargetAndTheTexturePage) {
    Start();
    CZuGxSurface s;
    ASSERT_TRUE(s.Create(nullptr, 100, 60, 0));
    EXPECT_EQ(s.swWidth, 128);
    EXPECT_EQ(s.swHeight, 64);
    // 60 / 100 of 128 is 76 rows, more than 64: the width gives way instead (106 of 128).
    EXPECT_EQ(s.GetScale()[0], 3392);
    EXPECT_EQ(s.GetScale()[1], 4096);
    auto* sw = static_cast<ZuGxSwTexture*>(s.texture->swObject);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->placement.levelData[0], reinterpret_cast<uint8_t*>(s.swPixels));
    EXPECT_EQ(g_zuGxTPages->pages[size_t(s.swPage)].texels, s.swPixels);

    s.MakeCurrent();
    int32_t w = 0, h = 0, pitch = 0, type = 0;
    void* pixels = nullptr;
    ZuGxGetRasterTarget(&w, &h, &pitch, &pixels, &type);
    EXPECT_EQ(pixels, s.swPixels);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(pitch, 256);
    ZuGxSetColClear(255, 0, 0, 255);
    ZuGxClear(kZuGxClearColour);
    ZuGxFlush();
    EXPECT_EQ(s.swPixels[0], 0xf800);
    EXPECT_EQ(s.swPixels[128 * 64 - 1], 0xf800);
    EXPECT_EQ(Surface()[0], 0) << "the display is untouched";

    ZuGxSurfaceRestoreDefault();
    ZuGxGetRasterTarget(&w, &h, &pitch, &pixels, &type);
    EXPECT_EQ(pixels, Surface().data());
    EXPECT_EQ(g_zuGx->screenWidth, kWidth);
    const int32_t page = s.swPage;
    s.Destroy();
    EXPECT_EQ(g_zuGxTPages->pages[size_t(page)].texels, nullptr) << "the page no longer points at freed pixels";
}

}  // namespace
}  // namespace zu::test
