// Model-view and projection matrices, viewport and clip rectangle, the software transform
// of each stream kind and the lazy projection of transformed vertices to the screen.
#include "engine/gx/stream/gx_transform.h"

#include <cstring>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/soft/gx_sw_builder.h"

namespace zu {

namespace {

// Turns the model, view, viewport and perspective settings into combined matrices, and runs
// vertices through them in two stages. Setting the model matrix or the viewport refreshes the
// derived matrices in the context's transform state, which ZuGxTransformVerts then reads. It
// stores scaled positions with clip flags, and ZuGxProjectVertex later turns a vertex into screen
// coordinates in eighths of a pixel, when it is first needed. Screen-space vertices skip the
// matrices and get their screen position at once. Fixed-point rotations hold 1.0 as 4096, and
// vectors are rows, so output axis j comes from matrix column j. The context must exist before any
// call.
ZuGxTransformState& Xf() { return g_zuGx->xf; }

// 8192 / w with 12 fraction bits (both forms are 0x2000000 / w; the second cannot overflow).
int64_t Recip8192(int32_t w) {
    // A width of 640 gives 52428, which is 12.8 in 12 fraction bits. Low bits that are not all
    // zero also rule out a zero divisor.
    if (w & 0xfff) return 0x2000000 / w;
    // Multiples of 4096 come here, and so does 0, which yields 0. For 8192 both forms give 4096.
    return (w >> 12) ? 8192 / (w >> 12) : 0;
}

int64_t OrthoOffset(int32_t lead, int32_t size) {
    // Moves the middle of the range to 0. For lead 0 and size 640 the result is -4096; scaled
    // positions then run from -4096 at 0 to 4096 at 640, the limits ClipBits tests.
    return size ? ((static_cast<int64_t>(-lead - size / 2)) << 13) / size : 0;
}

bool Ortho() { return g_zuGx->modeFlags & kZuGxModeOrtho; }
bool Precise() { return g_zuGx->modeFlags & kZuGxModeHwTransform; }

// The projection of one 64-bit matrix in place: scale is applied per output axis; the
// orthographic offsets are added to the translation in its own fraction bits.
void ProjectMat(ZuGxMat64* m, int32_t translationShift) {
    const ZuGxTransformState& x = Xf();
    int64_t scale[3], shift[3] = {6, 6, 6}, offset[3] = {0, 0, 0};
    if (Ortho()) {
        scale[0] = Recip8192(x.ortho[2]), scale[1] = Recip8192(x.ortho[3]), scale[2] = x.zScale;
        // Recip8192 carries 12 fraction bits, so x and y shift by 12 here; the depth scale keeps
        // its 6.
        shift[0] = shift[1] = 12;
        // The offset is a whole number, so it is raised to the fraction bits of the translation it
        // joins: 8 for the precise matrices, 0 for the plain ones.
        offset[0] = OrthoOffset(x.ortho[0], x.ortho[2]) << translationShift;
        offset[1] = OrthoOffset(x.ortho[1], x.ortho[3]) << translationShift;
    } else {
        scale[0] = x.xScale, scale[1] = x.yScale, scale[2] = x.zScale;
    }
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 3; ++i) m->m[i][j] = (m->m[i][j] * scale[j]) >> shift[j];
        m->t[j] = ((m->t[j] * scale[j]) >> shift[j]) + offset[j];
    }
}

void ToPlain(const ZuGxMat64& in, int32_t rotShift, int32_t tShift, CZuMat* out) {
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) out->m[i][j] = static_cast<int32_t>(in.m[i][j] >> rotShift);
    out->translation = {static_cast<int32_t>(in.t[0] >> tShift), static_cast<int32_t>(in.t[1] >> tShift),
                        static_cast<int32_t>(in.t[2] >> tShift)};
}

