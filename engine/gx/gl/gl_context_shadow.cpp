// Context shadowing. The entry list and its image copies live in the "ContextShadow" bucket
// (or, when the platform suspends GL with the application, in platform heap 6), reached by
// installing the shadow allocator as the C library's memory functions while a scope is open.
// Every allocation made for the shadow is checked: an entry or copy that cannot be had is
// left out and said so, never added half-made.
#include "engine/gx/gl/gl_context_shadow.h"

#include <cstring>
#include <new>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

namespace {

constexpr uint32_t kTexClampedMark = 0x1000000;

// Stops in an attached debugger; otherwise the caller carries on with its own failure path.
void Break() {
    if (api::k7qDebugIsDebuggerPresent()) __builtin_trap();
}

// The value starts as the fallback, so a key the lookup does not write yields the fallback.
int32_t Setting(const char* section, const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt(section, key, &value);
    return value;
}

// A node of the circular list. The plain base serves as the sentinel, which is why its handlers do
// nothing. The object pointer is the key for Find and is not owned.
struct Entry {
    virtual ~Entry() = default;
    virtual void Save() {}
    virtual void Restore() {}
    virtual void Invalidate() {}
    Entry* prev = nullptr;
    Entry* next = nullptr;
    void* object = nullptr;

    // Entries come from whatever allocator the open scope installed.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return zu::malloc(size); }
    // Deleting an entry needs an open ZuGxContextShadowMemScope when there is a bucket, so that
    // ShadowFree can tell bucket memory from ordinary memory.
    static void operator delete(void* p) { zu::free(p); }
};

struct State {
    bool listeners = false, active = false;
    bool heap6 = false;
    Entry sentinel;
    char* block = nullptr;
    CZuMemBucketDLBuffer* bucket = nullptr;
    // The functions that were installed before the shadow allocator; they serve pointers from
    // outside the bucket.
    MemoryFunctions fallback{};
    int32_t nesting = 0;
    // Depth counts the resumes now running, one inside another; target names the newest of them,
    // and older ones stop when it is not theirs.
    int32_t restoreDepth = 0, restoreTarget = 0;
    bool redrawNeeded = false;
    bool shadowSurfaces = false;
    int64_t lastProgressMs = 0;
    bool progressDrawn = false;
    int32_t count = 0;
};
State g_shadow;

// An empty list is the sentinel linked to itself, so Unlink and Append need no end cases. A fresh
// State has null links, so this must run before either of them.
void ResetList() {
    g_shadow.sentinel.prev = g_shadow.sentinel.next = &g_shadow.sentinel;
    g_shadow.count = 0;
}

// While a resume runs, adds and replacements are ignored: the uploads and builds it makes would
// otherwise relist objects and delete the entry being restored.
bool Restoring() { return g_shadow.restoreDepth > 0; }

// The null test covers a search made before ResetList has first run.
Entry* Find(const void* object) {
    for (Entry* e = g_shadow.sentinel.next; e && e != &g_shadow.sentinel; e = e->next)
        if (e->object == object) return e;
    return nullptr;
}

void Unlink(Entry* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
    --g_shadow.count;
}

// Entries go to the tail and are restored from the head, so an atlas page listed before its parts
// is made again before they are written into it.
void Append(Entry* e) {
    Entry& s = g_shadow.sentinel;
    e->prev = s.prev;
    e->next = &s;
    s.prev->next = e;
    s.prev = e;
    ++g_shadow.count;
}

// Takes ownership of e. The old entry goes even when e is null, since its saved data may no longer
// match the object; the object is then not listed at all.
void Replace(const void* object, Entry* e, const char* what) {
    if (Entry* old = Find(object)) {
        Unlink(old);
        delete old;
    }
    if (!e) {
        k7qDebugErrorPrintf("GL Context Shadow: no memory for the entry of a %s; it will not be restored", what);
        return;
    }
    Append(e);
}

// The shadow allocator over the bucket.
void ReportExhausted(size_t size) {
    // Chooses which configuration key the message tells the user to raise, and reads its present
    // value.
    const bool terminate = Setting("GL", "EGLTerminateOnSuspend", 0) != 0;
    const char* section = terminate ? "k7q" : "GX";
    const char* key = terminate ? "MemSize6" : "useGLContextShadow";
    const int32_t value = Setting(section, key, 0);
    CZuMemBucket* b = g_shadow.bucket;
    k7qDebugErrorPrintf(
        "GL Context Shadow has run out of memory allocating %d remaining (%d LFB). Increase [%s] %s (currently %d)",
        b->GetFree(), b->GetLargestFreeBlock(), section, key, value);
    (void)size;
    Break();
}

void* ShadowRealloc(void* p, size_t size) {
    CZuMemBucketDLBuffer* b = g_shadow.bucket;
    // Memory obtained before the scope opened can be resized inside it, and must go back to the
    // allocator it came from.
    if (p && !b->Contains(p)) return g_shadow.fallback.realloc(p, size);
    void* q = b->Realloc(p, size);
    // A null result for size 0 is not a failure and is not reported.
    if (!q && size) ReportExhausted(size);
    return q;
}
void* ShadowAlloc(size_t size) { return ShadowRealloc(nullptr, size); }
void ShadowFree(void* p) {
    if (!p) return;
    if (g_shadow.bucket->Contains(p)) {
        g_shadow.bucket->Free(p);
    } else {
        g_shadow.fallback.free(p);
    }
}
constexpr MemoryFunctions kShadowAllocator = {&ShadowAlloc, &ShadowRealloc, &ShadowFree};

struct TextureEntry : Entry {
    CZuTexture* texture() const { return static_cast<CZuTexture*>(object); }
    CZuImage* copy = nullptr;
    // The group that was current when the texture was listed; Restore makes it current again for
    // the upload.
    CZuResGroup* group = nullptr;
    bool storageOnly = false;
    ~TextureEntry() override {
        // The copy was built by placement new in zu::malloc memory, so it is destroyed and freed
        // by hand.
        if (copy) {
            copy->~CZuImage();
            zu::free(copy);
        }
    }
    void Save() override {
        CZuTexture* t = texture();
        // A copy that already holds texels or a palette was filled when the texture was listed.
        // Only a listed but empty copy of an uploaded texture is filled now.
        if (!copy || copy->texels || copy->palette || !(t->flags & kTexUploaded)) return;
        if (g_shadow.shadowSurfaces) g_shadow.redrawNeeded = true;
        copy->ShareData(t->image);
        copy->MakeOwned(3);
    }
    // Only forgets the name and makes no GL call, since the name belonged to the lost context.
    void Invalidate() override {
        CZuTexture* t = texture();
        t->flags &= ~(kTexUploaded | kTexClampedMark);
        t->glName = 0xffffffffu;
    }
    void Restore() override {
        CZuTexture* t = texture();
        // The software flag is off during the rebuild and put back after it. The UV scale is
        // likewise saved, so what the upload writes there does not last.
        const uint32_t software = t->flags & kTexSoftware;
        t->flags &= ~kTexSoftware;
        const uint16_t uv[2] = {t->uvScale[0], t->uvScale[1]};
        if (storageOnly) {
            // The old name is gone, so the flag is cleared before storage is created; the texture
            // counts as uploaded only if that succeeds.
            t->flags &= ~kTexGLName;
            if (ZuGxGLCreateStorage(t)) t->flags |= kTexUploaded;
            t->uvScale[0] = uv[0];
            t->uvScale[1] = uv[1];
            t->flags |= software;
            return;
        }
        // Without saved texels, the upload works from whatever image the texture still has.
        if (copy && copy->texels) t->image.CopyFrom(*copy);
        if (CZuResManager* m = ZuResManager()) m->current = group;
        // An atlas source is written into its page again, as while its group loaded; the page
        // itself, made earlier, came back empty.
        const bool atlas = group && (group->flags & CZuResGroup::kBuildData) && group->buildData;
        // The pending bit is set for the upload alone. If it was already set it stays set; if not,
        // it is cleared again afterwards.
        const uint32_t pending = group ? group->flags & CZuResGroup::kBuildPending : 0;
        if (atlas) group->flags |= CZuResGroup::kBuildPending;
        t->Upload();
        if (atlas && !pending) group->flags &= ~CZuResGroup::kBuildPending;
        t->uvScale[0] = uv[0];
        t->uvScale[1] = uv[1];
        t->flags |= software;
    }
};

// The program is released at suspend and built again at resume, the latter only on back end 3.
struct ShaderEntry : Entry {
    void Save() override { static_cast<CZuGxShaderTechnique*>(object)->ReleaseProgram(); }
    void Restore() override {
        if (g_zuGx && g_zuGx->backEndKind == 3) static_cast<CZuGxShaderTechnique*>(object)->BuildProgram();
    }
};

struct SurfaceEntry : Entry {
    // The size given when the surface was listed, which Resize uses to make it again after Save
    // has released it.
    int32_t width = 0, height = 0;
    CZuGxSurface* surface() const { return static_cast<CZuGxSurface*>(object); }
    void Save() override { surface()->Release(); }
    void Restore() override {
        if (CZuTexture* t = surface()->texture) t->ApplyFilterState(true);
        surface()->Resize(width, height);
    }
};

// Fills the entry's image copy; false when the memory for it cannot be had.
bool MakeCopy(TextureEntry* e, CZuTexture* t) {
    // These textures are listed without a copy, which counts as success.
    if (t->flags & (kTexModifiable | kTexFreeUnlessHw)) return true;
    void* at = zu::malloc(sizeof(CZuImage));
    if (!at) return false;
    e->copy = new (at) CZuImage();
    // ShareData leaves the copy pointing at the texture's own arrays and MakeOwned should replace
    // them. A pointer that is null or still equal to the texture's therefore means the allocation
    // failed. Texels of a shared texture are exempt from the test.
    e->copy->ShareData(t->image);
    e->copy->MakeOwned((t->flags & kTexShared) ? 2u : 3u);
    const bool texelsLost =
        t->image.texels && !(t->flags & kTexShared) && (!e->copy->texels || e->copy->texels == t->image.texels);
    const bool paletteLost = t->image.palette && (!e->copy->palette || e->copy->palette == t->image.palette);
    return !texelsLost && !paletteLost;
}

// Paints the whole screen black with the light bits off, then puts back the material and those
// bits. Without a frame material nothing is drawn.
void CoverScreen() {
    CZuGxContext& c = *g_zuGx;
    const uint32_t saved = c.modeFlags & kZuGxModeLightBits;
    c.modeFlags &= ~kZuGxModeLightBits;
    if (CZuMaterial* m = ZuGxAllocFrameMaterial()) {
        CZuMaterial* previous = c.currentMaterial;
        ZuGxSetMaterial(m);
        const CZuColour black = {0, 0, 0, 255};
        const CZuColour corners[4] = {black, black, black, black};
        ZuGxDrawRectColoured({0, 0}, {int16_t(c.screenWidth), int16_t(c.screenHeight)}, corners);
        ZuGxFlush();
        ZuGxSetMaterial(previous);
    }
    c.modeFlags |= saved;
}

void OnSuspend(void* systemData, void* userData) { ZuGxContextShadowOnSuspend(systemData, userData); }
void OnResume(void* systemData, void* userData) { ZuGxContextShadowOnResume(systemData, userData); }

}  // namespace

