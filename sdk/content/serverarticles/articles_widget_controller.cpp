/*
 * Builds a scrolling list from an article array and runs it until it closes. One array index ties
 * everything together: article, element, animator, picture callback and the value of a tap all use
 * the same i, so the vectors must keep a slot for every article. show() builds the elements first
 * and fills them afterwards. From then on pictures come in through onImageLoaded, taps through
 * handleAction and time through tick. The listener hears of a newly opened article with false and
 * of the closing list with true.
 */
#include "sdk/content/serverarticles/articles_widget_controller.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/guilib/gui_font.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
namespace state = guilib::GUIStateFlags;

namespace {

// Binds a handler name of the layout to an action type plus an article index. The index comes back
// as action->value in handleAction, which is how elements of one and the same layout are told
// apart.
void bindIndexedHandler(const qmt::util::DHashtablePtr& handlers, const char16_t* name, int32_t type, int32_t value) {
    handlers->put(lang::DStringPtr(name), lang::DObjectPtr(new guilib::GUIEventParams(type, value, nullptr)));
}

lang::DStringPtr guidText(const Article& article) { return lang::DInteger::toString(article.id); }

}  // namespace

ArticlesWidgetController::~ArticlesWidgetController() {
    animators = nullptr;
    elements = nullptr;
    scrollContainer = nullptr;
}

Article* ArticlesWidgetController::articleAt(int32_t i) const {
    return i >= 0 && i < articleCount() ? articles->elementAt(i) : nullptr;
}

// A null article's slot holds a plain object, which fails the cast and so gives null, just as an
// index outside the list does.
GUIWidgetPtr ArticlesWidgetController::elementAt(int32_t i) const {
    if (i < 0 || i >= elements->size()) return nullptr;
    return GUIWidgetPtr(dynamic_cast<guilib::GUIWidget*>(elements->elementAt(i)));
}

// Throws for a slot without an element, so callers check the article or elementAt(i) first. All
// elements share one name table, since they come from the same layout.
GUIWidgetPtr ArticlesWidgetController::findInElement(int32_t i, const char16_t* name) const {
    const GUIWidgetPtr element = elementAt(i);
    if (!element) lang::throwNullPointerException("GUIWidget");
    return findWidget(element, elementWidgetNames, lang::DStringPtr(name));
}

int32_t ArticlesWidgetController::lastElementIndex() const {
    for (int32_t i = elements->size() - 1; i >= 0; --i)
        if (elementAt(i)) return i;
    return -1;
}

// Animators exist only after the first tap has run createAnimators; before that, any index throws.
// That method alone fills the vector, which is what allows the static cast.
ArticleWidgetAnimator* ArticlesWidgetController::animatorAt(int32_t i) const {
    if (i < 0 || i >= animators->size()) lang::throwException(lang::DArrayIndexOutOfBoundsException);
    return static_cast<ArticleWidgetAnimator*>(animators->elementAt(i));
}

GUIWidgetPtr ArticlesWidgetController::loadLayout() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    bindHandler(handlers, u"OnBackButtonClick", kBackAction);
    LoadedLayout layout = loadSdkLayout(u"gui/listWidget.wxs", handlers, *getGuiController());
    widgetNames = layout.variables;
    return layout.root;
}

void ArticlesWidgetController::show() {
    GUILibWidgetController::show();
    findWidget(root, widgetNames, lang::DStringPtr(u"backButton"))->setLabelTextId(lang::DStringPtr(u"QC-T-28"));
    const GUIWidgetPtr container = findWidget(root, widgetNames, lang::DStringPtr(u"scrollerContainer"));
    scrollContainer = lang::DPtr<guilib::GUILayout>(dynamic_cast<guilib::GUILayout*>(container.raw()));
    if (!scrollContainer) lang::throwNullPointerException("GUILayout");
    const GUIWidgetPtr pane = scrollContainer->getParentWidget();
    if (!pane) lang::throwNullPointerException("GUIWidget");
    pane->scrollPadding[2] = 0;
    // A 64th of the screen height: 640 gives 10.
    pane->scrollPadding[3] = screenHeight >> 6;
    // Held until the method ends, so that a call made from here cannot free the controller by
    // dropping the last other reference.
    const ArticlesWidgetControllerPtr self(this);
    for (int32_t i = 0; i < articleCount(); ++i) {
        Article* article = articleAt(i);
        if (!article) {
            // The vector takes no null: a plain object keeps the slot of an element never built.
            elements->addElement(lang::DObjectPtr(new lang::DObject()));
            continue;
        }
        const GUIWidgetPtr element = createElement(i);
        // The element takes its slot before its picture starts to load, so a callback that comes
        // at once already finds element i.
        elements->addElement(element);
        scrollContainer->add(element, guilib::GUISizerFlags::wxEXPAND | guilib::GUISizerFlags::wxALIGN_CENTER_HORIZONTAL,
                             0, true);
        if (article->image)
            article->image->load(AsyncImage::Listener::bind<&ArticlesWidgetController::onImageLoaded>(this),
                                 lang::DObjectPtr(new lang::DInteger(i)));
    }
    // The common width must be known before the elements are filled, because updateElementImage
    // sizes each picture box to it.
    updateMaxImageWidth();
    fillElements();
}

