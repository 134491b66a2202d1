// Depth ranges, texture matrices, the fixed projection and the screen-space scissor; the
// programmable drawer shares all but the projection.
#include "engine/gx/backend/gx_gl_fixed_common.h"

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

// Texture coordinates arrive in 12-bit fixed point unless the driver takes the extended type.
constexpr int32_t kExtendedTexCoords = 48;

// Picks the depth direction for the code below: when true, near is 0 and far is 1.0; when false,
// the pair is mirrored so near is 1.0 and far is 0.
bool FixedDepth() { return g_zuGx->quirks & kZuGxGlesDepthBuffFixedPoint; }
bool RenderSurface() { return g_zuGx->flags2 & kZuGxFlag2SurfaceFlipped; }

// Both arguments are 16.16 on either path, and the float call divides by 65536, so 0x8000 becomes
// 0.5.
void DepthRange(int32_t nearValue, int32_t farValue) {
    if (ZuGxGLFixedFunction())
        ZuGLDepthRangex(nearValue, farValue);
    else
        ZuGLDepthRangef(nearValue / 65536.0f, farValue / 65536.0f);
}

}  // namespace

void ZuGxTexMatrixReset(ZuGxTexMatrix* r) {
    // The number format is the caller's choice and outlives the clearing, so fixedPoint must be
    // set before the first reset.
    const bool fixed = r->fixedPoint;
    *r = {};
    r->fixedPoint = fixed;
    // The recorded scale has to agree with the diagonal written below, because SetScale skips
    // values equal to the record. 4096 stands for 1.0, or 16 in 16.16 when the driver lacks the
    // extended type.
    r->scale[0] = r->scale[1] = 4096;
    const bool ext = ZuGLHasExtension(kExtendedTexCoords);
    for (int32_t i : {0, 5, 10}) {
        if (fixed) r->m.x[i] = ext ? kZuGLOne : kZuGLOne / 4096;
        else r->m.f[i] = ext ? 1.0f : 1.0f / 4096;
    }
    if (fixed) r->m.x[15] = kZuGLOne;
    else r->m.f[15] = 1.0f;
    r->dirty = true;
}

void ZuGxTexMatrixSetOffset(ZuGxTexMatrix* r, const int16_t offset[2]) {
    for (int32_t i = 0; i < 2; ++i) {
        if (r->offset[i] == offset[i]) continue;
        r->offset[i] = offset[i];
        // Elements 12 and 13 are the translation of a column-major matrix. An offset of 2048
        // becomes 32768, which is 0.5 in 16.16.
        if (r->fixedPoint) r->m.x[12 + i] = offset[i] * 16;
        else r->m.f[12 + i] = offset[i] / 4096.0f;
        r->dirty = true;
    }
}

void ZuGxTexMatrixSetScale(ZuGxTexMatrix* r, const uint16_t scale[2]) {
    const bool ext = ZuGLHasExtension(kExtendedTexCoords);
    for (int32_t i = 0; i < 2; ++i) {
        if (r->scale[i] == scale[i]) continue;
        r->scale[i] = scale[i];
        const int32_t at = i * 5;
        // The shift also folds in the 1/4096 for 12-bit coordinates: a scale of 8192 gives 131072
        // (2.0) with the extension and 32 (2.0 / 4096) without it.
        if (r->fixedPoint) r->m.x[at] = ext ? scale[i] << 4 : scale[i] >> 8;
        else r->m.f[at] = ext ? scale[i] / 4096.0f : scale[i] / 4096.0f / 4096.0f;
        r->dirty = true;
    }
}

void ZuGxTexMatrixApply(ZuGxTexMatrix* r, int32_t stage) {
    // A clean record costs no GL calls. A dirty one leaves its texture unit active and the matrix
    // mode on GL_TEXTURE, so later code must select its own.
    if (!r->dirty) return;
    ZuGLActiveTexture(GL_TEXTURE0 + stage);
    ZuGLMatrixMode(GL_TEXTURE);
    if (r->fixedPoint) ZuGLLoadMatrixx(r->m.x);
    else ZuGLLoadMatrixf(r->m.f);
    r->dirty = false;
}

bool ZuGxGLDepthRangeFor(const ZuGxBatch& batch, int32_t* nearOut, int32_t* farOut) {
    const int64_t n = g_zuGx->xf.nearZ, f = g_zuGx->xf.farZ;
    const bool screen = batch.kind == kZuGxScreenSpace;
    int64_t b, c;
    if (batch.farZ < 0 || screen) {
        if (batch.zOffset == 0 || screen || f == n) return false;
        // The offset is scaled by 4.0 in 16.16 over the depth span. With a span of 1000, an offset
        // of 10 gives the range 2621 to 65536, pushing the batch back; -10 gives 0 to 62915,
        // pulling it forward.
        c = int64_t(batch.zOffset) * 0x40000 / (f - n);
        b = kZuGLOne;
        if (c <= 0) b = kZuGLOne + c, c = 0;
    } else if (batch.farZ == 0) {
        // A farZ of zero flattens the whole batch onto the near end of the range.
        b = c = 0;
    } else {
        if (f == n) return false;
        // A positive farZ flattens the batch to the window depth of that distance. With near 100,
        // far 1100 and farZ 200, m is -72089 and r is 78643, so both ends become 36045, about
        // 0.55.
        const int64_t m = ((2 * n * f / (f - n)) << 16) / -int64_t(batch.farZ);
        const int64_t r = (n + f) * kZuGLOne / (f - n);
        b = c = (m + r + kZuGLOne) / 2;
    }
    // A farZ in front of the near plane can come out negative here, and then the range is left
    // alone.
    if (c < 0) return false;
    if (!FixedDepth()) c = kZuGLOne - c, b = kZuGLOne - b;
    *nearOut = int32_t(c), *farOut = int32_t(b);
    return true;
}

