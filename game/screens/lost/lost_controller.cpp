/*
 * Shows the end of a game and lets the player restart, read the saga or, after some victories,
 * watch the ending again. The base controller gets its page from loadLayout, while the won
 * controller clones its own page when constructed and adjusts it in viewDidLoad. Button presses
 * arrive through slots registered with the view under this object, and removeDelegates has to take
 * them back before the object goes. Restarting takes two steps: a confirmation message, then its
 * dismissal callback, which wipes the game and returns to the menu. The outcome number given at
 * construction picks the texts and decides whether a replay is offered.
 */
#include "game/screens/lost/lost_controller.h"

#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/screens/kit/management_controller.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/localize.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/ui_frame.h"

namespace wymr {

namespace {

constexpr char kLostOwner[] = "LostController";
constexpr char kWonOwner[] = "WonController";
constexpr char kTweetTag[] = "#WyMR ";

// Leaves the layout's own picture in place when the element is missing, is not an image, or the
// texture did not load.
void setTexture(zu::CZuUIElement* e, zu::CZuTexture* t) {
    if (auto* image = dynamic_cast<zu::CZuUIImage*>(e); image && t) image->SetTexture(t);
}

}  // namespace

std::string sagaMailSubject(const std::string& clanName) {
    return formatString("Wyrrowthane: The %s Saga", clanName.c_str());
}

// Outcomes 1 to 3 are the victories and -1 to -3 the losses; anything else, such as 0, falls back
// to "My saga!". The two carriage returns put a blank line before the closing sentence.
std::string sagaMailBody(int outcome) {
    std::string body;
    switch (outcome) {
        case 1: body = "I just earned the Ten Year Ring! Here is my clan saga."; break;
        case 2: body = "The first king of the land comes from my clan! Here is my clan saga."; break;
        case 3: body = "The first queen of the land comes from my clan! Here is my clan saga."; break;
        case -3: case -2: case -1: body = "I just lost, but here is my clan saga."; break;
        default: body = "My saga!"; break;
    }
    return body + "\r\rRead more about the game on its web page.";
}

// Registers the slots but builds no page, so root stays null until loadLayout runs or the won
// controller's constructor sets it.
LostController::LostController(int outcomeKind) : outcome(outcomeKind) {
    SetName(kLostOwner);
    registerSlots<LostController>(kLostOwner, this,
                                  {{"twitter", &LostController::twitter},
                                   {"restartGame", &LostController::restartGame},
                                   {"emailSaga", &LostController::emailSaga},
                                   {"showSaga", &LostController::showSaga}});
}

// Both the slots and the saga observer hold a raw pointer to this object, so they must be
// unregistered here or a later click or notification would call a destroyed controller.
LostController::~LostController() {
    removeDelegates();
    if (sagaObserver) CNotificationCenter::instance().removeObserver(sagaObserver);
}

// Removal goes by target object, so one call also drops the slot that WonController registers
// under its own name.
void LostController::removeDelegates() {
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
}

void LostController::setBackground(zu::CZuUIElement* layout) {
    zu::CZuUIElement* imageBg = layout->FindChild("imageBg", true);
    // Large layouts use one picture for the end page. Those on a normal-class device also get a
    // page texture behind it. Small layouts choose between two pictures by the low-memory flag.
    if (isLargeLayout()) {
        setTexture(imageBg, loadTexture("WyMr/textures/EndGame~ipad/WinLose~ipad.jpg", false, false));
        if (ScreenMetrics::instance().deviceClass() == kDeviceNormal)
            setTexture(layout->FindChild("BackGround", true),
                       loadTexture("WyMr/textures/plashki/tutorial_background.jpg", false, false));
    } else {
        setTexture(imageBg, loadTexture(lowMemDevice ? "WyMr/textures/EndGame/EndGameBackgroundlmem.png"
                                                     : "WyMr/textures/EndGame/EndGameBackground.png",
                                        false, false));
    }
}

void LostController::loadLayout() {
    root = cloneTemplate(kLostOwner);
    AddChild(root);
    setBackground(root);
    // The mail button is disabled as well as hidden, and its caption hidden with it, because
    // emailSaga sends nothing.
    if (auto* mail = dynamic_cast<zu::CZuUIButton*>(root->FindChild("emailSaga", true))) mail->SetEnabled(false);
    if (zu::CZuUIElement* mail = root->FindChild("emailSaga", true)) mail->SetVisible(false);
    if (zu::CZuUIElement* caption = root->FindChild("emailSagaCaption", true)) caption->SetVisible(false);
}

// Only outcome -2 has a text of its own; -1 and -3 share the other one.
void LostController::shareText(std::string& out) {
    out = localizeString(outcome == -2 ? "WyMRLossTweet" : "TenYearLossTweet");
}

void LostController::tweetText(std::string& out) {
    shareText(out);
    const size_t at = out.find(kTweetTag);
    // The array size counts the terminating null, so one is subtracted to erase exactly the 6
    // characters of the tag. "Lost #WyMR today" is cut at position 5 and becomes "Lost today".
    if (out.size() >= 6 && at != std::string::npos) out.erase(at, sizeof(kTweetTag) - 1);
}

void LostController::viewWillDisappear(bool) { removeDelegates(); }

// Changes nothing itself: the answer comes back to didDismissWithButtonIndex, where index 1 stands
// for "New Game".
void LostController::restartGame(zu::CZuUIElement*) {
    CMessageView::show("Really Restart?",
                       "Are you sure you want to start a new game? You will not be able to reload this game.", this,
                       "Cancel", "New Game");
}

// Any index but 1 leaves the game and its saves untouched. Otherwise the tutorial is marked
// complete so that the new game starts without it, and the saves are deleted before the state is
// reset and the menu opens. None of this can be undone.
void LostController::didDismissWithButtonIndex(CMessageView*, int32_t index) {
    if (index != 1) return;
    stopMusic();
    CIniFile::instance().setBool("tutorialComplete", true);
    Tutorial::instance().hideBox();
    Game::deleteSaves();
    ResetGameState();
    removeDelegates();
    if (RootController* root = RootController::current()) root->showMenu(-1, 0);
}

void LostController::emailSaga(zu::CZuUIElement*) {
    // No mail composer here: the message is made and goes nowhere.
    const CClan* clan = PlayerClan();
    (void)sagaMailSubject(clan ? clan->name : std::string());
    (void)sagaMailBody(outcome);
}

void LostController::showSaga(zu::CZuUIElement*) {
    // Closing first means a second press replaces the open viewer instead of stacking another one
    // and losing track of the earlier observer.
    closeSaga();
    SagaView* saga;
    {
        zu::CZuUIElementBucketScope bucket;
        saga = new SagaView();
    }
    sagaView = saga;
    if (auto* mail = dynamic_cast<zu::CZuUIButton*>(saga->emailButton))
        mail->DisconnectOnButtonClick("shareSaga", nullptr, false);
    saga->fillYears();
    saga->placeAsOverlay();
    AddChild(saga);
    saga->Update(0);
    if (saga->closeButton) saga->closeButton->SetVisible(true);
    // The pointer is kept because closeSaga and the destructor need the same object to unregister
    // it. The viewer asks to be closed by posting this notification.
    sagaObserver = new MethodPtrHolder<LostController>(this, &LostController::closeSaga);
    CNotificationCenter::instance().addObserver(notifSagaHide, sagaObserver);
}

// Also runs when no viewer is open, as at the start of showSaga, and then does nothing. The viewer
// is taken out of its parent before it is deleted, so the parent keeps no dangling child.
void LostController::closeSaga() {
    if (sagaObserver) CNotificationCenter::instance().removeObserver(sagaObserver);
    sagaObserver = nullptr;
    if (!sagaView) return;
    if (sagaView->GetParent()) sagaView->GetParent()->RemoveChild(sagaView);
    delete sagaView;
    sagaView = nullptr;
}

// Does not call loadLayout, which would put the lost page into root. The restart and saga slots
// come from the base constructor under its own owner name, and only the replay slot is added here.
WonController::WonController(int kind) : LostController(kind) {
    root = cloneTemplate(kWonOwner);
    AddChild(root);
    replayButton = root->FindChild("replayButton", true);
    replayCaption = root->FindChild("replayCaption", true);
    restartCaption = root->FindChild("restartCaption", true);
    shortHead = root->FindChild("shortHead", true);
    registerSlots<WonController>(kWonOwner, this, {{"replayVictory", &WonController::replayVictory}});
}

void WonController::viewDidLoad() {
    setBackground(root);
    // Outcome 1 has no slide show to replay, so its page loses the replay button and caption and
    // gets a heading and restart caption of its own. Other victories keep the layout's captions.
    const bool tenYears = outcome == 1;
    if (shortHead) shortHead->SetVisible(tenYears);
    if (!tenYears) return;
    if (replayButton) replayButton->SetVisible(false);
    if (replayCaption) replayCaption->SetVisible(false);
    setCaption(restartCaption, localizeString("RestartAfterShort"));
}

// The slide show is queued with zero delay instead of opened directly, so the screen change does
// not happen inside this button's own click. The queued call targets the root controller, not this
// object, which may be gone by then.
void WonController::replayVictory(zu::CZuUIElement*) {
    removeDelegates();
    // The won screen is current, so this opens the slide show again (kind 1 has none).
    if (RootController* rootController = RootController::current())
        CDeferredCalls::instance().add(
            new MethodPtrHolder1<RootController, void, int>(rootController, &RootController::showWinLose, outcome), 0);
}

}  // namespace wymr
