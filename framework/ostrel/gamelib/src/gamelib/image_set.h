// What the GUI library, the SDK screens and the image fonts hold of an image set: its
// animations, the set itself and the fonts drawn from it. The implementations live with
// the SDK, which owns the resource locator they read through.
#pragma once

#include <climits>
#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"

namespace qmt::gamelib {

struct DAnimationRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DAnimationRect&) const = default;
};

class DAnimation : public lang::DObject {
public:
    QMT_CLASS_NAME(DAnimation)

    virtual DAnimationRect getRect(int32_t index) = 0;
    virtual DAnimationRect getFrameRect(int32_t index, int32_t frame) = 0;
    virtual DAnimationRect getFirstRect() = 0;
    // No use in this system: DUnsupportedOperationException.
    virtual void unsupported() = 0;
    virtual int32_t getFrameCount() = 0;

    // Users add the offset to the drawing position; the library never changes it.
    int32_t offsetX = 0, offsetY = 0;
    int32_t width = INT_MIN, height = INT_MIN;
    int32_t minX = INT_MAX, minY = INT_MAX;
    int32_t maxRight = 0, maxBottom = 0;
};
using DAnimationPtr = lang::DPtr<DAnimation>;

class DImageFont;
using DImageFontPtr = lang::DPtr<DImageFont>;

class DImageManager : public lang::DObject {
public:
    QMT_CLASS_NAME(DImageManager)

    virtual void load(const lang::DStringPtr& name, const DImageFontPtr& font) = 0;
    virtual int32_t getAnimationCount() = 0;
    virtual DAnimationPtr getAnimation(int32_t index) = 0;
    // -1 for a name the set's name table lacks.
    virtual int32_t getAnimationIndex(const lang::DStringPtr& name) = 0;
    // The two trailing arguments of the drawing operations are accepted and ignored.
    virtual void drawImage(const microedition::lcdui::DGraphicsPtr& g, int32_t index, int32_t x, int32_t y,
                           int32_t anchor, int32_t transform, int32_t, int32_t) = 0;
    // Answers the frame to pass on the next paint.
    virtual int32_t drawAnimation(const microedition::lcdui::DGraphicsPtr& g, const DAnimationPtr& animation,
                                  int32_t x, int32_t y, int32_t frame, int32_t mask, int32_t, int32_t) = 0;
    virtual int32_t drawAnimationByIndex(const microedition::lcdui::DGraphicsPtr& g, int32_t index, int32_t x,
                                         int32_t y, int32_t frame, int32_t mask, int32_t, int32_t) = 0;
};
using DImageManagerPtr = lang::DPtr<DImageManager>;

class DImageFont : public lang::DObject {
public:
    QMT_CLASS_NAME(DImageFont)

    virtual void load(const lang::DStringPtr& name) = 0;
    // The trailer of the font's image-set file, read after the animations.
    virtual void readExtra(const lang::DPtr<io::DDataInputStream>& in) = 0;
    virtual void drawString(const microedition::lcdui::DGraphicsPtr& g, const lang::DStringPtr& text, int32_t x,
                            int32_t y, int32_t anchor) = 0;
    virtual int32_t stringWidth(const lang::DStringPtr& text) = 0;

    int32_t height = 0;
};

}  // namespace qmt::gamelib
