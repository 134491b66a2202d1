// The state-caching entry points: capabilities, scalar state, bindings, array pointers and
// draws. With the cache on a call whose values equal the record's is dropped.
#include <new>

#include "engine/gx/gl/gl_objects_internal.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu {

using gl::Layer;

namespace gl {
namespace {

// The index in this table is shared: LayerState::buffers, the record's buffer slots and
// kTargetVersion in StateRecordApply all use it. GL_ARRAY_BUFFER must stay first, because
// StorePointer reads buffers[0] as the array buffer.
constexpr GLenum kBufferTargets[kBufferTargetCount] = {
    GL_ARRAY_BUFFER,         GL_ELEMENT_ARRAY_BUFFER,    GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
    GL_UNIFORM_BUFFER,       GL_TEXTURE_BUFFER_EXT,      GL_TRANSFORM_FEEDBACK_BUFFER, GL_COPY_READ_BUFFER,
    GL_COPY_WRITE_BUFFER,    GL_DRAW_INDIRECT_BUFFER,    GL_SHADER_STORAGE_BUFFER, GL_DISPATCH_INDIRECT_BUFFER,
    GL_ATOMIC_COUNTER_BUFFER};

// Indexes TexUnit::bound, which StateRecordApply reads back through kTextureTargetOrder; a target
// added or moved here has to change there too.
constexpr GLenum kTextureTargetList[kTextureTargets] = {
    GL_TEXTURE_2D,        GL_TEXTURE_CUBE_MAP,     GL_TEXTURE_2D_ARRAY,    GL_TEXTURE_3D,
    GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, GL_TEXTURE_BUFFER_EXT,
    GL_TEXTURE_CUBE_MAP_ARRAY_EXT};

// Which versions know a capability: 1 GL ES 1, 2 GL ES 2 and later, 3 both, 4 GL ES 3 only.
constexpr uint8_t kCapabilityVersions[kCapabilityCount] = {
    1, 1, 3, 1, 1, 1, 3, 3, 1, 1, 3, 3, 1, 3, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 3, 1, 4};

// Gives the record of the active unit, or null when the cache is off or the unit lies beyond the
// recorded ones. Callers take null to mean that the call goes to GL uncompared.
TexUnit* ActiveUnit() {
    StateRecord* r = Cached();
    int32_t u = Layer().activeUnit;
    return r && u >= 0 && u < r->unitCount ? &r->unit[u] : nullptr;
}

// Counterpart of ActiveUnit for client state. The record stores the client unit as an enum, so
// GL_TEXTURE0 is subtracted: GL_TEXTURE0 + 2 gives unit[2].
TexUnit* ClientUnit() {
    StateRecord* r = Cached();
    if (!r) return nullptr;
    int32_t u = r->clientActiveUnit - GL_TEXTURE0;
    return u >= 0 && u < r->unitCount ? &r->unit[u] : nullptr;
}

// The current vertex array's record; null when its name has none (32 and up pass through).
VertexArrayRecord* CurrentVao() {
    // The lower bound matters because the name is kept as a signed number: a GLuint above the
    // int32_t range turns negative and must not index the array.
    StateRecord* r = Cached();
    return r && r->currentVao >= 0 && r->currentVao < kVaoCount ? &r->vao[r->currentVao] : nullptr;
}

// Returns the first face to update and sets count to how many follow. GL_FRONT_AND_BACK gives
// stencil[0] with 2, GL_FRONT stencil[0] with 1, and GL_BACK stencil[1] with 1, so callers loop
// from the returned pointer.
StencilFace* Faces(StateRecord* r, GLenum face, int32_t* count) {
    *count = face == GL_FRONT_AND_BACK ? 2 : 1;
    return face == GL_BACK ? &r->stencil[1] : &r->stencil[0];
}

// Applies the caching rule to an array pointer: false means that GL already has this one. Store
// cannot be used because the slot also holds a real pointer.
bool StorePointer(ArrayPointer& slot, GLint size, GLenum type, GLboolean normalised, bool integer, GLsizei stride,
                  const void* pointer) {
    if (!Layer().cacheOn) return true;
    // The bound array buffer is part of the comparison, since GL captures it with the pointer.
    // Offset 0 in buffer 3 and offset 0 in buffer 4 are different arrays although the arguments
    // are equal.
    int32_t buffer = static_cast<int32_t>(Layer().buffers[0]);
    if (slot.set && slot.buffer == buffer && slot.size == size && slot.type == static_cast<int32_t>(type) &&
        slot.normalised == normalised && slot.integer == (integer ? 1 : 0) && slot.stride == stride &&
        slot.pointer == pointer)
        return false;
    slot = {buffer, size, static_cast<int32_t>(type), normalised, integer ? 1 : 0, stride, pointer, true};
    return true;
}

// A null slot means nothing is recorded for this unit or plane; true then sends the call on to GL.
template <typename T>
bool StoreVector(Tagged* slot, int32_t n, const T* values) {
    return !slot || StoreTagged(*slot, n, values);
}

int32_t TextureTargetIndex(GLenum target) { return IndexOf(kTextureTargetList, target); }

}  // namespace

bool CapabilityKnown(int32_t index) {
    // Values 1 to 3 act as bits, 1 for ES 1 and 2 for ES 2 and later, so 3 passes on both. Value 4
    // has neither bit and needs its own test before the masks, or it would be unknown everywhere.
    uint8_t v = kCapabilityVersions[index];
    const LayerState& s = Layer();
    if (v == 4) return s.es3;
    return s.es2 ? (v & 2) != 0 : (v & 1) != 0;
}

int32_t CapabilityIndex(GLenum capability) { return IndexOf(kCapabilities, capability); }
int32_t BufferTargetIndex(GLenum target) { return IndexOf(kBufferTargets, target); }
GLenum BufferTarget(int32_t index) { return kBufferTargets[index]; }

// Fills in GL's initial values that are tagged or depend on the context. It asks the driver for
// limits, so the context must be current and the layer's version flags already set.
void StateRecordFillDefaults(StateRecord& r) {
    const LayerState& s = Layer();
    // Value starts at 0, so a query that writes nothing counts as none. Answers are held between 0
    // and cap, the size of the record's array, which keeps loops over the counts inside it.
    auto query = [](GLenum name, GLint cap) {
        GLint value = 0;
        ZU_DRIVER(glGetIntegerv)(name, &value);
        return value < 0 ? 0 : value > cap ? cap : value;
    };
    r.unitCount = query(s.es2 ? GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS : GL_MAX_TEXTURE_UNITS, kMaxUnits);
    // Unit 0 is kept even if the query gave nothing, so that the starting unit has a record.
    if (r.unitCount < 1) r.unitCount = 1;
    r.clipPlaneCount = s.es2 ? 0 : query(GL_MAX_CLIP_PLANES, kMaxClipPlanes);
    r.attribCount = s.es2 ? query(GL_MAX_VERTEX_ATTRIBS, kAttribCount) : 0;
    r.bindingCount = s.es31 ? query(GL_MAX_VERTEX_ATTRIB_BINDINGS, kAttribCount) : 0;
    // The limit is asked for only when the extension check passes; otherwise the enum may be
    // unknown to the driver.
    r.drawBufferCount = ZuGLHasExtension(100) ? query(GL_MAX_DRAW_BUFFERS_EXT, kMaxDrawBuffers) : 0;
    for (TexUnit& u : r.unit) {
        SetTaggedFloat(u.coord, {0, 0, 0, 1});
        SetTaggedFloat(u.env.rgbScale, {1});
        SetTaggedFloat(u.env.alphaScale, {1});
        SetTaggedFloat(u.env.colour, {0, 0, 0, 0});
    }
    for (Tagged& p : r.clipPlane) SetTaggedFloat(p, {0, 0, 0, 0});
    for (int32_t i = 0; i < kMaxLights; ++i) {
        Light& l = r.light[i];
        // GL starts light 0 with white diffuse and specular, and the other lights with black.
        float on = i == 0 ? 1.0f : 0.0f;
        SetTaggedFloat(l.ambient, {0, 0, 0, 1});
        SetTaggedFloat(l.diffuse, {on, on, on, 1});
        SetTaggedFloat(l.specular, {on, on, on, 1});
        SetTaggedFloat(l.position, {0, 0, 1, 0});
        SetTaggedFloat(l.spotDirection, {0, 0, -1});
        SetTaggedFloat(l.spotExponent, {0});
        SetTaggedFloat(l.spotCutoff, {180});
        SetTaggedFloat(l.constant, {1});
        SetTaggedFloat(l.linear, {0});
        SetTaggedFloat(l.quadratic, {0});
    }
    // The default vertex array exists without being bound first, so it is marked here for
    // ApplyVertexArrays to send.
    r.vao[0].used = true;
    // In GL attribute i starts out reading from binding point i, which the record has to mirror
    // for each array.
    for (VertexArrayRecord& v : r.vao)
        for (int32_t i = 0; i < kAttribCount; ++i) v.format[i].binding = i;
    // Dithering starts enabled in GL, and so does multisampling on ES 1, the only version here
    // that has that switch.
    r.capability[CapabilityIndex(GL_DITHER)] = 1;
    if (!s.es2) r.capability[CapabilityIndex(GL_MULTISAMPLE)] = 1;
    SetTaggedFloat(r.alphaRef, {0});
    SetTaggedFloat(r.blendColour, {0, 0, 0, 0});
    SetTaggedFloat(r.clearColour, {0, 0, 0, 0});
    SetTaggedFloat(r.clearDepth, {1});
    SetTaggedFloat(r.lineWidth, {1});
    SetTaggedFloat(r.polygonFactor, {0});
    SetTaggedFloat(r.polygonUnits, {0});
    SetTaggedFloat(r.colour, {1, 1, 1, 1});
    SetTaggedFloat(r.normal, {0, 0, 1});
    SetTaggedFloat(r.fogDensity, {1});
    SetTaggedFloat(r.fogStart, {0});
    SetTaggedFloat(r.fogEnd, {1});
    SetTaggedFloat(r.fogColour, {0, 0, 0, 0});
    SetTaggedFloat(r.lightModelTwoSide, {0});
    SetTaggedFloat(r.lightModelAmbient, {0.2f, 0.2f, 0.2f, 1});
    SetTaggedFloat(r.materialAmbient, {0.2f, 0.2f, 0.2f, 1});
    SetTaggedFloat(r.materialDiffuse, {0.8f, 0.8f, 0.8f, 1});
    SetTaggedFloat(r.materialSpecular, {0, 0, 0, 1});
    SetTaggedFloat(r.materialEmission, {0, 0, 0, 1});
    SetTaggedFloat(r.materialShininess, {0});
    // The box starts as the whole screen in the layer's width and height, not in the surface's
    // size.
    r.scissorBox[2] = s.screen.width;
    r.scissorBox[3] = s.screen.height;
}

}  // namespace gl

