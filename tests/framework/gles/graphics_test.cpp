// The graphics context on the fake GL: colours, clip and translation, and the vertices that
// images, regions, fills and arcs hand the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "tests/framework/gles/gles_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::microedition::lcdui;

// The 16 x 16 texture is larger than the images, so texture coordinates count in sixteenths:
// column 5 of an image lies at u = 5/16, whatever the image's width.
class GraphicsTest : public GlesDrawTest {
protected:
    // An image of w x h over a 16 x 16 texture.
    static DImagePtr Image(int32_t w, int32_t h) { return TextureImage(w, h, 16, 16); }
};

// Returns 0 when f raises no framework exception, so comparing with 0u checks that the call went
// through.
uint32_t Code(const std::function<void()>& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        return e.code();
    }
    return 0;
}

TEST_F(GraphicsTest, ColoursClipTranslationAndBlendModes) {
    EXPECT_EQ(g_->getARGBColor(), 0xFF000000u);
    g_->setColorRGB(300, 0, 0);
    // 300 is 0x12C; its low byte 0x2C becomes the red component, and the colour stays opaque.
    EXPECT_EQ(g_->getARGBColor(), 0xFF2C0000u) << "only the low eight bits of a component count";
    g_->setColorRGBA(1, 2, 3, 0x80);
    EXPECT_EQ(g_->getARGBColor(), 0x80010203u);
    EXPECT_EQ(g_->getColor(), 0x010203);
    // setColor takes no alpha and makes the colour opaque again, dropping the 0x80 set above.
    g_->setColor(0x123456);
    EXPECT_EQ(g_->getARGBColor(), 0xFF123456u);

    EXPECT_EQ(g_->getClipWidth(), 640);
    // Clip rectangles are given relative to the translation but read back in untranslated
    // coordinates, so a clip set at (0, 0) reports (10, 20).
    g_->translate(10, 20);
    g_->setClip(0, 0, 50, 50);
    EXPECT_EQ(std::vector<int>({g_->getClipX(), g_->getClipY(), g_->getClipWidth(), g_->getClipHeight()}),
              std::vector<int>({10, 20, 50, 50}));
    g_->clipRect(30, 30, 100, 100);  // (40, 50) onwards, cut at (60, 70)
    EXPECT_EQ(std::vector<int>({g_->getClipX(), g_->getClipY(), g_->getClipWidth(), g_->getClipHeight()}),
              std::vector<int>({40, 50, 20, 20}));
    // A rectangle that misses the clip leaves a size of 0, not a negative one.
    g_->clipRect(500, 500, 5, 5);
    EXPECT_EQ(g_->getClipWidth(), 0);
    EXPECT_EQ(g_->getClipHeight(), 0);
    g_->setImageTint(true);
    g_->reset();
    EXPECT_EQ(std::vector<int>({g_->getClipX(), g_->getClipY(), g_->getClipWidth(), g_->getClipHeight(),
                                g_->getTranslateX(), g_->getTranslateY()}),
              std::vector<int>({0, 0, 640, 480, 0, 0}));
    EXPECT_FALSE(g_->isImageTint());
    EXPECT_EQ(g_->getColor(), 0);

    EXPECT_EQ(g_->getBlendMode(), 1) << "a new renderer blends by source alpha";
    for (int mode : {0, 2, 1}) {
        g_->setBlendMode(mode);
        EXPECT_EQ(g_->getBlendMode(), mode);
    }
    // The loop above ended on mode 1, which an unknown positive mode leaves in force; a negative
    // mode raises instead.
    g_->setBlendMode(7);
    EXPECT_EQ(g_->getBlendMode(), 1) << "other modes change nothing";
    EXPECT_EQ(Code([&] { g_->setBlendMode(-1); }), lang::DIllegalArgumentException);
    EXPECT_EQ(Code([&] { g_->reserved3(); }), lang::DUnsupportedOperationException);
    EXPECT_EQ(g_->reserved10(), nullptr);
    EXPECT_EQ(nextPowerOfTwo(0), 0);
    EXPECT_EQ(nextPowerOfTwo(33), 64);
}

