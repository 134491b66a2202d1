// DTextureGL: one GL ES 2D texture with the size of the picture inside it, uploaded from
// pixels into power-of-two sizes or loaded from a PVR container; and the texture-name
// allocator that the renderer's and render targets' textures share. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::lcdui {

// Pixel formats of uploads (the pixel buffer's numbering).
enum DPixelFormat : int32_t {
    kPixelRGB565 = 1,
    kPixelRGBA5551 = 2,
    kPixelRGBA8888 = 3,
    kPixelL8 = 4,
    kPixelLA88 = 5,
};

class DTextureGL;
using DTextureGLPtr = lang::DPtr<DTextureGL>;

class DTextureGL : public lang::DObject {
public:
    DTextureGL() = default;
    ~DTextureGL() override;
    QMT_CLASS_NAME(DTextureGL)

    static DTextureGLPtr create(int32_t format, int32_t width, int32_t height, const void* pixels);
    static DTextureGLPtr createFromStream(const qmt::io::DInputStreamPtr& stream, const lang::DObjectPtr& reference);

    // Rows of width x bytes-per-pixel bytes, top row first. DIllegalArgumentException for
    // no pixels, an empty size or an unknown format; DIllegalStateException when GL
    // refuses or the texture is unusable. The texture bound before is bound again.
    void upload(int32_t format, int32_t width, int32_t height, const void* pixels);
    // A PVR container, else a picture for the image decoder (DIllegalArgumentException
    // when none can be read); DIOException for a stream without data.
    void load(const qmt::io::DInputStreamPtr& stream);
    // Deletes the GL texture; the object stays and can be loaded again.
    void releaseGL();
    lang::DStringPtr getName() const { return name_; }
    void setName(const lang::DStringPtr& name) { name_ = name; }

    // count new names that no other live name of the allocator holds; and their deletion.
    static void genTextures(int32_t count, uint32_t* names);
    static void deleteTextures(int32_t count, const uint32_t* names);
    // Names the allocator holds now.
    static int32_t liveTextureNames();
    // The drawing layer's count of texture memory: the data sizes of the live textures.
    static int32_t textureMemory();
    // Every write of dataSize goes here, so that the count follows it.
    void setDataSize(int32_t bytes);

    bool usable = true;
    int32_t contentWidth = 0, contentHeight = 0;
    uint32_t glName = 0;
    bool mipmapped = false;
    int32_t textureWidth = 0, textureHeight = 0;
    int32_t dataSize = 0;
    bool topRowFirst = false;
    // The renderer samples it with linear filters instead of nearest.
    bool smoothing = false;
    lang::WeakDelegate1<DTextureGL*> destroyHook{};
    // The GL name came from genTextures: its deletion goes back through the allocator.
    bool allocatorName = false;

private:
    void replaceGLName(uint32_t name);
    // PVR container into a new GL name; false when it is not one that GL here can take.
    bool loadPvr(const uint8_t* data, size_t size, int32_t bound);

    lang::DStringPtr name_;
    int32_t number_ = 0;
};

// Smallest power of two at or above n (0 stays 0).
int32_t pow2(int32_t n);
// The 2D texture bound now, or -1 when the query fails or names no texture.
int32_t boundTexture2D();
void restoreTexture2D(int32_t name);

}  // namespace qmt::microedition::lcdui
