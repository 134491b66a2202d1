// A player clan with a ring made to measure, the sample data's counsel texts, and the line ids
// each seat was given.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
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

class CounselTest : public clan_test::ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        PutBytes("rom/WyMr/counsel.txt", Bytes(clan_test::SampleDataText("WyMr/counsel.txt")));
        ASSERT_TRUE(LoadCounselTexts("rom://WyMr/counsel.txt")) << CounselTextError();
        YearOmen = -1;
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
    std::vector<std::string> Advise(ScreenT kind, int16_t deity = 0) {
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
    void RunScenarios(ScreenT kind, const std::vector<Scenario>& scenarios,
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
    CPlayerClan* p = nullptr;
};

}  // namespace counsel_test
