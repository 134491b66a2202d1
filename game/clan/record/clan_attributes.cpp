// The clan, person and tribe attributes that scene code reads and writes: the scripts'
// window on the clan model, installed in the interpreter while clans exist. Each attribute
// is one row: how its load yields a value, and which value a store hands its setter.
#include <array>
#include <cmath>
#include <cstddef>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Rounds down, not towards zero, so 2.9 gives 2 and -0.5 gives -1. The setters that take v, v+ or
// the limited v see a number that has been through this step.
int16_t V(const CScriptValue& acc) { return static_cast<int16_t>(std::floor(acc.ToDouble())); }
// Takes an int so that the limiting happens before the value is narrowed: 200 becomes 75, -200
// becomes -75, and both ends of the range are allowed.
int16_t Limit75(int v) { return static_cast<int16_t>(v < -75 ? -75 : v > 75 ? 75 : v); }

// How a load puts the row's value into the accumulator; Custom rows load for themselves.
enum class Yield : uint8_t { Short, Int, YesNo, Real, Text, Custom };
// Which value a store hands its setter: the accumulator as a 16-bit number (v), v limited
// below by 0 (v+), v+ only up to 32000 (nothing stored above), v limited to -75..75, or
// yes/no (1 unless the accumulator is number 0 without text).
enum class Takes : uint8_t { None, V, VPlus, VPlusUpTo32000, Limit75, YesNo };

// A row holds plain function pointers, which lambdas without captures convert to, so whole tables
// can be built as constants. Only the getter that matches yield is set; the other getter pointers
// stay null, and Load relies on yield to pick the one that may be called.
template <typename T>
struct AttributeRow {
    // -1 marks a slot of the table that no row has filled; Row tests for it, so a real row must
    // have a number of 0 or more.
    int number = -1;
    // The factories below fill the members by position, with nullptr for the getters they skip. A
    // member that is added, removed or moved here therefore has to be matched in each of them.
    Yield yield = Yield::Custom;
    int (*value)(T&) = nullptr;          // Short, Int, YesNo
    double (*real)(T&) = nullptr;        // Real
    const char* (*text)(T&) = nullptr;   // Text
    void (*load)(T&, CScriptValue&) = nullptr;  // Custom: may load nothing
    // None has two uses: a row without a setter keeps it, and a row whose setter reads the
    // accumulator itself names it to say that the 16-bit argument is of no interest.
    Takes takes = Takes::None;
    // Null means that scripts can read the attribute but not write it; Store then returns without
    // effect. The setter gets the 16-bit value chosen by takes and also the untouched accumulator,
    // for texts, fractions and clan references.
    void (*store)(T&, int16_t, const CScriptValue&) = nullptr;

    // The factories tie each kind of yield to the one getter type that fits it, so a row made
    // through them cannot name Text and carry an int getter.
    static constexpr AttributeRow Short(int n, int (*f)(T&)) { return {n, Yield::Short, f}; }
    static constexpr AttributeRow Int(int n, int (*f)(T&)) { return {n, Yield::Int, f}; }
    static constexpr AttributeRow YesNo(int n, int (*f)(T&)) { return {n, Yield::YesNo, f}; }
    static constexpr AttributeRow Real(int n, double (*f)(T&)) { return {n, Yield::Real, nullptr, f}; }
    static constexpr AttributeRow Text(int n, const char* (*f)(T&)) { return {n, Yield::Text, nullptr, nullptr, f}; }
    static constexpr AttributeRow Custom(int n, void (*f)(T&, CScriptValue&)) {
        return {n, Yield::Custom, nullptr, nullptr, nullptr, f};
    }
    // Works on a copy and returns it, which lets a row be written as one constant expression, the
    // getter first and the setter chained behind it. Calling it without using the result changes
    // nothing.
    constexpr AttributeRow Stores(Takes t, void (*f)(T&, int16_t, const CScriptValue&)) const {
        AttributeRow r = *this;
        r.takes = t;
        r.store = f;
        return r;
    }
};

// The rows by attribute number (0..127), and a check that no number has two rows.
template <typename T, size_t N>
struct AttributeTable {
    // Takes the rows in whatever order they are listed and files each under its own number. A
    // second row with the same number would silently replace the first, and a number outside
    // 0..127 would index outside the array, so the rows have to pass NumbersAreUnique. N serves
    // only to accept a list of that length.
    explicit constexpr AttributeTable(const std::array<AttributeRow<T>, N>& rows) {
        for (const AttributeRow<T>& r : rows) byNumber[static_cast<size_t>(r.number)] = r;
    }
    // Indexed directly by attribute number, so a lookup needs no search. The size is fixed at 128
    // however few rows there are; the unused slots keep number -1.
    std::array<AttributeRow<T>, 128> byNumber{};

