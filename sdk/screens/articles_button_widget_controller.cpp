/*
 * Builds the news button from its layout, skins it out of one image set and places it at an anchor
 * point. show() loads the widgets, then chooses pictures for newCount and ends in placeButton(),
 * which setPosition() runs again for a new point. Placement reads the rectangles of the button and
 * its badge, so the skins have to be set before it. Pointer events are tested against the button
 * and drive its touched state; type 1 ends the touch and calls onTap.
 */
#include "sdk/screens/articles_button_widget_controller.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
using qmt::gamelib::DImageManagerPtr;
namespace state = guilib::GUIStateFlags;

namespace {

// Action types for the layout's two handler names; handleAction() ignores both, as taps are
// reported from pointerEvent().
constexpr int32_t kClickAction = GUIActionBase + 1;
constexpr int32_t kTouchAction = GUIActionBase + 2;

int32_t entryOf(const DImageManagerPtr& set, const char16_t* name) {
    return set->getAnimationIndex(lang::DStringPtr(name));
}

}  // namespace

GUIWidgetPtr ArticlesButtonWidgetController::named(const char16_t* name) const {
    const GUIWidgetPtr w = findWidget(root, widgetNames, lang::DStringPtr(name));
    if (!w) lang::throwNullPointerException("GUIWidget");
    return w;
}

GUIWidgetPtr ArticlesButtonWidgetController::loadLayout() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    bindHandler(handlers, u"OnArticlesBtnClick", kClickAction);
    bindHandler(handlers, u"OnArticlesBtnTouch", kTouchAction);
    LoadedLayout layout = loadSdkLayout(u"gui/articlesButtonPanel.wxs", handlers, *getGuiController());
    widgetNames = layout.variables;
    return layout.root;
}

void ArticlesButtonWidgetController::show() {
    root = loadLayout();
    layout();
    setupPictures();
}

void ArticlesButtonWidgetController::setupPictures() {
    const DImageManagerPtr set(static_cast<qmt::gamelib::DImageManager*>(
        getGuiController()->getImageManagerHash()->get(lang::DStringPtr(u"/img/newsBtn"))));
    if (!set) lang::throwNullPointerException("DImageManager");
    const bool hasNews = newCount > 0;
    const int32_t normal = entryOf(set, u"news_but");
    // Required even when the news picture will be used, so a set without it fails for every
    // newCount.
    if (normal < 0) lang::throwException(lang::DIllegalStateException);
    const int32_t withNews = entryOf(set, u"news_but_has_news");
    // With newCount 3 but no "news_but_has_news" the button keeps its normal look, while the badge
    // below can still appear.
    const bool newsPictures = hasNews && withNews != -1;

    const GUIWidgetPtr button = named(u"ArticlesButton");
    button->addImageSetSkin(guilib::GUISkinPart::GUI_ANIM_BACKGROUND, set, newsPictures ? withNews : normal, true, 0,
                            0);
    // Follows the look chosen above rather than newCount, so a touch does not mix the two looks.
    const int32_t pressed = entryOf(set, newsPictures ? u"news_but_has_news_pressed" : u"news_but_pressed");
    if (pressed >= 0)
        button->addImageSetSkin(guilib::GUISkinPart::GUI_ANIM_BACKGROUND, set, pressed, false,
                                state::GUI_STATE_TOUCHED, state::GUI_STATE_TOUCHED);
    button->refreshSkins();

    const GUIWidgetPtr counter = named(u"Counter");
    counter->setState(state::GUI_STATE_VISIBLE, false);
    if (const int32_t badge = entryOf(set, u"new_messages_counter"); hasNews && badge >= 0) {
        counter->addImageSetSkin(guilib::GUISkinPart::GUI_ANIM_BACKGROUND, set, badge, true, 0, 0);
        counter->refreshSkins();
        counter->setState(state::GUI_STATE_VISIBLE, true);
        // The badge's offset point: where its picture starts in the set, relative to the button's.
        const qmt::gamelib::DAnimationPtr picture = set->getAnimation(badge);
        counter->setPosition(picture->minX, picture->minY);
        named(u"CounterText")->setLabelText(lang::DInteger::toString(newCount));
    }
    placeButton();
}

void ArticlesButtonWidgetController::placeButton() {
    const GUIWidgetPtr button = named(u"ArticlesButton");
    const GUIWidgetPtr counter = named(u"Counter");
    const GUIRect b = button->getRect();
    const GUIRect c = counter->getRect();
    const bool badgeShown = counter->isInState(state::GUI_STATE_VISIBLE);
    int32_t px = x, py = y;
    // An anchor of 0 takes the point as the button's top left corner. In each direction the first
    // matching bit wins, the centre before the edges.
    if (anchor > 0) {
        if (anchor & kHCenter) {
            px = x - (b.width >> 1);
        } else if (anchor & kRight) {
            px = x - b.width;
            // Keeps a badge that sticks out on the right inside the anchor point. With x = 300, a
            // button 60 wide and a badge at 45 that is 25 wide, the badge ends at 70, so px goes
            // from 240 to 230.
            if (badgeShown && c.x + c.width > b.width) px -= c.x + c.width - b.width;
        } else if (anchor & kLeft) {
            if (badgeShown && c.x < 0) px = x - c.x;
        }
        // The vertical corrections follow the badge's rectangle, shown or not.
        if (anchor & kVCenter) {
            py = y - (b.height >> 1);
        } else if (anchor & kBottom) {
            py = y - b.height;
            if (c.y + c.height > b.height) py -= c.y + c.height - b.height;
        } else if (anchor & kTop) {
            if (c.y < 0) py = y - c.y;
        }
    }
    button->setPosition(px, py);
}

void ArticlesButtonWidgetController::setPosition(const Point& p) {
    x = p.x;
    y = p.y;
    placeButton();
}

void ArticlesButtonWidgetController::paint(const DGraphicsPtr& g) {
    if (root) root->paint(g, 0, 0, 0, 0);
}

// While touched, the button claims every point, so a pointer that has slid off it still gets its
// type 1 event through to pointerEvent().
bool ArticlesButtonWidgetController::containsPoint(int32_t px, int32_t py) {
    const GUIWidgetPtr button = named(u"ArticlesButton");
    const GUIRect r = button->getRect();
    if (r.x <= px && px <= r.x + r.width && r.y <= py && py <= r.y + r.height) return true;
    return button->isInState(state::GUI_STATE_TOUCHED);
}

bool ArticlesButtonWidgetController::pointerEvent(int32_t type, int32_t px, int32_t py) {
    if (!containsPoint(px, py)) return false;
    // Keeps the controller alive while onTap runs, since the callback may close it.
    const lang::DPtr<ArticlesButtonWidgetController> self(this);
    const GUIWidgetPtr button = named(u"ArticlesButton");
    if (type == 1) {
        // Cleared before the callback, as containsPoint() would otherwise go on claiming every
        // point.
        button->setState(state::GUI_STATE_TOUCHED, false);
        if (onTap.isSet()) onTap.invoke(lang::DObjectPtr(this));
    } else if (type == 0) {
        button->setState(state::GUI_STATE_TOUCHED, true);
    }
    return true;
}

void ArticlesButtonWidgetController::close() {
    const lang::DPtr<ArticlesButtonWidgetController> self(this);
    // Root is cleared after the disposal, so a second close() does not dispose the tree again and
    // paint() draws nothing.
    if (root) root->dispose();
    root = nullptr;
    widgetNames = nullptr;
    WidgetController::close();
}

}  // namespace com::brightkeel::sdk::gui
