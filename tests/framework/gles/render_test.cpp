// The GL ES 2 batch renderer on the fake GL: triangles batched and other primitives drawn
// at once, the buffer's growth, one flush per state change, the scissor counted from the
// top, uniforms sent only when they change, the moved projection for lines, targets
// rebound after a rotation, and the read-back bounds.
#include <cstring>

#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"

namespace qmt::test {
namespace {

using namespace microedition::lcdui;

// Drives the renderer through Add and looks at what reaches GL: draws as pairs of primitive and
// vertex count in Gl().draws, call counts in Rec(), and the last matrix sent in g_lastMatrix.
// State is compared when vertices are added, so a changed material field or uniform shows its
// effect at the next Add and not when it is written. Vertices still waiting are drawn with the old
// state first. The matrix is a global because the fake's answer is a captureless lambda, and it
// keeps its value until the next upload or clear.
std::vector<float> g_lastMatrix;

class RenderTest : public GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        // The uniforms must be known before DRender::create, because the default program fills its
        // tables from them while it is built. The matrix answer is also set first, so the first
        // projection is caught.
        BuiltInUniforms();
        Rec().Answer(zu::kApi_glUniformMatrix4fv, +[](GLint, GLsizei, GLboolean, const GLfloat* m) {
            // The 16 floats are copied, since the pointer is only good during the call.
            g_lastMatrix.assign(m, m + 16);
        });
        DRender::create(0, true);
        r_ = DRender::get();
        screen_ = DRenderTargetGL::createScreenTarget(640, 480, 0);
        r_->setRenderTarget(screen_);
        uint8_t pixels[16] = {};
        texture_ = DTextureGL::create(3, 2, 2, pixels);
        other_ = DTextureGL::create(3, 2, 2, pixels);
        // Creating the renderer, target and textures makes GL calls too; they are dropped here so
        // that a test counts only its own.
        Gl().draws.clear();
        Rec().ResetCounts();
    }
    void TearDown() override {
        // The references go before the renderer is shut down, and the fake GL goes last. The
        // shutdown must accept a renderer that has already ended, as one test ends it itself.
        texture_ = other_ = nullptr;
        screen_ = nullptr;
        r_ = nullptr;
        DRender::shutdown();
        GlesTest::TearDown();
    }
    // Adds n equal red vertices, by default the six of two triangles. The result is that of
    // addVertices: false when the vertices were refused.
    bool Add(const DTextureGLPtr& t, int32_t n = 6, int32_t primitive = kPrimTriangles) {
        std::vector<DVertex> v(size_t(n), DVertex{1, 2, 0, 255, 0, 0, 255, 0, 0, 0, 0});
        return r_->addVertices(t, v.data(), n, primitive);
    }
    DRenderPtr r_;
    DRenderTargetGLPtr screen_;
    DTextureGLPtr texture_, other_;
};

TEST_F(RenderTest, TrianglesOfOneTextureBatchOtherPrimitivesDrawAtOnce) {
    EXPECT_TRUE(Add(texture_));
    EXPECT_TRUE(Add(texture_));
    EXPECT_TRUE(Gl().draws.empty()) << "nothing drawn before the flush";
    r_->flush();
    EXPECT_EQ(Gl().draws, (std::vector<std::pair<GLenum, GLsizei>>{{GL_TRIANGLES, 12}}));

    Gl().draws.clear();
    EXPECT_TRUE(Add(texture_));
    // Primitive 7, a count of 0 and null vertices are refused by a false result; nothing is raised
    // and the six waiting vertices stay.
    EXPECT_FALSE(Add(texture_, 6, 7));
    EXPECT_FALSE(Add(texture_, 0));
    EXPECT_FALSE(r_->addVertices(texture_, nullptr, 3, kPrimTriangles));
    EXPECT_EQ(r_->bufferCount(), 6) << "refused vertices leave the buffer as it was";
    // The waiting triangles have to be drawn before the lines to keep the drawing order, which is
    // why they lead the list below without a flush call.
    EXPECT_TRUE(Add(nullptr, 2, kPrimLines));
    EXPECT_TRUE(Add(nullptr, 4, kPrimTriangleFan));
    EXPECT_EQ(Gl().draws, (std::vector<std::pair<GLenum, GLsizei>>{{GL_TRIANGLES, 6}, {GL_LINES, 2}, {GL_TRIANGLE_FAN, 4}}));
    EXPECT_EQ(r_->bufferCount(), 0);
}

