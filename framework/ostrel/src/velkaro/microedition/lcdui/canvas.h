// DCanvas: a displayable bound to the screen through a graphics context that the bridge
// makes for its size, with a map from platform key codes to canvas key indices (a default
// table, overridden per index by an optional custom layout). DGameCanvas adds the
// accelerometer operations, which act only while the canvas is shown. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"

namespace qmt::microedition::lcdui {

class DCanvas : public DDisplayable {
public:
    // Builds the default key map and takes the single display's size;
    // DNullPointerException before the bridge made the display.
    DCanvas();
    ~DCanvas() override;
    QMT_CLASS_NAME(DCanvas)

    // The context after a reset; DNullPointerException when the canvas has none.
    DGraphicsPtr getGraphics();
    // A new screen context when the size changes; nothing for the same size.
    void setSize(int32_t width, int32_t height);
    void buildKeyMap(int32_t layout);
    // The canvas key index of a platform key code, or -1.
    int32_t getKeyIndex(int32_t code) const;
    void setMultiTouchEnabled(bool on);
    // Takes the context the bridge made (the bridge's side of setSize).
    void setScreenGraphics(const DGraphicsPtr& g) { graphics = g; }
    int32_t getKeyLayout() const { return keyLayout; }

    struct KeyPair {
        int32_t code, index;
    };
    static constexpr int kDefaultKeyCount = 24;
    static const KeyPair kDefaultKeys[kDefaultKeyCount];

protected:
    DGraphicsPtr graphics;
    DGraphicsPtr graphics2_;
    // Layout id (DInteger) -> object array; element i an int array of key codes for index i.
    util::DHashtablePtr customKeyMaps;
    util::DHashtablePtr keyMap;
    int32_t keyLayout = -1;
    [[maybe_unused]] int32_t spare_ = 0;
};

class DGameCanvas : public DCanvas {
public:
    QMT_CLASS_NAME(DGameCanvas)
    // The platform accelerometer; no effect on this platform.
    virtual void startAccelerometer(int32_t rate);
    virtual void accelerometerChanged(int32_t, int32_t, int32_t, int32_t) {}
    virtual void stopAccelerometer();
};

}  // namespace qmt::microedition::lcdui
