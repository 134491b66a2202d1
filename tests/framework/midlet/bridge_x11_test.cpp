// On Mesa's software renderer under a private Xvfb, GL ES 1.1 and 2: the GL state record's
// round trip, a whole gameEngineRender frame read back, and the graphics context drawing
// into a 64 x 64 target. Skipped where Xvfb cannot start.
#include "tests/engine/gx/gl/gl_x11_fixture.h"

#include <vector>

#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "tests/framework/midlet/midlet_fixture.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;
using k7q::test::Rgba;

// Compares GL state and pixels before and after the framework draws, once for each GL ES version
// passed as the test parameter. EngineState sets values unlike the defaults, Snapshot flattens the
// state into numbers, and a case takes one snapshot before the framework runs and one after,
// expecting them to be equal. GraphicsX11 builds on the same start and stop, adds an off-screen
// target with a graphics context, and checks single pixels read back through At. Each SetUp and
// test body stops early when the layer was skipped or failed to start.
class BridgeX11 : public zu::test::GlLayerX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        StartLayer("SysGlesVersion = " + std::to_string(GetParam()) + "\n");
        // A skip or a fatal failure inside a helper returns only from that helper, so the caller
        // has to ask before it goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        TheScript() = Script{};
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Deleting null does nothing, so cases that never started an engine may come through
            // here too.
            delete external::GameEngine::getInstance();
            microedition::midlet::DMIDlet::releaseCurrent();
            DImage::clearFactory();
            microedition::sensor::DAccelerometer::setInstance(nullptr);
            DRender::shutdown();
            lang::DSystem::releaseStatics();
        }
        // The layer goes down last, after everything that may hold GL objects, and on skipped runs
        // as well.
        GlLayerX11::TearDown();
    }
    bool Es1() const { return GetParam() == 1; }
    // Everything the record covers that GL ES of this version has, as numbers.
    std::vector<float> Snapshot() const {
        std::vector<float> v;
        // The buffer must hold everything GL returns for the name, four values at most here,
        // whatever n says. The integers become floats, which is exact up to 2^24 and so for the
        // enums compared here.
        auto ints = [&](GLenum name, int n) {
            GLint x[4] = {};
            zu::ZuGLGetIntegerv(name, x);
            v.insert(v.end(), x, x + n);
        };
        // Sixteen floats, because the matrix queries write a whole 4 x 4 matrix.
        auto floats = [&](GLenum name, int n) {
            GLfloat x[16] = {};
            zu::ZuGLGetFloatv(name, x);
            v.insert(v.end(), x, x + n);
        };
        for (GLenum cap : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_POLYGON_OFFSET_FILL, GL_SCISSOR_TEST})
            v.push_back(zu::ZuGLIsEnabled(cap));
        GLboolean mask[4] = {}, depthMask = 0;
        zu::ZuGLGetBooleanv(GL_COLOR_WRITEMASK, mask);
        zu::ZuGLGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        v.insert(v.end(), mask, mask + 4);
        v.push_back(depthMask);
        floats(GL_COLOR_CLEAR_VALUE, 4);
        floats(GL_DEPTH_CLEAR_VALUE, 1);
        floats(GL_DEPTH_RANGE, 2);
        floats(GL_POLYGON_OFFSET_FACTOR, 1);
        floats(GL_POLYGON_OFFSET_UNITS, 1);
        ints(GL_CULL_FACE_MODE, 1);
        ints(GL_DEPTH_FUNC, 1);
        ints(GL_FRONT_FACE, 1);
        ints(GL_SCISSOR_BOX, 4);
        ints(GL_VIEWPORT, 4);
        ints(GL_TEXTURE_BINDING_2D, 1);
        // These names belong to the fixed pipeline. Asking for them on GL ES 2 would raise
        // GL_INVALID_ENUM, and the error checks at the end of the cases would report it.
        if (Es1()) {
            for (GLenum cap : {GL_ALPHA_TEST, GL_LIGHTING, GL_TEXTURE_2D})
                v.push_back(zu::ZuGLIsEnabled(cap));
            // The client arrays are queried like capabilities in GL ES 1.1.
            for (GLenum array : {GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY})
                v.push_back(zu::ZuGLIsEnabled(array));
            ints(GL_BLEND_SRC, 1);
            ints(GL_BLEND_DST, 1);
            ints(GL_ALPHA_TEST_FUNC, 1);
            floats(GL_ALPHA_TEST_REF, 1);
            floats(GL_CURRENT_COLOR, 4);
            ints(GL_SHADE_MODEL, 1);
            ints(GL_MATRIX_MODE, 1);
            floats(GL_MODELVIEW_MATRIX, 16);
            floats(GL_PROJECTION_MATRIX, 16);
        } else {
            for (GLenum name : {GL_BLEND_SRC_RGB, GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA})
                ints(name, 1);
        }
        // Length and order depend only on the version, 80 numbers on GL ES 1 and 35 on 2, so two
        // snapshots of one run compare element by element.
        return v;
    }
    // A state unlike the defaults, as an engine might leave it.
    void EngineState(GLuint texture) {
        zu::ZuGLEnable(GL_BLEND);
        // On GL ES 2 the colour factors differ from the alpha factors, so a record that kept a
        // single pair for both would show.
        if (Es1())
            zu::ZuGLBlendFunc(GL_ONE, GL_ONE);
        else
            zu::ZuGLBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ONE);
        zu::ZuGLClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        zu::ZuGLEnable(GL_CULL_FACE);
        zu::ZuGLCullFace(GL_FRONT);
        zu::ZuGLDepthFunc(GL_GREATER);
        zu::ZuGLDepthMask(GL_FALSE);
        zu::ZuGLFrontFace(GL_CW);
        zu::ZuGLPolygonOffset(2, 3);
        // Four different numbers, so that swapped box members cannot compare equal.
        zu::ZuGLScissor(1, 2, 30, 40);
        zu::ZuGLBindTexture(GL_TEXTURE_2D, texture);
        if (Es1()) {
            zu::ZuGLEnable(GL_ALPHA_TEST);
            zu::ZuGLAlphaFunc(GL_GREATER, 0.5f);
            zu::ZuGLShadeModel(GL_FLAT);
            zu::ZuGLColor4f(0.5f, 0.25f, 1, 1);
            zu::ZuGLEnableClientState(GL_NORMAL_ARRAY);
            zu::ZuGLMatrixMode(GL_MODELVIEW);
            // The translation goes into the modelview matrix, and the mode is then left on
            // projection. A restore has to bring back both the matrix and the selected mode.
            zu::ZuGLTranslatef(3, 4, 0);
            zu::ZuGLMatrixMode(GL_PROJECTION);
        }
    }
    // Makes a 1 x 1 white texture and leaves it bound. One RGBA texel is a row of four bytes,
    // which suits GL's default unpack alignment of 4.
    static GLuint Texture() {
        GLuint t = 0;
        zu::ZuGLGenTextures(1, &t);
        zu::ZuGLBindTexture(GL_TEXTURE_2D, t);
        const uint8_t white[4] = {255, 255, 255, 255};
        zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        return t;
    }
};

