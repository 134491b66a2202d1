// A skin picture of a widget: an animation of an image set played one frame per paint
// (looping or once), one image, or a filled and outlined colour rectangle. The widget core
// uses the virtual operations (size, text area, paint at a point, tile into a rectangle,
// rewind, finished); a default-made one is a colour rectangle with neither colour, which
// draws nothing and is always finished.
#pragma once

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/guilib/gui_types.h"

namespace qmt::guilib {

class GUIAnimation : public lang::DObject {
public:
    enum Kind : int32_t { kImageSet = 0, kColour = 1, kImage = 2 };

    GUIAnimation() : GUIAnimation(-1, -1) {}
    // DNullPointerException for a null set.
    GUIAnimation(const gamelib::DImageManagerPtr& set, int32_t animationIndex, bool loop);
    explicit GUIAnimation(const microedition::lcdui::DImagePtr& image);
    GUIAnimation(int32_t fillColour, int32_t borderColour);
    QMT_CLASS_NAME(GUIAnimation)

    gamelib::DAnimationPtr getAnimation() const;
    // In the animation's coordinates; (0, 0, 0, 0) when there is none.
    GUIRect getMarkerRect() const;
    // The bounding box of the animation or the image: the tile size of fill.
    GUIPoint getFrameSize() const;
    // The animation's declared size (the image's for the image kind).
    GUIPoint getSize() const;
    void setFrame(int32_t f) {
        if (kind == kImageSet) frame = f;
    }
    void setFinished(bool f) {
        if (kind == kImageSet) finished = f;
    }

    // Draws the current picture with its top-left at (x, y); answers the next frame (image
    // sets) or 0. Does not advance.
    int32_t draw(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, bool offset, int32_t p1,
                 int32_t p2);
    // Draws, then advances: a one-shot animation stays on its last frame, finished.
    void paint(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, bool offset, int32_t p1, int32_t p2);
    void fill(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height,
              bool offset);

    virtual int32_t getWidth() const { return getFrameSize().x; }
    virtual int32_t getHeight() const { return getFrameSize().y; }
    // Relative to the picture's origin; an empty rectangle means no text area of its own.
    virtual GUIRect getTextRect() const { return getMarkerRect(); }
    virtual void paint(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y) {
        paint(g, x, y, false, 0, 0);
    }
    // Tiles from the rectangle's top-left corner, cut by the clip; never stretched.
    virtual void fill(const microedition::lcdui::DGraphicsPtr& g, int32_t x, int32_t y, int32_t width,
                      int32_t height) {
        fill(g, x, y, width, height, false);
    }
    virtual void rewind() {
        setFrame(0);
        setFinished(false);
    }
    virtual bool isFinished() const { return kind != kImageSet || finished; }

    int32_t kind;
    gamelib::DImageManagerPtr imageSet;
    microedition::lcdui::DImagePtr image;
    int32_t fillColour = -1;
    int32_t borderColour = -1;
    int32_t areaWidth = 0, areaHeight = 0;
    int32_t animationIndex = 0;
    int32_t frame = 0;
    bool loop = false;
    bool finished = false;

private:
    // The animation's position, for the offset forms.
    GUIPoint offsetOf() const;
};
using GUIAnimationPtr = lang::DPtr<GUIAnimation>;

}  // namespace qmt::guilib
