// Primitive submission on the GL paths: batches of untransformed vertices (hardware
// transform) or of triangles and lines over transformed vertices (software transform),
// sprite expansion, polygon lists and screen rectangles.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/gx/backend/gx_gl_technique.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// Callers use the result without a null check, so a default material has to be in place before
// anything is drawn.
CZuMaterial* Material() {
    CZuGxContext& c = *g_zuGx;
    return c.currentMaterial ? c.currentMaterial : c.defaultMaterial;
}

CZuColour Colour(uint32_t v) {
    CZuColour out;
    std::memcpy(&out, &v, 4);
    return out;
}

// Turns a fixed-point matrix into nine floats of rotation followed by three of translation. The
// two parts have their own scales: with scale 4096 an entry of 2048 becomes 0.5, while a tScale of
// 1 leaves the translation in its own units.
void ToFloat(const CZuMat& m, float scale, float tScale, float* out) {
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) out[i * 3 + j] = float(m.m[i][j]) / scale;
    out[9] = float(m.translation.x) / tScale, out[10] = float(m.translation.y) / tScale;
    out[11] = float(m.translation.z) / tScale;
}

void ToFloat(const CZuFMat& m, float* out) {
    std::memcpy(out, m.m, sizeof(float) * 9);
    std::memcpy(out + 9, m.translation, sizeof(float) * 3);
}

void Identity(float* out, float tx, float ty, float tz) {
    std::memset(out, 0, sizeof(float) * 12);
    out[0] = out[4] = out[8] = 1.0f;
    out[9] = tx, out[10] = ty, out[11] = tz;
}

// The stream: its buffer alternative when set (stream-flag bit), else the array.
const void* Pick(ZuGxBatch* b, int32_t bit, const CZuGxStreamBuffer* buffer, const void* array) {
    if (buffer) {
        // The bit has to go with the pointer, because it is all that tells later readers such as
        // ZuGxBatchPlainStream whether they hold a buffer object or an array.
        b->streamFlags |= 1u << bit;
        return buffer;
    }
    return array;
}

