// The image factory: the one maker of images, installed for the whole process while the
// application bridge runs. DImageFactoryGLES turns bytes, streams, named resources (the
// default archive first, then files) and int pixel arrays into GL ES images, makes mutable
// images over off-screen render targets, and decodes pictures into int arrays.
#pragma once

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"

namespace qmt::microedition::lcdui {

class DImageFactory : public lang::DObject {
public:
    QMT_CLASS_NAME(DImageFactory)

    // Wraps the bytes, without a copy.
    virtual DImagePtr createImage(const signed char* bytes, int32_t length) = 0;
    virtual DImagePtr createImage(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) = 0;
    // The three creations from one object have no caller in this system.
    virtual DImagePtr createImageFromObject(const lang::DObjectPtr& source) = 0;
    virtual DImagePtr createImage(int32_t width, int32_t height) = 0;
    virtual DImagePtr createImageFromStream(const qmt::io::DInputStreamPtr& stream, int32_t number,
                                            bool mutableImage) = 0;
    virtual DImagePtr createImage(const lang::DStringPtr& name, int32_t number, bool mutableImage) = 0;
    // pixelFormat 1 uploads RGBA5551, 2 RGB565, anything else the ints as RGBA8888.
    virtual DImagePtr createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                                     int32_t pixelFormat) = 0;
    virtual DImagePtr createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                                     bool processAlpha) = 0;
    virtual DImagePtr createImageFromObject2(const lang::DObjectPtr& source) = 0;
    virtual DImagePtr createImageFromObject3(const lang::DObjectPtr& source) = 0;
    // Pixels as ints with red in the lowest byte.
    virtual lang::DintArrayPtr decodeRGB(const qmt::io::DInputStreamPtr& stream, int32_t* width, int32_t* height) = 0;
    virtual lang::DintArrayPtr decodeRGB(const signed char* bytes, int32_t length, int32_t* width,
                                         int32_t* height) = 0;

    // The debugging registry; nothing creates it, so these do nothing unless it is set.
    virtual void registerImage(DImage* image);
    virtual void unregisterImage(int32_t key);
    virtual void dumpImages();
    void setRegistry(const util::DHashtablePtr& registry) { registry_ = registry; }

private:
    util::DHashtablePtr registry_;
};

class DImageFactoryGLES final : public DImageFactory {
public:
    QMT_CLASS_NAME(DImageFactoryGLES)

    // Installs a new factory in place of any earlier one.
    static void install();

    DImagePtr createImage(const signed char* bytes, int32_t length) override;
    DImagePtr createImage(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    DImagePtr createImageFromObject(const lang::DObjectPtr& source) override;
    DImagePtr createImage(int32_t width, int32_t height) override;
    DImagePtr createImageFromStream(const qmt::io::DInputStreamPtr& stream, int32_t number, bool mutableImage) override;
    DImagePtr createImage(const lang::DStringPtr& name, int32_t number, bool mutableImage) override;
    DImagePtr createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                             int32_t pixelFormat) override;
    DImagePtr createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                             bool processAlpha) override;
    DImagePtr createImageFromObject2(const lang::DObjectPtr& source) override;
    DImagePtr createImageFromObject3(const lang::DObjectPtr& source) override;
    lang::DintArrayPtr decodeRGB(const qmt::io::DInputStreamPtr& stream, int32_t* width, int32_t* height) override;
    lang::DintArrayPtr decodeRGB(const signed char* bytes, int32_t length, int32_t* width, int32_t* height) override;
};

}  // namespace qmt::microedition::lcdui
