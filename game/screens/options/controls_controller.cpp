/*
 * Runs the options screen: three sound settings kept in the ini file, a line about the current
 * game, the credits, and two ways to give the game up. The constructor binds the template's
 * elements, registers the slots and then calls loadOptions to fill them from the stored values.
 * Restarting takes two steps, with pending remembering the choice while a message asks the player
 * to confirm. The confirmed choice goes to abandonGameForMenu, which wipes the game and returns to
 * the menu.
 */
#include "game/screens/options/controls_controller.h"

#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/newgame/new_game.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/root_calls.h"
#include "game/screens/options/scene_picker.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/localize.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/check_box.h"

namespace wymr {

namespace {

constexpr char kControlsOwner[] = "ControlsController";
constexpr int kUnitsPerYear = 11;

// A setting that only the player's tap changes.
bool invertSetting(zu::CZuUIElement* box, const char* key) {
    // A change that did not come from a click is refused, so setting a box from code cannot flip
    // the stored value it was meant to show.
    auto* b = dynamic_cast<CCheckBox*>(box);
    if (!b || !b->fromClick) return false;
    CIniFile& settings = CIniFile::instance();
    // The stored value is inverted without looking at the box, so the two must agree beforehand;
    // loadOptions sees to that.
    settings.setBool(key, !settings.getBool(key));
    return true;
}

}  // namespace

// Length 2 reads as long and any other value as short. Difficulty 1 is normal, 2 fairly hard and
// the rest hard, so length 2 with difficulty 1 gives "a long game at normal difficulty".
std::string gameInfoLine() {
    const int difficulty = ScriptVarGetInt(kVarDifficulty);
    return formatString("You are currently playing a %s game at %s difficulty.",
                        ScriptVarGetInt(kVarGameLength) == 2 ? "long" : "short",
                        difficulty == 1 ? "normal" : difficulty == 2 ? "fairly hard" : "hard");
}

// Ends the current game for good, since its saves are deleted. The flag decides what Play does
// next in the menu: true leads straight to the intro, false starts the tutorial first.
void abandonGameForMenu(bool tutorialComplete) {
    CIniFile::instance().setBool("tutorialComplete", tutorialComplete);
    Game::deleteSaves();
    Tutorial::instance().hideBox();
    Tutorial::instance().setStep(0);
    ResetGameState();
    // The menu comes last, after the flag, the tutorial step and the game state are reset, because
    // it reads the flag when it appears. The -1 equals kMenuNewGame.
    if (RootController* root = RootController::current()) root->showMenu(-1, 0);
}

// The elements are looked up only after the template is attached, and loadOptions comes at the end
// because it writes to the labels and boxes found here.
ControlsController::ControlsController(bool openMenuOnLoad) : ManagementController(openMenuOnLoad) {
    contentElement = cloneTemplate(kControlsOwner);
    AddChild(contentElement);
    if (large) {
        buildMenuHolder(contentElement);
    } else {
        buildStatsGrid(contentChild("CCBottomView480"));
        if (auto* background = dynamic_cast<zu::CZuUIImage*>(contentChild("CCBackGround")))
            if (zu::CZuTexture* t = loadTexture("WyMr/textures/M/LoreBackground.png", false, false))
                background->SetTexture(t);
    }
    creditsLabel = contentChild("CntCMissionLabel");
    debugButton = contentChild("CntCDebugInfoBut");
    creditsScroll = contentChild("CntCMissionScroll");
    seasonMusicBox = dynamic_cast<CCheckBox*>(contentChild("CntCBackGroundBox"));
    adventureMusicBox = dynamic_cast<CCheckBox*>(contentChild("CntCAdventureBox"));
    soundBox = dynamic_cast<CCheckBox*>(contentChild("CntCSndBox"));
    versionLabel = contentChild("CntCversionLabel");
    gameInfoLabel = contentChild("CntCGameInfoLabel");
    if (auto* debug = dynamic_cast<zu::CZuUIButton*>(debugButton)) debug->SetEnabled(false);
    if (debugButton) debugButton->SetVisible(false);
    // The check box handlers take a second, bool argument, so they need a two-argument slot and
    // are added apart from the plain button handlers below.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) {
        using BoxSlot = zu::CZuUISlot2<ControlsController, zu::CZuUIElement*, bool>;
        view->AddDelegate(kControlsOwner, kControlsOwner,
                          new BoxSlot(this, &ControlsController::toggleBackgroundMusic, "toggleBackgroundMusic"));
        view->AddDelegate(kControlsOwner, kControlsOwner,
                          new BoxSlot(this, &ControlsController::toggleAdventureMusic, "toggleAdventureMusic"));
        view->AddDelegate(kControlsOwner, kControlsOwner,
                          new BoxSlot(this, &ControlsController::toggleSoundEffects, "toggleSoundEffects"));
    }
    registerSlots<ControlsController>(kControlsOwner, this,
                                      {{"restartGame", &ControlsController::restartGame},
                                       {"restartToTutorial", &ControlsController::restartToTutorial},
                                       {"showDebugWindow", &ControlsController::showDebugWindow}});
    loadOptions();
}

