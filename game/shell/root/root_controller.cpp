/*
 * Runs the screen switches from the frame update. A show method usually makes a screen, hands it
 * to startTransition() and sets currentKind; OnUpdate() darkens the fade image, and at full black
 * transitionTo() swaps the screens and deletes the old one. The image then stays black until
 * fadeIn() is called. During a fade-out currentKind therefore already names the coming screen
 * while currentScreen is still the old one. Battles, the return from them and some main screens
 * swap without a fade. viewDidLoad() picks the first screen from the snapshot, a yearly save or a
 * new game, using the settings that saveScreenState() and the show methods write.
 */
#include "game/shell/root/root_controller.h"

#include "game/scene/scene/current_scene.h"

#include <algorithm>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/ui/property/property_values.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/save/game_file.h"
#include "game/clan/world/exploration_grid.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/scene/current_scene.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/settings/user_path.h"
#include "game/shell/sound/music.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/tutorial/tutorial_box.h"
#include "game/shell/ui_frame.h"
#include "engine/core/util/trace.h"

namespace wymr {

int sceneToResume = 0;

namespace {

RootController* g_root = nullptr;
constexpr int kRootUnitsPerYear = 11;
constexpr int kSacredTimeUnit = 10;

// Runs from 0 to 10 within a year; 10 is Sacred Time, which viewDidLoad() tests for. A date of 25
// gives 25 % 11 = 3.
int CalendarUnit() { return ScriptGameDate % kRootUnitsPerYear; }
bool SoundSwitchOn() {
    CIniFile& s = CIniFile::instance();
    return s.getBool("adventureMusic") || s.getBool("seasonMusic") || s.getBool("soundEffects");
}

// The kind that "currentScreen" records for a screen kind: dialogs come back as the screen
// they were opened from.
int RecordedScreenKind(int kind) {
    // The order of the rules matters for the dialogs: 15, 16 and 29 go to 4, and the rest of 12 to
    // 28 falls to 5 in the default. 103 stays 103, so viewDidLoad() can tell that a scene was
    // open.
    switch (kind) {
        case 11: case 102: return 102;
        case 100: case 101: return 100;
        case 15: case 16: case 29: return 4;
        case 105: return 8;
        case 104: case 222: return 5;
        default: return kind >= 12 && kind <= 28 ? 5 : kind;
    }
}

// Mode 2 wins over the screen being left. The result 0 makes showMainScreen() swap at once,
// without a fade; leaving dialog 14 in mode 0 gives 6 and fades.
int MainScreenTransition(int currentKind, int mode) {
    if (mode == 2) return 2;
    if (currentKind == 11) return 7;
    if ((currentKind >= 12 && currentKind <= 29) || currentKind == 105 || currentKind == 222) return 6;
    if (currentKind == 101 || currentKind == 103) return 4;
    return 0;
}

void RootMakeFolder(std::string path) {
    // Drops one trailing slash, so "a/b/" is made as "a/b". The empty test comes first because
    // back() on an empty string is undefined.
    if (!path.empty() && path.back() == '/') path.pop_back();
    zu::api::k7qFileMakeDirectory(path.c_str());
}

}  // namespace

// A null screen is ignored; a null parent skips just the pending list. The pending list holds
// plain pointers, so an entry left behind would dangle after the delete.
void deleteScreen(CUIController* parent, CUIController* screen) {
    if (!screen) return;
    // A screen added this frame has not been shown yet: it must not be shown after it is gone.
    if (parent) {
        auto& pending = parent->pendingSubviews;
        pending.erase(std::remove(pending.begin(), pending.end(), screen), pending.end());
    }
    screen->removeFromSuperview();
    delete screen;
}

RootController* RootController::current() { return g_root; }

RootController::RootController(bool waitForData) {
    SetName("RootController");
    // Both globals are set before any other work, so code reached from the rest of the constructor
    // already finds this root.
    g_root = this;
    rootController = this;
    SetUpdatable(true);
    ScreenMetrics& metrics = ScreenMetrics::instance();
    {
        zu::CZuUIElementBucketScope bucket;
        fadeImage_ = new zu::CZuUIImage();
    }
    fadeImage_->SetName("FadeImage");
    if (zu::CZuTexture* white = screenGroupTexture("White64x64")) fadeImage_->SetTexture(white);
    const auto [designWidth, designHeight] = metrics.designSize();
    // Without a screen yet the scale is 0: no side bands to cover.
    const float offset = metrics.scale() > 0 ? float(metrics.horizontalOffset()) / metrics.scale() : 0.0f;
    // The image covers the side bands as well as the design area. With an offset of 48 it is 2 *
    // 48 + 2 = 98 wider than the design and starts at -48, which leaves 2 units to spare on the
    // right.
    fadeImage_->SetSizeMin({designWidth + int32_t(2 * offset + 2.0f), designHeight});
    fadeImage_->SetPos({-int32_t(offset), 0}, true);
    // The image is made here but becomes a child first in startTransition(), which also restarts
    // the alpha at 0.
    fadeAlpha_ = 255.0f;
    applyFadeColour();
    // Without the wait picture waitBackground_ and waitTexture_ stay null, which viewDidLoad() and
    // the destructor test before freeing them.
    if (!waitForData) return;
    waitTexture_ = new zu::CZuTexture();
    waitTexture_->LoadFromFile(metrics.deviceClass() == kDeviceSmall ? "WyMr/MenuBackground.jpg"
                                                                       : "WyMr/MenuBackground1336_640.jpg");
    waitTexture_->Upload();
    {
        zu::CZuUIElementBucketScope bucket;
        waitBackground_ = new zu::CZuUIImage();
    }
    waitBackground_->SetTexture(waitTexture_);
    const float tw = float(waitTexture_->image.width), th = float(waitTexture_->image.height);
    // A texture that did not load has no size, and the divisions below need one.
    if (tw > 0 && th > 0) {
        // Scaled by width to fill the screen with its side bands, but by height on a standard
        // aspect. A texture 640 high on a design height of 320 gets k = 0.5, so 1336 by 640
        // becomes 668 by 320.
        float k = (2 * float(metrics.horizontalOffset()) + float(designWidth)) / tw;
        if (!metrics.nonStandardAspect()) k = float(designHeight) / th;
        const int32_t w = int32_t(tw * k), h = int32_t(th * k);
        waitBackground_->SetSizeMin({w, h});
        // Centred vertically, so a picture taller than the design is cut equally at the top and
        // bottom; it starts one unit left of the side band.
        waitBackground_->SetPos({int32_t(-offset - 1.0f), int32_t(float(designHeight) * 0.5f - float(h) / 2)}, true);
    }
    AddChild(waitBackground_);
}

RootController::~RootController() {
    // Still set when the root goes before viewDidLoad() has run; after that the pointer is null.
    if (waitBackground_) {
        RemoveChild(waitBackground_);
        delete waitBackground_;
        delete waitTexture_;
    }
    // Taken out of the children before its delete, so that the base class does not keep a pointer
    // to it.
    if (fadeImageShown_) RemoveChild(fadeImage_);
    delete fadeImage_;
    // A screen waiting for the fade was never added to the tree, so the root is its one owner and
    // deletes it directly.
    delete nextScreen_;
    // The globals are cleared only if they still name this root: a newer one may have taken them
    // over.
    if (g_root == this) g_root = nullptr;
    if (rootController == this) rootController = nullptr;
}


void RootController::applyFadeColour() {
    // The alpha must be within 0 to 255 here, as the cast to a byte wraps: 260 would become 4,
    // nearly clear. OnUpdate() clamps before it calls this.
    fadeImage_->SetProperty("imageColour", zu::CZuColour{0, 0, 0, uint8_t(int(fadeAlpha_))});
}

void RootController::hideDescriptions() { postHideDescriptions(); }

void RootController::tellCurrentWillDisappear(bool animated) {
    if (currentScreen) currentScreen->viewWillDisappear(animated);
}

// Does the pending load first, then one step of the fade, then the ready trace. A transition
// started by the load thus takes its first fade step in the same update.
void RootController::OnUpdate(int32_t delta) {
    if (loadPending) {
        viewDidLoad();
        loadPending = false;
    }
    // A delta of 100 gives a step of 10, so a fade takes 26 updates: 25 reach 250 and the last is
    // clamped to 255.
    const float step = float(delta) / 10.0f;
    if (fadingOut_) {
        fadeAlpha_ += step;
        if (fadeAlpha_ >= 255.0f) {
            fadeAlpha_ = 255.0f;
            fadingOut_ = false;
            RemoveChild(fadeImage_);
            CUIController* next = nextScreen_;
            // Cleared before transitionTo(), because the screen now belongs to the tree. If its
            // viewWillAppear() started another transition, startTransition() would otherwise
            // delete the very screen coming in.
            nextScreen_ = nullptr;
            transitionTo(next);
            // Removed above and added again, so that the image is the last child and covers the
            // screen that has just come in, and an alert that transitionTo() has moved up.
            AddChild(fadeImage_);
        }
        applyFadeColour();
    } else if (fadingIn_ && fadeImageShown_) {
        fadeAlpha_ -= step;
        if (fadeAlpha_ <= 0.0f) {
            fadeAlpha_ = 0.0f;
            fadingIn_ = false;
            RemoveChild(fadeImage_);
            fadeImageShown_ = false;
        }
        applyFadeColour();
        // Runs after fadeImageShown_ is cleared: with the flag still set, showMainScreen() would
        // only store the request again.
        if (!fadeImageShown_) runLatestMainRequest();
    }
    tellWhenReady();
}

bool RootController::takesInput() const {
    if (fadeImageShown_ || fadingOut_ || nextScreen_ || !pendingSubviews.empty()) return false;
    // A subview that the current screen has added but not shown yet also holds clicks back, not
    // just one of the root.
    if (currentScreen && !currentScreen->pendingSubviews.empty()) return false;
    // A tutorial box that folds or unfolds takes every click on its way.
    for (uint32_t i = 0; i < GetNumChildren(); ++i)
        if (const auto* box = dynamic_cast<const TutorialBox*>(GetChild(i)); box && box->animating() != TutorialBox::kStill)
            return false;
    return true;
}

void RootController::tellBusy() {
    // The flag pairs the two traces: busy is written only after a ready, so several calls during
    // one change leave a single line.
    if (!readyTold_) return;
    readyTold_ = false;
    zu::trace("RootController: busy\n");
}

void RootController::tellWhenReady() {
    // Called on each update. While input is blocked it goes through tellBusy(), so a change that
    // nobody announced is still traced as busy before the next ready.
    if (!takesInput()) return tellBusy();
    if (readyTold_) return;
    readyTold_ = true;
    // The played-year test clicks only after this line: a click during a fade is lost.
    zu::trace("RootController: ready\n");
}

// Clears the screen from full black, and moves only while the fade image is shown. Called during a
// fade-out it puts the alpha at 255, so the next update swaps the screens at once and then fades
// in.
void RootController::fadeIn() {
    fadingIn_ = true;
    fadeAlpha_ = 255.0f;
    applyFadeColour();
}

// Takes ownership of the screen. A screen still waiting has never been shown, so it is deleted
// without any of the view calls. The alpha restarts at 0 even in the middle of another fade. A
// null screen changes nothing, and the fade under way goes on.
void RootController::startTransition(CUIController* screen, int kind) {
    if (!screen) return;
    delete nextScreen_;
    nextScreen_ = screen;
    nextTransition_ = kind;
    fadeAlpha_ = 0.0f;
    fadingOut_ = true;
    fadingIn_ = false;
    applyFadeColour();
    // The flag stays set from here to the end of the fade-in, so a second transition in between
    // must not add the image twice.
    if (!fadeImageShown_) AddChild(fadeImage_);
    fadeImageShown_ = true;
}

// Swaps at once, without a fade. The new screen gets viewWillAppear() before it enters the tree,
// and the old one is deleted last, after its viewDidDisappear(). A null screen leaves the current
// one in place.
void RootController::transitionTo(CUIController* screen) {
    if (!screen) return;
    const int bands = screen->bandKind();
    // A negative bandKind() means the screen has no choice of its own and currentKind decides, so
    // callers must set currentKind before this runs.
    ScreenMetrics::instance().setBackgroundForScreen(bands >= 0 ? bands : currentKind);
    hideDescriptions();
    if (currentScreen) currentScreen->removeFromSuperview();
    screen->viewWillAppear(true);
    addSubview(screen);
    // An alert stays above a screen that comes in under it (one shown as the game starts).
    if (CMessageView* alert = CMessageView::current(); alert && alert->parentController == this) {
        RemoveChild(alert);
        AddChild(alert);
    }
    // Names the new screen while the old one, still in currentScreen, hears viewDidDisappear() and
    // is deleted.
    incomingScreen = screen;
    zu::trace("transitionToAft befor destr\n");
    if (currentScreen) {
        currentScreen->viewDidDisappear(true);
        deleteScreen(this, currentScreen);
    }
    currentScreen = screen;
    incomingScreen = nullptr;
    // Players' reports and the played-year test follow the screens by this line.
    zu::trace("RootController: screen %d shown\n", currentKind);
    tellBusy();
}

// Ends the current screen and records the new one, which may be null. It neither adds the new
// screen to the tree nor changes currentKind; both are left to the caller.
void RootController::replaceScreen(CUIController*, int, CUIController* to) {
    if (currentScreen) {
        currentScreen->removeFromSuperview();
        currentScreen->viewDidDisappear(true);
        deleteScreen(this, currentScreen);
    }
    if (to) to->viewDidAppear(true);
    currentScreen = to;
    incomingScreen = nullptr;
    returnedFromMain = false;
}

void RootController::runLatestMainRequest() {
    if (!mainRequestWaiting_) return;
    // Cleared before the call, so that a request stored during it is kept for the end of the next
    // fade.
    mainRequestWaiting_ = false;
    showMainScreen(waitingMainKind_, waitingMainMode_);
}

// Shows one of the kinds 1 to 10, or the myth reader's contents. During a fade it stores the
// request and returns with nothing changed, so a caller cannot count on the new screen or
// currentKind afterwards.
void RootController::showMainScreen(int kind, int mode) {
    // The asking screen has already let go of its delegates: dropping the request would leave
    // a screen that hears nothing, so the latest one runs when the fade has ended.
    if (fadeImageShown_) {
        mainRequestWaiting_ = true;
        waitingMainKind_ = kind;
        waitingMainMode_ = mode;
        return;
    }
    Tutorial::instance().hideBox();
    // Units 0 to 9 make five seasons of two units each: unit 7 gives 7 / 2 + 1 = 4.
    playSeasonMusic(CalendarUnit() / 2 + 1);
    // Worked out from the kind being left, so it must come before currentKind changes.
    const int transition = MainScreenTransition(currentKind, mode);
    tellCurrentWillDisappear(false);
    if (kind == kScreenReaderContents) {
        showMythReader(38);
        return;
    }
    // Any other number falls back to the clan screen, also the marker 200 that lastMainKind can
    // hold.
    if (kind < 1 || kind > 10) kind = kScreenClan;
    CUIController* screen = createScreen(kind, mode);
    if (!screen) return;
    // Kind 10 is shown but not remembered, so backToMainScreen() returns to the main screen before
    // it.
    if (kind <= 9) lastMainKind = kind;
    // Set before transitionTo(), which reads it for the background and the trace.
    currentKind = kind;
    if (transition == 0) transitionTo(screen);
    else startTransition(screen, transition);
    savedScreen = nullptr;
}

void RootController::backToMainScreen() {
    showMainScreen(lastMainKind, 0);
    // Set after the call and also when the request had to wait for a fade; replaceScreen() clears
    // it.
    returnedFromMain = true;
}

// Mode 2 makes this a fade even between equal kinds. A dialog kind such as 14 is outside 1 to 10,
// so it comes back as the clan screen.
void RootController::reshowCurrentScreen() { showMainScreen(currentKind, 2); }

void RootController::leaveMythReader() {
    // showMythReader() leaves this marker for chapter 60, the way in from the menu; no main screen
    // can be shown for it.
    if (lastMainKind == kScreenReaderFromMenu) showMenu(menuMode, 0);
    else showMainScreen(lastMainKind, 0);
}

void RootController::showMenu(int mode, int value) {
    stopSeasonMusic();
    stopMusic();
    // The theme plays if at least one of the three sound switches is on.
    if (SoundSwitchOn()) playIntroTheme();
    tellCurrentWillDisappear(true);
    // Only mode 2 hands on the value, the kind of screen that the menu continues with.
    CUIController* menu = createScreen(kScreenMenu, mode, mode == 2 ? value : 0);
    if (!menu) return;
    startTransition(menu, currentKind != 0 ? 9 : 0);
    currentKind = kScreenMenu;
}

void RootController::showDialog(int kind) {
    hideDescriptions();
    Tutorial::instance().hideBox();
    tellCurrentWillDisappear(false);
    // Takes 12 to 29 without 17; other kinds make no screen.
    if (kind < 12 || kind > 29 || kind == 17) return;
    CUIController* dialog = createScreen(kind, 0);
    if (!dialog) return;
    startTransition(dialog, 5);
    // lastMainKind is left alone, so backToMainScreen() returns to the main screen under the
    // dialog.
    currentKind = kind;
}

void RootController::postShowDialog(int kind) {
    // Queued with a delay of 0 instead of called here, so the asking code is finished before the
    // screens change.
    CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(this, &RootController::showDialog, kind), 0);
}

