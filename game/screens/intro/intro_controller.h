// The intro of a new game and its recap: one screen a page, each built from "WyMr/Intro.plist"
// with a picture, a text and answer buttons (or "Continue"); an answer shapes the player clan
// and script variables and asks the root controller for the next page. The recap shows the
// clan's history, the clan name field, the difficulty and length boxes, Play and Restart.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/frame/ui_controller.h"

namespace wymr {

class CArray;
class CCheckBox;

// The answer of each intro page (1 for "Continue"); kept across the games of one run.
constexpr int kIntroPages = 15;
extern int16_t introSetupAnswers[kIntroPages];
// The recap's page: pages after it never show.
constexpr int kRecapPage = 13;

// The page's effect of answer a (only when a > 0), and the answer stored.
void applyIntroAnswer(int page, int answer);
// "Your clan history:" and a line for each page 1 to 12 whose stored answer has one.
std::string recapHistoryText();
// What the name field keeps of a typed text: codes 65 to 126 and spaces; the last letter made
// upper case while a shift key is down.
std::string filteredClanNameInput(const std::string& text, bool shift);
// The name Play gives the clan: digits and Latin letters only; longer than 16 letters, the
// first 13 and "...".
std::string chosenClanName(const std::string& caption);
// The clan's plural: the name itself after "i" or "s", else the name and "s".
std::string pluralClanName(const std::string& name);

class IntroController : public CUIController {
public:
    IntroController(const char* layoutName, int page);
    ~IntroController() override;

    void OnUpdate(int32_t delta) override;

    void toggleText(zu::CZuUIElement*);
    void skipButton(zu::CZuUIElement*);
    void answer(zu::CZuUIElement* sender);
    void play(zu::CZuUIElement*);
    void restart(zu::CZuUIElement*);
    void difficultyTapped(zu::CZuUIElement* box, bool checked);
    void lengthTapped(zu::CZuUIElement* box, bool checked);
    void selectClanName(zu::CZuUIElement* field, bool done);
    void updateClanName(zu::CZuUIElement* field, const char* text);

    zu::CZuUIElement* root = nullptr;
    zu::CZuUIElement* picture = nullptr;
    zu::CZuUIElement* textLabel = nullptr;
    zu::CZuUIElement* scrollView = nullptr;
    zu::CZuUIElement* scrollLayout = nullptr;
    zu::CZuUIElement* labelWrapper = nullptr;
    zu::CZuUIElement* skipOrPlay = nullptr;
    zu::CZuUIElement* restartButton = nullptr;
    zu::CZuUIElement* nameField = nullptr;
    zu::CZuUIElement* lengthCaption = nullptr;
    CCheckBox* easyBox = nullptr;
    CCheckBox* mediumBox = nullptr;
    CCheckBox* hardBox = nullptr;
    CCheckBox* shortBox = nullptr;
    CCheckBox* longBox = nullptr;
    int page;
    zu::CZuUIElement* faded = nullptr;
    bool fading = false;
    bool fadingIn = false;
    float fadeProgress = 0;
    bool tutorialStepShown = false;
    std::string clanName;
    bool firstUpdate = true;
    bool decided = false;

private:
    void loadPage();
    void buildResponses(const CArray* responses, bool hasResponses, int32_t width, int32_t textHeight);
    void removeDelegates();
    void leave();
};

}  // namespace wymr
