/*
 * Turns rectangles into line points and submits them at once through the graphics hooks, with a
 * material and vertices taken from the frame's memory. The free functions pair a shape with its
 * primitive type and pass it to ZuUIOutlineDrawer, which works in screen coordinates or under a
 * model matrix. ZuUIDebugRect sits above them: it picks colour and shape from its mode, sends them
 * to its drawer, and tests the pointer against transformed rectangles.
 */
#include "engine/ui/geometry/debug_outline.h"

#include <algorithm>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"

namespace zu {

namespace {

// The context's perspective multiplier keeps its reset value in this system.
constexpr int32_t kPerspective = 160;
// Tested after the streams are set, so it suppresses just the final draw call.
constexpr uint32_t kNoDrawFlag = 0x800;

using ScreenStreamFn = void (*)(const CZuSVec2* vertices, int32_t count, int32_t shift);
using ModelStreamFn = void (*)(const CZuSVec3* vertices, int32_t count);
using DrawPrimsFn = void (*)(int32_t type, const uint16_t* indices, int32_t count);

// Sized for the corner shape. It bounds both the stack array in DrawShape and the count that Draw
// accepts, so a larger shape needs it raised.
constexpr int32_t kMaxPoints = 16;

// Repeats the first point at the end to close the strip.
int32_t OutlinePoints(const CZuUIRect& r, CZuVec2* p) {
    p[0] = {r.x, r.y};
    p[1] = {r.x, r.y + r.h};
    p[2] = {r.x + r.w, r.y + r.h};
    p[3] = {r.x + r.w, r.y};
    p[4] = {r.x, r.y};
    return 5;
}

int32_t CornerPoints(const CZuUIRect& r, CZuVec2* p) {
    int32_t x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    // A quarter of the way from one edge to the other, in integers.
    auto q = [](int32_t edge, int32_t other) { return (3 * edge + other) / 4; };
    // Points go in pairs, one stroke per pair, two strokes per corner. For edges 0 and 100 the
    // strokes end at (0 + 100) / 4 = 25 and (300 + 0) / 4 = 75.
    const CZuVec2 pts[16] = {{x0, y0}, {q(x0, x1), y0}, {x0, y0}, {x0, q(y0, y1)},
                             {x0, y1}, {x0, q(y1, y0)}, {x0, y1}, {q(x0, x1), y1},
                             {x1, y1}, {q(x1, x0), y1}, {x1, y1}, {x1, q(y1, y0)},
                             {x1, y0}, {x1, q(y0, y1)}, {x1, y0}, {q(x1, x0), y0}};
    std::copy(pts, pts + 16, p);
    return 16;
}
}  // namespace

void ZuUIOutlineDrawer::Draw(int32_t primType, const CZuVec2* points, int32_t count, CZuColour colour) const {
    if (!g_zuGx || count <= 0 || count > kMaxPoints) return;
    // If no frame material is available, the shape is still drawn, with the material that is
    // already set.
    if (CZuMaterial* m = ZuGxAllocFrameMaterial()) {
        m->flags |= kMatFlat;
        for (CZuTexture*& t : m->textures) t = nullptr;
        // Red goes into the lowest byte: {255, 128, 0, 255} becomes 0xFF0080FF. The casts come
        // before the shifts because alpha << 24 would not fit a signed int.
        m->emissive = uint32_t(colour.r) | uint32_t(colour.g) << 8 | uint32_t(colour.b) << 16 | uint32_t(colour.a) << 24;
        ZuGxSetMaterial(m);
    }
    // The streams must live until the frame is flushed: they come from the frame buffer.
    if (!model_) {
        auto* v = static_cast<CZuSVec2*>(ZuGxFrameAlloc(uint32_t(sizeof(CZuSVec2) * count)));
        if (!v) return;
        // scale_ already includes the factor 8, so at scale 4096 a coordinate of 10 becomes 80
        // eighths of a pixel. The 16-bit result then holds coordinates from -4096 to 4095.
        for (int32_t i = 0; i < count; ++i)
            v[i] = {int16_t((int64_t(scale_) * points[i].x) >> 12), int16_t((int64_t(scale_) * points[i].y) >> 12)};
        if (ZuGxHook h = g_zuGxDispatch[kZuGxStreamHook0 + 4]) reinterpret_cast<ScreenStreamFn>(h)(v, count, 0);
    } else {
        auto* v = static_cast<CZuSVec3*>(ZuGxFrameAlloc(uint32_t(sizeof(CZuSVec3) * count)));
        if (!v) return;
        const CZuMat& m = *model_;
        // For lines, a depth of 3200 gives a shift of 3200 / 320 = 10 model units.
        bool lines = primType == kZuUIPrimLineList || primType == kZuUIPrimLineStrip;
        // Half a pixel at the matrix's depth, so that lines land on pixel centres.
        int32_t half = lines ? m.translation.z / (2 * kPerspective) : 0;
        // The points lie in the plane z = 0, so the third matrix row is not needed. Matrix entries
        // have 12 fraction bits; the translation is added after the shift because it has none.
        for (int32_t i = 0; i < count; ++i) {
            int64_t x = points[i].x, y = points[i].y;
            v[i] = {int16_t(((x * m.m[0][0] + y * m.m[1][0]) >> 12) + m.translation.x + half),
                    int16_t(((x * m.m[0][1] + y * m.m[1][1]) >> 12) + m.translation.y + half),
                    int16_t(((x * m.m[0][2] + y * m.m[1][2]) >> 12) + m.translation.z)};
        }
        if (ZuGxHook h = g_zuGxDispatch[kZuGxStreamHook0 + 1]) reinterpret_cast<ModelStreamFn>(h)(v, count);
    }
    if (g_zuGx->flags2 & kNoDrawFlag) return;
    if (ZuGxHook h = g_zuGxDispatch[kZuGxDrawPrimsHook]) reinterpret_cast<DrawPrimsFn>(h)(primType, nullptr, count);
}

namespace {
// Mode is a scale or a matrix pointer and selects the drawer's constructor. The matrix is read
// during Draw, so it need not outlive the call.
template <typename Mode>
void DrawShape(int32_t type, int32_t (*shape)(const CZuUIRect&, CZuVec2*), const CZuUIRect& rect, CZuColour colour,
               Mode mode) {
    CZuVec2 p[kMaxPoints];
    int32_t n = shape(rect, p);
    ZuUIOutlineDrawer(mode).Draw(type, p, n, colour);
}
}  // namespace

void ZuUIDrawOutline(const CZuUIRect& r, CZuColour c, int32_t scale) { DrawShape(kZuUIPrimLineStrip, OutlinePoints, r, c, scale); }
void ZuUIDrawOutline(const CZuUIRect& r, CZuColour c, const CZuMat& m) { DrawShape(kZuUIPrimLineStrip, OutlinePoints, r, c, &m); }
void ZuUIDrawCorners(const CZuUIRect& r, CZuColour c, int32_t scale) { DrawShape(kZuUIPrimLineList, CornerPoints, r, c, scale); }
void ZuUIDrawCorners(const CZuUIRect& r, CZuColour c, const CZuMat& m) { DrawShape(kZuUIPrimLineList, CornerPoints, r, c, &m); }

CZuColour ZuUIDebugContrast(CZuColour colour) {
    static const uint8_t kContrast[9] = {1, 0, 1, 8, 7, 6, 5, 4, 3};
    // The first match counts. The values in kContrast index the same colour table.
    for (int i = 0; i < 9; ++i)
        if (ZuColourTable[i] == colour) return ZuColourTable[kContrast[i]];
    return ZuColourTable[1];
}

CZuColour ZuUIDebugRect::FadedColour() const {
    // Depths 0 and 1 keep the own colour, 5 and deeper give the full contrast colour, and those
    // between move by quarters. At depth 3, c is 2, so 255 over 0 gives 127.
    int32_t c = std::min(std::max(depth - 1, 0), 4);
    CZuColour k = ZuUIDebugContrast(colour);
    auto mix = [c](uint8_t own, uint8_t con) { return uint8_t(own * (4096 - 1024 * c) / 4096 + con * c / 4); };
    return {mix(colour.r, k.r), mix(colour.g, k.g), mix(colour.b, k.b), mix(colour.a, k.a)};
}

void ZuUIDebugRect::Draw(const CZuUIRect& rect, bool useContrast, int32_t inset) const {
    // Caret mode is turned away here and accepted by DrawCaret alone, so one rectangle never draws
    // both.
    if (!drawer || mode < kOutline || mode > kCorners) return;
    CZuColour c = useContrast ? FadedColour() : colour;
    CZuUIRect r = rect;
    r.Inflate(-inset);
    // The outline then covers the last pixel inside the rectangle.
    r.w = std::max(r.w - 1, 0);
    // A height of 10 becomes 9, putting the lines on rows 0 and 9; the clamp keeps an empty
    // rectangle from going negative.
    r.h = std::max(r.h - 1, 0);
    if (mode == kCorners) {
        drawer->DrawCorners(r, c);
        return;
    }
    drawer->DrawOutline(r, c, false);
    if (mode == kDoubleOutline) {
        r.Inflate(-1);
        drawer->DrawOutline(r, c, false);
    }
}

void ZuUIDebugRect::DrawCaret(const CZuUIRect& textRect) const {
    if (!drawer || mode != kCaret) return;
    drawer->DrawOutline(CZuUIRect(textRect.x, textRect.y, 1, textRect.h), colour, false);
}

bool ZuUIDebugRect::HitTest(const CZuUIRect& rect, const CZuMat2D& transform) const {
    // Both coordinates must hold the marker to mean that there is no pointer.
    if (pointer.x == kNoPointer && pointer.y == kNoPointer) return false;
    CZuUIRect box;
    for (int32_t i = 0; i < 4; ++i) {
        CZuVec2 p = transform.TransformPoint(rect.GetCorner(i));
        // The first corner starts the box, so the default rectangle's position does not widen it.
        if (i == 0)
            box = CZuUIRect(p.x, p.y, 0, 0);
        else
            box.UnionPoint(p);
    }
    // Tests the upright box around the four corners, so a rotated rectangle is also hit in the
    // areas beside its slanted edges.
    return box.ContainsPoint(pointer);
}

}  // namespace zu
