// The screen of the clan's own raid (battle kinds 5 and 12): the shared preparation and
// tactics of the battle screens, and the raid's objectives: plunder, burn their steads, kill,
// seize their land (only from a clan whose land touches ours), take captives, or survive.
#pragma once

#include <array>

#include "game/screens/battle/battle_controller.h"

namespace wymr {

class OffensiveBattleController : public BattleController {
public:
    // In the order the commit asks them; Survival is what remains.
    enum Objective { kPlunderBox, kBurnBox, kSeizeBox, kKillBox, kCaptivesBox, kSurvivalBox, kObjectiveBoxes };
    static constexpr int kSecondKind = 12;
    static constexpr int32_t kRaidTutorialScene = 80;

    explicit OffensiveBattleController(int kind);

    void radioButtonTapped(zu::CZuUIElement* element, bool checked) override;
    void addObjectiveSection(int& y) override;
    void commitBattle() override;

    // Plunder 1, Burn steads 5, Seize their land 4, Kill as many as possible 2, Take captives
    // 3, else (Survival) 7.
    int checkedObjective() const;
    // Whether the target (variable 33) holds land next to ours.
    bool targetTouchesOurLand() const;

    std::array<CCheckBox*, kObjectiveBoxes> objectiveBoxes{};

private:
    void magicChanged();
};

}  // namespace wymr