    // Gives null both for a number outside 0..127 and for a gap, such as 28 in the clan table.
    // Load and Store both go through here, so a script that names an unknown attribute causes no
    // access outside the array.
    const AttributeRow<T>* Row(int number) const {
        if (number < 0 || number >= 128 || byNumber[static_cast<size_t>(number)].number < 0) return nullptr;
        return &byNumber[static_cast<size_t>(number)];
    }
    // An unknown attribute leaves the accumulator as it was, so the script goes on with the
    // earlier value rather than with 0. A Custom row may do the same when it has nothing to refer
    // to.
    void Load(T& t, int number, CScriptValue& acc) const {
        const AttributeRow<T>* r = Row(number);
        if (!r) return;
        switch (r->yield) {
        // Cuts the getter's int down to 16 bits. A value that needs more, such as the bit mask of
        // clan attribute 50, has to be an Int row instead.
        case Yield::Short: acc.AssignShort(static_cast<int16_t>(r->value(t))); break;
        case Yield::Int: acc.AssignInt(r->value(t)); break;
        case Yield::YesNo: acc.AssignBool(r->value(t) != 0); break;
        case Yield::Real: acc.AssignDouble(r->real(t)); break;
        case Yield::Text: acc.AssignText(r->text(t)); break;
        case Yield::Custom: r->load(t, acc); break;
        }
    }
    // Converts the accumulator once, then passes the setter the form that its row asks for.
    // Attributes without a row or without a setter are ignored, and the script is not told.
    void Store(T& t, int number, const CScriptValue& acc) const {
        const AttributeRow<T>* r = Row(number);
        if (!r || !r->store) return;
        // For an accumulator of -3.2, v is -4 and vPlus is 0; for 7.9 both are 7. They are worked
        // out for every row, including those whose setter uses only acc.
        const int16_t v = V(acc), vPlus = v < 0 ? 0 : v;
        switch (r->takes) {
        // None shares the path of V: the setter still receives v, and simply leaves it unnamed.
        case Takes::None:
        case Takes::V: return r->store(t, v, acc);
        case Takes::VPlus: return r->store(t, vPlus, acc);
        case Takes::VPlusUpTo32000:
            // A number from 32001 to 32767 is dropped, not cut to 32000, so the attribute keeps
            // its old value. Negative numbers have already become 0 and are stored as such.
            if (vPlus <= 32000) r->store(t, vPlus, acc);
            return;
        case Takes::Limit75: return r->store(t, Limit75(v), acc);
        // Judged on the accumulator itself and not on v, because v loses fractions and text: 0.5
        // has a v of 0 but is not the number 0.
        case Takes::YesNo: return r->store(t, acc.IsTrue() ? 1 : 0, acc);
        }
    }
};

// Compares every pair of rows at compile time, so the cost falls on the build and not on the
// running game.
template <typename T, size_t N>
constexpr bool NumbersAreUnique(const std::array<AttributeRow<T>, N>& rows) {
    for (size_t i = 0; i < N; ++i) {
        // The range is part of the check because the table's constructor uses the number as an
        // index without testing it.
        if (rows[i].number < 0 || rows[i].number > 127) return false;
        for (size_t j = i + 1; j < N; ++j)
            if (rows[i].number == rows[j].number) return false;
    }
    return true;
}

// Makes a reference with the person tag in the upper 16 bits and the id in the lower 16, plus the
// sex and the name. It also makes this person's sex the subject's. When the clan has no such
// person, both the accumulator and the subject's sex stay as they were.
void LoadPersonRef(const CClan& clan, int id, CScriptValue& acc) {
    const CPerson* p = clan.Person(id);
    if (!p) return;
    // The mask keeps a negative id from spilling into the tag: -1 becomes 0xFFFF.
    acc = CScriptValue(kScriptPersonTag << 16 | (id & 0xFFFF), static_cast<uint16_t>(p->sex));
    // The text comes after the assignment, which replaces the whole accumulator and would
    // otherwise wipe the name out again.
    acc.SetText(p->name);
    ScriptSubjectSex = static_cast<uint16_t>(p->sex);
}

// Built like a person reference but with the tribe tag and a sex of 0, and it leaves the subject's
// sex alone. A null tribe, as for a clan that belongs to none, loads nothing.
void LoadTribeRef(const CTribe* t, CScriptValue& acc) {
    if (!t) return;
    acc = CScriptValue(kScriptTribeTag << 16 | (t->id & 0xFFFF), 0);
    acc.SetText(t->name);
}

// Clan numbers run from 1 to ClanCount. Callers pass stored fields straight in, so 0 or another
// number outside that range loads nothing.
void LoadClanRef(int clan, CScriptValue& acc) {
    if (clan >= 1 && clan <= ClanCount()) acc = ClanReference(clan);
}

// Only capital vowels count: "Elk" gives "an", while "elk" and an empty name give "a". The results
// are string literals, so the pointer stays valid for as long as the program runs.
const char* Article(const std::string& name) {
    const char c = name.empty() ? 0 : name[0];
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' ? "an" : "a";
}

// "king"/"queen" (capitalised for 103) by the sex, which becomes the subject's.
void LoadRulerWord(int attribute, int sex, CScriptValue& acc) {
    // Sex 1 gives the king's word and any other value the queen's. Unlike LoadPersonRef, this
    // always changes both the subject's sex and the accumulator.
    ScriptSubjectSex = static_cast<uint16_t>(sex);
    acc.AssignText(sex == 1 ? (attribute == 102 ? "king" : "King") : (attribute == 102 ? "queen" : "Queen"));
}