bool ZuGLStateCacheOn() { return Layer().cacheOn; }
// Refuses to turn on without a record. Turning it on sends nothing, and calls made while it was
// off did not update the record, so the record has to match GL at this point; ZuGLApplyStateCache
// brings GL into line with it.
void ZuGLSetStateCacheOn(bool on) { Layer().cacheOn = on && Layer().record != nullptr; }

// Needs a current context. A second call returns early and leaves the existing record as it is.
// The defaults are sent to GL whether or not caching is wanted, so GL and the layer start from the
// same values.
void ZuGLCreateStateCache() {
    gl::LayerState& s = Layer();
    if (s.record) return;
    void* memory = ZuGLAllocRecord(sizeof(gl::StateRecord), "GL state record");
    if (!memory) return;  // no cache: every call goes to GL
    // Constructed in place in memory from ZuGLAllocRecord, so ZuGLDestroyStateCache must call the
    // destructor itself before giving the memory back.
    s.record = new (memory) gl::StateRecord();
    gl::StateRecordFillDefaults(*s.record);
    gl::StateRecordApply(*s.record);
    if (s.settings[kZuGLCacheState] != 0) {
        s.cacheOn = true;
    } else {
        // With the setting at 0 the record was needed only to send the defaults.
        ZuGLDestroyStateCache();
    }
}

void ZuGLDestroyStateCache() {
    gl::LayerState& s = Layer();
    // Cleared before the record goes, so that Cached() cannot hand out a freed one.
    s.cacheOn = false;
    if (!s.record) return;
    s.record->~StateRecord();
    ZuGLFreeRecord(s.record);
    s.record = nullptr;
}

// Works with caching on or off, as it asks for the record itself and not for Cached(); without a
// record it does nothing.
void ZuGLApplyStateCache() {
    if (Layer().record) gl::StateRecordApply(*Layer().record);
}

// Capabilities.

void ZuGLEnable(GLenum capability) {
    // GL_TEXTURE_2D is switched per unit and has its slot in the active unit; the other
    // capabilities use the shared table. A capability in neither leaves slot null and goes to GL
    // each time.
    gl::StateRecord* r = gl::Cached();
    if (r) {
        int32_t* slot = nullptr;
        if (capability == GL_TEXTURE_2D) {
            if (gl::TexUnit* u = gl::ActiveUnit()) slot = &u->texture2D;
        } else if (int32_t i = gl::CapabilityIndex(capability); i >= 0) {
            slot = &r->capability[i];
        }
        if (slot && !gl::Store({slot}, {1})) return;
        if (capability == GL_COLOR_MATERIAL) {
            // GL now tracks the colour into the material: never drop the next material call.
            const int32_t two[4] = {0x20000, 0x20000, 0x20000, 0x20000};
            for (gl::Tagged* t : {&r->materialAmbient, &r->materialDiffuse}) {
                // 0x20000 is 2.0 in 16.16 fixed point, beyond the usual colour range of 0 to 1. A
                // following float call differs by its tag and a fixed one by its value, so both
                // are sent.
                t->tag = gl::kTagFixed;
                for (int32_t k = 0; k < 4; ++k) t->v.i[k] = two[k];
            }
        }
    }
    ZU_DRIVER(glEnable)(capability);
}

