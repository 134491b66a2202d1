// The extension table: a present flag per known extension, the functions fetched for the
// ones that have entry points, and the layer's wrappers that ZuGLGetProcAddress hands out.
// The wrappers look their driver function up at every call: the platform frees the
// pointers it gave out when EGL is terminated, so none is kept across a suspend.
#include <cstring>
#include <type_traits>

#include "engine/gx/gl/gl_objects_internal.h"
#include "engine/gx/gl/gl_state_record.h"

namespace zu {

using gl::Layer;

namespace {

// Keeps which GL extensions the driver offers and routes extension calls through the layer.
// Loading tests each known name against the driver's extension string and then fetches the
// functions of the extensions that have some, dropping an extension when one of them is missing.
// ZuGLGetProcAddress supplies those pointers and prefers the layer's wrappers, which skip repeated
// state, record object parameters and turn layer names into GL names before looking up the driver.
// The loaded table also decides which framebuffer functions the layer uses. Loading needs a
// current context and the version flags from context setup, and releasing EGL empties the table
// again.
constexpr const char* kExtensionNames[kZuGLExtensionCount] = {
    "GL_OES_fragment_precision_high", "GL_OES_texture_mirrored_repeat", "GL_OES_mapbuffer",
    "GL_OES_packed_depth_stencil", "GL_QCOM_perfmon_global_mode", "GL_OES_single_precision",
    "GL_OES_element_index_uint", "GL_OES_texture_cube_map", "GL_OES_texture_half_float_linear",
    "GL_IMG_user_clip_plane", "GL_NV_fence", "GL_OES_blend_equation_separate", "GL_OES_blend_subtract",
    "GL_EXT_read_format_bgra", "GL_OES_framebuffer_object", "GL_EXT_shader_texture_lod", "GL_ARM_rgba8",
    "GL_EXT_texture_compression_s3tc", "GL_QCOM_extended_get2", "GL_IMG_shader_binary",
    "GL_OES_extended_matrix_palette", "GL_OES_get_program_binary", "GL_OES_compressed_ETC1_RGB8_texture",
    "GL_OES_rgb8_rgba8", "GL_QCOM_writeonly_rendering", "GL_AMD_compressed_3DC_texture",
    "GL_IMG_texture_env_enhanced_fixed_function", "GL_APPLE_texture_format_BGRA8888",
    "GL_EXT_discard_framebuffer", "GL_OES_fixed_point", "GL_EXT_texture_compression_dxt1",
    "GL_OES_matrix_palette", "GL_ARB_texture_env_combine", "GL_IMG_multisampled_render_to_texture",
    "GL_OES_depth32", "GL_APPLE_texture_2D_limited_npot", "GL_OES_texture_npot",
    "GL_APPLE_framebuffer_multisample", "GL_ARM_mali_shader_binary", "GL_EXT_texture_format_BGRA8888",
    "GL_OES_blend_func_separate", "GL_OES_texture_half_float", "GL_OES_EGL_image", "GL_QCOM_extended_get",
    "GL_OES_vertex_half_float", "GL_ANGLE_framebuffer_multisample", "GL_QCOM_tiled_rendering",
    "GL_OES_stencil8", "GL_ATI_extended_texture_coordinate_data_formats", "GL_ANGLE_framebuffer_blit",
    "GL_AMD_program_binary_Z400", "GL_OES_stencil4", "GL_OES_stencil1", "GL_APPLE_texture_max_level",
    "GL_OES_texture_3D", "GL_OES_draw_texture", "GL_APPLE_rgb_422", "GL_VIV_shader_binary",
    "GL_OES_byte_coordinates", "GL_EXT_texture_lod_bias", "GL_AMD_performance_monitor", "GL_IMG_program_binary",
    "GL_OES_vertex_type_10_10_10_2", "GL_OES_query_matrix", "GL_OES_texture_env_crossbar",
    "GL_NV_coverage_sample", "GL_EXT_multi_draw_arrays", "GL_EXT_texture_type_2_10_10_10_REV",
    "GL_OES_fbo_render_mipmap", "GL_OES_compressed_paletted_texture", "GL_OES_vertex_array_object",
    "GL_OES_standard_derivatives", "GL_OES_texture_float", "GL_OES_texture_float_linear",
    "GL_EXT_texture_filter_anisotropic", "GL_NV_depth_nonlinear", "GL_EXT_blend_minmax", "GL_IMG_read_format",
    "GL_OES_depth24", "GL_OES_stencil_wrap", "GL_OES_matrix_get", "GL_OES_depth_texture",
    "GL_IMG_texture_compression_pvrtc", "GL_AMD_compressed_ATC_texture", "GL_QCOM_driver_control",
    "GL_ANGLE_texture_compression_dxt3", "GL_ANGLE_texture_compression_dxt5", "GL_ANGLE_depth_texture",
    "GL_EXT_disjoint_timer_query", "GL_ANDROID_extension_pack_es31a", "GL_KHR_blend_equation_advanced",
    "GL_KHR_debug", "GL_KHR_texture_compression_astc_ldr", "GL_OES_sample_shading", "GL_OES_sample_variables",
    "GL_OES_shader_image_atomic", "GL_OES_shader_multisample_interpolation", "GL_OES_texture_stencil8",
    "GL_OES_texture_storage_multisample_2d_array", "GL_EXT_copy_image", "GL_EXT_draw_buffers_indexed",
    "GL_EXT_geometry_shader", "GL_EXT_gpu_shader5", "GL_EXT_primitive_bounding_box", "GL_EXT_shader_io_blocks",
    "GL_EXT_tessellation_shader", "GL_EXT_texture_border_clamp", "GL_EXT_texture_buffer",
    "GL_EXT_texture_cube_map_array", "GL_EXT_texture_sRGB_decode", "GL_EXT_debug_marker", "GL_EXT_debug_label",
    nullptr, nullptr};

// The functions fetched per extension, in fetch order.
struct FetchRow {
    // Position in kExtensionNames and in the present flags. The literal indices used elsewhere
    // (14, 21, 32, 83) count the same way, so inserting a name in the middle shifts them all.
    int32_t index;
    // Space-separated names, split by ZuGLLoadExtensions. Adjacent literals are joined by the
    // compiler, so each piece that continues needs its trailing space.
    const char* functions;
};
// The extension is kept only if all functions of its row are found. Extensions without entry
// points have no row and depend on the extension string alone.
constexpr FetchRow kFetch[] = {
    {2, "glMapBufferOES glUnmapBufferOES glGetBufferPointervOES"},
    {5, "glDepthRangefOES glFrustumfOES glOrthofOES glClipPlanefOES glGetClipPlanefOES glClearDepthfOES"},
    {7, "glTexGenfOES glTexGenfvOES glTexGeniOES glTexGenivOES glTexGenxOES glTexGenxvOES glGetTexGenfvOES "
        "glGetTexGenivOES glGetTexGenxvOES"},
    {9, "glClipPlanefIMG glClipPlanexIMG"},
    {10, "glDeleteFencesNV glGenFencesNV glIsFenceNV glTestFenceNV glGetFenceivNV glFinishFenceNV glSetFenceNV"},
    {11, "glBlendEquationSeparateOES"},
    {12, "glBlendEquationOES"},
    {14, "glIsRenderbufferOES glBindRenderbufferOES glDeleteRenderbuffersOES glGenRenderbuffersOES "
         "glRenderbufferStorageOES glGetRenderbufferParameterivOES glIsFramebufferOES glBindFramebufferOES "
         "glDeleteFramebuffersOES glGenFramebuffersOES glCheckFramebufferStatusOES glFramebufferRenderbufferOES "
         "glFramebufferTexture2DOES glGetFramebufferAttachmentParameterivOES glGenerateMipmapOES"},
    {18, "glExtGetShadersQCOM glExtGetProgramsQCOM glExtIsProgramBinaryQCOM glExtGetProgramBinarySourceQCOM"},
    {21, "glGetProgramBinaryOES glProgramBinaryOES"},
    {28, "glDiscardFramebufferEXT"},
    {29, "glAlphaFuncxOES glClearColorxOES glClearDepthxOES glClipPlanexOES glColor4xOES glDepthRangexOES "
         "glFogxOES glFogxvOES glFrustumxOES glGetClipPlanexOES glGetFixedvOES glGetLightxvOES "
         "glGetMaterialxvOES glGetTexEnvxvOES glGetTexParameterxvOES glLightModelxOES glLightModelxvOES "
         "glLightxOES glLightxvOES glLineWidthxOES glLoadMatrixxOES glMaterialxOES glMaterialxvOES "
         "glMultMatrixxOES glMultiTexCoord4xOES glNormal3xOES glOrthoxOES glPointParameterxOES "
         "glPointParameterxvOES glPointSizexOES glPolygonOffsetxOES glRotatexOES glSampleCoveragexOES "
         "glScalexOES glTexEnvxOES glTexEnvxvOES glTexParameterxOES glTexParameterxvOES glTranslatexOES"},
    {31, "glCurrentPaletteMatrixOES glLoadPaletteFromModelViewMatrixOES glMatrixIndexPointerOES "
         "glWeightPointerOES"},
    {33, "glRenderbufferStorageMultisampleIMG glFramebufferTexture2DMultisampleIMG"},
    {37, "glRenderbufferStorageMultisampleAPPLE glResolveMultisampleFramebufferAPPLE"},
    {40, "glBlendFuncSeparateOES"},
    {42, "glEGLImageTargetTexture2DOES glEGLImageTargetRenderbufferStorageOES"},
    {43, "glExtGetTexturesQCOM glExtGetBuffersQCOM glExtGetRenderbuffersQCOM glExtGetFramebuffersQCOM "
         "glExtGetTexLevelParameterivQCOM glExtTexObjectStateOverrideiQCOM glExtGetTexSubImageQCOM "
         "glExtGetBufferPointervQCOM"},
    {46, "glStartTilingQCOM glEndTilingQCOM"},
    {55, "glDrawTexsOES glDrawTexiOES glDrawTexxOES glDrawTexsvOES glDrawTexivOES glDrawTexxvOES glDrawTexfOES "
         "glDrawTexfvOES"},
    {63, "glQueryMatrixxOES"},
    {66, "glMultiDrawArraysEXT glMultiDrawElementsEXT"},
    {70, "glBindVertexArrayOES glDeleteVertexArraysOES glGenVertexArraysOES glIsVertexArrayOES"},
    {84, "glGetDriverControlsQCOM glGetDriverControlStringQCOM glEnableDriverControlQCOM "
         "glDisableDriverControlQCOM"},
    {88, "glGenQueriesEXT glDeleteQueriesEXT glIsQueryEXT glBeginQueryEXT glEndQueryEXT glQueryCounterEXT "
         "glGetQueryivEXT glGetQueryObjectivEXT glGetQueryObjectuivEXT glGetQueryObjecti64vEXT "
         "glGetQueryObjectui64vEXT"},
    {90, "glBlendBarrierKHR"},
    {91, "glDebugMessageControlKHR glDebugMessageInsertKHR glDebugMessageCallbackKHR glGetDebugMessageLogKHR "
         "glPushDebugGroupKHR glPopDebugGroupKHR glObjectLabelKHR glGetObjectLabelKHR glObjectPtrLabelKHR "
         "glGetObjectPtrLabelKHR glGetPointervKHR"},
    {93, "glMinSampleShadingOES"},
    {98, "glTexStorage3DMultisampleOES"},
    {99, "glCopyImageSubDataEXT"},
    {100, "glEnableiEXT glDisableiEXT glBlendEquationiEXT glBlendEquationSeparateiEXT glBlendFunciEXT "
          "glBlendFuncSeparateiEXT glColorMaskiEXT glIsEnablediEXT"},
    {101, "glFramebufferTextureEXT"},
    {103, "glPrimitiveBoundingBoxEXT"},
    {105, "glPatchParameteriEXT"},
    {106, "glTexParameterIivEXT glTexParameterIuivEXT glGetTexParameterIivEXT glGetTexParameterIuivEXT "
          "glSamplerParameterIivEXT glSamplerParameterIuivEXT glGetSamplerParameterIivEXT "
          "glGetSamplerParameterIuivEXT"},
    {107, "glTexBufferEXT glTexBufferRangeEXT"},
    {110, "glInsertEventMarkerEXT glPushGroupMarkerEXT glPopGroupMarkerEXT"},
    {111, "glLabelObjectEXT glGetObjectLabelEXT"},
};

// Room for every row at once: the rows above list 182 functions. A row that no longer fits is
// treated as absent, so grow this along with the list.
constexpr int32_t kMaxFetched = 224;
// Includes the ending zero, so a name may have 47 characters. The longest listed,
// glGetFramebufferAttachmentParameterivOES, has 40.
constexpr int32_t kNameMax = 48;

// fetchedName and fetched are parallel: slot i of one belongs to slot i of the other, and only the
// first fetchedCount slots count.
struct ExtensionTable {
    bool present[kZuGLExtensionCount] = {};
    int32_t fetchedCount = 0;
    char fetchedName[kMaxFetched][kNameMax] = {};
    void* fetched[kMaxFetched] = {};
};
// Filled by ZuGLLoadExtensions and emptied by ZuGLForgetExtensions; between the two every flag
// reads false.
ExtensionTable g_table;

// State the layer's extension wrappers cache (compared only while the cache is on).
struct ExtensionCache {
    // Tell "nothing sent yet" apart from a stored zero, so the first call after a load reaches the
    // driver even when its value is 0.
    bool minSampleShadingSet = false, patchSet = false, boxSet = false, debugSet = false;
    GLfloat minSampleShading = 0;
    GLint patchVertices = 0;
    GLfloat box[8] = {};
    GLDEBUGPROCKHR debugCallback = nullptr;
    const void* debugUser = nullptr;
};
// Reset on each load, because a new context does not have the values sent to the old one.
ExtensionCache g_extensionCache;

// Looks up the driver's function by name at each call; does nothing when it is missing.
template <const char* Name, typename F>
struct LookedUp;
// Splits the function type into result and arguments, so Call has the exact signature of the GL
// function. Each name gives its own Call, whose address can be handed out as an ordinary function
// pointer.
template <const char* Name, typename R, typename... A>
struct LookedUp<Name, R(A...)> {
    static R Call(A... arguments) {
        auto function = reinterpret_cast<R (*)(A...)>(ZU_DRIVER(eglGetProcAddress)(Name));
        if (!function) {
            // A missing function returning a value yields a zero value of its type; a void one
            // simply returns.
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return function(arguments...);
    }
};

// A string literal cannot be a template argument, so each name gets a constant array to pass
// instead.
#define ZU_GL_EXT_NAME(name) constexpr char kName_##name[] = #name;
// The address of the looked-up call for one function. It needs the kName_ array of that name, so
// the name must be in the wrapped list.
#define ZU_GL_DRIVER_EXT(name) (&LookedUp<kName_##name, decltype(::name)>::Call)

// The extension functions whose state or names the layer must see.
#define ZU_GL_EXT_WRAPPED(X)                                                                                      \
    X(glGetProgramBinaryOES) X(glProgramBinaryOES) X(glCopyImageSubDataEXT) X(glDebugMessageCallbackKHR)          \
    X(glObjectLabelKHR) X(glGetObjectLabelKHR) X(glLabelObjectEXT) X(glGetObjectLabelEXT) X(glMinSampleShadingOES) \
    X(glPatchParameteriEXT) X(glTexStorage3DMultisampleOES) X(glTexParameterIivEXT) X(glTexParameterIuivEXT)      \
    X(glEnableiEXT) X(glDisableiEXT) X(glBlendEquationiEXT) X(glBlendEquationSeparateiEXT) X(glBlendFunciEXT)     \
    X(glBlendFuncSeparateiEXT) X(glColorMaskiEXT) X(glFramebufferTextureEXT) X(glPrimitiveBoundingBoxEXT)          \
    X(glSamplerParameterIivEXT) X(glSamplerParameterIuivEXT) X(glGetSamplerParameterIivEXT)                        \
    X(glGetSamplerParameterIuivEXT) X(glGenQueriesEXT) X(glDeleteQueriesEXT) X(glIsQueryEXT) X(glBeginQueryEXT)   \
    X(glEndQueryEXT) X(glGetQueryivEXT) X(glGetQueryObjectuivEXT) X(glQueryCounterEXT) X(glGetQueryObjectivEXT)   \
    X(glGetQueryObjecti64vEXT) X(glGetQueryObjectui64vEXT) X(glTexBufferEXT) X(glTexBufferRangeEXT)
// Defines the name arrays; has to come before the wrappers below, which refer to them. The same
// list later supplies the forwarding rows of kWrappers.
ZU_GL_EXT_WRAPPED(ZU_GL_EXT_NAME)

gl::DrawBufferBlend* DrawBuffer(GLuint index) {
    // Null while the cache is off or no record is bound; the wrappers then go straight to the
    // driver.
    gl::StateRecord* r = Layer().cacheOn ? Layer().record : nullptr;
    // An index beyond the tracked draw buffers also gives null, which leaves judging it to the
    // driver.
    return r && index < static_cast<GLuint>(r->drawBufferCount) ? &r->drawBuffer[index] : nullptr;
}

// Wrappers with a behaviour of their own; the others forward by name.
void EnableiEXT(GLenum target, GLuint index) {
    // Only GL_BLEND is tracked per draw buffer. The tests run left to right, so another target
    // reaches neither the record nor the early return. When Store returns false the driver call is
    // skipped.
    if (gl::DrawBufferBlend* d = DrawBuffer(index); d && target == GL_BLEND && !gl::Store({&d->enabled}, {1})) return;
    ZU_GL_DRIVER_EXT(glEnableiEXT)(target, index);
}
void DisableiEXT(GLenum target, GLuint index) {
    // Mirror of EnableiEXT, storing 0 in the same field, so an enable followed by a disable is
    // seen as a change.
    if (gl::DrawBufferBlend* d = DrawBuffer(index); d && target == GL_BLEND && !gl::Store({&d->enabled}, {0})) return;
    ZU_GL_DRIVER_EXT(glDisableiEXT)(target, index);
}
void BlendEquationiEXT(GLuint index, GLenum mode) {
    auto m = static_cast<int32_t>(mode);
    // One mode sets both equations in GL, so both fields are stored; a later separate call then
    // compares against what the driver really holds.
    if (gl::DrawBufferBlend* d = DrawBuffer(index); d && !gl::Store({&d->equationRgb, &d->equationAlpha}, {m, m}))
        return;
    ZU_GL_DRIVER_EXT(glBlendEquationiEXT)(index, mode);
}
void BlendEquationSeparateiEXT(GLuint index, GLenum rgb, GLenum alpha) {
    // Uses the same two fields as BlendEquationiEXT, so the two entry points stay consistent with
    // each other.
    if (gl::DrawBufferBlend* d = DrawBuffer(index);
        d && !gl::Store({&d->equationRgb, &d->equationAlpha}, {static_cast<int32_t>(rgb), static_cast<int32_t>(alpha)}))
        return;
    ZU_GL_DRIVER_EXT(glBlendEquationSeparateiEXT)(index, rgb, alpha);
}
void BlendFunciEXT(GLuint index, GLenum source, GLenum destination) {
    auto sf = static_cast<int32_t>(source), df = static_cast<int32_t>(destination);
    // The single source and destination factors cover colour and alpha alike. GL_ONE with GL_ZERO
    // is stored as GL_ONE in both source fields and GL_ZERO in both destination fields.
    if (gl::DrawBufferBlend* d = DrawBuffer(index);
        d && !gl::Store({&d->srcRgb, &d->srcAlpha, &d->dstRgb, &d->dstAlpha}, {sf, sf, df, df}))
        return;
    ZU_GL_DRIVER_EXT(glBlendFunciEXT)(index, source, destination);
}
void BlendFuncSeparateiEXT(GLuint index, GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    // The field list follows the argument order, colour pair then alpha pair, and differs from
    // BlendFunciEXT; each field must line up with its value.
    if (gl::DrawBufferBlend* d = DrawBuffer(index);
        d && !gl::Store({&d->srcRgb, &d->dstRgb, &d->srcAlpha, &d->dstAlpha},
                        {static_cast<int32_t>(srcRgb), static_cast<int32_t>(dstRgb), static_cast<int32_t>(srcAlpha),
                         static_cast<int32_t>(dstAlpha)}))
        return;
    ZU_GL_DRIVER_EXT(glBlendFuncSeparateiEXT)(index, srcRgb, dstRgb, srcAlpha, dstAlpha);
}
void ColorMaskiEXT(GLuint index, GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    // The four channels are stored as one group, so a change in a single channel still sends the
    // whole mask.
    if (gl::DrawBufferBlend* d = DrawBuffer(index);
        d && !gl::Store({&d->mask[0], &d->mask[1], &d->mask[2], &d->mask[3]}, {r, g, b, a}))
        return;
    ZU_GL_DRIVER_EXT(glColorMaskiEXT)(index, r, g, b, a);
}
void MinSampleShadingOES(GLfloat value) {
    ExtensionCache& c = g_extensionCache;
    // The value is saved even while the cache is off, so when the cache comes on it compares
    // against the last value sent.
    if (Layer().cacheOn && c.minSampleShadingSet && c.minSampleShading == value) return;
    c.minSampleShadingSet = true;
    c.minSampleShading = value;
    ZU_GL_DRIVER_EXT(glMinSampleShadingOES)(value);
}
void PatchParameteriEXT(GLenum name, GLint value) {
    ExtensionCache& c = g_extensionCache;
    // Only the vertex count is remembered; any other parameter name goes to the driver each time.
    if (name == GL_PATCH_VERTICES_EXT) {
        if (Layer().cacheOn && c.patchSet && c.patchVertices == value) return;
        c.patchSet = true;
        c.patchVertices = value;
    }
    ZU_GL_DRIVER_EXT(glPatchParameteriEXT)(name, value);
}
void PrimitiveBoundingBoxEXT(GLfloat a, GLfloat b, GLfloat c, GLfloat d, GLfloat e, GLfloat f, GLfloat g, GLfloat h) {
    ExtensionCache& x = g_extensionCache;
    const GLfloat box[8] = {a, b, c, d, e, f, g, h};
    // Compares bytes, not numbers: 0.0 and -0.0 count as different, which costs just one extra
    // call.
    if (Layer().cacheOn && x.boxSet && std::memcmp(x.box, box, sizeof box) == 0) return;
    x.boxSet = true;
    std::memcpy(x.box, box, sizeof box);
    ZU_GL_DRIVER_EXT(glPrimitiveBoundingBoxEXT)(a, b, c, d, e, f, g, h);
}
void DebugMessageCallbackKHR(GLDEBUGPROCKHR callback, const void* user) {
    ExtensionCache& c = g_extensionCache;
    // Both the callback and its user pointer must be unchanged, since the same function may be
    // registered again with other data.
    if (Layer().cacheOn && c.debugSet && c.debugCallback == callback && c.debugUser == user) return;
    c.debugSet = true;
    c.debugCallback = callback;
    c.debugUser = user;
    ZU_GL_DRIVER_EXT(glDebugMessageCallbackKHR)(callback, user);
}

// Entries naming objects: the names go through their tables; those that fill an object
// keep what they put into its record.
void SamplerParameterIivEXT(GLuint sampler, GLenum name, const GLint* values) {
    // The record is kept under the layer's sampler name, while the driver below receives the
    // mapped GL name. The tag marks the values as signed integers.
    gl::KeepSamplerParameter(sampler, name, gl::kTagIntegerEXT, values);
    ZU_GL_DRIVER_EXT(glSamplerParameterIivEXT)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}
void SamplerParameterIuivEXT(GLuint sampler, GLenum name, const GLuint* values) {
    // Same path as the signed form; only the tag differs, so the stored bits can be told apart as
    // unsigned.
    gl::KeepSamplerParameter(sampler, name, gl::kTagUnsignedEXT, values);
    ZU_GL_DRIVER_EXT(glSamplerParameterIuivEXT)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}
void TexParameterIivEXT(GLenum target, GLenum name, const GLint* values) {
    // Texture parameters act on whatever is bound to the target, so there is no object name to
    // map.
    gl::KeepTextureParameter(target, name, gl::kTagIntegerEXT, values);
    ZU_GL_DRIVER_EXT(glTexParameterIivEXT)(target, name, values);
}
void TexParameterIuivEXT(GLenum target, GLenum name, const GLuint* values) {
    // The unsigned tag keeps these values distinct from those of TexParameterIivEXT.
    gl::KeepTextureParameter(target, name, gl::kTagUnsignedEXT, values);
    ZU_GL_DRIVER_EXT(glTexParameterIuivEXT)(target, name, values);
}
void TexStorage3DMultisampleOES(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h, GLsizei d,
                                GLboolean fixed) {
    // Multisample textures have a single level, hence the 1. Sample count and fixed locations are
    // kept with the size, as both belong to the storage.
    gl::KeepStorage(target, 1, format, w, h, d, samples, fixed);
    ZU_GL_DRIVER_EXT(glTexStorage3DMultisampleOES)(target, samples, format, w, h, d, fixed);
}
void TexBufferEXT(GLenum target, GLenum format, GLuint buffer) {
    // This form takes no range, so offset 0 and size -1 are recorded for it, unlike the real range
    // of TexBufferRangeEXT. The record gets the layer's buffer name, the driver the mapped one.
    gl::KeepTextureBuffer(target, format, buffer, 0, -1);
    ZU_GL_DRIVER_EXT(glTexBufferEXT)(target, format, gl::MapName(gl::kVboTable, buffer));
}
void TexBufferRangeEXT(GLenum target, GLenum format, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    // Offset and size are recorded as given; the mapping of the buffer name is the same as in
    // TexBufferEXT.
    gl::KeepTextureBuffer(target, format, buffer, offset, size);
    ZU_GL_DRIVER_EXT(glTexBufferRangeEXT)(target, format, gl::MapName(gl::kVboTable, buffer), offset, size);
}
// Timer queries share the core query table.
void EndQueryEXT(GLenum target) { gl::Queries().end(target); }
// Forwards to the layer's query functions instead of looking up the EXT name. A target is passed,
// not a query name, so nothing is mapped.
void GetQueryivEXT(GLenum target, GLenum name, GLint* values) { gl::Queries().getiv(target, name, values); }
void GetQueryObjectuivEXT(GLuint id, GLenum name, GLuint* values) {
    // The id is a layer name from ZuGLGenQueries and has to be mapped before the query function
    // sees it.
    gl::Queries().getObjectuiv(gl::MapName(gl::kQueryTable, id), name, values);
}
// Builds an entry that maps its first argument through the query table and then calls Driver.
// Suits functions whose only layer name is that first argument.
template <typename F, F* Driver>
void* QueryMapped() {
    return reinterpret_cast<void*>(&gl::MapFirst<gl::kQueryTable, F, Driver>::Call);
}
// Pairs a function's type with its looked-up driver call, so one name is enough for a row in
// kWrappers.
#define ZU_GL_QUERY_MAPPED(name) QueryMapped<decltype(::name), ZU_GL_DRIVER_EXT(name)>()
// Reads from the driver, not from the kept record; only the sampler name needs translating.
void GetSamplerParameterIivEXT(GLuint sampler, GLenum name, GLint* values) {
    ZU_GL_DRIVER_EXT(glGetSamplerParameterIivEXT)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}
void GetSamplerParameterIuivEXT(GLuint sampler, GLenum name, GLuint* values) {
    ZU_GL_DRIVER_EXT(glGetSamplerParameterIuivEXT)(gl::MapName(gl::kSamplerTable, sampler), name, values);
}
void FramebufferTextureEXT(GLenum target, GLenum attachment, GLuint texture, GLint level) {
    // Notes a layered attachment under the layer's texture name. Layer 0 is a filler here, since
    // the call attaches the whole level.
    gl::NoteAttachment(target, attachment, gl::kAttachLayered, texture, level, 0);
    ZU_GL_DRIVER_EXT(glFramebufferTextureEXT)(target, attachment, gl::MapName(gl::kTextureTable, texture), level);
}
// glCopyImageSubData accepts textures and renderbuffers, whose names live in separate tables; the
// target tells which one applies.
GLuint ImageName(GLuint name, GLenum target) {
    return gl::MapName(target == GL_RENDERBUFFER ? gl::kRboTable : gl::kTextureTable, name);
}
// Source and destination are mapped separately because they may be of different kinds, such as
// copying a renderbuffer into a 2D texture.
void CopyImageSubDataEXT(GLuint src, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dst,
                         GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei w, GLsizei h,
                         GLsizei d) {
    ZU_GL_DRIVER_EXT(glCopyImageSubDataEXT)(ImageName(src, srcTarget), srcTarget, srcLevel, srcX, srcY, srcZ,
                                            ImageName(dst, dstTarget), dstTarget, dstLevel, dstX, dstY, dstZ, w, h, d);
}

// Program binaries: the program's GL name; glProgramBinaryOES is the layer's recording entry.
void GetProgramBinaryOES(GLuint program, GLsizei size, GLsizei* length, GLenum* format, void* binary) {
    // Only the program name is translated; size, length, format and data pass through as the
    // caller gave them.
    ZU_GL_DRIVER_EXT(glGetProgramBinaryOES)(gl::MapName(gl::kProgramTable, program), size, length, format, binary);
}

// Labels: the object's GL name, from the table its kind identifier names; a name that table
// does not hold goes unchanged. The debug-label extension's own identifiers name the same tables.
GLuint LabelName(GLenum identifier, GLuint name) {
    // Stays -1 for an identifier not listed below, and the name is then returned unchanged.
    int32_t kind = -1;
    switch (identifier) {
        case GL_TEXTURE: kind = gl::kTextureTable; break;
        case GL_VERTEX_ARRAY_KHR:
        case GL_VERTEX_ARRAY_OBJECT_EXT: kind = gl::kVaoTable; break;
        case GL_BUFFER_KHR:
        case GL_BUFFER_OBJECT_EXT: kind = gl::kVboTable; break;
        case GL_SHADER_KHR:
        case GL_SHADER_OBJECT_EXT: kind = gl::kShaderTable; break;
        case GL_PROGRAM_KHR:
        case GL_PROGRAM_OBJECT_EXT: kind = gl::kProgramTable; break;
        case GL_QUERY_KHR:
        case GL_QUERY_OBJECT_EXT: kind = gl::kQueryTable; break;
        case GL_SAMPLER: kind = gl::kSamplerTable; break;
        case GL_PROGRAM_PIPELINE_KHR:
        case GL_PROGRAM_PIPELINE_OBJECT_EXT: kind = gl::kPipelineTable; break;
        case GL_FRAMEBUFFER: kind = gl::kFboTable; break;
        case GL_RENDERBUFFER: kind = gl::kRboTable; break;
        case GL_TRANSFORM_FEEDBACK: kind = gl::kFeedbackTable; break;
        default: break;
    }
    // Name 0 has no object entry, and without virtual names the caller's name already is the GL
    // name.
    if (kind < 0 || name == 0 || !gl::VirtualNames()) return name;
    gl::ObjectEntry* e = gl::Entry(kind, name);
    // A live entry gives its GL name: with buffer 5 held as GL name 12, GL_BUFFER_KHR and 5 return
    // 12. A missing or dead entry gives back 5.
    return e && e->live ? e->glName : name;
}
// The identifier goes on unchanged; it also picks the table that LabelName searches.
void ObjectLabelKHR(GLenum identifier, GLuint name, GLsizei length, const GLchar* label) {
    ZU_GL_DRIVER_EXT(glObjectLabelKHR)(identifier, LabelName(identifier, name), length, label);
}
// Has to map the name the same way as ObjectLabelKHR, or a label would be read from a different
// object than it was set on.
void GetObjectLabelKHR(GLenum identifier, GLuint name, GLsizei size, GLsizei* length, GLchar* label) {
    ZU_GL_DRIVER_EXT(glGetObjectLabelKHR)(identifier, LabelName(identifier, name), size, length, label);
}
// The debug-label extension has its own identifiers for several kinds; LabelName knows both sets,
// so one helper serves both extensions.
void LabelObjectEXT(GLenum type, GLuint object, GLsizei length, const GLchar* label) {
    ZU_GL_DRIVER_EXT(glLabelObjectEXT)(type, LabelName(type, object), length, label);
}
// Counterpart of LabelObjectEXT, with the same translation of the object name.
void GetObjectLabelEXT(GLenum type, GLuint object, GLsizei size, GLsizei* length, GLchar* label) {
    ZU_GL_DRIVER_EXT(glGetObjectLabelEXT)(type, LabelName(type, object), size, length, label);
}

// The wrapper is stored without its type; the caller of ZuGLGetProcAddress casts it back to the
// type of the function it named.
struct WrapperRow {
    const char* name;
    void* wrapper;
};
// Makes a row that only looks up and calls the driver, with no caching, recording or name mapping.
#define ZU_GL_EXT_FORWARD_ROW(name) {#name, reinterpret_cast<void*>(ZU_GL_DRIVER_EXT(name))},
// Searched from the top, so a function's own row must stand above the forwarding rows appended at
// the end. Timer queries point at the layer's core query entries, because both use one query
// table. A new wrapper has no effect until it has a row here.
const WrapperRow kWrappers[] = {
    {"glEnableiEXT", reinterpret_cast<void*>(&EnableiEXT)},
    {"glDisableiEXT", reinterpret_cast<void*>(&DisableiEXT)},
    {"glBlendEquationiEXT", reinterpret_cast<void*>(&BlendEquationiEXT)},
    {"glBlendEquationSeparateiEXT", reinterpret_cast<void*>(&BlendEquationSeparateiEXT)},
    {"glBlendFunciEXT", reinterpret_cast<void*>(&BlendFunciEXT)},
    {"glBlendFuncSeparateiEXT", reinterpret_cast<void*>(&BlendFuncSeparateiEXT)},
    {"glColorMaskiEXT", reinterpret_cast<void*>(&ColorMaskiEXT)},
    {"glMinSampleShadingOES", reinterpret_cast<void*>(&MinSampleShadingOES)},
    {"glPatchParameteriEXT", reinterpret_cast<void*>(&PatchParameteriEXT)},
    {"glPrimitiveBoundingBoxEXT", reinterpret_cast<void*>(&PrimitiveBoundingBoxEXT)},
    {"glDebugMessageCallbackKHR", reinterpret_cast<void*>(&DebugMessageCallbackKHR)},
    {"glSamplerParameterIivEXT", reinterpret_cast<void*>(&SamplerParameterIivEXT)},
    {"glTexParameterIivEXT", reinterpret_cast<void*>(&TexParameterIivEXT)},
    {"glTexParameterIuivEXT", reinterpret_cast<void*>(&TexParameterIuivEXT)},
    {"glTexStorage3DMultisampleOES", reinterpret_cast<void*>(&TexStorage3DMultisampleOES)},
    {"glTexBufferEXT", reinterpret_cast<void*>(&TexBufferEXT)},
    {"glTexBufferRangeEXT", reinterpret_cast<void*>(&TexBufferRangeEXT)},
    {"glGenQueriesEXT", reinterpret_cast<void*>(&ZuGLGenQueries)},
    {"glDeleteQueriesEXT", reinterpret_cast<void*>(&ZuGLDeleteQueries)},
    {"glIsQueryEXT", reinterpret_cast<void*>(&ZuGLIsQuery)},
    {"glBeginQueryEXT", reinterpret_cast<void*>(&ZuGLBeginQuery)},
    {"glEndQueryEXT", reinterpret_cast<void*>(&EndQueryEXT)},
    {"glGetQueryivEXT", reinterpret_cast<void*>(&GetQueryivEXT)},
    {"glGetQueryObjectuivEXT", reinterpret_cast<void*>(&GetQueryObjectuivEXT)},
    {"glQueryCounterEXT", ZU_GL_QUERY_MAPPED(glQueryCounterEXT)},
    {"glGetQueryObjectivEXT", ZU_GL_QUERY_MAPPED(glGetQueryObjectivEXT)},
    {"glGetQueryObjecti64vEXT", ZU_GL_QUERY_MAPPED(glGetQueryObjecti64vEXT)},
    {"glGetQueryObjectui64vEXT", ZU_GL_QUERY_MAPPED(glGetQueryObjectui64vEXT)},
    {"glSamplerParameterIuivEXT", reinterpret_cast<void*>(&SamplerParameterIuivEXT)},
    {"glGetSamplerParameterIivEXT", reinterpret_cast<void*>(&GetSamplerParameterIivEXT)},
    {"glGetSamplerParameterIuivEXT", reinterpret_cast<void*>(&GetSamplerParameterIuivEXT)},
    {"glFramebufferTextureEXT", reinterpret_cast<void*>(&FramebufferTextureEXT)},
    {"glCopyImageSubDataEXT", reinterpret_cast<void*>(&CopyImageSubDataEXT)},
    {"glGetProgramBinaryOES", reinterpret_cast<void*>(&GetProgramBinaryOES)},
    {"glProgramBinaryOES", reinterpret_cast<void*>(&ZuGLProgramBinaryOES)},
    {"glObjectLabelKHR", reinterpret_cast<void*>(&ObjectLabelKHR)},
    {"glGetObjectLabelKHR", reinterpret_cast<void*>(&GetObjectLabelKHR)},
    {"glLabelObjectEXT", reinterpret_cast<void*>(&LabelObjectEXT)},
    {"glGetObjectLabelEXT", reinterpret_cast<void*>(&GetObjectLabelEXT)},
    ZU_GL_EXT_WRAPPED(ZU_GL_EXT_FORWARD_ROW)};

// Linear search by exact name. Null means the extension is absent, was dropped as incomplete, or
// has no fetch row. The result may be one of the layer's wrappers, since loading goes through
// ZuGLGetProcAddress.
void* Fetched(const char* name) {
    for (int32_t i = 0; i < g_table.fetchedCount; ++i)
        if (std::strcmp(g_table.fetchedName[i], name) == 0) return g_table.fetched[i];
    return nullptr;
}

#define ZU_GL_FRAMEBUFFER_CORE(name) ZU_DRIVER(name),
// Filled from the same function list that SelectFramebufferFunctions walks, so both cover the same
// members.
constexpr gl::FramebufferDriver kCoreFramebuffers = {ZU_GL_FRAMEBUFFER_FUNCTIONS(ZU_GL_FRAMEBUFFER_CORE)};
#undef ZU_GL_FRAMEBUFFER_CORE
// Starts as the core set, so it is filled even before extensions are loaded.
gl::FramebufferDriver g_framebuffers = kCoreFramebuffers;

// GL ES 2 has the framebuffer functions in its core; GL ES 1 has them from the extension,
// whose fetched functions then stand in for the core ones.
void SelectFramebufferFunctions() {
    // Starts over from the core set, so nothing remains from an earlier load.
    g_framebuffers = kCoreFramebuffers;
    // Depends on es2 having been set by the context setup. Flag 14 is GL_OES_framebuffer_object
    // and survives loading only if its whole row was fetched.
    if (Layer().es2 || !g_table.present[14]) return;
// Adds "OES" to the core name to find the fetched function, then casts it to the core function's
// type.
#define ZU_GL_FRAMEBUFFER_OES(name) \
    g_framebuffers.name = reinterpret_cast<decltype(&::name)>(Fetched(#name "OES"));
    ZU_GL_FRAMEBUFFER_FUNCTIONS(ZU_GL_FRAMEBUFFER_OES)
#undef ZU_GL_FRAMEBUFFER_OES
}

}  // namespace

// Returns the layer's wrapper for a function that has one, otherwise the driver's pointer. Null
// for a null name or a function the driver lacks.
void* ZuGLGetProcAddress(const char* name) {
    if (!name) return nullptr;
    // The driver is asked first even when a wrapper exists; otherwise a caller would get a
    // non-null pointer for a function that does nothing when called.
    void* driver = reinterpret_cast<void*>(ZU_DRIVER(eglGetProcAddress)(name));
    if (!driver) return nullptr;
    // The first row of a name wins: the caching wrappers come before the plain forwarders.
    for (const WrapperRow& row : kWrappers)
        if (std::strcmp(row.name, name) == 0) return row.wrapper;
    return driver;
}

// Rebuilds flags, functions and framebuffer selection from nothing. The context must be current,
// because the extension string comes from GL. Run it again after each new context.
void ZuGLLoadExtensions() {
    // Clearing first matters: the code below sets flags and appends functions, so old entries
    // would otherwise remain.
    g_table = ExtensionTable{};
    g_extensionCache = ExtensionCache{};
    const char* extensions = reinterpret_cast<const char*>(ZuGLGetString(GL_EXTENSIONS));
    // The last slots of the name list are null; ZuGLHasToken returns false for them, so they stay
    // absent.
    for (int32_t i = 0; i < kZuGLExtensionCount; ++i)
        g_table.present[i] = ZuGLHasToken(extensions, kExtensionNames[i]);
    // A second spelling of the ATC texture extension, folded into index 83. It must follow the
    // loop, which would overwrite the flag.
    if (ZuGLHasToken(extensions, "GL_ATI_texture_compression_atitc")) g_table.present[83] = true;
    // GL_ARB_texture_env_combine is taken as present from GL ES 1.1 on, whatever the string says:
    // code 0x110 passes, 0x100 does not.
    if (api::k7qGLGetInt(K7Q_GL_ES_VERSION) >= 0x101) g_table.present[32] = true;
    for (const FetchRow& row : kFetch) {
        if (!g_table.present[row.index]) continue;
        // Remembers where this row's functions begin, so that a failed row can be taken back.
        int32_t first = g_table.fetchedCount;
        for (const char* p = row.functions; *p;) {
            while (*p == ' ') ++p;
            const char* end = p;
            while (*end && *end != ' ') ++end;
            size_t length = static_cast<size_t>(end - p);
            // Reached when only spaces were left after the last name.
            if (length == 0) break;
            char name[kNameMax] = {};
            // The buffer is zeroed and at most 47 characters are copied, so the name ends with a
            // zero in any case.
            std::memcpy(name, p, length < kNameMax - 1 ? length : kNameMax - 1);
            p = end;
            // Goes through the layer's lookup, so the table holds the wrapper where there is one
            // and call-throughs get caching and name mapping.
            void* function = ZuGLGetProcAddress(name);
            if (!function || g_table.fetchedCount == kMaxFetched) {
                // One missing function makes the whole extension absent.
                g_table.present[row.index] = false;
                // Drops what this row already added. If it began at slot 10 and its third function
                // is missing, the count returns from 12 to 10 and the next row reuses those slots.
                g_table.fetchedCount = first;
                break;
            }
            std::memcpy(g_table.fetchedName[g_table.fetchedCount], name, sizeof name);
            g_table.fetched[g_table.fetchedCount++] = function;
        }
    }
    // Has to come last, as it reads both the final flags and the fetched functions.
    SelectFramebufferFunctions();
}

// Called by ZuGLReleaseEGL after EGL is terminated. The framebuffer set returns to the core
// functions, so no fetched pointer is left in use.
void ZuGLForgetExtensions() {
    g_table = ExtensionTable{};
    g_framebuffers = kCoreFramebuffers;
}

// An index out of range gives false instead of reading past the flags. A true answer for an
// extension with a fetch row also means all its functions were found.
bool ZuGLHasExtension(int32_t index) {
    return index >= 0 && index < kZuGLExtensionCount && g_table.present[index];
}

// Null for an index out of range and also for the unnamed slots at the end of the list, so callers
// must test the result.
const char* ZuGLExtensionName(int32_t index) {
    return index >= 0 && index < kZuGLExtensionCount ? kExtensionNames[index] : nullptr;
}

// Call-through entries: the fetched function when there is one, nothing otherwise.
#define ZU_GL_CALL_THROUGH(name, params, args)                                      \
    void ZuGL##name params {                                                        \
        if (auto call = reinterpret_cast<decltype(&::gl##name)>(Fetched("gl" #name))) call args; \
    }
// These take the layer's own object names. The fetched pointer is the layer's wrapper for them,
// which does the caching and mapping, so mapping a name before the call would translate it twice.
ZU_GL_CALL_THROUGH(TexStorage3DMultisampleOES,
                   (GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h, GLsizei d, GLboolean x),
                   (t, s, f, w, h, d, x))
ZU_GL_CALL_THROUGH(EnableiEXT, (GLenum t, GLuint i), (t, i))
ZU_GL_CALL_THROUGH(DisableiEXT, (GLenum t, GLuint i), (t, i))
ZU_GL_CALL_THROUGH(BlendEquationSeparateiEXT, (GLuint i, GLenum r, GLenum a), (i, r, a))
ZU_GL_CALL_THROUGH(BlendFuncSeparateiEXT, (GLuint i, GLenum a, GLenum b, GLenum c, GLenum d), (i, a, b, c, d))
ZU_GL_CALL_THROUGH(ColorMaskiEXT, (GLuint i, GLboolean r, GLboolean g, GLboolean b, GLboolean a), (i, r, g, b, a))
ZU_GL_CALL_THROUGH(TexBufferEXT, (GLenum t, GLenum f, GLuint b), (t, f, b))
ZU_GL_CALL_THROUGH(TexBufferRangeEXT, (GLenum t, GLenum f, GLuint b, GLintptr o, GLsizeiptr s), (t, f, b, o, s))
#undef ZU_GL_CALL_THROUGH

namespace gl {
// Hands out a reference to the live set, which changes on load and on release; a copy would keep
// the old pointers.
const FramebufferDriver& Framebuffers() { return g_framebuffers; }

// Goes straight to the driver, past the layer's wrappers, so object names passed to the result
// must already be GL names.
void* DriverExtension(const char* name) { return reinterpret_cast<void*>(ZU_DRIVER(eglGetProcAddress)(name)); }

// Takes a program name that is already mapped. Does nothing unless extension 21,
// GL_OES_get_program_binary, was loaded with its functions.
void ProgramBinaryDriver(GLuint glName, GLenum format, const void* binary, GLint length) {
    // The extension table holds the layer's recording entry, which would map the name again.
    if (ZuGLHasExtension(21)) ZU_GL_DRIVER_EXT(glProgramBinaryOES)(glName, format, binary, length);
}
}  // namespace gl

}  // namespace zu
