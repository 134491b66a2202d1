// GL ES through the system API table on a private Xvfb with Mesa's software renderer: the
// EGL entries on the GL window, clearing and swapping, the device's properties, the video
// overlay, eglGetProcAddress, a stop and a second start, and calls on the private stack.
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/gl/gl_entries.h"
#include "launcher/graphics/gl/gl_surface_blit.h"
#include "launcher/graphics/surface/surface.h"
#include "tests/support/rgba.h"

namespace k7q {
namespace {

using k7q::test::Rgba;

// Fixture for GL on a real X server. A test calls StartGl, leaves if it was skipped, and then
// usually brings EGL up with EglUp; calls go through table_ as a game's would.
class GlX11Test : public testing::X11Test {
protected:
    void StartGl(const std::string& settings) {
        // Has to be in the environment before Mesa is loaded and picks its driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        StartX("[K7Q]\nWinWidth = 200\nWinHeight = 100\n" + settings);
        // A skip or fatal failure inside StartX only returns from StartX, so it is checked here,
        // and each test checks IsSkipped again for the same reason.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(SurfaceStart(), 0);
        SubsystemsStart(kSubsystemGl);
        ASSERT_TRUE(GLIsAvailable());
        // Filled after GL has started, because without GL the graphics entries of the table just
        // answer 0.
        ASSERT_TRUE(SystemApiTableFill(&table_));
    }
    // Some tests also call this by hand between rounds. They clear started_ afterwards, so the
    // framework's own call at the end does not stop GL a second time.
    void TearDown() override {
        if (started_) {
            GLDeviceStop();
            GLWindowForget();
        }
        if (table_.funcs) SystemApiTableFree(&table_);
        // The private stack test turns the first of these off; setting them here keeps that from
        // reaching later tests.
        StackSwitchConfigure(true, true, false);
        testing::X11Test::TearDown();
    }

    // Finds a function by name: kSystemApiNames and the table's funcs share one index. An unknown
    // name records a failure and returns null, which must not be called.
    template <typename F>
    F* Api(const char* name) {
        for (uint32_t i = 0; i < table_.count; ++i)
            if (std::strcmp(kSystemApiNames[i], name) == 0) return reinterpret_cast<F*>(table_.funcs[i]);
        ADD_FAILURE() << name;
        return nullptr;
    }
// Takes both the type and the looked-up name from one token, so a call cannot be made with another
// function's signature.
#define API(name) Api<decltype(::name)>(#name)

    // Display, config of the window's visual, window surface and a GL ES 2 context.
    void EglUp() {
        display_ = API(eglGetDisplay)(EGL_DEFAULT_DISPLAY);
        ASSERT_NE(display_, EGL_NO_DISPLAY);
        EGLint major = 0, minor = 0;
        ASSERT_TRUE(API(eglInitialize)(display_, &major, &minor));
        // Major and minor are joined into one number, so 1.4 becomes 14 and 1.5 becomes 15.
        EXPECT_GE(major * 10 + minor, 14);
        // Pairs of attribute and value, closed by EGL_NONE. The colour sizes are minimums, so
        // configs with deeper colours may be returned too.
        EGLint want[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                         EGL_RED_SIZE,     8,              EGL_GREEN_SIZE,      8,
                         EGL_BLUE_SIZE,    8,              EGL_NONE};
        EGLConfig configs[64];
        EGLint count = 0;
        ASSERT_TRUE(API(eglChooseConfig)(display_, want, configs, 64, &count));
        // A window surface needs a config whose native visual is that of the window, and
        // eglChooseConfig does not sort by it, so the returned configs are searched for it.
        auto visual = static_cast<EGLint>(XVisualIDFromVisual(DefaultVisual(observer_, DefaultScreen(observer_))));
        EGLConfig config = nullptr;
        for (EGLint i = 0; i < count && !config; ++i) {
            EGLint id = 0;
            API(eglGetConfigAttrib)(display_, configs[i], EGL_NATIVE_VISUAL_ID, &id);
            if (id == visual) config = configs[i];
        }
        ASSERT_NE(config, nullptr) << "no config of the window's visual";
        auto window = reinterpret_cast<EGLNativeWindowType>(k7qGLGetNativeWindow());
        ASSERT_NE(window, EGLNativeWindowType{});
        surface_ = API(eglCreateWindowSurface)(display_, config, window, nullptr);
        ASSERT_NE(surface_, EGL_NO_SURFACE);
        // Without this attribute EGL would create a context for GL ES 1.
        EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = API(eglCreateContext)(display_, config, EGL_NO_CONTEXT, attributes);
        ASSERT_NE(context_, EGL_NO_CONTEXT);
        // The entry behind the table remembers the context it created, which EglDown later checks
        // is forgotten again.
        EXPECT_EQ(GLStatics().context, context_);
        ASSERT_TRUE(API(eglMakeCurrent)(display_, surface_, surface_, context_));
        EXPECT_TRUE(GLInUse());
    }

