/*
 * Checks how the ring's advice is filled, read and worded. BuildAdvice starts a new round: it
 * settles which seats are free and empties the slots, so it comes before each step that expects a
 * clean ring. SetAdvice and AdviseOnBandits can then fill single slots, and AdviceText reads one,
 * falling back to a stock phrase that it keeps until the next build. Slots and seats count from 0,
 * but AdviceText takes members from 1. The last test covers the shared table that turns line ids
 * into text.
 */
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;
using clan_test::ClanTest;

// A true entry in advised means that the seat can no longer be given a line. Sickness, a wound,
// absence, status 3 and death stage 1 each rule a member out, and so does the empty seventh seat;
// only Ana in seat 0 stays free.
TEST_F(CounselTest, OnlyMembersWhoCanSpeakAreFree) {
    Ring({{"Ana", 'f', 0, 0, kPlain}, {"Bor", 'm', 0, 0, kPlain}, {"Cai", 'm', 0, 0, kPlain}, {"Dag", 'm', 0, 0, kPlain},
          {"Eir", 'f', 0, 0, kPlain}, {"Fro", 'm', 0, 0, kPlain}});
    p->Person(2)->SetSickSeasons(2);
    p->Person(3)->SetWoundedSeasons(1);
    p->Person(4)->SetAbsentSeasons(1);
    p->Person(5)->status = 3;
    p->Person(6)->deathStage = 1;
    p->BuildAdvice(kCounselNone, 0);
    const bool want[kRingSeats] = {false, true, true, true, true, true, true};
    for (int s = 0; s < kRingSeats; ++s) EXPECT_EQ(p->advised[s], want[s]) << "seat " << s;
}

TEST_F(CounselTest, ScreensWithoutCounselLeaveEveryMemberToTheStockPhrases) {
    Ring({{"Ana", 'f', Deities({4}), 0, {3, 3, 3, 3, 3, 3, 3}}, {"Bor", 'm', 0, 0, kPlain}});
    const std::vector<std::string> stock = {"stock.1", "stock.2", "stock.3", "stock.4", "stock.5", "stock.6", "stock.7"};
    for (CounselTopic kind : {kCounselNone, CounselTopic(7), CounselTopic(8), CounselTopic(9), CounselTopic(10),
                               CounselTopic(17), CounselTopic(30)}) {
        p->BuildAdvice(kind, 0);
        for (int m = 1; m <= kRingSeats; ++m) {
            EXPECT_EQ(p->adviceTexts[m - 1], "") << kind;
            const std::string text = p->AdviceText(static_cast<int16_t>(m));
            EXPECT_NE(std::find(stock.begin(), stock.end(), p->adviceLineIds[m - 1]), stock.end()) << kind << " member " << m;
            EXPECT_EQ(text, CounselText(p->adviceLineIds[m - 1]));
            EXPECT_EQ(p->AdviceText(static_cast<int16_t>(m)), text) << "the fallback stays until the next build";
        }
    }
}

TEST_F(CounselTest, SickRingGetsNoBuilderLine) {
    Ring({{"Ana", 'f', Deities({4}), 0, {3, 3, 3, 3, 3, 3, 3}}, {"Bor", 'm', Deities({4}), 0, {3, 3, 3, 3, 3, 3, 3}}});
    // With both members sick no seat is free, so the build leaves every id empty in spite of their
    // skills. Asking member 1 still gives the fallback phrase.
    for (int id = 1; id <= 2; ++id) p->Person(id)->SetSickSeasons(1);
    const std::vector<std::string> ids = Advise(kCounselClan);
    for (const std::string& id : ids) EXPECT_EQ(id, "");
    EXPECT_STRNE(p->AdviceText(1), "");
}

TEST_F(CounselTest, TraitMembersReplaceTheStockPhrase) {
    Ring({{"Ana", 'f', 0, Traits({6}), kPlain}, {"Bor", 'm', 0, Traits({8}), kPlain}});
    for (int round = 0; round < 20; ++round) {
        p->BuildAdvice(kCounselNone, 0);
        p->AdviceText(1);
        p->AdviceText(2);
        const std::string first = p->adviceLineIds[0], second = p->adviceLineIds[1];
        EXPECT_TRUE(first == "stock.hmm" || first == "stock.um") << first;
        EXPECT_TRUE(second == "stock.dont_ask" || second.rfind("stock.", 0) == 0) << second;
    }
    p->BuildAdvice(kCounselNone, 0);
    // The order of the two dice matters: the first drawn chooses the stock phrase and the second
    // decides on the trait line.
    dice.Die(3);  // the stock phrase
    dice.Die(1);  // the trait line
    EXPECT_STREQ(p->AdviceText(2), "Don't ask me.");
    dice.Die(5);
    dice.Die(2);
    EXPECT_STREQ(p->AdviceText(3), "I don't have anything to say right now.") << "an empty seat has no trait line";
    EXPECT_STRNE(p->AdviceText(0), "") << "a member outside the ring still answers";
    EXPECT_STRNE(p->AdviceText(9), "");
}

