/*
 * Runs three overlays that each load their own layout but reach the screen in different ways. The
 * inform box is a phase machine: show() leaves it at kShown, tick() moves it on and computes y,
 * and paint() draws the root there. The fader adds its engine window and removes it itself. The
 * wait dialog goes through the show() and close() of its base class and adds its own size, texts
 * and close action.
 */
#include "sdk/screens/overlay_controllers.h"

#include <algorithm>

#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIEngine;
using guilib::GUIWidgetPtr;

// ---- inform box ----

GUIWidgetPtr InformBoxWidgetController::loadLayout() {
    LoadedLayout layout = loadSdkLayout(u"gui/informPanel.wxs", newHandlerTable(), *getGuiController());
    widgetNames = layout.variables;
    return layout.root;
}

void InformBoxWidgetController::show() {
    root = loadLayout();
    root->setSize(screenWidth >> 1, root->getHeight());
    findWidget(root, widgetNames, lang::DStringPtr(u"messageLabel"))->setLabelText(text);
    root->layoutTree(true, true);
    // Read after the layout, since that settles the height: a root 80 high starts at -80, with its
    // lower edge on the top of the screen.
    startY = -root->getHeight();
    phase = kShown;
}

void InformBoxWidgetController::endPhaseIfOver(int64_t nextMs, int32_t next) {
    // Time beyond the end of a phase is dropped, not carried over: at 320 of 300 ms the next phase
    // still starts at 0, not at 20.
    if (elapsed < phaseMs) return;
    elapsed = 0;
    phaseMs = nextMs;
    phase = next;
}

double InformBoxWidgetController::progress() const {
    // A phase without length is over at once: dividing by it would give NaN or infinity.
    if (phaseMs <= 0) return 1.0;
    return static_cast<double>(elapsed) / static_cast<double>(phaseMs);
}

void InformBoxWidgetController::tick(int64_t dt) {
    // In kDone close() takes the box out of the GUI controller's queue, which may release it, yet
    // root, x and y are used after the switch.
    const lang::DPtr<InformBoxWidgetController> self(this);
    double t = 0;
    switch (phase) {
        // The dt of this first tick is not counted, so a long frame after show() does not cut the
        // slide short.
        case kShown:
            elapsed = 0;
            phaseMs = appearMs;
            phase = kAppearing;
            break;
        case kAppearing:
            elapsed += dt;
            // Must be read before endPhaseIfOver(), which resets elapsed and replaces phaseMs.
            t = progress();
            endPhaseIfOver(showMs, kShowing);
            break;
        case kShowing:
            t = 1;
            elapsed += dt;
            endPhaseIfOver(disappearMs, kHiding);
            break;
        case kHiding:
            elapsed += dt;
            t = 1 - progress();
            // The box is closed by the next tick, not by this one.
            endPhaseIfOver(0, kDone);
            break;
        case kDone:
            close();
            break;
        default:
            break;
    }
    // A late tick can overshoot the slide in: 330 of 300 ms gives 1.1, which would push the box
    // below its resting place.
    t = std::min(t, 1.0);
    const int32_t h = root ? root->getHeight() : 0;
    // The curve 3t² - 2t³ starts and ends gently. With h = 80 and startY = -80, t = 0.25 gives 12
    // - 80 = -68, t = 0.5 gives -40 and t = 1 gives 0, flush with the top edge.
    y = static_cast<int32_t>((3 - 2 * t) * t * t * h) + startY;
    x = 0;
}

void InformBoxWidgetController::paint(const DGraphicsPtr& g) {
    // Relies on the numeric order of Phase: the values from kAppearing to kHiding must stay next
    // to each other.
    if (phase < kAppearing || phase > kHiding || !root) return;
    root->setPosition(x, y);
    const guilib::GUIRect screen = GUIEngine::getScreenRect();
    root->paint(g, screen.x, screen.y, screen.width, screen.height);
}

void InformBoxWidgetController::close() {
    getGuiController()->removeInformBox(lang::DPtr<InformBoxWidgetController>(this));
}

// ---- fader ----

GUIWidgetPtr FaderWidgetController::loadLayout() {
    return loadSdkLayout(u"gui/faderPanel.wxs", newHandlerTable(), *getGuiController()).root;
}

void FaderWidgetController::show() {
    root = loadLayout();
    layout();
    const guilib::GUIEnginePtr engine = GUIEngine::getInstance();
    engine->addWindow(root, engine->getWindowCount() - 1);
    root->addColorSkin(guilib::GUISkinPart::GUI_ANIM_WINDOWBACKGROUND, colour, -1, 0, 0);
}

void FaderWidgetController::close() {
    // root doubles as the sign of being shown: a close() before show(), or a second one, does
    // nothing.
    if (!root) return;
    const lang::DPtr<FaderWidgetController> self(this);
    GUIEngine::getInstance()->removeWindow(root);
    root->dispose();
    root = nullptr;
    // Passes over GUILibWidgetController::close(): show() put this window below the top one, so
    // leaving must not depend on being on top.
    WidgetController::close();
}

// ---- wait dialog ----

GUIWidgetPtr WaitDialogController::loadLayout() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    // The click comes back to handleAction() as an action of type kCloseAction.
    bindHandler(handlers, u"OnCloseBtnClick", kCloseAction);
    LoadedLayout layout = loadSdkLayout(u"gui/waitPanel.wxs", handlers, *getGuiController());
    widgetNames = layout.variables;
    return layout.root;
}

void WaitDialogController::layout() {
    // Half the longer side, but never wider than the screen: 1920 x 1080 gives 960, while 720 x
    // 1600 gives 800, cut to 720.
    const int32_t w = std::min(std::max(screenWidth, screenHeight) >> 1, screenWidth);
    const int32_t h = goldenHeight(w);
    root->setMinSize(w, h);
    root->setPosition((screenWidth - w) >> 1, (screenHeight - h) >> 1);
    const GUIWidgetPtr closeBtn = findWidget(root, widgetNames, lang::DStringPtr(u"closeBtn"));
    closeBtn->layoutTree(true, true);
    closeBtn->sizeFlags = 0;
    // Only the minimum width changes, to a quarter of the panel, such as 240 of 960.
    closeBtn->setMinSize(w >> 2, closeBtn->minSize.y);
}

void WaitDialogController::show() {
    GUILibWidgetController::show();
    const GUIWidgetPtr mainLayout = findWidget(root, widgetNames, lang::DStringPtr(u"mainLayout"));
    setItemBorders(lang::DPtr<guilib::GUILayout>(dynamic_cast<guilib::GUILayout*>(mainLayout.raw())),
                   screenWidth >> 6);
    findWidget(root, widgetNames, lang::DStringPtr(u"titleLabel"))->setLabelTextId(titleId);
    findWidget(root, widgetNames, lang::DStringPtr(u"closeBtnText"))->setLabelTextId(closeTextId);
}

void WaitDialogController::handleAction(const guilib::GUIActionPtr& action) {
    if (action->type == kCloseAction) close();
}

void WaitDialogController::close() {
    widgetNames = nullptr;
    GUILibWidgetController::close();
}

}  // namespace com::brightkeel::sdk::gui
