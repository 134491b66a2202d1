// DImage: the framework's picture, reference-counted, with size queries, read-back and the
// description of the GL texture behind it. DImageGLES is the one kind: its pixels live in a
// DTextureGL; a mutable one also owns the off-screen DRenderTargetGL whose colour texture
// that is. Images come only from the installed image factory (image_factory.h), through
// the static creation functions here. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render_target_gl.h"

namespace qmt::microedition::lcdui {

class DGraphics;
using DGraphicsPtr = lang::DPtr<DGraphics>;
class DImage;
using DImagePtr = lang::DPtr<DImage>;
class DImageFactory;
using DImageFactoryPtr = lang::DPtr<DImageFactory>;

struct DTextureInfo {
    int32_t glName = 0;
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    bool mipmapped = false;
};

class DImage : public lang::DObject {
public:
    // Tells the installed factory to forget the image.
    ~DImage() override;
    QMT_CLASS_NAME(DImage)

    virtual DGraphicsPtr getGraphics() = 0;
    virtual int32_t getHeight() = 0;
    virtual int32_t getWidth() = 0;
    virtual bool isMutable() = 0;
    // ARGB ints as the bytes R, G, B, A in memory (red in the lowest byte), top row first.
    virtual void getRGB(const lang::DintArrayPtr& array, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                        int32_t w, int32_t h) = 0;
    // The five operations below have no caller in this system.
    virtual void unsupportedOperation() = 0;
    virtual bool getDefaultFlag() = 0;
    virtual lang::DObjectPtr getDefaultObject() = 0;
    virtual void setObject(const lang::DObjectPtr& object) = 0;
    virtual int32_t getNumber() = 0;
    virtual lang::DObjectPtr getObject() = 0;
    virtual DTextureInfo getTextureInfo() { return DTextureInfo{}; }

    // The key under which the factory knows the image: its address with the top bit clear.
    int32_t imageKey() const { return hashCode(); }

    // Each forwards to the installed factory; DNullPointerException when there is none.
    static void setFactory(const DImageFactoryPtr& factory);
    static void clearFactory() { setFactory(nullptr); }
    static DImageFactoryPtr getFactory();
    static DImagePtr createImage(int32_t width, int32_t height);
    static DImagePtr createImage(const lang::DStringPtr& name, int32_t number, bool mutableImage);
    static DImagePtr createImageFromStream(const qmt::io::DInputStreamPtr& stream, int32_t number, bool mutableImage);
    static DImagePtr createRGBImage(const lang::DintArrayPtr& array, int32_t width, int32_t height,
                                    bool processAlpha);

private:
    lang::DObjectPtr member_;
};

class DImageGLES final : public DImage {
public:
    QMT_CLASS_NAME(DImageGLES)

    // Mutable images draw through the graphics context; DIllegalStateException otherwise.
    DGraphicsPtr getGraphics() override;
    int32_t getHeight() override;
    int32_t getWidth() override;
    bool isMutable() override { return mutable_; }
    // Mutable images only (DUnsupportedOperationException): the rectangle is read from the
    // render target, which stays the renderer's current target.
    void getRGB(const lang::DintArrayPtr& array, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t w,
                int32_t h) override;
    void unsupportedOperation() override;
    bool getDefaultFlag() override { return false; }
    lang::DObjectPtr getDefaultObject() override { return nullptr; }
    void setObject(const lang::DObjectPtr&) override {}
    int32_t getNumber() override { return number_; }
    lang::DObjectPtr getObject() override { return object_; }
    DTextureInfo getTextureInfo() override;

    // Set by the factory before it hands the image out. Released in the reverse order:
    // the object, the render target, then the texture.
    int32_t width = 0;
    int32_t height = 0;
    DTextureGLPtr texture;
    DRenderTargetGLPtr renderTarget;

private:
    [[maybe_unused]] uint8_t flag_ = 0;
    lang::DObjectPtr object_;
    int32_t number_ = 0;
    bool mutable_ = false;

    friend class DImageFactoryGLES;
};

using DImageGLESPtr = lang::DPtr<DImageGLES>;

}  // namespace qmt::microedition::lcdui
