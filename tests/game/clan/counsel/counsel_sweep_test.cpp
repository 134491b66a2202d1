// Every screen's counsel over many drawn clans: each line a builder gives has its words in the
// sample table with every slot filled, and building the counsel changes nothing that is saved.
#include <random>

#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class CounselSweepTest : public CounselTest {
protected:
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
            ScriptVars[311].MakeSet();
            for (int c = 2; c <= 6; ++c)
                if (roll(0, 1)) ScriptVars[311].AddClan(c);
        }
        ScriptVarSetInt(80, roll(-1, 7));
        YearOmen = static_cast<int16_t>(roll(-1, 61));
        ScriptGameDate = static_cast<int16_t>(1335 * 11 + roll(0, 10));
        // The year's report is written: Sacred Time counsel draws no omen, which would be kept.
        p->lastReportYear = 1335;
    }
    std::vector<uint8_t> Saved() {
        return Written([this] {
            p->Save();
            SaveScriptVars();
        });
    }
};

TEST_F(CounselSweepTest, EveryLineHasWordsAndCounselChangesNothingSaved) {
    std::mt19937 g(44);
    int lines = 0;
    for (int round = 0; round < 120; ++round) {
        TearDown();
        SetUp();
        DrawClan(g);
        const std::vector<uint8_t> before = Saved();
        for (int kind = 0; kind <= 31; ++kind) {
            p->BuildAdvice(static_cast<ScreenT>(kind), 0);
            for (int s = 0; s < kRingSeats; ++s) {
                const std::string id = p->adviceLineIds[s];
                if (id.empty()) continue;
                ++lines;
                ASSERT_TRUE(CounselTexts().count(id)) << "no words for " << id;
                EXPECT_EQ(p->adviceTexts[s].find('{'), std::string::npos) << id << ": " << p->adviceTexts[s];
                EXPECT_FALSE(p->adviceTexts[s].empty()) << id;
            }
            for (int m = 1; m <= kRingSeats; ++m) EXPECT_STRNE(p->AdviceText(static_cast<int16_t>(m)), "");
        }
        ASSERT_EQ(Saved(), before) << "round " << round;
    }
    EXPECT_GT(lines, 5000);
}

}  // namespace