// Model-view rotation M Vt and translation (p - c) Vt, before the shifts.
void ModelViewRotation(int64_t out[3][3]) {
    const ZuGxTransformState& x = Xf();
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            int64_t sum = 0;
            // Row i of the model times row j of the view multiplies by the view's transpose, which
            // undoes its rotation. Each product of two 4096-based entries carries 24 fraction
            // bits.
            for (int32_t k = 0; k < 3; ++k) sum += int64_t(x.model.m[i][k]) * x.view.m[j][k];
            out[i][j] = sum;
        }
}

void ModelViewTranslation(int64_t out[3]) {
    const ZuGxTransformState& x = Xf();
    // The differences are taken in 64 bits, since two far apart 32-bit positions could overflow.
    // The sums below carry 12 fraction bits.
    int64_t d[3] = {int64_t(x.model.translation.x) - x.view.translation.x,
                    int64_t(x.model.translation.y) - x.view.translation.y,
                    int64_t(x.model.translation.z) - x.view.translation.z};
    for (int32_t j = 0; j < 3; ++j) out[j] = d[0] * x.view.m[j][0] + d[1] * x.view.m[j][1] + d[2] * x.view.m[j][2];
}

void UpdateModelView(bool translationOnly) {
    ZuGxTransformState& x = Xf();
    int64_t rot[3][3], t[3];
    ModelViewTranslation(t);
    ZuGxMat64 mv{};
    if (translationOnly) {
        // The rotation is the one of the last full update: keep the rotations and derive
        // the translations as a full update would.
        bool precise = Precise();
        // Shifting by 4 instead of 12 keeps 8 fraction bits for the precise matrices.
        int32_t tShift = precise ? 4 : 12;
        for (int32_t j = 0; j < 3; ++j) mv.t[j] = t[j] >> tShift;
        ZuGxMat64 projected = mv;
        ProjectMat(&projected, precise ? 8 : 0);
        if (precise) {
            for (int32_t j = 0; j < 3; ++j) x.preciseModelView.t[j] = mv.t[j], x.preciseProjected.t[j] = projected.t[j];
            // The precise copies are stored first; then the 8 extra bits are dropped for the plain
            // matrices.
            for (int32_t j = 0; j < 3; ++j) mv.t[j] >>= 8, projected.t[j] >>= 8;
        }
        x.modelView.translation = {int32_t(mv.t[0]), int32_t(mv.t[1]), int32_t(mv.t[2])};
        x.projected.translation = {int32_t(projected.t[0]), int32_t(projected.t[1]), int32_t(projected.t[2])};
        return;
    }
    ModelViewRotation(rot);
    if (Precise()) {
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) mv.m[i][j] = rot[i][j] >> 2;
        for (int32_t j = 0; j < 3; ++j) mv.t[j] = t[j] >> 4;
        x.preciseModelView = mv;
        x.preciseProjected = mv;
        ProjectMat(&x.preciseProjected, 8);
        ToPlain(x.preciseModelView, 10, 8, &x.modelView);
        ToPlain(x.preciseProjected, 10, 8, &x.projected);
        return;
    }
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) mv.m[i][j] = rot[i][j] >> 12;
    for (int32_t j = 0; j < 3; ++j) mv.t[j] = t[j] >> 12;
    // The plain model-view has to be copied out before ProjectMat, which overwrites mv in place.
    ToPlain(mv, 0, 0, &x.modelView);
    ProjectMat(&mv, 0);
    ToPlain(mv, 0, 0, &x.projected);
}

