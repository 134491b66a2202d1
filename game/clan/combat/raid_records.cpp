// What stays behind after a fight: the prisoners' fate, the raid records that later rules
// and achievements read, and the pictures and labels the battle and result screens show.
#include <algorithm>
#include <string>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// The pointer leads into the shared buffer, so the next text assigned there replaces it. A caller
// that needs the words for longer must copy them first.
const char* Composed(const std::string& text) {
    SharedTextBuffer().AssignRange(text);
    return SharedTextBuffer().Text();
}

// World content where the sample data may lack it: the plain word stands in.
std::string LoreOr(const char* key, const char* fallback) {
    const std::string& text = WorldLore(key);
    return text.empty() ? fallback : text;
}

}  // namespace

// The captives' count and clan come from script variables, which must be set before the call.
// Choices 1 to 4 free, kill, ransom or keep the prisoners; another number returns before the saga
// line, with nothing changed.
void CClan::DecideCaptives(int16_t choice) {
    const int16_t other = static_cast<int16_t>(ScriptVars[kVarCaptivesClan].ClanIndex());
    const int c = ScriptVarGetInt(kVarCaptivesTaken);
    // Null when the number names no clan in 1..ClanCount(). The steps that touch the other clan's
    // goods or its enslaved mark are then skipped, while our side still changes.
    CClan* them = other >= 1 && other <= ClanCount() ? ClanByIndex(other) : nullptr;
    CClanRelation& r = Relation(other);
    const char* text = nullptr;
    switch (choice) {
    case 1:
        r.attitude = Sat16(r.attitude + c / 2);
        text = "We decided to free the prisoners.";
        break;
    case 2:
        r.attitude = Sat16(r.attitude - c);
        text = "After the battle, we killed the prisoners.";
        break;
    case 3:
        // Five goods for each captive: 12 captives bring 60 to us and take 60 from the other clan.
        // The same sum goes into a script variable, where scenes can read it.
        SetGoods(goods + 5 * c);
        if (them) them->SetGoods(them->goods - 5 * c);
        ScriptVarSetInt(kVarOfferedGoods, 5 * c);
        text = "We were able to ransom the prisoners.";
        break;
    case 4: {
        SetThralls(Sat16(thralls.healthy + c));
        // A clan that keeps thralls gains from the captives: its farmers' mood rises by a roll,
        // and magic grows by 1 with a chance of c in a hundred, so 30 captives need a roll of 30
        // or less.
        if (keepsThralls) {
            farmersMood = Sat16(farmersMood + RollDie(c / 2));
            if (c >= RollDie(100)) SetMagic(Sat16(magic + 1));
        } else {
            // The loss of mood is at least 5 and grows only from 30 captives on: 40 cost 8. The
            // loss of magic is a roll on half the captives, rounded up and capped at 7, so 9
            // captives roll a five-sided die.
            mood = Sat16(mood - std::max(5, c / 5));
            SetMagic(Sat16(magic - std::min(RollDie((c + 1) / 2), 7)));
            QueueScene(16, -10);
        }
        r.attitude = Sat16(r.attitude - c);
        if (them) them->enslaved = true;
        // The search answers the rating; the speaker it found is the last best person.
        const int16_t rating = BestCustomBargaining(0);
        int margin = 0;
        // Morale changes only when someone was found and the roll against c / 5 + 2 returns false;
        // 20 captives set that side at 6. The margin is filled in by the roll, so it must be read
        // after it.
        if (Person(LastBestPerson()) && !OpposedRoll(rating, c / 5 + 2, margin))
            ScriptVarSetInt(kVarThrallMorale, ScriptVarGetInt(kVarThrallMorale) - margin);
        text = "We kept the prisoners as thralls.";
        break;
    }
    default:
        return;
    }
    SagaAppend(0, text);
}

// The raid is stored before the streak is counted, so the count below includes it.
// ConsiderRaidingPlayer later reads the date in lastRaidMade to hold back a clan that raided a
// short while ago.
void CClan::RecordRaidMade(int16_t clan, int32_t kind, int32_t result) {
    lastRaidMade = {clan, kind, ScriptGameDate, result};
    raidsMade.push_back(lastRaidMade);
    if (result == 0) return;
    int n = 0;
    // Counts wins backwards from the newest raid. Raids of another kind are passed over, and the
    // first of this kind with a result other than 1 ends the streak: win, other kind, win, loss
    // gives 2.
    for (auto it = raidsMade.rbegin(); it != raidsMade.rend(); ++it) {
        if (it->kind != kind) continue;
        if (it->result != 1) break;
        ++n;
    }
    // Four wins put the first achievement at 80, and the fifth completes it. From there the second
    // one advances by tens: 7 wins report 100 and 70. At 10 or more only the second is reported,
    // at 100.
    if (n > 4) {
        if (kind != kMissionRaid && kind != kMissionCattleRaid) return;
        const int first = kind == kMissionRaid ? 22 : 20;
        if (n < 10) ReportAchievement(first, 100);
        ReportAchievement(first + 1, n >= 10 ? 100 : n * 10);
    } else {
        ReportAchievement(kind == kMissionRaid ? 22 : 20, n * 20);
    }
}

