/*
 * Turns bytes, streams, names and int arrays into images over GL textures, and decodes pictures
 * into int arrays. Byte arrays and names first become a stream, and createImageFromStream has the
 * texture manager make a texture from it; int arrays skip the picture decoder and are uploaded
 * directly. These paths all end in imageOver, which ties a texture to a size. A mutable image
 * comes only from the width and height overload, over a render target. The decodeRGB pair uses no
 * texture: it calls decodeImage and repacks the pixels.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"

#include <cstring>

#include "framework/ostrel/src/common/io/archive.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "framework/ostrel/src/gles/microedition/lcdui/texture_manager.h"
#include "framework/ostrel/src/common/io/file.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

// The product is taken in 64 bits: 65536 by 65536 would come out as 0 in 32 bits and let any array
// through. An array longer than the picture is accepted.
void checkRGBArguments(const lang::DintArrayPtr& array, int32_t width, int32_t height) {
    if (!array) lang::throwNullPointerException("DImageFactoryGLES");
    if (width <= 0 || height <= 0) throwException(lang::DIllegalArgumentException);
    if (int64_t(array->length()) < int64_t(width) * height) throwException(lang::DArrayIndexOutOfBoundsException);
}

DImageGLESPtr imageOver(const DTextureGLPtr& texture, int32_t width, int32_t height) {
    DImageGLESPtr image(new DImageGLES());
    image->texture = texture;
    image->width = width;
    image->height = height;
    return image;
}

}  // namespace

void DImageFactory::registerImage(DImage* image) {
    if (!registry_ || !image) return;
    registry_->put(image->hashCode(), lang::DString::concat(u"Image ", image->toString().raw()));
}

void DImageFactory::unregisterImage(int32_t key) {
    if (registry_) registry_->remove(key);
}

void DImageFactory::dumpImages() {
    if (!registry_) return;
    for (util::DEnumerationPtr e = registry_->elements(); e->hasMoreElements();) e->nextElement();
}

void DImageFactoryGLES::install() { DImage::setFactory(DImageFactoryPtr(new DImageFactoryGLES())); }

DImagePtr DImageFactoryGLES::createImage(const signed char* bytes, int32_t length) {
    qmt::io::DInputStreamPtr stream(new qmt::io::DByteArrayInputStream(const_cast<signed char*>(bytes), length, false));
    return createImageFromStream(stream, 0, false);
}

DImagePtr DImageFactoryGLES::createImage(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) {
    if (!array) lang::throwNullPointerException("DImageFactoryGLES");
    const int32_t size = array->length();
    // Subtracting avoids the overflow that offset + length could cause. With 10 bytes and offset
    // 4, lengths up to 6 pass. An empty array fails at any offset, 0 included.
    if (offset < 0 || offset >= size || size - offset < length) throwException(lang::DArrayIndexOutOfBoundsException);
    if (!array->data()) throwException(lang::DIllegalArgumentException);
    DImagePtr image = createImage(array->data() + offset, length);
    if (!image) throwException(lang::DIllegalArgumentException);
    return image;
}

DImagePtr DImageFactoryGLES::createImageFromObject(const lang::DObjectPtr&) {
    throwException(lang::DUnsupportedOperationException);
}
DImagePtr DImageFactoryGLES::createImageFromObject2(const lang::DObjectPtr&) {
    throwException(lang::DUnsupportedOperationException);
}
DImagePtr DImageFactoryGLES::createImageFromObject3(const lang::DObjectPtr&) {
    throwException(lang::DUnsupportedOperationException);
}

DImagePtr DImageFactoryGLES::createImage(int32_t width, int32_t height) {
    DImageGLESPtr image(new DImageGLES());
    DRenderTargetGLPtr target = DRenderTargetGL::create(width, height, false);
    // A target GL could not complete leaves nothing to draw into.
    if (!target) lang::throwNullPointerException("DRenderTargetGL");
    image->renderTarget = target;
    // The image shares the target's own colour texture, so what is drawn into the target is what
    // the image shows. The size comes from the target, not from the arguments.
    image->texture = target->colourTexture;
    image->width = target->logicalWidth;
    image->height = target->logicalHeight;
    image->mutable_ = true;
    return image;
}

DImagePtr DImageFactoryGLES::createImageFromStream(const qmt::io::DInputStreamPtr& stream, int32_t, bool mutableImage) {
    if (!stream) lang::throwNullPointerException("DImageFactoryGLES");
    if (mutableImage) throwException(lang::DUnsupportedOperationException);
    DTextureGLPtr texture = DTextureManager::getTexture(stream, nullptr);
    return imageOver(texture, texture->contentWidth, texture->contentHeight);
}

DImagePtr DImageFactoryGLES::createImage(const lang::DStringPtr& name, int32_t number, bool mutableImage) {
    if (mutableImage) throwException(lang::DUnsupportedOperationException);
    if (!name) lang::throwNullPointerException("DImageFactoryGLES");
    qmt::io::DInputStreamPtr stream;
    // The archive is asked first. A framework exception from it, or a null stream, only means that
    // the file is tried next; any other exception goes on to the caller. What the file open throws
    // is not caught here.
    try {
        stream = qmt::io::D7zipInputStream::open(name);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    if (!stream) stream = qmt::io::DFileInputStream::open(name, false);
    return createImageFromStream(stream, number, false);
}

DImagePtr DImageFactoryGLES::createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height, bool) {
    checkRGBArguments(array, width, height);
    return imageOver(DTextureManager::createTexture(kPixelRGBA8888, width, height, array->data()), width, height);
}

DImagePtr DImageFactoryGLES::createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                                            int32_t pixelFormat) {
    checkRGBArguments(array, width, height);
    const uint32_t target = pixelFormat == 1 ? kPixelRGBA5551 : pixelFormat == 2 ? kPixelRGB565 : kPixelRGBA8888;
    // The literal false picks the overload with the bool, which uploads the ints as they are. An
    // int in its place would call this same method again without end.
    if (target == kPixelRGBA8888) return createRGBImage(array, width, height, false);
    DPixelBuffer ints;
    ints.wrap(width, height, kPixelRGBA8888, array->data(), false);
    DPixelBufferHolder converted(DPixelBuffer::convert(&ints, target));
    const void* pixels = converted ? converted->data : nullptr;
    return imageOver(DTextureManager::createTexture(int32_t(target), width, height, pixels), width, height);
}

// Only RGB565 and RGBA8888 results are repacked. Other formats decodeImage can deliver, such as L8
// for a grey palette, end in DIllegalStateException, and undecodable bytes in DIOException. width
// and height are written only on success.
lang::DintArrayPtr DImageFactoryGLES::decodeRGB(const signed char* bytes, int32_t length, int32_t* width,
                                                int32_t* height) {
    if (!bytes || length == 0) throwException(lang::DIllegalArgumentException);
    const auto* first = reinterpret_cast<const uint8_t*>(bytes);
    // decodeImage takes the address of the last byte, not one past it, which is why a length of 0
    // is refused above.
    DPixelBufferHolder picture(decodeImage(first, first + length - 1));
    if (!picture) throwException(lang::DIOException);
    const DPixelBuffer& p = *picture;
    if (p.format != kPixelRGB565 && p.format != kPixelRGBA8888) throwException(lang::DIllegalStateException);
    // decodeImage limits a side to 16384, so the product is at most 268435456 and fits an int32_t.
    lang::DintArrayPtr ints(new lang::DintArray(p.width * p.height));
    int32_t* out = ints->data();
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.data + int64_t(y) * p.stride;
        int32_t* dst = out + int64_t(y) * p.width;
        if (p.format == kPixelRGBA8888) {
            std::memcpy(dst, row, size_t(p.width) * 4);
            continue;
        }
        // Each field moves to the top of its byte and the low bits stay 0: white 0xFFFF becomes
        // 0xFFF8FCF8 and pure red 0xF800 becomes 0xFF0000F8. Alpha is 255 throughout.
        for (int32_t x = 0; x < p.width; ++x) {
            uint16_t s;
            std::memcpy(&s, row + 2 * x, 2);
            // Red in the lowest byte, as the RGBA8888 ints have it.
            dst[x] = int32_t(0xFF000000u | uint32_t((s >> 11) & 0x1F) << 3 | uint32_t((s >> 5) & 0x3F) << 10 |
                             uint32_t(s & 0x1F) << 19);
        }
    }
    *width = p.width;
    *height = p.height;
    return ints;
}

lang::DintArrayPtr DImageFactoryGLES::decodeRGB(const qmt::io::DInputStreamPtr& stream, int32_t* width,
                                                int32_t* height) {
    const signed char* data = stream->getData();
    int32_t size = stream->getSize();
    // Declared out here so that the bytes data points at stay alive through the decodeRGB call
    // below.
    lang::DbyteArrayPtr buffer;
    if (!data) {
        const int32_t n = stream->available();
        if (n < 1) throwException(lang::DIOException);
        buffer = new lang::DbyteArray(n);
        if (!buffer->data()) throwException(lang::DIOException);
        // The count really read replaces the size, so a short read does not hand unread bytes to
        // the decoder.
        size = stream->read(buffer);
        data = buffer->data();
    }
    return decodeRGB(data, size, width, height);
}

}  // namespace qmt::microedition::lcdui
