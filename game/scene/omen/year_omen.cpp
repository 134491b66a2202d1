#include "game/scene/omen/year_omen.h"

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"
#include "game/scene/words/world_kinds.h"

namespace wymr {

int16_t YearOmen = kOmenNone;

namespace {
std::vector<std::string> g_texts;  // code -2 first

constexpr int8_t kOmenValues[kOmenCodes] = {
    1,  1,  -1, -2, -2, 1,  -1, 1,  -1, -1,  // 0-9
    1,  1,  -1, 1,  -1, 1,  -1, 1,  -1, 1,   // 10-19
    -1, 1,  1,  -2, -2, 1,  -2, 1,  -1, 1,   // 20-29
    -1, 1,  -1, 1,  -1, 1,  -1, 1,  -1, 1,   // 30-39
    -1, -1, -1, -1, 0,  0,  0,  0,  0,  1,   // 40-49
    0,  0,  0,  0,  0,  0,  0,  -1, -1, -1,  // 50-59
    0,  0,  0,  0,  0,  0,  0,  0,  0,  1,   // 60-69
    -1, -1, -1, -1, -1, -1, -1, -1,          // 70-77
};

int UnknownBlessings(int deity) { return ClanLink().UnknownBlessingCount(deity); }
int OwnedTreasureKinds() {
    int n = 0;
    for (int k = 1; k <= 133 && ScriptTreasureOwned; ++k) n += ScriptTreasureOwned(k) ? 1 : 0;
    return n;
}
void AddVar(int16_t n, int delta) { ScriptVarSetInt(n, ScriptVarGetInt(n) + delta); }

// The outcome of last year's omen, before the new one is drawn: a value raised (the count of
// the ancestors' magic omens, the lost rites of areas 1, 2 and 7) and a scene.
struct PreviousOutcome {
    OmenCode code;
    int16_t var;  // 0: none
    int add;
    int32_t scene;
};
constexpr PreviousOutcome kPreviousOutcomes[] = {
    {kOmenCallForPeace, 0, 0, 397},   {kOmenAncestorsMagic, kVarAncestorsMagicOmens, 1, 411},
    {kOmenDeity6Weeping, kVarLostRitesArea1, 1, 404}, {kOmenDeity13Curse, 0, 0, 403},
    {kOmenHuntingYield, 0, 0, 412},   {kOmenCowMagic, kVarLostRitesArea2, 1, 420},
    {kOmenWarMagic, kVarLostRitesArea7, 2, 421},
};

void PreviousOmenOutcome(int p) {
    for (const PreviousOutcome& o : kPreviousOutcomes)
        if (o.code == p) {
            if (o.var) AddVar(o.var, o.add);
            QueueScene(o.scene, 0);
        }
}

// An omen told by a scene now, whose outcome's scene comes a year (11 units) later.
void QueuePair(int32_t now, int32_t later) {
    QueueScene(now, 0);
    QueueScene(later, 11);
}

// What an omen does as it comes: most tell of a scene now and queue the outcome a year later;
// some queue the outcome alone, after keeping the value that the outcome will compare with.
struct OmenEffect {
    int16_t code;
    void (*apply)();
};
constexpr OmenEffect kOmenEffects[] = {
    // Codes 0, 27, 35 and 36 have no meaning in the Parts beyond their scenes.
    {0, [] { QueuePair(380, 381); }},
    {kOmenGoodYearForCrafters, [] { QueuePair(382, 383); }},
    {kOmenPoorGoodsForecast, [] { QueuePair(383, 382); }},
    {kOmenGoodTrading, [] { QueuePair(384, 385); }},
    {35, [] { QueuePair(384, 385); }},
    {kOmenBadTrading, [] { QueuePair(385, 384); }},
    {36, [] { QueuePair(385, 384); }},
    {kOmenHuntersToTheWoods, [] { QueuePair(386, 387); }},
    {kOmenHuntersToTheFarms, [] { QueuePair(387, 386); }},
    {kOmenGoodLuckInRaids, [] { QueuePair(388, 389); }},
    {kOmenBadLuckInRaids, [] { QueuePair(389, 388); }},
    {kOmenUndeadRaid, [] { QueuePair(389, 388); }},
    {kOmenFavourableForMythwalk, [] { QueuePair(390, 391); }},
    {kOmenDiseaseSpirits, [] { QueuePair(393, 392); }},
    {27, [] { QueuePair(394, 395); }},
    {kOmenChaos, [] { QueuePair(395, 394); }},
    {kOmenExtraFood, [] { QueuePair(409, 410); }},
    {kOmenPoorMilk, [] { QueuePair(410, 409); }},
    {kOmenHolyMountain,
     [] {
         ScriptVarSetInt(kVarHolyMountainOmenCopy, ScriptVarGetInt(kVarHolyMountainOmenSource));
         QueueScene(407, 11);
     }},
    {kOmenNorthwestKingdom,
     [] {
         ScriptVarSetInt(kVarNorthwestOmenCopy, ScriptVarGetInt(kVarNorthwestOmenSource));
         QueueScene(418, 11);
     }},
    {kOmenHoardTreasures,
     [] {
         ScriptVarSetInt(kVarOmenTreasureKinds, OwnedTreasureKinds());
         QueueScene(419, 22);
     }},
    {kOmenSmallCattleRaid, [] { QueueScene(396, 11); }},
    {kOmenCowsForBlessings,
     [] {
         ScriptVarSetInt(kVarOmenCows, ClanLink().Cows());
         QueueScene(399, 11);
     }},
    {kOmenExploringUrged, [] { QueueScene(405, 11); }},
    {kOmenAskedMythwalk,
     [] {
         ScriptVarSetInt(kVarMythwalkAttempted, 0);
         QueueScene(414, 11);
     }},
    {kOmenStrikeAtOnce, [] { QueueScene(417, 10); }},
    {kOmenMagicGain, [] { ClanLink().ChangeMagic(1); }},
    {kOmenMagicLoss, [] { ClanLink().ChangeMagic(-1); }},
};

// An omen that a deity wants the clan to learn of it (0: any deity of the list): no omen at all
// when nothing is left to learn.
struct LearningOmen {
    int16_t code;
    int deity;
};
constexpr LearningOmen kLearningOmens[] = {{kOmenDeity6Weeping, 6}, {kOmenDeity13Curse, 13}, {kOmenHuntingYield, kDeityHunting}, {kOmenCowMagic, kDeityCows}, {kOmenWarMagic, 18}, {kOmenAncestorsWantMysteries, 0}};

// The omen's effect; the code it ends as.
int ApplyOmen(int code) {
    for (const OmenEffect& e : kOmenEffects)
        if (e.code == code) e.apply();
    for (const LearningOmen& l : kLearningOmens)
        if (l.code == code && UnknownBlessings(l.deity) == 0) return kOmenNoOmenReceived;
    if (code == kOmenGoodForExploring && ScriptVarGetInt(kVarSafeExploration) != 0) return kOmenBadForExploring;
    return code;
}
}  // namespace

int OmenValue(int code) { return code >= 0 && code < kOmenCodes ? kOmenValues[code] : 0; }

int16_t DrawYearOmen() {
    const int p = YearOmen;
    PreviousOmenOutcome(p);
    const int a = p == -1 ? 0 : OmenValue(p);
    const int b = ScriptVarGetInt(kVarDifficulty);
    const int t = ClanLink().ProblemCount();
    const int year = GameYear();
    int code = p;
    for (int i = 1;; ++i) {
        int drawn;
        do drawn = ScriptRand() % kOmenCodes;
        while (drawn == code);
        code = drawn;
        const int f = OmenValue(code);
        if (code == kOmenAskedMythwalk && year < 1337 - 2 * b) continue;
        if (f < 0 && !(year > 1337 - 2 * b && a >= 0)) continue;
        if (b == 1 && f == -2 && ScriptRand() % 3 != 0) continue;
        if (i == 1 && ((t > 2 * b && f < 0) || (b == 3 && f > 0 && a > 0))) continue;
        break;
    }
    if (ScriptVarGetInt(kVarTutorial) != 0 && year == 1329) code = kOmenLessSpoilage;
    if (code == p && p == kOmenHolyMountain) code = kOmenNoOmenReceived;
    code = ApplyOmen(code);
    YearOmen = static_cast<int16_t>(code);
    ScriptVarSetInt(kVarYearOmen, code);
    return YearOmen;
}

void ClearYearOmen() {
    YearOmen = kOmenNone;
    ScriptVarSetInt(kVarYearOmen, 0);
}

void SetOmenTexts(std::vector<std::string> texts) { g_texts = std::move(texts); }

const char* OmenText() {
    const int k = YearOmen + 2;
    return k >= 0 && k < static_cast<int>(g_texts.size()) ? g_texts[static_cast<size_t>(k)].c_str() : "";
}

}  // namespace wymr
