// Flat shading on GL ES 2: vertices are not shared between triangles, each taking the colour
// of its triangle's last vertex.
#include <cstring>

#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/core/gx_context.h"

namespace zu {

namespace {

// Rewrites an indexed, coloured batch as a plain triangle list so that interpolated colours look
// flat. ZuGxExpandFlatShaded first has Triangles turn the primitives into index triples, then
// stops if the corners of each triangle already agree in colour. Otherwise it fills a new colour
// array and calls Expand to copy the positions and the other streams in triple order. The new
// arrays come from ZuGxDrawAlloc, and the batch is pointed at them instead of its old streams.
// Steps that can fail the whole expansion come before the first change to the batch.
bool Degenerate(uint16_t a, uint16_t b, uint16_t c) { return a == b || b == c || a == c; }

// The batch's primitives as triangles, in per-frame memory; the count of triangles, or -1.
int32_t Triangles(const ZuGxBatch* b, const uint16_t* in, uint16_t** out) {
    const int32_t n = b->indexCount;
    // An upper bound used to size the array before it is filled; quads may yield fewer triangles.
    // A quad strip of 6 indices reserves 4.
    int32_t most = 0;
    switch (b->type) {
    case kZuGxTriangleList: most = n / 3; break;
    case kZuGxTriangleStrip:
    case kZuGxTriangleFan: most = n >= 3 ? n - 2 : 0; break;
    case kZuGxQuadList: most = n / 4 * 2; break;
    case kZuGxQuadStrip: most = n >= 4 ? (n - 2) / 2 * 2 : 0; break;
    default: return -1;
    }
    auto* t = static_cast<uint16_t*>(ZuGxDrawAlloc(uint32_t(most) * 3 * sizeof(uint16_t)));
    // A null result is accepted when no triangles are wanted, since put is then not reached and
    // the count of 0 stops the caller.
    if (!t && most > 0) return -1;
    int32_t count = 0;
    auto put = [&](uint16_t x, uint16_t y, uint16_t z) {
        t[count * 3] = x, t[count * 3 + 1] = y, t[count * 3 + 2] = z;
        ++count;
    };
    // Splits along the a-c diagonal. A quad with a repeated corner, such as 4, 5, 6, 6, gives just
    // the triangle 4, 5, 6.
    auto quad = [&](uint16_t a, uint16_t q, uint16_t c, uint16_t d) {
        if (!Degenerate(a, q, c)) put(a, q, c);
        if (!Degenerate(a, c, d)) put(a, c, d);
    };
    switch (b->type) {
    case kZuGxTriangleList:
        for (int32_t i = 0; i + 2 < n; i += 3) put(in[i], in[i + 1], in[i + 2]);
        break;
    case kZuGxTriangleStrip:
        // Odd triangles swap their first two corners to keep the winding, while the last stays
        // last because it supplies the colour. Indices 0, 1, 2, 3 give (0, 1, 2) and (2, 1, 3).
        for (int32_t i = 0; i + 2 < n; ++i)
            if (i & 1) put(in[i + 1], in[i], in[i + 2]);
            else put(in[i], in[i + 1], in[i + 2]);
        break;
    case kZuGxTriangleFan:
        for (int32_t i = 1; i + 1 < n; ++i) put(in[0], in[i], in[i + 1]);
        break;
    case kZuGxQuadList:
        for (int32_t i = 0; i + 3 < n; i += 4) quad(in[i], in[i + 1], in[i + 2], in[i + 3]);
        break;
    default:
        // Strip pairs run side by side, so the last two are exchanged to walk round the quad: 0,
        // 1, 2, 3 is passed as 0, 1, 3, 2.
        for (int32_t i = 0; i + 3 < n; i += 2) quad(in[i], in[i + 1], in[i + 3], in[i + 2]);
    }
    *out = t;
    return count;
}

// Copies the elements of a stream per index; false when it cannot be read.
bool Expand(ZuGxBatch* b, int32_t stream, const void* in, size_t size, const uint16_t* indices, int32_t count) {
    if (!in) return false;
    auto* out = static_cast<uint8_t*>(ZuGxDrawAlloc(uint32_t(size * size_t(count))));
    if (!out) return false;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(out + size * size_t(i), static_cast<const uint8_t*>(in) + size * indices[i], size);
    // A negative stream number stands for the transformed vertices, which have no slot in streams.
    // For a real stream the flag is cleared because the copy is a plain array.
    if (stream >= 0) {
        b->streams[stream] = out;
        b->streamFlags &= ~(1u << stream);
    } else {
        b->transformed = reinterpret_cast<ZuGxTransformedVertex*>(out);
    }
    return true;
}

// Must match the element size of the position stream for each batch kind, because Expand uses it
// both as stride and as copy length.
size_t PositionSize(const ZuGxBatch* b) {
    if (b->kind == kZuGxScreenSpace) return sizeof(CZuSVec2);
    return b->kind == kZuGxCameraSpace32 ? sizeof(CZuVec3) : sizeof(CZuSVec3);
}

}  // namespace

bool ZuGxExpandFlatShaded(ZuGxBatch* b) {
    const auto* indices = static_cast<const uint16_t*>(ZuGxBatchPlainStream(*b, kZuGxBatchIndices));
    const auto* colours = static_cast<const CZuColour*>(ZuGxBatchPlainStream(*b, kZuGxBatchColours));
    if (!indices || !colours) return false;
    uint16_t* tris = nullptr;
    const int32_t count = Triangles(b, indices, &tris);
    if (count <= 0) return false;
    // When all three corners share a colour, interpolation already gives a flat result and the
    // copy is unnecessary.
    bool shared = true;
    for (int32_t i = 0; i < count && shared; ++i) {
        const uint16_t* t = tris + i * 3;
        shared = colours[t[0]] == colours[t[2]] && colours[t[1]] == colours[t[2]];
    }
    if (shared) return false;

    // The position stream must be readable before anything changes.
    const bool hw = g_zuGx->modeFlags & kZuGxModeHwTransform;
    const void* positions = hw ? ZuGxBatchPlainStream(*b, kZuGxBatchVerts) : b->transformed;
    if (!positions) return false;
    const int32_t vertices = count * 3;
    auto* flat = static_cast<CZuColour*>(ZuGxDrawAlloc(uint32_t(vertices) * sizeof(CZuColour)));
    if (!flat) return false;
    // i / 3 * 3 + 2 is the last corner of the triangle holding vertex i, so vertices 3, 4 and 5
    // all take the colour of corner 5.
    for (int32_t i = 0; i < vertices; ++i) flat[i] = colours[tris[i / 3 * 3 + 2]];
    const bool placed = hw ? Expand(b, kZuGxBatchVerts, positions, PositionSize(b), tris, vertices)
                           : Expand(b, -1, positions, sizeof(ZuGxTransformedVertex), tris, vertices);
    // Last point of failure: Expand changes the batch only on success, so returning here leaves it
    // as it was.
    if (!placed) return false;
    b->streams[kZuGxBatchColours] = flat;
    b->streamFlags &= ~(1u << kZuGxBatchColours);
    static const struct {
        int32_t stream;
        size_t size;
    } kOthers[] = {{kZuGxBatchNormals, sizeof(CZuSVec3)}, {kZuGxBatchTangents, sizeof(CZuSVec3)},
                   {kZuGxBatchBitangents, sizeof(CZuSVec3)}, {kZuGxBatchUV0, sizeof(CZuSVec2)},
                   {kZuGxBatchUV1, sizeof(CZuSVec2)}};
    for (const auto& s : kOthers)
        if (b->streams[s.stream] && !Expand(b, s.stream, ZuGxBatchPlainStream(*b, s.stream), s.size, tris, vertices))
            b->streams[s.stream] = nullptr;  // held only by GL: it cannot follow the new vertices
    // The copies are already in drawing order, so the list is drawn without indices and each
    // vertex is used once.
    b->streams[kZuGxBatchIndices] = nullptr;
    b->streamFlags &= ~(1u << kZuGxBatchIndices);
    b->type = kZuGxTriangleList;
    b->vertexCount = vertices;
    b->indexCount = vertices;
    b->minIndex = 0, b->maxIndex = uint16_t(vertices - 1);
    return true;
}

}  // namespace zu
