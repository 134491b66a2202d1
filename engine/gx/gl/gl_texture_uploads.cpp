// Texture uploads kept under CacheTextures beyond glTexImage2D: 3D and array images,
// compressed blocks, and storage textures whose levels are filled by sub-image calls.
#include <cstring>

#include "engine/gx/gl/gl_objects_internal.h"

namespace zu::gl {

// Halves the size once per level, rounding down but never below 1: 20 gives 2 at level 3 and 1 at
// level 5. The level must lie between 0 and 31 for the shift to be defined.
uint32_t LevelExtent(uint32_t size, int32_t level) { return std::max<uint32_t>(1, size >> level); }

// Only a 3D texture loses depth from level to level. For an array texture the depth is its layer
// count: 8 layers are still 8 at level 2, where a 3D depth of 8 has become 2.
uint32_t LevelDepth(const TextureRecord& r, int32_t level) {
    return r.target == GL_TEXTURE_3D ? LevelExtent(r.depth, level) : std::max<uint32_t>(1, r.depth);
}

namespace {

// The six face enums are consecutive from positive X, so the difference is the face index, 0 to 5;
// targets that are not faces use slot 0.
int32_t Face(GLenum target) {
    return IsCubeFace(target) ? static_cast<int32_t>(target - GL_TEXTURE_CUBE_MAP_POSITIVE_X) : 0;
}

// A storage or image call reshapes the record when its target, cube flag or level count differ.
void Reshape(TextureRecord& r, GLenum target, int32_t levels, bool storage) {
    // Image calls name a single face while storage calls name the whole cube map, so both count as
    // a cube.
    bool cube = IsCubeFace(target) || target == GL_TEXTURE_CUBE_MAP;
    GLenum bind = BindTarget(target);
    // The comparison has to come before the fields are overwritten below. When nothing differs the
    // levels stay, which lets an upload of level 1 or of another face keep what earlier calls
    // stored.
    if (r.hasLevels && (r.cube != cube || r.target != bind || r.levels != levels || r.storage != storage))
        DropLevels(r);
    r.target = bind;
    r.cube = cube;
    r.levels = levels;
    r.storage = storage;
    r.hasLevels = true;
}

// Copies a sub-box into a kept level (rows padded to the alignments, clipped to the level).
void CopyBox(TextureRecord& r, int32_t face, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h,
             GLsizei d, GLenum format, GLenum type, const void* pixels) {
    uint32_t pixel = PixelSize(r.format, r.type);
    // Bytes are copied without conversion, so the incoming pixel size must equal the kept one.
    // Negative offsets are turned away because the unsigned casts below would make them huge.
    if (!pixels || pixel == 0 || pixel != PixelSize(format, type) || x < 0 || y < 0 || z < 0) return;
    uint32_t lw = LevelExtent(r.width, level), lh = LevelExtent(r.height, level), ld = LevelDepth(r, level);
    Blob& b = r.level[face][level];
    if (!b.data) {
        // Storage levels exist once something is written into them.
        if (!BlobSet(b, nullptr, size_t(ImageSize(lw, lh, pixel, r.alignment)) * ld)) return;
    }
    // Kept rows use the alignment recorded with the texture, source rows the one in force now, and
    // the two may differ: three 3-byte pixels take 12 bytes at alignment 4 but 9 at alignment 1.
    uint32_t dstRow = ImageSize(lw, 1, pixel, r.alignment);
    uint32_t srcRow = ImageSize(static_cast<uint32_t>(w), 1, pixel, Layer().unpackAlignment);
    // The inner min keeps the subtraction from wrapping when x lies beyond the level. With a level
    // 64 wide, x = 60 and w = 16 leave 4 columns, and x = 80 leaves none.
    uint32_t cols = std::min<uint32_t>(static_cast<uint32_t>(w), lw - std::min<uint32_t>(lw, uint32_t(x)));
    auto* src = static_cast<const uint8_t*>(pixels);
    for (GLsizei slice = 0; slice < d && uint32_t(z + slice) < ld; ++slice)
        for (GLsizei row = 0; row < h && uint32_t(y + row) < lh; ++row) {
            // Slices lie lh rows apart. With lh = 4, 16-byte rows and 4-byte pixels, the point x =
            // 3, y = 2, z = 1 starts at (4 + 2) * 16 + 12 = 108.
            size_t at = (size_t(z + slice) * lh + size_t(y + row)) * dstRow + size_t(x) * pixel;
            // A row that would end past the kept block is skipped. The source still advances by
            // the full w and h of the call, so clipping does not shift later rows.
            if (at + size_t(cols) * pixel <= b.size)
                std::memcpy(b.data + at, src + (size_t(slice) * h + size_t(row)) * srcRow, size_t(cols) * pixel);
        }
}

}  // namespace

void KeepStorage(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei w, GLsizei h, GLsizei d,
                 GLsizei samples, GLboolean fixed) {
    TextureRecord* r = CachedBoundTexture(target);
    if (!r || levels <= 0 || w < 0 || h < 0 || d < 0) return;
    // The count is capped because levels index a fixed array; the capped value in r.levels is what
    // later sub-image calls test their level against.
    Reshape(*r, target, std::min<int32_t>(levels, kTextureLevels), true);
    // A storage call gives only the internal format. The pixel format and type are taken from the
    // first sub-image call that finds r.format still 0.
    r->internalFormat = static_cast<GLint>(internalFormat);
    r->width = static_cast<uint32_t>(w);
    r->height = static_cast<uint32_t>(h);
    r->depth = static_cast<uint32_t>(std::max(d, 1));
    r->samples = samples;
    r->fixedLocations = fixed;
    r->compressed = false;
    // CopyBox lays out the storage levels with this alignment, so a later change of the unpack
    // alignment affects only how source rows are read.
    r->alignment = Layer().unpackAlignment;
}

// A buffer texture has no levels of its own, so just the buffer's name, format and byte range are
// recorded.
void KeepTextureBuffer(GLenum target, GLenum format, GLuint buffer, GLintptr offset, GLsizeiptr size) {
    TextureRecord* r = CachedBoundTexture(target);
    if (!r) return;
    r->target = target;
    r->bufferTexture = true;
    r->bufferFormat = format;
    r->buffer = buffer;
    r->bufferOffset = offset;
    r->bufferSize = size;
}

// A compressedSize of 0 or more marks compressed data of that many bytes; -1 marks plain pixels,
// whose size is worked out from format and type.
void KeepImage(TextureRecord& r, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
               GLsizei depth, GLenum format, GLenum type, const void* pixels, GLsizei compressedSize) {
    if (level < 0 || level >= kTextureLevels || width < 0 || height < 0 || depth < 0) return;
    // Image calls do not say how many levels will follow, so the full count is used each time and
    // successive uploads agree in shape.
    Reshape(r, target, kTextureLevels, false);
    // The base size comes from level 0, or from whichever level arrives first: a 16-pixel level 2
    // implies 64. Level 0 corrects the estimate when it comes, since halving may have rounded.
    if (level == 0 || r.width == 0) {
        r.width = static_cast<uint32_t>(width) << level;
        r.height = static_cast<uint32_t>(height) << level;
        r.depth = target == GL_TEXTURE_3D ? static_cast<uint32_t>(depth) << level : static_cast<uint32_t>(depth);
        r.internalFormat = internalFormat;
        r.format = format;
        r.type = type;
        r.compressed = compressedSize >= 0;
    }
    r.alignment = Layer().unpackAlignment;
    Blob& b = r.level[Face(target)][level];
    if (compressedSize >= 0) {
        BlobSet(b, pixels, size_t(compressedSize));
        return;
    }
    uint32_t pixel = PixelSize(format, type);
    // A size of 0 means the layout is unknown, so the pixels are reported and not stored; the
    // entry point still passes the call on to the driver.
    if (pixel == 0) {
        k7qDebugErrorPrintf("GL layer: texture format 0x%x/0x%x is not kept", format, type);
        return;
    }
    size_t slice = ImageSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixel, r.alignment);
    // Levels above 0x7fffffff bytes are not stored. A depth of 0 is counted as one slice, both
    // here and in the size below.
    if (slice * size_t(std::max(depth, 1)) > 0x7fffffffu) return;
    BlobSet(b, pixels, slice * size_t(std::max(depth, 1)));
}

}  // namespace zu::gl