void ZuGLDisable(GLenum capability) {
    gl::LayerState& s = Layer();
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t* slot = nullptr;
        if (capability == GL_TEXTURE_2D) {
            if (gl::TexUnit* u = gl::ActiveUnit()) slot = &u->texture2D;
        } else if (int32_t i = gl::CapabilityIndex(capability); i >= 0) {
            slot = &r->capability[i];
        }
        // The slot is cleared before the letterbox case below, so the record says off even when
        // GL's scissor test stays on. A later ZuGLEnable therefore finds a change and reaches GL.
        if (slot && !gl::Store({slot}, {0})) return;
    }
    if (capability == GL_SCISSOR_TEST && s.settings[kZuGLVirtualResolution] != 0 && gl::Letterboxed()) {
        // The bars stay protected: the test stays on over the picture.
        const gl::VirtualScreen& v = s.screen;
        // The inset is taken off both sides: a 1920 by 1080 surface with insetX 240 and insetY 0
        // gets the box 240, 0, 1440, 1080.
        ZU_DRIVER(glScissor)(v.insetX, v.insetY, v.surfaceWidth - 2 * v.insetX, v.surfaceHeight - 2 * v.insetY);
        return;
    }
    ZU_DRIVER(glDisable)(capability);
}

namespace {
// Finds the enable slot of a client array. Texture coordinates have one per client unit, the other
// arrays one in the record at their place in kClientArrays. Null means that the call is not
// compared.
int32_t* ClientArraySlot(GLenum array) {
    gl::StateRecord* r = gl::Cached();
    if (!r) return nullptr;
    if (array == GL_TEXTURE_COORD_ARRAY) {
        gl::TexUnit* u = gl::ClientUnit();
        return u ? &u->coordArray : nullptr;
    }
    int32_t i = gl::IndexOf(gl::kClientArrays, array);
    return i >= 0 ? &r->clientArray[i] : nullptr;
}
// Enables belong to the bound vertex array, so the slot changes with it. Indices past kAttribCount
// have no slot and pass through.
int32_t* AttribEnableSlot(GLuint index) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    return v && index < static_cast<GLuint>(gl::kAttribCount) ? &v->enabled[index] : nullptr;
}
}  // namespace

void ZuGLEnableClientState(GLenum array) {
    if (int32_t* slot = ClientArraySlot(array); slot && !gl::Store({slot}, {1})) return;
    ZU_DRIVER(glEnableClientState)(array);
}

void ZuGLDisableClientState(GLenum array) {
    if (int32_t* slot = ClientArraySlot(array); slot && !gl::Store({slot}, {0})) return;
    ZU_DRIVER(glDisableClientState)(array);
}

void ZuGLEnableVertexAttribArray(GLuint index) {
    if (int32_t* slot = AttribEnableSlot(index); slot && !gl::Store({slot}, {1})) return;
    ZU_DRIVER(glEnableVertexAttribArray)(index);
}

void ZuGLDisableVertexAttribArray(GLuint index) {
    if (int32_t* slot = AttribEnableSlot(index); slot && !gl::Store({slot}, {0})) return;
    ZU_DRIVER(glDisableVertexAttribArray)(index);
}

// Scalar state.

void ZuGLAlphaFunc(GLenum func, GLfloat ref) {
    if (gl::StateRecord* r = gl::Cached()) {
        // Store both compares and writes, so it must run for the function and the reference alike.
        // Writing "|| changed" after the second call keeps it from being short-circuited; the
        // other way round, a changed function would leave the new reference unrecorded.
        bool changed = gl::Store({&r->alphaFunc}, {static_cast<int32_t>(func)});
        changed = gl::StoreTagged(r->alphaRef, 1, &ref) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glAlphaFunc)(func, ref);
}

void ZuGLAlphaFuncx(GLenum func, GLfixed ref) {
    if (gl::StateRecord* r = gl::Cached()) {
        // GLfixed selects the integer overload of StoreTagged, so 0x8000 here never matches 0.5f
        // from ZuGLAlphaFunc, though both mean one half.
        bool changed = gl::Store({&r->alphaFunc}, {static_cast<int32_t>(func)});
        changed = gl::StoreTagged(r->alphaRef, 1, &ref) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glAlphaFuncx)(func, ref);
}

void ZuGLBlendFunc(GLenum source, GLenum destination) {
    if (gl::StateRecord* r = gl::Cached()) {
        // One pair fills the RGB and alpha slots. After ZuGLBlendFunc(GL_ONE, GL_ZERO), a
        // ZuGLBlendFuncSeparate with GL_ONE, GL_ZERO for both halves is dropped.
        auto sf = static_cast<int32_t>(source), df = static_cast<int32_t>(destination);
        if (!gl::Store({&r->blendSrcRgb, &r->blendSrcAlpha, &r->blendDstRgb, &r->blendDstAlpha}, {sf, sf, df, df}))
            return;
    }
    ZU_DRIVER(glBlendFunc)(source, destination);
}

void ZuGLBlendFuncSeparate(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    if (gl::StateRecord* r = gl::Cached()) {
        // The slots are listed in the argument order of this call, which differs from the order in
        // ZuGLBlendFunc; slots and values must stay paired.
        if (!gl::Store({&r->blendSrcRgb, &r->blendDstRgb, &r->blendSrcAlpha, &r->blendDstAlpha},
                       {static_cast<int32_t>(srcRgb), static_cast<int32_t>(dstRgb), static_cast<int32_t>(srcAlpha),
                        static_cast<int32_t>(dstAlpha)}))
            return;
    }
    ZU_DRIVER(glBlendFuncSeparate)(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void ZuGLBlendEquation(GLenum mode) {
    if (gl::StateRecord* r = gl::Cached()) {
        // Sets both halves, so it is dropped only if RGB and alpha already have this mode.
        auto m = static_cast<int32_t>(mode);
        if (!gl::Store({&r->blendEquationRgb, &r->blendEquationAlpha}, {m, m})) return;
    }
    ZU_DRIVER(glBlendEquation)(mode);
}

void ZuGLBlendEquationSeparate(GLenum rgb, GLenum alpha) {
    if (gl::StateRecord* r = gl::Cached()) {
        if (!gl::Store({&r->blendEquationRgb, &r->blendEquationAlpha},
                       {static_cast<int32_t>(rgb), static_cast<int32_t>(alpha)}))
            return;
    }
    ZU_DRIVER(glBlendEquationSeparate)(rgb, alpha);
}

// Tagged four-vectors: a float variant never matches what a fixed one set, and back.
#define ZU_GL_CACHED_VEC4(name, type, field)                                                          \
    void ZuGL##name(type red, type green, type blue, type alpha) {                                    \
        const type c[4] = {red, green, blue, alpha};                                                  \
        if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->field, 4, c)) return;          \
        ZU_DRIVER(gl##name)(red, green, blue, alpha);                                                 \
    }