ControlsController::~ControlsController() = default;

void ControlsController::loadOptions() {
    // Set first, so the screen kind is already known while the base class loads.
    screenKind = kScreenControls;
    ManagementController::viewDidLoad();
    setStatsHidden(false);
    setCaption(gameInfoLabel, gameInfoLine());
    setCaption(creditsLabel, localizeString("Credits"));
    CIniFile& settings = CIniFile::instance();
    // These are the same keys the toggle handlers invert, so a box and its setting start out
    // equal.
    const std::pair<CCheckBox*, const char*> boxes[] = {
        {seasonMusicBox, "seasonMusic"}, {adventureMusicBox, "adventureMusic"}, {soundBox, "soundEffects"}};
    for (const auto& [box, key] : boxes)
        if (box) box->SetChecked(settings.getBool(key));
}

// Only the stored value changes; no music is started or stopped here.
void ControlsController::toggleAdventureMusic(zu::CZuUIElement* box, bool) { invertSetting(box, "adventureMusic"); }

void ControlsController::toggleSoundEffects(zu::CZuUIElement* box, bool) { invertSetting(box, "soundEffects"); }

void ControlsController::toggleBackgroundMusic(zu::CZuUIElement* box, bool) {
    if (!invertSetting(box, "seasonMusic")) return;
    // The setting is read after the flip, so true means it was just switched on. The date's place
    // in the year picks the track: 27 % 11 is 5, 5 / 2 is 2, and adding 1 gives track 3. For dates
    // from zero up the result runs from 1 to 6.
    if (CIniFile::instance().getBool("seasonMusic")) playSeasonMusic((ScriptGameDate % kUnitsPerYear) / 2 + 1);
    else stopSeasonMusic();
}

void ControlsController::restartGame(zu::CZuUIElement*) {
    // Recorded before the message opens, because the answer arrives later in
    // didDismissWithButtonIndex.
    pending = kNewGame;
    CMessageView::show(nullptr,
                       "Are you sure you want to quit this game and start a new one? You will not be able to reload it.",
                       this, "Cancel", "New Game");
}

void ControlsController::restartToTutorial(zu::CZuUIElement*) {
    // The message and button positions match those of restartGame, so pending is all that tells
    // the two answers apart.
    pending = kTutorial;
    CMessageView::show(nullptr,
                       "Are you sure you want to quit this game and start a new one? You will not be able to reload it.",
                       this, "Cancel", "Tutorial");
}

void ControlsController::showDebugWindow(zu::CZuUIElement*) {
    ScenePicker* picker;
    {
        zu::CZuUIElementBucketScope bucket;
        picker = new ScenePicker();
    }
    AddChild(picker);
}

void ControlsController::didDismissWithButtonIndex(CMessageView*, int32_t index) {
    // Index 1 is the confirming button, after Cancel at 0. Cancelling changes nothing, and neither
    // does a dismissal with no restart pending.
    if (index != 1 || (pending != kNewGame && pending != kTutorial)) return;
    // The slots are removed before the menu takes over from this screen.
    removeDelegates();
    abandonGameForMenu(pending == kNewGame);
}

}  // namespace wymr
