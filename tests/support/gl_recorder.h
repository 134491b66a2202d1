// A recording table between the engine GL layer and the launcher's table: it replaces the
// module's bound GL ES and EGL records with counters that forward to what was bound, and
// can answer some calls itself (version, renderer, vendor and extension strings, EGL config
// lists, a current context, the surface size, k7qGLGetInt 2 = 1) and deliver the platform's
// GL suspend and resume notifications on demand.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/gx/gl/gl_headers.h"

namespace zu::test {

// Puts its own functions into g_api while keeping the earlier pointers in inner_, so engine code
// calls through the table as before. A wrapped call passes through Rec, which counts it, then
// takes the entry in answers_ if there is one and otherwise goes on to inner_. The built-in
// answers look at the fake state (context, strings, configs) and forward when it is not set. A few
// launcher entries are replaced outright and bypass the counting. All of it shares the single
// object from Get(), and Install has to come before any fake is set up because it resets that
// object.
struct FakeEglConfig {
    EGLint id, red, green, blue, alpha, depth, stencil, samples, renderable, caveat, surfaceType;
};

class GlRecorder {
public:
    // The table holds plain function pointers with no room for an object, so the static functions
    // find their state through this one instance.
    static GlRecorder& Get() {
        static GlRecorder recorder;
        return recorder;
    }

    // Wraps the records bound now; call after binding the table.
    void Install() {
        *this = GlRecorder{};
        // The assignment above has just dropped every count, answer and fake from an earlier test.
        // Uninstall must come before a second Install, or inner_ would save the recorder's own
        // functions and a forwarded call would come back to itself.
        installed_ = true;
// The list expands to one Wrap per entry; decltype yields the function type from which Rec takes
// its result and arguments. The mask and binding columns are not used here.
#define K7Q_GLES_ENTRY(name, mask, binding) Wrap<kApi_##name, decltype(::name)>();
#include "launcher/host/gl/gles_entries.def"
        // These entries skip Rec, so Count and Log never see them and a function given to Answer
        // for them has no effect.
        Override(kApi_k7qGLGetInt, &GlGetInt);
        Override(kApi_k7qGLRegister, &GlRegister);
        Override(kApi_k7qGLUnRegister, &GlUnRegister);
        Override(kApi_k7qSurfaceGetInt, &SurfaceGetInt);
        Override(kApi_k7qPointerSetInt, &PointerSetInt);
        Override(kApi_k7qSurfaceSetup, &SurfaceSetup);
        Override(kApi_k7qSurfaceRegister, &Register);
        Override(kApi_k7qSurfaceUnRegister, &UnRegister);
    }

    // Puts back what was bound before Install.
    void Uninstall() {
        // A null in inner_ means there is nothing to put back, and that slot of g_api is left as
        // it is.
        for (uint32_t i = 0; i < kApiRecordCount; ++i)
            if (inner_[i]) g_api[i].function = inner_[i];
        installed_ = false;
    }

    // Names are those of kSystemApiNames; one that was not called since the last reset gives 0.
    int Count(const std::string& name) const {
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }
    // Calls of every GL ES function since the last reset.
    int GlCalls() const {
        // Only names that begin with "gl" count: three glClear calls and one eglGetError give 3,
        // since "gl" sits at position 1 in the latter.
        int n = 0;
        for (auto& [name, count] : counts_)
            if (name.rfind("gl", 0) == 0) n += count;
        return n;
    }
    // Forgets the calls only; answers, strings and the fake context stay.
    void ResetCounts() {
        counts_.clear();
        log_.clear();
    }
    // Names in call order, filled only while SetLogging is on.
    const std::vector<std::string>& Log() const { return log_; }