// ClearColor with ClearColorx, and Color4f with Color4x, share a field. Going from one variant to
// the other is always sent, even for the same colour, because the tags differ.
ZU_GL_CACHED_VEC4(BlendColor, GLfloat, blendColour)
ZU_GL_CACHED_VEC4(ClearColor, GLfloat, clearColour)
ZU_GL_CACHED_VEC4(ClearColorx, GLfixed, clearColour)
ZU_GL_CACHED_VEC4(Color4f, GLfloat, colour)
ZU_GL_CACHED_VEC4(Color4x, GLfixed, colour)
#undef ZU_GL_CACHED_VEC4

void ZuGLClearDepthf(GLfloat depth) {
    // Shares its slot with ZuGLClearDepthx, where the tag keeps float and fixed values apart.
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->clearDepth, 1, &depth)) return;
    ZU_DRIVER(glClearDepthf)(depth);
}

void ZuGLClearDepthx(GLfixed depth) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->clearDepth, 1, &depth)) return;
    ZU_DRIVER(glClearDepthx)(depth);
}

void ZuGLClearStencil(GLint value) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->clearStencil}, {value})) return;
    ZU_DRIVER(glClearStencil)(value);
}

void ZuGLColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) {
    // The mask as requested is kept before alpha is altered, while the record gets the mask as
    // sent. If all four are requested for the window with kAlphaInFrameBuffer set, colorMask[3]
    // stays GL_TRUE and the record's alpha becomes 0. ZuGLBindFramebuffer replays the requested
    // mask, so alpha writes return with a framebuffer object.
    gl::LayerState& s = Layer();
    s.colorMask[0] = red;
    s.colorMask[1] = green;
    s.colorMask[2] = blue;
    s.colorMask[3] = alpha;
    // The window's alpha stays as cleared: its pixels are composited by the platform.
    if (!s.fboBound && (s.framebufferSettings & gl::kAlphaInFrameBuffer)) alpha = GL_FALSE;
    if (gl::StateRecord* r = gl::Cached()) {
        if (!gl::Store({&r->colourMask[0], &r->colourMask[1], &r->colourMask[2], &r->colourMask[3]},
                       {red, green, blue, alpha}))
            return;
    }
    ZU_DRIVER(glColorMask)(red, green, blue, alpha);
}

// For state held in one integer slot. The parameter type stays GL's own, and the value is cast
// only for the comparison.
#define ZU_GL_CACHED_ONE(name, type, field)                                                        \
    void ZuGL##name(type value) {                                                                  \
        if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->field}, {static_cast<int32_t>(value)})) \
            return;                                                                                \
        ZU_DRIVER(gl##name)(value);                                                                \
    }
ZU_GL_CACHED_ONE(CullFace, GLenum, cullFace)
ZU_GL_CACHED_ONE(FrontFace, GLenum, frontFace)
ZU_GL_CACHED_ONE(DepthFunc, GLenum, depthFunc)
ZU_GL_CACHED_ONE(DepthMask, GLboolean, depthMask)
ZU_GL_CACHED_ONE(LogicOp, GLenum, logicOp)
ZU_GL_CACHED_ONE(ShadeModel, GLenum, shadeModel)
#undef ZU_GL_CACHED_ONE

void ZuGLDepthRangef(GLfloat nearValue, GLfloat farValue) {
    // The flag is tested before the values, so the comparison reads only the union member that was
    // last written. After a fixed call the float call is sent, whatever its values.
    if (gl::StateRecord* r = gl::Cached()) {
        if (!r->depthRangeFixed && r->depthRange.f[0] == nearValue && r->depthRange.f[1] == farValue) return;
        r->depthRangeFixed = false;
        r->depthRange.f[0] = nearValue;
        r->depthRange.f[1] = farValue;
    }
    ZU_DRIVER(glDepthRangef)(nearValue, farValue);
}

void ZuGLDepthRangex(GLfixed nearValue, GLfixed farValue) {
    if (gl::StateRecord* r = gl::Cached()) {
        // Mirror of ZuGLDepthRangef: it matches only values that were themselves set in fixed
        // point.
        if (r->depthRangeFixed && r->depthRange.i[0] == nearValue && r->depthRange.i[1] == farValue) return;
        r->depthRangeFixed = true;
        r->depthRange.i[0] = nearValue;
        r->depthRange.i[1] = farValue;
    }
    ZU_DRIVER(glDepthRangex)(nearValue, farValue);
}

void ZuGLLineWidth(GLfloat width) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->lineWidth, 1, &width)) return;
    ZU_DRIVER(glLineWidth)(width);
}

void ZuGLLineWidthx(GLfixed width) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->lineWidth, 1, &width)) return;
    ZU_DRIVER(glLineWidthx)(width);
}

void ZuGLPolygonOffset(GLfloat factor, GLfloat units) {
    if (gl::StateRecord* r = gl::Cached()) {
        // Both values are stored before the decision, so a new factor with unchanged units still
        // leaves both slots up to date and the pair is sent together. StateRecordApply relies on
        // the two tags being equal.
        bool changed = gl::StoreTagged(r->polygonFactor, 1, &factor);
        changed = gl::StoreTagged(r->polygonUnits, 1, &units) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glPolygonOffset)(factor, units);
}

void ZuGLPolygonOffsetx(GLfixed factor, GLfixed units) {
    if (gl::StateRecord* r = gl::Cached()) {
        bool changed = gl::StoreTagged(r->polygonFactor, 1, &factor);
        changed = gl::StoreTagged(r->polygonUnits, 1, &units) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glPolygonOffsetx)(factor, units);
}

void ZuGLHint(GLenum target, GLenum mode) {
    if (gl::StateRecord* r = gl::Cached()) {
        // A target outside kHintTargets is sent without being compared.
        int32_t i = gl::IndexOf(gl::kHintTargets, target);
        if (i >= 0 && !gl::Store({&r->hint[i]}, {static_cast<int32_t>(mode)})) return;
    }
    ZU_DRIVER(glHint)(target, mode);
}

