/*
 * Builds, sizes, places and takes down the nodes of a widget tree. updateLayout picks a fitting
 * mode from sizeFlags; the fitting methods set contentRect and let rect follow, and a changed size
 * goes out as a resize event, on which fireEvent recomputes the scroll bounds. Positions are
 * relative to the parent and become screen positions by climbing the parent chain through
 * positionInParent. Children are listed by layer, so a child's layer field, its parent pointer and
 * the list that holds it have to agree.
 */
#include "sdk/guilib/gui_widget.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/guilib/gui_engine.h"

namespace qmt::guilib {

using namespace GUIStateFlags;
using namespace GUISizeFlags;

namespace {
constexpr int32_t kIdRepeatMs = 350;
constexpr int32_t kDefaultRepeatMs = 200;
}  // namespace

GUIWidget::GUIWidget() : id(-1), repeatInterval(kDefaultRepeatMs) { construct(); }

GUIWidget::GUIWidget(int32_t widgetId) : id(widgetId), repeatInterval(kIdRepeatMs) { construct(); }

// The skin table is made with the first skin (setSkin): most widgets of a layout (sizers,
// their items) never get one.
void GUIWidget::construct() {
    // The lists are made before the widget is registered, because children() raises on a null list
    // and so would a walk over the tree.
    for (util::DVectorPtr& list : layers) list = new util::DVector();
    lastRepeatTime = lang::DSystem::currentTimeMillis(false);
    GUIEngine::getInstance()->registerWidget(GUIWidgetPtr(this));
}

// The members go in reverse declaration order: label, the skin tables, focusedChild, layers,
// actions and parent last.
GUIWidget::~GUIWidget() = default;

// An index outside the layers or a missing list raises here, so callers can use the answer without
// a check.
util::DVector& GUIWidget::children(int32_t layerIndex) const {
    if (layerIndex < 0 || layerIndex >= GUILayer::kCount) lang::throwException(lang::DIndexOutOfBoundsException);
    util::DVector* list = layers[layerIndex].raw();
    if (!list) lang::throwNullPointerException("DVector");
    return *list;
}

util::DVectorPtr GUIWidget::getLayerChildren(int32_t layerIndex) const { return util::DVectorPtr(&children(layerIndex)); }

// ---- geometry ----

GUIRect GUIWidget::getRect() {
    updateLayout(false);
    return rect;
}

// Turns a point in this widget into one in the parent. The binding bits pick an anchor in the
// parent, left and top by default, and the alignment bits pick the point of this widget that lies
// on it. With a parent content width of 200, right binding and right alignment, rect.x -10 and
// width 50 give -10 + 200 - 50 = 140, before the content origin is added and the scroll offset
// taken off.
GUIPoint GUIWidget::positionInParent(GUIPoint offset, bool scrolled) {
    int32_t w, h;
    if (!parent) {
        w = GUIEngine::getScreenWidth();
        h = GUIEngine::getScreenHeight();
    } else if (layer == GUILayer::GUI_LAYER_NORMAL) {
        w = parent->contentRect.width;
        h = parent->contentRect.height;
    } else {
        // Layers other than the normal one hang on the parent's whole rectangle, so its fitted
        // size must be current before it is read.
        parent->updateLayout(false);
        w = parent->rect.width;
        h = parent->rect.height;
    }
    GUIPoint p{rect.x + offset.x, rect.y + offset.y};
    const int32_t bh = binding & 3, bv = binding & 12;
    if (bh == GUIAlign::kRight) p.x += w;
    else if (bh == GUIAlign::kHorizontalCentre) p.x += w >> 1;
    if (bv == GUIAlign::kBottom) p.y += h;
    else if (bv == GUIAlign::kVerticalCentre) p.y += h >> 1;
    const int32_t ah = alignment & 3, av = alignment & 12;
    if (ah == GUIAlign::kRight) p.x -= rect.width;
    else if (ah == GUIAlign::kHorizontalCentre) p.x -= rect.width >> 1;
    if (av == GUIAlign::kBottom) p.y -= rect.height;
    else if (av == GUIAlign::kVerticalCentre) p.y -= rect.height >> 1;
    if (parent && layer == GUILayer::GUI_LAYER_NORMAL) {
        p.x += parent->contentRect.x;
        p.y += parent->contentRect.y;
        if (scrolled) {
            p.x -= parent->scrollPos.x;
            p.y -= parent->scrollPos.y;
        }
    }
    return p;
}

GUIPoint GUIWidget::localToScreen(GUIPoint point) {
    GUIWidgetPtr w(this);
    while (w) {
        point = w->positionInParent(point, true);
        w = w->parent;
    }
    return point;
}

GUIRect GUIWidget::localToScreen(const GUIRect& r) {
    const GUIPoint p = localToScreen(GUIPoint{r.x, r.y});
    return {p.x, p.y, r.width, r.height};
}

GUIRect GUIWidget::contentToWidget(const GUIRect& r, bool scrolled) const {
    GUIRect out{r.x + contentRect.x, r.y + contentRect.y, r.width, r.height};
    if (scrolled) {
        out.x -= scrollPos.x;
        out.y -= scrollPos.y;
    }
    return out;
}

namespace {
// Keeps the content inside the widget's right and bottom edges.
void clampContentToWidget(GUIRect& content, const GUIRect& widget) {
    if (content.x + content.width >= widget.width) content.width = widget.width - content.x;
    if (content.y + content.height >= widget.height) content.height = widget.height - content.y;
}
}  // namespace

void GUIWidget::setBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (GUIRect{x, y, width, height} == rect) return;
    if (x != rect.x || y != rect.y) setState(GUI_STATE_MOVING, true);
    // The margins belong to the old rectangle and must be read before rect is replaced. With width
    // 100, content x 5 and content width 80 the right margin is 15, so a new width of 150 makes
    // the content 130 wide.
    const int32_t rightMargin = rect.width - contentRect.x - contentRect.width;
    const int32_t bottomMargin = rect.height - contentRect.y - contentRect.height;
    rect = {x, y, width, height};
    contentRect.width = width - contentRect.x - rightMargin;
    contentRect.height = height - contentRect.y - bottomMargin;
    clampContentToWidget(contentRect, rect);
    fireEvent(GUISpotEvent::GUI_SPOT_RESIZE, false, nullptr);
}

