/*
 * Turns raw pixels, PVR containers and encoded pictures into GL textures and keeps a running total
 * of their bytes. load tries the container route first and otherwise decodes a picture and passes
 * it to upload. Both routes fill a new GL name completely before replaceGLName swaps it in, so a
 * failure leaves the object's earlier texture and sizes as they were. The byte total and the table
 * of allocator names are shared by all textures.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"

#include <algorithm>
#include <cstring>

#include "engine/core/crt/crt.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/gl/gl_texture_binding.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/gles/microedition/lcdui/pvr_container.h"

namespace qmt::microedition::lcdui {

using lang::DExceptionBase;
using lang::throwException;

namespace {

Lasting<int32_t> g_textureMemoryHolder;
int32_t& g_textureMemory = *g_textureMemoryHolder;

struct UploadFormat {
    // The format is passed both as internal format and as pixel format, because GL ES requires the
    // two to match.
    GLenum format, type;
    int32_t bytesPerPixel;
};

// Indexed by DPixelFormat.
constexpr UploadFormat kUploadFormats[] = {
    {0, 0, 0},
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
    {GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
};

// GL texture names handed out by genTextures, each to one shared DInteger(0); made on first
// use and dropped with the last name.
Lasting<util::DHashtablePtr> g_liveNamesHolder;
Lasting<lang::DIntegerPtr> g_liveValueHolder;
util::DHashtablePtr& g_liveNames = *g_liveNamesHolder;
lang::DIntegerPtr& g_liveValue = *g_liveValueHolder;

// Clears errors left by earlier calls, so that a later check reports only its own upload. The cap
// ends the loop if GL keeps returning an error.
void drainGLErrors() {
    for (int i = 0; i < 64 && zu::ZuGLGetError() != GL_NO_ERROR; ++i) {
    }
}

void setNearestRepeat() {
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// Zeros for the padding beside and below a picture, sent a band at a time so that no block of
// the texture's size is made and copied for every upload.
uint8_t g_zeroBand[64 * 1024];

void sendZeros(const UploadFormat& f, int32_t x, int32_t y, int32_t w, int32_t h) {
    // A band is as wide as the area or as the buffer allows, then as tall as fits. For 512 RGBA
    // columns that is 65536 / 2048 = 32 rows, so 192 rows take six calls.
    const int32_t cols = std::min<int32_t>(w, int32_t(sizeof g_zeroBand) / f.bytesPerPixel);
    // An area without width occurs when only the height was padded; returning here also avoids
    // dividing by zero below.
    if (cols <= 0 || h <= 0) return;
    const int32_t rows = int32_t(sizeof g_zeroBand) / (cols * f.bytesPerPixel);
    for (int32_t top = 0; top < h; top += rows)
        for (int32_t left = 0; left < w; left += cols)
            zu::ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, x + left, y + top, std::min(cols, w - left),
                                  std::min(rows, h - top), f.format, f.type, g_zeroBand);
}

}  // namespace

int32_t pow2(int32_t n) {
    if (n <= 0 || (n & (n - 1)) == 0) return n;
    // Unsigned, because for n above 2^30 the result is 2^31, which would overflow a signed shift.
    // Converted back it is negative, and upload rejects such a size.
    uint32_t p = 1;
    while (p < static_cast<uint32_t>(n)) p <<= 1;
    return static_cast<int32_t>(p);
}

int32_t boundTexture2D() {
    const GLint name = zu::ZuGLGetTextureBinding2D();
    if (zu::ZuGLGetError() != GL_NO_ERROR) return -1;
    // Binding a name that is no longer a texture would create a new object under it, so it is
    // reported as -1. Zero stays a valid answer: no texture bound.
    if (name != 0 && !zu::ZuGLIsTexture(static_cast<GLuint>(name))) return -1;
    return name;
}

void restoreTexture2D(int32_t name) {
    if (name >= 0) zu::ZuGLBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
}

DTextureGL::~DTextureGL() {
    if (usable && glName) replaceGLName(0);
    setDataSize(0);
    // The hook runs after the GL name and byte count are gone, and its pointer is to an object
    // being destroyed, so it must not be kept.
    if (destroyHook.function) destroyHook.invoke(this);
}

DTextureGLPtr DTextureGL::create(int32_t format, int32_t width, int32_t height, const void* pixels) {
    DTextureGLPtr texture(new DTextureGL());
    texture->upload(format, width, height, pixels);
    return texture;
}

// The second argument is accepted but has no effect.
DTextureGLPtr DTextureGL::createFromStream(const qmt::io::DInputStreamPtr& stream, const lang::DObjectPtr&) {
    DTextureGLPtr texture(new DTextureGL());
    texture->load(stream);
    return texture;
}

// Ownership follows the name: the old one is deleted by the route it came from. The flag is then
// cleared because upload and loadPvr get their names straight from GL; whoever stores a
// genTextures name must set it afterwards.
void DTextureGL::replaceGLName(uint32_t name) {
    if (glName) {
        if (allocatorName)
            deleteTextures(1, &glName);
        else
            zu::ZuGLDeleteTextures(1, &glName);
    }
    glName = name;
    allocatorName = false;
}

void DTextureGL::releaseGL() {
    if (!usable) return;
    replaceGLName(0);
    setDataSize(0);
}

void DTextureGL::upload(int32_t format, int32_t width, int32_t height, const void* pixels) {
    if (!pixels || width <= 0 || height <= 0) throwException(lang::DIllegalArgumentException);
    if (!usable) throwException(lang::DIllegalStateException);
    // Must precede the table lookup, as the format is used directly as an index and entry 0 is
    // only a filler.
    if (format < kPixelRGB565 || format > kPixelLA88) throwException(lang::DIllegalArgumentException);
    const UploadFormat& f = kUploadFormats[format];
    const int64_t tw = pow2(width), th = pow2(height);
    // Computed in 64 bits: 32768x16384 RGBA needs 2^31 bytes, one more than dataSize can hold.
    const int64_t bytes = tw * th * f.bytesPerPixel;
    if (tw <= 0 || th <= 0 || bytes > INT32_MAX) throwException(lang::DIllegalStateException);

    const bool padded = tw != width || th != height;
    // Comes before boundTexture2D, which would take a stale error for a failed query and return
    // -1.
    drainGLErrors();
    const int32_t bound = boundTexture2D();
    // Rows are packed; a PVR load before may have left any alignment.
    zu::ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    zu::ZuGLGenTextures(1, &name);
    zu::ZuGLBindTexture(GL_TEXTURE_2D, name);
    // A padded texture: empty storage, then the picture's rows and zeros around them.
    zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.format), static_cast<GLsizei>(tw),
                       static_cast<GLsizei>(th), 0, f.format, f.type, padded ? nullptr : pixels);
    bool failed = name == 0 || zu::ZuGLGetError() != GL_NO_ERROR;
    if (!failed && padded) {
        // The picture sits in the first rows and columns. For 480x320 in 512x512, zeros fill 32
        // columns beside its 320 rows, then 192 full-width rows below, which include the corner.
        zu::ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.format, f.type, pixels);
        sendZeros(f, width, 0, int32_t(tw) - width, height);
        sendZeros(f, 0, height, int32_t(tw), int32_t(th) - height);
        failed = zu::ZuGLGetError() != GL_NO_ERROR;
    }
    if (failed) {
        if (name) zu::ZuGLDeleteTextures(1, &name);
        restoreTexture2D(bound);
        throwException(lang::DIllegalStateException);
    }
    setNearestRepeat();
    restoreTexture2D(bound);

    // The old texture is deleted only here, once nothing further can fail in GL.
    replaceGLName(name);
    textureWidth = static_cast<int32_t>(tw);
    textureHeight = static_cast<int32_t>(th);
    setDataSize(static_cast<int32_t>(bytes));
    contentWidth = width;
    contentHeight = height;
    mipmapped = false;
    topRowFirst = true;
}

// Returns false instead of throwing, so that load can still try the image decoder. The object's
// fields change only after every level has been accepted.
bool DTextureGL::loadPvr(const uint8_t* data, size_t size, int32_t bound) {
    PvrInfo info;
    if (!pvrParse(data, size, &info)) return false;
    // A pixel type without an extension string needs no support check; the others are refused
    // before a GL name is made.
    if (const char* extension = info.pixelType->extension) {
        const char* list = reinterpret_cast<const char*>(zu::ZuGLGetString(GL_EXTENSIONS));
        if (!zu::ZuGLHasToken(list, extension)) return false;
    }
    zu::ZuGLPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    zu::ZuGLGenTextures(1, &name);
    zu::ZuGLBindTexture(GL_TEXTURE_2D, name);
    bool ok = name != 0 && zu::ZuGLGetError() == GL_NO_ERROR;
    // Stops at the first level GL refuses; the partly filled name is then deleted.
    for (int i = 0; ok && i < info.levelCount; ++i) {
        const PvrLevel& level = info.levels[i];
        const void* bytes = data + level.offset;
        const auto w = static_cast<GLsizei>(level.width), h = static_cast<GLsizei>(level.height);
        if (info.pixelType->upload == PvrUpload::kCompressed)
            zu::ZuGLCompressedTexImage2D(GL_TEXTURE_2D, i, info.glFormat, w, h, 0, static_cast<GLsizei>(level.size),
                                         bytes);
        else
            zu::ZuGLTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.glFormat), w, h, 0, info.glFormat,
                               info.pixelType->glType, bytes);
        ok = zu::ZuGLGetError() == GL_NO_ERROR;
    }
    if (!ok) {
        if (name) zu::ZuGLDeleteTextures(1, &name);
        return false;
    }
    const bool levels = info.levelCount > 1;
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A mipmap filter is chosen only when there are further levels, since a lone level would be
    // incomplete under it.
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    restoreTexture2D(bound);

    replaceGLName(name);
    textureWidth = static_cast<int32_t>(info.width);
    textureHeight = static_cast<int32_t>(info.height);
    contentWidth = static_cast<int32_t>(info.contentWidth);
    contentHeight = static_cast<int32_t>(info.contentHeight);
    topRowFirst = true;
    mipmapped = levels;
    // Counts the whole container, header included, whereas upload counts the texture's storage.
    setDataSize(static_cast<int32_t>(size));
    return true;
}

void DTextureGL::load(const qmt::io::DInputStreamPtr& stream) {
    // Fetched first but stored only on success, so a failed load keeps the previous name.
    lang::DStringPtr streamName = stream->getName();
    if (!usable) throwException(lang::DIllegalStateException);
    lang::DbyteArrayPtr buffer;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(stream->getData());
    int32_t size = stream->getSize();
    if (!data) {
        // A stream without its bytes in memory is read into buffer, which must outlive data. The
        // size then follows what read returned, not what available promised.
        const int32_t n = stream->available();
        if (n <= 0) throwException(lang::DIOException);
        buffer = new lang::DbyteArray(n);
        if (!buffer->data()) throwException(lang::DIOException);
        size = stream->read(buffer);
        data = reinterpret_cast<const uint8_t*>(buffer->data());
    }
    if (size < 0) size = 0;

    const int32_t bound = boundTexture2D();
    drainGLErrors();
    if (pvrHasTag(data, static_cast<size_t>(size)) && loadPvr(data, static_cast<size_t>(size), bound)) {
        name_ = streamName;
        return;
    }
    // The decoder takes a pointer to the last byte, not one past it; with no bytes that would lie
    // before the data, hence the test.
    DPixelBufferHolder picture(size > 0 ? decodeImage(data, data + size - 1) : nullptr);
    if (!picture) {
        restoreTexture2D(bound);
        throwException(lang::DIllegalArgumentException);
    }
    // The upload takes packed rows; L8 pictures come with rows padded to four bytes.
    DPixelBuffer& p = *picture;
    const int32_t packed = p.width * DPixelBuffer::bytesPerPixel(p.format);
    if (p.stride != packed) {
        // Rows are closed up in place, first to last, so no row is overwritten before it has
        // moved. An L8 picture 5 wide has stride 8: row 1 moves from offset 8 to 5, row 2 from 16
        // to 10.
        for (int32_t y = 1; y < p.height; ++y)
            std::memmove(p.data + int64_t(y) * packed, p.data + int64_t(y) * p.stride, size_t(packed));
        p.stride = packed;
    }
    upload(static_cast<int32_t>(p.format), p.width, p.height, p.data);
    name_ = streamName;
}

void DTextureGL::genTextures(int32_t count, uint32_t* names) {
    if (!g_liveNames) {
        g_liveNames = new util::DHashtable(11, 75);
        g_liveValue = new lang::DInteger(0);
    }
    for (int32_t i = 0; i < count; ++i) {
        GLuint name = 0;
        // Asks again while GL returns a name the table still lists. The rejected name stays
        // reserved in GL, so the next one differs.
        do {
            zu::ZuGLGenTextures(1, &name);
            if (name == 0) throwException(lang::DIllegalStateException);
        } while (g_liveNames->containsKey(static_cast<int32_t>(name)));
        g_liveNames->put(static_cast<int32_t>(name), g_liveValue);
        names[i] = name;
    }
}

void DTextureGL::deleteTextures(int32_t count, const uint32_t* names) {
    // Entries must go along with the GL names, or genTextures would turn a name down when GL hands
    // it out again.
    if (g_liveNames)
        for (int32_t i = 0; i < count; ++i) g_liveNames->remove(static_cast<int32_t>(names[i]));
    zu::ZuGLDeleteTextures(count, names);
    if (g_liveNames && g_liveNames->isEmpty()) {
        g_liveNames = nullptr;
        g_liveValue = nullptr;
    }
}

int32_t DTextureGL::textureMemory() { return g_textureMemory; }

void DTextureGL::setDataSize(int32_t bytes) {
    // Adds only the difference: going from 262144 to 1048576 bytes raises the total by 786432, and
    // setting 0 takes the texture out of it.
    g_textureMemory += bytes - dataSize;
    dataSize = bytes;
}

int32_t DTextureGL::liveTextureNames() { return g_liveNames ? g_liveNames->size() : 0; }

}  // namespace qmt::microedition::lcdui
