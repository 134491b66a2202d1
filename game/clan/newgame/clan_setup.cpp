// The player clan shaped by the answers of the set-up screens: starting wealth, names,
// holy places and blessings, mysteries, population, relations, the starting persons and
// ring, the ancient lore of the saga and the scenes of the first years.
#include <algorithm>

#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// One row of kWealth, the stocks and counters for one answer. vars runs parallel to kWealthVars,
// so both arrays must keep the same order.
struct StartingWealth {
    int16_t food, fortifications, cows, goods;
    int16_t vars[4];  // variables 80, 83, 107, 109
};
constexpr StartingWealth kWealth[3] = {
    {550, 8, 800, 140, {2, 1, 1, 1}},
    {525, 1, 760, 120, {3, 2, 2, 2}},
    {500, 0, 720, 100, {3, 3, 3, 3}},
};
// The four threat counters that the clan's start sets.
constexpr ScriptVarId kWealthVars[4] = {kVarThreatRoads, kVarThreatChaos, kVarThreatThird, kVarThreatUndead};

// A lore paragraph starts after a blank line; a sentence joins the open paragraph.
void LoreParagraph(const std::string& key) {
    SagaLog().CloseEntry();
    SagaLog().Append(WorldLore(key), CSagaLog::kLoreYear);
}
void LoreSentence(const std::string& key) { SagaLog().Append(WorldLore(key), CSagaLog::kLoreYear); }

// Deities count from 1 but the table's rows from 0, hence the minus 1. Slots are only switched on
// here, so calls for the same deity add up.
void Know(CClan& c, int deity, std::initializer_list<int> slots) {
    for (int s : slots) c.blessingKnowledge[deity - 1][s] = 1;
}

// A temple of the deity with two blessing slots known and two holy-place positions granted.
void BuildTemple(CClan& c, int deity, std::initializer_list<int> slots, std::initializer_list<int> positions) {
    c.templeMask |= DeityBit(deity);
    Know(c, deity, slots);
    for (int p : positions) c.templeBlessing[deity - 1][p] = 1;
}

bool HasAnyHolyPlace(const CClan& c, int deity) {
    return ((c.shrineMask | c.templeMask | c.greatTempleMask) & DeityBit(deity)) != 0;
}

void AddPersonRow(CClan& c, const WorldPersonRow& r) {
    c.persons.emplace_back(c.index, r.name.empty() ? nullptr : r.name.c_str(), r.sex, r.age, r.stem.c_str(), r.kind,
                           r.deityMask, r.traits, r.skills);
}

constexpr uint32_t Bits(int a, int b) { return 1u << a | 1u << b; }

// Persons of age 0 that never live or sit on the ring; the scenes name them through
// variables 194, 265 and 1351.
void AddSpecialPersons(CClan& c) {
    auto add = [&c](int16_t var, const char* name, const char* stem, int16_t kind, int deity, uint32_t traits,
                    const double (&skills)[7]) {
        c.persons.emplace_back(c.index, name, 'f', 0, stem, kind, DeityBit(deity), traits, skills);
        // The count taken after the append is the new person's 1-based id. The variable holds the
        // tag in its upper 16 bits and this id in the lower 16.
        const int id = c.PersonCount();
        ScriptVarSetValueWithText(var, kScriptPersonTag << 16 | id, c.persons.back().name);
    };
    static constexpr uint32_t kWarriorTraits[3] = {Bits(3, 18), Bits(3, 17), Bits(9, 24)};
    static constexpr double kWarriorSkills[7] = {1.0, 2.5, 4.8, 2, 3, 3.5, 1.0};
    add(194, "Ysmerel", "war5", 10, 19, kWarriorTraits[RollDie(3) - 1], kWarriorSkills);
    static constexpr uint32_t kMagicTraits[3] = {Bits(9, 13), Bits(9, 17), Bits(9, 19)};
    static constexpr double kMagicSkills[7] = {2.0, 2.5, 1, 2, 3, 4.8, 1.0};
    // Rolled once outside the loop, so both persons get the same pair of traits.
    const uint32_t traits = kMagicTraits[RollDie(3) - 1];
    const std::vector<WorldNamePair>& special = World().specialPersons;
    const int16_t vars[2] = {265, 1351};
    for (size_t i = 0; i < 2; ++i) {
        // Without the content the persons still exist (the scenes refer to them) with drawn names.
        const WorldNamePair* p = i < special.size() ? &special[i] : nullptr;
        // The name pair serves two purposes here: singular is the name and plural the stem, with
        // "magic1" as the stem when the row is absent.
        add(vars[i], p ? p->singular.c_str() : nullptr, p ? p->plural.c_str() : "magic1", 6, 6, traits, kMagicSkills);
    }
}

