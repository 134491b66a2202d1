// Feature keys and define texts of the built-in shaders.
#include "engine/gx/backend/gx_gl_shader_key.h"

#include <algorithm>
#include <cstdio>

#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/backend/gx_gl_lists.h"
#include "engine/gx/backend/gx_gl_shaders.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_headers.h"

namespace zu {

namespace {

// Indexed by key bit, so the order has to match the kZuGxKey constants: entry 16, TEX0, belongs to
// 1 << 16.
const char* const kBitNames[18] = {
    "FRAGMENT",         "UV0_STREAM",    "UV1_STREAM",      "COL_STREAM",         "NORM_STREAM",   "TANGENT_STREAM",
    "BITANGENT_STREAM", "SKINWEIGHT_STREAM", "SKININDICES_STREAM", "SKIN_NORMALS", "SKIN_MAJOR_BONE",
    "LIGHT_EMISSIVE",   "LIGHT_AMBIENT", "LIGHT_DIFFUSE",   "LIGHT_SPECULAR",     "FOG",           "TEX0",
    "TEX1",
};

// Changes the define for bit 15 but not the key, so one key can stand for two texts. It should be
// settled before any define text is written.
bool g_fastFog = false;

bool Has(const ZuGxBatch* b, int32_t stream) { return b->streams[stream] != nullptr; }

uint32_t BlendMode(const CZuMaterial& m) { return (m.flags & kMatBlendMask) >> kMatBlendShift; }

}  // namespace

const char* ZuGxShaderBitName(int32_t bit) {
    if (bit < 0 || bit >= 18) return "";
    return bit == 15 && g_fastFog ? "FAST_FOG" : kBitNames[bit];
}

void ZuGxShaderSetFastFog(bool on) { g_fastFog = on; }

int32_t ZuGxShaderStageCount() { return g_zuGxGL.textureStages; }

// Collects what the batch offers and the material wants into one number, so batches that need the
// same shader get the same key. Low bits are switches named by kBitNames; the four small values
// above bit 17 are filled in for fragment shaders only.
uint32_t ZuGxShaderComputeKey(const ZuGxBatch* batch, uint32_t shaderType) {
    const CZuMaterial& m = *batch->material;
    const CZuGxContext& c = *g_zuGx;
    const bool fragment = shaderType == GL_FRAGMENT_SHADER;
    uint32_t key = fragment ? kZuGxKeyFragment : 0;
    if (m.textures[0] && Has(batch, kZuGxBatchUV0)) key |= kZuGxKeyUV0;
    // A coordinate bit needs both a texture and a stream; either one alone leaves it clear.
    if (m.textures[1] && Has(batch, kZuGxBatchUV1)) key |= kZuGxKeyUV1;
    // Blend mode 3 replaces the colour with the second texture, so vertex colours would be wasted.
    // Unlit materials use them only with alpha blend mode 1.
    if (Has(batch, kZuGxBatchColours) && BlendMode(m) != 3 && (!(m.flags & kMatUnlit) || m.GetAlphaBlend() == 1))
        key |= kZuGxKeyColour;
    if (batch->bones) key |= kZuGxKeySkinWeights | kZuGxKeySkinIndices;

    if ((c.modeFlags & kZuGxModeHwLighting) && !(m.flags & kMatUnlit)) {
        // The batch's light bits sit at the same positions as the key's, so they are copied
        // without shifting.
        key |= batch->modeFlags & kZuGxKeyLightBits;
        if (Has(batch, kZuGxBatchNormals) && (key & (kZuGxKeyDiffuse | kZuGxKeySpecular))) key |= kZuGxKeyNormal;
        else key &= ~(kZuGxKeyDiffuse | kZuGxKeySpecular);
    }
    if ((batch->modeFlags & kZuGxKeyFog) && batch->kind != kZuGxScreenSpace && !(m.flags & kMatNoFog))
        key |= kZuGxKeyFog;

    // The built-in shaders have two samplers, so further stages would have no effect.
    int32_t stages = std::min(ZuGxShaderStageCount(), 2);
    if (m.GetEffectPreset() == 7 || (m.technique && (c.modeFlags & kZuGxModeDisableCustomShaders))) {
        // Runs after the coordinate bits are set, because it takes the second one back out and
        // leaves a single texture.
        key &= ~kZuGxKeyUV1;
        stages = 1;
    }
    if (fragment) {
        for (int32_t i = 0; i < stages; ++i)
            if (m.textures[i]) key |= kZuGxKeyTex0 << i;
        key |= m.GetEffectPreset() << kZuGxKeyEffectShift;
        key |= BlendMode(m) << kZuGxKeyBlendShift;
        const uint32_t test = m.GetAlphaTest();
        if (test >= 1 && test <= 7) key |= test << kZuGxKeyAlphaTestShift;
        else if (test == 0 && ZuGxGLImplicitAlphaTest(m)) key |= 5u << kZuGxKeyAlphaTestShift;
        if (!(c.quirks & kZuGxAlphaBlendInFF)) key |= m.GetAlphaBlend() << kZuGxKeyAlphaBlendShift;
    }
    // Comes after the lighting block, which decides whether the normal bit is set at all.
    if ((key & kZuGxKeyNormal) && (key & kZuGxKeySkinWeights) && (batch->modeFlags & kZuGxBatchSkinNormals)) {
        key |= kZuGxKeySkinNormals;
        if (batch->modeFlags & kZuGxBatchMajorBone) key |= kZuGxKeySkinMajorBone;
    }
    return key;
}

// Writes one line per set switch and one per nonzero value. Zero values are left out because the
// fragment source defines them as 0 itself. Text that does not fit is cut off without notice, but
// stays terminated.
void ZuGxShaderWriteDefines(uint32_t key, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t at = 0;
    out[0] = 0;
    auto append = [&](const char* format, auto value) {
        if (at >= size) return;
        int n = std::snprintf(out + at, size - at, format, value);
        // snprintf returns the length it wanted, not what it wrote, so the position is held at the
        // terminator; later appends then have room for nothing but another terminator.
        if (n > 0) at = std::min(size - 1, at + size_t(n));
    };
    for (int32_t bit = 0; bit < 18; ++bit)
        if (key & (1u << bit)) append("#define %s \n", ZuGxShaderBitName(bit));
    // Takes the fields back out of the key: 0xA00000 shifted right by 21 is 5 and gives "#define
    // ALPHA_TEST 5".
    const uint32_t alphaTest = (key >> kZuGxKeyAlphaTestShift) & 7, blend = (key >> kZuGxKeyBlendShift) & 7,
                   effect = (key >> kZuGxKeyEffectShift) & 15, alphaBlend = (key >> kZuGxKeyAlphaBlendShift) & 7;
    if (alphaTest) append("#define ALPHA_TEST %d\n", int(alphaTest));
    if (blend) append("#define BLEND %d\n", int(blend));
    if (effect) append("#define EFFECT_PRESET %d\n", int(effect));
    if (alphaBlend) append("#define ALPHA_BLEND %d\n", int(alphaBlend));
}

}  // namespace zu
