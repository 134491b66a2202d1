// The full apply: every item of a state record sent once through the layer's entry points,
// with the cache off, for the items the current GL ES version has. Used at start-up, on
// resume, and with a fresh record at suspend to put GL back to its defaults.
#include "engine/gx/gl/gl_state_record.h"

namespace zu::gl {
namespace {

// Position in this list is the index into TexUnit::bound, so the order must match
// kTextureTargetList in gl_state_cache.cpp, through which ZuGLBindTexture fills the same slots.
// Newer targets come later, which lets TextureTargetCount describe a version by the length of a
// prefix.
constexpr GLenum kTextureTargetOrder[kTextureTargets] = {
    GL_TEXTURE_2D,          GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY,   GL_TEXTURE_3D, GL_TEXTURE_2D_MULTISAMPLE,
    GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, GL_TEXTURE_BUFFER_EXT, GL_TEXTURE_CUBE_MAP_ARRAY_EXT};

// How many texture targets the version offers (in the order above).
int32_t TextureTargetCount() {
    // The flags are tested from the newest version down, because es2 holds on ES 3 as well. An ES
    // 3.0 context gives 4 and so gets the 2D, cube map, 2D array and 3D bindings; ES 3.1 adds 2D
    // multisample and stops there.
    const LayerState& s = Layer();
    if (s.es31) return 5;
    if (s.es3) return 4;
    return s.es2 ? 2 : 1;
}

// A tagged vector through its float or fixed variant; an unset one is not sent.
template <typename F, typename X>
void SendTagged(const Tagged& t, F floatCall, X fixedCall) {
    // The tag says which union member was written last, so it alone picks the call. With tag 0
    // neither call runs and GL keeps the value it has, as for the colour after ZuGLColor4ub.
    if (t.tag == kTagFloat) floatCall(t.v.f);
    else if (t.tag == kTagFixed) fixedCall(t.v.i);
}

// The buffer is bound first because GL's pointer calls capture whatever is bound to
// GL_ARRAY_BUFFER at that moment and then treat the pointer as an offset into it. The binding is
// left changed; StateRecordApply sends the recorded buffer bindings near its end.
void ApplyPointer(const ArrayPointer& p, void (*call)(GLint, GLenum, GLsizei, const void*)) {
    // Covers arrays that never got a pointer and those ZuGLDeleteBuffers has cleared.
    if (!p.set) return;
    ZuGLBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(p.buffer));
    call(p.size, static_cast<GLenum>(p.type), p.stride, p.pointer);
}

// Selects each recorded unit before sending its state, since texture bindings and the texture
// environment belong to GL's active unit. The last unit stays selected afterwards:
// ApplyFixedFunction puts the client unit back and StateRecordApply the active one.
void ApplyUnits(const StateRecord& r) {
    const LayerState& s = Layer();
    for (int32_t u = 0; u < r.unitCount; ++u) {
        const TexUnit& unit = r.unit[u];
        ZuGLActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        // Zero names are sent too, so that a texture still bound from earlier use gives way to the
        // target's default.
        for (int32_t t = 0; t < TextureTargetCount(); ++t)
            ZuGLBindTexture(kTextureTargetOrder[t], static_cast<GLuint>(unit.bound[t]));
        // What follows is fixed-function state of a unit, which only ES 1 has.
        if (s.es2) continue;
        (unit.texture2D ? ZuGLEnable : ZuGLDisable)(GL_TEXTURE_2D);
        // GL keeps the client unit apart from the active unit. The coordinate array switch and
        // ZuGLTexCoordPointer act on the client unit, the environment calls on the active one, so
        // both must point at u.
        ZuGLClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
        (unit.coordArray ? ZuGLEnableClientState : ZuGLDisableClientState)(GL_TEXTURE_COORD_ARRAY);
        SendTagged(
            unit.coord, [u](const float* f) { ZuGLMultiTexCoord4f(GL_TEXTURE0 + u, f[0], f[1], f[2], f[3]); },
            [u](const int32_t* i) { ZuGLMultiTexCoord4x(GL_TEXTURE0 + u, i[0], i[1], i[2], i[3]); });
        ApplyPointer(unit.coordPointer, ZuGLTexCoordPointer);
        const TexEnv& e = unit.env;
        ZuGLTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, e.mode);
        ZuGLTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, e.combineRgb);
        ZuGLTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, e.combineAlpha);
        // Both tables run RGB 0 to 2, then alpha 0 to 2, in step with e.source and e.operand:
        // source[4] goes out as GL_SRC1_ALPHA.
        static constexpr GLenum kSources[6] = {GL_SRC0_RGB,   GL_SRC1_RGB,   GL_SRC2_RGB,
                                               GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
        static constexpr GLenum kOperands[6] = {GL_OPERAND0_RGB,   GL_OPERAND1_RGB,   GL_OPERAND2_RGB,
                                                GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
        for (int32_t i = 0; i < 6; ++i) {
            ZuGLTexEnvi(GL_TEXTURE_ENV, kSources[i], e.source[i]);
            ZuGLTexEnvi(GL_TEXTURE_ENV, kOperands[i], e.operand[i]);
        }
        // The init capture name = name is needed because a structured binding cannot be captured
        // by its plain name before C++20.
        for (auto [slot, name] : {std::pair{&e.rgbScale, GL_RGB_SCALE}, std::pair{&e.alphaScale, GL_ALPHA_SCALE}})
            SendTagged(
                *slot, [name = name](const float* f) { ZuGLTexEnvf(GL_TEXTURE_ENV, name, f[0]); },
                [name = name](const int32_t* i) { ZuGLTexEnvx(GL_TEXTURE_ENV, name, i[0]); });
        SendTagged(
            e.colour, [](const float* f) { ZuGLTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f); },
            [](const int32_t* i) { ZuGLTexEnvxv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, i); });
    }
}

