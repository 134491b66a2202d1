// What an accepted sacrifice does at once (the blessings that last are counted in the
// clan's record), and the words of a refused one.
#include <algorithm>
#include <string>

#include "game/clan/sacrifice/sacrifice_rules.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

namespace {

using sacrifice::DeityOpening;
using season::Owns;
using season::Var;
using season::VarSet;

std::string Num(long n) {
    std::string s;
    AppendNumber(s, n);
    return s;
}

// The pointer is dereferenced at once, so the variable must hold an existing clan when this is
// called.
CClan& ClanOfVariable(int16_t n) { return *ClanByIndex(ScriptVars[n].ClanIndex()); }

// Sick persons at home other than except, then sick weaponthanes, then the population groups,
// as far as n goes.
void CureSick(CClan& c, int n, int except) {
    // Ids start at 1, so an except of 0 leaves nobody out.
    for (int id = 1; id <= c.PersonCount(); ++id) {
        CPerson& p = *c.Person(id);
        if (id != except && p.IsLiving() && p.sickSeasons > 0 && p.status == kPersonHome) {
            p.SetSickSeasons(0);
            --n;
        }
    }
    // Each person cured above uses up one of n, which may go below 0; the clamp then takes no
    // weaponthanes. With n = 5, two persons and four sick weaponthanes, k is 3 and nothing remains
    // for the groups.
    const int16_t k = static_cast<int16_t>(std::clamp<int>(n, 0, c.weaponthanes.sick));
    c.weaponthanes.sick = static_cast<int16_t>(c.weaponthanes.sick - k);
    c.weaponthanes.healthy = Sat16(c.weaponthanes.healthy + k);
    n -= k;
    // State 2 is sick and 0 healthy; the illnesses in this file move people the other way, from 0
    // to 2.
    if (n > 0) c.MovePeople(Sat16(n), 2, 0);
}

// The first curse sign that holds, 0 for none.
int CurseSign(CClan& c, int16_t& proverbPerson) {
    // The order is a ranking: only the first sign found is reported, even when several hold.
    // Moving a line changes which curse the player hears of.
    if (Owns(c, 101)) return 1;
    if (IsScenePending(1064)) return 2;
    if (IsScenePending(655)) return 3;
    if (IsScenePending(1145)) return 4;
    if (Var(kVarExtraLand) > 0) return 5;
    if (IsScenePending(1083)) return 6;
    // One of these scenes is not enough: a living person with trait bit 21 must be found as well.
    // Without one the search goes on to the signs below.
    for (int32_t s = 1203; s <= 1207; ++s)
        if (IsScenePending(s))
            for (int id = 1; id <= c.PersonCount(); ++id)
                if (c.Person(id)->IsLiving() && (c.Person(id)->traits & (1u << 21))) {
                    proverbPerson = static_cast<int16_t>(id);
                    return 7;
                }
    if (Var(kVarContest1629Malus) > 0) return 8;
    if (Var(kVarForcedBattleResult) < 0) return 9;
    if (Var(kVarNoBirths) > 0) return 10;
    if (VarSet(kVarCurseSign252)) return 11;
    if (VarSet(kVarWildlandPromise)) return 12;
    return 0;
}

// CurseSign fills in person only when it returns 7, so only that case may look the person up.
std::string CurseReading(CClan& c) {
    int16_t person = 0;
    switch (CurseSign(c, person)) {
        case 1: return "The cursed treasure we keep draws ill luck upon us.";
        case 2: return "Disease spirits hover over the holdmark.";
        case 3: return "Spirits of the forest still haunt us.";
        case 4: return "A shaman is sending spirits of disease.";
        case 5: return "An angry ghost walks among our steads.";
        case 6: return "Someone spreads disease within the clan through secret magic.";
        case 7: {
            const CPerson& p = *c.Person(person);
            return "\"The only curse is " + p.name + " and " + (p.sex == 1 ? "his" : "her") + " endless proverbs!\"";
        }
        case 8: return "A broken oath still hangs over the clan.";
        case 9: return "Our battle luck is gone.";
        case 10: return "Our women are cursed with infertility.";
        case 11: return "The land spirits are angry with us for the trees we felled.";
        case 12: return "The spirits of the foxes and other forest animals are miffed at us.";
        default: return "Our ancestors could identify no curses on our clan.";
    }
}

std::string TreasureHint() {
    int n = 0;
    // Counts the thirteen treasure scenes that were never played. With none left the answer is
    // that all may have been found; with one left the true hint comes half the time; with two or
    // more it is certain, because a roll of 1 or 2 cannot exceed n.
    for (int32_t s = 111; s <= 120; ++s) n += season::NeverPlayed(s);
    for (int32_t s = 1415; s <= 1417; ++s) n += season::NeverPlayed(s);
    return n > 0 && RollDie(2) <= n ? "Our ancestors report that there are more treasures to be found in our holdmark."
                                    : "Our ancestors say we may have found all the treasures hidden in our lands.";
}

std::string CureTheSick(CClan& c, int value) {
    // Half as many again as the value, rounded down, and at least one: a value of 7 cures 10, a
    // value of 0 still cures 1.
    int n = std::max(1, value * 3 / 2);
    // 0 stands for no incurable person, which also makes it a harmless except for CureSick.
    const int16_t incurable = static_cast<int16_t>(std::max(0, ScriptVars[kVarIncurablePerson].PersonIndex()));
    const int sick = c.SickCount(true);
    std::string text;
    // While scene 1064 is pending and the spirits are not yet driven out, this takes the place of
    // the usual cure. Setting n to 0 leaves the sick weaponthanes and population groups as they
    // are. The variable set here sends the next sacrifice to the branches below.
    if (IsScenePending(1064) && !VarSet(kVarWarriorDiseaseDrivenOut)) {
        ScriptVarSetBool(kVarWarriorDiseaseDrivenOut, true);
        ScriptVarSetInt(kVarWarriorDiseaseSpirits, 0);
        text = DeityOpening(kDeityHealing) + " drove the disease spirits out of our warriors.";
        n = 0;
    } else if (n >= sick && incurable == 0) {
        text = DeityOpening(kDeityHealing) + " cured all of our sick.";
    } else {
        // The incurable person is among the sick but cannot be cured, so the number stops one
        // short: with n = 10 and 6 sick the text says 5.
        text = DeityOpening(kDeityHealing) + " cured " + Num(std::min(n, sick - (incurable ? 1 : 0))) + " of our sick.";
        if (incurable) {
            const CPerson* p = c.Person(incurable);
            // If no person is found for the index, the name comes from the text kept in the
            // variable itself.
            text += " She could do nothing for " + (p ? p->name : ScriptVars[kVarIncurablePerson].OwnText()) + ".";
        }
    }
    // The texts above use the sick count taken before this call, so the cure has to come last.
    CureSick(c, n, incurable);
    return text;
}

std::string HealTheWounded(CClan& c, int value) {
    // The same measure as for the sick: a value of 4 heals 6. The text is composed first because
    // it compares n with the wounded before they are healed.
    const int n = std::max(1, value * 3 / 2);
    std::string text = n >= c.WoundedCount(true) ? DeityOpening(kDeityHealing) + " healed all of our wounded."
                                                 : DeityOpening(kDeityHealing) + " healed " + Num(n) + " of our wounded.";
    c.HealWounded(Sat16(n));
    return text;
}

std::string ReturnFromTheDead(CClan& c, int16_t target) {
    CPerson* p = c.Person(target);
    // Without such a person nothing changes, and the empty text lets ClosingText speak.
    if (!p) return "";
    const std::string text = DeityOpening(kDeityHealing) + " brought " + p->name + "'s spirit back from the land of the dead!";
    // The saga records the same sentence the player reads.
    SagaAppend(ScriptGameDate / 11, text);
    p->deathStage = 0;
    p->status = kPersonHome;
    CClanRelation& r = c.Relation(35);
    r.attitude = Sat16(r.attitude - 5);
    // Owning treasure 96 adds 0.95 to one of the seven skills at random. ScriptLoadPerson has to
    // run just before the copy, since the variable is filled from the accumulator; scene 1691 is
    // queued after it is set.
    if (Owns(c, 96)) {
        p->skills[RollDie(7) - 1] += 0.95;
        ScriptLoadPerson(c.index, target);
        ScriptVars[kVarRevivedPerson] = ScriptAccumulator;
        QueueScene(1691, -1);
    }
    return text;
}

std::string TricksterLuck(CClan& c, int value) {
    bool lucky = RollDie(2) == 1;
    // This omen grants a second try, raising the chance of luck from 1 in 2 to 3 in 4.
    if (!lucky && YearOmen == kOmenTricksterReliable) lucky = RollDie(2) == 1;
    switch (RollDie(4)) {
        case 1: {
            // The herd is counted in cows and the text in sheep, two to a cow: a value of 25 means
            // 5 cows and is told as 10 sheep.
            const int n = std::max(1, value / 5);
            season::ChangeCows(c, lucky ? n : -n);
            return lucky ? "An ewe gave birth to " + Num(2 * n) + " sheep, even though she hadn't been pregnant."
                         : Num(2 * n) + " of our sheep turned black and then died.";
        }
        case 2: {
            const int n = std::max(1, value / 10);
            // Luck pays one point more than misfortune takes: a value of 30 gives 4 or costs 3.
            c.SetMagic(Sat16(lucky ? c.magic + n + 1 : c.magic - n));
            return lucky ? "A strange light danced over the holy place, and our magic grew."
                         : "Our god-talkers found their charms tangled and their magic drained.";
        }
        case 3:
            // Bad luck costs nothing further in this case.
            if (!lucky) return "We dug where the trickster pointed and found nothing but rocks.";
            c.SetGoods(c.goods + 2 * value);
            return DeityOpening(kDeityTrickster) + " told us " +
                   (RollDie(2) == 1 ? "where some silver was buried." : "about a bird's nest containing jewelry.");
        default: {
            if (lucky) {
                const int wounded = c.WoundedCount(true);
                // With nobody to heal, the clan gets a point of magic instead and the empty text
                // leaves the wording to ClosingText.
                if (wounded == 0) {
                    c.SetMagic(Sat16(c.magic + 1));
                    return "";
                }
                // A quarter of the value, at least one but no more than there are wounded, so that
                // the number told is not too high.
                const int n = std::min(std::max(1, value / 4), wounded);
                c.HealWounded(Sat16(n));
                return DeityOpening(kDeityTrickster) + " healed " + Num(n) + " of our wounded.";
            }
            const int n = std::max(1, value / 10);
            c.MovePeople(Sat16(n), 0, 2);
            c.SetWeaponthanes(c.weaponthanes.healthy);
            return Num(n) + " of our people came down with a strange illness.";
        }
    }
}

std::string TricksterHarm(CClan& c, int value) {
    CClan& l = ClanOfVariable(kVarOpponent);
    // Clans 31 and 32 can only lose luck; any other opponent faces the three harms with equal
    // chance.
    const int option = l.index == 31 || l.index == 32 ? 2 : RollDie(3);
    std::string text = DeityOpening(kDeityTrickster);
    if (option == 1) {
        // The least is 2 sheep, so that the halving below still takes at least one cow. A value of
        // 25 takes 5 sheep, which is 2 cows.
        const int n = std::max(2, value / 5);
        text += " stole the wool from " + Num(n) + " " + l.name + " sheep; they died of cold.";
        season::ChangeCows(l, -(n / 2));
    } else if (option == 2) {
        const int n = std::max(1, value / 10);
        text += " stole some of the " + l.name + " luck.";
        // The opponent loses a tenth of the value, at least one, while the clan gains a single
        // point whatever the size of the loss.
        l.SetMagic(Sat16(l.magic - n));
        c.SetMagic(Sat16(c.magic + 1));
    } else {
        text += " burned several " + l.name + " barns and steads.";
        l.SetGoods(l.goods - value);
    }
    // Whatever the harm, the relation pays the same price: 10 attitude and one more slight.
    CClanRelation& r = c.Relation(l.index);
    r.attitude = Sat16(r.attitude - 10);
    r.resentment = Sat16(r.resentment + 1);
    return text;
}

std::string Knowledge(CClan& c, int16_t kind) {
    // The target passed with the sacrifice picks the question: 1 how the opponent feels about us,
    // 2 its strength, 3 the gravest threat. Other numbers give an empty text.
    if (kind == 1) {
        CClan& k = ClanOfVariable(kVarOpponent);
        const CClanRelation& r = c.Relation(k.index);
        std::string text = (r.attitude < 1 && r.alliance != 0 ? "Despite our alliance, the " : "The ") + k.pluralName;
        // An attitude of 0 still counts as dislike. The stronger words need more than 30 either
        // way: -30 is dislike and -31 great dislike.
        if (r.attitude < 1) {
            text += r.attitude < -30 ? " greatly dislike us." : " dislike us.";
            text += r.resentment == 0   ? " But we are far from a feud."
                    : r.resentment == 1 ? " They haven't forgotten one slight in particular."
                                        : " They remember several slights.";
        } else {
            text += r.attitude > 30 ? " hold us in high regard." : " think of us favorably.";
            if (r.resentment == 1) text += " But they haven't forgotten one slight.";
            else if (r.resentment >= 2) text += " However, they remember several slights.";
        }
        return text;
    }
    if (kind == 2) {
        CClan& k = ClanOfVariable(kVarOpponent);
        std::string text = "The " + k.pluralName + " can field ";
        AppendCount(text, k.weaponthanes.healthy, "weaponthane", "weaponthanes");
        text += " and " + Num(k.AvailableFootmen(kBattleRaidOnClan)) + " footmen. Their magic is ";
        // Magic of 0 or less reads as depleted, 1 to 3 as adequate, 4 and more as strong.
        return text + (k.magic <= 0 ? "depleted." : k.magic <= 3 ? "adequate." : "strong.");
    }
    if (kind == 3) {
        // Finds the known clan with the lowest attitude; on a tie the earlier one stays. An index
        // below 1 ends the list, and clan stays 0 if it is empty.
        int least = 10000;
        int16_t clan = 0;
        for (int n = 1;; ++n) {
            const int16_t k = c.NthKnownClan(n);
            if (k < 1) break;
            if (c.Relation(k).attitude < least) least = c.Relation(k).attitude, clan = k;
        }
        static constexpr int16_t kThreats[4] = {80, 83, 107, 109};
        static constexpr const char* kThreatPhrases[4] = {"bandits are", "Chaos is", "the wolf-men are",
                                                         "the walking dead are"};
        // Picks the highest of the four threat variables; on a tie the earlier one in the table
        // stays.
        int t = 0;
        for (int i = 1; i < 4; ++i)
            if (Var(kThreats[i]) > Var(kThreats[t])) t = i;
        // A clan is named only if its attitude is at or below -40 times the threat: with a threat
        // of 2 it must be -80 or lower. The test for 0 also keeps the clan lookup below from
        // running without a clan.
        if (clan == 0 || least > -40 * Var(kThreats[t]))
            return DeityOpening(11) + " told our god-talkers that " + kThreatPhrases[t] + " our direst threat.";
        return "Our god-talkers learned that the " + ClanByIndex(clan)->pluralName + " would pose the gravest threat.";
    }
    return "";
}

std::string SpreadDisease(CClan& j) {
    // Each level of the target's temple to the healing deity removes one die: at level 2, four
    // twenty-sided dice make 4 to 80 people sick.
    const int n = RollDice(6 - j.TempleLevel(kDeityHealing), 20);
    j.MovePeople(Sat16(n), 0, 2);
    j.SetWeaponthanes(j.weaponthanes.healthy);
    // Puts the clan in the accumulator, from which the next line fills the variable before scene
    // 47 is queued.
    ScriptLoadClan(j.index);
    ScriptVars[kVarSickenedClans] = ScriptAccumulator;
    QueueScene(47, 1);
    return DeityOpening(kDeityChaos) + " will visit the " + j.pluralName + " with sickness.";
}

std::string Blight(CClan& j) {
    // Adds 2 to 6 to any blight already there, so repeated rituals pile up.
    j.cropBlight = Sat16(j.cropBlight + RollDice(2, 3));
    ScriptLoadClan(j.index);
    ScriptVars[kVarBlightedClans] = ScriptAccumulator;
    QueueScene(46, 1);
    return DeityOpening(13) + " will send blight upon the fields of the " + j.pluralName + ".";
}

}  // namespace