// A batch filled from the context; null when the frame has no room.
ZuGxBatch* NewBatch(CZuMaterial* material, int32_t type, const uint16_t* indices, int32_t count,
                    const CZuColour* lit, bool lines) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    const ZuGxTransformState& x = c.xf;
    auto* b = static_cast<ZuGxBatch*>(ZuGxDrawAlloc(sizeof(ZuGxBatch)));
    if (!b) return nullptr;
    // Streams that are skipped further down, such as the colours under noColours, rely on this to
    // be null.
    std::memset(b, 0, sizeof(*b));
    b->material = s.overrideMaterial ? s.overrideMaterial : material;
    // Done after the override is applied, so the technique asked is that of the material the batch
    // will be drawn with.
    if (b->material && b->material->technique)
        static_cast<CZuGxShaderTechnique*>(b->material->technique)->CaptureInstanceParams(b);
    b->modeFlags = c.modeFlags;
    // Screen-space vertices do not go through the orthographic mapping, so their batch drops the
    // flag whatever the context says.
    if (s.vertKind == kZuGxScreenSpace) b->modeFlags &= ~kZuGxModeOrtho;
    b->kind = s.vertKind;
    b->screenShift = uint16_t(s.vertKind == kZuGxScreenSpace ? s.screenShift : 0);
    b->screenSlot = s.screenSlot;
    bool hwTransform = c.modeFlags & kZuGxModeHwTransform, floats = c.modeFlags & kZuGxModeFloat;
    // Full matrices are worked out only where something will use them, for back end kind 3 or
    // hardware transform. Other batches get a single depth value.
    if (c.backEndKind == 3 || hwTransform) {
        ToFloat(x.model, 4096.0f, 1.0f, b->modelMatrix);
        ToFloat(x.view, 4096.0f, 1.0f, b->viewMatrix);
        switch (s.vertKind) {
            case kZuGxViewSpace: ToFloat(x.viewSpace, 4096.0f, 1.0f, b->drawMatrix); break;
            case kZuGxModelSpace:
                if (floats) {
                    ToFloat(x.fModelView, b->drawMatrix);
                } else if (hwTransform) {
                    // The precise matrix has 22 fraction bits in its rotation and 8 in its
                    // translation: 2097152 becomes 0.5 and a translation of 384 becomes 1.5.
                    for (int32_t i = 0; i < 3; ++i)
                        for (int32_t j = 0; j < 3; ++j)
                            b->drawMatrix[i * 3 + j] = float(x.preciseModelView.m[i][j]) / 4194304.0f;
                    for (int32_t j = 0; j < 3; ++j) b->drawMatrix[9 + j] = float(x.preciseModelView.t[j]) / 256.0f;
                } else {
                    ToFloat(x.modelView, 4096.0f, 1.0f, b->drawMatrix);
                }
                break;
            case kZuGxScreenSpace: Identity(b->drawMatrix, x.screenOrigin[0], x.screenOrigin[1], 0); break;
            default: Identity(b->drawMatrix, float(x.cameraOffset.x), float(x.cameraOffset.y), float(x.cameraOffset.z));
        }
    } else {
        // Only the z translation is kept, in slot 11, where the full matrices have theirs as well.
        // Screen-space batches have no depth and get 0.
        int32_t key = 0;
        switch (s.vertKind) {
            case kZuGxViewSpace: key = x.viewSpace.translation.z; break;
            case kZuGxModelSpace: key = x.modelView.translation.z; break;
            case kZuGxScreenSpace: break;
            default: key = x.cameraOffset.z;
        }
        b->drawMatrix[11] = float(key);
    }
    // Under hardware transform the batch carries the caller's untransformed streams; otherwise it
    // points at the shared transformed vertices without copying them.
    b->transformed = hwTransform ? nullptr : s.current;
    b->vertexCount = s.vertCount;
    b->emissive = Colour(c.emissive), b->ambient = Colour(c.ambient), b->diffuse = Colour(c.diffuse);
    b->lightAmbient = x.lightAmbient, b->lightDiffuse = x.lightDiffuse, b->lightSpecular = x.lightSpecular;
    std::memcpy(b->lightDir, x.lightDir, sizeof(b->lightDir));
    std::memcpy(b->uvOffset, c.uvOffset, sizeof(b->uvOffset));
    b->bones = s.bones;
    b->type = type;
    b->indexCount = count;
    b->minIndex = s.minIndex, b->maxIndex = s.maxIndex;
    b->zOffset = c.zOffset;
    b->farZ = c.farZ;
    for (int32_t i = 0; i < 4; ++i) b->clipRect[i] = uint16_t(c.clip[i]);
    std::memcpy(b->orthoRect, x.ortho, sizeof(b->orthoRect));
    b->streams[kZuGxBatchVerts] = Pick(b, kZuGxBatchVerts, s.vertBuffer, s.verts);
    b->streams[kZuGxBatchNormals] = Pick(b, kZuGxBatchNormals, s.normalBuffer, s.normals);
    b->streams[kZuGxBatchTangents] = Pick(b, kZuGxBatchTangents, s.tangentBuffer, s.tangents);
    b->streams[kZuGxBatchBitangents] = Pick(b, kZuGxBatchBitangents, s.bitangentBuffer, s.bitangents);
    // Colours from the lighting hook win over the caller's stream. With neither of them allowed
    // the stream stays null.
    if (lit)
        b->streams[kZuGxBatchColours] = lit;
    else if (!s.noColours)
        b->streams[kZuGxBatchColours] = Pick(b, kZuGxBatchColours, s.colourBuffer, s.colours);
    // Indices have no buffer alternative here, so their flag bit stays clear. The pointer may be
    // null for draws that take the vertices in order.
    b->streams[kZuGxBatchIndices] = indices;
    b->streams[kZuGxBatchUV0] = Pick(b, kZuGxBatchUV0, s.uvBuffers[0], s.uvs[0]);
    // Generated environment coordinates take over the second UV set. Lines get that set only in
    // this case, never from the caller's own second stream.
    if (s.envUV1)
        b->streams[kZuGxBatchUV1] = s.envUV1;
    else if (!lines)
        b->streams[kZuGxBatchUV1] = Pick(b, kZuGxBatchUV1, s.uvBuffers[1], s.uvs[1]);
    return b;
}

