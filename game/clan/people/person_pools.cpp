// The fixed tables that random persons are drawn from and the pools over them: given names
// with their reuse stamps, the portrait table, the kind templates and the trait masks.
#include <algorithm>
#include <vector>

#include "game/clan/people/person.h"
#include "game/clan/people/person_tables.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/short_list.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/save/save_file.h"

namespace wymr {

namespace {

// The row number is what the portrait pool holds and a save stores, so inserting or moving rows
// changes which portrait a saved entry means. Rows 5 (kind 1), 19 (kind 2) and 60 (kind 9) have no
// stem of their own; PortraitRowStem finds theirs by kind.
constexpr PortraitRow kPortraits[kPortraitRows] = {
    {'M', "craft1", 1},  {'M', "craft2", 1},  {'F', "craft3", 1},  {'M', "craft4", 1},  {'F', "craft5", 1},
    {'M', nullptr, 1},   {'F', "farm1", 2},   {'M', "farm2", 2},   {'M', "farm3", 2},   {'M', "farm4", 2},
    {'F', "farm5", 2},   {'M', "farm6", 2},   {'M', "farm7", 2},   {'F', "farm8", 2},   {'F', "farm9", 2},
    {'F', "farm10", 2},  {'M', "farm11", 2},  {'F', "farm12", 2},  {'M', "farm13", 2},  {'F', nullptr, 2},
    {'M', "heal1", 3},   {'F', "heal2", 3},   {'F', "heal3", 3},   {'F', "heal4", 3},   {'M', "heal5", 3},
    {'M', "heal6", 3},   {'M', "hunt1", 4},   {'F', "hunt2", 4},   {'F', "hunt3", 4},   {'M', "hunt4", 4},
    {'M', "hunt5", 4},   {'M', "law1", 5},    {'M', "law2", 5},    {'M', "law3", 5},    {'M', "law4", 5},
    {'F', "magic1", 6},  {'M', "magic2", 6},  {'F', "magic3", 6},  {'M', "magic4", 6},  {'M', "magic5", 6},
    {'F', "noble1", 7},  {'M', "noble2", 7},  {'M', "noble3", 7},  {'M', "noble4", 7},  {'M', "noble5", 7},
    {'F', "noble6", 7},  {'F', "noble7", 7},  {'M', "noble8", 7},  {'F', "noble9", 7},  {'M', "trader1", 8},
    {'F', "trader2", 8}, {'M', "trader3", 8}, {'M', "trader4", 8}, {'M', "trader5", 8}, {'F', "trader6", 8},
    {'M', "trick1", 9},  {'M', "trick2", 9},  {'F', "trick4", 9},  {'M', "trick6", 9},  {'M', "trick7", 9},
    {'M', nullptr, 9},   {'F', "war1", 10},   {'M', "war2", 10},   {'M', "war3", 10},   {'M', "war4", 10},
    {'M', "war6", 10},   {'M', "war7", 10},   {'M', "war8", 10},   {'M', "war9", 10},   {'F', "war10", 10},
};

// Kind templates, kinds 1..10 in turn: {sex ('e' either), deity A, deity B, primary,
// secondary, weak skill}.
constexpr KindTemplate kCraft[] = {{'e', 0, 0, 4, 5, 2}, {'e', 0, 0, 5, 2, 7}, {'e', 0, 0, 5, 7, 3},
                                   {'e', 0, 0, 6, 2, 1}, {'e', 0, 0, 2, 6, 4}, {'e', 0, 0, 2, 3, 6}};
constexpr KindTemplate kFarm[] = {{'e', 6, 0, 7, 1, 2},  {'e', 3, 0, 7, 1, 4}, {'e', 17, 6, 1, 7, 6},
                                  {'M', 3, 0, 1, 3, 5},  {'M', 3, 0, 1, 3, 2}, {'e', 17, 6, 1, 5, 3},
                                  {'e', 17, 6, 1, 6, 4}, {'F', 17, 6, 1, 7, 3}, {'F', 6, 17, 7, 1, 4}};
constexpr KindTemplate kHeal[] = {{'e', 4, 0, 7, 6, 3}, {'e', 4, 0, 6, 4, 3}, {'e', 4, 0, 2, 7, 3},
                                  {'e', 4, 0, 5, 1, 3}, {'e', 4, 0, 6, 7, 3}, {'e', 4, 0, 4, 7, 5},
                                  {'e', 4, 0, 6, 5, 3}};
constexpr KindTemplate kHunt[] = {{'e', 14, 0, 1, 3, 4}, {'e', 14, 0, 3, 7, 5}, {'e', 14, 0, 1, 7, 2},
                                  {'e', 14, 0, 1, 3, 6}, {'e', 14, 0, 3, 7, 4}, {'e', 14, 0, 1, 7, 4}};
constexpr KindTemplate kLaw[] = {{'e', 11, 0, 4, 5, 7}, {'e', 11, 0, 4, 2, 1}, {'e', 11, 0, 4, 6, 5},
                                 {'e', 11, 0, 4, 3, 2}, {'e', 11, 0, 4, 5, 3}};
constexpr KindTemplate kMagic[] = {{'F', 17, 6, 6, 1, 3}, {'M', 5, 15, 6, 5, 7}, {'F', 6, 0, 6, 5, 3},
                                   {'F', 6, 0, 7, 6, 3},  {'M', 15, 0, 6, 4, 7}, {'M', 15, 0, 6, 3, 7},
                                   {'M', 15, 5, 3, 6, 4}, {'M', 9, 15, 6, 2, 7}, {'F', 9, 6, 6, 2, 3}};
// As in the magic table, no row here fits both sexes. Only rows 0 and 4 suit 'F', so drawing for a
// woman from a full pool can use up as many as five 'M' rows first.
constexpr KindTemplate kNoble[] = {{'F', 6, 0, 5, 4, 2},  {'M', 15, 0, 5, 2, 7}, {'M', 5, 0, 1, 5, 7},
                                   {'M', 15, 0, 5, 4, 7}, {'F', 17, 6, 1, 5, 2}, {'M', 15, 0, 5, 3, 7},
                                   {'M', 15, 5, 3, 5, 6}};
constexpr KindTemplate kTrader[] = {{'e', 9, 0, 2, 5, 7}, {'e', 9, 0, 2, 3, 1}, {'e', 9, 0, 2, 3, 5},
                                    {'e', 9, 0, 2, 4, 7}, {'e', 9, 0, 2, 6, 7}, {'e', 9, 0, 2, 5, 3}};
constexpr KindTemplate kTrick[] = {{'e', 7, 0, 6, 3, 7}, {'e', 7, 0, 2, 4, 1}, {'e', 7, 0, 7, 4, 6},
                                   {'e', 7, 0, 4, 5, 2}, {'e', 7, 0, 3, 2, 4}, {'e', 7, 0, 1, 6, 3}};
constexpr KindTemplate kWar[] = {{'e', 18, 15, 3, 1, 2}, {'e', 8, 5, 3, 5, 7},   {'e', 8, 15, 3, 2, 4},
                                 {'e', 8, 0, 3, 5, 2},   {'e', 5, 15, 5, 3, 7},  {'e', 8, 5, 3, 2, 7},
                                 {'e', 8, 15, 3, 1, 7},  {'e', 5, 15, 3, 5, 6},  {'e', 18, 15, 3, 1, 7},
                                 {'e', 18, 15, 3, 1, 5}, {'e', 8, 15, 3, 6, 2}};

// The count is the refill size of the kind's pool, the base of the try limit in TakeKindTemplate
// and the bound that loaded entries are checked against.
struct KindTable {
    const KindTemplate* rows;
    int count;
};
// N is deduced from the array, so adding a template row needs no count changed by hand.
template <size_t N>
constexpr KindTable Table(const KindTemplate (&rows)[N]) {
    return {rows, static_cast<int>(N)};
}
// Slot k holds kind k + 1 and belongs with g_pools.kinds[k]; the order must agree with the kind
// numbers in kPortraits.
constexpr KindTable kKindTables[10] = {Table(kCraft), Table(kFarm),   Table(kHeal),  Table(kHunt),  Table(kLaw),
                                       Table(kMagic), Table(kNoble), Table(kTrader), Table(kTrick), Table(kWar)};

// The pairs of trait bits that never go together (low bit, high bit).
constexpr int8_t kTraitExcluded[][2] = {
    {2, 15},  {2, 18},  {3, 5},   {3, 7},   {3, 15},  {4, 5},   {4, 8},   {4, 15},  {5, 15},  {6, 15},  {6, 18},
    {6, 25},  {7, 8},   {7, 15},  {7, 21},  {7, 25},  {7, 30},  {8, 15},  {9, 11},  {9, 15},  {10, 12}, {10, 15},
    {11, 12}, {11, 15}, {12, 14}, {12, 15}, {13, 14}, {13, 15}, {14, 15}, {14, 22}, {15, 16}, {15, 17}, {15, 18},
    {15, 19}, {15, 20}, {15, 21}, {15, 22}, {15, 23}, {15, 24}, {15, 25}, {15, 26}, {15, 27}, {15, 28}, {15, 29},
    {15, 30}, {16, 17}, {18, 21}, {18, 22}, {20, 21}, {20, 27}, {22, 23}, {23, 24}, {24, 25}, {25, 26}, {26, 27},
    {26, 28}, {26, 29}, {26, 30}, {27, 28}, {27, 29}, {27, 30}, {28, 29}, {28, 30}, {29, 30},
};

// Since lo stays below hi, an excluded pair matches only when written low bit first. The 31 bits
// form 465 pairs and 64 are excluded, which leaves 401 masks; bit 15 survives only beside bits 0
// and 1. Row 0 is bits 0 and 1 (mask 3), row 1 is bits 0 and 2 (mask 5). The trait pool saves
// these row numbers, so the order matters.
std::vector<uint32_t> BuildTraitMasks() {
    std::vector<uint32_t> masks;
    for (int lo = 0; lo < 31; ++lo)
        for (int hi = lo + 1; hi < 31; ++hi) {
            bool excluded = false;
            for (const auto& p : kTraitExcluded) excluded = excluded || (p[0] == lo && p[1] == hi);
            if (!excluded) masks.push_back(1u << lo | 1u << hi);
        }
    return masks;
}

// The list is built on the first call, so it doesn't depend on the order in which globals are
// initialised.
const std::vector<uint32_t>& TraitMasks() {
    static const std::vector<uint32_t> masks = BuildTraitMasks();
    return masks;
}

// Each short list holds the row numbers still to be drawn, with the next one at its end. The stamp
// vectors run parallel to the world's name lists, or stay empty until a name is first stamped.
struct Pools {
    CShortList portraits;
    CShortList kinds[10];
    CShortList traits;
    std::vector<int16_t> femaleStamps, maleStamps;
};
Pools g_pools;

void Refill(CShortList& pool, int rows) {
    pool.Clear();
    for (int i = 0; i < rows; ++i) pool.Add(static_cast<int16_t>(i));
    pool.Shuffle();
}

// A row can't come up again until the pool has run out and been refilled. The row count must be
// above zero, or the refilled pool would still have no last entry.
int16_t TakeLast(CShortList& pool, int rows) {
    if (pool.Empty()) Refill(pool, rows);
    int16_t v = pool.Last();
    pool.RemoveLast();
    return v;
}

std::string Pick(const std::vector<std::string>& names, std::vector<int16_t>& stamps, bool permanent) {
    if (names.empty()) return std::string();
    // A missing or wrongly sized stamp array starts afresh with 0 for each name, which also
    // forgets permanent stamps.
    if (stamps.size() != names.size()) stamps.assign(names.size(), 0);
    const int n = static_cast<int>(names.size());
    const int16_t date = ScriptGameDate;
    size_t i = 0;
    // Without this test the drawing loop below would never end once each stamp lies past the date.
    // Ties go to the lowest index, so with all names blocked for good the first one is reused.
    if (std::none_of(stamps.begin(), stamps.end(), [date](int16_t s) { return s <= date; })) {
        // Every name is taken: reuse the one stamped earliest rather than wait for ever.
        i = static_cast<size_t>(std::min_element(stamps.begin(), stamps.end()) - stamps.begin());
    } else {
        // Taken names are rolled again, so the number of dice used depends on how many are taken.
        do i = static_cast<size_t>(RollDie(n) - 1);
        while (stamps[i] > date);
    }
    // A temporary pick at date 10 is stamped 13: the name is taken on dates 10 to 12 and free
    // again at 13, because a stamp equal to the date counts as free.
    stamps[i] = permanent ? kNameBlocked : Sat16(date + 3);
    return names[i];
}

// The result tells SetNameStamp whether to go on to the other list. A name that isn't found leaves
// the stamps untouched, even their size.
bool StampIn(const std::vector<std::string>& names, std::vector<int16_t>& stamps, const std::string& name,
             int16_t value) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            if (stamps.size() != names.size()) stamps.assign(names.size(), 0);
            stamps[i] = value;
            return true;
        }
    return false;
}

