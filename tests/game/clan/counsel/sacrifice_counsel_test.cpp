/*
 * Checks the advice given when a sacrifice to a chosen deity is planned. Most tests seat the same
 * four members, where seat 0 speaks of the offering, seat 1 gets a general magic line, and seats 2
 * and 3 show the rows under test. What the clan knows of the deity's blessings decides much of the
 * outcome, so tests fill or clear that deity's row in blessingKnowledge before calling Advise with
 * the deity number.
 */
#include <algorithm>

#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class SacrificeCounselTest : public CounselTest {
protected:
    void SetUp() override {
        CounselTest::SetUp();
        p->magic = 5;
        p->lastReportYear = 1335;
    }
    // The magician, the leader whom the deity rows leave out, and two plain members.
    void StandardRing(std::vector<double> third = kPlainSkills, std::vector<double> fourth = kPlainSkills,
                      uint32_t fourthDeities = 0) {
        // Seat 0 is best at Magic and seat 1 at Leadership unless a caller passes higher skills.
        // Tests read ids[2] and ids[3] for the members they shape through the arguments.
        Ring({{"Ana", 'f', 0, 0, WithSkill(kMagic, 3)},
              {"Bor", 'm', 0, 0, WithSkill(kLeadership, 3)},
              {"Cai", 'm', 0, 0, third},
              {"Dag", 'm', fourthDeities, 0, fourth}});
    }
    static bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
};

TEST_F(SacrificeCounselTest, OfferingByDeityAndTheUnknownTrickster) {
    struct Case {
        int16_t deity;
        const char* offer;
    };
    const Case cases[] = {{1, "sacrifice.offer_divination"}, {11, "sacrifice.offer_divination"}, {4, "sacrifice.offer_d4"},
                          {7, "sacrifice.offer_d7"},         {9, "sacrifice.offer_seven|sacrifice.offer_seven_more"}};
    for (const Case& c : cases) {
        StandardRing(kPlainSkills, kPlainSkills, Deities({7}));
        const std::vector<std::string> ids = Advise(kCounselSacrifice, c.deity);
        ExpectIds(ids, {c.offer}, "offering");
        EXPECT_TRUE(StartsWith(ids[1], "magic.")) << "the best leader is left to the Magic builder: " << ids[1];
        // Seat 1 is given its own result as the expected id, so it passes whatever general line it
        // drew and the comparison reaches seats 2 and 3. Either wording is accepted for both.
        if (c.deity == 7)
            ExpectIds(ids, {c.offer, ids[1], "sacrifice.d7_no_trickster|sacrifice.d7_need_trickster",
                            "sacrifice.d7_no_trickster|sacrifice.d7_need_trickster"},
                      "no blessing of the trickster known");
    }
}

TEST_F(SacrificeCounselTest, HealerRowsEndWithEveryoneWell) {
    for (int8_t& k : p->blessingKnowledge[3]) k = 1;
    StandardRing();
    // Row 3 is deity 4, and with all of it known both plain members fall through to the same
    // closing line. Unlike the omen line, this one may repeat within a build.
    ExpectIds(Advise(kCounselSacrifice, 4), {"sacrifice.offer_d4", "magic.upkeep", "sacrifice.d4_all_well", "sacrifice.d4_all_well"}, "all well");
}

TEST_F(SacrificeCounselTest, MysteriesPointsLetAMagicianSpeakOfThem) {
    struct Case {
        MagicArea area;
        const char* line;
    };
    const Case cases[] = {{MagicArea::Mysteries, "sacrifice.mysteries_devoted"}, {MagicArea::Quests, "sacrifice.magic_attracts"}};
    for (int8_t& k : p->blessingKnowledge[12]) k = 1;
    for (const Case& c : cases) {
        // The points of the previous case must go, or two areas would hold points at once and the
        // expected line would not show which of them caused it.
        std::fill(std::begin(p->clanFlags), std::end(p->clanFlags), uint8_t{0});
        p->clanFlags[MagicAreaSlot(c.area)] = 1;
        StandardRing(WithSkill(kMagic, 2));
        EXPECT_EQ(Advise(kCounselSacrifice, 13)[2], c.line) << static_cast<int>(c.area);
    }
}

TEST_F(SacrificeCounselTest, OmenRowsShareOneOnceFlag) {
    for (int8_t& k : p->blessingKnowledge[10]) k = 1;
    YearOmen = kOmenReputationSuffers;
    StandardRing();
    const std::vector<std::string> ids = Advise(kCounselSacrifice, 11);
    // Several omens share this id, so the text check below identifies the omen. Seats 2 and 3 are
    // equally plain members; only the flag set by the first speaker keeps the second from
    // repeating the line.
    EXPECT_EQ(ids[2], "magic.omen_ask");
    EXPECT_NE(p->adviceTexts[2].find("harm to our reputation"), std::string::npos) << p->adviceTexts[2];
    EXPECT_NE(ids[3], "magic.omen_ask") << "one omen line per build";
}

