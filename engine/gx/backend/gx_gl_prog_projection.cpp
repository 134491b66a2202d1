// Projections and model-views of the programmable drawer, for row vectors throughout.
#include <cstring>

#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/core/gx_context.h"

namespace zu {

namespace {

// The projection in force, written by the two setters and read by ZuGxGLComputePMV. A batch drawn
// without a setter call reuses the one left by the batch before it.
ZuGxAffine g_projection;

// Rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1) of the context rotation, exact per quarter turn.
void Rotation(float r[3][3]) {
    static const float kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    // The mask keeps the table index within 0..3. One quarter turn gives rows (0, -1, 0) and (1,
    // 0, 0), so the row vector (1, 0, 0) becomes (0, -1, 0).
    const int32_t q = g_zuGx->rotation & 3;
    const float c = kCos[q], s = kSin[q];
    const float rows[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    std::memcpy(r, rows, sizeof rows);
}

// Replaces a by a × rotation. With row vectors the right-hand factor applies last, so the turn
// happens after projection. The product is built in out because the elements of a are still being
// read.
void TimesRotation(float a[3][3]) {
    float r[3][3], out[3][3] = {};
    Rotation(r);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t k = 0; k < 3; ++k) out[i][j] += a[i][k] * r[k][j];
    std::memcpy(a, out, sizeof out);
}

// Clears the whole matrix first, translation included, so callers add their translation
// afterwards.
void Diagonal(ZuGxAffine& m, float x, float y, float z) {
    m = {};
    m.a[0][0] = x, m.a[1][1] = y, m.a[2][2] = z;
}

void FlipUnderSurface(ZuGxAffine& m) {
    if (g_zuGx->flags2 & kZuGxFlag2SurfaceFlipped) m.a[1][1] = -m.a[1][1];
}

// scaled × 4096 / z scale, in 64 bits so that no product overflows.
int64_t Unscaled(int32_t scaled) {
    const int32_t z = g_zuGx->xf.zScale;
    // A zero z scale yields 0 instead of a division by zero. With a scale of 2048, 100 becomes
    // 200.
    return z ? int64_t(scaled) * 4096 / z : 0;
}

}  // namespace

ZuGxAffine& ZuGxGLProgProjection() { return g_projection; }

// Maps screen units, y downwards, to clip space with the batch's translation folded in, which is
// why ZuGxGLModelView leaves it out for this kind.
void ZuGxGLSetScreenProjection(const ZuGxBatch* b) {
    const CZuGxContext& c = *g_zuGx;
    // Vertex units per pixel are 2 to the power s: at shift 0 a width of 480 spans 3840 units, at
    // shift 3 it spans 480. The shift must not exceed 3, or s turns negative.
    const int32_t s = 3 - int32_t(b->screenShift);
    const float w = float(int64_t(c.screenWidth) << s), h = float(int64_t(c.screenHeight) << s);
    const float far = float(c.xf.farZ);
    ZuGxAffine& p = g_projection;
    // The width and height each cover the 2 units of clip space, with y negated to point up. A
    // zero extent gives a zero scale instead of infinity.
    Diagonal(p, w ? 2.0f / w : 0, h ? -2.0f / h : 0, far ? -2.0f / far : 0);
    TimesRotation(p.a);
    FlipUnderSurface(p);
    const float z = b->drawMatrix[11] + float(b->zOffset);
    // Moves the origin from the corner to the centre: for a width of 3840 and a translation of 0,
    // x starts at -1920, and times 2 / 3840 that is -1. Depth is held at 0 or above.
    const float d[3] = {b->drawMatrix[9] - w / 2, b->drawMatrix[10] - h / 2, z > 0 ? z : 0};
    // Uses the matrix after rotation and flip, so the translation turns with the vertices; this
    // step has to stay last.
    for (int32_t j = 0; j < 3; ++j) p.t[j] = d[0] * p.a[0][j] + d[1] * p.a[1][j] + d[2] * p.a[2][j];
}

// Chooses between three forms: orthographic or perspective under the hardware transform, and a
// depth-only one for vertices that are already transformed.
void ZuGxGLSetProjectionProg(const ZuGxBatch* b, float zFactor) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    ZuGxAffine& p = g_projection;
    const bool ortho = b->modeFlags & kZuGxModeOrtho;
    if ((c.modeFlags & kZuGxModeHwTransform) && ortho) {
        const float l = float(b->orthoRect[0]), r = float(b->orthoRect[0] + b->orthoRect[2]);
        // The rectangle's y is negated because ZuGxGLModelView negates y as well.
        const float t = float(-b->orthoRect[1]), bottom = float(-b->orthoRect[1] - b->orthoRect[3]);
        const float n = float(Unscaled(x.scaledNear)), f = float(Unscaled(x.scaledFar));
        Diagonal(p, r != l ? 2 / (r - l) : 0, t != bottom ? 2 / (t - bottom) : 0, f != n ? -2 / (f - n) : 0);
        p.t[0] = r != l ? -(r + l) / (r - l) : 0;
        p.t[1] = t != bottom ? -(t + bottom) / (t - bottom) : 0;
        p.t[2] = f != n ? -(f + n) / (f - n) : 0;
    } else if (c.modeFlags & kZuGxModeHwTransform) {
        const uint16_t nearZ = uint16_t(x.nearZ);
        // Zero would divide by zero in the half extents below, so it is replaced by 1.
        const int64_t perspective = x.perspective ? x.perspective : 1;
        // Half extents at the near plane, 16.16 from 64-bit products.
        auto half = [&](int32_t size) {
            const uint64_t product = (uint64_t(uint32_t(size)) << 15) * uint64_t(uint32_t(x.nearZ));
            // This is size / 2 × near / perspective. With size 480, near 100 and perspective 240
            // the half extent is 100, and the resulting x scale 100 / 100 = 1.
            return float(product / uint64_t(perspective)) / 65536.0f;
        };
        const float hx = half(x.vpWidth), hy = half(x.vpHeight);
        const float n = float(uint16_t(Unscaled(x.scaledNear))), f = float(uint16_t(x.farZ));
        Diagonal(p, hx ? nearZ / hx : 0, hy ? nearZ / hy : 0, f != n ? -(f + n) / (f - n) : 0);
        // With zFactor 1, a point at view z = -n gets clip z = -n and w = n, so depth -1; a point
        // at -f ends at depth +1.
        p.t[2] = f != n ? -zFactor * 2 * f * n / (f - n) : 0;
    } else {
        // 16.16 far e and near d; the 32.32 product 2ed loses its low 12 bits first.
        const bool screen = b->kind == kZuGxScreenSpace;
        const int64_t e = screen ? 4 << 16 : int64_t(x.scaledFar) << 10;
        const int64_t d = screen ? 16 << 16 : int64_t(x.scaledNear) << 10;
        const int64_t span = e - d;
        // x and y pass through unscaled, as the vertices were already transformed in software;
        // only depth is still mapped.
        Diagonal(p, 1, 1, 0);
        if (span != 0 && ortho && !screen) {
            p.a[2][2] = -2.0f / (float(span) / 65536.0f);
            p.t[2] = -float(e + d) / float(span);
        } else if (span != 0) {
            // Worked in 64-bit integers. For screen space e is 4.0 and d is 16.0, so the span is
            // -12.0 and the depth scale comes to 20 / 12, about 1.667.
            p.a[2][2] = -float(((e + d) << 16) / span) / 65536.0f;
            const int64_t twoEd = (2 * e * d) & ~int64_t(0xfff);
            p.t[2] = -float(twoEd / span) / 65536.0f;
        }
    }
    TimesRotation(p.a);
    FlipUnderSurface(p);
}