// Lighting and environment coordinates of the draw in progress.
const CZuColour* PrepareColours(CZuMaterial* m, const uint16_t* indices, int32_t count) {
    ZuGxStreamState& s = ZuGxStreams();
    // Stored before the lighting hook runs, since the hook is passed nothing but the material.
    s.drawIndices = indices;
    s.drawCount = uint16_t(count);
    s.noColours = false;
    const CZuColour* lit = nullptr;
    // Without a hook lit stays null, and NewBatch falls back to the colour stream.
    if (ZuGxHook hook = g_zuGxDispatch[kZuGxLightingHookA]) lit = reinterpret_cast<ZuGxLightingFnA>(hook)(m);
    s.envUV1 = ZuGxGenEnvMapUVs(m);
    return lit;
}

// Clears what PrepareColours set up for one draw. Each way out after PrepareColours has to come
// through here, or the next draw would inherit the environment coordinates. The lit colours
// survive only under the keep-lit mode.
void EndDraw() {
    ZuGxStreamState& s = ZuGxStreams();
    if (!(g_zuGx->modeFlags & kZuGxModeKeepLit)) s.lit = nullptr, s.litIndices = nullptr;
    s.envUV1 = nullptr;
    s.noColours = false;
}

// Indices past the stream would read past the caller's arrays.
bool InRange(const uint16_t* indices, int32_t count, int32_t vertices) {
    for (int32_t i = 0; i < count; ++i)
        if (indices[i] >= vertices) return false;
    return true;
}

// Lends the shared index table to draws that come without indices. A draw longer than the table is
// reported as dropped and gets null, which callers must take as a reason to stop.
const uint16_t* Sequential(int32_t count) {
    const CZuGxContext& c = *g_zuGx;
    if (count > c.sequentialCount) {
        ZuGxReportDroppedDraw();
        return nullptr;
    }
    return c.sequentialIndices;
}

// Turns each sprite into two triangles. Index k selects one position and the UV pair at 2k and 2k
// + 1, and the size on screen comes from the texels that pair spans. The new corners are then set
// as streams and submitted as an ordinary triangle list.
void ExpandSprites(const uint16_t* indices, int32_t count) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    const auto* pos = static_cast<const CZuSVec2*>(s.verts);
    const CZuSVec2* uv = s.uvs[0];
    if (!pos || !uv) return;
    // Four corners a sprite, under 16-bit indices.
    if (count > 0x3fff || !InRange(indices, count, s.vertCount)) return ZuGxReportDroppedDraw();
    CZuTexture* t = Material()->textures[0];
    // Without a texture the size is 0, so the sprites collapse to points.
    int32_t tw = t ? int32_t(t->image.width) : 0, th = t ? int32_t(t->image.height) : 0;
    // Fetched now because the setters at the end replace these streams with the expanded ones.
    const CZuSVec3* normals = s.normals;
    const CZuColour* colours = s.colours;
    auto* corners = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec2)));
    auto* uvs = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec2)));
    auto* list = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(count) * 6 * sizeof(uint16_t)));
    auto* n4 = normals ? static_cast<CZuSVec3*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuSVec3))) : nullptr;
    auto* c4 = colours ? static_cast<CZuColour*>(ZuGxDrawAlloc(uint32_t(count) * 4 * sizeof(CZuColour))) : nullptr;
    if (!corners || !uvs || !list || (normals && !n4) || (colours && !c4)) return;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t k = indices[i];
        int32_t x = pos[k].x, y = pos[k].y;
        CZuSVec2 a = uv[k * 2], b = uv[k * 2 + 1];
        // UVs have 12 fraction bits: a span of 1024 over a texture 64 wide gives 16 pixels. The
        // absolute value keeps the size positive for mirrored UVs, and the image still flips
        // because the corners below use a and b as given.
        int32_t w = (std::abs(b.x - a.x) * tw) >> 12, h = (std::abs(b.y - a.y) * th) >> 12;
        CZuSVec2* q = corners + i * 4;
        // Corners run top left, bottom left, bottom right, top right, and the UVs follow the same
        // order.
        q[0] = {int16_t(x), int16_t(y)}, q[1] = {int16_t(x), int16_t(y + h)};
        q[2] = {int16_t(x + w), int16_t(y + h)}, q[3] = {int16_t(x + w), int16_t(y)};
        CZuSVec2* u = uvs + i * 4;
        u[0] = {a.x, a.y}, u[1] = {a.x, b.y}, u[2] = {b.x, b.y}, u[3] = {b.x, a.y};
        uint16_t base = uint16_t(i * 4);
        uint16_t* l = list + i * 6;
        // Corners 0, 1, 2 and 0, 2, 3 share the diagonal from top left to bottom right.
        l[0] = base, l[1] = uint16_t(base + 1), l[2] = uint16_t(base + 2);
        l[3] = base, l[4] = uint16_t(base + 2), l[5] = uint16_t(base + 3);
        for (int32_t j = 0; j < 4; ++j) {
            if (n4) n4[i * 4 + j] = normals[k];
            if (c4) c4[i * 4 + j] = colours[k];
        }
    }
    // The caller's streams are not put back afterwards, so later draws see the expanded ones until
    // new streams are set.
    ZuGxSetVertStreamScreenSpace(corners, count * 4, 3);
    ZuGxSetUVStream(uvs, 0);
    if (n4) ZuGxSetNormStream(n4, count * 4);
    if (c4) ZuGxSetColStream(c4, count * 4);
    if (!(c.flags2 & kZuGxFlag2NoDraw)) ZuGxDrawPrims(kZuGxTriangleList, list, count * 6);
}

