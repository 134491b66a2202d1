// ArticleWidgetAnimator: opens and closes the full-text part of one element of the articles
// list by animating its minimum height, and while the element opens keeps the growing part
// inside the list's scroll pane. All measuring happens once, in prepare; the scroll
// correction runs at the next tick, once the layout has taken the new height. Only the
// animator that started last (lastAnimatedIndex, one value for the process: one list is open
// at a time) corrects the scroll. Main thread only.
#pragma once

#include <cstdint>

#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ArticlesWidgetController;

// (element index).
using ArticleAnimatorDelegate = lang::WeakDelegateOf<void(int32_t)>;

class ArticleWidgetAnimator final : public lang::DObject {
public:
    enum State : int32_t { kIdle = 0, kOpening = 1, kOpen = 2, kClosing = 3, kClosed = 4 };

    // DNullPointerException for a null controller or a controller without its scroll container.
    ArticleWidgetAnimator(ArticlesWidgetController* controller, int32_t index);
    QMT_CLASS_NAME(ArticleWidgetAnimator)

    // Measures the element and the pane once; later calls do nothing.
    void prepare();
    // Ignored while opening or open; continues from the present height.
    void open(int32_t durationMs, ArticleAnimatorDelegate completion);
    // Ignored while closing or closed; continues from the present height.
    void close(int32_t durationMs, ArticleAnimatorDelegate completion);
    void tick(int64_t elapsedMs);
    int32_t getState() const { return state; }

    static inline int32_t lastAnimatedIndex = -1;

    bool prepared = false;
    lang::DWeakPointer controller;
    lang::DWeakPointer scrollContainer;
    lang::DWeakPointer fullTextContainer;
    int32_t index;
    int32_t state = kIdle;
    int64_t elapsed = 0;
    int64_t duration = 0;
    int32_t openHeight = 0;
    int32_t closedHeight = 0;
    int32_t paneTop = 0;
    int32_t paneBottom = 0;
    int32_t targetHeight = 0;
    int32_t startHeight = 0;
    int32_t currentHeight = 0;
    bool scrollPending = false;
    ArticleAnimatorDelegate openCompletion;
    ArticleAnimatorDelegate closeCompletion;

private:
    void setHeight(int32_t h);
    void finish();
    void keepVisible();
    void markLastAnimated();
    lang::DPtr<ArticlesWidgetController> getController() const;
    guilib::GUIWidgetPtr getFullTextContainer() const;
    int32_t position() const;
};
using ArticleWidgetAnimatorPtr = lang::DPtr<ArticleWidgetAnimator>;

}  // namespace com::brightkeel::sdk::gui
