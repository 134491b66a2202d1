// A sacrifice: the offering paid and valued, scored against the roll, and the text the
// screen shows. What an accepted or refused sacrifice does is in sacrifice_effects.cpp.
#include <algorithm>

#include "game/clan/magic/blessing_tables.h"
#include "game/clan/sacrifice/sacrifice_rules.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

namespace {

using season::Owns;
using season::Var;

// How the scripts' sacrifice picks a slot: the first candidate whose test passes, else the last.
enum Test : char { kLast = 0, kUsableFree = 'U', kFree = 'F', kUsableWoundedFree = 'W', kUsableSickFree = 'S' };
// One step of a deity's slot order: the slot to try and the test it must pass.
struct Candidate {
    int8_t slot;
    Test test;
};
// Row d - 1 belongs to deity d and is read left to right. Deity 5 gets slot 2 if it is usable and
// free, else slot 3 or 1 if free, else slot 0 whatever its state. Each row must hold a kLast
// entry, which ends the search.
constexpr Candidate kSlotOrder[kDeities][4] = {
    {{1, kLast}},                                                            // 1
    {{0, kLast}},                                                            // 2
    {{1, kUsableFree}, {0, kLast}},                                          // 3
    {{1, kUsableWoundedFree}, {0, kUsableSickFree}, {3, kLast}},             // 4
    {{2, kUsableFree}, {3, kFree}, {1, kFree}, {0, kLast}},                  // 5
    {{1, kUsableFree}, {3, kFree}, {2, kFree}, {0, kLast}},                  // 6
    {{0, kLast}},                                                            // 7
    {{0, kUsableFree}, {1, kFree}, {3, kFree}, {2, kLast}},                  // 8
    {{2, kUsableFree}, {1, kFree}, {0, kFree}, {3, kLast}},                  // 9
    {{0, kLast}},                                                            // 10
    {{2, kUsableFree}, {3, kFree}, {1, kLast}},                              // 11
    {{1, kLast}},                                                            // 12
    {{0, kLast}},                                                            // 13
    {{1, kUsableFree}, {0, kFree}, {2, kLast}},                              // 14
    {{1, kUsableFree}, {0, kFree}, {2, kFree}, {3, kLast}},                  // 15
    {{0, kLast}},                                                            // 16
    {{1, kUsableFree}, {0, kLast}},                                          // 17
    {{1, kUsableFree}, {0, kFree}, {2, kLast}},                              // 18
    {{0, kUsableFree}, {1, kLast}},                                          // 19
    {{1, kFree}, {2, kFree}, {3, kLast}},                                    // 20
};

// An empty name marks a slot without a blessing.
bool Named(int d, int slot) { return *WorldBlessingName(d, slot) != '\0'; }

// A slot the clan may ask for: it names no blessing, or the clan knows of it.
bool Usable(const CClan& c, int d, int slot) { return !Named(d, slot) || c.blessingKnowledge[d - 1][slot] != 0; }

// A slot that appears among the deity's positions is free when the clan lacks that blessing, and
// the first matching position decides. Other slots are free when their countdown has run out.
bool Free(const CClan& c, int d, int slot) {
    for (int k = 0; k < 5; ++k)
        if (blessings::kPositionSlot[d - 1][k] == slot) return !c.HasBlessing(d, k, slot);
    return c.blessingCountdown[d - 1][slot] == 0;
}

// The result is not always usable: kFree and kLast do not ask whether the clan knows the blessing,
// so the caller has to check.
int ChooseSlot(CClan& c, int d) {
    for (const Candidate& k : kSlotOrder[d - 1]) {
        bool pass = false;
        switch (k.test) {
            case kLast: return k.slot;
            case kUsableFree: pass = Usable(c, d, k.slot) && Free(c, d, k.slot); break;
            case kFree: pass = Free(c, d, k.slot); break;
            case kUsableWoundedFree: pass = Usable(c, d, k.slot) && c.WoundedCount(true) != 0 && Free(c, d, k.slot); break;
            case kUsableSickFree: pass = Usable(c, d, k.slot) && c.SickCount(true) != 0 && Free(c, d, k.slot); break;
        }
        if (pass) return k.slot;
    }
    return 0;
}

// The offering's worth to the deity, after what each deity makes of it.
int OfferingValue(CClan& c, int d, int slot, int cows, int goods, int thralls) {
    // Cows and goods count one each and a thrall ten: 20 cows, 30 goods and 2 thralls make 70. The
    // sum wraps at 65536.
    int value = static_cast<uint16_t>(cows + goods + 10 * thralls);
    switch (d) {
        case 1:
            if (YearOmen == kOmenAncestorsDivination) value *= 2;
            if (YearOmen == kOmenAncestorsMagic) ClearYearOmen();
            break;
        case 4:
            // Thralls count against the offering here, a net 10 off for each, and cows lose a
            // fifth. 50 cows, 10 goods and 2 thralls start as 80 and end as 80 - 40 - 10 = 30. The
            // value can fall below zero.
            value = value - 20 * thralls - cows / 5;
            if (Var(kVarWoundedHealFaster) > 0 && slot == 1) value *= 2;
            break;
        case 8:
            if (Owns(c, 61)) value = static_cast<int>(value * 1.333);
            break;
        case 12:
            // These marks are made while the offering is valued, before the roll is compared, so a
            // refused sacrifice leaves them too. A thrall is worth 20 here instead of 10.
            c.otherHolyPlaceMask |= DeityBit(kDeityChaos);
            value += 10 * thralls;
            ScriptVarSetInt(kVarDeity12Sacrifices, Var(kVarDeity12Sacrifices) + 1);
            ScriptVarSetInt(kVarThreatChaos, Var(kVarThreatChaos) + 1);
            if (RollDie(2) == 1 && IsSceneAvailable(643)) QueueScene(643, static_cast<int16_t>(RollDie(3) + 1));
            break;
        case 13: c.Relation(36).attitude = Sat16(c.Relation(36).attitude + 1); break;
        // The variable is a percentage on top: 25 turns a value of 100 into 125.
        case 15: value = static_cast<int>((Var(kVarDeity15OfferingPercent) / 100.0 + 1) * value); break;
        case 17:
            if (Var(kVarDeity17OfferingHalved) > 0) value /= 2;
            // The mood gift is paid once; setting the variable to 0 keeps the next sacrifice from
            // paying it again.
            if (const int32_t gift = Var(kVarDeity17MoodBonus)) {
                c.farmersMood = Sat16(c.farmersMood + gift);
                ScriptVarSetInt(kVarDeity17MoodBonus, 0);
            }
            break;
        case 19:
            if (YearOmen == kOmenDeity19Exploring) ClearYearOmen();
            break;
        default: break;
    }
    value = static_cast<int16_t>(value);
    // The two variables work separately, so a deity named by both has its value quartered: 40
    // becomes 10.
    if (Var(kVarHalvedSacrificeDeities1036) == d) value /= 2;
    if (Var(kVarHalvedSacrificeDeities1090) == d) value /= 2;
    return value;
}

// The score the roll of 1..50 must not exceed; 50 only through the one-time bonus.
int Score(CClan& c, int d, int slot, int value) {
    // t sets the steps of the scale, and a low t makes small offerings count sooner. With t = 6 a
    // value of 5 scores 2, 8 scores 8, 12 scores 18 and 19 scores 38.
    const int t = d == kDeityTrickster || ((d == 1 || d == 11) && slot == 0) ? 3 : 6;
    int score = value < t ? value / 2 : value < 2 * t ? value : value > 3 * t ? value * 2 : static_cast<int>(value * 1.5);
    // The flat 18 goes only to an offering with some worth left, so an empty one starts at 0.
    if (value > 0) score += 18;
    // An id of -1 is an empty seat. Ring members count only if they worship this deity, and the
    // sum is cut to a whole number after each of them.
    for (int16_t id : c.ring)
        if (const CPerson* p = id != -1 ? c.Person(id) : nullptr; p && p->Worships(d))
            score = static_cast<int>(score + p->SkillRating(kMagic));
    score += 2 * Var(kVarDifficultyBonus) + c.magic;
    // Positive magic counts twice, negative magic once: 3 adds 6, -3 takes away 3.
    if (c.magic > 0) score += c.magic;
    if (d == kDeityHealing && slot == 2) {
        score += c.TempleLevel(kDeityHealing);
        // Asking for the dead costs 1 to 4 magic whether or not it succeeds. The score has already
        // counted the magic held before this loss.
        c.SetMagic(static_cast<int16_t>(c.magic - RollDie(4)));
        if (Owns(c, 41)) score += 15;
        if (Owns(c, 96)) score += 7;
    } else if (slot == 4) {
        // Learning gains 8 for each point in Mysteries, and the attempt uses one up: with 2 points
        // the score rises by 16 and 1 point is left.
        const int mysteries = c.MagicPoints(MagicArea::Mysteries);
        score += 8 * mysteries;
        if (mysteries > 0) c.SetClanFlag(static_cast<int16_t>(MagicArea::Mysteries), static_cast<uint8_t>(mysteries - 1));
        if (c.clanType == kClanWar && (d == 8 || d == 19)) score += 4;
        if (c.clanType == kClanPeace && d == kDeityHealing) score += 4;
    }
    if (Owns(c, 73)) score += 10;
    score = std::min(score, 49);
    CPlayerClan* player = c.IsPlayer() ? ThePlayerClan() : nullptr;
    // This has to follow the cap, which would cut the 50 back to 49. The bonus is spent even if
    // the score would have beaten the roll without it.
    if (d == 6 && player && Owns(c, 71) && !player->oneTimeSacrificeBonusUsed) {
        score = 50;
        player->oneTimeSacrificeBonusUsed = true;
    }
    return score;
}

// When nothing more was said: a plain word on how the sacrifice was received.
void ClosingText(int d, bool success) {
    CTextBuffer& b = SharedTextBuffer();
    // Words already written by the effect or the refusal take precedence.
    if (b.Length() != 0) return;
    if (RollDie(2) == 1) {
        b.Assign(success ? "Our sacrifice was favorably received." : "The omens were vague.");
        return;
    }
    std::string text = sacrifice::DeityOpening(d);
    text += success ? " accepted our sacrifice." : d == 1 || d == 20 ? " were not moved by our sacrifice." : " was not moved by our sacrifice.";
    b.AssignRange(text);
}

}  // namespace

