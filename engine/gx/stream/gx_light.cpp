// Vertex lighting: the software lighting hook (emissive, ambient, diffuse, specular, fog,
// intensity-only and the light-vector encoding of the dual-texture effects), the GL hooks,
// and environment-map coordinates.
#include <cmath>
#include <cstring>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/stream/gx_transform.h"

namespace zu {

namespace {

// Computes per-vertex colours and environment coordinates from the current context, mostly in
// fixed point where 4096 is 1.0. ZuGxLightSW first decides whether the stream's colours can be
// used as they are, then brings the light and half vectors into the space of the normals and sums
// the lighting terms per vertex. Its result is kept in the stream state and reused for the same
// index pointer. ZuGxLightBatchGLES1 instead hands the terms of a recorded batch to the
// fixed-function GL lights. The environment functions project normals onto an orthonormal basis
// made from the model-view matrix.
struct Rgba {
    int32_t c[4];
};

Rgba Bytes(uint32_t v) { return {{int32_t(v & 0xff), int32_t((v >> 8) & 0xff), int32_t((v >> 16) & 0xff), int32_t(v >> 24)}}; }
Rgba Bytes(const CZuColour& v) { return {{v.r, v.g, v.b, v.a}}; }
// Alpha is ignored here, while White tests it too, since ambient light multiplies all four
// channels.
bool Black(const CZuColour& v) { return !v.r && !v.g && !v.b; }
bool White(const CZuColour& v) { return v.r == 255 && v.g == 255 && v.b == 255 && v.a == 255; }

int32_t Dot(const CZuSVec3& n, const int32_t* l) {
    // The products are summed in 64 bits before the shift, which brings the result back to 4096 =
    // 1.0.
    return static_cast<int32_t>((int64_t(n.x) * l[0] + int64_t(n.y) * l[1] + int64_t(n.z) * l[2]) >> 12);
}

// v rotated by the transpose of a rotation whose rows are its axes.
void RotateTransposed(const int32_t m[3][3], const int32_t* v, int32_t* out) {
    for (int32_t j = 0; j < 3; ++j)
        out[j] = static_cast<int32_t>((int64_t(m[j][0]) * v[0] + int64_t(m[j][1]) * v[1] + int64_t(m[j][2]) * v[2]) >> 12);
}

// Multiplies v as a row vector, so out[j] uses column j; RotateTransposed undoes it when m is a
// pure rotation.
void Rotate(const int32_t m[3][3], const int32_t* v, int32_t* out) {
    for (int32_t j = 0; j < 3; ++j)
        out[j] = static_cast<int32_t>((int64_t(v[0]) * m[0][j] + int64_t(v[1]) * m[1][j] + int64_t(v[2]) * m[2][j]) >> 12);
}

void Normalise(int32_t* v) {
    double l = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    // A zero vector stays zero. Otherwise the length becomes 4096: (3, 4, 0) turns into (2458,
    // 3277, 0).
    if (l == 0) return;
    for (int32_t i = 0; i < 3; ++i) v[i] = static_cast<int32_t>(std::lround(v[i] * 4096.0 / l));
}

// The light direction towards the light, in the stream's own space.
void LightVector(int32_t* l) {
    const CZuGxContext& c = *g_zuGx;
    int32_t d[3] = {-c.xf.lightDir[0], -c.xf.lightDir[1], -c.xf.lightDir[2]};
    if (c.streams.vertKind == kZuGxViewSpace) {
        std::memcpy(l, d, sizeof(d));
        return;
    }
    // Turning the light back by the model rotation once spares turning each normal forward.
    RotateTransposed(c.xf.model.m, d, l);
}

// The normalised half vector, kept between draws.
void HalfVector(int32_t* h) {
    CZuGxContext& c = *g_zuGx;
    ZuGxTransformState& x = c.xf;
    int32_t d[3] = {-x.lightDir[0], -x.lightDir[1], -x.lightDir[2]}, r[3];
    Rotate(x.viewSpace.m, d, r);
    // Adds the fixed viewing direction (0, 0, -1) to the light direction in view space; their sum
    // points along the half vector.
    r[2] -= 4096;
    if (c.streams.vertKind == kZuGxModelSpace) {
        int32_t t[3];
        RotateTransposed(x.modelView.m, r, t);
        std::memcpy(r, t, sizeof(r));
    }
    // lastHalf holds the vector before normalising and serves as the key for lastHalfNorm. The two
    // must change together, or a later draw would take a result that belongs to another light or
    // matrix.
    if (std::memcmp(r, x.lastHalf, sizeof(r)) != 0) {
        std::memcpy(x.lastHalf, r, sizeof(r));
        Normalise(r);
        std::memcpy(x.lastHalfNorm, r, sizeof(r));
    }
    std::memcpy(h, x.lastHalfNorm, sizeof(x.lastHalfNorm));
}

// Packs a signed product into a byte with 128 as zero. For v = 2048 and m = 255 the product 522240
// shifts down to 63, giving 191. The two limits are where the shifted value would reach -128 and
// 127.
int32_t Encode(int32_t v, int32_t m) {
    int64_t p = int64_t(v) * m;
    if (p < -0x100000) return 0;
    if (p >= 0xfe000) return 255;
    return 128 + static_cast<int32_t>(p >> 13);
}

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

bool DotCapable() { return g_zuGx->backEndKind == 3 || ZuGLHasExtension(32); }

// One entry per vertex up to the largest index used.
int32_t VertexSpan() {
    const ZuGxStreamState& s = g_zuGx->streams;
    if (!s.drawIndices) return s.drawCount;
    // Starting at -1 makes an empty index list give a span of 0; indices 2, 7, 4 give 8.
    int32_t top = -1;
    for (int32_t i = 0; i < s.drawCount; ++i) top = s.drawIndices[i] > top ? s.drawIndices[i] : top;
    return top + 1;
}

}  // namespace

int32_t ZuGxSpecularPower(int32_t k, uint32_t e) {
    if (e == 0) return 4096;
    int64_t p = k;
    if (e <= 4) {
        for (uint32_t i = 1; i < e; ++i) p = (p * k) >> 12;
        return int32_t(p);
    }
    // Squares the base for each exponent bit and multiplies it in where the bit is set. With k =
    // 2048 and e = 5 the result goes 4096, 2048, 128, which is 4096 / 32. Each step truncates.
    int64_t result = 4096, base = k;
    for (; e; e >>= 1) {
        if (e & 1) result = (result * base) >> 12;
        base = (base * base) >> 12;
    }
    return int32_t(result);
}

const CZuColour* ZuGxLightSW(CZuMaterial* m) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    const ZuGxTransformState& x = c.xf;
    uint32_t mode = c.modeFlags;
    bool gl = mode & kZuGxModeHwRaster;
    bool textured = m->textures[0] != nullptr;
    bool unlit = textured && (m->flags & kMatUnlit);
    // With intensity lighting only the red channel is computed, then copied to green and blue.
    bool intensity = textured && (((m->flags & 1) && !(m->flags & kMatUnlit)) || (!gl && c.useRgbLighting == 0));
    bool space = s.vertKind != kZuGxScreenSpace;
    Rgba spec = Bytes(m->specular);
    // The top byte of the specular word is the exponent, not an alpha.
    uint32_t exponent = m->specular >> 24;
    bool diffuse = (mode & kZuGxModeDiffuse) && space && s.normals && !Black(x.lightDiffuse);
    bool specular = (mode & kZuGxModeSpecular) && space && s.normals && (m->specular & 0xffffff);
    bool fog = (mode & kZuGxModeFog) && space && !gl && s.current;
    bool emissive = mode & kZuGxModeEmissive, ambient = mode & kZuGxModeAmbient;
    uint32_t blend = m->GetAlphaBlend();
    uint32_t preset = m->GetEffectPreset();
    // The light-vector encoding needs a full tangent frame, so a stream without one of its three
    // arrays falls back to ordinary lighting.
    bool vectors = (preset == 1 || preset == 6) && gl && DotCapable() && s.normals && s.tangents && s.bitangents;
    const CZuColour* colours = s.colours;

