// The geometry front end of the graphics library: vertex streams held in the context, the
// transformed-vertex record and buffer, the batch record of one draw for the GL back end,
// and the primitive submission that turns index lists into batches.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"

namespace zu {

class CZuMaterial;

enum ZuGxPrimType : int32_t {
    kZuGxTriangleList = 0,
    kZuGxTriangleStrip,
    kZuGxTriangleFan,
    kZuGxQuadList,
    kZuGxQuadStrip,
    kZuGxLineList,
    kZuGxLineStrip,
    kZuGxSpriteList,
    kZuGxPolygonList,
};

enum ZuGxVertStreamKind : int32_t {
    kZuGxViewSpace = 0,
    kZuGxModelSpace,
    kZuGxCameraSpace,
    kZuGxScreenSpace,
    kZuGxCameraSpace32,
};

enum ZuGxClipFlags : uint16_t {
    kZuGxClipNear = 0x1,
    kZuGxClipFar = 0x2,
    kZuGxClipPosX = 0x4,
    kZuGxClipNegX = 0x8,
    kZuGxClipPosY = 0x10,
    kZuGxClipNegY = 0x20,
    kZuGxClipOutside = 0x3f,
    kZuGxNeedsProjection = 0x80,
    kZuGxScreenSpaceVert = 0x200,
    kZuGxOrthographic = 0x400,
};

// The software rasteriser reads this record as it stands.
struct ZuGxTransformedVertex {
    int16_t sx, sy;  // eighths of a pixel, once NeedsProjection is clear
    int32_t x, y, z;
    uint16_t flags;
    uint16_t frameTag;
};

// A stream in GL buffer memory or in client memory.
struct CZuGxStreamBuffer {
    uint32_t format;  // bits 0-3 type code, 11-13 component count, 19 float data
    uint16_t stride;
    uint16_t offset;
    uint32_t glBuffer;  // tracked GL buffer name, 0 for none
    const void* data;
    uint32_t count;

    void Init(uint16_t format16, uint16_t stride, const void* data, uint32_t count);
    uint32_t GetGLType() const;
    int32_t GetComponents() const { return static_cast<int32_t>((format >> 11) & 7); }
    using PointerFn = void (*)(int32_t size, uint32_t type, int32_t stride, const void* pointer);
    using NormalPointerFn = void (*)(uint32_t type, int32_t stride, const void* pointer);
    void SetPointer(PointerFn fn, uint32_t type) const;
    void SetNormalPointer(NormalPointerFn fn) const;
    void SetAttribPointer(uint32_t index, bool normalised) const;
    void DrawIndexed(uint32_t mode, int32_t count) const;
};

struct ZuGxListNode {
    uint32_t queue;
    ZuGxListNode* prev;
    ZuGxListNode* next;
};

enum ZuGxBatchStream : int32_t {
    kZuGxBatchVerts = 0,
    kZuGxBatchNormals,
    kZuGxBatchTangents,
    kZuGxBatchBitangents,
    kZuGxBatchColours,
    kZuGxBatchIndices,
    kZuGxBatchUV0,
    kZuGxBatchUV1,
    kZuGxBatchStreamCount
};

// One recorded draw, taken from the per-frame buffer.
struct ZuGxBatch {
    ZuGxListNode header;
    CZuMaterial* material;
    uint32_t modeFlags;
    int32_t kind;
    uint16_t screenShift;
    int16_t screenSlot;
    float drawMatrix[12];  // 3 rows of 3, then the translation; its z is the sort key
    float modelMatrix[12];
    float viewMatrix[12];
    ZuGxTransformedVertex* transformed;
    int32_t vertexCount;
    CZuColour emissive, ambient, diffuse;
    CZuColour lightAmbient, lightDiffuse, lightSpecular;
    int16_t lightDir[3];
    int16_t uvOffset[2][2];
    int32_t boneCount;
    const void* bones;
    const void* skinWeights;
    const void* skinIndices;
    int32_t type;
    int32_t indexCount;
    uint16_t minIndex, maxIndex;
    int16_t zOffset;
    int32_t farZ;
    uint16_t clipRect[4];
    int32_t orthoRect[4];
    ZuGxListNode* instanceParams;  // null: none
    uint32_t streamFlags;           // bit per ZuGxBatchStream: a CZuGxStreamBuffer
    const void* streams[kZuGxBatchStreamCount];
};
// A batch's list node is its header.
inline ZuGxBatch* ZuGxBatchOf(ZuGxListNode* node) { return reinterpret_cast<ZuGxBatch*>(node); }

// Stream state, a part of the context.
struct ZuGxStreamState {
    int32_t vertKind;
    const void* verts;
    int32_t vertCount;
    CZuGxStreamBuffer* vertBuffer;
    const void* bones;
    int32_t screenShift;
    const CZuSVec3* normals;
    int32_t normalCount;
    CZuGxStreamBuffer* normalBuffer;
    const CZuSVec3* tangents;
    const CZuSVec3* bitangents;
    CZuGxStreamBuffer* tangentBuffer;
    CZuGxStreamBuffer* bitangentBuffer;
    const CZuSVec2* uvs[2];
    CZuGxStreamBuffer* uvBuffers[2];
    const CZuColour* colours;
    int32_t colourCount;
    CZuGxStreamBuffer* colourBuffer;
    CZuColour* lit;
    bool noColours;  // the lighting asks for no colour stream in this draw
    const uint16_t* litIndices;  // the index list the lit colours were computed for
    const uint16_t* drawIndices;
    uint16_t drawCount;
    uint8_t* envUVsSw;  // two bytes a vertex
    bool envUVsSwValid;
    const CZuSVec2* envUV1;  // generated for the draw in progress
    uint16_t minIndex, maxIndex;
    int16_t screenSlot;
    CZuMaterial* overrideMaterial;