void GUIWidget::setBoundsToScreen() {
    const GUIRect s = GUIEngine::getScreenRect();
    setBounds(s.x, s.y, s.width, s.height);
}

void GUIWidget::setMinSize(int32_t width, int32_t height) {
    if (minSize == GUIPoint{width, height}) return;
    minSize = {width, height};
    if (rect.width < width || rect.height < height) setBounds(rect.x, rect.y, width, height);
    else fireEvent(GUISpotEvent::GUI_SPOT_RESIZE, false, nullptr);
}

void GUIWidget::setContentRect(int32_t x, int32_t y, int32_t width, int32_t height, bool resize) {
    if (!resize) {
        contentRect = {x, y, width, height};
        clampContentToWidget(contentRect, rect);
        return;
    }
    // With resize the outer size follows the content and keeps the old right and bottom margins:
    // width 100 with content x 5 and width 80, given a content width of 120, becomes 140. rect is
    // written directly, so the position stays and MOVING isn't raised.
    const int32_t newWidth = rect.width - contentRect.x - contentRect.width + x + width;
    const int32_t newHeight = rect.height - contentRect.y - contentRect.height + y + height;
    contentRect = {x, y, width, height};
    const bool changed = newWidth != rect.width || newHeight != rect.height;
    rect.width = newWidth;
    rect.height = newHeight;
    if (changed) fireEvent(GUISpotEvent::GUI_SPOT_RESIZE, false, nullptr);
}

