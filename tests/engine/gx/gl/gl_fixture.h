// The engine GL layer over the launcher's table with the recording table between them,
// headless: a fake current context is adopted and every GL call is counted (the launcher
// answers 0 for GL without a display). Engine error texts are captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_state.h"
#include "tests/engine/core/crt/crt_fixture.h"
#include "tests/support/gl_recorder.h"

namespace zu::test {

inline std::vector<std::string>& GlErrors() {
    static std::vector<std::string> errors;
    return errors;
}

class GlLayerTest : public CrtTest {
protected:
    // Settings of the case; heap 6 holds the layer's records.
    virtual std::string Settings() const { return "[K7Q]\nMemSize6 = 0x100000\n"; }

    void SetUp() override {
        settings_ = Settings();
        CrtTest::SetUp();
        g_api[kApi_k7qDebugErrorShow].function = reinterpret_cast<void (*)()>(&CaptureError);
        GlErrors().clear();
        gl::LayerReset();
        Rec().Install();
    }
    void TearDown() override {
        while (gl::Layer().initCount > 0) ZuGLTerminate();
        gl::LayerReset();
        CrtTest::TearDown();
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
    static bool ErrorSeen(const std::string& part) {
        for (const std::string& e : GlErrors())
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    static int CaptureError(int, const char* text) {
        GlErrors().push_back(text ? text : "");
        return 0;
    }
};

}  // namespace zu::test
