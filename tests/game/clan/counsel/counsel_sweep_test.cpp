// Every screen's counsel over many drawn clans: each line a builder gives has its words in the
// sample table with every slot filled, and building the counsel changes nothing that is saved.
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class CounselSweepTest : public CounselTest {
protected:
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
            p->BuildAdvice(static_cast<CounselTopic>(kind), 0);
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
