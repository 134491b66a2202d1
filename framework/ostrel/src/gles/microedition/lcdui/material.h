// DMaterial: the render state that the renderer applies (depth, blending, scissor,
// primitive), one program with its uniforms as named DProgramParam values, and two
// texture units. Indices, not GL values: the renderer maps them.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/gles/microedition/lcdui/program.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"

namespace qmt::microedition::lcdui {

// Uniform kinds, numbered as the renderer uploads them.
enum DUniformKind : int32_t {
    kUniformFloat = 0,
    kUniformInt = 1,
    kUniformBool = 2,
    kUniformVec2 = 3,
    kUniformIVec2 = 6,
    kUniformBVec2 = 9,
    kUniformMat2 = 12,
    kUniformMat4 = 14,
    kUniformSampler2D = 15,
    kUniformSamplerCube = 16,
};
// The kind of a GL uniform type; -1 for any other type (the renderer refuses those).
int32_t uniformKind(int32_t glType);

class DProgramParam final : public lang::DObject {
public:
    DProgramParam(const lang::DStringPtr& name, int32_t kind, int32_t location, bool isProj)
        : name(name), kind(kind), location(location), isProj(isProj) {}
    QMT_CLASS_NAME(DProgramParam)

    // The value at v compared with the stored one as the kind reads it;
    // DIllegalArgumentException for samplers.
    bool valueEquals(const void* v) const;

    lang::DStringPtr name;
    int32_t kind;
    alignas(4) uint8_t value[64] = {};
    int32_t location;
    bool isProj;
};
using DProgramParamPtr = lang::DPtr<DProgramParam>;

class DMaterial;
using DMaterialPtr = lang::DPtr<DMaterial>;

class DMaterial final : public lang::DObject {
public:
    struct Unit {
        DTextureGLPtr texture;
        int32_t samplerLocation = 0;
    };

    DMaterial() = default;
    ~DMaterial() override;
    QMT_CLASS_NAME(DMaterial)

    // 0, 1, 2, 3 and 6-10; else DIllegalArgumentException.
    void setSourceBlend(int32_t index);
    // 0, 1 and 4-9; else DIllegalArgumentException.
    void setDestBlend(int32_t index);
    void setScissorEnabled(bool on) { scissorTest = on; }
    void setScissor(int32_t x, int32_t y, int32_t width, int32_t height);
    // Unit 0 or 1; else DIllegalArgumentException.
    void setTexture(int32_t unit, const DTextureGLPtr& texture);
    void setProgram(const DProgramPtr& program);
    // DNullPointerException before the first program.
    DProgramParam* getParam(const lang::DStringPtr& name) const;
    int32_t paramCount() const { return paramList ? paramList->size() : 0; }
    DProgramParam* paramAt(int32_t i) const { return static_cast<DProgramParam*>(paramList->elementAt(i)); }

    bool depthTest = false;
    bool depthWrite = true;
    bool scissorTest = false;
    bool blend = true;
    int32_t primitive = 4;
    int32_t depthFunc = 0;
    int32_t srcBlend = 6;
    int32_t dstBlend = 7;
    int32_t scissorX = 0, scissorY = 0, scissorWidth = 0, scissorHeight = 0;
    DProgramPtr program;
    util::DHashtablePtr params;
    util::DVectorPtr paramList;
    Unit units[2];
    lang::WeakDelegate1<DMaterial*> destroyHook{};
};

}  // namespace qmt::microedition::lcdui