// Turns the deity bit back into its number, and does nothing if no deity has that bit.
void CClan::SacrificeForDefaultBlessing(uint32_t deityBit, bool forced) {
    int d = 0;
    for (int k = 1; k <= kDeities && d == 0; ++k)
        if (DeityBit(k) == deityBit) d = k;
    if (d == 0) return;
    const int slot = ChooseSlot(*this, d);
    // Stops before any cows, goods or thralls are moved when the chosen slot names a blessing the
    // clan does not know.
    if (Named(d, slot) && blessingKnowledge[d - 1][slot] == 0) return;
    const auto amount = [](int16_t n) { return static_cast<uint16_t>(ScriptVarGetInt(n)); };
    const uint16_t offeredCows = amount(85), offeredGoods = amount(88), offeredThralls = amount(90);
    if (!forced) {
        // The sacrifice choice took the amounts when the player set them: they are paid below.
        season::ChangeCows(*this, offeredCows);
        SetGoods(goods + offeredGoods);
        SetThralls(Sat16(thralls.healthy + offeredThralls));
    }
    ResolveSacrifice(static_cast<int16_t>(d), static_cast<int16_t>(slot), offeredCows, offeredGoods, offeredThralls, 0,
                     forced);
}

const char* CClan::ResolveSacrifice(int16_t deity, int16_t slot, uint16_t offeredCows, uint16_t offeredGoods,
                                    uint16_t offeredThralls, int16_t target, bool forced) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (!blessings::ValidDeity(deity) || slot < 0 || slot > 4) return b.Text();
    const int d = deity;
    // Set before the outcome is known, so refused sacrifices count as recent too.
    recentSacrifice[d - 1] = 11;
    // A forced sacrifice takes nothing here and, further down, is accepted whatever the roll.
    if (!forced) {
        season::ChangeCows(*this, -offeredCows);
        SetGoods(goods - offeredGoods);
        // The player's thralls go through SacrificeThralls, which also lets other clans take
        // offence; other clans simply lose them from the healthy count.
        if (CPlayerClan* player = IsPlayer() ? ThePlayerClan() : nullptr) player->SacrificeThralls(Sat16(offeredThralls));
        else SetThralls(Sat16(thralls.healthy - offeredThralls));
    }
    if (offeredThralls > 0) {
        if (d == kDeityHealing) {
            QueueScene(148, 0);
        } else {
            const int32_t threats = Var(kVarThreatUndead) + Var(kVarThreatThird) + Var(kVarThreatChaos) + Var(kVarThreatRoads);
            ScriptSetInt(threats);
            // Scene 147 comes only to a clan in fair shape: threats of at most 10 together, and
            // mood, magic and food above their floors.
            if (threats <= 10 && mood >= -50 && magic >= -2 && food >= 50) QueueScene(147, 0);
        }
    }
    const int value = OfferingValue(*this, d, slot, offeredCows, offeredGoods, offeredThralls);
    const int roll = RollDie(50);
    // Score stands left of the ||, so it runs for forced sacrifices too, with its costs in magic
    // and Mysteries points.
    const bool success = Score(*this, d, slot, value) >= roll || forced;
    // Drops any words written since the first clear, so that only the outcome's own text can hold
    // back ClosingText.
    b.Clear();
    if (success) {
        ExtendBlessing(d, slot, 11);
        // Slot 4 is learning for every deity; Succeeded has no case for it.
        if (slot == 4) LearnFromDeity(deity);
        else sacrifice::Succeeded(*this, d, slot, value, target);
    } else {
        sacrifice::Failed(*this, d, slot, target);
    }
    ClosingText(d, success);
    return b.Text();
}

}  // namespace wymr
