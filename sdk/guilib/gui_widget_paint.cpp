// How a widget draws itself: window background, content background, label, normal-layer
// children under the frame, then the frame and the over-border children.
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_widget.h"

namespace qmt::guilib {

using namespace GUISkinPart;

namespace {
// A missing skin counts as 0 by 0, so callers can subtract sizes without testing each part first.
GUIPoint skinSize(const GUIAnimationPtr& skin) {
    return skin ? GUIPoint{skin->getWidth(), skin->getHeight()} : GUIPoint{};
}
}  // namespace

// The parent's size arrives in the last two parameters and is not used; the place comes from the
// origin plus positionInParent(). Position, rect and contentRect are read only after
// fitToBackground(), so any change it makes to them counts in this same pass.
void GUIWidget::paint(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t, int32_t) {
    if (!visibleAnyState()) return;
    // Holds a reference for the whole call: updateTransition() at the end can commit a state and
    // fire events, and a handler may drop the last other reference to this widget.
    const GUIWidgetPtr self(this);
    const GUIRect savedClip = GUIEngine::getClip(g);
    fitToBackground();
    const GUIPoint p = positionInParent({0, 0}, true);
    const int32_t sx = p.x + originX, sy = p.y + originY;
    const GUIRect content{sx + contentRect.x, sy + contentRect.y, contentRect.width, contentRect.height};
    const bool pending = state != pendingState;
    // While a state change is pending the drawing goes ahead even off the screen or with an empty
    // content clip; updateTransition() below waits for the transition skins to report that they
    // are finished.
    if (pending || rectsTouch({sx, sy, rect.width, rect.height}, GUIEngine::getScreenRect())) {
        drawWindowBackground(g, sx, sy, rect.width, rect.height);
        GUIEngine::clipRect(g, content);
        const GUIRect clip = GUIEngine::getClip(g);
        if ((clip.width > 0 && clip.height > 0) || pending) {
            drawBackground(g, content.x, content.y, content.width, content.height);
            if (labelLayer == 0) drawLabel(g, content.x, content.y, content.width, content.height);
            paintLayer(g, GUILayer::GUI_LAYER_NORMAL, sx, sy, rect.width, rect.height);
        }
        // The frame lies around the content, so the content clip has to be gone before it is
        // drawn. A label with a non-zero labelLayer also escapes that clip here, though
        // drawLabel() still clips it to its own area.
        GUIEngine::setClip(g, savedClip);
        drawFrame(g, sx, sy, rect.width, rect.height);
        if (labelLayer != 0) drawLabel(g, content.x, content.y, content.width, content.height);
        paintLayer(g, GUILayer::GUI_LAYER_OVER_BORDER, sx, sy, rect.width, rect.height);
    }
    // Comes after the drawing because a commit makes getSkin() read the steady table; done first,
    // this pass would show the steady skins instead of the transition.
    updateTransition();
}

// Draws only the screen-top children, which paint() leaves out, and nothing of the widget itself.
// It tests the committed state, while paint() asks visibleAnyState().
void GUIWidget::paintScreenTop(const DGraphicsPtr& g, int32_t originX, int32_t originY, int32_t, int32_t) {
    if (!(state & GUIStateFlags::GUI_STATE_VISIBLE)) return;
    const GUIPoint p = positionInParent({0, 0}, true);
    paintLayer(g, GUILayer::GUI_LAYER_SCREEN_TOP, p.x + originX, p.y + originY, rect.width, rect.height);
}

void GUIWidget::paintLayer(const DGraphicsPtr& g, int32_t layerIndex, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
    util::DVector& list = children(layerIndex);
    // Higher indexes are drawn later and so lie on top. The size is read again on each step and a
    // reference held on the child being painted, since its paint can fire events that change the
    // list.
    for (int32_t i = 0; i < list.size(); ++i)
        GUIWidgetPtr(static_cast<GUIWidget*>(list.elementAt(i)))->paint(g, x, y, width, height);
}

// Fills only the area inside the bars: with a width of 100, a left bar of 4 and a right bar of 6,
// it starts at x + 4 and is 90 wide.
void GUIWidget::drawWindowBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t left = skinSize(getSkin(GUI_ANIM_BAR_L)).x, right = skinSize(getSkin(GUI_ANIM_BAR_R)).x;
    const int32_t top = skinSize(getSkin(GUI_ANIM_BAR_T)).y, bottom = skinSize(getSkin(GUI_ANIM_BAR_B)).y;
    if (const GUIAnimationPtr back = getSkin(GUI_ANIM_WINDOWBACKGROUND))
        back->fill(g, x + left, y + top, width - left - right, height - top - bottom);
}

void GUIWidget::drawBackground(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (const GUIAnimationPtr back = getSkin(GUI_ANIM_BACKGROUND)) back->fill(g, x, y, width, height);
}

// Each bar spans the gap between its own two corners, so the corners may differ in size. With a
// height of 50, a left top corner 8 high and a left bottom corner 6 high, the left bar starts at y
// + 8 and is 36 high. Without corners it runs the full height.
void GUIWidget::drawFrame(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    const GUIAnimationPtr lt = getSkin(GUI_ANIM_CORNER_LT), rt = getSkin(GUI_ANIM_CORNER_RT);
    const GUIAnimationPtr lb = getSkin(GUI_ANIM_CORNER_LB), rb = getSkin(GUI_ANIM_CORNER_RB);
    const GUIPoint slt = skinSize(lt), srt = skinSize(rt), slb = skinSize(lb), srb = skinSize(rb);
    if (const GUIAnimationPtr l = getSkin(GUI_ANIM_BAR_L)) l->fill(g, x, y + slt.y, l->getWidth(), height - slt.y - slb.y);
    if (const GUIAnimationPtr r = getSkin(GUI_ANIM_BAR_R))
        r->fill(g, x + width - r->getWidth(), y + srt.y, r->getWidth(), height - srt.y - srb.y);
    if (const GUIAnimationPtr t = getSkin(GUI_ANIM_BAR_T)) t->fill(g, x + slt.x, y, width - slt.x - srt.x, t->getHeight());
    if (const GUIAnimationPtr b = getSkin(GUI_ANIM_BAR_B))
        b->fill(g, x + slb.x, y + height - b->getHeight(), width - slb.x - srb.x, b->getHeight());
    if (lt) lt->paint(g, x, y);
    if (rt) rt->paint(g, x + width - srt.x, y);
    if (lb) lb->paint(g, x, y + height - slb.y);
    if (rb) rb->paint(g, x + width - srb.x, y + height - srb.y);
}

void GUIWidget::drawLabel(const DGraphicsPtr& g, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!label) return;
    GUIRect area{x, y, width, height};
    if (const GUIAnimationPtr back = getSkin(GUI_ANIM_BACKGROUND)) {
        // The background skin may name a text area, relative to the content's corner. An empty one
        // leaves the label the whole content area.
        const GUIRect t = back->getTextRect();
        if (t.width > 0 && t.height > 0) area = {x + t.x, y + t.y, t.width, t.height};
    }
    const GUIRect savedClip = GUIEngine::getClip(g);
    GUIEngine::clipRect(g, area);
    // Scrolling moves the text but not the clip: a scrollPos.y of 20 draws the label 20 higher,
    // and what leaves the area is cut off.
    label->draw(g, area.x - scrollPos.x, area.y - scrollPos.y, area.width, area.height);
    GUIEngine::setClip(g, savedClip);
}

}  // namespace qmt::guilib
