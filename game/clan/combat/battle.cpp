/*
 * Resolves a clan battle in two phases, a clash of tactics and then a fight over objectives, by
 * opposed rolls whose outcomes become casualty factors. Init must prepare both sides first; it
 * also charges their clans for magic and sacrifices. Fight applies treasure effects, runs Clash,
 * and then either stops for an event picked by PickBattleEvent or goes on to FightForObjective,
 * while Conclude can run that second phase for a battle still at stage 101. Bonuses, cleared
 * sacrifices and casualties stay on the sides between phases, so each step builds on the one
 * before. Script variables carry outcomes and overrides to and from the rest of the game.
 */
#include "game/clan/combat/battle.h"

#include "game/clan/combat/raid_rules.h"
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// (our tactic, their tactic) in row order: ours 1..4, theirs 1..4.
constexpr ClashEntry kClashTable[16] = {
    {0, 0, {1, 0, 0, -100}, {1, 0, 0, -100}},         {0, 1, {2, 0, 0.03, -100}, {2, 0, 0.07, -100}},
    {0, 0, {3, 0, 0, -100}, {4, 0, 0, 2}},            {0, 1, {5, 0, 0.01, 1}, {6, 0, 0.02, 2}},
    {1, 0, {7, 0.07, 0, -100}, {7, 0.03, 0, -100}},   {0, 0, {8, 0.07, 0.05, -100}, {8, 0.05, 0.07, -100}},
    {0, 0, {9, 0.07, 0, 2}, {10, 0.04, 0, 3}},        {0, 0, {21, 0.08, 0, -1}, {22, 0.03, 0, 2}},
    {0, 0, {11, 0, 0, 2}, {12, 0, 0, -100}},          {0, 0, {13, 0, 0.04, 3}, {14, 0, 0.07, 2}},
    {0, 0, {15, 0, 0, 2}, {16, 0, 0, 2}},             {0, 2, {17, 0, 0, 3}, {18, 0, 0, 1}},
    {1, 0, {19, 0.02, 0, 2}, {20, 0.01, 0, 1}},       {0, 0, {23, 0, 0.03, 2}, {24, 0, 0.08, -1}},
    {2, 0, {25, 0, 0, 1}, {26, 0, 0, 3}},             {0, 0, {27, 0.05, 0.03, 1}, {27, 0.03, 0.05, 1}},
};

// One row keyed by the attacker's and the defender's objective; the pair is ordered, so (2, 3) and
// (3, 2) are different rows.
struct ObjectiveRow {
    int16_t attacker, defender;
    ObjectiveEntry entry;
};
// Sparse table: a pair without a row, such as (1, 1), gets the all-zero entry from
// ObjectiveTableEntry, which leaves totals and factors unchanged.
constexpr ObjectiveRow kObjectiveTable[] = {
    {1, 2, {0, 0.1, 1, 0, 0}},       {1, 3, {0, -0.1, 1, 0, 0}},      {1, 7, {-0.15, -0.2, 2, 0, -2}},
    {1, 8, {0, 0, 0, -1, 0}},        {2, 2, {0.3, 0.3, 0, 0, 0}},     {2, 3, {0.2, 0.1, 0, 0, 0}},
    {2, 7, {-0.1, -0.2, 0, 0, -2}},  {3, 2, {-0.1, 0.2, 0, 0, 0}},    {3, 3, {-0.1, -0.1, 0, 0, 0}},
    {3, 7, {-0.1, -0.2, -1, 0, -2}}, {3, 8, {-0.1, 0, 0, -1, 0}},     {4, 2, {0, 0.2, 0, 0, 0}},
    {4, 3, {0, -0.1, 0, 0, 1}},      {4, 7, {-0.2, -0.2, 0, 0, 0}},   {4, 8, {0.1, 0.1, 0, 0, 0}},
    {5, 3, {0, -0.1, 0, 0, 1}},      {5, 7, {-0.2, -0.2, 1, 0, -2}},  {5, 8, {0, 0, -1, 0, 0}},
    {6, 2, {0.2, 0.2, 1, 0, 0}},     {6, 3, {0, -0.1, 0, 0, 1}},      {6, 7, {-0.2, -0.2, 0, 1, -2}},
    {7, 1, {0, 0, -2, 0, 0}},        {7, 2, {-0.2, -0.1, -2, 0, 0}},  {7, 3, {-0.2, -0.1, -2, 0, -1}},
    {7, 7, {-0.4, -0.4, -2, 0, -2}}, {7, 8, {-0.2, -0.1, -2, -1, 0}},
};

bool IsPartyIndex(int16_t i) { return i == -5 || i == -6; }
bool IsWanderingClan(int16_t i) { return i >= 27 && i <= 44; }
int SacrificeCount(int16_t flags) { return ((flags & kFirstSacrifice) ? 1 : 0) + ((flags & kSecondSacrifice) ? 1 : 0); }

// Removes one fighter from count into killed or wounded; false when a ward voided it.
bool Strike(int16_t& count, int16_t& killed, int16_t& wounded, bool lethal, bool ward) {
    // The ward is rolled per hit and voids one in four; a voided hit is still used up by the
    // caller's loop.
    if (ward && RollDie(4) == 1) return false;
    --count;
    ++(lethal ? killed : wounded);
    return true;
}