    if (!vectors) {
        // Null here means that nothing would alter the stream's own colours. Blend mode 1 is
        // excluded because it forces alpha to 128, and intensity under GL because it must spread
        // red over the other channels.
        if (colours && !diffuse && !specular && !fog && blend != 1 && !(gl && intensity) &&
            (!emissive || !(c.emissive & 0xffffff)) && (!ambient || White(x.lightAmbient)))
            return nullptr;
        if (unlit) {
            if (!gl) return nullptr;
            // Unlit GL draws need no array unless blend mode 1 asks for alpha 128; that case goes
            // on to the white fill below.
            if (blend != 1) {
                s.noColours = true;
                return nullptr;
            }
        }
    }
    // Only the index pointer is compared, not the indices, lights or material. Reuse is right only
    // while s.lit is dropped whenever one of those changes.
    if (s.lit && s.litIndices == s.drawIndices) return s.lit;
    int32_t n = VertexSpan();
    auto* out = static_cast<CZuColour*>(ZuGxDrawAlloc(uint32_t(n) * sizeof(CZuColour)));
    if (!out) return nullptr;
    s.lit = out;
    s.litIndices = s.drawIndices;
    if (!vectors && unlit) {
        for (int32_t v = 0; v < n; ++v) out[v] = {255, 255, 255, 128};
        return out;
    }
    int32_t l[3] = {0, 0, 0}, h[3] = {0, 0, 0};
    if (diffuse || vectors) LightVector(l);
    if (specular || (vectors && preset == 6)) HalfVector(h);
    Rgba em = Bytes(c.emissive), am = Bytes(c.ambient), di = Bytes(c.diffuse);
    Rgba la = Bytes(x.lightAmbient), ld = Bytes(x.lightDiffuse), ls = Bytes(x.lightSpecular);
    int32_t channels = intensity ? 1 : 4;
    for (int32_t v = 0; v < n; ++v) {
        // The span can exceed the colour or normal count. Vertices past the colours use the
        // material's values, and those past the normals get no directional light.
        bool own = colours && v < s.colourCount;
        Rgba vc = own ? Bytes(colours[v]) : Rgba{};
        const CZuSVec3* nv = s.normals && v < s.normalCount ? s.normals + v : nullptr;
        if (vectors) {
            // Tangent frames are per vertex, like the normals.
            const CZuSVec3 zero{0, 0, 0};
            bool frame = v < s.normalCount;
            const CZuSVec3 &t = frame ? s.tangents[v] : zero, &b = frame ? s.bitangents[v] : zero;
            int32_t r, g, bl;
            if (preset == 1) {
                // Red and green carry the light along the tangent and bitangent, scaled by the
                // diffuse red. Blue carries the normal's share plus ambient: a dot of 2048 with d
                // = 200 and ambient 20 gives 128 + 50 + 20 = 198.
                int32_t d = own ? vc.c[0] : di.c[0];
                int32_t ambientRed = ambient ? (am.c[0] * la.c[0]) >> 8 : am.c[0];
                r = Encode(Dot(t, l), d), g = Encode(Dot(b, l), d);
                bl = Clamp255(128 + static_cast<int32_t>((int64_t(nv ? Dot(*nv, l) : 0) * d) >> 13) + ambientRed);
            } else {
                // This preset scales by the specular red, and blue holds the highlight from the
                // half vector. A normal facing away counts as 0 before the power is taken.
                int32_t k = nv ? Dot(*nv, h) : 0;
                r = Encode(Dot(t, l), spec.c[0]), g = Encode(Dot(b, l), spec.c[0]);
                bl = Encode(k < 0 ? 0 : ZuGxSpecularPower(k, exponent), spec.c[0]);
            }
            int32_t alpha = ambient ? (am.c[3] * la.c[3]) >> 8 : am.c[3];
            out[v] = {uint8_t(r), uint8_t(g), uint8_t(bl), uint8_t(alpha)};
            continue;
        }
        int32_t acc[4] = {0, 0, 0, 0};
        const Rgba& base = own ? vc : am;
        const Rgba& dBase = own ? vc : di;
        int32_t kd = diffuse && nv ? Dot(*nv, l) : 0;
        // -1 marks a vertex without a highlight. Zero would not do, since ZuGxSpecularPower
        // returns 4096 for exponent 0 and the vertex would get the full specular colour.
        int32_t ks = specular && nv ? Dot(*nv, h) : -1;
        int32_t power = ks < 0 ? 0 : ZuGxSpecularPower(ks, exponent);
        for (int32_t ch = 0; ch < channels; ++ch) {
            if (emissive) acc[ch] += em.c[ch];
            // Without ambient light the base colour enters unscaled. The division by 256 makes 255
            // times 255 come out as 254.
            acc[ch] += ambient ? (la.c[ch] * base.c[ch]) / 256 : base.c[ch];
            // Surfaces turned from the light add nothing. With kd = 2048, light 255 and base 200,
            // the product 199 is halved to 99.
            if (kd > 0) acc[ch] += static_cast<int32_t>((int64_t(kd) * ((ld.c[ch] * dBase.c[ch]) / 256)) >> 12);
            // The alpha channel takes the light's alpha alone, because the material's fourth
            // specular byte is the exponent.
            if (specular && power > 0)
                acc[ch] += static_cast<int32_t>(
                    (int64_t(power) * (ch < 3 ? (ls.c[ch] * spec.c[ch]) / 256 : ls.c[3])) >> 12);
            // No lower clamp is needed: negative dot products have been left out, so the terms
            // only add.
            acc[ch] = acc[ch] > 255 ? 255 : acc[ch];
        }
        if (intensity) acc[1] = acc[2] = acc[0], acc[3] = own ? vc.c[3] : 255;
        if (blend == 1) acc[3] = 128;
        if (fog && v < s.vertCount) {
            int32_t z = s.current[v].z;
            // The factor has 24 fraction bits: 1.0 before the near depth, 0 from the far depth on,
            // so colours fade to black. If the range is 1024 deep and fogFactor is 16384, the
            // midpoint gives 512 * 16384 = 0x800000 and 200 becomes 100. Alpha is not faded.
            int64_t factor = z < x.fogScaledNear ? 0x1000000
                             : z < x.fogScaledFar ? int64_t(x.fogScaledFar - z) * x.fogFactor
                                                  : 0;
            for (int32_t ch = 0; ch < (intensity ? 1 : 3); ++ch) acc[ch] = static_cast<int32_t>((acc[ch] * factor) >> 24);
        }
        out[v] = {uint8_t(acc[0]), uint8_t(acc[1]), uint8_t(acc[2]), uint8_t(acc[3])};
    }
    return out;
}

