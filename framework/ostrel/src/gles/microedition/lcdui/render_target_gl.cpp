/*
 * Builds the surfaces that drawing goes into and takes them apart again. Both factories hand back
 * a target ready for bind, which works only while usable is set, and release returns a target to
 * the empty state. A target deletes its own off-screen framebuffer and depth buffer, while the
 * colour storage belongs to a DTextureGL that deletes its GL name itself.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/render_target_gl.h"

#include "engine/gx/gl/gl_layer.h"

namespace qmt::microedition::lcdui {

DRenderTargetGL::~DRenderTargetGL() { release(); }

// Adopts a framebuffer made elsewhere; the screen flag is what keeps release from deleting it. No
// rounding happens here, so logical and buffer sizes are equal.
DRenderTargetGLPtr DRenderTargetGL::createScreenTarget(int32_t width, int32_t height, uint32_t framebuffer) {
    DRenderTargetGLPtr t(new DRenderTargetGL());
    t->logicalWidth = t->bufferWidth = width;
    t->logicalHeight = t->bufferHeight = height;
    t->framebuffer = framebuffer;
    t->screen = true;
    t->usable = true;
    return t;
}

DRenderTargetGLPtr DRenderTargetGL::create(int32_t width, int32_t height, bool withDepth) {
    DRenderTargetGLPtr t(new DRenderTargetGL());
    t->logicalWidth = width;
    t->logicalHeight = height;
    // A 480x320 target gets a 512x512 buffer, while the logical size stays 480x320.
    t->bufferWidth = pow2(width);
    t->bufferHeight = pow2(height);

    GLint previous = 0;
    zu::ZuGLGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    zu::ZuGLGenFramebuffers(1, &fbo);
    t->framebuffer = fbo;
    uint32_t texture = 0;
    DTextureGL::genTextures(1, &texture);
    // Owned by the colour texture from here, so that every way out deletes it once.
    DTextureGLPtr colour(new DTextureGL());
    // The name came from genTextures, so allocatorName must be set for its deletion to clear the
    // entry in the live-name table too.
    colour->glName = texture;
    colour->allocatorName = true;
    t->colourTexture = colour;
    if (withDepth) {
        GLuint rbo = 0;
        zu::ZuGLGenRenderbuffers(1, &rbo);
        t->depthRenderbuffer = rbo;
    }

    const int32_t bound = boundTexture2D();
    zu::ZuGLBindTexture(GL_TEXTURE_2D, texture);
    zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->bufferWidth, t->bufferHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter expects mipmaps; with only level 0 here, the texture could not
    // be sampled under it.
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    zu::ZuGLTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    restoreTexture2D(bound);
    if (withDepth) {
        zu::ZuGLBindRenderbuffer(GL_RENDERBUFFER, t->depthRenderbuffer);
        zu::ZuGLRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, t->bufferWidth, t->bufferHeight);
    }
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, fbo);
    zu::ZuGLFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (withDepth)
        zu::ZuGLFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depthRenderbuffer);
    if (zu::ZuGLCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        t->release();
        return nullptr;
    }
    // Storage made from a null pointer has undefined contents, so it is cleared before first use.
    zu::ZuGLClearColor(0, 0, 0, 0);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));

    // Content is the requested size and texture the rounded one, so 480 of 512 columns ends at u =
    // 0.9375.
    colour->contentWidth = width;
    colour->contentHeight = height;
    colour->textureWidth = t->bufferWidth;
    colour->textureHeight = t->bufferHeight;
    colour->mipmapped = false;
    colour->topRowFirst = false;
    colour->setDataSize(t->bufferWidth * t->bufferHeight * 4);
    t->usable = true;
    return t;
}

bool DRenderTargetGL::bind() {
    if (!usable) return false;
    zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    zu::ZuGLViewport(0, 0, bufferWidth, bufferHeight);
    return true;
}

// The destructor runs this again after an explicit release; the zeroed ids make that second pass
// delete nothing.
void DRenderTargetGL::release() {
    if (depthRenderbuffer) zu::ZuGLDeleteRenderbuffers(1, &depthRenderbuffer);
    if (framebuffer && !screen) zu::ZuGLDeleteFramebuffers(1, &framebuffer);
    depthRenderbuffer = 0;
    framebuffer = 0;
    bufferWidth = bufferHeight = 0;
    logicalWidth = logicalHeight = 0;
    colourTexture = nullptr;
    usable = false;
}

}  // namespace qmt::microedition::lcdui
