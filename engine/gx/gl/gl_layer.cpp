// Start-up, settings, listeners, the record heap, swapping, suspend and resume.
#include "engine/gx/gl/gl_layer.h"

#include <cstring>

#include "api/k7q_surface.h"
#include "engine/gx/gl/gl_state.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu {
namespace gl {
namespace {

// The one instance behind Layer(), shared by the layer's entry points.
LayerState g_layer;

// Settings table: the key of each slot and its default; null keys are not read.
constexpr int32_t kDefaultSuspend = 0x7fff0001;
struct SettingRow {
    const char* key;
    int32_t fallback;
};
// A row's position is its setting index, so the rows must stay in the order of the kZuGL setting
// constants. Rows with kDefaultSuspend have no fixed default: FillSettings turns it into 1 or 0.
constexpr SettingRow kSettings[kZuGLSettingCount] = {
    {nullptr, 0},           {nullptr, 0},        {nullptr, 0},       {"VirtualWidth", -1},
    {"VirtualHeight", -1},  {"VirtualRotate", 0}, {"VirtualLetterbox", 0}, {"VirtualResolution", 1},
    {"VirtualPointerFix", 0}, {"ConsistentHandles", 1}, {"CacheState", 1}, {"CacheTextures", kDefaultSuspend},
    {"CacheVBOs", kDefaultSuspend}, {"CacheSurfaces", kDefaultSuspend}, {"CacheShaders", kDefaultSuspend},
    {"CacheVBOPointers", 0}, {"VirtualX", 0},     {"VirtualY", 0},    {"VirtualScaleX", 1},
    {"VirtualScaleY", 1},   {nullptr, 0},
};

// Suspend sends key 0 while the old context still exists; resume sends key 1 once the object
// tables are back.
void NotifyListeners(int32_t key) {
    // A listener may remove itself: walk a copy.
    Listener copy[kZuGLListenerMax];
    // The count belongs to the copy. A listener added by a callback waits for the next
    // notification, and one removed by an earlier callback is still called in this pass, so its
    // userData must outlive the pass.
    int32_t count = g_layer.listenerCount;
    std::memcpy(copy, g_layer.listeners, sizeof copy);
    for (int32_t i = 0; i < count; ++i)
        if (copy[i].key == key) copy[i].callback(nullptr, copy[i].userData);
}

int32_t OnScreenSize(void* systemData, void*) {
    // {id, width, height, rotation}
    if (!systemData) return 0;
    // The id in record[0] is not used.
    const auto* record = static_cast<const int32_t*>(systemData);
    ZuGLUpdateVirtualScreen(record[1], record[2], record[3]);
    return 0;
}

// Needs the suspend answer first, because four cache defaults depend on it.
void FillSettings(bool suspendWithApp) {
    for (int32_t i = 0; i < kZuGLSettingCount; ++i) {
        const SettingRow& row = kSettings[i];
        if (!row.key) continue;
        // The value starts as the default, and whatever the configuration call writes replaces it.
        int32_t value = row.fallback == kDefaultSuspend ? (suspendWithApp ? 1 : 0) : row.fallback;
        api::k7qConfigGetInt("gl", row.key, &value);
        g_layer.settings[i] = value;
    }
    // Relies on the four cache settings being consecutive. Any one of them forces consistent
    // handles on, even over a configured 0: with suspendWithApp true and nothing configured, all
    // four are 1 and so is ConsistentHandles.
    for (int32_t i = kZuGLCacheTextures; i <= kZuGLCacheShaders; ++i)
        if (g_layer.settings[i] != 0) g_layer.settings[kZuGLConsistentHandles] = 1;
}

void* HeapAlloc(size_t n) { return api::k7qMallocBase(n); }
void* HeapRealloc(void* p, size_t n) { return api::k7qReallocBase(p, n); }
void HeapFree(void* p) { api::k7qFreeBase(p); }
// The C library's memory functions while the layer allocates its records.
constexpr MemoryFunctions kGLHeapAllocators = {&HeapAlloc, &HeapRealloc, &HeapFree};
// The error text in ZuGLAllocRecord spells this number out twice, so change them together.
constexpr int32_t kRecordHeap = 6;

}  // namespace

LayerState& Layer() { return g_layer; }

// The record goes first, since the assignment overwrites the pointer to it. Listeners and the init
// count are cleared as well.
void LayerReset() {
    if (g_layer.record) ZuGLDestroyStateCache();
    g_layer = LayerState{};
}

// Returns whether the driver call is needed. Both lists must have equal length, as values are
// stepped through by the slots.
bool Store(std::initializer_list<int32_t*> slots, std::initializer_list<int32_t> values) {
    // With the cache off the driver call is made but the record stays as it was. Suspend depends
    // on this to reset GL without losing the state that resume applies.
    if (!g_layer.cacheOn) return true;
    bool same = true;
    auto v = values.begin();
    // After the first difference v stops advancing, which is harmless because it is rewound before
    // the write. With slots 1 and 5 against values 1 and 2, the second differs and both are
    // written.
    for (int32_t* s : slots) same = same && *s == *v++;
    if (same) return false;
    v = values.begin();
    for (int32_t* s : slots) *s = *v++;
    return true;
}

namespace {
template <typename T>
bool StoreTaggedAs(Tagged& slot, int32_t tag, T* components, int32_t count, const T* values) {
    if (!g_layer.cacheOn) return true;
    // Components are compared only under the same tag, since fixed and float hold the same number
    // differently. Fixed 65536 followed by float 1.0f is sent again although both mean one. A NaN
    // never equals itself, so it is sent each time.
    bool same = slot.tag == tag;
    for (int32_t i = 0; same && i < count; ++i) same = components[i] == values[i];
    if (same) return false;
    slot.tag = tag;
    for (int32_t i = 0; i < count; ++i) components[i] = values[i];
    return true;
}
}  // namespace

bool StoreTagged(Tagged& slot, int32_t count, const int32_t* values) {
    return StoreTaggedAs(slot, kTagFixed, slot.v.i, count, values);
}

bool StoreTagged(Tagged& slot, int32_t count, const float* values) {
    return StoreTaggedAs(slot, kTagFloat, slot.v.f, count, values);
}

}  // namespace gl

