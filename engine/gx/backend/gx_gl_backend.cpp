// The hardware rasteriser: start-up with each kind's initial GL state, the clear, present
// and flush slots, and the order in which the draw lists reach the drawers.
#include "engine/gx/backend/gx_gl_drawers.h"

#include "engine/core/api.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

// Records clears, flushes the draw lists and presents the frame for the hardware rasteriser. A
// clear only sets bits in pendingClear; the next flush performs it, resets the per-flush caches,
// draws the opaque, alpha-tested, back, blended and front lists in that order, then empties them.
// The present draws the brightness overlay through a flush of its own before it swaps the buffers.
// ZuGxGLInit picks backEndKind from the GL version, and the later steps branch on it, so it has to
// run before anything is drawn.
ZuGxGLBackEnd g_zuGxGL;

namespace {

// The value starts out as the fallback, so a key that the call leaves unwritten yields the
// fallback.
int32_t GxSetting(const char* key, int32_t fallback) {
    int32_t value = fallback;
    api::k7qConfigGetInt("GX", key, &value);
    return value;
}

// ZuGxGLInit stores one of these two in texParameter, so code that sets texture parameters need
// not test the kind.
void TexParameterFixed(uint32_t target, uint32_t pname, int32_t value) { ZuGLTexParameterx(target, pname, value); }
void TexParameterInt(uint32_t target, uint32_t pname, int32_t value) { ZuGLTexParameteri(target, pname, value); }

void InitialState(CZuGxContext& c) {
    const bool kind2 = c.backEndKind == 2;
    GLint stages = 0;
    ZuGLGetIntegerv(kind2 ? GL_MAX_TEXTURE_UNITS : GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &stages);
    const int32_t limit = GxSetting("MaxTextureStages", 0);
    // The setting can only lower the count: with 8 units a limit of 2 gives 2, while 0, a negative
    // number or 16 leaves 8.
    if (limit > 0 && limit < stages) stages = limit;
    g_zuGxGL.textureStages = stages;
    ZuGLDisable(GL_CULL_FACE);
    ZuGLCullFace(GL_BACK);
    ZuGLEnable(GL_DEPTH_TEST);
    ZuGLFrontFace(GL_CCW);
    ZuGLColorMask(1, 1, 1, 1);
    ZuGLDepthMask(1);
    ZuGLDisable(GL_BLEND);
    if (kind2) {
        ZuGLShadeModel(GL_SMOOTH);
        ZuGLDisable(GL_ALPHA_TEST);
        ZuGLMatrixMode(GL_TEXTURE);
        ZuGLLoadIdentity();
        ZuGLDisable(GL_FOG);
        ZuGLFogx(GL_FOG_MODE, GL_LINEAR);
        ZuGLDisable(GL_LIGHTING);
        ZuGLColor4x(kZuGLOne, kZuGLOne, kZuGLOne, kZuGLOne);
        ZuGLDisable(GL_ALPHA_TEST);
        ZuGLDisable(GL_BLEND);
        for (ZuGxTexMatrix& r : g_zuGxGL.texMatrix) ZuGxTexMatrixReset(&r);
        for (int32_t i = 0; i < stages && i < 4; ++i) {
            ZuGLActiveTexture(GL_TEXTURE0 + i);
            ZuGLBindTexture(GL_TEXTURE_2D, 0);
            ZuGLTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        // The loop leaves the last unit active; later texture calls expect unit 0.
        ZuGLActiveTexture(GL_TEXTURE0);
        ZuGLHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        ZuGLDisable(GL_FOG);
        ZuGLFogx(GL_FOG_MODE, GL_LINEAR);
        ZuGLDisable(GL_LIGHTING);
        // The alpha is 0xFF00 / 0x10000 in 16.16, that is 255/256, just under one.
        const GLfixed ambient[4] = {0, 0, 0, 0xFF00};
        ZuGLLightModelxv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (GLenum what : {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR})
            ZuGLMaterialxv(GL_FRONT_AND_BACK, what, ambient);
        for (GLenum what : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) ZuGLLightxv(GL_LIGHT0, what, ambient);
        ZuGLLightModelx(GL_LIGHT_MODEL_TWO_SIDE, 0);
    }
    ZuGLDisable(GL_STENCIL_TEST);
    // This fixes the direction of depth for the whole back end. With the quirk the buffer clears
    // to 1 and depthCompare stays as the context has it. Otherwise depth is reversed: it clears to
    // 0 and larger values win. At equal depth GL_GREATER keeps the batch drawn first, and
    // GL_GEQUAL lets the later one replace it.
    if (c.quirks & kZuGxGlesDepthBuffFixedPoint) {
        if (kind2) ZuGLClearDepthx(kZuGLOne);
        else ZuGLClearDepthf(1.0f);
    } else {
        c.depthCompare = (c.modeFlags & kZuGxModePriorityFIFO) ? GL_GREATER : GL_GEQUAL;
        if (kind2) ZuGLClearDepthx(0);
        else ZuGLClearDepthf(0.0f);
    }
    ZuGLDepthFunc(c.depthCompare);
    if (!kind2) {
        GLint attribs = 0;
        ZuGLGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
        g_zuGxGL.maxVertexAttribs = attribs;
    }
    // Whatever framebuffer is bound at this moment is recorded as the default, so this has to run
    // while the window's own one is bound.
    if (ZuGLHasExtension(kZuGLExtFramebufferObject))
        ZuGLGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_zuGxGL.defaultFramebuffer);
}

// Draws one of the three main lists; true when it held anything.
bool DrawMain(ZuGxListNode& head) {
    // An empty list leaves the GL state and depthWrite alone.
    if (ZuGxGLListEmpty(head)) return false;
    g_zuGxGL.depthWrite = true;
    if (g_zuGx->backEndKind == 2) ZuGxGLDrawListFixed(&head);
    else ZuGxGLDrawListProg(&head);
    return true;
}

// Slot lists from the highest index down; back slots are drawn at the far plane, front
// slots over everything.
bool DrawSlots(ZuGxListNode* heads, int32_t count, bool back) {
    const CZuGxContext& c = *g_zuGx;
    bool drawn = false;
    for (int32_t i = count - 1; i >= 0; --i) {
        if (ZuGxGLListEmpty(heads[i])) continue;
        // The depth state changes only once a filled slot turns up, so a call with nothing to draw
        // has nothing to restore.
        if (!drawn) {
            g_zuGxGL.depthWrite = false;
            if (!back) {
                ZuGLDisable(GL_DEPTH_TEST);
            } else {
                // Near and far get the same value, which flattens the slot onto the far plane: 1.0
                // with the fixed-point quirk, 0.0 with reversed depth. It must agree with the
                // clear value chosen in InitialState.
                const int32_t at = (c.quirks & kZuGxGlesDepthBuffFixedPoint) ? kZuGLOne : 0;
                if (c.backEndKind == 2) ZuGLDepthRangex(at, at);
                else ZuGLDepthRangef(at / 65536.0f, at / 65536.0f);
            }
            drawn = true;
        }
        if (c.backEndKind == 2) ZuGxGLDrawListFixed(&heads[i]);
        else ZuGxGLDrawListProg(&heads[i]);
    }
    if (drawn) {
        if (back) ZuGxGLStandardDepthRange();
        else ZuGLEnable(GL_DEPTH_TEST);
    }
    return drawn;
}

void ClearAtFlush() {
    ZuGxGLSetViewport();
    GLbitfield mask = 0;
    if (g_zuGxGL.pendingClear & kZuGxClearColour) mask |= GL_COLOR_BUFFER_BIT;
    // A depth clear is dropped while the buffer is known clear: pendingClear 3 then clears colour
    // alone. Otherwise the depth mask must be on first, because glClear obeys it.
    if ((g_zuGxGL.pendingClear & kZuGxClearDepth) && !g_zuGxGL.depthKnownClear) {
        ZuGLDepthMask(1);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // A surface whose storage has alpha that nobody asked for keeps the alpha its clear gave
    // it; every other target writes all four channels, clear included.
    const CZuGxSurface* surface = ZuGxCurrentSurface();
    const bool keepAlpha = surface && (surface->flags & kZuSurfHasAlpha) && !(surface->flags & kZuSurfAlpha);
    if (!keepAlpha) ZuGLColorMask(1, 1, 1, 1);
    if (mask) ZuGLClear(mask);
    if (keepAlpha) ZuGLColorMask(1, 1, 1, 0);
    g_zuGxGL.pendingClear = 0;
}

// Darkens the frame above level 10's neutral, lightens it below.
void DrawBrightness() {
    CZuGxContext& c = *g_zuGx;
    const int32_t level = c.brightness;
    if (level == 10) return;
    const uint32_t lights = c.modeFlags & kZuGxModeLightBits;
    // The light bits are off while the overlay is filed and flushed, so that its rectangle is not
    // lit; they come back even when no material could be had.
    c.modeFlags &= ~kZuGxModeLightBits;
    if (CZuMaterial* m = ZuGxAllocFrameMaterial()) {
        CZuColour colour;
        if (level > 8) {
            m->SetAlphaBlend(4);
            colour = {0, 0, 0, uint8_t((level - 8) * 3)};
        } else {
            m->SetAlphaBlend(2);
            const uint8_t grey = uint8_t((8 - level) * 8);
            colour = {grey, grey, grey, 0xFF};
        }
        CZuMaterial* previous = c.currentMaterial;
        ZuGxSetMaterial(m);
        const CZuColour corners[4] = {colour, colour, colour, colour};
        ZuGxDrawRectColoured({0, 0}, {int16_t(c.screenWidth), int16_t(c.screenHeight)}, corners);
        // The overlay has to be drawn here, while its material and the cleared light bits still
        // hold, and before the caller swaps the buffers.
        ZuGxFlush();
        // The overlay's material lives in frame memory that the next frame reuses.
        ZuGxSetMaterial(previous);
    }
    c.modeFlags |= lights;
}

void SpareNothing() {}

// Entries are found by position, so their order is fixed. The casts only give them a common type;
// a caller must cast back to the entry's own signature, as the fixed-function drawer does for the
// material hook.
const ZuGxHookFn kComponent[kZuGxCandidateCount] = {
    reinterpret_cast<ZuGxHookFn>(&ZuGxClearHW),       &ZuGxSwapHW,
    reinterpret_cast<ZuGxHookFn>(&ZuGxSetMaterialHW), &SpareNothing,
    &ZuGxFlushHW,                                     &ZuGxFlushHW,
};

}  // namespace

const ZuGxHookFn* ZuGxGLComponent() { return kComponent; }

void ZuGxGLInit() {
    CZuGxContext& c = *g_zuGx;
    ZuGLSetInt(kZuGLVirtualResolution, 0);
    if (c.keepStreamData) ZuGLSetInt(kZuGLCacheVBOPointers, 1);
    // The low byte is dropped before the comparison: 0x101 becomes 0x100 and gives kind 2, while
    // 0x200 gives kind 3.
    c.backEndKind = (ZuGLVersion() & 0xFFFFFF00) == 0x100 ? 2 : 3;
    // This wipes the whole state, so every field set below has to come after it.
    g_zuGxGL = {};
    g_zuGxGL.texParameter = c.backEndKind == 2 ? &TexParameterFixed : &TexParameterInt;
    for (CZuTexture*& t : g_zuGxGL.stageTexture) t = kZuGxGLStageInvalid;
    ZuGxGLCreateLists();
    // The records' number form is known before their first reset fills them.
    const bool fixedMatrix = GxSetting("FixedPointTextureMatrix", 0) != 0;
    for (ZuGxTexMatrix& r : g_zuGxGL.texMatrix) r.fixedPoint = fixedMatrix;
    InitialState(c);
    g_zuGxGL.mipmapOffset = GxSetting("GLMipmapOffset", 0);
    if (c.backEndKind == 3) ZuGxGLShaderInit();
    if (GxSetting("GL2FlatShading", 0)) c.flags2 |= kZuGxFlag2FlatShading;
    ZuGxContextShadowInit();
}

// Besides sending state, this reads the stage count and default framebuffer again and, on kind 2,
// resets the texture matrix records. The lists and the shader set-up are untouched.
void ZuGxGLSendInitialState() { InitialState(*g_zuGx); }

void ZuGxGLTerminate() {
    ZuGxContextShadowTerminate();
    ZuGxGLFreeLists();
    if (g_zuGx->backEndKind == 3) ZuGxGLShaderTerminate();
    // GL goes last, after the parts built on top of it.
    ZuGLTerminate();
}

void ZuGxClearHW(uint32_t flags) {
    // Requests add up until a flush: colour, then depth, gives one clear of both. Batches still
    // waiting when a clear is recorded are drawn after it, since the flush clears first.
    g_zuGxGL.pendingClear |= flags & kZuGxClearAll;
    // A clear alone is reason enough for the next flush to reach the back end.
    if (flags & kZuGxClearAll) g_zuGx->printPending = true;
}

void ZuGxSwapHW() {
    CZuGxContext& c = *g_zuGx;
    api::k7qDeviceYield(K7Q_DEVICE_YIELD_NO_WAIT);
    // Without a display the overlay and the swap are skipped, but the display check and the depth
    // note below still happen.
    if (ZuGLGetEGLDisplay() != EGL_NO_DISPLAY) {
        DrawBrightness();
        ZuGLSwapBuffers();
        if (!(c.quirks & kZuGxNoMakeCurrentAfterSwap) && (c.flags2 & kZuGxFlag2SurfaceMade))
            ZU_DRIVER(eglMakeCurrent)(ZuGLGetEGLDisplay(), ZuGLGetEGLSurface(), ZuGLGetEGLSurface(), ZuGLGetEGLContext());
    }
    ZuGxCheckDisplayChange();
    // The next flush may then leave out its depth clear. With the persistent-depth quirk the flag
    // is not raised here.
    if (!(c.quirks & kZuGxPersistentDepth)) g_zuGxGL.depthKnownClear = true;
}

void ZuGxSpareHW(CZuMaterial*) {}

void ZuGxFlushHW() {
    CZuGxContext& c = *g_zuGx;
    ZuGxGLLists& l = c.gl;
    ClearAtFlush();
    if (c.backEndKind == 2) {
        ZuGLDisable(GL_FOG);
        ZuGxGLSetProjectionFixed(false, false);
        // Unit 0 comes last so that it stays the active client unit.
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
            ZuGLClientActiveTexture(unit);
            ZuGLDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        // Software-transformed batches share this one matrix for the whole flush. The half turn
        // about x negates y and z, so (1, 2, 3) becomes (16, -32, -48). With hardware transform
        // each batch loads its own matrix instead.
        if (!(c.modeFlags & kZuGxModeHwTransform)) {
            ZuGLMatrixMode(GL_MODELVIEW);
            ZuGLLoadIdentity();
            ZuGLRotatex(180 * kZuGLOne, kZuGLOne, 0, 0);
            ZuGLScalex(16 * kZuGLOne, 16 * kZuGLOne, 16 * kZuGLOne);
        }
    } else {
        ZuGxGLResetAttribCache();
    }
    // Bindings may have changed since the last flush, which itself ends by unbinding a texture.
    // The marker equals no real texture and not null either, so the first bind of each stage is
    // not filtered out.
    for (CZuTexture*& t : g_zuGxGL.stageTexture) t = kZuGxGLStageInvalid;
    // Blended batches need the solid geometry and the background already in place to blend with,
    // and the front slots must cover everything.
    const bool opaque = DrawMain(l.opaque);
    const bool alphaTested = DrawMain(l.alphaTested);
    const bool back = DrawSlots(l.back, l.backCount, true);
    const bool blended = DrawMain(l.blended);
    const bool front = DrawSlots(l.front, l.frontCount, false);
    if (g_zuGxGL.depthKnownClear && front && (blended || (back && (opaque || alphaTested))) &&
        !(c.flags2 & kZuGxFlag2SurfaceFlipped))
        g_zuGxGL.depthKnownClear = false;
    if (g_zuGxGL.viewportChanged) {
        ZuGxGLSetViewport();
        g_zuGxGL.viewportChanged = false;
    }
    ZuGxGLStandardDepthRange();
    // glClear obeys the scissor, so a test left on could cut the next clear down to the last
    // batch's rectangle.
    ZuGLDisable(GL_SCISSOR_TEST);
    ZuGLBindTexture(GL_TEXTURE_2D, 0);
    // The drawers consumed the lists; their batches stay in frame memory until the frame ends.
    ZuGxGLResetLists();
}

}  // namespace zu
