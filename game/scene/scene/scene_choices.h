// The scene code's requests to the player: each fills the current scene's choice fields,
// tells the story screen, and suspends the scene until the screen has stored the answer.
#pragma once

#include <cstdint>

namespace wymr {

// What a scene asks the player for (the current scene's choice kind), as the story screen
// offers it. Kind 21 has no answer of its own there.
enum SceneChoiceKind : int16_t {
    kChoiceClan = 1,  // one of the candidate clans
    kChoiceClans = 2,
    kChoiceTribe = 3,
    kChoiceDeity = 4,
    kChoicePerson = 5,  // through the leader picker
    kChoiceTreasure = 6,
    kChoiceTreasures = 7,
    kChoiceCattle = 8,
    kChoiceGoods = 9,
    kChoiceCattleGoodsThralls = 10,
    kChoiceFood = 11,
    kChoiceCattleGoods = 12,
    kChoiceCattleFoodGoods = 13,
    kChoiceAmount = 14,  // one slider from the choice's minimum to its maximum
    kChoiceRaidParty = 15,  // weaponthanes and the footmen free for a raid
    kChoiceWeaponthanes = 16,
    kChoiceYesNo = 17,
    kChoiceResponse = 18,  // one of the scene's responses
    kChoiceName = 19,
    kChoiceSmallOffering = 20,  // cattle, food and goods up to fixed maxima
    kChoicePaidCattleGoods = 22,  // offered as kChoiceCattleGoods, paid as kChoiceCattleGoodsThralls
    kChoiceParty = 23,  // weaponthanes and up to the choice's maximum of footmen
    kChoiceCattleGoodsHorses = 24,
};

// The player clan's counts that limit amount choices come through the clan link.
extern uint8_t battleRequested;
// Set by the leader pick that starts a Mythwalk: the scene's end then leaves the turn to the
// Mythwalk (the story screen clears it there, as does an answer of -1).
extern uint8_t leaderPickRequested;
extern int16_t battleParameter;
// Deity 12 stays out of the player's deity list while set.
extern uint8_t hideDeity12;

// Registers the choice requests, and the threat total of the loaders, with the interpreter.
void InstallChoiceBuiltins();

}  // namespace wymr
