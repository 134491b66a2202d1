// The uniform values of a batch, sent only where they differ from the program's shadows.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/gx/backend/gx_gl_lists.h"
#include "engine/gx/backend/gx_gl_prog.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_entry_points.h"

namespace zu {

namespace {

struct Vec3 {
    float x, y, z;
};
float Dot(const float* a, Vec3 v) { return a[0] * v.x + a[1] * v.y + a[2] * v.z; }

// Reads only the first nine floats of m, so a matrix with a translation after them can be passed
// as it is.
void Orthonormal(const float* m, float out[3][3]) {
    float in[3][3];
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) in[i][j] = m[i * 3 + j];
    ZuGxBuildViewBasisFloat(in, out);
}

Vec3 Normalised(Vec3 v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector stays zero instead of turning into NaNs.
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 0, 0};
}

// Uploads uniform u unless the program's shadow already holds the same bytes. glUniform calls
// write to the program in use, so r must be that program's record; otherwise the shadow and GL
// drift apart. A uniform without a shadow is sent each time.
void Send(const ZuGxProgramRecord& r, int32_t u, const float* value, int32_t floats) {
    const GLint at = r.uniform[u];
    if (at < 0) return;
    if (float* shadow = r.shadow[u]) {
        // The comparison is bitwise and covers only the floats passed. 0.0 and -0.0 count as
        // different, which costs just an extra upload.
        if (std::memcmp(shadow, value, size_t(floats) * sizeof(float)) == 0) return;
        std::memcpy(shadow, value, size_t(floats) * sizeof(float));
    }
    switch (kZuGxUniforms[u].form) {
    case kFormFloat: ZuGLUniform1fv(at, 1, value); break;
    case kFormVec2: ZuGLUniform2fv(at, 1, value); break;
    case kFormVec3: ZuGLUniform3fv(at, 1, value); break;
    case kFormVec4: ZuGLUniform4fv(at, 1, value); break;
    // Matrix counts follow from the float count: 32 floats in the 4×4 form are two matrices. ES
    // 2.0 accepts only GL_FALSE for the transpose argument.
    case kFormMat3: ZuGLUniformMatrix3fv(at, floats / 9, GL_FALSE, value); break;
    case kFormMat4: ZuGLUniformMatrix4fv(at, floats / 16, GL_FALSE, value); break;
    // Integer uniforms also travel as floats, so that one shadow format serves all forms; they are
    // converted back here.
    case kFormInt: ZuGLUniform1i(at, GLint(value[0])); break;
    case kFormIVec2: ZuGLUniform2i(at, GLint(value[0]), GLint(value[1])); break;
    }
}

// Takes the float count from the array itself, so it cannot disagree with the value. Pointers need
// the four-argument form.
template <size_t N>
void Send(const ZuGxProgramRecord& r, int32_t u, const float (&value)[N]) {
    Send(r, u, value, int32_t(N));
}

void SendColour(const ZuGxProgramRecord& r, int32_t u, CZuColour c) {
    float v[4];
    ZuGxUniformColour(c, v);
    Send(r, u, v);
}

CZuColour Bytes(uint32_t rgba) {
    // The lowest byte goes to the first member: 0x04030201 gives 1, 2, 3, 4.
    return {uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24)};
}

// The same three conditions under which ZuGxShaderComputeKey sets the fog bit; the two need to
// stay in step.
bool Fogged(const ZuGxBatch* b) {
    return (b->modeFlags & kZuGxModeFog) && b->kind != kZuGxScreenSpace && !(b->material->flags & kMatNoFog);
}

