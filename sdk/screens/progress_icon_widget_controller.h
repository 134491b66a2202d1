// ProgressIconWidgetController: the busy icon, the looping "loader" animation of
// "/img/guiAnims" centred on a point, drawn by one widget that is a GUI engine window. While
// stacked it consumes every pointer event, also when the set has no "loader".
#pragma once

#include <cstdint>

#include "sdk/guilib/gui_animation.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ProgressIconWidgetController final : public WidgetController {
public:
    ProgressIconWidgetController(GUIController* gui, const Point& center)
        : WidgetController(gui), centerX(center.x), centerY(center.y) {}
    ~ProgressIconWidgetController() override;
    QMT_CLASS_NAME(ProgressIconWidgetController)

    // Never deferred: the window leaves the engine at once.
    void close() override;
    Point getPosition() override { return {centerX, centerY}; }
    void setPosition(const Point& p) override;
    // {0, 0, 0, 0} while not shown.
    GUIRect getBounds() override;
    void setBounds(const GUIRect&) override {}
    // DNullPointerException for a dead GUI controller or a missing "/img/guiAnims".
    void show() override;
    void paint(const DGraphicsPtr&) override {}
    void tick(int64_t) override {}
    bool containsPoint(int32_t, int32_t) override { return true; }
    bool pointerEvent(int32_t, int32_t, int32_t) override { return true; }
    bool isFullScreen() override { return false; }
    bool isForeground() override { return true; }

    guilib::GUIWidgetPtr mainWidget;
    int32_t centerX, centerY;
};

}  // namespace com::brightkeel::sdk::gui
