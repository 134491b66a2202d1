// The short texts in which the screens show the player's clan: morale, parties under way,
// the king, the crafts, the harvest forecast with the omen, the latest raids, the Sacred
// Time report and the developer status line. They are composed in the shared text buffer;
// the founding story and the omen's saga sentences are world content (lore keys).
#include <string>
#include <vector>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Empties the buffer and runs compose; a text too long for the buffer keeps what fitted.
template <typename Compose>
const char* Composed(Compose compose) {
    // The buffer is shared by all these texts, so a returned pointer holds its text only until the
    // next one is composed. A caller who needs two texts at once must copy the first.
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    // A throw ends compose at that point, so whatever stood after it is skipped too, including a
    // saga entry written from inside compose.
    try {
        compose(b);
    } catch (int) {
    }
    return b.Text();
}

// A clan by its index, a tribe by minus its id.
std::string OpponentName(int target) {
    // A target of 0 or more must be a valid clan index, since the result is used without a check.
    // A negative one is turned round, so -3 looks up tribe 3, and an unknown tribe gives an empty
    // name.
    if (target >= 0) return ClanByIndex(target)->pluralName;
    const CTribe* t = TribeById(-target);
    return t ? t->name : "";
}

// The targets of the pending parties of one kind, in queue order.
std::vector<int16_t> PartyTargets(int32_t kind) {
    // The targets are gathered before any text is composed because the callers need their number
    // first, to choose between the empty message, the singular and the plural.
    std::vector<int16_t> out;
    for (const CPendingScene& e : PendingScenes())
        if (e.kind == kind) out.push_back(e.mission.target);
    return out;
}

const char* MoraleWord(int16_t v) {
    // The order must match the indexes of MoraleWordIndex, from 0 for the best mood to 8 for the
    // worst.
    static constexpr const char* kWords[] = {"feel unshakeable", "are confident",   "feel secure",
                                             "feel resolved",    "are uncertain",   "are discontented",
                                             "are disgruntled",  "feel shaken",     "are despairing"};
    return kWords[MoraleWordIndex(v)];
}

// The latest records first, at most five.
int16_t NthLatestRaid(const std::vector<RaidRecord>& raids, int n, int32_t cattleWin) {
    // n counts from 1 for the newest record. Anything outside the list or beyond five gives 0, and
    // this test must come before the subtraction below.
    if (n < 1 || n > 5 || n > static_cast<int>(raids.size())) return 0;
    const RaidRecord& r = raids[raids.size() - n];
    // A cattle raid is reduced to 100 if its result equals cattleWin and 200 otherwise. Other
    // kinds hand back their stored result unchanged.
    if (r.kind == kMissionCattleRaid) return r.result == cattleWin ? 100 : 200;
    return static_cast<int16_t>(r.result);
}

const char* LatestRaidsText(const std::vector<RaidRecord>& raids) {
    return Composed([&](CTextBuffer& b) {
        // Same order and same limit of five as NthLatestRaid, so line n of this text belongs to
        // result n.
        for (size_t i = 0; i < raids.size() && i < 5; ++i) {
            if (i > 0) b.Append("\n");
            b.AppendRange(OpponentName(raids[raids.size() - 1 - i].clan));
        }
    });
}

// The omen's past-tense sentence for the saga: its own, else one by how good it was.
std::string OmenSagaSentence(int code) {
    // The key is the prefix with the code joined on, so code 12 looks up "omen_saga12".
    const std::string& own = WorldLore("omen_saga" + std::to_string(code));
    if (!own.empty()) return own;
    static constexpr const char* kByValue[] = {"omen_saga_very_bad", "omen_saga_bad", "omen_saga_neutral",
                                               "omen_saga_good"};
    // The offset maps values from -2 to 1 onto the four keys; a value outside that range would
    // read past the table.
    return WorldLore(kByValue[OmenValue(code) + 2]);
}

void AppendSentence(CTextBuffer& b, const std::string& text) {
    // Leaving early on an empty text also avoids a stray space.
    if (text.empty()) return;
    b.Append(" ");
    b.AppendRange(text);
}

}  // namespace