// Moves up to n back from the two counts, weaponthanes weighted double; tally counts them.
void Restore(int n, int16_t& weaponthanes, int16_t& footmen, int16_t& tally) {
    // The loop starts at no more than the fighters present and takes one off per pass, so at least
    // k fighters remain at each step. That keeps both counts from going negative: with no
    // weaponthanes the roll exceeds 0 and picks a footman, and with no footmen k is at most the
    // weaponthane count. A negative n restores nobody.
    for (int k = n < weaponthanes + footmen ? n : weaponthanes + footmen; k > 0; --k) {
        --(RollDie(k) <= 2 * weaponthanes ? weaponthanes : footmen);
        ++tally;
    }
}

}  // namespace

// Turns the strength ratio x to y into a bonus: 0 below 1.5, 1 below 2, then 2, 3 and 4 for ratios
// below 3, 4 and 5, and 6 from there on. Multiplying instead of dividing lets y be zero, which
// gives 6 for x of zero or more. For 30 against 20, 60 is not below 60 but 30 is below 40, so the
// step is 1.
int OddsStep(int x, int y) {
    if (2 * x < 3 * y) return 0;
    if (x < 2 * y) return 1;
    if (x < 3 * y) return 2;
    if (x < 4 * y) return 3;
    if (x < 5 * y) return 4;
    return 6;
}

// Tactics count from 1, so ours 2 against theirs 3 reads index 1 * 4 + 2 = 6. Anything outside
// 1..4 gives null, which Clash replaces with an entry that has no losses and stays undecided.
const ClashEntry* ClashTableEntry(int32_t ourTactic, int32_t theirTactic) {
    if (ourTactic < 1 || ourTactic > 4 || theirTactic < 1 || theirTactic > 4) return nullptr;
    return &kClashTable[(ourTactic - 1) * 4 + (theirTactic - 1)];
}

ObjectiveEntry ObjectiveTableEntry(int16_t attacker, int16_t defender) {
    for (const ObjectiveRow& r : kObjectiveTable)
        if (r.attacker == attacker && r.defender == defender) return r.entry;
    return {0, 0, 0, 0, 0};
}

// A side without a clan counts as having every blessing, the opposite of OwnsTreasure, where it
// has none. Blessing checks elsewhere in the battle therefore succeed for such a side.
bool CBattleSide::HasBlessing(int deity, int position, int slot) const {
    return !clan || clan->HasBlessing(deity, position, slot);
}

bool CBattleSide::OwnsTreasure(int kind) const { return clan && clan->treasures.TreasureOwned(kind); }

int16_t CBattleSide::ClanType() const { return clan ? clan->clanType : int16_t{kClanBalanced}; }

std::string CBattleSide::Name() const { return clan ? clan->name : std::string(ScriptVars[kVarOpponent].Text()); }

// Resets the side for a new battle. The order matters throughout: sacrifices and fighters are
// settled before costs and extras are worked out from them, and the objective and tactic must
// already be chosen by the caller or set afterwards, before Fight reads them.
void CBattleSide::Init(int16_t clanIndex_, bool home_, int16_t footmen_, int16_t weaponthanes_, int16_t followers_,
                       int16_t magic_, int16_t sacrifices_, int16_t objective_, int32_t tactic_,
                       int16_t strengthBonus_, int16_t weaponthaneBonus_) {
    clanIndex = clanIndex_;
    // Party indexes have no clan record, so their two ratings are rolled, each 3 to 5. For other
    // indexes the clan is used at once and must exist.
    if (IsPartyIndex(clanIndex)) {
        clan = nullptr;
        leaderRating = static_cast<int16_t>(RollDie(3) + 2);
        leaderRating2 = static_cast<int16_t>(RollDie(3) + 2);
    } else {
        clan = ClanByIndex(clanIndex);
        leaderRating = clan->LeaderRating();
        leaderRating2 = clan->LeaderRating2();
    }
    bonus = clashBonus = magicRoll = 0;
    home = home_;
    magic = magic_ < 0 ? 0 : magic_;
    // A negative value asks for a random draw in which 2, 4, 6 and 0 are equally likely.
    if (sacrifices_ < 0) {
        static constexpr int16_t kDrawn[4] = {2, 4, 6, 0};
        sacrifices_ = kDrawn[RollDie(4) - 1];
    }
    sacrifices = sacrifices_;
    objective = objective_;
    tactic = tactic_;
    footmen = footmen_;
    weaponthanes = weaponthanes_;
    // A home side never starts without fighters. The five weaponthanes are added to the clan
    // record as well, so the battle and the clan agree on them.
    if (home && footmen == 0 && weaponthanes == 0) {
        weaponthanes = 5;
        if (clan) clan->SetWeaponthanes(Sat16(clan->weaponthanes.healthy + 5));
    }
    followers = IsWanderingClan(clanIndex) ? 0 : followers_;
    footmenKilled = footmenWounded = weaponthanesKilled = weaponthanesWounded = 0;
    horsesLost = otherDead = followersLost = fallenRevived = woundedHealed = 0;
    if (clan) {
        const int cost = SacrificeCount(sacrifices);
        // The cost is taken whole or not at all: with 3 cows and both sacrifices the herd drops to
        // 1, while a result outside 0..32000 leaves it untouched.
        if (clan->cows - cost >= 0 && clan->cows - cost <= 32000) clan->cows = static_cast<int16_t>(clan->cows - cost);
        if ((sacrifices & kSecondSacrifice) && clan->IsPlayer()) ScriptVarSetBool(kVarSecondBattleSacrifice, true);
    }
    extraFootmen = OwnsTreasure(109) ? 2 : 0;
    extraWeaponthanes = 0;
    if (clan && clan->IsPlayer()) {
        const int32_t cap = ScriptVarGetInt(kVarExtraWeaponthaneCap);
        // The player's extra weaponthanes match those sent, up to the cap: 3 sent with a cap of 5
        // adds 3, and 8 sent adds 5. They count in Strength but are not in the pool that takes
        // casualties.
        extraWeaponthanes = static_cast<int16_t>(weaponthanes < cap ? weaponthanes : cap);
    }
    strengthBonus = strengthBonus_;
    weaponthaneBonus = weaponthaneBonus_;
    // This assigns rather than adds, so it has to come before the blessing increments at the end,
    // which it would otherwise wipe out.
    if (home && tactic == kManeuver) clashBonus = 2;
    if (clan) {
        // The clan pays here, before its war magic is added, so that only the pledged amount is
        // deducted from its store.
        clan->SetMagic(static_cast<int16_t>(clan->magic - magic));
        magic = Sat16(magic + clan->MagicPoints(MagicArea::War));
        if (home && !clan->CanUseBattleMagic()) magic = 0;
    } else {
        magic = Sat16(magic + 2);
    }
    if (home && HasBlessing(5, 4, 2)) ++clashBonus, ++bonus;
    if (tactic == kSkirmish && HasBlessing(kDeityKingGod, 3, 2)) ++clashBonus;
    if (tactic == kManeuver && HasBlessing(20, 1, 1)) ++clashBonus;
}

