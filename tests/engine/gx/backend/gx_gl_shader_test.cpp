// Feature keys and define texts of the built-in shaders for sample materials, the shader
// environment, shader binaries, and the object caches' eviction.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_shader_key.h"
#include "engine/gx/backend/gx_gl_shaders.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

// Describes a material and its streams in a batch, computes the shader key for one stage and
// compares the define text written from it. Batch, Vertex and Fragment form that path, and each
// call of Batch overwrites the one shared batch. The fixture fixes the number of texture stages
// and one quirk, since both change the key, and restores the global settings afterwards. Further
// tests load shader binaries from files named by a hash, build the shader environment from a
// renderer string, and follow the eviction order of the object cache.
class GxShaderKeyTest : public GxStreamTest {
protected:
    void SetUp() override {
        GxStreamTest::SetUp();
        StartHardware();
        // The stage count is global and outlives the test, so it is saved here and put back in
        // TearDown.
        stages_ = g_zuGxGL.textureStages;
        g_zuGxGL.textureStages = 4;
        // With this quirk set, the key carries no alpha blend and the expected texts below would
        // not match.
        C().quirks &= ~kZuGxAlphaBlendInFF;
        translucent_.flags |= kTexTranslucent;
    }
    void TearDown() override {
        g_zuGxGL.textureStages = stages_;
        // Fast fog is kept outside the fixture, so a test that turns it on would otherwise change
        // the fog defines of later ones.
        ZuGxShaderSetFastFog(false);
        GxStreamTest::TearDown();
    }
    // A model-space batch of the material with the streams named.
    ZuGxBatch& Batch(CZuMaterial& m, std::initializer_list<int32_t> streams, uint32_t mode = 0) {
        batch_ = {};
        batch_.material = &m;
        batch_.kind = kZuGxModelSpace;
        batch_.modeFlags = mode;
        // The key depends on whether a stream is present, so the address of one int serves for any
        // of them. Such a batch must not be drawn.
        for (int32_t s : streams) batch_.streams[s] = &dummy_;
        return batch_;
    }
    static std::string Defines(uint32_t key) {
        char text[kZuGxDefineTextSize];
        ZuGxShaderWriteDefines(key, text);
        return text;
    }
    std::string Fragment(const ZuGxBatch& b) { return Defines(ZuGxShaderComputeKey(&b, GL_FRAGMENT_SHADER)); }
    std::string Vertex(const ZuGxBatch& b) { return Defines(ZuGxShaderComputeKey(&b, GL_VERTEX_SHADER)); }

    CZuTexture plain_, translucent_;
    ZuGxBatch batch_{};
    int dummy_ = 0;
    int32_t stages_ = 0;
};