namespace sacrifice {

void Succeeded(CClan& c, int d, int slot, int value, int16_t target) {
    std::string text;
    // Deity and slot form one key, unique because slots stay below 10: 122 is deity 12, slot 2.
    // Pairs not listed have no immediate effect and leave the text empty; ResolveSacrifice has
    // already extended the blessing by then.
    switch (d * 10 + slot) {
        // Target 1 asks about curses; any other value asks about treasures.
        case 10: text = target == 1 ? CurseReading(c) : TreasureHint(); break;
        case 12:
            text = "Our ancestors will help us prepare the ritual against our enemies.";
            QueueScene(69, -2);
            break;
        case 40: text = CureTheSick(c, value); break;
        case 41: text = HealTheWounded(c, value); break;
        case 42: text = ReturnFromTheDead(c, target); break;
        case 43:
            c.mood = Sat16(c.mood + 5);
            c.farmersMood = Sat16(c.farmersMood + 5);
            c.weaponthanesMood = Sat16(c.weaponthanesMood + 5);
            // The words follow the mood after the gain: from -8 it rises to -3 and tempers only
            // calm.
            text = c.mood < 0 ? "Tempers calmed somewhat." : "People seemed more content.";
            break;
        case 70: text = TricksterLuck(c, value); break;
        case 71: text = TricksterHarm(c, value); break;
        case 110: text = Knowledge(c, target); break;
        case 120:
            // The full sick count and an except of 0 spare nobody, not even the incurable person.
            // That is why the variable is cleared and the pending scene 687 removed.
            CureSick(c, c.SickCount(true), 0);
            if (ScriptVarGetInt(kVarIncurablePerson) != 0) {
                ScriptVarSetInt(kVarIncurablePerson, 0);
                RemovePendingScene(687);
            }
            text = DeityOpening(kDeityChaos) + " lifted the sickness from all of our people.";
            break;
        case 121: text = DeityOpening(kDeityChaos) + " will not plague us for a while."; break;
        case 122: text = SpreadDisease(ClanOfVariable(kVarOpponent)); break;
        case 131: text = Blight(ClanOfVariable(kVarOpponent)); break;
        default: break;
    }
    SharedTextBuffer().AssignRange(text);
}

void Failed(CClan& c, int d, int slot, int16_t target) {
    // The last three entries are the same, so confused visions come up 3 times in 7.
    static constexpr const char* kLearningFailed[7] = {
        "The god-talkers could not say why our sacrifice failed.", "We sacrificed in vain.",
        "The god-talkers said a different sacrifice might succeed.", "The god-talkers listened, but heard nothing.",
        "Our god-talkers received only confused visions.", "Our god-talkers received only confused visions.",
        "Our god-talkers received only confused visions."};
    std::string text;
    // Tested first, so a failed lesson gets these words with every deity, the trickster included.
    // Refusals that match no branch leave the text empty for ClosingText.
    if (slot == 4) {
        text = kLearningFailed[RollDie(7) - 1];
    } else if (d == 1 && slot == 2) {
        text = "Our ancestors said they did not wish to face their enemies.";
    } else if (d == kDeityHealing && slot == 0) {
        text = DeityOpening(kDeityHealing) + " chose not to cure our sick.";
    } else if (d == kDeityHealing && slot == 1) {
        text = DeityOpening(kDeityHealing) + " chose not to heal our wounded.";
    } else if (d == kDeityHealing && slot == 2) {
        // The target may not lead to a person, and the sentence then speaks of the dead in
        // general.
        const CPerson* p = c.Person(target);
        text = DeityOpening(kDeityHealing) + " was unable to bring back " + (p ? p->name : std::string("the dead")) +
               " from the land of the dead.";
    } else if (d == kDeityTrickster) {
        text = DeityOpening(kDeityTrickster) + " only laughed at our request.";
    }
    SharedTextBuffer().AssignRange(text);
}

}  // namespace sacrifice

}  // namespace wymr