ZuGxContextShadowMemScope::ZuGxContextShadowMemScope() {
    if (g_shadow.bucket) {
        crt_get_memory_functions(&saved_);
        // In a nested scope the shadow allocator is already in place. The inner scope then leaves
        // installed_ false, so only the outermost one restores the functions, and fallback never
        // becomes the shadow allocator itself.
        if (saved_.alloc != kShadowAllocator.alloc) {
            g_shadow.fallback = saved_;
            crt_set_memory_functions(&kShadowAllocator);
            installed_ = true;
        }
    } else if (g_shadow.active && g_shadow.heap6) {
        heap_.emplace();
    }
}

ZuGxContextShadowMemScope::~ZuGxContextShadowMemScope() {
    if (installed_) crt_set_memory_functions(&saved_);
}

void ZuGxContextShadowInit() {
    State& s = g_shadow;
    if (s.listeners || s.active) return;
    ResetList();
    const bool suspendWithApp = api::k7qGLGetInt(K7Q_GL_SUSPEND_WITH_APP) == 1;
    const int32_t size = Setting("GX", "useGLContextShadow", suspendWithApp ? 1 : 0);
    if (!size && !suspendWithApp) return;
    if (!Setting("GX", "useLegacyContextShadow", 0)) return;
    for (int32_t slot = 11; slot <= 14; ++slot) ZuGLSetInt(slot, 0);
    s.shadowSurfaces = Setting("GX", "ShadowSurfaces", 0) != 0;
    if (g_zuGx) g_zuGx->progressHook = &ZuGxContextShadowDrawProgress;
    ZuGLAddContextListener(0, &OnSuspend, nullptr);
    ZuGLAddContextListener(1, &OnResume, nullptr);
    s.listeners = true;
    // With a configured size of 0 on a platform that suspends GL with the application, the
    // handlers are installed but no object is listed.
    if (!size) return;
    s.active = true;
    s.progressDrawn = false;
    if (suspendWithApp) {
        // The platform's heap 6 already holds the GL layer's records; the shadow joins them.
        if (g_zuGx) g_zuGx->progressHook = nullptr;
        s.heap6 = true;
        return;
    }
    if (size <= kZuGxShadowOverhead) {
        // Shadowing stays on without a bucket: its allocations use the ordinary functions.
        k7qDebugErrorPrintf("Context shadow must be over '%d'", kZuGxShadowOverhead);
        Break();
        return;
    }
    // A setting of 1000000 gives a bucket of 1000000 - 952 = 999048 bytes.
    const size_t bytes = size_t(size - kZuGxShadowOverhead);
    // No bucket exists yet, so the block comes from the ordinary functions and Terminate frees it
    // outside any scope.
    s.block = static_cast<char*>(zu::malloc(bytes));
    if (!s.block) {
        k7qDebugErrorPrintf("GL Context Shadow: no memory for its %zu bytes; allocations use the ordinary functions",
                            bytes);
        return;
    }
    s.bucket = new CZuMemBucketDLBuffer(s.block, bytes, "ContextShadow");
}