TEST_F(GxShaderKeyTest, SampleMaterialsGiveTheirDefineTexts) {
    CZuMaterial quad;  // textured, vertex-coloured, alpha-blended screen-space quad
    quad.textures[0] = &plain_;
    quad.SetAlphaBlend(1);
    ZuGxBatch& b = Batch(quad, {kZuGxBatchVerts, kZuGxBatchUV0, kZuGxBatchColours, kZuGxBatchIndices});
    b.kind = kZuGxScreenSpace;
    EXPECT_EQ(Fragment(b),
              "#define FRAGMENT \n#define UV0_STREAM \n#define COL_STREAM \n#define TEX0 \n#define ALPHA_BLEND 1\n");
    // The same batch without the FRAGMENT, texture and alpha blend lines, which do not enter the
    // vertex key.
    EXPECT_EQ(Vertex(b), "#define UV0_STREAM \n#define COL_STREAM \n");
    // Pins the bit positions as well as the text: the five defines above, each a flag or the value
    // 1, match the five bits set in this number.
    EXPECT_EQ(ZuGxShaderComputeKey(&b, GL_FRAGMENT_SHADER), 0x1001000bu);

    CZuMaterial implicit;  // alpha test 0, alpha blend 5 over a translucent texture
    implicit.textures[0] = &translucent_;
    implicit.SetAlphaBlend(5);
    // The material asks for no alpha test, yet blend 5 over a translucent texture brings
    // ALPHA_TEST 5 with it. With the plain texture below, the same blend adds none.
    EXPECT_EQ(Fragment(Batch(implicit, {kZuGxBatchUV0})),
              "#define FRAGMENT \n#define UV0_STREAM \n#define TEX0 \n#define ALPHA_TEST 5\n#define ALPHA_BLEND 5\n");
    implicit.textures[0] = &plain_;
    EXPECT_EQ(Fragment(Batch(implicit, {kZuGxBatchUV0})),
              "#define FRAGMENT \n#define UV0_STREAM \n#define TEX0 \n#define ALPHA_BLEND 5\n");

    CZuMaterial tests;
    for (uint32_t mode = 0; mode <= 8; ++mode) {
        SCOPED_TRACE(mode);
        tests.SetAlphaTest(mode);
        tests.SetAlphaBlend(0);
        tests.alphaRef = 0x80;
        // Modes 1 to 7 are written out with their number; 0 and 8 both leave the define away.
        const std::string want =
            mode >= 1 && mode <= 7 ? "#define FRAGMENT \n#define ALPHA_TEST " + std::to_string(mode) + "\n"
                                   : "#define FRAGMENT \n";
        EXPECT_EQ(Fragment(Batch(tests, {})), want) << "mode 8 (always) needs no test";
    }

    CZuMaterial dual;  // two textures, decal blend, add preset values all carried
    dual.textures[0] = &plain_, dual.textures[1] = &plain_;
    dual.SetAlphaBlend(0);
    dual.flags |= 1u << kMatBlendShift;
    dual.SetEffectPreset(3);
    EXPECT_EQ(Fragment(Batch(dual, {kZuGxBatchUV0, kZuGxBatchUV1})),
              "#define FRAGMENT \n#define UV0_STREAM \n#define UV1_STREAM \n#define TEX0 \n#define TEX1 \n"
              "#define BLEND 1\n#define EFFECT_PRESET 3\n");
    // This preset drops UV1_STREAM together with TEX1, although the material still has a second
    // texture and the batch a second UV stream.
    dual.SetEffectPreset(7);  // one stage only
    EXPECT_EQ(Fragment(Batch(dual, {kZuGxBatchUV0, kZuGxBatchUV1})),
              "#define FRAGMENT \n#define UV0_STREAM \n#define TEX0 \n#define BLEND 1\n#define EFFECT_PRESET 7\n");
    dual.SetEffectPreset(0);
    // With a single stage TEX1 disappears but UV1_STREAM stays, unlike under preset 7.
    g_zuGxGL.textureStages = 1;
    EXPECT_EQ(Fragment(Batch(dual, {kZuGxBatchUV0, kZuGxBatchUV1})),
              "#define FRAGMENT \n#define UV0_STREAM \n#define UV1_STREAM \n#define TEX0 \n#define BLEND 1\n");
}

