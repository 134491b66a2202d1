// The engine GL layer over the launcher's table with the recording table between them,
// headless: a fake current context is adopted and every GL call is counted (the launcher
// answers 0 for GL without a display). Engine error texts are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_state.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/gl_recorder.h"

namespace zu::test {

// GL names from the fake driver's Gen and Create entries; fixtures start them at 100 again.
inline GLuint g_nextGlName = 100;
inline void GenGlNames(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = g_nextGlName++;
}
inline GLuint CreateGlShader(GLenum) { return g_nextGlName++; }

class GlLayerTest : public EngineTest {
protected:
    // Settings of the case; heap 6 holds the layer's records.
    virtual std::string Settings() const { return "[K7Q]\nMemSize6 = 0x100000\n"; }

    void SetUp() override {
        settings_ = Settings();
        EngineTest::SetUp();
        gl::LayerReset();
        Rec().Install();
    }
    void TearDown() override {
        while (gl::Layer().initCount > 0) ZuGLTerminate();
        gl::LayerReset();
        EngineTest::TearDown();
    }
    static GlRecorder& Rec() { return GlRecorder::Get(); }
    // Starts the layer on a fake context of the version and surface size.
    bool StartFake(int32_t version = 0x200, int32_t width = 640, int32_t height = 480,
                   const std::string& extensions = "") {
        Rec().FakeContext(version, version >= 0x300 ? "OpenGL ES 3.0 fake" : "OpenGL ES 2.0 fake", extensions);
        Rec().AnswerSurface(width, height);
        bool ok = ZuGLInit();
        Rec().ResetCounts();
        return ok;
    }
};

}  // namespace zu::test