void ZuGxContextShadowTerminate() {
    State& s = g_shadow;
    {
        // The scope must close before the bucket is deleted: entries are freed into the bucket,
        // and the scope's end puts the ordinary functions back.
        ZuGxContextShadowMemScope scope;
        while (s.sentinel.next && s.sentinel.next != &s.sentinel) {
            Entry* e = s.sentinel.next;
            Unlink(e);
            delete e;
        }
    }
    delete s.bucket;
    s.bucket = nullptr;
    zu::free(s.block);
    s.block = nullptr;
    if (s.listeners) {
        ZuGLRemoveContextListener(0, &OnSuspend);
        ZuGLRemoveContextListener(1, &OnResume);
    }
    if (g_zuGx && g_zuGx->progressHook == &ZuGxContextShadowDrawProgress) g_zuGx->progressHook = nullptr;
    // The fresh State has null sentinel links, so ResetList must follow.
    s = State{};
    ResetList();
}

namespace {

// A storage-only entry keeps no image copy: its texture is made again empty.
void AddTextureEntry(CZuTexture* texture, bool storageOnly) {
    if (!g_shadow.active || Restoring() || !texture) return;
    ZuGxContextShadowMemScope scope;
    auto* e = new (std::nothrow) TextureEntry;
    if (e) {
        e->object = texture;
        e->storageOnly = storageOnly;
        e->group = ZuResManager() ? ZuResManager()->current : nullptr;
        if (!storageOnly && !MakeCopy(e, texture)) {
            k7qDebugErrorPrintf("GL Context Shadow: no memory for the image copy of texture 0x%08x",
                                texture->NameHash());
            // The destructor also frees a partly made copy. Passing null on to Replace then drops
            // any older entry of this texture.
            delete e;
            e = nullptr;
        }
    }
    Replace(texture, e, "texture");
}

}  // namespace