    // Transformed-vertex buffer.
    ZuGxTransformedVertex* cache;
    int32_t cacheSize;
    int32_t cacheCursor;
    ZuGxTransformedVertex* current;

    // Draws dropped for want of room in this frame; the first one is reported.
    int32_t dropped;
};

// Stream setters (through StreamHook0 .. StreamHook4).
using ZuGxStreamFn = void (*)(const void* verts, int32_t count);
using ZuGxScreenStreamFn = void (*)(const CZuSVec2* verts, int32_t count, int32_t shift);
void ZuGxSetVertStreamViewSpace(const void* verts, int32_t count);
void ZuGxSetVertStreamModelSpace(const CZuSVec3* verts, int32_t count);
void ZuGxSetVertStreamCameraSpace(const void* verts, int32_t count);
void ZuGxSetVertStreamCameraSpace32(const CZuVec3* verts, int32_t count);
void ZuGxSetVertStreamScreenSpace(const CZuSVec2* verts, int32_t count, int32_t shift);
void ZuGxSetUVStream(const CZuSVec2* uvs, int32_t stage);
void ZuGxSetColStream(const CZuColour* colours, int32_t count);
void ZuGxSetNormStream(const CZuSVec3* normals, int32_t count);
void ZuGxSetTangentStreams(const CZuSVec3* tangents, const CZuSVec3* bitangents);

using ZuGxDrawPrimsFn = void (*)(int32_t type, const uint16_t* indices, int32_t count);
// Through DrawPrimsHook; nothing with a zero count or while the no-draw bit is set.
void ZuGxDrawPrims(int32_t type, const uint16_t* indices, int32_t count);
void ZuGxDrawPrimsHW(int32_t type, const uint16_t* indices, int32_t count);
void ZuGxDrawPrimsSWTransform(int32_t type, const uint16_t* indices, int32_t count);

// Facing of a triangle over transformed vertices (64-bit, coordinates shifted by 2).
bool ZuGxTriangleFaces(const ZuGxTransformedVertex& a, const ZuGxTransformedVertex& b, const ZuGxTransformedVertex& c);

void ZuGxDrawRect(CZuSVec2 pos, CZuSVec2 size);
void ZuGxDrawRectUV(CZuSVec2 pos, CZuSVec2 size, CZuSVec2 uvPos, CZuSVec2 uvSize);
void ZuGxDrawRectColoured(CZuSVec2 pos, CZuSVec2 size, const CZuColour* colours);
void ZuGxDrawRectFull(CZuSVec2 pos, CZuSVec2 size, CZuSVec2 uvPos, CZuSVec2 uvSize, const CZuColour* colours);

// Polygon lists: the triangle indices in the per-frame buffer (null without room); fan is
// set when the list was one polygon whose triangulation is a fan.
struct ZuGxPolygonXY {
    int16_t x, y;
};
// The 2D points of one polygon's corners.
using ZuGxPolygonProjector = void (*)(const void* user, const uint16_t* polygon, int32_t n, ZuGxPolygonXY* out);
uint16_t* ZuGxTriangulatePolygons(const uint16_t* indices, int32_t count, ZuGxPolygonProjector project,
                                  const void* user, int32_t* outCount, bool* fan);
// One polygon of n corners into n - 2 triangles (three indices into the corner list each);
// true for a fan result.
bool ZuGxEarClip(const ZuGxPolygonXY* corners, int32_t n, uint16_t* out, int32_t* scratch);
inline constexpr int32_t kZuGxEarClipAttempts = 7937;

// A stream's elements as a plain array: the array, or a buffer's client memory (null for
// one held only by GL).
const void* ZuGxBatchPlainStream(const ZuGxBatch& batch, int32_t which);
// Batch merging for the GL back end.
bool ZuGxMergeBatchIndices(ZuGxBatch* first, ZuGxListNode* end, ZuGxBatch* target);
bool ZuGxMergeBatches(ZuGxBatch** first, ZuGxListNode* end, ZuGxBatch** out);

// Transformed-vertex buffer.
void ZuGxSetVertCacheSize(int32_t count);
void ZuGxFreeVertCache();
void ZuGxResetVertCache();
ZuGxTransformedVertex* ZuGxAllocTransformedVerts(int32_t count);
// Per-frame memory for a draw; reports the first draw of a frame that does not fit.
void* ZuGxDrawAlloc(uint32_t bytes);
void ZuGxReportDroppedDraw();

// The component forms behind the stream hooks: record only (hardware transform), or
// record and transform into the next block of the transformed-vertex buffer.
void ZuGxRecordVertStream(int32_t kind, const void* verts, int32_t count, int32_t shift);
void ZuGxTransformVertStream(int32_t kind, const void* verts, int32_t count, int32_t shift);

void ZuGxResetStreams();
// Frame reset: the transformed-vertex buffer, the draw lists and the dropped-draw report.
void ZuGxResetStreamFrame();
int32_t ZuGxCubeMapGetSize();

// The candidate table of the transform and lighting components built here (software and
// hardware transform, software and hardware lighting); null for the other components.
using ZuGxHookFn = void (*)();
const ZuGxHookFn* ZuGxGeometryComponent(int32_t component);

}  // namespace zu