    // Reads the frame being drawn, before any swap. GL counts y from the bottom, while OnScreen
    // counts it from the top.
    Rgba ReadBack(int x, int y) {
        Rgba c{};
        API(glReadPixels)(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
        return c;
    }
    void Clear(float r, float g, float b) {
        API(glClearColor)(r, g, b, 1.0f);
        API(glClear)(GL_COLOR_BUFFER_BIT);
    }
    // What the server shows at (x, y) of the GL window, as red, green, blue.
    Rgba OnScreen(int x, int y) {
        // Asks the X server and not GL, so it sees only what has really been presented. A failed
        // read gives an empty colour instead of a test failure, which lets PresentUntilShown try
        // again.
        XImage* image = XGetImage(observer_, Native(GLWindowGet()), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return {};
        // The pixel holds red, green and blue from high to low: 0xFF8000 becomes 255, 128, 0.
        // Alpha is set to 255 to compare equal with opaque colours.
        unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255};
    }
    // Clears and swaps until the server shows the colour (the first swap after the window
    // appears handles its size instead of presenting).
    bool PresentUntilShown(Rgba colour) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            PumpAll();
            Clear(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
            // A failed swap ends the wait at once; a colour that is not there yet is retried for
            // up to ten seconds.
            if (!API(eglSwapBuffers)(display_, surface_)) return false;
            if (OnScreen(100, 50) == colour) return true;
        }
        return false;
    }
    // Undoes EglUp. The context is released from the thread first, since EGL puts off destroying a
    // context or surface that is still current.
    void EglDown() {
        API(eglMakeCurrent)(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        API(eglDestroySurface)(display_, surface_);
        EXPECT_TRUE(API(eglDestroyContext)(display_, context_));
        EXPECT_EQ(GLStatics().context, nullptr);
        EXPECT_TRUE(API(eglTerminate)(display_));
        EXPECT_EQ(GLStatics().display, nullptr);
        EXPECT_FALSE(GLInUse());
    }

    SystemApiTable table_{};
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

TEST_F(GlX11Test, ClearSwapAndReadBackThroughTheTable) {
    StartGl("");
    if (IsSkipped()) return;
    // A failed assertion in EglUp only returns from EglUp, so the test has to be stopped here.
    ASSERT_NO_FATAL_FAILURE(EglUp());
    EXPECT_TRUE(WaitViewable(Native(GLWindowGet()))) << "eglInitialize shows the GL window";
    EXPECT_EQ(MainWindowShownChild(), GLWindowGet());
    Clear(1, 0, 0);
    // Checked before any swap, so a failure here lies in drawing and not in presenting.
    EXPECT_EQ(ReadBack(10, 10), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(API(glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(PresentUntilShown({0, 255, 0, 255}));
    EglDown();
    EXPECT_EQ(MainWindowShownChild(), SurfaceWindowHandle()) << "eglTerminate gives the surface window back";
}

// Mesa's software driver does not keep the swap interval on this server: the swap does, at
// 60 Hz, from EGL's default of 1 until the game asks another; 0 presents at once.
TEST_F(GlX11Test, SwapsKeepTheSwapInterval) {
    StartGl("");
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(EglUp());
    ASSERT_TRUE(PresentUntilShown({0, 0, 255, 255}));
    const auto swapsTake = [&](int swaps) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < swaps; ++i) EXPECT_TRUE(API(eglSwapBuffers)(display_, surface_));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    swapsTake(1);  // the count starts from a presented frame
    // The first swap may fall due at once, so 12 swaps guarantee only 11 full periods: 11 * 16.67
    // = 183.3 ms, less 1 ms of tolerance. There is no upper bound, so a slow machine does not fail
    // the test.
    EXPECT_GE(swapsTake(12), 11 * 1000.0 / 60 - 1);
    ASSERT_TRUE(API(eglSwapInterval)(display_, 2));
    swapsTake(1);
    // With an interval of 2 a period is 33.3 ms, so 6 swaps take at least 5 of them, 166.7 ms less
    // the tolerance.
    EXPECT_GE(swapsTake(6), 5 * 2000.0 / 60 - 1);
    ASSERT_TRUE(API(eglSwapInterval)(display_, 0));
    // The flag tells a 0 the game asked for from an interval it never set.
    EXPECT_TRUE(GLStatics().swapIntervalAsked);
    EXPECT_EQ(GLStatics().swapInterval, 0);
    EglDown();
}

TEST_F(GlX11Test, DevicePropertiesAnswer) {
    // Setting and expected answer to property 0. An unknown version such as 5 is answered like
    // version 1.
    const std::pair<const char*, int32_t> versions[] = {{"2", 0x200}, {"3", 0x300}, {"31", 0x310}, {"1", 0x101},
                                                        {"5", 0x101}};
    for (auto [version, expected] : versions) {
        StartGl(std::string("SysGlesVersion = ") + version + "\nSysGlesSuspendWithApp = 0\n");
        if (IsSkipped()) return;
        EXPECT_EQ(k7qGLGetInt(0), expected) << version;
        EXPECT_EQ(k7qGLGetInt(1), 0x104);
        EXPECT_EQ(k7qGLGetInt(2), 1);
        EXPECT_EQ(k7qGLGetError(), 0);
        EXPECT_EQ(k7qGLGetInt(3), -1);
        // Reading the text does not clear the error: the code asked for next is still 1.
        EXPECT_NE(std::string(k7qGLGetErrorString()).find("K7Q_GL_ERR_PARAM"), std::string::npos);
        EXPECT_EQ(k7qGLGetError(), 1);
        TearDown();
        started_ = false;
    }
}

TEST_F(GlX11Test, NativeWindowBeforeAnyEglCallCreatesTheGlWindow) {
    StartGl("");
    if (IsSkipped()) return;
    // Starting GL makes no window yet; the first request for the native window does.
    EXPECT_EQ(GLWindowGet(), WindowHandle{0});
    void* window = k7qGLGetNativeWindow();
    ASSERT_NE(window, nullptr);
    // The caller gets the window system's own window, while k7qEdkGetGLHwnd answers the launcher's
    // handle for it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(window), host::WindowSystemGet().NativeWindow(GLWindowGet()));
    EXPECT_NE(GLStatics().display, nullptr) << "a display is remembered";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(k7qEdkGetGLHwnd()), GLWindowGet());
    auto getDisplay = Api<decltype(::eglGetDisplay)>("eglGetDisplay");
    EXPECT_EQ(getDisplay(reinterpret_cast<EGLNativeDisplayType>(observer_)), EGL_NO_DISPLAY)
        << "only the default display";
}

TEST_F(GlX11Test, ProcAddressesAreCachedCallableAndFreedAtTerminate) {
    StartGl("");
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(EglUp());
    auto getProc = Api<decltype(::eglGetProcAddress)>("eglGetProcAddress");
    auto clearColor = reinterpret_cast<decltype(&::glClearColor)>(getProc("glClearColor"));
    ASSERT_NE(clearColor, nullptr);
    // Asking twice gives the same address, and the unknown name gives null without using up an
    // entry, so the count below is 1.
    EXPECT_EQ(reinterpret_cast<void*>(getProc("glClearColor")), reinterpret_cast<void*>(clearColor));
    EXPECT_EQ(getProc("eglNoSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(GlesTrampolineCount(), 1);
    // Called through the returned pointer while the clear goes through the table; the blue pixel
    // shows that both reach the same context.
    clearColor(0, 0, 1, 1);
    Api<decltype(::glClear)>("glClear")(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(ReadBack(5, 5), (Rgba{0, 0, 255, 255}));
    EglDown();
    // Pointers handed out earlier must not be called after this point.
    EXPECT_EQ(GlesTrampolineCount(), 0);
}

// A square frame in the whole 200 x 100 surface is fitted to its shape: the middle 100 x 100,
// left 50 and right 150, red and blue exchanged on upload.
TEST_F(GlX11Test, SurfaceBlitDrawsTheFrameWhereItFits) {
    StartGl("");
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(EglUp());
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_WIDTH), 200);
    ASSERT_EQ(k7qSurfaceGetInt(K7Q_SURFACE_HEIGHT), 100);
    GlSurfaceBlit& blit = GlSurfaceBlit::Instance();
    const uint8_t frame[4] = {0x10, 0x20, 0xF0, 0xFF};  // blue, green, red, alpha
    blit.SetVideoRect(0, 0, 200, 100);
    blit.SetVideoFrame(frame, 1, 1);
    EXPECT_EQ(blit.PixelCopy()[0], 0xF0);
    EXPECT_EQ(blit.PixelCopy()[2], 0x10);
    Clear(0, 0, 0);
    blit.Draw();
    EXPECT_NE(blit.Program(), 0u) << "the shader pair compiles and links";
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0xF0, 0x20, 0x10, 0xFF}));
    // Ten pixels inside the band's left edge at 50, while 40 and 160 lie ten pixels outside it on
    // either side.
    EXPECT_EQ(ReadBack(60, 10), (Rgba{0xF0, 0x20, 0x10, 0xFF}));
    EXPECT_EQ(ReadBack(40, 50), (Rgba{0, 0, 0, 255})) << "left of the band";
    EXPECT_EQ(ReadBack(160, 50), (Rgba{0, 0, 0, 255})) << "right of the band";
    EglDown();
    EXPECT_EQ(blit.PixelCopy(), nullptr) << "eglTerminate releases the overlay";
    EXPECT_EQ(blit.Texture(), 0u);
}

TEST_F(GlX11Test, AnAppPauseSuspendsAndResumesGlWhenTheSettingAsks) {
    // Static because the callbacks are lambdas without captures, which alone convert to plain
    // function pointers. They keep their values between cases and so are reset in each.
    static std::atomic<int> suspends, resumes;
    struct Case {
        const char* setting;
        int expected;
    };
    for (const Case& c : {Case{"0", 0}, Case{"1", 1}}) {
        suspends = resumes = 0;
        StartGl(std::string("SysGlesSuspendWithApp = ") + c.setting + "\n");
        if (IsSkipped()) return;
        ASSERT_EQ(SubsystemsStart(kSubsystemDeviceCore), 0);
        k7qGLRegister(K7Q_GL_SUSPEND, reinterpret_cast<const void*>(+[](void*, void*) -> int32_t {
                          ++suspends;
                          return 0;
                      }),
                      nullptr);
        k7qGLRegister(K7Q_GL_RESUME, reinterpret_cast<const void*>(+[](void*, void*) -> int32_t {
                          ++resumes;
                          return 0;
                      }),
                      nullptr);
        std::atomic<bool> ended{false};
        // The pause comes from a second thread while this one keeps yielding to the device. The
        // loop ends when both halves are done or after 500 calls, and the counters are read only
        // after the join.
        std::thread ui([&] {
            PauseBegin(true);
            PauseEnd(true);
            ended = true;
        });
        for (int i = 0; i < 500 && !ended; ++i) k7qDeviceYield(20);
        ui.join();
        EXPECT_EQ(suspends, c.expected) << c.setting;
        EXPECT_EQ(resumes, c.expected) << c.setting;
        TearDown();
        started_ = false;
    }
}

TEST_F(GlX11Test, DeviceStopTearsDownAndASecondStartWorks) {
    StartGl("");
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(EglUp());
    EXPECT_TRUE(PresentUntilShown({255, 0, 0, 255}));
    // EglDown is left out on purpose: the stop itself has to drop the display and context that are
    // still in use.
    SubsystemsStop(kSubsystemGl);
    EXPECT_EQ(GLStatics().display, nullptr);
    EXPECT_FALSE(GLInUse());
    EXPECT_EQ(k7qGLGetInt(0), 0);
    SubsystemsStart(kSubsystemGl);
    ASSERT_TRUE(SubsystemIsEnabled(kSubsystemGl));
    EXPECT_EQ(k7qGLGetInt(2), 1);
    // The table was filled before the stop and is not filled again, so its functions must keep
    // working across a restart.
    ASSERT_NO_FATAL_FAILURE(EglUp());
    EXPECT_TRUE(PresentUntilShown({0, 0, 255, 255}));
}

// Without stack switching every call runs on the private stack, stack arguments copied over
// (glReadPixels takes its seventh argument there).
TEST_F(GlX11Test, CallsRunOnThePrivateStackWhenStackSwitchingIsOff) {
    // Set before StartGl, so it already holds when GL starts and the table is filled.
    StackSwitchConfigure(false, true, false);
    StartGl("");
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(EglUp());
    Clear(0, 1, 0);
    // The seventh argument is the address the pixel is written to. If it were not copied to the
    // private stack, the colour would never arrive in the result.
    EXPECT_EQ(ReadBack(3, 7), (Rgba{0, 255, 0, 255}));
    EXPECT_TRUE(PresentUntilShown({255, 255, 0, 255}));
}

}  // namespace
}  // namespace k7q
