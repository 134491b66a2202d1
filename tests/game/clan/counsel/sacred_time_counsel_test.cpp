/*
 * Checks which advice line each ring member gives for sacred time, and sometimes its exact words.
 * A test seats a ring, sets the clan's magic, knowledge and YearOmen, then calls Advise; the
 * returned ids and p->adviceTexts share the seat index. The first fixture runs whole scenarios for
 * one kind of clan, while the second uses CheckSeat to move a single skill, trait or magic value
 * across its limit. YearOmen and the script variables are globals, so they must be written before
 * Advise runs.
 */
#include <algorithm>

#include "game/scene/omen/year_omen.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class SacredTimeCounselTest : public CounselTest {
protected:
    void SetUp() override {
        // The base must run first, because the lines below write through p. A lastReportYear of
        // 1335 means the report is already made, which keeps Advise from drawing a new omen over
        // one that a test has set; the last test of this suite uses 1334 to get a draw.
        CounselTest::SetUp();
        p->clanType = kClanBalanced;
        p->mainDeity = 1;
        p->lastReportYear = 1335;
        p->magic = 4;
    }
};

TEST_F(SacredTimeCounselTest, NoMagicGivesOnlyTheBadYearLines) {
    p->magic = 0;
    // Year 0 leaves the report overdue, so the kOmenNone check at the end shows that zero magic
    // stops the draw, not a report already made.
    p->lastReportYear = 0;
    Ring({{"Ana", 'f', 0, 0, WithSkill(kMagic, 3)},
          {"Bor", 'm', Deities({4}), 0, kPlainSkills},
          {"Cai", 'f', Deities({4}), 0, kPlainSkills},
          {"Dag", 'm', 0, Traits({5}), kPlainSkills},
          {"Eir", 'm', Deities({15}), Traits({3}), kPlainSkills}});
    ExpectIds(Advise(kCounselSacredTime),
              {"sacred.nomagic_ancestors", "sacred.nomagic_d4_strength", "sacred.nomagic_none", "sacred.nomagic_t5_oh_no",
               "sacred.nomagic_d15_strong"},
              "no magic");
    EXPECT_EQ(YearOmen, kOmenNone) << "no omen is drawn without magic";
}

// SetUp gives 4 magic. Devoting 2 leaves 2, and the text names two rituals, war and trade; with
// deity 11 the share is 3, so 1 is left and war alone is named. Both cases give the same id, so
// only the text tells them apart.
TEST_F(SacredTimeCounselTest, DevoteLineEndsByWhatIsLeft) {
    struct Case {
        uint32_t thirdDeities;  // a worshipper of deity 11 raises the diplomacy area
        const char* text;
    };
    const Case cases[] = {
        {0, "Devote 2 to diplomacy. Then we should do rituals for war and trade."},
        {Deities({11}), "Devote 3 to diplomacy. Then we should do rituals for war"},
    };
    for (const Case& c : cases) {
        Ring({{"Ana", 'f', Deities({1, 9}), Traits({22}), kPlainSkills},
              {"Bor", 'm', Deities({1}), 0, kPlainSkills},
              {"Cai", 'm', c.thirdDeities | Deities({1}), 0, kPlainSkills}});
        ExpectIds(Advise(kCounselSacredTime), {"sacred.devote"}, c.text);
        EXPECT_EQ(p->adviceTexts[0], c.text);
    }
}

// Of the 5 magic, 2 go to crops and 2 to the herds, which leaves 1 for the closing advice to keep
// some available.
TEST_F(SacredTimeCounselTest, CropAllotmentEarmarksForTheHerds) {
    p->magic = 5;
    Ring({{"Ana", 'f', Deities({1, 3}), 0, kPlainSkills}, {"Bor", 'm', Deities({1, 17}), 0, kPlainSkills}});
    ExpectIds(Advise(kCounselSacredTime), {"sacred.crops_allot"}, "crops");
    EXPECT_EQ(p->adviceTexts[0],
              "Allot 2 to crop magic. Our herds are also important, so earmark 2 for them. Leave some magic available in "
              "case we need to call on the earth goddesses.");
}

TEST_F(SacredTimeCounselTest, OmenPatternOfAnUnknownBlessing) {
    YearOmen = kOmenPoorCalving;
    struct Case {
        int16_t clanType;  // a war clan has no mysteries area
        int8_t known;
        const char* first;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, "sacred.omen30_mysteries"},
        {1, 1, "sacred.omen30_counteract"},
    };
    for (const Case& c : cases) {
        p->clanType = c.clanType;
        // Rows of blessingKnowledge are deity numbers minus one, so row 16 belongs to deity 17.
        // For clan type 1, knowing slot 0 changes the expected id from omen30_mysteries to
        // omen30_counteract.
        p->blessingKnowledge[16][0] = c.known;
        Ring({{"Ana", 'f', Deities({1}), 0, WithSkill(kAnimals, 3)}, {"Bor", 'm', Deities({1}), 0, WithSkill(kAnimals, 3)}});
        const std::vector<std::string> ids = Advise(kCounselSacredTime);
        ExpectIds(ids, {c.first}, "calving omen");
        // Both members have the same deity and skills, so the second fits the omen row as well as
        // the first. Searching from position 0 matches only a prefix, hence npos means no omen
        // line.
        EXPECT_EQ(ids[1].rfind("sacred.omen", 0), std::string::npos) << "one omen line at most: " << ids[1];
    }
}

TEST_F(SacredTimeCounselTest, YearOmenIsDrawnWhenTheReportIsDue) {
    p->lastReportYear = 1334;
    Ring({{"Ana", 'f', Deities({1}), 0, kPlainSkills}});
    Advise(kCounselSacredTime);
    EXPECT_GE(YearOmen, 0);
}

}  // namespace

