/*
 * Checks the rectangle and matrix arithmetic of the UI, its tracked element references and its
 * debug drawing. The outline tests replace entries of the graphics dispatch table with capture
 * functions that store vertices and draw calls in one shared record, which is reset before each of
 * those tests. The debug rectangle tests need no graphics at all: they hand the renderer a
 * recording drawer and look at the calls it got.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/geometry/ui_element_ref.h"
#include "tests/engine/ui/geometry/recording_drawer.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

TEST(UIRect, Operations) {
    using R = CZuUIRect;
    // The operations change the rectangle in place, so lambdas run them on a fresh one and return
    // the result. Edge cases to keep: rectangles that lie apart intersect to zero size at the
    // later corner, an empty one adds nothing to a union, Inflate(-10) on a 4 by 4 box stops at
    // size zero in its centre, and Scaled(3) multiplies by 2 to the power 3, so -2 becomes -16.
    struct Case {
        const char* what;
        R got, want;
    } cases[] = {
        {"intersect", [] { R r(0, 0, 10, 10); r.Intersect(R(5, 5, 10, 10)); return r; }(), R(5, 5, 5, 5)},
        {"intersect apart", [] { R r(0, 0, 10, 10); r.Intersect(R(20, 20, 5, 5)); return r; }(), R(20, 20, 0, 0)},
        {"union with empty", [] { R r(0, 0, 0, 5); r.Union(R(3, 3, 2, 2)); return r; }(), R(3, 3, 2, 2)},
        {"union of empty", [] { R r(3, 3, 2, 2); r.Union(R(0, 0, 5, 0)); return r; }(), R(3, 3, 2, 2)},
        {"union", [] { R r(0, 0, 2, 2); r.Union(R(5, 6, 1, 1)); return r; }(), R(0, 0, 6, 7)},
        {"union point", [] { R r(2, 2, 2, 2); r.UnionPoint({0, 9}); return r; }(), R(0, 2, 4, 7)},
        {"normalise", [] { R r(10, 10, -4, -6); r.Normalise(); return r; }(), R(6, 4, 4, 6)},
        {"inflate past zero", [] { R r(0, 0, 4, 4); r.Inflate(-10); return r; }(), R(2, 2, 0, 0)},
        {"inflate", [] { R r(5, 5, 4, 4); r.Inflate(2); return r; }(), R(3, 3, 8, 8)},
        {"scaled", R(1, -2, 3, 4).Scaled(3), R(8, -16, 24, 32)},
        {"from vectors", R(CZuVec2{1, 2}, CZuVec2{3, 4}), R(1, 2, 3, 4)},
        {"from int16", R(int16_t(-1), int16_t(2), int16_t(3), int16_t(4)), R(-1, 2, 3, 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    R r(2, 3, 4, 5);
    // Left and top edges belong to the rectangle, right and bottom do not: x 2 + 4 = 6 and y 3 + 5
    // = 8 are already outside.
    EXPECT_TRUE(r.ContainsPoint({2, 3}));
    EXPECT_FALSE(r.ContainsPoint({6, 3}));
    EXPECT_FALSE(r.ContainsPoint({2, 8}));
    EXPECT_TRUE(r.Overlaps(R(5, 7, 3, 3)));
    EXPECT_FALSE(r.Overlaps(R(6, 3, 3, 3)));  // touching edges only
    EXPECT_TRUE(r.ContainsRect(R(2, 3, 4, 5)));
    EXPECT_FALSE(r.ContainsRect(R(2, 3, 5, 5)));
    // Corners run top left, bottom left, bottom right, top right; index 4 is past the last and
    // gives the zero vector.
    const CZuVec2 corners[] = {{2, 3}, {2, 8}, {6, 8}, {6, 3}, {0, 0}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.GetCorner(i), corners[i]) << i;
}

TEST(UIMat2D, TransformsRowVectors) {
    CZuMat2D m{0, 4096, -8192, 0, {10, 20}};  // a quarter turn, y doubled
    // 4096 stands for one. x is 2 * -8192 / 4096 = -4 and y is 1 * 4096 / 4096 = 1; a point then
    // adds the translation, giving 6 and 21.
    EXPECT_EQ(m.TransformVector({1, 2}), (CZuVec2{-4, 1}));
    EXPECT_EQ(m.TransformPoint({1, 2}), (CZuVec2{6, 21}));
    // Keeps the turn and scale of m but takes the given translation, so a point now maps as a
    // vector does.
    CZuMat2D moved = CZuMat2D::FromPart(m, {0, 0});
    EXPECT_EQ(moved.TransformPoint({1, 2}), (CZuVec2{-4, 1}));
}

// Tracking allocates through the engine's memory: the library runs.
class UIElementRef : public UITest {};

TEST_F(UIElementRef, ClearAllNullsEveryReference) {
    // A made-up address that is stored and compared. Tracking and clearing must therefore never
    // read through the pointer.
    auto* e = reinterpret_cast<CZuUIElement*>(0x1000);
    uint32_t before = CZuUIElementRef::TrackedCount();
    {
        CZuUIElementRef a(e), b, c(a);
        b = e;
        // The copy c and the reference b, assigned after construction, count just as a does.
        EXPECT_EQ(CZuUIElementRef::TrackedCount(), before + 3);
        EXPECT_TRUE(c == e);
        CZuUIElementRef::ClearAll();
        EXPECT_EQ(a.Get(), nullptr);
        EXPECT_EQ(b.Get(), nullptr);
        EXPECT_TRUE(c != e);
        // Clearing also forgets references made before this test, hence zero and not the earlier
        // count.
        EXPECT_EQ(CZuUIElementRef::TrackedCount(), 0u);
    }
    CZuUIElementRef d(e);
    // The three cleared references have been destroyed by now. Had their destructors been counted
    // again, the total would not be 1.
    EXPECT_EQ(CZuUIElementRef::TrackedCount(), 1u);
}

// What reached the graphics library's stream and draw slots.
struct Captured {
    std::vector<CZuSVec2> screen;
    std::vector<CZuSVec3> model;
    // The -1 values show that a hook has not been called.
    int32_t shift = -1, type = -1, count = -1, draws = 0;
};
// Shared state, because the hooks are plain functions and have no object to store into.
Captured& Cap() {
    static Captured c;
    return c;
}
void CaptureScreen(const CZuSVec2* v, int32_t n, int32_t shift) {
    // Copies the vertices, so the checks don't depend on the caller's buffer after the draw
    // returns.
    Cap().screen.assign(v, v + n);
    Cap().shift = shift;
}
void CaptureModel(const CZuSVec3* v, int32_t n) { Cap().model.assign(v, v + n); }
void CaptureDraw(int32_t type, const uint16_t*, int32_t count) {
    Cap().type = type;
    Cap().count = count;
    ++Cap().draws;
}

class Outline : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Cap() = Captured();
        // The casts hide the real signatures from the compiler, so each capture function must take
        // exactly the arguments its slot is called with.
        g_zuGxDispatch[kZuGxStreamHook0 + 4] = reinterpret_cast<ZuGxHook>(&CaptureScreen);
        g_zuGxDispatch[kZuGxStreamHook0 + 1] = reinterpret_cast<ZuGxHook>(&CaptureModel);
        g_zuGxDispatch[kZuGxDrawPrimsHook] = reinterpret_cast<ZuGxHook>(&CaptureDraw);
    }
    static std::vector<CZuSVec2> Pixels(std::initializer_list<CZuSVec2> p) {
        std::vector<CZuSVec2> v;
        // Screen vertices are in eighths of a pixel: x 12 becomes 96.
        for (CZuSVec2 q : p) v.push_back({int16_t(q.x * 8), int16_t(q.y * 8)});
        return v;
    }
};

TEST_F(Outline, OutlineIsAClosedStripInEighths) {
    CZuColour red{255, 0, 0, 255};
    ZuUIDrawOutline(CZuUIRect(2, 3, 10, 20), red, 4096);
    // The far corner is 2 + 10 = 12 and 3 + 20 = 23; the first point is repeated to close the
    // strip.
    EXPECT_EQ(Cap().screen, Pixels({{2, 3}, {2, 23}, {12, 23}, {12, 3}, {2, 3}}));
    EXPECT_EQ(Cap().shift, 0);
    EXPECT_EQ(Cap().type, kZuUIPrimLineStrip);
    EXPECT_EQ(Cap().count, 5);
    CZuMaterial* m = g_zuGx->currentMaterial;
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->flags & kMatFlat);
    EXPECT_EQ(m->textures[0], nullptr);
    EXPECT_EQ(m->emissive, 0xff0000ffu);
}

TEST_F(Outline, CornersAreEightQuarterStrokes) {
    ZuUIDrawCorners(CZuUIRect(0, 0, 8, 4), CZuColour{0, 255, 0, 255}, 4096);
    EXPECT_EQ(Cap().type, kZuUIPrimLineList);
    // Four corners with two strokes of two points each. A stroke is a quarter of its side: 8 / 4 =
    // 2 across and 4 / 4 = 1 down.
    EXPECT_EQ(Cap().count, 16);
    EXPECT_EQ(Cap().screen, Pixels({{0, 0}, {2, 0}, {0, 0}, {0, 1}, {0, 4}, {0, 3}, {0, 4}, {2, 4},
                                    {8, 4}, {6, 4}, {8, 4}, {8, 3}, {8, 0}, {8, 1}, {8, 0}, {6, 0}}));
}

TEST_F(Outline, ModelModeAddsHalfAPixelAtItsDepth) {
    CZuMat m{};
    m.m[0][0] = m.m[1][1] = 4096;
    m.translation = {100, 50, 640};  // 640 / (2 x 160) = 2
    ZuUIDrawOutline(CZuUIRect(0, 0, 4, 4), CZuColour{255, 255, 255, 255}, m);
    ASSERT_EQ(Cap().model.size(), 5u);
    // Point 2 of the strip is the bottom right corner: 4 + 100 + 2 = 106 and 4 + 50 + 2 = 56,
    // where 2 is the half pixel at this depth.
    EXPECT_EQ(Cap().model[2].x, 106);
    EXPECT_EQ(Cap().model[2].y, 56);
    EXPECT_EQ(Cap().model[2].z, 640);
}

TEST(UIDebugRect, ModesInsetAndContrastFade) {
    RecordingDrawer d;
    ZuUIDebugRect r;
    r.drawer = &d;
    r.colour = {255, 0, 0, 255};  // red fades towards yellow
    r.depth = 3;                  // two quarter steps
    r.Draw(CZuUIRect(0, 0, 10, 10), true, 1);
    ASSERT_EQ(d.outlines.size(), 1u);
    // An inset of 1 takes 2 from the width, and one more goes because the line is drawn on the far
    // edge itself: 10 - 2 - 1 = 7.
    EXPECT_EQ(d.outlines[0].first, CZuUIRect(1, 1, 7, 7));
    // Red and yellow each give 255 * 2 / 4 = 127 after truncation, so red and alpha add up to 254
    // and green to 127.
    EXPECT_EQ(d.outlines[0].second, (CZuColour{254, 127, 0, 254}));  // integer quarters
    r.mode = ZuUIDebugRect::kDoubleOutline;
    r.Draw(CZuUIRect(0, 0, 10, 10), false, 0);
    // The drawer is never emptied, so counts add up: the double outline brings 1 to 3.
    ASSERT_EQ(d.outlines.size(), 3u);
    EXPECT_EQ(d.outlines[2].first, CZuUIRect(1, 1, 7, 7));
    EXPECT_EQ(d.outlines[2].second, r.colour);
    r.mode = ZuUIDebugRect::kCorners;
    r.Draw(CZuUIRect(0, 0, 1, 1), false, 0);
    ASSERT_EQ(d.corners.size(), 1u);
    EXPECT_EQ(d.corners[0].first, CZuUIRect(0, 0, 0, 0));
    r.mode = ZuUIDebugRect::kCaret;
    r.Draw(CZuUIRect(0, 0, 10, 10), false, 0);
    // In caret mode Draw adds no outline; the caret comes from DrawCaret, one wide whatever width
    // it is given.
    EXPECT_EQ(d.outlines.size(), 3u);
    r.DrawCaret(CZuUIRect(4, 5, 30, 12));
    ASSERT_EQ(d.outlines.size(), 4u);
    EXPECT_EQ(d.outlines[3].first, CZuUIRect(4, 5, 1, 12));
    // A colour outside the palette fades towards white; depth beyond five stops at four steps.
    r.colour = {10, 20, 30, 255};
    r.depth = 9;
    EXPECT_EQ(r.FadedColour(), (CZuColour{255, 255, 255, 255}));
}

TEST(UIDebugRect, HitTestUsesTheTransformedBox) {
    ZuUIDebugRect r;
    CZuMat2D shift{4096, 0, 0, 4096, {100, 0}};
    // With no pointer set, nothing is hit.
    EXPECT_FALSE(r.HitTest(CZuUIRect(0, 0, 10, 10), shift));
    r.pointer = {105, 5};
    EXPECT_TRUE(r.HitTest(CZuUIRect(0, 0, 10, 10), shift));
    // Inside the box as given but outside it once moved to x 100, so it must miss.
    r.pointer = {5, 5};
    EXPECT_FALSE(r.HitTest(CZuUIRect(0, 0, 10, 10), shift));
}

}  // namespace
}  // namespace zu::test
