// The raid dialog (kind 16), opened from the war screen: on a small map of the region the
// player picks the clan to raid, sets how many footmen, weaponthanes and auxiliaries go, may
// name a helper clan, and launches the raid; the clan model then lets it go ahead into the
// offensive battle, or plays the scene that says why it cannot. The cattle-raid dialog is
// the same screen with a raid kind of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_controller.h"

namespace wymr {

class CClan;
class ListFilter;
class PickListItems;
class RingSliderController;

class RaidController : public MapController {
public:
    static constexpr int kRaidBattle = 5;
    static constexpr int kVarTarget = 33, kVarHelper = 98, kVarAuxiliaries = 84;
    static constexpr float kZoomLimit = 2.0f;

    RaidController();
    ~RaidController() override;

    void viewDidLoad() override;
    void refreshFromClan() override;
    int advisorIndex() override { return 2; }

    // The target list: selecting row n (0-based), the clan of row n (1-based), the rows.
    void selectRow(int row) override;
    int16_t clanAt(int row) override;
    int rowCount() override;

    // DescriptionGiver.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    // Layout handler.
    void raid(zu::CZuUIElement*);

    // The raid button: a target row that names a clan, and footmen or weaponthanes going.
    void raidButtonRule();
    void helperTabChanged();
    int helperTab() const;
    // The target chosen, 0 while none is.
    int16_t chosenTarget();

    const char* className;
    int missionKind = kMissionRaid;
    std::unique_ptr<PickListItems> helpers;
    std::unique_ptr<PickListItems> targets;
    zu::CZuUIElement* helperView = nullptr;
    ListFilter* helperFilter = nullptr;
    zu::CZuUIElement* targetView = nullptr;
    RingSliderController* auxiliariesSlider = nullptr;
    int targetRow = -1;

protected:
    // For the dialogs made on this one: the map dialog of the template with the raid screen's
    // sliders and lists, whose helper list and auxiliaries slider exist only where the
    // template has them.
    RaidController(const char* templateName, const char* frameName);
    // The target rows and the clan of row n (1-based) of the raid's target set.
    virtual const char* targetsText(CClan& clan);
    virtual int16_t nthTarget(CClan& clan, int row);
    // What a launch does once the dialog has let go of its delegates.
    virtual void launch();
    // The map dialogs' background (0), or the sacrifice and Mythwalk dialogs' (2).
    virtual int backgroundVariant() const { return 0; }
};

}  // namespace wymr