// 2D points of a polygon for the triangulation.
void ProjectClipSpace(const void*, const uint16_t* poly, int32_t n, ZuGxPolygonXY* out) {
    const ZuGxTransformedVertex* v = ZuGxStreams().current;
    for (int32_t i = 0; i < n; ++i) out[i] = {int16_t(v[poly[i]].x), int16_t(v[poly[i]].y)};
}

// Fetches one vertex as three 16-bit values. 32-bit camera-space vertices are cut down to 16 bits;
// the other kinds are read as packed triples.
void Read3(const ZuGxStreamState& s, uint16_t k, int16_t* out) {
    if (s.vertKind == kZuGxCameraSpace32) {
        const CZuVec3& p = static_cast<const CZuVec3*>(s.verts)[k];
        out[0] = int16_t(p.x), out[1] = int16_t(p.y), out[2] = int16_t(p.z);
        return;
    }
    std::memcpy(out, static_cast<const int16_t*>(s.verts) + k * 3, sizeof(int16_t) * 3);
}

// Flattens a polygon for ear clipping by dropping the axis along which it extends least, so that a
// wall or a floor does not collapse to a line. Screen-space points are two-dimensional already and
// are copied.
void ProjectUntransformed(const void*, const uint16_t* poly, int32_t n, ZuGxPolygonXY* out) {
    const ZuGxStreamState& s = ZuGxStreams();
    if (s.vertKind == kZuGxScreenSpace) {
        for (int32_t i = 0; i < n; ++i) {
            const CZuSVec2& p = static_cast<const CZuSVec2*>(s.verts)[poly[i]];
            out[i] = {p.x, p.y};
        }
        return;
    }
    int16_t lo[3] = {INT16_MAX, INT16_MAX, INT16_MAX}, hi[3] = {INT16_MIN, INT16_MIN, INT16_MIN}, p[3];
    for (int32_t i = 0; i < n; ++i) {
        Read3(s, poly[i], p);
        for (int32_t a = 0; a < 3; ++a) lo[a] = p[a] < lo[a] ? p[a] : lo[a], hi[a] = p[a] > hi[a] ? p[a] : hi[a];
    }
    int16_t e[3];
    for (int32_t a = 0; a < 3; ++a) e[a] = int16_t(hi[a] - lo[a]);
    int32_t u = 0, v = 1;  // drop z
    // If z is not the smallest extent, the smaller of x and y is dropped instead. Extents of 100,
    // 0 and 50 drop y and leave the points in x and z.
    if (e[2] > e[0] || e[2] > e[1]) {
        if (e[1] <= e[0])
            u = 0, v = 2;  // drop y
        else
            u = 1, v = 2;  // drop x
    }
    for (int32_t i = 0; i < n; ++i) {
        Read3(s, poly[i], p);
        out[i] = {p[u], p[v]};
    }
}

