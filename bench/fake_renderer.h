// The batch renderer on the fake GL for the drawing benchmarks: made while the recorder is
// in place, which then steps aside so that draws reach the launcher's do-nothing stubs.
#pragma once

#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/support/fake_gles.h"

namespace bench {

inline bool StartFakeRenderer(int32_t width, int32_t height) {
    using namespace qmt::microedition::lcdui;
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.Install();
    zu::test::InstallFakeGl(rec);
    zu::test::FakeGl::Get().uniforms = {{"proj", 1, GL_FLOAT_MAT4, 0}, {"textures0", 1, GL_SAMPLER_2D, 1}};
    rec.FakeContext(0x200, "OpenGL ES 2.0 fake");
    rec.AnswerSurface(width, height);
    if (!zu::ZuGLInit()) return false;
    DRender::create(0, true);
    DRender::get()->setRenderTarget(DRenderTargetGL::createScreenTarget(width, height, 0));
    return true;
}

inline void EndFakeRendererSetUp() { zu::test::GlRecorder::Get().Uninstall(); }

}  // namespace bench