// Mode 0 gives the plain strength used to compare the sides; mode 1 adds the combat effects used
// when dealing hits. A weaponthane is worth five footmen, so 10 footmen and 4 weaponthanes with no
// bonuses make 10 + 20 = 30. In mode 1 the (8, 4, 3) blessing raises that to 10 + 40 = 50.
int16_t CBattleSide::Strength(int mode) const {
    int weaponthaneMul = 1, footmanMul = 1, skirmishExtra = 0;
    if (mode == 1) {
        if (HasBlessing(8, 4, 3)) weaponthaneMul = 2;
        if (tactic == kSkirmish) {
            // Skirmishing footmen count a second time in mode 1, as far as the clan has healthy
            // hunters: 20 footmen and 12 hunters add 12. A side without a clan is treated as
            // having 50.
            const int hunters = !clan ? 50 : IsWanderingClan(clanIndex) ? 0 : clan->hunters.healthy;
            skirmishExtra = footmen < hunters ? footmen : hunters;
        }
    }
    if (clanIndex == 34 || clanIndex == 37 || clanIndex == 42) footmanMul = 2;
    return Sat16(strengthBonus + footmanMul * (footmen + extraFootmen) + skirmishExtra +
                 5 * (weaponthaneBonus + weaponthaneMul * (weaponthanes + extraWeaponthanes)));
}

// Spends count hits one at a time, each choosing a victim at random from those still standing.
// Losses add to the side's tallies, so several calls in one battle build up.
void CBattleSide::TakeCasualties(int16_t count, int32_t mode, bool exposeFollowers) {
    const bool mounted = !clan || clan->IsMounted();
    const bool weaponthaneWard = HasBlessing(5, 3, 1), footmanWard = HasBlessing(kDeityKingGod, 4, 3);
    // Negative counts do reach this point, from negative casualty factors or from a script
    // reduction larger than the hits, and mean no losses.
    if (count < 0) count = 0;
    if (exposeFollowers) {
        // Followers are lost on top of the fighters: a roll of 2 with 5 hits catches 2 * 5 / 2 =
        // 5, limited to the followers present.
        const int caught = RollDie(3) * count / 2;
        followersLost = static_cast<int16_t>(followers < caught ? followers : caught);
        followers = static_cast<int16_t>(followers - followersLost);
    }
    for (int i = 0; i < count; ++i) {
        // Recomputed for each hit because Strike shrinks the counts. Weaponthanes weigh double:
        // with 3 of them and 10 footmen the pool is 16, and a roll of 1 to 6 strikes a
        // weaponthane. An empty pool skips the hit, which also avoids rolling a die with no sides.
        const int pool = 2 * weaponthanes + footmen;
        if (pool <= 0) continue;
        const bool lethal = mode == kAllLethal || (mode == kThirdLethal && RollDie(3) == 1);
        if (RollDie(pool) <= 2 * weaponthanes) {
            // A mounted side loses a horse with each weaponthane killed and with about one in
            // three wounded. Warded hits cost no horse, since Strike returns false for them.
            if (Strike(weaponthanes, weaponthanesKilled, weaponthanesWounded, lethal, weaponthaneWard) && mounted &&
                (lethal || RollDie(3) == 1))
                ++horsesLost;
        } else if (Strike(footmen, footmenKilled, footmenWounded, lethal, footmanWard) && clanIndex == 34 &&
                   (lethal || RollDie(3) == 1)) {
            ++horsesLost;
        }
    }
}