TEST_F(GxShaderKeyTest, LightsNeedHardwareLightingAndNormalsOnlyForDiffuseOrSpecular) {
    CZuMaterial m;
    // Written as numbers, so the test also fixes where the light bits sit in the batch's mode
    // flags.
    constexpr uint32_t kAmbient = 0x1000, kDiffuse = 0x2000, kEmissive = 0x800, kSpecular = 0x4000;
    // Without hardware lighting, or on an unlit material, nothing is defined, not even the
    // normals. Ambient and emissive light work without normals; diffuse and specular fall away
    // when the stream is absent, and the normals are left out when neither of the two is on.
    struct Case {
        const char* name;
        bool hwLighting, unlit, normals;
        uint32_t lights;
        std::string defines;
    } cases[] = {
        {"software lighting", false, false, true, kAmbient | kDiffuse, ""},
        {"ambient only", true, false, true, kAmbient, "#define LIGHT_AMBIENT \n"},
        {"diffuse", true, false, true, kAmbient | kDiffuse,
         "#define NORM_STREAM \n#define LIGHT_AMBIENT \n#define LIGHT_DIFFUSE \n"},
        {"diffuse without normals", true, false, false, kEmissive | kDiffuse | kSpecular,
         "#define LIGHT_EMISSIVE \n"},
        {"specular", true, false, true, kSpecular, "#define NORM_STREAM \n#define LIGHT_SPECULAR \n"},
        {"unlit", true, true, true, kAmbient | kDiffuse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C().modeFlags = c.hwLighting ? C().modeFlags | kZuGxModeHwLighting : C().modeFlags & ~kZuGxModeHwLighting;
        m.flags = c.unlit ? m.flags | kMatUnlit : m.flags & ~kMatUnlit;
        ZuGxBatch& b = c.normals ? Batch(m, {kZuGxBatchNormals}, c.lights) : Batch(m, {}, c.lights);
        EXPECT_EQ(Vertex(b), c.defines);
    }

    // Skinned normals: bone data, normals and the batch's flags.
    C().modeFlags |= kZuGxModeHwLighting;
    m.flags &= ~kMatUnlit;
    int bones = 0;
    ZuGxBatch& b = Batch(m, {kZuGxBatchNormals}, kDiffuse | kZuGxBatchSkinNormals | kZuGxBatchMajorBone);
    // A non-null bone pointer is enough for both skinning stream defines, even though the batch
    // names neither stream.
    b.bones = &bones;
    EXPECT_EQ(Vertex(b),
              "#define NORM_STREAM \n#define SKINWEIGHT_STREAM \n#define SKININDICES_STREAM \n#define SKIN_NORMALS \n"
              "#define SKIN_MAJOR_BONE \n#define LIGHT_DIFFUSE \n");
    // Without the two flags the weights and indices remain; just the normals' skinning and the
    // major bone lines go.
    b.modeFlags &= ~(kZuGxBatchSkinNormals | kZuGxBatchMajorBone);
    EXPECT_EQ(Vertex(b),
              "#define NORM_STREAM \n#define SKINWEIGHT_STREAM \n#define SKININDICES_STREAM \n#define LIGHT_DIFFUSE \n");
    C().modeFlags &= ~kZuGxModeHwLighting;
}

TEST_F(GxShaderKeyTest, ColourFogAndQuirkRules) {
    CZuMaterial m;
    struct Case {
        const char* name;
        uint32_t materialFlags, alphaBlend, blend;
        std::string defines;
    } colour[] = {
        {"lit", 0, 0, 0, "#define COL_STREAM \n"},
        {"unlit", kMatUnlit, 0, 0, ""},
        {"unlit, half blend", kMatUnlit, 1, 0, "#define COL_STREAM \n"},
        {"replace blend", 0, 0, 3, ""},
    };
    // Vertex colours are dropped for an unlit material or for blend 3. Alpha blend 1 keeps them
    // even when unlit.
    for (const Case& c : colour) {
        SCOPED_TRACE(c.name);
        m.flags = c.materialFlags | (c.blend << kMatBlendShift);
        m.SetAlphaBlend(c.alphaBlend);
        EXPECT_EQ(Vertex(Batch(m, {kZuGxBatchColours})), c.defines);
    }

    m.flags = 0;
    EXPECT_EQ(Vertex(Batch(m, {}, kZuGxKeyFog)), "#define FOG \n");
    // The fast variant replaces the FOG line and does not add to it.
    ZuGxShaderSetFastFog(true);
    EXPECT_EQ(Vertex(Batch(m, {}, kZuGxKeyFog)), "#define FAST_FOG \n");
    Batch(m, {}, kZuGxKeyFog).kind = kZuGxScreenSpace;
    EXPECT_EQ(Vertex(batch_), "") << "screen space is never fogged";
    m.flags |= kMatNoFog;
    // The material's flag outweighs the fog bit of the batch; fast fog is still on here.
    EXPECT_EQ(Vertex(Batch(m, {}, kZuGxKeyFog)), "");

    m.flags = 0;
    m.SetAlphaBlend(2);
    C().quirks |= kZuGxAlphaBlendInFF;
    EXPECT_EQ(Fragment(Batch(m, {})), "#define FRAGMENT \n");
    C().quirks &= ~kZuGxAlphaBlendInFF;
    EXPECT_EQ(Fragment(Batch(m, {})), "#define FRAGMENT \n#define ALPHA_BLEND 2\n");

    // The vertex key is the fragment key without the fragment-only bits.
    m.textures[0] = &plain_;
    m.SetAlphaTest(3);
    ZuGxBatch& b = Batch(m, {kZuGxBatchUV0, kZuGxBatchColours}, kZuGxKeyFog);
    // Texture, alpha test, alpha blend and fog are in play together, so the mask has bits to
    // remove and bits to keep. Materials that differ just in the removed bits end up with the same
    // vertex key.
    EXPECT_EQ(ZuGxShaderComputeKey(&b, GL_VERTEX_SHADER),
              ZuGxShaderComputeKey(&b, GL_FRAGMENT_SHADER) & kZuGxVertexKeyMask);
}

TEST_F(GxShaderKeyTest, EveryDefineTogetherStaysWithinTheBuffer) {
    ZuGxShaderSetFastFog(true);
    // Sets every bit, so the 3-bit fields show 7 and the 4-bit preset shows 15. This checks the
    // longest text against the buffer, including its closing null.
    const std::string all = Defines(0xffffffffu);
    EXPECT_LT(all.size(), kZuGxDefineTextSize);
    EXPECT_NE(all.find("#define SKININDICES_STREAM \n"), std::string::npos);
    EXPECT_TRUE(all.ends_with(
        "#define TEX1 \n#define ALPHA_TEST 7\n#define BLEND 7\n#define EFFECT_PRESET 15\n#define ALPHA_BLEND 7\n"))
        << all;
    char small[20];
    ZuGxShaderWriteDefines(0xffffffffu, small, sizeof small);
    // A 20-byte buffer holds 19 characters and the null: the first line takes 18, and one
    // character of the next still fits.
    EXPECT_EQ(std::string(small), "#define FRAGMENT \n#");
}

struct Binary {
    GLenum format;
    std::string data;
};
std::vector<Binary> g_binaries;
void ShaderBinary(GLsizei count, const GLuint*, GLenum format, const void* data, GLsizei length) {
    // Copies the bytes, because the pointer need not stay valid after the call returns.
    if (count == 1) g_binaries.push_back({format, std::string(static_cast<const char*>(data), size_t(length))});
}

TEST_F(GxShaderKeyTest, ShaderBinariesLoadByTheHashOfTheirStringsAndTheCountIsChecked) {
    g_binaries.clear();
    Rec().Answer(kApi_glShaderBinary, &ShaderBinary);
    const char* const sources[] = {"first ", "second", nullptr};
    char name[40];
    // The hash runs on from string to string in source order, starting at 0, and its eight hex
    // digits name the file.
    std::snprintf(name, sizeof name, "shader_bin/%08x.bin",
                  ZuStringHashContinue("second", ZuStringHashContinue("first ", 0)));
    // A file is a 32-bit format, a 32-bit byte count and the data, both numbers with the low byte
    // first: 64 8d 00 00 reads as 0x8d64.
    auto file = [&](uint32_t count, const std::string& data) {
        std::string bytes = {char(0x64), char(0x8d), 0, 0};
        for (int i = 0; i < 4; ++i) bytes += char((count >> (8 * i)) & 0xff);
        Put(base_ / "rom" / name, bytes + data);
    };
    // The count is held against the bytes really left: 6 with five bytes present is refused, and
    // so is a huge count. A count of 0 with no data is valid and still reaches GL.
    struct Case {
        const char* what;
        uint32_t count;
        std::string data;
        bool loads;
    } cases[] = {
        {"whole", 5, "bytes", true},
        {"count past the end", 0x7ffffff0u, "bytes", false},
        {"one byte short", 6, "bytes", false},
        {"empty", 0, "", true},
    };
    ZuSerialiseOpen("ram://other.bin", 2);  // a serialisation in progress is left as it was
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_binaries.clear();
        EngineErrors().clear();
        file(c.count, c.data);
        ZuGxShaderLoadBinary(1, sources);
        // The loader uses the same serialiser, so path and direction must be back as they were,
        // after a refusal as well as after success.
        EXPECT_EQ(std::string(ZuSerialiseStateGet().path), "ram://other.bin");
        EXPECT_FALSE(ZuSerialiseIsReading());
        if (c.loads) {
            ASSERT_EQ(g_binaries.size(), 1u);
            EXPECT_EQ(g_binaries[0].format, 0x8d64u);
            EXPECT_EQ(g_binaries[0].data, c.data);
            EXPECT_FALSE(ErrorSeen("Could not load shader binary"));
        } else {
            EXPECT_TRUE(g_binaries.empty());
            EXPECT_TRUE(ErrorSeen(std::string("Could not load shader binary ") + name));
        }
    }
    g_binaries.clear();
    EngineErrors().clear();
    // Six bytes cover the four of the format and two of the count, so reading the header itself
    // must fail.
    Put(base_ / "rom" / name, std::string(6, '\x01'));  // cut inside the count
    ZuGxShaderLoadBinary(1, sources);
    EXPECT_TRUE(g_binaries.empty());
    EXPECT_TRUE(ErrorSeen("Could not load shader binary"));
    ZuSerialiseClose();

    // Without a compiler the built-in path loads the binary of the environment and its lines.
    C().quirks &= ~kZuGxCompileShaders;
    g_binaries.clear();
    ZuGxShaders().environment[0] = 0;
    // Here the environment's hash comes first and the source strings continue it, so a different
    // environment leads to a different file.
    std::snprintf(name, sizeof name, "shader_bin/%08x.bin",
                  ZuStringHashContinue("second", ZuStringHashContinue("first ", ZuStringHashContinue("", 0))));
    file(5, "bytes");
    Rec().ResetCounts();
    EXPECT_TRUE(ZuGxShaderCompile("default", 1, sources));
    EXPECT_EQ(g_binaries.size(), 1u);
    // The compile call reports success through the binary alone; the counts were reset just
    // before, so any compilation would show up here.
    EXPECT_EQ(Rec().Count("glCompileShader"), 0);
}