// The polygon list as triangles; false when there was no room.
bool Triangulate(const uint16_t*& indices, int32_t& count, int32_t& type, bool transformed) {
    const ZuGxStreamState& s = ZuGxStreams();
    int32_t outCount = 0;
    bool fan = false;
    // The projection functions read vertices without any check, so both the array and all indices
    // are verified first. Vertices that exist only in a stream buffer cannot be read, and the draw
    // is given up.
    bool readable = (transformed ? s.current != nullptr : s.verts != nullptr) && InRange(indices, count, s.vertCount);
    uint16_t* list = readable ? ZuGxTriangulatePolygons(indices, count, transformed ? &ProjectClipSpace : &ProjectUntransformed,
                                                        nullptr, &outCount, &fan)
                              : nullptr;
    if (!list) return false;
    if (fan) {
        // One polygon: drawn over its own indices.
        type = kZuGxTriangleFan;
        // A single polygon may still end in the repeat that closed it. For 4 5 6 7 7 the count
        // goes from 5 to 4, since the fan has no use for the extra index.
        int32_t n = count;
        while (n > 1 && indices[n - 1] == indices[n - 2]) --n;
        count = n;
        return true;
    }
    indices = list;
    count = outCount;
    type = kZuGxTriangleList;
    return true;
}

}  // namespace

// Files one batch over untransformed vertices and leaves culling and clipping to later stages.
// Quads and polygons are rewritten as triangles on the way. When frame memory runs out the draw is
// dropped, but the state of the draw is still cleared.
void ZuGxDrawPrimsHW(int32_t type, const uint16_t* indices, int32_t count) {
    if (type < 0 || type > kZuGxPolygonList || count <= 0) return;
    // These three types are read through their indices on the CPU. The others can go on without
    // any.
    if (!indices && (type == kZuGxQuadList || type == kZuGxSpriteList || type == kZuGxPolygonList)) {
        indices = Sequential(count);
        if (!indices) return;
    }
    if (type == kZuGxSpriteList) {
        ExpandSprites(indices, count);
        return;
    }
    CZuMaterial* m = Material();
    if (m->flags & kMatHidden) return;
    const CZuColour* lit = PrepareColours(m, indices, count);
    // Converted before filing, so that a draw without room files nothing.
    if (type == kZuGxQuadList) {
        // Corners left over after the last full quad are ignored: a count of 10 gives 2 quads and
        // 12 indices.
        int32_t quads = count / 4;
        auto* list = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(quads) * 6 * sizeof(uint16_t)));
        if (!list) return EndDraw();
        for (int32_t q = 0; q < quads; ++q) {
            const uint16_t* i = indices + q * 4;
            uint16_t* o = list + q * 6;
            // Corners a b c d become (a, b, d) and (d, b, c), which share the edge from b to d and
            // have the same winding.
            o[0] = i[0], o[1] = i[1], o[2] = i[3], o[3] = i[3], o[4] = i[1], o[5] = i[2];
        }
        indices = list, count = quads * 6, type = kZuGxTriangleList;
    } else if (type == kZuGxQuadStrip) {
        // A quad strip lists its vertices in the order of a triangle strip, so only the type
        // changes.
        type = kZuGxTriangleStrip;
    } else if (type == kZuGxPolygonList && !Triangulate(indices, count, type, false)) {
        return EndDraw();
    }
    if (ZuGxBatch* b = NewBatch(m, type, indices, count, lit, false)) ZuGxGLAddBatch(b);
    EndDraw();
}

// Tells which side of a triangle is seen from the origin by the sign of its normal times corner a.
// After the shift, a (0,0,1), b (1,0,1), c (0,1,1) gives -1 and false; swapping b and c gives
// true. A triangle without area never faces.
bool ZuGxTriangleFaces(const ZuGxTransformedVertex& a, const ZuGxTransformedVertex& b, const ZuGxTransformedVertex& c) {
    int64_t A[3] = {a.x >> 2, a.y >> 2, a.z >> 2}, B[3] = {b.x >> 2, b.y >> 2, b.z >> 2},
            C[3] = {c.x >> 2, c.y >> 2, c.z >> 2};
    int64_t u[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]}, v[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    int64_t n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) return false;
    // In orthographic view all sight lines run along z, so the z part of the normal decides alone.
    // The flag is read from the first corner only.
    if (a.flags & kZuGxOrthographic) return n[2] >= 0;
    // 64-bit arithmetic, wrapping as the fixed-point pipeline always has.
    uint64_t d = uint64_t(n[0]) * uint64_t(A[0]) + uint64_t(n[1]) * uint64_t(A[1]) + uint64_t(n[2]) * uint64_t(A[2]);
    return int64_t(d) >= 0;
}