void SendSkin(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    if (r.uniform[kUniSkinMats] < 0) return;
    // Sent for a batch without bones, so that a skinning program reads identity for bone indices 0
    // and 1 rather than the matrices of an earlier batch.
    static const float kTwoIdentities[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (!b->bones || b->boneCount <= 0) {
        Send(r, kUniSkinMats, kTwoIdentities);
        return;
    }
    // The shadow and the shader's array hold 32 bones; more would write past them.
    int32_t bones = b->boneCount;
    if (bones > kZuGxMaxBones) {
        // Reported once per run, as an oversized model would otherwise repeat the message with
        // each batch.
        static bool reported = false;
        if (!reported)
            k7qDebugErrorPrintf("ZuGx: a batch has %d bones; only the first %d are sent", bones, kZuGxMaxBones);
        reported = true;
        bones = kZuGxMaxBones;
    }
    // bones must point at consecutive 4×4 float matrices. Only the used ones are compared and
    // sent, so entries past the count keep their earlier values in both GL and the shadow.
    Send(r, kUniSkinMats, static_cast<const float*>(b->bones), bones * 16);
}

void SendTextures(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    const CZuMaterial& m = *b->material;
    // The offset has 12 fraction bits: 2048 becomes 0.5.
    const float offset[2] = {b->uvOffset[0][0] / 4096.0f, b->uvOffset[0][1] / 4096.0f};
    Send(r, kUniUVOffset, offset);
    static const int32_t kScale[4] = {kUniUVScale, kUniUV1Scale, kUniUV2Scale, kUniUV3Scale};
    for (int32_t i = 0; i < 4; ++i) {
        const CZuTexture* t = m.textures[i];
        // An empty slot sends nothing, so its uniforms keep what the program last received.
        if (!t) continue;
        // The divisor is 4096 × 4096, one 4096 for the scale and one for the coordinates. A scale
        // of 4096 gives 1 / 4096, and a coordinate of 4096 then lands on 1.0.
        const float scale[2] = {float(uint16_t(t->uvScale[0])) / 16777216.0f,
                                float(uint16_t(t->uvScale[1])) / 16777216.0f};
        const float w = float(t->image.width), h = float(t->image.height);
        const float size[2] = {w, h}, inverse[2] = {w ? 1 / w : 0, h ? 1 / h : 0};
        Send(r, kScale[i], scale);
        // Adding i depends on the four size uniforms, and the four inverse sizes, having
        // consecutive numbers.
        Send(r, kUniTextureSize + i, size);
        Send(r, kUniOOTextureSize + i, inverse);
    }
}

// The display size is the viewport and the device size the whole surface. Both are independent of
// the batch, so after the first send the shadows usually stop the upload.
void SendDisplay(const ZuGxProgramRecord& r) {
    const CZuGxContext& c = *g_zuGx;
    const float w = float(c.xf.vpWidth), h = float(c.xf.vpHeight);
    const float iw = w ? 1 / w : 0, ih = h ? 1 / h : 0;
    const float display[2] = {w, h}, device[2] = {float(c.surfaceWidth), float(c.surfaceHeight)};
    Send(r, kUniDisplaySize, display);
    Send(r, kUniDeviceSize, device);
    // One 3×3 per quarter turn, laid out for a vector on the left. Rotation 0 takes (x, y, 1) to
    // (x / w, 1 - y / h, 1), so the top edge y = 0 lands on 1.
    const float rot[4][9] = {
        {iw, 0, 0, 0, -ih, 1, 0, 0, 1},
        {0, -iw, 1, -ih, 0, 1.00000095f, 0, 0, 1},
        {-iw, 0, 1, 0, ih, 0, 0, 0, 1},
        {0, iw, 0, ih, 0, 0.000001f, 0, 0, 1},
    };
    Send(r, kUniDisplayRotScaleMat, rot[c.rotation & 3]);
    const float config[2] = {(c.modeFlags & kZuGxModeHwTransform) ? 1.0f : 0.0f,
                             (c.modeFlags & kZuGxModeHwLighting) ? 1.0f : 0.0f};
    Send(r, kUniPipelineConfig, config);
}

void SendLights(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    const CZuGxContext& c = *g_zuGx;
    const CZuMaterial& m = *b->material;
    // White stands in when the hardware does no lighting or the material is unlit, since the
    // shaders start from this colour when there is no colour stream.
    CZuColour ambient{255, 255, 255, 255};
    if ((c.modeFlags & kZuGxModeHwLighting) && !(m.flags & kMatUnlit)) {
        ambient = b->ambient;
        // Alpha blend mode 1 halves the ambient alpha, with the fraction dropped: 255 becomes 127.
        if (m.GetAlphaBlend() == 1) ambient.a = uint8_t(ambient.a / 2);
    }
    SendColour(r, kUniMaterialAmbient, ambient);
    SendColour(r, kUniEmissive, b->emissive);
    SendColour(r, kUniMaterialDiffuse, b->diffuse);
    SendColour(r, kUniAmbient, b->lightAmbient);
    SendColour(r, kUniDiffuse, b->lightDiffuse);
    SendColour(r, kUniSpecular, b->lightSpecular);
    const CZuColour shine = Bytes(m.specular);
    // Red, green and blue are scaled to 0..1, but the top byte stays 0..255 because the vertex
    // shader uses it as the exponent in pow.
    const float specular[4] = {shine.r / 255.0f, shine.g / 255.0f, shine.b / 255.0f, float(shine.a)};
    Send(r, kUniMaterialSpecular, specular);

    // In the model's axes when the hardware transform draws anything but view space.
    const bool modelAxes = (c.modeFlags & kZuGxModeHwTransform) && b->kind != kZuGxViewSpace;
    const Vec3 light{b->lightDir[0] / 4096.0f, b->lightDir[1] / 4096.0f, b->lightDir[2] / 4096.0f};
    // The stored direction is the way the light travels, in units of 1 / 4096. It is negated
    // because the shader takes the dot product of a vector towards the light and the normal.
    Vec3 dir{-light.x, -light.y, -light.z};
    if (modelAxes && r.uniform[kUniDiffuseDir] >= 0) {
        float basis[3][3];
        Orthonormal(b->modelMatrix, basis);
        // Projecting onto the model's own axes brings the light to the normals once per batch,
        // which spares the shader from turning each normal. The basis is only built when the
        // program has this uniform.
        dir = {Dot(basis[0], dir), Dot(basis[1], dir), Dot(basis[2], dir)};
    }
    const float diffuseDir[3] = {dir.x, dir.y, dir.z};
    Send(r, kUniDiffuseDir, diffuseDir);
    const float* eye = b->viewMatrix + 6;
    // The sum of the negated third view row and the negated light direction points halfway between
    // viewer and light once normalised.
    Vec3 half{-eye[0] - light.x, -eye[1] - light.y, -eye[2] - light.z};
    if (modelAxes) {
        const float* mm = b->modelMatrix;
        half = {Dot(mm, half), Dot(mm + 3, half), Dot(mm + 6, half)};
    }
    // Normalising comes last because the model matrix is applied as it stands and any scale in it
    // would change the length. If the two directions cancel, the vector stays zero and the shader
    // adds no highlight.
    half = Normalised(half);
    const float halfVec[4] = {half.x, half.y, half.z, 0};
    Send(r, kUniSpecularHalfVec, halfVec);
}

void SendFog(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    const CZuGxContext& c = *g_zuGx;
    const ZuGxTransformState& x = c.xf;
    float fogNear, fogRange;
    if (c.modeFlags & kZuGxModeHwTransform) {
        fogNear = float(x.fogNear);
        // For an unfogged batch the range becomes so large that the shader's (z - near) / range is
        // practically zero, so a program with fog leaves it clear.
        const float far = Fogged(b) ? float(x.fogFar) : FLT_MAX;
        fogRange = far - fogNear;
    } else {
        // The 64-bit product keeps large distances from overflowing. With a z scale of 4096, a
        // distance of 128 stays 128 after the shift and becomes 2.0.
        fogNear = float((int64_t(x.fogNear) * x.zScale) >> 12) / 64.0f;
        fogRange = float((int64_t(x.fogFar) * x.zScale) >> 12) / 64.0f;
    }
    const float n[1] = {fogNear}, range[1] = {fogRange};
    Send(r, kUniFogNear, n);
    Send(r, kUniFogRange, range);
    // Nothing in the library sets a fog colour: fogged colours fade to black, as they do
    // under the software lighting.
    SendColour(r, kUniFogColour, CZuColour{0, 0, 0, 0});
}

// Relies on the projection already being set for this batch, because ZuGxGLComputePMV reads the
// shared one. Matrices that cost extra work are built only if the program uses them.
void SendMatrices(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    float pmv[16];
    ZuGxGLComputePMV(b, pmv);
    Send(r, kUniPMVMat, pmv);
    if (r.uniform[kUniMVMat] >= 0) {
        const ZuGxAffine mv = ZuGxGLModelView(b);
        float m[16] = {};
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) m[i * 4 + j] = mv.a[i][j];
        // The translation takes elements 12 to 14 and m[15] is 1, the same layout as the combined
        // matrix.
        for (int32_t j = 0; j < 3; ++j) m[12 + j] = mv.t[j];
        m[15] = 1;
        Send(r, kUniMVMat, m);
    }
    if (r.uniform[kUniMVRotMat] >= 0) {
        float basis[3][3];
        Orthonormal(b->drawMatrix, basis);
        Send(r, kUniMVRotMat, &basis[0][0], 9);
    }
    Send(r, kUniModelRotMat, b->modelMatrix, 9);
    Send(r, kUniModelPos, b->modelMatrix + 9, 3);
    Send(r, kUniCamPos, b->viewMatrix + 9, 3);
    const float* view = b->viewMatrix + 9;
    float eye[3] = {view[0], view[1], view[2]};
    if (b->kind == kZuGxModelSpace && r.uniform[kUniEyePos] >= 0) {
        const Vec3 rel{view[0] - b->modelMatrix[9], view[1] - b->modelMatrix[10], view[2] - b->modelMatrix[11]};
        float model[3][3];
        Orthonormal(b->modelMatrix, model);
        for (int32_t j = 0; j < 3; ++j) eye[j] = rel.x * model[0][j] + rel.y * model[1][j] + rel.z * model[2][j];
    }
    Send(r, kUniEyePos, eye);
}

}  // namespace

