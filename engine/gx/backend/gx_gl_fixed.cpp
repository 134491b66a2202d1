// The fixed-function drawer (GL ES 1.x): client vertex arrays, GL matrices, GL fog and
// palette matrices, one draw list at a time.
#include <algorithm>
#include <cstring>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

// Draws one list of batches with GL ES 1.x's arrays, matrices and fog. For each batch
// ZuGxGLDrawListFixed merges what it can, then sets material, scissor, fog, transform, arrays and
// texture matrices, and finally issues the indexed draw. A Pass remembers what earlier batches
// set, so that the same projection or fog range is not sent again. With hardware transform a batch
// brings its own model matrix; otherwise its vertices arrive already transformed and the matrix
// loaded at the start of the flush serves them all.
constexpr int32_t kExtMatrixPalette = 31;
constexpr int32_t kExtExtendedTexCoords = 48;
constexpr uint32_t kExtendedTexCoordType = 0x8C97;
constexpr float kNoTranslation = -2147483648.0f;

// What one list pass remembers from batch to batch.
struct Pass {
    CZuMaterial* material = nullptr;
    // Together with the extreme translation below, -1 makes the first batch differ from the pass,
    // so its projection is sent.
    int32_t kind = -1;
    float translation[3] = {kNoTranslation, kNoTranslation, kNoTranslation};
    int32_t zOffset = 0, screenShift = 0;
    // fogSet means the range and colour were sent during this pass; fogOn mirrors whether GL_FOG
    // is enabled.
    bool fogSet = false, fogOn = false;
    uint32_t precise = 0;
    // Only the software path reads this, to send its projection at the first batch.
    bool first = true;
};

// drawMatrix holds nine rotation values followed by the three of the translation.
const float* Translation(const ZuGxBatch& b) { return &b.drawMatrix[9]; }

uint32_t VertexCount(const ZuGxBatch& b) {
    // A maxIndex of 0xffff counts as unknown. With vertexCount 12 and maxIndex 19 the answer is
    // 20, enough for the highest index; a negative vertexCount counts as 0.
    const uint32_t byIndex = b.maxIndex != 0xffff ? uint32_t(b.maxIndex) + 1 : 0;
    return std::max(uint32_t(std::max(b.vertexCount, 0)), byIndex);
}

void SetMaterial(Pass& p, CZuMaterial* material) {
    using Fn = void (*)(CZuMaterial*);
    // The spare hook gets the outgoing material, null at the first batch of a list, before the new
    // one is set.
    if (ZuGxHook spare = g_zuGxDispatch[kZuGxSpareHook]) reinterpret_cast<Fn>(spare)(p.material);
    if (ZuGxHook set = g_zuGxDispatch[kZuGxMaterialHook]) reinterpret_cast<Fn>(set)(material);
    p.material = material;
}

void Fog(Pass& p, const ZuGxBatch& b) {
    const CZuGxContext& c = *g_zuGx;
    const bool fogged =
        (b.modeFlags & kZuGxModeFog) && b.kind != kZuGxScreenSpace && !(b.material->flags & kMatNoFog);
    if (!fogged) {
        if (p.fogOn) ZuGLDisable(GL_FOG);
        p.fogOn = false;
        return;
    }
    // The range comes from the context, not the batch, so once per pass is enough. With hardware
    // transform a near of 100 becomes 100.0 in 16.16. In software, with zScale 4096, it becomes
    // 102400, or 1.5625, a 64th of it, to suit the scaled vertices. The 64-bit sums keep the
    // products from overflowing.
    if (!p.fogSet) {
        int64_t start, end;
        if (c.modeFlags & kZuGxModeHwTransform) {
            start = int64_t(c.xf.fogNear) << 16, end = int64_t(c.xf.fogFar) << 16;
        } else {
            start = ((int64_t(c.xf.fogNear) << 10) * c.xf.zScale) >> 12;
            end = ((int64_t(c.xf.fogFar) << 10) * c.xf.zScale) >> 12;
        }
        ZuGLFogx(GL_FOG_START, GLfixed(start));
        ZuGLFogx(GL_FOG_END, GLfixed(end));
        // The software lighting fogs towards black; the GL fog matches it.
        const GLfixed colour[4] = {0, 0, 0, 0};
        ZuGLFogxv(GL_FOG_COLOR, colour);
        p.fogSet = true;
    }
    ZuGLEnable(GL_FOG);
    p.fogOn = true;
}

