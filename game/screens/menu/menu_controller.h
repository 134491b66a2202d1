// The title screen (kind 100): a full-screen background, the game's logo and the Play and
// Info buttons. Play starts the intro of a new game, the year end, or the given main screen,
// by the mode the root controller made the menu with; Info opens the manual. On a first start
// a tutorial hint fades in.
#pragma once

#include <cstdint>

#include "game/shell/frame/ui_controller.h"
#include "game/shell/widgets/tweens.h"

namespace wymr {

class TutorialBox;

// What the menu's Play opens.
enum MenuMode : int { kMenuNewGame = -1, kMenuYearEnd = 1, kMenuMainScreen = 2 };

// The background's size and place for a texture of (tw, th): scaled to the design height, or to
// cover the side bands on screens wider than 1.7 : 1 with the non-3:2 flag.
struct MenuBackgroundRect {
    int32_t x, y, width, height;
};
MenuBackgroundRect menuBackgroundRect(float tw, float th, float offset, float scale, int designWidth,
                                      int designHeight, bool nonStandardAspect, float screenWidth,
                                      float screenHeight);

class MenuController : public CUIController {
public:
    static constexpr int kHintStep = 71;

    explicit MenuController(int mode);
    ~MenuController() override;

    void OnUpdate(int32_t delta) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void play(zu::CZuUIElement* sender);
    void info(zu::CZuUIElement* sender);
    void openLink(zu::CZuUIElement* sender);

    zu::CZuUIElement* root = nullptr;
    ValueTween hintFade;
    TutorialBox* hint = nullptr;
    int mode;
    // The screen kind Play opens in mode 2.
    int screen = 0;

private:
    void removeDelegates();
    void placeBackground();
};

}  // namespace wymr