// Maps 0..255 to 0..1 per channel: 51 becomes 0.2.
void ZuGxUniformColour(CZuColour c, float out[4]) {
    out[0] = c.r / 255.0f, out[1] = c.g / 255.0f, out[2] = c.b / 255.0f, out[3] = c.a / 255.0f;
}

// The program in r has to be in use and the batch's projection set before this call. The helpers
// do not depend on each other's results; values the program lacks are dropped in Send.
void ZuGxGLSendUniforms(const ZuGxBatch* b, const ZuGxProgramRecord& r) {
    const CZuMaterial& m = *b->material;
    SendMatrices(b, r);
    for (int32_t i = 0; i < 4; ++i) {
        const float unit[1] = {float(i)};
        // Sampler i reads texture unit i. The value does not change, so a shadowed uniform is
        // uploaded once per program.
        Send(r, kUniSampler0 + i, unit);
    }
    float alphaTest = 0;
    if (m.GetAlphaTest() != 0) alphaTest = m.alphaRef / 255.0f;
    else if (ZuGxGLImplicitAlphaTest(m)) alphaTest = 0.75f;
    const float test[1] = {alphaTest};
    Send(r, kUniAlphaTestValue, test);
    SendLights(b, r);
    SendFog(b, r);
    SendSkin(b, r);
    SendTextures(b, r);
    SendDisplay(r);
}

}  // namespace zu
