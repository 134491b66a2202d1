// Records of the object tables, shared by the layer's object files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/objects/zu_array.h"
#include "engine/gx/gl/gl_objects.h"
#include "engine/gx/gl/gl_state.h"

namespace zu::gl {

// A [GL] setting of the layer is on.
inline bool Setting(int32_t index) { return Layer().settings[index] != 0; }

// A value-initialised T in heap 6; null when the heap has no room.
template <typename T>
T* NewRecord(const char* what) {
    auto* r = static_cast<T*>(ZuGLAllocRecord(sizeof(T), what));
    if (r) new (r) T();
    return r;
}

struct ObjectEntry {
    GLuint glName = 0;
    void* record = nullptr;
    bool live = false;
};

// An owned block in heap 6.
struct Blob {
    uint8_t* data = nullptr;
    size_t size = 0;
};
bool BlobSet(Blob& b, const void* data, size_t size);

constexpr int32_t kTextureLevels = 12, kTextureFaces = 6, kTextureParameterCount = 18;

struct TextureRecord {
    GLenum target = GL_TEXTURE_2D;
    bool cube = false;
    bool hasLevels = false, mipmaps = false, readBack = false;
    // How the image came: glTexImage (12 levels) or glTexStorage (its level count).
    bool compressed = false, storage = false;
    int32_t levels = kTextureLevels;
    uint32_t width = 0, height = 0, depth = 1;
    GLsizei samples = 0;
    GLboolean fixedLocations = GL_TRUE;
    GLint internalFormat = 0;
    GLenum format = 0, type = 0;
    int32_t alignment = 4;
    // A buffer texture's buffer (application name) and range (size -1: the whole buffer).
    bool bufferTexture = false;
    GLenum bufferFormat = 0;
    GLuint buffer = 0;
    GLintptr bufferOffset = 0;
    GLsizeiptr bufferSize = -1;
    Blob level[kTextureFaces][kTextureLevels];
    Tagged parameter[kTextureParameterCount];
};
void DropLevels(TextureRecord& r);
// The record of the texture bound to the active unit for a target (cube faces count as the
// cube map); null without one or without CacheTextures.
TextureRecord* CachedBoundTexture(GLenum target);
bool IsCubeFace(GLenum target);
GLenum BindTarget(GLenum target);
// Size of a level; 3D textures shrink in depth too, arrays keep their layers.
uint32_t LevelExtent(uint32_t size, int32_t level);
uint32_t LevelDepth(const TextureRecord& r, int32_t level);
// Keeps one level of an image call (compressedSize < 0 for uncompressed data); false when the
// record cannot hold it.
void KeepImage(TextureRecord& r, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
               GLsizei depth, GLenum format, GLenum type, const void* pixels, GLsizei compressedSize);
void KeepSubImage2D(TextureRecord& r, GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                    GLenum format, GLenum type, const void* pixels);
uint32_t PixelSize(GLenum format, GLenum type);
// glTexStorage* of the bound texture kept (levels 1 for the multisample calls).
void KeepStorage(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei w, GLsizei h, GLsizei d,
                 GLsizei samples, GLboolean fixed);
void KeepTextureBuffer(GLenum target, GLenum format, GLuint buffer, GLintptr offset, GLsizeiptr size);

// Parameter variants beyond Tagged's integer and float: the border-clamp extension's pure
// integer calls, replayed through the same calls.
constexpr int32_t kTagIntegerEXT = 3, kTagUnsignedEXT = 4;
// Keeps a parameter's 4-byte values (four for the border colour, else one) with its variant.
inline void TagSet(Tagged& t, GLenum name, int32_t tag, const void* values) {
    t.tag = tag;
    std::memcpy(t.v.i, values, name == GL_TEXTURE_BORDER_COLOR_EXT ? 16 : 4);
}
// Under CacheTextures: a parameter of the bound texture of a target, or of a sampler.
// A scalar call holds one value, so it keeps no border colour (GL refuses that anyway).
void KeepTextureParameter(GLenum target, GLenum name, int32_t tag, const void* values, bool scalar = false);
void KeepSamplerParameter(GLuint sampler, GLenum name, int32_t tag, const void* values, bool scalar = false);
// Sends a kept parameter again through the variant that set it, to a texture target or,
// with target 0, to a sampler's GL name.
void ApplyKeptParameter(GLenum target, GLuint sampler, GLenum name, const Tagged& t);

// The driver's own extension function, asked of EGL at each call: the restore sends GL
// names, which the layer's wrappers (what the extension table holds) would map again.
void* DriverExtension(const char* name);
#define ZU_GL_RAW_EXT(name) reinterpret_cast<decltype(&::name)>(::zu::gl::DriverExtension(#name))

// The driver's framebuffer and renderbuffer functions: GL ES 2's core entries, or under GL ES 1
// those of the framebuffer-object extension (chosen each time the extension table is built).
#define ZU_GL_FRAMEBUFFER_FUNCTIONS(X)                                                                           \
    X(glIsRenderbuffer) X(glBindRenderbuffer) X(glDeleteRenderbuffers) X(glGenRenderbuffers)                     \
    X(glRenderbufferStorage) X(glGetRenderbufferParameteriv) X(glIsFramebuffer) X(glBindFramebuffer)            \
    X(glDeleteFramebuffers) X(glGenFramebuffers) X(glCheckFramebufferStatus) X(glFramebufferRenderbuffer)       \
    X(glFramebufferTexture2D) X(glGetFramebufferAttachmentParameteriv) X(glGenerateMipmap)
struct FramebufferDriver {
#define ZU_GL_FRAMEBUFFER_SLOT(name) decltype(&::name) name;
    ZU_GL_FRAMEBUFFER_FUNCTIONS(ZU_GL_FRAMEBUFFER_SLOT)
#undef ZU_GL_FRAMEBUFFER_SLOT
};
const FramebufferDriver& Framebuffers();
#define ZU_GL_FRAMEBUFFER(name) (::zu::gl::Framebuffers().name)

// The query functions: the core ones with ES 3, else the timer-query extension's.
struct QueryDriver {
    void (*gen)(GLsizei, GLuint*);
    void (*del)(GLsizei, const GLuint*);
    GLboolean (*is)(GLuint);
    void (*begin)(GLenum, GLuint);
    void (*end)(GLenum);
    void (*getiv)(GLenum, GLenum, GLint*);
    void (*getObjectuiv)(GLuint, GLenum, GLuint*);
};
QueryDriver Queries();

uint32_t ImageSize(uint32_t width, uint32_t height, uint32_t pixelSize, int32_t alignment);

CZuArray<ObjectEntry>& Table(int32_t kind);
ObjectEntry* Entry(int32_t kind, GLuint name);
void* Record(int32_t kind, GLuint name);
// A free entry (or a new one) holding the GL name; 0 when the table cannot grow.
GLuint Allocate(int32_t kind, GLuint glName);
void Release(int32_t kind, GLuint name);

// Samplers, buffers, framebuffers, renderbuffers and queries (gl_object_kinds.cpp).
void FreeObjectRecord(int32_t kind, void* record);
constexpr GLenum kAttachLayered = 1, kAttachLayer = 0;
// Kind: GL_RENDERBUFFER, a texture target, kAttachLayered or kAttachLayer.
void NoteAttachment(GLenum target, GLenum attachment, GLenum kind, GLuint name, GLint level, GLint layer);
void KindTablesSuspend();
void KindTablesResume();
void FramebuffersResume();
void KindBindingsReset();
void KindTablesTerminate();

// Shader and program records (gl_shaders.cpp).
void FreeShaderObjectRecord(int32_t kind, void* record);
// A shader's strings joined, terminated, in heap 6 (ZuGLFreeRecord); null when it has none.
char* MergedShaderSource(GLuint shader, size_t* length, GLenum* type);
// The driver's glProgramBinaryOES, with a GL name; nothing without the extension.
void ProgramBinaryDriver(GLuint glName, GLenum format, const void* binary, GLint length);
void ShaderTablesTerminate();
void ShaderTablesResume();

}  // namespace zu::gl