namespace {

bool Faces(const ZuGxTransformedVertex& a, const ZuGxTransformedVertex& b, const ZuGxTransformedVertex& c) {
    return ZuGxTriangleFaces(a, b, c);
}

// Filters the primitives of one software-transformed draw and collects the indices of those that
// remain. The batch is made at the first survivor, so a draw that is culled completely takes no
// frame memory and files nothing.
struct Decomposer {
    const ZuGxTransformedVertex* v;
    CZuMaterial* m;
    const CZuColour* lit;
    int32_t cull;  // 0 back only, 1 front only, 2 all
    int32_t vertices;
    ZuGxBatch* batch = nullptr;
    uint16_t* out = nullptr;
    int32_t room = 0;
    // Stays set after a failed allocation, so the remaining primitives do not try again.
    bool failed = false;

    // Outside the view, or an index past the stream.
    bool Outside(std::initializer_list<uint16_t> ids) const {
        // The flags are ANDed over the corners, so a bit survives only if all corners are outside
        // in the same way. Corners outside in different ways may still span the view and are kept.
        uint16_t f = kZuGxClipOutside;
        for (uint16_t i : ids) {
            if (i >= vertices) return true;
            f &= v[i].flags;
        }
        return f != 0;
    }
    // Mode 1 keeps what faces, mode 0 keeps what does not, and mode 2 keeps both.
    bool Pass(bool faces) const { return cull == 2 || (cull == 1 ? faces : !faces); }
    // Takes the batch at the first survivor, with room for every primitive left.
    bool Take(int32_t type, int32_t perPrim, int32_t primsLeft) {
        if (batch) return true;
        if (failed) return false;
        // If the batch itself cannot be allocated, the index space taken just before it is given
        // back.
        uint32_t mark = g_zuGx->frameCursor;
        out = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(primsLeft * perPrim) * sizeof(uint16_t)));
        // The batch starts with a count of 0, which Put raises index by index.
        batch = out ? NewBatch(m, type, out, 0, lit, type == kZuGxLineList) : nullptr;
        if (!batch) {
            g_zuGx->frameCursor = mark;
            failed = true;
            return false;
        }
        room = primsLeft * perPrim;
        return true;
    }
    void Put(uint16_t i) {
        // The batch's index count is also the write position, and room keeps it within the
        // allocated list.
        if (batch->indexCount < room) out[batch->indexCount++] = i;
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c, int32_t left) {
        // The order matters: Outside also rejects indices past the stream, and it has to do so
        // before Faces reads those vertices.
        if (a == b || b == c || a == c || Outside({a, b, c}) || !Pass(Faces(v[a], v[b], v[c]))) return;
        if (!Take(kZuGxTriangleList, 3, left)) return;
        Put(a), Put(b), Put(c);
    }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool strip, int32_t left) {
        // Lists draw (a, b, d) (d, b, c); strips (a, b, c) (c, b, d).
        if (strip ? (a == c || b == d) : (a == d || b == c)) return;
        if (Outside({a, b, c, d})) return;
        uint16_t t1[3] = {a, b, strip ? c : d}, t2[3] = {strip ? c : d, b, strip ? d : c};
        // A quad is judged as a whole. One facing triangle makes all of it count as facing, so a
        // bent quad never loses just one half.
        bool faces = Faces(v[t1[0]], v[t1[1]], v[t1[2]]) || Faces(v[t2[0]], v[t2[1]], v[t2[2]]);
        if (!Pass(faces) || !Take(kZuGxTriangleList, 6, left)) return;
        for (uint16_t i : t1) Put(i);
        for (uint16_t i : t2) Put(i);
    }
    void Segment(uint16_t a, uint16_t b, int32_t left) {
        // Lines have no facing, so they are not culled. A zero depth is refused here, before
        // ZuGxProjectVertex sees the vertex.
        if (a == b || Outside({a, b}) || v[a].z == 0 || v[b].z == 0) return;
        if (!Take(kZuGxLineList, 2, left)) return;
        // v is const, so the vertices are written through the stream's own pointer. The batch
        // points at that same array and picks up the projected values.
        ZuGxTransformedVertex* w = ZuGxStreams().current;
        ZuGxProjectVertex(w + a);
        ZuGxProjectVertex(w + b);
        Put(a), Put(b);
    }
};

}  // namespace