// Kind 0 uses the view-space matrix with the projection applied.
void UpdateViewSpace() {
    ZuGxTransformState& x = Xf();
    ZuGxMat64 m{};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) m.m[i][j] = x.viewSpace.m[i][j];
    m.t[0] = x.viewSpace.translation.x, m.t[1] = x.viewSpace.translation.y, m.t[2] = x.viewSpace.translation.z;
    ProjectMat(&m, 0);
    ToPlain(m, 0, 0, &x.viewSpaceSw);
    float s[3];
    if (Ortho()) {
        s[0] = static_cast<float>(Recip8192(x.ortho[2])) / 4096.0f;
        s[1] = static_cast<float>(Recip8192(x.ortho[3])) / 4096.0f;
    } else {
        s[0] = x.xScale / 64.0f, s[1] = x.yScale / 64.0f;
    }
    s[2] = x.zScale / 64.0f;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) x.fViewSpace.m[i][j] = x.viewSpace.m[i][j] / 4096.0f * s[j] * 4096.0f;
    x.fViewSpace.translation[0] = float(x.viewSpaceSw.translation.x);
    x.fViewSpace.translation[1] = float(x.viewSpaceSw.translation.y);
    x.fViewSpace.translation[2] = float(x.viewSpaceSw.translation.z);
}

uint16_t ClipBits(int32_t px, int32_t py, int32_t z, bool ortho) {
    const ZuGxTransformState& x = Xf();
    // In perspective the edge of the view lies where x or y equals z, so z itself is the limit. A
    // negative z can set both flags of an axis.
    int64_t limit = ortho ? 4096 : z;
    uint16_t f = kZuGxNeedsProjection;
    if (px > limit) f |= kZuGxClipPosX;
    // Negating in 64 bits keeps INT32_MIN, which Sat32 can produce, from overflowing.
    if (-int64_t(px) > limit) f |= kZuGxClipNegX;
    if (py > limit) f |= kZuGxClipPosY;
    if (-int64_t(py) > limit) f |= kZuGxClipNegY;
    // The stored z has 6 more fraction bits than scaledNear and scaledFar, hence the 64. With
    // nearZ 32 and zScale 1638, scaledNear is 12 and the limit 768; a depth of 31 becomes 793 and
    // still passes.
    if (z < x.scaledNear * 64)
        f |= kZuGxClipNear;
    else if (z > x.scaledFar * 64)
        f |= kZuGxClipFar;
    if (ortho) f |= kZuGxOrthographic;
    return f;
}

int32_t Sat32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

void Store(ZuGxTransformedVertex* o, int64_t px, int64_t py, int64_t pz) {
    // Saturating keeps the sign of a huge coordinate, where a plain cast could wrap it to the
    // other side of the view. The flags are taken from the stored values.
    o->x = Sat32(px), o->y = Sat32(py), o->z = Sat32(pz);
    o->flags = ClipBits(o->x, o->y, o->z, Ortho());
    o->sx = o->sy = 0;
    o->frameTag = g_zuGx->flushCount;
}

void TransformFixed(const CZuMat& p, int32_t entryShift, int32_t productShift, int64_t v[3],
                    ZuGxTransformedVertex* o) {
    int64_t out[3];
    // The two shifts add up to 12 for both callers, which takes out the 4096 base of the rotation.
    // The translation is already in output units and is added afterwards.
    for (int32_t j = 0; j < 3; ++j)
        out[j] = ((v[0] * (p.m[0][j] >> entryShift) + v[1] * (p.m[1][j] >> entryShift) +
                   v[2] * (p.m[2][j] >> entryShift)) >>
                  productShift);
    Store(o, out[0] + p.translation.x, out[1] + p.translation.y, out[2] + p.translation.z);
}

void TransformFloat(const CZuFMat& p, float scale, int64_t v[3], ZuGxTransformedVertex* o) {
    float out[3];
    for (int32_t j = 0; j < 3; ++j)
        out[j] = (float(v[0]) * p.m[0][j] + float(v[1]) * p.m[1][j] + float(v[2]) * p.m[2][j]) * scale +
                 p.translation[j];
    Store(o, int64_t(out[0]), int64_t(out[1]), int64_t(out[2]));
}