void OrthographicProjection(const ZuGxBatch& b) {
    const CZuGxContext& c = *g_zuGx;
    // A zScale of 0 is taken as 4096, which stands for one, so the divisions below are defined.
    // They undo the depth scale: 8192 at zScale 8192 gives 4096.
    const int32_t zScale = c.xf.zScale ? c.xf.zScale : 4096;
    const GLfixed n = GLfixed(int64_t(c.xf.scaledNear) * 4096 / zScale);
    const GLfixed f = GLfixed(int64_t(c.xf.scaledFar) * 4096 / zScale);
    const int32_t* r = b.orthoRect;
    ZuGLMatrixMode(GL_PROJECTION);
    ZuGLLoadIdentity();
    // The rectangle is x, y, width, height with y pointing down, so y changes sign: {-10, -20,
    // 100, 40} gives left -10, right 90, bottom -20, top 20.
    ZuGLOrthox(r[0], r[0] + r[2], -r[1] - r[3], -r[1], n, f);
    ZuGLRotatex(90 * kZuGLOne * (c.rotation & 3), 0, 0, kZuGLOne);
    ZuGLScalex(kZuGLOne, (c.flags2 & kZuGxFlag2SurfaceFlipped) ? -kZuGLOne : kZuGLOne, kZuGLOne);
}

void ScreenProjection(const ZuGxBatch& b) {
    const CZuGxContext& c = *g_zuGx;
    // Screen units are finer than pixels by this shift: a width of 640 becomes 5120 at screenShift
    // 0 and 640 at 3. At 4 the shift is negative, which C++ does not define, so the width goes
    // right instead, to 320.
    const int32_t s = 3 - b.screenShift;
    const float w = float(s >= 0 ? c.screenWidth << s : c.screenWidth >> -s);
    const float h = float(s >= 0 ? c.screenHeight << s : c.screenHeight >> -s);
    const bool odd = c.rotation & 1;
    const float x = odd ? h : w, y = odd ? w : h;
    ZuGLMatrixMode(GL_PROJECTION);
    ZuGLLoadIdentity();
    ZuGLOrthof(0, x, y, 0, 0, float(c.xf.farZ));
    // GL applies these calls to a vertex from the last to the first: the screen's centre moves to
    // the origin, then come the batch's translation, the flip and the rotation, and last the move
    // to the centre of the rotated screen. The translation thus turns with the picture.
    ZuGLTranslatef(x / 2, y / 2, 0);
    ZuGLRotatef(90.0f * float(c.rotation & 3), 0, 0, 1);
    ZuGLScalef(1, (c.flags2 & kZuGxFlag2SurfaceFlipped) ? -1.0f : 1.0f, 1);
    ZuGLTranslatef(Translation(b)[0], Translation(b)[1], 0);
    ZuGLTranslatef(-w / 2, -h / 2, 0);
}

void LoadBones(const ZuGxBatch& b) {
    GLint max = 0;
    ZuGLGetIntegerv(GL_MAX_PALETTE_MATRICES_OES, &max);
    ZuGLMatrixMode(GL_MATRIX_PALETTE_OES);
    const auto* bones = static_cast<const GLfixed*>(b.bones);
    // The smallest limit wins: 12 bones with room for 9 load 8. The matrix mode stays on the
    // palette, so the model matrix must be set afterwards.
    const int32_t count = std::min({b.boneCount, 8, int32_t(max)});
    for (int32_t i = 0; i < count; ++i) {
        ZuGLCurrentPaletteMatrixOES(GLuint(i));
        ZuGLLoadMatrixx(bones + 16 * i);
    }
}

bool HasBones(const ZuGxBatch& b) {
    // If any part is missing, the batch is drawn with its plain model matrix.
    return b.boneCount > 0 && b.bones && b.skinIndices && b.skinWeights && ZuGLHasExtension(kExtMatrixPalette);
}

