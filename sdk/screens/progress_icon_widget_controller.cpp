/*
 * Shows a looping animation as an engine window of its own. show() looks up "loader", wraps it in
 * a MainWidget and hands that to the engine, which then paints the widget without going through
 * this controller. mainWidget is the state the methods share: it is null until a show() finds the
 * animation and again after close(), and the others test it before they touch the widget.
 */
#include "sdk/screens/progress_icon_widget_controller.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"

namespace com::brightkeel::sdk::gui {

namespace {

// Draws the animation only: no input, no layout, an empty rectangle.
class MainWidget final : public guilib::GUIWidget {
public:
    MainWidget(const lang::DPtr<guilib::GUIAnimation>& animation, const Point& topLeft)
        : animation(animation), drawX(topLeft.x), drawY(topLeft.y) {}
    ~MainWidget() override { animation = nullptr; }
    QMT_CLASS_NAME(MainWidget)

    void update(const GUIRect&, const GUIRect&) override {}
    // The four numbers passed in are ignored; the place comes from drawX and drawY alone.
    void paint(const DGraphicsPtr& g, int32_t, int32_t, int32_t, int32_t) override {
        if (animation) animation->paint(g, drawX, drawY);
    }

    lang::DPtr<guilib::GUIAnimation> animation;
    int32_t drawX, drawY;
};

// The cast is unchecked and holds because show() stores nothing but a MainWidget in mainWidget.
// The field is public, so no other kind of widget may be put there.
MainWidget* asMain(const guilib::GUIWidgetPtr& w) { return static_cast<MainWidget*>(w.raw()); }

}  // namespace

ProgressIconWidgetController::~ProgressIconWidgetController() { mainWidget = nullptr; }

void ProgressIconWidgetController::show() {
    const lang::DPtr<GUIController> gui = getGuiController();
    const qmt::gamelib::DImageManagerPtr anims = gui->getGuiAnims();
    if (!anims) lang::throwNullPointerException("DImageManager");
    const int32_t index = anims->getAnimationIndex(lang::DStringPtr(u"loader"));
    // Without the animation no window is added, and this is not treated as an error.
    if (index < 0) return;
    const lang::DPtr<guilib::GUIAnimation> animation(new guilib::GUIAnimation(anims, index, true));
    const int32_t w = animation->getWidth(), h = animation->getHeight();
    // A second show must not leave the first widget behind as an engine window.
    if (mainWidget) {
        guilib::GUIEngine::getInstance()->removeWindow(mainWidget);
        mainWidget->dispose();
    }
    // Turns the centre into a top left corner: a 65 x 64 picture centred on (400, 300) is drawn at
    // (368, 268), as 65 / 2 is cut to 32.
    mainWidget = new MainWidget(animation, Point{centerX - w / 2, centerY - h / 2});
    guilib::GUIEngine::getInstance()->addWindow(mainWidget, -1);
}

void ProgressIconWidgetController::close() {
    // Leaving the stack may release the controller, so it is held until the base close() has
    // returned.
    const lang::DPtr<ProgressIconWidgetController> self(this);
    if (mainWidget) {
        // Taken out of the engine before it is disposed, so that the engine is not left with a
        // disposed window.
        guilib::GUIEngine::getInstance()->removeWindow(mainWidget);
        mainWidget->dispose();
        mainWidget = nullptr;
    }
    WidgetController::close();
}

void ProgressIconWidgetController::setPosition(const Point& p) {
    centerX = p.x;
    centerY = p.y;
    if (!mainWidget) return;
    asMain(mainWidget)->drawX = p.x;
    asMain(mainWidget)->drawY = p.y;
}

GUIRect ProgressIconWidgetController::getBounds() {
    if (!mainWidget) return GUIRect{};
    const MainWidget* m = asMain(mainWidget);
    // animation needs no test here: show() gives every MainWidget one.
    return GUIRect{m->drawX, m->drawY, m->animation->getWidth(), m->animation->getHeight()};
}

}  // namespace com::brightkeel::sdk::gui
