// The slide show of a won game (kinds 2 and 3): up to 17 end pictures over the win music, a new
// one every 2.0 s cross-faded in over 350 ms; after the last the won screen follows.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/frame/ui_controller.h"

namespace wymr {

class MusicTrack;

class VictoryController : public CUIController {
public:
    static constexpr int kPictureCount = 17;
    static constexpr float kPictureInterval = 2.0f;
    static constexpr float kWonDelay = 0.5f;
    // Fade units per update unit: 20 units a millisecond, so a full fade takes 350 ms.
    static constexpr float kFadeUnits = 7000.0f;

    explicit VictoryController(int kind);
    ~VictoryController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void OnUpdate(int32_t delta) override;

    // The picture path of n for this kind and layout.
    std::string endGamePicturePath(int n) const;
    zu::CZuTexture* endGamePicture(int n);
    // The next-picture step, queued every 2.0 s.
    void nextPicture();

    zu::CZuUIElement* layoutRoot = nullptr;
    zu::CZuUIElement* frontImage = nullptr;
    zu::CZuUIElement* backImage = nullptr;
    int picture = 1;
    int kind;
    MusicTrack* music = nullptr;
    zu::CZuTexture* lastTexture = nullptr;
    bool started = false;
    bool fading = false;
    float fade = 1.0f;

private:
    void showWon();
};

}  // namespace wymr