// Each element gets a handler table of its own, as the bound values carry its index. The full text
// starts hidden and is shown by expandElement.
GUIWidgetPtr ArticlesWidgetController::createElement(int32_t i) {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    bindIndexedHandler(handlers, u"OnElementClick", kElementAction, i);
    bindIndexedHandler(handlers, u"OnGotoBtnClick", kGotoAction, i);
    LoadedLayout layout = loadSdkLayout(u"gui/listElement.wxs", handlers, *getGuiController());
    // The table of the first element serves all later ones. close() drops it, so a list shown
    // again takes a fresh one.
    if (!elementWidgetNames) elementWidgetNames = layout.variables;
    findWidget(layout.root, elementWidgetNames, lang::DStringPtr(u"fullTextContainer"))
        ->setState(state::GUI_STATE_VISIBLE, false);
    return layout.root;
}

void ArticlesWidgetController::fillElements() {
    for (int32_t i = 0; i < articleCount(); ++i) {
        Article* article = articleAt(i);
        if (!article) continue;
        findInElement(i, u"titleTextField")->setLabelText(article->title);
        findInElement(i, u"textPanel")->setLabelText(article->description);
        if (!article->image) findInElement(i, u"gotoBtn")->setState(state::GUI_STATE_VISIBLE, false);
        updateElementImage(i);
        // An article read earlier gets its read look here; setting its flag once more changes
        // nothing.
        if (article->read) markRead(i);
    }
}

// Counts again from zero, so the width can shrink as well as grow. Pictures 120 and 200 wide give
// 200; articles without a picture do not take part.
void ArticlesWidgetController::updateMaxImageWidth() {
    maxImageWidth = 0;
    for (int32_t i = 0; i < articleCount(); ++i)
        if (Article* article = articleAt(i); article && article->image)
            maxImageWidth = std::max(maxImageWidth, article->image->getWidth());
}

// Does nothing for an index without both an article and an element. That happens while show() is
// still adding elements and after close() has emptied them.
void ArticlesWidgetController::updateElementImage(int32_t i) {
    if (i < 0 || i >= elements->size() || i >= articleCount()) return;
    Article* article = articleAt(i);
    if (!article || !article->image || !elementAt(i)) return;
    const AsyncImagePtr picture = article->image;
    const int32_t w = picture->getWidth();
    const int32_t h = picture->getHeight();
    // The box takes the common width and the picture keeps its own: a 120x80 picture in a list
    // whose widest is 200 gets a 200x80 box around a 120x80 image.
    const GUIWidgetPtr box = findInElement(i, u"imagePanel");
    box->sizeFlags = 0;
    box->setSize(maxImageWidth, h);
    box->setMinSize(maxImageWidth, h);
    const GUIWidgetPtr image = findInElement(i, u"image");
    image->sizeFlags = 0;
    image->setSize(w, h);
    image->setMinSize(w, h);
    // Until the picture has arrived only the sizes are set, which already reserves its space.
    if (const qmt::microedition::lcdui::DImagePtr loaded = picture->getImage()) {
        image->sizeFlags = guilib::GUISizeFlags::fit_back;
        image->addImageSkin(guilib::GUISkinPart::GUI_ANIM_BACKGROUND, loaded, 0, 0);
        image->refreshSkins();
    }
}

void ArticlesWidgetController::onImageLoaded(AsyncImage*, lang::DObject* user) {
    auto* index = dynamic_cast<lang::DInteger*>(user);
    if (!index || !elements) return;
    const int32_t before = maxImageWidth;
    updateMaxImageWidth();
    // With the widest picture unchanged, only this element needs new sizes. If the width was 200,
    // a picture of 150 touches one element, while one of 240 resizes every box.
    if (maxImageWidth == before) return updateElementImage(index->intValue());
    for (int32_t i = 0; i < elements->size(); ++i) updateElementImage(i);
}

// Needs both an article and an element at i. Sets the flag that the read counts go by, then the
// element's read state and the title font, which must be present in the GUI's font table.
void ArticlesWidgetController::markRead(int32_t i) {
    articleAt(i)->read = true;
    elementAt(i)->setState(state::GUI_STATE_USER1, true);
    lang::DObject* font = getGuiController()->getFontHash()->get(lang::DStringPtr(u"/img/QCHeadlineRed"));
    if (!font) lang::throwNullPointerException("DImageFont");
    // A title without text has no label to draw in that font.
    if (const GUIWidgetPtr title = findInElement(i, u"titleTextField"); title->label)
        title->label->setFont(guilib::GUIFontPtr(
            new guilib::GUIFont(qmt::gamelib::DImageFontPtr(static_cast<qmt::gamelib::DImageFont*>(font)))));
}