using gl::Layer;

bool ZuGLInit() {
    gl::LayerState& s = Layer();
    // The count rises even when set-up fails, so each call needs its own ZuGLTerminate. After a
    // failure, later calls return s.ready without a new attempt until the count is back at zero.
    if (s.initCount++ > 0) return s.ready;
    if (!ZuGLSetupContext()) return false;
    bool suspendWithApp = api::k7qGLGetInt(K7Q_GL_SUSPEND_WITH_APP) == 1;
    if (suspendWithApp) {
        api::k7qGLRegister(K7Q_GL_SUSPEND, reinterpret_cast<const void*>(&ZuGLOnSuspend), nullptr);
        api::k7qGLRegister(K7Q_GL_RESUME, reinterpret_cast<const void*>(&ZuGLOnResume), nullptr);
        s.suspendRegistered = true;
    }
    gl::FillSettings(suspendWithApp);
    s.settings[kZuGLVersion] = s.version;
    ZuGLLoadExtensions();
    api::k7qSurfaceSetup(static_cast<uint32_t>(api::k7qSurfaceGetInt(K7Q_SURFACE_PIXEL_TYPE)), 0, 0, 4);
    ZuGLRefreshVirtualScreen();
    // Zero means registered. The flag lets ZuGLTerminate unregister only what was registered.
    s.screenSizeRegistered = api::k7qSurfaceRegister(K7Q_SURFACE_CALLBACK_SIZE,
                                                     reinterpret_cast<const void*>(&gl::OnScreenSize), nullptr) == 0;
    // Comes before the blit program, which resume looks up in the program table.
    gl::ObjectTablesInit();
    gl::ReadDefaultFramebuffer();
    ZuGLCreateBlitProgram();
    ZuGLCreateStateCache();
    s.glDown = false;
    return true;
}

void ZuGLTerminate() {
    gl::LayerState& s = Layer();
    if (s.initCount <= 0) return;
    // Only the last matching call tears down, and a layer that never became ready just gives its
    // count back.
    if (--s.initCount > 0 || !s.ready) return;
    if (s.suspendRegistered) {
        api::k7qGLUnRegister(K7Q_GL_SUSPEND, reinterpret_cast<const void*>(&ZuGLOnSuspend));
        api::k7qGLUnRegister(K7Q_GL_RESUME, reinterpret_cast<const void*>(&ZuGLOnResume));
        s.suspendRegistered = false;
    }
    // The module may be unloaded after this: no notification may still point into it.
    if (s.screenSizeRegistered) {
        api::k7qSurfaceUnRegister(K7Q_SURFACE_CALLBACK_SIZE, reinterpret_cast<const void*>(&gl::OnScreenSize));
        s.screenSizeRegistered = false;
    }
    // GL objects go while the context still exists, so releasing EGL has to stay last.
    ZuGLDestroyBlitProgram();
    gl::ObjectTablesTerminate();
    ZuGLDestroyStateCache();
    ZuGLReleaseEGL(false);
    // Makes a later ZuGLSuspend return at once; ZuGLResume refuses because the count is zero.
    s.glDown = true;
}

bool ZuGLIsReady() { return Layer().ready; }

