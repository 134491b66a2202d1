// The hardware kinds of render surface: framebuffer objects (GL ES 2 core, or the OES
// extension on GL ES 1), EGL pbuffers bound to the texture or copied into it, and copies of
// the display's back buffer.
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_context_shadow.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_state.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

namespace {

// Picks how a render surface is backed by hardware and supplies the functions that run it.
// ZuGxSurfaceChooseHW readies the texture, sets the surface's kind and hook table from the
// context's quirks and the EGL config, and calls the create hook. Framebuffer objects draw
// straight into the texture; a pbuffer is bound to it or copied into it, and the copy-to-image
// kind draws in the back buffer and copies the region out. The create hooks fit the requested size
// and record the real size and scale in the surface.
constexpr uint32_t kTexClampNpot = kTexClamp;

CZuGxContext& C() { return *g_zuGx; }
EGLDisplay Display() { return ZuGLGetEGLDisplay(); }
EGLConfig LayerConfig() { return gl::Layer().config; }

// A failed query reads as 0, which the callers treat as the feature being absent.
EGLint ConfigValue(EGLConfig config, EGLint name) {
    EGLint value = 0;
    if (!ZU_DRIVER(eglGetConfigAttrib)(Display(), config, name, &value)) return 0;
    return value;
}

// The scales are narrowed to 16 bits. The scaled flag is only ever raised here, so it survives a
// rebuild.
void SetScale(CZuGxSurface* s, const ZuGxSurfaceFit& f) {
    s->hwWidth = f.width, s->hwHeight = f.height;
    s->hwScale[0] = int16_t(f.scaleX), s->hwScale[1] = int16_t(f.scaleY);
    if (f.scaled) s->flags |= kZuSurfScaled;
}

// v & (v - 1) clears the lowest set bit: 256 gives 0, while 96 leaves 64. Zero and negative sizes
// are refused.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

void BindTexture(const CZuTexture* t) { ZuGLBindTexture(GL_TEXTURE_2D, t->glName); }

// Texture storage of the fitted size in the format the flags and the config ask for.
void FboStorage(CZuGxSurface* s) {
    const CZuGxContext& c = C();
    CZuTexture* t = s->texture;
    // Eight bits per channel on request or when osIdIs3 is set; alpha or the RGB888 quirk earns
    // them only if the display config has more than 5 red bits. An alpha surface on a config with
    // 5 red bits otherwise gets 4444.
    const bool wide = (s->flags & kZuSurf8888) ||
                      (((s->flags & kZuSurfAlpha) || (c.quirks & kZuGxRGB888Surfaces)) &&
                       ConfigValue(LayerConfig(), EGL_RED_SIZE) > 5) ||
                      c.osIdIs3;
    GLenum format, type;
    if (s->flags & kZuSurfAlpha) {
        format = GL_RGBA, type = wide ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_4_4_4_4;
        t->hwFormat = uint8_t(wide ? ABGR_8888 : RGBA_4444);
        s->flags |= kZuSurfHasAlpha;
    } else {
        format = GL_RGB, type = wide ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_5_6_5;
        t->hwFormat = uint8_t(wide ? BGR_888 : RGB_565);
    }
    // Core GL ES 2 samples a texture of such a size only with clamped edges and no mipmaps. The
    // flag has to be set before the filter state is applied.
    if (!IsPowerOfTwo(s->hwWidth) || !IsPowerOfTwo(s->hwHeight)) t->flags |= kTexClampNpot;
    BindTexture(t);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GLint(format), s->hwWidth, s->hwHeight, 0, format, type, nullptr);
    t->ApplyFilterState(true);
}

bool FboBuild(CZuGxSurface* s) {
    const int32_t maximum = ZuGxGetMaxSurfaceSize();
    SetScale(s, ZuGxFitSurfaceSize(s->requestWidth, s->requestHeight, maximum, maximum,
                                   !(C().quirks & kZuGxPower2Surfaces), s->flags));
    // The resume builds the surface again: storage made while suspended would be lost.
    if (!ZuGxContextShadowSuspended()) FboStorage(s);
    ZuGLGenFramebuffers(1, &s->framebuffer);
    ZuGLGenRenderbuffers(1, &s->depthBuffer);
    ZuGLBindRenderbuffer(GL_RENDERBUFFER, s->depthBuffer);
    // The depth buffer takes the fitted size, not the requested one, because GL ES 2 wants
    // attachments of equal dimensions.
    ZuGLRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, s->hwWidth, s->hwHeight);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
    ZuGLFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture->glName, 0);
    ZuGLFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depthBuffer);
    const GLenum status = ZuGLCheckFramebufferStatus(GL_FRAMEBUFFER);
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        k7qDebugErrorPrintf("Render surface: framebuffer of %d x %d is incomplete (0x%04x)", s->hwWidth, s->hwHeight,
                            unsigned(status));
        // The names stay in the surface after a failure, and FboDestroy releases them.
        return false;
    }
    return true;
}