// Moves fighters off the killed and wounded tallies after the fighting, in numbers rolled from the
// followers still present. It does not put them back into footmen or weaponthanes, so Strength is
// unaffected.
void CBattleSide::Recuperate(const CBattleSide& other) {
    if (followers == 0) return;
    const bool cursed = (other.sacrifices & kFirstSacrifice) != 0;
    int n = RollDice(2, followers) / 3;
    // The other side's first sacrifice takes away a third of the healing plus one: 6 becomes 6 - 3
    // = 3. A roll of 0 becomes -1, which Restore treats as nobody.
    if (cursed) n -= (n + 3) / 3;
    Restore(n, weaponthanesWounded, footmenWounded, woundedHealed);
    n = RollDice(2, followers) / 4;
    if (cursed) n -= (n + 3) / 4;
    Restore(n, weaponthanesKilled, footmenKilled, fallenRevived);
    if (clan && clan->IsPlayer() && OwnsTreasure(4)) {
        int pool = ScriptVarGetInt(kVarTreasureHealingPool), healed = 0;
        // Weaponthanes are healed first, and what is left of the pool goes to footmen. A pool of 3
        // with 2 and 4 wounded heals 2 and then 1, leaving the pool at 0. The remainder is stored
        // back, so the pool is not refilled here.
        for (int16_t* wounded : {&weaponthanesWounded, &footmenWounded}) {
            const int k = pool < *wounded ? pool : *wounded;
            if (k <= 0) continue;
            *wounded = static_cast<int16_t>(*wounded - k);
            pool -= k;
            healed += k;
        }
        ScriptVarSetInt(kVarTreasureHealingPool, pool);
        ScriptVarSetInt(kVarWoundedHealedByTreasure, healed);
    }
}

// Reads tactic, objective and home, so these must be final before the call. The bonuses are added
// without a reset, and a second call would count them again.
void CBattleSide::ApplyTreasureBonuses() {
    if (!clan) return;
    if (OwnsTreasure(7) && objective == kDriveOff) bonus = Sat16(bonus + 2);
    if (OwnsTreasure(47) && tactic == kManeuver && !home) bonus = Sat16(bonus + 2);
    // Replaces the 2 extra footmen that Init may have given for treasure 109 instead of adding to
    // them.
    if (OwnsTreasure(74) && tactic == kCharge) extraFootmen = 5;
    if (OwnsTreasure(95) && tactic == kEvade) bonus = Sat16(bonus + 1);
    if (OwnsTreasure(124) && objective == kKillMany) bonus = Sat16(bonus + 2);
}

void CBattle::ApplyPreBattleEffects() {
    theirs.ApplyTreasureBonuses();
    ours.ApplyTreasureBonuses();
    // Their copy of treasure 36 takes precedence, so ours has no effect if both sides own one.
    // When ours makes them copy our tactic, their tactic bonuses have already been applied for the
    // old one.
    if (theirs.OwnsTreasure(36)) {
        theirs.bonus = Sat16(theirs.bonus + 2);
    } else if (ours.OwnsTreasure(36) && ours.clan->RingHasWorshipper(128, false)) {
        if (RollDie(2) == 1) theirs.tactic = ours.tactic;
        else ours.bonus = Sat16(ours.bonus + 2);
    }
}

