// The candidate tables of the transform and lighting components, in the order the context
// copies them into its dispatch slots.
#include "engine/gx/core/gx_context.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// Adapts the general vertex stream functions to the hook shapes and gathers them into one table
// per component. The template argument fixes the coordinate space, so the hook itself needs only
// vertices and a count, while the screen-space forms also pass a shift through. The hardware table
// records streams for later use by the draw hook; the software table transforms them instead.
// ZuGxGeometryComponent is the way in to the tables.
template <int32_t Kind>
void Record(const void* verts, int32_t count) {
    ZuGxRecordVertStream(Kind, verts, count, 0);
}
void RecordScreen(const CZuSVec2* verts, int32_t count, int32_t shift) {
    ZuGxRecordVertStream(kZuGxScreenSpace, verts, count, shift);
}
template <int32_t Kind>
void Transform(const void* verts, int32_t count) {
    ZuGxTransformVertStream(Kind, verts, count, 0);
}
void TransformScreen(const CZuSVec2* verts, int32_t count, int32_t shift) {
    ZuGxTransformVertStream(kZuGxScreenSpace, verts, count, shift);
}
// Has the same parameter as ZuGxLightBatchGLES1, so the software set can fill the batch entry with
// a call that does nothing.
void NoLighting(const ZuGxBatch*) {}

// Slots 0-4 take kinds 0, 1, 2, 4 and 3: the screen-space form is the fifth.
const ZuGxHook kSwTransform[kZuGxCandidateCount] = {
    ZuGxHookOf(&ZuGxDrawPrimsSWTransform), ZuGxHookOf(&Transform<kZuGxViewSpace>),
    ZuGxHookOf(&Transform<kZuGxModelSpace>), ZuGxHookOf(&Transform<kZuGxCameraSpace>),
    ZuGxHookOf(&Transform<kZuGxCameraSpace32>), ZuGxHookOf(&TransformScreen)};
const ZuGxHook kHwTransform[kZuGxCandidateCount] = {
    ZuGxHookOf(&Record<kZuGxViewSpace>), ZuGxHookOf(&Record<kZuGxModelSpace>),
    ZuGxHookOf(&Record<kZuGxCameraSpace>), ZuGxHookOf(&Record<kZuGxCameraSpace32>),
    ZuGxHookOf(&RecordScreen), ZuGxHookOf(&ZuGxDrawPrimsHW)};
// Only two entries are given; the rest of the array is zero-initialised.
const ZuGxHook kSwLighting[kZuGxCandidateCount] = {ZuGxHookOf(&ZuGxLightSW), ZuGxHookOf(&NoLighting)};
const ZuGxHook kHwLighting[kZuGxCandidateCount] = {ZuGxHookOf(&ZuGxLightHW), ZuGxHookOf(&ZuGxLightBatchGLES1)};

}  // namespace

// Returns the table's first element without a length: a caller may read kZuGxCandidateCount
// entries. An unknown component gives null.
const ZuGxHookFn* ZuGxGeometryComponent(int32_t component) {
    switch (component) {
        case kZuGxSwTransform: return kSwTransform;
        case kZuGxHwTransform: return kHwTransform;
        case kZuGxSwLighting: return kSwLighting;
        case kZuGxHwLighting: return kHwLighting;
        default: return nullptr;
    }
}

}  // namespace zu