TEST(GxShaderEnvironment, GpuLineByRendererAndTheSettingCutToFit) {
    struct Case {
        const char* renderer;
        const char* line;
    } cases[] = {
        {"NVIDIA Tegra 2", "\n#define ZU_GX_PLATFORM_TEGRA2\n"},
        {"ANGLE (NVIDIA GeForce) SGX", "\n#define ZU_GX_PLATFORM_SGX\n"},
        {"ANGLE (NVIDIA GeForce)", ""},
        {"Adreno Z430", "\n#define ZU_GX_PLATFORM_SNAPDRAGON\n"},
        {"PowerVR SGX 540", "\n#define ZU_GX_PLATFORM_SGX\n"},
        {"Mali-400 MP", "\n#define ZU_GX_PLATFORM_MALI400\n"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer ? c.renderer : "null");
        EXPECT_STREQ(ZuGxGpuLine(c.renderer), c.line);
        char env[1024];
        ZuGxBuildShaderEnvironment("#define USER 1\n", c.renderer, env);
        EXPECT_EQ(std::string(env), std::string("#define USER 1\n") + c.line);
    }
    // A setting of 1023 bytes gives way to the GPU line.
    const std::string user(1023, 'u');
    char env[1024];
    ZuGxBuildShaderEnvironment(user.c_str(), "NVIDIA", env);
    const std::string line = "\n#define ZU_GX_PLATFORM_TEGRA2\n";
    // The GPU line takes 31 of the 1023 usable bytes, so the first 992 bytes of the setting are
    // kept and the line stays whole.
    EXPECT_EQ(std::string(env), user.substr(0, 1023 - line.size()) + line);
    // With no line to add, the full 1023 bytes fit together with the null.
    ZuGxBuildShaderEnvironment(user.c_str(), "llvmpipe", env);
    EXPECT_EQ(std::string(env), user);
}

