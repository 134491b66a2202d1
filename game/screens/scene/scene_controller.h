// The scene screen: one illustrated story scene at a time, with its picture (or the live map),
// its text, up to 21 responses, the ring's advice on them, the clan's resources and, on large
// layouts, the lists of known clans. A scene may also ask here for a raid: forces by ring
// slider and a supporting clan, then the raid battle. The saga and the manual open over the
// page; the back key never leaves a scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/kit/clan_tabs.h"
#include "game/screens/story/interactive_controller.h"
#include "game/shell/widgets/advice_view.h"

namespace zu {
class CZuUILabel;
}

namespace wymr {

class ListFilter;
class PickListItems;
class PickListView;
class PtrHolder;
class QuantityLabel;
class SagaView;

// The default advisor seat of a page by the scene's layout kind.
int defaultAdvisorSeat(int layoutKind);
// The map picture's top left in map pixels for an area and the centre of the player's zones.
std::pair<int32_t, int32_t> scenicMapOrigin(int32_t areaWidth, int32_t areaHeight, int32_t centreX, int32_t centreY);
// The one response a tutorial scene leaves selectable, 0 for any other scene.
int tutorialResponseKept(int scene);

// The raid's Proceed rule: weaponthanes and footmen summed as a signed 16-bit number.
bool raidForcesEnough(int weaponthanes, int footmen);
// The scene page's clan tabs: the shared clan lists, the favours due in the page's own words.
std::vector<std::string> sceneClanTabLabels(bool inTribe);

class SceneController : public InteractiveController, public Advisable {
public:
    static constexpr zu::CZuVec2 kDesignSize{480, 320};
    static constexpr int kMapShift = 101;
    static constexpr int kFadeStatisticsLimit = 270;
    static constexpr float kAdvisorDelay = 0.3f;
    static constexpr int kWeaponthanesVar = 89, kFootmenVar = 87, kAuxiliariesVar = 84, kSupportVar = 98;
    static constexpr int kTargetVar = 33;
    static constexpr zu::CZuColour kSupportedColour{0x32, 0x4F, 0x85, 0xFF};
    static constexpr zu::CZuColour kUnsupportedColour{0x54, 0x54, 0x54, 0xFF};

    explicit SceneController(int scene);
    ~SceneController() override;

    void OnUpdate(int32_t delta) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool onBackPressed() override;
    zu::CZuUIButton* createProceedButton(int y, bool enabled, const char* texturePath, zu::CZuGxFont* font,
                                         bool primary) override;
    void close() override { closeReader(); }
    void initializeFromScene() override;
    std::pair<zu::CZuVec2, int> deltaAnchor() override;
    void choiceKind5() override { showRaidSetup(); }
    void sceneFinished() override;
    void doResponse(zu::CZuUIElement* element) override;
    void choiceKind12() override { showScenePicture(); }
    void choiceKind10() override { showPromptWithProceed(); }
    void choiceKind0() override { sceneFinished(); }
    void newChoice(uint32_t kind) override;

    // DescriptionGiver.
    std::string descriptionForItem(const void* list, int n) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override;
    // Advisable: hidden true hides a showing panel, false shows a hidden one.
    void setAdviceHidden(bool hidden) override;
    void advisorTapped(zu::CZuUIElement* face) override;

    void showScenePicture();
    void applyMapChildRule();
    void dropMapChild();
    void showPromptWithProceed();
    void fillStatistics();
    void highlightResponsesForAdvisor(int seat);
    void selectAdvisorLater(int seat);
    // Raid set-up and clan lists.
    void showRaidSetup();
    void fillClanLists();
    void clanTabChanged();
    void supportTabChanged();
    void raidForcesChanged();
    void tappedProceedToBattle(zu::CZuUIElement*);
    // Panels, overlays and the text toggle.
    void tappedAdvice(zu::CZuUIElement*);
    void toggleText(zu::CZuUIElement* = nullptr);
    void toggleInfoPanel(zu::CZuUIElement* = nullptr);
    void tappedSaga(zu::CZuUIElement* = nullptr);
    void closeOverlay();
    void closeReader();
    void removeInfoPanel(zu::CZuUIElement* panel);

    zu::CZuUIElement* layoutRoot = nullptr;
    zu::CZuUIElement* textHolder = nullptr;
    zu::CZuUIElement* statsHolder = nullptr;
    zu::CZuUIElement* fakeBorder = nullptr;
    zu::CZuUIElement* sagaButton = nullptr;
    zu::CZuUIElement* manualButton = nullptr;
    zu::CZuUIElement* seasonName = nullptr;
    ListFilter* clanFilter = nullptr;
    zu::CZuUIElement* clansView = nullptr;
    zu::CZuUIElement* wideBorder = nullptr;
    zu::CZuUIElement* relationsButton = nullptr;
    AdviceButton* adviceButton = nullptr;
    AdviceView* advisorPanel = nullptr;
    QuantityLabel* statsLabels[6] = {};
    PickListItems* clanList = nullptr;
    int clanRow = 0;
    zu::CZuUIElement* infoPanel = nullptr;
    ListFilter* supportFilter = nullptr;
    PickListItems* supportList = nullptr;
    PickListView* supportListView = nullptr;
    int supportRow = 0;
    SagaView* sagaOverlay = nullptr;
    PtrHolder* sagaHideObserver = nullptr;
    bool pictureIsMap = false;
    bool infoPanelOpen = false;
    bool appeared = false;
    bool firstAppearanceDone = false;
    bool statsFadeActive = false;
    float statsAlpha = 1.0f;
    int statsFadeDirection = 0;
    bool textFadeActive = false;
    float textAlpha = 1.0f;
    int textFadeDirection = 0;
    bool panelSlideActive = false;
    int panelSlideDirection = 0;
    float panelOffset = 0.0f;
    bool scrollerGrowth = false;
    // A page-building choice that the scene asked for before the page existed.
    int heldChoice = -1;
    bool pageReady = false;
    // The page cursor after the last button createProceedButton put into the page.
    int buttonBottom = 0;

private:
    void registerHandlers();
    void clearRaidSetup();
    void doResponseSlot(zu::CZuUIElement* element) { doResponse(element); }
    void continueSceneSlot(zu::CZuUIElement*) { continueSceneAfter(); }
    void tappedDoneSlot(zu::CZuUIElement*) { InteractiveController::sceneFinished(); }
    void tappedManualSlot(zu::CZuUIElement*);
    void respondNow(zu::CZuUIElement* element);
    void placeByLayoutKind();
    void runFades(float s);
    void runPanelSlide(int32_t delta);
    void runScrollerGrowth();
    void attachAdvisorPanel();
    zu::CZuUIElement* child(const char* name) const;
};

}  // namespace wymr
