// The frame of the advisors' counsel: preparing the seven slots, dispatching by topic,
// the stock answers of a member with nothing to say, and the bandit warning.
#include <algorithm>
#include <string>

#include "game/clan/counsel/counsel_frame.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/scene_text.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace counsel {

bool OneIn(int n) { return RollDie(n) == 1; }
std::string Num(long n) { return std::to_string(n); }
bool ExplorationOmen44() { return ScriptVarGetInt(kVarHolyMountainOmenCopy) == ScriptVarGetInt(kVarHolyMountainOmenSource); }
bool ExplorationOmen46() { return ScriptVarGetInt(kVarNorthwestOmenCopy) == ScriptVarGetInt(kVarNorthwestOmenSource); }

// The counts are taken once, here. Advice that changes the clan while the frame lives does not see
// them updated.
Frame::Frame(CPlayerClan& c) : clan(c) {
    adults = c.TotalPopulation();
    population = Sat16(adults + c.ChildCount());
    sick = c.SickCount(true);
    wounded = c.WoundedCount(true);
    foodNeed = c.FoodNeedUntilHarvest();
    // Two date steps share one index: a remainder of 7 gives 3, and the last remainder, 10, gives
    // 5 alone.
    seasonIndex = ScriptGameDate % 11 / 2;
    situation = YearOmen;
}

// The slot is tested before the text is composed, since composing overwrites the shared buffer.
// SayText tests again because it can be called directly with a finished text.
void Frame::Say(int slot, const char* id, std::initializer_list<std::string> pieces) {
    if (slot >= 0 && slot < kRingSeats && Free(slot)) SayText(slot, id, Text(id, pieces));
}

// Returns a copy, so the line survives when SayText assigns the same buffer again.
std::string Frame::Text(const char* id, std::initializer_list<std::string> pieces) {
    CTextBuffer& b = SharedTextBuffer();
    ComposeCounselLine(b, id, pieces);
    return b.Text();
}

void Frame::SayText(int slot, const char* id, const std::string& text) {
    if (slot < 0 || slot >= kRingSeats || !Free(slot)) return;
    CTextBuffer& b = SharedTextBuffer();
    b.AssignRange(text);
    clan.SetAdviceFromBuffer(b, static_cast<int16_t>(slot));
    clan.adviceLineIds[slot] = id;
}

// Finds the ablest member at home, leaving out one person if asked. A rating must be above 0 to
// count, and on a tie the earlier seat wins.
Best Frame::BestOf(int key, int16_t leaveOut) {
    Best best;
    double top = 0;
    for (int s = 0; s < kRingSeats; ++s) {
        const int16_t id = clan.ring[s];
        const CPerson* p = clan.Person(id);
        if (!p || !p->IsAvailableAtHome() || id == leaveOut) continue;
        // By custom, the ranking doubles the skill and adds 1 for worshippers of 11, but the value
        // handed back is the plain skill.
        double k = key == kByCustom ? Cut(2 * Skill(*p, kCustom)) + (p->Worships(11) ? 1 : 0) : SkillOrRating(*p, key);
        if (k > top) {
            top = k;
            best.person = id;
            best.value = key == kByCustom ? Skill(*p, kCustom) : k;
            best.slot = s;
        }
    }
    // Kept for code that asks who was found, and replaced by this search even when it finds
    // nobody.
    LastBestPerson() = best.person;
    LastBestPersonClan() = &clan;
    // The person and value stay valid when the seat has already spoken; only the slot becomes -1,
    // which Say ignores.
    if (best.slot >= 0 && !Free(best.slot)) best.slot = -1;
    return best;
}

// Two names give "A and B", three give "A, B, and C"; an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 < names.size() ? ", " : names.size() == 2 ? " and " : ", and ";
        out += names[i];
    }
    return out;
}

}  // namespace counsel

using counsel::Frame;

// A null text is stored as empty but still marks the seat as having advised; AdviceText later
// fills such a seat with a stock phrase.
void CPlayerClan::SetAdvice(const char* text, int16_t slot) {
    if (slot < 0 || slot >= kRingSeats) return;
    adviceTexts[slot] = text ? text : "";
    advised[slot] = true;
}

void CPlayerClan::SetAdviceFromBuffer(const CTextBuffer& buffer, int16_t slot) { SetAdvice(buffer.Text(), slot); }