namespace zu {

void ZuGLTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                    GLint border, GLenum format, GLenum type, const void* pixels) {
    // The copy is made before the driver call and does not replace it: with no cached record the
    // call simply goes through.
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target))
        gl::KeepImage(*r, target, level, internalFormat, width, height, depth, format, type, pixels, -1);
    ZU_DRIVER(glTexImage3D)(target, level, internalFormat, width, height, depth, border, format, type, pixels);
}

void ZuGLCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                              GLint border, GLsizei imageSize, const void* data) {
    // A negative imageSize must not reach KeepImage, which would read it as uncompressed pixels.
    // Format and type are passed as 0 because compressed data has neither.
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target); r && imageSize >= 0)
        gl::KeepImage(*r, target, level, GLint(internalFormat), width, height, 1, 0, 0, data, imageSize);
    ZU_DRIVER(glCompressedTexImage2D)(target, level, internalFormat, width, height, border, imageSize, data);
}

void ZuGLCompressedTexImage3D(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                              GLsizei depth, GLint border, GLsizei imageSize, const void* data) {
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target); r && imageSize >= 0)
        gl::KeepImage(*r, target, level, GLint(internalFormat), width, height, depth, 0, 0, data, imageSize);
    ZU_DRIVER(glCompressedTexImage3D)(target, level, internalFormat, width, height, depth, border, imageSize, data);
}

void ZuGLTexSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                       GLsizei depth, GLenum format, GLenum type, const void* pixels) {
    // Testing the level against r->levels keeps it inside the kept array before CopyBox indexes
    // with it.
    if (gl::TextureRecord* r = gl::CachedBoundTexture(target); r && level >= 0 && level < r->levels) {
        // This has to precede CopyBox, which takes the kept pixel size from r->format and would
        // otherwise find none for a fresh storage texture.
        if (r->storage && r->format == 0) {
            r->format = format;
            r->type = type;
        }
        // Face 0 is fixed because a 3D or array texture keeps its images in one slot, with z
        // choosing the slice.
        gl::CopyBox(*r, 0, level, x, y, z, width, height, depth, format, type, pixels);
    }
    ZU_DRIVER(glTexSubImage3D)(target, level, x, y, z, width, height, depth, format, type, pixels);
}

namespace {
// Only an update of a whole level replaces its kept block; a part of one cannot be kept.
void KeepCompressedLevel(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d,
                         GLsizei imageSize, const void* data) {
    gl::TextureRecord* r = gl::CachedBoundTexture(target);
    if (!r || level < 0 || level >= r->levels || x != 0 || y != 0 || z != 0 || imageSize < 0) return;
    // The box must cover the level exactly: for a 64 x 64 base, level 2 is replaced only by a 16 x
    // 16 update.
    if (uint32_t(w) != gl::LevelExtent(r->width, level) || uint32_t(h) != gl::LevelExtent(r->height, level) ||
        uint32_t(d) != gl::LevelDepth(*r, level))
        return;
    // KeepStorage clears this flag, so a compressed storage texture is marked as such by its first
    // whole-level upload.
    r->compressed = true;
    gl::BlobSet(r->level[gl::Face(target)][level], data, size_t(imageSize));
}
}  // namespace

void ZuGLCompressedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                 GLenum format, GLsizei imageSize, const void* data) {
    // A 2D update is one slice at z = 0, which matches LevelDepth's minimum of 1.
    KeepCompressedLevel(target, level, x, y, 0, width, height, 1, imageSize, data);
    ZU_DRIVER(glCompressedTexSubImage2D)(target, level, x, y, width, height, format, imageSize, data);
}

void ZuGLCompressedTexSubImage3D(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width,
                                 GLsizei height, GLsizei depth, GLenum format, GLsizei imageSize, const void* data) {
    KeepCompressedLevel(target, level, x, y, z, width, height, depth, imageSize, data);
    ZU_DRIVER(glCompressedTexSubImage3D)(target, level, x, y, z, width, height, depth, format, imageSize, data);
}

void ZuGLTexStorage2D(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height) {
    // Zero samples with fixed locations is what gets recorded for a texture without multisampling.
    gl::KeepStorage(target, levels, internalFormat, width, height, 1, 0, GL_TRUE);
    ZU_DRIVER(glTexStorage2D)(target, levels, internalFormat, width, height);
}

void ZuGLTexStorage3D(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height,
                      GLsizei depth) {
    gl::KeepStorage(target, levels, internalFormat, width, height, depth, 0, GL_TRUE);
    ZU_DRIVER(glTexStorage3D)(target, levels, internalFormat, width, height, depth);
}

void ZuGLTexStorage2DMultisample(GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width, GLsizei height,
                                 GLboolean fixedLocations) {
    // Multisample textures have no mipmaps, so one level is recorded.
    gl::KeepStorage(target, 1, internalFormat, width, height, 1, samples, fixedLocations);
    ZU_DRIVER(glTexStorage2DMultisample)(target, samples, internalFormat, width, height, fixedLocations);
}

}  // namespace zu

namespace zu::gl {

// Sub-image calls into a storage level made by glTexStorage2D (gl_objects.cpp keeps image levels).
void KeepSubImage2D(TextureRecord& r, GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                    GLenum format, GLenum type, const void* pixels) {
    if (level < 0 || level >= r.levels) return;
    // As in ZuGLTexSubImage3D, the first write settles the format of a storage texture before
    // CopyBox needs it.
    if (r.storage && r.format == 0) {
        r.format = format;
        r.type = type;
    }
    CopyBox(r, Face(target), level, x, y, 0, w, h, 1, format, type, pixels);
}

}  // namespace zu::gl
