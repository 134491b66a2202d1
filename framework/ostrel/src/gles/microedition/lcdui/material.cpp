/*
 * Holds render state and the uniform values of one program. Setting a program rebuilds params and
 * paramList from its uniform table; both refer to the same DProgramParam objects, so a value
 * reached by name is the one reached by index. The setters that check an index throw before they
 * change a field.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/material.h"

#include <cstring>

#include "engine/gx/gl/gl_headers.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

struct KindRow {
    int32_t glType, kind;
};
// Kinds 0 to 14 also index the size table in valueBytes; the two sampler kinds lie past its end
// and have no stored value.
constexpr KindRow kKinds[] = {
    {GL_FLOAT, 0},       {GL_INT, 1},          {GL_BOOL, 2},         {GL_FLOAT_VEC2, 3},  {GL_FLOAT_VEC3, 4},
    {GL_FLOAT_VEC4, 5},  {GL_INT_VEC2, 6},     {GL_INT_VEC3, 7},     {GL_INT_VEC4, 8},    {GL_BOOL_VEC2, 9},
    {GL_BOOL_VEC3, 10},  {GL_BOOL_VEC4, 11},   {GL_FLOAT_MAT2, 12},  {GL_FLOAT_MAT3, 13}, {GL_FLOAT_MAT4, 14},
    {GL_SAMPLER_2D, 15}, {GL_SAMPLER_CUBE, 16},
};

// Bytes that a kind's value takes.
size_t valueBytes(int32_t kind) {
    // Bools take one byte per component, the other kinds four. Kind 14 takes 16 floats, or 64
    // bytes, which fills DProgramParam::value.
    constexpr size_t kBytes[] = {4, 4, 1, 8, 12, 16, 8, 12, 16, 2, 3, 4, 16, 36, 64};
    if (kind < 0 || kind > 14) throwException(lang::DIllegalArgumentException);
    return kBytes[kind];
}

}  // namespace

int32_t uniformKind(int32_t glType) {
    for (const KindRow& row : kKinds)
        if (row.glType == glType) return row.kind;
    return -1;
}

bool DProgramParam::valueEquals(const void* v) const {
    // Floats compare as numbers, as GL would read them.
    if (kind == 0 || (kind >= 3 && kind <= 5) || (kind >= 12 && kind <= 14)) {
        // Kind 13 takes 36 bytes, so 9 floats are compared. Copying them out removes any need for
        // v to be aligned. As numbers, 0 equals -0, and a NaN differs even from itself.
        const size_t n = valueBytes(kind) / 4;
        float a[16], b[16];
        std::memcpy(a, value, n * 4);
        std::memcpy(b, v, n * 4);
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    return std::memcmp(value, v, valueBytes(kind)) == 0;
}

DMaterial::~DMaterial() {
    // The hook runs first, while the program, textures and parameters are still held.
    if (destroyHook.function) destroyHook.invoke(this);
    units[0].texture = nullptr;
    units[1].texture = nullptr;
    paramList = nullptr;
    params = nullptr;
    program = nullptr;
}

void DMaterial::setSourceBlend(int32_t index) {
    if (index < 0 || index > 10 || index == 4 || index == 5) throwException(lang::DIllegalArgumentException);
    srcBlend = index;
}

void DMaterial::setDestBlend(int32_t index) {
    if (index < 0 || index > 9 || index == 2 || index == 3) throwException(lang::DIllegalArgumentException);
    dstBlend = index;
}

void DMaterial::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    scissorX = x;
    scissorY = y;
    scissorWidth = width;
    scissorHeight = height;
}

void DMaterial::setTexture(int32_t unit, const DTextureGLPtr& texture) {
    if (unit < 0 || unit > 1) throwException(lang::DIllegalArgumentException);
    units[unit].texture = texture;
}

void DMaterial::setProgram(const DProgramPtr& p) {
    // Setting the current program again keeps its parameters and the values stored in them.
    if (p.sameOrEqual(program)) return;
    program = p;
    if (!p) {
        // The containers are emptied, not dropped, so getParam then searches an empty table
        // instead of a null one.
        if (params) params->clear();
        if (paramList) paramList->removeAllElements();
        return;
    }
    if (!params) params = new util::DHashtable(11, 75);
    if (!paramList) paramList = new util::DVector();
    params->clear();
    paramList->removeAllElements();
    const DProgram::Table& uniforms = p->uniforms();
    for (int32_t i = 0; i < uniforms.count(); ++i) {
        const DProgram::Entry& e = uniforms.at(i);
        lang::DStringPtr name = lang::DString::fromUTF8(e.name);
        // A uniform type without a kind is still listed, with kind -1.
        DProgramParamPtr param(
            new DProgramParam(name, uniformKind(e.glType), e.location, std::strcmp(e.name, "proj") == 0));
        params->put(name, param);
        paramList->addElement(param);
    }
    for (int32_t unit = 0; unit < 2; ++unit) {
        // A location of -1 marks a sampler that the program does not list, as may happen when a
        // shader declares textures1 but never reads it.
        DProgramParam* sampler = getParam(unit == 0 ? u"textures0" : u"textures1");
        units[unit].samplerLocation = sampler ? sampler->location : -1;
    }
}

DProgramParam* DMaterial::getParam(const lang::DStringPtr& name) const {
    return static_cast<DProgramParam*>(params->get(name));
}

}  // namespace qmt::microedition::lcdui
