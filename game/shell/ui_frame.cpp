#include "game/shell/ui_frame.h"

#include "engine/gx/core/gx_context.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"

namespace wymr {

namespace {
constexpr int32_t kGameRenderMode = 2;
constexpr int32_t kCaretFlashPeriodMs = 10000;
}

int32_t UIFrameDelta(int64_t dtMs) {
    if (dtMs < 0 || dtMs > 50) dtMs = 50;
    return int32_t(20 * dtMs);
}

bool StartGameUI() {
    if (zu::CZuUIView::Get() || zu::CZuUIController::Get()) return false;
    if (!zu::ZuUIInit()) return false;
    new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    auto* input = new zu::CZuUITextInput();
    input->SetCursorFlashPeriod(kCaretFlashPeriodMs);
    // Without the keyboard resource, edits go through hardware keys or the OS prompt only.
    input->CreateSoftKeyboard("soft_keyboard");
    view->Layout();
    view->SetRenderMode(kGameRenderMode);
    return true;
}

void RunUIFrame(int64_t dtMs) {
    zu::CZuUIController* controller = zu::CZuUIController::Get();
    zu::CZuUIView* view = zu::CZuUIView::Get();
    if (!controller || !view) return;
    controller->Update();
    view->Update(UIFrameDelta(dtMs));
    view->Render();
    zu::ZuGxFlush();
}

void StopGameUI() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->DestroyElements();
    delete zu::CZuUITextInput::Get();
    delete zu::CZuUIController::Get();
    delete zu::CZuUIView::Get();
    zu::ZuUITerminate();
}

}  // namespace wymr
