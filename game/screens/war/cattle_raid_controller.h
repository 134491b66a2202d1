// The cattle-raid dialog (kind 15), opened from the war screen: the raid screen without
// helpers or auxiliaries, over the clans near enough to lift cattle from. The clan model
// decides at once whether the raiders are spotted: then the battle follows, else the season
// goes on with the raid's outcome.
#pragma once

#include "game/screens/war/raid_controller.h"

namespace wymr {

class CattleRaidController : public RaidController {
public:
    static constexpr int kFootmenCap = 25;

    CattleRaidController();

    void refreshFromClan() override;

protected:
    const char* targetsText(CClan& clan) override;
    int16_t nthTarget(CClan& clan, int row) override;
    void launch() override;
    int backgroundVariant() const override { return 2; }
};

}  // namespace wymr
