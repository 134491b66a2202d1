// The built-in shaders on Mesa's GL ES 3 under Xvfb: keys covering every define and value
// compile and link, program records find their uniforms, and the shadow pool runs out.
// Skipped where Xvfb cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_shader_key.h"
#include "engine/gx/backend/gx_gl_shaders.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "tests/engine/gx/gl/gl_x11_fixture.h"

namespace zu::test {
namespace {

// Compiles and links the built-in shaders on a real GL ES 3 context and checks the caches and the
// uniform shadow pool behind them. The fixture brings up the layer, registers do-nothing
// components and then initialises the graphics library, which creates the shader state that
// ZuGxShaders() returns. The tests either build a program straight from a key and hand it to a
// record or the cache, or let a batch choose one through ZuGxSelectProgram. A test must call Start
// first and stop if that skipped or failed.
void Nothing() {}

class GxShaderX11 : public GlLayerX11 {
protected:
    void Start(const std::string& gx = "", const std::string& k7q = "") {
        StartLayer("SysGlesVersion = 3\n" + k7q + "[GX]\n" + gx);
        // A skip or fatal assertion inside StartLayer returns only from that function, so the
        // state is tested here, and again in each test after Start.
        if (IsSkipped() || HasFatalFailure()) return;
        static const ZuGxHook kTable[kZuGxCandidateCount] = {&Nothing, &Nothing, &Nothing,
                                                             &Nothing, &Nothing, &Nothing};
        for (int32_t k = 0; k < kZuGxComponentCount; ++k) ZuGxProvideComponent(ZuGxComponent(k), kTable);
        ZuGxInit();
        ASSERT_EQ(g_zuGx->backEndKind, 3);
        ASSERT_TRUE(g_zuGx->quirks & kZuGxCompileShaders) << "Mesa reports a compiler";
        ASSERT_TRUE(ZuGxShaders().started) << "the back end's start-up made the caches";
    }
    void TearDown() override {
        // The first test switches fast fog on; switching it off here keeps the setting from
        // reaching the next test.
        ZuGxShaderSetFastFog(false);
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        // The layer goes down last, after the loop has undone each counted ZuGxInit, because the
        // library runs on top of it.
        GlLayerX11::TearDown();
    }
    static std::string ShaderLog(GLuint shader) {
        char log[2048] = {};
        ZuGLGetShaderInfoLog(shader, sizeof log, nullptr, log);
        return log;
    }
    // Builds and links the key's program; the failure names the defines and GL's log.
    static GLuint Program(uint32_t key) {
        char defines[kZuGxDefineTextSize];
        ZuGxShaderWriteDefines(key | kZuGxKeyFragment, defines);
        const GLuint fragment = ZuGxShaderBuildKey(key | kZuGxKeyFragment, GL_FRAGMENT_SHADER);
        // Bits outside the vertex mask are dropped, so keys that differ only in those bits ask for
        // the same vertex shader.
        const GLuint vertex = ZuGxShaderBuildKey(key & kZuGxVertexKeyMask, GL_VERTEX_SHADER);
        GLint ok = 0;
        ZuGLGetShaderiv(fragment, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok) << defines << ShaderLog(fragment);
        ZuGLGetShaderiv(vertex, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok) << defines << ShaderLog(vertex);
        // The compile checks do not stop the function, so a broken shader still reaches the link
        // and that log is reported too.
        const GLuint program = ZuGxProgramLink(0, vertex, fragment);
        ZuGLGetProgramiv(program, GL_LINK_STATUS, &ok);
        char log[2048] = {};
        ZuGLGetProgramInfoLog(program, sizeof log, nullptr, log);
        EXPECT_TRUE(ok) << defines << log;
        return program;
    }
};

uint32_t Value(uint32_t value, int32_t shift) { return value << shift; }

TEST_F(GxShaderX11, KeysCoveringEveryDefineAndValueCompileAndLink) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    const uint32_t uvs = kZuGxKeyUV0 | kZuGxKeyTex0, both = uvs | kZuGxKeyUV1 | kZuGxKeyTex1;
    const uint32_t lights = kZuGxKeyEmissive | kZuGxKeyAmbient | kZuGxKeyDiffuse | kZuGxKeySpecular;
    const uint32_t skin = kZuGxKeySkinWeights | kZuGxKeySkinIndices | kZuGxKeyNormal | lights;
    // With the loops below this makes 61 keys: 8 chosen combinations, 17 single bits, 21 for the
    // three fields that run to 7, and 15 effects.
    std::vector<uint32_t> keys = {
        0,
        both | kZuGxKeyColour | kZuGxKeyNormal | kZuGxKeyTangent | kZuGxKeyBitangent | lights | kZuGxKeyFog,
        lights,  // normals declared for the lights without a normal stream
        skin,
        skin | kZuGxKeySkinNormals,
        skin | kZuGxKeySkinNormals | kZuGxKeySkinMajorBone,
        kZuGxKeyUV1 | kZuGxKeyTex1 | kZuGxKeyTex0,  // one varying carries UV1
        0x3ffffu | Value(7, kZuGxKeyAlphaTestShift) | Value(7, kZuGxKeyBlendShift) |
            Value(15, kZuGxKeyEffectShift) | Value(7, kZuGxKeyAlphaBlendShift),
    };
    // A bit on its own catches code that compiles only when some other define is present.
    for (int32_t bit = 1; bit < 18; ++bit) keys.push_back(1u << bit);
    for (uint32_t v = 1; v <= 7; ++v) {
        keys.push_back(uvs | kZuGxKeyColour | Value(v, kZuGxKeyAlphaTestShift));
        keys.push_back(both | Value(v, kZuGxKeyBlendShift));
        keys.push_back(Value(v, kZuGxKeyAlphaBlendShift));
    }
    for (uint32_t v = 1; v <= 15; ++v) keys.push_back(uvs | kZuGxKeyColour | Value(v, kZuGxKeyEffectShift));
    for (uint32_t key : keys) {
        SCOPED_TRACE(key);
        Program(key);
    }