// Splits any primitive type into triangles or lines over the transformed vertices, drops those
// outside the view or culled, and files the rest as a single batch.
void ZuGxDrawPrimsSWTransform(int32_t type, const uint16_t* indices, int32_t count) {
    if (type < 0 || type > kZuGxPolygonList || count <= 0) return;
    // Every type is walked through its indices below, so a draw without any always borrows the
    // shared table.
    if (!indices && !(indices = Sequential(count))) return;
    // Sprites leave before the test for transformed vertices because they are expanded from the
    // untransformed stream.
    if (type == kZuGxSpriteList) {
        ExpandSprites(indices, count);
        return;
    }
    CZuMaterial* m = Material();
    ZuGxStreamState& s = ZuGxStreams();
    if ((m->flags & kMatHidden) || !s.current) return;
    const CZuColour* lit = PrepareColours(m, indices, count);
    if (type == kZuGxPolygonList && !Triangulate(indices, count, type, true)) return EndDraw();
    int32_t cullMode = m->GetCullMode();
    Decomposer d{s.current, m, lit, cullMode, s.vertCount};
    const uint16_t* i = indices;
    switch (type) {
        case kZuGxTriangleList:
            // The last argument is the number of primitives left including this one, which Take
            // needs for its allocation. With 9 indices, k = 3 gives 2.
            for (int32_t k = 0; k + 2 < count; k += 3) d.Triangle(i[k], i[k + 1], i[k + 2], (count - k) / 3);
            break;
        case kZuGxTriangleStrip:
            for (int32_t k = 0; k + 2 < count; ++k) {
                // Every second triangle of a strip winds the other way, so its first two corners
                // are swapped. Indices 0 1 2 3 give (0, 1, 2) and (2, 1, 3).
                if (k & 1)
                    d.Triangle(i[k + 1], i[k], i[k + 2], count - 2 - k);
                else
                    d.Triangle(i[k], i[k + 1], i[k + 2], count - 2 - k);
            }
            break;
        case kZuGxTriangleFan:
            // Five indices give three triangles, with 3, 2 and 1 left in turn.
            for (int32_t k = 1; k + 1 < count; ++k) d.Triangle(i[0], i[k], i[k + 1], count - 1 - k);
            break;
        case kZuGxQuadList:
            for (int32_t k = 0; k + 3 < count; k += 4) d.Quad(i[k], i[k + 1], i[k + 2], i[k + 3], false, (count - k) / 4);
            break;
        case kZuGxQuadStrip:
            // Neighbouring quads share two indices, so the step is 2 and 8 indices give 3 quads.
            for (int32_t k = 0; k + 3 < count; k += 2)
                d.Quad(i[k], i[k + 1], i[k + 2], i[k + 3], true, (count - 2 - k) / 2);
            break;
        case kZuGxLineList:
            for (int32_t k = 0; k + 1 < count; k += 2) d.Segment(i[k], i[k + 1], (count - k) / 2);
            break;
        case kZuGxLineStrip:
            for (int32_t k = 0; k + 1 < count; ++k) d.Segment(i[k], i[k + 1], count - 1 - k);
            break;
        default: break;
    }
    // Null when nothing survived or there was no room.
    if (d.batch) ZuGxGLAddBatch(d.batch);
    EndDraw();
}

// UVs have 12 fraction bits, so 0 to 4096 spans the whole texture once.
void ZuGxDrawRect(CZuSVec2 pos, CZuSVec2 size) { ZuGxDrawRectFull(pos, size, {0, 0}, {4096, 4096}, nullptr); }

void ZuGxDrawRectUV(CZuSVec2 pos, CZuSVec2 size, CZuSVec2 uvPos, CZuSVec2 uvSize) {
    ZuGxDrawRectFull(pos, size, uvPos, uvSize, nullptr);
}

// colours must hold four entries in the corner order of ZuGxDrawRectFull: top left, bottom left,
// top right, bottom right.
void ZuGxDrawRectColoured(CZuSVec2 pos, CZuSVec2 size, const CZuColour* colours) {
    ZuGxDrawRectFull(pos, size, {0, 0}, {4096, 4096}, colours);
}

