// The engine GL layer: EGL start-up and shutdown, the [GL] settings, the virtual screen,
// suspend and resume, the latched error, the state cache's life and the extension table.
// The GL entry points themselves are in gl_entry_points.h. Everything runs on the game's
// fibre; the platform's notifications arrive inside k7qDeviceYield on the same fibre.
#pragma once

#include <cstdint>

#include "engine/core/crt/crt.h"
#include "engine/gx/gl/gl_entry_points.h"

namespace zu {

// Start-up and shutdown, reference-counted: only the first init and the last terminate act.
bool ZuGLInit();
void ZuGLTerminate();
bool ZuGLIsReady();
void ZuGLSwapBuffers();
EGLDisplay ZuGLGetEGLDisplay();
EGLSurface ZuGLGetEGLSurface();
EGLContext ZuGLGetEGLContext();

// Settings slots of [GL] (ZuGLGetInt answers some of them computed).
enum ZuGLSetting : int32_t {
    kZuGLWidth = 0,
    kZuGLHeight,
    kZuGLRotate,
    kZuGLVirtualWidth,
    kZuGLVirtualHeight,
    kZuGLVirtualRotate,
    kZuGLVirtualLetterbox,
    kZuGLVirtualResolution,
    kZuGLVirtualPointerFix,
    kZuGLConsistentHandles,
    kZuGLCacheState,
    kZuGLCacheTextures,
    kZuGLCacheVBOs,
    kZuGLCacheSurfaces,
    kZuGLCacheShaders,
    kZuGLCacheVBOPointers,
    kZuGLVirtualX,
    kZuGLVirtualY,
    kZuGLVirtualScaleX,
    kZuGLVirtualScaleY,
    kZuGLVersion,
    kZuGLSettingCount
};
int32_t ZuGLGetInt(int32_t index);
void ZuGLSetInt(int32_t index, int32_t value);

// Version and driver facts of the current context.
int32_t ZuGLVersion();
bool ZuGLIsES2();
bool ZuGLIsES3();
bool ZuGLIsES31();

// The virtual screen.
void ZuGLUpdateVirtualScreen(int32_t width, int32_t height, int32_t rotation);
void ZuGLRefreshVirtualScreen();
void ZuGLVirtualToSurface(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void ZuGLClearLetterbox();

// Context listeners (key 0 suspend, 1 resume), called with a null first argument.
using ZuGLContextCallback = void (*)(void* systemData, void* userData);
constexpr int32_t kZuGLListenerMax = 12;
int32_t ZuGLAddContextListener(int32_t key, ZuGLContextCallback callback, void* userData);
int32_t ZuGLRemoveContextListener(int32_t key, ZuGLContextCallback callback);

// Selects platform heap 6 and the platform's own allocators for the layer's records.
class ZuGLHeapScope {
public:
    ZuGLHeapScope();
    ~ZuGLHeapScope();
    ZuGLHeapScope(const ZuGLHeapScope&) = delete;
    ZuGLHeapScope& operator=(const ZuGLHeapScope&) = delete;

private:
    int32_t heap_;
    MemoryFunctions functions_{};
};
// Allocates a record of the layer in heap 6; null (reported) when that heap cannot give it.
void* ZuGLAllocRecord(size_t size, const char* what);
void ZuGLFreeRecord(void* record);

// Suspend and resume: the platform's notifications and the work they do.
int32_t ZuGLOnSuspend(void* systemData, void* userData);
int32_t ZuGLOnResume(void* systemData, void* userData);
void ZuGLSuspend();
bool ZuGLResume();
int32_t ZuGLRecreateWindowSurface(void* systemData, void* userData);

// EGL.
bool ZuGLSetupContext();
bool ZuGLCreateEGLContext();
void ZuGLReleaseEGL(bool force);
uint32_t ZuGLReadEGLPreferences();
bool ZuGLChooseEGLConfig(EGLDisplay display, EGLConfig* config);
// The attributes that the config choice weighs, and the choice over a list of them:
// the index of the first best config, -1 when none is acceptable.
struct ZuGLConfigAttributes {
    int32_t red, green, blue, alpha, depth, stencil, samples, renderable, caveat, surfaceType;
};
// The preference bits that the "gl" settings give the choice (ZuGLReadEGLPreferences).
enum ZuGLConfigPreference : uint32_t {
    kZuGLPreferAlpha = 0x01,      // EGL_ALPHA_SIZE set
    kZuGLPreferRgb888 = 0x04,     // 8 bits of red, green and blue
    kZuGLPrefer2Samples = 0x08,   // one sample buffer of 2 samples
    kZuGLPrefer4Samples = 0x10,   // one sample buffer of 4 samples
    kZuGLPreferStencil = 0x20,    // EGL_STENCIL_SIZE set
    kZuGLPreferDepth24 = 0x40,
    kZuGLPreferDepth32 = 0x80,
};
int32_t ZuGLPickEGLConfig(const ZuGLConfigAttributes* configs, int32_t count, uint32_t preferences,
                          int32_t versionCode);

// The built-in textured-quad program and the quad drawn with it (positions in surface pixels).
void ZuGLCreateBlitProgram();
void ZuGLDestroyBlitProgram();
GLuint ZuGLBlitProgram();
void ZuGLDrawQuad(int32_t x, int32_t y, int32_t w, int32_t h, float u, float v, float uw, float vh, uint8_t r,
                  uint8_t g, uint8_t b, uint8_t a);

// Errors: the latch holds an error of the layer's own until it is read.
GLenum ZuGLCheckError(GLenum ignored);
GLenum ZuGLPollError();
void ZuGLLatchError(GLenum error);

// The state cache's life.
void ZuGLCreateStateCache();
void ZuGLDestroyStateCache();
void ZuGLApplyStateCache();
bool ZuGLStateCacheOn();
void ZuGLSetStateCacheOn(bool on);

// Extensions.
constexpr int32_t kZuGLExtensionCount = 114;
inline constexpr int32_t kZuGLExtFramebufferObject = 14;
void ZuGLLoadExtensions();
bool ZuGLHasExtension(int32_t index);
const char* ZuGLExtensionName(int32_t index);
void* ZuGLGetProcAddress(const char* name);
// Clears the table (EGL was terminated: the fetched pointers are gone).
void ZuGLForgetExtensions();
// Call-through entries: the fetched function when the extension has it, nothing otherwise.
void ZuGLProgramBinaryOES(GLuint program, GLenum format, const void* binary, GLint length);
void ZuGLTexStorage3DMultisampleOES(GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height,
                                    GLsizei depth, GLboolean fixedLocations);
void ZuGLEnableiEXT(GLenum target, GLuint index);
void ZuGLDisableiEXT(GLenum target, GLuint index);
void ZuGLBlendEquationSeparateiEXT(GLuint index, GLenum rgb, GLenum alpha);
void ZuGLBlendFuncSeparateiEXT(GLuint index, GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
void ZuGLColorMaskiEXT(GLuint index, GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void ZuGLTexBufferEXT(GLenum target, GLenum format, GLuint buffer);
void ZuGLTexBufferRangeEXT(GLenum target, GLenum format, GLuint buffer, GLintptr offset, GLsizeiptr size);
// Object names: the GL name a bind of the application's texture uses (made on first bind);
// the program made current; a program's deletion through its table.
GLuint ZuGLTextureBindName(GLenum target, GLuint texture);
void ZuGLNoteCurrentProgram(GLuint program);
void ZuGLDeleteProgramObject(GLuint program);
void ZuGLNoteBoundPipeline(GLuint pipeline);
// For a compiled shader its owner makes again after a context loss: the layer lets its kept
// source go (a rebuild could not use it, and hundreds of them would fill heap 6).
void ZuGLShaderDropSource(GLuint shader);
// Buffers and renderbuffers: the GL name a bind uses (the record learns its target), the
// indexed bindings kept for a resume, deletion through the tables.
GLuint ZuGLBufferBindName(GLenum target, GLuint buffer);
void ZuGLNoteIndexedBuffer(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size);
void ZuGLDeleteBufferObjects(GLsizei n, const GLuint* buffers);
void ZuGLDeleteRenderbufferObjects(GLsizei n, const GLuint* renderbuffers);
// Precompiled shader binaries ([GL] PreCompileShaderBinaries...): the tool run for a shader,
// the load of its cache file, and whether compiling is skipped.
constexpr GLenum kZuGLShaderToolError = 0x5BA;
void ZuGLPrecompileShader(GLuint shader);
void ZuGLLoadShaderBinaryFile(GLuint shader);
bool ZuGLTryPrecompiled(GLuint shader);
bool ZuGLShaderCompilerQuery(GLenum name, GLint* value);
// The cache file of a merged source; false when the folder setting is empty or it does not fit.
bool ZuGLShaderBinaryPath(const char* source, char* path, size_t size);
// True when the space-separated list holds the token exactly.
bool ZuGLHasToken(const char* list, const char* token);

}  // namespace zu
