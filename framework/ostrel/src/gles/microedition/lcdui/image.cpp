/*
 * Sends the static image creation calls to one process-wide factory and implements the
 * texture-backed image's drawing context, size queries and read-back. A factory has to be
 * installed before the first creation call, and a dying image reports its key to whichever factory
 * is installed at that moment. Read-back checks the rectangle and the array first, then reads from
 * the image's render target straight into the caller's array and flips the rows there.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"

#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/gles/microedition/lcdui/pixel_buffer.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"

namespace qmt::microedition::lcdui {

using lang::throwException;

namespace {

Lasting<DImageFactoryPtr> g_factoryHolder;
// An alias for the pointer inside the holder, so it has to be declared after it: globals in one
// file are initialised in order of declaration.
DImageFactoryPtr& g_factory = *g_factoryHolder;

// The result is borrowed: g_factory keeps the factory alive, so use the pointer at once and do not
// store it across a setFactory call.
DImageFactory* installedFactory() {
    if (!g_factory) lang::throwNullPointerException("DImageFactory");
    return g_factory.raw();
}

}  // namespace

DImage::~DImage() {
    // Images may outlive the factory, since clearFactory() can run first; then there is nothing to
    // unregister from.
    if (g_factory) g_factory->unregisterImage(imageKey());
}

void DImage::setFactory(const DImageFactoryPtr& factory) { g_factory = factory; }
DImageFactoryPtr DImage::getFactory() { return g_factory; }

DImagePtr DImage::createImage(int32_t width, int32_t height) { return installedFactory()->createImage(width, height); }

DImagePtr DImage::createImage(const lang::DStringPtr& name, int32_t number, bool mutableImage) {
    return installedFactory()->createImage(name, number, mutableImage);
}

DImagePtr DImage::createImageFromStream(const qmt::io::DInputStreamPtr& stream, int32_t number, bool mutableImage) {
    return installedFactory()->createImageFromStream(stream, number, mutableImage);
}

DImagePtr DImage::createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height, bool processAlpha) {
    return installedFactory()->createRGBImage(array, width, height, processAlpha);
}

DGraphicsPtr DImageGLES::getGraphics() {
    if (!mutable_) throwException(lang::DIllegalStateException);
    // The texture rides along as the owner so that it outlives every context drawing into it.
    return DGraphicsPtr(new DGraphicsGLES(renderTarget, texture));
}

int32_t DImageGLES::getHeight() {
    if (!texture) lang::throwNullPointerException("DImageGLES");
    return height;
}

int32_t DImageGLES::getWidth() {
    if (!texture) lang::throwNullPointerException("DImageGLES");
    return width;
}

void DImageGLES::getRGB(const lang::DintArrayPtr& array, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                        int32_t w, int32_t h) {
    if (!mutable_) throwException(lang::DUnsupportedOperationException);
    if (x < 0 || y < 0) throwException(lang::DIllegalArgumentException);
    // Summed in 64 bits because x + w can overflow: x = 1 with w = 2147483647 would wrap to a
    // negative number and pass the test.
    if (int64_t(getWidth()) < int64_t(x) + w || int64_t(getHeight()) < int64_t(y) + h)
        throwException(lang::DIllegalArgumentException);
    // A negative offset or size would place the rows before the array.
    if (offset < 0 || w < 0 || h < 0 || int64_t(array->length()) < int64_t(offset) + int64_t(w) * h)
        throwException(lang::DIllegalArgumentException);
    // Rows must follow one another without gaps, which is also why the length check above can
    // count just w * h elements.
    if (w != scanLength) throwException(lang::DIllegalArgumentException);
    DRenderPtr render = DRender::get();
    render->setRenderTarget(renderTarget);
    int32_t* out = array->data() + offset;
    render->readPixels(x, y, w, h, out);
    DPixelBuffer block;
    // Wraps the caller's own memory, so the flip into the promised top-first order happens in
    // place, without a second copy.
    block.wrap(w, h, kPixelRGBA8888, out, false);
    DPixelBuffer::flipRows(&block);
}

void DImageGLES::unsupportedOperation() { throwException(lang::DUnsupportedOperationException); }

DTextureInfo DImageGLES::getTextureInfo() {
    if (!texture) lang::throwNullPointerException("DImageGLES");
    const DTextureGL& t = *texture;
    return DTextureInfo{int32_t(t.glName), t.contentWidth, t.contentHeight, t.textureWidth, t.textureHeight,
                        t.mipmapped};
}

}  // namespace qmt::microedition::lcdui