void Projection(Pass& p, const ZuGxBatch& b) {
    const bool ortho = b.modeFlags & kZuGxModeOrtho;
    // The pass keeps no orthoRect, so an orthographic batch sends its projection every time. The
    // byte comparison can take 0.0 and -0.0 as different, which costs only a repeat.
    if (p.kind != b.kind || std::memcmp(p.translation, Translation(b), sizeof(p.translation)) != 0 ||
        p.zOffset != b.zOffset || p.screenShift != b.screenShift || ortho) {
        if (b.kind == kZuGxScreenSpace) ScreenProjection(b);
        else if (ortho) OrthographicProjection(b);
        else ZuGxGLSetProjectionFixed(false, false);
    }
    p.kind = b.kind;
    std::memcpy(p.translation, Translation(b), sizeof(p.translation));
    p.zOffset = b.zOffset, p.screenShift = b.screenShift;
    // Unlike the projection this runs for each batch, because it also points GL at the batch's
    // vertices.
    ZuGxGLSetModelMatrixFixed(&b);
}

void SoftwareProjection(Pass& p, const ZuGxBatch& b) {
    const uint32_t precise = g_zuGx->flags2 & kZuGxFlag2PositionOnly;
    const bool screen = b.kind == kZuGxScreenSpace;
    if (p.first || precise != p.precise || screen != (p.kind == kZuGxScreenSpace))
        ZuGxGLSetProjectionFixed(b.modeFlags & kZuGxModeOrtho, screen);
    p.precise = precise, p.kind = b.kind;
    // Positions sit inside larger records, so the stride is the size of the whole record.
    if (b.transformed) ZuGLVertexPointer(3, GL_FIXED, sizeof(ZuGxTransformedVertex), &b.transformed->x);
}

void Normals(const ZuGxBatch& b) {
    // The stream handed back may be temp itself, so temp has to live until the pointer is set.
    CZuGxStreamBuffer temp;
    const CZuGxStreamBuffer* s = nullptr;
    if ((g_zuGx->modeFlags & kZuGxModeHwLighting) && (b.modeFlags & (kZuGxModeDiffuse | kZuGxModeSpecular)))
        s = ZuGxGLBatchStream(b, kZuGxBatchNormals, ZuGxGLFormat(GL_SHORT, 3), 6, VertexCount(b), &temp);
    if (!s) {
        // Client state carries over between batches; an array left on would be read for a batch
        // that has no normals.
        ZuGLDisableClientState(GL_NORMAL_ARRAY);
        return;
    }
    ZuGLEnableClientState(GL_NORMAL_ARRAY);
    s->SetNormalPointer(&ZuGLNormalPointer);
}

void Colours(const ZuGxBatch& b) {
    CZuGxStreamBuffer temp;
    const CZuGxStreamBuffer* s = nullptr;
    if (!(b.material->flags & kMatUnlit))
        s = ZuGxGLBatchStream(b, kZuGxBatchColours, ZuGxGLFormat(GL_UNSIGNED_BYTE, 4), 4, VertexCount(b), &temp);
    if (s) {
        ZuGLEnable(GL_COLOR_MATERIAL);
        ZuGLEnableClientState(GL_COLOR_ARRAY);
        s->SetPointer(&ZuGLColorPointer, 0);
        return;
    }
    ZuGLDisable(GL_COLOR_MATERIAL);
    ZuGLDisableClientState(GL_COLOR_ARRAY);
    // Unlit batches and those without colours come here and are drawn white, so the texture's own
    // colour shows. Blend mode 1 gets half alpha.
    ZuGLColor4x(kZuGLOne, kZuGLOne, kZuGLOne, b.material->GetAlphaBlend() == 1 ? kZuGLOne / 2 : kZuGLOne);
}

void TexCoords(const ZuGxBatch& b, int32_t stage) {
    CZuGxStreamBuffer temp;
    const uint32_t count = VertexCount(b);
    const int32_t which = stage == 0 ? kZuGxBatchUV0 : kZuGxBatchUV1;
    const CZuGxStreamBuffer* s = ZuGxGLBatchStream(b, which, ZuGxGLFormat(GL_SHORT, 2), 4, count, &temp);
    ZuGLClientActiveTexture(GL_TEXTURE0 + stage);
    if (!s && stage == 0 && b.material->textures[0] && count) {
        // A texture without coordinates samples its corner.
        if (void* zeros = ZuGxFrameAlloc(4 * count)) {
            std::memset(zeros, 0, 4 * count);
            temp.Init(ZuGxGLFormat(GL_SHORT, 2), 4, zeros, count);
            s = &temp;
        }
    }
    if (!s) {
        ZuGLDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return;
    }
    ZuGLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    s->SetPointer(&ZuGLTexCoordPointer, ZuGLHasExtension(kExtExtendedTexCoords) ? kExtendedTexCoordType : 0);
}