// The king of a tribe: the player's chosen king person while variable 233 holds, else the
// generic person carrying the king's sex.
void LoadKing(const CTribe& t, CScriptValue& acc) {
    // 1 is what stays in force if KingName leaves the variable as it is. The call has to come
    // before the reference is built, since sex is read there and again for the subject.
    int16_t sex = 1;
    const std::string name = t.KingName(sex);
    CPlayerClan* player = ThePlayerClan();
    // 255 is the generic person's id, used when the variable is not set and also when there is no
    // player clan to ask. In either case the name and sex still come from the tribe.
    const int id = ScriptVars[kVarHoldsKingship].IsTrue() && player ? player->kingPerson : 255;
    acc = CScriptValue(kScriptPersonTag << 16 | (id & 0xFFFF), static_cast<uint16_t>(sex));
    acc.SetText(name);
    ScriptSubjectSex = static_cast<uint16_t>(sex);
}

// The addressed clan c, the player clan p and p's relation record for c (index 0 for
// variable 0), which only relation attributes create.
struct ClanTarget {
    // Borrows both clans for the length of one load or store. For variable 0, c and p are the same
    // object, so a setter that changes c then changes the player's clan too.
    CClan& p;
    CClan& c;
    int16_t index;
    // A method rather than a member filled in beforehand, because asking for the relation can
    // create it. A row that has no need of the relation should not call this, and one that loads a
    // relation attribute may create the record just by reading.
    CClanRelation& Rel() { return p.Relation(index); }
};
using ClanRow = AttributeRow<ClanTarget>;

// The ten blessings that attribute 87 counts.
constexpr int kCountedBlessings[10][3] = {{5, 3, 1},  {5, 4, 2},  {8, 1, 0},  {8, 3, 1},  {8, 4, 3},
                                          {14, 2, 0}, {15, 1, 0}, {15, 4, 3}, {18, 2, 0}, {19, 1, 0}};

// A healthy count moved to v+: those above it fall sick (or are wounded) or recover, then
// the derived values follow the weaponthanes.
void SetSick(ClanTarget& t, int16_t v, const CScriptValue&) {
    // With 5 sick, a v of 8 moves 3 people from state 0 to state 2, and a v of 2 moves 3 back. An
    // equal count takes the second branch and moves nobody.
    const int16_t s = t.c.SickCount(true);
    if (v > s) t.c.MovePeople(static_cast<int16_t>(v - s), 0, 2);
    else t.c.MovePeople(static_cast<int16_t>(s - v), 2, 0);
    // Has to come after the move, which may have changed the healthy count that is read here; done
    // earlier, it would leave the derived values on the old figure.
    t.c.SetWeaponthanes(t.c.weaponthanes.healthy);
}
// Works like SetSick with state 3, except that recovery goes through HealWounded instead of a
// reverse move: with 4 wounded and a v of 1, three are healed.
void SetWounded(ClanTarget& t, int16_t v, const CScriptValue&) {
    const int16_t w = t.c.WoundedCount(true);
    if (v > w) t.c.MovePeople(static_cast<int16_t>(v - w), 0, 3);
    else t.c.HealWounded(static_cast<int16_t>(w - v));
    t.c.SetWeaponthanes(t.c.weaponthanes.healthy);
}

