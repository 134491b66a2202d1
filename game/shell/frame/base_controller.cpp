/*
 * Base for screens that wait for the player to proceed: it handles clicks, claims the whole design
 * area for hit tests and builds Proceed buttons and pick list views. largeLayout is read once at
 * construction and decides both whether a click anywhere proceeds and which button texture is
 * used.
 */
#include "game/shell/frame/base_controller.h"

#include "engine/ui/layout/box_layout.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

BaseController::BaseController() : largeLayout(isLargeLayout()) {}

BaseController::~BaseController() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

bool BaseController::HandleClick(zu::CZuUIEventClick* event) {
    // On the small layout a press anywhere goes on; the large layout leaves that to the button.
    if (event && event->pressed && !largeLayout) proceed();
    return false;
}

bool BaseController::ContainsPoint(zu::CZuVec2 p) const {
    const auto [width, height] = ScreenMetrics::instance().designSize();
    // Both edges count as inside: at a width of 480, x 0 and x 480 both pass.
    return 0 <= p.x && p.x <= width && 0 <= p.y && p.y <= height;
}

zu::CZuUIButton* BaseController::addProceedButton(int reserved, bool enabled) {
    return createProceedButton(reserved, enabled, largeLayout ? kLargeProceedTexture : kSmallProceedTexture,
                               fontLorenzo19pt, true);
}

zu::CZuUIButton* BaseController::createProceedButton(int, bool enabled, const char* texturePath, zu::CZuGxFont* font,
                                                     bool primary) {
    // A primary button needs an event to send. Without one none is made, so callers must expect
    // null.
    if (primary && proceedEventName.empty()) return nullptr;
    zu::CZuUIButton* button;
    {
        zu::CZuUIElementBucketScope bucket;
        button = new zu::CZuUIButton();
    }
    if (font) zu::CZuUILabel::SetFont(button, font);
    zu::CZuUILabel::SetTextColour(button, colourText);
    button->SetProperty("downCaptionColour", zu::CZuColour{0xff, 0xff, 0xff, 0xff});
    zu::CZuUILabel::SetCaption(button, "Proceed");
    zu::CZuTexture* texture = loadTexture(texturePath, false, false);
    zu::SetStyleProperty(button, "buttonUp", "texture", texture);
    if (primary) button->ConnectOnButtonClick(proceedEventName.c_str(), nullptr, false);
    button->SetSizeToContent(true);
    button->SetEnabled(enabled);
    // With neither place available the button is returned without a parent.
    if (addButtonsToController) AddChild(button);
    else if (proceedContainer) proceedContainer->AddChild(button);
    if (primary) primaryProceedButton = button;
    return button;
}

PickListView* BaseController::makePickListView(zu::CZuVec2 pos, zu::CZuVec2 size) {
    PickListView* view;
    {
        zu::CZuUIElementBucketScope bucket;
        view = new PickListView();
        view->SetLayout(new zu::CZuUILayoutVertical());
    }
    view->SetProperty("alignV", int32_t{0});
    // Equal minimum and maximum pin the view to this size, however many rows it gets.
    view->SetSizeMin(size);
    view->SetSizeMax(size);
    view->SetSize(size, false);
    view->SetPos(pos, false);
    return view;
}

}  // namespace wymr
