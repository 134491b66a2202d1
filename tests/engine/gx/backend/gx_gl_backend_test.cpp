// The GL back end over the recording table on fake GL ES 1.1 and 2.0 contexts: start-up
// state per kind, a material's GL state, stage binding, per-batch depth ranges, texture
// matrices and the order in which a flush draws its lists. GL state is read from the
// layer's state cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_state_record.h"
#include "tests/engine/gx/core/gx_fixture.h"

namespace zu::test {
namespace {

// AnswerLimits is handed over as a plain function and cannot capture, so the unit count lives in a
// static that a test changes before it starts the library.
int32_t& UnitLimit() {
    static int32_t units = 4;
    return units;
}

// Stands in for glGetIntegerv during start-up. A query without a case here gets a single 0, so a
// new limit read by the back end needs its own case or it will look like none.
void AnswerLimits(GLenum name, GLint* out) {
    switch (name) {
    case GL_MAX_TEXTURE_UNITS:
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: *out = UnitLimit(); break;
    case GL_MAX_VERTEX_ATTRIBS: *out = 16; break;
    default: *out = 0; break;
    }
}

// Runs the back end on a recorded GL. SetUp only prepares the raster component and the unit limit;
// a test then picks the context itself through Start or Restart. Textures and materials made
// through the helpers belong to the fixture, so the raw pointers kept by stages, batches and
// materials stay valid until TearDown.
class GxGLBackEndTest : public GxTest {
protected:
    std::string Gx() const override { return gx_; }
    void SetUp() override {
        GxTest::SetUp();
        ZuGxProvideComponent(kZuGxHwRaster, nullptr);
        UnitLimit() = 4;
    }
    // The graphics library on a fake context of that version, with the extensions named.
    void Start(int32_t version, const std::string& extensions = "") {
        // The context, the surface size and the limits must have their answers before ZuGxInit,
        // which picks the back end kind and the number of stages from them.
        Rec().FakeContext(version, version == 0x101 ? "OpenGL ES-CM 1.1 fake" : "OpenGL ES 2.0 fake", extensions);
        Rec().AnswerSurface(640, 480);
        Rec().Answer(kApi_glGetIntegerv, &AnswerLimits);
        ZuGxInit();
        // A fatal failure returns from this function alone, not from the test. A caller that
        // cannot go on without the hardware raster has to check HasFatalFailure() itself, as the
        // tests that use Restart do.
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster);
    }
    // Settings take effect at the next start.
    void Restart(int32_t version, const std::string& gx, const std::string& extensions = "") {
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        gx_ = gx;
        // The qualified names bypass the overrides, so just the GL layer is torn down and set up
        // again. The materials and textures of the fixture survive a restart, while the raster
        // component has to be provided once more before Start.
        GlLayerTest::TearDown();
        GlLayerTest::SetUp();
        ZuGxProvideComponent(kZuGxHwRaster, nullptr);
        Start(version, extensions);
    }
    // Fetched anew on each call, because Restart sets the layer up again and a reference kept
    // across it could point at the old record.
    static const gl::StateRecord& State() { return *gl::Layer().record; }
    static bool On(GLenum capability) { return State().capability[gl::CapabilityIndex(capability)] != 0; }
    // The vector holds pointers, so a returned reference stays good when more materials are added.
    // Cull mode 2 switches face culling off; the culling test sets its own mode.
    CZuMaterial& NewMaterial() {
        materials_.push_back(std::make_unique<CZuMaterial>());
        materials_.back()->SetCullMode(2);
        return *materials_.back();
    }
    // The flags asked for are added to those the constructor sets and do not replace them. The
    // reference stays good as the vector grows, as with NewMaterial.
    CZuTexture& NewTexture(uint32_t flags = 0) {
        textures_.push_back(std::make_unique<CZuTexture>());
        textures_.back()->flags |= flags;
        textures_.back()->glName = 0;
        return *textures_.back();
    }
    void TearDown() override {
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        // The library is terminated first, while the objects its caches may point to still exist.
        // Materials go before textures because they hold plain pointers to them.
        materials_.clear();
        textures_.clear();
        GxTest::TearDown();
    }

