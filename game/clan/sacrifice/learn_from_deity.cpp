// Learning from a deity: one of its mysteries or the workings of one of its rituals.
#include <vector>

#include "game/clan/magic/blessing_tables.h"
#include "game/clan/sacrifice/sacrifice_rules.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

namespace {

// The year omens whose trouble ends when the clan learns a ritual of their deity.
struct OmenRelief {
    // A variable of 0 means the omen has no script variable to lower; otherwise lower is
    // subtracted from it. The scene is taken off the pending queue.
    int16_t omen, deity, variable, lower;
    int32_t scene;
};
constexpr OmenRelief kReliefs[] = {
    {kOmenDeity6Weeping, 6, kVarLostRitesArea1, 1, 404},
    {kOmenDeity13Curse, 13, 0, 0, 403},
    {kOmenHuntingYield, kDeityHunting, 0, 0, 412},
    {kOmenCowMagic, kDeityCows, kVarLostRitesArea2, 1, 420},
    {kOmenWarMagic, 18, kVarLostRitesArea7, 2, 421},
};

}  // namespace

// Each candidate is a number: a mystery is stored negated, a ritual as its slot 0 to 4. With
// nothing left to learn the buffer stays empty.
void CClan::LearnFromDeity(int16_t d) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (!blessings::ValidDeity(d)) return;
    std::vector<int16_t> candidates;
    // The test for 0 matters: -0 would read as ritual slot 0.
    if (const int16_t m = blessings::RelatedMystery(d); m != 0 && CanRaiseDeityLevel(m)) candidates.push_back(-m);
    if ((d == mainDeity || d == kDeityKingGod) && CanRaiseDeityLevel(5)) candidates.push_back(-5);
    // Each unknown ritual goes in twice, so it is twice as likely as a mystery entered once. With
    // one mystery and two unknown rituals there are five entries: the mystery has 1 chance in 5,
    // each ritual 2 in 5.
    for (int16_t s = 0; s <= 4; ++s)
        if (blessingKnowledge[d - 1][s] == 0) candidates.insert(candidates.end(), 2, s);
    if (candidates.empty()) return;
    const int16_t pick = candidates[static_cast<size_t>(RollDie(static_cast<int>(candidates.size())) - 1)];

    std::string text;
    if (pick < 0) {
        const int16_t k = static_cast<int16_t>(-pick);
        AdvanceDeityLevel(k);
        const CPlayerClan* player = IsPlayer() ? ThePlayerClan() : nullptr;
        // The wording is chosen after the level was raised, so it tells whether there is still
        // more to learn.
        text = CanRaiseDeityLevel(k)                           ? "We learned some of the mysteries of \""
               : player && player->mysteryLevel[k] == 2        ? "We learned the details of \""
                                                               : "We learned the secrets of \"";
        text += WorldMysteryName(k);
        text += ".\"";
    } else {
        blessingKnowledge[d - 1][pick] = 1;
        text = sacrifice::DeityOpening(d) + " revealed the workings of the " + WorldBlessingName(d, pick) + " ritual.";
        for (const OmenRelief& r : kReliefs)
            if (YearOmen == r.omen && d == r.deity) {
                // Relief needs both the omen of this year and its own deity; learning from another
                // deity leaves the omen standing.
                ClearYearOmen();
                if (r.variable) ScriptVarSetInt(r.variable, ScriptVarGetInt(r.variable) - r.lower);
                RemovePendingScene(r.scene);
            }
    }
    b.AssignRange(text);
    if (CPlayerClan* player = IsPlayer() ? ThePlayerClan() : nullptr) player->ReportMysteryProgress();
}

}  // namespace wymr