// Binds each recorded vertex array by its index, which is also its GL name, and sends its
// attributes through entry points that act on the bound array. ES 1 has no generic attributes and
// leaves at once; ES 2 has only the default vertex state, held in vao[0].
void ApplyVertexArrays(const StateRecord& r) {
    const LayerState& s = Layer();
    if (!s.es2) return;
    for (int32_t v = 0; v < (s.es3 ? kVaoCount : 1); ++v) {
        const VertexArrayRecord& a = r.vao[v];
        // Array 0 is marked used by the defaults, the others when ZuGLBindVertexArray first binds
        // them with the cache on. Skipping the rest avoids binding names that were never in use.
        if (!a.used) continue;
        if (s.es3) ZuGLBindVertexArray(static_cast<GLuint>(v));
        // From ES 3.1 the buffer, offset, stride and divisor live in binding points, apart from
        // the attribute's format. Each attribute is tied to its binding point further down by
        // ZuGLVertexAttribBinding.
        if (s.es31) {
            for (int32_t b = 0; b < r.bindingCount; ++b) {
                const VertexBinding& vb = a.binding[b];
                ZuGLBindVertexBuffer(static_cast<GLuint>(b), static_cast<GLuint>(vb.buffer), vb.offset, vb.stride);
                ZuGLVertexBindingDivisor(static_cast<GLuint>(b), static_cast<GLuint>(vb.divisor));
            }
        }
        for (int32_t i = 0; i < r.attribCount; ++i) {
            auto index = static_cast<GLuint>(i);
            if (s.es31) {
                const AttribFormat& f = a.format[i];
                // The two calls are not interchangeable: the integer variant hands integers to the
                // shader as they are, the other converts them to float.
                if (f.integer)
                    ZuGLVertexAttribIFormat(index, f.size, static_cast<GLenum>(f.type), static_cast<GLuint>(f.offset));
                else
                    ZuGLVertexAttribFormat(index, f.size, static_cast<GLenum>(f.type),
                                           static_cast<GLboolean>(f.normalised), static_cast<GLuint>(f.offset));
                ZuGLVertexAttribBinding(index, static_cast<GLuint>(f.binding));
            }
            const ArrayPointer& p = a.attrib[i];
            // The buffer goes first for the same reason as in ApplyPointer: the attribute captures
            // the GL_ARRAY_BUFFER binding when its pointer is set.
            if (p.set) {
                ZuGLBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(p.buffer));
                if (p.integer)
                    ZuGLVertexAttribIPointer(index, p.size, static_cast<GLenum>(p.type), p.stride, p.pointer);
                else
                    ZuGLVertexAttribPointer(index, p.size, static_cast<GLenum>(p.type),
                                            static_cast<GLboolean>(p.normalised), p.stride, p.pointer);
            }
            (a.enabled[i] ? ZuGLEnableVertexAttribArray : ZuGLDisableVertexAttribArray)(index);
            if (s.es3) ZuGLVertexAttribDivisor(index, static_cast<GLuint>(a.divisor[i]));
        }
    }
    // The loop leaves the last array it sent bound. The recorded one must be back before
    // StateRecordApply sends the element array buffer, because that binding is stored in the bound
    // vertex array.
    if (s.es3) ZuGLBindVertexArray(static_cast<GLuint>(r.currentVao));
}

