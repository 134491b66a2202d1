// The base sizer, its items and the box sizer.
#include "sdk/guilib/gui_layout.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::guilib {

using namespace GUISizerFlags;

int32_t childCount(const GUIWidget& widget) {
    int32_t n = 0;
    for (int32_t l = 0; l < GUILayer::kCount; ++l) n += widget.getLayerChildren(l)->size();
    return n;
}

GUIWidgetPtr childAt(const GUIWidget& widget, int32_t index) {
    if (index >= 0) {
        for (int32_t l = 0; l < GUILayer::kCount; ++l) {
            const util::DVectorPtr list = widget.getLayerChildren(l);
            if (index < list->size()) return GUIWidgetPtr(static_cast<GUIWidget*>(list->elementAt(index)));
            index -= list->size();
        }
    }
    lang::throwException(lang::DIllegalArgumentException);
}

namespace {

GUILayoutItem* asLayoutItem(const GUIWidgetPtr& w) {
    return w && w->instanceOf(u"GUILayoutItem") ? static_cast<GUILayoutItem*>(w.raw()) : nullptr;
}
GUILayout* asLayout(const GUIWidgetPtr& w) {
    return w && w->instanceOf(u"GUILayout") ? static_cast<GUILayout*>(w.raw()) : nullptr;
}

// Serves a sizer and, through attachPanelResizeAction, a panel holding one.
bool layoutResizeActionBody(const GUIActionPtr& a) {
    const GUIWidgetPtr source = a->source;
    if (GUILayout* sizer = asLayout(source)) {
        sizer->invalidate();
    } else if (source && childCount(*source) > 0) {
        // A panel whose window was closed while the action was queued holds nothing any more.
        const GUIWidgetPtr first = childAt(*source, 0);
        if (GUILayout* inner = asLayout(first)) inner->invalidate();
    }
    return true;
}

bool layoutItemResizeActionBody(const GUIActionPtr& a) {
    const GUIWidgetPtr source = a->source;
    GUILayoutItem* item = asLayoutItem(source);
    if (!item && source) item = asLayoutItem(source->parent);
    // An action still queued when its window was closed finds the item cut from its sizer:
    // there is nothing left to lay out.
    if (item && item->parent) item->invalidate();
    return true;
}

GUIPoint maxPoint(GUIPoint a, GUIPoint b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

}  // namespace

// ---- GUILayout ----

GUILayout::GUILayout() : showBorder(new GUILayoutBorderSwitch) {
    transpForClicks = true;
    transpForDrag = true;
    createAction(GUISpotEvent::GUI_SPOT_RESIZE, 0, 0, nullptr, layoutResizeActionBody);
}

GUILayout::~GUILayout() { showBorder = nullptr; }

void GUILayout::attachPanelResizeAction(const GUIWidgetPtr& panel) {
    if (!panel) lang::throwException(lang::DNullPointerException);
    panel->createChainedAction(GUISpotEvent::GUI_SPOT_RESIZE, 0, 0, nullptr, layoutResizeActionBody);
}

void GUILayout::invalidate() {
    dirty = true;
    if (!parent) return;
    if (GUILayoutItem* item = asLayoutItem(parent)) item->invalidate();
    else if (GUILayoutItem* outer = asLayoutItem(parent->parent)) outer->invalidate();
}

int32_t GUILayout::getItemCount() const { return getLayerChildren(GUILayer::GUI_LAYER_NORMAL)->size(); }

GUILayoutItemPtr GUILayout::getItem(int32_t index) const {
    return GUILayoutItemPtr(
        static_cast<GUILayoutItem*>(getLayerChildren(GUILayer::GUI_LAYER_NORMAL)->elementAt(index)));
}

GUIWidgetPtr GUILayout::getItemWidget(int32_t index) const { return getItem(index)->getWidget(); }

void GUILayout::layout() {
    if (!dirty) return;
    dirty = false;
    if (getItemCount() > 0) {
        arrangeItems();
        applyParentFit();
    }
}

void GUILayout::layoutTree(bool invalidateFirst, bool updateFirst) {
    if (invalidateFirst) dirty = true;
    GUIWidget::layoutTree(invalidateFirst, updateFirst);
}

void GUILayout::removeChild(const GUIWidgetPtr& child) {
    if (!child) lang::throwException(lang::DNullPointerException);
    GUIWidgetPtr target = child;
    if (!asLayoutItem(child)) {
        for (int32_t i = 0; i < getItemCount(); ++i)
            if (getItemWidget(i).sameOrEqual(child)) {
                target = getItem(i);
                break;
            }
    }
    GUIWidget::removeChild(target);
    invalidate();
}

void GUILayout::itemsSize(GUIPoint& out) {
    out = {0, 0};
    for (int32_t i = 0; i < getItemCount(); ++i) {
        const GUILayoutItemPtr item = getItem(i);
        const GUIWidgetPtr w = item->getWidget();
        if (!w) lang::throwException(lang::DNullPointerException);
        if (!w->isInState(GUIStateFlags::GUI_STATE_VISIBLE)) continue;
        GUIPoint m;
        item->getMinSize(m);
        out = maxPoint(out, m);
    }
}

void GUILayout::add(const GUIWidgetPtr& widget, int32_t flags, int32_t border, bool append) {
    if (!widget) lang::throwException(lang::DNullPointerException);
    if (widget->minSize.x == 0 || widget->minSize.y == 0) {
        if (widget->sizeFlags == GUISizeFlags::fit_back) widget->refreshSkins();
        widget->setMinSize(widget->getWidth(), widget->getHeight());
    }
    const GUILayoutItemPtr item(new GUILayoutItem);
    item->setWidget(widget);
    item->setFlags(flags);
    item->setBorder(border);
    addItem(item, append);
}

void GUILayout::addSpacer(int32_t width, int32_t height, int32_t flags, int32_t border) {
    const GUILayoutItemPtr item(new GUILayoutItem);
    if (width != 0 || height != 0) {
        const GUIWidgetPtr space(new GUIWidget);
        space->setSize(width, height);
        item->setWidget(space);
    }
    item->setFlags(flags);
    item->setBorder(border);
    addItem(item, true);
}

void GUILayout::addItem(const GUILayoutItemPtr& item, bool append) {
    if (!item) lang::throwException(lang::DNullPointerException);
    item->showBorder = showBorder;
    addChild(item);
    if (!append) {
        const util::DVectorPtr list = getLayerChildren(GUILayer::GUI_LAYER_NORMAL);
        list->removeElement(item);
        list->insertElementAt(item, 0);
    }
    invalidate();
}

GUIPoint GUILayout::parentMinSize() const {
    if (!parent) lang::throwException(lang::DNullPointerException);
    return parent->minSize;
}

GUIPoint GUILayout::minFromParent() const {
    if (!parent) return {};
    if (GUILayoutItem* item = asLayoutItem(parent)) return item->expands() ? item->getInnerSize() : parent->minSize;
    if (GUILayoutItem* outer = asLayoutItem(parent->parent); outer && outer->expands()) return outer->getInnerSize();
    return parent->minSize;
}

GUIPoint GUILayout::parentSize() const {
    if (!parent) return {};
    if (GUILayoutItem* item = asLayoutItem(parent))
        return item->expands() ? item->getInnerSize() : GUIPoint{item->getWidth(), item->getHeight()};
    if (GUILayoutItem* outer = asLayoutItem(parent->parent); outer && outer->expands()) return outer->getInnerSize();
    return {parent->getWidth(), parent->getHeight()};
}

void GUILayout::applyParentFit() {
    if (!parent) return;
    const GUIPoint own{getWidth(), getHeight()}, avail = minFromParent(), par = parentSize();
    GUIPoint target{(parentFit & GUIParentFit::fit_horz) ? own.x : par.x,
                    (parentFit & GUIParentFit::fit_vert) ? own.y : par.y};
    target = maxPoint(target, avail);
    if (GUILayoutItem* item = asLayoutItem(parent)) {
        if (item->expands()) item->setOuterSize(target.x, target.y);
        return;
    }
    if (parent->sizeFlags == GUISizeFlags::fit_back) parent->sizeFlags = 0;
    parent->setSize(target.x, target.y);
}

// ---- GUILayoutItem ----

GUILayoutItem::GUILayoutItem() : showBorder(new GUILayoutBorderSwitch) {
    transpForClicks = true;
    transpForDrag = true;
    createAction(GUISpotEvent::GUI_SPOT_RESIZE, 0, 0, nullptr, layoutItemResizeActionBody);
}

GUILayoutItem::~GUILayoutItem() { showBorder = nullptr; }

void GUILayoutItem::setWidget(const GUIWidgetPtr& widget) {
    if (!widget) lang::throwException(lang::DNullPointerException);
    widget->binding = widget->alignment = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL;
    widget->setLayer(GUILayer::GUI_LAYER_OVER_BORDER);
    widgetMinSize = widget->minSize;
    addChild(widget);
    updateMinSize();
    widget->createChainedAction(GUISpotEvent::GUI_SPOT_RESIZE, 0, 0, nullptr, layoutItemResizeActionBody);
    widget->createAction(GUISpotEvent::GUI_SPOT_STATE_CHANGED_ON, 0, 0, nullptr, layoutItemResizeActionBody);
    widget->createAction(GUISpotEvent::GUI_SPOT_STATE_CHANGED_OFF, 0, 0, nullptr, layoutItemResizeActionBody);
}

GUIWidgetPtr GUILayoutItem::getWidget() const {
    const util::DVectorPtr list = getLayerChildren(GUILayer::GUI_LAYER_OVER_BORDER);
    return list->size() > 0 ? GUIWidgetPtr(static_cast<GUIWidget*>(list->elementAt(0))) : nullptr;
}

void GUILayoutItem::setFlags(int32_t value) {
    flags = value;
    updateMinSize();
}

void GUILayoutItem::setBorder(int32_t value) {
    border = value;
    updateMinSize();
}

GUIPoint GUILayoutItem::withBorders(GUIPoint size) const {
    const int64_t across = int64_t((flags & wxLEFT) != 0) + ((flags & wxRIGHT) != 0);
    const int64_t down = int64_t((flags & wxTOP) != 0) + ((flags & wxBOTTOM) != 0);
    return {saturatedInt(size.x + across * border), saturatedInt(size.y + down * border)};
}

void GUILayoutItem::updateMinSize() {
    const util::DVectorPtr list = getLayerChildren(GUILayer::GUI_LAYER_OVER_BORDER);
    GUIPoint m;
    if (list->size() == 1) {
        const GUIWidget* w = static_cast<GUIWidget*>(list->elementAt(0));
        if (w->isInState(GUIStateFlags::GUI_STATE_VISIBLE)) m = w->minSize;
    }
    m = withBorders(m);
    setMinSize(m.x, m.y);
}

void GUILayoutItem::getMinSize(GUIPoint& out) {
    out = {0, 0};
    const util::DVectorPtr list = getLayerChildren(GUILayer::GUI_LAYER_OVER_BORDER);
    if (list->size() != 1) return;
    const GUIWidgetPtr w(static_cast<GUIWidget*>(list->elementAt(0)));
    if (!w->isInState(GUIStateFlags::GUI_STATE_VISIBLE)) return;
    if (GUILayout* sizer = asLayout(w)) sizer->calcMinSize(out);
    else if (GUILayout* inner = childCount(*w) == 1 ? asLayout(childAt(*w, 0)) : nullptr) inner->calcMinSize(out);
    else out = w->minSize;
    out = withBorders(out);
}

GUIPoint GUILayoutItem::getWidgetMinSize() const {
    const util::DVectorPtr list = getLayerChildren(GUILayer::GUI_LAYER_OVER_BORDER);
    if (list->size() > 1) lang::throwException(lang::DIllegalStateException);
    if (list->size() == 0) return {};
    const GUIWidget* w = static_cast<GUIWidget*>(list->elementAt(0));
    return w->isInState(GUIStateFlags::GUI_STATE_VISIBLE) ? w->minSize : GUIPoint{};
}

GUIPoint GUILayoutItem::getInnerSize() {
    const GUIRect r = getRect();
    const GUIPoint b = withBorders({0, 0});
    return {saturatedInt(std::max<int64_t>(0, int64_t(r.width) - b.x)),
            saturatedInt(std::max<int64_t>(0, int64_t(r.height) - b.y))};
}

void GUILayoutItem::setOuterSize(int32_t width, int32_t height) {
    const GUIPoint s = withBorders({width, height});
    setSize(s.x, s.y);
}

void GUILayoutItem::invalidate() {
    dirty = true;
    if (!parent) lang::throwException(lang::DNullPointerException);
    static_cast<GUILayout*>(parent.raw())->invalidate();
}

void GUILayoutItem::layoutTree(bool invalidateFirst, bool updateFirst) {
    if (invalidateFirst) dirty = true;
    GUIWidget::layoutTree(invalidateFirst, updateFirst);
}

void GUILayoutItem::layout() {
    if (!dirty) return;
    dirty = false;
    const GUIWidgetPtr w = getWidget();
    if (!w) return;
    const int64_t b = border;
    const int32_t h = flags & 0x3, v = flags & 0xC;
    int64_t x = 0, y = 0;
    if (flags & wxLEFT) {
        if (h == 0) x = b;
        else if (h == 2) x = b / 2;
    }
    if (flags & wxRIGHT) {
        if (h == 1) x -= b;
        else if (h == 2) x -= b / 2;
    }
    if (flags & wxTOP) {
        if (v == 0) y = b;
        else if (v == 8) y = b / 2;
    }
    if (flags & wxBOTTOM) {
        if (v == 4) y -= b;
        else if (v == 8) y -= b / 2;
    }
    w->binding = w->alignment = flags & 0xF;
    const GUIRect current = w->getRect();
    int32_t width = current.width, height = current.height;
    if (!asLayout(w) && expands()) {
        const GUIPoint inner = getInnerSize();
        widgetMinSize = getWidgetMinSize();
        width = std::max(inner.x, widgetMinSize.x);
        height = std::max(inner.y, widgetMinSize.y);
        if (w->sizeFlags == GUISizeFlags::fit_back) w->sizeFlags = 0;
    }
    w->setBounds(saturatedInt(x), saturatedInt(y), width, height);
}

void GUILayoutItem::paint(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t width, int32_t height) {
    GUIWidget::paint(g, originX, originY, width, height);
    if (!showBorder || showBorder->value != 1) return;
    const GUIPoint p = positionInParent({0, 0}, true);
    const int32_t sx = p.x + originX, sy = p.y + originY;
    g->setColor(0x00FF00);
    g->drawRect(sx, sy, getWidth() - 1, getHeight() - 1);
    if (const GUIWidgetPtr w = getWidget()) {
        const GUIPoint wp = w->positionInParent({0, 0}, true);
        g->setColor(expands() ? 0xFF0000 : 0x0000FF);
        g->drawRect(sx + wp.x, sy + wp.y, w->getWidth() - 1, w->getHeight() - 1);
    }
}

// ---- GUIBoxLayout ----

GUIPoint GUIBoxLayout::cellSize(int32_t n, GUIPoint avail) {
    GUIPoint cell;
    itemsSize(cell);
    if (n <= 0) return cell;
    if (orient == 0) {
        if (int64_t(cell.x) * n < avail.x) cell.x = avail.x / n;
        cell.y = std::max(cell.y, avail.y);
    } else {
        cell.x = std::max(cell.x, avail.x);
        if (int64_t(cell.y) * n < avail.y) cell.y = avail.y / n;
    }
    return cell;
}

void GUIBoxLayout::arrangeItems() {
    const int32_t n = getItemCount();
    const GUIPoint avail = minFromParent();
    const GUIPoint cell = cellSize(n, avail);
    int64_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        const GUILayoutItemPtr item = getItem(i);
        const GUIWidgetPtr w = item->getWidget();
        if (!w) lang::throwException(lang::DNullPointerException);
        if (!w->isInState(GUIStateFlags::GUI_STATE_VISIBLE)) continue;
        item->setPosition(orient == 0 ? saturatedInt(at) : 0, orient == 0 ? 0 : saturatedInt(at));
        item->setSize(cell.x, cell.y);
        at += orient == 0 ? cell.x : cell.y;
    }
    if (orient == 0) setSize(std::max(saturatedInt(at), avail.x), std::max(cell.y, avail.y));
    else setSize(std::max(cell.x, avail.x), std::max(saturatedInt(at), avail.y));
}

void GUIBoxLayout::calcMinSize(GUIPoint& out) {
    const GUIPoint floor = parentMinSize();
    itemsSize(out);
    int32_t shown = 0;
    for (int32_t i = 0; i < getItemCount(); ++i) {
        const GUIWidgetPtr w = getItemWidget(i);
        if (!w) lang::throwException(lang::DNullPointerException);
        if (w->isInState(GUIStateFlags::GUI_STATE_VISIBLE)) ++shown;
    }
    if (orient == 0) out.x = saturatedInt(int64_t(out.x) * shown);
    else out.y = saturatedInt(int64_t(out.y) * shown);
    out = maxPoint(out, floor);
}

}  // namespace qmt::guilib
