// The programmable drawer on Mesa's GL ES 3 under Xvfb through the product's components:
// a textured, vertex-coloured, blended screen-space quad read back in every rotation, the
// alpha test that discards everything, uniforms skipped by their shadows, attributes only
// where the program has them, and the bone limit. Skipped where Xvfb cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/backend/gx_gl_shader_key.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_state_record.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

// Draws through the engine's own calls on a real GL context, then either reads pixels back or
// looks at the GL calls the recorder has seen. Start brings up the layer, the engine and a
// textured material, and a test must return at once if it skipped or failed. Engine error reports
// land in the list kept here, by way of CaptureError, which Start installs after emptying the
// list. Tests that need several configurations run Start and TearDown themselves in a loop.
std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}
// Installed through a cast to a plain function pointer, so the signature has to stay what callers
// of that slot expect. A null text becomes an empty string, since std::string cannot be built from
// null.
int CaptureError(int, const char* text) {
    Errors().emplace_back(text ? text : "");
    return 0;
}

class GxProgX11 : public GlLayerX11 {
protected:
    void Start(const std::string& gx = "") {
        // The caller's text lands directly below the [GX] heading, so it must consist of complete
        // lines for that section.
        StartLayer("SysGlesVersion = 3\n[GX]\n" + gx);
        // A skip or fatal failure inside a called function ends just that function, so it has to
        // be checked here and again in each test.
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_EQ(g_zuGx->backEndKind, 3);
        // Emptied after initialisation, so that the tests see just the errors of their own
        // drawing.
        Errors().clear();
        g_api[kApi_k7qDebugErrorShow].function = reinterpret_cast<void (*)()>(&CaptureError);
        // Red and green texels above blue and white (RGBA_8888 words, red in the top byte).
        static const uint32_t kTexels[4] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffffffffu};
        texture_ = GxTestTexture(kTexels, 2, 2);
        ASSERT_TRUE(texture_);
        material_ = std::make_unique<CZuMaterial>();
        material_->SetCullMode(2);
        material_->SetAlphaBlend(1);
        // The material holds a bare pointer to the texture, which is why TearDown releases the
        // material first. Both go before the engine is terminated.
        material_->textures[0] = texture_.get();
    }
    void TearDown() override {
        material_.reset();
        texture_.reset();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    // The screen's top-left quarter as one strip of white corners at half alpha over black.
    void Draw() {
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        const int16_t w = int16_t(g_zuGx->screenWidth / 2), h = int16_t(g_zuGx->screenHeight / 2);
        // The part rectangle of 0 to 4096 lays the whole 2 x 2 texture over the quad, so each
        // texel covers a quarter of it.
        GxDrawQuadUV(material_.get(), 0, 0, w, h, {255, 255, 255, 128}, ZuResPartRect{0, 0, 4096, 4096});
    }
    // Screen (x, y) of the rotated screen as a read-back point of the surface (y up).
    static std::pair<int, int> Surface(int x, int y) {
        // Each row of the table maps a screen point to a surface point counted from the top; the
        // return turns y over for the read-back. On the 200 x 100 surface in rotation 1, screen
        // (10, 20) becomes (179, 10) and is read at (179, 89).
        const int W = g_zuGx->surfaceWidth, H = g_zuGx->surfaceHeight;
        const int across[4][2] = {{x, y}, {W - 1 - y, x}, {W - 1 - x, H - 1 - y}, {y, H - 1 - x}};
        const int* p = across[g_zuGx->rotation & 3];
        return {p[0], H - 1 - p[1]};
    }
    static int UniformCalls() {
        // Sums the entry points listed below. A uniform sent through another GL function would go
        // uncounted, so the list must grow with the drawer.
        int n = 0;
        for (const char* name : {"glUniform1fv", "glUniform2fv", "glUniform3fv", "glUniform4fv", "glUniform1i",
                                 "glUniform2i", "glUniformMatrix3fv", "glUniformMatrix4fv"})
            n += GlRecorder::Get().Count(name);
        return n;
    }

    std::unique_ptr<CZuTexture> texture_;
    std::unique_ptr<CZuMaterial> material_;
};

