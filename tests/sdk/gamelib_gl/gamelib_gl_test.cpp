// Image-set drawing on the fake GL: the vertices that regions in each transform and layers
// with a general matrix hand the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"
#include "framework/ostrel/gamelib/src/gamelib/transformed_quad.h"
#include "tests/framework/gles/gles_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::microedition::lcdui;

class GamelibGlTest : public GlesDrawTest {
protected:
    void SetUp() override {
        GlesDrawTest::SetUp();
        // A 16 x 8 atlas and its turned copies; each texture has its own width so that the
        // coordinates tell which copy was drawn.
        m_ = new gamelib::ImageManager;
        m_->atlasWidth = 16;
        m_->atlasHeight = 8;
        m_->atlas = Image(16, 8, 16);
        m_->mirroredAtlas = Image(16, 8, 32);
        m_->rotated180Atlas = Image(16, 8, 64);
        m_->rotated90Atlas = Image(8, 16, 128);
        m_->rotated270Atlas = Image(8, 16, 256);
        region_ = new gamelib::GameImage;
        region_->owner = m_.raw();
    }
    void TearDown() override {
        region_ = nullptr;
        m_ = nullptr;
        GlesDrawTest::TearDown();
    }
    static DImagePtr Image(int32_t w, int32_t h, int32_t textureWidth) { return TextureImage(w, h, textureWidth, 16); }
    gamelib::ImageManagerPtr m_;
    gamelib::GameImagePtr region_;
};

struct Span {
    float low = 1e9f, high = -1e9f;
    void add(float v) { low = std::min(low, v), high = std::max(high, v); }
};

// The 4 x 3 region at (2, 1) drawn at (100, 100): one quad on the matching atlas, cut to the
// region's (possibly exchanged) size; mirrored turns (1, 4, 7) hand the renderer nothing.
TEST_F(GamelibGlTest, EachTransformSubmitsOneQuadOfItsAtlas) {
    region_->x = 2, region_->y = 1, region_->width = 4, region_->height = 3;
    struct Case {
        int transform;
        size_t vertices;
        float textureWidth;
        float col0, col1, row0, row1;  // atlas columns and rows shown
        float width, height;           // on screen
    };
    const Case cases[] = {
        {0, 6, 16, 2, 6, 1, 4, 4, 3},   {1, 0, 0, 0, 0, 0, 0, 0, 0},     {2, 6, 32, 10, 14, 1, 4, 4, 3},
        {3, 6, 64, 10, 14, 4, 7, 4, 3}, {4, 0, 0, 0, 0, 0, 0, 0, 0},     {5, 6, 128, 4, 7, 2, 6, 3, 4},
        {6, 6, 256, 1, 4, 10, 14, 3, 4}, {7, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        r_->flush();
        m_->drawImageRegion(*g_, *region_, 100, 100, 0, c.transform);
        const std::vector<DVertex> v = Batch();
        ASSERT_EQ(v.size(), c.vertices) << c.transform;
        EXPECT_EQ(std::vector<int>({g_->getClipX(), g_->getClipY(), g_->getClipWidth(), g_->getClipHeight()}),
                  std::vector<int>({0, 0, 640, 480}))
            << "the clip comes back, transform " << c.transform;
        if (v.empty()) continue;
        Span x, y, u, t;
        for (const DVertex& p : v) x.add(p.x), y.add(p.y), u.add(p.u0 * c.textureWidth), t.add(p.v0 * 16);
        EXPECT_FLOAT_EQ(x.low, 100) << c.transform;
        EXPECT_FLOAT_EQ(x.high, 100 + c.width) << c.transform;
        EXPECT_FLOAT_EQ(y.low, 100) << c.transform;
        EXPECT_FLOAT_EQ(y.high, 100 + c.height) << c.transform;
        EXPECT_FLOAT_EQ(u.low, c.col0) << c.transform;
        EXPECT_FLOAT_EQ(u.high, c.col1) << c.transform;
        EXPECT_FLOAT_EQ(t.low, c.row0) << c.transform;
        EXPECT_FLOAT_EQ(t.high, c.row1) << c.transform;
    }
}

// The 8 x 8 region at (4, 0) turned by 45 degrees at (100, 100) inside the clip (100, 100,
// 8, 8): the diamond's right half without its bottom tip, as triangles whose texture
// coordinates invert the turn.
TEST_F(GamelibGlTest, TurnedLayerIsClippedAsAPolygonWithInverseCoordinates) {
    region_->x = 4, region_->y = 0, region_->width = 8, region_->height = 8;
    g_->setClip(100, 100, 8, 8);
    g_->setImageTint(true);
    g_->setARGBColor(0x80FFFFFFu);
    const float c = std::cos(0.78539816f), s = std::sin(0.78539816f);
    const gamelib::Matrix3 turn{c, -s, 0, s, c, 0, 0, 0, 1};
    r_->flush();
    // The first draw of this context: the renderer has no target yet.
    m_->drawTransformed(*g_, m_->atlas, *region_, 100, 100, turn);
    const std::vector<DVertex> v = Batch();
    ASSERT_GT(v.size(), 0u);
    EXPECT_LE(v.size(), size_t(gamelib::kMaxTransformedVertices));
    EXPECT_EQ(v.size() % 3, 0u);
    double area = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
        const DVertex &a = v[i], &b = v[i + 1], &d = v[i + 2];
        area += std::fabs(double(b.x - a.x) * (d.y - a.y) - double(d.x - a.x) * (b.y - a.y)) / 2;
    }
    const double cut = 8 * std::sqrt(2.0) - 8;
    EXPECT_NEAR(area, 32 - cut * cut / 2, 1e-3);
    for (const DVertex& p : v) {
        EXPECT_GE(p.x, 100 - 1e-3f);
        EXPECT_LE(p.x, 108 + 1e-3f);
        EXPECT_GE(p.y, 100 - 1e-3f);
        EXPECT_LE(p.y, 108 + 1e-3f);
        EXPECT_EQ(p.a, 0x80) << "the tint's alpha";
        // Back through the turn: region coordinates, offset by the region's place in the atlas.
        const float dx = p.x - 100, dy = p.y - 100;
        EXPECT_NEAR(p.u0 * 16, 4 + (c * dx + s * dy), 1e-3f);
        EXPECT_NEAR(p.v0 * 16, -s * dx + c * dy, 1e-3f);
    }
    EXPECT_FALSE(static_cast<DImageGLES*>(m_->atlas.get())->texture->smoothing) << "turned layers sample nearest";

    // Translated by (-50, -40) and drawn at (150, 140): the same place; rows stored bottom
    // first count from the texture's top.
    r_->flush();
    auto* texture = static_cast<DImageGLES*>(m_->atlas.get())->texture.raw();
    texture->topRowFirst = false;
    g_->translate(-50, -40);
    m_->drawTransformed(*g_, m_->atlas, *region_, 150, 140, turn);
    const std::vector<DVertex> moved = Batch();
    ASSERT_EQ(moved.size(), v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_FLOAT_EQ(moved[i].x, v[i].x);
        EXPECT_FLOAT_EQ(moved[i].y, v[i].y);
        EXPECT_NEAR(moved[i].v0, 1 - v[i].v0, 1e-6f);
    }
    g_->translate(50, 40);
    texture->topRowFirst = true;

    // Wholly outside the clip: nothing.
    r_->flush();
    m_->drawTransformed(*g_, m_->atlas, *region_, 300, 300, turn);
    EXPECT_EQ(r_->bufferCount(), 0);
}

}  // namespace
}  // namespace qmt::test
