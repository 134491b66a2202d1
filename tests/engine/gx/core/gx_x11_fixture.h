// The graphics library started on Mesa under Xvfb with components that do nothing, so the
// hardware rasteriser's GL ES 2 path runs.
#pragma once

#include <gtest/gtest.h>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"
#include "tests/engine/gx/gl/gl_x11_fixture.h"

namespace zu::test {

inline void GxX11Nothing() {}

// The product's GL rasteriser and geometry components, with a software rasteriser that does
// nothing, so that ZuGxInit picks the GL path.
inline void GxProvideGlComponents() {
    static const ZuGxHook kIdle[kZuGxCandidateCount] = {&GxX11Nothing, &GxX11Nothing, &GxX11Nothing,
                                                        &GxX11Nothing, &GxX11Nothing, &GxX11Nothing};
    ZuGxProvideComponent(kZuGxSwRaster, kIdle);
    ZuGxProvideComponent(kZuGxHwRaster, nullptr);
    for (int32_t k : {kZuGxSwTransform, kZuGxHwTransform, kZuGxSwLighting, kZuGxHwLighting})
        ZuGxProvideComponent(ZuGxComponent(k), ZuGxGeometryComponent(k));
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
        ASSERT_TRUE(g_zuGx->modeFlags & 0x400) << "hardware rasterisation on Mesa";
    }
};

}  // namespace zu::test
