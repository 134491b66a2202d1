// What the seven ring seats say about the scene's decision: the advice records the scene code
// appended are handed out to the persons they fit, and every seat left over gets a stock line.
#include <cmath>

#include "game/scene/dice/dice.h"
#include "game/scene/random/script_random.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// While this name is empty, ComposeAdvisorAnswers hands out no 'P' records.
std::string AdviceNamedAdvisor;

namespace {
constexpr uint32_t kDeity7 = 1u << 7;
constexpr uint32_t kTrait25 = 1u << 25;
constexpr char kYsmerel[] = "Ysmerel";

bool Worships7(const CAdvisor& p) { return (p.deityMask & kDeity7) != 0; }
// Cuts the rating to its whole part, so 3.9 counts as 3. A skill outside 1..7 rates 0, which keeps
// a record's parameter from indexing past the ratings.
int Rating(const CAdvisor& p, int skill) {
    return skill >= 1 && skill <= 7 ? static_cast<int>(std::trunc(p.ratings[skill - 1])) : 0;
}
}  // namespace

// Gives seat the line of record r and closes the seat. Records with empty text share the line of
// the nearest record before them that has one, so the whole group counts as used: with text in
// record 4 and none in 5 and 6, assigning 5 speaks the text of 4 and marks 4, 5 and 6.
void CScene::AssignAdvice(int r, int seat) {
    const CAdviceRecord& rec = advice.Record(r);
    // The skill comes from r itself, not from the group's head, since each record of a group has
    // its own kind and parameter.
    if (rec.kind == 'S' && rec.parameter >= 1 && rec.parameter <= 7) skillAdvised[rec.parameter - 1] = 1;
    int head = r;
    while (head > 0 && advice.Record(head).text.empty()) --head;
    advisorTexts[seat] = advice.Record(head).text;
    seatValues[seat] = advice.Record(head).value;
    answered[seat] = 1;
    adviceUsed[head] = 1;
    for (int k = head + 1; k < CAdviceTable::kCapacity && advice.Record(k).kind != 0 && advice.Record(k).text.empty(); ++k)
        adviceUsed[k] = 1;
}

// For each skill nobody has spoken on, finds the best open seat and then the most demanding unused
// 'S' record that seat can meet. Seats whose deity mask has bit 7 are left out. A skill that finds
// no record stays unadvised, so the later, looser round tries it again.
void CScene::SkillRound(int bonus, bool strict) {
    for (int k = 1; k <= 7; ++k) {
        if (skillAdvised[k - 1]) continue;
        int best = -1, bestValue = 0;
        for (int s = 0; s < 7; ++s) {
            const CAdvisor& p = ringPersons[s];
            if (!SeatOpen(s) || Worships7(p)) continue;
            const int v = Rating(p, k) + bonus;
            // A value of 2 is the least that counts, and on a tie the lower seat keeps its place.
            if (v <= 1 || (best >= 0 && v <= bestValue)) continue;
            bool higherElsewhere = false;
            // In the strict round a person speaks only on a top skill. The uncut ratings are
            // compared here, so 3.9 in another skill rules out 3.2 in this one though both cut to
            // 3.
            for (int j = 1; strict && j <= 7; ++j) higherElsewhere = higherElsewhere || (j != k && p.ratings[j - 1] > p.ratings[k - 1]);
            if (higherElsewhere) continue;
            best = s;
            bestValue = v;
        }
        if (best < 0) continue;
        int pick = -1, pickThreshold = -1;
        for (int r = 0; r < AdviceLength(); ++r) {
            const CAdviceRecord& rec = advice.Record(r);
            // With bestValue 4 and thresholds 2, 4 and 5 on offer, 5 is out of reach and 4 is
            // picked.
            if (rec.kind != 'S' || rec.parameter != k || adviceUsed[r] || rec.threshold > bestValue) continue;
            if (rec.threshold > pickThreshold) pick = r, pickThreshold = rec.threshold;
        }
        if (pick >= 0) AssignAdvice(pick, best);
    }
}

