// Counsel of the Build dialog: building, enlarging or giving up a holy place of one deity.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/magic_counsel.h"
#include "game/scene/dice/dice.h"

namespace wymr {

using namespace counsel;

// One pass over the free members gives each at most one line. Rows on the member's own traits,
// skills and worship come first, then the switch on d; the first row that fits ends the member's
// turn, so moving a row changes who says what. Level, raise, emissary and devotion are read once
// beforehand and hold for the whole ring.
void CPlayerClan::AdviseBuild(int16_t d) {
    Frame f(*this);
    const int level = TempleLevel(d);
    const int raise = CanRaiseHolyPlace(d);
    const CPerson* emissary = Person(BestEmissary(-2));
    const Devotion devotion = YearlyDevotion(*this);
    bool storyTold = false;

    // The bad-king story, told once, at a temple, by a magician.
    auto story = [&](int s, const CPerson& p) {
        // The level is tested in here, so a branch may end with story at any level; except at
        // level 2 it does nothing. The flag is set by the first teller and silences later ones.
        if (level == 2 && !storyTold && Skill(p, kMagic) >= 3.0) {
            storyTold = true;
            f.Say(s, "build.bad_king");
        }
    };

    f.EachFree([&](int s, const CPerson& p) {
        // A member with trait 26 never gets past this block, since every path in it returns. Known
        // blessings are asked before the level, so a count of 0 gives the learn line whatever
        // stands there.
        if (Trait(p, 26)) {
            if (KnownPositionBlessings(d, 1) == 0) return f.Say(s, "build.keeper_learn");
            switch (level) {
            case 0: return f.Say(s, "build.keeper_build_shrine");
            case 1: return f.Say(s, "build.keeper_temple");
            case 3: return f.Say(s, "build.keeper_keep_great");
            case 2: break;
            default: return;
            }
            // Of the levels only 2 arrives here. Raise 1 and 0 have their own lines; the other
            // values need the emissary's name, so without an emissary the member stays silent.
            if (raise == 1) return f.Say(s, "build.keeper_renowned");
            if (raise == 0) return f.Say(s, d == kDeityHunting ? "build.keeper_d14_simple" : "build.keeper_dont_get_rid");
            if (!emissary) return;
            return f.Say(s, raise == -1 ? "build.keeper_trade_goods" : "build.keeper_relations", {emissary->name});
        }
        if (p.Worships(5) && d == 5 && level == 0) return f.Say(s, "build.d5_guard_stead");
        if (p.Worships(8)) {
            if (d == 8) return f.Say(s, "build.d8_sword");
            if (d == kDeityHunting && TempleLevel(8) <= 1) return f.Say(s, "build.d8_not_d14");
            if (d == 18) return f.Say(s, "build.d8_berserks");
        }
        if (p.Worships(kDeityTrade) && d == kDeityTrade) return f.Say(s, level == 0 ? "build.d9_bargain" : "build.d9_bigger_market");
        if (Skill(p, kAnimals) >= 3.0 || p.Worships(3) || p.Worships(6) || p.Worships(kDeityCows))
            return f.Say(s, "build.devotion", {Num(devotion.cows), Num(devotion.goods)});
        if (p.Worships(11)) {
            if (d == kDeityTrade) return f.Say(s, "build.d11_not_d9");
            // Level 0 is asked first, whatever raise says; then any raise but 0 gives the enlarge
            // line. Level 1 with raise -1 therefore gives build.d11_enlarge, and with raise 0
            // build.d11_library.
            if (d == 11)
                return f.Say(s, level == 0 ? "build.d11_unprecedented" : raise != 0 ? "build.d11_enlarge" : "build.d11_library");
            if (d == 18) return f.Say(s, "build.d11_downwind");
        }
        if (p.Worships(kDeityHunting) && d == kDeityHunting) return f.Say(s, level == 0 ? "build.d14_dark_age" : "build.d14_owed_thanks");
        // A worshipper of 18 speaks here only at level 0. Above that the member drops to the
        // switch, where 18 has no case and default leaves only the story.
        if (p.Worships(18) && d == 18) {
            if (level == 0) return f.Say(s, "build.d18_shrine");
        } else if (d == 13 && Skill(p, kMagic) >= 4.0 && level == 0) {
            return f.Say(s, "build.d13_blood");
        }
        if (Trait(p, 21) && d == 11) return f.Say(s, "build.t21_too_wise");

        switch (d) {
        case 4:
            if (p.Worships(kDeityHealing)) {
                if (level == 0) return f.Say(s, "build.d4_need_shrine");
                return f.Say(s, level == 1 ? "build.d4_enlarge" : "build.d4_not_only_shrine");
            }
            if (Trait(p, 18)) return f.Say(s, "build.d4_t18_gifts");
            if (level == 0) {
                if (p.Worships(8)) return f.Say(s, "build.d4_after_battle");
                if (p.Worships(kDeityTrade)) return f.Say(s, "build.d4_productive");
                if (Skill(p, kMagic) >= 2.0) return f.Say(s, "build.d4_makes_sense");
                return;
            }
            if (level == 1) {
                if (Trait(p, 14)) f.Say(s, "build.d4_t14_no_building");
                return;
            }
            if (level == 2) story(s, p);
            return;
        case 5:
            if (Skill(p, kAnimals) >= 3.0 && level == 0) return f.Say(s, "build.d5_horses");
            return story(s, p);
        case 8:
            if (p.Worships(kDeityHealing) || p.Worships(kDeityTrade)) return f.Say(s, "build.d8_death");
            if (Skill(p, kCombat) >= 3.0 && level == 0)
                return f.Say(s, RollDie(3) == 1 ? "build.d8_shrine_warriors" : "build.d8_stronger");
            // Level 0 was answered above, so of levels 0 to 3 this takes 1 and 2. At level 2 it
            // wins over the story, even for a fighter with enough magic to tell it.
            if (Skill(p, kCombat) >= 3.0 && level != 3) return f.Say(s, "build.d8_flexibility");
            if (clanType == kClanPeace && Skill(p, kCustom) >= 3.0) return f.Say(s, "build.d8_peace_clan");
            return story(s, p);
        case 11:
            if (Trait(p, 10)) {
                static constexpr const char* kReading[4] = {"build.d11_t10_read", "build.d11_t10_scrolls",
                                                            "build.d11_t10_children", "build.d11_t10_largest"};
                // The level itself is the index into kReading, so the range test must stay in
                // front of it.
                if (level >= 0 && level <= 3) f.Say(s, kReading[level]);
                return;
            }
            if (p.Worships(kDeityTrade)) return f.Say(s, "build.d11_d9_profitable");
            return story(s, p);
        case 14:
            if (Skill(p, kLeadership) >= 3.0 && level == 0) return f.Say(s, "build.d14_hunters");
            return story(s, p);
        case 19:
            if (p.Worships(19)) return f.Say(s, "build.d19_honour");
            if (Skill(p, kLeadership) >= 3.0 && level == 0) return f.Say(s, "build.d19_explorers");
            if (Skill(p, kCombat) >= 3.0 && level == 0) return f.Say(s, "build.d19_women_defend");
            return story(s, p);
        default: return story(s, p);
        }
    });
    // Comes after the Build rows so that they have the first choice of speakers.
    AdviseMagic();
}

}  // namespace wymr