void RootController::showMythwalk(int myth) {
    // A mythwalk is not a scene, so no scene number may remain to be resumed.
    CIniFile::instance().setInt("savedScene", 0);
    tellCurrentWillDisappear(false);
    const int transition = currentKind == kScreenMythwalk ? 0 : 10;
    CUIController* screen = createScreen(kScreenMythwalk, myth);
    if (!screen) return;
    startTransition(screen, transition);
    currentKind = kScreenMythwalk;
}

void RootController::showMythReader(int chapter) {
    // Kept before the changes below. For chapter 38 on a large layout both kinds go back to it:
    // with 5 kept, currentKind is 5 again, and 5 is what saveScreenState() records while the
    // reader is open.
    const int kept = lastMainKind;
    CUIController* reader = createScreen(kScreenMythReader, chapter);
    if (!reader) return;
    startTransition(reader, 5);
    currentKind = kScreenMythReader;
    if (chapter == 60) lastMainKind = kScreenReaderFromMenu;
    if (chapter == 38 && isLargeLayout()) lastMainKind = currentKind = kept;
}

void RootController::showOtherSide() {
    // The kind goes along as the argument and currentKind stays as it is, so reshowCurrentScreen()
    // still leads back to the screen it came from.
    if (CUIController* screen = createScreen(kScreenOtherSide, currentKind)) startTransition(screen, 1);
}

