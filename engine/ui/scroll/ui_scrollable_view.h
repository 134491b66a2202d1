// A window onto the view's children, moved by a scroll offset (the content point shown at
// the top-left corner). A press is withheld from the children until it is held for 100 ms,
// moves along an axis that cannot scroll, or ends as a tap; a drag past the threshold
// scrolls instead, with a resisted overshoot, coasting after release and a spring back.
// ScrollTo glides, page keys step, the focus can be followed, and two scroll bars fade.
// The game's list and map views derive from it: the three slots after the element's keep
// their order.
#pragma once

#include <cstdint>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/scroll/scroll_motion.h"

namespace zu {

class IZuUIDrawable;

class CZuUIScrollableView : public CZuUIElement {
public:
    CZuUIScrollableView();
    ~CZuUIScrollableView() override;
    const char* GetClassName() const override { return "CZuUIScrollableView"; }

    void Render(ZuUIRenderContext* parent) override;
    void ApplyPropertySet(const ZuUIPropertyApplyContext& context) override;
    CZuUIElement* GetElementAt(CZuVec2 point) override;
    void GetWorldTransform(CZuMat2D* out) const override;
    void Measure(CZuVec2* out, CZuVec2 available) override;
    bool IsFocusable() const override { return !scrollToFocus; }
    void ApplyRenderState(ZuUIRenderContext* context) override;
    void DebugRender(ZuUIDebugRect* renderer) override;
    void Activate(bool on) override;
    void OnUpdate(int32_t deltaMs) override;
    bool HandleKey(CZuUIEventKey* event) override;
    bool HandleFocus(CZuUIEventFocus* event) override;
    void OnPropertyChanged(uint32_t nameHash) override;
    void RenderContents(ZuUIRenderContext* context) override;
    bool ContainsPoint(CZuVec2) const override { return !(pressed && !pressWithheld); }
    void OnSizeChanged() override;

    // The union of the children's frames (empty frames left out).
    virtual CZuUIRect GetContentBounds() const;
    virtual CZuVec2 ClampScrollPosition(CZuVec2 offset) const;
    // Called after the offset changed while the view is active.
    virtual void OnScrollPositionChanged() {}

    bool FilterEvent(CZuEvent* event) override;

    CZuVec2 GetScrollPosition() const { return scrollOffset; }
    // Stops any motion and shows offset (clamped) at once.
    void SetScrollPosition(CZuVec2 offset);
    // Glides to offset (clamped); ignored while dragging.
    void ScrollTo(CZuVec2 offset);
    bool IsDragging() const { return dragging; }
    bool IsPressed() const { return pressed; }
    int32_t GetBarFade() const { return barFade; }

    bool scrollToFocus = false;
    CZuVec2 scrollOffset{0, 0};
    CZuEvent* forwardedEvent = nullptr;
    bool pressed = false;
    int32_t pressTime = 0;
    bool dragging = false;
    bool pressWithheld = false;
    CZuVec2 lastForwardedPoint{0, 0};
    ZuUIDragTracker* tracker = nullptr;
    ZuUIScrollAnimator* animator = nullptr;
    int32_t barFade = 0;
    IZuUIDrawable* horizontalBar = nullptr;
    IZuUIDrawable* verticalBar = nullptr;

protected:
    // The offsets the content can take per axis, both ends included.
    struct Range {
        CZuVec2 lo, hi;
        bool Contains(CZuVec2 p) const { return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y; }
        CZuVec2 Clamp(CZuVec2 p) const;
    };
    Range GetScrollRange() const;
    // The range for content bounds c in a view of size v; narrower content sits centred.
    static Range RangeFor(const CZuUIRect& c, CZuVec2 v);
    // Whether each axis has more content than view.
    void CanScroll(bool* x, bool* y) const;
    // Stores the offset and tells slot 52 when it changed.
    void ApplyOffset(CZuVec2 offset);

private:
    void ScrollUp(CZuUIElement*);
    void ScrollDown(CZuUIElement*);
    void ScrollLeft(CZuUIElement*);
    void ScrollRight(CZuUIElement*);
    void RegisterActions();
    bool OnPress(CZuUIEventClick* click);
    bool OnMove(CZuUIEventPointerMove* move);
    bool OnRelease(CZuUIEventClick* click);
    void EndPress();
    void Forward(CZuEvent* event);
    void ForwardPress();
    void ForwardMove(CZuVec2 at);
    void ForwardRelease(CZuVec2 at);
    void UpdateBars(int32_t deltaMs);
    // The horizontal and the vertical bar's rectangles, empty for an axis that cannot scroll.
    void BarRects(CZuUIRect* h, CZuUIRect* v) const;
    void BuildBars();
    void DeleteBars();
};

}  // namespace zu