void SwapUVStreams(ZuGxBatch& b) {
    std::swap(b.streams[kZuGxBatchUV0], b.streams[kZuGxBatchUV1]);
    const uint32_t uv0 = (b.streamFlags >> kZuGxBatchUV0) & 1, uv1 = (b.streamFlags >> kZuGxBatchUV1) & 1;
    // Pointers and flag bits must move together: with only UV0's bit set, only UV1's is set
    // afterwards. The mask relies on UV1 being the bit right after UV0.
    b.streamFlags = (b.streamFlags & ~(3u << kZuGxBatchUV0)) | (uv1 << kZuGxBatchUV0) | (uv0 << kZuGxBatchUV1);
}

GLenum DrawMode(int32_t type) {
    switch (type) {
    case kZuGxTriangleList: return GL_TRIANGLES;
    case kZuGxTriangleStrip: return GL_TRIANGLE_STRIP;
    case kZuGxTriangleFan:
    case kZuGxPolygonList: return GL_TRIANGLE_FAN;
    case kZuGxLineList: return GL_LINES;
    case kZuGxLineStrip: return GL_LINE_STRIP;
    // Zero could not mark a missing mode, because GL_POINTS is 0.
    default: return 0xffffffffu;  // quads and sprites were converted when filed
    }
}

void Draw(const ZuGxBatch& b) {
    const GLenum mode = DrawMode(b.type);
    if (mode == 0xffffffffu) return;
    const CZuGxContext& c = *g_zuGx;
    CZuGxStreamBuffer temp;
    const CZuGxStreamBuffer* indices =
        ZuGxGLBatchStream(b, kZuGxBatchIndices, ZuGxGLFormat(GL_UNSIGNED_SHORT, 1), 2, uint32_t(b.indexCount), &temp);
    // An empty stream stands in, so the draw below takes the same path with or without indices.
    if (!indices) {
        temp.Init(ZuGxGLFormat(GL_UNSIGNED_SHORT, 1), 2, nullptr, 0);
        indices = &temp;
    }
    // Hardware transform needs no shift here, since ZuGxGLSetModelMatrixFixed already moves
    // screen-space lines by half a unit. The push and pop keep the shift from adding up over later
    // batches that share the matrix.
    const bool shiftLines = (mode == GL_LINES || mode == GL_LINE_STRIP) && b.kind == kZuGxScreenSpace &&
                            !(c.modeFlags & kZuGxModeHwTransform);
    if (shiftLines) {
        ZuGLPushMatrix();
        ZuGLTranslatex(c.xf.xScale >> 4, c.xf.yScale >> 4, 0);
    }
    indices->DrawIndexed(mode, b.indexCount);
    if (shiftLines) ZuGLPopMatrix();
}

}  // namespace

void ZuGxGLSetModelMatrixFixed(const ZuGxBatch* batch) {
    const ZuGxBatch& b = *batch;
    const float* t = Translation(b);
    ZuGLMatrixMode(GL_MODELVIEW);
    uint16_t format = ZuGxGLFormat(GL_SHORT, 3);
    uint16_t stride = 6;
    switch (b.kind) {
    case kZuGxViewSpace:
    case kZuGxModelSpace: {
        const float* r = b.drawMatrix;
        // GL reads this column by column. The y and z rows are negated to suit GL's axes: with no
        // rotation and a translation of (1, 2, 3), the origin lands at (1, -2, -3).
        const float m[16] = {r[0], -r[1], -r[2], 0, r[3], -r[4], -r[5], 0,
                             r[6], -r[7], -r[8], 0, t[0], -t[1], -t[2], 1};
        ZuGLLoadMatrixf(m);
        break;
    }
    case kZuGxScreenSpace:
        ZuGLLoadIdentity();
        if (b.type == kZuGxLineList || b.type == kZuGxLineStrip) ZuGLTranslatef(0.5f, 0.5f, 0);
        format = ZuGxGLFormat(GL_SHORT, 2), stride = 4;
        break;
    default: {
        // GL reads GL_FIXED values as 16.16, dividing them by 65536; this factor undoes that, so a
        // stored 5 is 5 again, as it is with shorts.
        const float k = b.kind == kZuGxCameraSpace32 ? 65536.0f : 1.0f;
        const float m[16] = {k, 0, 0, 0, 0, -k, 0, 0, 0, 0, -k, 0, t[0], -t[1], -t[2], 1};
        ZuGLLoadMatrixf(m);
        if (b.kind == kZuGxCameraSpace32) format = ZuGxGLFormat(GL_FIXED, 3), stride = 12;
        break;
    }
    }
    CZuGxStreamBuffer temp;
    if (const CZuGxStreamBuffer* s = ZuGxGLBatchStream(b, kZuGxBatchVerts, format, stride, VertexCount(b), &temp))
        s->SetPointer(&ZuGLVertexPointer, 0);
}