void TransformCamera(int64_t v[3], ZuGxTransformedVertex* o) {
    const ZuGxTransformState& x = Xf();
    int64_t p[3] = {v[0] + x.cameraOffset.x, v[1] + x.cameraOffset.y, v[2] + x.cameraOffset.z};
    if (Ortho()) {
        // A zero size is replaced by 1 to avoid dividing by zero, while OrthoOffset returns 0 for
        // it.
        int64_t w = x.ortho[2] ? x.ortho[2] : 1, h = x.ortho[3] ? x.ortho[3] : 1;
        Store(o, p[0] * 8192 / w + OrthoOffset(x.ortho[0], x.ortho[2]), p[1] * 8192 / h + OrthoOffset(x.ortho[1], x.ortho[3]),
              (p[2] * x.zScale) >> 6);
        return;
    }
    Store(o, (p[0] * x.xScale) >> 6, (p[1] * x.yScale) >> 6, (p[2] * x.zScale) >> 6);
}

// The depth of a screen-space slot for the software ordering table.
int32_t SlotDepth(int32_t slot) {
    const CZuGxContext& c = *g_zuGx;
    // Front slots lie one depth unit apart around the near limit; slots below numSlotsFront come
    // out nearer than it.
    if (slot >= 0) return c.xf.scaledNear * 64 + slot - c.numSlotsFront;
    // Negative slots lie behind the last bucket, 64 units apart. Slot -1 is the farthest, at
    // numSlotsBack + lastBucketDepth, and slot -numSlotsBack comes right after the last bucket.
    return (c.numSlotsBack + c.xf.lastBucketDepth + slot + 1) * 64;
}

void TransformScreen(const CZuSVec2& v, int32_t shift, ZuGxTransformedVertex* o) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    // Positions are in eighths of a pixel, so a shift of 3 suits vertices in whole pixels and 0
    // those already in eighths.
    int32_t ex = c.xf.screenOrigin[0] * 8 + (int32_t(v.x) << shift);
    int32_t ey = c.xf.screenOrigin[1] * 8 + (int32_t(v.y) << shift);
    o->frameTag = c.flushCount;
    if (c.modeFlags & kZuGxModeHwRaster) {
        // Clip space spans -4096 to 4096 over the screen.
        int64_t X = ex - c.screenWidth * 4, Y = ey - c.screenHeight * 4;
        o->x = static_cast<int32_t>(X * (c.screenWidth ? 0x2000000 / c.screenWidth : 0) / 4096);
        o->y = static_cast<int32_t>(Y * (c.screenHeight ? 0x2000000 / c.screenHeight : 0) / 4096);
        o->z = 0x8000;
        o->sx = static_cast<int16_t>(ex), o->sy = static_cast<int16_t>(ey);
        uint16_t f = 0;
        if (o->x > 0x8000) f |= kZuGxClipPosX;
        if (-o->x > 0x8000) f |= kZuGxClipNegX;
        if (o->y > 0x8000) f |= kZuGxClipPosY;
        if (-o->y > 0x8000) f |= kZuGxClipNegY;
        o->flags = f;
        return;
    }
    // The rotation turns around the viewport centre, so the position is made relative to it first
    // and the rotated centre is added afterwards.
    int32_t X = ex - x.vpCentreX, Y = ey - x.vpCentreY, rx = X, ry = Y;
    switch (c.rotation & 3) {
        case 1: rx = -Y, ry = X; break;
        case 2: rx = -X, ry = -Y; break;
        case 3: rx = Y, ry = -X; break;
        default: break;
    }
    int32_t sx = rx + x.rotCentreX, sy = (x.rotCentreY + ry) >> c.heightShift;
    o->sx = static_cast<int16_t>(sx), o->sy = static_cast<int16_t>(sy);
    uint32_t packed = uint32_t(uint16_t(o->sx)) | (uint32_t(uint16_t(o->sy)) << 16);
    // For these vertices x and y both hold the packed screen position, sx in the low half and sy
    // in the high half, not a position in view.
    o->x = o->y = static_cast<int32_t>(packed);
    // The slot is read at transform time, so it has to be chosen before the vertex stream is set.
    o->z = SlotDepth(c.streams.screenSlot);
    // NeedsProjection stays clear, so ZuGxProjectVertex leaves the vertex alone.
    uint16_t f = kZuGxScreenSpaceVert;
    if (sx > x.clipRight) f |= kZuGxClipPosX;
    if (sx < x.clipLeft) f |= kZuGxClipNegX;
    if (sy > x.clipBottom) f |= kZuGxClipPosY;
    if (sy < x.clipTop) f |= kZuGxClipNegY;
    o->flags = f;
}

}  // namespace