void RootController::showIntro(int page) {
    CUIController* intro = createScreen(kScreenIntro, page);
    if (!intro) return;
    startTransition(intro, 8);
    currentKind = kScreenIntro;
}

void RootController::replayIntro() {
    // Unlike showIntro() it leaves currentKind alone, so the replay does not count as a change of
    // kind.
    if (CUIController* intro = createScreen(kScreenIntro, 0)) startTransition(intro, 7);
}

void RootController::postStartBattle(int kind) {
    CDeferredCalls::instance().add(new MethodPtrHolder1<RootController, void, int>(this, &RootController::startBattle, kind), 0);
}

// Swaps to the battle without a fade. The screen it interrupts leaves the tree but is not deleted:
// savedScreen holds it for returnToSavedScreen(). An unknown kind returns before anything changes.
void RootController::startBattle(int kind) {
    const bool offensive = kind == kBattleRaid || kind == kBattleCattleRaid;
    if (!offensive && kind != kBattleRaidOnClan && kind != kBattleCattleRaidOnClan) return;
    savedScreen = currentScreen;
    ScreenMetrics::instance().setBackgroundForScreen(kScreenScene);
    if (currentScreen) {
        currentScreen->viewWillDisappear(false);
        currentScreen->removeFromSuperview();
        // A map screen is deleted instead of kept. The test needs the kind being left, so
        // currentKind changes only further down.
        if (screenRow(currentKind).mapScreen) {
            deleteScreen(this, currentScreen);
            savedScreen = nullptr;
        }
        currentScreen = nullptr;
    }
    playAdventureMusic(offensive ? "WeGoRaiding" : "CallToArms");
    CUIController* battle = createScreen(offensive ? kScreenOffensiveBattle : kScreenDefensiveBattle, kind);
    hideDescriptions();
    if (battle) addSubview(battle);
    currentScreen = battle;
    incomingScreen = nullptr;
    // A battle counts as a scene, so saveScreenState() during one leaves "savedScene" alone and
    // the scene that led to it can be resumed.
    currentKind = kScreenScene;
    zu::trace("RootController: battle %d shown\n", kind);
    tellBusy();
}