// Null articles get an animator too, so that positions in this vector stay equal to article
// indexes.
void ArticlesWidgetController::createAnimators() {
    for (int32_t i = 0; i < elements->size(); ++i)
        animators->addElement(lang::DObjectPtr(new ArticleWidgetAnimator(this, i)));
}

void ArticlesWidgetController::onElementClick(int32_t i) {
    // The listener called at the end may let go of the list; this reference keeps it alive until
    // the method returns.
    const ArticlesWidgetControllerPtr self(this);
    Article* article = articleAt(i);
    if (!article || !elementAt(i)) return;
    if (animators->isEmpty()) createAnimators();
    // A tap in mid-animation turns it round: an opening element starts to close, a closing one
    // opens again. Closing returns from here, so it neither logs nor calls the listener.
    switch (animatorAt(i)->getState()) {
        case ArticleWidgetAnimator::kOpening:
        case ArticleWidgetAnimator::kOpen: return collapseElement(i);
        case ArticleWidgetAnimator::kIdle:
        case ArticleWidgetAnimator::kClosing:
        case ArticleWidgetAnimator::kClosed:
            expandElement(i);
            // The article is marked before the listener runs, so a recount made there already
            // includes it.
            markRead(i);
            Utils::logEvent(lang::DStringPtr(u"news_details"), guidText(*article));
            break;
        default: lang::throwException(lang::DIllegalStateException);
    }
    // A single article without a picture is the whole news: nothing for the caller to recount.
    if (articleCount() == 1 && !article->image) return;
    if (listener.isSet()) listener.invoke(lang::DObjectPtr(this), lang::DObjectPtr(articles.raw()), false);
}

void ArticlesWidgetController::expandElement(int32_t i) {
    // The text is made visible and the widget tree updated before the animator is prepared, so
    // that it starts with the full text in place.
    findInElement(i, u"fullTextContainer")->setState(state::GUI_STATE_VISIBLE, true);
    root->update(guilib::GUIRect{}, guilib::GUIRect{});
    ArticleWidgetAnimator* animator = animatorAt(i);
    animator->prepare();
    animator->open(kAnimationMs, ArticleAnimatorDelegate::bind<&ArticlesWidgetController::onElementExpanded>(this));
}

// The full text stays visible while the element closes; onElementCollapsed hides it when the
// animator reports the end.
void ArticlesWidgetController::collapseElement(int32_t i) {
    animatorAt(i)->close(kAnimationMs,
                         ArticleAnimatorDelegate::bind<&ArticlesWidgetController::onElementCollapsed>(this));
}

void ArticlesWidgetController::onElementCollapsed(int32_t i) {
    findInElement(i, u"fullTextContainer")->setState(state::GUI_STATE_VISIBLE, false);
}

void ArticlesWidgetController::openLink(int32_t i) {
    Article* article = articleAt(i);
    if (!article) return;
    const ArticlesButtonPtr download = article->findButton(lang::DStringPtr(u"download"));
    // Without a "download" button there is no link: the tap opens and logs nothing.
    if (!download) return;
    Utils::platformRequest(download->action);
    Utils::logEvent(lang::DStringPtr(u"news_jump"), guidText(*article));
}

// For the two element actions the value is the article index bound in createElement. Other action
// types are ignored.
void ArticlesWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    switch (action->type) {
        case kBackAction: return close();
        case kElementAction: return onElementClick(action->value);
        case kGotoAction: return openLink(action->value);
        default: return;
    }
}

void ArticlesWidgetController::tick(int64_t elapsedMs) {
    const ArticlesWidgetControllerPtr self(this);
    GUILibWidgetController::tick(elapsedMs);
    // The size is read again on every pass: if a tick leads to close(), the emptied vector ends
    // the loop.
    for (int32_t i = 0; animators && i < animators->size(); ++i) animatorAt(i)->tick(elapsedMs);
}

// The list is emptied before the base class closes, so pictures that arrive later find no element
// to update. The listener comes last and still gets the articles, which are kept.
void ArticlesWidgetController::close() {
    const ArticlesWidgetControllerPtr self(this);
    elements->removeAllElements();
    animators->removeAllElements();
    elementWidgetNames = nullptr;
    widgetNames = nullptr;
    GUILibWidgetController::close();
    if (listener.isSet()) listener.invoke(lang::DObjectPtr(this), lang::DObjectPtr(articles.raw()), true);
}

}  // namespace com::brightkeel::sdk::gui
