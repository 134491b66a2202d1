// Vertex streams in the context, the transformed-vertex buffer, stream buffers in GL or
// client memory, the draw list and the room checks of every per-frame take.
#include "engine/gx/stream/gx_stream.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// Keeps the pointers to the geometry that coming draws read, and hands out room for transformed
// vertices from one cache that is rewound at the frame reset. The vertex setters and ZuGxDrawPrims
// go through the dispatch table, where an empty slot makes the call do nothing. Arrays are held by
// pointer, not copied, so they have to outlive their use. The vertex stream is set first, because
// a colour or normal count of zero takes over its count. CZuGxStreamBuffer describes such data to
// GL, by buffer offset or by client address.
template <typename Fn, typename... A>
void CallSlot(int32_t slot, A... args) {
    if (ZuGxHook hook = g_zuGxDispatch[slot]) reinterpret_cast<Fn>(hook)(args...);
}

}  // namespace

// Records the stream; with the software transform it is transformed at once, with the
// matrices of this moment.
void ZuGxRecordVertStream(int32_t kind, const void* verts, int32_t count, int32_t shift) {
    ZuGxStreamState& s = ZuGxStreams();
    s.vertKind = kind;
    s.verts = verts;
    s.vertCount = count;
    s.vertBuffer = nullptr;
    s.bones = nullptr;
    if (kind == kZuGxScreenSpace) s.screenShift = shift;
}

void ZuGxTransformVertStream(int32_t kind, const void* verts, int32_t count, int32_t shift) {
    ZuGxRecordVertStream(kind, verts, count, shift);
    ZuGxStreamState& s = ZuGxStreams();
    // An empty stream skips the allocator, which would count it as a dropped draw. When the cache
    // has no room, current ends up null and the vertices stay recorded but untransformed.
    s.current = count > 0 ? ZuGxAllocTransformedVerts(count) : nullptr;
    if (s.current) ZuGxTransformVerts(kind, verts, count, shift, s.current);
}

void ZuGxSetVertStreamViewSpace(const void* verts, int32_t count) {
    CallSlot<ZuGxStreamFn>(kZuGxStreamHook0, verts, count);
}
void ZuGxSetVertStreamModelSpace(const CZuSVec3* verts, int32_t count) {
    CallSlot<ZuGxStreamFn>(kZuGxStreamHook0 + 1, static_cast<const void*>(verts), count);
}
void ZuGxSetVertStreamCameraSpace(const void* verts, int32_t count) {
    CallSlot<ZuGxStreamFn>(kZuGxStreamHook0 + 2, verts, count);
}
// Slot order differs from kind order here: this stream uses slot 3 but is kind 4, while screen
// space uses slot 4 and is kind 3.
void ZuGxSetVertStreamCameraSpace32(const CZuVec3* verts, int32_t count) {
    CallSlot<ZuGxStreamFn>(kZuGxStreamHook0 + 3, static_cast<const void*>(verts), count);
}
void ZuGxSetVertStreamScreenSpace(const CZuSVec2* verts, int32_t count, int32_t shift) {
    CallSlot<ZuGxScreenStreamFn>(kZuGxStreamHook0 + 4, verts, count, shift);
}

void ZuGxSetUVStream(const CZuSVec2* uvs, int32_t stage) {
    if (stage < 0 || stage > 1) return;
    ZuGxStreams().uvs[stage] = uvs;
    ZuGxStreams().uvBuffers[stage] = nullptr;
}

void ZuGxSetColStream(const CZuColour* colours, int32_t count) {
    ZuGxStreamState& s = ZuGxStreams();
    s.colours = colours;
    s.colourCount = count ? count : s.vertCount;
    s.colourBuffer = nullptr;
    // The lit colours and the index list they belong to go together, unless the mode bit carries
    // them over the change of stream.
    if (!(g_zuGx->modeFlags & kZuGxModeKeepLit)) s.lit = nullptr, s.litIndices = nullptr;
}

void ZuGxSetNormStream(const CZuSVec3* normals, int32_t count) {
    ZuGxStreamState& s = ZuGxStreams();
    s.normals = normals;
    s.normalCount = count ? count : s.vertCount;
    s.normalBuffer = nullptr;
    // New normals make the software environment UVs stale.
    s.envUVsSwValid = false;
}

void ZuGxSetTangentStreams(const CZuSVec3* tangents, const CZuSVec3* bitangents) {
    ZuGxStreamState& s = ZuGxStreams();
    s.tangents = tangents, s.bitangents = bitangents;
    s.tangentBuffer = s.bitangentBuffer = nullptr;
}

void ZuGxDrawPrims(int32_t type, const uint16_t* indices, int32_t count) {
    if (!g_zuGx || count <= 0 || (g_zuGx->flags2 & kZuGxFlag2NoDraw)) return;
    CallSlot<ZuGxDrawPrimsFn>(kZuGxDrawPrimsHook, type, indices, count);
}

// The bindings only: draws filed earlier in the frame still read their vertices from the
// cache until the frame is drawn, so the cache's fill stays (the frame's reset empties it).
void ZuGxResetStreams() {
    ZuGxStreamState& s = ZuGxStreams();
    ZuGxTransformedVertex* cache = s.cache;
    const int32_t size = s.cacheSize, cursor = s.cacheCursor;
    std::memset(&s, 0, sizeof(s));
    s.cache = cache, s.cacheSize = size, s.cacheCursor = cursor;
    s.minIndex = s.maxIndex = 0xffff;
}

