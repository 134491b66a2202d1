// Render surfaces: creation over a texture, size fitting, and making a surface or the
// display the target of drawing. The kinds' own work is in the back ends.
#include "engine/gx/core/gx_surface.h"

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// The surface that drawing goes to, or null for the display. It is a plain reference and does not
// own the surface.
CZuGxSurface* g_current = nullptr;

bool Hardware() { return g_zuGx && (g_zuGx->modeFlags & kZuGxModeHwRaster); }
// Hardware wins when both mode bits are set, so at most one of these two is true; without a
// context neither is.
bool Software() { return g_zuGx && !Hardware() && (g_zuGx->modeFlags & kZuGxCapSwRaster); }

// Picks the size to start from. Powers of two begin at 16 and stop at the first that covers the
// request: 100 gives 128. If the loop overshoots a maximum that is not a power of two, it steps
// back: request 2000 with maximum 1000 reaches 1024 and returns 512.
int32_t Candidate(int32_t request, int32_t maximum, bool nonPowerOfTwo) {
    if (nonPowerOfTwo) return request < maximum ? request : maximum;
    int32_t p = 16;
    while (p < request && p < maximum) p *= 2;
    return p > maximum ? p / 2 : p;
}

// Chooses between the candidate and its half, whichever is closer: for 128, a request of 100 keeps
// 128 and a request of 90 gives 64. A tie, such as 96, keeps the larger.
int32_t Nearer(int32_t candidate, int32_t request) {
    const int32_t half = candidate / 2;
    const int32_t dc = candidate > request ? candidate - request : request - candidate;
    const int32_t dh = half > request ? half - request : request - half;
    return dh < dc ? half : candidate;
}

// Keeps the request's aspect ratio in the visible area; a, b are the long and short sides.
void KeepAspect(int32_t reqA, int32_t reqB, int32_t sizeA, int32_t sizeB, int32_t* scaleA, int32_t* scaleB,
                bool* scaled) {
    // Scales are fixed point with 4096 as 1.0. A 320 x 240 request fitted to 256 x 256 wants 240 *
    // 256 / 320 = 192 visible rows, so the short side's scale becomes 3072.
    const int32_t visA = int32_t(int64_t(sizeA) * *scaleA >> 12), visB = int32_t(int64_t(sizeB) * *scaleB >> 12);
    const int32_t wantB = int32_t(int64_t(reqB) * visA / reqA);
    if (wantB == visB) return;
    *scaled = true;
    *scaleB = int32_t(int64_t(wantB) * 4096 / sizeB);
    // The short side cannot exceed its texture, so the long side shrinks instead. For 400 x 180 in
    // 512 x 128 the short side would need 230 rows; it stays at 4096 and the long side's scale
    // becomes 2272, or 284 columns.
    if (*scaleB > 4096) {
        *scaleA = int32_t(int64_t(reqA) * visB / reqB * 4096 / sizeA);
        *scaleB = 4096;
    }
}

// Overwrites the context's description of the display with that of the new target.
// ZuGxSurfaceRestoreDefault reads the display's own values back later.
void ApplyTargetSize(int32_t width, int32_t height, int32_t pitch, int32_t pixelType, void* pixels) {
    CZuGxContext& c = *g_zuGx;
    c.surfaceWidth = width;
    c.surfaceHeight = height;
    c.surfacePitch = pitch;
    c.pixelType = pixelType;
    c.pixels = pixels;
    ZuGxApplySurfaceInfo();
    if (!Hardware() && (c.modeFlags & kZuGxCapSwRaster)) ZuGxSetRasterTargetFromSurface();
}

void EndDrawing(CZuGxSurface* s) {
    if (s->hooks.end && !s->hooks.end(s))
        k7qDebugErrorPrintf("Render surface: returning drawing to the display failed");
}

}  // namespace