void ZuGLPixelStorei(GLenum name, GLint value) {
    // Kept ahead of the caching test, so the layer knows the alignment with the cache off as well.
    if (name == GL_UNPACK_ALIGNMENT) Layer().unpackAlignment = value;
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t i = gl::IndexOf(gl::kPixelStoreNames, name);
        if (i >= 0 && !gl::Store({&r->pixelStore[i]}, {value})) return;
    }
    ZU_DRIVER(glPixelStorei)(name, value);
}

void ZuGLStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) {
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t n;
        gl::StencilFace* f = gl::Faces(r, face, &n);
        // The call is dropped only if no addressed face changes. With GL_FRONT_AND_BACK, a front
        // that matches and a back that differs sends the call for both. Store stands before "||
        // changed" so that it runs for each face.
        bool changed = false;
        for (int32_t i = 0; i < n; ++i)
            changed = gl::Store({&f[i].func, &f[i].ref, &f[i].mask},
                                {static_cast<int32_t>(func), ref, static_cast<int32_t>(mask)}) ||
                      changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilFuncSeparate)(face, func, ref, mask);
}

void ZuGLStencilFunc(GLenum func, GLint ref, GLuint mask) {
    if (gl::StateRecord* r = gl::Cached()) {
        bool changed = false;
        // Without a face argument GL sets front and back, so both slots are written; a later
        // separate call is then compared with true values.
        for (gl::StencilFace& f : r->stencil)
            changed = gl::Store({&f.func, &f.ref, &f.mask}, {static_cast<int32_t>(func), ref, static_cast<int32_t>(mask)}) ||
                      changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilFunc)(func, ref, mask);
}

void ZuGLStencilMaskSeparate(GLenum face, GLuint mask) {
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t n;
        gl::StencilFace* f = gl::Faces(r, face, &n);
        bool changed = false;
        // As in ZuGLStencilFuncSeparate, each addressed face is stored and one difference is
        // enough to send the call.
        for (int32_t i = 0; i < n; ++i) changed = gl::Store({&f[i].writeMask}, {static_cast<int32_t>(mask)}) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilMaskSeparate)(face, mask);
}

void ZuGLStencilMask(GLuint mask) {
    if (gl::StateRecord* r = gl::Cached()) {
        bool changed = false;
        for (gl::StencilFace& f : r->stencil) changed = gl::Store({&f.writeMask}, {static_cast<int32_t>(mask)}) || changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilMask)(mask);
}

void ZuGLStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass) {
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t n;
        gl::StencilFace* f = gl::Faces(r, face, &n);
        bool changed = false;
        // The three operations are compared as a group for each face, since GL takes them in one
        // call.
        for (int32_t i = 0; i < n; ++i)
            changed = gl::Store({&f[i].fail, &f[i].depthFail, &f[i].pass},
                                {static_cast<int32_t>(fail), static_cast<int32_t>(depthFail), static_cast<int32_t>(pass)}) ||
                      changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilOpSeparate)(face, fail, depthFail, pass);
}

void ZuGLStencilOp(GLenum fail, GLenum depthFail, GLenum pass) {
    if (gl::StateRecord* r = gl::Cached()) {
        bool changed = false;
        for (gl::StencilFace& f : r->stencil)
            changed = gl::Store({&f.fail, &f.depthFail, &f.pass},
                                {static_cast<int32_t>(fail), static_cast<int32_t>(depthFail), static_cast<int32_t>(pass)}) ||
                      changed;
        if (!changed) return;
    }
    ZU_DRIVER(glStencilOp)(fail, depthFail, pass);
}

void ZuGLSampleMaski(GLuint word, GLbitfield mask) {
    // The record has four mask words; a higher word goes to GL uncompared.
    if (gl::StateRecord* r = gl::Cached(); r && word < 4 && !gl::Store({&r->sampleMask[word]}, {static_cast<int32_t>(mask)}))
        return;
    ZU_DRIVER(glSampleMaski)(word, mask);
}

void ZuGLFramebufferParameteri(GLenum target, GLenum name, GLint value) {
    // Names the record has no slot for go to GL uncached rather than into another's slot.
    if (gl::StateRecord* r = gl::Cached()) {
        int32_t i = gl::IndexOf(gl::kFramebufferParameters, name);
        if (i >= 0) {
            // GL_FRAMEBUFFER means the draw framebuffer in GL, so everything but the read target
            // uses row 0.
            int32_t t = target == GL_READ_FRAMEBUFFER ? 1 : 0;
            if (!gl::Store({&r->framebufferParameter[t][i]}, {value})) return;
            // Reached only when the value differs from its slot, so a call that was dropped leaves
            // the flag alone. StateRecordApply sends flagged parameters only.
            r->framebufferParameterSet[t][i] = true;
        }
    }
    ZU_DRIVER(glFramebufferParameteri)(target, name, value);
}

void ZuGLActiveTexture(GLenum unit) {
    // The layer keeps a zero-based index and the record the enum: GL_TEXTURE0 + 3 is 3 here. It is
    // set before the caching test because ActiveUnit picks the unit's record by it.
    Layer().activeUnit = static_cast<int32_t>(unit) - GL_TEXTURE0;
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->activeUnit}, {static_cast<int32_t>(unit)})) return;
    ZU_DRIVER(glActiveTexture)(unit);
}

void ZuGLClientActiveTexture(GLenum unit) {
    // Unlike the active unit, the client unit is kept only in the record, where ClientUnit reads
    // it.
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->clientActiveUnit}, {static_cast<int32_t>(unit)}))
        return;
    ZU_DRIVER(glClientActiveTexture)(unit);
}

void ZuGLMatrixMode(GLenum mode) {
    // Needed with the cache off too: RotatesProjection uses it to tell whether a matrix load hits
    // the projection.
    Layer().matrixMode = mode;
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->matrixMode}, {static_cast<int32_t>(mode)})) return;
    ZU_DRIVER(glMatrixMode)(mode);
}

void ZuGLColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha) {
    // Not compared, but it changes the colour the record holds.
    if (gl::StateRecord* r = gl::Cached()) r->colour.tag = 0;
    ZU_DRIVER(glColor4ub)(red, green, blue, alpha);
}

void ZuGLNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    // Only three of the slot's four elements are stored and compared; the fourth has no meaning
    // for a normal.
    const GLfloat n[3] = {x, y, z};
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->normal, 3, n)) return;
    ZU_DRIVER(glNormal3f)(x, y, z);
}

void ZuGLNormal3x(GLfixed x, GLfixed y, GLfixed z) {
    const GLfixed n[3] = {x, y, z};
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StoreTagged(r->normal, 3, n)) return;
    ZU_DRIVER(glNormal3x)(x, y, z);
}