    // A fake GL: a current context is adopted, strings and configs answered here.
    void FakeContext(int32_t version, const std::string& versionText = "OpenGL ES 3.1 fake",
                     const std::string& extensions = "") {
        // Leaves fakeReleased_ alone: after an eglTerminate the context still reads as gone until
        // SetFakeReleased(false) or a new Install.
        fakeContext_ = true;
        version_ = version;
        strings_[GL_VERSION] = versionText;
        strings_[GL_EXTENSIONS] = extensions;
        strings_[GL_RENDERER] = "fake renderer";
        strings_[GL_VENDOR] = "fake vendor";
    }
    // Works without a fake context too. With one, call it after FakeContext, which overwrites the
    // version, extension, renderer and vendor strings.
    void AnswerString(GLenum name, const std::string& text) { strings_[name] = text; }
    // An empty list sends config queries back to the bound functions.
    void AnswerConfigs(std::vector<FakeEglConfig> configs) { configs_ = std::move(configs); }
    void AnswerSuspendWithApp(bool on) { suspendWithApp_ = on; }
    // The width is also the switch: at 0 or below, surface queries are forwarded again.
    void AnswerSurface(int32_t width, int32_t height, int32_t rotation = 0) {
        surface_[0] = width;
        surface_[1] = height;
        surface_[2] = rotation;
    }
    // The platform's GL ES version code (k7qGLGetInt 0), without a fake context too.
    void AnswerVersion(int32_t version) {
        version_ = version;
        answerVersion_ = true;
    }
    // Any GL ES or EGL entry answered by the test's own function (still counted).
    template <typename F>
    void Answer(uint32_t index, F* function) {
        // The type is erased here and Rec casts back to the entry's own type, so the function must
        // have exactly that signature. It replaces a built-in answer at the same index.
        answers_[index] = reinterpret_cast<void (*)()>(function);
    }
    // Proc addresses: names answered null (a driver that lacks them).
    void HideProc(const std::string& name) { hiddenProcs_.push_back(name); }

    // The platform's GL notifications, run here as inside k7qDeviceYield.
    void Suspend() { Deliver(0); }
    void Resume() { Deliver(1); }
    // True only while both the suspend and the resume callback are held.
    bool SuspendRegistered() const { return glCallbacks_[0] != nullptr && glCallbacks_[1] != nullptr; }

    std::map<int32_t, int32_t> pointer;  // k7qPointerSetInt property -> last value
    int32_t surfaceSetupDirection = -1;

private:
    using Callback = int32_t (*)(void*, void*);

    template <uint32_t Index, typename F>
    struct Rec;
    template <uint32_t Index, typename R, typename... A>
    struct Rec<Index, R(A...)> {
        // Each index gets its own instantiation, which is how a bare function pointer knows which
        // entry it stands for. Nothing here locks, so recorded calls must not overlap between
        // threads.
        static R Call(A... arguments) {
            GlRecorder& r = Get();
            const char* name = k7q::kSystemApiNames[Index];
            ++r.counts_[name];
            if (r.logging_) r.log_.push_back(name);
            // The call is already counted by now, so answered calls show up in Count as well.
            if (void (*own)() = r.answers_[Index]) return reinterpret_cast<R (*)(A...)>(own)(arguments...);
            return reinterpret_cast<R (*)(A...)>(r.inner_[Index])(arguments...);
        }
    };

    template <uint32_t Index, typename F>
    void Wrap() {
        // The old pointer has to be saved before the next line overwrites it.
        inner_[Index] = g_api[Index].function;
        g_api[Index].function = reinterpret_cast<void (*)()>(&Rec<Index, F>::Call);
    }
    template <typename F>
    void Override(uint32_t index, F* function) {
        inner_[index] = g_api[index].function;
        g_api[index].function = reinterpret_cast<void (*)()>(function);
    }
    template <typename F>
    static F* Inner(uint32_t index) {
        return reinterpret_cast<F*>(Get().inner_[index]);
    }

    GlRecorder() {
        // Set in the constructor so that the fresh object made by Install brings these back in
        // place of a test's own answers.
        answers_[kApi_glGetString] = reinterpret_cast<void (*)()>(&GetString);
        answers_[kApi_eglGetCurrentContext] = reinterpret_cast<void (*)()>(&CurrentContext);
        answers_[kApi_eglGetCurrentDisplay] = reinterpret_cast<void (*)()>(&CurrentDisplay);
        answers_[kApi_eglGetCurrentSurface] = reinterpret_cast<void (*)()>(&CurrentSurface);
        answers_[kApi_eglGetConfigs] = reinterpret_cast<void (*)()>(&GetConfigs);
        answers_[kApi_eglGetConfigAttrib] = reinterpret_cast<void (*)()>(&GetConfigAttrib);
        answers_[kApi_eglGetProcAddress] = reinterpret_cast<void (*)()>(&GetProcAddress);
        answers_[kApi_eglTerminate] = reinterpret_cast<void (*)()>(&Terminate);
    }
    static EGLBoolean Terminate(EGLDisplay display) {
        GlRecorder& r = Get();
        if (!r.fakeContext_) return Inner<decltype(::eglTerminate)>(kApi_eglTerminate)(display);
        // Makes CurrentContext report no context from here on, while the fake display and surface
        // are still answered.
        r.fakeReleased_ = true;
        return EGL_TRUE;
    }