void RootController::returnToSavedScreen() {
    // Without a kept screen (a battle from a map screen) the battle results lead on instead.
    if (!savedScreen) return;
    tellCurrentWillDisappear(true);
    CUIController* saved = savedScreen;
    transitionTo(saved);
    // Cleared before the story goes on, because the scene may start another battle, which fills
    // savedScreen again.
    savedScreen = nullptr;
    // A story screen goes on with the scene that started the battle.
    if (auto* story = dynamic_cast<CStoryScreen*>(saved)) story->continueWithoutAnswer();
}

void RootController::showSacredTime() {
    Tutorial::instance().hideBox();
    // On a large layout yearEnd() comes straight here with its jingle playing and season 5 queued
    // behind it; starting the music now would cut into the jingle.
    if (!isLargeLayout()) playSeasonMusic(5);
    int transition = 0;
    if (currentKind == 103 || currentKind == 101) transition = 4;
    else if (currentKind == 102) transition = 7;
    tellCurrentWillDisappear(false);
    CUIController* screen = createScreen(kScreenSacredTime, 0);
    Game::saveState(Game::kYearly);
    Game::saveState(Game::kSnapshot);
    if (screen) startTransition(screen, transition);
    // Leaving Sacred Time with backToMainScreen() leads to the clan screen, whatever was open
    // before the year ended.
    lastMainKind = kScreenClan;
    currentKind = kScreenSacredTime;
}

