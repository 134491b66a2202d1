// Texture records over a context loss: render targets read back in quad-sized tiles into
// the texture's own row order, and every recorded texture made again with its name,
// image levels and parameters.
#include <cstring>

#include "api/k7q_surface.h"
#include "engine/gx/gl/gl_objects_internal.h"

namespace zu::gl {
namespace {

// Read-back converts RGBA bytes into these four format/type pairs only.
bool ReadBackFormat(const TextureRecord& r) {
    return (r.format == GL_RGBA && (r.type == GL_UNSIGNED_BYTE || r.type == GL_UNSIGNED_SHORT_4_4_4_4)) ||
           (r.format == GL_RGB && (r.type == GL_UNSIGNED_BYTE || r.type == GL_UNSIGNED_SHORT_5_6_5));
}

// Turns one RGBA pixel into the texture's own layout; ReadBack calls it once ReadBackFormat has
// agreed, so the last case can only be 5_6_5.
void StorePixel(const TextureRecord& r, const uint8_t* rgba, uint8_t* out) {
    if (r.type == GL_UNSIGNED_BYTE) {
        std::memcpy(out, rgba, r.format == GL_RGBA ? 4 : 3);
        return;
    }
    // Each channel keeps its high bits. Bytes FF 80 40 FF give 0xF84F in 4_4_4_4; FF 80 40 give
    // 31, 32 and 8 in 5_6_5, which pack to 0xFC08.
    uint16_t v = r.type == GL_UNSIGNED_SHORT_4_4_4_4
                     ? uint16_t((rgba[0] >> 4) << 12 | (rgba[1] >> 4) << 8 | (rgba[2] >> 4) << 4 | (rgba[3] >> 4))
                     : uint16_t((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | (rgba[2] >> 3));
    // Copied bytewise because out points into a byte block, at the machine's own byte order as GL
    // expects for packed types.
    std::memcpy(out, &v, 2);
}

// A storage texture drawn into has no format of its own yet: the sized format names it.
void FormatFromStorage(TextureRecord& r) {
    // A sized format outside the four leaves format at 0, and ReadBack then turns the texture
    // down.
    if (!r.storage || r.format != 0) return;
    switch (r.internalFormat) {
        case GL_RGBA8: r.format = GL_RGBA, r.type = GL_UNSIGNED_BYTE; break;
        case GL_RGB8: r.format = GL_RGB, r.type = GL_UNSIGNED_BYTE; break;
        case GL_RGBA4: r.format = GL_RGBA, r.type = GL_UNSIGNED_SHORT_4_4_4_4; break;
        case GL_RGB565: r.format = GL_RGB, r.type = GL_UNSIGNED_SHORT_5_6_5; break;
        default: break;
    }
}

void ReadBack(GLuint glName, TextureRecord& r) {
    FormatFromStorage(r);
    if (r.compressed || r.cube || r.target != GL_TEXTURE_2D || !ReadBackFormat(r) || r.width == 0 || r.height == 0) {
        k7qDebugErrorPrintf("GL layer: texture of format 0x%x/0x%x cannot be read back; it keeps what it holds",
                            r.format, r.type);
        return;
    }
    uint32_t pixel = PixelSize(r.format, r.type);
    uint32_t row = ImageSize(r.width, 1, pixel, r.alignment);
    // The block starts zeroed. If it cannot be had, level 0 stays empty and Remake sends no image
    // for it.
    if (!BlobSet(r.level[0][0], nullptr, size_t(row) * r.height)) return;
    r.readBack = true;
    auto deviceW = static_cast<uint32_t>(api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_WIDTH)),
         deviceH = static_cast<uint32_t>(api::k7qSurfaceGetInt(K7Q_SURFACE_DEVICE_HEIGHT));
    // Tiles are powers of two, doubled until they cover the texture or the next doubling would
    // reach the device size. A texture 1024 high on a device 720 high stops at 512 and takes two
    // rows of tiles.
    uint32_t tileW = 1, tileH = 1;
    while (tileW < r.width && tileW * 2 < deviceW) tileW *= 2;
    while (tileH < r.height && tileH * 2 < deviceH) tileH *= 2;
    // Four bytes per pixel whatever the texture's format, as the read is in RGBA. Without this
    // buffer the level keeps its zeros.
    auto* tile = static_cast<uint8_t*>(ZuGLAllocRecord(size_t(tileW) * tileH * 4, "read-back tile"));
    if (!tile) return;
    ZU_DRIVER(glViewport)(0, 0, static_cast<GLsizei>(deviceW), static_cast<GLsizei>(deviceH));
    ZU_DRIVER(glActiveTexture)(GL_TEXTURE0);
    ZU_DRIVER(glBindTexture)(GL_TEXTURE_2D, glName);
    // Nearest filtering gives each pixel exactly one texel, and without mipmaps in the filter
    // level 0 alone is enough to sample. The driver is called directly, so the parameters in the
    // record keep the application's values for Remake.
    ZU_DRIVER(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ZU_DRIVER(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ZU_DRIVER(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
    auto fw = float(r.width), fh = float(r.height);
    for (uint32_t y = 0; y < r.height; y += tileH)
        for (uint32_t x = 0; x < r.width; x += tileW) {
            // Tiles at the right and bottom edges are cut to the texture.
            uint32_t w = std::min(tileW, r.width - x), h = std::min(tileH, r.height - y);
            // Texture coordinates are fractions: in a texture 600 wide with tiles of 512, the
            // second tile starts at 512/600 and spans 88/600. White at full alpha leaves the
            // texels' colours unchanged.
            ZuGLDrawQuad(0, 0, int32_t(w), int32_t(h), float(x) / fw, float(y) / fh, float(w) / fw, float(h) / fh, 255,
                         255, 255, 255);
            // Rows are packed at the cut width w, not at tileW; w * 4 is a multiple of the pack
            // alignment, so no padding comes between them.
            ZU_DRIVER(glReadPixels)(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, tile);
            // Rows come bottom-up; the quad shows the tile's first row on its top edge.
            for (uint32_t ty = 0; ty < h; ++ty) {
                // In a tile 4 rows high, ty 0 takes row 3 of the read and ty 3 takes row 0.
                const uint8_t* src = tile + size_t(h - 1 - ty) * w * 4;
                uint8_t* dst = r.level[0][0].data + size_t(y + ty) * row + size_t(x) * pixel;
                for (uint32_t tx = 0; tx < w; ++tx) StorePixel(r, src + tx * 4, dst + tx * pixel);
            }
        }
    ZuGLFreeRecord(tile);
}

// Index i here names r.parameter[i], which KeepTextureParameter filled by its position in
// kTextureParameters. The two lists must therefore stay in the same order; a change to one needs
// the same change in the other.
constexpr GLenum kParameterOrder[kTextureParameterCount] = {
    GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,         GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R,     GL_TEXTURE_MIN_LOD,      GL_TEXTURE_MAX_LOD,        GL_TEXTURE_BASE_LEVEL,
    GL_TEXTURE_MAX_LEVEL,  GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC,   GL_TEXTURE_SWIZZLE_R,
    GL_TEXTURE_SWIZZLE_G,  GL_TEXTURE_SWIZZLE_B,    GL_TEXTURE_SWIZZLE_A,      GL_TEXTURE_SRGB_DECODE_EXT,
    GL_TEXTURE_BORDER_COLOR_EXT, GL_GENERATE_MIPMAP};
// Remake treats the last slot apart from the rest, so the mipmap switch has to stay there.
static_assert(kParameterOrder[kTextureParameterCount - 1] == GL_GENERATE_MIPMAP);

// A buffer texture gets its buffer once the buffers exist again.
void AttachBuffer(const ObjectEntry& e) {
    auto& r = *static_cast<const TextureRecord*>(e.record);
    // The record holds the application's buffer name, which outlives the context; its GL name is
    // new after a resume.
    GLuint buffer = MapName(kVboTable, r.buffer);
    ZU_DRIVER(glBindTexture)(r.target, e.glName);
    if (r.bufferSize < 0) {
        if (auto call = ZU_GL_RAW_EXT(glTexBufferEXT)) call(r.target, r.bufferFormat, buffer);
    } else if (auto call = ZU_GL_RAW_EXT(glTexBufferRangeEXT)) {
        call(r.target, r.bufferFormat, buffer, r.bufferOffset, r.bufferSize);
    }
}

bool ThreeDimensional(GLenum target) {
    return target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY_EXT;
}

void MakeStorage(const TextureRecord& r) {
    auto w = GLsizei(r.width), h = GLsizei(r.height), d = GLsizei(r.depth);
    auto format = GLenum(r.internalFormat);
    // Multisample textures have no mipmap chain, so their calls take a sample count where the
    // others take a level count.
    if (r.target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        if (auto call = ZU_GL_RAW_EXT(glTexStorage3DMultisampleOES))
            call(r.target, r.samples, format, w, h, d, r.fixedLocations);
    } else if (r.target == GL_TEXTURE_2D_MULTISAMPLE)
        ZU_DRIVER(glTexStorage2DMultisample)(r.target, r.samples, format, w, h, r.fixedLocations);
    else if (ThreeDimensional(r.target)) ZU_DRIVER(glTexStorage3D)(r.target, r.levels, format, w, h, d);
    else ZU_DRIVER(glTexStorage2D)(r.target, r.levels, format, w, h);
}

// One kept level sent again: into the storage, or as an image of its own.
void SendLevel(const TextureRecord& r, GLenum target, int32_t level, const Blob& b) {
    auto w = GLsizei(LevelExtent(r.width, level)), h = GLsizei(LevelExtent(r.height, level));
    auto d = GLsizei(LevelDepth(r, level));
    auto size = GLsizei(b.size);
    auto format = GLenum(r.internalFormat);
    // Decided by the record's target, since the target argument may be a single cube face.
    bool three = ThreeDimensional(r.target);
    if (r.storage && r.compressed) {
        if (three) ZU_DRIVER(glCompressedTexSubImage3D)(target, level, 0, 0, 0, w, h, d, format, size, b.data);
        else ZU_DRIVER(glCompressedTexSubImage2D)(target, level, 0, 0, w, h, format, size, b.data);
    } else if (r.storage) {
        if (three) ZU_DRIVER(glTexSubImage3D)(target, level, 0, 0, 0, w, h, d, r.format, r.type, b.data);
        else ZU_DRIVER(glTexSubImage2D)(target, level, 0, 0, w, h, r.format, r.type, b.data);
    } else if (r.compressed) {
        if (three) ZU_DRIVER(glCompressedTexImage3D)(target, level, format, w, h, d, 0, size, b.data);
        else ZU_DRIVER(glCompressedTexImage2D)(target, level, format, w, h, 0, size, b.data);
    } else if (three) {
        ZU_DRIVER(glTexImage3D)(target, level, r.internalFormat, w, h, d, 0, r.format, r.type, b.data);
    } else {
        ZU_DRIVER(glTexImage2D)(target, level, r.internalFormat, w, h, 0, r.format, r.type, b.data);
    }
}

void Remake(ObjectEntry& e) {
    auto& r = *static_cast<TextureRecord*>(e.record);
    ZU_DRIVER(glGenTextures)(1, &e.glName);
    // The kept rows are padded to the record's alignment; with another value GL would step through
    // them wrongly and skew the image.
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, r.alignment > 0 ? r.alignment : 4);
    ZU_DRIVER(glBindTexture)(r.target, e.glName);
    // GL ES 1.1 makes the mipmaps as each level 0 arrives, so the switch goes first.
    const Tagged& generate = r.parameter[kTextureParameterCount - 1];
    if (!Layer().es2 && Layer().version >= 0x101 && generate.tag != 0)
        ApplyKeptParameter(r.target, 0, GL_GENERATE_MIPMAP, generate);
    // Storage must exist before the levels, because SendLevel fills it with sub-image calls.
    if (r.storage && r.hasLevels) MakeStorage(r);
    for (int32_t face = 0; face < (r.cube ? kTextureFaces : 1); ++face)
        for (int32_t level = 0; level < r.levels && level < kTextureLevels; ++level) {
            const Blob& b = r.level[face][level];
            // Levels never sent, or dropped, have no data and are passed over.
            if (!b.data) continue;
            SendLevel(r, r.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : r.target, level, b);
        }
    // The last slot is left out: it is the mipmap switch, handled above.
    for (int32_t i = 0; i < kTextureParameterCount - 1; ++i)
        ApplyKeptParameter(r.target, 0, kParameterOrder[i], r.parameter[i]);
    // Comes after level 0 and the parameters, as the chain is built from the base level and those
    // decide which level that is.
    if (r.mipmaps) ZU_GL_FRAMEBUFFER(glGenerateMipmap)(r.target);
}

}  // namespace

void ObjectTablesSuspend() {
    CZuArray<ObjectEntry>& textures = Table(kTextureTable);
    for (uint32_t i = 1; i < textures.Size(); ++i) {
        ObjectEntry& e = textures[i];
        if (!e.live) continue;
        auto* r = static_cast<TextureRecord*>(e.record);
        // An image without a kept level 0 was made by drawing or copying, so the GL holds the only
        // one. A texture read back once is read again, since its framebuffer may have drawn into
        // it since the last resume.
        if (r && e.glName && r->hasLevels && (!r->level[0][0].data || r->readBack)) ReadBack(e.glName, *r);
        // Without a record nothing can be made again. The entry stays live with GL name 0, and the
        // next bind of the name generates a fresh, empty texture.
        if (!r && e.glName) ZU_DRIVER(glDeleteTextures)(1, &e.glName);
        e.glName = 0;
    }
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, 4);
    KindTablesSuspend();
}

void ObjectTablesResume() {
    ShaderTablesResume();
    CZuArray<ObjectEntry>& textures = Table(kTextureTable);
    for (uint32_t i = 1; i < textures.Size(); ++i)
        if (textures[i].live && textures[i].record) Remake(textures[i]);
    // Remake set the alignment texture by texture; the application's own value goes back.
    ZU_DRIVER(glPixelStorei)(GL_UNPACK_ALIGNMENT, Layer().unpackAlignment);
    KindTablesResume();
    for (uint32_t i = 1; i < textures.Size(); ++i) {
        const ObjectEntry& e = textures[i];
        if (e.live && e.record && static_cast<const TextureRecord*>(e.record)->bufferTexture) AttachBuffer(e);
    }
    // Framebuffers come last, when the textures they may attach have their new GL names.
    FramebuffersResume();
}

}  // namespace zu::gl
