#include "game/scene/omen/year_omen.h"

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

int16_t YearOmen = -1;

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

// Omen codes the draw and the effects name.
constexpr int16_t kOmenGoodExploring = 11;  // becomes the bad one while exploring is safe
constexpr int16_t kOmenBadExploring = 12;   // an ill omen for exploring
constexpr int16_t kOmenFirstYear = 19;      // the tutorial's first Sacred Time always brings it
constexpr int16_t kOmenHolyMountain = 44;   // never twice in a row: the second becomes no omen
constexpr int16_t kOmenAskedMythwalk = 57;  // refused in the first years of a game
constexpr int16_t kNoOmen = 68;             // no omen received
constexpr int16_t kOmenMagicGain = 69;      // the clan's magic one point up
constexpr int16_t kOmenMagicLoss = 70;      // and one point down

// The outcome of last year's omen, before the new one is drawn: a value raised (variables 548;
// 544, 546 and 551, the lost rites of areas 1, 2 and 7) and a scene.
struct PreviousOutcome {
    int16_t code;
    int16_t var;  // 0: none
    int add;
    int32_t scene;
};
constexpr PreviousOutcome kPreviousOutcomes[] = {
    {45, 0, 0, 397}, {48, 548, 1, 411}, {52, 544, 1, 404}, {53, 0, 0, 403},
    {54, 0, 0, 412}, {55, 546, 1, 420}, {56, 551, 2, 421},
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
    {0, [] { QueuePair(380, 381); }},
    {1, [] { QueuePair(382, 383); }},
    {2, [] { QueuePair(383, 382); }},
    {5, [] { QueuePair(384, 385); }},
    {35, [] { QueuePair(384, 385); }},
    {6, [] { QueuePair(385, 384); }},
    {36, [] { QueuePair(385, 384); }},
    {7, [] { QueuePair(386, 387); }},
    {8, [] { QueuePair(387, 386); }},
    {17, [] { QueuePair(388, 389); }},
    {18, [] { QueuePair(389, 388); }},
    {43, [] { QueuePair(389, 388); }},
    {21, [] { QueuePair(390, 391); }},
    {23, [] { QueuePair(393, 392); }},
    {27, [] { QueuePair(394, 395); }},
    {28, [] { QueuePair(395, 394); }},
    {31, [] { QueuePair(409, 410); }},
    {32, [] { QueuePair(410, 409); }},
    {kOmenHolyMountain,
     [] {
         ScriptVarSetInt(kVarHolyMountainOmenCopy, ScriptVarGetInt(kVarHolyMountainOmenSource));
         QueueScene(407, 11);
     }},
    {46,
     [] {
         ScriptVarSetInt(kVarNorthwestOmenCopy, ScriptVarGetInt(kVarNorthwestOmenSource));
         QueueScene(418, 11);
     }},
    {47,
     [] {
         ScriptVarSetInt(kVarOmenTreasureKinds, OwnedTreasureKinds());
         QueueScene(419, 22);
     }},
    {49, [] { QueueScene(396, 11); }},
    {50,
     [] {
         ScriptVarSetInt(kVarOmenCows, ClanLink().Cows());
         QueueScene(399, 11);
     }},
    {51, [] { QueueScene(405, 11); }},
    {kOmenAskedMythwalk,
     [] {
         ScriptVarSetInt(kVarMythwalkAttempted, 0);
         QueueScene(414, 11);
     }},
    {58, [] { QueueScene(417, 10); }},
    {kOmenMagicGain, [] { ClanLink().ChangeMagic(1); }},
    {kOmenMagicLoss, [] { ClanLink().ChangeMagic(-1); }},
};

// An omen that a deity wants the clan to learn of it (0: any deity of the list): no omen at all
// when nothing is left to learn.
struct LearningOmen {
    int16_t code;
    int deity;
};
constexpr LearningOmen kLearningOmens[] = {{52, 6}, {53, 13}, {54, 14}, {55, 17}, {56, 18}, {61, 0}};

// The omen's effect; the code it ends as.
int ApplyOmen(int code) {
    for (const OmenEffect& e : kOmenEffects)
        if (e.code == code) e.apply();
    for (const LearningOmen& l : kLearningOmens)
        if (l.code == code && UnknownBlessings(l.deity) == 0) return kNoOmen;
    if (code == kOmenGoodExploring && ScriptVarGetInt(kVarSafeExploration) != 0) return kOmenBadExploring;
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
    if (ScriptVarGetInt(kVarTutorial) != 0 && year == 1329) code = kOmenFirstYear;
    if (code == p && p == kOmenHolyMountain) code = kNoOmen;
    code = ApplyOmen(code);
    YearOmen = static_cast<int16_t>(code);
    ScriptVarSetInt(kVarYearOmen, code);
    return YearOmen;
}

void ClearYearOmen() {
    YearOmen = -1;
    ScriptVarSetInt(kVarYearOmen, 0);
}

void SetOmenTexts(std::vector<std::string> texts) { g_texts = std::move(texts); }

const char* OmenText() {
    const int k = YearOmen + 2;
    return k >= 0 && k < static_cast<int>(g_texts.size()) ? g_texts[static_cast<size_t>(k)].c_str() : "";
}

}  // namespace wymr