void CClan::RecordRaidSuffered(int16_t clan, int32_t kind, int32_t result) {
    lastRaidSuffered = {clan, kind, ScriptGameDate, result};
    raidsSuffered.push_back(lastRaidSuffered);
}

// The grievance stops at zero: 3 lowered by 5 becomes 0. A negative clan number is ignored.
void CClan::LowerGrievance(int16_t clan, int16_t n) {
    if (clan < 0) return;
    CClanRelation& r = Relation(clan);
    r.grievance = static_cast<int16_t>(std::max(0, r.grievance - n));
}

// Some branches roll a die, so two calls for the same battle can name different pictures. A caller
// that wants one steady background must keep the first answer.
const char* CClan::BattleBackground(int battleType) {
    if (battleType == 5) {
        // Here our own numbers choose the size and our own sword tradition the series: 30 footmen
        // and 12 weaponthanes make 42, which takes the large picture, while 15 to 39 take the
        // middle one.
        const int n = ScriptVarGetInt(kVarFootmen) + ScriptVarGetInt(kVarWeaponthanes);
        const bool swords = swordTradition != 0;
        if (n < 15) return swords ? "scene043s" : "scene042s";
        if (n >= 40) return swords ? "scene043L" : "scene042l";
        return swords ? "scene043m" : "scene042m";
    }
    const int enemy = ScriptClanIndex(ScriptVars[kVarOpponent]);
    if (enemy <= 0) return "R134fullscreen";
    switch (enemy) {
    case 29: return "scene035";
    case 31: case 32: return "scene050";
    case 34: return RollDie(2) == 1 ? "scene025" : "scene041";
    case 37: return RollDie(2) == 1 ? "scene031" : "scene044";
    case 41: return "scene040";
    case 42: return "scene045";
    default: break;
    }
    // Only our footmen count for the size here, and the sword tradition asked for below is the
    // enemy's, unlike in battle type 5.
    const bool many = ScriptVarGetInt(kVarFootmen) >= 50;
    const int r = RollDie(2);
    if (ClanByIndex(enemy)->swordTradition) return many ? (r == 1 ? "scene036" : "scene005") : "scene038";
    return many ? (r == 1 ? "scene032" : "scene037") : "scene039";
}

// A picture number of 34 gives "outcome34.jpg". ResultPictureName writes into the same buffer, so
// use or copy one name before asking for the other.
const char* CClan::OutcomePictureName() const { return Composed("outcome" + std::to_string(outcomePicture) + ".jpg"); }

const char* CClan::ResultPictureName() const { return Composed("outcome" + std::to_string(resultPicture) + ".jpg"); }

namespace {

// The enemies with pictures of their own, in this order, and the rows that pick by them.
constexpr int16_t kPictureEnemies[] = {29, 31, 32, 34, 37, 41, 42};
// Turns an enemy's number into the column of the picture tables: 34 gives 3, an enemy not listed
// gives 7. A new entry in the list needs a new column in each table, and the 7 here and in the col
// < 7 tests must grow with it.
int EnemyColumn(int16_t enemy) {
    for (int i = 0; i < 7; ++i)
        if (kPictureEnemies[i] == enemy) return i;
    return 7;
}
// By column (29, 31, 32, 34, 37, 41, 42, any other).
constexpr int16_t kEnemyPicture[8] = {29, 32, 32, 27, 48, 28, 22, 26};
constexpr int16_t kKillPicture[8] = {20, 23, 23, 18, 48, 19, 22, 17};
constexpr int16_t kCaptivesPicture[8] = {13, 16, 16, 11, 14, 12, 15, 10};
// The last column is a filler: SetBattlePictures reads this table only for columns below 7 and
// picks the picture of other enemies by our dead.
constexpr int16_t kLostPicture[8] = {41, 44, 44, 39, 47, 40, 43, 0};

}  // namespace

void CClan::SetEnemyPicture(int16_t enemy) { resultPicture = kEnemyPicture[EnemyColumn(enemy)]; }