// Fills the seats still open from whatever records fit. The first pass uses unused records only;
// the second may repeat lines already given, so that fewer seats fall back to a stock line.
void CScene::HandOutRest(int bonus, bool firstPass) {
    const int n = AdviceLength();
    auto usable = [&](int r, uint8_t kind) {
        return advice.Record(r).kind == kind && (!firstPass || !adviceUsed[r]);
    };
    for (uint8_t kind : {uint8_t('R'), uint8_t('T')})
        for (int s = 0; s < 7; ++s) {
            if (!SeatOpen(s)) continue;
            const uint32_t mask = kind == 'R' ? ringPersons[s].deityMask : ringPersons[s].traits;
            for (int r = 0; r < n; ++r)
                if (usable(r, kind) && (static_cast<uint32_t>(advice.Record(r).parameter) & mask)) {
                    AssignAdvice(r, s);
                    break;
                }
        }
    // The '*' records fit anyone, so each goes to the lowest open seat. They are left out of the
    // second pass, where one record would be repeated by every seat still open.
    if (firstPass)
        for (int r = 0; r < n; ++r) {
            if (!usable(r, '*')) continue;
            for (int s = 0; s < 7; ++s)
                if (SeatOpen(s)) {
                    AssignAdvice(r, s);
                    break;
                }
        }
    // One toss serves the whole pass: the seats with deity bit 7 take part in the next loop
    // together or, unless trait 25 or a bonus lets them in, not at all.
    const bool odd = (ScriptRand() & 1) != 0;
    for (int s = 0; s < 7; ++s) {
        const CAdvisor& p = ringPersons[s];
        if (!SeatOpen(s) || !((p.traits & kTrait25) || bonus > 0 || (Worships7(p) && odd))) continue;
        int pick = -1, pickThreshold = -1;
        for (int r = 0; r < n; ++r) {
            if (!usable(r, 'S')) continue;
            const CAdviceRecord& rec = advice.Record(r);
            const int o = Worships7(p) && odd ? 1 : Rating(p, rec.parameter) + bonus;
            // Threshold 7 is a special case that fits the very weak and the strong: 1 and 4 pass,
            // 2 and 3 do not. Threshold 1 fits everyone.
            const bool fits = rec.threshold == 7 ? (o <= 1 || o >= 4) : rec.threshold == 1 || o >= rec.threshold;
            if (!fits) continue;
            // The random number is drawn only on a tie, so the order of these tests decides how
            // many numbers the script generator gives out.
            if (rec.threshold > pickThreshold || (rec.threshold == pickThreshold && (ScriptRand() & 1)))
                pick = r, pickThreshold = rec.threshold;
        }
        if (pick >= 0) AssignAdvice(pick, s);
    }
    for (int s = 0; s < 7; ++s) {
        const CAdvisor& p = ringPersons[s];
        if (!SeatOpen(s) || Worships7(p)) continue;
        int pick = -1, pickThreshold = 0;
        for (int r = 0; r < n; ++r) {
            if (!usable(r, 'S')) continue;
            const CAdviceRecord& rec = advice.Record(r);
            const int v = Rating(p, rec.parameter) + bonus;
            // Here threshold 7 fits only values from 4 up, and threshold 1 fits nobody.
            const bool fits = rec.threshold == 7 ? v >= 4 : rec.threshold != 1 && v >= rec.threshold;
            if (fits && v > pickThreshold) pick = r, pickThreshold = rec.threshold;
        }
        if (pick >= 0) AssignAdvice(pick, s);
    }
}

int CScene::AdviceLength() const {
    int n = 0;
    while (n < advice.Count() && advice.Record(n).kind != 0) ++n;
    return n;
}

