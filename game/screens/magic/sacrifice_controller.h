// The sacrifice dialog (kind 23), opened from the magic screen for the deity it chose: cows,
// goods and thralls offered for one of the deity's blessings or its mysteries, the deity's own
// extra choice (a variant, a target clan or the person to bring back), and the clan's result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_controller.h"
#include "game/shell/widgets/person_list.h"

namespace wymr {

class CCheckBox;
class CPersonListController;
class PickListItems;
class RingSliderController;

class SacrificeController : public MapController, public CPersonListInterface {
public:
    static constexpr int kEffects = 5, kSliderCap = 50;
    static constexpr int kResurrectionJob = 23, kResurrectable = -8;

    SacrificeController();
    ~SacrificeController() override;

    void viewDidLoad() override;
    void refreshFromClan() override;
    std::string leaderPickerCaption() override { return "Who do you try to resurrect?"; }
    int defaultLeaderKind() override { return kResurrectionJob; }
    int leaderSkillSegment() override { return 6; }
    int16_t clanAt(int row) override;
    // The picker has returned: the person it chose is the one brought back.
    void showLeaderFace() override;

    // DescriptionGiver.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int index) override;
    // CPersonListInterface.
    void personPicked(CPersonListController* list, int index) override;

    // Layout handlers.
    void chooseLeaderSlot(zu::CZuUIElement*) { openResurrectionPicker(); }
    void radioButtonTapped(zu::CZuUIElement* box, bool checked);
    void tappedExtraButton(zu::CZuUIElement*);
    void performSacrifice(zu::CZuUIElement*);
    void proceed(zu::CZuUIElement*);
    void proceedFromExtra(zu::CZuUIElement*);
    void closeExtraPanel();

    // The effect chosen (0-4), -1 none.
    int checkedEffect() const;
    // Perform's button: an offering, the deity's conditions and a chosen effect.
    void buttonRule();
    void openResurrectionPicker();
    void fillResurrectionPicker();

    zu::CZuUIElement* deityLabel = nullptr;
    RingSliderController* cowsSlider = nullptr;
    RingSliderController* goodsSlider = nullptr;
    RingSliderController* thrallsSlider = nullptr;
    std::array<CCheckBox*, kEffects> effectBoxes{};
    std::array<zu::CZuUIElement*, kEffects> effectTexts{};
    zu::CZuUIElement* extraInfoLabel = nullptr;
    zu::CZuUIElement* targetView = nullptr;
    zu::CZuUIElement* extraButton = nullptr;
    zu::CZuUIElement* extraPanel = nullptr;
    zu::CZuUIElement* panelTargetView = nullptr;
    std::unique_ptr<PickListItems> targets;
    std::unique_ptr<PickListItems> panelTargets;
    CPersonListController* resurrectionList = nullptr;  // the picker's own list
    int16_t extraChoice = 0;
    bool firstRowChecked = false;

private:
    void rowRule(int box, int slot);
    void placeExtraButton(const char* caption, int box);
    void buildTargetList(std::unique_ptr<PickListItems>& list, zu::CZuUIElement* view, zu::CZuUIElement* under,
                         bool ownSize);
    void showTargetsFor(int box);
    void deleteSliders();
    int16_t sliderValue(RingSliderController* slider) const;

    bool presetting_ = false;
};

}  // namespace wymr
