// Start-up and shutdown, settings, the config choice, the version fall-back, listeners,
// the record heap and suspend/resume of the engine GL layer, over the recording table.
#include "tests/engine/gx/gl/gl_fixture.h"

namespace zu::test {
namespace {

using GlLayerStart = GlLayerTest;

// Takes the GL layer through start-up, shutdown, suspend and resume while the recording table
// answers and counts its calls. Some tests let the layer adopt a fake current context, and those
// on GlLayerEgl make it create one. The difference shows at the last ZuGLTerminate, which leaves
// an adopted context alone but ends a created one. Answers have to be in place before the layer
// starts, and ResetCounts separates the calls of one step from those before it.
TEST_F(GlLayerStart, InitIsCountedAndOnlyTheLastTerminateActs) {
    Rec().FakeContext(0x200);
    ASSERT_TRUE(ZuGLInit());
    EXPECT_TRUE(ZuGLIsReady());
    EXPECT_EQ(ZuGLGetEGLContext(), reinterpret_cast<EGLContext>(0x7c0)) << "the current context is adopted";
    Rec().ResetCounts();
    EXPECT_TRUE(ZuGLInit());
    EXPECT_EQ(Rec().Count("eglGetCurrentContext"), 0) << "a nested init touches nothing";
    ZuGLTerminate();
    EXPECT_TRUE(ZuGLIsReady());
    ZuGLTerminate();
    EXPECT_FALSE(ZuGLIsReady());
    EXPECT_EQ(Rec().Count("eglTerminate"), 0) << "an adopted context is not the layer's to end";
}

TEST_F(GlLayerStart, WithoutEglInitFailsAndNestedCallsFailToo) {
    // No fake context is set up here, so the layer finds neither a current context to adopt nor a
    // display.
    EXPECT_FALSE(ZuGLInit()) << "no display: GL is absent";
    EXPECT_FALSE(ZuGLInit());
    EXPECT_EQ(ZuGLGetEGLDisplay(), EGL_NO_DISPLAY);
    // Each init is paired with a terminate although both inits failed, and the count must end at
    // 0, not below it.
    ZuGLTerminate();
    ZuGLTerminate();
    EXPECT_EQ(gl::Layer().initCount, 0);
}

TEST_F(GlLayerStart, SettingsTakeTheirDefaultsAndTheSuspendRule) {
    // Has to come before StartFake, since the layer decides during its start whether to register
    // for suspend.
    Rec().AnswerSuspendWithApp(true);
    ASSERT_TRUE(StartFake(0x300));
    EXPECT_TRUE(Rec().SuspendRegistered());
    // The settings hold no [GL] section, so these values are the layer's own choice on a platform
    // that suspends GL with the application.
    const std::pair<int32_t, int32_t> expected[] = {
        {kZuGLVirtualRotate, 0}, {kZuGLVirtualLetterbox, 0}, {kZuGLVirtualResolution, 1}, {kZuGLConsistentHandles, 1},
        {kZuGLCacheState, 1},    {kZuGLCacheTextures, 1},     {kZuGLCacheShaders, 1},      {kZuGLCacheVBOPointers, 0},
        {kZuGLVersion, 0x300}};
    for (auto [slot, value] : expected) EXPECT_EQ(ZuGLGetInt(slot), value) << slot;
    EXPECT_EQ(Rec().surfaceSetupDirection, 4) << "the application rotates for itself";
    ZuGLTerminate();
    EXPECT_FALSE(Rec().SuspendRegistered());
}

class GlLayerConfigured : public GlLayerTest {
protected:
    std::string Settings() const override {
        // The keys contradict each other on purpose: a texture cache is asked for while
        // ConsistentHandles is 0. The cache wins, because an object rebuilt in a new context may
        // get another GL name and callers need one that stays.
        return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nCacheTextures = 1\nConsistentHandles = 0\nVirtualRotate = 450\n";
    }
};

TEST_F(GlLayerConfigured, AnyObjectCacheForcesVirtualNames) {
    ASSERT_TRUE(StartFake());
    EXPECT_FALSE(Rec().SuspendRegistered()) << "this platform keeps its context";
    EXPECT_EQ(ZuGLGetInt(kZuGLCacheVBOs), 0);
    EXPECT_EQ(ZuGLGetInt(kZuGLConsistentHandles), 1);
    // The value comes back as it was written, neither wrapped nor clamped.
    EXPECT_EQ(ZuGLGetInt(kZuGLVirtualRotate), 450);
}

// The choice depends on its arguments alone, so this is a plain TEST with no layer or fixture.
TEST(GlConfigChoice, ScoresOverConfigLists) {
    constexpr int32_t es2 = EGL_OPENGL_ES2_BIT, es1 = EGL_OPENGL_ES_BIT, win = EGL_WINDOW_BIT;
    // red, green, blue, alpha, depth, stencil, samples, renderable, caveat, surface type
    const ZuGLConfigAttributes c565{5, 6, 5, 0, 16, 0, 0, es2, EGL_NONE, win};
    const ZuGLConfigAttributes c888{8, 8, 8, 0, 24, 0, 0, es2, EGL_NONE, win};
    const ZuGLConfigAttributes c8888s{8, 8, 8, 8, 24, 8, 0, es2, EGL_NONE, win};
    const ZuGLConfigAttributes slow{8, 8, 8, 8, 24, 8, 0, es2, EGL_SLOW_CONFIG, win};
    const ZuGLConfigAttributes noDepth{8, 8, 8, 8, 0, 0, 0, es2, EGL_NONE, win};
    const ZuGLConfigAttributes pbuffer{8, 8, 8, 8, 24, 8, 0, es2, EGL_NONE, EGL_PBUFFER_BIT};
    // Equal to c888 except for the renderable bit, so a case that holds both tests that bit and
    // nothing else.
    const ZuGLConfigAttributes es1Only{8, 8, 8, 0, 24, 0, 0, es1, EGL_NONE, win};
    const ZuGLConfigAttributes ms4{8, 8, 8, 0, 24, 0, 4, es2, EGL_NONE, win};
    struct Case {
        const char* what;
        std::vector<ZuGLConfigAttributes> list;
        uint32_t preferences;
        // expected is an index into list, or -1 when no config is usable. It is not a config id.
        int32_t version, expected;
    } cases[] = {
        {"no wishes: 16-bit colour wins over 8-bit", {c888, c565}, 0, 0x200, 1},
        {"8-bit wished", {c565, c888}, 0x04, 0x200, 1},
        {"alpha and stencil wished", {c888, c8888s}, 0x01 | 0x20, 0x200, 1},
        {"a tie keeps the first", {c888, c888}, 0x04, 0x200, 0},
        {"slow, depthless and pbuffer-only configs are skipped", {slow, noDepth, pbuffer}, 0, 0x200, -1},
        {"the renderable bit filters", {es1Only, c565}, 0x04, 0x200, 1},
        {"no config has it: no filter", {es1Only}, 0, 0x200, 0},
        {"GL ES 1 asks for the ES 1 bit", {c888, es1Only}, 0x04, 0x101, 1},
        {"samples wished", {c888, ms4}, 0x04 | 0x10, 0x200, 1},
    };
    // The renderable filter comes before the wishes. With {es1Only, c565} and 8-bit colour wished,
    // version 0x200 still takes the 565 config at index 1. When es1Only stands alone no config
    // passes the filter, so it is dropped and index 0 is returned.
    for (const Case& c : cases)
        EXPECT_EQ(ZuGLPickEGLConfig(c.list.data(), static_cast<int32_t>(c.list.size()), c.preferences, c.version),
                  c.expected)
            << c.what;
}

// EGL made here: display, initialise, configs, contexts refused until the wanted version.
class GlLayerEgl : public GlLayerTest {
protected:
    std::string Settings() const override {
        // The three sizes of 8 act as a wish for 8-bit colour. Without them the 565 config would
        // win, as the config list test shows.
        return "[K7Q]\nMemSize6 = 0x100000\n[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\nEGL_BLUE_SIZE = 8\n";
    }
    // The fake EGL entries are lambdas without captures, turned into plain function pointers. They
    // cannot reach the fixture object, so what they share is kept in statics.
    static std::vector<std::vector<EGLint>>& Attempts() {
        static std::vector<std::vector<EGLint>> attempts;
        return attempts;
    }
    // Number of the attempt that succeeds, counted from 1. A number higher than the attempts the
    // layer makes refuses them all.
    static int& Accept() {
        static int accept;
        return accept;
    }
    static const char*& EglExtensions() {
        static const char* text;
        return text;
    }
    void Fake(int32_t version, int acceptAttempt, const char* eglExtensions) {
        // The static list survives from one test, and from one loop round, to the next.
        Attempts().clear();
        Accept() = acceptAttempt;
        EglExtensions() = eglExtensions;
        Rec().AnswerVersion(version);
        Rec().AnswerSurface(320, 240);
        // The first number of each row is the config's id, which the fake eglCreateContext notes
        // with every attempt.
        Rec().AnswerConfigs({{1, 5, 6, 5, 0, 16, 0, 0, EGL_OPENGL_ES2_BIT, EGL_NONE, EGL_WINDOW_BIT},
                             {2, 8, 8, 8, 0, 24, 0, 0, EGL_OPENGL_ES2_BIT, EGL_NONE, EGL_WINDOW_BIT}});
        // Reports 3.1 whatever context was made. A context accepted as 2.0 must still count as
        // 0x200, so the string does not raise the version.
        Rec().AnswerString(GL_VERSION, "OpenGL ES 3.1 Mesa");
        Rec().Answer(kApi_eglGetDisplay, +[](EGLNativeDisplayType) { return reinterpret_cast<EGLDisplay>(0x10); });
        Rec().Answer(kApi_eglInitialize, +[](EGLDisplay, EGLint* major, EGLint* minor) -> EGLBoolean {
            *major = 1;
            *minor = 4;
            return EGL_TRUE;
        });
        Rec().Answer(kApi_eglQueryString, +[](EGLDisplay, EGLint) { return EglExtensions(); });
        Rec().Answer(kApi_eglCreateContext, +[](EGLDisplay, EGLConfig config, EGLContext, const EGLint* attributes) {
            std::vector<EGLint> list;
            // Copies the key and value pairs up to EGL_NONE, and a null list counts as empty. The
            // config id is added last, so a request for version 3 with config 2 is noted as the
            // key, 3, 2.
            for (const EGLint* a = attributes; a && *a != EGL_NONE; a += 2) list.insert(list.end(), {a[0], a[1]});
            list.push_back(static_cast<EGLint>(reinterpret_cast<intptr_t>(config)));
            Attempts().push_back(list);
            // The attempt is already in the list when this compares, so an Accept of 1 grants the
            // first one.
            return static_cast<int>(Attempts().size()) == Accept() ? reinterpret_cast<EGLContext>(0x20) : EGL_NO_CONTEXT;
        });
        Rec().Answer(kApi_eglCreateWindowSurface, +[](EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*) {
            return reinterpret_cast<EGLSurface>(0x30);
        });
        Rec().Answer(kApi_eglMakeCurrent, +[](EGLDisplay, EGLSurface, EGLSurface, EGLContext) -> EGLBoolean {
            return EGL_TRUE;
        });
    }
};

TEST_F(GlLayerEgl, AContextFallsBackFrom31To30To20ToPlain2) {
    // The first three attempts are refused and the fourth is granted. The longer extension name
    // stands first, so the search has to go on past it to find the exact token.
    Fake(0x310, 4, "EGL_KHR_create_context_no_error EGL_KHR_create_context");
    ASSERT_TRUE(ZuGLInit());
    const std::vector<std::vector<EGLint>> expected = {
        {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 1, 2},
        {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 0, 2},
        {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_MINOR_VERSION_KHR, 0, 2},
        {EGL_CONTEXT_CLIENT_VERSION, 2, 2}};
    EXPECT_EQ(Attempts(), expected) << "config 2, the 8-bit one, was chosen";
    EXPECT_EQ(ZuGLVersion(), 0x200);
    EXPECT_EQ(ZuGLGetEGLSurface(), reinterpret_cast<EGLSurface>(0x30));
    // The API is bound once for the whole start, not once per attempt.
    EXPECT_EQ(Rec().Count("eglBindAPI"), 1);
    ZuGLTerminate();
    EXPECT_EQ(Rec().Count("eglTerminate"), 1) << "a context the layer made is ended by it";
    EXPECT_EQ(ZuGLGetEGLDisplay(), EGL_NO_DISPLAY);
}

TEST_F(GlLayerEgl, WithoutCreateContextTheMinorVersionIsNotAsked) {
    // A token that only begins with the name does not count.
    Fake(0x300, 1, "EGL_KHR_create_context_no_error");
    ASSERT_TRUE(ZuGLInit());
    ASSERT_EQ(Attempts().size(), 1u);
    EXPECT_EQ(Attempts()[0], (std::vector<EGLint>{EGL_CONTEXT_CLIENT_VERSION, 3, 2}));
    EXPECT_EQ(ZuGLVersion(), 0x300);
}

TEST_F(GlLayerEgl, TheVersionStringLowersTheVersionOnlyWithDigitsInPlace) {
    const std::pair<const char*, int32_t> cases[] = {
        {"OpenGL ES 3.0 Mesa", 0x300}, {"OpenGL ES 3.2 Mesa", 0x310}, {"OpenGL ES", 0x310}, {"OpenGL ES x.y z", 0x310}};
    // The string can lower the version but not raise it: 3.0 brings 0x310 down to 0x300, while 3.2
    // leaves 0x310. The last two texts have no digits where the version belongs and change
    // nothing.
    for (auto [text, version] : cases) {
        Fake(0x310, 1, "EGL_KHR_create_context");
        // Has to follow Fake, which sets the 3.1 string itself.
        Rec().AnswerString(GL_VERSION, text);
        ASSERT_TRUE(ZuGLInit()) << text;
        EXPECT_EQ(ZuGLVersion(), version) << text;
        // Without this the next round's init would be a nested one and would not read the new
        // string.
        ZuGLTerminate();
    }
}

TEST_F(GlLayerEgl, NoContextAtAllFailsAndReleasesEgl) {
    Fake(0x200, 99, "");
    EXPECT_FALSE(ZuGLInit());
    EXPECT_EQ(Attempts().size(), 2u) << "2 with the attribute list, then 2 alone";
    // The test has not called ZuGLTerminate, so this one call is the failed init releasing the
    // display it had initialised.
    EXPECT_EQ(Rec().Count("eglTerminate"), 1);
    EXPECT_FALSE(ZuGLIsReady());
}

TEST_F(GlLayerStart, ListenersHoldTwelveAndAreRemovedByKeyAndCallback) {
    auto a = +[](void*, void*) {};
    auto b = +[](void*, void*) {};
    // Keys alternate between 0 and 1, and the first six entries use a. Key 0 with a therefore
    // stands at 0, 2 and 4, and removing that pair takes all three at once: 12 - 3 = 9.
    for (int i = 0; i < kZuGLListenerMax; ++i) EXPECT_EQ(ZuGLAddContextListener(i % 2, i < 6 ? a : b, nullptr), 0);
    EXPECT_EQ(ZuGLAddContextListener(0, a, nullptr), 1) << "full";
    EXPECT_EQ(ZuGLRemoveContextListener(0, a), 0);
    EXPECT_EQ(gl::Layer().listenerCount, 9);
    EXPECT_EQ(ZuGLRemoveContextListener(0, a), 1) << "none left";
    // Succeeds again because the removal freed places in the full table.
    EXPECT_EQ(ZuGLAddContextListener(1, a, nullptr), 0);
}

class GlLayerNoHeap6 : public GlLayerTest {
protected:
    // Leaves out MemSize6, so there is no heap 6 to hold the layer's record.
    std::string Settings() const override { return "[K7Q]\nMemNoMsgOnFail = 1\n"; }
};

TEST_F(GlLayerNoHeap6, WithoutHeap6TheRecordIsReportedAndTheCacheStaysOff) {
    // The start still succeeds, since a missing record costs the state cache and not the layer.
    ASSERT_TRUE(StartFake());
    EXPECT_TRUE(ErrorSeen("MemSize6"));
    EXPECT_FALSE(ZuGLStateCacheOn());
    // The same call is made twice because a working cache would hold back the repeat.
    ZuGLBlendFunc(GL_ONE, GL_ZERO);
    ZuGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ(Rec().Count("glBlendFunc"), 2) << "uncached, every call reaches GL";
}

TEST_F(GlLayerStart, TheRecordLivesInHeap6AndTheHeapIsRestored) {
    int32_t heap = api::k7qMemoryGetInt(0);
    ASSERT_TRUE(StartFake());
    ASSERT_NE(gl::Layer().record, nullptr);
    EXPECT_EQ(api::k7qMemoryGetInt(0), heap);
    {
        // The scope selects heap 6 while it lives, and the end of the block puts the earlier heap
        // back.
        ZuGLHeapScope scope;
        EXPECT_EQ(api::k7qMemoryGetInt(0), 6);
    }
    EXPECT_EQ(api::k7qMemoryGetInt(0), heap);
}

// Suspend releases EGL; a resume that cannot make a context stays down and tries again.
TEST_F(GlLayerStart, SuspendReleasesAndAFailedResumeStaysDownUntilTheNext) {
    Rec().AnswerSuspendWithApp(true);
    ASSERT_TRUE(StartFake());
    // Lambdas without captures can still reach static locals. They are set to 0 separately because
    // a static keeps its value if the test runs again in the same process.
    static int suspends, resumes;
    suspends = resumes = 0;
    // Key 0 is called on suspend and key 1 on resume.
    ZuGLAddContextListener(0, +[](void*, void*) { ++suspends; }, nullptr);
    ZuGLAddContextListener(1, +[](void*, void*) { ++resumes; }, nullptr);
    // Puts known factors into the record, so that the resume has a state to restore and the last
    // check can repeat the same call.
    ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Rec().Suspend();
    EXPECT_EQ(suspends, 1);
    EXPECT_EQ(Rec().Count("eglTerminate"), 1) << "forced, even for an adopted context";
    EXPECT_EQ(ZuGLGetEGLContext(), EGL_NO_CONTEXT);
    EXPECT_FALSE(ZuGLStateCacheOn());
    Rec().Suspend();
    EXPECT_EQ(suspends, 1) << "already down";

    // The forced eglTerminate left the fake context released, so this resume finds none. The
    // resume listeners must not run, and the layer stays down with its record intact.
    Rec().Resume();
    EXPECT_TRUE(ErrorSeen("re-created on resume"));
    EXPECT_EQ(resumes, 0);
    EXPECT_TRUE(gl::Layer().glDown);
    EXPECT_NE(gl::Layer().record, nullptr) << "the saved state is kept";

    // Makes the fake context available again, so the same call can now succeed.
    Rec().SetFakeReleased(false);
    Rec().ResetCounts();
    Rec().Resume();
    EXPECT_EQ(resumes, 1);
    EXPECT_FALSE(gl::Layer().glDown);
    EXPECT_TRUE(ZuGLStateCacheOn());
    EXPECT_EQ(Rec().Count("glBlendFuncSeparate"), 1) << "the whole record is applied again";
    Rec().ResetCounts();
    // Repeats the factors set before the suspend. No call reaches GL, which shows that the cache
    // holds the restored state and not an empty one.
    ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Rec().Count("glBlendFunc"), 0) << "and cached again";
}

}  // namespace
}  // namespace zu::test
