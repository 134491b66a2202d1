// A player clan with a ring made to measure, the sample data's counsel texts, and the line ids
// each seat was given.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/clan_fixture.h"

namespace counsel_test {

using namespace wymr;

struct Member {
    const char* name = nullptr;  // null: an empty seat
    char sex = 'm';
    uint32_t deities = 0;
    uint32_t traits = 0;
    // Animals, Bargaining, Combat, Custom, Leadership, Magic, Plants
    std::vector<double> skills = {};
};
constexpr Member kEmptySeat = {};

// Every skill 1, or one of them set apart.
inline const std::vector<double> kPlainSkills = {1, 1, 1, 1, 1, 1, 1};
inline std::vector<double> WithSkill(int skill, double v, std::vector<double> s = kPlainSkills) {
    s[static_cast<size_t>(skill - 1)] = v;
    return s;
}
// The short names of the ring tables.
inline const std::vector<double>& kPlain = kPlainSkills;
inline std::vector<double> With(int skill, double v, std::vector<double> s = kPlainSkills) {
    return WithSkill(skill, v, s);
}

constexpr uint32_t Traits(std::initializer_list<int> bits) {
    uint32_t m = 0;
    for (int b : bits) m |= 1u << b;
    return m;
}
constexpr uint32_t Deities(std::initializer_list<int> ds) {
    uint32_t m = 0;
    for (int d : ds) m |= DeityBit(d);
    return m;
}

// One case of a screen's counsel: the ring, what the case changes, the ids per seat.
struct Scenario {
    const char* name;
    std::vector<Member> ring;
    std::function<void(CPlayerClan&)> setup;
    std::vector<std::string> lines;
};

// One member's line at a boundary a rule names: `want` is the line the seat gets ("" none,
// "a|b" either, "!a|b" any other).
struct Boundary {
    const char* what;
    Member asked;
    std::function<void(CPlayerClan&)> setup;
    const char* want;
};

class CounselTest : public clan_test::ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        PutBytes("rom/WyMr/counsel.txt", Bytes(clan_test::SampleDataText("WyMr/counsel.txt")));
        ASSERT_TRUE(LoadCounselTexts("rom://WyMr/counsel.txt")) << CounselTextError();
        YearOmen = kOmenNone;
        MakeWorld(6);
        ClearPendingQueue();
        InstallSceneFlow();
        p = ThePlayerClan();
        p->persons.clear();
        p->relations.clear();
        for (int16_t& s : p->ring) s = -1;
        p->farmers = {300, 0, 0, 0};
        p->weaponthanes = {20, 0, 0, 0};
        p->crafters = p->hunters = p->nobles = p->thralls = {};
        for (int16_t& c : p->children) c = 0;
        p->children[0] = 200;
        p->treasures = TreasureSet();
        p->goods = 100;
        p->food = 3000;
        p->cows = 900;
        p->horses = 40;
        p->fields = 40;
        p->pasture = 80;
        p->wildLand = 40;
        p->mood = p->farmersMood = p->weaponthanesMood = 30;
        p->mainDeity = 0;
        p->tribe = 0;
        p->holdsKingship = false;
        p->shrineMask = p->templeMask = p->greatTempleMask = p->otherHolyPlaceMask = 0;
        // Season index 1 of 1335.
        ScriptGameDate = 1335 * 11 + 2;
    }
    void TearDown() override {
        ClearPendingQueue();
        SetClanLink(nullptr);
        SetCounselTexts({});
        ClanTest::TearDown();
    }
    // Seats the members in slots 0.. (a null name leaves the seat empty).
    void Ring(const std::vector<Member>& members) {
        int16_t seats[kRingSeats] = {-1, -1, -1, -1, -1, -1, -1};
        for (size_t s = 0; s < members.size() && s < kRingSeats; ++s) {
            const Member& m = members[s];
            if (!m.name) continue;
            CPerson person = clan_test::MakePerson(1, m.name, m.sex, m.deities, {});
            for (size_t k = 0; k < 7 && k < m.skills.size(); ++k) person.skills[k] = m.skills[k];
            person.traits = m.traits;
            p->persons.push_back(person);
            seats[s] = static_cast<int16_t>(p->PersonCount());
        }
        p->SetRing(seats);
    }
    // Healthy farmers set so that the clan counts n adults (children left out) or n people.
    static void SetAdults(CPlayerClan& c, int n) { c.farmers.healthy = static_cast<int16_t>(c.farmers.healthy + n - c.TotalPopulation()); }
    static void SetPopulation(CPlayerClan& c, int n) { SetAdults(c, n - c.ChildCount()); }
    // Each case on a fresh world: a full ring of the leader in seat 0, the member asked in
    // seat 1 and five plain members (worshippers of deities 4, 7 and 9), 500 children; the
    // line of `seat` is checked (`deity`: the one a dialog has selected).
    void CheckSeat(CounselTopic kind, const std::vector<Boundary>& cases, Member leader = {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)},
                   int seat = 1, int16_t deity = 0) {
        for (const Boundary& b : cases) {
            TearDown();
            SetUp();
            p->mainDeity = 1, p->clanType = kClanBalanced;
            p->children[0] = 500;
            std::vector<Member> ring = {leader, b.asked};
            for (const char* n : {"Cai", "Dag", "Eir", "Fro", "Gud"}) ring.push_back({n, 'm', Deities({4, 7, 9}), 0, kPlainSkills});
            Ring(ring);
            if (b.setup) b.setup(*p);
            const std::string got = Advise(kind, deity)[static_cast<size_t>(seat)];
            const bool negated = b.want[0] == '!';
            const std::string alternatives = negated ? b.want + 1 : b.want;
            bool matched = false;
            for (size_t at = 0; at <= alternatives.size();) {
                const size_t bar = std::min(alternatives.find('|', at), alternatives.size());
                matched = matched || got == alternatives.substr(at, bar - at);
                at = bar + 1;
            }
            EXPECT_NE(matched, negated) << b.what << ": said " << got;
        }
    }
    std::vector<std::string> Advise(CounselTopic kind, int16_t deity = 0) {
        p->BuildAdvice(kind, deity);
        std::vector<std::string> ids;
        for (const char* id : p->adviceLineIds) ids.emplace_back(id);
        return ids;
    }
    // Expected ids per seat; "a|b" accepts either (a line chosen by a die), "" no line.
    static void ExpectIds(const std::vector<std::string>& got, const std::vector<std::string>& want, const char* what) {
        for (size_t s = 0; s < want.size(); ++s) {
            const std::string& w = want[s];
            bool ok = false;
            size_t at = 0;
            do {
                const size_t bar = w.find('|', at);
                ok = ok || got[s] == w.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
                at = bar == std::string::npos ? std::string::npos : bar + 1;
            } while (at != std::string::npos);
            EXPECT_TRUE(ok) << what << ": seat " << s << " said " << got[s] << ", expected " << w;
        }
    }
    // Each scenario on a fresh world; prepare runs before the ring is seated.
    void RunScenarios(CounselTopic kind, const std::vector<Scenario>& scenarios,
                      const std::function<void(CPlayerClan&)>& prepare = {}) {
        for (const Scenario& s : scenarios) {
            TearDown();
            SetUp();
            if (prepare) prepare(*p);
            Ring(s.ring);
            if (s.setup) s.setup(*p);
            ExpectIds(Advise(kind), s.lines, s.name);
        }
    }
    // A clan drawn from the generator: its ring, people, stores, moods, relations and year.
    void DrawClan(std::mt19937& g) {
        auto roll = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
        std::vector<Member> ring;
        for (int s = 0; s < kRingSeats; ++s) {
            if (roll(0, 9) == 0) {
                ring.push_back(kEmptySeat);
                continue;
            }
            Member m{"Member", roll(0, 1) ? 'm' : 'f', 0, 0, {}};
            m.deities = DeityBit(roll(1, 20)) | (roll(0, 2) == 0 ? DeityBit(roll(1, 20)) : 0);
            m.traits = 1u << roll(0, 30) | 1u << roll(0, 30);
            for (int k = 0; k < 7; ++k) m.skills.push_back(roll(0, 10) / 2.0);
            ring.push_back(m);
        }
        Ring(ring);
        for (int n = roll(0, 4); n > 0; --n) p->persons.push_back(clan_test::MakePerson(1, "Other", 'm', DeityBit(roll(1, 20)), {}));
        for (CPerson& person : p->persons) {
            person.kind = static_cast<int16_t>(roll(1, 10));
            person.age = static_cast<int16_t>(roll(14, 70));
            if (roll(0, 6) == 0) person.SetSickSeasons(1);
        }
        p->food = static_cast<int16_t>(roll(0, 2000));
        p->cows = static_cast<int16_t>(roll(0, 1500));
        p->horses = static_cast<int16_t>(roll(0, 60));
        p->goods = static_cast<int16_t>(roll(0, 300));
        p->fields = static_cast<int16_t>(roll(0, 80));
        p->pasture = static_cast<int16_t>(roll(0, 80));
        p->wildLand = static_cast<int16_t>(roll(0, 80));
        p->farmers = {static_cast<int16_t>(roll(0, 400)), 0, static_cast<int16_t>(roll(0, 40)), static_cast<int16_t>(roll(0, 40))};
        p->thralls = {static_cast<int16_t>(roll(0, 50)), 0, 0, 0};
        p->hunters = {static_cast<int16_t>(roll(0, 20)), 0, 0, 0};
        p->mood = static_cast<int16_t>(roll(-60, 60));
        p->farmersMood = static_cast<int16_t>(roll(-30, 40));
        p->weaponthanesMood = static_cast<int16_t>(roll(-30, 40));
        p->clanType = static_cast<int16_t>(roll(0, 2));
        p->mainDeity = static_cast<int16_t>(roll(1, 20));
        p->tribe = static_cast<int16_t>(roll(0, 1));
        p->holdsKingship = roll(0, 3) == 0;
        p->kingPerson = static_cast<int16_t>(roll(0, p->PersonCount()));
        for (int c = 2; c <= 6; ++c) {
            if (roll(0, 3) == 0) continue;
            CClanRelation& r = p->Relation(c);
            r.contact = 1;
            r.attitude = static_cast<int16_t>(roll(-80, 80));
            r.feud = roll(0, 3) == 0;
            r.alliance = !r.feud && roll(0, 3) == 0;
            r.favors = static_cast<int16_t>(roll(-3, 5));
            r.tradeRoute = roll(0, 2) == 0;
        }
        if (roll(0, 2) == 0) {
            ScriptVars[kVarTributePayers].MakeSet();
            for (int c = 2; c <= 6; ++c)
                if (roll(0, 1)) ScriptVars[kVarTributePayers].AddClan(c);
        }
        ScriptVarSetInt(kVarThreatRoads, roll(-1, 7));
        YearOmen = static_cast<int16_t>(roll(-1, 61));
        ScriptGameDate = static_cast<int16_t>(1335 * 11 + roll(0, 10));
        // The year's report is written: Sacred Time counsel draws no omen, which would be kept.
        p->lastReportYear = 1335;
    }
    CPlayerClan* p = nullptr;
};

}  // namespace counsel_test