void ZuGxResetTransforms() {
    ZuGxTransformState& x = Xf();
    // This also clears viewportSet and the x and y scales, so positions have no usable width or
    // height until the next ZuGxSetViewport.
    std::memset(&x, 0, sizeof(x));
    x.model.SetScaledIdentity(4096);
    x.view = x.viewSpace = x.modelView = x.model;
    x.fModel.SetScaledIdentity(1.0f);
    x.fView = x.fModelView = x.fModel;
    x.nearZ = 32, x.farZ = 0x3000, x.perspective = 160;
    x.zScale = 0x40000 / x.perspective;
    x.lightAmbient = x.lightDiffuse = x.lightSpecular = {255, 255, 255, 255};
    // The rotation has changed, so the next position-only matrix must go through a full update.
    g_zuGx->flags2 &= ~(kZuGxFlag2PositionOnly | kZuGxFlag2PrevPositionOnly);
    ZuGxFogOff();
    ZuGxReloadView();
}

// A run of position-only calls skips the rotation work. The first one stores the whole matrix and
// does a full update, since the previous-call bit is still clear; from the second on only the
// translation is copied and updated. The rotation must therefore stay the same during the run, and
// a call without positionOnly ends it.
void ZuGxSetModelMatrix(const CZuMat& m, bool positionOnly) {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    if (c.flags2 & kZuGxFlag2ForceFloat) {
        CZuFMat f;
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) f.m[i][j] = m.m[i][j] / 4096.0f;
        f.translation[0] = float(m.translation.x), f.translation[1] = float(m.translation.y);
        f.translation[2] = float(m.translation.z);
        ZuGxSetModelMatrixFloat(f);
        return;
    }
    if (!positionOnly) {
        c.flags2 &= ~kZuGxFlag2PositionOnly;
        x.model = m;
    } else if (c.flags2 & kZuGxFlag2PositionOnly) {
        x.model.translation = m.translation;
    } else {
        c.flags2 |= kZuGxFlag2PositionOnly;
        x.model = m;
    }
    // Sends ZuGxTransformVerts back to the fixed-point matrices after a float matrix was used.
    c.modeFlags &= ~kZuGxModeFloat;
    uint32_t both = kZuGxFlag2PositionOnly | kZuGxFlag2PrevPositionOnly;
    UpdateModelView((c.flags2 & both) == both);
    if (c.flags2 & kZuGxFlag2PositionOnly)
        c.flags2 |= kZuGxFlag2PrevPositionOnly;
    else
        c.flags2 &= ~kZuGxFlag2PrevPositionOnly;
}