void CClan::SetUndecidedPictures(int16_t enemy) {
    const CPlayerClan* p = ThePlayerClan();
    outcomePicture = p && p->battleType == 6 ? 33 : 34;
    SetEnemyPicture(enemy);
    // Must follow SetEnemyPicture, which has just put 48 there for this enemy.
    if (enemy == 37) resultPicture = 47;
}

// A win (result 1) is pictured by our objective, other results by theirs and by our dead. The
// script variables of the battle must still hold its figures when this runs.
void CClan::SetBattlePictures(int16_t enemy, int32_t result, int16_t ourObjective, int16_t theirObjective) {
    const CPlayerClan* p = ThePlayerClan();
    const bool defence = p && p->battleType == 6;
    const int col = EnemyColumn(enemy);
    const bool burnt = ScriptVarGetInt(kVarGoodsBurnt) > 0 || ScriptVarGetInt(kVarGoodsBurntByWinner) > 0;
    if (result == 1) {
        switch (ourObjective) {
        case 1:
            // Enemies with a column of their own show their table picture, so 34 gives 2 and 27.
            // Others show 1, with picture 26 after a cattle raid and 2 otherwise.
            outcomePicture = col < 7 ? 2 : 1;
            if (col < 7) resultPicture = kEnemyPicture[col];
            else if (p && p->battle.raidKind == kMissionCattleRaid) SetEnemyPicture(enemy);
            else resultPicture = 2;
            break;
        case 2:
            outcomePicture = 24;
            resultPicture = kKillPicture[col];
            break;
        case 3:
            // Without captives there is nothing of the kind to show, so the case falls through and
            // is pictured like objective 8.
            if (ScriptVarGetInt(kVarCaptivesTaken) != 0) {
                outcomePicture = 9;
                resultPicture = kCaptivesPicture[col];
                break;
            }
            [[fallthrough]];
        case 8:
            outcomePicture = 25;
            SetEnemyPicture(enemy);
            break;
        case 4:
            outcomePicture = ScriptVarGetInt(kVarLandSeized) != 0 ? 7 : 24;
            SetEnemyPicture(enemy);
            break;
        case 5:
            outcomePicture = burnt ? 4 : 24;
            if (burnt) resultPicture = enemy == 31 || enemy == 32 ? 6 : 5;
            else SetEnemyPicture(enemy);
            break;
        case 6:
            outcomePicture = 4;
            SetEnemyPicture(enemy);
            break;
        case 7:
            outcomePicture = defence ? 33 : 34;
            SetEnemyPicture(enemy);
            break;
        // Both pictures keep the values they had before the call.
        default:
            break;
        }
        return;
    }
    const int d = ScriptVarGetInt(kVarOurWeaponthanesKilled) + ScriptVarGetInt(kVarOurFootmenKilled);
    switch (theirObjective) {
    case 3: outcomePicture = ScriptVarGetInt(kVarPeopleLost) != 0 ? 36 : defence ? 33 : 34; break;
    case 5: outcomePicture = burnt ? 5 : d > 0 ? 35 : 33; break;
    case 8: outcomePicture = 37; break;
    // Chosen by our dead weaponthanes and footmen: 20 or more give 46, 1 to 19 give 35, none gives
    // 33.
    default: outcomePicture = d >= 20 ? 46 : d > 0 ? 35 : 33; break;
    }
    // Neither result uses the pictures of a lost fight. At 0 the outcome chosen above is replaced
    // by 33; at -100 it stays.
    if (result == -100 || result == 0) {
        SetEnemyPicture(enemy);
        if (result == 0) outcomePicture = 33;
        return;
    }
    if (col < 7) {
        resultPicture = kLostPicture[col];
    } else if (d <= 48) {
        // Without dead of our own the picture is 50 whatever the die says.
        resultPicture = RollDie(2) == 1 && d > 0 ? 38 : 50;
    } else {
        // Above 48 dead the outcome picked from their objective is overwritten, and 46 moves to
        // the result picture.
        outcomePicture = 35;
        resultPicture = 46;
    }
}

// Enemy 41's name comes from the world content through the shared buffer, the others are fixed
// strings. Copy it before calling CommonName for 41, which writes into the same buffer. Other
// enemies get an empty name.
const char* CClan::EliteName(int16_t enemy) const {
    switch (enemy) {
    case 34: return "Elite Horsemen";
    case 37: return "Elite Riders";
    case 41: return Composed(LoreOr("battle_elite41", "Elite Warriors"));
    default: return "";
    }
}

const char* CClan::CommonName(int16_t enemy) const {
    switch (enemy) {
    case 34: return "Horsemen";
    case 37: return "Riders";
    case 41: return Composed(LoreOr("battle_common41", "Warriors"));
    default: return "";
    }
}

}  // namespace wymr