// Sends the state that only ES 1 has. Tagged values go back through the variant that set them, so
// a fixed-point value is not converted and loses nothing.
void ApplyFixedFunction(const StateRecord& r) {
    for (int32_t l = 0; l < kMaxLights; ++l) {
        const Light& light = r.light[l];
        GLenum id = GL_LIGHT0 + static_cast<GLenum>(l);
        for (auto [slot, name] : {std::pair{&light.ambient, GL_AMBIENT}, std::pair{&light.diffuse, GL_DIFFUSE},
                                  std::pair{&light.specular, GL_SPECULAR}, std::pair{&light.position, GL_POSITION},
                                  std::pair{&light.spotDirection, GL_SPOT_DIRECTION}})
            SendTagged(
                *slot, [&, name = name](const float* f) { ZuGLLightfv(id, name, f); },
                [&, name = name](const int32_t* i) { ZuGLLightxv(id, name, i); });
        for (auto [slot, name] :
             {std::pair{&light.spotExponent, GL_SPOT_EXPONENT}, std::pair{&light.spotCutoff, GL_SPOT_CUTOFF},
              std::pair{&light.constant, GL_CONSTANT_ATTENUATION}, std::pair{&light.linear, GL_LINEAR_ATTENUATION},
              std::pair{&light.quadratic, GL_QUADRATIC_ATTENUATION}})
            SendTagged(
                *slot, [&, name = name](const float* f) { ZuGLLightf(id, name, f[0]); },
                [&, name = name](const int32_t* i) { ZuGLLightx(id, name, i[0]); });
    }
    SendTagged(
        r.lightModelTwoSide, [](const float* f) { ZuGLLightModelf(GL_LIGHT_MODEL_TWO_SIDE, f[0]); },
        [](const int32_t* i) { ZuGLLightModelx(GL_LIGHT_MODEL_TWO_SIDE, i[0]); });
    SendTagged(
        r.lightModelAmbient, [](const float* f) { ZuGLLightModelfv(GL_LIGHT_MODEL_AMBIENT, f); },
        [](const int32_t* i) { ZuGLLightModelxv(GL_LIGHT_MODEL_AMBIENT, i); });
    for (auto [slot, name] : {std::pair{&r.materialAmbient, GL_AMBIENT}, std::pair{&r.materialDiffuse, GL_DIFFUSE},
                              std::pair{&r.materialSpecular, GL_SPECULAR}, std::pair{&r.materialEmission, GL_EMISSION},
                              std::pair{&r.materialShininess, GL_SHININESS}})
        SendTagged(
            *slot, [&, name = name](const float* f) { ZuGLMaterialfv(GL_FRONT_AND_BACK, name, f); },
            [&, name = name](const int32_t* i) { ZuGLMaterialxv(GL_FRONT_AND_BACK, name, i); });
    SendTagged(
        r.colour, [](const float* f) { ZuGLColor4f(f[0], f[1], f[2], f[3]); },
        [](const int32_t* i) { ZuGLColor4x(i[0], i[1], i[2], i[3]); });
    SendTagged(
        r.normal, [](const float* f) { ZuGLNormal3f(f[0], f[1], f[2]); },
        [](const int32_t* i) { ZuGLNormal3x(i[0], i[1], i[2]); });
    for (auto [slot, name] : {std::pair{&r.fogDensity, GL_FOG_DENSITY}, std::pair{&r.fogStart, GL_FOG_START},
                              std::pair{&r.fogEnd, GL_FOG_END}})
        SendTagged(
            *slot, [&, name = name](const float* f) { ZuGLFogf(name, f[0]); }, [&, name = name](const int32_t* i) { ZuGLFogx(name, i[0]); });
    // The mode is an enum, and GL takes enum parameters of its fixed calls unscaled, so no 16.16
    // conversion is needed.
    ZuGLFogx(GL_FOG_MODE, r.fogMode);
    SendTagged(
        r.fogColour, [](const float* f) { ZuGLFogfv(GL_FOG_COLOR, f); },
        [](const int32_t* i) { ZuGLFogxv(GL_FOG_COLOR, i); });
    // ApplyUnits moved the client unit along with its loop; this returns it to the recorded one.
    ZuGLClientActiveTexture(static_cast<GLenum>(r.clientActiveUnit));
    for (int32_t i = 0; i < 4; ++i)
        (r.clientArray[i] ? ZuGLEnableClientState : ZuGLDisableClientState)(kClientArrays[i]);
    ApplyPointer(r.vertexPointer, ZuGLVertexPointer);
    ApplyPointer(r.colourPointer, ZuGLColorPointer);
    // ZuGLNormalPointer takes no size, so it does not fit the callback of ApplyPointer and the
    // same steps are written out.
    if (r.normalPointer.set) {
        ZuGLBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(r.normalPointer.buffer));
        ZuGLNormalPointer(static_cast<GLenum>(r.normalPointer.type), r.normalPointer.stride, r.normalPointer.pointer);
    }
    for (int32_t p = 0; p < r.clipPlaneCount; ++p)
        SendTagged(
            r.clipPlane[p], [p](const float* f) { ZuGLClipPlanef(GL_CLIP_PLANE0 + p, f); },
            [p](const int32_t* i) { ZuGLClipPlanex(GL_CLIP_PLANE0 + p, i); });
    // Function and reference share one GL call, and the function must go out even if the reference
    // is unset, so SendTagged does not fit. With a fixed reference this call passes 0 instead of
    // reading the union's float member, and ZuGLAlphaFuncx then sends the real value.
    ZuGLAlphaFunc(static_cast<GLenum>(r.alphaFunc), r.alphaRef.tag == kTagFixed ? 0.0f : r.alphaRef.v.f[0]);
    if (r.alphaRef.tag == kTagFixed) ZuGLAlphaFuncx(static_cast<GLenum>(r.alphaFunc), r.alphaRef.v.i[0]);
    ZuGLShadeModel(static_cast<GLenum>(r.shadeModel));
    ZuGLLogicOp(static_cast<GLenum>(r.logicOp));
    ZuGLMatrixMode(static_cast<GLenum>(r.matrixMode));
}

}  // namespace