ZuGxSurfaceFit ZuGxFitSurfaceSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                                  bool nonPowerOfTwo, uint32_t flags) {
    ZuGxSurfaceFit f{};
    // Raising the request to at least 1 also keeps KeepAspect from dividing by zero.
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    const int32_t cw = Candidate(width, maxWidth, nonPowerOfTwo), ch = Candidate(height, maxHeight, nonPowerOfTwo);
    if (flags & kZuSurfKeepSize) {
        f.width = cw, f.height = ch;
        // A width of 100 in a 128 texture gives 100 * 4096 / 128 = 3200. A request larger than the
        // texture uses all of it.
        f.scaleX = cw < width ? 4096 : int32_t(int64_t(width) * 4096 / cw);
        f.scaleY = ch < height ? 4096 : int32_t(int64_t(height) * 4096 / ch);
        f.scaled = true;
    } else {
        f.width = Nearer(cw, width), f.height = Nearer(ch, height);
        f.scaleX = f.scaleY = 4096;
    }
    if (!(flags & kZuSurfNoAspect)) {
        // The longer side goes first, since KeepAspect holds it fixed and adjusts the shorter one
        // where it can.
        if (width > height) {
            KeepAspect(width, height, f.width, f.height, &f.scaleX, &f.scaleY, &f.scaled);
        } else {
            KeepAspect(height, width, f.height, f.width, &f.scaleY, &f.scaleX, &f.scaled);
        }
    }
    return f;
}

CZuGxSurface* ZuGxCurrentSurface() { return g_current; }

bool CZuGxSurface::Create(CZuTexture* t, int32_t width, int32_t height, uint32_t creationFlags) {
    CZuGxContext& c = *g_zuGx;
    flags = creationFlags;
    requestWidth = width, requestHeight = height;
    if (!t) {
        // A texture made here is marked as owned, which is what makes Destroy delete it.
        t = new CZuTexture();
        flags |= kZuSurfOwnsTexture;
    }
    texture = t;
    t->flags |= kTexRenderTarget;
    if (c.flags2 & kZuGxFlag2SurfacesRefused) {
        t->flags &= ~kTexUploaded;
        return false;
    }
    // Marking the texture as uploaded makes CZuTexture::Upload return at once, so its ordinary
    // image is not sent over the render target. Each failure path takes the mark off again.
    t->flags |= kTexUploaded;
    if (Hardware()) ZuGxContextShadowAddTexture(t);
    state = 1;
    int32_t w = 0, h = 0;
    if (Software()) {
        if (!ZuGxSurfaceCreateSW(this)) state = 0;
        w = swWidth, h = swHeight;
    } else if (Hardware()) {
        if (!ZuGxSurfaceChooseHW(this)) state = 0;
        w = hwWidth, h = hwHeight;
    } else {
        state = 0;
    }
    if (state) {
        t->image.SetSize(RGB_888, uint32_t(w), uint32_t(h));
        // The UV scale limits texture coordinates to the visible part of the fitted size.
        const int16_t* scale = GetScale();
        t->uvScale[0] = scale[0], t->uvScale[1] = scale[1];
        runFlags |= kZuSurfCreated;
        if (Hardware()) ZuGxContextShadowAddSurface(this, width, height);
        c.flags2 |= kZuGxFlag2SurfaceMade;
        return true;
    }
    t->flags &= ~kTexUploaded;
    return false;
}

// A live surface is rebuilt in place; one that is not created, or failed earlier, goes through the
// create hook instead.
bool CZuGxSurface::Resize(int32_t width, int32_t height) {
    requestWidth = width, requestHeight = height;
    bool ok;
    if (state) {
        if (Software()) {
            ZuGxSurfaceReleaseSW(this);
            ok = ZuGxSurfaceCreateSW(this);
        } else {
            ok = hooks.recreate && hooks.recreate(this);
        }
    } else {
        if (!hooks.create) return false;
        ok = hooks.create(this);
        if (ok) {
            state = g_current == this ? 5 : 1;
            runFlags |= kZuSurfCreated;
            if (texture) texture->flags |= kTexUploaded;
        }
    }
    if (!ok) {
        // With state 0, MakeCurrent returns before it touches the drawing target.
        state = 0;
        return false;
    }
    const int16_t* scale = GetScale();
    texture->uvScale[0] = scale[0], texture->uvScale[1] = scale[1];
    const bool sw = Software();
    texture->image.SetSize(RGB_888, uint32_t(sw ? swWidth : hwWidth), uint32_t(sw ? swHeight : hwHeight));
    return true;
}

