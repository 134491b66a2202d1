// Batch merging at flush time: runs of triangle lists over the same vertex data share one
// index list; runs of small software-transformed batches become one batch.
#include <cstring>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// Only b's type is tested, because both merge functions have already checked that the first batch
// is a triangle list. Fog is the one mode flag that has to agree here; the callers deal with the
// others themselves.
bool SameBasics(const ZuGxBatch& a, const ZuGxBatch& b) {
    return b.type == kZuGxTriangleList && a.material == b.material &&
           ((a.modeFlags ^ b.modeFlags) & kZuGxModeFog) == 0 && std::memcmp(a.clipRect, b.clipRect, sizeof(a.clipRect)) == 0;
}

// True when b can be drawn with a's state and vertex arrays, so that nothing but the index list
// differs. Batches with instance parameters are kept apart, whichever of the two has them.
bool SameVertexData(const ZuGxBatch& a, const ZuGxBatch& b) {
    if (!SameBasics(a, b) || a.transformed != b.transformed || a.instanceParams || b.instanceParams) return false;
    if (!b.streams[kZuGxBatchIndices]) return false;
    // A set bit means the index pointer leads to a stream buffer object, not to an array, and the
    // indices could not be copied with memcpy.
    if (((a.streamFlags | b.streamFlags) >> kZuGxBatchIndices) & 1) return false;
    // Streams are compared by address, not by content: equal data in two arrays still keeps the
    // batches apart. The index stream is exempt because the merge joins it.
    for (int32_t i = 0; i < kZuGxBatchStreamCount; ++i)
        if (i != kZuGxBatchIndices && a.streams[i] != b.streams[i]) return false;
    uint32_t light = a.modeFlags & (kZuGxModeEmissive | kZuGxModeAmbient | kZuGxModeDiffuse | kZuGxModeSpecular);
    // The batch colours count only while hardware lighting is on, and then just those whose mode
    // bit is set; a difference in an unused colour does not block the merge.
    if ((a.modeFlags & kZuGxModeHwLighting) && light) {
        if ((light & kZuGxModeEmissive) && !(a.emissive == b.emissive)) return false;
        if ((light & kZuGxModeAmbient) && !(a.ambient == b.ambient)) return false;
        if ((light & kZuGxModeDiffuse) && !(a.diffuse == b.diffuse)) return false;
    }
    // The bytes are compared, so matrices that differ only in the sign of a zero count as
    // different. That costs a merge but never joins batches that are placed differently.
    if ((a.modeFlags & kZuGxModeHwTransform) && std::memcmp(a.drawMatrix, b.drawMatrix, sizeof(a.drawMatrix)) != 0)
        return false;
    if ((a.modeFlags & kZuGxModeOrtho) && std::memcmp(a.orthoRect, b.orthoRect, sizeof(a.orthoRect)) != 0) return false;
    return true;
}

const void* Plain(const ZuGxBatch& b, int32_t which) { return ZuGxBatchPlainStream(b, which); }

template <typename T>
T* Take(int32_t count) {
    return static_cast<T*>(ZuGxDrawAlloc(uint32_t(count) * sizeof(T)));
}

// Copies count elements of one stream to out, or fills them with missing when the batch has no
// array that can be read. Either way exactly count elements are written, which keeps the merged
// streams in step with each other.
template <typename T>
void Append(T* out, const ZuGxBatch& b, int32_t which, int32_t count, const T& missing) {
    if (const T* in = static_cast<const T*>(Plain(b, which)))
        std::memcpy(out, in, sizeof(T) * size_t(count));
    else
        for (int32_t i = 0; i < count; ++i) out[i] = missing;
}

// A batch's normal-like stream rotated by its orthonormalised draw matrix.
void AppendRotated(CZuSVec3* out, const ZuGxBatch& b, int32_t which, int32_t count) {
    const auto* in = static_cast<const CZuSVec3*>(Plain(b, which));
    float rot[3][3], basis[3][3];
    // Takes just the first nine floats, the 3x3 part. The translation in slots 9 to 11 is left out
    // because it must not move a direction.
    std::memcpy(rot, b.drawMatrix, sizeof(rot));
    ZuGxBuildViewBasisFloat(rot, basis);
    for (int32_t i = 0; i < count; ++i) {
        if (!in) {
            out[i] = {0, 0, 0};
            continue;
        }
        float v[3] = {float(in[i].x), float(in[i].y), float(in[i].z)};
        float r[3];
        // The vector is a row multiplied from the left, so component j sums over column j of the
        // basis.
        for (int32_t j = 0; j < 3; ++j) r[j] = v[0] * basis[0][j] + v[1] * basis[1][j] + v[2] * basis[2][j];
        out[i] = {int16_t(r[0]), int16_t(r[1]), int16_t(r[2])};
    }
}

