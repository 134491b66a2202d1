// Pieces of the fixed-function drawer that the programmable drawer reuses: the per-batch
// depth range, texture-matrix records, the fixed projection, and the screen-space scissor.
#pragma once

#include <cstdint>

namespace zu {

struct ZuGxBatch;
struct CZuGxStreamBuffer;

inline constexpr int32_t kZuGLOne = 0x10000;  // 1.0 in GL ES 1.x's 16.16

struct ZuGxTexMatrix {
    int16_t offset[2];   // 12-bit fraction, last applied
    uint16_t scale[2];   // 4096 = 1.0, last applied
    union {
        int32_t x[16];  // 16.16 when fixedPoint
        float f[16];
    } m;
    bool dirty;
    bool fixedPoint;
};

void ZuGxTexMatrixReset(ZuGxTexMatrix* record);
void ZuGxTexMatrixSetOffset(ZuGxTexMatrix* record, const int16_t offset[2]);
void ZuGxTexMatrixSetScale(ZuGxTexMatrix* record, const uint16_t scale[2]);
void ZuGxTexMatrixApply(ZuGxTexMatrix* record, int32_t stage);

// The range (near, far) in 16.16 a batch asks for; false when it leaves the range alone.
bool ZuGxGLDepthRangeFor(const ZuGxBatch& batch, int32_t* nearOut, int32_t* farOut);
void ZuGxGLSetDepthRange(const ZuGxBatch* batch);
// (0,1) with fixed-point depth, (1,0) for the reversed depth otherwise.
void ZuGxGLStandardDepthRange();
// After a draw: a batch that changed the depth range gets the standard one back.
void ZuGxGLRestoreDepthRange(const ZuGxBatch* batch);

void ZuGxGLSetProjectionFixed(bool orthographic, bool screenSpace);

// Screen-space batches clip by their rectangle and draw over the whole surface; others get
// the context viewport back.
void ZuGxGLBatchScissorViewport(const ZuGxBatch* batch);

// Stream formats: GL type code in bits 0-3, component count in bits 11-13.
constexpr uint16_t ZuGxGLFormat(uint32_t glType, int32_t components) {
    return uint16_t((glType - 0x1400) | (components << 11));
}
// A batch's stream as a stream buffer: its own when its stream flag says so, else the plain
// array wrapped in temp with the format; null when the batch has none.
const CZuGxStreamBuffer* ZuGxGLBatchStream(const ZuGxBatch& batch, int32_t which, uint16_t format, uint16_t stride,
                                           uint32_t count, CZuGxStreamBuffer* temp);

// The GL model-view matrix of a batch on GL ES 1.x, and its vertex pointer.
void ZuGxGLSetModelMatrixFixed(const ZuGxBatch* batch);

}  // namespace zu
