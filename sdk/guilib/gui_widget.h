// GUIWidget: a node of a widget tree. Parent and children hold each other through counted
// pointers, so release or dispose must break the cycle before the last outside reference
// goes. A widget carries its rectangle in the parent, a content rectangle, a scroll
// position, committed and requested state bits with per-state skins, a label, actions bound
// to event ids, a tab order and touch flags. Every widget is listed in the engine's registry
// from construction until release or dispose. Main thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/guilib/gui_action.h"
#include "sdk/guilib/gui_animation.h"
#include "sdk/guilib/gui_text.h"
#include "sdk/guilib/gui_types.h"

namespace qmt::guilib {

using microedition::lcdui::DGraphicsPtr;

class GUIEngine;

// A skin candidate: the animation is shown when the pattern scores best against the state
// over the mask's bits; bit 31 of the mask marks a transition skin.
class GUIWidgetAnimation final : public lang::DObject {
public:
    GUIWidgetAnimation(int32_t pattern, int32_t mask, const GUIAnimationPtr& animation)
        : statePattern(pattern), stateMask(mask), animation(animation) {}
    QMT_CLASS_NAME(GUIWidgetAnimation)
    void setAnimation(const GUIAnimationPtr& a) { animation = a; }

    int32_t statePattern;
    int32_t stateMask;
    GUIAnimationPtr animation;
};
using GUIWidgetAnimationPtr = lang::DPtr<GUIWidgetAnimation>;

class GUIWidget : public lang::DObject {
public:
    // Activation records: where or how an event happened, handed on to its actions.
    class SActivationClick final : public lang::DObject {
    public:
        SActivationClick(int32_t x, int32_t y) : x(x), y(y) {}
        QMT_CLASS_NAME(GUIWidget::SActivationClick)
        int32_t x, y;
    };
    class SActivationDrag final : public lang::DObject {
    public:
        SActivationDrag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
            : fromX(fromX), fromY(fromY), toX(toX), toY(toY) {}
        QMT_CLASS_NAME(GUIWidget::SActivationDrag)
        int32_t fromX, fromY, toX, toY;
    };
    class SActivationKeyPress final : public lang::DObject {
    public:
        explicit SActivationKeyPress(int32_t keyCode) : keyCode(keyCode) {}
        QMT_CLASS_NAME(GUIWidget::SActivationKeyPress)
        int32_t keyCode;
    };

    // Id -1 and a key repeat of 200 ms.
    GUIWidget();
    // The id and a key repeat of 350 ms.
    explicit GUIWidget(int32_t id);
    ~GUIWidget() override;
    QMT_CLASS_NAME(GUIWidget)