// Fights the first phase and returns true if the battle goes on to the objectives. A table entry
// whose next is -100 ends the phase as undecided, even though its casualties are still applied.
bool CBattle::Clash() {
    const int ourCount = SacrificeCount(ours.sacrifices), theirCount = SacrificeCount(theirs.sacrifices);
    int offset = 0;
    // A charging side with fewer sacrifices cancels the other side's. Clearing the flags here
    // removes their help from the roll below and from the objective phase too. The offset tells
    // the outcome variable whose were lost: 200 for ours, 100 for theirs.
    if (theirCount < ourCount && theirs.tactic == kCharge) {
        ours.sacrifices = 0;
        offset = 200;
    } else if (ourCount < theirCount && ours.tactic == kCharge) {
        theirs.sacrifices = 0;
        offset = 100;
    }
    static constexpr ClashEntry kNoClash = {0, 0, {0, 0, 0, -100}, {0, 0, 0, -100}};
    const ClashEntry* found = ClashTableEntry(ours.tactic, theirs.tactic);
    const ClashEntry& entry = found ? *found : kNoClash;
    const int ourStrength = ours.Strength(0), theirStrength = theirs.Strength(0);
    auto total = [](CBattleSide& s, int tableBonus, int odds) {
        int t = s.leaderRating2 + s.clashBonus + s.bonus + tableBonus + odds;
        if (s.magic > 0) {
            // Averages a die with the full magic, so the result lies between half and all of it:
            // magic 6 gives 3 on a roll of 1 and 6 on a roll of 6.
            s.magicRoll = static_cast<int16_t>((RollDie(s.magic) + s.magic) / 2);
            t += s.magicRoll;
        }
        return t;
    };
    const int ourTotal = total(ours, entry.ourBonus, OddsStep(ourStrength, theirStrength));
    const int theirTotal = total(theirs, entry.theirBonus, OddsStep(theirStrength, ourStrength));
    int margin = 0;
    const bool won = OpposedRoll(ourTotal, theirTotal, margin, (ours.sacrifices & kSecondSacrifice) ? 1 : 0,
                                 (theirs.sacrifices & kSecondSacrifice) ? 1 : 0);
    // A second magic roll is made after the clash is decided and added to bonus, so it helps only
    // in the objective phase. magicRoll keeps the sum of both rolls.
    for (CBattleSide* s : {&ours, &theirs}) {
        if (s->magic <= 0) continue;
        const int r = (RollDie(s->magic) + s->magic) / 2;
        s->bonus = Sat16(s->bonus + r);
        s->magicRoll = Sat16(s->magicRoll + r);
    }
    // A forced loss is carried out like a forced win rather than fought normally.
    const bool counted = forcedWin == -1 ? false : won || forcedWin == 1;
    const ClashOutcome& outcome = counted ? entry.won : entry.lost;
    result = outcome.next == -100 ? kBattleUndecided : counted ? kBattleWon : kBattleLost;
    double ourFactor = outcome.ourFactor, theirFactor = outcome.theirFactor;
    if (ours.tactic == kSkirmish && ours.HasBlessing(kDeityKingGod, 3, 2)) ourFactor += 0.03;
    if (theirs.tactic == kSkirmish && theirs.HasBlessing(kDeityKingGod, 3, 2)) theirFactor += 0.03;
    ApplyCasualties(ourFactor, theirFactor, true, false);
    ScriptVarSetInt(kVarClashOutcome, outcome.code + offset);
    return outcome.next != -100;
}

// Each factor is the share of a side's own mode 1 strength that it deals as hits, with fractions
// dropped: strength 60 at 0.07 gives 4.2, so 4 hits on the other side.
void CBattle::ApplyCasualties(double ourFactor, double theirFactor, bool isClash, bool exposeFollowers) {
    // These extra wounds land before the main exchange, so they lower the strength used for it.
    // Ours go first and so also weaken their own extra wounds.
    if (ours.HasBlessing(kDeityKingGod, 1, 0))
        theirs.TakeCasualties(static_cast<int16_t>(static_cast<int>(ours.Strength(1) * ourFactor * 0.15)), kWoundsOnly, false);
    if (theirs.HasBlessing(kDeityKingGod, 1, 0))
        ours.TakeCasualties(static_cast<int16_t>(static_cast<int>(theirs.Strength(1) * theirFactor * 0.15)), kWoundsOnly, false);
    // Applies to the objective phase alone. The blessing raises both sides' losses, with its
    // holder dealing more; if both hold it, each factor grows by 1.2 * 1.1 = 1.32.
    if (!isClash) {
        if (ours.HasBlessing(18, 2, 0)) ourFactor *= 1.2, theirFactor *= 1.1;
        if (theirs.HasBlessing(18, 2, 0)) ourFactor *= 1.1, theirFactor *= 1.2;
    }
    // Both hit counts are fixed before either side takes losses, which makes the exchange
    // simultaneous. theirHits are the hits they take, not the ones they deal.
    const auto theirHits = static_cast<int16_t>(static_cast<int>(ours.Strength(1) * ourFactor));
    const auto ourHits = static_cast<int16_t>(static_cast<int>(theirs.Strength(1) * theirFactor));
    bool theirExposed = false, ourExposed = false;
    if (exposeFollowers) {
        // The chance in percent equals the number of followers, so 30 followers are exposed 30
        // times in 100 and none are never exposed.
        theirExposed = RollDie(100) <= theirs.followers;
        ourExposed = RollDie(100) <= ours.followers;
    }
    ours.TakeCasualties(ourHits, kThirdLethal, ourExposed);
    theirs.TakeCasualties(theirHits, kThirdLethal, theirExposed);
}