TEST_F(RenderTest, BufferGrowsByHalfItsSizeAtLeast) {
    EXPECT_EQ(r_->bufferCapacity(), 200);
    // The buffer grows by the larger of one and a half times the shortage and half its capacity.
    // Here 50 are short, giving 75 against 100; the next call is 200 short, giving 300 against
    // 150.
    ASSERT_TRUE(Add(texture_, 250));
    EXPECT_EQ(r_->bufferCapacity(), 300) << "200 + max(75, 100)";
    ASSERT_TRUE(Add(texture_, 250));
    EXPECT_EQ(r_->bufferCapacity(), 600) << "300 + max(300, 150)";
    r_->flush();
    // All 500 vertices come out in one draw, so growing neither flushes nor loses what was
    // waiting.
    EXPECT_EQ(Gl().draws, (std::vector<std::pair<GLenum, GLsizei>>{{GL_TRIANGLES, 500}}));
    EXPECT_EQ(r_->bufferCapacity(), 600) << "never shrunk";
}

TEST_F(RenderTest, OneFlushPerStateChangeAndScissorFromTheTop) {
    Add(texture_);
    DMaterialPtr m = r_->getDrawMaterial();
    // This is the renderer's own material, so writing its fields is enough and there is no call to
    // hand it back.
    m->srcBlend = 1;
    m->dstBlend = 1;
    m->depthWrite = false;
    r_->setScissor(10, 20, 30, 40);
    EXPECT_TRUE(Add(other_));
    EXPECT_EQ(Gl().draws.size(), 1u) << "one flush for blend, depth, scissor and texture together";
    EXPECT_EQ(Rec().Count("glBlendFunc"), 1);
    ASSERT_FALSE(Gl().scissors.empty());
    // GL counts the scissor's y from the bottom edge: 480 - 20 - 40 = 420.
    EXPECT_EQ(Gl().scissors.back(), (std::vector<GLint>{10, 480 - 20 - 40, 30, 40}));
    r_->flush();
    Gl().draws.clear();
    Rec().ResetCounts();
    Add(other_);
    Add(other_);
    EXPECT_TRUE(Gl().draws.empty()) << "unchanged state flushes nothing";
    EXPECT_EQ(Rec().Count("glBlendFunc") + Rec().Count("glScissor") + Rec().Count("glBindTexture"), 0);
    // Writing the field goes round the setters' checks, so the bad value is only caught when
    // vertices are added. It is put back before the blend case, or the depth function could be
    // what raises there.
    m->depthFunc = 8;
    EXPECT_EQ(raisedCode([&] { Add(other_); }), lang::DIllegalArgumentException);
    m->depthFunc = 0;
    m->dstBlend = 11;
    EXPECT_EQ(raisedCode([&] { Add(other_); }), lang::DIllegalArgumentException);
}

TEST_F(RenderTest, UniformsSentOnlyWhenTheyChange) {
    DMaterialPtr m = r_->getDrawMaterial();
    DProgramParam* tint = m->getParam(u"tint");
    ASSERT_NE(tint, nullptr);
    const float red[4] = {1, 0, 0, 1};
    // The value is written straight into the parameter's storage, with no call to mark it changed;
    // the renderer finds out by comparing.
    std::memcpy(tint->value, red, sizeof red);
    Add(texture_);
    EXPECT_EQ(Rec().Count("glUniform4fv"), 1);
    Add(texture_);
    EXPECT_EQ(Rec().Count("glUniform4fv"), 1) << "the same value is not sent again";
    EXPECT_TRUE(Gl().draws.empty());
    const float green[4] = {0, 1, 0, 1};
    std::memcpy(tint->value, green, sizeof green);
    Add(texture_);
    EXPECT_EQ(Rec().Count("glUniform4fv"), 2);
    // GL draws with the uniform's value at the time of the draw, so the 12 red vertices must go
    // out before green is sent. The six new ones stay in the buffer.
    EXPECT_EQ(Gl().draws.size(), 1u) << "a new value flushes the batch drawn with the old one";
}

