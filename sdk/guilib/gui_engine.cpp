/*
 * Runs a widget GUI from recorded input. The pointer and key callbacks just note what happened;
 * processInput later turns the notes into presses, drags and key flags, and updates the top
 * window. Actions posted meanwhile wait in a queue, from which nextAction hands out those their
 * callback did not consume, and runAction carries out the built-in types. One lazily made engine
 * holds the window stack, whose last element is the top, and a linked list of registered widgets.
 * processInput must come before a frame's actions are drained, because it resets their budget.
 */
#include "sdk/guilib/gui_engine.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/crt/crt.h"
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"

namespace qmt::guilib {

using namespace GUIStateFlags;
using namespace GUISpotEvent;
using namespace GUIActionType;
using microedition::lcdui::DCanvas;
using microedition::lcdui::DDisplay;
using microedition::lcdui::DDisplayPtr;

namespace {

GUIEnginePtr g_guiEngine;
// Kept apart from the engine and used to translate key codes; while it is null, keys set no held
// flag.
lang::DPtr<DCanvas> g_guiCanvas;

void onLanguageChanged(const lang::DObjectPtr&) {
    // The listener is not removed by shutdown, so it can be called when no engine exists.
    if (g_guiEngine) g_guiEngine->language = GUIEngine::getLanguage();
}

// Answers null both for a missing argument and for one of another class, so callers need a single
// test.
template <class T>
T* argumentAs(const GUIActionPtr& action) {
    return dynamic_cast<T*>(action->argument.raw());
}

}  // namespace

GUIEngine::GUIEngine()
    : windows(new util::DVector()),
      actionQueue(new util::DVector()),
      wasDown(pointerDown) {}

// Each unlink moves registryFirst on and gives back the reference that registerWidget took, until
// the list is empty.
GUIEngine::~GUIEngine() {
    while (registryFirst) unlinkWidget(registryFirst);
}

void GUIEngine::init() {
    language = getLanguage();
    addLanguageListener(util::DCallBackPtr(new util::DCallBack(&onLanguageChanged)));
    const DDisplayPtr display = DDisplay::getDisplay(nullptr);
    // A current displayable that is not a canvas leaves the stored canvas null.
    if (display) setCanvas(lang::DPtr<DCanvas>(dynamic_cast<DCanvas*>(display->getCurrent().raw())));
}

GUIEnginePtr GUIEngine::getInstance() {
    if (!g_guiEngine) {
        // The global is set before init runs, so a call to getInstance from within init finds this
        // engine instead of making a second one.
        g_guiEngine = new GUIEngine();
        g_guiEngine->init();
    }
    return g_guiEngine;
}

// Does not create an engine, so a widget released after shutdown does not bring a new one to life.
GUIEngine* GUIEngine::peekInstance() { return g_guiEngine.raw(); }

void GUIEngine::shutdown() {
    if (!g_guiEngine) return;
    const GUIEnginePtr engine = g_guiEngine;
    // Queued actions go first, since they hold references to widgets and would otherwise still be
    // waiting when those are released.
    engine->actionQueue->removeAllElements();
    engine->actionHead = 0;
    // Each release unregisters its widget: the list is walked as it was.
    std::vector<GUIWidgetPtr> copy;
    copy.reserve(size_t(engine->registryCount));
    for (GUIWidget* w = engine->registryFirst; w; w = w->registry.next) copy.emplace_back(w);
    for (const GUIWidgetPtr& widget : copy) widget->release();
    releaseCanvas();
    // Cleared last, because unregisterWidget finds the engine through this pointer while the
    // widgets above are being released.
    g_guiEngine = nullptr;
}

// ---- windows ----

void GUIEngine::addWindow(const GUIWidgetPtr& window, int32_t index) {
    if (!window) return;
    // Drops held keys and the pointer, so that input begun on the old top window is not carried on
    // into the new one.
    clearInputState();
    if (index < 0) {
        windows->addElement(window);
        window->fireEvent(GUI_SPOT_OPEN, true, nullptr);
        window->requestFocus(true);
        return;
    }
    // An index past the end is cut to the size, which puts the window on top.
    windows->insertElementAt(window, index < windows->size() ? index : windows->size());
    window->fireEvent(GUI_SPOT_OPEN, true, nullptr);
    // The size already counts the new window: inserting at 1 among two windows makes three, and 1
    // is below 2, so the focus stays where it is. Inserting at 2 makes it the top and gives it the
    // focus.
    if (index >= windows->size() - 1) window->requestFocus(true);
}

void GUIEngine::removeWindow(const GUIWidgetPtr& window) {
    if (!window) return;
    clearInputState();
    // Fired while the window is still on the stack, before its removal can drop the last
    // reference.
    window->fireEvent(GUI_SPOT_CLOSE, true, nullptr);
    windows->removeElement(window);
}

void GUIEngine::closeTopWindow() {
    if (const GUIWidgetPtr top = getTopWindow()) removeWindow(top);
}

void GUIEngine::closeWindow(const GUIWidgetPtr& widget) {
    if (!widget) return;
    // The top window leaves by way of the stack, another widget by way of its parent. A widget
    // that is neither on top nor has a parent is left alone.
    if (widget.sameOrEqual(getTopWindow())) return closeTopWindow();
    if (const GUIWidgetPtr owner = widget->getParentWidget()) {
        widget->fireEvent(GUI_SPOT_CLOSE, true, nullptr);
        owner->removeChild(widget);
    }
}

void GUIEngine::closeAllWindows() {
    // Closes from the top down; the local pointer keeps the window alive through its close event
    // and its removal.
    while (const GUIWidgetPtr top = getTopWindow()) {
        top->fireEvent(GUI_SPOT_CLOSE, true, nullptr);
        windows->removeElementAt(windows->size() - 1);
    }
    clearInputState();
}

GUIWidgetPtr GUIEngine::getTopWindow() const {
    if (windows->isEmpty()) return nullptr;
    return GUIWidgetPtr(static_cast<GUIWidget*>(windows->elementAt(windows->size() - 1)));
}

// ---- the registry ----

void GUIEngine::registerWidget(const GUIWidgetPtr& widget) {
    // The engine pointer in the links marks membership, so registering a widget twice neither
    // links it nor counts it again.
    if (!widget || widget->registry.engine == this) return;
    GUIWidget* w = widget.raw();
    // The links are raw pointers, so the list takes its reference by hand; unlinkWidget gives it
    // back.
    w->addReference();
    w->registry = {this, registryLast, nullptr};
    (registryLast ? registryLast->registry.next : registryFirst) = w;
    registryLast = w;
    ++registryCount;
}

void GUIEngine::unlinkWidget(GUIWidget* w) {
    GUIWidget::RegistryLinks& links = w->registry;
    (links.previous ? links.previous->registry.next : registryFirst) = links.next;
    (links.next ? links.next->registry.previous : registryLast) = links.previous;
    // The links lie inside the widget, so they must be cleared before the release below can
    // destroy it. Clearing them also marks the widget as unregistered.
    links = {};
    --registryCount;
    w->releaseReference();  // may drop the widget's last reference
}

void GUIEngine::unregisterWidget(const GUIWidgetPtr& widget) {
    GUIEngine* engine = peekInstance();
    if (!engine || !widget) return;
    // Keeps the engine alive while dropping widget references, which may run destructors that call
    // back.
    const GUIEnginePtr hold(engine);
    if (widget->registry.engine == engine) engine->unlinkWidget(widget.raw());
    // A widget that is the top window also leaves the stack; one lower down is removed from the
    // registry alone.
    if (!engine->windows->isEmpty() && widget.sameOrEqual(engine->getTopWindow()))
        engine->windows->removeElementAt(engine->windows->size() - 1);
}

// ---- recorded input ----

void GUIEngine::pointerPressed(int32_t x, int32_t y) {
    // A second press during a running one is ignored, so the first keeps its start position until
    // the release.
    if (pointerDown || pointerMoving) return;
    pointerPos = pointerPrevPos = {x, y};
    pointerDown = true;
}

void GUIEngine::pointerReleased(int32_t x, int32_t y) {
    if (!pointerDown && !pointerMoving) return;
    pointerPos = {x, y};
    pointerMoving = false;
    pointerDown = false;
}

void GUIEngine::pointerDragged(int32_t x, int32_t y) {
    // Movement counts only after an accepted press. The previous position is kept because
    // processInput uses it as the drag's starting point.
    if (!pointerDown) return;
    pointerPrevPos = pointerPos;
    pointerPos = {x, y};
    pointerMoving = true;
}

void GUIEngine::queueKey(int32_t keyCode, bool pressed) {
    // Both indices are -1 while the queue is empty, so the first key gives read 0 and write 0.
    if (keyReadIndex == -1) keyReadIndex = 0;
    // The queue does not wrap. Once the last slot is reached, a newer key overwrites it and the
    // earlier slots keep their order.
    if (keyWriteIndex != kKeyQueueSize - 1) ++keyWriteIndex;
    keyQueue[keyWriteIndex] = {keyCode, pressed};
}

void GUIEngine::keyPressed(int32_t keyCode) {
    queueKey(keyCode, true);
    keyPressSeen = true;
}

void GUIEngine::keyReleased(int32_t keyCode) { queueKey(keyCode, false); }

// wasDown, pressedWidget and the drag state are left as they are. If wasDown is still set, the
// next processInput with a window sees the press end.
void GUIEngine::clearInputState() {
    keyUpHeld = keyDownHeld = keyLeftHeld = keyRightHeld = keySelectHeld = softLeftHeld = softRightHeld = false;
    keyPressSeen = false;
    pointerDown = false;
    pointerMoving = false;
}

void GUIEngine::applyKey(const KeyEntry& entry) {
    lastKeyCode = entry.keyCode;
    // Two key indices lead to the up flag and two to the down flag. An index without a flag, or -1
    // without a canvas, still updates lastKeyCode and keyPressSeen.
    const int32_t action = g_guiCanvas ? g_guiCanvas->getKeyIndex(entry.keyCode) : -1;
    bool* flag = nullptr;
    switch (action) {
    case 0: case 14: flag = &keyUpHeld; break;
    case 1: case 15: flag = &keyDownHeld; break;
    case 2: flag = &keyLeftHeld; break;
    case 3: flag = &keyRightHeld; break;
    case 4: flag = &keySelectHeld; break;
    case 9: flag = &softLeftHeld; break;
    case 10: flag = &softRightHeld; break;
    default: break;
    }
    if (flag) *flag = entry.pressed;
    if (entry.pressed) keyPressSeen = true;
}

void GUIEngine::setPressedWidget(const GUIWidgetPtr& widget) {
    // Accepted only while pressStarted is set, that is from the processInput that sees the press
    // begin until a later one works it out anew. Within that time the last caller wins.
    if (pressStarted) pressedWidget = widget;
}

// ---- the frame ----

void GUIEngine::processInput() {
    // Holds the engine through the frame, in case something called from here drops the global
    // reference.
    const GUIEnginePtr self(this);
    actionsThisFrame = 0;
    dropHandedOutActions();
    // One key entry is applied per frame. A press and release queued together thus fall into
    // different frames, and the widgets see the key held for one of them.
    if (keyReadIndex != -1) {
        applyKey(keyQueue[keyReadIndex]);
        if (++keyReadIndex > keyWriteIndex) keyReadIndex = keyWriteIndex = -1;
    }
    const GUIWidgetPtr top = getTopWindow();
    if (!top) return clearInputState();
    // Edges come from comparing with the previous frame: up then down is a start, down then up an
    // end. pressHeld is also true in the frame of the release.
    pressStarted = !wasDown && pointerDown;
    pressHeld = wasDown || pointerDown;
    pressEnded = wasDown && !pointerDown;
    // The drag state runs from 0, none, through 1, moving but within the threshold, to 2, just
    // begun, 3, going on, and 4, ended. States 2 and 4 last one frame, so the start and end work
    // is done once.
    if (dragState == 0 && pointerMoving) {
        dragAnchor = pointerPrevPos;
        dragState = 1;
        const GUIRect screen = getScreenRect();
        // The target is the widget under the starting point, even if the pointer has already left
        // it.
        dragTarget = top->findWidgetAt(screen, screen, dragAnchor.x, dragAnchor.y);
    }
    if (dragState == 1) {
        // Letting go before the threshold returns to 0, so the gesture still counts as a press and
        // can click. Either axis alone can start the drag: were the threshold 8, a move of (5, 5)
        // would not, while (8, 0) would.
        if (!pointerMoving) dragState = 0;
        else if (std::abs(dragAnchor.x - pointerPos.x) >= dragThreshold || std::abs(dragAnchor.y - pointerPos.y) >= dragThreshold)
            dragState = 2;
    }
    if (dragState == 3 && !pointerMoving) dragState = 4;
    const GUIRect screen = getScreenRect();
    top->update(screen, screen);
    // A target that refuses drags gives the gesture back before a drag event is fired, so the
    // pressed widget goes on getting its touching and click events.
    if (dragState == 2 && dragTarget && !dragTarget->allowDrag) {
        dragState = 0;
        dragTarget = nullptr;
    }
    top->tick();
    // Cleared after update and tick, so that both see a key press of this frame.
    keyPressSeen = false;
    firePointerEvents();
    // Must follow the edge tests and events above; set earlier, it would hide the change from this
    // frame.
    wasDown = pointerDown;
    if (dragState == 2) {
        dragState = 3;
        // Moving the anchor after the events makes the next drag event carry just the new
        // movement: a pointer at 100, 110 and 125 reports 10 and then 15.
        dragAnchor = pointerPos;
    } else if (dragState == 3) {
        dragAnchor = pointerPos;
    } else if (dragState == 4) {
        dragState = 0;
    }
}

namespace {
// The widget's top-left corner on the screen.
GUIPoint screenOrigin(GUIWidget& w) {
    const GUIRect r = w.localToScreen(GUIRect{0, 0, w.rect.width, w.rect.height});
    return {r.x, r.y};
}
}  // namespace

void GUIEngine::firePointerEvents() {
    // An active drag and a press are handled by separate branches, so a frame that drags a target
    // fires no click.
    if (dragState >= 2 && dragTarget) {
        const GUIWidgetPtr target = dragTarget;
        const GUIPoint o = screenOrigin(*target);
        // Both points are relative to the target's corner: with the target at (20, 10), anchor
        // (50, 40) and pointer (60, 40) become (30, 30) and (40, 30).
        const lang::DObjectPtr drag(
            new GUIWidget::SActivationDrag(dragAnchor.x - o.x, dragAnchor.y - o.y, pointerPos.x - o.x, pointerPos.y - o.y));
        if (dragState == 2) {
            // The start of a drag ends the press. With pressedWidget cleared, the later release
            // fires no click on it.
            if (pressedWidget) {
                if (!(pressedWidget->touchWhenDrag && !pressedWidget.sameOrEqual(target)))
                    pressedWidget->setState(GUI_STATE_TOUCHED, false);
                pressedWidget = nullptr;
            }
            target->setState(GUI_STATE_DRAGGED, true);
        }
        if (target->touchWhenDrag)
            target->fireEvent(GUI_SPOT_TOUCHING, false,
                              lang::DObjectPtr(new GUIWidget::SActivationClick(pointerPos.x - o.x, pointerPos.y - o.y)));
        target->fireEvent(GUI_SPOT_DRAG, false, drag);
        // The final frame still fires its drag event above, and only then are the states taken
        // back and the target let go.
        if (dragState == 4) {
            if (target->touchWhenDrag) target->setState(GUI_STATE_TOUCHED, false);
            target->setState(GUI_STATE_DRAGGED, false);
            dragTarget = nullptr;
        }
        return;
    }
    // A drag past the threshold that found no target also stops here, so it does not turn into a
    // click.
    if (dragState > 1 || !pressedWidget) return;
    const GUIWidgetPtr pressed = pressedWidget;
    const GUIPoint o = screenOrigin(*pressed);
    const lang::DObjectPtr click(new GUIWidget::SActivationClick(pointerPos.x - o.x, pointerPos.y - o.y));
    if (pressStarted) pressed->setState(GUI_STATE_TOUCHED, true);
    // If the pointer is up now and was up in the last frame, yet a pressed widget is left over,
    // the press is closed as ended.
    if (pressHeld) pressed->fireEvent(GUI_SPOT_TOUCHING, false, click);
    else pressEnded = true;
    if (!pressEnded) return;
    // A release outside the widget ends the press without a click. Both edges count as inside: x
    // 20 with width 40 accepts 20 to 60.
    if (pointerPos.x >= o.x && pointerPos.x <= o.x + pressed->rect.width && pointerPos.y >= o.y &&
        pointerPos.y <= o.y + pressed->rect.height)
        pressed->fireEvent(GUI_SPOT_CLICK, false, click);
    pressed->setState(GUI_STATE_TOUCHED, false);
    pressedWidget = nullptr;
    dragTarget = nullptr;
}

void GUIEngine::postAction(const GUIActionPtr& action) { actionQueue->addElement(action); }

// Runs callbacks until one does not consume its action and answers that action for runAction. Null
// means that the queue is empty or the frame's budget is spent.
GUIActionPtr GUIEngine::nextAction() {
    const GUIEnginePtr self(this);
    while (actionHead < actionQueue->size()) {
        if (actionsThisFrame >= kActionsPerFrame) {
            // The increment takes the counter past the limit, so further calls in the same frame
            // do not print the message again.
            if (actionsThisFrame++ == kActionsPerFrame)
                zu::printf("[GUI] more than %d actions in one frame; %d left for the next\n", kActionsPerFrame,
                           queuedActionCount());
            return nullptr;
        }
        ++actionsThisFrame;
        // The pointer keeps the action alive when the queue is emptied below. Reading moves an
        // index instead of shifting the remaining entries.
        const GUIActionPtr action(static_cast<GUIAction*>(actionQueue->elementAt(actionHead++)));
        // Emptied before the callback runs, so actions that it posts start again at index 0 and
        // are found by this same loop.
        if (actionHead == actionQueue->size()) {
            actionQueue->removeAllElements();
            actionHead = 0;
        }
        if (!action->execute()) return action;
    }
    return nullptr;
}

// Only a frame that stopped at the budget leaves handed-out entries before the rest.
void GUIEngine::dropHandedOutActions() {
    if (actionHead == 0) return;
    // The rest moves over in its old order: with the head at 200 of 230 entries, 30 are kept and
    // the head returns to 0.
    util::DVectorPtr rest(new util::DVector(queuedActionCount() > 16 ? queuedActionCount() : 16));
    for (int32_t i = actionHead; i < actionQueue->size(); ++i) rest->addElement(actionQueue->elementAt(i));
    actionQueue = rest;
    actionHead = 0;
}

void GUIEngine::paint(const DGraphicsPtr& g, bool topOnly) {
    const GUIEnginePtr self(this);
    const int32_t count = windows->size();
    if (count == 0) return;
    const GUIRect screen = getScreenRect();
    int32_t first = count - 1;
    // Painting starts at the highest window that is opaque and exactly fills the screen, since it
    // hides those below. If window 2 of 0 to 3 is such a one, 2 and 3 are painted; if none is, all
    // are.
    if (!topOnly) {
        first = 0;
        for (int32_t i = count - 1; i >= 0; --i) {
            GUIWidget* w = static_cast<GUIWidget*>(windows->elementAt(i));
            if (!w->seeThrough && w->getRect() == screen) {
                first = i;
                break;
            }
        }
    }
    // Held, since painting may commit states whose handlers close windows later.
    lang::DObjectArrayPtr painted(new lang::DObjectArray(count - first));
    for (int32_t i = first; i < count; ++i) painted[i - first] = windows->elementAt(i);
    // Walks the copy, so a window opened or closed during painting does not shift the indices.
    for (int32_t i = 0; i < painted->length(); ++i) {
        auto* w = static_cast<GUIWidget*>(painted[i].raw());
        w->paint(g, screen.x, screen.y, screen.width, screen.height);
        // Follows its own window directly, so a higher window still paints over it.
        w->paintScreenTop(g, screen.x, screen.y, screen.width, screen.height);
    }
}

// ---- the built-in actions ----

void GUIEngine::runAction(const GUIActionPtr& action) {
    // Types that can do without a source widget are handled in the first switch; those in the
    // second need one, apart from links and exit.
    if (!action) return;
    const GUIEnginePtr self(this);
    const GUIWidgetPtr source = action->source;
    GUIWidget* const argWidget = argumentAs<GUIWidget>(action);
    const GUIWidgetPtr argument(argWidget);
    const int32_t type = action->type, value = action->value;
    switch (type) {
    case GUI_ACTION_FIRE_SOURCE:
    case GUI_ACTION_FIRE_TOP: {
        const GUIWidgetPtr target = type == GUI_ACTION_FIRE_SOURCE ? source : getTopWindow();
        if (!target) return;
        // A value of 0 repeats the event that posted the action. The activation record goes along
        // only when the event is unchanged, because it describes that event: a click's coordinates
        // are not passed to a page-up.
        const int32_t event = value ? value : action->eventId;
        target->fireEvent(event, type == GUI_ACTION_FIRE_TOP, event == action->eventId ? action->activation : nullptr);
        return;
    }
    case GUI_ACTION_OPEN_WINDOW: return addWindow(argument, -1);
    case GUI_ACTION_CLOSE_TOP: return closeTopWindow();
    case GUI_ACTION_RESTORE:
        if (argument) argument->restoreOnOpen();
        return;
    case GUI_ACTION_ADD_TO_TOP:
        if (const GUIWidgetPtr top = getTopWindow(); top && argument) {
            // Added before the open event, so that the widget already has its parent when the
            // event is fired.
            top->addChild(argument);
            argument->fireEvent(GUI_SPOT_OPEN, true, nullptr);
        }
        return;
    case GUI_ACTION_CLOSE_WIDGET: return closeWindow(argument);
    case GUI_ACTION_FOCUS_ID:
        if (const GUIWidgetPtr top = getTopWindow())
            if (const GUIWidgetPtr found = top->findChildById(value, true)) found->requestFocus(true);
        return;
    default: break;
    }
    if (!source && type != GUI_ACTION_OPEN_LINK && type != GUI_ACTION_EXIT) return;
    switch (type) {
    case GUI_ACTION_FOCUS_NEXT: return source->focusNext();
    case GUI_ACTION_FOCUS_PREVIOUS: return source->focusPrevious();
    case GUI_ACTION_FOCUS_UP: return source->focusUp();
    case GUI_ACTION_FOCUS_DOWN: return source->focusDown();
    case GUI_ACTION_FOCUS_LEFT: return source->focusLeft();
    case GUI_ACTION_FOCUS_RIGHT: return source->focusRight();
    case GUI_ACTION_STATE_ON: return source->setState(value, true);
    case GUI_ACTION_STATE_OFF: return source->setState(value, false);
    case GUI_ACTION_SCROLL_UP:
    case GUI_ACTION_SCROLL_DOWN:
    case GUI_ACTION_SCROLL_LEFT:
    case GUI_ACTION_SCROLL_RIGHT:
    case GUI_ACTION_SCROLL_TOP:
    case GUI_ACTION_SCROLL_BOTTOM:
    case GUI_ACTION_SCROLL_LEFTMOST:
    case GUI_ACTION_SCROLL_RIGHTMOST: return runScrollAction(action, source.raw());
    case GUI_ACTION_SYNC_INDICATOR:
    case GUI_ACTION_PAGE_BY_TAP:
    case GUI_ACTION_DRAG_INDICATOR: return runIndicatorAction(action, source.raw());
    case GUI_ACTION_KEY_PRESS: {
        // Values 11 and 12 have events of their own and the others share one; the record carries
        // the value in each case.
        const int32_t event = value == 11 ? 513 : value == 12 ? 514 : GUI_SPOT_KEY_PRESS;
        source->fireEvent(event, false, lang::DObjectPtr(new GUIWidget::SActivationKeyPress(value)));
        return;
    }
    case GUI_ACTION_OPEN_LINK: {
        lang::DStringPtr link(argumentAs<lang::DString>(action));
        if (!link) return;
        // A link without a scheme separator gets the http scheme in front.
        if (link->indexOf(u"://", 0) < 0) link = u"http://" + link;
        if (const auto midlet = microedition::midlet::DMIDlet::getCurrent()) midlet->platformRequest(link);
        return;
    }
    case GUI_ACTION_EXIT:
        closeAllWindows();
        if (const auto midlet = microedition::midlet::DMIDlet::getCurrent()) midlet->running = 0;
        return;
    case GUI_ACTION_DRAG_SCROLL:
        if (action->eventId != GUI_SPOT_DRAG) return;
        // Scrolls against the drag at twice its distance: a pointer going from y 50 to 40 scrolls
        // by +20.
        if (const auto* d = dynamic_cast<const GUIWidget::SActivationDrag*>(action->activation.raw()))
            source->scrollBy(2 * (d->fromX - d->toX), 2 * (d->fromY - d->toY));
        return;
    default: return;  // 26, 28, 30, the reserved 31-33 and the screens' types
    }
}

// The step is used by the four directional scrolls; the jumps to an edge ignore it.
void GUIEngine::runScrollAction(const GUIActionPtr& action, GUIWidget* source) {
    const int32_t step = action->value;
    switch (action->type) {
    case GUI_ACTION_SCROLL_UP: return source->scrollUp(step);
    case GUI_ACTION_SCROLL_DOWN: return source->scrollDown(step);
    case GUI_ACTION_SCROLL_LEFT: return source->scrollLeft(step);
    case GUI_ACTION_SCROLL_RIGHT: return source->scrollRight(step);
    case GUI_ACTION_SCROLL_TOP: return source->scrollToTop();
    case GUI_ACTION_SCROLL_BOTTOM: return source->scrollToBottom();
    case GUI_ACTION_SCROLL_LEFTMOST: return source->scrollToLeft();
    default: return source->scrollToRight();
    }
}

// Scroll indicators: S the scrolled source, I the indicator argument, T its track.
void GUIEngine::runIndicatorAction(const GUIActionPtr& action, GUIWidget* s) {
    const GUIWidgetPtr indicator(argumentAs<GUIWidget>(action));
    const GUIWidgetPtr track = indicator ? indicator->getParentWidget() : nullptr;
    switch (action->type) {
    case GUI_ACTION_SYNC_INDICATOR: {
        if (!indicator || !track) return;
        // Content shorter than its area gives a negative range: the indicator goes to the top.
        const int32_t range = s->getScrollBounds().height - s->contentRect.height;
        // A range of 0 leaves nothing to scroll and would divide by zero below.
        if (range == 0) return;
        const int32_t position = s->scrollPos.y + s->scrollPadding[1];
        const int32_t length = track->contentRect.height - indicator->rect.height;
        // Places the indicator in proportion to the scroll position: with range 400, position 100
        // and 80 of free track it goes to 20. The product is 64-bit because it can exceed an int.
        indicator->setPosition(indicator->rect.x, int32_t(int64_t{length} * position / range));
        return;
    }
    case GUI_ACTION_PAGE_BY_TAP: {
        // Touching events repeat while the pointer is held, so a chain bound to them keeps paging.
        if (action->eventId != GUI_SPOT_CLICK && action->eventId != GUI_SPOT_TOUCHING) return;
        const auto* click = dynamic_cast<const GUIWidget::SActivationClick*>(action->activation.raw());
        if (!click) return;
        const int32_t y = click->y;
        int32_t event = 0;
        if (indicator) {
            if (!track) return;
            const GUIPoint p = indicator->positionInParent({0, 0}, false);
            // A tap on the indicator itself does nothing: at y 30 with height 20, up to 30 pages
            // up, from 50 pages down, and 31 to 49 is ignored.
            if (y <= p.y) event = GUI_SPOT_PAGEUP;
            else if (y >= p.y + indicator->rect.height) event = GUI_SPOT_PAGEDOWN;
        } else {
            // Without an indicator the source's own halves decide: for a height of 100, y 49 pages
            // up and 50 pages down.
            event = y < (s->rect.height >> 1) ? GUI_SPOT_PAGEUP : GUI_SPOT_PAGEDOWN;
        }
        if (event) s->fireEvent(event, false, nullptr);
        return;
    }
    default: {
        if (action->eventId != GUI_SPOT_DRAG || !indicator || !track) return;
        const auto* d = dynamic_cast<const GUIWidget::SActivationDrag*>(action->activation.raw());
        if (!d) return;
        const int32_t length = track->contentRect.height - indicator->rect.height;
        // An indicator as tall as its track cannot move, and the length is a divisor below.
        if (length <= 0) return;
        const GUIPoint p = indicator->positionInParent({d->toX, d->toY}, false);
        // Centres the indicator on the pointer, then keeps it within the track. With height 20,
        // length 80 and the pointer at 50, y is 40, and a range of 400 gives scroll position 200.
        int32_t y = p.y - indicator->rect.height / 2;
        y = y < 0 ? 0 : y > length ? length : y;
        const int32_t v = int32_t(int64_t{s->getScrollBounds().height - s->contentRect.height} * y / length);
        if (v < 0) return;
        s->scrollPos.y = v;
        // The target is set too, so that it agrees with the position just written.
        s->setScrollTarget(s->scrollPos.x, s->scrollPos.y);
        indicator->setPosition(indicator->rect.x, y);
        return;
    }
    }
}

// ---- resources and helpers ----

void GUIEngine::setDefaultFont(const gamelib::DImageFontPtr& font) { defaultFont = new GUIFont(font); }

void GUIEngine::setCanvas(const lang::DPtr<DCanvas>& canvas) { g_guiCanvas = canvas; }
void GUIEngine::releaseCanvas() { g_guiCanvas = nullptr; }

// Asked anew at each call, not cached; there must be a display with a current displayable.
int32_t GUIEngine::getScreenWidth() { return DDisplay::getDisplay(nullptr)->getCurrent()->getWidth(); }
int32_t GUIEngine::getScreenHeight() { return DDisplay::getDisplay(nullptr)->getCurrent()->getHeight(); }

GUIRect GUIEngine::getClip(const DGraphicsPtr& g) {
    return {g->getClipX(), g->getClipY(), g->getClipWidth(), g->getClipHeight()};
}
// Narrows the present clip, while setClip replaces it. Drawing code therefore saves with getClip,
// narrows here and restores with setClip.
void GUIEngine::clipRect(const DGraphicsPtr& g, const GUIRect& r) { g->clipRect(r.x, r.y, r.width, r.height); }
void GUIEngine::setClip(const DGraphicsPtr& g, const GUIRect& r) { g->setClip(r.x, r.y, r.width, r.height); }

// Rectangles that merely touch do not overlap: a from 0 with width 10 and b at 10 answer false.
bool GUIEngine::overlapsHorizontally(const GUIRect& a, const GUIRect& b) {
    return b.x >= a.x ? b.x < a.x + a.width : b.x + b.width > a.x;
}
bool GUIEngine::overlapsVertically(const GUIRect& a, const GUIRect& b) {
    return b.y >= a.y ? b.y < a.y + a.height : b.y + b.height > a.y;
}

// Edges far out (a saturated layout's) stay at the int range's ends instead of overflowing.
GUIRect GUIEngine::unionRect(const GUIRect& r, const GUIRect& s) {
    GUIRect u = r;
    // An empty s adds nothing, wherever it lies. An empty r is not skipped: its corner still
    // counts towards the result.
    if (s.width <= 0 || s.height <= 0) return u;
    // The corners are compared in 64 bits: (0, 0) sized 10 by 10 with (20, 5) sized 10 by 10 gives
    // (0, 0) sized 30 by 15.
    const int64_t left = std::min<int64_t>(u.x, s.x), top = std::min<int64_t>(u.y, s.y);
    const int64_t right = std::max(int64_t(u.x) + u.width, int64_t(s.x) + s.width);
    const int64_t bottom = std::max(int64_t(u.y) + u.height, int64_t(s.y) + s.height);
    u.x = int32_t(left);
    u.y = int32_t(top);
    u.width = saturatedInt(right - left);
    u.height = saturatedInt(bottom - top);
    return u;
}

int32_t GUIEngine::getLanguage() { return gamelib::DLangInfo::getLanguage(); }
void GUIEngine::addLanguageListener(const util::DCallBackPtr& callback) { gamelib::DLangInfo::addListener(callback); }

}  // namespace qmt::guilib