// Decides the second phase: totals, then the opposed roll, blessings, casualty factors and losses,
// and last the overrides of the result. The table and the gain are stated by attacker and
// defender, while casualties are stated by ours and theirs, so references translate between the
// two views.
void CBattle::FightForObjective() {
    int ourTotal = ScriptVarGetInt(kVarDifficultyBonus) + ours.leaderRating + ours.bonus;
    int theirTotal = theirs.leaderRating + theirs.bonus;
    const bool weAttack = !ours.home;
    CBattleSide& attacker = weAttack ? ours : theirs;
    CBattleSide& defender = weAttack ? theirs : ours;
    int& attackerTotal = weAttack ? ourTotal : theirTotal;
    int& defenderTotal = weAttack ? theirTotal : ourTotal;
    const ObjectiveEntry entry = ObjectiveTableEntry(attacker.objective, defender.objective);
    attackerTotal += entry.attackerBonus;
    bool escaped = false;
    if (attacker.objective == kSurvival) {
        if (RollDie(3) == 1) ++defenderTotal;
    } else if (defender.objective == kSurvival) {
        // A defender bent on survival escapes if a d20 does not exceed its fortification rating;
        // the 9 used without a clan makes that 45 in 100. If it fails, the attacker has a one in
        // three chance of an extra point.
        const int rating = defender.clan ? defender.clan->FortificationRating(0) : 9;
        if (RollDie(20) <= rating) {
            escaped = true;
            ScriptVarSetBool(kVarDefenderEscaped, true);
        } else if (RollDie(3) == 1) {
            ++attackerTotal;
        }
    }
    int m = 0;
    bool won = OpposedRoll(ourTotal, theirTotal, m, (ours.sacrifices & kFirstSacrifice) ? 1 : 0,
                           (theirs.sacrifices & kFirstSacrifice) ? 1 : 0);
    // A blessing may turn the phase toward its side: (8, 1, 0) first, else (18, 2, 0).
    auto reverse = [&](int deity, int position, int die) {
        const bool ourBlessing = ours.HasBlessing(deity, position, 0), theirBlessing = theirs.HasBlessing(deity, position, 0);
        // Blessings held by both sides or neither cancel out and return false, which lets the next
        // one be tried. True means exactly one side holds it, even if the die below fails, so at
        // most one of the two blessings is rolled.
        if (ourBlessing == theirBlessing) return false;
        if (RollDie(die) != 1) return true;
        // On a 1 the holder takes the phase if it was losing, with a fresh margin of 1 to 3; if it
        // was already winning, its margin drops by one but not below 1.
        if (ourBlessing != won) won = ourBlessing, m = RollDie(3);
        else if (m > 1) --m;
        return true;
    };
    if (!reverse(8, 1, 6)) reverse(18, 2, 10);
    CBattleSide& winner = won ? ours : theirs;
    CBattleSide& loser = won ? theirs : ours;
    const int g = winner.HasBlessing(8, 3, 1) ? 1 : 0;
    // The winner's factor rises 0.04 per point of margin up to 4 and 0.03 beyond. Without the
    // blessing, margin 3 gives 0.12 + 0.02 = 0.14 and margin 6 gives 0.06 + 0.16 + 0.02 = 0.24.
    double winnerFactor = (m > 4 ? (m - 4) * 0.03 + (g + 4) * 0.04 : (g + m) * 0.04) + 0.02;
    // Done after the winner's factor is set, so it only helps the loser: margin 3 becomes 1, and
    // the loser's factor goes from 0.06 to 0.08.
    if (loser.HasBlessing(8, 3, 1)) m -= 2;
    double loserFactor = (9 - m) / 100.0;
    result = won ? kBattleWon : kBattleLost;
    double& attackerFactor = (&attacker == &winner) ? winnerFactor : loserFactor;
    double& defenderFactor = (&defender == &winner) ? winnerFactor : loserFactor;
    // The table's adjustments count half, except the attacker's, which counts in full when the
    // defender escaped. They can push a factor below zero, which TakeCasualties turns into no
    // hits.
    attackerFactor += escaped ? entry.attackerFactor : entry.attackerFactor * 0.5;
    defenderFactor += entry.defenderFactor * 0.5;
    objectiveGain = &attacker == &winner ? entry.attackerWinsGain : entry.defenderWinsGain;
    const bool expose = !escaped && !(theirs.tactic == kEvade && attacker.objective == kSurvival);
    ApplyCasualties(won ? winnerFactor : loserFactor, won ? loserFactor : winnerFactor, false, expose);
    // Measured after the losses: a side more than six times as strong wins whatever the roll said,
    // so 61 beats 10 but 60 does not. objectiveGain keeps the value from the roll.
    const int ourStrength = ours.Strength(0), theirStrength = theirs.Strength(0);
    if (ourStrength > 6 * theirStrength) result = kBattleWon;
    else if (theirStrength > 6 * ourStrength) result = kBattleLost;
    // The script's override comes last so that it beats both the roll and the strength check, and
    // it is cleared so it serves one phase.
    if (ScriptVarGetInt(kVarObjectivePhaseWon) != 0) {
        result = kBattleWon;
        ScriptVarSetBool(kVarObjectivePhaseWon, false);
    }
}

int16_t CBattle::Fight() {
    finished = false;
    ApplyPreBattleEffects();
    stage = 101;
    if (Clash()) {
        // An interruption leaves the stage at 101, which is how Conclude knows that the objective
        // phase has still to be fought.
        if (PickBattleEvent()) return kBattleInterrupted;
        forcedEvent = 0;
        if (treasure != 62) {
            stage = 109;
            FightForObjective();
        }
    }
    return static_cast<int16_t>(result);
}

