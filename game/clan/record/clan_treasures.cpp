// What a treasure does when a clan gains or loses it, the pool of treasures still to be
// found, and the treasure texts.
#include <algorithm>
#include <initializer_list>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/save/save_file.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Applies what a treasure does when a clan gains or loses it, and keeps the shared pool that
// treasures are drawn from. GainTreasure and LoseTreasure change the clan's treasure set first;
// for the player's clan they then queue a scene, change a value or hand the number to
// ApplyReversible. The pool is one file-level record: ResetTreasurePool fills it, DrawFromPool
// takes a treasure out at random, and the save and load functions carry it through the save file.
// The methods returning const char* share one text buffer, so a result lasts until the next text
// is built there.
struct Pool {
    int16_t count = 0;
    // Holds 1 for a treasure that can still be drawn, at its number minus one. The entries must
    // add up to count, because DrawFromPool rolls against count.
    uint16_t left[kTreasureKinds] = {};
};
Pool g_pool;

constexpr int kBattleTreasures[] = {8, 10, 20, 21, 31, 39, 50, 55, 62, 79, 105, 113, 122};

// A scene already waiting keeps its countdown; a second gain does not queue it again.
void QueueOnce(int32_t scene, int countdown) {
    if (!IsScenePending(scene)) QueueScene(scene, static_cast<int16_t>(countdown));
}

void AddToVar(int16_t var, int delta) { ScriptVarSetInt(var, ScriptVarGetInt(var) + delta); }

// Skill numbers: 1 Animals, 2 Bargaining, 3 Combat, 4 Custom, 5 Leadership, 6 Magic, 7 Plants.
struct SkillEffect {
    int kind;
    // One shared bit is enough for a person to qualify.
    uint32_t traitBits;
    std::initializer_list<int> skills;
    double amount;
};

// Bits({4, 5, 14}) gives 16 + 32 + 16384 = 16432.
uint32_t Bits(std::initializer_list<int> bits) {
    uint32_t m = 0;
    for (int b : bits) m |= 1u << b;
    return m;
}

const SkillEffect kSkillEffects[] = {
    {32, Bits({11, 12, 26}), {4, 7}, 0.5}, {51, Bits({4, 5, 14}), {4}, 1.0},
    {54, Bits({0, 1, 30}), {3}, 0.5},      {82, Bits({0}), {2, 3, 4, 5, 6}, 0.4},
    {86, Bits({3, 18, 20}), {5}, 0.5},     {107, Bits({6, 17, 24}), {3}, 0.5},
    {120, Bits({8, 16, 25}), {1, 5}, 0.5},
};

// Effects that a loss takes back with the opposite sign (sign +1 on gain, -1 on loss).
void ApplyReversible(CClan& clan, int16_t n, int sign) {
    // Gain and loss both go over the persons in the clan at that moment; nothing records who was
    // raised. Treasure 82, for example, moves skills 2 to 6 by 0.4 for persons with trait bit 0.
    for (const SkillEffect& e : kSkillEffects) {
        if (e.kind != n) continue;
        for (CPerson& p : clan.persons)
            if (p.traits & e.traitBits)
                for (int k : e.skills) p.skills[k - 1] += sign * e.amount;
    }
    switch (n) {
    case 3: clan.Relation(39).attitude = Sat16(clan.Relation(39).attitude + 30 * sign); break;
    case 6: AddToVar(kVarNewEnemyResentment, sign); break;
    // The sign is turned round: a gain lowers this variable and a loss raises it.
    case 14: AddToVar(kVarThreatChaos, -sign); break;
    case 56: clan.weaponthanesMood = Sat16(clan.weaponthanesMood + 15 * sign); break;
    case 112:
        for (auto& [c, r] : clan.relations) r.attitude = Sat16(r.attitude + 10 * sign);
        break;
    case 126: AddToVar(kVarThreatThird, -3 * sign); break;
    case 127: clan.standing = Sat16(clan.standing + 10 * sign); break;
    // Treasures whose effect is in the skill table end up here too, their work already done by the
    // loop above.
    default: break;
    }
}

}  // namespace

bool IsBattleTreasure(int n) {
    return std::find(std::begin(kBattleTreasures), std::end(kBattleTreasures), n) != std::end(kBattleTreasures);
}

void CClan::GainTreasure(int16_t n) {
    treasures.AddTreasure(n);
    // Stands before the player test, so other clans get the magic as well.
    if (n == 93) SetMagic(Sat16(magic + 3));
    // Another clan stops here. Treasure 101 alone does more for it: the clan is noted in a script
    // variable before the scene is queued.
    if (!IsPlayer()) {
        if (n == 101) {
            ScriptVars[kVarTreasure101Clan] = ClanReference(index);
            QueueScene(367, 11);
        }
        return;
    }
    // Progress is a percentage of 25 treasures, counted with the new one: 2 report 8, 24 report
    // 96, and 25 or more report 100. A single treasure reports nothing.
    if (const int total = treasures.TreasureTotal(); total >= 25) ReportAchievement(32, 100);
    else if (total >= 2) ReportAchievement(32, total * 100 / 25);
    switch (n) {
    case 5:
        // With a roll of 1 or 2 the countdown is 99 or 110.
        QueueOnce(358, (RollDie(2) + 8) * 11);
        // Treasure 5 uses the effect listed under 3, which is 30 more attitude in the relation
        // with clan 39.
        ApplyReversible(*this, 3, 1);
        break;
    case 12: QueueOnce(354, RollDie(140) + 20); break;
    case 15: QueueOnce(360, (RollDie(2) + 9) * 11); break;
    case 34: QueueOnce(350, RollDie(99) + 1); break;
    case 43: QueueOnce(365, (RollDie(2) + 10) * 11); break;
    case 44: QueueOnce(369, RollDie(154) + 20); break;
    case 66: QueueOnce(348, RollDie(10) + 55); break;
    case 76:
        ScriptVarSetBool(kVarAverageDie, true);
        QueueOnce(357, 110);
        break;
    case 100: QueueOnce(364, (RollDie(2) + 2) * 11); break;
    case 123: QueueOnce(362, (RollDie(2) + 10) * 11); break;
    default: ApplyReversible(*this, n, 1); break;
    }
}

