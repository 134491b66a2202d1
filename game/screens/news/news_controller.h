// The news page: a scene of the year shown over the current screen, with the clan member who
// brings the news (face, name and, on a tap, a description), the text, any responses and a
// close button. Closing it finishes the scene and lets the game go on with its end code, or
// returns from a battle the scene asked for.
#pragma once

#include <cstdint>
#include <utility>

#include "game/screens/story/interactive_controller.h"

namespace wymr {

class DescriptionBox;
class PtrHolder;

class NewsController : public InteractiveController {
public:
    static constexpr int kRaidNews = 13;
    static constexpr int kQuietNews = 31;
    static constexpr int kPageMargin = 37;
    static constexpr float kTutorialDelay = 0.2f;

    // The page of that news scene (run to its first wait); eventKind is the pending event's
    // kind (-2, -10 or -12) that decides the close button and the backdrop.
    NewsController(int scene, int eventKind);
    // Without a scene, for pages that bring their own.
    NewsController();
    ~NewsController() override;

    // Binds the layout; before viewDidLoad.
    void loadLayout();
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool onBackPressed() override;
    void initializeFromScene() override;
    std::pair<zu::CZuVec2, int> deltaAnchor() override;
    float deltaDelay() override { return InteractiveController::deltaDelay() + 1.35f; }
    void showResourceDeltas() override;
    void choiceKind5() override { showRaidSetup(); }
    void sceneFinished() override;
    void doResponse(zu::CZuUIElement* element) override;

    void hideCloseButton();
    void hideBackdropAndClose();
    void showSpeaker();
    void showRaidSetup();
    void handleLeaderTap(zu::CZuUIElement* = nullptr);
    void tappedCancel(zu::CZuUIElement* = nullptr);
    void tappedDone(zu::CZuUIElement* = nullptr) { tappedCancel(); }
    // The queued end of the page.
    void closeNow();

    int eventKind = 0;
    zu::CZuUIElement* layoutRoot = nullptr;
    zu::CZuUIElement* backdrop = nullptr;
    zu::CZuUIElement* contents = nullptr;
    zu::CZuUIElement* closeButton = nullptr;
    zu::CZuUIElement* speakerFace = nullptr;
    zu::CZuUIElement* speakerName = nullptr;
    DescriptionBox* descriptionBox = nullptr;
    PtrHolder* hideObserver = nullptr;
    int16_t speaker = 0;
    bool pageBuilt = false;
    // The page cursor after the last build.
    int pageCursor = 0;

private:
    void registerHandlers(bool sceneHandlers);
    void removeHideObserver();
    void dropDescription();
    void respondNow(zu::CZuUIElement* element) { InteractiveController::doResponse(element); }
    void doResponseSlot(zu::CZuUIElement* element) { doResponse(element); }
    void tappedDoneSlot(zu::CZuUIElement*) { tappedDone(); }
    void chooseBackground();
    void fitToPageLength();
    zu::CZuUIElement* child(const char* name) const;
};

}  // namespace wymr
