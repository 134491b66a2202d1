// What every advice builder shares: the clan's derived quantities, the free ring members, the
// ways a line finds its speaker, and the lines themselves (ids of the counsel text table).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/record/clan.h"

namespace wymr {

namespace counsel {

inline bool Trait(const CPerson& p, int n) { return (p.traits >> n & 1u) != 0; }
inline double Skill(const CPerson& p, int k) { return p.SkillRating(k); }
inline double Rate(const CPerson& p, int key) { return p.Rating(key); }
// A skill by its key 1..7, else a derived rating (12..18).
inline double SkillOrRating(const CPerson& p, int key) { return key <= 7 ? Skill(p, key) : Rate(p, key); }
inline int Cut(double v) { return static_cast<int>(v); }
// The clan's plural name.
inline const std::string& Plural(int clan) { return ClanByIndex(clan)->pluralName; }
// 1 in n.
bool OneIn(int n);
std::string Num(long n);
// Whether the holy-mountain (44) and north-west kingdom (46) exploration omens still count:
// the copy taken when the omen came still equals its source.
bool ExplorationOmen44();
bool ExplorationOmen46();

// The rating keys of the best-at-skill searches: 1..7 a skill, 12..18 the derived ratings,
// and the Custom search's own ranking.
constexpr int kByCustom = 100;

struct Best {
    int slot = -1;       // the chosen member's slot when it is free, else -1
    int16_t person = -1;  // the chosen person, -1 for nobody
    double value = 0;
};

class Frame {
public:
    explicit Frame(CPlayerClan& clan);

    CPlayerClan& clan;
    int population, adults, sick, wounded, foodNeed, seasonIndex, situation;

    const CPerson* At(int slot) const { return clan.Person(clan.ring[slot]); }
    const CPerson& Member(int slot) const { return *At(slot); }
    bool Free(int slot) const { return !clan.advised[slot]; }

    // A line of the table, its slots filled with the pieces, to the member of the slot.
    void Say(int slot, const char* id, std::initializer_list<std::string> pieces = {});
    // A line made of several table texts: the first id names it.
    static std::string Text(const char* id, std::initializer_list<std::string> pieces = {});
    void SayText(int slot, const char* id, const std::string& text);
    // The best-at-skill search over the ring (it sets the chosen-person register).
    Best BestOf(int key, int16_t leaveOut = -1);
    // Each free member in slot order; f(slot, member).
    template <typename F>
    void EachFree(F f) {
        for (int s = 0; s < kRingSeats; ++s)
            if (Free(s)) f(s, Member(s));
    }
    // The lowest free member for which cond holds; -1 when none.
    template <typename F>
    int FirstFree(F cond) {
        for (int s = 0; s < kRingSeats; ++s)
            if (Free(s) && cond(Member(s))) return s;
        return -1;
    }
    // Situation code of the year (-1 none).
    bool Situation(int code) const { return situation == code; }
};

// A line that a row composes or picks: its id (the first of its texts) and its words; a null
// id says nothing.
struct Said {
    const char* id = nullptr;
    std::string words;
};
inline Said Words(const char* id, std::initializer_list<std::string> pieces = {}) { return {id, Frame::Text(id, pieces)}; }

// A row of a counsel table, tried for one member. Ask is what the rows read: it names the
// frame `f`, the member's slot `s`, and answers T(trait) and W(deity) for the member.
template <typename Ask>
struct Row {
    bool (*holds)(Ask&);
    const char* line;             // said as it stands
    Said (*say)(Ask&) = nullptr;  // else the line the row picks or composes
    bool Ask::*once = nullptr;    // a row with a flag is passed over once the flag is set, and sets it
};

template <int N, typename Ask>
bool HasTrait(Ask& a) { return a.T(N); }
template <int D, typename Ask>
bool WorshipsDeity(Ask& a) { return a.W(D); }
template <typename Ask>
bool Always(Ask&) { return true; }

// The first row that holds for the member speaks; true when one held. A row with neither a
// line nor a say has spoken itself, or stays silent, in holds.
template <typename Ask, size_t N>
bool SayFirstRow(const Row<Ask> (&rows)[N], Ask& a) {
    for (const Row<Ask>& row : rows) {
        if ((row.once && a.*row.once) || !row.holds(a)) continue;
        if (row.once) a.*row.once = true;
        if (row.line) {
            a.f.Say(a.s, row.line);
        } else if (row.say) {
            const Said said = row.say(a);
            if (said.id) a.f.SayText(a.s, said.id, said.words);
        }
        return true;
    }
    return false;
}

// Each free member in slot order speaks the first of the rows that holds (Ask's `p` points to
// the member asked).
template <typename Ask, size_t N>
void EachFreeSays(const Row<Ask> (&rows)[N], Ask& a) {
    a.f.EachFree([&](int s, const CPerson& p) {
        a.p = &p, a.s = s;
        SayFirstRow(rows, a);
    });
}

// "A, B and C", "A, B, and C" for more than two (the tribute sentence's joining).
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace counsel

}  // namespace wymr
