// DDisplay shows one current DDisplayable at a time; the bridge makes the single display
// and routes input to its current displayable. The notification and input operations are
// declared on DDisplayable, in the canvas's slot order, so that the display and the bridge
// reach whatever is current; their base behaviour is to do nothing and to take no pointer
// or key. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::midlet {
class DMIDlet;
}

namespace qmt::microedition::lcdui {

class DGraphics;
using DGraphicsPtr = lang::DPtr<DGraphics>;
class DDisplayable;
using DDisplayablePtr = lang::DPtr<DDisplayable>;
class DDisplay;
using DDisplayPtr = lang::DPtr<DDisplay>;

class DDisplayable : public lang::DObject {
public:
    ~DDisplayable() override;
    QMT_CLASS_NAME(DDisplayable)

    virtual void sizeChanged(int32_t, int32_t) {}
    virtual bool containsPoint(int32_t, int32_t) { return false; }
    virtual bool acceptsKey(int32_t) { return false; }
    virtual void touchPressed(int32_t, int32_t, int32_t) {}
    virtual void touchReleased(int32_t, int32_t, int32_t) {}
    virtual void touchMoved(int32_t, int32_t, int32_t) {}
    virtual void showNotify() {}
    virtual void pointerPressed(int32_t, int32_t) {}
    virtual void pointerReleased(int32_t, int32_t) {}
    virtual void hideNotify() {}
    virtual void keyPressed(int32_t) {}
    virtual void keyReleased(int32_t) {}
    virtual void keyRepeated(int32_t) {}
    virtual void paint(const DGraphicsPtr&) {}
    virtual void pointerDragged(int32_t, int32_t) {}

    bool isShown() const { return shown; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

protected:
    friend class DDisplay;
    bool shown = false;
    int32_t height = 0, width = 0;
    lang::DObjectPtr reference_;
};

class DDisplay final : public lang::DObject {
public:
    // Becomes the single display.
    DDisplay(int32_t width, int32_t height);
    ~DDisplay() override;
    QMT_CLASS_NAME(DDisplay)

    // The single display, or null before the bridge made one.
    static DDisplayPtr getDisplay(const lang::DPtr<midlet::DMIDlet>& midlet);
    DDisplayablePtr getCurrent() const { return current; }
    // Hides the old current one, then shows d (null: none).
    void setCurrent(const DDisplayablePtr& d);
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

private:
    DDisplayablePtr current;
    int32_t width, height;
};

}  // namespace qmt::microedition::lcdui
