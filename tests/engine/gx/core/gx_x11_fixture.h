// The graphics library started on Mesa under Xvfb with components that do nothing, so the
// hardware rasteriser's GL ES 2 path runs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/stream/gx_stream.h"
#include "tests/engine/gx/core/gx_draw_quad.h"
#include "tests/engine/gx/gl/gl_x11_fixture.h"

namespace zu::test {

inline void GxX11Nothing() {}

// The product's transform, lighting and GL back end, the software rasteriser doing nothing.
inline void ProvideGeometryComponents() {
    static const ZuGxHook kNothing[kZuGxCandidateCount] = {&GxX11Nothing, &GxX11Nothing, &GxX11Nothing,
                                                           &GxX11Nothing, &GxX11Nothing, &GxX11Nothing};
    ZuGxProvideComponent(kZuGxSwRaster, kNothing);
    ZuGxProvideComponent(kZuGxHwRaster, nullptr);
    for (int32_t k : {kZuGxSwTransform, kZuGxHwTransform, kZuGxSwLighting, kZuGxHwLighting})
        ZuGxProvideComponent(ZuGxComponent(k), ZuGxGeometryComponent(k));
}

// An uploaded, unfiltered texture without mipmaps of RGBA_8888 words (red in the top byte).
inline std::unique_ptr<CZuTexture> GxTestTexture(const uint32_t* texels, uint32_t width, uint32_t height) {
    CZuImage im;
    if (!im.SetSize(RGBA_8888, width, height)) return nullptr;
    im.SetBuffers(nullptr, 0, nullptr);
    std::memcpy(im.texels, texels, size_t(width) * height * 4);
    auto texture = std::make_unique<CZuTexture>();
    texture->CopyFromImage(im);
    texture->SetMipMapping(false);
    texture->SetFiltering(false);
    texture->Upload();
    return texture;
}

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WITH_MESA_UNDER_ASAN() GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran"
#else
#define SKIP_WITH_MESA_UNDER_ASAN() (void)0
#endif

class GxX11 : public GlLayerX11 {
protected:
    void TearDown() override {
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    void StartGx(const char* settings = "SysGlesVersion = 2\n") {
        StartLayer(settings);
        if (IsSkipped() || HasFatalFailure()) return;
        static const ZuGxHook kTable[kZuGxCandidateCount] = {&GxX11Nothing, &GxX11Nothing, &GxX11Nothing,
                                                             &GxX11Nothing, &GxX11Nothing, &GxX11Nothing};
        for (int32_t k = 0; k < kZuGxComponentCount; ++k) ZuGxProvideComponent(ZuGxComponent(k), kTable);
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
    }
    // The product's geometry and GL back end with GL context shadowing on, on a 32 MiB heap.
    void StartShadowed() {
        StartLayer("MemSize = 0x2000000\nSysGlesVersion = 2\n[GX]\nuseGLContextShadow = 4000000\n"
                   "useLegacyContextShadow = 1\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(ZuGxContextShadowActive());
    }
};

}  // namespace zu::test