void FboDestroy(CZuGxSurface* s) {
    if (s->framebuffer) ZuGLDeleteFramebuffers(1, &s->framebuffer);
    if (s->depthBuffer) ZuGLDeleteRenderbuffers(1, &s->depthBuffer);
    // Zeroed names make a second destroy harmless and let FboRecreate start afresh.
    s->framebuffer = s->depthBuffer = 0;
}

bool FboRecreate(CZuGxSurface* s) {
    FboDestroy(s);
    return FboBuild(s);
}

void Nothing(CZuGxSurface*) {}

bool FboBegin(CZuGxSurface* s) {
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, s->framebuffer);
    return true;
}

bool FboEnd(CZuGxSurface* s) {
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

// Drawing lands in the texture itself, so there is nothing to resolve or unbind.
const ZuGxSurfaceHooks kFboHooks = {&FboBuild, &FboRecreate, &FboDestroy, &Nothing, &Nothing, &FboBegin, &FboEnd};

// Copies the drawn region of the bound framebuffer into the texture. Mesa's software driver
// answers glCopyTexSubImage2D from a window or pbuffer with black texels, so the pixels go
// through a read-back instead; the texture's storage is RGBA bytes to take them as they come.
void CopyDrawnRegion(CZuGxSurface* s, int32_t width, int32_t height) {
    // Four bytes per pixel, so 256 x 128 needs 131072 bytes. Rows are multiples of 4 bytes and
    // need no padding under GL's default alignment. If memory runs out, the texture keeps its
    // earlier picture.
    auto* pixels = static_cast<uint8_t*>(zu::malloc(size_t(width) * size_t(height) * 4));
    if (!pixels) {
        k7qDebugErrorPrintf("Render surface: no memory to copy %d x %d pixels", width, height);
        return;
    }
    // Reads from the surface that is current, so the copy must come before drawing is switched
    // back to the display.
    ZuGLReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    BindTexture(s->texture);
    ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    zu::free(pixels);
}

// Replaces the format PbufferBuild chose, since the read-back delivers RGBA even from a config
// without alpha.
void ByteStorage(CZuGxSurface* s) {
    CZuTexture* t = s->texture;
    t->hwFormat = uint8_t(ABGR_8888);
    BindTexture(t);
    ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, s->hwWidth, s->hwHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    t->ApplyFilterState(true);
}

// EGL pbuffers.
bool PbufferBuild(CZuGxSurface* s) {
    s->eglConfig = LayerConfig();
    const EGLint type = ConfigValue(s->eglConfig, EGL_SURFACE_TYPE);
    EGLint maxW = ConfigValue(s->eglConfig, EGL_MAX_PBUFFER_WIDTH), maxH = ConfigValue(s->eglConfig, EGL_MAX_PBUFFER_HEIGHT);
    // A config may report no limits; if it still claims pbuffer support, 4096 is assumed for each
    // side.
    if (!maxW || !maxH) {
        if (!(type & EGL_PBUFFER_BIT)) return false;
        maxW = maxH = 4096;
    }
    CZuTexture* t = s->texture;
    if (ConfigValue(s->eglConfig, EGL_ALPHA_SIZE)) {
        s->flags |= kZuSurfHasAlpha;
        t->hwFormat = uint8_t(ABGR_8888);
    } else {
        // Dropping the alpha request here makes the attribute list below ask for an RGB texture,
        // in keeping with the config.
        s->flags &= ~kZuSurfAlpha;
        t->hwFormat = uint8_t(BGR_888);
    }
    SetScale(s, ZuGxFitSurfaceSize(s->requestWidth, s->requestHeight, maxW, maxH, !(C().quirks & kZuGxPower2Surfaces),
                                   s->flags));
    // A copied pbuffer's list ends at index 4. The bound kind overwrites that EGL_NONE with the
    // texture format and target and ends the list at index 8.
    EGLint attributes[9] = {EGL_WIDTH, s->hwWidth, EGL_HEIGHT, s->hwHeight, EGL_NONE};
    if (s->kind == kZuSurfPbufferBound) {
        attributes[4] = EGL_TEXTURE_FORMAT;
        attributes[5] = (s->flags & kZuSurfAlpha) ? EGL_TEXTURE_RGBA : EGL_TEXTURE_RGB;
        attributes[6] = EGL_TEXTURE_TARGET;
        attributes[7] = EGL_TEXTURE_2D;
        attributes[8] = EGL_NONE;
    }
    s->eglSurface = ZU_DRIVER(eglCreatePbufferSurface)(Display(), s->eglConfig, attributes);
    if (s->eglSurface == EGL_NO_SURFACE) {
        k7qDebugErrorPrintf("Render surface: no EGL pbuffer of %d x %d (0x%04x)", s->hwWidth, s->hwHeight,
                            unsigned(ZU_DRIVER(eglGetError)()));
        return false;
    }
    // The config is the layer's own, so its context serves and the textures are shared.
    s->eglContext = ZuGLGetEGLContext();
    if (!IsPowerOfTwo(s->hwWidth) || !IsPowerOfTwo(s->hwHeight)) t->flags |= kTexClampNpot;
    if (s->kind == kZuSurfPbufferCopied) ByteStorage(s);
    return true;
}

void PbufferDestroy(CZuGxSurface* s) {
    if (s->eglSurface != EGL_NO_SURFACE) ZU_DRIVER(eglDestroySurface)(Display(), s->eglSurface);
    s->eglSurface = EGL_NO_SURFACE;
    // The context belongs to the GL layer, so it is forgotten, not destroyed.
    s->eglContext = EGL_NO_CONTEXT;
}

// The kind is kept: once PbufferResolve has fallen back to copying, the rebuilt pbuffer is a
// copied one with its own texture storage.
bool PbufferRecreate(CZuGxSurface* s) {
    PbufferDestroy(s);
    return PbufferBuild(s);
}

void PbufferResolve(CZuGxSurface* s) {
    // eglBindTexImage works on the texture bound at that moment, so this must come first.
    BindTexture(s->texture);
    if (s->kind == kZuSurfPbufferBound) {
        if (ZU_DRIVER(eglBindTexImage)(Display(), s->eglSurface, EGL_BACK_BUFFER)) return;
        // A config that claims binding but refuses it (Mesa's does): copy from now on.
        k7qDebugErrorPrintf("Render surface: the pbuffer could not be bound as a texture; it is copied instead");
        s->kind = kZuSurfPbufferCopied;
        ByteStorage(s);
    }
    CopyDrawnRegion(s, s->hwWidth, s->hwHeight);
}

// EGL refuses to bind a buffer that is still bound, so each successful bind needs this release
// before the next resolve. Copied pbuffers hold no binding.
void PbufferUnbind(CZuGxSurface* s) {
    if (s->kind == kZuSurfPbufferBound) ZU_DRIVER(eglReleaseTexImage)(Display(), s->eglSurface, EGL_BACK_BUFFER);
}

// Only the draw and read surfaces change; the context is the layer's own, so its GL state carries
// over.
bool PbufferBegin(CZuGxSurface* s) {
    return ZU_DRIVER(eglMakeCurrent)(Display(), s->eglSurface, s->eglSurface, s->eglContext) == EGL_TRUE;
}

bool PbufferEnd(CZuGxSurface*) {
    return ZU_DRIVER(eglMakeCurrent)(Display(), ZuGLGetEGLSurface(), ZuGLGetEGLSurface(), ZuGLGetEGLContext()) ==
           EGL_TRUE;
}

const ZuGxSurfaceHooks kPbufferHooks = {&PbufferBuild,   &PbufferRecreate, &PbufferDestroy, &PbufferResolve,
                                        &PbufferUnbind,  &PbufferBegin,    &PbufferEnd};

// Copy-to-image: drawing goes to the display's back buffer and the region is copied out.
bool CopyBuild(CZuGxSurface* s) {
    const CZuGxContext& c = C();
    const ZuGxSurfaceFit fitted =
        ZuGxFitSurfaceSize(s->requestWidth, s->requestHeight, c.surfaceWidth, c.surfaceHeight, true, s->flags);
    // Rounds up to a power of two: 200 becomes 256, and 256 stays.
    auto pow2 = [](int32_t v) {
        int32_t p = 1;
        while (p < v) p *= 2;
        return p;
    };
    ZuGxSurfaceFit f = fitted;
    f.width = pow2(fitted.width), f.height = pow2(fitted.height);
    // The scale shrinks by the used share of the texture. A fitted width of 200 in 256 texels
    // turns a scale of 4096 into 200 * 4096 / 256 = 3200. The product is taken in 64 bits so it
    // cannot overflow.
    f.scaleX = int32_t(int64_t(fitted.width) * fitted.scaleX / f.width);
    f.scaleY = int32_t(int64_t(fitted.height) * fitted.scaleY / f.height);
    f.scaled = true;
    s->flags |= kZuSurfKeepSize;
    SetScale(s, f);
    ByteStorage(s);
    return true;
}

// Only the visible part is copied; the texels added by rounding up are left alone.
void CopyResolve(CZuGxSurface* s) { CopyDrawnRegion(s, s->GetVisibleWidth(), s->GetVisibleHeight()); }

// With the redraw flag set, the texture's last picture is drawn into the back buffer first, so new
// drawing adds to it. Without a frame material that step is skipped and drawing still begins.
bool CopyBegin(CZuGxSurface* s) {
    if (!(s->flags & kZuSurfRedraw)) return true;
    CZuGxContext& c = C();
    ZuGxClear(kZuGxClearDepth);
    if (CZuMaterial* m = ZuGxAllocFrameMaterial()) {
        // The vertex kind and current material are put back afterwards, so the caller's stream
        // state does not show the extra rectangle.
        const uint32_t mode = c.streams.vertKind;
        m->ambient = 0xffffffffu;
        m->textures[0] = s->texture;
        CZuMaterial* previous = c.currentMaterial;
        ZuGxSetMaterial(m);
        ZuGxDrawRect({0, 0}, {int16_t(s->GetVisibleWidth()), int16_t(s->GetVisibleHeight())});
        ZuGxSetMaterial(previous);
        c.streams.vertKind = int32_t(mode);
    }
    return true;
}

// Drawing never left the display's back buffer, so there is no target to restore.
bool Done(CZuGxSurface*) { return true; }

const ZuGxSurfaceHooks kCopyHooks = {&CopyBuild, &CopyBuild, &Nothing, &CopyResolve, &Nothing, &CopyBegin, &Done};

// Kind 3 needs a config that EGL can bind as a texture; Mesa's often cannot, and the copy
// then serves.
bool ConfigBindsTexture(const CZuGxSurface* s) {
    const EGLConfig config = LayerConfig();
    return ConfigValue(config, (s->flags & kZuSurfAlpha) ? EGL_BIND_TO_TEXTURE_RGBA : EGL_BIND_TO_TEXTURE_RGB) ==
           EGL_TRUE;
}

}  // namespace