TEST_F(SacrificeCounselTest, AncestorsPointOutACurseByAnyOfItsSigns) {
    for (int8_t& k : p->blessingKnowledge[0]) k = 1;
    const uint32_t cursesTrait = 1u << 9;
    struct Case {
        const char* what;
        void (*sign)();
        bool cursed;
    };
    const Case cases[] = {
        {"no sign", [] {}, false},
        {"extra land", [] { ScriptVarSetInt(kVarExtraLand, 1); }, true},
        {"a curse scene pending", [] { QueueScene(1205, 3); }, true},
        {"a scene beside the curse scenes", [] { QueueScene(1208, 3); }, false},
    };
    for (const Case& c : cases) {
        // The pending queue and the script variable outlive one pass, so a sign from the last case
        // would make the next look cursed. The same two resets after the loop protect later tests.
        ClearPendingQueue();
        ScriptVarSetInt(kVarExtraLand, 0);
        c.sign();
        Ring({{"Ana", 'f', 0, 0, WithSkill(kMagic, 3)},
              {"Bor", 'm', 0, 0, WithSkill(kLeadership, 3)},
              {"Cai", 'm', 0, cursesTrait, kPlainSkills}});
        const std::vector<std::string> ids = Advise(kCounselSacrifice, 1);
        ASSERT_GE(ids.size(), 3u) << c.what;
        // Compares two truth values, so the cases without a sign also fail if the curse line
        // appears. Scene 1205 counts as a sign and 1208 does not.
        EXPECT_EQ(ids[2] == "sacrifice.d1_curse", c.cursed) << c.what << ": " << ids[2];
    }
    ClearPendingQueue();
    ScriptVarSetInt(kVarExtraLand, 0);
}


// The omens the selected deity answers, for the third member: deity 8's battle blessing is
// known by slot 0, 3 or 1; poor trading asks for the first of deity 9's three trade blessings not
// in force; deity 17's omens need no skill.
TEST_F(SacrificeCounselTest, OmensOfTheSelectedDeity) {
    struct Case {
        const char* what;
        int16_t deity, omen;
        std::vector<double> skills;
        void (*setup)(CPlayerClan&);
        const char* line;
    };
    const Case cases[] = {
        {"deity 8, slot 1 known", 8, 16, WithSkill(kCombat, 3),
         [](CPlayerClan& c) { for (int8_t& k : c.blessingKnowledge[7]) k = 0; c.blessingKnowledge[7][1] = 1; }, "magic.omen_ask"},
        {"deity 8, slot 2 known", 8, 16, WithSkill(kCombat, 3),
         [](CPlayerClan& c) { for (int8_t& k : c.blessingKnowledge[7]) k = 0; c.blessingKnowledge[7][2] = 1; },
         "magic.mysteries_short|magic.mysteries_suffer"},
        {"deity 9, the stall blessing in force", 9, 6, WithSkill(kBargaining, 3), [](CPlayerClan& c) { c.blessingCountdown[8][3] = 2; },
         "magic.omen_ask"},
        {"deity 9, all three in force", 9, 6, WithSkill(kBargaining, 3),
         [](CPlayerClan& c) { c.blessingCountdown[8][3] = c.blessingCountdown[8][0] = c.blessingCountdown[8][1] = 2; },
         "sacrifice.d9_spare_grain"},
        {"deity 17, poor calving", 17, 30, kPlainSkills, [](CPlayerClan&) {}, "magic.omen_ask"},
        {"deity 17, dry udders", 17, 32, kPlainSkills, [](CPlayerClan&) {}, "magic.omen_ask"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // All blessings start as known, and the setup then takes away or puts in force what its
        // case needs, so it must run after this loop. In the deity 8 cases it clears row 7 and
        // restores one slot: slot 1 is enough for the omen line, slot 2 is not.
        for (auto& deity : p->blessingKnowledge)
            for (int8_t& k : deity) k = 1;
        c.setup(*p);
        YearOmen = c.omen;
        StandardRing(c.skills);
        const std::vector<std::string> ids = Advise(kCounselSacrifice, c.deity);
        ExpectIds({ids[2]}, {c.line}, c.what);
    }
}

// Deity 8's oaths go to the best emissary (the best at Bargaining), not to the war leader.
TEST_F(SacrificeCounselTest, OathsGoToTheBestEmissary) {
    for (int8_t& k : p->blessingKnowledge[7]) k = 1;
    // Leadership 4 beats the 3 of seat 1, which makes seat 2 the war leader, and the nested call
    // gives the same member Combat 4. Seat 3 has Bargaining 3 and no other strength, so only that
    // skill can earn the oaths line.
    StandardRing(WithSkill(kCombat, 4, WithSkill(kLeadership, 4)), WithSkill(kBargaining, 3));
    const std::vector<std::string> ids = Advise(kCounselSacrifice, 8);
    EXPECT_NE(ids[2], "sacrifice.d8_oaths") << "the war leader";
    EXPECT_EQ(ids[3], "sacrifice.d8_oaths");
}

// Deity names in the lines on unknown mysteries take their sentence form.
TEST_F(SacrificeCounselTest, UnknownMysteriesNameTheDeityInASentence) {
    for (int8_t& k : p->blessingKnowledge[0]) k = 0;
    StandardRing(kPlainSkills, kPlainSkills, Deities({1}));
    Advise(kCounselSacrifice, 1);
    // Seat 3 worships deity 1, whose row was cleared above. The whole text is compared because the
    // name stands in mid-sentence, with its article in lower case.
    EXPECT_EQ(p->adviceTexts[3], "I can hardly call myself a god-talker of the Storm Father until we learn their blessings.");
}

}  // namespace