    void Deliver(int32_t id) {
        // Without a registered callback the notification is dropped; otherwise the user pointer
        // goes in as the second argument.
        if (Callback c = glCallbacks_[id]) c(nullptr, glUser_[id]);
    }

    static const GLubyte* GetString(GLenum name) {
        GlRecorder& r = Get();
        auto it = r.strings_.find(name);
        // The pointer stays good while that string is unchanged; adding other names does not move
        // it, but Install does away with it.
        if (it != r.strings_.end()) return reinterpret_cast<const GLubyte*>(it->second.c_str());
        return Inner<decltype(::glGetString)>(kApi_glGetString)(name);
    }
    // The adopted context lives only while it was not released.
    static EGLContext CurrentContext() {
        GlRecorder& r = Get();
        // The handle is just a non-null marker and must not be dereferenced.
        if (r.fakeContext_) return r.fakeReleased_ ? EGL_NO_CONTEXT : reinterpret_cast<EGLContext>(0x7c0);
        return Inner<decltype(::eglGetCurrentContext)>(kApi_eglGetCurrentContext)();
    }
    static EGLDisplay CurrentDisplay() {
        if (Get().fakeContext_) return reinterpret_cast<EGLDisplay>(0x7d0);
        return Inner<decltype(::eglGetCurrentDisplay)>(kApi_eglGetCurrentDisplay)();
    }
    static EGLSurface CurrentSurface(EGLint which) {
        if (Get().fakeContext_) return reinterpret_cast<EGLSurface>(0x7e0);
        return Inner<decltype(::eglGetCurrentSurface)>(kApi_eglGetCurrentSurface)(which);
    }
    static EGLBoolean GetConfigs(EGLDisplay display, EGLConfig* configs, EGLint size, EGLint* count) {
        GlRecorder& r = Get();
        if (r.configs_.empty()) return Inner<decltype(::eglGetConfigs)>(kApi_eglGetConfigs)(display, configs, size, count);
        *count = static_cast<EGLint>(r.configs_.size());
        // A null array asks for the count alone. Handles are the index plus one, so that the first
        // config is not a null handle: three configs give 1, 2 and 3.
        if (configs)
            for (EGLint i = 0; i < size && i < *count; ++i)
                configs[i] = reinterpret_cast<EGLConfig>(static_cast<intptr_t>(i + 1));
        return EGL_TRUE;
    }
    static EGLBoolean GetConfigAttrib(EGLDisplay display, EGLConfig config, EGLint name, EGLint* value) {
        GlRecorder& r = Get();
        if (r.configs_.empty())
            return Inner<decltype(::eglGetConfigAttrib)>(kApi_eglGetConfigAttrib)(display, config, name, value);
        // Undoes the plus one of GetConfigs, so handle 1 reads index 0; a handle outside the list
        // makes at() throw.
        const FakeEglConfig& c = r.configs_.at(static_cast<size_t>(reinterpret_cast<intptr_t>(config) - 1));
        switch (name) {
            case EGL_CONFIG_ID: *value = c.id; break;
            case EGL_RED_SIZE: *value = c.red; break;
            case EGL_GREEN_SIZE: *value = c.green; break;
            case EGL_BLUE_SIZE: *value = c.blue; break;
            case EGL_ALPHA_SIZE: *value = c.alpha; break;
            case EGL_DEPTH_SIZE: *value = c.depth; break;
            case EGL_STENCIL_SIZE: *value = c.stencil; break;
            case EGL_SAMPLES: *value = c.samples; break;
            case EGL_RENDERABLE_TYPE: *value = c.renderable; break;
            case EGL_CONFIG_CAVEAT: *value = c.caveat; break;
            case EGL_SURFACE_TYPE: *value = c.surfaceType; break;
            // Attributes that FakeEglConfig does not carry read as 0, and the call still succeeds.
            default: *value = 0; break;
        }
        return EGL_TRUE;
    }
    static __eglMustCastToProperFunctionPointerType GetProcAddress(const char* name) {
        GlRecorder& r = Get();
        // Checked first, so a hidden name is null with or without the fake context.
        for (const std::string& hidden : r.hiddenProcs_)
            if (hidden == name) return nullptr;
        // Every other name gets the same non-null address, enough for a lookup to succeed; the
        // function behind it does nothing.
        if (r.fakeContext_) return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&NoDriver);
        return Inner<decltype(::eglGetProcAddress)>(kApi_eglGetProcAddress)(name);
    }
    static void NoDriver() {}