void GUIWidget::updateLayout(bool recursive) {
    // Children go first, since fitToContent reads their sizes. The comma expression answers false
    // so that visitChildren doesn't stop early.
    if (recursive) visitChildren([](GUIWidget& c) { return c.updateLayout(true), false; });
    switch (sizeFlags) {
    case 0: break;
    case fit_back: fitToBackground(); break;
    case fit_text_horz:
    case fit_text_vert:
    case fit_text_horz | fit_text_vert: fitToLabel(); break;
    case fit_content_horz:
    case fit_content_vert:
    case fit_content_horz | fit_content_vert: fitToContent(); break;
    default: lang::throwException(lang::DIllegalArgumentException);
    }
}

void GUIWidget::fitToBackground() {
    if (sizeFlags != fit_back) return;
    const GUIAnimationPtr skin = getSkin(GUISkinPart::GUI_ANIM_BACKGROUND);
    if (!skin) return;
    const int32_t w = skin->getWidth(), h = skin->getHeight();
    if (w == contentRect.width && h == contentRect.height) return;
    setContentRect(contentRect.x, contentRect.y, w, h, true);
    setMinSize(w, h);
}

void GUIWidget::fitToLabel() {
    if (!label) return;
    const bool horizontal = (sizeFlags & fit_text_horz) != 0, vertical = (sizeFlags & fit_text_vert) != 0;
    // A width being fitted may grow up to the screen's; otherwise the present content width is the
    // limit the label is measured against.
    const int32_t limit = horizontal ? GUIEngine::getScreenWidth() : contentRect.width;
    int32_t w = limit, h = contentRect.height;
    if (horizontal) {
        const GUIPoint measured = label->measure(limit);
        w = measured.x;
        if (vertical) h = measured.y;
    } else if (vertical) {
        h = label->getHeight(limit);
    }
    const GUIPoint atWidth = label->measure(w);
    // The cache holds the label's size at the last fit; while the label still measures the same,
    // the content rectangle is left alone.
    if (atWidth == labelSizeCache) return;
    if (w != contentRect.width || h != contentRect.height) {
        setContentRect(contentRect.x, contentRect.y, w, h, true);
        // The new outer size is written straight into the minimum, since setMinSize would send a
        // second resize event.
        if (horizontal) minSize.x = rect.width;
        if (vertical) minSize.y = rect.height;
    }
    labelSizeCache = atWidth;
}

void GUIWidget::fitToContent() {
    const bool horizontal = (sizeFlags & fit_content_horz) != 0, vertical = (sizeFlags & fit_content_vert) != 0;
    // With no children r stays equal to contentRect and the method ends without a change. Children
    // count by their own rect, hidden ones included, with no binding or alignment worked in.
    GUIRect r = contentRect;
    util::DVector& list = children(GUILayer::GUI_LAYER_NORMAL);
    // Grows [start, start + length) to span [s, s + n); the first child sets it.
    auto span = [](bool first, int32_t& start, int32_t& length, int32_t s, int32_t n) {
        // Start 10 and length 20 joined with s 4 and n 10 give start 4 and length 26, so the end
        // stays at 30; s 25 and n 15 then stretch the length to 36.
        if (first) {
            start = s;
            length = n;
            return;
        }
        if (s < start) {
            length += start - s;
            start = s;
        }
        if (s + n > start + length) length = s + n - start;
    };
    for (int32_t i = 0; i < list.size(); ++i) {
        GUIWidgetPtr child(static_cast<GUIWidget*>(list.elementAt(i)));
        child->updateLayout(false);
        const GUIRect& c = child->rect;
        if (horizontal) span(i == 0, r.x, r.width, c.x, c.width);
        if (vertical) span(i == 0, r.y, r.height, c.y, c.height);
    }
    if (r == contentRect) return;
    setContentRect(r.x, r.y, r.width, r.height, true);
    if (horizontal) minSize.x = rect.width;
    if (vertical) minSize.y = rect.height;
}

void GUIWidget::layout() { computeScrollBounds(); }