// Puts with in the place of all nodes from first up to, but not including, after. The replaced
// nodes keep their old links, and both neighbours must be real nodes because they are written to.
void Replace(ZuGxListNode* first, ZuGxListNode* after, ZuGxListNode* with) {
    ZuGxListNode* before = first->prev;
    with->prev = before, with->next = after;
    before->next = with;
    after->prev = with;
}

}  // namespace

// Returns the array the CPU can read for a stream, or null. A set flag bit means the pointer is a
// stream buffer; once that has a GL buffer its data is not offered, and callers treat the stream
// as absent.
const void* ZuGxBatchPlainStream(const ZuGxBatch& b, int32_t which) {
    const void* p = b.streams[which];
    if (p && ((b.streamFlags >> which) & 1)) {
        const auto* buffer = static_cast<const CZuGxStreamBuffer*>(p);
        return buffer->glBuffer ? nullptr : buffer->data;
    }
    return p;
}

// Joins the index lists of first and the batches after it that share its vertex data, and stores
// the result in target. Only target's index fields and its forward link are written, so its other
// state and its prev link are the caller's to set. On false neither target nor the list has
// changed.
bool ZuGxMergeBatchIndices(ZuGxBatch* first, ZuGxListNode* end, ZuGxBatch* target) {
    if (first->type != kZuGxTriangleList || ((first->streamFlags >> kZuGxBatchIndices) & 1) ||
        !first->streams[kZuGxBatchIndices])
        return false;
    int32_t total = first->indexCount, runs = 1;
    ZuGxListNode* n = first->header.next;
    for (; n != end && SameVertexData(*first, *ZuGxBatchOf(n)); n = n->next)
        total += ZuGxBatchOf(n)->indexCount, ++runs;
    // The limit is 196605 indices, that is 65535 triangles. A single batch gains nothing from
    // merging.
    if (runs < 2 || total > 0xffff * 3) return false;
    auto* list = Take<uint16_t>(total);
    if (!list) return false;
    uint16_t lo = first->minIndex, hi = first->maxIndex;
    // A minimum of 0xffff marks a batch without a known index range. One such batch makes the
    // range of the whole run unknown; otherwise the ranges are united, so 4 to 20 and 10 to 35
    // give 4 to 35.
    bool whole = lo == 0xffff;
    int32_t at = 0;
    for (ZuGxListNode* k = &first->header; k != n; k = k->next) {
        const ZuGxBatch& b = *ZuGxBatchOf(k);
        std::memcpy(list + at, b.streams[kZuGxBatchIndices], sizeof(uint16_t) * size_t(b.indexCount));
        at += b.indexCount;
        whole = whole || b.minIndex == 0xffff;
        lo = b.minIndex < lo ? b.minIndex : lo;
        hi = b.maxIndex > hi ? b.maxIndex : hi;
    }
    target->streams[kZuGxBatchIndices] = list;
    // The joined list is a plain array, so a bit left set would make readers take it for a stream
    // buffer.
    target->streamFlags &= ~(1u << kZuGxBatchIndices);
    target->indexCount = total;
    target->minIndex = whole ? 0xffff : lo;
    target->maxIndex = whole ? 0xffff : hi;
    target->header.next = n;
    n->prev = &target->header;
    return true;
}