void RootController::showScene(int scene) {
    // Written as soon as the scene is asked for, so that a restart can resume it through
    // sceneToResume.
    CIniFile::instance().setInt("savedScene", scene);
    zu::trace("RootController: scene %d\n", scene);
    tellBusy();
    // Here 0 still fades, as the screen goes through startTransition(); only showMainScreen()
    // takes 0 as a swap at once.
    const int transition = currentKind == kScreenScene ? 0 : 3;
    tellCurrentWillDisappear(true);
    CUIController* screen = createScreen(kScreenScene, scene);
    if (!screen) return;
    startTransition(screen, transition);
    currentKind = kScreenScene;
}

YearEndSound yearEndSound(bool tribeKing) {
    return tribeKing ? YearEndSound{"YearEndNews", 5.75f} : YearEndSound{"Fanfare", 4.5f};
}

void RootController::yearEnd() {
    Tutorial::instance().hideBox();
    stopIntroMusic();
    stopSeasonMusic();
    stopMusic();
    const CClan* player = PlayerClan();
    // Without a player clan, or with one of no tribe, this is false and the fanfare plays.
    const YearEndSound sound = yearEndSound(player && player->tribe > 0 && player->holdsKingship);
    playYearEndSound(sound.jingle);
    // Waits for the jingle: 5.75 seconds for the news, 4.5 for the fanfare.
    CDeferredCalls::instance().add(new FuncPtrHolder1<void, int>(&playSeasonMusic, 5), sound.seasonMusicDelay);
    // A large layout goes directly to Sacred Time; others show the Holdmark screen first.
    if (isLargeLayout()) {
        showSacredTime();
        return;
    }
    CUIController* holdmark = createScreen(kScreenHoldmark, 1);
    if (!holdmark) return;
    startTransition(holdmark, currentKind == 103 || currentKind == 101 ? 4 : 0);
    currentKind = kScreenHoldmark;
}

