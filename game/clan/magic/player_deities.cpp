// The player clan's deity list, its mysteries in three levels (1 can be learned, 2 learned,
// 4 mastered), its Mythwalks and the achievements that follow them.
#include <algorithm>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

namespace {

// Keeps the deity list as a bit mask and the mystery levels in an array indexed from 1, and turns
// changes to them into achievement percentages. CanRaiseDeityLevel is the common gate:
// AdvanceDeityLevel obeys it, GrantDeityKnowledge picks its random candidates for raising with it,
// and the progress report counts a mystery as finished once it says no. The list's text and its
// row lookup both go through DeityListIds, so a row on the screen and the id found for it agree.
constexpr int kMysteries = 15;
constexpr uint32_t kDeity15 = 0x8000, kDeity5 = 0x20;

}  // namespace

// Zero or less asks whether any mystery at all can be raised. Mysteries 5, 13, 14 and 15 can go
// past level 2; the others end there.
bool CPlayerClan::CanRaiseDeityLevel(int16_t m) {
    if (m <= 0) {
        for (int16_t k = 1; k <= kMysteries; ++k)
            if (CanRaiseDeityLevel(k)) return true;
        return false;
    }
    if (m > kMysteries) return false;
    if (mysteryLevel[m] > 2) return false;
    return m == 5 || m >= 13 || mysteryLevel[m] < 2;
}

void CPlayerClan::AddDeityToList(uint32_t mask) {
    deityList |= mask;
    if (mask & DeityBit(10)) blessingKnowledge[9][0] = 1;
    if (mask & DeityBit(16)) blessingKnowledge[15][0] = 1;
    if (mask & DeityBit(20)) blessingKnowledge[19][1] = blessingKnowledge[19][2] = blessingKnowledge[19][3] = 1;
}

void CPlayerClan::AdvanceDeityLevel(int16_t m) {
    if (!CanRaiseDeityLevel(m)) return;
    // The else keeps a mystery just raised to 2 from going on to 4 in the same call.
    if (mysteryLevel[m] == 1) mysteryLevel[m] = 2;
    else if (mysteryLevel[m] == 2) mysteryLevel[m] = 4;
    ReportMysteryProgress();
}

// A mask equal to exactly one of the two constants takes a fixed path that returns the mystery it
// chose, or 0. Otherwise the mask has no influence: up to count random mysteries are raised, or
// lowered if count is negative, and the result is 0.
int16_t CPlayerClan::GrantDeityKnowledge(int deityMask, int count) {
    const uint32_t mask = static_cast<uint32_t>(deityMask);
    if (count >= 0 && mask == kDeity15) {
        if (count != 1) return 0;
        if (mysteryLevel[9] < 2) {
            // Mystery 9 is taken outright if 5 is already learned; otherwise the roll decides
            // between them.
            const int16_t raised = mysteryLevel[5] > 1 || RollDie(2) == 1 ? 9 : 5;
            mysteryLevel[raised] = 2;
            ReportMysteryProgress();
            return raised;
        }
        if (mysteryLevel[5] >= 2) return 0;
        mysteryLevel[5] = 2;
        return 5;
    }
    if (count >= 0 && mask == kDeity5) {
        if (mysteryLevel[13] <= 2) {
            AdvanceDeityLevel(13);
            return 13;
        }
        if (mainDeity != 5 || mysteryLevel[5] >= 3) return 0;
        mysteryLevel[5] = 2;
        return 5;
    }
    CShortList found;
    if (count >= 0) {
        for (int16_t m = 1; m <= kMysteries; ++m)
            if (CanRaiseDeityLevel(m)) found.Add(m);
    } else {
        // Only these five can be lost, and only from level 2 upwards. Each falls straight back to
        // 1, even from 4.
        if (mysteryLevel[9] >= 2) found.Add(9);
        if (mysteryLevel[13] >= 2) found.Add(13);
        for (int16_t m : {15, 5, 14})
            if (mysteryLevel[m] > 1) found.Add(m);
    }
    found.Shuffle();
    const int n = std::min(count >= 0 ? count : -count, found.Size());
    for (int i = 0; i < n; ++i) {
        if (count >= 0) AdvanceDeityLevel(found[i]);
        else mysteryLevel[found[i]] = 1;
    }
    if (count >= 0) ReportMysteryProgress();
    return 0;
}

std::vector<int16_t> CPlayerClan::DeityListIds() const {
    std::vector<int16_t> ids;
    for (int16_t d = 1; d <= kDeities; ++d)
        if ((deityList & DeityBit(d)) && !(d == kDeityChaos && hideDeity12)) ids.push_back(d);
    return ids;
}

const char* CPlayerClan::DeityListText() const {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    for (int16_t d : DeityListIds()) {
        if (b.Length() > 0) b.Append("\n");
        b.Append(WorldDeityName(d));
    }
    return b.Text();
}

// Rows count from 1, and a hidden deity takes up no row.
int16_t CPlayerClan::DeityAtListRow(int n) const {
    const std::vector<int16_t> ids = DeityListIds();
    return n >= 1 && n <= static_cast<int>(ids.size()) ? ids[static_cast<size_t>(n - 1)] : 0;
}

void CPlayerClan::SetMythwalkDone(int k, bool value) {
    if (k < 1 || k > 10) return;
    mythwalkActive[k - 1] = value;
    // Passing false clears only the active flag; the done mark and the date stay.
    if (value) {
        lastMythwalkDate = ScriptGameDate;
        mythwalkDone[k - 1] = true;
    }
    // The tenth walk is not counted: four of the first nine give 400 / 9 = 44.
    ReportAchievement(6, static_cast<int>(std::count(mythwalkDone, mythwalkDone + 9, true)) * 100 / 9);
}

void CPlayerClan::ReportMysteryProgress() {
    int f = 0, n = 0;
    for (int16_t m : {5, 6, 7, 8, 9, 11, 13, 14, 15}) f += !CanRaiseDeityLevel(m);
    for (int d = 1; d <= kDeities; ++d) {
        if (!(deityList & DeityBit(d))) continue;
        for (int slot = 0; slot < 4; ++slot) {
            const int16_t s = BlessingState(d, slot);
            f += s == 1;
            n += s != -1;
        }
    }
    // The fixed nine mysteries keep the divisor above zero. With 3 of them finished and 2 of 6
    // blessing slots at state 1, the share is 500 / 15 = 33.
    ReportAchievement(34, f * 100 / (n + 9));
}

void CPlayerClan::ReportHolyPlaceProgress() {
    int n = 0, h = 0;
    for (int d = 1; d <= kDeities; ++d) {
        const uint32_t bit = DeityBit(d);
        // These three deities are left out of both counts, so they neither help nor lower the
        // share.
        if (!(deityList & bit) || d == 2 || d == kDeityTrickster || d == kDeityChaos) continue;
        ++n;
        h += ((shrineMask | templeMask | otherHolyPlaceMask) & bit) != 0;
    }
    // Without a counted deity the share has no divisor: it reports 0.
    ReportAchievement(33, n > 0 ? h * 100 / n : 0);
}

}  // namespace wymr
