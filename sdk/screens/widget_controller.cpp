/*
 * Carries a widget-tree window from loading to closing. show loads the tree into root, lays it out
 * and adds it to the GUI engine; tick then passes the window's own fired actions to handleAction,
 * updates the tree and finishes a pending close. close clears root again, so the position and
 * bounds methods may be called only between the two. The GUI controller is reached through
 * getGuiController, which throws once it has died.
 */
#include "sdk/screens/widget_controller.h"

#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIEngine;
using guilib::GUIWidgetPtr;

CommandPtr WindowController::getCommand(const lang::DStringPtr&) { return nullptr; }

// The screen size is copied at construction, so a later change does not reach this controller.
WidgetController::WidgetController(GUIController* gui)
    : screenWidth(GUIController::screenWidth), screenHeight(GUIController::screenHeight) {
    if (!gui) lang::throwNullPointerException("GUIController");
    guiController = gui->weakPointer();
}

lang::DPtr<GUIController> WidgetController::getGuiController() const {
    const lang::DObjectPtr gui = guiController.get();
    if (!gui) lang::throwNullPointerException("GUIController");
    return lang::DPtr<GUIController>(static_cast<GUIController*>(gui.raw()));
}

void WidgetController::close() { getGuiController()->removeController(WidgetControllerPtr(this)); }

GUILibWidgetController::~GUILibWidgetController() { root = nullptr; }

void GUILibWidgetController::close() {
    // Leaving the stack may drop the last other reference, and closePending is still written after
    // that.
    const GUILibWidgetControllerPtr self(this);
    const GUIWidgetPtr top = GUIEngine::getInstance()->getTopWindow();
    // Without a root there is no window to take down, so a repeated close only asks for removal
    // from the stack.
    if (!top || !root) return WidgetController::close();
    // closeTopWindow takes no window argument, so calling it while covered would close another
    // window. The flag makes tick try again.
    if (!top.sameOrEqual(root)) {
        closePending = true;
        return;
    }
    GUIEngine::getInstance()->closeTopWindow();
    root->dispose();
    // A null root also ends the action loop in tick when a handler closes the window.
    root = nullptr;
    WidgetController::close();
    closePending = false;
}

Point GUILibWidgetController::getPosition() {
    const GUIRect r = root->getRect();
    return {r.x, r.y};
}

void GUILibWidgetController::setPosition(const Point& p) { root->setPosition(p.x, p.y); }

GUIRect GUILibWidgetController::getBounds() { return root->getRect(); }

void GUILibWidgetController::setBounds(const GUIRect& r) { root->setSize(r.width, r.height); }

void GUILibWidgetController::show() {
    root = loadLayout();
    // The layout runs before the engine gets the window, so it is added with its sizes already
    // set.
    layout();
    GUIEngine::getInstance()->addWindow(root, -1);
}

void GUILibWidgetController::tick(int64_t) {
    // A handler may close this controller in mid-loop, and members are read afterwards.
    const GUILibWidgetControllerPtr self(this);
    if (!isTopWindow()) return;
    const qmt::util::DVectorPtr fired = getFiredActions();
    // root is tested on each round: once a handler has closed the window, the remaining actions
    // are dropped.
    for (int32_t i = 0; fired && i < fired->size() && root; ++i) {
        const guilib::GUIActionPtr action(static_cast<guilib::GUIAction*>(fired->elementAt(i)));
        const GUIWidgetPtr& source = action->source;
        // The list comes from the GUI controller, not from this window, so actions without a
        // source or from another tree are passed over.
        if (source && (source.sameOrEqual(root) || source->hasAncestor(root, true))) handleAction(action);
    }
    if (root) root->update(GUIRect{}, GUIRect{});
    if (closePending) close();
}

bool GUILibWidgetController::containsPoint(int32_t x, int32_t y) {
    // A window waiting to close claims no pointer input, even when it fills the screen.
    if (closePending) return false;
    if (isFullScreen()) return true;
    const GUIRect r = root->getRect();
    return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

bool GUILibWidgetController::isFullScreen() {
    return root && root->getWidth() == screenWidth && root->getHeight() == screenHeight;
}

bool GUILibWidgetController::isTopWindow() {
    const GUIWidgetPtr top = GUIEngine::getInstance()->getTopWindow();
    return top && top.sameOrEqual(root);
}

qmt::util::DVectorPtr GUILibWidgetController::getFiredActions() const {
    return getGuiController()->getFiredActions();
}

GUIWidgetPtr GUILibWidgetController::findWidget(const GUIWidgetPtr& root, const qmt::util::DHashtablePtr& names,
                                                const lang::DStringPtr& name) {
    lang::DObject* id = names->get(name);
    if (!id) lang::throwNullPointerException("DInteger");
    // The cast relies on the table holding DInteger ids.
    return root->findChildById(static_cast<lang::DInteger*>(id)->intValue(), true);
}

void GUILibWidgetController::fitLabelHeight(const GUIWidgetPtr& widget, float factor) {
    guilib::GUIFontPtr font = widget->label ? widget->label->font : nullptr;
    if (!font) font = GUIEngine::getInstance()->getDefaultFont();
    // The product is truncated: a font height of 17 with factor 1.5 gives 25.
    const float height = static_cast<float>(font->getHeight()) * factor;
    widget->setMinSize(widget->minSize.x, static_cast<int32_t>(height));
}

void GUILibWidgetController::setItemBorders(const lang::DPtr<guilib::GUILayout>& layout, int32_t border) {
    for (int32_t i = 0; i < layout->getItemCount(); ++i) {
        layout->getItem(i)->setBorder(border);
        const GUIWidgetPtr widget = layout->getItemWidget(i);
        // Items that are not layouts, or have no widget, make the cast null and end the descent.
        if (auto* inner = dynamic_cast<guilib::GUILayout*>(widget.raw()))
            setItemBorders(lang::DPtr<guilib::GUILayout>(inner), border);
    }
}

}  // namespace com::brightkeel::sdk::gui