namespace {

// Lighting leaves the texels as they are.
bool Unlightable(const CZuMaterial* m) {
    const CZuGxContext& c = *g_zuGx;
    if (m->flags & kMatUnlit) return true;
    // Only the low three bytes count, so a value in the top byte alone adds no light.
    if ((c.modeFlags & kZuGxModeEmissive) && (c.emissive & 0xffffff)) return false;
    CZuColour light = c.xf.lightAmbient;
    if ((c.modeFlags & kZuGxModeAmbient) && !(light.r == 255 && light.g == 255 && light.b == 255 && light.a == 255))
        return false;
    // All four bytes of the ambient colour must be at least 0xfe, which lets a value one short of
    // white pass: 0xfefffffe does, 0x80ffffff does not.
    for (int32_t i = 0; i < 4; ++i)
        if (((c.ambient >> (i * 8)) & 0xff) < 0xfe) return false;
    return true;
}

}  // namespace

// Draws a textured rectangle in screen space. Flat, uncoloured rectangles shown at one texel per
// pixel go out as a sprite, the others as two triangles. Both ways replace the current vertex, UV
// and colour streams.
void ZuGxDrawRectFull(CZuSVec2 pos, CZuSVec2 size, CZuSVec2 uvPos, CZuSVec2 uvSize, const CZuColour* colours) {
    CZuGxContext& c = *g_zuGx;
    CZuMaterial* m = Material();
    CZuTexture* t = m->textures[0];
    // A sprite takes its size from its UVs, so this way is open only if that gives the size asked
    // for: a UV width of 4096 on a texture 64 wide fits a rectangle 64 wide.
    if (t && (m->flags & kMatFlat) && !colours && ((uvSize.x * int32_t(t->image.width)) >> 12) == size.x &&
        ((uvSize.y * int32_t(t->image.height)) >> 12) == size.y && Unlightable(m)) {
        // Frame memory rather than the stack, because batches hold on to the stream pointers after
        // the draw call returns.
        auto* v = static_cast<CZuSVec2*>(ZuGxDrawAlloc(sizeof(CZuSVec2)));
        auto* uv = static_cast<CZuSVec2*>(ZuGxDrawAlloc(2 * sizeof(CZuSVec2)));
        if (!v || !uv) return;
        *v = pos;
        uv[0] = uvPos, uv[1] = {int16_t(uvPos.x + uvSize.x), int16_t(uvPos.y + uvSize.y)};
        ZuGxSetVertStreamScreenSpace(v, 1, 3);
        ZuGxSetUVStream(uv, 0);
        // Colours left over from an earlier draw must not tint the sprite.
        ZuGxSetColStream(nullptr, 0);
        ZuGxDrawPrims(kZuGxSpriteList, nullptr, 1);
        return;
    }
    auto* v = static_cast<CZuSVec2*>(ZuGxDrawAlloc(4 * sizeof(CZuSVec2)));
    auto* uv = static_cast<CZuSVec2*>(ZuGxDrawAlloc(4 * sizeof(CZuSVec2)));
    if (!v || !uv) return;
    int16_t x0 = pos.x, y0 = pos.y, x1 = int16_t(pos.x + size.x), y1 = int16_t(pos.y + size.y);
    int16_t u0 = uvPos.x, v0 = uvPos.y, u1 = int16_t(uvPos.x + uvSize.x), v1 = int16_t(uvPos.y + uvSize.y);
    // Stored in strip order, left pair first and then right pair, which suits both the index list
    // and the quad strip below.
    v[0] = {x0, y0}, v[1] = {x0, y1}, v[2] = {x1, y0}, v[3] = {x1, y1};
    uv[0] = {u0, v0}, uv[1] = {u0, v1}, uv[2] = {u1, v0}, uv[3] = {u1, v1};
    ZuGxSetVertStreamScreenSpace(v, 4, 3);
    ZuGxSetUVStream(uv, 0);
    ZuGxSetColStream(colours, colours ? 4 : 0);
    if (c.modeFlags & kZuGxModeHwRaster) {
        // Static because the batch keeps the pointer to its indices after this function has
        // returned. The two triangles are the ones a quad strip would give.
        static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        ZuGxDrawPrims(kZuGxTriangleList, kQuad, 6);
    } else {
        ZuGxDrawPrims(kZuGxQuadStrip, nullptr, 4);
    }
}

}  // namespace zu