// The tests depend on their order: the bands from 0 up are taken from the top down, the negative
// ones from the bottom up, and what is left, -9 to -1, is 4. For example 15 gives 3, 16 gives 2,
// -19 gives 5 and -20 gives 6.
int MoraleWordIndex(int16_t v) {
    if (v > 50) return 0;
    if (v > 35) return 1;
    if (v > 15) return 2;
    if (v >= 0) return 3;
    if (v < -45) return 8;
    if (v < -30) return 7;
    if (v < -19) return 6;
    if (v < -9) return 5;
    return 4;
}

const char* CPlayerClan::FarmersMoraleWord() const { return MoraleWord(farmersMood); }
const char* CPlayerClan::WeaponthanesMoraleWord() const { return MoraleWord(weaponthanesMood); }

const char* CPlayerClan::CaravansText() {
    const std::vector<int16_t> targets = PartyTargets(kMissionCaravan);
    return Composed([&](CTextBuffer& b) {
        if (targets.empty()) return b.Assign("We have no caravans en route.");
        // Each further target is joined with "and the", so three targets read "the A and the B and
        // the C" without commas.
        b.Append(targets.size() == 1 ? "We sent a caravan to the " : "We have sent caravans to the ");
        for (size_t i = 0; i < targets.size(); ++i) {
            if (i > 0) b.Append(" and the ");
            b.AppendRange(OpponentName(targets[i]));
        }
        b.Append(".");
    });
}

const char* CPlayerClan::EmissaryText() {
    const std::vector<int16_t> targets = PartyTargets(kMissionEmissary);
    return Composed([&](CTextBuffer& b) {
        if (targets.empty()) return b.Assign("We have no emissaries en route.");
        for (size_t i = 0; i < targets.size(); ++i) {
            // The plural wording serves a single party as well, so unlike the caravans no count is
            // tested here.
            b.Append(i == 0 ? "We sent emissaries to the " : " and the ");
            b.AppendRange(OpponentName(targets[i]));
        }
        b.Append(".");
    });
}

const char* CPlayerClan::ExplorersText() {
    std::vector<int16_t> leaders;
    for (const CPendingScene& e : PendingScenes())
        if (e.kind == kMissionExploration) leaders.push_back(e.mission.leader);
    return Composed([&](CTextBuffer& b) {
        if (leaders.empty()) return b.Assign("We have no parties exploring.");
        for (size_t i = 0; i < leaders.size(); ++i) {
            if (i > 0) b.Append(" and ");
            if (const CPerson* p = Person(leaders[i])) b.AppendRange(p->name);
        }
        // The verb follows the number of parties, not the number of names that were found.
        b.Append(leaders.size() == 1 ? " is exploring." : " are exploring.");
    });
}

const char* CPlayerClan::KingText() {
    // A tribe below 1 means that the clan belongs to none, and the text is then empty instead of
    // saying that there is no king.
    const CTribe* t = tribe >= 1 ? TribeById(tribe) : nullptr;
    if (!t) return "";
    if (!t->KingNamedAndOpen()) return Composed([](CTextBuffer& b) { b.Assign("The tribe has no king."); });
    std::string king;
    // KingName fills in both values; sex then decides "king" or "queen" and the pronoun further
    // down.
    int16_t sex = 1;
    KingName(king, sex);
    return Composed([&](CTextBuffer& b) {
        b.Append("Our ");
        b.Append(sex == 1 ? "king" : "queen");
        b.Append(" is ");
        b.AppendRange(king);
        // The clan is named only if the ruler comes from another one.
        if (t->kingClan != index) {
            b.Append(" of the ");
            b.AppendRange(ClanByIndex(t->kingClan)->pluralName);
        }
        b.Append(". ");
        b.Append(sex == 1 ? "He" : "She");
        b.Append(" has ruled for ");
        // Dates count eleven steps to a year, and the division drops the rest: 37 steps since the
        // crowning read as 3 years, 10 steps as less than one.
        const int years = (ScriptGameDate - t->kingSince) / 11;
        if (years != 0) AppendCount(b, years, "year.", "years.");
        else b.Append("less than a year.");
    });
}