// The random clan's ring: the chief is a leader, each further seat brings a skill and a
// deity not yet seated; seats left over take the first persons without a seat.
void SeatRandomRing(CClan& c) {
    // Seats count from 1 and the ring array from 0. Both records of a seat are written together,
    // because free looks at the person's ringSeat while the clash test and the last pass look at
    // the ring.
    auto seat = [&c](int s, int id) {
        c.ring[s - 1] = static_cast<int16_t>(id);
        c.Person(id)->SetRingSeat(static_cast<int16_t>(s));
    };
    auto free = [&c](int id) { return c.Person(id)->IsLiving() && c.Person(id)->ringSeat == -1; };
    auto acceptable = [&c](const CPerson& p) {
        return !(c.clanType == kClanWar && p.Worships(kDeityHealing)) && !(c.clanType == kClanPeace && (p.Worships(8) || p.Worships(18)));
    };
    // Takes the first fitting person by id, not the strongest leader. When nobody qualifies, seat
    // 1 stays at -1 and the last pass fills it without these conditions.
    for (int id = 1; id <= c.PersonCount(); ++id) {
        const CPerson& p = *c.Person(id);
        if (free(id) && p.BestSkillIndex() == kLeadership && p.BestSkill() >= 3 && !p.Worships(kDeityTrickster) && acceptable(p)) {
            seat(1, id);
            break;
        }
    }
    // A candidate needs a best skill of at least 3 and may share neither best skill nor deity with
    // anyone seated so far, the chief included. A chief who is a leader thus bars every other
    // person whose best skill is leadership.
    for (int s = 2; s <= kRingSeats; ++s)
        for (int id = 1; id <= c.PersonCount(); ++id) {
            const CPerson& p = *c.Person(id);
            if (!free(id) || p.BestSkill() < 3) continue;
            bool clash = false;
            for (int16_t other : c.ring)
                if (const CPerson* q = c.Person(other))
                    clash = clash || q->BestSkillIndex() == p.BestSkillIndex() || q->Deity() == p.Deity();
            if (clash) continue;
            seat(s, id);
            break;
        }
    // Starts at seat 1 so that a missing chief is filled first. With fewer free persons than open
    // seats the remaining seats stay at -1.
    for (int s = 1; s <= kRingSeats; ++s)
        for (int id = 1; c.ring[s - 1] == -1 && id <= c.PersonCount(); ++id)
            if (free(id)) seat(s, id);
}

}  // namespace

// Choice 2, for example, gives 525 food, 760 cows and a difficulty bonus of 3 - 2 = 1. A choice
// outside 1 to 3 leaves stocks and counters alone, while the two difficulty variables are still
// written.
void CPlayerClan::SetStartingWealth(int16_t choice) {
    if (choice >= 1 && choice <= 3) {
        const StartingWealth& w = kWealth[choice - 1];
        food = w.food;
        fortifications = static_cast<uint16_t>(w.fortifications);
        cows = w.cows;
        goods = w.goods;
        for (int i = 0; i < 4; ++i) ScriptVarSetInt(kWealthVars[i], w.vars[i]);
    }
    ScriptVarSetInt(kVarDifficulty, choice);
    ScriptVarSetInt(kVarDifficultyBonus, 3 - choice);
}

// The first entry of the name pool is an index into the clan name table, so the pool must be
// filled beforehand, as CreateWorldClans does. An empty pool or an index outside the table leaves
// the names as they are.
void CPlayerClan::SetNamesFromTable() {
    const CShortList& pool = NamePool();
    const std::vector<WorldNamePair>& table = World().clanNames;
    if (pool.Empty() || pool[0] < 0 || static_cast<size_t>(pool[0]) >= table.size()) return;
    const WorldNamePair& p = table[static_cast<size_t>(pool[0])];
    SetName(p.singular);
    SetPluralName(p.plural.empty() ? p.singular : p.plural);
}

