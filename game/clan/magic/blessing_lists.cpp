// The blessing lists of the magic screens: the blessings of the listed deities grouped by
// what they help with, selected by what the clan knows and what is in force.
#include "game/clan/magic/blessing_tables.h"
#include "game/clan/world/world_content.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

using namespace blessings;

namespace {

struct Entry {
    int8_t deity, slot;
};
// Groups 1..7 (group 6, the Mythwalks, has no entries); an entry of deity 0 ends a group.
constexpr Entry kGroups[7][14] = {
    {{6, 1}, {17, 0}, {13, 0}, {14, 2}, {5, 0}, {17, 1}, {3, 0}, {6, 2}, {15, 1}, {5, 3}, {14, 0}, {6, 3}, {3, 1}},
    {{13, 1}, {7, 1}, {11, 0}, {11, 3}, {8, 2}, {20, 2}, {1, 2}},
    {{9, 1}, {9, 0}, {9, 2}, {9, 3}},
    {{8, 0}, {18, 0}, {19, 0}, {15, 0}, {20, 1}, {8, 1}, {5, 1}, {18, 2}, {5, 2}, {15, 2}, {8, 3}, {16, 0}, {15, 3}},
    {{7, 0}, {6, 0}, {11, 1}, {4, 0}, {1, 0}, {4, 1}, {4, 3}, {11, 2}, {10, 0}, {1, 1}, {4, 2}, {20, 3}},
    {},
    {{19, 1}, {14, 1}},
};

// The list is the player's even when another clan's blessings are asked for. Without a player it
// is empty and nothing gets selected.
uint32_t ListedDeities() {
    const CPlayerClan* p = ThePlayerClan();
    return p ? p->deityList : 0;
}

// Mode 2: every listed blessing; 1: the known ones; 0: the known ones in force.
bool Selected(CClan& c, const Entry& e, int mode) {
    if (!(ListedDeities() & DeityBit(e.deity))) return false;
    if (mode == 2) return true;
    // Only state 1 counts as known. Any mode other than 1 or 2 also demands that the blessing be
    // in force.
    if (c.BlessingState(e.deity, e.slot) != 1) return false;
    return mode == 1 || c.IsBlessingActive(e.deity, e.slot);
}

}  // namespace

int16_t CClan::KnowledgeAtPosition(uint32_t deity, int16_t position) const {
    const int d = static_cast<int>(deity);
    // A bad deity or position gives 0, while a valid position without a name or a blessing gives
    // -1.
    if (!ValidDeity(d) || position < 0 || position > 4) return 0;
    const uint8_t s = kPositionSlot[d - 1][position];
    // The kNone test must come before the lookup, since 255 is no index into the knowledge row.
    return PositionNamed(d, position) && s != kNone ? blessingKnowledge[d - 1][s] : -1;
}

// The text lives in the shared buffer, so it lasts only until the buffer is next filled.
const char* CClan::NthGroupBlessingText(int32_t group, int16_t n, int16_t mode) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (group < 1 || group > 7) return b.Text();
    int k = 0;
    for (const Entry& e : kGroups[group - 1]) {
        if (e.deity < 1) break;
        // The counter moves only for selected entries, so n = 2 means the second one that passes
        // the mode, not the second in the table. An n below 1 or past the last match leaves the
        // text empty.
        if (!Selected(*this, e, mode) || ++k != n) continue;
        b.AppendRange(WorldBlessingDescription(e.deity, e.slot));
        b.Append(" (");
        b.Append(WorldDeityName(e.deity));
        b.Append(")");
        break;
    }
    return b.Text();
}

const char* CClan::GroupBlessingList(int32_t group, int16_t mode) {
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (group == 6) {
        const CPlayerClan* p = ThePlayerClan();
        for (int k = 1; k <= 9; ++k) {
            // Mode 1 names all nine; other modes keep those with a scene available now.
            if (mode != 1 && MythwalkSceneIfAvailable(k) == 0) continue;
            if (b.Length() > 0) b.Append("\r");
            b.AppendRange(WorldMythwalkName(k));
            if (p && p->mythwalkDone[k - 1]) b.Append(" \xE2\x98\x85");
        }
        return b.Text();
    }
    if (group < 1 || group > 7) return b.Text();
    for (const Entry& e : kGroups[group - 1]) {
        if (e.deity < 1) break;
        if (!Selected(*this, e, mode)) continue;
        // The separator goes before each further name, so the list does not end with one.
        if (b.Length() > 0) b.Append("\r");
        b.AppendRange(WorldBlessingName(e.deity, e.slot));
    }
    return b.Text();
}

int16_t CClan::UnknownBlessingCount(int16_t deity) const {
    auto unknown = [this](int d) {
        int n = 0;
        // Only knowledge 0 counts as unknown; slot 4, learning, is left out.
        for (int s = 0; s < 4; ++s) n += blessingKnowledge[d - 1][s] == 0;
        return n;
    };
    // A positive number asks about one deity, listed or not; zero or less asks for the sum.
    if (deity > 0) return ValidDeity(deity) ? static_cast<int16_t>(unknown(deity)) : 0;
    int n = 0;
    // The sum passes over the Trickster and unlisted deities, though the Trickster can still be
    // counted when asked for directly.
    for (int d = 1; d <= kDeities; ++d)
        if (d != kDeityTrickster && (ListedDeities() & DeityBit(d))) n += unknown(d);
    return static_cast<int16_t>(n);
}

}  // namespace wymr