// Drawn entries index the template tables without a further check, so a row outside the table must
// be stopped here.
void LoadPool(CShortList& pool, int rows) {
    pool.Load(rows);
    for (int16_t v : pool.Items())
        if (v < 0 || v >= rows) throw SaveCode("frmt");
}

void SaveStamps(const std::vector<int16_t>& stamps) {
    SaveFileWriteShort(static_cast<int16_t>(stamps.size()));
    for (int16_t s : stamps) SaveFileWriteShort(s);
}

// A stamp array has one entry per name, or none yet.
void LoadStamps(std::vector<int16_t>& stamps, size_t names) {
    // Going through uint16_t keeps a count with the top bit set from turning into a huge size_t by
    // sign extension.
    size_t n = static_cast<uint16_t>(SaveFileReadShort());
    // Zero is valid: it is what SaveStamps writes when no name has been stamped yet.
    if (n != 0 && n != names) throw SaveCode("frmt");
    stamps.assign(n, 0);
    for (int16_t& s : stamps) s = SaveFileReadShort();
}

}  // namespace

const PortraitRow& PortraitTableRow(int row) { return kPortraits[row >= 0 && row < kPortraitRows ? row : 0]; }

// The result points either to a literal or into the world content's string, so the caller must not
// free it. A row without a stem that is neither kind 1 nor kind 2 gets the trick stem.
const char* PortraitRowStem(int row) {
    const PortraitRow& r = PortraitTableRow(row);
    if (r.stem) return r.stem;
    const WorldContent& w = World();
    return (r.kind == 1 ? w.craftStem : r.kind == 2 ? w.farmStem : w.trickStem).c_str();
}