// Counts read with a unary plus: the rows' getters give int.
constexpr std::array kClanRows = {
    ClanRow::Short(0, [](ClanTarget& t) { return +t.c.TotalPopulation(); }),
    ClanRow::Text(1, [](ClanTarget& t) { return Article(t.c.name); }),
    ClanRow::YesNo(2, [](ClanTarget& t) { return +t.c.HasBlessing(1, 1, 1); }),
    ClanRow::Text(3, [](ClanTarget& t) { return t.c.WeaponWord(); }),
    ClanRow::Short(4, [](ClanTarget& t) { return +t.c.MilitaryStrength(); }),
    ClanRow::Short(5, [](ClanTarget& t) { return +Limit75(t.Rel().attitude); })
        .Stores(Takes::Limit75, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.p.SetAttitude(t.index, v); }),
    ClanRow::YesNo(6, [](ClanTarget& t) { return +(t.c.BlessingState(kDeityHealing, 2) == 1); }),
    ClanRow::YesNo(7, [](ClanTarget& t) { return +t.c.scriptFlag; })
        .Stores(Takes::YesNo, [](ClanTarget& t, int16_t b, const CScriptValue&) { t.c.scriptFlag = b != 0; }),
    ClanRow::Short(8, [](ClanTarget& t) { return +t.Rel().captivesTaken; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().captivesTaken = v; }),
    ClanRow::Short(9, [](ClanTarget& t) { return +t.c.cows; })
        .Stores(Takes::VPlusUpTo32000, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.cows = v; }),
    ClanRow::Custom(10, [](ClanTarget& t, CScriptValue& acc) { LoadPersonRef(t.c, t.c.EnsureChief(), acc); })
        .Stores(Takes::VPlus,
                [](ClanTarget& t, int16_t v, const CScriptValue& acc) {
                    // The player's clan hands the number to SetFirstSeat, 0 included. For another
                    // clan the number is tested before the text, so anything that comes to 0,
                    // negative numbers too, removes the person in the first seat even if a text
                    // comes with it.
                    if (t.c.IsPlayer()) t.c.SetFirstSeat(v);
                    else if (v == 0) t.c.RemoveFirstSeatPerson();
                    // Another clan's chief is renamed by the text; a bare number names nobody.
                    else if (acc.HasText())
                        if (CPerson* chief = t.c.Person(t.c.EnsureChief())) chief->SetName(acc.OwnText());
                }),
    ClanRow::Short(11, [](ClanTarget& t) { return +t.c.traits[0]; }),
    ClanRow::Short(12, [](ClanTarget& t) { return +t.c.traits[1]; }),
    ClanRow::Short(13, [](ClanTarget& t) { return +t.c.traits[2]; }),
    ClanRow::Short(14, [](ClanTarget& t) { return +t.c.traits[3]; }),
    ClanRow::Short(15, [](ClanTarget& t) { return +t.c.ChildCount(); })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetChildTotal(v); }),
    ClanRow::Short(16, [](ClanTarget& t) { return +t.c.clanType; }),
    ClanRow::Short(17, [](ClanTarget& t) { return +t.c.crafters.healthy; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetCrafters(v); }),
    ClanRow::Short(18, [](ClanTarget& t) { return +t.c.fields; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.fields = v; }),
    ClanRow::Short(19, [](ClanTarget& t) { return +t.c.scriptCount; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.scriptCount = v; }),
    ClanRow::Short(20, [](ClanTarget& t) { return t.c.MagicPoints(MagicArea::Diplomacy); }),
    ClanRow::YesNo(21, [](ClanTarget& t) { return +t.c.HasBlessing(5, 3, 1); }),
    ClanRow::YesNo(22, [](ClanTarget& t) { return +t.c.HasBlessing(5, 4, 2); }),
    ClanRow::Short(23, [](ClanTarget& t) { return +t.c.farmers.healthy; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.farmers.healthy = v; }),
    ClanRow::Short(24, [](ClanTarget& t) { return +t.p.FavorsOwedBy(t.index); }),
    ClanRow::Short(25, [](ClanTarget& t) { return +t.p.FavorsWeOwe(t.index); }),
    ClanRow::Short(26, [](ClanTarget& t) { return +t.c.food; })
        .Stores(Takes::VPlusUpTo32000, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.food = v; }),
    ClanRow::Short(27, [](ClanTarget& t) { return +t.c.FortificationRating(0); }),
    ClanRow::Short(29, [](ClanTarget& t) { return +t.c.goods; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetGoods(v); }),
    ClanRow::YesNo(30, [](ClanTarget& t) { return +(t.Rel().alliance > 0); })
        .Stores(Takes::YesNo, [](ClanTarget& t, int16_t b, const CScriptValue&) { t.Rel().alliance = b; }),
    ClanRow::YesNo(31, [](ClanTarget& t) { return +(t.Rel().feud > 0); })
        .Stores(Takes::YesNo, [](ClanTarget& t, int16_t b, const CScriptValue&) { t.p.SetFeud(t.index, b); }),
    // The sixth craft opens at the cost of a lesser one.
    ClanRow::YesNo(32, [](ClanTarget& t) { return +(t.c.crafts[5] >= 0); })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t v, const CScriptValue&) {
                    // Only the remainder is kept, so 257 stores 1. The remainder keeps its sign:
                    // storing -1 makes the attribute read as no, while storing 0 makes it read as
                    // yes, since the getter asks for 0 or more.
                    t.c.crafts[5] = static_cast<int16_t>(v % 256);
                    // The cost is one point of craft 1 if it has any, otherwise one of craft 0. It
                    // depends on v before the remainder was taken, so 256 also costs a point
                    // although it stores 0; 0 and negative numbers cost nothing.
                    if (v >= 1) --t.c.crafts[t.c.crafts[1] > 0 ? 1 : 0];
                }),
    ClanRow::YesNo(33, [](ClanTarget& t) { return +t.Rel().tradeRoute; })
        .Stores(Takes::YesNo, [](ClanTarget& t, int16_t b, const CScriptValue&) { t.Rel().tradeRoute = b != 0; }),
    ClanRow::Short(34, [](ClanTarget& t) { return +t.c.horses; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetHorses(v); }),
    ClanRow::Short(35, [](ClanTarget& t) { return +t.c.weaponthanes.healthy; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetWeaponthanes(v); }),
    ClanRow::Short(37, [](ClanTarget& t) { return +t.c.ActiveBlessingCount(8); }),
    ClanRow::YesNo(38, [](ClanTarget& t) { return +t.c.HasBlessing(8, 3, 1); }),
    ClanRow::YesNo(39, [](ClanTarget& t) { return +t.c.HasBlessing(8, 4, 3); }),
    ClanRow::Short(40, [](ClanTarget& t) { return +t.c.hunters.healthy; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.hunters.healthy = v; }),
    ClanRow::Short(42, [](ClanTarget& t) { return +t.c.HalfWeaponthanes(); }),
    ClanRow::YesNo(43, [](ClanTarget& t) { return +t.Rel().nearby; }),
    ClanRow::Short(44, [](ClanTarget& t) { return +t.c.standing; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.standing = v; }),
    ClanRow::Int(45, [](ClanTarget& t) { return int{t.Rel().contact}; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.p.SetContact(t.index, v); }),
    ClanRow::Custom(46, [](ClanTarget& t, CScriptValue& acc) { LoadClanRef(t.p.lastRaidMade.clan, acc); })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t, const CScriptValue& acc) {
                    // The other clan is taken from the reference in the accumulator, which is why
                    // v is ignored here.
                    t.c.RecordRaidMade(static_cast<int16_t>(acc.ClanIndex()), -4, 0);
                }),
    ClanRow::Custom(47, [](ClanTarget& t, CScriptValue& acc) { LoadClanRef(t.p.lastRaidSuffered.clan, acc); })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t, const CScriptValue& acc) {
                    t.c.RecordRaidSuffered(static_cast<int16_t>(acc.ClanIndex()), -4, 0);
                }),
    ClanRow::Custom(48, [](ClanTarget& t, CScriptValue& acc) { LoadPersonRef(t.c, t.c.EnsureLawPerson(), acc); }),
    ClanRow::Short(49, [](ClanTarget& t) { return +t.Rel().counter49; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().counter49 = v; }),
    ClanRow::Int(50, [](ClanTarget& t) { return static_cast<int>(1u << (t.c.mainDeity % 32)); }),
    ClanRow::YesNo(51, [](ClanTarget& t) { return +t.c.HasBlessing(kDeityChaos, 1, 1); }),
    ClanRow::Short(52, [](ClanTarget& t) { return +t.c.mood; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.mood = v; }),
    ClanRow::Short(53, [](ClanTarget& t) { return +t.c.farmersMood; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.farmersMood = v; }),
    ClanRow::Short(54, [](ClanTarget& t) { return +t.c.weaponthanesMood; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.weaponthanesMood = v; }),
    // Fewer footmen than there are: the rest are lost; more cannot be made so.
    ClanRow::Short(55, [](ClanTarget& t) { return +t.c.AvailableFootmen(kBattleRaidOnClan); })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t v, const CScriptValue&) {
                    // Counted with the same battle kind as the getter, so the number a script has
                    // read and lowered is compared with like.
                    const int16_t footmen = t.c.AvailableFootmen(kBattleRaidOnClan);
                    // With 30 footmen, a v of 22 kills 8 adults, 30 kills none, and 35 is ignored.
                    if (v <= footmen) t.c.KillAdults(static_cast<int16_t>(footmen - v), false);
                }),
    ClanRow::Text(56, [](ClanTarget& t) { return t.c.name.c_str(); })
        .Stores(Takes::None, [](ClanTarget& t, int16_t, const CScriptValue& acc) { t.c.SetName(acc.OwnText()); }),
    ClanRow::Short(57, [](ClanTarget& t) { return +Sat16(t.c.NobleCount(0) + t.c.nobles.healthy); })
        .Stores(Takes::VPlus,
                [](ClanTarget& t, int16_t v, const CScriptValue&) {
                    // The attribute is the sum of NobleCount(0) and the healthy nobles, but only
                    // the second part can be set, so the first is subtracted. With a NobleCount of
                    // 3, storing 10 leaves 7 healthy nobles; storing 2 leaves 0, and the attribute
                    // then reads 3, not 2.
                    const int n = v - t.c.NobleCount(0);
                    t.c.nobles.healthy = static_cast<int16_t>(n < 0 ? 0 : n);
                }),
    ClanRow::Short(59, [](ClanTarget& t) { return +t.Rel().favors; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.p.SetFavors(t.index, v); }),
    ClanRow::YesNo(60, [](ClanTarget& t) { return +t.c.HasBlessing(kDeityHunting, 2, 0); }),
    ClanRow::YesNo(61, [](ClanTarget& t) { return +t.c.HasBlessing(kDeityKingGod, 1, 0); }),
    ClanRow::YesNo(62, [](ClanTarget& t) { return +t.c.HasBlessing(kDeityKingGod, 3, 2); }),
    ClanRow::YesNo(63, [](ClanTarget& t) { return +t.c.HasBlessing(kDeityKingGod, 4, 3); }),
    ClanRow::Short(64, [](ClanTarget& t) { return +t.c.captivesHeld; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.captivesHeld = v; }),
    ClanRow::Short(65, [](ClanTarget& t) { return +t.c.HalfWeaponthanesDown(); }),
    ClanRow::Short(66, [](ClanTarget& t) { return +t.c.pasture; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.pasture = v; }),
    ClanRow::Text(67, [](ClanTarget& t) { return t.c.pluralName.c_str(); })
        .Stores(Takes::None, [](ClanTarget& t, int16_t, const CScriptValue& acc) { t.c.SetPluralName(acc.OwnText()); }),
    ClanRow::Short(68, [](ClanTarget& t) { return +t.c.PeopleCount(); }),
    ClanRow::Short(69, [](ClanTarget& t) { return +t.c.magic; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetMagic(v); }),
    ClanRow::Text(70, [](ClanTarget& t) { return t.c.MissileWord(); }),
    ClanRow::Custom(71,
              [](ClanTarget& t, CScriptValue& acc) {
                  // A ring entry is a person id. An empty first seat, or a holder who is not
                  // available at home, leaves the accumulator unchanged, so a script can still be
                  // holding its earlier value.
                  if (const CPerson* first = t.c.Person(t.c.ring[0]); first && first->IsAvailableAtHome())
                      LoadPersonRef(t.c, t.c.ring[0], acc);
              }),
    ClanRow::Custom(72,
              [](ClanTarget& t, CScriptValue& acc) {
                  // Stricter than attribute 104, which loads the king for any clan with a tribe:
                  // here the tribe must also pass KingNamedAndOpen.
                  if (const CTribe* tribe = TribeById(t.c.tribe); tribe && tribe->KingNamedAndOpen()) LoadKing(*tribe, acc);
              }),
    // A clan that owns treasure 68 keeps its king's friction at 3 or below.
    ClanRow::Short(73, [](ClanTarget& t) { return +t.c.kingFriction; })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t v, const CScriptValue&) {
                    // With the treasure, 7 is stored as 3 while 2 and -1 go in unchanged. The
                    // limit is applied only as this store happens; it does not touch a value
                    // already in the field.
                    t.c.kingFriction = t.c.treasures.TreasureOwned(68) && v > 3 ? 3 : v;
                }),
    ClanRow::Short(74, [](ClanTarget& t) { return +t.c.SickCount(true); }).Stores(Takes::VPlus, SetSick),
    ClanRow::Short(75, [](ClanTarget& t) { return +t.Rel().resentment; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().resentment = v; }),
    ClanRow::Short(76, [](ClanTarget& t) { return +t.c.thralls.healthy; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetThralls(v); }),
    ClanRow::YesNo(77, [](ClanTarget& t) { return +t.c.keepsThralls; }),
    ClanRow::Short(78,
             [](ClanTarget& t) {
                 // Adds crafts 2 to 6. That takes in the sixth craft, index 5, but not the crafts
                 // 0 and 1 from which attribute 32 takes its price.
                 const int16_t* k = t.c.crafts;
                 return +Sat16(k[2] + k[3] + k[4] + k[5] + k[6]);
             }),
    ClanRow::Custom(79, [](ClanTarget& t, CScriptValue& acc) { LoadPersonRef(t.c, t.c.BestEmissary(-2), acc); }),
    ClanRow::Custom(80, [](ClanTarget& t, CScriptValue& acc) { LoadTribeRef(TribeById(t.c.tribe), acc); })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.JoinTribe(v); }),
    ClanRow::Short(81, [](ClanTarget& t) { return +t.Rel().tributePaid; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().tributePaid = v; }),
    // 82 is the first tribute received, 84 the second, 83 the third.
    ClanRow::Short(82, [](ClanTarget& t) { return +t.Rel().tributeReceived[0]; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().tributeReceived[0] = v; }),
    ClanRow::Short(84, [](ClanTarget& t) { return +t.Rel().tributeReceived[1]; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().tributeReceived[1] = v; }),
    ClanRow::Short(83, [](ClanTarget& t) { return +t.Rel().tributeReceived[2]; })
        .Stores(Takes::V, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().tributeReceived[2] = v; }),
    ClanRow::YesNo(85, [](ClanTarget& t) { return +t.c.HasBlessing(18, 2, 0); }),
    ClanRow::YesNo(86, [](ClanTarget& t) { return +t.c.HasBlessing(19, 2, 1); }),
    ClanRow::Short(87,
             [](ClanTarget& t) {
                 // Asks c for each blessing in the list and adds up the answers, so a new entry in
                 // kCountedBlessings, with its array size raised, is counted without a change
                 // here.
                 int n = 0;
                 for (const auto& b : kCountedBlessings) n += t.c.HasBlessing(b[0], b[1], b[2]);
                 return n;
             }),
    ClanRow::Custom(88, [](ClanTarget& t, CScriptValue& acc) { LoadPersonRef(t.c, t.c.EnsureWarLeader(), acc); }),
    ClanRow::YesNo(89, [](ClanTarget& t) { return +t.c.enslaved; })
        .Stores(Takes::YesNo, [](ClanTarget& t, int16_t b, const CScriptValue&) { t.c.enslaved = b != 0; }),
    ClanRow::Short(90, [](ClanTarget& t) { return +t.c.wildLand; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.SetWildLand(v); }),
    ClanRow::Short(91, [](ClanTarget& t) { return +t.Rel().counter91; })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.Rel().counter91 = v; }),
    ClanRow::Short(92, [](ClanTarget& t) { return +t.c.WoundedCount(true); }).Stores(Takes::VPlus, SetWounded),
    ClanRow::Custom(104,
              [](ClanTarget& t, CScriptValue& acc) {
                  if (const CTribe* tribe = TribeById(t.c.tribe)) LoadKing(*tribe, acc);
              })
        .Stores(Takes::VPlus, [](ClanTarget& t, int16_t v, const CScriptValue&) { t.c.kingPerson = v; }),
    ClanRow::Custom(105,
              [](ClanTarget& t, CScriptValue& acc) {
                  // A tribe whose kingClan is not a valid clan number loads nothing, because
                  // LoadClanRef checks the range.
                  if (const CTribe* tribe = TribeById(t.c.tribe)) LoadClanRef(tribe->kingClan, acc);
              })
        .Stores(Takes::V,
                [](ClanTarget& t, int16_t, const CScriptValue& acc) {
                    // Changes the tribe and not the clan, so every clan with this tribe id sees
                    // the new king clan through its own attribute 105. A clan without a tribe
                    // ignores the store.
                    if (CTribe* tribe = TribeById(t.c.tribe)) tribe->ChooseKing(static_cast<int16_t>(acc.ClanIndex()));
                }),
    ClanRow::Short(107, [](ClanTarget&) { return 1; }),
};
// Checks the list before the table is built from it. Giving a new row a number already in use
// stops the build here instead of hiding the older row.
static_assert(NumbersAreUnique(kClanRows));
// The element type and length are deduced from the list. Since each row is filed by its number,
// their order in the list is free: 84 stands before 83.
constexpr AttributeTable kClanTable(kClanRows);