void ZuGxContextShadowAddStorage(CZuTexture* texture) { AddTextureEntry(texture, true); }
void ZuGxContextShadowAddTexture(CZuTexture* texture) { AddTextureEntry(texture, false); }

void ZuGxContextShadowAddShader(CZuGxShaderTechnique* technique) {
    if (!g_shadow.active || Restoring() || !technique) return;
    ZuGxContextShadowMemScope scope;
    auto* e = new (std::nothrow) ShaderEntry;
    // A failed allocation still goes to Replace, which removes the old entry and reports the loss.
    if (e) e->object = technique;
    Replace(technique, e, "shader technique");
}

void ZuGxContextShadowAddSurface(CZuGxSurface* surface, int32_t width, int32_t height) {
    if (!g_shadow.active || Restoring() || !surface) return;
    ZuGxContextShadowMemScope scope;
    auto* e = new (std::nothrow) SurfaceEntry;
    if (e) {
        e->object = surface;
        e->width = width, e->height = height;
    }
    Replace(surface, e, "render surface");
}

// There is no Restoring test here, so an object that goes away during a resume still leaves the
// list. An unlisted object is ignored.
void ZuGxContextShadowRemove(const void* object) {
    if (!g_shadow.active) return;
    ZuGxContextShadowMemScope scope;
    if (Entry* e = Find(object)) {
        Unlink(e);
        delete e;
    }
}

