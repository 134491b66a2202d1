// The base of every screen that plays a scene: it shows the scene's text on a page, offers
// the answer the running scene asks for (responses, yes and no, a list, ring sliders, a name,
// a single "Done" or "Proceed"), hands the answer back and continues the scene, and at the end
// shows what the scene changed in the player clan. The scene engine reaches the screen that
// last started or continued a scene through the story-screen hook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/scene/current_scene.h"
#include "game/screens/reader/myth_controller.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_list.h"

namespace zu {
class CZuGxFont;
class CZuUIButton;
class CZuUILabel;
class CZuUIScrollableView;
}  // namespace zu

namespace wymr {

class ChooseLeader;
class CDeltaLabel;
class PickListItems;
class PickListView;
class RingSliderController;

// Keeps 0-9, A-Z and a-z; more than 16 left become the first 13 and "...".
std::string filterName(const std::string& text);

class InteractiveController : public MythController, public DescriptionGiver, public CPersonListInterface, public CStoryScreen {
public:
    static constexpr int kNoScene = 1761;
    static constexpr int kMythwalkScene = 1692;
    static constexpr int kMaxSliders = 4;
    static constexpr int kSnapshotValues = 11;
    static constexpr uint32_t kRiseColour = 0xFF854F32, kFallColour = 0xFF000099;

    InteractiveController();
    ~InteractiveController() override;

    void viewDidLoad() override;
    void OnUpdate(int32_t delta) override;

    // In slot order.
    virtual void initializeFromScene() {}
    virtual std::pair<zu::CZuVec2, int> deltaAnchor() { return {{640, 400}, 0}; }
    virtual float deltaDelay() { return 0.5f; }
    virtual void showResourceDeltas();
    virtual void choiceKind5() {}
    virtual void sceneFinished();
    virtual void doResponse(zu::CZuUIElement* element);
    virtual void choiceKind12() {}
    virtual void choiceKind0() {}
    virtual void choiceKind10() {}

    // DescriptionGiver: the deity of a row of the deity choice, nothing for the other lists.
    std::string descriptionForItem(const void* list, int n) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override;

    // CPersonListInterface: a pick lets the picker's button answer.
    void personPicked(CPersonListController* list, int index) override;

    // The scene engine's hook: what to offer next.
    void newChoice(uint32_t kind) override;

    void startScene(int id);
    void continueScene();
    void continueSceneAfter();
    void continueWithoutAnswer() override;
    void continueSceneWithReturnValue(zu::CZuUIElement* sender = nullptr);
    void returnChoiceValue();
    void clearPage();
    void snapshotResources();
    void nextPendingScene();
    void nextPendingSceneLater(zu::CZuUIElement* sender = nullptr);
    RingSliderController* addRingSlider(const char* caption, int& y);
    RingSliderController* addBoundRingSlider(const char* caption, int& y, int variable, int minimum, int maximum,
                                             int value);
    static void setElementAlpha(zu::CZuUIElement* element, float x);
    void showChoice();
    void showResponses();
    void addResponseButtons(int& y, int x, int width);
    zu::CZuUIButton* addChoiceButton(const char* caption, const char* eventName);
    zu::CZuUILabel* addTextLabel(const char* text, int& y, int x, int width);
    zu::CZuUIElement* makeTextButton(const char* text, int& y, int x, int width, int tag);
    void addChoiceList(const std::string& rows, int& y, int rowCount, bool deityList, bool setAnswer);
    void addNameEntry(int& y);
    void selectName(zu::CZuUIElement* sender);
    void doYesNo(zu::CZuUIElement* sender);
    void showChosenResponse(const char* text);
    // A leader picker over the scene's candidates whose button fires the event.
    void pickPerson(const char* caption, const char* eventName);
    void setUpPersonPicker();
    void startMythwalk(zu::CZuUIElement* sender);
    // The picked person into variable 75, the picker gone, then the Mythwalk screen.
    void storePerformerAndOpenMythwalk();
    void updateProceedForSliders();
    // Minimum height max(scroll view, y) - 2, maximum max(scroll view, y).
    void resizePageHolder(int y);

    // The rows of the candidate clans with their tribe and neighbour marks.
    std::string candidateClanRows() const;

    CScene* scene() const { return scene_.get(); }

    zu::CZuUILabel* textLabel = nullptr;
    zu::CZuUIElement* pageHolder = nullptr;
    zu::CZuUIScrollableView* pageScroll = nullptr;
    int sceneId = kNoScene;
    ChooseLeader* leaderPicker = nullptr;
    std::string pickerCaption;
    zu::CZuUIButton* nameEntry = nullptr;
    PickListItems* choiceList = nullptr;
    PickListView* choiceListView = nullptr;
    RingSliderController* sliders[kMaxSliders] = {};
    int sliderCount = 0;
    zu::CZuColour savedTextColour{0, 0, 0, 255};
    bool pageFadeRunning = false;
    float pageFade = 1.0f;
    std::vector<CDeltaLabel*> deltaLabels;
    std::vector<zu::CZuUIElement*> responseButtons;
    int16_t snapshot[kSnapshotValues] = {};

protected:
    void addStoryHandler(const char* owner, const char* name, void (InteractiveController::*handler)(zu::CZuUIElement*));
    void postHideDescriptions();
    int pageGap() const;
    void becomeCurrent();
    // The adventure music the scene names, when it names one.
    void playSceneMusic();
    // What the scene wrote after the player's last answer and the page has not shown yet
    // (the scene's outcome text); the question of a choice is the scene's choice prompt.
    static const char* currentChoicePrompt() { return CScene::ResponseText(); }

private:
    void addQuestionLabel(int& y);
    void removeChoiceList();
    void deleteDiscarded();
    void dropScene();
    std::unique_ptr<CScene> scene_;
    std::vector<zu::CZuUIElement*> discarded_;
    int16_t lastChoiceKind_ = 0;
};

// The fonts of the story page by role.
zu::CZuGxFont* storyTextFont();
zu::CZuGxFont* storyResponseFont();
zu::CZuGxFont* storyChosenFont();
zu::CZuGxFont* storyDeltaFont();
zu::CZuGxFont* storyHintFont();

}  // namespace wymr
