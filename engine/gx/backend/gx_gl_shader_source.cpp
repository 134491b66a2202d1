// The built-in GLSL ES 1.00 sources, one line array per shader type. Entry 1 is replaced
// by the define text of the key being built; everything below switches on those defines.
#include "engine/gx/backend/gx_gl_shaders.h"

namespace zu {

namespace {

// The opening line of a condition that is true when the key has a light bit. Adjacent literals
// join, so the user supplies the body and the #endif; the newline has to stay because a directive
// needs its own line. Both shaders derive ZU_LIT from it, which keeps their declarations of the
// varying outCol in agreement.
#define ZU_LIGHT_TEST \
    "#if defined(LIGHT_EMISSIVE) || defined(LIGHT_AMBIENT) || defined(LIGHT_DIFFUSE) || defined(LIGHT_SPECULAR)\n"

// Ends with a null entry. Bones multiply from the right (inVert * bone0), so a bone's translation
// is read from floats 3, 7 and 11 of its matrix, while inPMVMat stands on the left. Fog uses the
// clip-space z. If only the second coordinate set exists it travels in outUV, and the fragment
// source makes the same choice. Unskinned normals are divided by 4096, so 4096 is length 1;
// skinned ones are normalised instead. The h > 0.0 test avoids pow with a zero base, which GLSL
// leaves undefined for exponents of zero or less.
const char* g_vertexLines[] = {
    "//ZuGxDefaultVertexShader\n",
    "//define environment will go here...!\n",
    ZU_LIGHT_TEST "#define ZU_LIT\n#endif\n",
    "#if defined(NORM_STREAM) || defined(LIGHT_DIFFUSE) || defined(LIGHT_SPECULAR)\n#define ZU_NORMAL\n#endif\n",
    "#if defined(FOG) || defined(FAST_FOG)\n#define ZU_ANY_FOG\n#endif\n",
    "uniform highp mat4 inPMVMat;\n",
    "attribute highp vec4 inVert;\n",
    "#ifdef UV0_STREAM\nattribute highp vec2 inUV0;\nuniform highp vec2 inUVOffset;\nuniform highp vec2 inUVScale;\n"
    "varying mediump vec2 outUV;\n#endif\n",
    "#ifdef UV1_STREAM\nattribute highp vec2 inUV1;\nuniform highp vec2 inUV1Scale;\n"
    "#ifdef UV0_STREAM\nvarying mediump vec2 outUV1;\n#else\nvarying mediump vec2 outUV;\n#endif\n#endif\n",
    "#ifdef COL_STREAM\nattribute lowp vec4 inCol;\n#else\nuniform mediump vec4 inMaterialAmbient;\n#endif\n",
    "#ifdef ZU_NORMAL\nattribute highp vec4 inNorm;\n#endif\n",
    "#ifdef TANGENT_STREAM\nattribute highp vec4 inTangent;\n#endif\n",
    "#ifdef BITANGENT_STREAM\nattribute highp vec4 inBiTangent;\n#endif\n",
    "#ifdef SKINWEIGHT_STREAM\nattribute highp vec4 inSkinWeights;\nattribute highp vec4 inSkinIndices;\n"
    "uniform highp mat4 inSkinMats[32];\n#endif\n",
    "#ifdef ZU_ANY_FOG\nuniform highp float inFogNear;\nuniform highp float inFogRange;\n#endif\n",
    "#ifdef FAST_FOG\nuniform mediump vec4 inFogColour;\nvarying lowp vec4 outFogCol;\n#endif\n",
    "#ifdef FOG\nvarying mediump float outFog;\n#endif\n",
    "#ifdef LIGHT_AMBIENT\nuniform mediump vec4 inAmbient;\n#endif\n",
    "#ifdef LIGHT_EMISSIVE\nuniform mediump vec4 inEmissive;\n#endif\n",
    "#ifdef LIGHT_DIFFUSE\nuniform mediump vec4 inDiffuse;\nuniform highp vec3 inDiffuseDir;\n"
    "uniform mediump vec4 inMaterialDiffuse;\n#endif\n",
    "#ifdef LIGHT_SPECULAR\nuniform mediump vec4 inSpecular;\nuniform highp vec4 inSpecularHalfVec;\n"
    "uniform mediump vec4 inMaterialSpecular;\n#endif\n",
    "#if defined(COL_STREAM) || defined(ZU_LIT)\nvarying lowp vec4 outCol;\n#endif\n",
    "void main(void)\n{\n",
    "#ifdef SKINWEIGHT_STREAM\n"
    "    highp mat4 bone0 = inSkinMats[int(inSkinIndices.x)];\n"
    "    highp mat4 bone1 = inSkinMats[int(inSkinIndices.y)];\n"
    "    highp mat4 bone2 = inSkinMats[int(inSkinIndices.z)];\n"
    "    highp mat4 bone3 = inSkinMats[int(inSkinIndices.w)];\n"
    "    highp vec4 skinned = (inVert * bone0) * inSkinWeights.x + (inVert * bone1) * inSkinWeights.y\n"
    "        + (inVert * bone2) * inSkinWeights.z + (inVert * bone3) * inSkinWeights.w;\n"
    "    gl_Position = inPMVMat * skinned;\n"
    "#else\n"
    "    gl_Position = inPMVMat * inVert;\n"
    "#endif\n",
    "#ifdef FAST_FOG\n    outFogCol = inFogColour * clamp((gl_Position.z - inFogNear) / inFogRange, 0.0, 1.0);\n#endif\n",
    "#ifdef FOG\n    outFog = (gl_Position.z - inFogNear) / inFogRange;\n#endif\n",
    "#ifdef UV0_STREAM\n    outUV = inUV0 * inUVScale + inUVOffset;\n"
    "#ifdef UV1_STREAM\n    outUV1 = inUV1 * inUV1Scale;\n#endif\n"
    "#elif defined(UV1_STREAM)\n    outUV = inUV1 * inUV1Scale;\n#endif\n",
    "#ifdef ZU_LIT\n"
    "#ifdef COL_STREAM\n    mediump vec4 c = inCol;\n#else\n    mediump vec4 c = inMaterialAmbient;\n#endif\n"
    "#ifdef LIGHT_EMISSIVE\n    mediump vec4 base = inEmissive;\n#else\n    mediump vec4 base = vec4(0.0);\n#endif\n"
    "#ifdef LIGHT_AMBIENT\n    base += inAmbient * c;\n#else\n    base += c;\n#endif\n",
    "#ifdef ZU_NORMAL\n"
    "#if defined(SKINWEIGHT_STREAM) && defined(SKIN_NORMALS) && defined(SKIN_MAJOR_BONE)\n"
    "    highp vec3 n = normalize((vec4(inNorm.xyz, 0.0) * bone0).xyz);\n"
    "#elif defined(SKINWEIGHT_STREAM) && defined(SKIN_NORMALS)\n"
    "    highp vec4 n0 = vec4(inNorm.xyz, 0.0);\n"
    "    highp vec3 n = normalize(((n0 * bone0) * inSkinWeights.x + (n0 * bone1) * inSkinWeights.y\n"
    "        + (n0 * bone2) * inSkinWeights.z + (n0 * bone3) * inSkinWeights.w).xyz);\n"
    "#elif defined(SKINWEIGHT_STREAM)\n"
    "    highp vec3 n = normalize(inNorm.xyz);\n"
    "#else\n"
    "    highp vec3 n = inNorm.xyz / 4096.0;\n"
    "#endif\n"
    "#endif\n",
    "#ifdef LIGHT_DIFFUSE\n"
    "#ifdef COL_STREAM\n    mediump vec3 dc = inCol.rgb;\n#else\n    mediump vec3 dc = inMaterialDiffuse.rgb;\n#endif\n"
    "    base.rgb += dc * inDiffuse.rgb * max(dot(inDiffuseDir, n), 0.0);\n"
    "#endif\n",
    "#ifdef LIGHT_SPECULAR\n"
    "    highp float h = max(dot(inSpecularHalfVec.xyz, n), 0.0);\n"
    "    highp float s = h > 0.0 ? pow(h, inMaterialSpecular.a) : 0.0;\n"
    "    base.rgb += inSpecular.rgb * inMaterialSpecular.rgb * s;\n"
    "    base.a += inSpecular.a * s;\n"
    "#endif\n",
    "    outCol = clamp(base, 0.0, 1.0);\n"
    "#elif defined(COL_STREAM)\n"
    "    outCol = inCol;\n"
    "#endif\n"
    "}\n",
    nullptr,
};

// Ends with a null entry. The colour is combined with the first texture, then the second by BLEND,
// then fast fog, alpha test and ordinary fog. Presets 1 and 6 take a dot product of values centred
// on 0.5: (0.5, 0.5, 1.0) with itself gives 4 × 0.25 = 1. Each alpha test discards the opposite of
// what it lets pass, so test 5 with 0.75 drops 0.7 and keeps 0.8. Fog mixes only the colour, so
// alpha is the same before and after it. A first texture without coordinates is sampled at (0, 0).
const char* g_fragmentLines[] = {
    "//ZuGxDefaultFragmentShader\n",
    "//define environment will go here...!\n",
    "precision mediump float;\n",
    "#ifndef ALPHA_TEST\n#define ALPHA_TEST 0\n#endif\n#ifndef BLEND\n#define BLEND 0\n#endif\n"
    "#ifndef EFFECT_PRESET\n#define EFFECT_PRESET 0\n#endif\n#ifndef ALPHA_BLEND\n#define ALPHA_BLEND 0\n#endif\n",
    ZU_LIGHT_TEST "#define ZU_LIT\n#endif\n",
    // Blending stays with GL; the line only tells a profiler which operation follows.
    "#if ALPHA_BLEND == 1 || ALPHA_BLEND == 4\n"
    "#pragma profilepragma blendoperation(gl_FragColor, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)\n"
    "#elif ALPHA_BLEND == 2\n"
    "#pragma profilepragma blendoperation(gl_FragColor, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE)\n"
    "#elif ALPHA_BLEND == 3\n"
    "#pragma profilepragma blendoperation(gl_FragColor, GL_FUNC_ADD, GL_ZERO, GL_ONE_MINUS_SRC_COLOR)\n"
    "#endif\n",
    "#ifdef TEX0\nuniform sampler2D inSampler0;\n#endif\n",
    "#ifdef TEX1\nuniform sampler2D inSampler1;\n#endif\n",
    "#if ALPHA_TEST > 0\nuniform mediump float inAlphaTestValue;\n#endif\n",
    "uniform mediump vec4 inMaterialAmbient;\n",
    "#ifdef FOG\nuniform mediump vec4 inFogColour;\nvarying mediump float outFog;\n#endif\n",
    "#ifdef FAST_FOG\nvarying lowp vec4 outFogCol;\n#endif\n",
    "#ifdef UV0_STREAM\nvarying mediump vec2 outUV;\n"
    "#ifdef UV1_STREAM\nvarying mediump vec2 outUV1;\n#define ZU_UV1 outUV1\n#endif\n"
    "#elif defined(UV1_STREAM)\nvarying mediump vec2 outUV;\n#define ZU_UV1 outUV\n#endif\n",
    "#if defined(COL_STREAM) || defined(ZU_LIT)\nvarying lowp vec4 outCol;\n#define ZU_COLOUR outCol\n"
    "#else\n#define ZU_COLOUR inMaterialAmbient\n#endif\n",
    "void main(void)\n{\n    mediump vec4 colour = ZU_COLOUR;\n",
    "#if defined(TEX0) && defined(UV0_STREAM)\n"
    "    mediump vec4 texel = texture2D(inSampler0, outUV);\n"
    "#if EFFECT_PRESET == 1 || EFFECT_PRESET == 6\n"
    "    mediump float d = 4.0 * dot(colour.rgb - 0.5, texel.rgb - 0.5);\n"
    "    mediump vec4 r = vec4(d, d, d, colour.a);\n"
    "#elif EFFECT_PRESET == 4\n"
    "    mediump vec4 r = vec4(colour.rgb, texel.a);\n"
    "#else\n"
    "    mediump vec4 r = colour * texel;\n"
    "#endif\n"
    "#elif defined(TEX0)\n"
    "    mediump vec4 r = colour * texture2D(inSampler0, vec2(0.0));\n"
    "#else\n"
    "    mediump vec4 r = colour;\n"
    "#endif\n",
    "#if defined(TEX1) && defined(UV1_STREAM)\n"
    "    mediump vec4 t = texture2D(inSampler1, ZU_UV1);\n"
    "#if BLEND == 1\n    r.rgb = r.rgb * (1.0 - t.a) + t.rgb * t.a;\n"
    "#elif BLEND == 2\n    r = vec4(r.rgb + t.rgb, r.a * t.a);\n"
    "#elif BLEND == 3\n    r = r * 0.0 + t;\n"
    "#elif BLEND == 4\n    r = r * vec4(1.0 - t.rgb, t.a);\n"
    "#elif BLEND == 5\n    r = r * t * 2.0;\n"
    "#elif BLEND == 6\n    r = r * t * 4.0;\n"
    "#elif BLEND == 0\n    r = r * t;\n"
    "#endif\n"
    "#endif\n",
    "#ifdef FAST_FOG\n    r.rgb += outFogCol.rgb;\n#endif\n",
    "#if ALPHA_TEST == 1\n    discard;\n"
    "#elif ALPHA_TEST >= 2\n"
    "#ifdef ZU_GX_PLATFORM_TEGRA2\n    mediump float a = r.a;\n#else\n    lowp float a = r.a;\n#endif\n"
    "#if ALPHA_TEST == 2\n    if (a >= inAlphaTestValue) discard;\n"
    "#elif ALPHA_TEST == 3\n    if (a != inAlphaTestValue) discard;\n"
    "#elif ALPHA_TEST == 4\n    if (a > inAlphaTestValue) discard;\n"
    "#elif ALPHA_TEST == 5\n    if (a <= inAlphaTestValue) discard;\n"
    "#elif ALPHA_TEST == 6\n    if (a == inAlphaTestValue) discard;\n"
    "#else\n    if (a < inAlphaTestValue) discard;\n"
    "#endif\n"
    "#endif\n",
    "#ifdef FOG\n    gl_FragColor = mix(r, vec4(inFogColour.rgb, r.a), clamp(outFog, 0.0, 1.0));\n"
    "#else\n    gl_FragColor = r;\n#endif\n"
    "}\n",
    nullptr,
};

#undef ZU_LIGHT_TEST

}  // namespace

// Any type other than GL_FRAGMENT_SHADER gets the vertex lines. The array itself is returned, not
// a copy, so the define text a caller puts in entry 1 stays there for the next build. Each build
// therefore has to set that entry for its own key, and the text must remain valid until GL has
// taken the source. Two builds of the same type must not overlap.
const char** ZuGxBuiltInSource(uint32_t shaderType) {
    return shaderType == GL_FRAGMENT_SHADER ? g_fragmentLines : g_vertexLines;
}

}  // namespace zu
