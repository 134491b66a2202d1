/*
 * Tests the UI renderer by the draws that reach the graphics library, which the capture hooks
 * record instead of drawing. A root context starts a pass, contexts derived from it add images and
 * text under their own transform, colour and clip, and flushing the root sends out the batches.
 * Positions arrive in eighths of a pixel and texture coordinates in 4096ths of the texture. The
 * tests cover batching order, vertices and indices, clipping, frame materials, text, outlines and
 * the sizes of images. The frame has to be reset before a test runs its next case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/ui/geometry/debug_outline.h"
#include "engine/ui/render/ui_render.h"
#include "tests/engine/ui/render/draw_capture.h"
#include "tests/engine/ui/render/two_page_font.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

// Gives each test a 320 x 240 screen, empty draw capture hooks and three materials that stand for
// different batches. Teardown resets the frame while those materials still exist, and only then
// deletes them.
class UIRender : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        InstallDrawCapture();
        g_zuGx->screenWidth = 320;
        g_zuGx->screenHeight = 240;
        g_zuGx->flags2 &= ~kZuGxFlag2NoDraw;
        for (auto& m : mats_) m = new CZuMaterial();
    }
    void TearDown() override {
        ZuGxResetFrame();
        for (auto* m : mats_) delete m;
        UITest::TearDown();
    }
    // The flag decides how polygons are indexed: as triangle lists when it is set, as polygon
    // lists otherwise.
    void Hardware(bool on) {
        g_zuGx->modeFlags = on ? g_zuGx->modeFlags | kZuGxCapHwRaster : g_zuGx->modeFlags & ~kZuGxCapHwRaster;
    }
    // Starts a pass covering the whole screen. What the contexts add stays in the batches until
    // root_.Flush().
    void Root(int32_t mode = kZuUIScreenMode) { root_.InitRoot(CZuUIRect(0, 0, 320, 240), nullptr, mode); }
    // Draws the whole texture in white, so tests that use it differ by material and rectangle
    // alone.
    void Image(ZuUIRenderContext& c, int m, CZuUIRect r) {
        c.AddImage(mats_[m], nullptr, r, {0, 0}, {4096, 4096}, {255, 255, 255, 255}, false);
    }
    ZuUIRenderContext root_;
    CZuMaterial* mats_[3];
};

// Two images of material 0 lie at x 0 to 10 and 40 to 50, with one of material 1 added between
// them. The second image of material 0 may join the first one's batch, and so be drawn before the
// middle one, unless the middle one overlaps it. At x 45 to 55 it does, which forces a third
// batch; at 50 to 60 they share just an edge.
TEST_F(UIRender, BatchesJoinTheEarliestBatchNothingOverlapsAfter) {
    struct Case {
        const char* what;
        CZuUIRect middle;
        std::vector<int> drawnMaterials;
    } cases[] = {
        {"middle apart: one batch for A", CZuUIRect(100, 0, 10, 10), {0, 1}},
        {"middle over the last: a new batch after it", CZuUIRect(45, 0, 10, 10), {0, 1, 0}},
        {"touching edges do not overlap", CZuUIRect(50, 0, 10, 10), {0, 1}},
    };
    for (const Case& c : cases) {
        Draws().clear();
        Root();
        Image(root_, 0, CZuUIRect(0, 0, 10, 10));
        Image(root_, 1, c.middle);
        Image(root_, 0, CZuUIRect(40, 0, 10, 10));
        root_.Flush();
        std::vector<int> got;
        // Turns the material pointers into indices; a draw with a material not in mats_ would show
        // up as 3.
        for (const Draw& d : Draws()) got.push_back(int(std::find(mats_, mats_ + 3, d.material) - mats_));
        EXPECT_EQ(got, c.drawnMaterials) << c.what;
        ZuGxResetFrame();
    }
}

// The batching rule written plainly: a primitive joins the last batch of its material that
// no later batch's primitive overlaps, the first such when none of that batch overlaps it
// either, every overlap tested against every primitive. The draws must come in its order.
TEST_F(UIRender, BatchOrderMatchesThePlainRuleOverManyOverlaps) {
    struct Prim {
        int material;
        CZuUIRect rect;  // pixels
    };
    struct Case {
        const char* what;
        std::vector<Prim> prims;
    };
    // Tiles are 8 x 10 pixels in rows 12 apart, so rows never meet. A step of 8 makes neighbours
    // touch and a step of 6 makes them overlap by 2, while the materials take turns along the
    // tiles.
    auto grid = [](int rows, int columns, int step, int materials) {
        std::vector<Prim> v;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) v.push_back({(r * columns + c) % materials, CZuUIRect(c * step, r * 12, 8, 10)});
        return v;
    };
    auto scattered = [](int n, int materials, uint32_t seed, int maxSize) {
        std::vector<Prim> v;
        for (int i = 0; i < n; ++i) {
            // A small generator with a fixed seed, so the rectangles are repeatable and a failure
            // can be studied again. Each call steps the seed and returns 15 of its upper bits.
            auto next = [&] { return seed = seed * 1103515245u + 12345u, int(seed >> 16 & 0x7FFF); };
            const int x = next() % 360 - 20, y = next() % 280 - 20;  // some cross the screen's edges
            v.push_back({next() % materials, CZuUIRect(x, y, 1 + next() % maxSize, 1 + next() % maxSize)});
        }
        return v;
    };
    std::vector<Prim> nested;  // each inside the one before, and the same rectangle twice
    // The smallest has its corner at 39, 39 and is 122 wide, so the two rectangles added at 60, 60
    // still lie inside all the others.
    for (int i = 0; i < 40; ++i) nested.push_back({i % 2, CZuUIRect(i, i, 200 - 2 * i, 200 - 2 * i)});
    nested.push_back({0, CZuUIRect(60, 60, 5, 5)});
    nested.push_back({0, CZuUIRect(60, 60, 5, 5)});
    std::vector<Prim> growing;  // each contains all before it
    for (int i = 0; i < 40; ++i) growing.push_back({i % 3, CZuUIRect(100 - 2 * i, 100 - 2 * i, 1 + 4 * i, 1 + 4 * i)});
    const Case cases[] = {
        {"touching rows of tiles", grid(16, 40, 8, 3)},
        {"overlapping rows of tiles", grid(20, 50, 6, 3)},
        {"one material", grid(10, 30, 6, 1)},
        {"small scattered rectangles", scattered(1500, 3, 7, 12)},
        {"large scattered rectangles", scattered(600, 3, 11, 120)},
        {"one-pixel rectangles", scattered(800, 2, 5, 1)},
        {"nested and repeated", nested},
        {"each containing the last", growing},
    };
    // The screen in eighths of a pixel, the unit in which the batches keep their bounds.
    const CZuUIRect screen(0, 0, 320 * 8, 240 * 8);
    // A frame buffer that holds every case whole.
    std::vector<uint8_t> frame(16 << 20);
    // The comparison needs every primitive, and a full buffer would drop some. The renderer
    // therefore works in this larger buffer, with the cursor at its start, until the old one is
    // put back below, before the vector is freed.
    uint8_t* const savedData = g_zuGx->frameData;
    const uint32_t savedSize = g_zuGx->frameDataSize;
    g_zuGx->frameData = frame.data();
    g_zuGx->frameDataSize = uint32_t(frame.size());
    g_zuGx->frameCursor = 0;
    for (const Case& c : cases) {
        // The plain rule over the primitives' clipped bounds (eighths).
        struct PlainBatch {
            int material;
            std::vector<CZuUIRect> bounds;
            std::vector<size_t> prims;
        };
        std::vector<PlainBatch> plain;
        for (size_t i = 0; i < c.prims.size(); ++i) {
            CZuUIRect b = c.prims[i].rect.Scaled(3);
            b.Intersect(screen);
            // What lies wholly off the screen enters no batch, so it must not open one in the
            // model either.
            if (b.w <= 0 || b.h <= 0) continue;
            auto overlaps = [&](const PlainBatch& t) {
                return std::any_of(t.bounds.begin(), t.bounds.end(), [&](const CZuUIRect& r) { return r.Overlaps(b); });
            };
            PlainBatch* candidate = nullptr;
            for (PlainBatch& t : plain) {
                // Runs from the earliest batch to the latest. A candidate survives as long as
                // later batches do not overlap the new primitive. One that does must be drawn
                // before it, so it either becomes the candidate, if its material matches, or
                // leaves none, and the search goes on behind it. When no candidate remains at the
                // end, a new batch is opened.
                if (candidate) {
                    if (overlaps(t)) candidate = t.material == c.prims[i].material ? &t : nullptr;
                } else if (t.material == c.prims[i].material) {
                    candidate = &t;
                }
            }
            // The pointer is taken after the vector has grown and is used just for this primitive,
            // so a later reallocation cannot leave it dangling.
            if (!candidate) candidate = &plain.emplace_back(PlainBatch{c.prims[i].material, {}, {}});
            candidate->bounds.push_back(b);
            candidate->prims.push_back(i);
        }
        // What the batch list draws: each draw's quads told apart by their corners.
        Draws().clear();
        Root();
        for (const Prim& p : c.prims) Image(root_, p.material, p.rect);
        // Asked before the comparison: a dropped primitive would make the lists differ for a
        // reason that has nothing to do with order.
        EXPECT_EQ(ZuUIGetRenderStats().dropped, 0) << c.what;
        root_.Flush();
        std::vector<std::pair<int, std::vector<CZuUIRect>>> drawn, expected;
        for (const Draw& d : Draws()) {
            std::vector<CZuUIRect> quads;
            // Each image arrives as four vertices. Starting from an empty rectangle at the first
            // and adding the other three gives back its bounds, in whatever order the corners
            // come.
            for (size_t q = 0; q + 4 <= d.screen.size(); q += 4) {
                CZuUIRect r(int32_t(d.screen[q].x), int32_t(d.screen[q].y), 0, 0);
                for (size_t k = 1; k < 4; ++k) r.UnionPoint({int32_t(d.screen[q + k].x), int32_t(d.screen[q + k].y)});
                quads.push_back(r);
            }
            drawn.push_back({int(std::find(mats_, mats_ + 3, d.material) - mats_), quads});
        }
        for (const PlainBatch& t : plain) {
            std::vector<CZuUIRect> quads;
            for (size_t i : t.prims) {
                CZuUIRect r = c.prims[i].rect.Scaled(3);
                r.Intersect(screen);
                quads.push_back(r);
            }
            expected.push_back({t.material, quads});
        }
        // The loops below index both lists together, so unequal sizes have to stop the test here.
        ASSERT_EQ(drawn.size(), expected.size()) << c.what;
        for (size_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k].first, expected[k].first) << c.what << ": batch " << k;
            ASSERT_EQ(drawn[k].second.size(), expected[k].second.size()) << c.what << ": batch " << k;
            for (size_t q = 0; q < drawn[k].second.size(); ++q) {
                const CZuUIRect &a = drawn[k].second[q], &e = expected[k].second[q];
                EXPECT_TRUE(a.x == e.x && a.y == e.y && a.w == e.w && a.h == e.h)
                    << c.what << ": batch " << k << " quad " << q;
            }
        }
        ZuGxResetFrame();
    }
    g_zuGx->frameData = savedData;
    g_zuGx->frameDataSize = savedSize;
    g_zuGx->frameCursor = 0;
}

TEST_F(UIRender, RectangleWritesCornersUVsAndIndicesPerRasteriser) {
    for (bool hw : {false, true}) {
        Draws().clear();
        Hardware(hw);
        Root();
        ZuUIRenderContext c;
        // A derived context feeds the batches of its root, which is why root_ is flushed and not
        // c.
        c.Derive(root_);
        c.Translate({10, 20});
        c.Modulate({127, 255, 255, 0});
        c.AddImage(mats_[0], nullptr, CZuUIRect(0, 0, 4, 2), {0, 0}, {4096, 2048}, {255, 255, 255, 255}, false);
        root_.Flush();
        ASSERT_EQ(Draws().size(), 1u) << hw;
        const Draw& d = Draws()[0];
        // The corners run top left, bottom left, bottom right, top right. With the translation the
        // image spans x 10 to 14 and y 20 to 22, which in eighths is 80 to 112 and 160 to 176.
        EXPECT_EQ(d.screen, (std::vector<CZuSVec2>{{80, 160}, {80, 176}, {112, 176}, {112, 160}}));
        EXPECT_EQ(d.uvs, (std::vector<CZuSVec2>{{0, 0}, {0, 2048}, {4096, 2048}, {4096, 0}}));
        EXPECT_EQ(d.colours[0], (CZuColour{127, 255, 255, 0}));
        // As triangles a quad is 0 1 2 and 3 0 2, six indices. In a polygon list it takes five,
        // the last vertex being named twice.
        if (hw) {
            EXPECT_EQ(d.type, kZuGxTriangleList);
            EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2, 3, 0, 2}));
        } else {
            EXPECT_EQ(d.type, kZuGxPolygonList);
            EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 1, 2, 3, 3}));
        }
        ZuGxResetFrame();
    }
}

TEST_F(UIRender, RotatedClipCutsToTheTurnedRectangle) {
    Hardware(true);
    Root();
    ZuUIRenderContext parent;
    parent.Derive(root_);
    parent.Translate({100, 100});
    // An eighth of a turn: the clip is a diamond, not its bounding box.
    CZuMat2D turn{2896, 2896, -2896, 2896, {0, 0}};
    parent.ApplyTransform(turn);
    // Clipped after the turn, so the rectangle is taken in turned coordinates. 2896 is 4096 times
    // the cosine of 45 degrees.
    parent.ClipToRect(CZuUIRect(0, 0, 20, 20));
    ASSERT_FALSE(parent.IsClippedAway());
    ZuUIRenderContext child;
    child.Derive(parent);
    child.ApplyTransform(CZuMat2D{2896, -2896, 2896, 2896, {0, 0}});  // back upright
    // Reaches 30 pixels to each side of (100, 100), well past the diamond, so the corners that
    // come out are the clip's own and not the image's.
    child.AddImage(mats_[0], nullptr, CZuUIRect(-30, -30, 60, 60), {0, 0}, {4096, 4096}, {255, 255, 255, 255}, false);
    root_.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ASSERT_EQ(d.screen.size(), 4u);  // the diamond itself
    // Half the diagonal of a 20 pixel square is 14.14 pixels, or 113 eighths. The centre therefore
    // lies 113 below the hanging point, and at each corner the two distances from it add up to
    // about 113; the limits of 110 and 116 leave room for rounding.
    for (CZuSVec2 p : d.screen) {
        // Each corner lies on the diamond of 20 pixel sides hanging from (100, 100).
        int32_t dx = p.x - 800, dy = p.y - (800 + 113);
        EXPECT_LE(std::abs(dx) + std::abs(dy), 116) << p.x << "," << p.y;
        EXPECT_GE(std::abs(dx) + std::abs(dy), 110) << p.x << "," << p.y;
    }
    EXPECT_EQ(d.indices.size(), 6u);
    // The image's texture corners follow the cut: every UV lies inside the image.
    for (CZuSVec2 uv : d.uvs) EXPECT_TRUE(uv.x >= 0 && uv.x <= 4096 && uv.y >= 0 && uv.y <= 4096);
}

TEST_F(UIRender, PolygonOfManyVerticesIsZigZagged) {
    Hardware(true);
    Root();
    ZuUIRenderContext c;
    c.Derive(root_);
    c.Translate({50, 50});
    c.ApplyTransform(CZuMat2D{2896, 2896, -2896, 2896, {0, 0}});
    // The diamond's tips reach 14.14 pixels from the centre. The 24 pixel square added below stops
    // at 12 and cuts off all four tips, while its own corners lie outside the diamond, which makes
    // eight vertices.
    c.ClipToRect(CZuUIRect(-10, -10, 20, 20));
    ZuUIRenderContext upright;
    upright.Derive(c);
    upright.ApplyTransform(CZuMat2D{2896, -2896, 2896, 2896, {0, 0}});
    // A square smaller than the diamond's reach but with corners outside it: an octagon.
    upright.AddImage(mats_[0], nullptr, CZuUIRect(-12, -12, 24, 24), {0, 0}, {4096, 4096}, {255, 255, 255, 255}, false);
    root_.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    ASSERT_EQ(Draws()[0].screen.size(), 8u);
    // The polygon is split into the quads 0 1 2 7, 7 2 3 6 and 6 3 4 5, each written in the same
    // six-index pattern as an image. Eight vertices need six triangles, hence 18 indices.
    EXPECT_EQ(Draws()[0].indices,
              (std::vector<uint16_t>{0, 1, 2, 7, 0, 2, 7, 2, 3, 6, 7, 3, 6, 3, 4, 5, 6, 4}));
}

TEST_F(UIRender, NothingDrawnForEmptyOffScreenOrClippedAway) {
    Root();
    Image(root_, 0, CZuUIRect(320, 0, 10, 10));   // just right of the screen
    Image(root_, 0, CZuUIRect(0, -10, 10, 10));   // just above
    Image(root_, 0, CZuUIRect(5, 5, 0, 10));      // no area
    ZuUIRenderContext c;
    c.Derive(root_);
    c.ClipToRect(CZuUIRect(0, 0, 0, 0));
    EXPECT_TRUE(c.IsClippedAway());
    Image(c, 0, CZuUIRect(0, 0, 10, 10));
    // Counted before the flush: such images are turned away when they are added, not when the
    // batches are drawn.
    EXPECT_EQ(ZuUIGetRenderStats().primitives, 0);
    root_.Flush();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(UIRender, PrimitivesAreKeptWithinTheViewportNotTheScreen) {
    g_zuGx->xf.vpWidth = 640;
    g_zuGx->xf.vpHeight = 480;
    root_.InitRoot(CZuUIRect(0, 0, 640, 480), nullptr, kZuUIScreenMode);
    Image(root_, 0, CZuUIRect(400, 300, 10, 10));  // off the 320 x 240 screen, inside the viewport
    Image(root_, 0, CZuUIRect(640, 0, 10, 10));    // just right of the viewport
    EXPECT_EQ(ZuUIGetRenderStats().primitives, 1);
}

TEST_F(UIRender, ClipPolygonBelowThreeVerticesIsEmpty) {
    ZuUIClipRegion square, diamond, out;
    ZuUIClipFromRect(&square, CZuUIRect(0, 0, 80, 80), nullptr);
    // A diamond off the square's top-right corner: the boxes overlap, the shapes do not.
    CZuMat2D apart{2896, 2896, -2896, 2896, {120, -96}};
    ZuUIClipFromRect(&diamond, CZuUIRect(0, 0, 80, 80), &apart);
    ZuUIClipIntersect(&out, square, diamond);
    EXPECT_TRUE(out.IsEmpty());
    // Moved so that its centre, at about (40, 37), lies inside the square. The common shape is a
    // real polygon and may no longer be treated as a rectangle.
    CZuMat2D over{2896, 2896, -2896, 2896, {40, -20}};
    ZuUIClipFromRect(&diamond, CZuUIRect(0, 0, 80, 80), &over);
    ZuUIClipIntersect(&out, square, diamond);
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_EQ(out.isRect, 0);
    EXPECT_GE(out.count, 3);
    // A matrix of zeros folds the rectangle into a single point, which leaves no area to draw in.
    CZuMat2D zero{0, 0, 0, 0, {0, 0}};
    ZuUIClipFromRect(&out, CZuUIRect(0, 0, 8, 8), &zero);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(UIRender, FullBufferDropsPrimitivesWithoutWritingPast) {
    Root();
    // Set after Root, so that the 2000 bytes count from where the pass has already brought the
    // cursor.
    g_zuGx->frameDataSize = g_zuGx->frameCursor + 2000;  // room for a few primitives only
    for (int i = 0; i < 200; ++i) Image(root_, i & 1, CZuUIRect(i, 0, 1, 1));
    ZuUIRenderStats s = ZuUIGetRenderStats();
    EXPECT_GT(s.dropped, 0);
    EXPECT_LT(s.primitives, 200);
    // Flushing must also work after drops and stay inside the buffer, which is why the cursor is
    // checked last.
    root_.Flush();
    EXPECT_LE(g_zuGx->frameCursor, g_zuGx->frameDataSize);
}

TEST_F(UIRender, ThreeDModeKeepsScreenPlacesAndRestoresTheSetting) {
    uint32_t fifo = g_zuGx->modeFlags & kZuGxModePriorityFIFO;
    Hardware(false);
    Root(2);
    // The pass turns this setting to 0 and the flush brings back 3. The FIFO flag is put back by
    // the test itself at the end.
    EXPECT_EQ(g_zuGx->uiBatchSetting, 0);
    EXPECT_TRUE(g_zuGx->modeFlags & kZuGxModePriorityFIFO);
    Image(root_, 0, CZuUIRect(1, 2, 3, 4));
    root_.Flush();
    EXPECT_EQ(g_zuGx->uiBatchSetting, 3);
    ASSERT_EQ(Draws().size(), 1u);
    // In this mode the vertices arrive through the camera stream, still in eighths: x 1 gives 8,
    // and the lower right corner at y 2 + 4 gives 48.
    ASSERT_EQ(Draws()[0].camera.size(), 4u);
    EXPECT_EQ(Draws()[0].camera[0].x, 8);
    EXPECT_EQ(Draws()[0].camera[2].y, 48);
    g_zuGx->modeFlags = (g_zuGx->modeFlags & ~kZuGxModePriorityFIFO) | fifo;
}

TEST_F(UIRender, FrameMaterialsAreSharedByKey) {
    Root();
    // Made-up addresses serve as two distinct textures; the test compares them and never reads
    // through them.
    auto* t1 = reinterpret_cast<CZuTexture*>(0x1000);
    auto* t2 = reinterpret_cast<CZuTexture*>(0x2000);
    CZuMaterial* a = ZuUIGetFrameMaterial(t2, true, 4, false, 0);
    CZuMaterial* b = ZuUIGetFrameMaterial(t1, true, 4, false, 0);
    CZuMaterial* c = ZuUIGetFrameMaterial(t2, false, 4, false, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // Asked for again once all three exist, so a material must be found whatever was created
    // before or after it.
    EXPECT_EQ(ZuUIGetFrameMaterial(t2, true, 4, false, 0), a);
    EXPECT_EQ(ZuUIGetFrameMaterial(t1, true, 4, false, 0), b);
    EXPECT_EQ(ZuUIGetFrameMaterial(t2, false, 4, false, 0), c);
    EXPECT_EQ(a->textures[0], t2);
    EXPECT_TRUE(a->GetClampStage0());
    EXPECT_TRUE(a->flags & kMatFlat);
    EXPECT_EQ(a->GetAlphaBlend(), 4u);
    // The texture's address fills the upper 32 bits of the key, the other settings the lower ones.
    EXPECT_EQ(ZuUIFrameMaterialKey(t1, true, 4, false, 2), (uint64_t(0x1000) << 32) | 0x40106);
    root_.Flush();
    EXPECT_EQ(ZuUIGetFrameMaterial(t1, true, 4, false, 0), nullptr);  // no pass
}

TEST(UIColour, ModulateAppliesTheFirstOperand) {
    // An operand of 255 leaves the other unchanged and 0 clears it. 127 of 255 of 200 is 99.6 and
    // comes out as 100. Alpha is treated like the colours.
    EXPECT_EQ(CZuColour::Modulate({0, 255, 127, 255}, {200, 200, 200, 10}), (CZuColour{0, 200, 100, 10}));
}


// Adds a two-page font and one prepared text to the renderer's fixture. Teardown frees the text
// before the font, then clears the global font state, which would otherwise keep pointing at the
// deleted font.
class UIText : public UIRender {
protected:
    void SetUp() override {
        UIRender::SetUp();
        font_ = TwoPageFont();
    }
    void TearDown() override {
        text_.Free();
        font_.reset();
        ZuGxFontGetState() = ZuGxFontState{};
        UIRender::TearDown();
    }
    // The reset clears the font along with the rest of the state, so the font is set after it and
    // before the text is prepared.
    void Lay(const char* s) {
        ZuGxFontResetState();
        ZuGxFontGetState().font = font_.get();
        ZuGxFontPrepareText(&text_, s, -1);
    }
    // Finds a page's draw by its material, so that tests need not rely on the order of the
    // batches; null when the page drew nothing. The pointer refers into the log and is good until
    // the log changes.
    const Draw* DrawOf(int32_t page) const {
        for (const Draw& d : Draws())
            if (d.material == font_->GetMaterial(page)) return &d;
        return nullptr;
    }
    std::unique_ptr<CZuGxFont> font_;
    CZuGxFontPreparedData text_;
};

TEST_F(UIText, OneBatchPerFontPageWithAQuadPerVisibleCharacter) {
    Hardware(true);
    Lay("AB ab");
    Root();
    root_.AddText(&text_, {10, 20}, {255, 255, 255, 255}, false);
    // Two primitives, not four: the characters of one page go in together.
    EXPECT_EQ(ZuUIGetRenderStats().primitives, 2);
    root_.Flush();
    ASSERT_EQ(Draws().size(), 2u);
    const Draw* upper = DrawOf(0);
    ASSERT_NE(upper, nullptr);
    // 'A' at the origin, 'B' one advance on; eighths of a pixel.
    EXPECT_EQ(upper->screen, (std::vector<CZuSVec2>{{80, 160}, {80, 240}, {144, 240}, {144, 160},
                                                    {144, 160}, {144, 240}, {208, 240}, {208, 160}}));
    EXPECT_EQ(upper->uvs, (std::vector<CZuSVec2>{{0, 0}, {0, 1024}, {512, 1024}, {512, 0},
                                                 {512, 0}, {512, 1024}, {1024, 1024}, {1024, 0}}));
    EXPECT_EQ(upper->indices, (std::vector<uint16_t>{0, 1, 2, 3, 0, 2, 4, 5, 6, 7, 4, 6}));
    const Draw* lower = DrawOf(1);
    ASSERT_NE(lower, nullptr);
    ASSERT_EQ(lower->screen.size(), 8u);  // the space draws nothing
    // The A, the B and the space have each moved the pen by 8, so the a begins 24 pixels after the
    // origin at 10.
    EXPECT_EQ(lower->screen[0].x, (10 + 24) * 8);
}

TEST_F(UIText, CharactersAreCutByTheClip) {
    Hardware(false);
    Lay("AB");
    Root();
    ZuUIRenderContext c;
    c.Derive(root_);
    c.ClipToRect(CZuUIRect(0, 0, 12, 100));  // half of 'B'
    c.AddText(&text_, {0, 0}, {255, 255, 255, 255}, false);
    root_.Flush();
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ASSERT_EQ(d.screen.size(), 8u);
    // Vertex 6 is the lower right corner of the B, which spans x 8 to 16. The clip at 12 puts it
    // at 96 eighths and, in the same proportion, half way between the texture columns 512 and
    // 1024, at 768.
    EXPECT_EQ(d.screen[6].x, 96);
    EXPECT_EQ(d.uvs[6].x, 768);  // half of the glyph's texture span
    EXPECT_EQ(d.indices.size(), 10u);
    // A clip that misses the text drops it before batching.
    Root();
    ZuUIRenderContext away;
    away.Derive(root_);
    away.Translate({400, 0});
    away.AddText(&text_, {0, 0}, {255, 255, 255, 255}, false);
    // The count belongs to the pass that Root has just started, so the text of the pass before it
    // is not included.
    EXPECT_EQ(ZuUIGetRenderStats().primitives, 0);
    root_.Flush();
}

TEST_F(UIText, BoundsJoinTheEndsOfEveryLine) {
    Lay("AB\nabc");  // the line end itself takes no room
    CZuUIRect b = ZuUITextBounds(text_, {5, 5});
    // The longer line has three characters of 8, giving 24, and two lines of 10 give 20. An empty
    // text keeps its place and has no size.
    EXPECT_EQ(b, CZuUIRect(5, 5, 24, 20));
    Lay("");
    EXPECT_EQ(ZuUITextBounds(text_, {7, 9}), CZuUIRect(7, 9, 0, 0));
}

struct Line {
    int32_t type;
    std::vector<CZuSVec2> points;
};
std::vector<Line>& Lines() {
    static std::vector<Line> l;
    return l;
}
// Takes the place of CaptureDraw for lines, where the vertices alone are of interest. The smaller
// of count and the captured points is used so that nothing past the stream is copied, and the
// stream is emptied so that a following line cannot see it.
void CaptureLine(int32_t type, const uint16_t*, int32_t count) {
    Lines().push_back({type, std::vector<CZuSVec2>(g_screen.begin(), g_screen.begin() + std::min<size_t>(count, g_screen.size()))});
    g_screen.clear();
}

TEST_F(UIRender, OutlinesAreDrawnAtOnceInEighths) {
    // The log is static and outlives a test, so it starts out cleared. The line hook replaces the
    // draw hook that SetUp installs again for the next test.
    Lines().clear();
    g_zuGxDispatch[kZuGxDrawPrimsHook] = reinterpret_cast<ZuGxHook>(&CaptureLine);
    Root();
    ZuUIRenderContext c;
    c.Derive(root_);
    c.Translate({10, 20});
    c.DrawOutline(CZuUIRect(0, 0, 4, 2), {255, 0, 0, 255}, false);
    c.ClipToRect(CZuUIRect(0, 0, 2, 2));
    // The clip of 2 x 2 pixels cuts the 4 x 4 outline to x 80 to 96 and y 160 to 176. The strip
    // closes by naming its first point again, hence five points.
    c.DrawOutline(CZuUIRect(0, 0, 4, 4), {255, 0, 0, 255}, true);
    c.DrawCorners(CZuUIRect(0, 0, 4, 4), {255, 0, 0, 255});
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0].type, kZuUIPrimLineStrip);
    EXPECT_EQ(Lines()[0].points, (std::vector<CZuSVec2>{{80, 160}, {80, 176}, {112, 176}, {112, 160}, {80, 160}}));
    EXPECT_EQ(Lines()[1].points, (std::vector<CZuSVec2>{{80, 160}, {80, 176}, {96, 176}, {96, 160}, {80, 160}}));
    EXPECT_EQ(Lines()[2].type, kZuUIPrimLineList);
    // Sixteen points make eight separate lines, two for each corner.
    EXPECT_EQ(Lines()[2].points.size(), 16u);
    EXPECT_EQ(ZuUIGetRenderStats().primitives, 0);  // nothing entered the batches
    root_.Flush();
}

TEST_F(UIRender, ImageSizesForDrawables) {
    auto* own = new CZuTexture();
    own->image.width = 64;
    own->image.height = 32;
    // Half of 4096: once the material counts as a page, the width of 64 is measured as 32.
    own->uvScale[0] = 2048;
    CZuMaterial m;
    m.textures[0] = own;
    EXPECT_EQ(ZuUIGetTextureSize(&m), (CZuSVec2{64, 32}));
    m.flags |= kMatStage0Direct;  // a page material: the texture's extent factors apply
    EXPECT_EQ(ZuUIGetTextureSize(&m), (CZuSVec2{32, 32}));
    EXPECT_EQ(ZuUIGetImageSize(&m), (CZuSVec2{64, 32}));  // no atlas: the own texture
    ZuUIImagePlacement at = ZuUIGetImagePlacement(&m);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.w, 64);
    EXPECT_EQ(ZuUIGetTextureSize(nullptr), (CZuSVec2{0, 0}));

    // An image packed into an atlas page measures its region of the page.
    static CZuMaterial* s_page;
    static CZuMaterial* s_image;
    auto* pageTexture = new CZuTexture();
    pageTexture->image.width = 256;
    pageTexture->image.height = 128;
    CZuMaterial page;
    page.textures[0] = pageTexture;
    s_page = &page;
    s_image = &m;
    static const ZuBuildDataHooks hooks = {
        nullptr, nullptr, nullptr, nullptr,
        [](CZuResGroupBuildData*, CZuResource* image, ZuResPartRect* out) -> CZuResource* {
            if (image != s_image) return nullptr;
            *out = {1024, 2048, 2048, 1024};
            return s_page;
        },
        [](CZuResGroupBuildData*) {}};
    ZuResSetBuildDataHooks(&hooks);
    auto* group = new CZuResGroup();
    group->buildData = reinterpret_cast<CZuResGroupBuildData*>(&page);  // any non-null record
    group->flags |= CZuResGroup::kBuildData;
    group->AddRes("CZuMaterial", &m);
    ZuResManager()->AddGroup(group);
    // The region is given in 4096ths of the 256 x 128 page: a width of 2048 is 128 texels and a
    // height of 1024 is 32. The placement holds the region's origin, 64 and 64, along with the
    // size of the whole page.
    EXPECT_EQ(ZuUIGetImageSize(&m), (CZuSVec2{128, 32}));
    at = ZuUIGetImagePlacement(&m);
    EXPECT_EQ((std::vector<int>{at.x, at.y, at.w, at.h}), (std::vector<int>{64, 64, 256, 128}));
    // The hook returns null for this material, and it has no texture of its own to fall back on.
    CZuMaterial stranger;
    EXPECT_EQ(ZuUIGetImageSize(&stranger), (CZuSVec2{0, 0}));
    // The record is not a real one, so it is taken out before the group is destroyed.
    group->buildData = nullptr;
    group->GetListNamed("CZuMaterial")->resources.SetSize(0);  // m is not the group's to release
    ZuResManager()->DestroyGroup(group);
    ZuResSetBuildDataHooks(nullptr);
    // Both materials live until the end of the test, longer than the textures, so they give up
    // their pointers before the textures are deleted.
    m.textures[0] = nullptr;
    page.textures[0] = nullptr;
    delete own;
    delete pageTexture;
}

// A coordinate is the texel times 4096 over the texture's size, rounded up: 1 of 3 is 1365.33 and
// gives 1366. With fromOrigin the image's place is added first, so 32 + 8 of 64 gives 2560. 1000
// of 64 would be 64000, which a 16-bit value cannot hold, so it stops at 32767. A width of zero
// leaves both axes as they were instead of dividing by it.
TEST(UIImageUV, TexelsRoundUpAndClamp) {
    struct Case {
        const char* what;
        CZuVec2 p;
        ZuUIImagePlacement at;
        bool fromOrigin;
        CZuSVec2 uv;
    } cases[] = {
        {"half way", {32, 16}, {0, 0, 64, 32}, false, {2048, 2048}},
        {"from the origin", {32, 16}, {8, 0, 64, 32}, true, {2560, 2048}},
        {"origin ignored", {32, 16}, {8, 0, 64, 32}, false, {2048, 2048}},
        {"rounds up", {1, 1}, {0, 0, 3, 3}, false, {1366, 1366}},
        {"clamped", {1000, -1000}, {0, 0, 64, 64}, false, {32767, -32768}},
        {"no texture: unchanged", {5, 6}, {0, 0, 0, 32}, false, {5, 6}},
    };
    for (const Case& c : cases) {
        CZuSVec2 uv = ZuUIImageUV(c.p, c.at, c.fromOrigin);
        EXPECT_EQ(uv.x, c.uv.x) << c.what;
        EXPECT_EQ(uv.y, c.uv.y) << c.what;
    }
}

}  // namespace
}  // namespace zu::test
