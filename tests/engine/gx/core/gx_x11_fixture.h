// The graphics library started on Mesa under Xvfb with components that do nothing, so the
// hardware rasteriser's GL ES 2 path runs.
#pragma once

#include <gtest/gtest.h>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"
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
