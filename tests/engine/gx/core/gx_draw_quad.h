// A screen-space quad drawn through the graphics library, whichever back end it runs on.
#pragma once

#include <cstring>

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu::test {

// One colour, UVs over the rectangle given (12-bit texture units), drawn and flushed.
inline void GxDrawQuadUV(CZuMaterial* material, int16_t x, int16_t y, int16_t w, int16_t h, CZuColour colour,
                         const ZuResPartRect& uv) {
    ZuGxSetMaterial(material);
    static CZuSVec2 corners[4], uvs[4];
    static CZuColour colours[4];
    const CZuSVec2 at[4] = {{x, y}, {int16_t(x + w), y}, {x, int16_t(y + h)}, {int16_t(x + w), int16_t(y + h)}};
    const auto u0 = int16_t(uv.x), v0 = int16_t(uv.y), u1 = int16_t(uv.x + uv.width), v1 = int16_t(uv.y + uv.height);
    const CZuSVec2 st[4] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    std::memcpy(corners, at, sizeof at);
    std::memcpy(uvs, st, sizeof st);
    for (CZuColour& c : colours) c = colour;
    static const uint16_t kStrip[4] = {0, 1, 2, 3};
    ZuGxSetVertStreamScreenSpace(corners, 4, 3);
    ZuGxSetUVStream(uvs, 0);
    ZuGxSetColStream(colours, 4);
    ZuGxDrawPrims(kZuGxTriangleStrip, kStrip, 4);
    ZuGxFlush();
}

// The same over the whole of a texture that becomes the material's stage 0.
inline void GxDrawQuad(CZuMaterial* material, CZuTexture* texture, int16_t x, int16_t y, int16_t w, int16_t h,
                       CZuColour colour) {
    material->textures[0] = texture;
    GxDrawQuadUV(material, x, y, w, h, colour, ZuResPartRect{0, 0, 4096, 4096});
}

}  // namespace zu::test