void CBattle::Conclude() {
    if (finished) return;
    if (stage == 101) {
        ours.bonus = Sat16(ours.bonus + ScriptVarGetInt(kVarConcludedBattleBonus));
        if (ScriptVarGetInt(kVarBattleStaysUndecided) != 0) result = kBattleUndecided;
        else FightForObjective();
    }
    // Each owner of treasure 75 may gain a point of magic from its own dead: 4 dead give 4 chances
    // in 10, and 10 or more make it certain. Ownership implies a clan, so the pointer can be used.
    for (CBattleSide* s : {&ours, &theirs})
        if (s->OwnsTreasure(75) && RollDie(10) <= s->weaponthanesKilled + s->footmenKilled + s->otherDead)
            s->clan->SetMagic(Sat16(s->clan->magic + 1));
    forcedWin = 0;
}

namespace {

bool PlayerFeudsWith(const CBattleSide& s) { return s.clan && PlayerClan()->IsFeudingWith(s.clanIndex); }
bool IsOrdinary(const CBattleSide& s) { return s.clan && s.clan->kind == kOrdinaryClanKind; }

}  // namespace

void CBattle::ChooseEnemyObjective(int battleKind, int16_t requested) {
    // One die serves every branch below, so the ranges tested within a branch must not overlap by
    // accident.
    const int r = RollDie(10);
    int16_t objective;
    if (battleKind == kFightTheyAttack) {
        if (requested != 0) {
            // A requested objective may carry an extra 100, which is removed: 104 becomes 4.
            objective = requested > 100 ? static_cast<int16_t>(requested - 100) : requested;
        } else if (raidKind == kMissionCattleRaid) {
            objective = r > 6 ? kPlunder : kSurvival;
        } else if (IsOrdinary(theirs)) {
            objective = r == 1 ? kBurnSteads : r == 2 ? kTakeCaptives : kPlunder;
            // In a feud, 3 turns from plunder to burning and 4 and 5 to killing, leaving plunder
            // on 6 to 10.
            if (PlayerFeudsWith(theirs)) {
                if (r == 3) objective = kBurnSteads;
                else if (r == 4 || r == 5) objective = kKillMany;
            }
        } else {
            objective = (theirs.clanIndex == 34 ? r <= 3 : r == 1) ? kTakeCaptives : kPlunder;
        }
    } else {
        objective = kDriveOff;
        if (theirs.Strength(0) > ours.Strength(0)) {
            if (r == 1) {
                objective = kTakeCaptives;
            } else {
                // As 1 is already taken by captives, a limit of 8 means rolls 2 to 7 and a limit
                // of 3 means just 2. A cattle raid halves them to 4 and 1, and the latter leaves
                // no roll at all.
                int t = PlayerFeudsWith(theirs) ? 8 : 3;
                if (raidKind == kMissionCattleRaid) t /= 2;
                if (r < t) objective = kKillMany;
            }
        } else if (r == 1) {
            objective = kKillMany;
        }
    }
    // Comes last so that being outmatched can override even a requested objective. A step of 2
    // succeeds on a 1, a step of 6 on 1 to 5, and steps 0 and 1 never do.
    if (RollDie(10) < OddsStep(ours.Strength(0), theirs.Strength(0))) objective = kSurvival;
    theirs.objective = objective;
}

void CBattle::ChooseEnemyTactic(int battleKind) {
    // Widths on a d10: a for maneuver from the bottom, then c for skirmish, and b for evade from
    // the top, with charge taking the rest. The defaults give maneuver on 1, skirmish on 2 and 3,
    // and charge on 4 to 10. Where ranges meet, evade yields to the other two.
    int a = 1, c = 2, b = 0;
    switch (theirs.clanIndex) {
        case 9: case 10: c = 3; break;
        case 12: a = 2, b = 2; break;
        case 13: case 20: b = 1; break;
        case 24: case 41: a = 0, c = 1; break;
        case 27: b = 2, c = 6; break;
        case 31: case 32: a = 3, b = 1, c = 4; break;
        case 34: c = 5; break;
        case 35: a = 3; break;
        case 37: c = 4; break;
        default: break;
    }
    if (battleKind == kFightWeAttack) {
        ++a;
        if (theirs.ClanType() == kClanPeace) ++b;
    }
    b += OddsStep(ours.Strength(0), theirs.Strength(0)) / 2;
    if (battleKind == kFightTheyAttack && raidKind == kMissionCattleRaid) ++b, ++c;
    // Must follow all the additions to b, because it removes every chance of evading.
    if (ours.OwnsTreasure(24)) b = 0;
    const int r = RollDie(10);
    theirs.tactic = r <= a ? kManeuver : r <= a + c ? kSkirmish : r > 10 - b ? kEvade : kCharge;
    ScriptVarSetInt(kVarOpponentTactic, theirs.tactic);
}

void CPlayerClan::ScriptCasualties(int side, int32_t n) {
    CBattleSide* s = side == -1 ? &battle.theirs : side == 1 ? &battle.ours : nullptr;
    if (!s) return;
    // Values from 1000 up mean that all hits kill, with the remainder as the count: 1007 is 7
    // deadly hits, while 7 is 7 hits of which about a third kill.
    int hits = n >= 1000 ? n % 1000 : n;
    if (side == 1) hits -= ScriptVarGetInt(kVarBattleHitsReduction);
    s->TakeCasualties(Sat16(hits), n >= 1000 ? kAllLethal : kThirdLethal, false);
}

