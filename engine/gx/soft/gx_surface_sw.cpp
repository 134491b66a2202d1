// The software back end's render surfaces: a 565 pixel buffer that the rasteriser draws
// into and that is also the surface texture's texture page.
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_surface.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_texture_sw.h"
#include "engine/gx/soft/gx_tpage.h"

namespace zu {

namespace {
constexpr int32_t kMaxSide = 512;
constexpr int32_t kPixel565 = 0x422;  // the display surface's type of 16-bit 565
}  // namespace

bool ZuGxSurfaceCreateSW(CZuGxSurface* s) {
    const ZuGxSurfaceFit f = ZuGxFitSurfaceSize(s->requestWidth, s->requestHeight, kMaxSide, kMaxSide, false, s->flags);
    s->swWidth = f.width, s->swHeight = f.height;
    s->swScale[0] = int16_t(f.scaleX), s->swScale[1] = int16_t(f.scaleY);
    if (f.scaled) s->flags |= kZuSurfScaled;
    // The buffer holds 16-bit pixels whatever the flags or the display ask: a wider type would
    // let the rasteriser write past it.
    s->swPixelType = kPixel565;
    s->swPitch = s->swWidth * 2;
    s->swPixels = static_cast<uint16_t*>(zu::calloc(size_t(s->swWidth) * size_t(s->swHeight), 2));
    if (!s->swPixels || !g_zuGxTPages) {
        zu::free(s->swPixels);
        s->swPixels = nullptr;
        return false;
    }
    ZuGxTPage page;
    page.texels = s->swPixels;
    page.width = uint16_t(s->swWidth);
    page.height = uint16_t(s->swHeight);
    page.inOrder = -1;
    g_zuGxTPages->pages.push_back(page);
    s->swPage = int32_t(g_zuGxTPages->pages.size() - 1);
    CZuTexture* t = s->texture;
    if (t->swObject) ZuGxTextureDestroySW(t);
    auto* sw = new ZuGxSwTexture;
    ZuGxTPagePlacement& p = sw->placement;
    p.width = uint16_t(s->swWidth), p.height = uint16_t(s->swHeight);
    p.kind = kZuSwTex565;
    p.page = s->swPage;
    p.levels = 1;
    p.levelData[0] = reinterpret_cast<uint8_t*>(s->swPixels);
    p.levelStride[0] = uint32_t(s->swPitch);
    sw->material = ZuSwMaterial{t->flags, s->swHeight, s->swWidth, p.levelData[0], p.kind, nullptr};
    t->swObject = sw;
    t->flags |= kTexSoftware | kTexPage;
    return true;
}

void ZuGxSurfaceReleaseSW(CZuGxSurface* s) {
    if (!s->swPixels) return;
    if (s->texture && s->texture->swObject) ZuGxTextureDestroySW(s->texture);
    // The page keeps its slot so that other pages' indices stay; it no longer has texels.
    if (g_zuGxTPages && s->swPage >= 0 && size_t(s->swPage) < g_zuGxTPages->pages.size())
        g_zuGxTPages->pages[size_t(s->swPage)] = ZuGxTPage{nullptr, nullptr, false, 0, 0, 1, {}, {}, -1, false, false};
    s->swPage = -1;
    zu::free(s->swPixels);
    s->swPixels = nullptr;
}

}  // namespace zu
