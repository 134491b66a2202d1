// A skin picture of a widget. The widget core uses only these operations: the size of the
// current frame, the area reserved for text, painting at a point, tiling into a rectangle,
// rewinding and the finished test. The base answers an empty picture that is always
// finished; the image-set, single-image and colour kinds override it.
#pragma once

#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/guilib/gui_types.h"

namespace qmt::guilib {

class GUIAnimation : public lang::DObject {
public:
    QMT_CLASS_NAME(GUIAnimation)

    virtual int32_t getWidth() const { return 0; }
    virtual int32_t getHeight() const { return 0; }
    // Relative to the picture's origin; an empty rectangle means no text area of its own.
    virtual GUIRect getTextRect() const { return {}; }
    virtual void paint(const microedition::lcdui::DGraphicsPtr&, int32_t, int32_t) {}
    // Tiles from the rectangle's top-left corner, cut by the clip.
    virtual void fill(const microedition::lcdui::DGraphicsPtr&, int32_t, int32_t, int32_t, int32_t) {}
    virtual void rewind() {}
    virtual bool isFinished() const { return true; }
};
using GUIAnimationPtr = lang::DPtr<GUIAnimation>;

}  // namespace qmt::guilib
