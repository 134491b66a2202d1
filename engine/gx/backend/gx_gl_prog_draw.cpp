// The programmable drawer: one draw list on GL ES 2.0 or later, batch by batch.
#include <cstring>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_entry_points.h"

namespace zu {

namespace {

constexpr uint32_t kFlatShading = 0x8000000;  // second flags: GL2FlatShading

// The buffer and byte offset last bound per attribute index; a bind of the same GL buffer
// and offset is skipped.
struct AttribBinding {
    uint32_t buffer;
    uint32_t offset;
};
// Bind reads and updates this table, which has to mirror the GL attribute state: a stale entry
// makes Bind skip a pointer call that the draw needs. A zero buffer marks an entry that matches
// nothing.
AttribBinding g_bindings[kZuGxAttributeCount];

// Packs a GL type, as its distance from GL_BYTE (0x1400), into the low bits and the component
// count from bit 11 up. Three GL_SHORTs (0x1402) give 2 | 0x1800 = 0x1802.
uint16_t Format(uint32_t glType, int32_t components) { return uint16_t((glType - 0x1400) | (components << 11)); }

// The stream as a buffer: itself when the batch's flag says so, else its array wrapped.
const CZuGxStreamBuffer* Stream(const ZuGxBatch* b, int32_t s, uint32_t glType, int32_t components, int32_t stride,
                                CZuGxStreamBuffer* wrap) {
    const void* data = b->streams[s];
    if (!data) return nullptr;
    // A set bit s means the pointer is already a stream buffer object, not raw vertex data, so it
    // must not be wrapped again.
    if ((b->streamFlags >> s) & 1) return static_cast<const CZuGxStreamBuffer*>(data);
    // The result may point at the caller's wrap, which therefore has to outlive the use of the
    // returned pointer.
    wrap->Init(Format(glType, components), uint16_t(stride), data, uint32_t(b->vertexCount));
    return wrap;
}

void Bind(int32_t location, const CZuGxStreamBuffer* stream, bool normalised) {
    const uint32_t index = uint32_t(location);
    // An index beyond the table still binds correctly; it just has no cache entry, so its pointer
    // is set on each call.
    AttribBinding* cached = index < kZuGxAttributeCount ? &g_bindings[index] : nullptr;
    if (!stream) {
        // With the array off, the shader reads the attribute's constant value instead. Clearing
        // the entry forces the next real stream at this index to set its pointer again.
        ZuGLDisableVertexAttribArray(index);
        if (cached) *cached = {};
        return;
    }
    // Enabling comes before the cache test, so a skipped pointer call still leaves the array
    // switched on.
    ZuGLEnableVertexAttribArray(index);
    // A stream whose glBuffer is 0 is not skipped, because buffer and offset alone cannot tell two
    // such streams apart.
    if (cached && stream->glBuffer && cached->buffer == stream->glBuffer && cached->offset == stream->offset) return;
    stream->SetAttribPointer(index, normalised);
    if (cached) *cached = {stream->glBuffer, stream->offset};
}

// The position stream: the vertices under the hardware transform, else the transformed ones.
const CZuGxStreamBuffer* Positions(const ZuGxBatch* b, CZuGxStreamBuffer* wrap) {
    // Software-transformed vertices are read as three GL_FIXED values starting at x, with the
    // whole vertex struct as stride. Without them the result is null and Bind turns the array off.
    if (!(g_zuGx->modeFlags & kZuGxModeHwTransform)) {
        if (!b->transformed) return nullptr;
        wrap->Init(Format(GL_FIXED, 3), sizeof(ZuGxTransformedVertex), &b->transformed->x, uint32_t(b->vertexCount));
        return wrap;
    }
    // Only x and y are supplied here; GL fills the missing components with z = 0 and w = 1.
    if (b->kind == kZuGxScreenSpace) return Stream(b, kZuGxBatchVerts, GL_SHORT, 2, 4, wrap);
    // GL reads GL_FIXED as 16.16 and so divides by 65536; ZuGxGLModelView multiplies by 65536 for
    // this kind to undo it.
    if (b->kind == kZuGxCameraSpace32) return Stream(b, kZuGxBatchVerts, GL_FIXED, 3, 12, wrap);
    return Stream(b, kZuGxBatchVerts, GL_SHORT, 3, 6, wrap);
}

uint32_t Mode(int32_t type) {
    switch (type) {
    case kZuGxTriangleStrip: return GL_TRIANGLE_STRIP;
    case kZuGxTriangleFan: return GL_TRIANGLE_FAN;
    case kZuGxLineList: return GL_LINES;
    case kZuGxLineStrip: return GL_LINE_STRIP;
    default: return GL_TRIANGLES;
    }
}

}  // namespace

int32_t ZuGxGLMaxVertexAttribs() { return g_zuGxGL.maxVertexAttribs; }

// A zeroed entry cannot equal a stream with a nonzero buffer, so the next Bind per index sets its
// pointer anew. Needed whenever attribute state changes without going through Bind.
void ZuGxGLResetAttribCache() { std::memset(g_bindings, 0, sizeof g_bindings); }

// Walks the attribute kinds, looks up the location the program gave each, picks the matching batch
// stream and hands it to Bind. A kind the batch has no data for reaches Bind as null, which
// disables its array.
void ZuGxGLBindAttributes(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    const int32_t max = ZuGxGLMaxVertexAttribs();
    CZuGxStreamBuffer wrap[kZuGxAttributeCount];
    for (int32_t a = 0; a < kZuGxAttributeCount; ++a) {
        const int32_t at = r.attrib[a];
        // A negative location means the program does not use this attribute.
        if (at < 0) continue;
        if (at >= max) {
            k7qDebugErrorPrintf("Exceeded the maximum number of vertex attributes. Only %d attributes are available.",
                                max);
            continue;
        }
        const CZuGxStreamBuffer* s = nullptr;
        bool normalised = false;
        switch (a) {
        case kAttrVert: s = Positions(b, &wrap[a]); break;
        case kAttrUV0: s = Stream(b, kZuGxBatchUV0, GL_SHORT, 2, 4, &wrap[a]); break;
        case kAttrUV1: s = Stream(b, kZuGxBatchUV1, GL_SHORT, 2, 4, &wrap[a]); break;
        case kAttrCol:
            s = Stream(b, kZuGxBatchColours, GL_UNSIGNED_BYTE, 4, 4, &wrap[a]);
            // Colour bytes are scaled to 0..1, so 255 reaches the shader as 1.0.
            normalised = true;
            break;
        case kAttrNorm: s = Stream(b, kZuGxBatchNormals, GL_SHORT, 3, 6, &wrap[a]); break;
        case kAttrTangent: s = Stream(b, kZuGxBatchTangents, GL_SHORT, 3, 6, &wrap[a]); break;
        case kAttrBiTangent: s = Stream(b, kZuGxBatchBitangents, GL_SHORT, 3, 6, &wrap[a]); break;
        case kAttrSkinWeights:
        case kAttrSkinIndices: {
            const void* data = a == kAttrSkinWeights ? b->skinWeights : b->skinIndices;
            if (data) {
                wrap[a].Init(Format(GL_UNSIGNED_BYTE, 4), 4, data, uint32_t(b->vertexCount));
                s = &wrap[a];
            }
            // Weights are scaled to 0..1, but indices must arrive as whole numbers, since the
            // vertex shader uses int(inSkinIndices.x) to index its bone array.
            normalised = a == kAttrSkinWeights;
            break;
        }
        default: break;
        }
        Bind(at, s, normalised);
    }
    // Turns off arrays that an earlier program with more attributes may have left enabled, and
    // forgets their cache entries. This relies on the record's locations lying below attribCount;
    // a higher one would be switched off right after being bound.
    for (int32_t i = r.attribCount; i < max; ++i) {
        ZuGLDisableVertexAttribArray(GLuint(i));
        if (i < kZuGxAttributeCount) g_bindings[i] = {};
    }
}

// Walks a circular list whose head is a sentinel, not a batch. For each batch it selects the
// program, then sets material, depth range, scissor and projection, then binds streams, sends
// uniforms and draws. The last* values hold the state of the previous batch that got a program, so
// unchanged material and projection work is skipped.
void ZuGxGLDrawListProg(ZuGxListNode* head) {
    CZuGxContext& c = *g_zuGx;
    const CZuMaterial* lastMaterial = nullptr;
    uint32_t lastFog = 0;
    // No batch kind is expected to be -1, so the first batch counts as changed and gets its
    // projection.
    int32_t lastKind = -1;
    float lastT[3] = {-2147483648.0f, -2147483648.0f, -2147483648.0f};
    int32_t lastZOffset = 0, lastShift = 0;
    for (ZuGxListNode* n = head->next; n != head; n = n->next) {
        ZuGxBatch* b = ZuGxBatchOf(n);
        ZuGxMergeBatchIndices(b, head, b);
        if ((b->material->flags & kMatSoftwarePass) && !(c.modeFlags & (kZuGxModeHwTransform | kZuGxModeHwLighting))) {
            ZuGxBatch* merged = nullptr;
            // The merge takes b by address, so the loop moves on from the header of whichever
            // batch b names afterwards.
            if (ZuGxMergeBatches(&b, head, &merged)) n = &b->header;
        }
        GLuint program = 0;
        ZuGxProgramRecord* record = nullptr;
        // Skipping here, before the depth range is set, keeps ZuGxGLSetDepthRange and
        // ZuGxGLRestoreDepthRange paired.
        if (!ZuGxSelectProgram(b, &program, &record)) continue;
        const uint32_t fog = b->modeFlags & kZuGxModeFog;
        if (b->material != lastMaterial || fog != lastFog) {
            // Through the material slot, which holds ZuGxSetMaterialHW on this back end.
            if (ZuGxHook set = g_zuGxDispatch[kZuGxMaterialHook])
                reinterpret_cast<void (*)(CZuMaterial*)>(set)(b->material);
            lastMaterial = b->material, lastFog = fog;
        }
        ZuGxGLSetDepthRange(b);
        ZuGxGLBatchScissorViewport(b);

        // drawMatrix holds three rows of three floats followed by the translation at 9 to 11.
        const float* t = b->drawMatrix + 9;
        // Translation, z offset and screen shift count as changes because
        // ZuGxGLSetScreenProjection folds them into the projection.
        const bool changed = b->kind != lastKind || t[0] != lastT[0] || t[1] != lastT[1] || t[2] != lastT[2] ||
                             b->zOffset != lastZOffset || int32_t(b->screenShift) != lastShift;
        const bool ortho = b->modeFlags & kZuGxModeOrtho;
        if (c.modeFlags & kZuGxModeHwTransform) {
            // Orthographic batches rebuild their projection each time, since the orthoRect it
            // depends on is not among the values compared above.
            if (changed || ortho) {
                if (b->kind == kZuGxScreenSpace) ZuGxGLSetScreenProjection(b);
                else ZuGxGLSetProjectionProg(b, 1.0f);
            }
        } else if (lastKind < 0 || (b->kind == kZuGxScreenSpace) != (lastKind == kZuGxScreenSpace)) {
            ZuGxGLSetProjectionProg(b, 1.0f);
        }
        lastKind = b->kind, lastZOffset = b->zOffset, lastShift = b->screenShift;
        std::memcpy(lastT, t, sizeof lastT);

        // Expansion runs before the streams are bound and the index count is read, so both see the
        // batch as this call leaves it.
        if ((b->material->flags & kMatFlat) && (c.flags2 & kFlatShading)) ZuGxExpandFlatShaded(b);
        ZuGxGLBindAttributes(b, *record);
        // Must follow the projection step: the matrix sent here is composed from the projection
        // stored for this batch.
        ZuGxGLSendUniforms(b, *record);

        CZuGxStreamBuffer wrap;
        const CZuGxStreamBuffer* indices = nullptr;
        if ((b->streamFlags >> kZuGxBatchIndices) & 1) {
            indices = static_cast<const CZuGxStreamBuffer*>(b->streams[kZuGxBatchIndices]);
        } else {
            // Raw indices are 16-bit, two bytes each; the wrapper only has to last until the draw
            // call below.
            wrap.Init(Format(GL_UNSIGNED_SHORT, 1), 2, b->streams[kZuGxBatchIndices], uint32_t(b->indexCount));
            indices = &wrap;
        }
        indices->DrawIndexed(Mode(b->type), b->indexCount);
        ZuGxGLRestoreDepthRange(b);
    }
}

}  // namespace zu
