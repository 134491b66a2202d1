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

// The outcome of last year's omen, before the new one is drawn.
void PreviousOmenOutcome(int p) {
    struct Outcome {
        int code;
        int16_t var;
        int add;
        int32_t scene;
    };
    constexpr Outcome kOutcomes[] = {{45, 0, 0, 397},   {48, 548, 1, 411}, {52, 544, 1, 404}, {53, 0, 0, 403},
                                     {54, 0, 0, 412},   {55, 546, 1, 420}, {56, 551, 2, 421}};
    for (const Outcome& o : kOutcomes)
        if (o.code == p) {
            if (o.var) AddVar(o.var, o.add);
            QueueScene(o.scene, 0);
        }
}

void QueuePair(int32_t now, int32_t later) {
    QueueScene(now, 0);
    QueueScene(later, 11);
}

int ApplyOmen(int code) {
    switch (code) {
    case 0: QueuePair(380, 381); break;
    case 1: QueuePair(382, 383); break;
    case 2: QueuePair(383, 382); break;
    case 5:
    case 35: QueuePair(384, 385); break;
    case 6:
    case 36: QueuePair(385, 384); break;
    case 7: QueuePair(386, 387); break;
    case 8: QueuePair(387, 386); break;
    case 11:
        if (ScriptVarGetInt(386) != 0) code = 12;
        break;
    case 17: QueuePair(388, 389); break;
    case 18:
    case 43: QueuePair(389, 388); break;
    case 21: QueuePair(390, 391); break;
    case 23: QueuePair(393, 392); break;
    case 27: QueuePair(394, 395); break;
    case 28: QueuePair(395, 394); break;
    case 31: QueuePair(409, 410); break;
    case 32: QueuePair(410, 409); break;
    case 44:
        ScriptVarSetInt(547, ScriptVarGetInt(408));
        QueueScene(407, 11);
        break;
    case 46:
        ScriptVarSetInt(552, ScriptVarGetInt(397));
        QueueScene(418, 11);
        break;
    case 47:
        ScriptVarSetInt(553, OwnedTreasureKinds());
        QueueScene(419, 22);
        break;
    case 49: QueueScene(396, 11); break;
    case 50:
        ScriptVarSetInt(543, ClanLink().Cows());
        QueueScene(399, 11);
        break;
    case 51: QueueScene(405, 11); break;
    case 52:
    case 53:
    case 54:
    case 55:
    case 56: {
        constexpr int kDeities[] = {6, 13, 14, 17, 18};
        if (UnknownBlessings(kDeities[code - 52]) == 0) code = 68;
        break;
    }
    case 61:
        if (UnknownBlessings(0) == 0) code = 68;
        break;
    case 57:
        ScriptVarSetInt(550, 0);
        QueueScene(414, 11);
        break;
    case 58: QueueScene(417, 10); break;
    case 69:
    case 70:
        ClanLink().ChangeMagic(code == 69 ? 1 : -1);
        break;
    default: break;
    }
    return code;
}
}  // namespace

int OmenValue(int code) { return code >= 0 && code < kOmenCodes ? kOmenValues[code] : 0; }

int16_t DrawYearOmen() {
    const int p = YearOmen;
    PreviousOmenOutcome(p);
    const int a = p == -1 ? 0 : OmenValue(p);
    const int b = ScriptVarGetInt(168);
    const int t = ClanLink().ProblemCount();
    const int year = GameYear();
    int code = p;
    for (int i = 1;; ++i) {
        int drawn;
        do drawn = ScriptRand() % kOmenCodes;
        while (drawn == code);
        code = drawn;
        const int f = OmenValue(code);
        if (code == 57 && year < 1337 - 2 * b) continue;
        if (f < 0 && !(year > 1337 - 2 * b && a >= 0)) continue;
        if (b == 1 && f == -2 && ScriptRand() % 3 != 0) continue;
        if (i == 1 && ((t > 2 * b && f < 0) || (b == 3 && f > 0 && a > 0))) continue;
        break;
    }
    if (ScriptVarGetInt(257) != 0 && year == 1329) code = 19;
    if (code == p && p == 44) code = 68;
    code = ApplyOmen(code);
    YearOmen = static_cast<int16_t>(code);
    ScriptVarSetInt(361, code);
    return YearOmen;
}

void ClearYearOmen() {
    YearOmen = -1;
    ScriptVarSetInt(361, 0);
}

void SetOmenTexts(std::vector<std::string> texts) { g_texts = std::move(texts); }

const char* OmenText() {
    const int k = YearOmen + 2;
    return k >= 0 && k < static_cast<int>(g_texts.size()) ? g_texts[static_cast<size_t>(k)].c_str() : "";
}

}  // namespace wymr
