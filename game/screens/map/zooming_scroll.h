// The scroll area around the map: on top of drag-to-scroll it turns pinches, wheel notches, the
// middle button, the Up and Down keys and single taps into gestures for its delegate (the map
// screen). Touches reach it through the touch registry and are handled in its update.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/scroll/ui_scrollable_view.h"
#include "game/shell/frame/render_to_texture.h"

namespace wymr {

class CZoomingDelegate {
public:
    virtual ~CZoomingDelegate() = default;
    // Zoom changes by amount / 100 around the screen point.
    virtual void zoomBy(float amount, int32_t x, int32_t y) = 0;
    virtual void mapTapped(int32_t x, int32_t y) = 0;
    virtual void zoomIn(float step, int32_t x, int32_t y) = 0;
    virtual void zoomOut(float step, int32_t x, int32_t y) = 0;
    virtual void resetZoom(int32_t x, int32_t y) = 0;
};

class ZoomingScroll : public zu::CZuUIScrollableView, public CTouchEventInterface {
public:
    static constexpr int kTouchSlots = 10;
    // A tap is reported this long (update units) after its click, unless touch motion came.
    static constexpr int32_t kTapDelay = 10000;
    static constexpr int32_t kOsIdReversedWheel = 13;
    static constexpr int32_t kKeyUp = 10, kKeyDown = 12;

    struct Touch {
        int32_t x = 0, y = 0;
        bool down = false;
    };
    struct TouchRecord {
        int32_t id;
        bool pressed;
        int32_t x, y;
        bool motion;
    };

    ZoomingScroll();
    ~ZoomingScroll() override;
    const char* GetClassName() const override { return "ZoomingScroll"; }
    static zu::CZuManaged* Create();

    void setDelegate(CZoomingDelegate* d) { delegate_ = d; }
    void queueTouch(int32_t touchId, bool pressed, int32_t x, int32_t y, bool isMotion) override;
    void OnUpdate(int32_t delta) override;
    bool HandleClick(zu::CZuUIEventClick* event) override;
    bool FilterEvent(zu::CZuEvent* event) override;

    const Touch& touch(int id) const { return touches_[id]; }
    int32_t touchCount() const { return touchCount_; }
    int32_t wheelTime() const { return wheelTime_; }
    bool clickPending() const { return clickPending_; }
    bool pinching() const { return pinching_; }
    bool wheelReversed() const { return wheelReversed_; }
    zu::CZuVec2 pinchCentre() const { return pinchCentre_; }
    size_t queued() const { return queue_.size(); }

private:
    void touchChanged(int32_t id, bool pressed, int32_t x, int32_t y);
    void touchMoved(int32_t id, int32_t x, int32_t y);
    void recount();
    int32_t slotDistance() const;

    Touch touches_[kTouchSlots];
    int32_t touchCount_ = 0;
    CZoomingDelegate* delegate_ = nullptr;
    int32_t wheelTime_ = 0;
    bool clickPending_ = false;
    bool pinching_ = false;
    bool wheelReversed_ = false;
    zu::CZuVec2 pinchCentre_{0, 0};
    std::vector<TouchRecord> queue_;
};

}  // namespace wymr