int TraitMaskCount() { return static_cast<int>(TraitMasks().size()); }

// A row outside the table gives a mask with no trait bits.
uint32_t TraitMask(int row) { return row >= 0 && row < TraitMaskCount() ? TraitMasks()[static_cast<size_t>(row)] : 0; }

const KindTemplate& TakeKindTemplate(int kind, char sexLetter) {
    // Table and pool use the same fallback to kind 1, so a drawn row fits the table it indexes.
    const KindTable& table = kKindTables[kind >= 1 && kind <= 10 ? kind - 1 : 0];
    CShortList& pool = g_pools.kinds[kind >= 1 && kind <= 10 ? kind - 1 : 0];
    // Every kind has rows for both sexes, so two passes over a refilled pool always find one.
    for (int tries = 0; tries < 2 * table.count + 1; ++tries) {
        // A row of the wrong sex is not put back; it returns with the next refill. The pool may be
        // partly used at the start, hence the room for two passes: 13 tries for the six craft
        // rows.
        const KindTemplate& t = table.rows[TakeLast(pool, table.count)];
        if (t.sex == sexLetter || t.sex == 'e') return t;
    }
    return table.rows[0];
}

// Unlike TakeKindTemplate, this looks at the last row before taking it, so an unwanted trick row
// stays in the pool for a later caller.
int TakePortraitRow(bool allowTrickster) {
    CShortList& pool = g_pools.portraits;
    if (pool.Empty()) Refill(pool, kPortraitRows);
    auto trick = [](int16_t row) { return PortraitTableRow(row).kind == 9; };
    if (!allowTrickster && trick(pool.Last())) {
        // With only trick rows left, shuffling could never bring up another kind. The refill drops
        // them and restores all 70 rows, 64 of which are not trick rows.
        if (std::all_of(pool.Items().begin(), pool.Items().end(), trick)) Refill(pool, kPortraitRows);
        while (trick(pool.Last())) pool.Shuffle();
    }
    int16_t row = pool.Last();
    pool.RemoveLast();
    return row;
}

