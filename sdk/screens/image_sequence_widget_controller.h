// ImageSequenceWidgetController: a row or column of pictures loaded from the network that
// slides in while fading in, can be dragged and tapped, offers a close icon and slides out
// again. Missing pictures show as one shared translucent placeholder with the looping
// "loader" over it. The controller draws itself; a modal sequence is a GUI engine window
// (StubWidget) on top of everything whose update and paint drive it, a non-modal one is
// ticked and painted by the GUI controller below the foreground screens.
//
// States: 1 loading, 2 appearing, 3 shown, 4 disappearing, 5 closed; onState hears 0 to 3
// on entering 2 to 5. A sequence without pictures is closed before create returns, and
// the GUI controller never stacks it.
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/guilib/gui_animation.h"
#include "sdk/screens/image_sequence_animation.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

struct ImageSequenceItem {
    AsyncImagePtr asyncImage;
    // The loaded picture or the placeholder; null until the first layout.
    qmt::microedition::lcdui::DImagePtr image;
    int32_t x = 0, y = 0, width = 0, height = 0;
    // The final picture, or the placeholder after a failure, is in place.
    bool loaded = false;
    bool placeholder = false;
};

// An engine window that draws and lays out nothing of its own: its update pass and its
// paint go to the two hooks.
class StubWidget final : public qmt::guilib::GUIWidget {
public:
    using UpdateHook = lang::WeakDelegateOf<void()>;
    using PaintHook = lang::WeakDelegateOf<void(const DGraphicsPtr&)>;
    QMT_CLASS_NAME(StubWidget)

    void update(const GUIRect&, const GUIRect&) override {
        if (onUpdate.isSet()) onUpdate.invoke();
    }
    void paint(const DGraphicsPtr& g, int32_t, int32_t, int32_t, int32_t) override {
        if (onPaint.isSet()) onPaint.invoke(g);
    }

    UpdateHook onUpdate;
    PaintHook onPaint;
};

class ImageSequenceWidgetController : public WidgetController {
public:
    static constexpr int32_t kPlaceholderColour = 0x66000000;
    enum State : int32_t { kLoading = 1, kAppearing = 2, kShown = 3, kDisappearing = 4, kClosed = 5 };

    // Runs init: a sequence without a picture is closed when this returns. images is an
    // AsyncImage array (null entries skipped); DNullPointerException for a dead GUI controller.
    static lang::DPtr<ImageSequenceWidgetController> create(GUIController* gui, const lang::DObjectPtr& images,
                                                            const Point& anchorPoint, int32_t anchor,
                                                            const ImageSequenceSettings& settings, bool modal,
                                                            ImageSequenceStateDelegate onState,
                                                            ImageSequenceTapDelegate onItemTap);
    ~ImageSequenceWidgetController() override;
    QMT_CLASS_NAME(ImageSequenceWidgetController)

    // Slides the strip out; the controller leaves the stack when that ends.
    void close() override;
    Point getPosition() override { return {rect.x, rect.y}; }
    void setPosition(const Point& p) override;
    GUIRect getBounds() override { return rect; }
    void setBounds(const GUIRect&) override {}
    void show() override;
    void paint(const DGraphicsPtr& g) override;
    void tick(int64_t elapsedMs) override;
    bool containsPoint(int32_t x, int32_t y) override;
    bool pointerEvent(int32_t kind, int32_t x, int32_t y) override;
    bool isFullScreen() override { return false; }
    bool isForeground() override { return modal; }
    bool capturesKeys() override { return modal; }
    // Drops the pictures; resume has the next tick take them again.
    void onPause() override;
    void onResume() override;
    virtual void drawSequence(const DGraphicsPtr& g);
    virtual void pumpAnimation();

    ImageSequenceWidgetControllerAnimationPtr animation;
    qmt::gamelib::DImageManagerPtr guiAnims;
    ImageSequenceSettings settings;
    bool modal;
    ImageSequenceStateDelegate onState;
    ImageSequenceTapDelegate onItemTap;
    int32_t anchor;
    int32_t anchorX, anchorY;
    GUIRect rect;
    int32_t alpha = 0;
    bool ready = false;
    bool captured = false;
    GUIRect area;
    int32_t state = 0;
    std::vector<ImageSequenceItem> items;
    qmt::microedition::lcdui::DImagePtr placeholder;
    lang::DPtr<StubWidget> stub;
    int32_t closeIcon = -1;
    int32_t closeX = 0, closeY = 0, closeWidth = 0, closeHeight = 0;
    qmt::guilib::GUIAnimationPtr loader;
    int32_t loaderWidth = 0, loaderHeight = 0;

protected:
    ImageSequenceWidgetController(GUIController* gui, const Point& anchorPoint, int32_t anchor,
                                  const ImageSequenceSettings& settings, bool modal, ImageSequenceStateDelegate onState,
                                  ImageSequenceTapDelegate onItemTap);

private:
    void init(const lang::DObjectPtr& images);
    void setState(int32_t s);
    void startAnimation(const ImageSequenceWidgetControllerAnimationPtr& next, int32_t nextState);
    void onAnimationFinished(int32_t nextState);
    void onSequenceTap(int32_t x, int32_t y);
    void layoutItems();
    bool allLoaded() const;
    const qmt::microedition::lcdui::DImagePtr& makePlaceholder();
    void drawItems(const DGraphicsPtr& g);
    void drawCloseIcon(const DGraphicsPtr& g);
    GUIRect closeRect() const { return {closeX, closeY, closeWidth, closeHeight}; }
    void notifyState(int32_t value);
};
using ImageSequenceWidgetControllerPtr = lang::DPtr<ImageSequenceWidgetController>;

}  // namespace com::brightkeel::sdk::gui
