// The battle screens: before a fight the player chooses how much magic to spend, a battle
// treasure, sacrifices to two war deities, the objective and the tactic, over the battle's
// picture and story. BattleController builds what both kinds share and hands the choices to
// the clan rules through its subclass: the defensive screen (kinds 6 and 13, the clan raided
// or a cattle raid spotted) here, the offensive one in offensive_battle_controller.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/shell/frame/base_controller.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/description_box.h"

namespace zu {
class CZuUIButton;
class CZuUILabel;
}  // namespace zu

namespace wymr {

class CClan;
class PickListItems;
class PickListView;
class RingSliderController;

// Position, minimum, maximum and size set to one rectangle.
void placeElement(zu::CZuUIElement* element, int32_t x, int32_t y, int32_t w, int32_t h);

class BattleController : public BaseController, public DescriptionGiver {
public:
    static constexpr int kMaxTreasureRows = 6;
    static constexpr float kTutorialDelay = 0.2f;
    // Heading colour of the sections.
    static constexpr zu::CZuColour kHeadingColour{0x75, 0x4C, 0x24, 0xFF};
    enum Tactic { kSkirmishBox, kManeuverBox, kChargeBox, kEvadeBox, kTacticBoxes };

    BattleController();
    ~BattleController() override;

    void OnUpdate(int32_t delta) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    zu::CZuUIButton* createProceedButton(int reserved, bool enabled, const char* texturePath, zu::CZuGxFont* font,
                                         bool primary) override;

    // In slot order: keep the radio groups exclusive, the tactics, the objectives of the
    // subclass, and the choices handed to the clan rules.
    virtual void radioButtonTapped(zu::CZuUIElement*, bool) {}
    virtual void addTacticsSection(int& y);
    virtual void addObjectiveSection(int&) {}
    virtual void commitBattle() {}

    // DescriptionGiver: the battle treasures' rows.
    std::string descriptionForItem(const void* list, int n) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override;

    // The name is the layout's (unused).
    void setBattle(const char* name, int kind);
    void addPreparationSection(int& y);
    CCheckBox* addSacrificeBox(const char* caption, int& y);
    // Column 0: the left half of a row that goes on; 1: its right half; 2: a whole row.
    CCheckBox* addRadioButton(const char* caption, int& y, int column);
    // A section heading at the left edge; y moves below it by its height and the gap.
    zu::CZuUILabel* addHeading(const char* text, int& y);
    // Small layouts: fades the story text out, or back in.
    void toggleText(zu::CZuUIElement* sender = nullptr);
    void proceedInternal(zu::CZuUIElement* sender);

    // 4 for the first sacrifice box, plus 2 for the second.
    int checkedSacrifices() const;
    // Skirmish 2, Maneuver 3, Charge 4, else (Evade) 1.
    int checkedTactic() const;
    // The first checked box of the list, or -1.
    template <size_t N>
    static int firstChecked(const std::array<CCheckBox*, N>& boxes) {
        for (size_t i = 0; i < N; ++i)
            if (boxes[i] && boxes[i]->GetChecked()) return int(i);
        return -1;
    }
    // The others of the box's group unchecked, when it is one of them.
    template <size_t N>
    static void keepExclusive(std::array<CCheckBox*, N>& boxes, zu::CZuUIElement* checked) {
        bool member = false;
        for (CCheckBox* b : boxes) member |= b && b == checked;
        if (!member) return;
        for (CCheckBox* b : boxes)
            if (b && b != checked && b->GetChecked()) b->SetChecked(false);
    }
    int16_t magicToSpend() const;

    zu::CZuUIElement* layoutRoot = nullptr;
    zu::CZuUIElement* background = nullptr;
    zu::CZuUILabel* introText = nullptr;
    zu::CZuUIElement* scroller = nullptr;
    zu::CZuUIElement* textHolder = nullptr;
    zu::CZuUIElement* scrollerView = nullptr;
    zu::CZuUIButton* proceedButton = nullptr;
    int leftEdge = 0;
    int columnWidth = 0;
    RingSliderController* magicSlider = nullptr;
    std::unique_ptr<PickListItems> treasures;
    PickListView* treasureView = nullptr;
    std::array<CCheckBox*, 2> sacrificeBoxes{};
    std::array<CCheckBox*, kTacticBoxes> tacticBoxes{};
    CClan* clan = nullptr;
    int battleKind = 0;
    int sacrifices = 0;
    int objective = 0;
    int tactic = 4;
    int treasureChoice = 127;
    bool textAnimating = false;
    float textOpacity = 1.0f;
    bool textFadingIn = false;

protected:
    // The named children of the cloned layout.
    void bindLayout(const char* templateName);
    // The deferred tutorial reaction to a scene number.
    void queueTutorialScene(int32_t scene);

private:
    // Where createProceedButton places the button; moved below it.
    int proceedY_ = 0;
};

// The screen of a battle fought when the clan is attacked.
class DefensiveBattleController : public BattleController {
public:
    enum Objective { kDriveOffBox, kKillBox, kCaptivesBox, kSurvivalBox, kObjectiveBoxes };

    explicit DefensiveBattleController(int kind);

    void radioButtonTapped(zu::CZuUIElement* element, bool checked) override;
    void addObjectiveSection(int& y) override;
    void commitBattle() override;

    // Drive them off 8, Kill as many as possible 2, Take captives 3, else (Survival) 7.
    int checkedObjective() const;

    std::array<CCheckBox*, kObjectiveBoxes> objectiveBoxes{};
};

}  // namespace wymr