uint32_t TakeTraitMask() { return TraitMask(TakeLast(g_pools.traits, TraitMaskCount())); }

std::string PickFemaleName(bool permanent) { return Pick(World().femaleNames, g_pools.femaleStamps, permanent); }
std::string PickMaleName(bool permanent) { return Pick(World().maleNames, g_pools.maleStamps, permanent); }

// The male list is searched first, and a name in both lists is stamped only there. A name in
// neither list is ignored.
void SetNameStamp(const std::string& name, int16_t value) {
    if (!StampIn(World().maleNames, g_pools.maleStamps, name, value))
        StampIn(World().femaleNames, g_pools.femaleStamps, name, value);
}

// The search order matches SetNameStamp, so a name in both lists reads back the stamp that was
// set. An unknown name and one not yet stamped both give 0.
int16_t NameStamp(const std::string& name) {
    const WorldContent& w = World();
    for (size_t i = 0; i < w.maleNames.size(); ++i)
        if (w.maleNames[i] == name) return i < g_pools.maleStamps.size() ? g_pools.maleStamps[i] : 0;
    for (size_t i = 0; i < w.femaleNames.size(); ++i)
        if (w.femaleNames[i] == name) return i < g_pools.femaleStamps.size() ? g_pools.femaleStamps[i] : 0;
    return 0;
}

