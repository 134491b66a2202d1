// Render surfaces: drawing into a texture instead of the display. The hardware back end makes
// one of a framebuffer object, an EGL pbuffer (bound to the texture or copied into it) or a
// copy of the display's back buffer; the software back end draws into a 565 buffer that is
// also the texture's texture page.
#pragma once

#include <cstdint>

#include "engine/gx/gl/gl_headers.h"

namespace zu {

class CZuTexture;
class CZuGxSurface;
struct ZuGxTPagePlacement;

enum : uint32_t {
    kZuSurfKeepSize = 0x1,      // the request inside a larger texture (UV scale below 1.0)
    kZuSurfAlpha = 0x2,
    kZuSurfRedraw = 0x4,        // copy-to-image: the previous contents drawn back first
    kZuSurfNoAspect = 0x8,
    kZuSurfNoCopyToImage = 0x10,
    kZuSurf565 = 0x20,
    kZuSurf8888 = 0x40,
    kZuSurfOwnsTexture = 0x10000,
    kZuSurfHasAlpha = 0x20000,
    kZuSurfScaled = 0x40000,
};
enum : uint32_t { kZuSurfCreated = 0x1, kZuSurfBound = 0x2, kZuSurfCurrent = 0x4 };

enum ZuGxSurfaceKind : int32_t {
    kZuSurfNone = 0,
    kZuSurfCopyToImage,
    kZuSurfPbufferCopied,
    kZuSurfPbufferBound,
    kZuSurfFboOes,
    kZuSurfFbo,
};

// The back end's seven operations, filled by the kind.
struct ZuGxSurfaceHooks {
    bool (*create)(CZuGxSurface* s);
    bool (*recreate)(CZuGxSurface* s);
    void (*destroy)(CZuGxSurface* s);
    void (*resolve)(CZuGxSurface* s);
    void (*unbind)(CZuGxSurface* s);
    bool (*begin)(CZuGxSurface* s);
    bool (*end)(CZuGxSurface* s);
};

// The fitted size of a request and its UV scales (4096 = 1.0).
struct ZuGxSurfaceFit {
    int32_t width, height;
    int32_t scaleX, scaleY;
    bool scaled;
};
ZuGxSurfaceFit ZuGxFitSurfaceSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                                  bool nonPowerOfTwo, uint32_t flags);

class CZuGxSurface {
public:
    CZuGxSurface() = default;
    CZuGxSurface(const CZuGxSurface&) = delete;
    CZuGxSurface& operator=(const CZuGxSurface&) = delete;
    ~CZuGxSurface() { Destroy(); }

    bool Create(CZuTexture* texture, int32_t width, int32_t height, uint32_t flags);
    bool Resize(int32_t width, int32_t height);
    void MakeCurrent();
    void Resolve();
    void Unbind();
    void Release();
    void Destroy();

    const int16_t* GetScale() const;
    int32_t GetVisibleWidth() const;
    int32_t GetVisibleHeight() const;
    bool HasAlpha() const { return flags & kZuSurfAlpha; }

    ZuGxSurfaceHooks hooks{};
    CZuTexture* texture = nullptr;
    int32_t state = 0;  // 0 not created or failed, 1 created, 5 re-created while current
    uint32_t flags = 0;
    uint32_t runFlags = 0;
    // Software.
    int32_t swWidth = 0, swHeight = 0, swPitch = 0, swPixelType = 0;
    uint16_t* swPixels = nullptr;
    int16_t swScale[2] = {4096, 4096};
    int32_t swPage = -1;
    // Hardware.
    int32_t kind = kZuSurfNone;
    int32_t hwWidth = 0, hwHeight = 0;
    int16_t hwScale[2] = {4096, 4096};
    EGLContext eglContext = EGL_NO_CONTEXT;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    EGLConfig eglConfig = nullptr;
    bool ownContext = false;
    GLuint framebuffer = 0, depthBuffer = 0;
    // Requested size, for a re-fit.
    int32_t requestWidth = 0, requestHeight = 0;
};

// Ends drawing into the current surface and returns to the display.
void ZuGxSurfaceRestoreDefault();
CZuGxSurface* ZuGxCurrentSurface();

// The hardware back end's part (engine/gx/backend): picks the kind and fills the hooks;
// false when no kind is usable.
bool ZuGxSurfaceChooseHW(CZuGxSurface* surface);
// The software back end's part (engine/gx/soft): the pixel buffer and its texture page.
bool ZuGxSurfaceCreateSW(CZuGxSurface* surface);
void ZuGxSurfaceReleaseSW(CZuGxSurface* surface);

}  // namespace zu
