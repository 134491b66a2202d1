// The engine GL layer started on Mesa's software renderer under a private Xvfb, through the
// launcher's real table with the recording table between. Skipped where Xvfb cannot start.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/ext_stubs.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_state.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_entries.h"
#include "tests/launcher/graphics/support/x11_fixture.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/rgba.h"

namespace zu::test {

using k7q::test::Rgba;

// Mesa unloads its software driver at eglTerminate, and GL's dispatch library its EGL
// vendor library when the launcher lets EGL go between cases; kept loaded, the records they
// leave for the process's life stay attributed to them (and to the sanitizer's Mesa
// suppressions).
inline void KeepMesaDriverLoaded() {
    static void* driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE | RTLD_GLOBAL);
    static void* vendor = dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_NODELETE | RTLD_GLOBAL);
    (void)driver;
    (void)vendor;
}

class GlLayerX11 : public k7q::testing::X11Test {
protected:
    // A 200 x 100 window; the settings are added to [K7Q] and may open other sections.
    void StartLayer(const std::string& settings, bool suspendWithApp = false) {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        KeepMesaDriverLoaded();
        StartX("[K7Q]\nWinWidth = 200\nWinHeight = 100\nMemSize6 = 0x100000\n" + settings +
               "\n[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(k7q::SurfaceStart(), 0);
        k7q::SubsystemsStart(k7q::kSubsystemGl);
        ASSERT_TRUE(k7q::GLIsAvailable());
        k7q::SubsystemSetHandlers(k7q::kSubsystemMemory, k7q::MemoryStart, k7q::MemoryStop);
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemMemory), 0);
        ASSERT_TRUE(k7q::SystemApiTableFill(&table_));
        ApiBind(&table_);
        ExtStubsReset();
        CrtStart();
        gl::LayerReset();
        GlRecorder::Get().Install();
        GlRecorder::Get().AnswerSuspendWithApp(suspendWithApp);
        ASSERT_TRUE(ZuGLInit());
    }
    void TearDown() override {
        while (gl::Layer().initCount > 0) ZuGLTerminate();
        gl::LayerReset();
        if (started_) {
            CrtEnd();
            k7q::GLDeviceStop();
            k7q::GLWindowForget();
        }
        if (table_.funcs) k7q::SystemApiTableFree(&table_);
        k7q::testing::X11Test::TearDown();
    }
    static Rgba ReadBack(int x, int y) {
        Rgba c{};
        ZuGLReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
        return c;
    }
    // A 1 x 1 white texture on unit 0, so that the blit program draws its colour.
    static void BindWhite() {
        GLuint texture = 0;
        ZuGLGenTextures(1, &texture);
        ZuGLBindTexture(GL_TEXTURE_2D, texture);
        const uint8_t white[4] = {255, 255, 255, 255};
        ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    k7q::SystemApiTable table_{};
};

}  // namespace zu::test