// Chooses an event and its person between the phases; true makes Fight stop. The chance is built
// up first and then vetoed, so the order of the adjustments matters.
bool CBattle::PickBattleEvent() {
    if (treasure != 0 || CurrentSceneNumber != 0) return false;
    CClan* us = ours.clan;
    if (!us) return false;
    const int sum = ours.weaponthanes + theirs.weaponthanes;
    // Five plus one and a half times the weaponthanes on both sides: 10 and 8 give 18 + 5 + 9 =
    // 32.
    int chance = sum + 5 + sum / 2;
    static constexpr int kTempleChance[4] = {0, 2, 5, 10};
    const int level = us->TempleLevel(8);
    if (level >= 1 && level <= 3) chance += kTempleChance[level];
    const int16_t chief = ScriptVars[kVarTenYearGoalOpen].IsTrue() || ScriptVars[kVarChiefProtected].IsTrue() ? us->EnsureChief() : 0;
    const int16_t warLeader = us->EnsureWarLeader();
    CShortList first, second;
    for (int id = 1; id <= us->PersonCount(); ++id) {
        const CPerson* p = us->Person(id);
        if (!p || !p->IsAvailableAtHome() || (chief && id == chief)) continue;
        // The mask for the first list rules out every bit accepted here, so nobody can be in both
        // lists.
        if ((p->deityMask & 0x20050) && id != warLeader) second.Add(static_cast<int16_t>(id));
        if (!(p->deityMask & 0x200d0)) {
            if (p->Skill(3) >= 3) first.Add(static_cast<int16_t>(id));
            if (p->Skill(3) >= 6 || p->Skill(5) >= 6) chance += 5;
        }
    }
    if (const CPerson* leader = us->Person(warLeader); leader && (leader->traits & 8)) chance += 5;
    if (raidKind == kMissionCattleRaid) chance -= 1000;
    if (ScriptVars[kVarTutorial].IsTrue()) {
        if (theirs.clanIndex == 34) forcedEvent = 35;
        else chance = 0;
    }
    // Added after the tutorial has zeroed the chance, so a forced event still happens there; the
    // 1000 taken off for a cattle raid outweighs it.
    if (forcedEvent) chance += 100;
    // These vetoes come last and stop even a forced event. An empty first list must be among them,
    // since a person is drawn from it below.
    if (first.Empty() || ScriptVarGetInt(kVarBattleTreasureText) != 0 || ScriptVarGetInt(kVarBattleTreasureSurvivedText) != 0 || IsPartyIndex(theirs.clanIndex) ||
        ScriptVars[kVarNoBattleEvent].IsTrue())
        chance = 0;
    if (RollDie(100) > chance) return false;
    eventPerson = static_cast<uint16_t>(first.RandomElement());
    const CPerson* person = us->Person(eventPerson);
    const bool worships8 = person && (person->deityMask & (1u << 8));
    if (forcedEvent) {
        event = forcedEvent;
        forcedEvent = 0;
    } else {
        const bool ordinary = IsOrdinary(theirs);
        const int16_t ally = ScriptClanIndex(ScriptVars[kVarBattleAlly]);
        CShortList codes;
        // Adding a code several times raises its weight in the draw.
        auto add = [&codes](int16_t code, int times = 1) {
            for (int i = 0; i < times; ++i) codes.Add(code);
        };
        if (ally > 0 && ordinary) add(18);
        if (ally <= 0 && ordinary) {
            if (theirs.home && theirs.clanIndex != 21 && theirs.clanIndex != 24) add(26, theirs.clanIndex == 9 ? 2 : 1);
            if (theirs.tactic == kCharge) add(28), add(44);
        }
        if (worships8 && ordinary) add(30);
        if (theirs.clanIndex == 34 && PlayerClan()->Relation(34).contact > 1) add(29, 3), add(35, 2);
        if (ordinary && PlayerFeudsWith(theirs)) add(39);
        if (theirs.clanIndex == 41) add(41);
        if (ordinary) {
            if (ours.tactic == kSkirmish && !worships8) add(42);
            add(21);
            if (RollDie(2) == 1) add(27);
            if (RollDie(2) == 1) add(33);
            add(34);
            add(37, 6);
            add(43);
            if (theirs.objective == kPlunder && (PlayerClan()->fortifications & 1)) add(24);
            if (!second.Empty() && ours.followers > 0) add(22);
        }
        if (codes.Empty()) return false;
        int32_t code = codes.RandomElement();
        // A repeat of the last event is redrawn once, which makes it rarer but still possible.
        if (code == event) code = codes.RandomElement();
        event = code;
    }
    if (event == 22 && !second.Empty()) eventPerson = static_cast<uint16_t>(second.RandomElement());
    if (event == 37) {
        // A preset roll is used once and then cleared. The roll is stored for the script either
        // way; 1, 2, 3 and 5 keep event 37, and the others change it to 38.
        const int roll = presetEventRoll ? presetEventRoll : RollDie(10);
        presetEventRoll = 0;
        ScriptVarSetInt(kVarEmissaryAttitudeGain, roll);
        if (roll == 4 || roll >= 6) event = 38;
    }
    return true;
}

}  // namespace wymr
