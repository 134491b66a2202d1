// Thralls given up to a deity: the clans that abhor it take offence.
#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"

void CPlayerClan::SacrificeThralls(int16_t n) {
    if (n <= 0) return;
    // Only clans with enslaved set take offence, once per sacrifice however many thralls are
    // given.
    for (int c = 2; c <= std::min<int>(44, ClanCount()); ++c) {
        if (!ClanByIndex(c)->enslaved) continue;
        CClanRelation& r = Relation(c);
        r.attitude = Sat16(r.attitude - 13);
        r.resentment = Sat16(r.resentment + 1);
    }
    // One eight-sided die for each thrall: three lower the variable by 3 to 24.
    ScriptVarSetInt(245, ScriptVarGetInt(245) - RollDice(n, 8));
    int left = n;
    // The sick go first: 5 from 2 sick and 1 wounded takes 2 healthy.
    for (int16_t* count : {&thralls.sick, &thralls.wounded, &thralls.healthy}) {
        const int16_t k = static_cast<int16_t>(std::min<int>(left, *count));
        *count = static_cast<int16_t>(*count - k);
        left -= k;
    }
    ThrallsChanged();
}