    std::string gx_;
    std::vector<std::unique_ptr<CZuMaterial>> materials_;
    std::vector<std::unique_ptr<CZuTexture>> textures_;
};

TEST_F(GxGLBackEndTest, StartUpStatePerKind) {
    // The stage count is the smaller of what GL offers and what the settings ask for: 4 units with
    // 2 asked give 2, and 4 units with 8 asked still give 4. Reversed depth compares with
    // GL_GEQUAL, where a later draw of equal depth wins. FIFO priority makes it GL_GREATER, where
    // the earlier draw keeps the pixel.
    const struct {
        const char* name;
        int32_t version;
        std::string gx;
        int32_t units;
        int32_t kind, stages;
        GLenum depthFunc;
    } cases[] = {
        {"GL ES 1.1", 0x101, "", 4, 2, 4, 0x203},
        {"GL ES 2.0", 0x200, "", 8, 3, 8, 0x203},
        {"fewer stages asked", 0x101, "MaxTextureStages = 2\n", 4, 2, 2, 0x203},
        {"more stages than GL has", 0x101, "MaxTextureStages = 8\n", 4, 2, 4, 0x203},
        {"reversed depth", 0x101, "GlesDepthBuffFixedPoint = 0\n", 4, 2, 4, GL_GEQUAL},
        {"reversed depth, FIFO", 0x200, "GlesDepthBuffFixedPoint = 0\nDrawPriorityFIFO = 1\n", 4, 3, 4, GL_GREATER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnitLimit() = c.units;
        Restart(c.version, c.gx);
        if (HasFatalFailure()) return;
        EXPECT_EQ(g_zuGx->backEndKind, c.kind);
        EXPECT_EQ(g_zuGxGL.textureStages, c.stages);
        EXPECT_EQ(State().depthFunc, int32_t(c.depthFunc));
        EXPECT_TRUE(On(GL_DEPTH_TEST));
        EXPECT_FALSE(On(GL_CULL_FACE));
        EXPECT_FALSE(On(GL_BLEND));
        // The fake answers 16 to either version, but the field stays 0 for kind 2, since
        // fixed-function GL has no generic vertex attributes.
        EXPECT_EQ(g_zuGxGL.maxVertexAttribs, c.kind == 3 ? 16 : 0);
        // Fog mode and shade model are fixed-function state that GL ES 2.0 does not have, so they
        // are compared for kind 2 alone.
        if (c.kind == 2) {
            EXPECT_EQ(State().fogMode, GL_LINEAR);
            EXPECT_EQ(State().shadeModel, GL_SMOOTH);
            EXPECT_EQ(g_zuGxGL.texParameter != nullptr, true);
        }
    }
}

TEST_F(GxGLBackEndTest, MaterialStateOnGlEs1) {
    Start(0x101);
    CZuTexture& translucent = NewTexture(kTexTranslucent);
    // Blending turns depth writes off except under the multiply preset, which replaces the factors
    // of mode 1 and keeps writing. Mode 5 gets its implicit GL_GREATER test from a translucent
    // texture at stage 0, and an explicit alpha test takes its place: value 2 gives GL_LESS. Zeros
    // in the factor and function columns of a row without blending or test are fillers.
    const struct {
        const char* name;
        uint32_t alphaBlend, effect, alphaTest;
        bool implicit, noDepthWrite;
        bool blend;
        GLenum source, destination;
        bool alphaTestOn;
        GLenum alphaFunc;
        bool depthMask;
    } cases[] = {
        {"opaque", 0, 0, 0, false, false, false, 0, 0, false, 0, true},
        {"half blend", 1, 0, 0, false, false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, 0, false},
        {"additive", 2, 0, 0, false, false, true, GL_SRC_ALPHA, GL_ONE, false, 0, false},
        {"subtractive", 3, 0, 0, false, false, true, GL_ZERO, GL_ONE_MINUS_SRC_COLOR, false, 0, false},
        {"blend 4 drops its own test", 4, 0, 0, false, false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, 0,
         false},
        {"blend 4 with a test", 4, 0, 5, false, false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_GREATER,
         false},
        {"implicit test stays", 5, 0, 0, true, false, false, 0, 0, true, GL_GREATER, true},
        {"implicit test replaced", 5, 0, 2, true, false, false, 0, 0, true, GL_LESS, true},
        {"multiply preset", 1, 5, 0, false, false, true, GL_ZERO, GL_SRC_COLOR, false, 0, true},
        {"test never", 0, 0, 1, false, false, false, 0, 0, true, GL_NEVER, true},
        {"test always", 0, 0, 8, false, false, false, 0, 0, true, GL_ALWAYS, true},
        {"no depth writes", 0, 0, 0, false, true, false, 0, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZuMaterial& m = NewMaterial();
        m.SetAlphaBlend(c.alphaBlend);
        m.SetEffectPreset(c.effect);
        m.SetAlphaTest(c.alphaTest);
        if (c.implicit) m.textures[0] = &translucent;
        if (c.noDepthWrite) m.flags |= kMatNoDepthWrite;
        // The mask that reaches GL combines this list-wide switch with the material's own wish, so
        // it has to be on for the table to show the material's part.
        g_zuGxGL.depthWrite = true;
        ZuGxSetMaterialHW(&m);
        EXPECT_EQ(On(GL_BLEND), c.blend);
        // With blending off the record may still hold the factors of an earlier case, so they are
        // not compared. GL_ZERO is itself 0, so a 0 source in a blending row is a real
        // expectation.
        if (c.blend) {
            EXPECT_EQ(State().blendSrcRgb, int32_t(c.source));
            EXPECT_EQ(State().blendDstRgb, int32_t(c.destination));
        }
        EXPECT_EQ(On(GL_ALPHA_TEST), c.alphaTestOn);
        if (c.alphaTestOn) {
            EXPECT_EQ(State().alphaFunc, int32_t(c.alphaFunc));
        }
        EXPECT_EQ(State().depthMask != 0, c.depthMask);
    }
    CZuMaterial& m = NewMaterial();
    g_zuGxGL.depthWrite = false;
    ZuGxSetMaterialHW(&m);
    EXPECT_EQ(State().depthMask, 0) << "slot lists write no depth";
}

TEST_F(GxGLBackEndTest, CullingNeedsTheHardwareTransformAndSwapsUnderARenderSurface) {
    Restart(0x101, "Transform = HW\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwTransform);
    // Cull mode 0 drops front faces and mode 1 back faces. A flipped surface mirrors the picture
    // vertically, which reverses the winding of each triangle, so the two faces change places.
    // Without the swap, the wrong side of every model would vanish in render surfaces.
    const struct {
        int32_t cull;
        bool surface;
        bool on;
        GLenum face;
    } cases[] = {{0, false, true, GL_FRONT}, {1, false, true, GL_BACK}, {0, true, true, GL_BACK},
                 {1, true, true, GL_FRONT},  {2, false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cull << (c.surface ? " under a surface" : ""));
        CZuMaterial& m = NewMaterial();
        m.SetCullMode(c.cull);
        g_zuGx->flags2 =
            c.surface ? g_zuGx->flags2 | kZuGxFlag2SurfaceFlipped : g_zuGx->flags2 & ~kZuGxFlag2SurfaceFlipped;
        ZuGxSetMaterialHW(&m);
        EXPECT_EQ(On(GL_CULL_FACE), c.on);
        if (c.on) {
            EXPECT_EQ(State().cullFace, int32_t(c.face));
        }
    }
    g_zuGx->flags2 &= ~kZuGxFlag2SurfaceFlipped;
    // Clearing the flag at run time is enough to change the choice. The last case left culling
    // off, so this shows that mode 0, which switched it on above, no longer does.
    g_zuGx->modeFlags &= ~kZuGxModeHwTransform;
    CZuMaterial& m = NewMaterial();
    m.SetCullMode(0);
    ZuGxSetMaterialHW(&m);
    EXPECT_FALSE(On(GL_CULL_FACE)) << "software transform culls by itself";
}

TEST_F(GxGLBackEndTest, StageBindingCacheClampMarksAndTheDot3Swap) {
    Start(0x101, "GL_ARB_texture_env_combine");
    CZuMaterial& m = NewMaterial();
    CZuTexture& a = NewTexture(kTexClamp);
    CZuTexture& b = NewTexture();
    // Bit in a texture's flags that tells how its GL object is wrapped at the moment. kTexClamp is
    // the wish and this is the state, so a bind can compare the two and touch the wrap parameters
    // when they differ.
    constexpr uint32_t kClamped = 0x1000000;

    EXPECT_TRUE(ZuGxGLBindStageTexture(0, &m, &a));
    EXPECT_TRUE(a.flags & kClamped);
    const int wraps = Rec().Count("glTexParameterx");
    EXPECT_EQ(wraps, 2) << "S and T once, through the fixed-point setter";
    // The wish changes, but the stage still holds the same texture, so the next bind has nothing
    // to do and the old wrap stays.
    a.flags &= ~kTexClamp;
    EXPECT_TRUE(ZuGxGLBindStageTexture(0, &m, &a));
    EXPECT_TRUE(a.flags & kClamped) << "the stage cache keeps the bind and its wrap";

    // Marks the content of the stage as unknown, which makes the next bind go through to GL and
    // bring the wrap up to date. Code that changes a texture's clamp wish has to do likewise to
    // see an effect.
    g_zuGxGL.stageTexture[0] = kZuGxGLStageInvalid;
    EXPECT_TRUE(ZuGxGLBindStageTexture(0, &m, &a));
    EXPECT_FALSE(a.flags & kClamped) << "unclamped again after the cache was invalidated";
    m.SetClampStage0(true);
    g_zuGxGL.stageTexture[0] = kZuGxGLStageInvalid;
    ZuGxGLBindStageTexture(0, &m, &a);
    EXPECT_TRUE(a.flags & kClamped) << "the material clamps stage 0";
    g_zuGxGL.stageTexture[1] = kZuGxGLStageInvalid;
    ZuGxGLBindStageTexture(1, &m, &b);
    EXPECT_FALSE(b.flags & kClamped) << "but not stage 1";

    EXPECT_FALSE(ZuGxGLBindStageTexture(0, &m, nullptr));
    // The fake offers 4 units, so the valid stages are 0 to 3 and stage 4 is refused before
    // anything is bound.
    EXPECT_FALSE(ZuGxGLBindStageTexture(4, &m, &a)) << "past the stages";
    m.SetEffectPreset(7);
    EXPECT_FALSE(ZuGxGLBindStageTexture(1, &m, &a)) << "preset 7 keeps stage 1 empty on GL ES 1";

    CZuMaterial& dot3 = NewMaterial();
    dot3.SetEffectPreset(1);
    // Preset 1 combines with GL_DOT3_RGB in unit 0 and swaps the textures: slot 1 of the material
    // goes to stage 0 and slot 0 to stage 1. Code that reads stageTexture must not assume that
    // stage and slot numbers agree.
    dot3.textures[0] = &a, dot3.textures[1] = &b;
    ZuGxSetMaterialHW(&dot3);
    EXPECT_EQ(g_zuGxGL.stageTexture[0], &b);
    EXPECT_EQ(g_zuGxGL.stageTexture[1], &a);
    EXPECT_EQ(State().unit[0].env.combineRgb, GL_DOT3_RGB);
    CZuMaterial& plain = NewMaterial();
    plain.textures[0] = &a;
    ZuGxSetMaterialHW(&plain);
    EXPECT_EQ(g_zuGxGL.stageTexture[0], &a);
    EXPECT_EQ(g_zuGxGL.stageTexture[1], nullptr) << "stage 1 only follows a bound stage 0";
}

TEST_F(GxGLBackEndTest, DepthRangePerBatch) {
    Start(0x101);
    // Near 32 and far 0x3000 from the reset view.
    const struct {
        const char* name;
        int32_t farZ;
        int16_t zOffset;
        int32_t kind;
        bool fixedDepth;
        bool set;
        int32_t nearValue, farValue;
    } cases[] = {
        {"no offset", -1, 0, kZuGxModelSpace, true, false, 0, 0},
        {"screen space", 10, 100, kZuGxScreenSpace, true, false, 0, 0},
        {"offset narrows the near side", -1, 100, kZuGxModelSpace, true, true, 2138, 0x10000},
        {"negative offset narrows the far side", -1, -100, kZuGxModelSpace, true, true, 0, 0x10000 - 2138},
        {"reversed depth", -1, 100, kZuGxModelSpace, false, true, 0x10000 - 2138, 0},
        {"fixed far z 0", 0, 0, kZuGxModelSpace, true, true, 0, 0},
        {"fixed far z 1000", 1000, 0, kZuGxModelSpace, true, true, 63610, 63610},
        {"fixed far z 1000, reversed", 1000, 0, kZuGxModelSpace, false, true, 0x10000 - 63610, 0x10000 - 63610},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_zuGx->quirks = c.fixedDepth ? g_zuGx->quirks | kZuGxGlesDepthBuffFixedPoint
                                      : g_zuGx->quirks & ~kZuGxGlesDepthBuffFixedPoint;
        ZuGxBatch b{};
        b.farZ = c.farZ, b.zOffset = c.zOffset, b.kind = c.kind;
        int32_t n = -1, f = -1;
        ASSERT_EQ(ZuGxGLDepthRangeFor(b, &n, &f), c.set);
        // A false return means the batch needs no range of its own. The out values then carry no
        // meaning and are not compared.
        if (!c.set) continue;
        EXPECT_EQ(n, c.nearValue);
        EXPECT_EQ(f, c.farValue);
        ZuGxGLSetDepthRange(&b);
        EXPECT_TRUE(State().depthRangeFixed) << "fixed point on GL ES 1";
        EXPECT_EQ(State().depthRange.i[0], c.nearValue);
        EXPECT_EQ(State().depthRange.i[1], c.farValue);
    }
}

TEST_F(GxGLBackEndTest, TextureMatricesInFloatAndFixedPoint) {
    Start(0x101);
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "float");
        ZuGxTexMatrix r{};
        // The format has to be chosen before the reset, which writes the cells in that format.
        r.fixedPoint = fixed;
        ZuGxTexMatrixReset(&r);
        // In fixed point 1/4096 is stored as 16 and 0.5/4096 as 8. Both are exact, so one set of
        // expected values serves the two formats.
        auto at = [&](int i) { return fixed ? r.m.x[i] / 65536.0 : double(r.m.f[i]); };
        EXPECT_DOUBLE_EQ(at(0), 1.0 / 4096) << "12-bit coordinates";
        EXPECT_DOUBLE_EQ(at(15), 1.0);
        // A scale of 4096 means 1.0, so this pair is 2.0 and 0.5. The cells also carry the 1/4096
        // that brings 12-bit coordinates down to GL's range.
        const uint16_t same[2] = {4096, 4096}, twice[2] = {8192, 2048};
        r.dirty = false;
        ZuGxTexMatrixSetScale(&r, same);
        EXPECT_FALSE(r.dirty) << "an unchanged scale";
        ZuGxTexMatrixSetScale(&r, twice);
        EXPECT_DOUBLE_EQ(at(0), 2.0 / 4096);
        EXPECT_DOUBLE_EQ(at(5), 0.5 / 4096);
        // Offsets use the same 4096 for 1.0 but go into the translation cells 12 and 13 as plain
        // fractions: 2048 becomes 0.5 and -1024 becomes -0.25.
        const int16_t offset[2] = {2048, -1024};
        ZuGxTexMatrixSetOffset(&r, offset);
        EXPECT_DOUBLE_EQ(at(12), 0.5);
        EXPECT_DOUBLE_EQ(at(13), -0.25);
        EXPECT_TRUE(r.dirty);
        // Loading the matrix clears the dirty mark but leaves GL in texture matrix mode with unit
        // 1 active, so code that follows cannot count on the earlier mode or unit.
        ZuGxTexMatrixApply(&r, 1);
        EXPECT_FALSE(r.dirty);
        EXPECT_EQ(State().matrixMode, GL_TEXTURE);
        EXPECT_EQ(State().activeUnit, GL_TEXTURE1);
    }
}

// What the material hook saw at each batch of a flush.
struct Seen {
    CZuMaterial* material;
    bool depthWrite, depthTest;
    int32_t depthRange[2];
};
std::vector<Seen>& SeenDraws() {
    static std::vector<Seen> seen;
    return seen;
}
// Takes the place of the material hook, so it sees the depth state the flush has set up before it
// applies a batch's material. The material's own GL state is not applied in this test.
void RecordMaterial(CZuMaterial* m) {
    const gl::StateRecord& r = *gl::Layer().record;
    // In 16.16, whichever variant set it last.
    auto range = [&](int i) { return r.depthRangeFixed ? r.depthRange.i[i] : int32_t(r.depthRange.f[i] * 65536); };
    SeenDraws().push_back(
        {m, g_zuGxGL.depthWrite, r.capability[gl::CapabilityIndex(GL_DEPTH_TEST)] != 0, {range(0), range(1)}});
}

TEST_F(GxGLBackEndTest, FlushDrawsTheListsInOrderWithTheirDepthState) {
    Start(0x101);
    // With the TBDR quirk, batches with the implicit alpha test get a list of their own; otherwise
    // they would sit among the opaque ones.
    g_zuGx->quirks |= kZuGxTBDR | kZuGxGlesDepthBuffFixedPoint;
    CZuTexture& translucent = NewTexture(kTexTranslucent);
    std::vector<std::unique_ptr<ZuGxBatch>> batches;
    // Each batch gets its own material, so the pointer seen by the hook identifies the batch. The
    // batches live on the heap because the lists link through their headers, which must not move
    // when the vector grows.
    auto file = [&](uint32_t alphaBlend, int32_t kind, int16_t slot, bool implicit = false) {
        CZuMaterial& m = NewMaterial();
        m.SetAlphaBlend(alphaBlend);
        if (implicit) m.textures[0] = &translucent;
        batches.push_back(std::make_unique<ZuGxBatch>());
        ZuGxBatch& b = *batches.back();
        b = {};
        // Far z has to be -1 for none: the 0 left by the line above would be taken as a fixed far
        // z and pin the batch to depth 0.
        b.material = &m, b.kind = kind, b.screenSlot = slot, b.farZ = -1, b.type = kZuGxTriangleList;
        ZuGxGLAddBatch(&b);
        return &m;
    };
    // Filed out of drawing order.
    CZuMaterial* front0 = file(0, kZuGxScreenSpace, 0);
    CZuMaterial* blended = file(1, kZuGxModelSpace, 0);
    CZuMaterial* front1 = file(0, kZuGxScreenSpace, 1);
    CZuMaterial* backLast = file(0, kZuGxScreenSpace, -4);
    CZuMaterial* tested = file(5, kZuGxModelSpace, 0, true);
    CZuMaterial* back = file(0, kZuGxScreenSpace, -1);
    CZuMaterial* opaque = file(0, kZuGxModelSpace, 0);

    g_zuGxDispatch[kZuGxMaterialHook] = reinterpret_cast<ZuGxHook>(&RecordMaterial);
    SeenDraws().clear();
    ZuGxFlushHW();
    // Opaque and alpha-tested batches come first and fill the depth buffer. The back slots follow
    // at the farthest depth, so they show just where nothing was drawn. Blended batches go over
    // them, then the front slots with no depth test. On both sides the higher slot number is drawn
    // first, so slot 0 ends up on top. The blended list has depthWrite on, though its material
    // would mask the writes itself.
    const struct {
        CZuMaterial* material;
        bool depthWrite, depthTest;
        int32_t range[2];
    } expected[] = {
        {opaque, true, true, {0, 0x10000}},      {tested, true, true, {0, 0x10000}},
        {back, false, true, {0x10000, 0x10000}}, {backLast, false, true, {0x10000, 0x10000}},
        {blended, true, true, {0, 0x10000}},     {front1, false, false, {0, 0x10000}},
        {front0, false, false, {0, 0x10000}},
    };
    ASSERT_EQ(SeenDraws().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SeenDraws()[i].material, expected[i].material);
        EXPECT_EQ(SeenDraws()[i].depthWrite, expected[i].depthWrite);
        EXPECT_EQ(SeenDraws()[i].depthTest, expected[i].depthTest);
        EXPECT_EQ(SeenDraws()[i].depthRange[0], expected[i].range[0]);
        EXPECT_EQ(SeenDraws()[i].depthRange[1], expected[i].range[1]);
    }
    EXPECT_TRUE(On(GL_DEPTH_TEST)) << "back on after the front slots";
    EXPECT_FALSE(On(GL_SCISSOR_TEST));
    EXPECT_TRUE(ZuGxGLListEmpty(g_zuGx->gl.opaque) && ZuGxGLListEmpty(g_zuGx->gl.front[0]))
        << "a flush consumes its lists";

    // Nothing filed: the clear alone.
    SeenDraws().clear();
    Rec().ResetCounts();
    ZuGxClear(kZuGxClearAll);
    ZuGxFlush();
    EXPECT_TRUE(SeenDraws().empty());
    EXPECT_EQ(Rec().Count("glClear"), 1);
    EXPECT_EQ(Rec().Count("glDrawElements") + Rec().Count("glDrawArrays"), 0);

    // A depth buffer known clear since the present is not cleared again.
    static GLbitfield mask = 0;
    // The answer has to be a plain function pointer, so the lambda captures nothing and writes to
    // a static. It keeps the mask of the latest glClear.
    Rec().Answer(kApi_glClear, +[](GLbitfield m) { mask = m; });
    g_zuGxGL.depthKnownClear = true;
    ZuGxClear(kZuGxClearAll);
    ZuGxFlush();
    EXPECT_EQ(mask, GLbitfield(GL_COLOR_BUFFER_BIT));
    g_zuGxGL.depthKnownClear = false;
    ZuGxClear(kZuGxClearAll);
    ZuGxFlush();
    EXPECT_EQ(mask, GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

// The fixed-function state each draw of a list saw.
struct FixedDraw {
    bool fog, normals, colours, texCoords, colourMaterial;
    int32_t fogStart, fogEnd, colourAlpha;
};
std::vector<FixedDraw>& FixedDraws() {
    static std::vector<FixedDraw> draws;
    return draws;
}
// Called from inside the recorded glDrawElements, so it sees the state that very draw uses. Fog
// and colour are read as 16.16 integers, which fits the fixed-point setters of GL ES 1.
void RecordFixedDraw() {
    const gl::StateRecord& r = *gl::Layer().record;
    auto on = [&](GLenum c) { return r.capability[gl::CapabilityIndex(c)] != 0; };
    FixedDraws().push_back({on(GL_FOG), r.clientArray[1] != 0, r.clientArray[2] != 0, r.unit[0].coordArray != 0,
                            on(GL_COLOR_MATERIAL), r.fogStart.v.i[0], r.fogEnd.v.i[0], r.colour.v.i[3]});
}

class GxGLFixedDrawerTest : public GxGLBackEndTest {
protected:
    // Returns a constant and not gx_, so a settings text passed to Restart would not come through
    // here.
    std::string Gx() const override { return "Transform = HW\nLighting = HW\n"; }
};

TEST_F(GxGLFixedDrawerTest, FogNormalsColoursAndCoordinatesPerBatch) {
    Start(0x101);
    ASSERT_EQ(g_zuGx->modeFlags & (kZuGxModeHwTransform | kZuGxModeHwLighting),
              (kZuGxModeHwTransform | kZuGxModeHwLighting));
    Rec().Answer(kApi_glDrawElements, +[](GLenum, GLsizei, GLenum, const void*) { RecordFixedDraw(); });
    g_zuGx->xf.fogNear = 100, g_zuGx->xf.fogFar = 1000;
    static const CZuSVec3 kCorners[3] = {{0, 0, 100}, {10, 0, 100}, {0, 10, 100}};
    static const CZuSVec3 kNormals[3] = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
    static const CZuColour kColours[3] = {};
    static const uint16_t kIndices[3] = {0, 1, 2};
    CZuTexture& texture = NewTexture();
    CZuMaterial& plain = NewMaterial();
    CZuMaterial& other = NewMaterial();  // keeps the two normal batches from merging
    CZuMaterial& half = NewMaterial();
    half.SetAlphaBlend(1);
    CZuMaterial& textured = NewMaterial();
    textured.textures[0] = &texture;
    // The normal array is switched on when a light needs it, not just because the batch has
    // normals. A texture keeps the coordinate array on even without a coordinate stream. With no
    // colour array the material's alpha is the constant colour: half blend gives 0x8000, which is
    // 0.5 in 16.16, and the others 0x10000.
    const struct {
        const char* name;
        CZuMaterial* material;
        uint32_t modeFlags;
        bool normals, colours;
        FixedDraw expected;
    } cases[] = {
        {"fogged, coloured", &plain, kZuGxModeFog, false, true, {true, false, true, false, true, 100 << 16, 1000 << 16, 0}},
        {"unfogged, half alpha", &half, 0, false, false, {false, false, false, false, false, 0, 0, 0x8000}},
        {"diffuse light with normals", &plain, kZuGxModeDiffuse, true, false, {false, true, false, false, false, 0, 0, 0x10000}},
        {"normals without a light", &other, 0, true, false, {false, false, false, false, false, 0, 0, 0x10000}},
        {"texture without coordinates", &textured, 0, false, false, {false, false, false, true, false, 0, 0, 0x10000}},
    };
    std::vector<std::unique_ptr<ZuGxBatch>> batches;
    // A list made by hand, with its head as the end mark, goes straight to the drawer. No sorting
    // takes place, so the draws can be matched to the cases by index.
    ZuGxListNode head;
    head.prev = head.next = &head;
    for (const auto& c : cases) {
        batches.push_back(std::make_unique<ZuGxBatch>());
        ZuGxBatch& b = *batches.back();
        b = {};
        b.material = c.material, b.kind = kZuGxModelSpace, b.type = kZuGxTriangleList, b.farZ = -1;
        b.modeFlags = g_zuGx->modeFlags | c.modeFlags;
        // Cells 0, 4 and 8 are the diagonal; with the rest zero the matrix changes nothing.
        b.drawMatrix[0] = b.drawMatrix[4] = b.drawMatrix[8] = 1;
        b.vertexCount = 3, b.indexCount = 3, b.minIndex = 0, b.maxIndex = 2;
        b.streams[kZuGxBatchVerts] = kCorners;
        b.streams[kZuGxBatchIndices] = kIndices;
        if (c.normals) b.streams[kZuGxBatchNormals] = kNormals;
        if (c.colours) b.streams[kZuGxBatchColours] = kColours;
        // Appends at the tail. The old tail is read through head.prev twice, so head.prev has to
        // be overwritten last.
        b.header.prev = head.prev, b.header.next = &head;
        head.prev->next = &b.header, head.prev = &b.header;
    }
    FixedDraws().clear();
    ZuGxGLDrawListFixed(&head);
    // One draw per batch is expected; had two batches merged, the indices below would no longer
    // match the cases.
    ASSERT_EQ(FixedDraws().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const FixedDraw& seen = FixedDraws()[i];
        const FixedDraw& want = cases[i].expected;
        EXPECT_EQ(seen.fog, want.fog);
        EXPECT_EQ(seen.normals, want.normals);
        EXPECT_EQ(seen.colours, want.colours);
        EXPECT_EQ(seen.colourMaterial, want.colourMaterial);
        EXPECT_EQ(seen.texCoords, want.texCoords);
        if (want.fog) {
            EXPECT_EQ(seen.fogStart, want.fogStart);
            EXPECT_EQ(seen.fogEnd, want.fogEnd);
        }
        if (!want.colours) {
            EXPECT_EQ(seen.colourAlpha, want.colourAlpha);
        }
    }
    EXPECT_FALSE(On(GL_FOG)) << "off after the pass";
}

}  // namespace
}  // namespace zu::test