// The player clan's person p with the sex its reference carries (0 none).
struct PersonTarget {
    // Borrows the clan and the person for one load or store. The clan is needed beside the person
    // because seating someone writes to its ring.
    CClan& clan;
    CPerson& p;
    int16_t id;
    uint16_t carriedSex;
    // The sex carried by the reference goes before the person's own field, which is used only when
    // the reference carries 0.
    int Sex() const { return carriedSex ? carriedSex : p.sex; }
};
using PersonRow = AttributeRow<PersonTarget>;

// Attributes 94..101 in order: the skills Animals .. Magic, the status (99), Plants.
template <int kSkill>
constexpr PersonRow SkillRow(int number) {
    // The skill is a template argument because the lambdas must become plain function pointers and
    // so cannot capture it. Skills count from 1 for SkillRating and from 0 in the skills array,
    // hence the - 1 in the setter.
    return PersonRow::Real(number, [](PersonTarget& t) { return t.p.SkillRating(kSkill); })
        .Stores(Takes::None, [](PersonTarget& t, int16_t, const CScriptValue& acc) {
            // Reads the accumulator rather than the 16-bit value to keep fractions: 3.75 is stored
            // as 3.75, while 0.4 and negative numbers become 1.0.
            t.p.skills[kSkill - 1] = acc.ToDouble() < 1.0 ? 1.0 : acc.ToDouble();
        });
}

