// Animations: layer matrices and bounds, the rectangle queries, drawing frames with their
// durations, masks and tints, and the geometry of turned layers cut to the clip.
#include <cmath>

#include "framework/ostrel/gamelib/src/gamelib/transformed_quad.h"
#include "tests/sdk/gamelib/gamelib_fixture.h"

namespace qmt::test {
namespace {

using gamelib::AnimationFrameLayer;
using gamelib::Matrix3;

// Checks how image-set animations turn layers into matrices, bounds, draw calls and clipped
// triangles. Most tests compile a small text source, install it in the in-memory locator and load
// it through ImageManager, then compare fields or the lines that RecordingGraphics logged. The
// matrix and quad tests need no files and call the geometry functions directly, with this helper
// supplying a layer at scale 1 and a given position. Frame durations count inside the animation
// itself, so in the drawing test the order of the calls is part of what is checked.
AnimationFrameLayer Layer(int16_t transform, int32_t x = 0, int32_t y = 0) {
    AnimationFrameLayer l;
    l.transform = transform;
    l.scaleX = l.scaleY = 1;
    l.positionX = x;
    l.positionY = y;
    return l;
}

class AnimationTest : public GamelibTest {
protected:
    // The reference holds no count on the animation, so the manager m has to stay alive as long as
    // the result is used. The cast is unchecked and relies on the manager's animations being
    // gamelib::Animation.
    gamelib::Animation& First(const gamelib::ImageManagerPtr& m, int index = 0) {
        return static_cast<gamelib::Animation&>(*m->getAnimation(index));
    }
};

TEST(AnimationMatrix, PlainLayerIsATranslation) {
    const Matrix3 m = gamelib::buildMatrix(Layer(0, 5, 7), 6, 4);
    EXPECT_EQ(m, (Matrix3{1, 0, 5, 0, 1, 7, 0, 0, 1}));
}

// Where the corners of a region go, by transform: 6 x 4 and the odd width 5 mirrored.
TEST(AnimationMatrix, TransformsMapTheRegionOntoItsMidpPicture) {
    // Matrix3 is stored row by row: entries 0 to 2 give x, 3 to 5 give y, and the translation sits
    // at 2 and 5.
    auto map = [](const Matrix3& m, float u, float v) {
        return std::pair<float, float>{m[0] * u + m[1] * v + m[2], m[3] * u + m[4] * v + m[5]};
    };
    // Each row gives a transform, the region's size, a point u, v in the region and where that
    // point must land. Mirroring turns about the whole-number half of the width: for 6 that is x =
    // 6 - u, but for 5 the half is 2, so x = 4 - u and the far corner lands on -1. Transform 5 is
    // a quarter turn, x = 4 - v and y = u, which takes 6, 4 to 0, 6. The 9 lies outside MIDP's 0
    // to 7, and its centre point has to stay put.
    struct Case {
        int16_t transform;
        int32_t w, h;
        float u, v, x, y;
    } cases[] = {
        {2, 6, 4, 0, 0, 6, 0}, {2, 6, 4, 6, 4, 0, 4}, {2, 5, 4, 0, 0, 4, 0}, {2, 5, 4, 5, 0, -1, 0},
        {3, 6, 4, 0, 0, 6, 4}, {5, 6, 4, 0, 0, 4, 0}, {5, 6, 4, 6, 4, 0, 6}, {6, 6, 4, 0, 0, 0, 6},
        {6, 6, 4, 6, 4, 4, 0}, {1, 6, 4, 0, 0, 0, 4}, {4, 6, 4, 0, 0, 0, 0}, {7, 6, 4, 0, 0, 4, 6},
        {9, 6, 4, 3, 2, 3, 2},
    };
    for (const Case& c : cases) {
        const auto [x, y] = map(gamelib::buildMatrix(Layer(c.transform), c.w, c.h), c.u, c.v);
        EXPECT_NEAR(x, c.x, 1e-5) << "transform " << c.transform << " corner " << c.u << "," << c.v;
        EXPECT_NEAR(y, c.y, 1e-5) << "transform " << c.transform << " corner " << c.u << "," << c.v;
    }
    // The scale acts on the region before the position is added: 10 + 0.5 * 6 = 13.
    AnimationFrameLayer scaled = Layer(0, 10, 0);
    scaled.scaleX = 0.5f;
    EXPECT_EQ(map(gamelib::buildMatrix(scaled, 6, 4), 6, 0).first, 13) << "half the width from the position";
    // Rotation is in degrees. As y grows downwards, the end of the top edge at 6, 0 swings to 0,
    // 6.
    AnimationFrameLayer turned = Layer(0);
    turned.rotation = 90;
    const auto [tx, ty] = map(gamelib::buildMatrix(turned, 6, 4), 6, 0);
    EXPECT_NEAR(tx, 0, 1e-5) << "clockwise on screen about the top-left corner";
    EXPECT_NEAR(ty, 6, 1e-5);
}

TEST_F(AnimationTest, FrameAndAnimationBounds) {
    // The animations are numbered in source order from 0: plain, mirrored, two frames, an empty
    // frame before a filled one, and no frame. In the third, sx=50 halves the 10 wide region, so
    // its second frame covers x 0 to 5 and y -2 to 1.
    Install("set", Compiled("atlas 20 10\nregion 0 0 6 4\nregion 0 0 5 4\nregion 0 0 10 3\n"
                            "animation\nframe 1\nlayer 0 x=5 y=7\n"
                            "animation\nframe 1\nlayer 1 transform=2\n"
                            "animation\nframe 1\nlayer 2 x=10\nframe 1\nlayer 2 sx=50 y=-2\n"
                            "animation\nframe 1\nframe 1\nlayer 0 x=3 y=4\n"
                            "animation\n"));
    gamelib::ImageManagerPtr m = Load("set");
    gamelib::Animation& plain = First(m, 0);
    const gamelib::AnimationFrame& f = *plain.getFrame(0);
    EXPECT_EQ((std::vector<int32_t>{f.x, f.y, f.width, f.height}), (std::vector<int32_t>{5, 7, 6, 4}));
    gamelib::Animation& mirrored = First(m, 1);
    EXPECT_EQ(mirrored.minX, -1) << "odd width 5 mirrored covers -1 to 4";
    EXPECT_EQ(mirrored.maxRight, 4);
    gamelib::Animation& two = First(m, 2);
    EXPECT_EQ(two.minX, 0);
    EXPECT_EQ(two.maxRight, 20);
    // Not maxRight - minX, which would be 20. The first frame gives 20 - 10 = 10; the second
    // lowers the minimum to 0 but reaches just 5, and 5 - 0 does not beat 10.
    EXPECT_EQ(two.width, 10) << "the extent uses the minimum reached so far";
    EXPECT_EQ(two.minY, -2);
    EXPECT_EQ(two.maxBottom, 3);
    EXPECT_EQ(two.boundsX, 0);
    EXPECT_EQ(two.boundsHeight, 3) << "1 - (-2) against the first frame's 3";
    gamelib::Animation& gap = First(m, 3);
    const gamelib::AnimationFrame& empty = *gap.getFrame(0);
    EXPECT_EQ((std::vector<int32_t>{empty.x, empty.y, empty.width, empty.height}), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(gap.minX, 3) << "a frame without layers leaves the bounds alone";
    EXPECT_EQ(gap.width, 6);
    gamelib::Animation& none = First(m, 4);
    // With no frame to measure, the bounds keep their starting extremes, so code that uses them
    // must first know that there are frames.
    EXPECT_EQ(none.width, INT_MIN);
    EXPECT_EQ(none.minX, INT_MAX);
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    EXPECT_EQ(m->drawAnimationByIndex(g, 4, 0, 0, 5, 0, 0, 0), 0) << "no frames: nothing drawn";
    EXPECT_TRUE(g->log.empty());
}

TEST_F(AnimationTest, RectangleQueries) {
    // In a rect line the last four numbers are the rectangle that the queries return; the one
    // before them does not show in the result. The entries of one frame are counted from 0 in the
    // order written.
    imageset::ImageSet set = Compiled("atlas 4 4\nregion 0 0 2 2\n"
                                      "animation\nframe 1\nlayer 0\nframe 1\nrect 0 1 2 3 4\n"
                                      "animation\nframe 1\nrect 9 1 1 1 1\nframe 1\nrect 9 2 2 2 2\n"
                                      "animation\nframe 1\nrect 9 1 1 1 1\nframe 1\nrect 9 3 3 3 3\nframe 1\nrect 0 5 5 5 5\nrect 0 6 7 8 9\n"
                                      "animation\nframe 1\nframe 1\n");
    // A count byte of 0x80 or more reads no entries: the next frame follows at once.
    set.animations[3].frames[0].rectCountByte = 0x80;
    Install("set", set);
    gamelib::ImageManagerPtr m = Load("set");
    using R = gamelib::DAnimationRect;
    EXPECT_EQ(m->getAnimation(0)->getFirstRect(), (R{0, 0, 0, 0})) << "first frame without a table";
    EXPECT_EQ(m->getAnimation(0)->getFrameRect(0, 1), (R{1, 2, 3, 4}));
    // The arguments are entry, then frame. Frame 2 is past the end here, while the next line asks
    // for entry 1 of a frame that has one entry; the two mistakes raise different codes.
    EXPECT_EQ(raisedCode([&] { m->getAnimation(0)->getFrameRect(0, 2); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { m->getAnimation(0)->getFrameRect(1, 1); }), lang::DArrayIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { m->getAnimation(1)->getRect(1); }), lang::DIndexOutOfBoundsException)
        << "every frame tried";
    EXPECT_EQ(m->getAnimation(2)->getRect(1), (R{6, 7, 8, 9})) << "only the third frame has a second entry";
    // A count of 2 shows that the reader stayed in step after the 0x80 byte and found the second
    // frame where it expected it.
    EXPECT_EQ(m->getAnimation(3)->getFrameCount(), 2);
    EXPECT_EQ(m->getAnimationCount(), 4);
    EXPECT_EQ(raisedCode([&] { m->getAnimation(3)->unsupported(); }), lang::DUnsupportedOperationException);
}

TEST_F(AnimationTest, DrawingAdvancesFramesByDurationAndSharedCounters) {
    // The frames last 2, 0 and 1 draws, and each shows its own region, so the logged source x of
    // 0, 2 or 4 tells which frame was drawn. The value returned is the frame to pass to the next
    // draw.
    Install("set", Compiled("atlas 8 8\nregion 0 0 2 2\nregion 2 0 2 2\nregion 4 0 2 2\n"
                            "animation\nframe 2\nlayer 0\nframe 0\nlayer 1\nframe 1\nlayer 2\n"));
    gamelib::ImageManagerPtr m = Load("set");
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    gamelib::DAnimationPtr a = m->getAnimation(0);
    EXPECT_EQ(m->drawAnimation(g, a, 0, 0, -3, 0, 0, 0), 0) << "frame -3 draws frame 0, duration 2 holds it";
    // The second draw of frame 0 uses up its duration of 2 and starts its count afresh. The
    // shared-counter check at the end depends on that: it needs the count at zero again.
    EXPECT_EQ(m->drawAnimation(g, a, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(m->drawAnimation(g, a, 0, 0, 7, 0, 0, 0), 2) << "7 on three frames is frame 1; duration 0 advances";
    EXPECT_EQ(m->drawAnimation(g, a, 0, 0, 2, 0, 0, 0), 0) << "wraps";
    ASSERT_EQ(g->log.size(), 4u);
    EXPECT_EQ(g->log[0].substr(0, 12), "region 0,0 2");
    EXPECT_EQ(g->log[2].substr(0, 12), "region 2,0 2");
    EXPECT_EQ(g->log[3].substr(0, 12), "region 4,0 2");

    gamelib::ImageManagerPtr other = Load("set");
    // The counter lives in the frame: two callers of one animation share it.
    EXPECT_EQ(m->drawAnimation(g, a, 0, 0, 0, 0, 0, 0), 0);
    // The second manager loaded its own copy of the set but is handed the first one's animation,
    // so this is that frame's second draw and moves on to 1.
    EXPECT_EQ(other->drawAnimation(g, a, 0, 0, 0, 0, 0, 0), 1);
}

TEST_F(AnimationTest, MasksAlphaAndTint) {
    Install("set", Compiled("atlas 8 8\nregion 0 0 2 2\n"
                            "animation\nframe 1\nlayer 0 x=1\nlayer 0 x=2 group=2\nlayer 0 x=3 group=4\n"
                            "layer 0 x=4 alpha=0\nlayer 0 x=5 alpha=128\n"));
    gamelib::ImageManagerPtr m = Load("set");
    // A layer without a group is drawn whatever the mask; one with a group needs a common bit.
    // Mask 3 shares bit 2 with the layer at x 2, and mask 4 admits the one at x 3. The layer at x
    // 4 is missing even under 0xFF because its alpha is 0.
    struct Case {
        int32_t mask;
        std::vector<int32_t> xs;
    } cases[] = {{0, {1, 5}}, {3, {1, 2, 5}}, {4, {1, 3, 5}}, {0xFF, {1, 2, 3, 5}}};
    for (const Case& c : cases) {
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        m->drawAnimationByIndex(g, 0, 0, 0, 0, c.mask, 0, 0);
        std::vector<int32_t> xs;
        for (const std::string& line : g->log) {
            int32_t x = 0, y = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "region 0,0 2x2 t0 at %d,%d", &x, &y), 2) << line;
            xs.push_back(x);
        }
        EXPECT_EQ(xs, c.xs) << "mask " << c.mask;
        EXPECT_NE(g->log.back().find("colour 80FFFFFF tint"), std::string::npos) << "white at alpha 128";
        EXPECT_FALSE(g->tint) << "tint is off again";
    }
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    g->tint = true;
    // With tint already on, the caller's red, green and blue are kept and the layer's alpha
    // replaces the caller's 0x20: FF for the first layer, 80 for the last.
    g->color = 0x20123456;
    m->drawAnimationByIndex(g, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_NE(g->log[0].find("colour FF123456 tint"), std::string::npos) << g->log[0];
    EXPECT_EQ(g->color, 0x80123456u) << "the last layer's alpha stays";
}

TEST(TransformedQuad, AxisAlignedLayersAreClampedToTheClip) {
    gamelib::QuadVertex out[gamelib::kMaxTransformedVertices];
    // Places the 10 x 10 region at x -4 to 16 and y 10 to 40. Clamping to 0 cuts 4 pixels on the
    // left, which at scale 2 is 2 units of u. The six vertices are two triangles.
    const Matrix3 scaled{2, 0, -4, 0, 3, 10, 0, 0, 1};
    const gamelib::ClipBox clip{0, 0, 100, 100};
    ASSERT_EQ(gamelib::buildTransformedQuad(scaled, 10, 10, clip, out), 6);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].u, 2) << "u moves with the cut edge";
    EXPECT_EQ(out[1].x, 16);
    EXPECT_EQ(out[2].y, 40);
    // Covers x -19.5 to 0.5, so that half a pixel is left inside the clip.
    const Matrix3 thin{2, 0, -19.5f, 0, 3, 10, 0, 0, 1};
    EXPECT_EQ(gamelib::buildTransformedQuad(thin, 10, 10, clip, out), 0) << "narrower than a pixel after clamping";
}

TEST(TransformedQuad, TurnedLayerIsClippedAsAPolygon) {
    gamelib::QuadVertex out[gamelib::kMaxTransformedVertices];
    const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
    // A 40 x 40 square turned by 45 degrees about the clip's corner, so that every side
    // of the clip cuts it.
    const Matrix3 m{c, -s, 10, s, c, -18, 0, 0, 1};
    const gamelib::ClipBox clip{0, 0, 30, 30};
    const int n = gamelib::buildTransformedQuad(m, 40, 40, clip, out);
    // A four-cornered shape needs 6 vertices as two triangles; more than that shows that the clip
    // added corners.
    ASSERT_GT(n, 6);
    EXPECT_LE(n, gamelib::kMaxTransformedVertices);
    EXPECT_EQ(n % 3, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(out[i].x, -1e-3f);
        EXPECT_LE(out[i].x, 30 + 1e-3f);
        EXPECT_GE(out[i].y, -1e-3f);
        EXPECT_LE(out[i].y, 30 + 1e-3f);
        // The region coordinates map back onto the position.
        EXPECT_NEAR(m[0] * out[i].u + m[1] * out[i].v + m[2], out[i].x, 1e-3);
        EXPECT_NEAR(m[3] * out[i].u + m[4] * out[i].v + m[5], out[i].y, 1e-3);
    }
    const Matrix3 outside{c, -s, 500, s, c, 500, 0, 0, 1};
    EXPECT_EQ(gamelib::buildTransformedQuad(outside, 40, 40, clip, out), 0);
    // The first column is 0, so moving along u does not move the point and the determinant is 0.
    const Matrix3 flat{0, -s, 10, 0, c, 10, 0, 0, 1};
    EXPECT_EQ(gamelib::buildTransformedQuad(flat, 40, 40, clip, out), 0) << "scaled by 0: no inverse, nothing drawn";
}

}  // namespace
}  // namespace qmt::test
