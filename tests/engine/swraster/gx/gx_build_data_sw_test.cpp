// Atlas pages on the software rasteriser: the material of a source draws its part of the page,
// read back from the display surface.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "tests/engine/gx/core/gx_atlas_fixture.h"
#include "tests/engine/gx/core/gx_draw_quad.h"
#include "tests/engine/swraster/gx/gx_sw_fixture.h"

namespace zu::test {
namespace {

class BuildDataSw : public GxSwTest {
protected:
    void TearDown() override {
        ZuResManagerTerminate();
        GxSwTest::TearDown();
    }
    uint16_t Pixel(int32_t x, int32_t y) const {
        return uint16_t(Surface()[size_t(y) * kPitch + 2 * size_t(x)] | Surface()[size_t(y) * kPitch + 2 * size_t(x) + 1] << 8);
    }
};

TEST_F(BuildDataSw, ASourcesMaterialDrawsItsPartOfThePage) {
    ZuGxInit();
    ZuResManagerInit();
    // The group scale sets the page size: 512 x 512 spans eight texture pages, 128 x 128 (the
    // size a software build style's atlas is written with) fits one.
    struct Case {
        const char* scale;
        uint16_t pageSide;
        ZuResPartRect rect;
    };
    const Case cases[] = {{"atlas scale 4096 4096\n", 512, {2, 2, 30, 30}},
                          {"atlas scale 1024 1024\n", 128, {8, 8, 120, 120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        CZuResGroup* group = LoadAtlas(base_, ParseAtlas(c.scale + std::string(kAtlasText), true));
        ASSERT_NE(group, nullptr) << ZuResLastLoadError();
        auto* panel = static_cast<CZuMaterial*>(group->GetResNamed("panel", "CZuMaterial", 0));
        ASSERT_NE(panel, nullptr);
        ZuResPartRect r{};
        auto* page = static_cast<CZuMaterial*>(ZuResManager()->FindBuildDataForMaterial(panel, &r));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->textures[0], nullptr);
        EXPECT_EQ(page->textures[0]->image.width, c.pageSide);
        EXPECT_TRUE(ZuGxSwHasStorage(page->textures[0]));
        EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.width, r.height}),
                  std::vector<int32_t>({c.rect.x, c.rect.y, c.rect.width, c.rect.height}));
        // Opaque and two-sided, as the drawing layer's image draws are.
        page->SetAlphaBlend(0);
        page->SetCullMode(2);
        std::fill(Surface().begin(), Surface().end(), 0);
        GxDrawQuadUV(page, 0, 0, 30, 30, {255, 255, 255, 255}, r);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(Pixel(x, y), x + 64 * y) << x << "," << y;
        EXPECT_EQ(Pixel(30, 0), 0) << "nothing beyond the quad";
        ZuResManager()->DestroyGroup(group);
    }
}

}  // namespace
}  // namespace zu::test
