// ArticlesWidgetController: the news articles as a full-screen list in a scroll pane. Each
// article is one element built from "gui/listElement.wxs": its title, its picture (loaded
// while the list is open, boxed to the widest picture so that all line up) and a hidden
// full text that a tap opens and the next tap closes (ArticleWidgetAnimator). Opening marks
// the article read and tells the caller; the link button hands the "download" link to the
// platform. Null entries of the article array get no element; handler values and the
// elements' and animators' positions stay array indexes (a null entry keeps an empty slot).
#pragma once

#include <cstdint>

#include "sdk/content/serverarticles/articles_controllers.h"
#include "sdk/content/serverarticles/article_widget_animator.h"

namespace com::brightkeel::sdk {
class AsyncImage;
}

namespace com::brightkeel::sdk::gui {

class ArticlesWidgetController final : public GUILibWidgetController {
public:
    static constexpr int32_t kBackAction = GUIActionBase + 1;
    static constexpr int32_t kElementAction = GUIActionBase + 2;
    static constexpr int32_t kGotoAction = GUIActionBase + 3;
    static constexpr int32_t kAnimationMs = 1000;

    ArticlesWidgetController(GUIController* gui, const ArticleArrayPtr& articles, ArticlesDelegate listener)
        : GUILibWidgetController(gui),
          articles(articles),
          listener(listener),
          elements(new qmt::util::DVector()),
          animators(new qmt::util::DVector()) {}
    ~ArticlesWidgetController() override;
    QMT_CLASS_NAME(ArticlesWidgetController)

    // Runs again, and calls the listener again, when a covered list closes later.
    void close() override;
    void show() override;
    void tick(int64_t elapsedMs) override;
    bool isFullScreen() override { return true; }
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;

    // The picture of article i arrived; user is its index as a DInteger.
    void onImageLoaded(AsyncImage* image, lang::DObject* user);
    void onElementClick(int32_t i);
    void onElementCollapsed(int32_t i);
    void onElementExpanded(int32_t) {}

    // The element of article i; null for a null article or an index outside the list.
    guilib::GUIWidgetPtr elementAt(int32_t i) const;
    // A named widget of element i's layout.
    guilib::GUIWidgetPtr findInElement(int32_t i, const char16_t* name) const;
    // The position of the last element built; -1 without one.
    int32_t lastElementIndex() const;
    Article* articleAt(int32_t i) const;

    ArticleArrayPtr articles;
    ArticlesDelegate listener;
    qmt::util::DHashtablePtr widgetNames;
    qmt::util::DHashtablePtr elementWidgetNames;
    lang::DPtr<guilib::GUILayout> scrollContainer;
    qmt::util::DVectorPtr elements;
    int32_t maxImageWidth = 0;
    qmt::util::DVectorPtr animators;

private:
    guilib::GUIWidgetPtr createElement(int32_t i);
    void fillElements();
    void updateElementImage(int32_t i);
    void updateMaxImageWidth();
    void markRead(int32_t i);
    void createAnimators();
    void expandElement(int32_t i);
    void collapseElement(int32_t i);
    void openLink(int32_t i);
    ArticleWidgetAnimator* animatorAt(int32_t i) const;
    int32_t articleCount() const { return articles ? articles->length() : 0; }
};
using ArticlesWidgetControllerPtr = lang::DPtr<ArticlesWidgetController>;

}  // namespace com::brightkeel::sdk::gui