namespace {
// The difference is taken as a signed number, so an enum below GL_TEXTURE0 gives a negative index
// and is turned away.
gl::Tagged* UnitCoord(GLenum unit) {
    gl::StateRecord* r = gl::Cached();
    int32_t u = static_cast<int32_t>(unit) - GL_TEXTURE0;
    return r && u >= 0 && u < r->unitCount ? &r->unit[u].coord : nullptr;
}
// The limit is the size of the record's array and not the driver's plane count; other enums give
// null and go straight to GL.
gl::Tagged* ClipPlane(GLenum plane) {
    gl::StateRecord* r = gl::Cached();
    int32_t p = static_cast<int32_t>(plane) - GL_CLIP_PLANE0;
    return r && p >= 0 && p < gl::kMaxClipPlanes ? &r->clipPlane[p] : nullptr;
}
}  // namespace

void ZuGLMultiTexCoord4f(GLenum unit, GLfloat s, GLfloat t, GLfloat r, GLfloat q) {
    const GLfloat c[4] = {s, t, r, q};
    if (!gl::StoreVector(UnitCoord(unit), 4, c)) return;
    ZU_DRIVER(glMultiTexCoord4f)(unit, s, t, r, q);
}

void ZuGLMultiTexCoord4x(GLenum unit, GLfixed s, GLfixed t, GLfixed r, GLfixed q) {
    const GLfixed c[4] = {s, t, r, q};
    if (!gl::StoreVector(UnitCoord(unit), 4, c)) return;
    ZU_DRIVER(glMultiTexCoord4x)(unit, s, t, r, q);
}

void ZuGLClipPlanef(GLenum plane, const GLfloat* equation) {
    // The equation is read only if it is not null; a null one skips the record and is passed on
    // for the driver to deal with.
    if (equation && !gl::StoreVector(ClipPlane(plane), 4, equation)) return;
    ZU_DRIVER(glClipPlanef)(plane, equation);
}

void ZuGLClipPlanex(GLenum plane, const GLfixed* equation) {
    if (equation && !gl::StoreVector(ClipPlane(plane), 4, equation)) return;
    ZU_DRIVER(glClipPlanex)(plane, equation);
}

// Array pointers.

void ZuGLVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StorePointer(r->vertexPointer, size, type, 0, false, stride, pointer))
        return;
    ZU_DRIVER(glVertexPointer)(size, type, stride, pointer);
}

void ZuGLNormalPointer(GLenum type, GLsizei stride, const void* pointer) {
    // Normals have three components and GL takes no size for them, so a constant 3 fills that
    // field of the slot.
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StorePointer(r->normalPointer, 3, type, 0, false, stride, pointer))
        return;
    ZU_DRIVER(glNormalPointer)(type, stride, pointer);
}

void ZuGLColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::StorePointer(r->colourPointer, size, type, 0, false, stride, pointer))
        return;
    ZU_DRIVER(glColorPointer)(size, type, stride, pointer);
}

void ZuGLTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
    // The coordinate pointer belongs to the client unit, not to the active one, so
    // ZuGLClientActiveTexture decides which slot is compared.
    if (gl::TexUnit* u = gl::ClientUnit(); u && !gl::StorePointer(u->coordPointer, size, type, 0, false, stride, pointer))
        return;
    ZU_DRIVER(glTexCoordPointer)(size, type, stride, pointer);
}

void ZuGLVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride,
                             const void* pointer) {
    // Pointers are recorded per vertex array. The same call after binding another array is
    // compared with that array's own slot.
    gl::VertexArrayRecord* v = gl::CurrentVao();
    if (v && index < static_cast<GLuint>(gl::kAttribCount) &&
        !gl::StorePointer(v->attrib[index], size, type, normalised, false, stride, pointer))
        return;
    ZU_DRIVER(glVertexAttribPointer)(index, size, type, normalised, stride, pointer);
}

void ZuGLVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    // The integer flag is stored as true, so equal arguments to ZuGLVertexAttribPointer do not
    // match. StateRecordApply also picks the call to resend by it.
    if (v && index < static_cast<GLuint>(gl::kAttribCount) &&
        !gl::StorePointer(v->attrib[index], size, type, 0, true, stride, pointer))
        return;
    ZU_DRIVER(glVertexAttribIPointer)(index, size, type, stride, pointer);
}

void ZuGLVertexAttribFormat(GLuint index, GLint size, GLenum type, GLboolean normalised, GLuint offset) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    if (v && index < static_cast<GLuint>(gl::kAttribCount)) {
        // This call and ZuGLVertexAttribIFormat fill the same five slots and set the integer flag
        // to 0 or 1. A switch between them is therefore sent even if size, type and offset stay
        // the same.
        gl::AttribFormat& f = v->format[index];
        if (!gl::Store({&f.size, &f.type, &f.normalised, &f.integer, &f.offset},
                       {size, static_cast<int32_t>(type), normalised, 0, static_cast<int32_t>(offset)}))
            return;
    }
    ZU_DRIVER(glVertexAttribFormat)(index, size, type, normalised, offset);
}

void ZuGLVertexAttribIFormat(GLuint index, GLint size, GLenum type, GLuint offset) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    if (v && index < static_cast<GLuint>(gl::kAttribCount)) {
        gl::AttribFormat& f = v->format[index];
        if (!gl::Store({&f.size, &f.type, &f.normalised, &f.integer, &f.offset},
                       {size, static_cast<int32_t>(type), 0, 1, static_cast<int32_t>(offset)}))
            return;
    }
    ZU_DRIVER(glVertexAttribIFormat)(index, size, type, offset);
}

void ZuGLVertexAttribBinding(GLuint index, GLuint binding) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    // The record starts with attribute i on binding i, so on a fresh array tying attribute 3 to
    // binding 3 is dropped.
    if (v && index < static_cast<GLuint>(gl::kAttribCount) &&
        !gl::Store({&v->format[index].binding}, {static_cast<int32_t>(binding)}))
        return;
    ZU_DRIVER(glVertexAttribBinding)(index, binding);
}

void ZuGLBindVertexBuffer(GLuint binding, GLuint buffer, GLintptr offset, GLsizei stride) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    if (v && binding < static_cast<GLuint>(gl::kAttribCount) && Layer().cacheOn) {
        // Compared by hand because offset is a GLintptr, which can be wider than the int32_t slots
        // of Store. The record keeps the layer's buffer name; MapName is applied only for the
        // driver.
        gl::VertexBinding& b = v->binding[binding];
        if (b.buffer == static_cast<int32_t>(buffer) && b.offset == offset && b.stride == stride) return;
        b.buffer = static_cast<int32_t>(buffer);
        b.offset = offset;
        b.stride = stride;
    }
    ZU_DRIVER(glBindVertexBuffer)(binding, gl::MapName(gl::kVboTable, buffer), offset, stride);
}

