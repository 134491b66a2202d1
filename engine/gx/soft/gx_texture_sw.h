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
void ZuGxTextureUploadSW(CZuTexture* texture, CZuImage* work);
void ZuGxTextureDestroySW(CZuTexture* texture);
void ZuGxInstallTextureHooksSW();

}  // namespace zu