    static int32_t GlGetInt(int32_t property) {
        GlRecorder& r = Get();
        if (property == 2 && r.suspendWithApp_) return 1;
        if (property == 0 && (r.fakeContext_ || r.answerVersion_)) return r.version_;
        return Inner<int32_t(int32_t)>(kApi_k7qGLGetInt)(property);
    }
    static int GlRegister(int32_t id, const void* function, void* user) {
        // Id 0 is suspend and 1 is resume, the indexes that Deliver uses; others are refused with
        // 1 and change nothing.
        if (id < 0 || id > 1) return 1;
        Get().glCallbacks_[id] = reinterpret_cast<Callback>(const_cast<void*>(function));
        Get().glUser_[id] = user;
        return 0;
    }
    static int GlUnRegister(int32_t id, const void* function) {
        // Only the function now registered under the id can be taken out; a mismatch returns 1 and
        // keeps the callback.
        if (id < 0 || id > 1 || reinterpret_cast<const void*>(Get().glCallbacks_[id]) != function) return 1;
        Get().glCallbacks_[id] = nullptr;
        return 0;
    }
    static int32_t SurfaceGetInt(int32_t property) {
        GlRecorder& r = Get();
        // With AnswerSurface(1280, 720, 1), properties 0 and 4 give 1280, 1 and 5 give 720, and 11
        // gives 1; the rest are forwarded.
        if (r.surface_[0] > 0) {
            if (property == 0 || property == 4) return r.surface_[0];
            if (property == 1 || property == 5) return r.surface_[1];
            if (property == 11) return r.surface_[2];
        }
        return Inner<int32_t(int32_t)>(kApi_k7qSurfaceGetInt)(property);
    }
    static int PointerSetInt(int32_t property, int32_t value) {
        // Recorded for the test and reported as done, without reaching the bound function.
        Get().pointer[property] = value;
        return 0;
    }
    static int SurfaceSetup(uint32_t, int32_t, int32_t, int32_t direction) {
        Get().surfaceSetupDirection = direction;
        return 0;
    }
    // Accepts surface callbacks but does not keep them, so the recorder never delivers any.
    static int Register(int32_t, const void*, void*) { return 0; }
    static int UnRegister(int32_t, const void*) { return 0; }

public:
    // The fake context counts as released after EGL was terminated (and current again on
    // the next adoption when the test says so).
    void SetFakeReleased(bool released) { fakeReleased_ = released; }
    void SetLogging(bool on) { logging_ = on; }

private:
    // These initial values are also what each Install returns to.
    bool installed_ = false, answerVersion_ = false, fakeContext_ = false, fakeReleased_ = false, suspendWithApp_ = false, logging_ = false;
    int32_t version_ = 0x200;
    int32_t surface_[3] = {0, 0, 0};
    std::map<GLenum, std::string> strings_;
    std::vector<FakeEglConfig> configs_;
    std::vector<std::string> hiddenProcs_;
    std::map<std::string, int> counts_;
    std::vector<std::string> log_;
    Callback glCallbacks_[2] = {};
    void* glUser_[2] = {};
    // Indexed like g_api, as is answers_; a null in answers_ means the call goes on to inner_.
    void (*inner_[kApiRecordCount])() = {};
    void (*answers_[kApiRecordCount])() = {};
};

}  // namespace zu::test