const CZuColour* ZuGxLightHW(CZuMaterial* m) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    // Only blend mode 1 needs a changed copy, with its alpha set to one half; otherwise null is
    // returned.
    if (!s.colours || m->GetAlphaBlend() != 1) return nullptr;
    CZuColour* out = s.lit;
    if (!out) out = static_cast<CZuColour*>(ZuGxDrawAlloc(uint32_t(s.colourCount) * sizeof(CZuColour)));
    if (!out) return nullptr;
    for (int32_t i = 0; i < s.colourCount; ++i) out[i] = s.colours[i], out[i].a = 0x80;
    // Dropping the cached array makes the next ZuGxLightSW call compute afresh; the pointer
    // returned here is not affected.
    if (!(c.modeFlags & kZuGxModeKeepLit)) s.lit = nullptr, s.litIndices = nullptr;
    return out;
}

namespace {

// Scaling by 256 takes 255 to 0xff00, just under the fixed-point 1.0 of 0x10000.
void ColourX(const CZuColour& v, GLfixed* out) { out[0] = v.r * 256, out[1] = v.g * 256, out[2] = v.b * 256, out[3] = v.a * 256; }

}  // namespace

void ZuGxLightBatchGLES1(const ZuGxBatch* b) {
    const CZuMaterial* m = b->material;
    uint32_t blend = m->GetAlphaBlend();
    uint32_t mode = b->modeFlags;
    if (m->flags & kMatUnlit) {
        ZuGLColor4x(0x10000, 0x10000, 0x10000, blend == 1 ? 0x8000 : 0x10000);
        ZuGLDisable(GL_LIGHTING);
        return;
    }
    if (!(mode & (kZuGxModeEmissive | kZuGxModeAmbient | kZuGxModeDiffuse | kZuGxModeSpecular))) {
        // Divides by 255 so that full brightness is exactly 0x10000, unlike ColourX.
        auto x = [](uint8_t v) { return GLfixed(v * 0x10000 / 255); };
        GLfixed a = x(b->ambient.a);
        ZuGLColor4x(x(b->ambient.r), x(b->ambient.g), x(b->ambient.b), blend == 1 ? a / 2 : a);
        ZuGLDisable(GL_LIGHTING);
        return;
    }
    static constexpr CZuColour kBlack = {0, 0, 0, 0}, kWhite = {255, 255, 255, 255};
    GLfixed v[4];
    ZuGLEnable(GL_LIGHTING);
    ZuGLEnable(GL_LIGHT0);
    ColourX((mode & kZuGxModeEmissive) ? b->emissive : kBlack, v);
    ZuGLMaterialxv(GL_FRONT_AND_BACK, GL_EMISSION, v);
    // With ambient lighting off, white light lets the material's ambient colour through, much as
    // ZuGxLightSW adds its base colour unscaled.
    ColourX((mode & kZuGxModeAmbient) ? b->lightAmbient : kWhite, v);
    ZuGLLightxv(GL_LIGHT0, GL_AMBIENT, v);
    ColourX(b->ambient, v);
    ZuGLMaterialxv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
    bool diffuse = mode & kZuGxModeDiffuse, specular = mode & kZuGxModeSpecular;
    ColourX(diffuse ? b->diffuse : kBlack, v);
    // Fixed-function GL takes the alpha of a lit vertex from the diffuse material, so the blend's
    // alpha has to be placed here even when diffuse lighting is off.
    v[3] = blend == 1 ? 0x8000 : (b->ambient.a + ((mode & kZuGxModeEmissive) ? b->emissive.a : 0)) * 256;
    ZuGLMaterialxv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
    if ((diffuse || specular) && b->streams[kZuGxBatchNormals]) {
        ZuGLEnable(GL_LIGHT1);
        ColourX(b->lightDiffuse, v);
        ZuGLLightxv(GL_LIGHT1, GL_DIFFUSE, v);
        float d[3] = {-b->lightDir[0] / 4096.0f, -b->lightDir[1] / 4096.0f, -b->lightDir[2] / 4096.0f}, r[3];
        if (b->kind != kZuGxViewSpace) {
            const float* mm = b->modelMatrix;
            for (int32_t j = 0; j < 3; ++j) r[j] = d[0] * mm[j] + d[1] * mm[3 + j] + d[2] * mm[6 + j];
        } else {
            std::memcpy(r, d, sizeof(r));
        }
        // A fourth component of 0 makes the light directional. GL transforms the position by the
        // model-view matrix current at this call, so that matrix must be loaded beforehand.
        GLfixed position[4] = {GLfixed(r[0] * 65536.0f), GLfixed(r[1] * 65536.0f), GLfixed(r[2] * 65536.0f), 0};
        ZuGLLightxv(GL_LIGHT1, GL_POSITION, position);
    } else {
        ZuGLDisable(GL_LIGHT1);
    }
    // GL then rescales normals after the transform; otherwise a scaled matrix would change the
    // brightness.
    ZuGLEnable(GL_NORMALIZE);
    CZuColour spec = kBlack;
    GLfixed shininess = 0;
    if (specular) {
        std::memcpy(&spec, &m->specular, 4);
        // The exponent byte becomes a 16.16 shininess and is then replaced by 255, so that it does
        // not act as the specular alpha.
        shininess = GLfixed(spec.a) * 0x10000;
        spec.a = 255;
    }
    ColourX(specular ? b->lightSpecular : kBlack, v);
    ZuGLLightxv(GL_LIGHT1, GL_SPECULAR, v);
    ColourX(spec, v);
    ZuGLMaterialxv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
    ZuGLMaterialx(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

namespace {

// First and third rows normalised, the second their cross product, the first made again.
template <typename T, typename Norm, typename Cross>
void BuildBasis(const T in[3][3], T out[3][3], Norm norm, Cross cross) {
    // The third row keeps its direction and the first is bent to be perpendicular to it, which
    // removes shear and scale. The last cross product needs no normalising, as its inputs are
    // already perpendicular unit rows. Parallel first and third rows leave zero rows.
    std::memcpy(out, in, sizeof(T) * 9);
    norm(out[0]);
    norm(out[2]);
    cross(out[2], out[0], out[1]);
    norm(out[1]);
    cross(out[1], out[2], out[0]);
}

}  // namespace

void ZuGxBuildViewBasis(const int32_t in[3][3], int32_t out[3][3]) {
    BuildBasis(in, out, &Normalise, [](const int32_t* a, const int32_t* b, int32_t* o) {
        // Two rows of length 4096 multiply to a scale of 4096 squared; the shift restores 4096.
        o[0] = static_cast<int32_t>((int64_t(a[1]) * b[2] - int64_t(a[2]) * b[1]) >> 12);
        o[1] = static_cast<int32_t>((int64_t(a[2]) * b[0] - int64_t(a[0]) * b[2]) >> 12);
        o[2] = static_cast<int32_t>((int64_t(a[0]) * b[1] - int64_t(a[1]) * b[0]) >> 12);
    });
}

void ZuGxBuildViewBasisFloat(const float in[3][3], float out[3][3]) {
    BuildBasis(
        in, out,
        [](float* v) {
            float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // A zero row is left as it is, which avoids dividing by zero.
            if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
        },
        [](const float* a, const float* b, float* o) {
            o[0] = a[1] * b[2] - a[2] * b[1], o[1] = a[2] * b[0] - a[0] * b[2], o[2] = a[0] * b[1] - a[1] * b[0];
        });
}

namespace {

// x and y of a normal against the first two basis columns.
void EnvXY(const int32_t basis[3][3], const CZuSVec3& n, int32_t* x, int32_t* y) {
    *x = static_cast<int32_t>((int64_t(basis[0][0]) * n.x + int64_t(basis[1][0]) * n.y + int64_t(basis[2][0]) * n.z) >> 12);
    *y = static_cast<int32_t>((int64_t(basis[0][1]) * n.x + int64_t(basis[1][1]) * n.y + int64_t(basis[2][1]) * n.z) >> 12);
}

}  // namespace

const CZuSVec2* ZuGxGenEnvMapUVs(CZuMaterial* m) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxStreamState& s = c.streams;
    uint32_t preset = m->GetEffectPreset();
    // Coordinates are made per normal, not per index, so an empty normal stream yields none.
    if ((preset != 2 && preset != 3) || m->technique || !s.normals || s.normalCount <= 0) return nullptr;
    auto* out = static_cast<CZuSVec2*>(ZuGxDrawAlloc(uint32_t(s.normalCount) * sizeof(CZuSVec2)));
    if (!out) return nullptr;
    int32_t basis[3][3];
    ZuGxBuildViewBasis(c.xf.modelView.m, basis);
    for (int32_t i = 0; i < s.normalCount; ++i) {
        int32_t x, y;
        EnvXY(basis, s.normals[i], &x, &y);
        // Maps -4096..4096 onto 0..4096: a normal facing along the view axis lands at 2048, the
        // middle of the map.
        out[i] = {int16_t((x >> 1) + 2048), int16_t((y >> 1) + 2048)};
    }
    return out;
}

void ZuGxGenEnvMapUVsSW(CZuMaterial*) {
    CZuGxContext& c = *g_zuGx;
    ZuGxStreamState& s = c.streams;
    // The valid flag keeps one stream from being projected again on later calls.
    if (!(c.modeFlags & kZuGxModeEnvMap) || !s.normals || s.normalCount <= 0 || s.envUVsSwValid) return;
    auto* out = static_cast<uint8_t*>(ZuGxDrawAlloc(uint32_t(s.normalCount) * 2));
    if (!out) return;
    int32_t basis[3][3];
    ZuGxBuildViewBasis(c.xf.modelView.m, basis);
    for (int32_t i = 0; i < s.normalCount; ++i) {
        int32_t x, y, e, f;
        EnvXY(basis, s.normals[i], &x, &y);
        // The low two rotation bits select a quarter turn by swapping the axes and flipping signs,
        // so the reflection follows the rotated screen. Both results are centred on 0x8000.
        switch (c.rotation & 3) {
            case 1: e = 0x8000 - 8 * y, f = 0x8000 - 8 * x; break;
            case 2: e = 0x8000 - 8 * x, f = 0x8000 + 8 * y; break;
            case 3: e = 0x8000 + 8 * y, f = 0x8000 + 8 * x; break;
            default: e = 0x8000 + 8 * x, f = 0x8000 - 8 * y; break;
        }
        // The vertical byte comes first and is inverted, the horizontal one second. In the default
        // case x = 2048 and y = 0 give e = 0xC000 and f = 0x8000, stored as 127 and 192. A
        // full-length x reaches 0x10000, which is held at 255.
        out[i * 2] = uint8_t(f < 0 ? 255 : Clamp255(255 - (f >> 8)));
        out[i * 2 + 1] = uint8_t(e > 0xffff ? 255 : Clamp255(e >> 8));
    }
    // Set only once the array is filled; after a failed allocation the flag stays clear and a
    // later call tries again.
    s.envUVsSw = out;
    s.envUVsSwValid = true;
}

}  // namespace zu