// With cacheOn false, Cached() returns null for the whole run: no call is dropped for matching the
// record, and the entry points do not write into r while it is being read, even when r is the live
// record. The layer's globals, such as buffers and activeUnit, still follow the calls. The order
// matters where one call disturbs state that a later one restores.
void StateRecordApply(const StateRecord& r) {
    LayerState& s = Layer();
    bool wasOn = s.cacheOn;
    s.cacheOn = false;
    ApplyUnits(r);
    // The count stays 0 when StateRecordFillDefaults did not find the extension, so the EXT calls
    // are then not reached.
    for (int32_t b = 0; b < r.drawBufferCount; ++b) {
        const DrawBufferBlend& d = r.drawBuffer[b];
        auto index = static_cast<GLuint>(b);
        (d.enabled ? ZuGLEnableiEXT : ZuGLDisableiEXT)(GL_BLEND, index);
        ZuGLBlendEquationSeparateiEXT(index, static_cast<GLenum>(d.equationRgb), static_cast<GLenum>(d.equationAlpha));
        ZuGLBlendFuncSeparateiEXT(index, static_cast<GLenum>(d.srcRgb), static_cast<GLenum>(d.dstRgb),
                                  static_cast<GLenum>(d.srcAlpha), static_cast<GLenum>(d.dstAlpha));
        ZuGLColorMaskiEXT(index, static_cast<GLboolean>(d.mask[0]), static_cast<GLboolean>(d.mask[1]),
                          static_cast<GLboolean>(d.mask[2]), static_cast<GLboolean>(d.mask[3]));
    }
    ApplyVertexArrays(r);
    // Binding an indexed uniform buffer also moves the general GL_UNIFORM_BUFFER binding; the
    // buffer loop near the end puts the recorded one back.
    if (s.es3)
        for (int32_t i = 0; i < kMaxDrawBuffers; ++i)
            if (r.indexedUniform[i] != 0)
                ZuGLBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), static_cast<GLuint>(r.indexedUniform[i]));
    if (s.es31) ZuGLBindProgramPipeline(static_cast<GLuint>(r.pipeline));
    if (s.es2) {
        ZuGLUseProgram(static_cast<GLuint>(r.program));
        // Read as float without looking at the tag, since ZuGLBlendColor is float only and the
        // default is stored as float too.
        const float* c = r.blendColour.v.f;
        ZuGLBlendColor(c[0], c[1], c[2], c[3]);
        ZuGLBlendEquationSeparate(static_cast<GLenum>(r.blendEquationRgb), static_cast<GLenum>(r.blendEquationAlpha));
        ZuGLBlendFuncSeparate(static_cast<GLenum>(r.blendSrcRgb), static_cast<GLenum>(r.blendDstRgb),
                              static_cast<GLenum>(r.blendSrcAlpha), static_cast<GLenum>(r.blendDstAlpha));
        for (int32_t f = 0; f < 2; ++f) {
            const StencilFace& face = r.stencil[f];
            GLenum id = f == 0 ? GL_FRONT : GL_BACK;
            ZuGLStencilFuncSeparate(id, static_cast<GLenum>(face.func), face.ref, static_cast<GLuint>(face.mask));
            ZuGLStencilMaskSeparate(id, static_cast<GLuint>(face.writeMask));
            ZuGLStencilOpSeparate(id, static_cast<GLenum>(face.fail), static_cast<GLenum>(face.depthFail),
                                  static_cast<GLenum>(face.pass));
        }
        // Must come before the colour mask below: ZuGLColorMask looks at fboBound, set here, to
        // decide whether alpha writes are forced off.
        ZuGLBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(r.framebuffer));
        ZuGLBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(r.renderbuffer));
    } else {
        // ES 1 is sent one pair of factors and one stencil state. ZuGLBlendFunc and the stencil
        // calls without a face store the same values in both halves, so the RGB factors and face 0
        // stand for both.
        ZuGLBlendFunc(static_cast<GLenum>(r.blendSrcRgb), static_cast<GLenum>(r.blendDstRgb));
        const StencilFace& face = r.stencil[0];
        ZuGLStencilFunc(static_cast<GLenum>(face.func), face.ref, static_cast<GLuint>(face.mask));
        ZuGLStencilMask(static_cast<GLuint>(face.writeMask));
        ZuGLStencilOp(static_cast<GLenum>(face.fail), static_cast<GLenum>(face.depthFail),
                      static_cast<GLenum>(face.pass));
    }
    if (s.es31) {
        // Only parameters that a call has really changed are flagged. Row 1 is the read
        // framebuffer and row 0 the draw one, as ZuGLFramebufferParameteri files them.
        for (int32_t t = 0; t < 2; ++t)
            for (int32_t i = 0; i < 5; ++i)
                if (r.framebufferParameterSet[t][i])
                    ZuGLFramebufferParameteri(t == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER,
                                              kFramebufferParameters[i], r.framebufferParameter[t][i]);
        for (GLuint w = 0; w < 1; ++w) ZuGLSampleMaski(w, static_cast<GLbitfield>(r.sampleMask[w]));
    }
    if (!s.es2) ApplyFixedFunction(r);
    // Capabilities foreign to the current version are skipped, since GL would raise an error for
    // their enums.
    for (int32_t i = 0; i < kCapabilityCount; ++i)
        if (CapabilityKnown(i)) (r.capability[i] ? ZuGLEnable : ZuGLDisable)(kCapabilities[i]);
    SendTagged(
        r.clearColour, [](const float* f) { ZuGLClearColor(f[0], f[1], f[2], f[3]); },
        [](const int32_t* i) { ZuGLClearColorx(i[0], i[1], i[2], i[3]); });
    SendTagged(
        r.clearDepth, [](const float* f) { ZuGLClearDepthf(f[0]); }, [](const int32_t* i) { ZuGLClearDepthx(i[0]); });
    ZuGLClearStencil(r.clearStencil);
    // The live record holds the mask as sent (the window's alpha forced off): restore the
    // mask as requested, so that framebuffer objects get their alpha writes back.
    if (&r == s.record)
        ZuGLColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    else
        ZuGLColorMask(static_cast<GLboolean>(r.colourMask[0]), static_cast<GLboolean>(r.colourMask[1]),
                      static_cast<GLboolean>(r.colourMask[2]), static_cast<GLboolean>(r.colourMask[3]));
    ZuGLCullFace(static_cast<GLenum>(r.cullFace));
    ZuGLFrontFace(static_cast<GLenum>(r.frontFace));
    ZuGLDepthFunc(static_cast<GLenum>(r.depthFunc));
    ZuGLDepthMask(static_cast<GLboolean>(r.depthMask));
    // The flag does the work of a tag here: it names the union member that was written last.
    if (r.depthRangeFixed)
        ZuGLDepthRangex(r.depthRange.i[0], r.depthRange.i[1]);
    else
        ZuGLDepthRangef(r.depthRange.f[0], r.depthRange.f[1]);
    SendTagged(
        r.lineWidth, [](const float* f) { ZuGLLineWidth(f[0]); }, [](const int32_t* i) { ZuGLLineWidthx(i[0]); });
    // The factor's tag decides for the units as well, because both polygon offset entry points
    // store the pair in one variant.
    if (r.polygonFactor.tag == kTagFixed)
        ZuGLPolygonOffsetx(r.polygonFactor.v.i[0], r.polygonUnits.v.i[0]);
    else
        ZuGLPolygonOffset(r.polygonFactor.v.f[0], r.polygonUnits.v.f[0]);
    for (int32_t i = 0; i < 5; ++i) {
        // From ES 2 on, the mipmap hint is the only one of the five that is sent.
        bool known = s.es2 ? kHintTargets[i] == GL_GENERATE_MIPMAP_HINT : true;
        if (known) ZuGLHint(kHintTargets[i], static_cast<GLenum>(r.hint[i]));
    }
    for (int32_t i = 0; i < 10; ++i) {
        GLenum name = kPixelStoreNames[i];
        // Before ES 3 only the two alignments are valid names, so the other pixel store items are
        // held back.
        if (s.es3 || name == GL_UNPACK_ALIGNMENT || name == GL_PACK_ALIGNMENT) ZuGLPixelStorei(name, r.pixelStore[i]);
    }
    ZuGLScissor(r.scissorBox[0], r.scissorBox[1], r.scissorBox[2], r.scissorBox[3]);
    // The version that first has each buffer target; the texture buffer only by extension.
    static constexpr int32_t kTargetVersion[kBufferTargetCount] = {0x101, 0x101, 0x300, 0x300, 0x300, 0x7fff, 0x300,
                                                                   0x300, 0x300, 0x310, 0x310, 0x310, 0x310};
    // Runs after the vertex arrays and indexed buffers, whose calls move these bindings. A target
    // newer than the context is sent only if something is bound to it: at version 0x300 the
    // entries marked 0x310 are skipped while 0, and the texture buffer, marked 0x7fff, is sent
    // only with a non-zero name.
    for (int32_t t = 0; t < kBufferTargetCount; ++t)
        if (s.version >= kTargetVersion[t] || r.buffer[t] != 0)
            ZuGLBindBuffer(BufferTarget(t), static_cast<GLuint>(r.buffer[t]));
    // Selected last among the texture state, since ApplyUnits left the highest unit active. The
    // record holds the GL_TEXTURE0-based enum, not a plain index.
    ZuGLActiveTexture(static_cast<GLenum>(r.activeUnit));
    s.cacheOn = wasOn;
}

}  // namespace zu::gl