void ZuGxContextShadowReplace(const void* oldObject, void* newObject) {
    if (!g_shadow.active || Restoring()) return;
    // Only the key changes: the entry keeps its place, copy and group, and nothing is allocated,
    // so no scope is opened.
    if (Entry* e = Find(oldObject)) e->object = newObject;
}

// The smaller of the texture and renderbuffer limits: 4096 and 2048 give 2048. Earlier errors are
// drained first, so the later check concerns the renderbuffer query alone; if that fails, the
// texture limit stands.
int32_t ZuGxGetMaxSurfaceSize() {
    GLint texture = 0, renderbuffer = 0;
    ZuGLGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    while (ZU_DRIVER(glGetError)() != GL_NO_ERROR) {
    }
    ZU_DRIVER(glGetIntegerv)(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    if (ZU_DRIVER(glGetError)() == GL_NO_ERROR && renderbuffer > 0 && renderbuffer < texture) return renderbuffer;
    return texture;
}

bool ZuGxContextShadowInstalled() { return g_shadow.listeners; }
bool ZuGxContextShadowActive() { return g_shadow.active; }
bool ZuGxContextShadowSuspended() { return g_shadow.nesting > 0; }
CZuMemBucket* ZuGxContextShadowBucket() { return g_shadow.bucket; }
int32_t ZuGxContextShadowEntryCount() { return g_shadow.count; }

const void* ZuGxContextShadowTextureCopy(const CZuTexture* texture) {
    // The cast gives null both for an unlisted object and for an entry of another kind.
    auto* e = dynamic_cast<TextureEntry*>(Find(texture));
    return e ? e->copy : nullptr;
}

void ZuGxContextShadowOnSuspend(void*, void*) {
    State& s = g_shadow;
    // Only the outermost suspend saves; later ones just raise the count, which OnResume must bring
    // back to zero.
    if (s.nesting++ > 0) return;
    ZuGxContextShadowMemScope scope;
    s.redrawNeeded = false;
    if (s.active)
        for (Entry* e = s.sentinel.next; e != &s.sentinel; e = e->next) e->Save();
    // Save sets redrawNeeded when it fills a copy with ShadowSurfaces on, so this test has to
    // follow the loop.
    if (s.active && s.redrawNeeded && g_zuGx) CoverScreen();
    if (g_zuGx && g_zuGx->suspendHook) g_zuGx->suspendHook();
}

void ZuGxContextShadowOnResume(void*, void*) {
    State& s = g_shadow;
    // After two suspends the first resume only lowers the count and the second rebuilds. A resume
    // without a suspend rebuilds at once.
    if (s.nesting > 0 && --s.nesting > 0) return;
    int32_t n = 0;
    // All entries forget their GL names before any is restored, so no rebuild can meet a stale
    // name in another listed texture.
    if (s.active)
        for (Entry* e = s.sentinel.next; e != &s.sentinel; e = e->next, ++n) e->Invalidate();
    // A yield below may let another suspend and resume run inside this one. That one sets the
    // target to 2, so this one, holding 1, finds current() false and stops; the newer has walked
    // the whole list.
    const int32_t target = ++s.restoreDepth;
    s.restoreTarget = target;
    CZuResManager* manager = ZuResManager();
    CZuResGroup* group = manager ? manager->current : nullptr;
    {
        ZuGxContextShadowMemScope scope;
        auto current = [&] { return s.restoreTarget == target; };
        api::k7qDeviceYield(10);
        if (current() && g_zuGx) {
            ZuGxResetFrame();
            if (g_zuGx->backEndKind == 3) ZU_DRIVER(eglBindAPI)(EGL_OPENGL_ES_API);
            api::k7qDeviceYield(5);
        }
        if (current() && g_zuGx) {
            ZuGxGLSendInitialState();
            const uint8_t* cc = g_zuGx->clearColour;
            ZuGxSetColClear(cc[0], cc[1], cc[2], cc[3]);
            int32_t i = 0;
            bool superseded = false;
            if (s.active)
                for (Entry* e = s.sentinel.next; e != &s.sentinel; e = e->next, ++i) {
                    // Progress is in 4096ths: entry 3 of 12 gives 3 * 4096 / 12 = 1024.
                    if (g_zuGx->progressHook) g_zuGx->progressHook(n ? i * 4096 / n : 0);
                    e->Restore();
                    api::k7qDeviceYield(0);
                    if (!current()) {
                        superseded = true;
                        break;
                    }
                }
            if (!superseded) {
                ZuGxClear(kZuGxClearAll);
                if (ZuGxCurrentSurface()) ZuGxSurfaceRestoreDefault();
            }
        }
    }
    // The target is cleared only when the outermost resume ends, so an older one still running
    // keeps seeing that it was superseded.
    if (--s.restoreDepth == 0) s.restoreTarget = 0;
    // Restoring textures changed the manager's current group; this puts back the one from before.
    if (manager) manager->current = group;
}

void ZuGxContextShadowDrawProgress(int32_t progress) {
    State& s = g_shadow;
    const int64_t now = api::k7qTimerGetMs();
    // Progress 0 is drawn at once; later calls draw at most once a second, since each drawing
    // clears and swaps the screen. After one at 5000 ms, a call at 5900 is skipped and one at 6000
    // draws.
    if (progress != 0 && s.progressDrawn && now - s.lastProgressMs < 1000) return;
    CZuGxContext& c = *g_zuGx;
    ZuGxClear(kZuGxClearAll);
    // The bar is a sixteenth of the screen height along the bottom: 720 gives 45, starting at y =
    // 675.
    const int16_t w = int16_t(c.screenWidth), h = int16_t(c.screenHeight), bar = int16_t(c.screenHeight / 16);
    CZuMaterial* previous = c.currentMaterial;
    if (CZuMaterial* back = ZuGxAllocFrameMaterial()) {
        ZuGxSetMaterial(back);
        const CZuColour grey = {64, 64, 64, 255};
        const CZuColour corners[4] = {grey, grey, grey, grey};
        ZuGxDrawRectColoured({0, int16_t(h - bar)}, {w, bar}, corners);
    }
    if (CZuMaterial* front = ZuGxAllocFrameMaterial()) {
        ZuGxSetMaterial(front);
        // At progress 1024 a width of 1280 fills 1280 * 1024 / 4096 = 320 pixels. The narrowing to
        // 16 bits comes after the division, as the product would not fit.
        ZuGxDrawRect({0, int16_t(h - bar)}, {int16_t(int32_t(w) * progress / 4096), bar});
    }
    ZuGxFlush();
    ZuGxSwapBuffers();
    ZuGxSetMaterial(previous);
    s.lastProgressMs = now;
    s.progressDrawn = true;
}

}  // namespace zu
