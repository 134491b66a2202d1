// Transforms and lighting: the model, view and model-view matrices (12-bit fixed point with
// float copies), viewport, projection and clip rectangle, the software transform of every
// stream kind, lazy screen projection, and the two lighting hooks.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "engine/gx/stream/gx_stream.h"

namespace zu {

// Matrices: rows are the axes (x' = v.x m[0][0] + v.y m[1][0] + v.z m[2][0] + t.x).
struct ZuGxMat64 {
    int64_t m[3][3];
    int64_t t[3];
};

struct ZuGxTransformState {
    CZuMat model, view, viewSpace, viewSpaceSw, modelView, projected;
    ZuGxMat64 preciseModelView, preciseProjected;  // 22 fraction bits, translation 8
    CZuFMat fModel, fView, fViewSpace, fModelView, fProjected;
    CZuVec3 cameraOffset;
    int16_t screenOrigin[2];
    int32_t nearZ, farZ, perspective;
    int32_t zScale, xScale, yScale, scaledNear, scaledFar;
    int32_t projMulX, projMulY;
    int32_t ortho[4];  // left, top, width, height in the units of the vertices
    int32_t vpWidth, vpHeight, vpCentreX, vpCentreY;
    int32_t rotCentreX, rotCentreY;
    bool viewportSet;
    int32_t clipTop, clipBottom, clipLeft, clipRight;  // eighths of a pixel
    int32_t lastBucketDepth;                           // of the software ordering table
    CZuColour lightAmbient, lightDiffuse, lightSpecular;
    int16_t lightDir[3];
    int32_t fogNear, fogFar, fogScaledNear, fogScaledFar, fogFactor;
    int32_t lastHalf[3], lastHalfNorm[3];
};

// Mode bits.
inline constexpr uint32_t kZuGxModeEmissive = 0x800, kZuGxModeAmbient = 0x1000, kZuGxModeDiffuse = 0x2000,
                          kZuGxModeSpecular = 0x4000, kZuGxModeFog = 0x8000, kZuGxModeKeepLit = 0x4000000,
                          kZuGxModeFloat = 0x40000000, kZuGxModeOrtho = 0x80000000u;
inline constexpr uint32_t kZuGxModeLightBits =
    kZuGxModeEmissive | kZuGxModeAmbient | kZuGxModeDiffuse | kZuGxModeSpecular;
// The GL back end's mode bits: transform and lighting in hardware, custom shaders turned off.
inline constexpr uint32_t kZuGxModeHwTransform = 0x100, kZuGxModeHwLighting = 0x200,
                          kZuGxModeDisableCustomShaders = 0x800000;
inline constexpr uint32_t kZuGxFlag2PositionOnly = 0x10, kZuGxFlag2PrevPositionOnly = 0x20,
                          kZuGxFlag2NoDraw = 0x800, kZuGxFlag2ForceFloat = 0x2000;

void ZuGxResetTransforms();
void ZuGxSetModelMatrix(const CZuMat& m, bool positionOnly);
void ZuGxSetModelMatrixFloat(const CZuFMat& m);
void ZuGxSetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void ZuGxUpdateViewport();
void ZuGxUpdateProjection();
// The model-view and projected matrices again from the current ones, in the form the chosen
// transform needs (the precise ones with the hardware transform).
void ZuGxReloadView();
void ZuGxSetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
void ZuGxGetClipRect(int16_t* out);
void ZuGxSetClipRectFullScreen();
void ZuGxFogOff();
void ZuGxSetFogRange(int32_t far, int32_t near);

// Software transform of count vertices of a kind into out.
void ZuGxTransformVerts(int32_t kind, const void* verts, int32_t count, int32_t shift, ZuGxTransformedVertex* out);
// Screen position of a vertex with NeedsProjection and no clip bit; clears NeedsProjection.
void ZuGxProjectVertex(ZuGxTransformedVertex* v);

// Lighting hooks: A gives the colours to draw with (null: the streams as they are).
using ZuGxLightingFnA = const CZuColour* (*)(CZuMaterial* material);
using ZuGxLightingFnB = void (*)(const ZuGxBatch* batch);
const CZuColour* ZuGxLightSW(CZuMaterial* material);
const CZuColour* ZuGxLightHW(CZuMaterial* material);
void ZuGxLightBatchGLES1(const ZuGxBatch* batch);
void ZuGxGenEnvMapUVsSW(CZuMaterial* material);
// GL paths: UV1 from the normals for environment presets 2 and 3; null when not made.
const CZuSVec2* ZuGxGenEnvMapUVs(CZuMaterial* material);
// Orthonormal basis from a rotation (rows); the float form is used when merging batches.
void ZuGxBuildViewBasis(const int32_t in[3][3], int32_t out[3][3]);
void ZuGxBuildViewBasisFloat(const float in[3][3], float out[3][3]);
// Specular power of k (12-bit fraction) to an exponent.
int32_t ZuGxSpecularPower(int32_t k, uint32_t exponent);

}  // namespace zu