// Builds fProjected from the float view and the scales of this moment. ZuGxReloadView does not
// rebuild it, so view, viewport and projection have to be set beforehand.
void ZuGxSetModelMatrixFloat(const CZuFMat& m) {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    x.fModel = m;
    c.modeFlags |= kZuGxModeFloat;
    const CZuFMat& r = x.fView;
    float d[3];
    for (int32_t j = 0; j < 3; ++j) d[j] = m.translation[j] - r.translation[j];
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            x.fModelView.m[i][j] = m.m[i][0] * r.m[j][0] + m.m[i][1] * r.m[j][1] + m.m[i][2] * r.m[j][2];
    for (int32_t j = 0; j < 3; ++j) x.fModelView.translation[j] = d[0] * r.m[j][0] + d[1] * r.m[j][1] + d[2] * r.m[j][2];
    float s[3], offset[2] = {0, 0};
    if (c.modeFlags & kZuGxModeOrtho) {
        float left = float(x.ortho[0]), top = float(x.ortho[1]), w = float(x.ortho[2]), h = float(x.ortho[3]);
        s[0] = w != 0 ? 8192.0f / w : 0, s[1] = h != 0 ? 8192.0f / h : 0;
        // The float form of OrthoOffset: minus the middle of the range, scaled so that the size
        // spans 8192.
        offset[0] = w != 0 ? -((w / 2 + left) * 8192.0f / w) : 0;
        offset[1] = h != 0 ? -((h / 2 + top) * 8192.0f / h) : 0;
    } else {
        // This comes to xScale / 64, the same factor as the shift by 6 in ProjectMat.
        s[0] = x.xScale * 64 / 4096.0f, s[1] = x.yScale * 64 / 4096.0f;
    }
    s[2] = x.zScale * 64 / 4096.0f;
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 3; ++i) x.fProjected.m[i][j] = x.fModelView.m[i][j] * s[j];
        x.fProjected.translation[j] = x.fModelView.translation[j] * s[j] + (j < 2 ? offset[j] : 0);
    }
}

void ZuGxSetViewport(int32_t x0, int32_t y0, int32_t width, int32_t height) {
    ZuGxTransformState& x = Xf();
    // The centre in eighths of a pixel: 0 and 320 give 1280, which is pixel 160. The factor 2
    // keeps the half pixel of odd sizes.
    int32_t cx = (x0 * 2 + width) * 4, cy = (y0 * 2 + height) * 4;
    if (x.viewportSet && width == x.vpWidth && height == x.vpHeight && cx == x.vpCentreX && cy == x.vpCentreY) return;
    // The flush comes before the fields change, while the old viewport is still in force. The
    // first viewport after a reset needs none.
    if (x.viewportSet && g_zuGxDispatch[kZuGxFlushHook]) ZuGxFlush();
    x.vpWidth = width, x.vpHeight = height, x.vpCentreX = cx, x.vpCentreY = cy;
    x.viewportSet = true;
    ZuGxUpdateViewport();
}

void ZuGxUpdateViewport() {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    int32_t w8 = c.surfaceWidth * 8, h8 = c.surfaceHeight * 8;
    int32_t rw = x.vpWidth, rh = x.vpHeight;
    // Carries the viewport centre over to the rotated surface; odd rotations also swap width and
    // height.
    switch (c.rotation & 3) {
        case 1: x.rotCentreX = w8 - x.vpCentreY, x.rotCentreY = x.vpCentreX, rw = x.vpHeight, rh = x.vpWidth; break;
        case 2: x.rotCentreX = w8 - x.vpCentreX, x.rotCentreY = h8 - x.vpCentreY; break;
        case 3: x.rotCentreX = x.vpCentreY, x.rotCentreY = h8 - x.vpCentreX, rw = x.vpHeight, rh = x.vpWidth; break;
        default: x.rotCentreX = x.vpCentreX, x.rotCentreY = x.vpCentreY; break;
    }
    x.rotCentreY >>= c.heightShift;
    rh >>= c.heightShift;
    // Half the size in eighths of a pixel is rw * 4, on either side of the centre.
    x.clipLeft = x.rotCentreX - rw * 4, x.clipRight = x.rotCentreX + rw * 4;
    x.clipTop = x.rotCentreY - rh * 4, x.clipBottom = x.rotCentreY + rh * 4;
    // The clip rectangle becomes the whole viewport, so a narrower one has to be set after a
    // viewport change.
    c.clip[0] = static_cast<int16_t>(x.clipLeft >> 3), c.clip[1] = static_cast<int16_t>(x.clipTop >> 3);
    c.clip[2] = static_cast<int16_t>(rw & 0x1fff), c.clip[3] = static_cast<int16_t>(rh & 0x1fff);
    ZuGxUpdateProjection();
}

