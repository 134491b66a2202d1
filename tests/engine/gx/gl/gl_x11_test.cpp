// The engine GL layer on Mesa's software renderer under a private Xvfb, through the
// launcher's real table with the recording table between: the contexts it makes, the
// letterbox bars and a mapped viewport read back, and the state kept over a suspend that
// really terminates EGL. Skipped where Xvfb cannot start.
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <dlfcn.h>

#include <cstdlib>

#include "tests/support/rgba.h"

#include "engine/core/ext_stubs.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_state.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/memory/memory_api.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_entries.h"
#include "tests/support/gl_recorder.h"

namespace zu::test {
namespace {

using k7q::test::Rgba;

// Mesa unloads its software driver at eglTerminate; kept loaded, the records it leaves for
// the process's life stay attributed to it (and to the sanitizer's Mesa suppressions).
void KeepMesaDriverLoaded() {
    static void* driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE | RTLD_GLOBAL);
    (void)driver;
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

TEST_F(GlLayerX11, MesaGivesGlEs3AndGlEs1Contexts) {
    const std::pair<const char*, int32_t> versions[] = {{"3", 0x300}, {"1", 0x101}};
    for (auto [setting, code] : versions) {
        StartLayer(std::string("SysGlesVersion = ") + setting + "\n");
        if (IsSkipped() || HasFatalFailure()) return;
        EXPECT_EQ(ZuGLVersion(), code) << setting;
        EXPECT_EQ(ZuGLGetInt(kZuGLVersion), code);
        EXPECT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
        EXPECT_EQ(ZuGLGetInt(0), 200);
        ZuGLClearColor(0, 1, 0, 1);
        ZuGLClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 255, 0, 255})) << setting;
        EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "start-up leaves no GL error";
        ZuGLTerminate();
        EXPECT_EQ(ZuGLGetEGLDisplay(), EGL_NO_DISPLAY);
        TearDown();
        started_ = false;
    }
}

// 100 x 100 virtual on the 200 x 100 surface: bars of 50 on both sides.
TEST_F(GlLayerX11, LetterboxBarsAndAMappedViewportReadBack) {
    StartLayer("SysGlesVersion = 2\n[GL]\nVirtualWidth = 100\nVirtualHeight = 100\nVirtualLetterbox = 1\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(ZuGLGetInt(16), 50);
    ASSERT_EQ(ZuGLGetInt(18), 500);
    ZuGLClearColor(1, 0, 0, 1);
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadBack(10, 50), (Rgba{0, 0, 0, 255})) << "left bar";
    EXPECT_EQ(ReadBack(100, 50), (Rgba{255, 0, 0, 255})) << "picture";
    EXPECT_EQ(ReadBack(190, 50), (Rgba{0, 0, 0, 255})) << "right bar";

    // The virtual box (0, 0, 50, 50) is (50, 0, 50, 50) on the surface.
    BindWhite();
    ZuGLViewport(0, 0, 50, 50);
    ZuGLDrawQuad(0, 0, 200, 100, 0, 0, 1, 1, 0, 255, 0, 255);
    EXPECT_EQ(ReadBack(75, 25), (Rgba{0, 255, 0, 255})) << "inside the mapped viewport";
    EXPECT_EQ(ReadBack(125, 25), (Rgba{255, 0, 0, 255})) << "right of it";
    EXPECT_EQ(ReadBack(75, 75), (Rgba{255, 0, 0, 255})) << "above it";
    EXPECT_EQ(ReadBack(25, 25), (Rgba{0, 0, 0, 255})) << "the bar";
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlLayerX11, StateSurvivesASuspendThatTerminatesEgl) {
    StartLayer("SysGlesVersion = 3\n", true);
    if (IsSkipped() || HasFatalFailure()) return;
    GlRecorder& rec = GlRecorder::Get();
    ASSERT_TRUE(rec.SuspendRegistered());
    ZuGLClearColor(0, 0, 1, 1);
    ZuGLEnable(GL_BLEND);
    ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE);
    ZuGLViewport(10, 10, 50, 50);
    EGLContext before = ZuGLGetEGLContext();

    rec.ResetCounts();
    rec.Suspend();
    EXPECT_EQ(rec.Count("eglTerminate"), 1);
    EXPECT_EQ(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(k7q::GlesTrampolineCount(), 0) << "the launcher freed what it handed out";

    rec.Resume();
    ASSERT_NE(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(rec.Count("eglCreateContext"), 1) << "a new context (the old was " << before << ")";
    GLfloat colour[4] = {};
    ZU_DRIVER(glGetFloatv)(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_TRUE(ZU_DRIVER(glIsEnabled)(GL_BLEND));
    GLint source = 0, viewport[4] = {};
    ZU_DRIVER(glGetIntegerv)(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    ZU_DRIVER(glGetIntegerv)(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[2], 50);
    ZuGLDisable(GL_BLEND);
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zu::test