// A negative value seats the person in the first free ring seat; otherwise it is away for
// twice that many seasons (which frees its seat).
void StoreAbsence(PersonTarget& t, int16_t, const CScriptValue& acc) {
    // Doubling comes before the cut to a whole number, so 1.5 gives 3 seasons and 0.4 gives 0. A
    // plain 0 also comes here and sets the absence to 0 without seating anyone.
    if (acc.ToDouble() >= 0) return t.p.SetAbsentSeasons(static_cast<int16_t>(2 * acc.ToDouble()));
    // A seat counts as free when its entry names no person of the clan. If all seats are taken,
    // the loop ends and nothing changes.
    for (int seat = 0; seat < kRingSeats; ++seat)
        if (!t.clan.Person(t.clan.ring[seat])) {
            // The seat is recorded twice and both records must agree: the ring holds the person's
            // id by index from 0, and the person holds the seat number from 1, so ring[0] goes
            // with seat 1.
            t.clan.ring[seat] = t.id;
            t.p.SetRingSeat(static_cast<int16_t>(seat + 1));
            return;
        }
}

// Numbers have a meaning per table: 74 and 92 are counts for a clan but yes or no for a person.
// The status sits at 99 between the fifth and sixth skill, so skill and attribute numbers do not
// keep a constant distance.
constexpr std::array kPersonRows = {
    PersonRow::Custom(28,
              [](PersonTarget& t, CScriptValue& acc) {
                  // The subject's sex changes only when the reference carried one, but the
                  // accumulator gets an answer either way, from the person's own field if need be.
                  if (t.carriedSex) ScriptSubjectSex = t.carriedSex;
                  acc.AssignShort(static_cast<int16_t>(t.Sex()));
              }),
    PersonRow::YesNo(41, [](PersonTarget& t) { return +(t.p.absentSeasons != 0); }).Stores(Takes::None, StoreAbsence),
    PersonRow::Text(56, [](PersonTarget& t) { return t.p.name.c_str(); })
        .Stores(Takes::None,
                [](PersonTarget& t, int16_t, const CScriptValue& acc) {
                    SetNameStamp(acc.OwnText(), 0x7FFF);
                    t.p.SetName(acc.OwnText());
                }),
    PersonRow::YesNo(74, [](PersonTarget& t) { return +(t.p.sickSeasons > 0); }),
    PersonRow::YesNo(92, [](PersonTarget& t) { return +(t.p.woundedSeasons > 0); }),
    PersonRow::Short(93, [](PersonTarget& t) { return +t.p.age; })
        .Stores(Takes::V, [](PersonTarget& t, int16_t v, const CScriptValue&) { t.p.age = v; }),
    SkillRow<1>(94),
    SkillRow<2>(95),
    SkillRow<3>(96),
    SkillRow<4>(97),
    SkillRow<5>(98),
    PersonRow::Short(99, [](PersonTarget& t) { return +t.p.status; })
        .Stores(Takes::V, [](PersonTarget& t, int16_t v, const CScriptValue&) { t.p.SetStatus(v); }),
    SkillRow<6>(100),
    SkillRow<7>(101),
    PersonRow::Custom(102, [](PersonTarget& t, CScriptValue& acc) { LoadRulerWord(102, t.Sex(), acc); }),
    PersonRow::Custom(103, [](PersonTarget& t, CScriptValue& acc) { LoadRulerWord(103, t.Sex(), acc); }),
    PersonRow::Short(107, [](PersonTarget&) { return 1; }),
};
// The person numbers are checked on their own; they may repeat numbers of the clan or tribe table,
// which are separate arrays.
static_assert(NumbersAreUnique(kPersonRows));
constexpr AttributeTable kPersonTable(kPersonRows);