// Copies the vertices of a run of batches end to end and moves their indices to match. With
// batches of 4 and 6 vertices, index 2 of the second becomes 6. On success the merged batch takes
// the run's place in the list.
bool ZuGxMergeBatches(ZuGxBatch** firstBatch, ZuGxListNode* end, ZuGxBatch** out) {
    ZuGxBatch* first = *firstBatch;
    if (first->type != kZuGxTriangleList) return false;
    int32_t verts = first->vertexCount, indices = first->indexCount, runs = 1;
    ZuGxListNode* n = first->header.next;
    for (; n != end && SameBasics(*first, *ZuGxBatchOf(n)); n = n->next) {
        // Indices stay 16-bit: a run ends before it would pass them.
        if (verts + ZuGxBatchOf(n)->vertexCount > 0x10000) break;
        verts += ZuGxBatchOf(n)->vertexCount, indices += ZuGxBatchOf(n)->indexCount, ++runs;
    }
    // A run stopped by another material, clip rectangle, fog setting or the vertex limit is still
    // merged. One stopped by a batch that is not a triangle list is refused as a whole.
    if (runs < 2 || (n != end && ZuGxBatchOf(n)->type != kZuGxTriangleList)) return false;
    const CZuMaterial* m = first->material;
    // UV sets are built only for textures the material has, and normals, tangents and bitangents
    // only for back end kind 3.
    bool uv0 = m && m->textures[0], uv1 = m && m->textures[1], es2 = g_zuGx->backEndKind == 3;
    auto* merged = Take<ZuGxBatch>(1);
    auto* transformed = Take<ZuGxTransformedVertex>(verts);
    auto* colours = Take<CZuColour>(verts);
    auto* list = Take<uint16_t>(indices);
    CZuSVec2* uvs[2] = {uv0 ? Take<CZuSVec2>(verts) : nullptr, uv1 ? Take<CZuSVec2>(verts) : nullptr};
    CZuSVec3* frames[3] = {};
    for (CZuSVec3*& f : frames) f = es2 ? Take<CZuSVec3>(verts) : nullptr;
    // Everything is allocated before any link is touched, so running out of room leaves the batch
    // list as it was.
    if (!merged || !transformed || !colours || !list || (uv0 && !uvs[0]) || (uv1 && !uvs[1]) ||
        (es2 && (!frames[0] || !frames[1] || !frames[2])))
        return false;
    *merged = *first;
    int32_t vAt = 0, iAt = 0;
    for (ZuGxListNode* k = &first->header; k != n; k = k->next) {
        const ZuGxBatch& b = *ZuGxBatchOf(k);
        int32_t count = b.vertexCount;
        if (b.transformed)
            std::memcpy(transformed + vAt, b.transformed, sizeof(ZuGxTransformedVertex) * size_t(count));
        else
            std::memset(transformed + vAt, 0, sizeof(ZuGxTransformedVertex) * size_t(count));
        Append(colours + vAt, b, kZuGxBatchColours, count, CZuColour{255, 255, 255, 255});
        for (int32_t s = 0; s < 2; ++s)
            if (uvs[s]) Append(uvs[s] + vAt, b, kZuGxBatchUV0 + s, count, CZuSVec2{0, 0});
        // The loop counts on normals, tangents and bitangents having consecutive stream numbers.
        // They are rotated here because one merged batch cannot keep a draw matrix for each
        // source.
        for (int32_t f = 0; f < 3 && es2; ++f) AppendRotated(frames[f] + vAt, b, kZuGxBatchNormals + f, count);
        const auto* in = static_cast<const uint16_t*>(Plain(b, kZuGxBatchIndices));
        // A batch without readable indices is taken as drawing its vertices in order, so i itself
        // stands in for the index.
        for (int32_t i = 0; i < b.indexCount; ++i) list[iAt + i] = uint16_t((in ? in[i] : i) + vAt);
        vAt += count, iAt += b.indexCount;
    }
    merged->type = kZuGxTriangleList;
    merged->streamFlags = 0;
    merged->instanceParams = nullptr;
    // SameBasics does not compare these colours, so the batches in a run may differ in them and
    // the merged batch cannot apply a single set.
    merged->modeFlags &= ~(kZuGxModeEmissive | kZuGxModeAmbient | kZuGxModeDiffuse);
    merged->transformed = transformed;
    merged->vertexCount = verts;
    merged->indexCount = indices;
    merged->minIndex = merged->maxIndex = 0xffff;
    merged->streams[kZuGxBatchColours] = colours;
    merged->streams[kZuGxBatchIndices] = list;
    merged->streams[kZuGxBatchUV0] = uvs[0];
    merged->streams[kZuGxBatchUV1] = uvs[1];
    for (int32_t f = 0; f < 3; ++f) merged->streams[kZuGxBatchNormals + f] = frames[f];
    // Linked last, once merged is complete. The caller's first pointer moves along as well,
    // because the old first batch is no longer in the list.
    Replace(&first->header, n, &merged->header);
    *firstBatch = *out = merged;
    return true;
}

}  // namespace zu