const char* CPlayerClan::TradeGoodsText() const {
    // The loop starts at 2, so the first two entries are never shown; they keep the names on the
    // same indexes as crafts.
    static constexpr const char* kCrafts[] = {"plain", "fancy", "Amulets", "Gems", "Greenware", "Iron", "Ivory"};
    return Composed([&](CTextBuffer& b) {
        bool first = true;
        for (int k = 2; k <= 6; ++k) {
            // Only a negative value hides a craft; zero is still listed.
            if (crafts[k] < 0) continue;
            if (!first) b.Append(", ");
            b.Append(kCrafts[k]);
            first = false;
        }
    });
}

// Asking for this text changes state: it may correct the year omen, writes the omen into the saga
// once a year, marks the year as reported and finally replaces some omens. It is not a plain
// getter to be called at will.
const char* CPlayerClan::HarvestForecastText() {
    const int16_t forecast = GameCalendar.forecast;
    // Only forecasts 1 and 7 have a sentence of their own. For the rest a die picks the wording,
    // so asking again may give a different sentence with the same meaning.
    const char* first = forecast == 1   ? "Our god-talkers warn that the coming harvest will be very poor."
                        : forecast == 7 ? "Our god-talkers forecast that the next harvest will be a good one."
                        : RollDie(2) == 1 ? "Our god-talkers predict a more or less normal harvest."
                                          : "Our god-talkers say that the omens indicate a typical harvest.";
    bool ringGap = false;
    // One seat without a person is enough for the warning.
    for (int16_t id : ring) ringGap = ringGap || Person(id) == nullptr;
    // The code is brought into range before the saga sentence and the omen text are looked up.
    if (YearOmen < 0 || YearOmen >= kOmenCodes) YearOmen = kOmenNoOmenReceived;
    const int year = GameYear();
    // SacredTimeReport tests this same year mark but does not set it. In the first year it must
    // therefore run before this method, or the founding story stays out of the saga.
    if (lastReportYear < year) {
        const std::string sentence = OmenSagaSentence(YearOmen);
        // The omen is entered under the following year, while the founding story goes under the
        // current one.
        if (!sentence.empty()) SagaLog().Append(sentence, year + 1);
    }
    lastReportYear = static_cast<int16_t>(year);
    const char* text = Composed([&](CTextBuffer& b) {
        b.Append(first);
        if (ringGap) b.Append("\n\nWe don't have a complete ring, so our clan magic is weak.");
        b.Append("\n\n");
        b.Append(OmenText());
    });
    // Omens shown once, which then count as the one they repeat; the Parts give these codes no
    // meaning of their own.
    switch (YearOmen) {
    // These replacements must come last, because the saga sentence above has to be chosen from the
    // omen's original code.
    case 35: YearOmen = kOmenGoodTrading; break;
    case 36: YearOmen = kOmenBadTrading; break;
    case 41:
    case 42: YearOmen = kOmenOmensOfBattle; break;
    default: break;
    }
    return text;
}

int16_t CPlayerClan::RaidMadeResult(int n) const { return NthLatestRaid(raidsMade, n, 1); }
int16_t CPlayerClan::RaidSufferedResult(int n) const { return NthLatestRaid(raidsSuffered, n, -1); }
const char* CPlayerClan::RaidsMadeText() const { return LatestRaidsText(raidsMade); }
const char* CPlayerClan::RaidsSufferedText() const { return LatestRaidsText(raidsSuffered); }