TEST_F(GxProgX11, BlendedTexturedQuadInEveryRotation) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        ZuGxSetScreenRotation(rotation);
        Draw();
        // Read after the rotation is set, because a quarter turn swaps the screen's width and
        // height.
        const int w = g_zuGx->screenWidth, h = g_zuGx->screenHeight;
        // The quad spans half the screen each way, so 1/8 and 3/8 hit the centres of its texels. A
        // channel of 255 at alpha 128 over black gives 128. The last two probes lie outside the
        // quad and must stay black.
        const struct {
            int x, y;
            Rgba colour;
        } probes[] = {
            {w / 8, h / 8, {128, 0, 0, 255}},         {w * 3 / 8, h / 8, {0, 128, 0, 255}},
            {w / 8, h * 3 / 8, {0, 0, 128, 255}},     {w * 3 / 8, h * 3 / 8, {128, 128, 128, 255}},
            {w * 3 / 4, h * 3 / 4, {0, 0, 0, 255}},  {w * 5 / 8, h / 8, {0, 0, 0, 255}},
        };
        for (const auto& p : probes) {
            const auto [sx, sy] = Surface(p.x, p.y);
            const Rgba seen = ReadBack(sx, sy);
            // A sum of 3 over the three channels leaves room for a rounding step of one in each.
            EXPECT_LE(std::abs(seen.r - p.colour.r) + std::abs(seen.g - p.colour.g) + std::abs(seen.b - p.colour.b), 3)
                << "screen " << p.x << "," << p.y << " surface " << sx << "," << sy << ": " << int(seen.r) << " "
                << int(seen.g) << " " << int(seen.b);
        }
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(GxProgX11, AlphaTestNeverDiscardsEverything) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    // With blending off, a pixel that passes the test shows the bare texel colour, 255 and not
    // 128.
    material_->SetAlphaBlend(0);
    material_->SetAlphaTest(1);
    Draw();
    for (int y = 5; y < 100; y += 10)
        for (int x = 5; x < 200; x += 10) ASSERT_EQ(ReadBack(x, y), (Rgba{0, 0, 0, 255})) << x << ", " << y;
    material_->SetAlphaTest(5);  // greater than the reference: alpha 128 against 0x7f passes
    material_->alphaRef = 0x7f;
    Draw();
    // The read-back counts y from the bottom, so (5, 95) lies near the top-left corner, inside the
    // red texel.
    EXPECT_EQ(ReadBack(5, 95), (Rgba{255, 0, 0, 255}));
    material_->alphaRef = 0x80;
    Draw();
    EXPECT_EQ(ReadBack(5, 95), (Rgba{0, 0, 0, 255})) << "128 is not greater than 128";
}

TEST_F(GxProgX11, UniformsEqualToTheirShadowsAreNotSentAgain) {
    SKIP_WITH_MESA_UNDER_ASAN();
    for (const char* pool : {"30000", "0"}) {
        SCOPED_TRACE(pool);
        Start(std::string("ShaderUniformShadowMem = ") + pool + "\n");
        if (IsSkipped() || HasFatalFailure()) return;
        Draw();  // builds the program
        // The first draw also fills the shadows, so counting starts after it and compares two
        // draws with identical state.
        GlRecorder::Get().ResetCounts();
        Draw();
        const int first = UniformCalls();
        GlRecorder::Get().ResetCounts();
        Draw();
        const int second = UniformCalls();
        if (std::string(pool) == "0") {
            EXPECT_GT(second, 0) << "without shadows every uniform is sent every time";
            EXPECT_EQ(second, first);
        } else {
            EXPECT_EQ(second, 0);
        }
        EXPECT_EQ(GlRecorder::Get().Count("glDrawElements"), 1);
        TearDown();
        // Lets the next pass start again with its own setting. GoogleTest calls TearDown once more
        // after the last pass; by then the pointers are empty and the engine's count is zero, so
        // its own steps do nothing.
        started_ = false;
    }
}