// The clip is applied by trimming the vertices together with their texture coordinates, so a
// partly hidden image still joins the batch as six vertices.
TEST_F(GraphicsTest, ImagesAreClippedOnTheProcessorAndStayInOneBatch) {
    const DImagePtr image = Image(10, 10);
    g_->setClip(0, 0, 100, 100);
    g_->drawImage(image, -5, 0, 0, 0);
    std::vector<DVertex> v = Batch();
    ASSERT_EQ(v.size(), 6u);
    // Corners (0,0), (0,H), (W,0): source columns 5 to 9 land at x 0 to 5.
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[2].x, 5);
    EXPECT_FLOAT_EQ(v[1].y, 10);
    EXPECT_FLOAT_EQ(v[0].u0, 5.f / 16);
    // The right edge is column 10 of the 16 columns of the texture, not of the image's 10.
    EXPECT_FLOAT_EQ(v[2].u0, 10.f / 16);
    // The bitwise and of the four components is 0xFF only if each of them is 0xFF.
    EXPECT_EQ(v[0].r & v[0].g & v[0].b & v[0].a, 0xFF) << "untinted images are drawn white";

    // Anchors: bottom-right of (50, 40) puts the 10x10 image at (40, 30); tint gives the colour.
    g_->setARGBColor(0x80112233);
    g_->setImageTint(true);
    g_->drawImage(image, 50, 40, kAnchorRight | kAnchorBottom, 0);
    v = Batch();
    ASSERT_EQ(v.size(), 12u) << "same texture, no flush";
    EXPECT_TRUE(Gl().draws.empty());
    EXPECT_FLOAT_EQ(v[6].x, 40);
    EXPECT_FLOAT_EQ(v[6].y, 30);
    EXPECT_EQ(std::vector<int>({v[6].r, v[6].g, v[6].b, v[6].a}), std::vector<int>({0x11, 0x22, 0x33, 0x80}));

    g_->drawImage(image, 100, 0, 0, 0);
    // The clip ends at x = 100, so an image that starts there has no visible column and adds no
    // vertices.
    EXPECT_EQ(r_->bufferCount(), 12) << "wholly clipped away";
    EXPECT_EQ(Code([&] { g_->drawImage(image, 0, 0, 0, 1); }), lang::DIllegalArgumentException);
    EXPECT_EQ(Code([&] { g_->drawImage(nullptr, 0, 0, 0, 0); }), lang::DNullPointerException);
}

// For every transform, the vertex that carries source (0, 0) sits at the corner where MIDP
// puts it, and the destination has the (possibly exchanged) size.
TEST_F(GraphicsTest, RegionTransformsPutTheSourceOriginAtTheirCorner) {
    const DImagePtr image = Image(8, 8);
    struct Case {
        int transform;
        float cornerX, cornerY;
    };
    // A 4x2 region drawn at (100, 100): 4x2 for transforms 0-3, 2x4 for 4-7.
    const Case cases[] = {{0, 100, 100}, {1, 100, 102}, {2, 104, 100}, {3, 104, 102},
                          {4, 100, 100}, {5, 102, 100}, {6, 100, 104}, {7, 102, 104}};
    for (const Case& c : cases) {
        // Flushing empties the batch, so that Batch() below returns this case's vertices alone.
        r_->flush();
        g_->drawRegion(image, 2, 1, 4, 2, c.transform, 100, 100, 0);
        const std::vector<DVertex> v = Batch();
        ASSERT_EQ(v.size(), 6u) << c.transform;
        float maxX = 0, maxY = 0;
        int found = 0;
        for (const DVertex& p : v) {
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            // The region starts at (2, 1) in the source, so its origin carries u = 2/16 and v =
            // 1/16. The tolerance absorbs float rounding.
            if (std::fabs(p.u0 - 2.f / 16) < 1e-6f && std::fabs(p.v0 - 1.f / 16) < 1e-6f) {
                EXPECT_FLOAT_EQ(p.x, c.cornerX) << c.transform;
                EXPECT_FLOAT_EQ(p.y, c.cornerY) << c.transform;
                ++found;
            }
        }
        // Two of the quad's corners belong to both triangles, so the origin may turn up once or
        // twice.
        EXPECT_GE(found, 1) << c.transform;
        // The destination starts at 100 on both axes, so the largest coordinate less 100 is its
        // size. Transforms 4 to 7 exchange width and height.
        EXPECT_FLOAT_EQ(maxX - 100, c.transform >= 4 ? 2 : 4) << c.transform;
        EXPECT_FLOAT_EQ(maxY - 100, c.transform >= 4 ? 4 : 2) << c.transform;
    }

    // Mirrored and cut at the clip's right edge: the visible left half shows the source's right half.
    r_->flush();
    // The clip ends at x = 102, so two of the region's four columns show. Transform 2 mirrors left
    // to right, so these come from source columns 2 to 4, which gives u from 2/16 to 4/16.
    g_->setClip(0, 0, 102, 480);
    g_->drawRegion(image, 0, 0, 4, 2, 2, 100, 100, 0);
    const std::vector<DVertex> v = Batch();
    ASSERT_EQ(v.size(), 6u);
    float uMin = 1, uMax = 0;
    for (const DVertex& p : v) uMin = std::min(uMin, p.u0), uMax = std::max(uMax, p.u0);
    EXPECT_FLOAT_EQ(uMin, 2.f / 16);
    EXPECT_FLOAT_EQ(uMax, 4.f / 16);

    // Transforms end at 7, and a region must lie inside the 8 x 8 image: 5 + 4 and 7 + 2 both give
    // 9.
    EXPECT_EQ(Code([&] { g_->drawRegion(image, 0, 0, 4, 2, 8, 0, 0, 0); }), lang::DIllegalArgumentException);
    EXPECT_EQ(Code([&] { g_->drawRegion(image, 5, 0, 4, 2, 0, 0, 0, 0); }), lang::DIllegalArgumentException);
    EXPECT_EQ(Code([&] { g_->drawRegion(image, 0, 7, 4, 2, 0, 0, 0, 0); }), lang::DIllegalArgumentException);
}

