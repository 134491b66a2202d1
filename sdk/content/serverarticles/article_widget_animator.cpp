#include "sdk/content/serverarticles/article_widget_animator.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;

ArticleWidgetAnimator::ArticleWidgetAnimator(ArticlesWidgetController* owner, int32_t index) : index(index) {
    if (!owner) lang::throwNullPointerException("ArticlesWidgetController");
    if (!owner->scrollContainer) lang::throwNullPointerException("GUILayout");
    controller = owner->weakPointer();
    scrollContainer = owner->scrollContainer->weakPointer();
}

lang::DPtr<ArticlesWidgetController> ArticleWidgetAnimator::getController() const {
    const lang::DObjectPtr c = controller.get();
    if (!c) lang::throwNullPointerException("ArticlesWidgetController");
    return lang::DPtr<ArticlesWidgetController>(static_cast<ArticlesWidgetController*>(c.raw()));
}

GUIWidgetPtr ArticleWidgetAnimator::getFullTextContainer() const {
    const lang::DObjectPtr w = fullTextContainer.get();
    if (!w) lang::throwNullPointerException("GUIWidget");
    return GUIWidgetPtr(static_cast<guilib::GUIWidget*>(w.raw()));
}

int32_t ArticleWidgetAnimator::position() const {
    return getController()->animators->indexOf(lang::DObjectPtr(const_cast<ArticleWidgetAnimator*>(this)));
}

void ArticleWidgetAnimator::setHeight(int32_t h) {
    const GUIWidgetPtr part = getFullTextContainer();
    part->setMinSize(part->getRect().width, h);
    currentHeight = h;
    scrollPending = true;
}

void ArticleWidgetAnimator::prepare() {
    if (prepared) return;
    const lang::DPtr<ArticlesWidgetController> list = getController();
    if (index < 0 || index >= list->elements->size()) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    const GUIWidgetPtr part = list->findInElement(index, u"fullTextContainer");
    const GUIWidgetPtr text = list->findInElement(index, u"textPanel");
    const GUIWidgetPtr button = list->findInElement(index, u"gotoBtn");
    if (!part || !text || !button) lang::throwNullPointerException("GUIWidget");
    fullTextContainer = part->weakPointer();
    const int32_t buttonHeight = button->getRect().height;
    openHeight = text->getRect().height + (buttonHeight >> 2) +
                 (button->isInState(guilib::GUIStateFlags::GUI_STATE_VISIBLE) ? buttonHeight : 0);
    setHeight(0);
    const GUIWidgetPtr pane =
        ArticlesWidgetController::findWidget(list->root, list->widgetNames, lang::DStringPtr(u"scrollerPane"));
    if (!pane) lang::throwNullPointerException("GUIWidget");
    paneTop = pane->localToScreen(guilib::GUIPoint{0, 0}).y;
    paneBottom = pane->localToScreen(guilib::GUIPoint{0, pane->getRect().height}).y;
    prepared = true;
}

void ArticleWidgetAnimator::open(int32_t durationMs, ArticleAnimatorDelegate completion) {
    if (state == kOpening || state == kOpen) return;
    openCompletion = completion;
    duration = durationMs;
    targetHeight = openHeight;
    startHeight = closedHeight;
    state = kOpening;
    // Without an open height there is no way to cover: the next tick finishes.
    elapsed = openHeight == 0 ? duration
                              : static_cast<int32_t>(static_cast<double>(duration) * currentHeight / openHeight);
    setHeight(currentHeight);
    markLastAnimated();
}

void ArticleWidgetAnimator::close(int32_t durationMs, ArticleAnimatorDelegate completion) {
    if (state == kClosing || state == kClosed) return;
    closeCompletion = completion;
    duration = durationMs;
    state = kClosing;
    elapsed = openHeight == 0
                  ? duration
                  : static_cast<int32_t>((1 - static_cast<double>(currentHeight) / openHeight) * duration);
    targetHeight = closedHeight;
    startHeight = openHeight;
    markLastAnimated();
}

void ArticleWidgetAnimator::markLastAnimated() { lastAnimatedIndex = position(); }

void ArticleWidgetAnimator::tick(int64_t dt) {
    const lang::DPtr<ArticleWidgetAnimator> self(this);
    if (scrollPending) {
        keepVisible();
        scrollPending = false;
    }
    if (state == kIdle || state == kOpen || state == kClosed) return;
    if (elapsed >= duration) return finish();
    const double p = static_cast<double>(elapsed) / static_cast<double>(duration);
    double h = 0;
    if (state == kOpening)
        h = (targetHeight - startHeight) * p;
    else if (state == kClosing)
        h = (1 - p) * (startHeight - targetHeight);
    else
        lang::throwException(lang::DIllegalStateException);
    setHeight(static_cast<int32_t>(h));
    elapsed += dt;
}

void ArticleWidgetAnimator::finish() {
    if (state == kOpening) {
        state = kOpen;
        setHeight(openHeight);
        if (openCompletion.isSet()) openCompletion.invoke(index);
    } else if (state == kClosing) {
        state = kClosed;
        setHeight(closedHeight);
        if (closeCompletion.isSet()) closeCompletion.invoke(index);
    } else {
        lang::throwException(lang::DIllegalStateException);
    }
    elapsed = 0;
}

void ArticleWidgetAnimator::keepVisible() {
    if (state != kOpening && state != kOpen) return;
    if (lastAnimatedIndex != position()) return;
    const lang::DPtr<ArticlesWidgetController> list = getController();
    const GUIWidgetPtr part = getFullTextContainer();
    const int32_t top = part->localToScreen(guilib::GUIPoint{0, 0}).y;
    const int32_t bottom = top + part->getRect().height;
    const lang::DObjectPtr container = scrollContainer.get();
    if (!container) lang::throwNullPointerException("GUILayout");
    const GUIWidgetPtr pane = static_cast<guilib::GUIWidget*>(container.raw())->getParentWidget();
    if (!pane) lang::throwNullPointerException("GUIWidget");
    const int32_t limit = paneBottom - pane->scrollPadding[3];
    if (bottom <= limit) return;
    int32_t d = bottom - limit;
    const GUIWidgetPtr element = list->elementAt(index);
    if (!element) lang::throwNullPointerException("GUIWidget");
    const int32_t elementTop = element->localToScreen(guilib::GUIPoint{0, 0}).y;
    if (elementTop - d < paneTop) d = elementTop - paneTop;
    if (index < list->lastElementIndex()) {
        // A step of 0 is the pane's default step: an element whose top already reached the
        // pane's top would be pushed out of it.
        if (d > 0) pane->scrollDown(d);
    } else {
        pane->scrollToBottom();
    }
}

}  // namespace com::brightkeel::sdk::gui
