// A Mythwalk: the clan's ritual journey into a myth, one scene page at a time, each with the
// myth's picture on parchment, the scene's text, the response buttons and, while hints are
// left, a hint button that marks the right response.
#pragma once

#include <string>

#include "game/screens/story/interactive_controller.h"

namespace wymr {

class MythwalkController : public InteractiveController {
public:
    static constexpr int kHintResponseVar = 205, kHintsLeftVar = 226;
    static constexpr const char* kHintTexture = "WyMr/textures/Controls/Btn_24x80.png";

    explicit MythwalkController(int scene);
    ~MythwalkController() override;

    // The first argument is the running y; the button goes into the page below it.
    zu::CZuUIButton* createProceedButton(int y, bool enabled, const char* texturePath, zu::CZuGxFont* font,
                                         bool primary) override;
    void initializeFromScene() override;
    std::pair<zu::CZuVec2, int> deltaAnchor() override;
    void doResponse(zu::CZuUIElement* element) override;
    void choiceKind12() override { showPicture(); }
    void choiceKind0() override { finishNow(); }
    void choiceKind10() override { showTextOnly(); }
    std::string descriptionForItem(const void* list, int n) override;

    void showPicture();
    void finishNow();
    void showTextOnly();
    // True when the scene offers responses.
    bool addResponses(int& y, int x, int width);
    void addHintButton(int& y);
    void showMythicHint(zu::CZuUIElement* sender);
    void toggleText(zu::CZuUIElement* sender);
    // The running y after the last button createProceedButton put into the page.
    int buttonBottom() const { return buttonBottom_; }

    zu::CZuUIButton* hintButton = nullptr;
    zu::CZuUIElement* parchment = nullptr;
    zu::CZuUIElement* scroller = nullptr;
    zu::CZuUIElement* whiteImg = nullptr;

private:
    void tappedDone(zu::CZuUIElement*) { sceneFinished(); }
    void respond(zu::CZuUIElement* element) { InteractiveController::doResponse(element); }
    void addMythwalkHandler(const char* name, void (MythwalkController::*handler)(zu::CZuUIElement*));
    int buttonBottom_ = 0;
};

}  // namespace wymr
