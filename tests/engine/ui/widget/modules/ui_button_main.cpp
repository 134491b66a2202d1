// The main of a test module: one button in the UI view, drawn with GL ES every frame until
// a click has come and a little longer (so that the test can read the frame back), or until
// 25 seconds pass: a bound for a click that never comes, long enough for a loaded machine and
// within the test's 30 s for the whole run. The number of clicks goes to the debug output.
#include <cstring>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"

namespace {

struct Clicks {
    void OnClick(zu::CZuUIElement*) { ++count; }
    int count = 0;
};

zu::CZuTexture* WhiteTexture() {
    zu::CZuImage im;
    if (!im.SetSize(zu::RGBA_8888, 1, 1)) return nullptr;
    im.SetBuffers(nullptr, 0, nullptr);
    std::memset(im.texels, 0xff, 4);
    auto* texture = new zu::CZuTexture();
    texture->CopyFromImage(im);
    texture->SetMipMapping(false);
    texture->SetFiltering(false);
    texture->Upload();
    return texture;
}

zu::CZuUIStyle Look(zu::CZuTexture* texture, zu::CZuColour colour) {
    auto* s = new zu::CZuUIPropertySet();
    s->SetProperty("texture", zu::CZuPropertyPtr<zu::CZuTexture>{texture, 0});
    s->SetProperty("imageColour", colour);
    s->SetProperty("drawableType", zu::ZuPropHash{zu::ZuStringHash("image")});
    zu::CZuUIStyle style;
    style.SetInline(s);
    return style;
}

}  // namespace

int main(int, char**) {
    zu::ZuGxInit();
    if (!(zu::g_zuGx->modeFlags & zu::kZuGxModeHwRaster)) {
        zu::printf("ui button: no hardware rendering\n");
        zu::ZuGxTerminate();
        return 1;
    }
    zu::ZuUIInit();
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    view->Layout();
    zu::CZuTexture* white = WhiteTexture();
    Clicks clicks;
    view->AddDelegate("Clicks", "clicks", new zu::CZuUISlotN<Clicks, zu::CZuUIElement*>(&clicks, &Clicks::OnClick, "onClick"));
    auto* button = new zu::CZuUIButton();
    button->Properties().SetProperty("buttonUp", Look(white, {0, 200, 0, 255}));
    button->Properties().SetProperty("buttonDown", Look(white, {200, 0, 0, 255}));
    button->ConnectOnButtonClick("onClick", "clicks", false);
    view->AddElement(button);
    button->SetPos({50, 25}, false);
    button->SetSize({100, 50}, false);
    view->Reactivate();

    const int64_t start = zu::api::k7qTimerGetMs();
    int64_t clickedAt = -1;
    while (zu::api::k7qTimerGetMs() - start < 25000) {
        zu::api::k7qDeviceYield(10);
        controller->Update();
        view->Update(16);
        zu::ZuGxSetColClear(0, 0, 0, 255);
        zu::ZuGxClear(zu::kZuGxClearAll);
        view->Render();
        zu::ZuGxFlush();
        zu::ZuGxSwapBuffers();
        if (clicks.count > 0 && clickedAt < 0) clickedAt = zu::api::k7qTimerGetMs();
        if (clickedAt >= 0 && zu::api::k7qTimerGetMs() - clickedAt > 1500) break;
    }
    zu::printf("ui button: clicks %d\n", clicks.count);
    view->DestroyElements();
    delete controller;
    delete view;
    delete white;
    zu::ZuUITerminate();
    zu::ZuGxTerminate();
    return 0;
}