void CPlayerClan::ApplyClanHistory(int16_t b) {
    // Read afresh at each use, because the tutorial start overwrites the variable a few lines
    // further down.
    const auto difficulty = [] { return ScriptVarGetInt(kVarDifficulty); };
    if (b == 4) {
        ScriptVarSetInt(kVarDifficulty, 1);
        tutorialStart = 1;
    }

    swordTradition = 1;
    if (mainDeity == 5) swordTradition = 0, mysteryLevel[13] = 2;
    if (mainDeity == 6) mysteryLevel[15] = 2;
    if (mainDeity == kDeityKingGod) mysteryLevel[9] = 2;
    LoreParagraph(mainDeity == 5 || mainDeity == 6 || mainDeity == kDeityKingGod ? "deity" + std::to_string(mainDeity)
                                                                        : "deity_other");

    switch (earliestEvent) {
    case 1: Know(*this, 4, {2, 3}); break;
    case 2: Know(*this, 14, {dawnAnswer == 4 ? 2 : 1}); break;
    case 3: Know(*this, 9, {0}); break;
    case 4: Know(*this, 17, {0}); break;
    case 5: Know(*this, 3, {0}); break;
    case 6: Know(*this, 11, {3}); break;
    case 7:
        Know(*this, 6, {2});
        crafters.healthy = Sat16(crafters.healthy + 5);
        farmers.healthy = Sat16(farmers.healthy - 5);
        break;
    case 8: AdvanceDeityLevel(5); break;
    default: break;
    }
    if (earliestEvent >= 1 && earliestEvent <= 8) LoreParagraph("event" + std::to_string(earliestEvent));

    if (keepsThralls) {
        thralls.healthy = Sat16(thralls.healthy + 10);
        farmers.healthy = Sat16(farmers.healthy - 8);
        LoreParagraph(clanType == kClanWar ? "thralls2" : "thralls1");
    }

    // Harder starts lower the old enemies' attitude further: -4 at difficulty 1, -7 at 2 and -12
    // at 3. Any other value counts as 1.
    const int16_t e = difficulty() == 2 ? -7 : difficulty() == 3 ? -12 : -4;
    const int enemies = ScriptVarGetInt(kVarWorstEnemiesAnswer);
    switch (enemies) {
    case 1: SetAttitude(41, e); break;
    case 2:
        for (int16_t c : {29, 32, 31, 40}) SetAttitude(c, e);
        break;
    case 3: SetAttitude(27, e); break;
    case 4: SetAttitude(37, e); break;
    default: break;
    }
    if (enemies >= 1 && enemies <= 5) LoreParagraph("enemies" + std::to_string(enemies));

    if (clanType == kClanPeace) {
        weaponthanes.healthy = Sat16(weaponthanes.healthy - 2);
        farmers.healthy = Sat16(farmers.healthy + 2);
    } else if (clanType == kClanWar) {
        weaponthanes.healthy = Sat16(weaponthanes.healthy + 2);
        farmers.healthy = Sat16(farmers.healthy - 2);
    }
    if (clanType >= 0 && clanType <= 2) LoreParagraph("type" + std::to_string(clanType));

    // Wiped first, so that shrines and temples come only from the answers below. The later steps
    // ask which deities already have a place.
    shrineMask = templeMask = 0;
    switch (dawnAnswer) {
    case 1: BuildShrine(DeityBit(1)); break;
    case 2:
        swordTradition = 0;
        if (mainDeity == 5) BuildTemple(*this, 5, {2, 3}, {2, 4});
        else BuildShrine(DeityBit(5));
        break;
    case 3: BuildShrine(DeityBit(18)); break;
    case 4: BuildShrine(DeityBit(kDeityHunting)); break;
    case 5:
        if (mainDeity == 6) BuildTemple(*this, 6, {1, 3}, {2, 3});
        else BuildShrine(DeityBit(6));
        break;
    case 6:
        if (mainDeity == kDeityKingGod) BuildTemple(*this, 15, {0, 1}, {1, 2});
        else BuildShrine(DeityBit(kDeityKingGod));
        break;
    case 7: BuildShrine(DeityBit(kDeityTrade)); break;
    case 8: BuildShrine(DeityBit(11)); break;
    case 9: BuildShrine(DeityBit(kDeityHealing)); break;
    case 10: BuildShrine(DeityBit(kDeityCows)); break;
    default: break;
    }
    if (dawnAnswer == 1) LoreParagraph("dawn1");
    else if (dawnAnswer >= 2 && dawnAnswer <= 10) LoreSentence("dawn" + std::to_string(dawnAnswer));

    const int strangers = ScriptVarGetInt(kVarStrangersAnswer);
    if (strangers >= 1 && strangers <= 3) LoreParagraph("strangers" + std::to_string(strangers));

    // The main deity gets a shrine unless the dawn answer has already provided for it: main deity
    // 6 with answer 5 has its temple by now, while with answer 9 the shrine is built here.
    if (mainDeity == 5 && dawnAnswer != 2) BuildShrine(DeityBit(5));
    if (mainDeity == 6 && dawnAnswer != 5) BuildShrine(DeityBit(6));
    if (mainDeity == kDeityKingGod && dawnAnswer != 6) BuildShrine(DeityBit(kDeityKingGod));
    // Row 3 belongs to deity 4. Slot 1 is granted, or slot 0 when slot 1 is known already, so a
    // known slot 1 does not use up the gift.
    if (difficulty() == 1) blessingKnowledge[3][blessingKnowledge[3][1] == 1 ? 0 : 1] = 1;
    // Every choice but the random clan gains one more shrine: for deity 6 by default, or for deity
    // 4 when 6 already has its place through the dawn answer or as main deity.
    if (b != 0) BuildShrine(DeityBit(dawnAnswer == 5 || mainDeity == 6 ? 4 : 6));
    // The first deity of the list without a holy place gets a shrine, which is why this runs after
    // all other building. A fixed clan that got 6 from the line above moves on to 3.
    if (difficulty() == 1)
        for (int d : {6, 3, 15, 17})
            if (!HasAnyHolyPlace(*this, d)) {
                BuildShrine(DeityBit(d));
                break;
            }
    SagaLog().CloseEntry();

    // Emptied so that ids start at 1 again. Choice 0 maps to mode 0, choice 3 to mode 2 and the
    // rest to mode 1.
    persons.clear();
    CreateStartingPersons(b == 0 ? 0 : b == 3 ? 2 : 1);

    // The delay shrinks by 11 for each year of the starting date: at year 100 it is 14862 - 1100 =
    // 13762.
    if (GameCalendar.gameLength == 2) QueueScene(602, static_cast<int16_t>(14862 - 11 * GameYear()));
    if (b == 4) {
        QueueScene(247, 12);
        ScriptVarSetBool(kVarTutorial, true);
        QueueScene(487, 1);
        QueueScene(948, 2);
        QueuePendingEvent(kMissionRaid, 4, 34);
        Relation(34).contact = 2;
        QueueScene(1162, 8);
        QueueScene(1131, 10);
        Know(*this, 8, {0, 3});
    } else {
        if (b == 3) QueueScene(895, static_cast<int16_t>(2 * RollDie(2)));
        if (b == 1) QueueScene(768, 55);
        QueueScene(247, 1);
    }
    CheckRingDeities();
}