void ZuGLSwapBuffers() {
    if (Layer().display != EGL_NO_DISPLAY) ZU_DRIVER(eglSwapBuffers)(Layer().display, Layer().surface);
}

EGLDisplay ZuGLGetEGLDisplay() { return Layer().display; }
EGLSurface ZuGLGetEGLSurface() { return Layer().surface; }
EGLContext ZuGLGetEGLContext() { return Layer().context; }

int32_t ZuGLVersion() { return Layer().version; }
bool ZuGLIsES2() { return Layer().es2; }
bool ZuGLIsES3() { return Layer().es3; }
bool ZuGLIsES31() { return Layer().es31; }

int32_t ZuGLGetInt(int32_t index) {
    const gl::LayerState& s = Layer();
    // The cases override the settings of the same index with values in use: index 3 gives the
    // surface width, not the configured VirtualWidth of -1. Indexes without a case return the
    // stored setting, and those out of range return 0.
    switch (index) {
        case 0: return s.screen.width;
        case 1: return s.screen.height;
        // The two rotations add up modulo 4, so 3 and 2 give 1. While a framebuffer object is
        // bound the answer is 0.
        case 2: return s.fboBound ? 0 : (s.screen.rotation + s.screen.surfaceRotation) % 4;
        case 3: return s.screen.surfaceWidth;
        case 4: return s.screen.surfaceHeight;
        case 16: return s.screen.insetX;
        case 17: return s.screen.insetY;
        // Scales are reported in thousandths, cut towards zero: 1.5 becomes 1500.
        case 18: return static_cast<int32_t>(s.screen.scaleX * 1000.0f);
        case 19: return static_cast<int32_t>(s.screen.scaleY * 1000.0f);
        default: return index >= 0 && index < kZuGLSettingCount ? s.settings[index] : 0;
    }
}

void ZuGLSetInt(int32_t index, int32_t value) {
    if (index < 0 || index >= kZuGLSettingCount) return;
    Layer().settings[index] = value;
    if (index >= kZuGLVirtualWidth && index <= kZuGLVirtualPointerFix) ZuGLRefreshVirtualScreen();
}

// Returns 0 on success and 1 when the table is full. Duplicates are accepted, and each entry is
// called.
int32_t ZuGLAddContextListener(int32_t key, ZuGLContextCallback callback, void* userData) {
    gl::LayerState& s = Layer();
    if (s.listenerCount >= kZuGLListenerMax) return 1;
    s.listeners[s.listenerCount++] = {key, callback, userData};
    return 0;
}

// Closes the gaps in place and keeps the order. Every entry with this key and callback goes,
// whatever its userData: from A, B, A, removing A leaves B. Returns 1 if nothing matched.
int32_t ZuGLRemoveContextListener(int32_t key, ZuGLContextCallback callback) {
    gl::LayerState& s = Layer();
    int32_t kept = 0;
    for (int32_t i = 0; i < s.listenerCount; ++i)
        if (s.listeners[i].key != key || s.listeners[i].callback != callback) s.listeners[kept++] = s.listeners[i];
    bool removed = kept != s.listenerCount;
    s.listenerCount = kept;
    return removed ? 0 : 1;
}

// The old heap id is saved in the initialiser, before the body changes it. Scopes may nest if they
// end in reverse order, as each puts back what it found.
ZuGLHeapScope::ZuGLHeapScope() : heap_(api::k7qMemoryGetInt(K7Q_MEMORY_PROP_HEAP_ID)) {
    api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, gl::kRecordHeap);
    crt_get_memory_functions(&functions_);
    crt_set_memory_functions(&gl::kGLHeapAllocators);
}

ZuGLHeapScope::~ZuGLHeapScope() {
    crt_set_memory_functions(&functions_);
    api::k7qMemorySetInt(K7Q_MEMORY_PROP_HEAP_ID, heap_);
}

// Returns raw memory or null: the caller constructs the object in it and runs the destructor
// before ZuGLFreeRecord.
void* ZuGLAllocRecord(size_t size, const char* what) {
    void* p;
    {
        ZuGLHeapScope scope;
        p = zu::malloc(size);
    }
    // The scope has ended by now, so printing the message does not run with the record heap
    // selected.
    if (!p)
        k7qDebugErrorPrintf("GL layer: no room for the %s (%zu bytes) in heap 6; raise [K7Q] MemSize6", what, size);
    return p;
}

void ZuGLFreeRecord(void* record) {
    if (!record) return;
    // The block must be freed under the same heap and memory functions it was allocated with.
    ZuGLHeapScope scope;
    zu::free(record);
}

int32_t ZuGLOnSuspend(void*, void*) {
    ZuGLSuspend();
    return 0;
}