namespace {

using namespace counsel_test;

class SacredTimeBoundaryTest : public CounselTest {
protected:
    void SetUp() override {
        CounselTest::SetUp();
        p->lastReportYear = 1335;
        p->magic = 4;
    }
    using Setup = std::function<void(CPlayerClan&)>;
    // The last filler is the best at Custom (the chief's line goes to it), the leader in seat 0
    // fits no omen row below.
    static Setup Year(int omen, int16_t magic = 4, Setup more = {}) {
        // Captured by copy, because the setup is called after Year has returned. The extra setup
        // runs last and so can override the omen and magic set here.
        return [=](CPlayerClan& c) {
            c.persons[6].skills[kCustom - 1] = 5;
            YearOmen = static_cast<int16_t>(omen);
            c.magic = magic;
            if (more) more(c);
        };
    }
};

TEST_F(SacredTimeBoundaryTest, OmenRowsAndTheGeneralRows) {
    auto skill = [](int k, double v) { return Member{"Ask", 'm', 0, 0, WithSkill(k, v)}; };
    const Member woman = {"Ask", 'f', 0, 0, kPlainSkills}, man = {"Ask", 'm', 0, 0, kPlainSkills};
    // A leading ! marks an id the seat must not give, and a bar separates accepted alternatives.
    // Paired rows bracket the limits: Bargaining 3 speaks of riches and 2.9 does not, while crafts
    // needs more than 2, so 2.1 passes and 2 fails. For trait 14 the line changes between 7 and 8
    // magic.
    CheckSeat(kCounselSacredTime,
              {
                  {"riches, Bargaining 3", skill(kBargaining, 3), Year(5), "sacred.omen5_travel"},
                  {"riches, Bargaining 2.9", skill(kBargaining, 2.9), Year(5), "!sacred.omen5_travel"},
                  {"wealth, Bargaining 3", skill(kBargaining, 3), Year(35), "sacred.omen5_travel"},
                  {"crafts, Bargaining 2.1", skill(kBargaining, 2.1), Year(1), "sacred.omen1_crafts"},
                  {"crafts, Bargaining 2", skill(kBargaining, 2), Year(1), "!sacred.omen1_crafts"},
                  {"healthy babies, a woman", woman, Year(14), "sacred.omen14_health"},
                  {"healthy babies, a man", man, Year(14), "!sacred.omen14_health"},
                  {"bells or swords, trait 17", {"Ask", 'm', 0, Traits({17}), kPlainSkills}, Year(65), "sacred.omen65_bells_swords"},
                  {"diplomacy, Custom 2.5", skill(kCustom, 2.5), Year(38), "sacred.omen38_diplomacy"},
                  {"trait 14, magic 7", {"Ask", 'm', 0, Traits({14}), kPlainSkills}, Year(-1, 7), "sacred.t14_nothing"},
                  {"trait 14, magic 8", {"Ask", 'm', 0, Traits({14}), kPlainSkills}, Year(-1, 8), "sacred.t14_reserve"},
                  {"trait 23", {"Ask", 'm', 0, Traits({23}), kPlainSkills}, Year(-1), "sacred.t23_spend_all"},
                  {"a crop omen from a prior year", man, Year(-1, 4, [](CPlayerClan&) { ScriptVarSetInt(kVarLostRitesArea1, 1); }),
                   "sacred.prior_crops"},
                  {"a war omen from a prior year", man, Year(-1, 4, [](CPlayerClan&) { ScriptVarSetInt(kVarLostRitesArea7, 1); }),
                   "sacred.prior_war"},
                  {"quested recently, Magic 2.5", skill(kMagic, 2.5), Year(-1, 4, [](CPlayerClan&) { ScriptVarSetInt(kVarRecentMythwalk, 1); }),
                   "sacred.quested_recently|sacred.battle_idle"},
                  {"quested recently, Magic 2", skill(kMagic, 2), Year(-1, 4, [](CPlayerClan&) { ScriptVarSetInt(kVarRecentMythwalk, 1); }),
                   "!sacred.quested_recently"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)});
    // The Mythwalk the deity group asked for: every member fits, so the leader speaks (a woman
    // sits beside him, so the ring is not all men).
    for (double magicSkill : {3.5, 3.0})
        CheckSeat(kCounselSacredTime,
                  {{"a Mythwalk asked", woman, Year(57), magicSkill > 3 ? "sacred.omen57_light_bringers" : "sacred.omen57_return"}},
                  {"Lea", 'm', 0, 0, WithSkill(kMagic, magicSkill, WithSkill(kLeadership, 4))}, 0);
}

// A ring of seven men: the first free member with trait 15 or 12 speaks of the tradition, and
// one line is given at most; an empty seat gives none.
TEST_F(SacredTimeBoundaryTest, TraditionOfARingOfOneSex) {
    std::vector<Member> ring(7, Member{"Man", 'm', 0, 0, kPlainSkills});
    ring[2].traits = Traits({12});
    ring[4].traits = Traits({15});
    Ring(ring);
    std::vector<std::string> ids = Advise(kCounselSacredTime);
    EXPECT_EQ(ids[2], "sacred.tradition_women");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "sacred.tradition_men"), 0);
    // Rebuilds the clan so that nothing from the first Advise carries over. The local ring keeps
    // its traits, so the empty seat 6 is the only difference: the six left are still all men, yet
    // the line must not come.
    TearDown();
    SetUp();
    ring[6] = kEmptySeat;
    Ring(ring);
    ids = Advise(kCounselSacredTime);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "sacred.tradition_women"), 0);
}

}  // namespace
