// The three bases of every SDK screen. WindowController: a window that can be closed, placed
// and asked for named commands. WidgetController: a window that the GUI controller shows once,
// ticks, paints, offers input and tells about pause; it holds its GUI controller only weakly,
// so the controller stack makes no reference cycle. GUILibWidgetController: a widget controller
// whose content is a widget tree from a layout file, shown as a window of the GUI engine, that
// turns the actions its widgets fire into calls of its handleAction.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"
#include "sdk/guilib/gui_layout.h"
#include "sdk/guilib/gui_widget.h"

namespace com::brightkeel::sdk::gui {

namespace guilib = qmt::guilib;
using guilib::GUIRect;
using DGraphicsPtr = qmt::microedition::lcdui::DGraphicsPtr;

// The screens' height for a width: the width over the golden ratio, whose single-precision
// value is divided by in double precision, truncated.
inline constexpr double kGoldenRatio = static_cast<double>(1.618f);
inline int32_t goldenHeight(int32_t width) { return static_cast<int32_t>(width / kGoldenRatio); }
// The screens number their handlers' action types from GUIActionBase + 1; only those reach
// the screens.
inline constexpr int32_t GUIActionBase = 0x10000;

class GUIController;
class Command;
using CommandPtr = lang::DPtr<Command>;

class WindowController : public lang::DObject {
public:
    virtual void close() = 0;
    virtual Point getPosition() = 0;
    virtual void setPosition(const Point& p) = 0;
    virtual GUIRect getBounds() = 0;
    virtual void setBounds(const GUIRect& r) = 0;
    // Null for every name unless a window knows it.
    virtual CommandPtr getCommand(const lang::DStringPtr& name);
};

class WidgetController : public WindowController {
public:
    // DNullPointerException for a null GUI controller.
    explicit WidgetController(GUIController* gui);

    // Takes the controller off its GUI controller's stack; DNullPointerException when the GUI
    // controller has died.
    void close() override;
    // Called once, by the GUI controller, before the controller is stacked.
    virtual void show() = 0;
    virtual void paint(const DGraphicsPtr& g) = 0;
    virtual void tick(int64_t elapsedMs) = 0;
    virtual bool containsPoint(int32_t x, int32_t y) = 0;
    virtual bool pointerEvent(int32_t type, int32_t x, int32_t y) = 0;
    virtual bool isFullScreen() = 0;
    virtual bool isForeground() = 0;
    virtual bool capturesKeys() { return true; }
    virtual void onPause() {}
    virtual void onResume() {}

    // The live GUI controller; DNullPointerException once it died.
    lang::DPtr<GUIController> getGuiController() const;

    lang::DWeakPointer guiController;
    int32_t screenWidth;
    int32_t screenHeight;
};
using WidgetControllerPtr = lang::DPtr<WidgetController>;

class GUILibWidgetController : public WidgetController {
public:
    explicit GUILibWidgetController(GUIController* gui) : WidgetController(gui) {}
    ~GUILibWidgetController() override;

    // Closes at once when the window is on top; a covered window closes from its own tick once
    // it is on top again.
    void close() override;
    Point getPosition() override;
    void setPosition(const Point& p) override;
    // The root's rectangle.
    GUIRect getBounds() override;
    // Only the size is used.
    void setBounds(const GUIRect& r) override;
    void show() override;
    // The GUI engine paints the window.
    void paint(const DGraphicsPtr&) override {}
    void tick(int64_t elapsedMs) override;
    // Both right and bottom edges count as inside; false while a close is pending.
    bool containsPoint(int32_t x, int32_t y) override;
    // The widgets had the event from the GUI engine already.
    bool pointerEvent(int32_t, int32_t x, int32_t y) override { return containsPoint(x, y); }
    bool isFullScreen() override;
    bool isForeground() override { return true; }
    // Run by show after loading.
    virtual void layout() {}
    virtual guilib::GUIWidgetPtr loadLayout() = 0;
    virtual void handleAction(const guilib::GUIActionPtr& action) = 0;
    virtual bool isTopWindow();

    // The actions of type above 0x10000 fired in this frame.
    qmt::util::DVectorPtr getFiredActions() const;
    // The widget of the variable under root; null when no widget has its id.
    // DNullPointerException for a name that the table lacks.
    static guilib::GUIWidgetPtr findWidget(const guilib::GUIWidgetPtr& root, const qmt::util::DHashtablePtr& names,
                                           const lang::DStringPtr& name);
    // Minimum height = the label font's line height times factor (the default font without one).
    static void fitLabelHeight(const guilib::GUIWidgetPtr& widget, float factor);
    // Every item of the layout and of the layouts inside it, depth first.
    static void setItemBorders(const lang::DPtr<guilib::GUILayout>& layout, int32_t border);

    guilib::GUIWidgetPtr root;
    bool closePending = false;
};
using GUILibWidgetControllerPtr = lang::DPtr<GUILibWidgetController>;

}  // namespace com::brightkeel::sdk::gui