    // Virtual operations, in slot order.
    virtual void trackPointer(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void drawBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void drawWindowBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void drawFrame(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void drawLabel(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void fitToBackground();
    virtual void fitToLabel();
    virtual void fitToContent();
    // DIllegalArgumentException for a sizeFlags value outside 0, 1, 2, 4, 6, 8, 16, 24.
    virtual void updateLayout(bool recursive);
    virtual void updateLayer(int32_t layer, const GUIRect& clip, const GUIRect& origin);
    virtual void layout();
    virtual void removeChild(const GUIWidgetPtr& child);
    virtual void layoutTree(bool invalidate, bool updateFirst);
    // True when an action of this widget or, with broadcast, of a descendant was posted.
    virtual bool fireEvent(int32_t eventId, bool broadcast, const lang::DObjectPtr& activation);
    virtual void scrollBy(int32_t dx, int32_t dy);
    virtual void update(const GUIRect& clip, const GUIRect& origin);
    virtual void paint(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t width, int32_t height);
    virtual void paintScreenTop(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t width,
                                int32_t height);
    virtual bool tick();
    virtual bool fireRepeat();
    virtual void release();
    virtual void dispose();

    // States and skins.
    bool isInState(int32_t bits) const { return (state & bits) == bits; }
    void setState(int32_t bits, bool on);
    void requestFocus(bool on);
    void commitState();
    void updateTransition();
    int32_t selectSkins(bool transition);
    GUIAnimationPtr getSkin(int32_t part) const;
    void setSkin(int32_t part, const GUIAnimationPtr& animation, int32_t pattern, int32_t mask);
    GUIAnimationPtr addImageSetSkin(int32_t part, const gamelib::DImageManagerPtr& set, int32_t animationIndex,
                                    bool loop, int32_t pattern, int32_t mask);
    GUIAnimationPtr addImageSkin(int32_t part, const microedition::lcdui::DImagePtr& image, int32_t pattern,
                                 int32_t mask);
    GUIAnimationPtr addColorSkin(int32_t part, int32_t fillColour, int32_t borderColour, int32_t pattern,
                                 int32_t mask);
    void refreshSkins();
    void clearSkinTables();

    // Geometry.
    GUIRect getRect();
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    void setPosition(int32_t x, int32_t y) { setBounds(x, y, rect.width, rect.height); }
    void setSize(int32_t width, int32_t height) { setBounds(rect.x, rect.y, width, height); }
    void setBoundsToScreen();
    void setMinSize(int32_t width, int32_t height);
    void setContentRect(int32_t x, int32_t y, int32_t width, int32_t height, bool resize);
    GUIPoint positionInParent(GUIPoint offset, bool scrolled);
    GUIPoint localToScreen(GUIPoint point);
    GUIRect localToScreen(const GUIRect& r);
    GUIRect contentToWidget(const GUIRect& r, bool scrolled) const;

    // The tree.
    // A null child is replaced by a new widget; answers the child.
    GUIWidgetPtr addChild(GUIWidgetPtr child);
    void moveChildToLayer(const GUIWidgetPtr& child, int32_t layer);
    void setLayer(int32_t layer);
    // DIndexOutOfBoundsException outside 0..2.
    util::DVectorPtr getLayerChildren(int32_t layer) const;
    GUIWidgetPtr getParentWidget() const;
    GUIWidgetPtr findChildById(int32_t id, bool recursive) const;
    bool hasAncestor(const GUIWidgetPtr& w, bool recursive) const;

    // Focus.
    void setFocusedChild(const GUIWidgetPtr& child);
    void ensureChildVisible(const GUIWidgetPtr& child);
    void focusFirst();
    void focusLast();
    void focusNext();
    void focusPrevious();
    void focusUp();
    void focusDown();
    void focusLeft();
    void focusRight();

    // Labels.
    void setLabelText(const lang::DStringPtr& text);
    void setLabelTextId(const lang::DStringPtr& key);
    void setLabelMarkup(bool markup, bool recursive);
    void setLabelLayer(int32_t layer) { labelLayer = layer; }

    // Actions.
    void setAction(int32_t eventId, const GUIActionPtr& action);
    void addAction(int32_t eventId, const GUIActionPtr& action);
    GUIActionPtr getAction(int32_t eventId) const;
    GUIActionPtr createAction(int32_t eventId, int32_t type, int32_t value, const lang::DObjectPtr& argument,
                              GUIActionCallback callback);
    GUIActionPtr createChainedAction(int32_t eventId, int32_t type, int32_t value, const lang::DObjectPtr& argument,
                                     GUIActionCallback callback);

    // Scrolling.
    void restoreOnOpen();
    void scrollUp(int32_t step);
    void scrollDown(int32_t step);
    void scrollLeft(int32_t step);
    void scrollRight(int32_t step);
    void scrollToLeft();
    void scrollToRight();
    void scrollToTop();
    void scrollToBottom();
    void setScrollTarget(int32_t x, int32_t y) { scrollTarget = {x, y}; }
    GUIRect getScrollBounds();
    void computeScrollBounds();
    void scrollStep();

    void paintLayer(const DGraphicsPtr& g, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    GUIWidgetPtr findWidgetAt(const GUIRect& clip, const GUIRect& origin, int32_t px, int32_t py);
    bool tickChildren();

    int32_t getWidth() const { return rect.width; }
    int32_t getHeight() const { return rect.height; }

    int32_t id;
    GUIWidgetPtr parent;
    // The actions by event id: a widget has a few at most, so a list serves.
    std::vector<std::pair<int32_t, GUIActionPtr>> actions;
    // The children of each layer.
    util::DVectorPtr layers[GUILayer::kCount];
    GUIWidgetPtr focusedChild;
    GUIPoint scrollPos;
    GUIPoint scrollTarget;
    GUIRect scrollBounds;
    bool scrollHorizontal = true;
    bool scrollVertical = true;
    GUIPoint minSize;
    GUIRect rect;
    GUIRect contentRect;
    int32_t binding = 0;
    int32_t alignment = 0;
    int32_t layer = 0;
    int32_t sizeFlags = 0;
    int32_t prevState = GUIStateFlags::GUI_STATE_VISIBLE | GUIStateFlags::GUI_STATE_ENABLED;
    int32_t state = prevState;
    int32_t pendingState = prevState;
    int32_t tabOrder = -1;
    util::DHashtablePtr skins;
    util::DHashtablePtr transitionSkins;
    util::DHashtablePtr steadySkins;
    int32_t labelLayer = 0;
    GUITextPtr label;
    int64_t repeatInterval;
    int64_t lastRepeatTime = 0;
    bool tickSelfFirst = false;
    bool focusableWhenDisabled = false;
    int32_t scrollPadding[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool transpForClicks = false;
    bool transpForDrag = false;
    bool allowDrag = false;
    bool touchWhenDrag = false;
    bool focusChangePending = false;
    GUIActionCallback actionCallback = nullptr;
    GUIPoint labelSizeCache;
    bool seeThrough = false;
    bool labelMarkup = true;
    // The engine's registry links: the engine that lists the widget, and its neighbours in
    // that list (GUIEngine keeps them).
    struct RegistryLinks {
        const GUIEngine* engine = nullptr;
        GUIWidget* previous = nullptr;
        GUIWidget* next = nullptr;
    } registry;

private:
    void construct();
    util::DVector& children(int32_t layer) const;
    // Calls f on every child of layers 0, 1 and 2 in list order, each held while it runs;
    // stops at the first call that answers true and answers whether one did.
    template <class F>
    bool visitChildren(F&& f) const {
        for (int32_t l = 0; l < GUILayer::kCount; ++l) {
            util::DVector& list = children(l);
            for (int32_t i = 0; i < list.size(); ++i)
                if (f(*GUIWidgetPtr(static_cast<GUIWidget*>(list.elementAt(i))))) return true;
        }
        return false;
    }
    bool visibleAnyState() const {
        return ((state | pendingState) & GUIStateFlags::GUI_STATE_VISIBLE) != 0;
    }
    bool isFocusCandidate(const GUIWidget& child) const;
    void focusChild(GUIWidget& child);
    void focusByTabOrder(bool forward);
    void focusByDirection(bool vertical, bool towardsLess);
    int32_t clampScrollX(int32_t x);
    int32_t clampScrollY(int32_t y);
    int32_t defaultStep(int32_t step, bool horizontal) const;
    void dropReferences();
};

}  // namespace qmt::guilib
