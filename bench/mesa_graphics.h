// The graphics library on a surfaceless Mesa GL ES 2 context of the benchmark's own (llvmpipe),
// started as the game's frame benchmarks need it: the device core's timers and callbacks (the
// frame's yield and clock), Mesa's entries in the module's table, the version and surface size
// answered while the library starts, the software rasteriser idle and the library's own geometry.
#pragma once

#include <cstdio>

#include "bench/mesa_context.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/subsystems/subsystems.h"
#include "tests/support/gl_recorder.h"

namespace bench {

inline int32_t GlesTwoVersion(int32_t property) { return property == 0 ? 0x200 : 0; }
inline void IdleStage() {}

// After the engine host has started. False when it did not start, having said why, with what
// main returns in *exitCode: 0 where Mesa gives no context (nothing is measured), 1 when the
// library did not take up hardware rasterisation on it.
inline bool StartMesaGraphics(int width, int height, int* exitCode) {
    *exitCode = 1;
    k7q::DeviceWiringInstall();
    if (k7q::SubsystemsStart(k7q::kSubsystemThreadCore | k7q::kSubsystemTimer | k7q::kSubsystemCallbacks) != 0)
        return false;
    if (!StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, width, height, &GlesTwoVersion)) {
        std::printf("no surfaceless Mesa GL ES 2 context: nothing is measured\n");
        *exitCode = 0;
        return false;
    }
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.Install();
    rec.AnswerVersion(0x200);
    rec.AnswerSurface(width, height);
    static const zu::ZuGxHook kIdle[zu::kZuGxCandidateCount] = {&IdleStage, &IdleStage, &IdleStage,
                                                                &IdleStage, &IdleStage, &IdleStage};
    zu::ZuGxProvideComponent(zu::kZuGxSwRaster, kIdle);
    for (int32_t k : {zu::kZuGxSwTransform, zu::kZuGxHwTransform, zu::kZuGxSwLighting, zu::kZuGxHwLighting})
        zu::ZuGxProvideComponent(zu::ZuGxComponent(k), zu::ZuGxGeometryComponent(k));
    zu::ZuGxInit();
    rec.Uninstall();
    if (zu::g_zuGx->modeFlags & zu::kZuGxModeHwRaster) return true;
    std::printf("the graphics library did not start on GL ES 2\n");
    return false;
}

}  // namespace bench
