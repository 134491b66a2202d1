// The software back end's part of a texture: its texels converted to a software format and
// placed in a texture page with a generated mip chain, its palette shared, and the palette's
// lit forms held by the palette-lighting cache.
#pragma once

#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/soft/gx_tpage.h"
#include "engine/gx/soft/sw_contract.h"

namespace zu {

class CZuTexture;
class CZuImage;

// What CZuTexture::swObject points to.
struct ZuGxSwTexture {
    ZuGxTPagePlacement placement;
    ZuSwMaterial material{};
    ZuGxPaletteSource source{};
    bool placed = false;  // false: the texels are a shared source's
};

// The software format an image of this texture is converted to; -1 for the placeholder of a
// compressed image.
int32_t ZuGxSwFormatFor(const CZuTexture* texture);

void ZuGxTextureCreateSW(CZuTexture* texture);
// Atlas pages: texels of the texture's own size placed in its software format, cleared, level
// 0 only, for parts to be written into. True when placed.
bool ZuGxSwCreateStorage(CZuTexture* texture);
// True when the texture has texels of its own in a texture page.
bool ZuGxSwHasStorage(const CZuTexture* texture);
// A tile in the texture's 16-bit software format written at (x, y) of its placed texels.
bool ZuGxSwWriteTile(CZuTexture* texture, const CZuImage& tile, int32_t x, int32_t y);
void ZuGxTextureUploadSW(CZuTexture* texture, CZuImage* work);
void ZuGxTextureDestroySW(CZuTexture* texture);
void ZuGxInstallTextureHooksSW();

}  // namespace zu