void CPlayerClan::CreateStartingPersons(int mode) {
    nobles.healthy = 8;
    const WorldContent& w = World();
    if (mode == 0) {
        // SeatRandomRing reads -1 as an empty seat, so the whole ring must be reset before it
        // runs. The fixed modes write each seat themselves.
        for (int16_t& s : ring) s = -1;
        const int difficulty = ScriptVarGetInt(kVarDifficulty);
        for (int n = 24 - 2 * difficulty; n > 0; --n) {
            AddRandomPerson();
            CPerson& p = persons.back();
            // Each round is one year's growth, and difficulty takes rounds away. A total of zero
            // or less gives none.
            for (int g = RollDice(3, 10) - difficulty - 2; g > 0; --g) p.YearlyGrowth(SetupChoice());
            // One person in three is made 21 to 30 years older, with 60 as the limit: age 35 and a
            // roll of 10 give 65, cut to 60.
            if (RollDie(3) == 1) p.age = static_cast<int16_t>(std::min(p.age + RollDie(10) + 20, 60));
            if (p.BestSkill() >= 6) p.skillMastered = true;
        }
    } else if (mode == 2) {
        // The order of the rows matters. The first kRingSeats persons are seated by id below, so
        // the second clan's own rows must precede the common ones.
        for (const WorldPersonRow& r : w.secondPersons) AddPersonRow(*this, r);
        for (const WorldPersonRow& r : w.commonPersons) AddPersonRow(*this, r);
    } else {
        // Two names are drawn and kept out of use, as the fixed clan's lists expect.
        PickMaleName(true);
        PickFemaleName(true);
        for (const WorldPersonRow& r : w.commonPersons) AddPersonRow(*this, r);
        for (const WorldPersonRow& r : w.standardPersons) AddPersonRow(*this, r);
    }
    AddSpecialPersons(*this);

    if (mode == 0) {
        SeatRandomRing(*this);
    } else {
        for (int s = 1; s <= kRingSeats; ++s) {
            CPerson* p = Person(s);
            const bool sits = p && p->IsLiving();
            ring[s - 1] = static_cast<int16_t>(sits ? s : -1);
            if (sits) p->SetRingSeat(static_cast<int16_t>(s));
        }
    }
    // Two slots in row 6 depend on a trickster worshipper who sits on the ring and is at home, so
    // the ring must be filled first. RemovePerson clears the same slots when the last such member
    // goes.
    const int8_t known = RingHasWorshipper(DeityBit(kDeityTrickster), false) ? 1 : 0;
    blessingKnowledge[6][0] = blessingKnowledge[6][1] = known;
}

}  // namespace wymr
