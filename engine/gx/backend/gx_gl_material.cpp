// A material's GL state: texture stages with their cache and clamp marks, texture
// environments and combiners on GL ES 1.x, blending, depth writes, alpha test and culling.
#include "engine/core/api.h"
#include "engine/gx/backend/gx_gl_drawers.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_layer.h"

namespace zu {

namespace {

// Turns a material into GL state, sending texture changes only where they differ from what is
// recorded. ZuGxSetMaterialHW binds the stages in order through ZuGxGLBindStageTexture, each later
// stage getting a texture only if the one before it has one. It then sets blending, alpha test,
// culling and, on the fixed pipeline, the combiners, and finishes with the depth mask. The cache
// of bound textures in g_zuGxGL and the clamp mark in each texture's flags must stay true to GL,
// because matching values skip the calls.
constexpr int32_t kExtTextureEnvCombine = 32;
// Set in a texture's flags while its GL wrap mode is clamp-to-edge.
constexpr uint32_t kTexClamped = 0x1000000;

void Blend(GLenum source, GLenum destination) {
    ZuGLEnable(GL_BLEND);
    ZuGLBlendFunc(source, destination);
}

// The reference is 16.16, so 0xC000 means 0.75.
void AlphaTest(GLenum func, GLfixed reference) {
    ZuGLEnable(GL_ALPHA_TEST);
    ZuGLAlphaFuncx(func, reference);
}

void TexEnv(GLenum pname, GLint value) { ZuGLTexEnvi(GL_TEXTURE_ENV, pname, value); }

// Stage 1's environment by the material's BLEND mode.
void StageOneEnvironment(uint32_t mode) {
    // Indexed by the blend field, which must stay below 8. The last entry is a filler, as mode 7
    // returns before the table is read.
    static constexpr GLint kModes[8] = {GL_MODULATE, GL_DECAL, GL_ADD, GL_REPLACE, GL_BLEND, GL_BLEND, GL_BLEND, 0};
    ZuGLActiveTexture(GL_TEXTURE1);
    if (mode == 7) return;
    // These modes scale the RGB result by 2 or 4, which needs the combine environment; without the
    // extension they fall back to GL_BLEND from the table.
    if ((mode == 5 || mode == 6) && ZuGLHasExtension(kExtTextureEnvCombine)) {
        TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
        ZuGLTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, mode == 5 ? 2.0f : 4.0f);
        return;
    }
    TexEnv(GL_TEXTURE_ENV_MODE, kModes[mode]);
}

// The fixed pipeline's alpha comparison per alpha-test mode 1-8.
constexpr GLenum kAlphaFuncs[9] = {0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                                   GL_ALWAYS};

// Expects unit 0 to be active and leaves it active. In the dot3 case unit 0 takes the dot product
// of its texture with the incoming colour, and unit 1 multiplies that by the other texture.
void Combiners(const CZuMaterial& m, bool dot3) {
    if (dot3) {
        TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
        TexEnv(GL_COMBINE_RGB, GL_DOT3_RGB);
        TexEnv(GL_SRC0_RGB, GL_TEXTURE);
        TexEnv(GL_SRC1_RGB, GL_PREVIOUS);
        ZuGLTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        ZuGLActiveTexture(GL_TEXTURE1);
        TexEnv(GL_COMBINE_RGB, GL_MODULATE);
        TexEnv(GL_SRC0_RGB, GL_TEXTURE);
        TexEnv(GL_SRC1_RGB, GL_PREVIOUS);
        ZuGLActiveTexture(GL_TEXTURE0);
        return;
    }
    if (!m.textures[0]) return;
    TexEnv(GL_COMBINE_RGB, GL_MODULATE);
    TexEnv(GL_SRC0_RGB, GL_TEXTURE);
    TexEnv(GL_SRC1_RGB, GL_PREVIOUS);
    // This preset passes the vertex colour through as RGB, ignoring the texture's colour.
    if (m.GetEffectPreset() == 4) {
        TexEnv(GL_TEXTURE_ENV_MODE, GL_COMBINE);
        TexEnv(GL_COMBINE_RGB, GL_REPLACE);
        TexEnv(GL_SRC0_RGB, GL_PRIMARY_COLOR);
        TexEnv(GL_SRC1_RGB, GL_PREVIOUS);
    }
}

}  // namespace

// When true, the first two textures trade units, so the one used for the dot product is sampled
// first. ZuGxSetMaterialHW must use the same answer for binding and for the combiners.
bool ZuGxGLDot3Swap(const CZuMaterial& m) {
    const CZuGxContext& c = *g_zuGx;
    const uint32_t preset = m.GetEffectPreset();
    return (c.modeFlags & kZuGxModeHwRaster) && ZuGLHasExtension(kExtTextureEnvCombine) &&
           (preset == 1 || preset == 6) && (c.backEndKind == 2 || !m.technique);
}

