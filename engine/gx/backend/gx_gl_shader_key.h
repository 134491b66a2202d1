// Feature keys of the built-in shaders: 18 switches and four small values that say which
// streams, lights, textures and per-fragment effects a batch needs, and the #define text
// that specialises the built-in sources for a key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gx/stream/gx_stream.h"

namespace zu {

inline constexpr uint32_t
    kZuGxKeyFragment = 1u << 0,
    kZuGxKeyUV0 = 1u << 1,
    kZuGxKeyUV1 = 1u << 2,
    kZuGxKeyColour = 1u << 3,
    kZuGxKeyNormal = 1u << 4,
    kZuGxKeyTangent = 1u << 5,
    kZuGxKeyBitangent = 1u << 6,
    kZuGxKeySkinWeights = 1u << 7,
    kZuGxKeySkinIndices = 1u << 8,
    kZuGxKeySkinNormals = 1u << 9,
    kZuGxKeySkinMajorBone = 1u << 10,
    kZuGxKeyEmissive = 1u << 11,
    kZuGxKeyAmbient = 1u << 12,
    kZuGxKeyDiffuse = 1u << 13,
    kZuGxKeySpecular = 1u << 14,
    kZuGxKeyFog = 1u << 15,
    kZuGxKeyTex0 = 1u << 16,
    kZuGxKeyTex1 = 1u << 17;
inline constexpr uint32_t kZuGxKeyLightBits = 0x7800;  // the batch's light mode bits, 11-14
inline constexpr int32_t kZuGxKeyBlendShift = 18, kZuGxKeyAlphaTestShift = 21, kZuGxKeyEffectShift = 24,
                         kZuGxKeyAlphaBlendShift = 28;
// What the vertex shader's key keeps of the fragment shader's.
inline constexpr uint32_t kZuGxVertexKeyMask = 0x0000fffeu;
// Batch mode flags that choose how skinned normals are transformed.
inline constexpr uint32_t kZuGxBatchSkinNormals = 0x10000000, kZuGxBatchMajorBone = 0x20000000;
// At most this many bytes of define text, terminator included.
inline constexpr size_t kZuGxDefineTextSize = 512;

// The key of a batch for GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
uint32_t ZuGxShaderComputeKey(const ZuGxBatch* batch, uint32_t shaderType);
// The #define lines of a key into out (at most size bytes, always terminated).
void ZuGxShaderWriteDefines(uint32_t key, char* out, size_t size = kZuGxDefineTextSize);
// The name of a switch bit (0-17); bit 15 is FOG or FAST_FOG by the start-up's choice.
const char* ZuGxShaderBitName(int32_t bit);
void ZuGxShaderSetFastFog(bool on);
// The texture stages the key may use (the back end's count).
int32_t ZuGxShaderStageCount();

}  // namespace zu
