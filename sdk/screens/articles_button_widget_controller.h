// ArticlesButtonWidgetController: the floating news button. Its pictures come from the image
// set "/img/newsBtn" ("news_but" required; the news, pressed and badge pictures optional);
// with new articles it shows a badge with their count at the badge picture's own offset in
// the set. It is no window of the GUI engine: the GUI controller paints it and offers it
// pointer input directly; it takes no keys and stays below the foreground screens.
#pragma once

#include <cstdint>

#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ArticlesButtonWidgetController final : public GUILibWidgetController {
public:
    // The MIDP anchor bits.
    static constexpr int32_t kHCenter = 1, kVCenter = 2, kLeft = 4, kRight = 8, kTop = 16, kBottom = 32;

    ArticlesButtonWidgetController(GUIController* gui, int32_t x, int32_t y, int32_t anchor, int32_t newCount,
                                   ObjectDelegate onTap)
        : GUILibWidgetController(gui), x(x), y(y), anchor(anchor), newCount(newCount), onTap(onTap) {}
    // Its instance-of tests know this one name only, as every class name's do.
    QMT_CLASS_NAME(ArticlesButtonWidgetController)

    void close() override;
    // The anchor point.
    void setPosition(const Point& p) override;
    // DIllegalStateException when the set lacks "news_but"; DNullPointerException without it.
    void show() override;
    void paint(const DGraphicsPtr& g) override;
    // On the button (edges included), or anywhere while it is pressed.
    bool containsPoint(int32_t px, int32_t py) override;
    bool pointerEvent(int32_t type, int32_t px, int32_t py) override;
    bool isFullScreen() override { return false; }
    bool isForeground() override { return false; }
    bool capturesKeys() override { return false; }
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr&) override {}
    // Never an engine window, so the base tick always runs for it.
    bool isTopWindow() override { return true; }

    int32_t x, y, anchor, newCount;
    ObjectDelegate onTap;
    qmt::util::DHashtablePtr widgetNames;

private:
    void setupPictures();
    void placeButton();
    guilib::GUIWidgetPtr named(const char16_t* name) const;
};

}  // namespace com::brightkeel::sdk::gui