TEST_F(CounselTest, SetAdviceReplacesTheSlotsText) {
    p->SetAdvice("first", 2);
    p->SetAdvice("second", 2);
    EXPECT_EQ(p->adviceTexts[2], "second");
    EXPECT_TRUE(p->advised[2]);
    p->SetAdvice("ignored", 7);
    p->SetAdvice("ignored", -1);
    SharedTextBuffer().Assign("from the buffer");
    p->SetAdviceFromBuffer(SharedTextBuffer(), 0);
    EXPECT_STREQ(p->AdviceText(1), "from the buffer");
}

// Bor and Cai are equal and better than Ana, and the tie goes to the earlier seat, so slot 1 gets
// the line. Levels 1 and 2 count as fairly safe, 3 to 5 ask for extra guards and 6 or more is
// infested. At 0 or below there is a line only when the caller asks for one always.
TEST_F(CounselTest, BanditWarningGoesToTheBestHunterByRoadLevel) {
    Ring({{"Ana", 'f', 0, 0, {2, 1, 2, 1, 1, 1, 2}}, {"Bor", 'm', 0, 0, {3, 1, 3, 1, 1, 1, 3}},
          {"Cai", 'm', 0, 0, {3, 1, 3, 1, 1, 1, 3}}});
    struct Case {
        int level;
        bool always;
        const char* line;
    } cases[] = {{0, false, ""},
                 {0, true, "bandits.safe"},
                 {-2, true, "bandits.safe"},
                 {1, false, "bandits.fairly_safe"},
                 {2, false, "bandits.fairly_safe"},
                 {3, false, "bandits.extra_guards"},
                 {5, true, "bandits.extra_guards"},
                 {6, false, "bandits.infested"},
                 {40, false, "bandits.infested"}};
    for (const Case& c : cases) {
        p->BuildAdvice(kCounselNone, 0);
        ScriptVarSetInt(kVarThreatRoads, c.level);
        p->AdviseOnBandits(c.always);
        ExpectIds({p->adviceLineIds, p->adviceLineIds + kRingSeats}, {"", c.line, ""}, "bandits");
    }
    // The best hunter already advised: the next best does not take the line.
    p->BuildAdvice(kCounselNone, 0);
    // With Bor's slot filled the choice is made among the members still free, so the line goes to
    // Cai in slot 2.
    p->SetAdvice("busy", 1);
    ScriptVarSetInt(kVarThreatRoads, 1);
    p->AdviseOnBandits(true);
    EXPECT_STREQ(p->adviceLineIds[2], "bandits.fairly_safe") << "the best among the free members";
}

TEST_F(ClanTest, CounselTextsParseAndComposeTheirSlots) {
    CounselTextTable t;
    std::string error;
    EXPECT_FALSE(ParseCounselTexts("a | one\nb without bar\n", t, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(ParseCounselTexts("a | one\r\na | two\n", t, error));
    EXPECT_NE(error.find("repeated"), std::string::npos) << error;
    EXPECT_FALSE(ParseCounselTexts("a | one\nb | tw", t, error));
    EXPECT_EQ(error, "line 2 has no line feed: the text is cut short");
    EXPECT_FALSE(ParseCounselTexts("a | one\nb | t\xF7o\n", t, error));
    EXPECT_EQ(error, "line 2: a byte that is not UTF-8 text");
    // Comment lines and empty lines are skipped, and either line ending is accepted. One space
    // after the bar belongs to the separator, so of the two before "leading" one is kept.
    ASSERT_TRUE(ParseCounselTexts("; note\n\nx |  leading space kept\r\ny | {1} has {2|cow|cows}, {3|cow|cows}; {9} {d4}.\n", t, error));
    EXPECT_EQ(t.at("x"), " leading space kept");
    SetCounselTexts(t);
    CTextBuffer b;
    // A count of 1 takes the first word and 3 the second. Slot 9 has no argument and becomes empty
    // text, which leaves two spaces after the semicolon.
    ComposeCounselLine(b, "y", {"Ana", "1", "3"});
    EXPECT_STREQ(b.Text(), (std::string("Ana has 1 cow, 3 cows;  ") + WorldDeityName(kDeityHealing) + ".").c_str());
    EXPECT_STREQ(CounselText("missing.id"), "missing.id");
    EXPECT_FALSE(LoadCounselTexts("rom://WyMr/no_such_file.txt"));
    EXPECT_NE(CounselTextError().find("cannot open"), std::string::npos);
    EXPECT_EQ(CounselTexts().size(), 2u) << "a failed load keeps the table";
    SetCounselTexts({});
}

}  // namespace
