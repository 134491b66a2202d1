// The thirteen treasures a battle screen offers: their effects on the two sides before the
// fight, whether the use spends them, and the short stories that tell it (variables 301 and
// 326), whose words are the world content's.
#include <string>

#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// n is a place in the list of owned battle treasures in rising id order, not an id. If ids 8, 21
// and 62 count, 2 gives 21 and 4 gives 0. Losing a treasure moves the later ones up a place.
int16_t CClan::NthTreasureId(int n) const {
    if (n < 1) return 0;
    int seen = 0;
    for (int k = 1; k <= 133; ++k)
        if (IsBattleTreasure(k) && treasures.TreasureOwned(k) && ++seen == n) return static_cast<int16_t>(k);
    return 0;
}

int16_t CClan::BattleTreasureCount() const {
    int16_t n = 0;
    // Must keep the same range and tests as NthTreasureId, so that the places from 1 to this count
    // each give a treasure.
    for (int k = 1; k <= 133; ++k) n += IsBattleTreasure(k) && treasures.TreasureOwned(k);
    return n;
}

// The result points into the shared text buffer, so it holds good only until the buffer is next
// used. A place with no treasure gives an empty text.
const char* CClan::NthBattleTreasureName(int n) const {
    const int16_t k = NthTreasureId(n);
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (k) {
        try {
            b.AssignRange(TreasureDescription(k, false));
        } catch (int) {
        }
    }
    return b.Text();
}

const char* CClan::BattleTreasureList() const {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    try {
        for (int n = 1, k; (k = NthTreasureId(n)) != 0; ++n) {
            if (n > 1) b.Append("\n");
            b.Append(WorldTreasureName(k));
        }
    } catch (int) {
    }
    return b.Text();
}

namespace {

// A story line of the world content; a world without it still names the treasure, since
// variables 301 and 326 holding a text is what stops the battle events.
std::string StoryLore(const char* key, std::initializer_list<std::string> pieces) {
    std::string text = ComposedLore(key, pieces);
    // Needs at least one piece, and the treasure's name must come first, since the first piece is
    // the fallback.
    return text.empty() ? *pieces.begin() : text;
}

// Each story line is followed by a blank before the next.
void Say(const std::string& text) {
    // Skipping an empty text keeps the buffer at length 0, which is how UseTreasureInBattle knows
    // there is no story to store.
    if (text.empty()) return;
    try {
        SharedTextBuffer().AppendRange(text + " ");
    } catch (int) {
    }
}

}  // namespace