void ZuGxGLSetDepthRange(const ZuGxBatch* batch) {
    int32_t nearValue, farValue;
    if (ZuGxGLDepthRangeFor(*batch, &nearValue, &farValue)) DepthRange(nearValue, farValue);
}

void ZuGxGLStandardDepthRange() {
    if (FixedDepth()) DepthRange(0, kZuGLOne);
    else DepthRange(kZuGLOne, 0);
}

void ZuGxGLRestoreDepthRange(const ZuGxBatch* batch) {
    // Tests the batch's fields instead of recomputing the range, so it may also reset a range that
    // was never changed, which has no effect on the result.
    if (batch->kind != kZuGxScreenSpace && (batch->farZ >= 0 || batch->zOffset != 0)) ZuGxGLStandardDepthRange();
}

void ZuGxGLSetProjectionFixed(bool orthographic, bool screenSpace) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    const int32_t turn = c.rotation & 3;
    if (c.modeFlags & kZuGxModeHwTransform) {
        if (!ZuGxGLFixedFunction() || x.perspective == 0) return;
        const uint64_t near = uint64_t(uint32_t(x.nearZ));
        // Shifting by 15 gives half the width in 16.16. A width of 800, near 100 and perspective
        // 400 make hx 100. The perspective == 0 check above protects this division.
        const float hx = float(uint64_t(uint32_t(x.vpWidth) << 15) * near / uint32_t(x.perspective)) / kZuGLOne;
        const float hy = float(uint64_t(uint32_t(x.vpHeight) << 15) * near / uint32_t(x.perspective)) / kZuGLOne;
        ZuGLMatrixMode(GL_PROJECTION);
        ZuGLLoadIdentity();
        ZuGLRotatef(-90.0f * float(turn), 0, 0, 1);
        if (RenderSurface()) ZuGLScalef(1, -1, 1);
        ZuGLFrustumf(-hx, hx, -hy, hy, float(x.nearZ), float(x.farZ));
        return;
    }
    // e and d are the far and near arguments. For screen space near is 16.0 and far is 4.0, so the
    // larger distance lands at the near end of clip space.
    const int64_t e = screenSpace ? 4 * kZuGLOne : int64_t(x.scaledFar) << 10;
    const int64_t d = screenSpace ? 16 * kZuGLOne : int64_t(x.scaledNear) << 10;
    ZuGLMatrixMode(GL_PROJECTION);
    if ((screenSpace || !orthographic) && e != d) {
        // For screen space a is 109226 and b is 699050, so distance 16 maps to -1 and distance 4
        // to +1 after the divide by w.
        const int32_t a = int32_t(-(((e + d) << 16) / (e - d)));
        const int32_t b = int32_t(-(((2 * e * d) & ~int64_t(0xfff)) / (e - d)));
        const GLfixed m[16] = {kZuGLOne, 0, 0, 0, 0, kZuGLOne, 0, 0, 0, 0, a, -kZuGLOne, 0, 0, b, 0};
        ZuGLLoadMatrixx(m);
    } else {
        ZuGLLoadIdentity();
        ZuGLOrthox(-kZuGLOne, kZuGLOne, -kZuGLOne, kZuGLOne, GLfixed(d), GLfixed(e));
    }
    // Multiplied in after the projection is loaded, so the turn and the flip act on the vertices
    // before they are projected.
    ZuGLRotatex(-90 * kZuGLOne * turn, 0, 0, kZuGLOne);
    if (RenderSurface()) ZuGLScalex(kZuGLOne, -kZuGLOne, kZuGLOne);
}

void ZuGxGLBatchScissorViewport(const ZuGxBatch* batch) {
    const CZuGxContext& c = *g_zuGx;
    if (batch->kind == kZuGxScreenSpace) {
        const uint16_t* r = batch->clipRect;
        if (r[0] == 0 && r[1] == 0 && r[2] == c.surfaceWidth && r[3] == c.surfaceHeight) {
            ZuGLDisable(GL_SCISSOR_TEST);
        } else {
            ZuGLEnable(GL_SCISSOR_TEST);
            // GL counts scissor rows from the bottom. On a surface 480 high, a rectangle at y 10
            // with height 100 starts at 370; a flipped surface takes y as it is.
            ZuGLScissor(r[0], RenderSurface() ? r[1] : c.surfaceHeight - r[1] - r[3], r[2], r[3]);
        }
        // viewportChanged makes a run of screen-space batches set the viewport once, and tells the
        // next batch of another kind to put the context's viewport back.
        if ((c.xf.vpWidth != c.screenWidth || c.xf.vpHeight != c.screenHeight) && !g_zuGxGL.viewportChanged) {
            ZuGLViewport(0, 0, c.surfaceWidth, c.surfaceHeight);
            g_zuGxGL.viewportChanged = true;
        }
        return;
    }
    ZuGLDisable(GL_SCISSOR_TEST);
    if (g_zuGxGL.viewportChanged) {
        ZuGxGLSetViewport();
        g_zuGxGL.viewportChanged = false;
    }
}

const CZuGxStreamBuffer* ZuGxGLBatchStream(const ZuGxBatch& b, int32_t which, uint16_t format, uint16_t stride,
                                           uint32_t count, CZuGxStreamBuffer* temp) {
    const void* stream = b.streams[which];
    if (!stream) return nullptr;
    // The result can be the batch's own buffer or temp, so temp has to outlive every use of the
    // returned pointer.
    if ((b.streamFlags >> which) & 1) return static_cast<const CZuGxStreamBuffer*>(stream);
    temp->Init(format, stride, stream, count);
    return temp;
}

}  // namespace zu
