// GUIEngine: the one process-wide root of the GUI library. It owns the window stack (index
// 0 at the bottom, the last one on top), the registry of live widgets, the queue of posted
// actions, the string table and the default font. Pointer and key events are only recorded
// as they arrive (in statics, so that they can come before the engine exists);
// processInput turns the recorded state into widget events once per frame, for the top
// window only. Main thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "framework/ostrel/gamelib/src/gamelib/image_set.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"
#include "sdk/guilib/gui_font.h"
#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

class GUIEngine;
using GUIEnginePtr = lang::DPtr<GUIEngine>;

class GUIEngine final : public lang::DObject {
public:
    static constexpr int kKeyQueueSize = 1024;
    static constexpr int kDragThreshold = 5;
    // Draining stops after this many actions in one frame, so that actions posting each
    // other cannot hold the frame; the rest stay queued for the next frames.
    static constexpr int kActionsPerFrame = 10000;

    ~GUIEngine() override;

    // Made (and initialised) on first use.
    static GUIEnginePtr getInstance();
    // The engine when one exists, without making it.
    static GUIEngine* peekInstance();
    // Releases every registered widget and drops the engine; the next getInstance makes a
    // fresh one.
    static void shutdown();

    // Windows.
    void addWindow(const GUIWidgetPtr& window, int32_t index);
    void removeWindow(const GUIWidgetPtr& window);
    void closeTopWindow();
    void closeWindow(const GUIWidgetPtr& widget);
    void closeAllWindows();
    GUIWidgetPtr getTopWindow() const;
    int32_t getWindowCount() const { return windows->size(); }
    const util::DVectorPtr& getWindows() const { return windows; }

    // The registry of live widgets, in construction order; each listed once (by identity).
    void registerWidget(const GUIWidgetPtr& widget);
    static void unregisterWidget(const GUIWidgetPtr& widget);
    int32_t registeredCount() const { return registryCount; }
    bool isRegistered(const GUIWidget* widget) const { return widget && widget->registry.engine == this; }

    // Input entry points: they only record.
    static void pointerPressed(int32_t x, int32_t y);
    static void pointerReleased(int32_t x, int32_t y);
    static void pointerDragged(int32_t x, int32_t y);
    static void keyPressed(int32_t keyCode);
    static void keyReleased(int32_t keyCode);
    // Cancels held keys and a press in progress; the key queue and positions stay.
    static void clearInputState();
    void setPressedWidget(const GUIWidgetPtr& widget);

    // Frame operations.
    void processInput();
    void postAction(const GUIActionPtr& action);
    // The next queued action that its callback did not consume, or null.
    GUIActionPtr nextAction();
    int32_t queuedActionCount() const { return actionQueue->size() - actionHead; }
    void runAction(const GUIActionPtr& action);
    void paint(const DGraphicsPtr& g, bool topOnly);

    const util::DStringManagerPtr& getStringManager() const { return stringManager; }
    void setStringManager(const util::DStringManagerPtr& m) { stringManager = m; }
    const GUIFontPtr& getDefaultFont() const { return defaultFont; }
    void setDefaultFont(const gamelib::DImageFontPtr& font);
    static void setCanvas(const lang::DPtr<microedition::lcdui::DCanvas>& canvas);
    static void releaseCanvas();

    // Asked of the display's current displayable on every call.
    static int32_t getScreenWidth();
    static int32_t getScreenHeight();
    static GUIRect getScreenRect() { return {0, 0, getScreenWidth(), getScreenHeight()}; }
    static GUIRect getClip(const DGraphicsPtr& g);
    static void clipRect(const DGraphicsPtr& g, const GUIRect& r);
    static void setClip(const DGraphicsPtr& g, const GUIRect& r);
    static bool overlapsHorizontally(const GUIRect& a, const GUIRect& b);
    static bool overlapsVertically(const GUIRect& a, const GUIRect& b);
    static GUIRect unionRect(const GUIRect& r, const GUIRect& s);
    static int32_t getLanguage();
    static void addLanguageListener(const util::DCallBackPtr& callback);

    // Takes a listed widget out of the registry and drops the registry's count of it.
    void unlinkWidget(GUIWidget* widget);
    // The registry: a list through the widgets' own links (GUIWidget::registry), each
    // listed widget counted once by it, so that a layout of thousands of widgets lists and
    // drops each one in constant time and without an allocation.
    GUIWidget* registryFirst = nullptr;
    GUIWidget* registryLast = nullptr;
    int32_t registryCount = 0;
    util::DVectorPtr windows;
    int32_t language = 0;
    util::DVectorPtr actionQueue;
    // Entries before it have been handed out; the queue is emptied whenever it is drained,
    // so that taking an action costs no shift of the rest.
    int32_t actionHead = 0;
    util::DStringManagerPtr stringManager;
    GUIFontPtr defaultFont;
    GUIWidgetPtr pressedWidget;
    GUIWidgetPtr dragTarget;
    bool wasDown;
    bool pressStarted = false;
    bool pressHeld = false;
    bool pressEnded = false;
    GUIPoint dragAnchor;
    int32_t dragState = 0;
    int32_t dragThreshold = kDragThreshold;
    // Actions handed out since the last processInput.
    int32_t actionsThisFrame = 0;

    // The recorded input, one set per process.
    struct KeyEntry {
        int32_t keyCode;
        bool pressed;
    };
    static inline bool pointerDown = false;
    static inline bool pointerMoving = false;
    static inline GUIPoint pointerPos;
    static inline GUIPoint pointerPrevPos;
    static inline KeyEntry keyQueue[kKeyQueueSize];
    static inline int32_t keyWriteIndex = -1;
    static inline int32_t keyReadIndex = -1;
    static inline int32_t lastKeyCode = 0;
    static inline bool keyUpHeld = false, keyDownHeld = false, keyLeftHeld = false, keyRightHeld = false,
                       keySelectHeld = false, softLeftHeld = false, softRightHeld = false;
    static inline bool keyPressSeen = false;

private:
    GUIEngine();
    void init();
    static void queueKey(int32_t keyCode, bool pressed);
    static void applyKey(const KeyEntry& entry);
    void firePointerEvents();
    void dropHandedOutActions();
    void runScrollAction(const GUIActionPtr& action, GUIWidget* source);
    void runIndicatorAction(const GUIActionPtr& action, GUIWidget* source);
};

}  // namespace qmt::guilib