// Tries the kinds in order: framebuffer object, bound pbuffer, copy-to-image, copied pbuffer. With
// EGL and copy-to-image both allowed, no bindable config and an 800 x 480 display, a 256 x 256
// surface is copied from the back buffer, while a 1024 x 1024 one does not fit and gets a copied
// pbuffer. False means no kind applied or the create hook failed.
bool ZuGxSurfaceChooseHW(CZuGxSurface* s) {
    const CZuGxContext& c = C();
    CZuTexture* t = s->texture;
    s->hwWidth = s->requestWidth, s->hwHeight = s->requestHeight;
    t->flags |= kTexGLName | kTexHardware;
    // 0xffffffff marks a texture without a GL name; an existing name is kept.
    if (t->glName == 0xffffffffu) ZuGLGenTextures(1, &t->glName);
    // A picture still waiting goes in first, as it would have at its upload.
    ZuGxGLCompleteUpload(t);
    // A render target has only its base level, and a mipmap filter would leave the texture
    // incomplete.
    t->SetMipMapping(false);
    t->ApplyFilterState(true);
    const bool fbo = c.quirks & kZuGxAllowFBOSurfaces, egl = c.quirks & kZuGxAllowEGLSurfaces,
               cti = c.quirks & kZuGxAllowCTISurfaces;
    s->kind = kZuSurfNone;
    if (c.backEndKind == 3 && fbo) {
        s->kind = kZuSurfFbo, s->hooks = kFboHooks;
    } else if (ZuGLHasExtension(kZuGLExtFramebufferObject) && fbo) {
        s->kind = kZuSurfFboOes, s->hooks = kFboHooks;
    } else if (egl || cti) {
        // Set for both pbuffer kinds at once; the copy-to-image branch replaces it.
        s->hooks = kPbufferHooks;
        const bool fits = s->requestWidth <= c.surfaceWidth && s->requestHeight <= c.surfaceHeight;
        // Binding a pbuffer as a texture came with EGL 1.1, hence the version test before the
        // config is asked.
        if (egl && api::k7qGLGetInt(K7Q_GL_EGL_VERSION) > 0x100 && ConfigBindsTexture(s)) {
            s->kind = kZuSurfPbufferBound;
        } else if (!(s->flags & kZuSurfNoCopyToImage) && cti && (fits || !egl)) {
            s->kind = kZuSurfCopyToImage, s->hooks = kCopyHooks;
        } else if (egl) {
            s->kind = kZuSurfPbufferCopied;
        }
    }
    if (s->kind == kZuSurfNone) {
        // An empty table leaves no hooks from an earlier choice behind.
        s->hooks = {};
        return false;
    }
    return s->hooks.create(s);
}

}  // namespace zu