// The result of ZuGLResume is dropped here; a failed context has already been reported there.
int32_t ZuGLOnResume(void*, void*) {
    ZuGLResume();
    return 0;
}

void ZuGLSuspend() {
    gl::LayerState& s = Layer();
    if (s.glDown) return;
    // Matrices are read back from the driver for the fixed-function pipeline only. GL ES 1.0 has
    // no glGetFloatv, hence the version test.
    if (!s.es2 && s.version > 0x100 && s.record) {
        ZU_DRIVER(glGetFloatv)(GL_MODELVIEW_MATRIX, s.record->modelView);
        ZU_DRIVER(glGetFloatv)(GL_PROJECTION_MATRIX, s.record->projection);
        for (int32_t u = 0; u < s.record->unitCount; ++u) {
            ZU_DRIVER(glActiveTexture)(GL_TEXTURE0 + u);
            ZU_DRIVER(glGetFloatv)(GL_TEXTURE_MATRIX, s.record->unit[u].matrix);
        }
        ZU_DRIVER(glActiveTexture)(s.record->activeUnit);
    }
    // Must precede the listeners and the reset below: their calls then reach the driver without
    // overwriting the record that resume applies.
    ZuGLSetStateCacheOn(false);
    gl::NotifyListeners(0);
    // Back to GL's defaults before the context goes, as a fresh record has them.
    if (auto* fresh = static_cast<gl::StateRecord*>(ZuGLAllocRecord(sizeof(gl::StateRecord), "default GL state"))) {
        // Construction and destruction are explicit because the memory is raw. If the allocation
        // fails, suspend goes on without the reset.
        new (fresh) gl::StateRecord();
        gl::StateRecordFillDefaults(*fresh);
        gl::StateRecordApply(*fresh);
        fresh->~StateRecord();
        ZuGLFreeRecord(fresh);
    }
    gl::ObjectTablesSuspend();
    if (s.angle) {
        ZuGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        ZU_DRIVER(glClear)(GL_DEPTH_BUFFER_BIT);
        ZU_DRIVER(glBindTexture)(GL_TEXTURE_2D, 0);
        // GL_TEXTURE_2D is a valid capability only in the fixed-function versions.
        if (!s.es2) ZU_DRIVER(glDisable)(GL_TEXTURE_2D);
        ZuGLDrawQuad(0, 0, api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH),
                     api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT), 0, 0, 1, 1, 0, 0, 0, 0);
    }
    // The blit program served the read-back and the clear above; now programs may go.
    gl::ShaderTablesSuspend();
    // Presents the picture just cleared while the surface still exists.
    if (s.rendererQuirk != 0) ZuGLSwapBuffers();
    ZuGLReleaseEGL(true);
    s.glDown = true;
}

bool ZuGLResume() {
    gl::LayerState& s = Layer();
    if (!s.glDown || s.initCount <= 0) return false;
    // A context that cannot be made now may be made at the next resume: stay down, keep the
    // saved records, and say so.
    if (!ZuGLSetupContext()) {
        k7qDebugErrorPrintf("GL layer: the GL context could not be re-created on resume; GL stays down");
        return false;
    }
    // The context is new, so extensions are looked up again before anything uses them.
    ZuGLLoadExtensions();
    // Read before any framebuffer object is made again, while GL's own is bound.
    gl::ReadDefaultFramebuffer();
    gl::ObjectTablesResume();
    // A blit program whose shaders were not kept is made again from its sources.
    if (s.es2 && s.blitProgram && gl::MapName(gl::kProgramTable, s.blitProgram) == 0) {
        ZuGLDeleteProgramObject(s.blitProgram);
        s.blitProgram = 0;
        ZuGLCreateBlitProgram();
    }
    // Runs before the record is applied, so state that a listener changes here is set back to the
    // recorded values.
    gl::NotifyListeners(1);
    if (s.record) {
        gl::StateRecordApply(*s.record);
        if (!s.es2 && s.version > 0x100) {
            // The matrices read back at suspend.
            ZU_DRIVER(glMatrixMode)(GL_PROJECTION);
            ZU_DRIVER(glLoadMatrixf)(s.record->projection);
            ZU_DRIVER(glMatrixMode)(GL_MODELVIEW);
            ZU_DRIVER(glLoadMatrixf)(s.record->modelView);
            // Comes last, because glLoadMatrixf acts on whichever mode is current.
            ZU_DRIVER(glMatrixMode)(s.matrixMode);
        }
    }
    // Outside the record test, so the viewport returns even when no record exists.
    ZuGLViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    s.glDown = false;
    // Turned on only after the state has been sent again; the fresh context needs those calls even
    // where the values equal the recorded ones.
    ZuGLSetStateCacheOn(s.settings[kZuGLCacheState] != 0);
    return true;
}

}  // namespace zu