TEST_F(RenderTest, LinesGetTheProjectionMovedByThreeEighthsOfAPixel) {
    // Drops the matrix sent during set-up, so the size check below proves that the lines sent
    // their own.
    g_lastMatrix.clear();
    Add(nullptr, 2, kPrimLines);
    ASSERT_EQ(g_lastMatrix.size(), 16u);
    // The matrix is stored by columns: 0 and 5 scale, 12 and 13 move. x from 0 to 640 maps to -1
    // to 1, and y is negated because it counts from the top.
    EXPECT_FLOAT_EQ(g_lastMatrix[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(g_lastMatrix[5], -2.0f / 480);
    EXPECT_FLOAT_EQ(g_lastMatrix[12], -1 + 0.375f * 2 / 640);
    EXPECT_FLOAT_EQ(g_lastMatrix[13], 1 - 0.375f * 2 / 480);
    // Going back to triangles must take the shift away again.
    Add(nullptr);
    EXPECT_FLOAT_EQ(g_lastMatrix[12], -1);
    EXPECT_FLOAT_EQ(g_lastMatrix[13], 1);
    const int uploads = Rec().Count("glUniformMatrix4fv");
    Add(nullptr);
    EXPECT_EQ(Rec().Count("glUniformMatrix4fv"), uploads) << "the same primitive keeps the projection";
}

TEST_F(RenderTest, TargetsRebindAfterARotationAndReadBackIsBounded) {
    const int binds = Rec().Count("glBindFramebuffer");
    r_->setRenderTarget(screen_);
    EXPECT_EQ(Rec().Count("glBindFramebuffer"), binds) << "the same target is not bound again";
    r_->setRotation(1);
    r_->setRenderTarget(screen_);
    EXPECT_EQ(Rec().Count("glBindFramebuffer"), binds + 1);
    ASSERT_EQ(g_lastMatrix.size(), 16u);
    // Element 1 is the share of x in the result's y, so after a quarter turn the x scale sits here
    // instead of in element 0.
    EXPECT_NEAR(g_lastMatrix[1], -2.0f / 640, 1e-6) << "turned a quarter with the display";
    EXPECT_EQ(r_->getRotation(), 1);
    DRenderTargetGLPtr picture = DRenderTargetGL::create(64, 32, false);
    ASSERT_TRUE(picture);
    r_->setRenderTarget(picture);
    EXPECT_FLOAT_EQ(g_lastMatrix[0], 2.0f / 64) << "an off-screen picture stays upright";
    EXPECT_FLOAT_EQ(g_lastMatrix[1], 0);
    // The bounds below are those of the 640 x 480 screen, so it must be the target again.
    r_->setRenderTarget(screen_);

    uint8_t out[16];
    // Only the starting point has to lie inside the target: a 2 x 2 read at 639,479 is accepted,
    // while 640 or 480 is refused. Four pixels of four bytes fill out exactly.
    struct Case {
        int32_t x, y;
        void* out;
        bool ok;
    } cases[] = {{0, 0, out, true},       {639, 479, out, true}, {640, 0, out, false},
                 {0, 480, out, false},    {-1, 0, out, false},   {0, -1, out, false},
                 {0, 0, nullptr, false}};
    for (const Case& c : cases) EXPECT_EQ(r_->readPixels(c.x, c.y, 2, 2, c.out), c.ok) << c.x << "," << c.y;
}

TEST_F(RenderTest, OneRendererAtATimeWithItsWhiteTexture) {
    EXPECT_EQ(raisedCode([] { DRender::create(0, true); }), lang::DIllegalStateException);
    EXPECT_TRUE(static_cast<DRender2*>(r_.raw())->getProgram());
    EXPECT_EQ(DTextureGL::liveTextureNames(), 1) << "the white texture";
    DRender::shutdown();
    // The test's own reference is dropped after the shutdown, so that the renderer can go and the
    // counts below reach zero.
    r_ = nullptr;
    EXPECT_EQ(raisedCode([] { DRender::get(); }), lang::DIllegalStateException);
    EXPECT_EQ(DTextureGL::liveTextureNames(), 0);
    EXPECT_EQ(DProgramManager::registeredCount(), 0) << "the default program went with the renderer";
}

}  // namespace
}  // namespace qmt::test
