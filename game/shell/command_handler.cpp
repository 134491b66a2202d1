/*
 * Binds two empty label handlers to the view for as long as the object lives, so it has to be
 * created after the view.
 */
#include "game/shell/command_handler.h"

#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"

namespace wymr {

namespace {
constexpr const char* kCommandHandlerName = "CCommandHandler";
using CommandSlot = zu::CZuUISlotN<CCommandHandler, zu::CZuUIElement*>;
}  // namespace

// The view is used without a test and must not be null.
CCommandHandler::CCommandHandler(zu::CZuUIView* view) {
    view->AddDelegate(kCommandHandlerName, kCommandHandlerName,
                      new CommandSlot(this, &CCommandHandler::CompleteLabelCaption, "CompleteLabelCaption"));
    view->AddDelegate(kCommandHandlerName, kCommandHandlerName,
                      new CommandSlot(this, &CCommandHandler::UpdateLabelCaption, "UpdateLabelCaption"));
}

CCommandHandler::~CCommandHandler() {
    // Removal goes by target, so one call drops both slots.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

}  // namespace wymr
