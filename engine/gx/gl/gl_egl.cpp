// EGL: adopting or creating the context, the config choice, the version fall-back, and
// releasing EGL. Failures release what was made and are not printed.
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/gx/gl/gl_state.h"

namespace zu {

using gl::Layer;

namespace {

// Brings up EGL for the GL layer and tears it down again, with all results kept in the shared
// gl::LayerState. Setup either adopts a context that is already current or creates its own, and
// the ownsEGL flag set there later decides whether release may destroy the handles. Creation
// scores the driver's configs against the settings, then tries context versions downwards until
// one is accepted. Setup then corrects the version from the driver's own text before it derives
// the feature flags. Window callbacks registered at the end of setup rebuild the surface while the
// context stays as it is.
int32_t ConfigInt(const char* section, const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt(section, key, &value);
    return value;
}

// Plain substring search, so a longer name containing the part also matches; ZuGLHasToken compares
// whole words instead. A null text, as glGetString may return, gives false.
bool Contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

// Builds one bit per key, in kKeys order. The "gx" section is read first and a key present in "gl"
// then overrides it in either direction.
void ReadFramebufferSettings() {
    static constexpr const char* kKeys[] = {"AlphaInFrameBuffer", "GlesFinishOnFboBind", "GlesSurfRecreateOnResize",
                                            "GlesSurfRecreateOnResume"};
    uint32_t bits = 0;
    for (uint32_t bit = 0; bit < 4; ++bit) {
        int32_t value = 0;
        bool on = false;
        if (bit == 0) {
            // Bit 0 has a differently named "gx" key with the opposite sense: GlesFrameBuffNoAlpha
            // = 0 turns the bit on. A later "gl" AlphaInFrameBuffer = 0 would clear it again.
            if (api::k7qConfigGetInt("gx", "GlesFrameBuffNoAlpha", &value) == 0) on = value == 0;
        } else if (api::k7qConfigGetInt("gx", kKeys[bit], &value) == 0) {
            on = value != 0;
        }
        if (api::k7qConfigGetInt("gl", kKeys[bit], &value) == 0) on = value != 0;
        if (on) bits |= 1u << bit;
    }
    Layer().framebufferSettings = bits;
}

// The version text's digits at 10 and 12 ("OpenGL ES 3.0 ...") may lower the version.
void LowerVersionFromString(const char* version) {
    // Index 12 is read below, so at least 13 characters are needed. "OpenGL ES-CM 1.1" has 'C' at
    // index 10 and leaves the version alone through the digit test.
    if (!version || std::strlen(version) < 13) return;
    char major = version[10], minor = version[12];
    if (major < '0' || major > '9' || minor < '0' || minor > '9') return;
    // One hex digit per part: "3.1" gives 3 * 256 + 1 * 16 = 784 = 0x310, the same form as
    // Layer().version.
    int32_t code = (major - '0') * 256 + (minor - '0') * 16;
    if (code < Layer().version) Layer().version = code;
}

// Config ids name configs; handles are the driver's own pointers, so ask for the handle.
EGLConfig ConfigFromId(EGLDisplay display, EGLint id) {
    // EGL ignores all other criteria when EGL_CONFIG_ID is given, so at most one config comes
    // back.
    const EGLint want[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the separate test of count.
    if (!ZU_DRIVER(eglChooseConfig)(display, want, &config, 1, &count) || count < 1) return nullptr;
    return config;
}

// Shares no objects with another context. Null attributes ask EGL for its default, a version 1
// context.
EGLContext TryContext(EGLDisplay display, EGLConfig config, const EGLint* attributes) {
    return ZU_DRIVER(eglCreateContext)(display, config, EGL_NO_CONTEXT, attributes);
}

}  // namespace

// Returns false only when no context was current and creating one failed. The layer is marked
// ready as the last step, after flags, settings and callbacks are in place.
bool ZuGLSetupContext() {
    gl::LayerState& s = Layer();
    if (EGLContext current = ZU_DRIVER(eglGetCurrentContext)(); current != EGL_NO_CONTEXT) {
        // Keeps ZuGLReleaseEGL(false) from destroying a context that somebody else made.
        s.ownsEGL = false;
        s.display = ZU_DRIVER(eglGetCurrentDisplay)();
        s.surface = ZU_DRIVER(eglGetCurrentSurface)(EGL_DRAW);
        s.context = current;
        EGLint id = 0;
        ZU_DRIVER(eglQueryContext)(s.display, current, EGL_CONFIG_ID, &id);
        // The config is kept because ZuGLRecreateWindowSurface needs it to build a matching
        // surface.
        s.config = ConfigFromId(s.display, id);
        s.version = api::k7qGLGetInt(K7Q_GL_ES_VERSION);
    } else if (!ZuGLCreateEGLContext()) {
        return false;
    }
    auto text = [](GLenum name) { return reinterpret_cast<const char*>(ZU_DRIVER(glGetString)(name)); };
    // Must run before the es2, es3 and es31 flags are set. With 0x310 recorded and a driver
    // reporting "OpenGL ES 3.0", the version drops to 0x300, so es3 is true and es31 false.
    LowerVersionFromString(text(GL_VERSION));
    const char* extensions = text(GL_EXTENSIONS);
    const char* renderer = text(GL_RENDERER);
    s.es2 = s.version >= 0x200;
    s.es3 = s.version >= 0x300;
    s.es31 = s.version >= 0x310;
    s.extensionPack = Contains(extensions, "GL_ANDROID_extension_pack_es31a");
    s.rendererQuirk = 0;
    if (Contains(renderer, "PVRVFrame"))
        s.rendererQuirk = Contains(renderer, "Intel") && Contains(renderer, "GM") ? 2 : 1;
    s.angle = Contains(renderer, "ANGLE");
    ReadFramebufferSettings();
    if (s.framebufferSettings & gl::kAlphaInFrameBuffer) {
        // glClear obeys the colour mask, so alpha writes must be on for the clear to reach alpha.
        ZU_DRIVER(glColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Clears to opaque black, swaps, and clears again, so the buffer that follows the swap
        // also starts with alpha 1. The second clear is not presented here.
        for (int pass = 0; pass < 2; ++pass) {
            ZU_DRIVER(glClearColor)(0, 0, 0, 1);
            ZU_DRIVER(glClear)(GL_COLOR_BUFFER_BIT);
            if (pass == 0) ZU_DRIVER(eglSwapBuffers)(s.display, s.surface);
        }
    }
    // Each flag records whether its registration returned 0, so ZuGLReleaseEGL undoes only what
    // succeeded.
    if (s.framebufferSettings & gl::kSurfRecreateOnResize)
        s.resizeRegistered =
            api::k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_SIZE,
                                    reinterpret_cast<const void*>(&ZuGLRecreateWindowSurface), nullptr) == 0;
    if (s.framebufferSettings & gl::kSurfRecreateOnResume)
        s.unpauseRegistered =
            api::k7qDeviceRegister(1, reinterpret_cast<const void*>(&ZuGLRecreateWindowSurface), nullptr) == 0;
    s.ready = true;
    return true;
}

// Leaves display, config, context and surface in the layer state and the context current. Each
// handle is stored as soon as it exists, so a failure at a later step can release the earlier
// ones.
bool ZuGLCreateEGLContext() {
    gl::LayerState& s = Layer();
    // Set before the first step that can fail; otherwise the release inside fail would skip the
    // teardown.
    s.ownsEGL = true;
    auto fail = [] {
        ZuGLReleaseEGL(false);
        return false;
    };
    s.display = ZU_DRIVER(eglGetDisplay)(EGL_DEFAULT_DISPLAY);
    EGLBoolean initialised = ZU_DRIVER(eglInitialize)(s.display, &s.eglMajor, &s.eglMinor);
    if (ZU_DRIVER(eglGetError)() != EGL_SUCCESS && !initialised) return fail();
    bool createContextExtension =
        ZuGLHasToken(ZU_DRIVER(eglQueryString)(s.display, EGL_EXTENSIONS), "EGL_KHR_create_context");

    EGLConfig config = nullptr;
    // The result is not needed: config stays null when nothing suits, and the test below catches
    // that.
    ZuGLChooseEGLConfig(s.display, &config);
    int32_t forced = 0;
    // A forced id replaces the scored choice even when it names no config; the null handle then
    // fails the setup.
    if (api::k7qConfigGetInt("gl", "ForceConfigID", &forced) == 0)
        config = ConfigFromId(s.display, forced);
    if (!config) return fail();
    s.config = config;

    int32_t code = api::k7qGLGetInt(K7Q_GL_ES_VERSION);
    // For 0x310 (784): 784 / 256 = 3 and (784 / 16) % 16 = 49 % 16 = 1.
    int32_t major = code / 256, minor = (code / 16) % 16;
    EGLContext context = EGL_NO_CONTEXT;
    if (major <= 1) {
        context = TryContext(s.display, config, nullptr);
        s.version = code;
    } else {
        ZU_DRIVER(eglBindAPI)(EGL_OPENGL_ES_API);
        // Steps down until a context is made: from 3.1 it tries 3.1, 3.0, 2.0, then 2 without a
        // minor attribute. The major drops only once the minor is 0.
        for (;;) {
            // The EGL_NONE filling ends the list after the major version unless the minor pair is
            // written over it.
            EGLint attributes[5] = {EGL_CONTEXT_CLIENT_VERSION, major, EGL_NONE, EGL_NONE, EGL_NONE};
            if (createContextExtension) {
                attributes[2] = EGL_CONTEXT_MINOR_VERSION_KHR;
                attributes[3] = minor;
            }
            context = TryContext(s.display, config, attributes);
            if (context != EGL_NO_CONTEXT) break;
            if (minor > 0) {
                --minor;
            } else if (major > 2) {
                --major;
            } else {
                const EGLint last[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
                major = 2;
                minor = 0;
                context = TryContext(s.display, config, last);
                break;
            }
        }
        // Records the version asked for. Without the create-context extension the minor was not
        // part of the request, so ZuGLSetupContext still checks it against the driver's text.
        s.version = major * 256 + minor * 16;
    }
    if (context == EGL_NO_CONTEXT) return fail();
    s.context = context;
    auto window = reinterpret_cast<EGLNativeWindowType>(api::k7qGLGetNativeWindow());
    s.surface = ZU_DRIVER(eglCreateWindowSurface)(s.display, config, window, nullptr);
    if (s.surface == EGL_NO_SURFACE) return fail();
    if (!ZU_DRIVER(eglMakeCurrent)(s.display, s.surface, s.surface, s.context)) return fail();
    return true;
}

// Callbacks are unregistered in every case; EGL itself is torn down only when the layer owns it or
// force is set. An adopted context otherwise keeps its handles in the state and just loses the
// ready flag.
void ZuGLReleaseEGL(bool force) {
    gl::LayerState& s = Layer();
    if (s.resizeRegistered)
        api::k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(&ZuGLRecreateWindowSurface));
    if (s.unpauseRegistered) api::k7qDeviceUnRegister(1, reinterpret_cast<const void*>(&ZuGLRecreateWindowSurface));
    s.resizeRegistered = s.unpauseRegistered = false;
    if ((force || s.ownsEGL) && s.display != EGL_NO_DISPLAY) {
        // EGL defers destroying a context or surface that is current, so both are unbound first.
        ZU_DRIVER(eglMakeCurrent)(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (s.context != EGL_NO_CONTEXT) ZU_DRIVER(eglDestroyContext)(s.display, s.context);
        if (s.surface != EGL_NO_SURFACE) ZU_DRIVER(eglDestroySurface)(s.display, s.surface);
        ZU_DRIVER(eglTerminate)(s.display);
        // Drops the fetched function pointers, which do not outlive eglTerminate.
        ZuGLForgetExtensions();
        // Cleared handles make a second release skip this block and make ZuGLRecreateWindowSurface
        // return early.
        s.display = EGL_NO_DISPLAY;
        s.surface = EGL_NO_SURFACE;
        s.context = EGL_NO_CONTEXT;
    }
    s.ready = false;
}

// Callback for resize and resume. Replaces only the surface; the context and its GL objects live
// on.
int32_t ZuGLRecreateWindowSurface(void*, void*) {
    gl::LayerState& s = Layer();
    if (api::k7qGLGetInt(K7Q_GL_SUSPEND_WITH_APP) == 1 || s.display == EGL_NO_DISPLAY) return 0;
    if (s.surface != EGL_NO_SURFACE) ZU_DRIVER(eglDestroySurface)(s.display, s.surface);
    auto window = reinterpret_cast<EGLNativeWindowType>(api::k7qGLGetNativeWindow());
    // Uses the config from setup, since EGL requires surface and context to be compatible when
    // they are made current together.
    s.surface = ZU_DRIVER(eglCreateWindowSurface)(s.display, s.config, window, nullptr);
    ZU_DRIVER(eglMakeCurrent)(s.display, s.surface, s.surface, s.context);
    return 0;
}

// Turns the "gl" settings into preference bits for ZuGLPickEGLConfig. A missing key reads as 0 and
// sets no bit, and so do values not tested here, such as a depth of 16.
uint32_t ZuGLReadEGLPreferences() {
    auto get = [](const char* key) { return ConfigInt("gl", key, 0); };
    uint32_t bits = 0;
    int32_t sampleBuffers = get("EGL_SAMPLE_BUFFERS"), samples = get("EGL_SAMPLES");
    if (sampleBuffers == 1 && samples == 2) bits |= kZuGLPrefer2Samples;
    if (sampleBuffers == 1 && samples == 4) bits |= kZuGLPrefer4Samples;
    if (get("EGL_RED_SIZE") == 8 && get("EGL_GREEN_SIZE") == 8 && get("EGL_BLUE_SIZE") == 8) bits |= kZuGLPreferRgb888;
    if (get("EGL_ALPHA_SIZE") != 0) bits |= kZuGLPreferAlpha;
    if (get("EGL_STENCIL_SIZE") != 0) bits |= kZuGLPreferStencil;
    int32_t depth = get("EGL_DEPTH_SIZE");
    if (depth == 24) bits |= kZuGLPreferDepth24;
    if (depth == 32) bits |= kZuGLPreferDepth32;
    return bits;
}

// Returns the index of the highest-scoring usable config, or -1 when none passes the minimum.
// Wanting RGB888, stencil and depth 24, a config with 8-bit red, no alpha, depth 24 and stencil 8
// scores 2 + 8 + 16 + 16 = 42.
int32_t ZuGLPickEGLConfig(const ZuGLConfigAttributes* configs, int32_t count, uint32_t preferences,
                          int32_t versionCode) {
    // Masking off the minor part turns 0x110 into 0x100, which selects the ES 1 bit; 0x200 and
    // above look for the ES 2 bit.
    EGLint renderable = (versionCode & 0xFFFFFF00) == 0x100 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES2_BIT;
    // If no config carries the wanted bit, the filter on it is dropped instead of rejecting the
    // whole list.
    bool anyRenderable = false;
    for (int32_t i = 0; i < count; ++i) anyRenderable = anyRenderable || (configs[i].renderable & renderable);
    // Starting at -1 lets a usable config that scores 0 still be chosen.
    int32_t best = -1, bestScore = -1;
    for (int32_t i = 0; i < count; ++i) {
        const ZuGLConfigAttributes& c = configs[i];
        if (anyRenderable && !(c.renderable & renderable)) continue;
        // Hard minimum: RGB 565, 16-bit depth, not marked slow, and usable for a window.
        if (c.red < 5 || c.green < 6 || c.blue < 5 || c.caveat == EGL_SLOW_CONFIG || c.depth < 16 ||
            !(c.surfaceType & EGL_WINDOW_BIT))
            continue;
        int32_t score = 0;
        // Scores when 8-bit red is both wanted and present, or neither; red above 8 bits earns
        // nothing.
        if ((c.red == 8) == ((preferences & kZuGLPreferRgb888) != 0) && c.red <= 8) score += 2;
        if ((c.samples == 2 && (preferences & kZuGLPrefer2Samples)) || (c.samples == 4 && (preferences & kZuGLPrefer4Samples))) score += 4;
        // An exact match of wanted and present alpha outweighs colour and samples together (8
        // against 2 + 4).
        if ((c.alpha != 0) == ((preferences & kZuGLPreferAlpha) != 0)) score += 8;
        if (c.stencil != 0 && (preferences & kZuGLPreferStencil)) score += 16;
        if ((c.depth == 24 && (preferences & kZuGLPreferDepth24)) || (c.depth == 32 && (preferences & kZuGLPreferDepth32))) score += 16;
        // Strictly greater, so of equal scores the earliest in the driver's order wins.
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Writes *config only when it returns true. The first eglGetConfigs call just counts, the second
// fills the handles.
bool ZuGLChooseEGLConfig(EGLDisplay display, EGLConfig* config) {
    uint32_t preferences = ZuGLReadEGLPreferences();
    EGLint count = 0;
    if (!ZU_DRIVER(eglGetConfigs)(display, nullptr, 0, &count) || count <= 0) return false;
    auto* handles = static_cast<EGLConfig*>(zu::malloc(sizeof(EGLConfig) * static_cast<size_t>(count)));
    auto* attributes =
        static_cast<ZuGLConfigAttributes*>(zu::malloc(sizeof(ZuGLConfigAttributes) * static_cast<size_t>(count)));
    bool found = false;
    // The driver writes count again here, and the loop below relies on that new value.
    if (handles && attributes && ZU_DRIVER(eglGetConfigs)(display, handles, count, &count)) {
        for (EGLint i = 0; i < count; ++i) {
            auto get = [&](EGLint name) {
                EGLint value = 0;
                ZU_DRIVER(eglGetConfigAttrib)(display, handles[i], name, &value);
                return value;
            };
            // The values are positional, so their order must stay that of the struct's fields.
            attributes[i] = {get(EGL_RED_SIZE),     get(EGL_GREEN_SIZE),     get(EGL_BLUE_SIZE),
                             get(EGL_ALPHA_SIZE),   get(EGL_DEPTH_SIZE),     get(EGL_STENCIL_SIZE),
                             get(EGL_SAMPLES),      get(EGL_RENDERABLE_TYPE), get(EGL_CONFIG_CAVEAT),
                             get(EGL_SURFACE_TYPE)};
        }
        int32_t best = ZuGLPickEGLConfig(attributes, count, preferences, api::k7qGLGetInt(K7Q_GL_ES_VERSION));
        if (best >= 0) {
            *config = handles[best];
            found = true;
        }
    }
    zu::free(handles);
    zu::free(attributes);
    return found;
}

// Finds a whole word in a space-separated list: "GL_EXT_texture" does not match inside
// "GL_EXT_texture_buffer". Null arguments and an empty token give false.
bool ZuGLHasToken(const char* list, const char* token) {
    if (!list || !token || !*token) return false;
    size_t length = std::strlen(token);
    for (const char* p = list; *p;) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        // Comparing lengths first rules out prefixes; the empty word after trailing spaces cannot
        // match a non-empty token.
        if (static_cast<size_t>(end - p) == length && std::strncmp(p, token, length) == 0) return true;
        p = end;
    }
    return false;
}

}  // namespace zu