// Empty arrays count as unstamped; the next pick or stamp sizes them again with zeros.
void ResetNamePools() {
    g_pools.femaleStamps.clear();
    g_pools.maleStamps.clear();
}

// This clears the name stamps as well as the three sorts of row pool; each pool refills when next
// drawn from.
void ResetPersonPools() {
    g_pools = Pools();
}

int PortraitPoolSize() { return g_pools.portraits.Size(); }

// The values carry no labels, so LoadPersonPools must read them in exactly this order.
void SavePersonPools() {
    for (const CShortList& k : g_pools.kinds) k.Save();
    g_pools.portraits.Save();
    g_pools.traits.Save();
    SaveStamps(g_pools.femaleStamps);
    SaveStamps(g_pools.maleStamps);
}

// The world content must already be in place, because the stamp counts are checked against its
// name lists.
void LoadPersonPools() {
    for (int k = 0; k < 10; ++k) LoadPool(g_pools.kinds[k], kKindTables[k].count);
    LoadPool(g_pools.portraits, kPortraitRows);
    LoadPool(g_pools.traits, TraitMaskCount());
    LoadStamps(g_pools.femaleStamps, World().femaleNames.size());
    LoadStamps(g_pools.maleStamps, World().maleNames.size());
}

}  // namespace wymr
