// DRenderTargetGL: what the renderer draws into, either the window's framebuffer (the
// screen target, which follows the display's rotation) or an off-screen framebuffer with a
// colour texture of power-of-two size whose rows are bottom row first.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"

namespace qmt::microedition::lcdui {

class DRenderTargetGL;
using DRenderTargetGLPtr = lang::DPtr<DRenderTargetGL>;

class DRenderTargetGL : public lang::DObject {
public:
    ~DRenderTargetGL() override;
    QMT_CLASS_NAME(DRenderTargetGL)

    static DRenderTargetGLPtr createScreenTarget(int32_t width, int32_t height, uint32_t framebuffer);
    // Null when GL cannot complete the framebuffer; the framebuffer bound before is bound
    // again either way.
    static DRenderTargetGLPtr create(int32_t width, int32_t height, bool withDepth);

    // Binds the framebuffer and sets the viewport to the whole buffer; false when unusable.
    virtual bool bind();
    void release();

    int32_t logicalWidth = 0, logicalHeight = 0;
    int32_t bufferWidth = 0, bufferHeight = 0;
    DTextureGLPtr colourTexture;
    bool screen = false;
    uint32_t depthRenderbuffer = 0;
    int32_t number = 0;
    uint32_t framebuffer = 0;
    bool usable = false;
};

}  // namespace qmt::microedition::lcdui
