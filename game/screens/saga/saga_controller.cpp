/*
 * Builds the saga screen around a SagaView and puts together the mail text for its share action.
 * The constructor does the work in order: template and view first, then the layout's furniture,
 * the slots and the base's load, and last the fill of the years. The layout decides which element
 * becomes the view's parent. A share tap goes from shareSaga through sagaMail to composeMail.
 */
#include "game/screens/saga/saga_controller.h"

#include <cstdio>

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/format_string.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr char kSagaControllerOwner[] = "SagaController";
constexpr const char* kBottomBorder = "WyMr/textures/M/Border_horiz.png";

}  // namespace

SagaMail sagaMail() {
    const CPlayerClan* clan = ThePlayerClan();
    SagaMail mail;
    // The division is cut to a whole number: a date of 25 gives 2 in the subject. Without a player
    // clan the name is left blank.
    mail.subject = formatString("WyMR: The %s Saga (%d)", clan ? clan->name.c_str() : "", int(ScriptGameDate / 11));
    // The running game's saga is the one beside the snapshot.
    mail.attachment = Game::saveBase(Game::kSnapshot) + ".txt";
    mail.body = "Here is the saga of my clan from my game of WyMR. More about the game is on its web site.";
    return mail;
}

void composeMail(const SagaMail&) {}

SagaController::SagaController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    contentElement = cloneTemplate("SagaController");
    {
        zu::CZuUIElementBucketScope bucket;
        sagaView = new SagaView();
    }
    AddChild(contentElement);
    if (large) {
        buildMenuHolder(contentElement);
        AddChild(sagaView);
    } else {
        if (zu::CZuUIElement* screen = contentChild("CCScreen")) screen->AddChild(sagaView);
        else AddChild(sagaView);
        buildStatsGrid(contentChild("CCBottomView480"));
        if (auto* cover = dynamic_cast<zu::CZuUIImage*>(contentChild("horizBottomCover")))
            cover->SetTexture(loadTexture(kBottomBorder, false, false));
    }
    // Device classes other than these two leave the view where its parent puts it.
    const int32_t device = ScreenMetrics::instance().deviceClass();
    if (device == kDeviceNormal) sagaView->SetPos({376, 20}, false);
    else if (device == kDeviceLarge) sagaView->SetPos({220, 10}, false);
    registerSlots<SagaController>(kSagaControllerOwner, this, {{"shareSaga", &SagaController::shareSaga}});
    screenKind = kScreenSaga;
    // Called by its qualified name because this class overrides viewDidLoad with an empty body; a
    // later virtual call therefore does not load the screen a second time.
    ManagementController::viewDidLoad();
    setStatsHidden(false);
    sagaView->fillYears();
    // showYear reads this flag, so it counts for years shown from here on. The fill ends on the
    // saga's last year, for which Restore is not offered anyway.
    sagaView->setRestoreAllowed(true);
    if (sagaView->closeButton) sagaView->closeButton->SetVisible(false);
    if (zu::CZuUIElement* email = sagaView->emailButton) {
        email->SetVisible(false);
        if (auto* button = dynamic_cast<zu::CZuUIButton*>(email)) button->SetEnabled(false);
    }
}

SagaController::~SagaController() { removeDelegates(); }

void SagaController::shareSaga(zu::CZuUIElement*) {
    zu::trace("Start sending Email\n");
    const SagaMail mail = sagaMail();
    zu::trace("Path to saga = %s\n", mail.attachment.c_str());
    composeMail(mail);
}

}  // namespace wymr
