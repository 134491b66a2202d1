// The state record of the GL cache: every value that a caching entry compares, filled with
// GL ES's initial values at start-up. Integers (enums, names, booleans) are kept as int32.
#pragma once

#include "engine/gx/gl/gl_state.h"

namespace zu::gl {

// Each of these is the length of a fixed array in the record, so a unit, light, attribute or
// vertex array index has to be below its limit before it is used here.
constexpr int32_t kMaxUnits = 32, kTextureTargets = 8, kMaxLights = 8, kMaxClipPlanes = 6, kVaoCount = 32,
                  kAttribCount = 32, kMaxDrawBuffers = 8;

// A client array or vertex attribute pointer with the array buffer bound when it was set.
struct ArrayPointer {
    // With a non-zero buffer the pointer is a byte offset into that buffer, so two equal pointers
    // mean the same data only when the buffer matches as well.
    int32_t buffer = 0, size = 4, type = GL_FLOAT, normalised = 0, integer = 0, stride = 0;
    const void* pointer = nullptr;
    // A null pointer is also a valid offset 0 into a bound buffer, so the pointer alone cannot
    // show whether the array was set.
    bool set = false;
};

struct TexEnv {
    int32_t mode = GL_MODULATE, combineRgb = GL_MODULATE, combineAlpha = GL_MODULATE;
    // Entries 0 to 2 are the RGB arguments and 3 to 5 the alpha ones; GL starts both sets with the
    // same three sources.
    int32_t source[6] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT, GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    // The third RGB operand starts as GL_SRC_ALPHA, unlike the first two, because GL_INTERPOLATE
    // uses that argument as its blend factor.
    int32_t operand[6] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA};
    Tagged rgbScale, alphaScale, colour;
};

struct TexUnit {
    int32_t bound[kTextureTargets] = {};
    int32_t texture2D = 0, coordArray = 0;
    Tagged coord;
    ArrayPointer coordPointer;
    TexEnv env;
    // Zeros are not GL's initial texture matrix, which is the identity, so a newly constructed
    // record does not yet match a new context.
    float matrix[16] = {};
};

struct Light {
    Tagged ambient, diffuse, specular, position, spotDirection;
    Tagged spotExponent, spotCutoff, constant, linear, quadratic;
};

struct AttribFormat {
    // GL starts attribute i on binding i, for example attribute 3 on binding 3; that depends on
    // the index, which a member initialiser cannot express.
    int32_t size = 4, type = GL_FLOAT, normalised = 0, integer = 0, offset = 0, binding = 0;
};
struct VertexBinding {
    int32_t buffer = 0;
    intptr_t offset = 0;
    // GL's initial stride for a binding is 16, four packed floats. A stride of 0 is taken
    // literally here, whereas glVertexAttribPointer reads 0 as tightly packed.
    int32_t stride = 16, divisor = 0;
};
struct VertexArrayRecord {
    bool used = false;
    ArrayPointer attrib[kAttribCount];
    int32_t enabled[kAttribCount] = {}, divisor[kAttribCount] = {};
    AttribFormat format[kAttribCount];
    VertexBinding binding[kAttribCount];
};

// In GL a call without an index, such as glBlendFunc, sets all draw buffers, so these values and
// the record's single blend fields are not independent.
struct DrawBufferBlend {
    int32_t enabled = 0, equationRgb = GL_FUNC_ADD, equationAlpha = GL_FUNC_ADD;
    int32_t srcRgb = GL_ONE, srcAlpha = GL_ONE, dstRgb = GL_ZERO, dstAlpha = GL_ZERO;
    int32_t mask[4] = {1, 1, 1, 1};
};

struct StencilFace {
    // As an int32, -1 has all 32 bits set, which is GL's initial stencil mask.
    int32_t func = GL_ALWAYS, ref = 0, mask = -1, writeMask = -1;
    int32_t fail = GL_KEEP, depthFail = GL_KEEP, pass = GL_KEEP;
};

// Capabilities whose flags the cache keeps (GL_TEXTURE_2D lives per unit).
constexpr GLenum kCapabilities[] = {
    GL_POINT_SMOOTH,  GL_LINE_SMOOTH, GL_CULL_FACE,   GL_LIGHTING,     GL_COLOR_MATERIAL,
    GL_FOG,           GL_DEPTH_TEST,  GL_STENCIL_TEST, GL_NORMALIZE,   GL_ALPHA_TEST,
    GL_DITHER,        GL_BLEND,       GL_COLOR_LOGIC_OP, GL_SCISSOR_TEST, GL_CLIP_PLANE0,
    GL_CLIP_PLANE1,   GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4,   GL_CLIP_PLANE5,
    GL_LIGHT0,        GL_LIGHT1,      GL_LIGHT2,      GL_LIGHT3,       GL_LIGHT4,
    GL_LIGHT5,        GL_LIGHT6,      GL_LIGHT7,      GL_POLYGON_OFFSET_FILL, GL_RESCALE_NORMAL,
    GL_MULTISAMPLE,   GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
    GL_POINT_SPRITE_OES, GL_PRIMITIVE_RESTART_FIXED_INDEX};