bool ZuGxGLBindStageTexture(int32_t stage, CZuMaterial* material, CZuTexture* texture) {
    const CZuGxContext& c = *g_zuGx;
    if (stage >= g_zuGxGL.textureStages || stage >= 4) return false;
    // With this effect preset the later stages stay empty unless back end kind 3 runs with custom
    // shaders enabled.
    if (stage > 0 && material->GetEffectPreset() == 7 &&
        !(c.backEndKind == 3 && !(c.modeFlags & kZuGxModeDisableCustomShaders)))
        texture = nullptr;
    CZuTexture*& cached = g_zuGxGL.stageTexture[stage];
    // A repeated texture returns before any GL call, so the active unit may still be another one;
    // callers that need a certain unit select it themselves.
    if (cached == texture) return texture != nullptr;
    cached = texture;
    ZuGLActiveTexture(GL_TEXTURE0 + stage);
    const GLenum target = texture && (texture->flags & kTexCubeMap) ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    if (!texture) {
        if (ZuGxGLFixedFunction()) ZuGLDisable(target);
        ZuGLBindTexture(target, 0);
        return false;
    }
    if (ZuGxGLCompleteUpload(texture)) {
        // The waiting upload bound the texture on unit 0.
        g_zuGxGL.stageTexture[0] = stage == 0 ? texture : kZuGxGLStageInvalid;
        ZuGLActiveTexture(GL_TEXTURE0 + stage);
    }
    if (ZuGxGLFixedFunction()) ZuGLEnable(target);
    ZuGLBindTexture(target, texture->glName);
    if (stage < 2) {
        const uint16_t scale[2] = {uint16_t(texture->uvScale[0]), uint16_t(texture->uvScale[1])};
        ZuGxTexMatrixSetScale(&g_zuGxGL.texMatrix[stage], scale);
    }
    // Wrap modes belong to the texture object, not to the unit, so the mark travels with the
    // texture and parameters are sent only when the wanted mode differs from it.
    const bool clamp = (texture->flags & kTexClamp) || (stage == 0 && material->GetClampStage0());
    if (clamp && !(texture->flags & kTexClamped)) {
        g_zuGxGL.texParameter(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_zuGxGL.texParameter(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture->flags |= kTexClamped;
    } else if (!clamp && (texture->flags & kTexClamped)) {
        g_zuGxGL.texParameter(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        g_zuGxGL.texParameter(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
        texture->flags &= ~kTexClamped;
    }
    return true;
}

void ZuGxSetMaterialHW(CZuMaterial* material) {
    const CZuGxContext& c = *g_zuGx;
    CZuMaterial& m = *material;
    const bool kind2 = ZuGxGLFixedFunction();
    const bool dot3 = ZuGxGLDot3Swap(m);
    // For dot3 the texture at index 1 goes to unit 0 and the one at index 0 to unit 1. A stage
    // without a texture passes null on, which also unbinds what later stages held.
    const bool stage0 = ZuGxGLBindStageTexture(0, material, m.textures[dot3 ? 1 : 0]);
    const bool stage1 = ZuGxGLBindStageTexture(1, material, stage0 ? m.textures[dot3 ? 0 : 1] : nullptr);
    if (kind2 && stage1) StageOneEnvironment((m.flags & kMatBlendMask) >> kMatBlendShift);
    if (!kind2) {
        const bool stage2 = ZuGxGLBindStageTexture(2, material, stage1 ? m.textures[2] : nullptr);
        ZuGxGLBindStageTexture(3, material, stage2 ? m.textures[3] : nullptr);
    }
    // Binding may leave any unit active, and the combiner setup below works on the current one.
    ZuGLActiveTexture(GL_TEXTURE0);
    if (kind2) ZuGLShadeModel((m.flags & kMatFlat) ? GL_FLAT : GL_SMOOTH);

    bool depthWrite = true, implicitTest = false;
    const uint32_t alphaBlend = m.GetAlphaBlend();
    if (m.GetEffectPreset() == 5) {
        // Multiplies what is already in the frame by the source colour. This path leaves depth
        // writes on.
        Blend(GL_ZERO, GL_SRC_COLOR);
    } else if (ZuGxGLImplicitAlphaTest(m)) {
        ZuGLDisable(GL_BLEND);
        if (kind2) AlphaTest(GL_GREATER, 0xC000);
        implicitTest = true;
    } else {
        switch (alphaBlend) {
        case 1: Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
        case 2: Blend(GL_SRC_ALPHA, GL_ONE); break;
        case 3: Blend(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); break;
        case 4:
            Blend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            if (kind2) AlphaTest(GL_GREATER, 0);
            break;
        case 6:
        case 7: break;
        default: ZuGLDisable(GL_BLEND); break;
        }
        // The blended modes 1 to 4 test depth without writing it, so they do not hide what is
        // drawn behind them later.
        if (alphaBlend >= 1 && alphaBlend <= 4) depthWrite = false;
    }

    const uint32_t test = m.GetAlphaTest();
    // The implicit 0.75 test survives only if the material asks for no test of its own; an
    // explicit mode replaces it.
    if (kind2 && !(implicitTest && test == 0)) {
        if (test == 0) ZuGLDisable(GL_ALPHA_TEST);
        else if (test == 1 || test >= 8) AlphaTest(kAlphaFuncs[test > 8 ? 8 : test], 0);
        else AlphaTest(kAlphaFuncs[test], GLfixed(m.alphaRef * 65536 / 255));
    }

    if (m.GetCullMode() != 2 && (c.modeFlags & kZuGxModeHwTransform)) {
        // A flipped surface mirrors y and so reverses the winding. Cull mode 0 drops front faces
        // on a normal surface and back faces on a flipped one.
        const bool front = (m.GetCullMode() == 0) != ((c.flags2 & kZuGxFlag2SurfaceFlipped) != 0);
        ZuGLEnable(GL_CULL_FACE);
        ZuGLCullFace(front ? GL_FRONT : GL_BACK);
    } else {
        ZuGLDisable(GL_CULL_FACE);
    }

    if (kind2 && ZuGLHasExtension(kExtTextureEnvCombine)) Combiners(m, dot3);

    // Depth is written only if the back end's switch, the blend choice and the material's own flag
    // all allow it.
    ZuGLDepthMask(g_zuGxGL.depthWrite && depthWrite && !(m.flags & kMatNoDepthWrite));
}

}  // namespace zu
