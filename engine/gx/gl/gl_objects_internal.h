// Records of the object tables, shared by the layer's object files only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/objects/zu_array.h"
#include "engine/gx/gl/gl_objects.h"
#include "engine/gx/gl/gl_state.h"

namespace zu::gl {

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
    uint32_t width = 0, height = 0;
    GLint internalFormat = 0;
    GLenum format = 0, type = 0;
    int32_t alignment = 4;
    Blob level[kTextureFaces][kTextureLevels];
    Tagged parameter[kTextureParameterCount];
};
void DropLevels(TextureRecord& r);
uint32_t PixelSize(GLenum format, GLenum type);
uint32_t ImageSize(uint32_t width, uint32_t height, uint32_t pixelSize, int32_t alignment);

CZuArray<ObjectEntry>& Table(int32_t kind);
ObjectEntry* Entry(int32_t kind, GLuint name);
void* Record(int32_t kind, GLuint name);
// A free entry (or a new one) holding the GL name; 0 when the table cannot grow.
GLuint Allocate(int32_t kind, GLuint glName);
void Release(int32_t kind, GLuint name);

// Shader and program records (gl_shaders.cpp).
void FreeShaderObjectRecord(int32_t kind, void* record);
void ShaderTablesTerminate();
void ShaderTablesResume();

}  // namespace zu::gl