TEST(GxObjectCache, FullCacheEvictsTheLeastRecentlyUsedAndDeletesItsObject) {
    // Static, so that the captureless lambda given to the cache can reach it; cleared next because
    // it keeps its contents when the test is repeated.
    static std::vector<GLuint> deleted;
    deleted.clear();
    CZuGxGLObjectCache cache([](GLuint object) { deleted.push_back(object); });
    // Insert returns the slot, and free slots are handed out in order, so key k sits in slot k
    // with object 1000 + k.
    for (uint32_t k = 0; k < 200; ++k) EXPECT_EQ(cache.Insert(k, 1000 + k), int32_t(k));
    EXPECT_EQ(cache.Count(), 200);
    EXPECT_EQ(cache.Find(0), 0) << "key 0 used again: key 1 is now the oldest";
    // Find renews an entry's age as well as looking it up. Key 1 is therefore evicted, its object
    // 1001 is deleted, and the new key takes over slot 1.
    EXPECT_EQ(cache.Insert(500, 5000), 1);
    EXPECT_EQ(deleted, std::vector<GLuint>{1001});
    EXPECT_EQ(cache.Find(1), -1);
    EXPECT_EQ(cache.Find(500), 1);
    EXPECT_EQ(cache.Insert(501, 5001), 2) << "then key 2";
    EXPECT_EQ(cache.Count(), 200);
    deleted.clear();
    cache.Clear();
    // Clearing hands each of the 200 remaining objects to the deleter; the list was emptied first,
    // so the two evicted ones are not counted.
    EXPECT_EQ(deleted.size(), 200u);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(cache.Find(500), -1);
    EXPECT_EQ(cache.Insert(7, 70), 0) << "the first free entry again";
    EXPECT_EQ(cache.Count(), 1);
}

}  // namespace
}  // namespace zu::test
