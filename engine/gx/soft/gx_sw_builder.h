// The software rasteriser's primitive builder: one record per surviving triangle, quad,
// polygon, line or sprite, sorted into an ordering-table bucket by depth (3D) or by the
// current draw-priority slot (screen space).
#pragma once

#include <cstdint>

#include "engine/gx/soft/sw_contract.h"

namespace zu {

class CZuMaterial;
class CZuTexture;

// Polygon record layout of one set-up mode, in words.
struct ZuGxRecordLayout {
    uint32_t kind;
    int32_t triangleWords, quadWords;
    int32_t vertex, colour, texture, uv, env, perVertex;  // -1: none
};
// Mode = (environment ? 4 : 0) | (textured ? 2 : 0) | (gouraud ? 1 : 0); null for 4 and 5.
const ZuGxRecordLayout* ZuGxRecordLayoutFor(int32_t mode);

struct ZuGxDepthMapping {
    int32_t buckets = 0;
    int32_t bucketScale = 0, depthScale = 0, bucketToDepth = 0;
    int32_t nearZ = 0, scaledNear = 0, lastBucketDepth = 0;
};
extern ZuGxDepthMapping g_zuGxDepth;

void ZuGxUpdateDepthMapping(int32_t nearZ, int32_t farZ);
int32_t ZuGxDepthToBucket(int32_t z);
int32_t ZuGxSortDepthToBucket(int32_t d);
int32_t ZuGxBucketToDepth(int32_t i);
// One byte: exponent in the low four bits, mantissa in the high four.
uint32_t ZuGxEncodeDepthCue(int32_t v);
// Bits 9-18 of the kind word for the current Z offset or fixed far Z.
uint32_t ZuGxDepthCueBits();

int32_t ZuGxMaterialBlendMode(const CZuMaterial* material);
bool ZuGxIsGrey(uint32_t colour);

// Keeps a palettised texture's tint ramp in step with the material's ambient colour.
void ZuGxUpdateTintRamp(CZuTexture* texture, const CZuMaterial* material);
void ZuGxDrawPrimsSWRaster(int32_t type, const uint16_t* indices, int32_t count);
// Sprites as quads, for a rotated display or half resolution.
void ZuGxDrawSpritesSW(const uint16_t* indices, int32_t count);

}  // namespace zu