using TribeRow = AttributeRow<CTribe>;

// These rows work on the tribe directly, as they need neither the player clan nor a relation. Only
// 5 and 105 have setters, so scripts can read a tribe's name but not change it.
constexpr std::array kTribeRows = {
    TribeRow::Text(1, [](CTribe& t) { return Article(t.name); }),
    TribeRow::Short(5, [](CTribe& t) { return +t.scriptValue; })
        .Stores(Takes::V, [](CTribe& t, int16_t v, const CScriptValue&) { t.scriptValue = v; }),
    TribeRow::Text(56, [](CTribe& t) { return t.name.c_str(); }),
    TribeRow::Custom(67, [](CTribe& t, CScriptValue& acc) { LoadTribeRef(&t, acc); }),
    TribeRow::Custom(102, [](CTribe& t, CScriptValue& acc) { LoadRulerWord(102, t.KingSex(), acc); }),
    TribeRow::Custom(103, [](CTribe& t, CScriptValue& acc) { LoadRulerWord(103, t.KingSex(), acc); }),
    TribeRow::Custom(104, [](CTribe& t, CScriptValue& acc) { LoadKing(t, acc); }),
    TribeRow::Custom(105, [](CTribe& t, CScriptValue& acc) { LoadClanRef(t.kingClan, acc); })
        .Stores(Takes::V,
                [](CTribe& t, int16_t, const CScriptValue& acc) { t.ChooseKing(static_cast<int16_t>(acc.ClanIndex())); }),
    TribeRow::Short(106, [](CTribe& t) { return static_cast<int>(t.members.size()); }),
    TribeRow::Short(107, [](CTribe&) { return 1; }),
};
// As with the other two lists, this has to hold before the table below can index by number.
static_assert(NumbersAreUnique(kTribeRows));
constexpr AttributeTable kTribeTable(kTribeRows);

