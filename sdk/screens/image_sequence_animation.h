// The three phases of an image sequence, one object each: AppearAnimation slides the strip in
// from the right (a row) or from below (a column) while fading it in, TouchController lets the
// player drag it with a rubber band, inertia and taps, DisappearAnimation slides it out again.
// An animation writes the strip's position and alpha straight into its controller through the
// context's references; the controller owns the animation and outlives it.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"
#include "sdk/guilib/gui_types.h"
#include "sdk/screens/sdk_buttons.h"

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;
using GUIRect = qmt::guilib::GUIRect;

// The caller's settings of an image sequence, copied whole.
class ImageSequenceSettings {
public:
    // A row that slides in from the right and scrolls across; else a column from below.
    bool horizontal = false;
    // Before, between and after the pictures; negative: 5 % of the screen side along the strip.
    int32_t spacing = -1;
    int64_t appearDuration = 500;
    int64_t disappearDuration = 500;
    bool showCloseIcon = false;
    bool showLoader = true;
    // Centred in the area, or draggable across it when longer; setPosition is then ignored.
    bool centred = true;
};

// (x, y) of a tap on the screen.
using SequenceTapDelegate = lang::WeakDelegateOf<void(int32_t, int32_t)>;
// The next state of the controller.
using SequenceFinishDelegate = lang::WeakDelegateOf<void(int32_t)>;

struct ImageSequenceAnimationContext {
    GUIRect* rectRef = nullptr;
    int32_t* alphaRef = nullptr;
    GUIRect area;
    int32_t anchor = 0;
    int32_t anchorX = 0, anchorY = 0;
    ImageSequenceSettings settings;
    int32_t nextState = 0;
    SequenceTapDelegate onTap;
    SequenceFinishDelegate onFinished;
};

// Rectangle tests, both edges included.
bool containsRect(const GUIRect& outer, const GUIRect& inner);
bool containsPoint(const GUIRect& r, int32_t x, int32_t y);
bool intersects(const GUIRect& a, const GUIRect& b);
// How far r sticks out of bounds along each axis; subtracting it moves r back inside where it fits.
Point overshoot(const GUIRect& r, const GUIRect& bounds);

class ImageSequenceWidgetControllerAnimation : public lang::DObject {
public:
    QMT_CLASS_NAME(ImageSequenceWidgetControllerAnimation)

    virtual void start() = 0;
    virtual void tick(int64_t elapsedMs) = 0;
    virtual void update() = 0;
    virtual bool pointer(int32_t kind, int32_t x, int32_t y) = 0;
    virtual void finish();
    virtual bool isFinished() { return finished; }
    // Where the strip's position may lie; kept for the strip size it was computed for.
    virtual GUIRect moveBounds();

    // Copies the context, takes the controller's rectangle and starts.
    void init(const ImageSequenceAnimationContext& context);

    ImageSequenceAnimationContext ctx;
    bool finished = false;
    GUIRect current;

protected:
    bool mainIsX() const { return ctx.settings.horizontal; }
    // Each animation keeps its own result: sequences of one size never share it.
    GUIRect bounds_;
    int32_t boundsWidth_ = 2147483647, boundsHeight_ = 2147483647;
};
using ImageSequenceWidgetControllerAnimationPtr = lang::DPtr<ImageSequenceWidgetControllerAnimation>;

class AppearAnimation : public ImageSequenceWidgetControllerAnimation {
public:
    QMT_CLASS_NAME(AppearAnimation)

    void start() override;
    void tick(int64_t elapsedMs) override;
    void update() override {}
    bool pointer(int32_t, int32_t, int32_t) override { return true; }

    // Where the strip comes to rest.
    Point target();

    Point from, to;
    int32_t alphaFrom = 0, alphaTo = 0;
    int64_t duration = 0;
    int64_t elapsed = 0;
};

class DisappearAnimation : public AppearAnimation {
public:
    QMT_CLASS_NAME(DisappearAnimation)

    void start() override;
};

class TouchController : public ImageSequenceWidgetControllerAnimation {
public:
    QMT_CLASS_NAME(TouchController)

    void start() override;
    // Clamps the strip into its bounds and places it; the elapsed time is not used.
    void tick(int64_t elapsedMs) override;
    // The physics step on the system clock.
    void update() override;
    bool pointer(int32_t kind, int32_t x, int32_t y) override;
    // dt held to 1..100 ms.
    void step(int64_t dt);

    Point press, pointerAt;
    Point dragOffset;
    GUIRect slop;
    bool justPressed = false, tracking = false, releasePending = false, dragging = false;
    int64_t lastUpdate = 0;
    TouchSpeedometrPtr speedometer;

private:
    void resetTouch();
    int32_t& mainOf(Point& p) const { return mainIsX() ? p.x : p.y; }
    int32_t& mainOf(GUIRect& r) const { return mainIsX() ? r.x : r.y; }
};

}  // namespace com::brightkeel::sdk::gui
