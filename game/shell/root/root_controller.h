// The root of the screen tree and the one place that switches screens: it owns the current
// screen, fades to black and back between screens, opens dialogs, story screens, battles and
// endings by kind, decides at start whether to resume a saved game, and records in the
// settings file which screen to come back to.
#pragma once

#include <cstdint>

#include "engine/core/geom/geom.h"
#include "game/scene/words/world_kinds.h"
#include "game/shell/frame/ui_controller.h"

namespace zu {
class CZuUIImage;
}

namespace wymr {

// The scene to resume, restored from "savedScene" at start.
extern int sceneToResume;

// Takes screen out of parent, also when it has not had its first frame there yet, and deletes it.
void deleteScreen(CUIController* parent, CUIController* screen);

// The year end's jingle and the seconds after which the season music comes back: the king of
// the player's tribe hears the year's news.
struct YearEndSound {
    const char* jingle;
    float seasonMusicDelay;
};
YearEndSound yearEndSound(bool tribeKing);

class RootController : public CUIController {
public:
    explicit RootController(bool waitForData);
    ~RootController() override;
    // The one instance, null before it is made.
    static RootController* current();

    void OnUpdate(int32_t delta) override;
    void viewDidLoad() override;
    void replaceScreen(CUIController* from, int kind, CUIController* to) override;

    // A newer request replaces a screen still waiting for the fade.
    void startTransition(CUIController* screen, int kind);
    void transitionTo(CUIController* screen);
    void fadeIn();

    void showMainScreen(int kind, int mode);
    void backToMainScreen();
    void reshowCurrentScreen();
    void leaveMythReader();
    void showMenu(int mode, int value);
    void showDialog(int kind);
    void postShowDialog(int kind);
    void showMythwalk(int myth);
    void showMythReader(int chapter);
    void showOtherSide();
    void showIntro(int page);
    void replayIntro();
    void postStartBattle(int kind);
    void startBattle(int kind);
    void returnToSavedScreen();
    void showSacredTime();
    void showScene(int scene);
    void yearEnd();
    void showLost(int reason);
    void showWinLose(int kind);
    void saveScreenState();

    bool fading() const { return fadeImageShown_; }
    // No fade, no screen waiting to come in or to be shown, no tutorial box folding or
    // unfolding (it takes every click on its way): a click reaches the screen.
    bool takesInput() const;
    // Traces "RootController: busy" when the screen took input: a change has begun that ends
    // with "RootController: ready". A caller that adds a screen's subview calls it at once.
    void tellBusy();

    CUIController* currentScreen = nullptr;
    CUIController* savedScreen = nullptr;
    CUIController* incomingScreen = nullptr;
    int currentKind = 0;
    int lastMainKind = 5;
    bool returnedFromMain = false;
    int menuMode = -1;
    bool loadPending = false;

private:
    void applyFadeColour();
    void hideDescriptions();
    void tellCurrentWillDisappear(bool animated);
    // A main screen asked for during a fade, run when the fade has ended.
    void runLatestMainRequest();
    // Traces "RootController: ready" once the screen takes input after a change.
    void tellWhenReady();

    zu::CZuUIImage* fadeImage_ = nullptr;
    bool fadeImageShown_ = false;
    bool fadingOut_ = false, fadingIn_ = false;
    float fadeAlpha_ = 255.0f;
    CUIController* nextScreen_ = nullptr;
    int nextTransition_ = 0;
    zu::CZuUIImage* waitBackground_ = nullptr;
    zu::CZuTexture* waitTexture_ = nullptr;
    bool mainRequestWaiting_ = false;
    int waitingMainKind_ = 0, waitingMainMode_ = 0;
    bool readyTold_ = false;
};

}  // namespace wymr