void GUIWidget::layoutTree(bool invalidate, bool updateFirst) {
    // This fits the whole subtree at once, so the children are called with updateFirst false.
    if (updateFirst) updateLayout(true);
    layout();
    visitChildren([invalidate](GUIWidget& c) { return c.layoutTree(invalidate, false), false; });
}

// ---- the tree ----

GUIWidgetPtr GUIWidget::addChild(GUIWidgetPtr child) {
    if (!child) child = new GUIWidget();
    // getParentWidget skips layout items, so the removal is asked of the container above them. The
    // child parameter is a counted copy and keeps the widget alive between its removal and the new
    // entry.
    if (const GUIWidgetPtr owner = child->getParentWidget()) owner->removeChild(child);
    // The list first: a bad layer raises before the child points at this widget.
    util::DVector& list = children(child->layer);
    child->parent = this;
    list.addElement(child);
    return child;
}

void GUIWidget::removeChild(const GUIWidgetPtr& child) {
    if (!child) return;
    bool held = false;
    for (int32_t l = 0; l < GUILayer::kCount && !held; ++l) held = children(l).removeElement(child);
    // A widget that none of the layers holds keeps its parent pointer, which may name another
    // widget.
    if (!held) return;
    child->parent = nullptr;
    if (focusedChild.sameOrEqual(child)) {
        // Cleared first, so focusNext finds no starting point and falls back to focusFirst: focus
        // goes to the lowest tab order, not to the neighbour.
        focusedChild = nullptr;
        focusNext();
    }
}

void GUIWidget::moveChildToLayer(const GUIWidgetPtr& child, int32_t layerIndex) {
    // A counted copy, because the lists may hold the last reference to the child.
    const GUIWidgetPtr hold = child;
    for (int32_t l = 0; l < GUILayer::kCount; ++l) children(l).removeElement(hold);
    children(layerIndex).addElement(hold);
}

void GUIWidget::setLayer(int32_t layerIndex) {
    if (parent) parent->moveChildToLayer(GUIWidgetPtr(this), layerIndex);
    layer = layerIndex;
}

GUIWidgetPtr GUIWidget::getParentWidget() const {
    if (parent && parent->instanceOf(u"GUILayoutItem")) return parent->getParentWidget();
    return parent;
}

// Searches depth first, layer by layer: a child is tested before its descendants, and those before
// its next sibling, so with duplicate ids the first in that order wins. This widget itself isn't
// tested, and -1 matches a child made without an id.
GUIWidgetPtr GUIWidget::findChildById(int32_t wanted, bool recursive) const {
    for (int32_t l = 0; l < GUILayer::kCount; ++l) {
        util::DVector& list = children(l);
        for (int32_t i = 0; i < list.size(); ++i) {
            GUIWidgetPtr child(static_cast<GUIWidget*>(list.elementAt(i)));
            if (child->id == wanted) return child;
            if (recursive)
                if (GUIWidgetPtr found = child->findChildById(wanted, true)) return found;
        }
    }
    return nullptr;
}

bool GUIWidget::hasAncestor(const GUIWidgetPtr& w, bool recursive) const {
    if (!parent) return false;
    if (parent.sameOrEqual(w)) return true;
    return recursive && parent->hasAncestor(w, true);
}

// ---- labels ----

namespace {
// Drops the label for null, else hands the text to it (made on first use) as a literal or
// as a string-table key.
void setLabelSource(GUITextPtr& label, bool markup, const lang::DStringPtr& text, bool isKey) {
    if (!text) {
        label = nullptr;
        return;
    }
    if (!label) {
        label = new GUIText();
        label->setMarkup(markup);
    }
    if (isKey) label->setTextKey(text);
    else label->setText(text);
}
}  // namespace

void GUIWidget::setLabelText(const lang::DStringPtr& text) { setLabelSource(label, labelMarkup, text, false); }

void GUIWidget::setLabelTextId(const lang::DStringPtr& key) { setLabelSource(label, labelMarkup, key, true); }