void ZuGxUpdateProjection() {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    x.zScale = x.perspective ? 0x40000 / x.perspective : 0;
    // A width of 320 gives 1638, the same as zScale at a perspective of 160. Then x reaches the
    // clip limit where it equals the depth; doubling the perspective halves zScale and with it the
    // visible width.
    x.xScale = x.vpWidth ? 0x1000000 / (x.vpWidth * 32) : 0;
    x.yScale = x.vpHeight ? 0x1000000 / (x.vpHeight * 32) : 0;
    // With an odd rotation the screen's x runs along the surface height, so the height shift goes
    // to the x scale.
    if (c.rotation & 1)
        x.xScale >>= c.heightShift;
    else
        x.yScale >>= c.heightShift;
    // The -1 keeps the far edge inside the viewport: at width 320, x equal to z projects to 1279
    // eighths, not 1280.
    x.projMulX = x.vpWidth * 8 - 1, x.projMulY = x.vpHeight * 8 - 1;
    int32_t nearProduct = x.nearZ * x.zScale;
    // The near limit is held at 5 or more; 20480 is 5 * 4096, where the normal formula takes over.
    x.scaledNear = nearProduct < 20480 ? 5 : nearProduct >> 12;
    x.scaledFar = (x.farZ * x.zScale) >> 12;
    ZuGxUpdateDepthMapping(x.nearZ, x.farZ);
    x.lastBucketDepth = g_zuGxDepth.lastBucketDepth;
    // The scales changed: derive the projected matrices again.
    ZuGxReloadView();
}

void ZuGxReloadView() {
    UpdateModelView(false);
    UpdateViewSpace();
}

void ZuGxSetClipRect(int32_t x0, int32_t y0, int32_t width, int32_t height) {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    // Cuts off the part beyond the edge: x0 of -10 with width 100 becomes 0 and 90.
    if (x0 < 0) width += x0, x0 = 0;
    if (y0 < 0) height += y0, y0 = 0;
    width = width < 0 ? 0 : width > c.screenWidth ? c.screenWidth : width;
    height = height < 0 ? 0 : height > c.screenHeight ? c.screenHeight : height;
    int16_t r[4] = {int16_t(x0), int16_t(y0), int16_t(width), int16_t(height)};
    ZuGxRotateRect(r, c.rotation & 3, c.screenWidth, c.screenHeight);
    r[1] = static_cast<int16_t>(r[1] >> c.heightShift), r[3] = static_cast<int16_t>(r[3] >> c.heightShift);
    std::memcpy(c.clip, r, sizeof(r));
    // The context keeps the rectangle in whole surface pixels, while the vertex clip tests need
    // the edges in eighths.
    x.clipLeft = r[0] * 8, x.clipRight = (r[0] + r[2]) * 8;
    x.clipTop = r[1] * 8, x.clipBottom = (r[1] + r[3]) * 8;
}

void ZuGxGetClipRect(int16_t* out) {
    const CZuGxContext& c = *g_zuGx;
    std::memcpy(out, c.clip, sizeof(c.clip));
    // Undoes the steps of ZuGxSetClipRect in reverse order. Bits lost to the height shift do not
    // come back: with a shift of 1, 101 returns as 100.
    out[1] = static_cast<int16_t>(out[1] << c.heightShift), out[3] = static_cast<int16_t>(out[3] << c.heightShift);
    // The stored rectangle lies on the rotated surface, so the inverse rotation starts from
    // swapped dimensions when the rotation is odd.
    bool odd = c.rotation & 1;
    ZuGxRotateRect(out, ZuGxInverseRotation(c.rotation & 3), odd ? c.screenHeight : c.screenWidth,
                   odd ? c.screenWidth : c.screenHeight);
}

void ZuGxSetClipRectFullScreen() { ZuGxSetClipRect(0, 0, g_zuGx->screenWidth, g_zuGx->screenHeight); }