void CZuGxSurface::MakeCurrent() {
    if (runFlags & kZuSurfBound) Unbind();
    if (!state) return;
    CZuGxContext& c = *g_zuGx;
    // Queued drawing belongs to the old target, so it is flushed before anything switches.
    ZuGxFlush();
    if (g_current && g_current != this) {
        CZuGxSurface* previous = g_current;
        // The previous surface is resolved before its end hook runs, and g_current is cleared so
        // that a failing begin below falls back to the display without ending that surface twice.
        previous->Resolve();
        previous->runFlags &= ~kZuSurfCurrent;
        EndDrawing(previous);
        g_current = nullptr;
    }
    const bool hw = Hardware();
    if (hw && hooks.begin && !hooks.begin(this)) {
        // Drawing would land on whatever target is bound: the surface is not made current.
        k7qDebugErrorPrintf("Render surface: it could not be made the drawing target; drawing stays on the display");
        if (!g_current) ZuGxSurfaceRestoreDefault();
        return;
    }
    // The rotation belongs to the display; ZuGxSurfaceRestoreDefault sets the requested one again.
    c.rotation = 0;
    if (hw && (c.quirks & kZuGxFaceSwapQuirk)) c.flags2 |= kZuGxFlag2SurfaceFlipped;
    if (hw) {
        ApplyTargetSize(hwWidth, hwHeight, hwWidth * 2, c.pixelType, nullptr);
    } else {
        ApplyTargetSize(swWidth, swHeight, swPitch, swPixelType, swPixels);
    }
    if (flags & kZuSurfScaled) ZuGxSetViewport(0, 0, GetVisibleWidth(), GetVisibleHeight());
    runFlags |= kZuSurfCurrent;
    g_current = this;
}

void ZuGxSurfaceRestoreDefault() {
    if (!g_zuGx) return;
    CZuGxContext& c = *g_zuGx;
    ZuGxFlush();
    if (CZuGxSurface* s = g_current) {
        // This assignment drops the current and bound bits together; Resolve then sets the bound
        // bit again.
        s->runFlags = kZuSurfCreated;
        s->Resolve();
        if (Hardware()) EndDrawing(s);
        g_current = nullptr;
    }
    c.flags2 &= ~kZuGxFlag2SurfaceFlipped;
    c.rotation = c.requestedRotation;
    ZuGxReadSurfaceInfo();
    ZuGxApplySurfaceInfo();
    if (!Hardware() && (c.modeFlags & kZuGxCapSwRaster)) ZuGxSetRasterTargetFromSurface();
}

void CZuGxSurface::Resolve() {
    if (Hardware() && hooks.resolve) hooks.resolve(this);
    // The bit is set even when no resolve hook ran, so the next MakeCurrent goes through Unbind
    // first.
    runFlags |= kZuSurfBound;
}

void CZuGxSurface::Unbind() {
    if (Hardware() && hooks.unbind) hooks.unbind(this);
    runFlags &= ~kZuSurfBound;
}

void CZuGxSurface::Release() {
    if (!g_zuGx) return;
    // A surface that is still the drawing target is left before its buffers are released.
    if (g_current == this) ZuGxSurfaceRestoreDefault();
    Unbind();
    ZuGxSurfaceReleaseSW(this);
    if (hooks.destroy) hooks.destroy(this);
    runFlags &= ~kZuSurfCreated;
    state = 0;
}

// The texture pointer and the ownership flag are cleared at the end, so the destructor can follow
// an explicit call without deleting the texture twice.
void CZuGxSurface::Destroy() {
    ZuGxContextShadowRemove(this);
    Release();
    // Release returns early when there is no context, and the reference to this surface would then
    // outlive it.
    if (g_current == this) g_current = nullptr;
    if (texture) {
        texture->flags &= ~kTexRenderTarget;
        if (flags & kZuSurfOwnsTexture) delete texture;
    }
    texture = nullptr;
    flags &= ~kZuSurfOwnsTexture;
}

const int16_t* CZuGxSurface::GetScale() const { return Hardware() ? hwScale : swScale; }

// A fitted width of 128 with scale 3200 gives 128 * 3200 >> 12 = 100 visible pixels.
int32_t CZuGxSurface::GetVisibleWidth() const {
    const bool hw = Hardware();
    return int32_t(int64_t(hw ? hwWidth : swWidth) * (hw ? hwScale[0] : swScale[0]) >> 12);
}

int32_t CZuGxSurface::GetVisibleHeight() const {
    const bool hw = Hardware();
    return int32_t(int64_t(hw ? hwHeight : swHeight) * (hw ? hwScale[1] : swScale[1]) >> 12);
}

}  // namespace zu