void ZuGLVertexBindingDivisor(GLuint binding, GLuint divisor) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    if (v && binding < static_cast<GLuint>(gl::kAttribCount) &&
        !gl::Store({&v->binding[binding].divisor}, {static_cast<int32_t>(divisor)}))
        return;
    ZU_DRIVER(glVertexBindingDivisor)(binding, divisor);
}

void ZuGLVertexAttribDivisor(GLuint index, GLuint divisor) {
    gl::VertexArrayRecord* v = gl::CurrentVao();
    // Recorded per attribute in the bound vertex array, apart from the divisor of a binding point.
    if (v && index < static_cast<GLuint>(gl::kAttribCount) &&
        !gl::Store({&v->divisor[index]}, {static_cast<int32_t>(divisor)}))
        return;
    ZU_DRIVER(glVertexAttribDivisor)(index, divisor);
}

// Draws.

namespace {
// A draw with the colour array on leaves GL's current colour undefined.
void AfterDraw() {
    gl::StateRecord* r = gl::Cached();
    // Without a colour array the draw does not touch the current colour, and the record stays
    // valid.
    if (!r || !r->clientArray[2]) return;
    // 2.0 lies outside the usual 0 to 1, so the next ordinary ZuGLColor4f differs by value and
    // ZuGLColor4x by tag; neither is dropped.
    r->colour.tag = gl::kTagFloat;
    for (float& f : r->colour.v.f) f = 2.0f;
}
}  // namespace

void ZuGLDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ZU_DRIVER(glDrawArrays)(mode, first, count);
    AfterDraw();
}

void ZuGLDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // An empty draw has no effect in GL, so it is skipped along with AfterDraw, and the recorded
    // colour is kept.
    if (count == 0) return;
    ZU_DRIVER(glDrawElements)(mode, count, type, indices);
    AfterDraw();
}

// Transforms (GL ES 1): the projection takes the screen's rotation.

namespace {
// Only the projection is turned, and only with the virtual resolution setting on. The other matrix
// modes reach GL unchanged.
bool RotatesProjection() {
    return Layer().matrixMode == GL_PROJECTION && Layer().settings[kZuGLVirtualResolution] != 0;
}
// The angle goes in quarter turns: a value of 1 gives -90 degrees about z, 2 gives -180, and 0
// leaves the matrix as it is.
void RotateProjection() { ZU_DRIVER(glRotatef)(-90.0f * static_cast<float>(ZuGLGetInt(2)), 0, 0, 1); }
}  // namespace

void ZuGLLoadIdentity() {
    ZU_DRIVER(glLoadIdentity)();
    // The rotation follows the reset, so a projection built up by later multiplications is already
    // turned.
    if (RotatesProjection()) RotateProjection();
}

void ZuGLLoadMatrixf(const GLfloat* matrix) {
    // A plain load would wipe out the rotation. When it is wanted, the load becomes identity,
    // rotate, multiply, giving rotation times matrix: vertices are projected first and then
    // turned. Swapping the last two steps would rotate before projecting.
    if (!RotatesProjection()) return ZU_DRIVER(glLoadMatrixf)(matrix);
    ZU_DRIVER(glLoadIdentity)();
    RotateProjection();
    ZU_DRIVER(glMultMatrixf)(matrix);
}

void ZuGLLoadMatrixx(const GLfixed* matrix) {
    if (!RotatesProjection()) return ZU_DRIVER(glLoadMatrixx)(matrix);
    // Same steps as the float version; the float rotation and the fixed multiply act on the same
    // GL matrix.
    ZU_DRIVER(glLoadIdentity)();
    RotateProjection();
    ZU_DRIVER(glMultMatrixx)(matrix);
}

// Bindings.

void ZuGLBindTexture(GLenum target, GLuint texture) {
    if (gl::TexUnit* u = gl::ActiveUnit()) {
        // The layer's name is compared and recorded, and ZuGLTextureBindName supplies the driver's
        // name only when the call goes out. Targets outside the list are sent each time.
        int32_t t = gl::TextureTargetIndex(target);
        if (t >= 0 && !gl::Store({&u->bound[t]}, {static_cast<int32_t>(texture)})) return;
    }
    ZU_DRIVER(glBindTexture)(target, ZuGLTextureBindName(target, texture));
}

void ZuGLBindBuffer(GLenum target, GLuint buffer) {
    int32_t t = gl::BufferTargetIndex(target);
    // Updated before the call can be dropped, and with the cache off too: StorePointer depends on
    // buffers[0] being the current array buffer.
    if (t >= 0) Layer().buffers[t] = buffer;
    if (gl::StateRecord* r = gl::Cached(); r && t >= 0 && !gl::Store({&r->buffer[t]}, {static_cast<int32_t>(buffer)}))
        return;
    ZU_DRIVER(glBindBuffer)(target, ZuGLBufferBindName(target, buffer));
}

void ZuGLBindBufferBase(GLenum target, GLuint index, GLuint buffer) {
    // In GL an indexed bind also replaces the target's general binding, so the layer's slot and
    // the record's follow it. If they did not, a later ZuGLBindBuffer could be dropped wrongly.
    // The indexed bind itself is never dropped.
    if (int32_t t = gl::BufferTargetIndex(target); t >= 0) Layer().buffers[t] = buffer;
    if (gl::StateRecord* r = gl::Cached()) {
        if (int32_t t = gl::BufferTargetIndex(target); t >= 0) r->buffer[t] = static_cast<int32_t>(buffer);
        if (target == GL_UNIFORM_BUFFER && index < static_cast<GLuint>(gl::kMaxDrawBuffers))
            r->indexedUniform[index] = static_cast<int32_t>(buffer);
    }
    // The whole buffer is noted as offset 0 and size -1, where ZuGLBindBufferRange gives its real
    // offset and size.
    ZuGLNoteIndexedBuffer(target, index, buffer, 0, -1);
    ZU_DRIVER(glBindBufferBase)(target, index, gl::MapName(gl::kVboTable, buffer));
}

void ZuGLBindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    // The general binding follows as in ZuGLBindBufferBase, and this call too is sent each time.
    if (int32_t t = gl::BufferTargetIndex(target); t >= 0) Layer().buffers[t] = buffer;
    if (gl::StateRecord* r = gl::Cached())
        if (int32_t t = gl::BufferTargetIndex(target); t >= 0) r->buffer[t] = static_cast<int32_t>(buffer);
    ZuGLNoteIndexedBuffer(target, index, buffer, offset, size);
    ZU_DRIVER(glBindBufferRange)(target, index, gl::MapName(gl::kVboTable, buffer), offset, size);
}