// Closes all seats, opens those with someone to speak, then hands out records from the most
// specific to the most general: named persons, king, first seat, skills, and the rest. An assigned
// seat is closed to the later steps, so their order is the priority. With no records only
// advicePresent changes, and the seats and texts of the last call stay.
void CScene::ComposeAdvisorAnswers() {
    const int n = AdviceLength();
    advicePresent = n > 0;
    if (n == 0) return;
    const int bonus = ScriptVarGetInt(kVarAdvisorSkillBonus);
    CClanLink& clan = ClanLink();
    for (int s = 0; s < 7; ++s) {
        // Seats start closed, so one without a living, available person gets neither advice nor a
        // stock line.
        answered[s] = 1;
        ringPersons[s] = CAdvisor{};
        advisorTexts[s].clear();
        seatValues[s] = seatValuesA[s] = 0;
        skillAdvised[s] = 0;
    }
    for (uint8_t& used : adviceUsed) used = 0;
    if (ScriptVarGetInt(kVarSoleAdvisor) == 0) {
        for (int s = 0; s < 7; ++s)
            if (clan.RingSeat(s + 1, ringPersons[s]) && ringPersons[s].alive && ringPersons[s].available)
                answered[s] = 0;
    } else if (clan.PersonById(ScriptVars[kVarReturningLeader].PersonIndex(), ringPersons[0])) {
        answered[0] = 0;
    }
    auto firstOpenWhere = [&](auto match) {
        for (int s = 0; s < 7; ++s)
            if (SeatOpen(s) && match(ringPersons[s])) return s;
        return -1;
    };
    auto named = [](const char* name) { return [name](const CAdvisor& p) { return p.name == name; }; };
    // A seat closes with its first record, so when several 'P' records exist the earliest one
    // wins.
    for (int r = 0; r < n; ++r)
        if (advice.Record(r).kind == 'P' && !AdviceNamedAdvisor.empty())
            if (const int s = firstOpenWhere(named(AdviceNamedAdvisor.c_str())); s >= 0) AssignAdvice(r, s);
    for (int r = 0; r < n; ++r) {
        const CAdviceRecord& rec = advice.Record(r);
        if (rec.groupFlag != 1) continue;
        // For 'R' and 'T' the parameter is a bit mask, and one shared bit is enough; for 'S' it is
        // a skill number.
        const uint32_t param = static_cast<uint32_t>(rec.parameter);
        int s = -1;
        if (rec.kind == 'H') s = firstOpenWhere(named(kYsmerel));
        else if (rec.kind == 'R') s = firstOpenWhere([param](const CAdvisor& p) { return (p.deityMask & param) != 0; });
        else if (rec.kind == 'T') s = firstOpenWhere([param](const CAdvisor& p) { return (p.traits & param) != 0; });
        if (s >= 0) AssignAdvice(r, s);
    }
    for (int r = 0; r < n; ++r)
        if (advice.Record(r).kind == 'H')
            if (const int s = firstOpenWhere(named(kYsmerel)); s >= 0) AssignAdvice(r, s);
    if (const int king = clan.KingSeat(); king >= 1 && king <= 7 && SeatOpen(king - 1))
        for (int r = 0; r < n; ++r)
            if (advice.Record(r).kind == 'K') {
                AssignAdvice(r, king - 1);
                break;
            }
    if (SeatOpen(0))
        for (int r = 0; r < n; ++r)
            if (advice.Record(r).kind == 'C') {
                AssignAdvice(r, 0);
                break;
            }
    const int chosen = ScriptVars[kVarReturningLeader].PersonIndex();
    // SeatOpen is not asked here: an 'E' line replaces one the seat already has, and the last 'E'
    // record wins. Id 0 matches nobody, so an unset leader picks no empty seat.
    for (int r = 0; r < n; ++r)
        if (advice.Record(r).kind == 'E')
            for (int s = 0; s < 7; ++s)
                if (ringPersons[s].id != 0 && ringPersons[s].id == chosen) {
                    AssignAdvice(r, s);
                    break;
                }
    SkillRound(bonus, true);
    SkillRound(bonus, false);
    HandOutRest(bonus, true);
    HandOutRest(bonus, false);
    // The die in the loop below must match the number of lines. The last line stands twice, so two
    // of the eight rolls give it.
    static const char* const kStockLines[] = {"Whatever the rest of you decide.", "I'll go along with the ring's decision.",
                                              "This is a tough one.", "I don't have an opinion on this.",
                                              "I'm not sure about this.", "I don't know.", "I have nothing to add.",
                                              "I have nothing to add."};
    for (int s = 0; s < 7; ++s)
        if (SeatOpen(s)) advisorTexts[s] = kStockLines[RollDie(8) - 1];
}

// The pointer leads into advisorTexts and holds only until that text changes.
const char* CScene::AdvisorAnswerText(int k) { return k >= 1 && k <= 7 ? advisorTexts[k - 1].c_str() : ""; }

uint32_t CScene::AdvisorResponseMask(int k) {
    if (k < 1 || k > 7) return 0;
    uint32_t mask = 0;
    // Takes the digits from the right. Value 13 with responses 1, 2 and 3 active sets bits 2 and 0
    // (mask 5); with response 2 inactive, 3 moves up to second place and the mask is 3. Digit 0
    // and inactive responses add nothing.
    for (int v = seatValues[k - 1]; v > 0; v /= 10)
        if (const int ordinal = responses.ActiveOrdinalOf(v % 10); ordinal > 0) mask |= 1u << (ordinal - 1);
    return mask;
}

}  // namespace wymr