// Clears the last counsel and then lets one topic fill the seats. The deity matters only for
// building and sacrifice. Seats left without a line get their answer in AdviceText.
void CPlayerClan::BuildAdvice(CounselTopic topic, int16_t deity) {
    for (int s = 0; s < kRingSeats; ++s) {
        // A seat starts as already advised and is opened only for a living member who is at home
        // and well, so empty seats and absent members get no line from the topic.
        advised[s] = true;
        const CPerson* p = Person(ring[s]);
        if (p && p->deathStage == 0 && p->status == kPersonHome && p->age > 0 && p->absentSeasons == 0 &&
            p->sickSeasons == 0 && p->woundedSeasons == 0)
            advised[s] = false;
        adviceTexts[s].clear();
        adviceLineIds[s] = "";
    }
    switch (topic) {
    case kCounselFood: AdviseFood(); break;
    case kCounselRelations: AdviseRelations(); break;
    case kCounselTrade: AdviseTrade(); break;
    case kCounselClan: AdviseClan(); break;
    case kCounselSlaughter: AdviseSlaughter(); break;
    case kCounselEmissary: AdviseEmissary(); break;
    case kCounselCaravan: AdviseCaravan(); break;
    case kCounselHunter: AdviseHunters(); break;
    case kCounselThrall: AdviseThralls(); break;
    case kCounselFeast: AdviseFeast(); break;
    case kCounselGifts: AdviseGifts(); break;
    case kCounselMoot: AdviseMoot(); break;
    case kCounselFarmer: AdviseFarmers(); break;
    case kCounselReorganize: AssignRingRemarks(); break;
    case kCounselWar:
    case kCounselFortify: AdviseWar(topic); break;
    case kCounselCattleRaid: AdviseCattleRaid(); break;
    case kCounselRaid: AdviseRaid(); break;
    case kCounselWeaponthane: AdviseWeaponthanes(); break;
    case kCounselMagic: AdviseMagic(); break;
    case kCounselSendMythwalk: AdviseSendMythwalk(); break;
    case kCounselBuild: AdviseBuild(deity); break;
    case kCounselSacrifice: AdviseSacrifice(deity); break;
    case kCounselSacredTime: AdviseSacredTime(); break;
    default: break;
    }
}

// Members count from 1, so member 3 reads slot 2. For a number outside the ring the pointer leads
// to one static string, which the next such call replaces.
const char* CPlayerClan::AdviceText(int16_t member) {
    static std::string outside;
    const int slot = member - 1;
    // A member number outside the ring has no slot of its own: it answers with a stock phrase.
    const bool inRing = slot >= 0 && slot < kRingSeats;
    std::string& text = inRing ? adviceTexts[slot] : outside;
    if (!inRing) outside.clear();
    if (text.empty()) {
        static constexpr const char* kStock[] = {"stock.1", "stock.2", "stock.3", "stock.4",
                                                 "stock.5", "stock.6", "stock.7"};
        const char* id = kStock[std::clamp(RollDie(7), 1, 7) - 1];
        const CPerson* p = inRing ? Person(ring[slot]) : nullptr;
        // Trait 6 always replaces the stock phrase by a hum, while trait 8 does so with its own
        // phrase half the time.
        if (p && counsel::Trait(*p, 6)) id = RollDie(2) == 1 ? "stock.hmm" : "stock.um";
        else if (p && counsel::Trait(*p, 8) && RollDie(2) == 1) id = "stock.dont_ask";
        if (inRing) {
            // Storing the phrase keeps the member's answer the same when asked again. It also
            // fills the string that text refers to, which is expanded below.
            SetAdvice(CounselText(id), static_cast<int16_t>(slot));
            adviceLineIds[slot] = id;
        } else {
            outside = CounselText(id);
        }
    }
    ExpandSceneText(text);
    return text.c_str();
}

// Picks the free member at home with the best rating to speak, and says nothing if none rates
// above 0. With no threat on the roads the member speaks only when always is set.
void CPlayerClan::AdviseOnBandits(bool always) {
    Frame f(*this);
    int slot = -1;
    double top = 0;
    f.EachFree([&](int s, const CPerson& p) {
        if (!p.IsAvailable() || p.absentSeasons != 0 || p.status != kPersonHome) return;
        const double r = counsel::Rate(p, 15);
        if (r > top) top = r, slot = s;
    });
    if (slot < 0) return;
    const int level = ScriptVarGetInt(kVarThreatRoads);
    if (level == 1 || level == 2) f.Say(slot, "bandits.fairly_safe");
    else if (level >= 3 && level <= 5) f.Say(slot, "bandits.extra_guards");
    else if (level >= 6) f.Say(slot, "bandits.infested");
    else if (always) f.Say(slot, "bandits.safe");
}

}  // namespace wymr