TEST_F(GxProgX11, AttributesOnlyWhereTheProgramHasThem) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    auto enabled = [] {
        // Reads the enable flags recorded for the vertex array object bound at the moment, so it
        // has to be called after the draw.
        const gl::VertexArrayRecord& vao = gl::Layer().record->vao[gl::Layer().record->currentVao];
        return std::vector<int32_t>(vao.enabled, vao.enabled + kZuGxAttributeCount);
    };
    Draw();
    EXPECT_EQ(enabled(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0})) << "position, UV and colour";
    // Unlit without the half blend: the key drops the colour stream and the program inCol.
    material_->flags |= kMatUnlit;
    material_->SetAlphaBlend(2);
    GlRecorder::Get().ResetCounts();
    Draw();
    EXPECT_EQ(enabled(), (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0, 0})) << "the colours are never bound";
    EXPECT_EQ(GlRecorder::Get().Count("glDrawElements"), 1);
}

// Perspective through both transforms: 200 units wide at 1000 ahead with the perspective
// multiplier 160 cover 32 pixels around the centre of the 200 x 100 surface.
TEST_F(GxProgX11, ModelSpaceQuadInFrontOfTheCameraThroughEitherTransform) {
    SKIP_WITH_MESA_UNDER_ASAN();
    for (const char* transform : {"SW", "HW"}) {
        SCOPED_TRACE(transform);
        Start(std::string("Transform = ") + transform + "\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(bool(g_zuGx->modeFlags & kZuGxModeHwTransform), std::string(transform) == "HW");
        material_->SetAlphaBlend(0);
        material_->textures[0] = nullptr;
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        ZuGxSetMaterial(material_.get());
        const CZuSVec3 corners[4] = {{-100, -100, 1000}, {-100, 100, 1000}, {100, -100, 1000}, {100, 100, 1000}};
        static const CZuColour kGreen[4] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
        // The second triangle runs 2, 1, 3 to keep the winding of the first, so culling treats
        // both alike.
        static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        ZuGxSetVertStreamModelSpace(corners, 4);
        ZuGxSetColStream(kGreen, 4);
        ZuGxDrawPrims(kZuGxTriangleList, kQuad, 6);
        ZuGxFlush();
        // Half the width is 16 pixels, so the quad covers x 84 to 116 and y 34 to 66. The probes
        // keep two pixels inside or three outside these edges, clear of rounding differences
        // between the two transforms.
        for (auto [x, y, inside] : {std::tuple{100, 50, true}, {114, 50, true}, {119, 50, false}, {86, 50, true},
                                    {81, 50, false}, {100, 64, true}, {100, 69, false}, {100, 36, true},
                                    {100, 31, false}}) {
            EXPECT_EQ(ReadBack(x, y), (inside ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 255})) << x << ", " << y;
        }
        TearDown();
        started_ = false;
    }
}

int g_materialCalls = 0;
void CountMaterial(CZuMaterial* m) {
    // Counts and then passes the call on, so the drawing itself is unchanged.
    ++g_materialCalls;
    ZuGxSetMaterialHW(m);
}