void RootController::showLost(int reason) {
    CUIController* lost = createScreen(kScreenLost, reason);
    tellCurrentWillDisappear(false);
    if (lost) startTransition(lost, currentKind != 0 ? 7 : 0);
    // Comes after the transition was chosen from the old kind and before saveScreenState(), which
    // records it.
    currentKind = kScreenLost;
    // Kept with the screen kind, so that after a restart viewDidLoad() can call showLost() with
    // the same reason.
    CIniFile::instance().setInt("winLose", reason);
    Game::saveState(Game::kSnapshot);
    saveScreenState();
}

void RootController::showWinLose(int kind) {
    tellCurrentWillDisappear(false);
    // Kind 1 goes straight to the won screen. Any other kind shows the victory first and reaches
    // the won screen when asked again from there: kind 2 from a main screen gives victory with
    // transition 10, then won with 7.
    const bool won = kind == 1 || currentKind == kScreenVictory;
    CUIController* screen = createScreen(won ? kScreenWon : kScreenVictory, kind);
    if (screen) startTransition(screen, currentKind != 0 ? (won ? 7 : 10) : 0);
    currentKind = won ? kScreenWon : kScreenVictory;
    Game::saveState(Game::kSnapshot);
    saveScreenState();
    CIniFile::instance().setInt("winLose", kind);
}

