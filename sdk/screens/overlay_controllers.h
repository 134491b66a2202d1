// InformBoxWidgetController: a transient message that slides down from the top edge, stays,
// slides back up and closes itself. It never becomes a GUI engine window: the GUI controller
// queues it outside the stack and ticks and paints only the first queued box, above
// everything else.
#pragma once

#include <cstdint>

#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

class InformBoxWidgetController final : public GUILibWidgetController {
public:
    enum Phase : int32_t { kCreated = 0, kShown = 1, kAppearing = 2, kShowing = 3, kHiding = 4, kDone = 5 };

    InformBoxWidgetController(GUIController* gui, const lang::DStringPtr& text, int32_t appearMs, int32_t showMs,
                              int32_t disappearMs)
        : GUILibWidgetController(gui), text(text), appearMs(appearMs), showMs(showMs), disappearMs(disappearMs) {}
    QMT_CLASS_NAME(InformBoxWidgetController)

    // Leaves the GUI controller's queue.
    void close() override;
    void show() override;
    // Only while the box is on its way or shown.
    void paint(const DGraphicsPtr& g) override;
    void tick(int64_t elapsedMs) override;
    bool isFullScreen() override { return false; }
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr&) override {}

    int32_t x = 0, y = 0;
    qmt::util::DHashtablePtr widgetNames;
    lang::DStringPtr text;
    int32_t appearMs, showMs, disappearMs;
    int64_t elapsed = 0;
    int64_t phaseMs = 0;
    int32_t phase = kCreated;
    // Just above the screen: minus the root's height.
    int32_t startY = 0;

private:
    // Sets up the next phase once the current one's time is used up (at once for 0 ms or less).
    void endPhaseIfOver(int64_t nextMs, int32_t next);
    // The share of the phase gone by, 1 for a phase of 0 ms or less.
    double progress() const;
};

class FaderWidgetController final : public GUILibWidgetController {
public:
    FaderWidgetController(GUIController* gui, int32_t colour) : GUILibWidgetController(gui), colour(colour) {}
    QMT_CLASS_NAME(FaderWidgetController)

    // Leaves the engine's windows and the stack without the top-window test.
    void close() override;
    // Puts its window just below the engine's top window.
    void show() override;
    bool containsPoint(int32_t, int32_t) override { return true; }
    bool isFullScreen() override { return false; }
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr&) override {}

    int32_t colour;
};

// A centred waiting panel with a title and a close button; its close tells nobody.
class WaitDialogController final : public GUILibWidgetController {
public:
    static constexpr int32_t kCloseAction = GUIActionBase + 1;

    WaitDialogController(GUIController* gui, const lang::DStringPtr& titleId, const lang::DStringPtr& closeTextId)
        : GUILibWidgetController(gui), titleId(titleId), closeTextId(closeTextId) {}
    QMT_CLASS_NAME(WaitDialogController)

    void close() override;
    void show() override;
    void layout() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;

    lang::DStringPtr titleId, closeTextId;
    qmt::util::DHashtablePtr widgetNames;
};

}  // namespace com::brightkeel::sdk::gui
