// DGLState: a record of selected GL state, so that the framework can draw inside a frame
// whose GL state belongs to the engine and put that state back afterwards. A mask bit
// selects each group; groups of the fixed pipeline are read and written only on GL ES 1.
// The texture mask selects, for units 1 and 0, enable, 2-D binding, texture matrix and
// environment mode. Game thread only.
#pragma once

#include <cstdint>

namespace qmt::microedition::lcdui {

enum DGLStateGroup : uint32_t {
    kGLActiveTexture = 0x1,
    kGLAlphaTest = 0x2,
    kGLAlphaFunc = 0x4,
    kGLBlend = 0x8,
    kGLBlendFunc = 0x10,
    kGLClientActiveTexture = 0x20,
    kGLColorArray = 0x40,
    kGLNormalArray = 0x80,
    kGLVertexArray = 0x100,
    kGLTexCoordArray0 = 0x200,
    kGLTexCoordArray1 = 0x400,
    kGLClearColor = 0x800,
    kGLColorMask = 0x1000,
    kGLCullFace = 0x2000,
    kGLCullFaceMode = 0x4000,
    kGLCurrentColor = 0x8000,
    kGLDepthClear = 0x10000,
    kGLDepthFunc = 0x20000,
    kGLDepthRange = 0x40000,
    kGLDepthTest = 0x80000,
    kGLDepthMask = 0x100000,
    kGLFrontFace = 0x200000,
    kGLLighting = 0x400000,
    kGLModelView = 0x800000,
    kGLPolygonOffsetFill = 0x1000000,
    kGLPolygonOffset = 0x2000000,
    kGLProjection = 0x4000000,
    kGLScissorBox = 0x8000000,
    kGLScissorTest = 0x10000000,
    kGLShadeModel = 0x20000000,
    kGLViewport = 0x40000000,
    kGLMatrixMode = 0x80000000u,
};

class DGLState {
public:
    // Groups that exist only in GL ES 1's fixed pipeline.
    static constexpr uint32_t kFixedPipelineGroups = 0xA4C087E7u;

    void save(uint32_t mask, uint32_t textureMask);
    // Writes back what save read; a binding whose texture is gone becomes 0.
    void restore();
    // The GL major version, worked out once: the system property, else GL_VERSION;
    // DIllegalStateException when neither tells.
    static int32_t getMajorVersion();
    // Reads a GL_VERSION text as getMajorVersion does (tests; -1 when unrecognised).
    static int32_t majorFromVersionText(const char* text);
    // Forgets the cached version (a new context).
    static void forgetMajorVersion();

    uint32_t getMask() const { return mask_; }
    uint32_t getTextureMask() const { return textureMask_; }

private:
    struct Unit {
        uint8_t enabled = 0;
        int32_t texture = 0;
        float matrix[16] = {};
        int32_t envMode = 0;
    };
    bool selected(uint32_t bit) const;
    void saveUnit(int unit, uint32_t bits);
    void restoreUnit(int unit, uint32_t bits) const;

    uint32_t mask_ = 0;
    uint32_t textureMask_ = 0;
    bool es1_ = false;
    bool unitsSaved_ = false;
    int32_t activeTexture_ = 0;
    int32_t clientActiveTexture_ = 0;
    uint8_t enabled_[32] = {};  // enable flags and client arrays, by bit number
    int32_t alphaFunc_ = 0;
    float alphaRef_ = 0;
    int32_t blend_[4] = {};
    float clearColor_[4] = {};
    uint8_t colorMask_[4] = {};
    int32_t cullFaceMode_ = 0;
    float currentColor_[4] = {};
    float depthClear_ = 0;
    int32_t depthFunc_ = 0;
    float depthRange_[2] = {};
    uint8_t depthMask_ = 0;
    int32_t frontFace_ = 0;
    float modelView_[16] = {};
    float polygonOffset_[2] = {};
    float projection_[16] = {};
    int32_t scissorBox_[4] = {};
    int32_t shadeModel_ = 0;
    int32_t viewport_[4] = {};
    int32_t matrixMode_ = 0;
    Unit units_[2];
};

}  // namespace qmt::microedition::lcdui