TEST_F(GraphicsTest, FillsFlushFirstAndArcsStepByWholeDegrees) {
    const DImagePtr image = Image(4, 4);
    g_->drawImage(image, 0, 0, 0, 0);
    g_->translate(1, 2);
    g_->fillRect(0, 0, 5, 7);
    // fillRect sends the waiting image to GL before it adds its own vertices, so draws holds the
    // image and the batch only the fill.
    EXPECT_EQ(Gl().draws, (std::vector<std::pair<GLenum, GLsizei>>{{GL_TRIANGLES, 6}})) << "the image went first";
    std::vector<DVertex> v = Batch();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 1);
    EXPECT_FLOAT_EQ(v[0].y, 2);
    // The far corner is the translation (1, 2) plus the size (5, 7).
    EXPECT_FLOAT_EQ(v[5].x, 6);
    EXPECT_FLOAT_EQ(v[5].y, 9);
    g_->translate(-1, -2);

    // The fill is still waiting in the batch at this point, so it opens the list of draws expected
    // below.
    Gl().draws.clear();
    g_->drawRect(10, 10, 4, 3);
    g_->drawLine(0, 0, 5, 5);
    g_->fillArc(0, 0, 20, 20, 0, 0);
    // An extent of 400 degrees is held to one full turn, hence 361 points and not 401.
    g_->drawArc(0, 0, 20, 20, 0, 400);
    // A start beyond 360 is accepted. The extent of 90 gives 91 points on the arc, and the centre
    // makes 92.
    g_->fillArc(0, 0, 20, 20, 370, 90);
    // The fill's batch, the loop, the line, the empty fan (centre and start point), a full
    // circle of 361 points in strips of 60 that restart from the last point, and a fan of 92.
    std::vector<std::pair<GLenum, GLsizei>> expected = {{GL_TRIANGLES, 6}, {GL_LINE_LOOP, 4}, {GL_LINES, 2},
                                                        {GL_TRIANGLE_FAN, 2}};
    // Each strip after the first repeats one point and adds 59 new ones: 60 + 5 * 59 = 355 points
    // in six strips, and the last 6 with the repeated one make 7.
    for (int i = 0; i < 6; ++i) expected.push_back({GL_LINE_STRIP, 60});
    expected.push_back({GL_LINE_STRIP, 7});
    // The second fan repeats the centre and the last point: 92 - 60 = 32 points remain, and 32 + 2
    // = 34.
    expected.push_back({GL_TRIANGLE_FAN, 60});
    expected.push_back({GL_TRIANGLE_FAN, 34});
    EXPECT_EQ(Gl().draws, expected);
}