void ZuGxResetStreamFrame() {
    ZuGxResetVertCache();
    ZuGxStreams().dropped = 0;
    ZuGxGLResetLists();
}

void ZuGxSetVertCacheSize(int32_t count) {
    ZuGxFreeVertCache();
    ZuGxStreamState& s = ZuGxStreams();
    if (count <= 0) return;
    s.cache = static_cast<ZuGxTransformedVertex*>(zu::calloc(size_t(count), sizeof(ZuGxTransformedVertex)));
    // A failed allocation leaves the size at 0, so later block requests are refused instead of
    // writing through null.
    s.cacheSize = s.cache ? count : 0;
}

void ZuGxFreeVertCache() {
    ZuGxStreamState& s = ZuGxStreams();
    zu::free(s.cache);
    s.cache = s.current = nullptr;
    s.cacheSize = s.cacheCursor = 0;
}

void ZuGxResetVertCache() {
    // The memory stays and is handed out again from the start, so blocks from before the reset
    // must no longer be in use.
    ZuGxStreams().cacheCursor = 0;
    ZuGxStreams().current = nullptr;
}

ZuGxTransformedVertex* ZuGxAllocTransformedVerts(int32_t count) {
    ZuGxStreamState& s = ZuGxStreams();
    // Comparing with the room left avoids the sum of cursor and count, which could overflow. With
    // size 1000 and cursor 900, 100 vertices fit and 101 are refused.
    if (count <= 0 || !s.cache || count > s.cacheSize - s.cacheCursor) {
        ZuGxReportDroppedDraw();
        return nullptr;
    }
    ZuGxTransformedVertex* block = s.cache + s.cacheCursor;
    s.cacheCursor += count;
    return block;
}

void* ZuGxDrawAlloc(uint32_t bytes) {
    void* p = ZuGxFrameAlloc(bytes);
    if (!p) ZuGxReportDroppedDraw();
    return p;
}

void ZuGxReportDroppedDraw() {
    // The count goes up on each drop, but the message appears only when it was 0;
    // ZuGxResetStreamFrame arms it again.
    if (ZuGxStreams().dropped++ == 0)
        k7qDebugErrorPrintf("ZuGx: a draw did not fit in the frame's buffers (DataCacheSize, VertCacheSize) and was dropped");
}

int32_t ZuGxCubeMapGetSize() { return 232; }

void CZuGxStreamBuffer::Init(uint16_t format16, uint16_t stride16, const void* pointer, uint32_t elements) {
    format = format16 | 0x10000u;
    stride = stride16;
    offset = 0;
    glBuffer = 0;
    data = pointer;
    count = elements;
}

// The type code is added to GL_BYTE (0x1400): code 2 gives GL_SHORT (0x1402) and code 3
// GL_UNSIGNED_SHORT (0x1403). The float bit overrides the code.
uint32_t CZuGxStreamBuffer::GetGLType() const { return (format & 0x80000) ? GL_FLOAT : 0x1400 + (format & 0xf); }

namespace {
const void* Where(const CZuGxStreamBuffer& b) {
    // While a GL buffer is bound, GL reads the pointer argument as a byte offset into it.
    return b.glBuffer ? reinterpret_cast<const void*>(uintptr_t(b.offset)) : b.data;
}
}  // namespace

void CZuGxStreamBuffer::SetPointer(PointerFn fn, uint32_t type) const {
    if (glBuffer) ZuGLBindBuffer(GL_ARRAY_BUFFER, glBuffer);
    uint32_t glType = GetGLType();
    // The caller's type replaces GL_SHORT alone; 0 keeps the stream's own type.
    if (type && glType == GL_SHORT) glType = type;
    fn(GetComponents(), glType, stride, Where(*this));
    // GL took note of the buffer in the pointer call, so it can be unbound now. Left bound, it
    // would turn a later client address into an offset.
    if (glBuffer) ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CZuGxStreamBuffer::SetNormalPointer(NormalPointerFn fn) const {
    if (glBuffer) ZuGLBindBuffer(GL_ARRAY_BUFFER, glBuffer);
    fn(GetGLType(), stride, Where(*this));
    if (glBuffer) ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CZuGxStreamBuffer::SetAttribPointer(uint32_t index, bool normalised) const {
    if (!glBuffer && !data) return;
    // This binds even when glBuffer is 0, which clears an earlier binding so that GL takes data as
    // an address.
    ZuGLBindBuffer(GL_ARRAY_BUFFER, glBuffer);
    ZuGLVertexAttribPointer(index, GetComponents(), GetGLType(), normalised ? GL_TRUE : GL_FALSE, stride, Where(*this));
}

void CZuGxStreamBuffer::DrawIndexed(uint32_t mode, int32_t elements) const {
    // Without an index stream the vertices are drawn in order from the first one.
    if (!glBuffer && !data) {
        ZuGLDrawArrays(mode, 0, elements);
        return;
    }
    if (glBuffer) ZuGLBindBuffer(GL_ELEMENT_ARRAY_BUFFER, glBuffer);
    ZuGLDrawElements(mode, elements, GetGLType(), Where(*this));
}

}  // namespace zu
