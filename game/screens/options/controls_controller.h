// The options screen (kind 10): the credits, a line about the current game, the three sound
// switches and the two ways to abandon the game, each confirmed through the alert.
#pragma once

#include <string>

#include "game/screens/kit/management_controller.h"
#include "game/shell/frame/alert_view_delegate.h"

namespace wymr {

class CCheckBox;

// "You are currently playing a ... game at ... difficulty." from script variables 76 and 168.
std::string gameInfoLine();
// Abandons the game for the menu: no saves, a fresh state, the tutorial on or off.
void abandonGameForMenu(bool tutorialComplete);

class ControlsController : public ManagementController, public CUIAlertViewDelegate {
public:
    enum Pending : int { kNone = 0, kNewGame = 1, kTutorial = 5 };

    explicit ControlsController(bool menuOnLoad = false);
    ~ControlsController() override;

    void viewDidLoad() override {}
    void didDismissWithButtonIndex(CMessageView* alert, int32_t index) override;

    void toggleBackgroundMusic(zu::CZuUIElement* box, bool checked);
    void toggleAdventureMusic(zu::CZuUIElement* box, bool checked);
    void toggleSoundEffects(zu::CZuUIElement* box, bool checked);
    void restartGame(zu::CZuUIElement*);
    void restartToTutorial(zu::CZuUIElement*);
    void showDebugWindow(zu::CZuUIElement*);

    zu::CZuUIElement* creditsLabel = nullptr;
    zu::CZuUIElement* debugButton = nullptr;
    zu::CZuUIElement* creditsScroll = nullptr;
    CCheckBox* seasonMusicBox = nullptr;
    CCheckBox* adventureMusicBox = nullptr;
    CCheckBox* soundBox = nullptr;
    zu::CZuUIElement* versionLabel = nullptr;
    zu::CZuUIElement* gameInfoLabel = nullptr;
    int pending = kNone;

private:
    void loadOptions();
};

}  // namespace wymr