void RootController::saveScreenState() {
    CIniFile& settings = CIniFile::instance();
    // A number left from an earlier scene would otherwise be there to resume after the player had
    // moved on.
    if (currentKind != kScreenScene) settings.setInt("savedScene", 0);
    settings.setInt("currentScreen", RecordedScreenKind(currentKind));
}

// Runs once from OnUpdate() when loadPending is set. A snapshot that reads leads to the menu or to
// its ending; failing that the newest yearly save does; failing both, a new game starts.
void RootController::viewDidLoad() {
    if (waitBackground_) {
        RemoveChild(waitBackground_);
        delete waitBackground_;
        delete waitTexture_;
        // Set to null because the destructor frees whatever is still here.
        waitBackground_ = nullptr;
        waitTexture_ = nullptr;
    }
    CIniFile& settings = CIniFile::instance();
    const std::string user = getUserPath();
    // The user folder must exist before "Save" can be made inside it and before the saga opens its
    // file there.
    RootMakeFolder(user);
    RootMakeFolder(user + "Save");
    // The saga is written to its working file from the first game on.
    SagaLog().OpenWorkingFile(user);
    // The game object reads the scene file and the map, which a snapshot is checked against,
    // and starts a new game: made later, it would reset what was loaded or what the intro's
    // answers set up.
    Game::instance();
    const std::string snapshot = Game::snapshotPath();
    // A snapshot gone while yearly saves stay beside it (deleted, or a folder in its place) has
    // lost its game as one that does not read has: a new game would write over those saves.
    if (!snapshot.empty() || !Game::yearlySaves().empty()) {
        if (!snapshot.empty() && LoadGameFile(snapshot.c_str())) {
            markMapDirty(1);
            // Tested before the recorded screen is looked at: in Sacred Time the menu opens in
            // mode 1 without a screen to continue with.
            if (CalendarUnit() == kSacredTimeUnit) {
                menuMode = 1;
                showMenu(1, 0);
                return;
            }
            int kind = kScreenClan;
            // A settings file without the entry leaves the clan screen as the one to continue
            // with.
            if (settings.hasValue("currentScreen")) kind = settings.getInt("currentScreen");
            const int winLose = settings.getInt("winLose");
            if (kind == kScreenLost) {
                // An ending skips the menu. It is queued, so it is shown after this load has
                // finished.
                CDeferredCalls::instance().add(
                    new MethodPtrHolder1<RootController, void, int>(this, &RootController::showLost, winLose), 0);
                return;
            }
            if (kind == kScreenVictory || kind == kScreenWon) {
                CDeferredCalls::instance().add(
                    new MethodPtrHolder1<RootController, void, int>(this, &RootController::showWinLose, winLose), 0);
                return;
            }
            if (kind == kScreenScene) {
                // The scene number goes into sceneToResume and the menu gets the clan screen as
                // its target. A negative setting becomes 0.
                sceneToResume = std::max(0, settings.getInt("savedScene"));
                kind = kScreenClan;
            }
            menuMode = 2;
            showMenu(2, kind);
            return;
        }
        // Such a snapshot costs no other save: the newest yearly save that reads goes on in its
        // place, or a new game starts; the player is told either way.
        const int year = Game::loadNewestYearlySave();
        if (year >= 0) {
            markMapDirty(1);
            // "savedScene" belongs to the lost snapshot, not to the yearly save, so no scene is
            // resumed.
            sceneToResume = 0;
            menuMode = CalendarUnit() == kSacredTimeUnit ? 1 : 2;
            showMenu(menuMode, menuMode == 2 ? kScreenClan : 0);
            const std::string text = "Your last game could not be read. It goes on from the save of the year " +
                                     std::to_string(year) + ".";
            CMessageView::show("Error", text.c_str(), nullptr, "OK", nullptr);
            return;
        }
        // A failed load may have filled part of the state, so it is reset before the new game. The
        // code then goes on below like a first start.
        ResetGameState();
        settings.setInt("currentScreen", 100);
        CMessageView::show("Error", "Your last game could not be read, nor any yearly save. A new game starts; "
                           "your saves are kept.", nullptr, "OK", nullptr);
    }
    // Reached for a new game only. With the switches on, SoundSwitchOn() holds in showMenu() and
    // the theme plays.
    settings.setBool("adventureMusic", true);
    settings.setBool("seasonMusic", true);
    settings.setBool("soundEffects", true);
    showMenu(-1, 0);
}

}  // namespace wymr