void GUIWidget::setLabelMarkup(bool markup, bool recursive) {
    labelMarkup = markup;
    if (label) label->setMarkup(markup);
    if (recursive) visitChildren([markup](GUIWidget& c) { return c.setLabelMarkup(markup, true), false; });
}

// ---- actions ----

void GUIWidget::setAction(int32_t eventId, const GUIActionPtr& action) {
    for (auto it = actions.begin(); it != actions.end(); ++it)
        if (it->first == eventId) {
            if (action) {
                it->second = action;
            } else {
                // Released after the list no longer holds it.
                const GUIActionPtr held = std::move(it->second);
                actions.erase(it);
            }
            return;
        }
    if (!action) return;
    // Room for the few a widget gets (a sizer item's content takes four) at once.
    if (actions.empty()) actions.reserve(4);
    actions.emplace_back(eventId, action);
}

void GUIWidget::addAction(int32_t eventId, const GUIActionPtr& action) {
    if (GUIActionPtr chain = getAction(eventId)) chain->append(action);
    else setAction(eventId, action);
}

GUIActionPtr GUIWidget::getAction(int32_t eventId) const {
    for (const auto& [id, action] : actions)
        if (id == eventId) return action;
    return nullptr;
}

GUIActionPtr GUIWidget::createAction(int32_t eventId, int32_t type, int32_t value, const lang::DObjectPtr& argument,
                                     GUIActionCallback callback) {
    GUIActionPtr action(new GUIAction(type, value, argument, callback));
    // Replaces what was bound to the event, a whole chain included; createChainedAction keeps it
    // and appends.
    setAction(eventId, action);
    return action;
}

GUIActionPtr GUIWidget::createChainedAction(int32_t eventId, int32_t type, int32_t value,
                                            const lang::DObjectPtr& argument, GUIActionCallback callback) {
    GUIActionPtr action(new GUIAction(type, value, argument, callback));
    addAction(eventId, action);
    return action;
}

// ---- lifecycle ----

void GUIWidget::dropReferences() {
    {
        // The list is moved out first, so the actions are destroyed when this widget no longer
        // lists them, and code run by their destructors can't meet half-cleared entries.
        const auto held = std::move(actions);
        actions.clear();
    }
    focusedChild = nullptr;
    skins = nullptr;
    transitionSkins = nullptr;
    steadySkins = nullptr;
    label = nullptr;
}

// Takes apart this node alone. Children lose their parent pointer but aren't released, and the old
// parent's list isn't touched, whereas dispose leaves the parent's list and disposes of the
// children too.
void GUIWidget::release() {
    const GUIWidgetPtr self(this);
    parent = nullptr;
    dropReferences();
    for (int32_t l = 0; l < GUILayer::kCount; ++l) {
        util::DVector& list = children(l);
        for (int32_t i = 0; i < list.size(); ++i) static_cast<GUIWidget*>(list.elementAt(i))->parent = nullptr;
        list.removeAllElements();
    }
    GUIEngine::unregisterWidget(self);
}

void GUIWidget::dispose() {
    // Keeps the object alive to the end, as the links dropped below may be the last other
    // references to it.
    const GUIWidgetPtr self(this);
    if (parent) parent->removeChild(self);
    clearSkinTables();
    dropReferences();
    for (int32_t l = 0; l < GUILayer::kCount; ++l) {
        util::DVector& list = children(l);
        for (int32_t i = 0; i < list.size(); ++i) {
            GUIWidgetPtr child(static_cast<GUIWidget*>(list.elementAt(i)));
            // Cleared before the call, or the child's own dispose would call removeChild on this
            // widget and shorten the list being walked.
            child->parent = nullptr;
            child->dispose();
        }
        list.removeAllElements();
    }
    GUIEngine::unregisterWidget(self);
    // removeChild has already cleared this if the parent's lists held the widget; here it is
    // cleared for a parent that didn't list it.
    parent = nullptr;
}

}  // namespace qmt::guilib