void ZuGxFogOff() { g_zuGx->modeFlags &= ~kZuGxModeFog; }

void ZuGxSetFogRange(int32_t far, int32_t near) {
    ZuGxTransformState& x = Xf();
    x.fogFar = far, x.fogNear = near;
    // Uses the zScale of this moment, so the range has to be set again after a perspective change.
    // Clearing the low 6 bits rounds to steps of 64: at zScale 1638, near 100 becomes 2496 and far
    // 1100 becomes 28096, for a factor of 655.
    x.fogScaledNear = static_cast<int32_t>((int64_t(near) * x.zScale >> 6) & ~63ll);
    x.fogScaledFar = static_cast<int32_t>((int64_t(far) * x.zScale >> 6) & ~63ll);
    // Equal ends would divide by zero: the factor stays as it was.
    if (x.fogScaledFar != x.fogScaledNear) x.fogFactor = 0x1000000 / (x.fogScaledFar - x.fogScaledNear);
}

void ZuGxTransformVerts(int32_t kind, const void* verts, int32_t count, int32_t shift, ZuGxTransformedVertex* out) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    bool useFloat = c.modeFlags & kZuGxModeFloat;
    for (int32_t i = 0; i < count; ++i) {
        ZuGxTransformedVertex* o = out + i;
        int64_t v[3];
        // Screen vertices have two components, so they are handled before the reads of
        // three-component vectors below.
        if (kind == kZuGxScreenSpace) {
            TransformScreen(static_cast<const CZuSVec2*>(verts)[i], shift, o);
            continue;
        }
        if (kind == kZuGxCameraSpace32) {
            const CZuVec3& p = static_cast<const CZuVec3*>(verts)[i];
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
        } else {
            const CZuSVec3& p = static_cast<const CZuSVec3*>(verts)[i];
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
        }
        switch (kind) {
            case kZuGxModelSpace:
                if (useFloat)
                    TransformFloat(x.fProjected, 1.0f, v, o);
                else
                    TransformFixed(x.projected, 0, 12, v, o);
                break;
            case kZuGxViewSpace:
                if (useFloat)
                    TransformFloat(x.fViewSpace, 1.0f / 4096.0f, v, o);
                else
                    TransformFixed(x.viewSpaceSw, 3, 9, v, o);
                break;
            // Both camera-space kinds end here and ignore the float mode, as they use no matrix.
            default: TransformCamera(v, o); break;
        }
    }
}

void ZuGxProjectVertex(ZuGxTransformedVertex* v) {
    // A vertex shared by several primitives is projected once, as the flag is cleared at the end.
    // One outside the view keeps its flag and a screen position of 0.
    if (!(v->flags & kZuGxNeedsProjection) || (v->flags & kZuGxClipOutside)) return;
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    int32_t px, py;
    if (v->flags & kZuGxOrthographic) {
        px = static_cast<int32_t>((int64_t(x.projMulX) * v->x) >> 13);
        py = static_cast<int32_t>((int64_t(x.projMulY) * v->y) >> 13);
    } else {
        // Guards the division against a depth of 0.
        int64_t z = v->z ? v->z : 1;
        px = static_cast<int32_t>((int64_t(v->x) * 2048 / z * x.projMulX) >> 12);
        py = static_cast<int32_t>((int64_t(v->y) * 2048 / z * x.projMulY) >> 12);
    }
    int32_t sx = px, sy = py;
    switch (c.rotation & 3) {
        // The complement mirrors a coordinate within its range: -1280 to 1279 maps onto itself,
        // where plain negation would reach 1280.
        case 1: sx = ~py, sy = px; break;
        case 2: sx = ~px, sy = ~py; break;
        case 3: sx = py, sy = ~px; break;
        default: break;
    }
    v->sx = static_cast<int16_t>(sx + x.rotCentreX);
    v->sy = static_cast<int16_t>(sy + x.rotCentreY);
    v->flags &= ~kZuGxNeedsProjection;
}

}  // namespace zu