TEST_F(GxProgX11, AMaterialIsAppliedAgainOnlyWhenItOrTheFogFlagChanges) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(g_zuGxDispatch[kZuGxMaterialHook], reinterpret_cast<ZuGxHook>(&ZuGxSetMaterialHW));
    g_zuGxDispatch[kZuGxMaterialHook] = reinterpret_cast<ZuGxHook>(&CountMaterial);
    static const CZuSVec2 kCorners[4] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};
    static const uint16_t kStrip[4] = {0, 1, 2, 3};
    auto strip = [] {
        ZuGxSetVertStreamScreenSpace(kCorners, 4, 3);
        ZuGxDrawPrims(kZuGxTriangleStrip, kStrip, 4);
    };
    ZuGxSetMaterial(material_.get());
    // Reset after ZuGxSetMaterial, so that the count covers the batches alone.
    g_materialCalls = 0;
    strip();
    strip();
    ZuGxFlush();
    EXPECT_EQ(g_materialCalls, 1) << "two batches, one material";
    g_materialCalls = 0;
    strip();
    g_zuGx->modeFlags |= kZuGxModeFog;
    strip();
    ZuGxFlush();
    g_zuGx->modeFlags &= ~kZuGxModeFog;
    // The strips differ in the fog flag alone, so a count of 2 shows that the second did not reuse
    // the state set for the first.
    EXPECT_EQ(g_materialCalls, 2) << "the fog flag changed";
    g_zuGxDispatch[kZuGxMaterialHook] = reinterpret_cast<ZuGxHook>(&ZuGxSetMaterialHW);
}

TEST_F(GxProgX11, BrightnessOverlayDrawsThroughTheProgrammableDrawer) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    // Level 10 is neutral and needs no overlay. Levels below it (8 and 0) and above it (15) take
    // one draw each, made during the buffer swap.
    for (auto [level, draws] : {std::pair<int16_t, int>{10, 0}, {8, 1}, {0, 1}, {15, 1}}) {
        SCOPED_TRACE(level);
        ZuGxSetBrightness(level);
        GlRecorder::Get().ResetCounts();
        ZuGxSwapBuffers();
        EXPECT_EQ(GlRecorder::Get().Count("glDrawElements"), draws);
    }
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<GLsizei> g_matrixCounts;
void RecordMatrices(GLint, GLsizei count, GLboolean, const GLfloat*) { g_matrixCounts.push_back(count); }

TEST_F(GxProgX11, AtMostThirtyTwoBonesAreSent) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t key = kZuGxKeySkinWeights | kZuGxKeySkinIndices;
    const GLuint program = ZuGxProgramLink(0, ZuGxShaderBuildKey(key, GL_VERTEX_SHADER),
                                           ZuGxShaderBuildKey(key | kZuGxKeyFragment, GL_FRAGMENT_SHADER));
    ZuGxProgramRecord record{};
    ZuGxProgramFillRecord(&record, program);
    // GL reports location -1 for a uniform the linked program does not use; uploads to it would
    // prove nothing.
    ASSERT_GE(record.uniform[kUniSkinMats], 0);
    ZuGLUseProgram(program);
    // Holds 40 matrices of 16 floats, so even the count beyond the limit has real data behind it.
    std::vector<float> bones(40 * 16, 0.0f);
    ZuGxBatch batch{};
    batch.material = material_.get();
    batch.kind = kZuGxModelSpace;
    batch.bones = bones.data();
    GlRecorder::Get().Answer(kApi_glUniformMatrix4fv, &RecordMatrices);
    for (int32_t count : {40, 32, 3, 0}) {
        SCOPED_TRACE(count);
        batch.boneCount = count;
        bones[0] = float(count);  // a new value each time, past the shadow
        g_matrixCounts.clear();
        ZuGxGLSendUniforms(&batch, record);
        ASSERT_FALSE(g_matrixCounts.empty());
        // The last matrix upload is the one for the bones: 40 is cut to 32, while 32 and 3 go
        // through unchanged.
        EXPECT_EQ(g_matrixCounts.back(), count > 32 ? 32 : count == 0 ? 2 : count) << "two identities without bones";
    }
    // Just the count of 40 is reported; exactly 32 is within the limit and stays silent.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("40 bones"), std::string::npos) << Errors()[0];
}

}  // namespace
}  // namespace zu::test