void ZuGxGLDrawListFixed(ZuGxListNode* head) {
    CZuGxContext& c = *g_zuGx;
    const bool hwTransform = c.modeFlags & kZuGxModeHwTransform;
    Pass p;
    // The list is a ring through head, so an empty one ends at once.
    for (ZuGxListNode* n = head->next; n != head; n = n->next) {
        ZuGxBatch* b = ZuGxBatchOf(n);
        ZuGxMergeBatchIndices(b, head, b);
        if (b->material != p.material) {
            SetMaterial(p, b->material);
            // The merge may hand back a different batch in b; n has to follow it, or the walk
            // would go on from the old node.
            if ((b->material->flags & kMatSoftwarePass) &&
                !(c.modeFlags & (kZuGxModeHwTransform | kZuGxModeHwLighting)) && ZuGxMergeBatches(&b, head, &b))
                n = &b->header;
        }
        ZuGxGLBatchScissorViewport(b);
        Fog(p, *b);
        ZuGLEnableClientState(GL_VERTEX_ARRAY);
        const bool bones = hwTransform && HasBones(*b);
        if (!hwTransform) {
            SoftwareProjection(p, *b);
        } else {
            if (bones) LoadBones(*b);
            Projection(p, *b);
        }
        p.first = false;
        // This must come before Normals, which tests these bits and then leaves the normal array
        // off for unlit materials.
        if (b->material->flags & kMatUnlit) b->modeFlags &= ~kZuGxModeLightBits;
        Normals(*b);
        Colours(*b);
        if (ZuGxHook light = g_zuGxDispatch[kZuGxLightingHookB]) reinterpret_cast<ZuGxLightingFnB>(light)(b);
        ZuGxTexMatrixSetOffset(&g_zuGxGL.texMatrix[0], b->uvOffset[0]);
        ZuGxTexMatrixSetOffset(&g_zuGxGL.texMatrix[1], b->uvOffset[1]);
        ZuGxTexMatrixApply(&g_zuGxGL.texMatrix[0], 0);
        if (g_zuGxGL.textureStages > 1) ZuGxTexMatrixApply(&g_zuGxGL.texMatrix[1], 1);
        ZuGLActiveTexture(GL_TEXTURE0);
        // This changes the batch itself, so it has to stand before both TexCoords calls and run
        // once per draw.
        if (ZuGxGLDot3Swap(*b->material)) SwapUVStreams(*b);
        TexCoords(*b, 0);
        if (g_zuGxGL.textureStages > 1) {
            TexCoords(*b, 1);
            // Client unit 0 is made active again, as the next batch's code expects.
            ZuGLClientActiveTexture(GL_TEXTURE0);
        }
        ZuGxGLSetDepthRange(b);
        if (bones) {
            ZuGLEnable(GL_MATRIX_PALETTE_OES);
            ZuGLEnableClientState(GL_MATRIX_INDEX_ARRAY_OES);
            ZuGLEnableClientState(GL_WEIGHT_ARRAY_OES);
            ZuGLMatrixIndexPointerOES(4, GL_UNSIGNED_BYTE, 0, b->skinIndices);
            ZuGLWeightPointerOES(4, GL_FIXED, 0, b->skinWeights);
        }
        Draw(*b);
        // Palette skinning is switched on for this draw alone, so a following batch without bones
        // uses the ordinary model matrix.
        if (bones) {
            ZuGLDisableClientState(GL_MATRIX_INDEX_ARRAY_OES);
            ZuGLDisableClientState(GL_WEIGHT_ARRAY_OES);
            ZuGLDisable(GL_MATRIX_PALETTE_OES);
            ZuGLMatrixMode(GL_MODELVIEW);
        }
        ZuGxGLRestoreDepthRange(b);
    }
    // The next list starts with a fresh Pass whose fogOn is false, so fog left enabled here would
    // never be switched off for its unfogged batches.
    if (p.fogOn) ZuGLDisable(GL_FOG);
}

}  // namespace zu
