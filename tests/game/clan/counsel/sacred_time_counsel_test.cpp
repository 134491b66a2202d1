#include "game/scene/omen/year_omen.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class SacredTimeCounselTest : public CounselTest {
protected:
    void SetUp() override {
        CounselTest::SetUp();
        p->clanType = 1;
        p->mainDeity = 1;
        p->lastReportYear = 1335;
        p->magic = 4;
    }
};

TEST_F(SacredTimeCounselTest, NoMagicGivesOnlyTheBadYearLines) {
    p->magic = 0;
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
    EXPECT_EQ(YearOmen, -1) << "no omen is drawn without magic";
}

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

TEST_F(SacredTimeCounselTest, CropAllotmentEarmarksForTheHerds) {
    p->magic = 5;
    Ring({{"Ana", 'f', Deities({1, 3}), 0, kPlainSkills}, {"Bor", 'm', Deities({1, 17}), 0, kPlainSkills}});
    ExpectIds(Advise(kCounselSacredTime), {"sacred.crops_allot"}, "crops");
    EXPECT_EQ(p->adviceTexts[0],
              "Allot 2 to crop magic. Our herds are also important, so earmark 2 for them. Leave some magic available in "
              "case we need to call on the earth goddesses.");
}

TEST_F(SacredTimeCounselTest, OmenPatternOfAnUnknownBlessing) {
    YearOmen = 30;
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
        p->blessingKnowledge[16][0] = c.known;
        Ring({{"Ana", 'f', Deities({1}), 0, WithSkill(kAnimals, 3)}, {"Bor", 'm', Deities({1}), 0, WithSkill(kAnimals, 3)}});
        const std::vector<std::string> ids = Advise(kCounselSacredTime);
        ExpectIds(ids, {c.first}, "calving omen");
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