TEST_F(GraphicsTest, PixelArraysCheckTheirRowsBeforeDrawing) {
    // Twelve pixels are exactly three rows of four, so the cases below go wrong by their offset,
    // size or row step alone.
    const lang::DintArrayPtr data(new lang::DintArray(12));
    EXPECT_EQ(Code([&] { g_->drawRGB(data, -1, 4, 0, 0, 4, 3, false); }), lang::DArrayIndexOutOfBoundsException);
    EXPECT_EQ(Code([&] { g_->drawRGB(data, 0, 4, 0, 0, 0, 3, false); }), 0u) << "width 0 draws nothing";
    // Four rows would start at 0, 4, 8 and 12, and index 12 is already past the end.
    EXPECT_EQ(Code([&] { g_->drawRGB(data, 0, 4, 0, 0, 4, 4, false); }), lang::DArrayIndexOutOfBoundsException)
        << "a row start outside the array";
    // The rows start at 2, 6 and 10, all inside the array, but the last would need indexes 10 to
    // 13.
    EXPECT_EQ(Code([&] { g_->drawRGB(data, 2, 4, 0, 0, 4, 3, false); }), lang::DArrayIndexOutOfBoundsException)
        << "a last row that runs past the end is not read";
    DImageFactoryGLES::install();
    Gl().draws.clear();
    // With offset 8 and step -4 the rows start at 8, 4 and 0, so every index stays within the
    // array.
    EXPECT_EQ(Code([&] { g_->drawRGB(data, 8, -4, 0, 0, 4, 3, false); }), 0u) << "rows may run backwards";
    EXPECT_EQ(Gl().draws, (std::vector<std::pair<GLenum, GLsizei>>{{GL_TRIANGLES, 6}})) << "drawn, then flushed";

    // A mutable image draws through a context of its own, never onto itself.
    const DImagePtr canvas = DImage::createImage(8, 4);
    const DGraphicsPtr own = canvas->getGraphics();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getClipWidth(), 8);
    EXPECT_EQ(own->getClipHeight(), 4);
    // The context's target is the canvas itself, and in GL the result of sampling a texture while
    // rendering into it is undefined.
    EXPECT_EQ(Code([&] { own->drawRegion(canvas, 0, 0, 8, 4, 0, 0, 0, 0); }), lang::DIllegalArgumentException);
    g_->drawRegion(canvas, 0, 0, 8, 4, 0, 0, 0, 0);
    EXPECT_EQ(r_->bufferCount(), 6) << "onto another target it draws";
    // The factory is shared state, so it is taken out again before other tests run.
    DImage::clearFactory();
}

TEST_F(GraphicsTest, FontsMeasureOnlyEmptyTextAndStringsAreNotDrawn) {
    struct Size {
        int32_t size, height;
    };
    // Size 5 gets the same height as size 0, so an odd size does not fail.
    for (const Size& k : {Size{0, 24}, Size{8, 22}, Size{16, 26}, Size{5, 24}})
        EXPECT_EQ(DFont::getFont(0, 0, k.size)->getHeight(), k.height) << k.size;
    const DFontPtr a = DFont::getDefaultFont(), b = DFont::getDefaultFont();
    EXPECT_NE(a.raw(), b.raw()) << "a new font each call";
    EXPECT_EQ(a->getHeight(), 22);
    // Measuring has three outcomes: empty text has width 0, real text is unsupported, and a null
    // string raises a null pointer exception.
    EXPECT_EQ(a->stringWidth(lang::DStringPtr(u"")), 0);
    EXPECT_EQ(a->charsWidth(u""), 0);
    EXPECT_EQ(Code([&] { a->stringWidth(lang::DStringPtr(u"A")); }), lang::DUnsupportedOperationException);
    EXPECT_EQ(Code([&] { a->charsWidth(u"A"); }), lang::DUnsupportedOperationException);
    EXPECT_EQ(Code([&] { a->stringWidth(nullptr); }), lang::DNullPointerException);
    EXPECT_EQ(Code([&] { a->reserved0(); }), lang::DUnsupportedOperationException);

    // The context starts with the default font and gets it back on reset.
    ASSERT_NE(g_->getFont(), nullptr);
    EXPECT_EQ(g_->getFont()->getSize(), 8);
    g_->setFont(DFont::getFont(0, 0, 16));
    g_->reset();
    EXPECT_EQ(g_->getFont()->getSize(), 8);
    // Empty text, an empty clip and a missing font each end the call before the unsupported step,
    // which "Hi" reaches when the font is set and the clip is open.
    EXPECT_EQ(Code([&] { g_->drawString(lang::DStringPtr(u""), 5, 5, kAnchorBaseline | kAnchorHCenter); }), 0u);
    EXPECT_EQ(Code([&] { g_->drawString(lang::DStringPtr(u"Hi"), 5, 5, kAnchorTop | kAnchorLeft); }),
              lang::DUnsupportedOperationException);
    g_->setClip(0, 0, 0, 0);
    EXPECT_EQ(Code([&] { g_->drawString(lang::DStringPtr(u"Hi"), 5, 5, 0); }), 0u) << "an empty clip draws nothing";
    // reset opens the clip again, so that the next call draws nothing because of the missing font
    // and not because of the empty clip.
    g_->reset();
    g_->setFont(nullptr);
    EXPECT_EQ(Code([&] { g_->drawString(lang::DStringPtr(u"Hi"), 5, 5, 0); }), 0u) << "no font, nothing";
    EXPECT_EQ(r_->bufferCount(), 0);
}

}  // namespace
}  // namespace qmt::test