const char* CPlayerClan::SacredTimeReport() {
    const int year = GameYear();
    if (firstYear) {
        static constexpr const char* kClaims[] = {
            "claimed as much land as we needed, no more.", "claimed more land than we needed, to grow into.",
            "claimed lots more land than we probably needed.",
            "claimed huge tracts of land, far more than we could imagine ever needing."};
        return Composed([&](CTextBuffer& b) {
            b.AppendRange(WorldLore("founding_opening"));
            b.Append(", and ");
            // A claim outside 1 to 4 has no clause and is passed over, which also keeps the index
            // inside the table.
            if (landClaim >= 1 && landClaim <= 4) b.Append(kClaims[landClaim - 1]);
            b.Append(" We built a clan hall, some steads, and a");
            b.Append(TempleLevel(mainDeity) >= 2 ? " temple to " : " shrine to ");
            b.Append(WorldDeityName(mainDeity));
            b.Append(".");
            AppendSentence(b, WorldLore("founding_closing"));
            // The saga takes what the buffer holds at this moment. The paragraphs about the tribe
            // and the magic allocation are meant for the screen only, so they have to be appended
            // after this line.
            if (lastReportYear < year) SagaLog().Append(b.Text(), year);
            b.Append("\n\n");
            b.AppendRange(WorldLore(tribe <= 0 ? "founding_no_tribe" : "founding_tribe"));
            b.Append("\n\nIt's now time for the annual allocation of our clan magic.");
            b.AppendChars(1, "");
        });
    }
    return Composed([&](CTextBuffer& b) {
        if (newbornsThisYear == 0) {
            b.Append("No babies were born! ");
        } else {
            AppendCount(b, newbornsThisYear, "baby was", "babies were");
            b.Append(" born. ");
        }
        // Without new adults the sentence is left out altogether, unlike the births, which have a
        // wording for none.
        if (adultsAdded > 0) {
            b.Append("We initiated ");
            if (adultsAdded == 1) {
                b.Append("one child as an adult.");
            } else {
                AppendNumber(b, adultsAdded);
                b.Append(" children as adults.");
            }
        }
        // The changes are measured against the figures in yearStart, where slot 5 holds the
        // people, 0 the cattle and 3 the horses. With 612 people now and 600 then, the change is
        // 12.
        const int people = PeopleCount() - yearStart[5], cattle = cows - yearStart[0], herd = horses - yearStart[3];
        b.Append("\n\nThe clan has ");
        AppendChange(b, people);
        // The noun depends on the size of the change, not its direction: both 1 and -1 take
        // "person", while 0 takes "people".
        b.Append(people == 1 || people == -1 ? " person, " : " people, ");
        AppendChange(b, cattle);
        b.Append(" head of cattle, and ");
        AppendChange(b, herd);
        b.Append(herd == 1 || herd == -1 ? " horse" : " horses");
        b.Append(" than we did last Sacred Time.");
        b.Append("\n\nWe produced ");
        AppendNumber(b, foodMadeThisYear);
        b.Append(" and ate ");
        AppendNumber(b, foodEatenThisYear);
        b.Append(" Bushels of food.");
        if (foodSpoiledThisYear > 0) {
            b.Append(" ");
            AppendNumber(b, foodSpoiledThisYear);
            b.Append(" were lost due to spoilage.");
        }
        b.Append("\n\nOur crafters produced ");
        AppendCount(b, goodsMadeThisYear, "cow", "cows");
        b.Append(" worth of goods. Our market made a profit of ");
        AppendCount(b, goodsTradedThisYear, "cow", "cows");
        b.Append(" worth of goods.");
        b.Append("\n\nMaintaining our shrines and temples took ");
        // The upkeep is read from script variables, not from fields of the clan as the other
        // yearly figures are.
        AppendCount(b, ScriptVarGetInt(kVarHolyPlaceCowsCost), "cow", "cows");
        b.Append(" and goods worth ");
        AppendNumber(b, ScriptVarGetInt(kVarHolyPlaceGoodsCost));
        b.Append(" cows.");
        b.AppendChars(1, "");
    });
}

const char* CPlayerClan::StatusLine() const {
    return Composed([&](CTextBuffer& b) {
        // Each label carries its own separator, a comma or a carriage return, so the loop adds
        // none and the order of the table is the layout of the text.
        const struct {
            const char* label;
            long value;
        } kFields[] = {{"farmerMorale: ", farmersMood},      {", warriorMorale: ", weaponthanesMood},
                       {", thrallMorale: ", ScriptVarGetInt(kVarThrallMorale)}, {", mood: ", mood},
                       {"\rvictory: ", ScriptVarGetInt(kVarVictories)}, {", kingship: ", standing}};
        for (const auto& f : kFields) {
            b.Append(f.label);
            AppendNumber(b, f.value);
        }
        b.Append("\r");
        AppendCount(b, yearsAsClanType, "year", "years");
        b.Append(" as clan type\r");
    });
}

}  // namespace wymr
