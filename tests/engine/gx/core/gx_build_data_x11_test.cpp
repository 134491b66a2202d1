// A source texture tiled into its atlas page on Mesa under Xvfb, the page drawn and read back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_build_data.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

class GxBuildDataX11 : public GxX11 {
protected:
    // The product's geometry and GL back end.
    void StartDrawing() {
        StartLayer("SysGlesVersion = 2\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster);
    }
};

// Texel (x, y) of the 30 x 30 source: green 2y, blue x (RGB_565).
uint16_t Source(uint32_t x, uint32_t y) { return uint16_t(x + 64 * y); }

// A group with one 512 x 512 page holding source "a" inside a border of 2, loaded as a group
// binary would load it: the page is filled while the group is flagged, and the flag goes. The
// group's material "panel" draws "a"; the batch's material (no blending, no culling) is copied
// onto the page.
struct AtlasScene {
    CZuResGroup* group = nullptr;
    CZuTexture* source = nullptr;
    CZuTexture* page = nullptr;
    CZuMaterial* panel = nullptr;

    void Make() {
        group = new CZuResGroup();
        group->SetName("atlasgrp");
        group->flags = CZuResGroup::kBuildData | CZuResGroup::kBuildPending;
        auto* data = new CZuResGroupBuildData();
        data->batches.resize(1);
        ZuGxBuildBatch& batch = data->batches[0];
        batch.flags = kBuild16Bit;
        batch.border = 2;
        batch.materials.push_back(new CZuMaterial());
        batch.materials[0]->SetCullMode(2);
        batch.materials[0]->SetAlphaBlend(0);
        batch.pages.resize(1);
        batch.pages[0].size[0] = batch.pages[0].size[1] = 512;
        ZuGxBuildPart part;
        part.source = ZuStringHash("a");
        part.rect[2] = part.rect[3] = 34;
        part.border = 2;
        batch.pages[0].parts.push_back(part);
        group->buildData = data;
        ZuResManager()->AddGroup(group);
        ZuGxBuildDataCreatePages(data, group->NameHash());
        ZuGxBuildDataBuildLookup(data, group->NameHash());
        source = new CZuTexture();
        source->SetName("a");
        ASSERT_TRUE(source->image.SetSize(RGB_565, 30, 30));
        source->image.SetBuffers(nullptr, 0, nullptr);
        for (uint32_t y = 0; y < 30; ++y)
            for (uint32_t x = 0; x < 30; ++x) source->image.SetTexelValue(x, y, Source(x, y));
        source->Upload();
        panel = new CZuMaterial();
        panel->SetName("panel");
        panel->textures[0] = source;
        group->AddRes("CZuMaterial", panel);
        group->flags &= ~CZuResGroup::kBuildPending;
        page = batch.pages[0].texture;
        ASSERT_NE(page, nullptr);
        page->SetFiltering(false);
    }
    void Destroy() {
        ZuResManager()->DestroyGroup(group);
        delete source;
    }
    // The window shows page texels one to one from (at, at); true when the part reads back
    // texel for texel.
    static bool PartReadsBack(uint32_t at = 2) {
        std::vector<Rgba> seen(200 * 100);
        ZuGLReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
        auto matches = [&](bool flipped) {
            for (uint32_t y = 0; y < 30; ++y)
                for (uint32_t x = 0; x < 30; ++x) {
                    uint32_t row = flipped ? 99 - (y + at) : y + at;
                    const Rgba& c = seen[row * 200 + x + at];
                    uint16_t v = Source(x, y);
                    if (c.r >> 3 != v >> 11 || c.g >> 2 != ((v >> 5) & 63) || c.b >> 3 != (v & 31)) return false;
                }
            return true;
        };
        return matches(false) || matches(true);
    }
    void DrawPage() const {
        ZuGLBindTexture(GL_TEXTURE_2D, page->glName);
        ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 200.0f / 512, 100.0f / 512, 255, 255, 255, 255);
    }
    // The same through the graphics library: the whole page, one texel a pixel.
    void DrawPageWith(CZuMaterial* material) const {
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        // 4096 pixels: the page's UV scale makes UVs 0..4096 eight page widths.
        GxDrawQuad(material, page, 0, 0, 4096, 4096, {255, 255, 255, 255});
    }
};

TEST_F(GxBuildDataX11, SourceInsideItsBorderReadsBackTexelForTexel) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    StartGx();
    if (IsSkipped() || HasFatalFailure()) return;
    ZuResManagerInit();
    AtlasScene scene;
    scene.Make();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(scene.source->IsUploaded());
    EXPECT_EQ(scene.source->hwFormat, RGB_565);
    scene.DrawPage();
    EXPECT_TRUE(AtlasScene::PartReadsBack());
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene.Destroy();
    ZuResManagerTerminate();
}

// The material of a source draws through the page material the resource manager finds for it,
// on the part's rectangle: the source's texels, one a pixel.
TEST_F(GxBuildDataX11, ASourcesMaterialDrawsItsPartOfThePage) {
    SKIP_WITH_MESA_UNDER_ASAN();
    StartDrawing();
    if (IsSkipped() || HasFatalFailure()) return;
    ZuResManagerInit();
    AtlasScene scene;
    scene.Make();
    if (HasFatalFailure()) return;
    ZuResPartRect r{};
    auto* page = static_cast<CZuMaterial*>(ZuResManager()->FindBuildDataForMaterial(scene.panel, &r));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->textures[0], scene.page);
    EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.width, r.height}), (std::vector<int32_t>{2, 2, 30, 30}));
    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearAll);
    GxDrawQuadUV(page, 0, 0, 30, 30, {255, 255, 255, 255}, r);
    EXPECT_TRUE(AtlasScene::PartReadsBack(0));
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene.Destroy();
    ZuResManagerTerminate();
}

// Under context shadowing the page is made again after a context loss: its sources are written
// into it as at their group's load.
TEST_F(GxBuildDataX11, APageIsFilledAgainAfterAContextLoss) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    StartShadowed();
    if (IsSkipped() || HasFatalFailure()) return;
    ZuResManagerInit();
    AtlasScene scene;
    scene.Make();
    if (HasFatalFailure()) return;
    CZuMaterial material;
    material.SetCullMode(2);
    material.SetAlphaBlend(0);
    scene.DrawPageWith(&material);
    ASSERT_TRUE(AtlasScene::PartReadsBack());
    EXPECT_EQ(ZuGxContextShadowEntryCount(), 2) << "the page and its source";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GlRecorder::Get().Suspend();
    GlRecorder::Get().Resume();
    scene.DrawPageWith(&material);
    EXPECT_TRUE(AtlasScene::PartReadsBack()) << "the page after the resume";
    EXPECT_EQ(scene.group->flags & CZuResGroup::kBuildPending, 0u) << "the group's flags come back";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene.Destroy();
    ZuResManagerTerminate();
}

}  // namespace
}  // namespace zu::test