void CClan::UseTreasureInBattle(int16_t treasureIndex, CBattleSide& ourSide, CBattleSide& theirSide) {
    // Cleared before any return, so a fight without a treasure does not keep the last fight's
    // story.
    ScriptVarSetInt(kVarBattleTreasureText, 0);
    ScriptVarSetInt(kVarBattleTreasureSurvivedText, 0);
    SharedTextBuffer().Clear();
    // One roll shared by cases 20, 31 and 105; it is drawn even when no treasure is used.
    const bool lost6 = RollDie(6) == 1;
    if (treasureIndex == 0) return;
    const int16_t k = NthTreasureId(treasureIndex);
    if (k == 0) return;
    CBattle* battle = ThePlayerClan() ? &ThePlayerClan()->battle : nullptr;
    const std::string name = WorldTreasureName(k);
    const int16_t enemy = theirSide.clanIndex;
    bool usedUp = false;
    std::string survived;
    switch (k) {
    case 8:
        if (enemy == 41) {
            theirSide.footmen = 0;
            usedUp = RollDie(4) == 1;
            Say(StoryLore("treasure_story8_scattered", {name}));
        } else {
            Say(StoryLore("treasure_story8_nothing", {name}));
        }
        break;
    case 10:
        // A charge earns 5, a skirmish leaves the bonus alone and other tactics lose 1.
        if (ourSide.tactic == kCharge) {
            ourSide.bonus = Sat16(ourSide.bonus + 5);
            Say(StoryLore("treasure_story10_charge", {name}));
        } else {
            if (ourSide.tactic != kSkirmish) ourSide.bonus = Sat16(ourSide.bonus - 1);
            Say(StoryLore("treasure_story10_other", {name}));
        }
        usedUp = RollDie(8) == 1;
        break;
    case 20:
        // Clan 34 loses half its footmen, rounded so that 15 leaves 7, and keeps its weaponthanes.
        // Against 29, 31 and 32 only the story is told, and against 37 and 41 not even that.
        if (enemy == 34) {
            theirSide.footmen = static_cast<int16_t>(theirSide.footmen / 2);
            usedUp = lost6;
        } else if (enemy == 29 || enemy == 31 || enemy == 32) {
            Say(StoryLore("treasure_story20_powerless", {name, theirSide.Name()}));
        } else if (enemy != 37 && enemy != 41) {
            theirSide.weaponthanes = 0;
            usedUp = lost6;
            Say(StoryLore("treasure_story20_struck", {name}));
        }
        break;
    case 21:
        ourSide.bonus = Sat16(ourSide.bonus + (ourSide.tactic == kManeuver ? 5 : 1));
        usedUp = RollDie(4) == 1;
        if (!usedUp) survived = StoryLore("treasure_story21_survived", {name});
        break;
    case 31:
        ourSide.bonus = Sat16(ourSide.bonus + (ourSide.tactic == kSkirmish ? 5 : 1));
        usedUp = lost6;
        break;
    case 39:
        // The third is rounded down before it is taken away: 20 leaves 14, and 2 leaves 2.
        theirSide.footmen = static_cast<int16_t>(theirSide.footmen - theirSide.footmen / 3);
        theirSide.weaponthanes = static_cast<int16_t>(theirSide.weaponthanes - theirSide.weaponthanes / 3);
        usedUp = true;
        Say(StoryLore("treasure_story39", {name}));
        break;
    case 55:
        // Overwrites what ChooseEnemyObjective and ChooseEnemyTactic picked, so those must run
        // earlier.
        theirSide.tactic = kEvade;
        theirSide.objective = kSurvival;
        usedUp = RollDie(4) == 1;
        Say(StoryLore("treasure_story55", {name}));
        break;
    case 62:
        // A mood of 40 succeeds 40 times in 100, and a mood of 0 or less cannot succeed by the
        // roll; battleRequested succeeds regardless. On failure only scene 31 follows, and both
        // forces stay as they were.
        if (weaponthanesMood >= RollDie(100) || battleRequested) {
            if (battle) battle->treasure = 0;
            ourSide.followers = 0;
            ScriptVarSetBool(kVarObjectivePhaseWon, true);
            // The price of the charm: one of ours falls.
            if (ourSide.weaponthanes > 0) --ourSide.weaponthanes, ++ourSide.weaponthanesKilled;
            else if (ourSide.footmen > 0) --ourSide.footmen, ++ourSide.footmenKilled;
            Say(StoryLore("treasure_story62", {name}));
        } else {
            QueueScene(31, -1000);
        }
        break;
    case 79:
        if (ourSide.tactic == kEvade) {
            if (battle) battle->forcedWin = 1;
        } else {
            ourSide.bonus = Sat16(ourSide.bonus - 1);
        }
        usedUp = true;
        break;
    case 105:
        ourSide.magic = Sat16(ourSide.magic + 3);
        usedUp = lost6;
        break;
    case 113:
    case 122: {
        // Casualties may already stand on this side, so the story reports the difference: 2 dead
        // before and 5 after gives 3.
        const int kBefore = theirSide.weaponthanesKilled + theirSide.footmenKilled;
        const int wBefore = theirSide.weaponthanesWounded + theirSide.footmenWounded;
        // A third of the whole force is hit: 20 footmen and 10 weaponthanes give 10 hits.
        theirSide.TakeCasualties(static_cast<int16_t>((theirSide.footmen + theirSide.weaponthanes) / 3), kThirdLethal,
                                 false);
        std::string dead, wounded;
        AppendCount(dead, theirSide.weaponthanesKilled + theirSide.footmenKilled - kBefore, "dead", "dead");
        AppendCount(wounded, theirSide.weaponthanesWounded + theirSide.footmenWounded - wBefore, "wounded", "wounded");
        Say(StoryLore("treasure_story113", {name, dead, wounded}));
        usedUp = true;
        break;
    }
    default:
        break;
    }
    if (usedUp) {
        LoseTreasure(k);
        survived = StoryLore("treasure_used_up", {name});
    }
    if (!survived.empty()) ScriptVarSetText(kVarBattleTreasureSurvivedText, survived);
    // Stored only when there is a text; otherwise the 0 set at the top stands.
    if (SharedTextBuffer().Length() > 0) ScriptVarSetText(kVarBattleTreasureText, SharedTextBuffer().Text());
}

}  // namespace wymr
