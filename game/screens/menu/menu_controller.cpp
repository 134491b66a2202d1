/*
 * Builds the title screen from a cloned template and turns taps on its buttons into calls queued
 * on the root controller. The constructor clones the template, fits the background to the screen
 * and registers the slots that the buttons reach by name. When the view appears, a first-time
 * player gets a hint box whose alpha is driven by hintFade, which OnUpdate advances. Play and Info
 * remove this screen's slots before they queue the next screen, and the same removal runs again
 * when the view disappears and on destruction. The settings tutorialComplete and showedInfoScreen
 * decide whether the hint and the tutorial start.
 */
#include "game/screens/menu/menu_controller.h"

#include <string>

#include "engine/core/crt/crt.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/kit/root_calls.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/sdk_calls.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/widgets/ui_button.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kMenuOwner[] = "MenuController";
constexpr int16_t kTutorialGameVar = 257;
constexpr int kManualInfoChapter = 60;
constexpr int kGooglePlayGamesLink = 7;

}  // namespace

// The texture is scaled evenly to the design height, moved left past the side band and centred
// vertically. A 1336 by 640 texture with a design height of 320 gives t = 0.5 and a size of 668 by
// 320; with o = 40 and s = 2 the band is 20 units, so x is -21 and y is 0. The caller must pass a
// texture size above zero, since both tw and th can be divisors.
MenuBackgroundRect menuBackgroundRect(float tw, float th, float o, float s, int dw, int dh, bool nonStandardAspect,
                                      float sw, float sh) {
    float t = float(dh) / th;
    // On wide screens the scale comes from the width instead, so the height may differ from the
    // design height. When it is taller, y turns negative and the surplus is split between top and
    // bottom.
    if (nonStandardAspect && sh > 0 && sw / sh >= 1.7f) t = (2 * o + float(dw)) / tw;
    MenuBackgroundRect r{};
    r.width = int32_t(tw * t);
    r.height = int32_t(th * t);
    const float bandOffset = s > 0 ? o / s : 0.0f;
    r.x = int32_t(-bandOffset - 1.0f);
    r.y = int32_t(float(dh) * 0.5f - float(r.height / 2));
    return r;
}

MenuController::MenuController(int menuMode) : mode(menuMode) {
    SetName(kMenuOwner);
    zu::trace("MenuController: mode %d\n", menuMode);
    SetUpdatable(true);
    // Both lambdas look hint up when they run, so they can be set here while it is still null. The
    // setter replaces the alpha alone and keeps the box's own colour.
    hintFade.setter = [this](int alpha) {
        if (!hint) return;
        zu::CZuColour c = hint->GetColour();
        c.a = uint8_t(alpha);
        hint->SetColour(c);
    };
    hintFade.getter = [this] { return hint ? int(hint->GetColour().a) : 0; };
    // root has to be set before placeBackground, which finds the background, logo and buttons
    // through it.
    root = cloneTemplate(kMenuOwner);
    AddChild(root);
    placeBackground();
    registerSlots<MenuController>(kMenuOwner, this,
                                  {{"OnClickButton_Play", &MenuController::play},
                                   {"OnClickButton_Info", &MenuController::info}});
    ScreenMetrics& metrics = ScreenMetrics::instance();
    // Links 0 to 5 (more games, the social pages, the discussion) have no service here; only
    // the Google Play Games button is built, when that network exists.
    if (googlePlayGamesSupported()) {
        // A scale of zero or less is taken as 1, because the offset is divided by it below.
        const float o = float(metrics.horizontalOffset()), s = metrics.scale() > 0 ? metrics.scale() : 1.0f;
        const auto [dw, dh] = metrics.designSize();
        const bool large = isLargeLayout();
        const int gap = large ? 5 : 1, margin = large ? 15 : 6;
        // The right edge lies beyond the design width by the side band: o = 40, s = 2 and dw = 480
        // give 20 + 480 + 1 = 501.
        const int32_t right = int32_t(o / s + float(dw) + 1), y0 = int32_t(float(dh) * 0.55f);
        CUIButton* link;
        {
            zu::CZuUIElementBucketScope bucket;
            link = new CUIButton();
        }
        zu::CZuTexture* texture = loadTexture("WyMr/textures/gpgames.png", false, false);
        int32_t w = texture ? int32_t(texture->image.width) : 0, h = texture ? int32_t(texture->image.height) : 0;
        // The small layout draws the same picture at 0.44 of its size, cut to whole units, so a
        // side of 110 becomes 48.
        if (!large) w = int32_t(float(w) * 0.44f), h = int32_t(float(h) * 0.44f);
        link->SetSizeMin({w, h});
        // openLink reads this tag back from the tapped button and passes it to runSdkCommand.
        writeTagProperty(link, kGooglePlayGamesLink);
        AddChild(link);
        setImageLooks(link, texture);
        link->ConnectOnButtonClick("OpenURL", kMenuOwner, true);
        // The button ends one margin short of the right edge, two button heights and gaps above
        // y0. In the small layout a 48 by 48 button with right = 501 and y0 = 176 lands at (447,
        // 78).
        link->SetPos({right - w - margin, y0 - 2 * (h + gap)}, true);
    }
    registerSlots<MenuController>(kMenuOwner, this, {{"OpenURL", &MenuController::openLink}});
}

MenuController::~MenuController() { removeDelegates(); }

// May run several times on the way out, and does nothing once the view is gone.
void MenuController::removeDelegates() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

