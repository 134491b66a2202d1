// Texture records over a context loss: render targets read back in quad-sized tiles into
// the texture's own row order, and every recorded texture made again with its name,
// image levels and parameters.
#include <cstring>

#include "engine/gx/gl/gl_objects_internal.h"

namespace zu::gl {
namespace {

// Read-back converts RGBA bytes into these four format/type pairs only.
bool ReadBackFormat(const TextureRecord& r) {
    return (r.format == GL_RGBA && (r.type == GL_UNSIGNED_BYTE || r.type == GL_UNSIGNED_SHORT_4_4_4_4)) ||
           (r.format == GL_RGB && (r.type == GL_UNSIGNED_BYTE || r.type == GL_UNSIGNED_SHORT_5_6_5));
}

void StorePixel(const TextureRecord& r, const uint8_t* rgba, uint8_t* out) {
    if (r.type == GL_UNSIGNED_BYTE) {
        std::memcpy(out, rgba, r.format == GL_RGBA ? 4 : 3);
        return;
    }
    uint16_t v = r.type == GL_UNSIGNED_SHORT_4_4_4_4
                     ? uint16_t((rgba[0] >> 4) << 12 | (rgba[1] >> 4) << 8 | (rgba[2] >> 4) << 4 | (rgba[3] >> 4))
                     : uint16_t((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | (rgba[2] >> 3));
    std::memcpy(out, &v, 2);
}

void ReadBack(GLuint glName, TextureRecord& r) {
    if (r.cube || r.target != GL_TEXTURE_2D || !ReadBackFormat(r) || r.width == 0 || r.height == 0) {
        k7qDebugErrorPrintf("GL layer: texture of format 0x%x/0x%x cannot be read back; it keeps what it holds",
                            r.format, r.type);
        return;
    }
    uint32_t pixel = PixelSize(r.format, r.type);
    uint32_t row = ImageSize(r.width, 1, pixel, r.alignment);
    if (!BlobSet(r.level[0][0], nullptr, size_t(row) * r.height)) return;
    r.readBack = true;
    auto deviceW = static_cast<uint32_t>(api::k7qSurfaceGetInt(4)), deviceH = static_cast<uint32_t>(api::k7qSurfaceGetInt(5));
    uint32_t tileW = 1, tileH = 1;
    while (tileW < r.width && tileW * 2 < deviceW) tileW *= 2;
    while (tileH < r.height && tileH * 2 < deviceH) tileH *= 2;
    auto* tile = static_cast<uint8_t*>(ZuGLAllocRecord(size_t(tileW) * tileH * 4, "read-back tile"));
    if (!tile) return;
    ZU_DRIVER(glViewport)(0, 0, static_cast<GLsizei>(deviceW), static_cast<GLsizei>(deviceH));
    ZU_DRIVER(glActiveTexture)(GL_TEXTURE0);
    ZU_DRIVER(glBindTexture)(GL_TEXTURE_2D, glName);
    ZU_DRIVER(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ZU_DRIVER(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ZU_DRIVER(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
    auto fw = float(r.width), fh = float(r.height);
    for (uint32_t y = 0; y < r.height; y += tileH)
        for (uint32_t x = 0; x < r.width; x += tileW) {
            // Tiles at the right and bottom edges are cut to the texture.
            uint32_t w = std::min(tileW, r.width - x), h = std::min(tileH, r.height - y);
            ZuGLDrawQuad(0, 0, int32_t(w), int32_t(h), float(x) / fw, float(y) / fh, float(w) / fw, float(h) / fh, 255,
                         255, 255, 255);
            ZU_DRIVER(glReadPixels)(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, tile);
            // Rows come bottom-up; the quad shows the tile's first row on its top edge.
            for (uint32_t ty = 0; ty < h; ++ty) {
                const uint8_t* src = tile + size_t(h - 1 - ty) * w * 4;
                uint8_t* dst = r.level[0][0].data + size_t(y + ty) * row + size_t(x) * pixel;
                for (uint32_t tx = 0; tx < w; ++tx) StorePixel(r, src + tx * 4, dst + tx * pixel);
            }
        }
    ZuGLFreeRecord(tile);
}

void ApplyParameter(GLenum target, GLenum name, const Tagged& t) {
    if (t.tag == kTagFloat) ZU_DRIVER(glTexParameterfv)(target, name, t.v.f);
    else if (t.tag != 0) ZU_DRIVER(glTexParameteriv)(target, name, t.v.i);
}

constexpr GLenum kParameterOrder[kTextureParameterCount] = {
    GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,         GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,     GL_TEXTURE_MIN_LOD,      GL_TEXTURE_MAX_LOD,        GL_TEXTURE_BASE_LEVEL,
    GL_TEXTURE_MAX_LEVEL,  GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC,   GL_TEXTURE_SWIZZLE_R,
    GL_TEXTURE_SWIZZLE_G,  GL_TEXTURE_SWIZZLE_B,    GL_TEXTURE_SWIZZLE_A,      GL_TEXTURE_SRGB_DECODE_EXT,
    GL_TEXTURE_BORDER_COLOR_EXT, GL_GENERATE_MIPMAP};

void Remake(ObjectEntry& e) {
    auto& r = *static_cast<TextureRecord*>(e.record);
    ZU_DRIVER(glGenTextures)(1, &e.glName);
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, r.alignment > 0 ? r.alignment : 4);
    ZU_DRIVER(glBindTexture)(r.target, e.glName);
    for (int32_t face = 0; face < (r.cube ? kTextureFaces : 1); ++face)
        for (int32_t level = 0; level < kTextureLevels; ++level) {
            const Blob& b = r.level[face][level];
            if (!b.data) continue;
            GLenum target = r.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : r.target;
            ZU_DRIVER(glTexImage2D)(target, level, r.internalFormat, GLsizei(std::max<uint32_t>(1, r.width >> level)),
                                    GLsizei(std::max<uint32_t>(1, r.height >> level)), 0, r.format, r.type, b.data);
        }
    for (int32_t i = 0; i < kTextureParameterCount; ++i)
        if (kParameterOrder[i] != GL_GENERATE_MIPMAP || !Layer().es2)
            ApplyParameter(r.target, kParameterOrder[i], r.parameter[i]);
    if (r.mipmaps) ZU_DRIVER(glGenerateMipmap)(r.target);
}

}  // namespace

void ObjectTablesSuspend() {
    CZuArray<ObjectEntry>& textures = Table(kTextureTable);
    for (uint32_t i = 1; i < textures.Size(); ++i) {
        ObjectEntry& e = textures[i];
        if (!e.live) continue;
        auto* r = static_cast<TextureRecord*>(e.record);
        if (r && e.glName && r->hasLevels && (!r->level[0][0].data || r->readBack)) ReadBack(e.glName, *r);
        if (!r && e.glName) ZU_DRIVER(glDeleteTextures)(1, &e.glName);
        e.glName = 0;
    }
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, 4);
}

void ObjectTablesResume() {
    ShaderTablesResume();
    CZuArray<ObjectEntry>& textures = Table(kTextureTable);
    for (uint32_t i = 1; i < textures.Size(); ++i)
        if (textures[i].live && textures[i].record) Remake(textures[i]);
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, Layer().unpackAlignment);
}

}  // namespace zu::gl
