// What the emissary and caravan dialogs share: a map dialog that sends a mission of the player
// clan to a clan it knows, with the leader, the escort of weaponthanes and footmen, the list of
// known clans (or a tap on the map) for the target in script variable 33, and the clan's
// treasures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_controller.h"

namespace wymr {

class PickListItems;

class ClanMissionDialog : public MapController {
public:
    static constexpr int kVarTarget = 33;
    static constexpr int kVarGoal = 7, kVarTreasure = 20;

    // The map dialog of the template with its map window; missionKind is the escort's and the
    // mission's kind, leaderJob the suggested leader's.
    ClanMissionDialog(const char* templateName, const char* mapWindow, const char* missionsLabelName, int kind,
                      int32_t missionKind, int leaderJob);
    ~ClanMissionDialog() override;

    void viewDidLoad() override;

    // The map's list operations over the known clans.
    void selectRow(int row) override;
    int16_t clanAt(int row) override;
    int rowCount() override;

    // DescriptionGiver: the clans' and treasures' texts and sizes.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    // The send button's rule.
    virtual void sendRule() = 0;

    std::unique_ptr<PickListItems> clans;
    zu::CZuUIElement* clansView = nullptr;
    std::unique_ptr<PickListItems> treasures;
    zu::CZuUIElement* treasuresView = nullptr;

protected:
    // The management refresh, the missions under way and the small layouts' advice button;
    // then the known clans, the target of variable 33 selected (or reset to 0 when no clan
    // answers it) and the treasures, which a second tap clears.
    void refreshLists();
    // The leader the clan suggests, with his face, and both escort sliders running the rule.
    void refreshEscort();
    // The clan row's choice is made: variable 33 written and the map centred.
    virtual void clanChosen() {}
    // Persons who can lead, an escort, and a target row: what every send needs.
    bool canSendAtAll();
    // The view element of one of the dialog's lists, null for any other.
    virtual zu::CZuUIElement* viewOf(const void* list) const;
    // A slider of the content's holder whose changes run the send rule (null without one).
    RingSliderController* ruleSlider(const char* holder);

    int kind_;
    int32_t missionKind_;
    int leaderJob_;
};

}  // namespace wymr