// Finds the addressed object, wraps it in a target on the stack and passes it to the matching
// table. It has no fields of its own, so nothing is remembered between calls. If the object does
// not exist, a load leaves the accumulator alone and a store does nothing.
class ClanAttributes : public CScriptAttributes {
public:
    // The player clan must exist even when another clan is addressed, because relation attributes
    // are read from its records. Clan 0 stands for the player clan itself.
    void LoadClan(int clan, int attribute, CScriptValue& acc) override {
        if (CClan* p = PlayerClan(); p && clan >= 0 && clan <= ClanCount()) {
            // The range test above has to come first, as the result of ClanByIndex is dereferenced
            // without a check. The index stays 0 for variable 0 and is not replaced by the player
            // clan's own number.
            ClanTarget t{*p, clan == 0 ? *p : *ClanByIndex(clan), static_cast<int16_t>(clan)};
            kClanTable.Load(t, attribute, acc);
        }
    }
    // Uses the same range and the same target as LoadClan, so a clan number that can be read can
    // also be written, as far as the attribute has a setter.
    void StoreClan(int clan, int attribute, const CScriptValue& acc) override {
        if (CClan* p = PlayerClan(); p && clan >= 0 && clan <= ClanCount()) {
            ClanTarget t{*p, clan == 0 ? *p : *ClanByIndex(clan), static_cast<int16_t>(clan)};
            kClanTable.Store(t, attribute, acc);
        }
    }
    // People are looked up in the player clan only, whatever clan the reference was made for. The
    // carried sex goes along for the attributes that depend on it: 28, 102 and 103.
    void LoadPerson(int person, uint16_t carriedSex, int attribute, CScriptValue& acc) override {
        CClan* c = PlayerClan();
        if (CPerson* p = c ? c->Person(person) : nullptr) {
            PersonTarget t{*c, *p, static_cast<int16_t>(person), carriedSex};
            kPersonTable.Load(t, attribute, acc);
        }
    }
    // No carried sex comes with a store, so the target gets 0; none of the person setters asks for
    // it.
    void StorePerson(int person, int attribute, const CScriptValue& acc) override {
        CClan* c = PlayerClan();
        if (CPerson* p = c ? c->Person(person) : nullptr) {
            PersonTarget t{*c, *p, static_cast<int16_t>(person), 0};
            kPersonTable.Store(t, attribute, acc);
        }
    }
    // Needs no player clan, only a tribe with that id.
    void LoadTribe(int tribe, int attribute, CScriptValue& acc) override {
        if (CTribe* t = TribeById(tribe)) kTribeTable.Load(*t, attribute, acc);
    }
    void StoreTribe(int tribe, int attribute, const CScriptValue& acc) override {
        if (CTribe* t = TribeById(tribe)) kTribeTable.Store(*t, attribute, acc);
    }

    // Writes only to the player clan; while there is none, the date is dropped.
    void RestartReminder(int16_t date) override {
        if (CPlayerClan* p = ThePlayerClan()) p->lastReminder56 = date;
    }
};

// One object serves all callers, which works because it holds no data between calls.
ClanAttributes g_attributes;

}  // namespace

// Hands out the same static object on every call. The caller does not own it and must not delete
// it.
CScriptAttributes* ClanScriptAttributes() { return &g_attributes; }

}  // namespace wymr