TEST_P(BridgeX11, TheGlStateRecordPutsEveryGroupBack) {
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(DGLState::getMajorVersion(), GetParam());
    EngineState(Texture());
    const std::vector<float> before = Snapshot();
    DGLState state;
    // All bits of both masks are set, so that nothing is left out of the selection.
    state.save(0xFFFFFFFFu, 0xFFu);
    // The framework draws with a state of its own.
    DRender::create(0, !Es1());
    const DRenderTargetGLPtr screen = DRenderTargetGL::createScreenTarget(200, 100, 0);
    DRender::get()->setRenderTarget(screen);
    DRender::get()->begin(true);
    const uint8_t texel[4] = {1, 2, 3, 4};
    const DTextureGLPtr t = DTextureGL::create(kPixelRGBA8888, 1, 1, texel);
    DVertex q[3] = {{0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0}, {50, 0, 0, 255, 0, 0, 255, 1, 0, 0, 0},
                    {0, 50, 0, 255, 0, 0, 255, 0, 1, 0, 0}};
    DRender::get()->addVertices(t, q, 3, kPrimTriangles);
    DRender::get()->flush();
    // Direct changes on top of the drawing: blending was on, the clear colour was blue and the
    // viewport was not 10 x 10, so the state surely differs from the first snapshot.
    zu::ZuGLDisable(GL_BLEND);
    zu::ZuGLClearColor(1, 1, 1, 1);
    zu::ZuGLViewport(0, 0, 10, 10);
    // Without this difference the comparison after restore() would pass even if restore() did
    // nothing.
    ASSERT_NE(Snapshot(), before) << "the drawing changed the state";
    state.restore();
    EXPECT_EQ(Snapshot(), before);
    // GL keeps an error until it is read, so this also covers the calls before the restore, the
    // snapshots' queries included.
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(BridgeX11, AWholeFrameIsPaintedAndTheEnginesStateKept) {
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(gameEngineInit(200, 100, nullptr, 0, 16, 1, 32, 0, false), 0);
    EngineState(Texture());
    // glClear obeys the scissor box while the scissor test is on, so the box is widened to the
    // whole 200 x 100 window. This has to come before the snapshot, as it changes the state being
    // compared.
    zu::ZuGLScissor(0, 0, 200, 100);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    const std::vector<float> before = Snapshot();
    // Alpha is the top byte, then red, green and blue: 0xFF00FF00 is opaque green.
    // ScriptedMidlet::paint reads the colour at each paint, so it has to be set before the render.
    TheScript().paintColour = 0xFF00FF00u;
    EXPECT_EQ(gameEngineUpdate(40), 0);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    // fillRect(10, 10, 20, 20) from the top left; GL reads rows from the bottom.
    EXPECT_EQ(ReadBack(15, 100 - 1 - 15), (Rgba{0, 255, 0, 255}));
    // The rectangle covers 10 to 10 + 20 - 1 = 29 in both directions, and row 29 from the top is
    // GL row 70. Pixel 30 still shows the blue of the clear.
    EXPECT_EQ(ReadBack(29, 100 - 1 - 29), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(ReadBack(30, 100 - 1 - 30), (Rgba{0, 0, 255, 255})) << "the rectangle ends at x + w";
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Snapshot(), before) << "the frame's groups are restored";
    // The script was reset in SetUp, so this is the full order of calls from creation to the one
    // frame.
    EXPECT_EQ(TheScript().calls, (std::vector<std::string>{"create", "startApp", "tick 40", "paint"}));
}

// The context on an off-screen 64 x 64 target (framebuffer objects are GL ES 2's).
class GraphicsX11 : public BridgeX11 {
protected:
    void SetUp() override {
        BridgeX11::SetUp();
        // The return in the base SetUp does not end this one, so the check is repeated.
        if (IsSkipped() || HasFatalFailure()) return;
        DRender::create(0, true);
        // The base TearDown clears the image factory again.
        DImageFactoryGLES::install();
        target_ = DRenderTargetGL::create(64, 64, false);
        ASSERT_TRUE(target_);
        g_ = DGraphicsPtr(new DGraphicsGLES(target_, nullptr));
    }
    void TearDown() override {
        // The context goes before the target it draws into, and both go before the base shuts the
        // renderer down.
        g_ = nullptr;
        target_ = nullptr;
        BridgeX11::TearDown();
    }
    Rgba At(int x, int y) {
        // Drawing may still be queued, so it is flushed before the pixel is read. The coordinates
        // are those of the drawing calls, without the row flip that ReadBack needs for the window.
        g_->flush();
        Rgba c{};
        EXPECT_TRUE(DRender::get()->readPixels(x, y, 1, 1, &c));
        return c;
    }
    // Opaque pixels as ints whose lowest byte is red.
    static DImagePtr Picture(int w, int h, std::vector<uint32_t> abgr) {
        lang::DintArrayPtr data(new lang::DintArray(w * h));
        // abgr must hold at least w * h values in row order. The cast keeps the bits: 0xFF0000FF
        // becomes a negative int whose lowest byte, 0xFF, is red.
        for (int i = 0; i < w * h; ++i) data->data()[i] = int(abgr[size_t(i)]);
        return DImage::createRGBImage(data, w, h, true);
    }
    DRenderTargetGLPtr target_;
    DGraphicsPtr g_;
};

// kNone is transparent black, what the target holds where nothing was drawn.
constexpr Rgba kNone{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
// Picture's byte order, not that of setARGBColor: 0xFF0000FF is red here and blue there.
constexpr uint32_t kRedInt = 0xFF0000FFu, kGreenInt = 0xFF00FF00u;

TEST_P(GraphicsX11, RegionTransformsLandWhereMidpPutsThem) {
    if (IsSkipped() || HasFatalFailure()) return;
    const DImagePtr pair = Picture(2, 1, {kRedInt, kGreenInt});  // red left, green right
    struct Case {
        int transform;
        int x0, y0;  // where source (0, 0), red, lands
        int x1, y1;  // where source (1, 0), green, lands
    };
    // The numbers are MIDP's Sprite transforms. Transform 5 turns a quarter clockwise, so the 2 x
    // 1 picture becomes 1 x 2 with red on top at (10, 10) and green below at (10, 11); 6 turns the
    // other way and puts red below. The picture has a single row, so a vertical flip does not
    // show, and 2 shares its expected pixels with 3, as 4 does with 5.
    const Case cases[] = {{0, 10, 10, 11, 10}, {2, 11, 10, 10, 10}, {5, 10, 10, 10, 11},
                          {6, 10, 11, 10, 10}, {3, 11, 10, 10, 10}, {4, 10, 10, 10, 11}};
    for (const Case& c : cases) {
        g_->setColor(0);
        g_->setBlendMode(2);
        g_->drawRegion(pair, 0, 0, 2, 1, c.transform, 10, 10, 0);
        EXPECT_EQ(At(c.x0, c.y0), kRed) << c.transform;
        EXPECT_EQ(At(c.x1, c.y1), kGreen) << c.transform;
        // The target is selected again so that the raw glClear reaches it. Without the clear, the
        // red that transform 0 leaves at (10, 10) could pass for the result of transform 5.
        DRender::get()->setRenderTarget(target_);
        zu::ZuGLClearColor(0, 0, 0, 0);
        zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    }
}

TEST_P(GraphicsX11, FillsOutlinesArcsTintAndBlend) {
    if (IsSkipped() || HasFatalFailure()) return;
    // setColor takes no alpha; the pixels come out opaque. The fill covers x 2 to 5 and y 2 to 4.
    g_->setColor(0xFF0000);
    g_->fillRect(2, 2, 4, 3);
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(5, 4), kRed);
    EXPECT_EQ(At(6, 4), kNone) << "w x h exactly";
    EXPECT_EQ(At(5, 5), kNone);

    g_->setColor(0x00FF00);
    g_->drawRect(20, 20, 10, 6);
    EXPECT_EQ(At(25, 23), kNone) << "an outline leaves the inside";
    EXPECT_EQ(At(35, 23), kNone);
    int lit = 0;
    // Row 23 lies between the top edge at 20 and the bottom edge at 26, so it crosses only the two
    // sides. Counting over 18 to 32 checks that each side is one pixel wide without fixing its
    // exact column.
    for (int x = 18; x <= 32; ++x) lit += At(x, 23) == kGreen;
    EXPECT_EQ(lit, 2) << "one left and one right edge";

    g_->setColor(0x0000FF);
    // The circle has its centre at (48, 48) and radius 8. The middle of pixel (41, 41) is about
    // 9.2 away, just outside.
    g_->fillArc(40, 40, 16, 16, 0, 360);
    EXPECT_EQ(At(48, 48), kBlue) << "the centre";
    EXPECT_EQ(At(41, 41), kNone) << "outside the circle";
    // Angles run anticlockwise from three o'clock. The box's centre is (48, 10), so (52, 6) is in
    // the drawn quarter and (44, 14) in the opposite one.
    g_->fillArc(40, 2, 16, 16, 0, 90);
    EXPECT_EQ(At(52, 6), kBlue) << "the first quarter is up and to the right";
    EXPECT_EQ(At(44, 14), kNone);

    // Tint colours a white picture; additive blending adds red onto green.
    const DImagePtr white = Picture(1, 1, {0xFFFFFFFFu});
    g_->setARGBColor(0xFF0000FFu);
    g_->setImageTint(true);
    g_->drawImage(white, 10, 40, 0, 0);
    EXPECT_EQ(At(10, 40), kBlue);
    g_->setImageTint(false);
    g_->setColor(0x00FF00);
    g_->fillRect(20, 40, 4, 4);
    // Mode 0 adds: (0, 255, 0) plus (255, 0, 0) gives yellow, and alpha stays at its limit of 255.
    g_->setBlendMode(0);
    g_->setColor(0xFF0000);
    g_->fillRect(20, 40, 4, 4);
    EXPECT_EQ(At(21, 41), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(zu::ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Puts v1 or v2 at the end of the test names, so that a failure tells its GL ES version.
std::string VersionName(const testing::TestParamInfo<int>& info) { return "v" + std::to_string(info.param); }
INSTANTIATE_TEST_SUITE_P(GlEs, BridgeX11, testing::Values(1, 2), VersionName);
INSTANTIATE_TEST_SUITE_P(GlEs, GraphicsX11, testing::Values(2), VersionName);

}  // namespace
}  // namespace qmt::test