    // Set after the loop, so the keys above compile without fast fog and the two below with it.
    ZuGxShaderSetFastFog(true);
    Program(uvs | kZuGxKeyFog | kZuGxKeyColour | Value(5, kZuGxKeyAlphaTestShift));
    // Replaces the environment text used by later builds, so the last program is built as for that
    // renderer while Mesa does the compiling.
    ZuGxBuildShaderEnvironment("", "NVIDIA Tegra", ZuGxShaders().environment);
    Program(uvs | kZuGxKeyFog | Value(5, kZuGxKeyAlphaTestShift));
    EXPECT_EQ(ZuGLGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GxShaderX11, RecordsFindTheirUniformsUntilThePoolRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    // 80 bytes: the matrix (64), the sampler (4) and the UV offset (8); then the UV scale
    // finds no room.
    Start("ShaderUniformShadowMem = 80\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(ZuGxShaders().poolRemaining, 80u);
    ZuGxProgramRecord first{}, second{};
    ZuGxProgramFillRecord(&first, Program(kZuGxKeyUV0 | kZuGxKeyTex0 | kZuGxKeyColour));
    EXPECT_GE(first.uniform[kUniPMVMat], 0);
    EXPECT_GE(first.uniform[kUniUVScale], 0);
    EXPECT_GE(first.uniform[kUniSampler0], 0);
    EXPECT_EQ(first.uniform[kUniMVMat], -1) << "not in the built-in shaders";
    EXPECT_EQ(first.uniform[kUniSkinMats], -1);
    EXPECT_NE(first.shadow[kUniPMVMat], nullptr);
    EXPECT_NE(first.shadow[kUniSampler0], nullptr);
    EXPECT_NE(first.shadow[kUniUVOffset], nullptr);
    EXPECT_EQ(first.shadow[kUniUVScale], nullptr) << "the pool ran out";
    // A uniform the program lacks gets no shadow and takes no pool space, which is why 64 + 4 + 8
    // leaves exactly 4 of the 80 bytes.
    EXPECT_EQ(first.shadow[kUniMVMat], nullptr);
    EXPECT_EQ(first.attrib[kAttrVert], 0) << "bound in table order";
    EXPECT_EQ(first.attrib[kAttrUV0], 1);
    EXPECT_EQ(first.attrib[kAttrCol], 2);
    EXPECT_EQ(first.attrib[kAttrNorm], -1);
    EXPECT_EQ(first.attribCount, 3);

    ZuGxProgramFillRecord(&second, Program(kZuGxKeyUV0 | kZuGxKeyTex0));
    EXPECT_GE(second.uniform[kUniPMVMat], 0);
    EXPECT_EQ(second.shadow[kUniPMVMat], nullptr) << "the pool is used up";
    EXPECT_EQ(second.shadow[kUniMaterialAmbient], nullptr);
    // A request that does not fit does not end the search: with 4 bytes left the 64-byte matrix
    // gets nothing, yet the 4-byte sampler after it still fits.
    EXPECT_EQ(ZuGxShaders().poolRemaining, 0u) << "the last 4 bytes went to the sampler";
}

TEST_F(GxShaderX11, ProgramsAreCachedByKeyAndDroppedWithTheContext) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    CZuMaterial m;
    m.SetAlphaBlend(0);
    const int colours = 0;
    ZuGxBatch b{};
    b.material = &m;
    b.streams[kZuGxBatchColours] = &colours;
    GLuint first = 0, again = 0;
    ZuGxProgramRecord *record = nullptr, *same = nullptr;
    ASSERT_TRUE(ZuGxSelectProgram(&b, &first, &record));
    // Counting starts after the first selection, so a zero count speaks for the second alone.
    GlRecorder::Get().ResetCounts();
    ASSERT_TRUE(ZuGxSelectProgram(&b, &again, &same));
    EXPECT_EQ(again, first);
    EXPECT_EQ(same, record);
    EXPECT_EQ(GlRecorder::Get().Count("glCreateProgram") + GlRecorder::Get().Count("glCreateShader"), 0)
        << "found by its key";
    EXPECT_EQ(ZuGxShaders().programs->Count(), 1);
    EXPECT_EQ(ZuGxShaders().shaders->Count(), 2);
    ASSERT_TRUE(GlRecorder::Get().SuspendRegistered());
    GlRecorder::Get().Suspend();
    EXPECT_EQ(ZuGxShaders().programs->Count(), 0) << "context loss empties both caches";
    EXPECT_EQ(ZuGxShaders().shaders->Count(), 0);
    GlRecorder::Get().Resume();
}

TEST_F(GxShaderX11, AFullProgramCacheEvictsAndReusesTheEntrysShadows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    // On the fixture's 1 MiB heap 6: the layer lets a shader's source go once it is compiled.
    Start("ShaderUniformShadowMem = 100000\n");
    if (IsSkipped() || HasFatalFailure()) return;
    CZuGxProgramCache& cache = *ZuGxShaders().programs;
    // The low four bits of n go to the effect field and the rest to the blend field: 37 gives
    // effect 5 and blend 2. The result is the index of the entry filled.
    auto add = [&](uint32_t n) {
        const uint32_t key = Value(n & 15, kZuGxKeyEffectShift) | Value(n >> 4, kZuGxKeyBlendShift) | kZuGxKeyColour;
        return cache.Insert(key, Program(key));
    };
    for (uint32_t n = 0; n < 200; ++n) add(n);
    ASSERT_EQ(cache.Count(), 200);
    // Read once the cache is full, so whatever the next two inserts took from the pool would show
    // as a difference.
    const uint32_t left = ZuGxShaders().poolRemaining;
    GlRecorder::Get().ResetCounts();
    EXPECT_EQ(add(200), 0) << "the oldest entry";
    EXPECT_EQ(add(201), 1);
    EXPECT_EQ(GlRecorder::Get().Count("glDeleteProgram"), 2) << "the evicted programs are deleted";
    EXPECT_EQ(ZuGxShaders().poolRemaining, left) << "their shadows serve the new programs";
    // Entry 1 now belongs to the program for 201 and still has a matrix shadow, taken over from
    // the program it replaced.
    EXPECT_NE(cache.RecordAt(1).shadow[kUniPMVMat], nullptr);
}

}  // namespace
}  // namespace zu::test