// Picks the art by device class, then places the buttons by k, a fraction of the design height.
// Children missing from the template are skipped.
void MenuController::placeBackground() {
    ScreenMetrics& metrics = ScreenMetrics::instance();
    auto* background = dynamic_cast<zu::CZuUIImage*>(root->FindChild("Background", true));
    zu::CZuUIElement* logo = root->FindChild("Logo", true);
    zu::CZuUIElement* playButton = root->FindChild("Button_play", true);
    zu::CZuUIElement* infoButton = root->FindChild("Button_info", true);
    float k = 0.63f;
    const char* path = "WyMr/textures/Menu/MenuBackground1336_640.jpg";
    if (metrics.deviceClass() == kDeviceSmall) {
        path = metrics.nonStandardAspect() ? "WyMr/MenuBackground_hdpi.jpg" : "WyMr/textures/Menu/MenuBackground.jpg";
        k = 0.68f;
    } else {
        // The template's own logo stays if the larger texture fails to load; the button faces
        // below follow the same rule.
        if (auto* image = dynamic_cast<zu::CZuUIImage*>(logo))
            if (zu::CZuTexture* t = loadTexture("WyMR/textures/Menu/Logo@2x.png", false, false)) image->SetTexture(t);
        zu::CZuTexture* face = loadTexture("WyMr/textures/Menu/Home_Btn@2x.png", false, false);
        for (zu::CZuUIElement* button : {playButton, infoButton})
            if (button && face) setImageLooks(button, face);
    }
    zu::CZuTexture* texture = loadTexture(path, false, false);
    const float o = float(metrics.horizontalOffset()), s = metrics.scale();
    const auto [dw, dh] = metrics.designSize();
    // A texture without a size must not reach menuBackgroundRect, which divides by its height.
    if (background && texture && texture->image.width > 0 && texture->image.height > 0) {
        background->SetTexture(texture);
        const float sw = zu::g_zuGx ? float(zu::g_zuGx->screenWidth) : 0.0f;
        const float sh = zu::g_zuGx ? float(zu::g_zuGx->screenHeight) : 0.0f;
        const MenuBackgroundRect r = menuBackgroundRect(float(texture->image.width), float(texture->image.height), o,
                                                        s, dw, dh, metrics.nonStandardAspect(), sw, sh);
        background->SetSizeMin({r.width, r.height});
        background->SetSize({r.width, r.height}, true);
        background->SetPos({r.x, r.y}, true);
    }
    const float band = s > 0 ? o / s : 0.0f;
    // Info goes directly under Play. With dh = 320 and k = 0.68, Play sits at 217; if its maximum
    // height is 40, Info sits at 257.
    if (playButton) playButton->SetPos({int32_t(-band - 1.0f), int32_t(float(dh) * k)}, false);
    const int32_t ph = playButton ? int32_t(playButton->GetSizeMax().y) : 0;
    if (infoButton) infoButton->SetPos({int32_t(-band), int32_t(float(dh) * k + float(ph))}, false);
}

// The slots go first, so a second tap cannot queue another screen on top of the one chosen here.
void MenuController::play(zu::CZuUIElement*) {
    refreshServerAds();
    removeDelegates();
    switch (mode) {
        case kMenuNewGame:
            // The tutorial variable and step are set before the intro is queued, so they are in
            // place when it starts.
            if (!CIniFile::instance().getBool("tutorialComplete")) {
                ScriptVarSetBool(kTutorialGameVar, true);
                Tutorial::instance().setStep(0);
            }
            queueOnRoot(&RootController::showIntro, 0);
            break;
        case kMenuYearEnd: queueOnRoot(&RootController::yearEnd); break;
        case kMenuMainScreen: queueOnRoot(&RootController::showMainScreen, screen, 0); break;
        default: break;
    }
}

void MenuController::info(zu::CZuUIElement*) {
    refreshServerAds();
    removeDelegates();
    queueOnRoot(&RootController::showMythReader, kManualInfoChapter);
    // Once this is stored, viewDidAppear no longer offers the hint.
    CIniFile::instance().setBool("showedInfoScreen", true);
}

void MenuController::openLink(zu::CZuUIElement* sender) {
    if (auto* button = dynamic_cast<CUIButton*>(sender)) runSdkCommand(button->tag());
}

void MenuController::viewDidAppear(bool) {
    CIniFile& settings = CIniFile::instance();
    if (!settings.getBool("showedInfoScreen") && mode == kMenuNewGame && !settings.getBool("tutorialComplete")) {
        hint = Tutorial::instance().createBox(kHintStep);
        if (hint) {
            // The box is made transparent before it is attached, so it does not flash at full
            // strength; the getter then reads 0 as the start of the fade. If no box was created,
            // the getter gives 0 and the setter does nothing.
            zu::CZuColour c = hint->GetColour();
            c.a = 0;
            hint->SetColour(c);
            AddChild(hint);
        }
        hintFade.delay = 0;
        hintFade.progress = 0;
        hintFade.from = hintFade.getter();
        hintFade.to = 255;
        hintFade.duration = 10.0f;
        hintFade.running = true;
    }
    setServerAdsShown(0);
    setServerAdsShown(1);
}

void MenuController::OnUpdate(int32_t delta) {
    // The tween is stepped in thousandths of delta, so a delta of 50 advances it by 0.05 against
    // the duration of 10.
    hintFade.step(float(delta) / 1000.0f);
    CUIController::OnUpdate(delta);
}

void MenuController::viewWillDisappear(bool) { removeDelegates(); }

}  // namespace wymr
