/*
 * Copies chosen groups of GL state into a DGLState and later writes them back, so that state can
 * be changed in between. save stores both masks and whether the context is GL ES 1, and restore
 * goes by those stored values, so the same object has to save first. Reaching units and matrices
 * moves the active unit, the client unit or the matrix mode, and this sets the order of the steps.
 * The cached major version, shared by all objects, decides which groups are touched.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/gl_state.h"

#include <cstring>

#include "engine/gx/gl/gl_entry_points.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::microedition::lcdui {

namespace {

// -1 stands for not known yet. The reference below lets getMajorVersion and forgetMajorVersion
// work on the held value itself.
Lasting<int32_t> g_majorHolder(-1);
int32_t& g_major = *g_majorHolder;

// The single switches: mask bit and capability. Client arrays are listed apart because they
// go through the client state calls.
struct Switch {
    uint32_t bit;
    GLenum cap;
};
// Drives the queries in save alone; restore names the same seven switches one by one, so an entry
// added here needs a capability call there too.
constexpr Switch kCapabilities[] = {
    {kGLAlphaTest, GL_ALPHA_TEST},   {kGLBlend, GL_BLEND},
    {kGLCullFace, GL_CULL_FACE},     {kGLDepthTest, GL_DEPTH_TEST},
    {kGLLighting, GL_LIGHTING},      {kGLPolygonOffsetFill, GL_POLYGON_OFFSET_FILL},
    {kGLScissorTest, GL_SCISSOR_TEST},
};
constexpr Switch kClientArrays[] = {
    {kGLColorArray, GL_COLOR_ARRAY}, {kGLNormalArray, GL_NORMAL_ARRAY}, {kGLVertexArray, GL_VERTEX_ARRAY}};

// The index into enabled_ for a mask bit: 0x2000 gives 13. The bit must not be 0, for which
// __builtin_ctz is undefined.
int bitNumber(uint32_t bit) { return __builtin_ctz(bit); }

// A query that GL rejects writes nothing, so the result is then 0.
GLint integer(GLenum name) {
    GLint v = 0;
    zu::ZuGLGetIntegerv(name, &v);
    return v;
}

void setCapability(GLenum cap, bool on) { on ? zu::ZuGLEnable(cap) : zu::ZuGLDisable(cap); }
void setClientState(GLenum array, bool on) {
    on ? zu::ZuGLEnableClientState(array) : zu::ZuGLDisableClientState(array);
}

// Texture-mask bits of a unit: enable, binding, matrix, environment mode.
struct UnitBits {
    uint32_t enable, binding, matrix, env;
};
// The environment bits, 0x40 and 0x80, lie above the other six, which is why save can test those
// six with 0x3F.
constexpr UnitBits kUnitBits[2] = {{0x1, 0x2, 0x4, 0x40}, {0x8, 0x10, 0x20, 0x80}};

// Leaves the matrix mode changed; restore sets the saved mode after its last matrix if
// kGLMatrixMode is selected.
void loadMatrix(GLenum mode, const float* m) {
    zu::ZuGLMatrixMode(mode);
    zu::ZuGLLoadMatrixf(m);
}

}  // namespace

// Reads es1_, so save sets that first. Off GL ES 1 a fixed pipeline bit counts as unselected even
// if the caller asked for it, which keeps save and restore from queries and calls that GL ES 2
// lacks.
bool DGLState::selected(uint32_t bit) const {
    if (!(mask_ & bit)) return false;
    return es1_ || !(bit & kFixedPipelineGroups);
}

// "OpenGL ES 2.0" has its blank at index 9 and gives 2; "OpenGL ES-CM 1.1" has it at index 12 and
// gives 1. If the blank ends the text, the terminating 0 fails the digit test.
int32_t DGLState::majorFromVersionText(const char* text) {
    if (!text) return -1;
    const size_t n = std::strlen(text);
    // "OpenGL ES[-CM] M.m ...": the digit after the first blank from index 9.
    if (std::strncmp(text, "OpenGL ES", 9) == 0) {
        const char* blank = std::strchr(text + 9, ' ');
        if (!blank || blank[1] < '0' || blank[1] > '9') return -1;
        return blank[1] - '0';
    }
    // A desktop text such as "2.1 APPLE-...": the leading version digit.
    if (n > 1 && std::strstr(text + 1, "APPLE") && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    return -1;
}

// A property of -1 means asking GL, which needs a current context. A failure raises before the
// cache is written, so a later call tries again.
int32_t DGLState::getMajorVersion() {
    if (g_major >= 0) return g_major;
    int32_t major = lang::DSystem::getPropertyInt(u"gl.version.major");
    if (major == -1) {
        const GLubyte* text = zu::ZuGLGetString(GL_VERSION);
        if (!text) lang::throwException(lang::DIllegalStateException);
        major = majorFromVersionText(reinterpret_cast<const char*>(text));
        if (major < 0) lang::throwException(lang::DIllegalStateException);
    }
    g_major = major;
    return g_major;
}

void DGLState::forgetMajorVersion() { g_major = -1; }

// Leaves this unit active; save goes back to the former one after both units.
void DGLState::saveUnit(int unit, uint32_t bits) {
    Unit& u = units_[unit];
    const UnitBits& b = kUnitBits[unit];
    zu::ZuGLActiveTexture(GL_TEXTURE0 + GLenum(unit));
    if (es1_ && (bits & b.enable)) u.enabled = zu::ZuGLIsEnabled(GL_TEXTURE_2D);
    if (bits & b.binding) u.texture = integer(GL_TEXTURE_BINDING_2D);
    if (es1_ && (bits & b.matrix)) zu::ZuGLGetFloatv(GL_TEXTURE_MATRIX, u.matrix);
    if (es1_ && (bits & b.env)) zu::ZuGLGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &u.envMode);
}

// Fields of unselected groups keep their old values, which does no harm because restore tests the
// same bits. The active unit and the client unit end where they began.
void DGLState::save(uint32_t mask, uint32_t textureMask) {
    mask_ = mask;
    textureMask_ = textureMask;
    // Has to precede the first call of selected. A major version other than 1 is handled like GL
    // ES 2.
    es1_ = getMajorVersion() == 1;
    for (const Switch& s : kCapabilities)
        if (selected(s.bit)) enabled_[bitNumber(s.bit)] = zu::ZuGLIsEnabled(s.cap);
    if (selected(kGLActiveTexture)) activeTexture_ = integer(GL_ACTIVE_TEXTURE);
    if (selected(kGLAlphaFunc)) {
        alphaFunc_ = integer(GL_ALPHA_TEST_FUNC);
        zu::ZuGLGetFloatv(GL_ALPHA_TEST_REF, &alphaRef_);
    }
    if (selected(kGLBlendFunc)) {
        // GL ES 1 has one pair of factors. Otherwise colour and alpha have their own, and restore
        // needs all four for the separate call.
        if (es1_) {
            blend_[0] = integer(GL_BLEND_SRC);
            blend_[1] = integer(GL_BLEND_DST);
        } else {
            blend_[0] = integer(GL_BLEND_SRC_RGB);
            blend_[1] = integer(GL_BLEND_DST_RGB);
            blend_[2] = integer(GL_BLEND_SRC_ALPHA);
            blend_[3] = integer(GL_BLEND_DST_ALPHA);
        }
    }
    // Needed for the coordinate arrays even if its own bit is clear, because the loop below moves
    // the client unit and returns to this value.
    if (selected(kGLClientActiveTexture) || selected(kGLTexCoordArray0) || selected(kGLTexCoordArray1))
        clientActiveTexture_ = integer(GL_CLIENT_ACTIVE_TEXTURE);
    for (const Switch& s : kClientArrays)
        if (selected(s.bit)) enabled_[bitNumber(s.bit)] = zu::ZuGLIsEnabled(s.cap);
    for (const uint32_t bit : {kGLTexCoordArray0, kGLTexCoordArray1}) {
        if (!selected(bit)) continue;
        zu::ZuGLClientActiveTexture(bit == kGLTexCoordArray0 ? GL_TEXTURE0 : GL_TEXTURE1);
        enabled_[bitNumber(bit)] = zu::ZuGLIsEnabled(GL_TEXTURE_COORD_ARRAY);
        zu::ZuGLClientActiveTexture(GLenum(clientActiveTexture_));
    }
    if (selected(kGLClearColor)) zu::ZuGLGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
    if (selected(kGLColorMask)) zu::ZuGLGetBooleanv(GL_COLOR_WRITEMASK, colorMask_);
    if (selected(kGLCullFaceMode)) cullFaceMode_ = integer(GL_CULL_FACE_MODE);
    if (selected(kGLCurrentColor)) zu::ZuGLGetFloatv(GL_CURRENT_COLOR, currentColor_);
    if (selected(kGLDepthClear)) zu::ZuGLGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear_);
    if (selected(kGLDepthFunc)) depthFunc_ = integer(GL_DEPTH_FUNC);
    if (selected(kGLDepthRange)) zu::ZuGLGetFloatv(GL_DEPTH_RANGE, depthRange_);
    if (selected(kGLDepthMask)) zu::ZuGLGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    if (selected(kGLFrontFace)) frontFace_ = integer(GL_FRONT_FACE);
    if (selected(kGLModelView)) zu::ZuGLGetFloatv(GL_MODELVIEW_MATRIX, modelView_);
    if (selected(kGLPolygonOffset)) {
        zu::ZuGLGetFloatv(GL_POLYGON_OFFSET_FACTOR, &polygonOffset_[0]);
        zu::ZuGLGetFloatv(GL_POLYGON_OFFSET_UNITS, &polygonOffset_[1]);
    }
    if (selected(kGLProjection)) zu::ZuGLGetFloatv(GL_PROJECTION_MATRIX, projection_);
    if (selected(kGLScissorBox)) zu::ZuGLGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    if (selected(kGLShadeModel)) shadeModel_ = integer(GL_SHADE_MODEL);
    if (selected(kGLViewport)) zu::ZuGLGetIntegerv(GL_VIEWPORT, viewport_);
    if (selected(kGLMatrixMode)) matrixMode_ = integer(GL_MATRIX_MODE);
    // Units are read only for the binding and matrix bits; a mask of modes alone reads none.
    unitsSaved_ = (textureMask & 0x3F) != 0;
    if (unitsSaved_) {
        // Queried here because kGLActiveTexture may be unselected, as it is on GL ES 2. The value
        // is then also kept in activeTexture_, so that restore can return to it.
        const GLint active = integer(GL_ACTIVE_TEXTURE);
        saveUnit(1, textureMask);
        saveUnit(0, textureMask);
        zu::ZuGLActiveTexture(GLenum(active));
        if (!selected(kGLActiveTexture)) activeTexture_ = active;
    }
}

void DGLState::restoreUnit(int unit, uint32_t bits) const {
    const Unit& u = units_[unit];
    const UnitBits& b = kUnitBits[unit];
    zu::ZuGLActiveTexture(GL_TEXTURE0 + GLenum(unit));
    if (es1_ && (bits & b.enable)) setCapability(GL_TEXTURE_2D, u.enabled);
    // Binding a deleted name would create a new, empty texture under it, so the name is checked
    // first. Name 0 fails the check too and stays 0.
    if (bits & b.binding)
        zu::ZuGLBindTexture(GL_TEXTURE_2D, zu::ZuGLIsTexture(GLuint(u.texture)) ? GLuint(u.texture) : 0);
    if (es1_ && (bits & b.matrix)) loadMatrix(GL_TEXTURE, u.matrix);
    if (es1_ && (bits & b.env)) zu::ZuGLTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, u.envMode);
}

// Changes no field, so one record can be restored repeatedly. Before a first save the mask is 0
// and nothing is written.
void DGLState::restore() {
    auto capability = [&](uint32_t bit, GLenum cap) {
        if (selected(bit)) setCapability(cap, enabled_[bitNumber(bit)]);
    };
    capability(kGLAlphaTest, GL_ALPHA_TEST);
    if (selected(kGLAlphaFunc)) zu::ZuGLAlphaFunc(GLenum(alphaFunc_), alphaRef_);
    capability(kGLBlend, GL_BLEND);
    if (selected(kGLBlendFunc)) {
        if (es1_)
            zu::ZuGLBlendFunc(GLenum(blend_[0]), GLenum(blend_[1]));
        else
            zu::ZuGLBlendFuncSeparate(GLenum(blend_[0]), GLenum(blend_[1]), GLenum(blend_[2]), GLenum(blend_[3]));
    }
    // Client arrays before the client unit that selects which coordinates array is meant.
    for (const Switch& s : kClientArrays)
        if (selected(s.bit)) setClientState(s.cap, enabled_[bitNumber(s.bit)]);
    for (const uint32_t bit : {kGLTexCoordArray1, kGLTexCoordArray0}) {
        if (!selected(bit)) continue;
        zu::ZuGLClientActiveTexture(bit == kGLTexCoordArray0 ? GL_TEXTURE0 : GL_TEXTURE1);
        setClientState(GL_TEXTURE_COORD_ARRAY, enabled_[bitNumber(bit)]);
    }
    if (selected(kGLClientActiveTexture) || selected(kGLTexCoordArray0) || selected(kGLTexCoordArray1))
        zu::ZuGLClientActiveTexture(GLenum(clientActiveTexture_));
    if (selected(kGLClearColor)) zu::ZuGLClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    if (selected(kGLColorMask)) zu::ZuGLColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    capability(kGLCullFace, GL_CULL_FACE);
    if (selected(kGLCullFaceMode)) zu::ZuGLCullFace(GLenum(cullFaceMode_));
    if (selected(kGLCurrentColor))
        zu::ZuGLColor4f(currentColor_[0], currentColor_[1], currentColor_[2], currentColor_[3]);
    if (selected(kGLDepthClear)) zu::ZuGLClearDepthf(depthClear_);
    if (selected(kGLDepthFunc)) zu::ZuGLDepthFunc(GLenum(depthFunc_));
    if (selected(kGLDepthRange)) zu::ZuGLDepthRangef(depthRange_[0], depthRange_[1]);
    capability(kGLDepthTest, GL_DEPTH_TEST);
    if (selected(kGLDepthMask)) zu::ZuGLDepthMask(depthMask_);
    if (selected(kGLFrontFace)) zu::ZuGLFrontFace(GLenum(frontFace_));
    capability(kGLLighting, GL_LIGHTING);
    if (selected(kGLModelView)) loadMatrix(GL_MODELVIEW, modelView_);
    capability(kGLPolygonOffsetFill, GL_POLYGON_OFFSET_FILL);
    if (selected(kGLPolygonOffset)) zu::ZuGLPolygonOffset(polygonOffset_[0], polygonOffset_[1]);
    if (selected(kGLProjection)) loadMatrix(GL_PROJECTION, projection_);
    if (selected(kGLScissorBox)) zu::ZuGLScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    capability(kGLScissorTest, GL_SCISSOR_TEST);
    if (selected(kGLShadeModel)) zu::ZuGLShadeModel(GLenum(shadeModel_));
    if (selected(kGLViewport)) zu::ZuGLViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    // With environment bits alone save read no unit, so unitsSaved_ is false and the units are
    // left as they are.
    if (unitsSaved_ && textureMask_) {
        restoreUnit(1, textureMask_);
        restoreUnit(0, textureMask_);
        // Selecting the units moved the active one; GL ES 2 has no group for it.
        if (!selected(kGLActiveTexture)) zu::ZuGLActiveTexture(GLenum(activeTexture_));
    }
    if (selected(kGLActiveTexture)) zu::ZuGLActiveTexture(GLenum(activeTexture_));
    // Last, because loading the model view, projection and texture matrices changes the mode.
    if (selected(kGLMatrixMode)) zu::ZuGLMatrixMode(GLenum(matrixMode_));
}

}  // namespace qmt::microedition::lcdui