void ZuGLBindFramebuffer(GLenum target, GLuint framebuffer) {
    gl::LayerState& s = Layer();
    // A read-only bind changes neither the layer's framebuffer nor the record, which describe the
    // draw side.
    if (target == GL_READ_FRAMEBUFFER) return ZU_GL_FRAMEBUFFER(glBindFramebuffer)(target, gl::FramebufferGLName(framebuffer));
    // Taken before fboBound is overwritten, because the finish depends on the framebuffer being
    // left. Going from object 5 to 0 finishes if the setting asks for it; going from 0 to 5 does
    // not.
    bool leaving = s.fboBound;
    s.framebuffer = framebuffer;
    s.fboBound = framebuffer != 0;
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->framebuffer}, {static_cast<int32_t>(framebuffer)}))
        return;
    if (leaving && (s.framebufferSettings & gl::kFinishOnFboBind)) ZU_DRIVER(glFinish)();
    ZU_GL_FRAMEBUFFER(glBindFramebuffer)(target, gl::FramebufferGLName(framebuffer));
    // Whether alpha writes are forced off depends on fboBound, which may just have changed, so the
    // requested mask is run through ZuGLColorMask again. With the cache on, it reaches GL only if
    // the result differs.
    if (s.framebufferSettings & gl::kAlphaInFrameBuffer)
        ZuGLColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
}

void ZuGLBindRenderbuffer(GLenum target, GLuint renderbuffer) {
    // The layer's copy is set even if the call is dropped, and is there with the cache off.
    Layer().renderbuffer = renderbuffer;
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->renderbuffer}, {static_cast<int32_t>(renderbuffer)}))
        return;
    ZU_GL_FRAMEBUFFER(glBindRenderbuffer)(target, gl::MapName(gl::kRboTable, renderbuffer));
}

void ZuGLUseProgram(GLuint program) {
    // A dropped call also skips ZuGLNoteCurrentProgram, as the program noted last is still the
    // current one.
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->program}, {static_cast<int32_t>(program)})) return;
    ZuGLNoteCurrentProgram(program);
    ZU_DRIVER(glUseProgram)(gl::MapName(gl::kProgramTable, program));
}

void ZuGLBindProgramPipeline(GLuint pipeline) {
    if (gl::StateRecord* r = gl::Cached(); r && !gl::Store({&r->pipeline}, {static_cast<int32_t>(pipeline)})) return;
    ZuGLNoteBoundPipeline(pipeline);
    ZU_DRIVER(glBindProgramPipeline)(gl::MapName(gl::kPipelineTable, pipeline));
}

void ZuGLBindVertexArray(GLuint array) {
    if (gl::StateRecord* r = gl::Cached()) {
        // A name of kVaoCount or more is still recorded as current, which makes CurrentVao return
        // null and lets attribute calls pass uncompared until a recorded array is bound.
        if (!gl::Store({&r->currentVao}, {static_cast<int32_t>(array)})) return;
        if (array < static_cast<GLuint>(gl::kVaoCount)) r->vao[array].used = true;
    }
    ZU_DRIVER(glBindVertexArray)(array);
}

// GL drops its bindings to a deleted buffer and may hand the name out again. References to it are
// therefore cleared, or a bind or pointer call for a new buffer of the same name would look
// unchanged and be dropped.
void ZuGLDeleteBuffers(GLsizei n, const GLuint* buffers) {
    gl::LayerState& s = Layer();
    for (GLsizei i = 0; i < n; ++i) {
        auto b = static_cast<int32_t>(buffers[i]);
        // Name 0 is no buffer and GL ignores it here; matching it would hit every empty slot.
        if (b == 0) continue;
        for (GLuint& bound : s.buffers)
            if (static_cast<int32_t>(bound) == b) bound = 0;
        // Uses the record itself and not Cached(), so stale names are also removed while caching
        // is switched off.
        gl::StateRecord* r = s.record;
        if (!r) continue;
        for (int32_t& bound : r->buffer)
            if (bound == b) bound = 0;
        // Resetting the slot clears its set flag: the next pointer call is sent, and
        // StateRecordApply does not try to bind the deleted buffer.
        auto clear = [b](gl::ArrayPointer& p) {
            if (p.set && p.buffer == b) p = gl::ArrayPointer{};
        };
        clear(r->vertexPointer);
        clear(r->normalPointer);
        clear(r->colourPointer);
        for (gl::TexUnit& u : r->unit) clear(u.coordPointer);
        for (gl::VertexArrayRecord& v : r->vao)
            for (gl::ArrayPointer& p : v.attrib) clear(p);
        // Binding points are cleared for the current vertex array only, as GL detaches a deleted
        // buffer from no other vertex array.
        if (r->currentVao >= 0 && r->currentVao < gl::kVaoCount)
            for (gl::VertexBinding& vb : r->vao[r->currentVao].binding)
                if (vb.buffer == b) vb = gl::VertexBinding{};
    }
    ZuGLDeleteBufferObjects(n, buffers);
}

void ZuGLDeleteVertexArrays(GLsizei n, const GLuint* arrays) {
    if (gl::StateRecord* r = Layer().record) {
        for (GLsizei i = 0; i < n; ++i) {
            GLuint a = arrays[i];
            // Array 0 is GL's default and cannot be deleted, and names from kVaoCount up have no
            // record to clear.
            if (a == 0 || a >= static_cast<GLuint>(gl::kVaoCount)) continue;
            r->vao[a] = gl::VertexArrayRecord{};
            // A newly built record lacks the attribute-to-binding mapping, so it is set again as
            // in StateRecordFillDefaults.
            for (int32_t k = 0; k < gl::kAttribCount; ++k) r->vao[a].format[k].binding = k;
            // Deleting the bound array makes GL fall back to array 0, and the record follows.
            if (r->currentVao == static_cast<int32_t>(a)) r->currentVao = 0;
        }
    }
    ZU_DRIVER(glDeleteVertexArrays)(n, arrays);
}

void ZuGLDeleteProgram(GLuint program) {
    // Clears the recorded name so that ZuGLUseProgram is not dropped if a new program gets the
    // same one. The test for 0 leaves an empty slot alone.
    if (gl::StateRecord* r = Layer().record; r && program != 0 && r->program == static_cast<int32_t>(program))
        r->program = 0;
    ZuGLDeleteProgramObject(program);
}

void ZuGLDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    // GL unbinds a renderbuffer that is deleted while bound, so the record goes back to 0. This
    // uses the record even while the cache is off.
    if (gl::StateRecord* r = Layer().record) {
        for (GLsizei i = 0; i < n; ++i)
            if (renderbuffers[i] != 0 && r->renderbuffer == static_cast<int32_t>(renderbuffers[i])) r->renderbuffer = 0;
    }
    ZuGLDeleteRenderbufferObjects(n, renderbuffers);
}

}  // namespace zu