// The position in the table is the index into StateRecord::capability, so reordering it moves the
// flags; GL_CULL_FACE, for example, is entry 2.
constexpr int32_t kCapabilityCount = sizeof(kCapabilities) / sizeof(kCapabilities[0]);
int32_t CapabilityIndex(GLenum capability);  // -1 when not cached
bool CapabilityKnown(int32_t index);         // the current version has it

// This table and the three after it are parallel to arrays in StateRecord with literal lengths 4,
// 5, 10 and 5, so a name added here needs its array enlarged too.
constexpr GLenum kClientArrays[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_POINT_SIZE_ARRAY_OES};
constexpr GLenum kHintTargets[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                                   GL_FOG_HINT, GL_GENERATE_MIPMAP_HINT};
constexpr GLenum kPixelStoreNames[] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS,
                                       GL_UNPACK_SKIP_PIXELS, GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
                                       GL_PACK_ALIGNMENT,     GL_PACK_ROW_LENGTH,   GL_PACK_SKIP_ROWS,
                                       GL_PACK_SKIP_PIXELS};
constexpr GLenum kFramebufferParameters[] = {GL_FRAMEBUFFER_DEFAULT_WIDTH, GL_FRAMEBUFFER_DEFAULT_HEIGHT,
                                             GL_FRAMEBUFFER_DEFAULT_LAYERS_EXT, GL_FRAMEBUFFER_DEFAULT_SAMPLES,
                                             GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS};

// Linear search that returns the first match. T is deduced from both arguments, so the value must
// have exactly the table's element type.
template <typename T, size_t N>
int32_t IndexOf(const T (&table)[N], T value) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return static_cast<int32_t>(i);
    // Callers have to test for -1 before they index with the result.
    return -1;
}

struct StateRecord {
    int32_t unitCount = 1;
    TexUnit unit[kMaxUnits];
    // Both are kept as the enum, not as an index: subtract GL_TEXTURE0 to reach the unit, so
    // GL_TEXTURE2 belongs to unit[2].
    int32_t activeUnit = GL_TEXTURE0, clientActiveUnit = GL_TEXTURE0;
    int32_t clipPlaneCount = 0;
    Tagged clipPlane[kMaxClipPlanes];
    Light light[kMaxLights];
    int32_t drawBufferCount = 0;
    DrawBufferBlend drawBuffer[kMaxDrawBuffers];
    VertexArrayRecord vao[kVaoCount];
    int32_t attribCount = 0, bindingCount = 0;
    int32_t currentVao = 0;

    int32_t capability[kCapabilityCount] = {};
    int32_t clientArray[4] = {};
    ArrayPointer vertexPointer, normalPointer, colourPointer;

    int32_t alphaFunc = GL_ALWAYS;
    Tagged alphaRef;
    int32_t blendSrcRgb = GL_ONE, blendDstRgb = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
    int32_t blendEquationRgb = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
    Tagged blendColour, clearColour, clearDepth;
    int32_t clearStencil = 0;
    int32_t colourMask[4] = {1, 1, 1, 1};
    int32_t cullFace = GL_BACK, frontFace = GL_CCW, depthFunc = GL_LESS, depthMask = 1, logicOp = GL_COPY,
            shadeModel = GL_SMOOTH;
    // Depth range: one pair for both variants, compared by the variant that set it.
    bool depthRangeFixed = false;
    // The initialiser fills the float member, in step with depthRangeFixed starting false; the
    // integers mean nothing until the fixed-point variant has written them.
    union {
        float f[2];
        int32_t i[2];
    } depthRange = {{0.0f, 1.0f}};
    Tagged lineWidth, polygonFactor, polygonUnits;
    int32_t hint[5] = {GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE};
    // Ordered as kPixelStoreNames: entries 0 and 6 are the unpack and pack alignments, which GL
    // starts at 4, while the row lengths and skips start at 0.
    int32_t pixelStore[10] = {4, 0, 0, 0, 0, 0, 4, 0, 0, 0};
    StencilFace stencil[2];
    int32_t sampleMask[4] = {-1, -1, -1, -1};
    int32_t framebufferParameter[2][5] = {};
    // Zero is itself a value that can be set, so a flag beside each parameter tells a set 0 from
    // an untouched one.
    bool framebufferParameterSet[2][5] = {};
    int32_t matrixMode = GL_MODELVIEW;
    Tagged colour, normal;
    // Fixed-function lighting and fog (GL ES 1).
    Tagged fogDensity, fogStart, fogEnd, fogColour;
    int32_t fogMode = GL_EXP;
    Tagged lightModelTwoSide, lightModelAmbient;
    Tagged materialAmbient, materialDiffuse, materialSpecular, materialEmission, materialShininess;

    int32_t scissorBox[4] = {};
    int32_t buffer[kBufferTargetCount] = {};
    int32_t indexedUniform[kMaxDrawBuffers] = {};
    int32_t framebuffer = 0, renderbuffer = 0, program = 0, pipeline = 0;
    float modelView[16] = {}, projection[16] = {};
};

// Fills a record with GL ES's initial values for the current version.
void StateRecordFillDefaults(StateRecord& record);
// Sends every item of a record through the layer's entry points, the cache off meanwhile.
void StateRecordApply(const StateRecord& record);

}  // namespace zu::gl