bool CClan::LoseTreasure(int16_t n) {
    // False means the clan did not own the treasure and nothing was changed.
    if (!treasures.TreasureOwned(n)) return false;
    treasures.RemoveTreasure(n);
    // The bearer is cleared on every loss, whatever count is left.
    treasures.bearer[n - 1] = -1;
    if (!IsPlayer()) return true;
    switch (n) {
    case 16: QueueScene(368, -1); break;
    case 26: ScriptVarSetInt(kVarTreasure26BearerMark, 1); break;
    case 93: SetMagic(Sat16(magic - 3)); break;
    default: ApplyReversible(*this, n, -1); break;
    }
    return true;
}

std::string CClan::TreasureDescription(int16_t n, bool detail) const {
    // Has to come first, as n - 1 indexes the count array further down.
    if (!TreasureSet::Valid(n)) return {};
    const std::vector<std::string>& table = World().treasureDescriptions;
    // Treasure numbers start at 1 and the table at 0. A number past the table's end gives an empty
    // text, to which the detail can still be added.
    std::string text = static_cast<size_t>(n) <= table.size() ? table[static_cast<size_t>(n - 1)] : std::string();
    if (!detail) return text;
    const int16_t count = treasures.count[n - 1];
    // The battle note wins over the count, so several of a battle treasure show no number.
    if (IsBattleTreasure(n)) {
        text += " (use in battle)";
    } else if (n == 103) {
        text += " (";
        // The closing bracket is part of both wordings.
        AppendCount(text, count, "more use)", "more uses)");
    } else if (count >= 2) {
        text += " (";
        AppendNumber(text, count);
        text += ")";
    }
    return text;
}

// Lists the kinds in rising order. NthTreasureName and TreasureListText both rely on it, so a
// position in the list names the same treasure in both while the set is unchanged.
CShortList CClan::OwnedTreasureKinds() const {
    CShortList out;
    for (int n = 1; n <= kTreasureKinds; ++n)
        if (treasures.TreasureOwned(n)) out.Add(static_cast<int16_t>(n));
    return out;
}

const char* CClan::NthTreasureName(int n) const {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    const CShortList kinds = OwnedTreasureKinds();
    if (n >= 1 && n <= kinds.Size()) {
        // An int thrown while the text is built is swallowed, and the caller gets whatever the
        // buffer holds.
        try {
            b.AssignRange(TreasureDescription(kinds[n - 1], true));
        } catch (int) {
        }
    }
    return b.Text();
}

const char* CClan::TreasureListText() const {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    // A hoard too long for the text buffer lists the names that fit.
    try {
        const CShortList kinds = OwnedTreasureKinds();
        for (int16_t n : kinds.Items()) {
            if (b.Length() > 0) b.Append("\n");
            b.Append(WorldTreasureName(n));
        }
    } catch (int) {
    }
    return b.Text();
}

void ResetTreasurePool() {
    g_pool = Pool();
    for (int n : {5, 19, 32, 35, 36, 40, 41, 51, 54, 58, 69, 73, 78, 83, 86, 92, 94, 99, 107, 113, 117, 119, 120, 132, 133})
        g_pool.left[n - 1] = 1;
    // Must equal the length of the list above.
    g_pool.count = 25;
}

int16_t DrawFromPool() {
    if (g_pool.count <= 0) return 0;
    // The roll is worn down by the entries passed, so the treasures left have equal chances. With
    // 5, 19 and 32 left, a roll of 2 drops to 1 at 5 and to 0 at 19, which is drawn. An empty pool
    // gives 0, which is no treasure's number.
    int r = RollDie(g_pool.count);
    for (int i = 0; i < kTreasureKinds; ++i) {
        r -= g_pool.left[i];
        if (r <= 0) {
            g_pool.left[i] = 0;
            --g_pool.count;
            return static_cast<int16_t>(i + 1);
        }
    }
    return 0;
}

int16_t TreasurePoolCount() { return g_pool.count; }

void SaveTreasurePool() {
    SaveFileWriteShort(g_pool.count);
    for (uint16_t v : g_pool.left) SaveFileWriteShort(static_cast<int16_t>(v));
}

void LoadTreasurePool(int16_t version) {
    g_pool.count = SaveFileReadShort();
    // A version 0 file holds 127 entries; asking for more would eat into the data that follows.
    const int n = version == 0 ? 127 : kTreasureKinds;
    for (int i = 0; i < n; ++i) g_pool.left[i] = static_cast<uint16_t>(SaveFileReadShort());
}

}  // namespace wymr