ZuGxAffine ZuGxGLModelView(const ZuGxBatch* b) {
    ZuGxAffine m{};
    const float* d = b->drawMatrix;
    const bool lines = b->type == kZuGxLineList || b->type == kZuGxLineStrip;
    if (!(g_zuGx->modeFlags & kZuGxModeHwTransform)) {
        // Transformed vertices are read as 16.16; the factor 16 leaves them with 12 fraction bits,
        // so a raw 4096 reads as 0.0625 and becomes 1. y and z are negated for GL's view axes.
        Diagonal(m, 16, -16, -16);
        return m;
    }
    switch (b->kind) {
    case kZuGxViewSpace:
    case kZuGxModelSpace:
        // Negating columns 1 and 2, and likewise the translation, flips y and z of the result
        // rather than of the input vertex.
        for (int32_t i = 0; i < 3; ++i) m.a[i][0] = d[i * 3], m.a[i][1] = -d[i * 3 + 1], m.a[i][2] = -d[i * 3 + 2];
        m.t[0] = d[9], m.t[1] = -d[10], m.t[2] = -d[11];
        break;
    case kZuGxCameraSpace:
    case kZuGxCameraSpace32: {
        const float s = b->kind == kZuGxCameraSpace ? 1.0f : 65536.0f;
        Diagonal(m, s, -s, -s);
        m.t[0] = d[9], m.t[1] = -d[10], m.t[2] = -d[11];
        break;
    }
    default:
        // The translation is left out because ZuGxGLSetScreenProjection already contains it. Lines
        // are moved by half a unit in x and y.
        Diagonal(m, 1, 1, 1);
        if (lines) m.t[0] = m.t[1] = 0.5f;
    }
    return m;
}

// Multiplies model-view by projection for row vectors. Rows are stored one after another with the
// translation in out[12] to out[14], which is the column order GL expects, so the upload needs no
// transposing.
void ZuGxGLComputePMV(const ZuGxBatch* b, float out[16]) {
    const CZuGxContext& c = *g_zuGx;
    ZuGxAffine mv = ZuGxGLModelView(b);
    const bool screen = b->kind == kZuGxScreenSpace;
    if (!(c.modeFlags & kZuGxModeHwTransform) && screen && (b->type == kZuGxLineList || b->type == kZuGxLineStrip)) {
        mv.t[0] += float(c.xf.xScale) / 65536.0f;
        mv.t[1] -= float(c.xf.yScale) / 65536.0f;
    }
    const bool affine = screen ? (b->modeFlags & kZuGxModeHwTransform) : (b->modeFlags & kZuGxModeOrtho);
    // In perspective w is the negated view z, so a point at z = -50 is divided by 50. In the
    // affine case the z term drops out and the last row supplies w = 1.
    const float bw = affine ? 0.0f : -1.0f;
    const ZuGxAffine& p = g_projection;
    for (int32_t i = 0; i < 4; ++i) {
        const float* row = i < 3 ? mv.a[i] : mv.t;
        for (int32_t j = 0; j < 3; ++j)
            out[i * 4 + j] = row[0] * p.a[0][j] + row[1] * p.a[1][j] + row[2] * p.a[2][j] + (i == 3 ? p.t[j] : 0);
        out[i * 4 + 3] = bw * row[2] + (i == 3 && affine ? 1.0f : 0.0f);
    }
}

}  // namespace zu
