/*
 * Checks the counsel on the clan's magic, on sending a Mythwalk and on building holy places. The
 * set-ups make every blessing known and give the clan 5 magic points, and each test then undoes
 * the one thing it is about. Most tests loop over a table of cases: they write the clan's state
 * and the script variables, seat a ring, ask for counsel and compare line ids or whole texts.
 * State carries over from round to round unless the test rebuilds the clan, so a round must write
 * whatever an earlier one changed. The boundary tests seat one asked member among fillers and a
 * chosen leader.
 */
#include <algorithm>

#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/counsel/counsel_fixture.h"

using namespace wymr;

namespace {

using namespace counsel_test;

class MagicCounselTest : public CounselTest {
protected:
    // The base set-up comes first because the lines after it write through p.
    void SetUp() override {
        CounselTest::SetUp();
        // Every blessing known, so that no member speaks of the unknown ones.
        for (auto& deity : p->blessingKnowledge)
            for (int8_t& k : deity) k = 1;
        // Five lies within the 4 to 7 that reads as adequate, so tests that expect magic.adequate
        // without setting the points rest on this value.
        p->magic = 5;
    }
    // Searching backwards from position 0 can match at the very start or not at all, so a prefix
    // found further in does not count.
    static bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
};

TEST_F(MagicCounselTest, BestMagicianJudgesTheClanMagic) {
    struct Case {
        int16_t magic;
        const char* line;
    };
    // The values sit on both sides of each bound: 8 is fairly strong, 4 to 7 adequate, 1 to 3
    // poor, 0 to -6 depleted, and -7 seriously depleted.
    const Case cases[] = {{8, "magic.fairly_strong"},  {7, "magic.adequate"}, {4, "magic.adequate"},
                          {3, "magic.poor"},           {1, "magic.poor"},     {0, "magic.depleted"},
                          {-6, "magic.depleted"},      {-7, "magic.seriously_depleted"}};
    for (const Case& c : cases) {
        p->magic = c.magic;
        // Bor's deity 7 makes him the trickster, which keeps the extra sentence about one out of
        // Ana's text; the exact comparison below would fail on it.
        Ring({{"Ana", 'f', 0, 0, With(kMagic, 3)}, {"Bor", 'm', Deities({7}), 0, kPlain}});
        ExpectIds(Advise(kCounselMagic), {c.line}, "magic points");
        EXPECT_EQ(p->adviceTexts[0], CounselText(c.line)) << "a trickster sits on the ring";
    }
    // Ana now sits alone, so the wish for a trickster is joined to the end of the poor line. The
    // points have to be set again because the loop left them at -7.
    Ring({{"Ana", 'f', 0, 0, With(kMagic, 3)}});
    p->magic = 3;
    Advise(kCounselMagic);
    EXPECT_EQ(p->adviceTexts[0], std::string(CounselText("magic.poor")) + CounselText("magic.trickster_would_help"));
}

TEST_F(MagicCounselTest, EveryMemberWhoCanSpeakGetsALine) {
    Ring({{"Ana", 'f', 0, 0, kPlain}, {"Bor", 'm', 0, 0, kPlain}, {"Cai", 'm', 0, 0, With(kMagic, 2)},
          {"Dag", 'm', 0, 0, kPlain}, {"Eir", 'f', 0, 0, With(kLeadership, 3)}, {"Fro", 'm', 0, 0, kPlain},
          {"Gud", 'm', 0, 0, kPlain}});
    // A shrine costs 2 cows and 4 goods a year and a temple 5 cows and 10 goods. Two shrines and a
    // temple make 2 x 2 + 5 = 9 cows and 2 x 4 + 10 = 18 goods, the numbers in the text below.
    p->shrineMask = DeityBit(1) | DeityBit(3);
    p->templeMask = DeityBit(kDeityTrade);
    const std::vector<std::string> ids = Advise(kCounselMagic);
    // An empty id fails here too, so this also proves that no seat stays silent.
    for (int s = 0; s < kRingSeats; ++s) EXPECT_TRUE(StartsWith(ids[s], "magic.")) << s << ": " << ids[s];
    // Cai is the magician; the first of the others is the best at Animals: the holy places' cost.
    EXPECT_EQ(ids[2], "magic.adequate");
    EXPECT_EQ(ids[0], "magic.upkeep");
    EXPECT_EQ(p->adviceTexts[0], "To maintain our temples, we're currently devoting 9 cows and 18 goods to the gods each year.");
}

TEST_F(MagicCounselTest, OmenAsksForTheBlessingItsDeityGives) {
    YearOmen = kOmenPoorCalving;  // poor calving: deity 17's blessing of slot 0
    struct Case {
        int8_t known;
        uint8_t mysteries;
        const char* line;
    };
    // A known blessing is to be asked for. An unknown one is to be learned if mysteries has a
    // point, and with none there the counsel is about mysteries themselves.
    const Case cases[] = {{1, 0, "magic.omen_ask"},
                          {0, 1, "magic.omen_learn"},
                          {0, 0, "magic.mysteries_short|magic.mysteries_suffer"}};
    for (const Case& c : cases) {
        // Deities count from 1 and the rows from 0, so row 16 belongs to deity 17.
        p->blessingKnowledge[16][0] = c.known;
        p->clanFlags[MagicAreaSlot(MagicArea::Mysteries)] = c.mysteries;
        // Ana takes the judgement of the magic and Bor, the first of two equal herders, the
        // upkeep. That leaves Cai free for the omen, the line under test.
        Ring({{"Ana", 'f', Deities({7}), 0, With(kMagic, 3)}, {"Bor", 'm', 0, 0, With(kAnimals, 3)},
              {"Cai", 'm', 0, 0, With(kAnimals, 3)}});
        ExpectIds(Advise(kCounselMagic), {"magic.adequate", "magic.upkeep", c.line}, "calving omen");
    }
    // The last round left the blessing unknown, so it is made known again to get back the asking
    // line, whose text must name the omen.
    p->blessingKnowledge[16][0] = 1;
    Advise(kCounselMagic);
    EXPECT_NE(p->adviceTexts[2].find("poor calving"), std::string::npos) << p->adviceTexts[2];
}

TEST_F(MagicCounselTest, SendMythwalkByRecentQuestsAndPreparation) {
    struct Case {
        int v342, v231, quests, v225;
        const char* line;
    };
    // The rows follow the order of the checks: a Mythwalk this season, one made lately, no
    // preparation, and last the sign of the quest omen. The first two have quests at 2, so lack of
    // preparation cannot be what holds the walk back.
    const Case cases[] = {{1, 0, 2, 0, "send.too_soon"},     {0, 1, 2, 0, "send.wait"},
                          {0, 0, 0, 0, "send.unprepared"},   {0, 0, 2, 1, "send.good_omens"},
                          {0, 0, 2, 0, "send.good_chance"},  {0, 0, 2, -1, "send.omens_against"}};
    for (const Case& c : cases) {
        // All the variables are written in every round, zeros included, since a value left from
        // the round before would bring the wrong line.
        ScriptVarSetInt(kVarRecentMythwalkSeason, c.v342);
        ScriptVarSetInt(kVarRecentMythwalk, c.v231);
        ScriptVarSetInt(kVarQuestOmen, c.v225);
        p->clanFlags[MagicAreaSlot(MagicArea::Quests)] = static_cast<uint8_t>(c.quests);
        // Nobody here has a deity, so Bor's line is about too few of them in every round.
        Ring({{"Ana", 'f', 0, 0, With(kMagic, 3)}, {"Bor", 'm', 0, 0, With(kMagic, 2)}});
        ExpectIds(Advise(kCounselSendMythwalk), {c.line, "send.fewer_deities"}, "send mythwalk");
    }
}

TEST_F(MagicCounselTest, SendMythwalkLeaderSpeaksOfTheTribeFoundingWalk) {
    ScriptVarSetInt(kVarRecentMythwalk, 0);
    ScriptVarSetInt(kVarRecentMythwalkSeason, 0);
    p->clanFlags[MagicAreaSlot(MagicArea::Quests)] = 2;
    // Cai and Dag are equal in Leadership; the earlier seat speaks as the leader and the later one
    // gets the line on the tribe.
    Ring({{"Ana", 'f', 0, 0, WithSkill(kMagic, 3)}, {"Bor", 'm', 0, 0, WithSkill(kMagic, 2)},
          {"Cai", 'm', 0, 0, WithSkill(kLeadership, 3.7)}, {"Dag", 'm', 0, 0, WithSkill(kLeadership, 3.7)}});
    ExpectIds(Advise(kCounselSendMythwalk), {"send.good_chance", "send.fewer_deities", "mythwalk.found_tribe", "send.tribe_first"},
              "no tribe yet");
    // A Mythwalk made lately: the leader asks for a crisis first.
    ScriptVarSetInt(kVarRecentMythwalk, 1);
    // Ana's and Cai's lines change with the recent walk, while Bor's and Dag's stay as they were.
    ExpectIds(Advise(kCounselSendMythwalk), {"send.wait", "send.fewer_deities", "send.crisis_only", "send.tribe_first"},
              "quested recently");
}

// Inherits the known blessings and the 5 points. Build tests that need an unknown blessing must
// clear it themselves.
class BuildCounselTest : public MagicCounselTest {};

TEST_F(BuildCounselTest, DevotionLineCountsEveryHolyPlace) {
    struct Case {
        uint32_t shrines, temples, others;
        const char* text;
    };
    // The last row is the sum of a shrine (2 cows, 4 goods) and a temple (5 cows, 10 goods). The
    // other holy places cost cows and no goods.
    const Case cases[] = {
        {0, 0, 0, "0 cows and 0 goods"},
        {DeityBit(2), 0, 0, "2 cows and 4 goods"},
        {0, 0, DeityBit(16), "5 cows and 0 goods"},
        {DeityBit(2), DeityBit(kDeityTrade), 0, "7 cows and 14 goods"},
    };
    for (const Case& c : cases) {
        // All three masks are written each round, otherwise the places of the round before would
        // still be counted.
        p->shrineMask = c.shrines;
        p->templeMask = c.temples;
        p->otherHolyPlaceMask = c.others;
        Ring({{"Ana", 'f', 0, 0, With(kAnimals, 3)}});
        // Counsel is asked about deity 1 while the shrine stands to deity 2, so the cost covers
        // the whole clan's places and not just those of the selected deity.
        ExpectIds(Advise(kCounselBuild, 1), {"build.devotion"}, c.text);
        EXPECT_EQ(p->adviceTexts[0], std::string("Just remember, we're currently devoting ") + c.text + " to the gods each year.");
    }
}

TEST_F(BuildCounselTest, KeeperAndTheSelectedDeity) {
    struct Case {
        int16_t deity;
        uint32_t shrines, greatTemples;
        bool known;
        const char* line;
    };
    // Missing knowledge comes before everything else: with the blessings unknown the keeper says
    // to learn, shrine or no shrine. Once they are known, the advice climbs from shrine to temple
    // to keeping the great temple.
    const Case cases[] = {
        {4, 0, 0, false, "build.keeper_learn"},
        {4, DeityBit(kDeityHealing), 0, false, "build.keeper_learn"},
        {4, 0, 0, true, "build.keeper_build_shrine"},
        {4, DeityBit(kDeityHealing), 0, true, "build.keeper_temple"},
        {4, 0, DeityBit(kDeityHealing), true, "build.keeper_keep_great"},
    };
    for (const Case& c : cases) {
        // Writes the deity's whole row both ways, so the rounds with known blessings undo what the
        // unknown ones cleared.
        for (int8_t& k : p->blessingKnowledge[c.deity - 1]) k = c.known ? 1 : 0;
        p->shrineMask = c.shrines;
        p->greatTempleMask = c.greatTemples;
        Ring({{"Ana", 'f', 0, Traits({26}), kPlain}});
        ExpectIds(Advise(kCounselBuild, c.deity), {c.line}, c.line);
    }
}

TEST_F(BuildCounselTest, BadKingStoryIsToldOnce) {
    p->templeMask = DeityBit(5);
    // Both have Magic 3, which is enough for the story at a temple, so Bor misses it because Ana
    // has already told it and not for want of skill.
    Ring({{"Ana", 'f', 0, 0, With(kMagic, 3)}, {"Bor", 'm', 0, 0, With(kMagic, 3)}});
    const std::vector<std::string> ids = Advise(kCounselBuild, 5);
    EXPECT_EQ(ids[0], "build.bad_king");
    EXPECT_TRUE(StartsWith(ids[1], "magic.")) << "the second magician is left to the Magic builder: " << ids[1];
}

TEST_F(BuildCounselTest, WarGodAtAGreatTempleInAPeaceClan) {
    p->greatTempleMask = DeityBit(8);
    p->clanType = kClanPeace;
    Ring({{"Ana", 'm', 0, 0, {1, 1, 4, 3, 1, 1, 1}}, {"Bor", 'm', Deities({4}), 0, kPlain}, {"Cai", 'm', 0, 0, With(kCombat, 3)}});
    ExpectIds(Advise(kCounselBuild, 8), {"build.d8_peace_clan", "build.d8_death"}, "great temple of the war god");
    // Without the great temple and with a balanced clan, Ana and the third seat draw from the same
    // two lines, and either order passes. Bor's line comes from his deity 4 and is the same in
    // both halves.
    p->greatTempleMask = 0;
    p->clanType = kClanBalanced;
    ExpectIds(Advise(kCounselBuild, 8), {"build.d8_shrine_warriors|build.d8_stronger", "build.d8_death",
                                         "build.d8_shrine_warriors|build.d8_stronger"},
              "no holy place");
}


// A keeper at a temple of deity 5, by what stops a great temple: the goods (below 100), the
// blessings known (three needed); the send lines name the best emissary, the best at Bargaining.
TEST_F(BuildCounselTest, KeeperAtATempleSendsTheBestEmissary) {
    struct Case {
        int16_t goods;
        int known;
        const char* line;
        const char* text;
    };
    // Each row leaves at most one thing in the way: 99 goods fall one short, and two known
    // blessings fall one short of three. A null text means that only the id is compared.
    const Case cases[] = {
        {99, 4, "build.keeper_trade_goods", "Send Bor to trade for goods so we can afford a great temple."},
        {100, 4, "build.keeper_renowned", nullptr},
        {100, 2, "build.keeper_relations",
         "Send Bor to improve our relations with the neighbours. Worshippers from other clans would support a great temple."},
    };
    for (const Case& c : cases) {
        // The clan is rebuilt for every row, which also makes all blessings known again; the known
        // count must therefore be written after this.
        TearDown();
        SetUp();
        p->templeMask = DeityBit(5);
        p->goods = c.goods;
        // Row 4 is deity 5, and the first slots up to the count are known: for 2 they become 1, 1,
        // 0, 0.
        for (int k = 0; k < 4; ++k) p->blessingKnowledge[4][k] = static_cast<int8_t>(k < c.known ? 1 : 0);
        // Cai is the best at everything but Bargaining.
        Ring({{"Ana", 'f', 0, Traits({26}), kPlain}, {"Bor", 'm', 0, 0, WithSkill(kBargaining, 3)},
              {"Cai", 'm', 0, 0, {5, 1, 5, 5, 5, 5, 5}}});
        ExpectIds(Advise(kCounselBuild, 5), {c.line}, c.line);
        // The null has to be caught here, since a string cannot be compared with a null pointer.
        if (c.text) {
            EXPECT_EQ(p->adviceTexts[0], c.text);
        }
    }
}

// The selected deity's rows at their skill bounds (inclusive); the asked member sits in seat 1.
TEST_F(BuildCounselTest, DeityRowsAtTheirSkillBounds) {
    auto skill = [](int k, double v) { return Member{"Ask", 'm', 0, 0, WithSkill(k, v)}; };
    // Level 1 is a shrine, 2 a temple and anything else a great temple. The mask is assigned, not
    // added to, so the chosen deity's place is the only one of its kind.
    auto temple = [](int d, int level) {
        return [=](CPlayerClan& c) {
            uint32_t& mask = level == 1 ? c.shrineMask : level == 2 ? c.templeMask : c.greatTempleMask;
            mask = DeityBit(d);
        };
    };
    auto none = [](CPlayerClan&) {};
    struct Case {
        int16_t deity;
        Boundary b;
    };
    // The rows just under a bound lie 0.1 below it, so a bound moved by a whole step would show.
    // Deity 19 gives one line for Leadership and another for Combat, and the deity 8 rows show a
    // line that belongs to the temple and is gone at the great temple.
    const Case cases[] = {
        {13, {"deity 13, Magic 4", skill(kMagic, 4), none, "build.d13_blood"}},
        {13, {"deity 13, Magic 3.9", skill(kMagic, 3.9), none, "!build.d13_blood"}},
        {4, {"deity 4, Magic 2", skill(kMagic, 2), none, "build.d4_makes_sense"}},
        {4, {"deity 4, Magic 1.9", skill(kMagic, 1.9), none, "!build.d4_makes_sense"}},
        {4, {"deity 4's temple, Magic 3", skill(kMagic, 3), temple(4, 2), "build.bad_king"}},
        {4, {"deity 4's temple, Magic 2.9", skill(kMagic, 2.9), temple(4, 2), "!build.bad_king"}},
        {14, {"deity 14, Leadership 3", skill(kLeadership, 3), none, "build.d14_hunters"}},
        {14, {"deity 14, Leadership 2.9", skill(kLeadership, 2.9), none, "!build.d14_hunters"}},
        {19, {"deity 19, Leadership 3", skill(kLeadership, 3), none, "build.d19_explorers"}},
        {19, {"deity 19, Combat 3", skill(kCombat, 3), none, "build.d19_women_defend"}},
        {8, {"deity 8's temple, Combat 3", skill(kCombat, 3), temple(8, 2), "build.d8_flexibility"}},
        {8, {"deity 8's great temple, Combat 3", skill(kCombat, 3), temple(8, 3), "!build.d8_flexibility"}},
    };
    // Each row gets a call of its own because a call takes a single deity. Lea's Leadership 4
    // stays above the asked member's 3 in the Leadership rows.
    for (const Case& c : cases) CheckSeat(kCounselBuild, {c.b}, {"Lea", 'm', 0, 0, WithSkill(kLeadership, 4)}, 1, c.deity);
}

// Late in a long game the magician counts the Mythwalks, since the prophecy when it was spoken.
TEST_F(MagicCounselTest, MythwalksCountedSinceTheProphecy) {
    const struct {
        bool spoken;
        int walked;
        const char* line;
    } cases[] = {{false, 0, "mythwalk.performed_none"},
                 {false, 2, "mythwalk.performed"},
                 {true, 0, "mythwalk.performed_none_since"},
                 {true, 1, "mythwalk.performed_since"}};
    for (const auto& c : cases) {
        ScriptVarSetInt(kVarGameLength, 2);
        // The variable is cleared first and set only when the prophecy was spoken, so the unspoken
        // rows see an empty variable and not a stored false.
        ScriptVars[kVarProphecySpoken].Clear();
        if (c.spoken) ScriptVars[kVarProphecySpoken].AssignBool(true);
        // Without this the two walks of the second round would still count in the third, which
        // expects none since the prophecy.
        std::fill(std::begin(p->mythwalkActive), std::end(p->mythwalkActive), false);
        for (int k = 0; k < c.walked; ++k) p->mythwalkActive[k] = true;
        // Ana is the magician; one of the others is free to count.
        Ring({{"Ana", 'f', 0, 0, With(kMagic, 4)}, {"Bor", 'm', 0, 0, With(kMagic, 3)}, {"Cai", 'm', 0, 0, With(kMagic, 3)}});
        const std::vector<std::string> ids = Advise(kCounselMagic);
        // Looks through all seats, because the test does not fix which member does the counting.
        EXPECT_NE(std::find(ids.begin(), ids.end(), c.line), ids.end()) << c.line;
    }
}

}  // namespace

namespace {

using namespace counsel_test;

class MagicBoundaryTest : public CounselTest {
protected:
    // Repeats the set-up of the other magic tests, as this class derives straight from CounselTest
    // and inherits none of it.
    void SetUp() override {
        CounselTest::SetUp();
        for (auto& deity : p->blessingKnowledge)
            for (int8_t& k : deity) k = 1;
        p->magic = 5;
    }
    using Setup = std::function<void(CPlayerClan&)>;
    // The asked member's Animals is 0.5, so a filler is the best herder after the magician.
    static Member Asked(char sex, std::vector<std::pair<int, double>> skills, uint32_t traits = 0) {
        std::vector<double> s = WithSkill(kAnimals, 0.5);
        // Skill numbers start at 1 and the vector at 0, hence the minus one. The pairs are written
        // over the base values, so a pair for Animals would replace the 0.5.
        for (const auto& [k, v] : skills) s[static_cast<size_t>(k - 1)] = v;
        return {"Ask", sex, 0, traits, s};
    }
    static Setup Magic(int16_t points) {
        return [=](CPlayerClan& c) { c.magic = points; };
    }
};

// Every member left gets the estimate: the points, give or take the integer part of 1 + the
// best herder's Animals (a filler's 1) - the member's Magic; a Magic of 2 or 1.1 knows them
// exactly. The leader is the magician.
TEST_F(MagicBoundaryTest, EstimatesOfTheClanMagic) {
    // With a filler's Animals of 1 the error is the whole part of 2 - Magic: Magic 2 gives 0, 1.1
    // gives 0 from 0.9, and 0.9 gives 1 from 1.1. In the last row 7 points can thus be taken for 6
    // to 8, and 8 already reads as fairly strong, so two lines are accepted. From poor downwards
    // the estimates have ids of their own.
    CheckSeat(kCounselMagic, {
                                 {"8", Asked('m', {{kMagic, 2}}), Magic(8), "magic.fairly_strong"},
                                 {"7", Asked('m', {{kMagic, 2}}), Magic(7), "magic.adequate"},
                                 {"4", Asked('m', {{kMagic, 1.1}}), Magic(4), "magic.adequate"},
                                 {"3", Asked('m', {{kMagic, 2}}), Magic(3), "magic.poor_estimate"},
                                 {"1", Asked('m', {{kMagic, 2}}), Magic(1), "magic.poor_estimate"},
                                 {"0", Asked('m', {{kMagic, 2}}), Magic(0), "magic.depleted_estimate"},
                                 {"-6", Asked('m', {{kMagic, 2}}), Magic(-6), "magic.depleted_estimate"},
                                 {"-7", Asked('m', {{kMagic, 2}}), Magic(-7), "magic.seriously_depleted_estimate"},
                                 {"7, Magic 0.9: give or take 1", Asked('m', {{kMagic, 0.9}}), Magic(7),
                                  "magic.adequate|magic.fairly_strong"},
                             },
              {"Lea", 'm', 0, 0, WithSkill(kMagic, 4, WithSkill(kLeadership, 4))});
}

TEST_F(MagicBoundaryTest, RowsOfTheMagicScreen) {
    auto streak = [](int16_t n) { return [=](CPlayerClan& c) { c.raidStreak = n; }; };
    // The second argument is optional; calling an empty std::function would throw, so it is tested
    // before the call.
    auto omen = [](int code, Setup more = {}) {
        return [=](CPlayerClan& c) {
            YearOmen = static_cast<int16_t>(code);
            if (more) more(c);
        };
    };
    auto chaos = [](int n) { return [=](CPlayerClan&) { ScriptVarSetInt(kVarThreatChaos, n); }; };
    // Most rows come in pairs that differ in one condition. The rain line needs Plants 2.5 and
    // goes away while slot 1 of deity 15 runs. Two lost battles turn the leader's counsel from the
    // king god's place to luck. The chaos line is for men from 2 up, and the blood line for women
    // after three losses, unless deity 13 already has a shrine.
    CheckSeat(kCounselMagic,
              {
                  {"rain, Plants 2.5", Asked('m', {{kPlants, 2.5}}), omen(26), "magic.sit26_rain"},
                  {"rain, Plants 2.4", Asked('m', {{kPlants, 2.4}}), omen(26), "!magic.sit26_rain"},
                  {"rain in force", Asked('m', {{kPlants, 2.5}}), omen(26, [](CPlayerClan& c) { c.blessingCountdown[14][1] = 2; }),
                   "!magic.sit26_rain"},
                  {"sun, Plants 2.5", Asked('m', {{kPlants, 2.5}}), omen(24), "magic.sit24_sun"},
                  {"drought, Plants 2.5", Asked('m', {{kPlants, 2.5}}), [](CPlayerClan&) { ScriptVarSetInt(kVarDrought, 1); },
                   "magic.drought_mythwalk"},
                  {"Leadership 4, two battles lost", Asked('m', {{kLeadership, 4}}), streak(-2), "magic.d8_luck"},
                  {"Leadership 4, one battle lost", Asked('m', {{kLeadership, 4}}), streak(-1), "magic.king_god_place"},
                  {"Leadership 3, a shrine of deity 15", Asked('m', {{kLeadership, 3}}),
                   [](CPlayerClan& c) { c.shrineMask = DeityBit(kDeityKingGod); }, "!magic.king_god_place"},
                  {"a man, chaos 2", Asked('m', {}), chaos(2), "magic.chaos_d18"},
                  {"a man, chaos 1", Asked('m', {}), chaos(1), "!magic.chaos_d18"},
                  {"a woman, chaos 2", Asked('f', {}), chaos(2), "!magic.chaos_d18"},
                  {"a woman, three battles lost", Asked('f', {}), streak(-3), "magic.blood_d13"},
                  {"a woman, two battles lost", Asked('f', {}), streak(-2), "!magic.blood_d13"},
                  {"a woman, three lost, a shrine of deity 13", Asked('f', {}),
                   [](CPlayerClan& c) { c.raidStreak = -3, c.shrineMask = DeityBit(13); }, "!magic.blood_d13"},
              });
    // The leader is the magician here.
    auto walk = [](int16_t points) {
        // Negative or low points matter less here than the bounds: these differ from the ordinary
        // judgement, as 7 points count as strong and 3 still as adequate.
        return [=](CPlayerClan& c) {
            YearOmen = kOmenAskedMythwalk;
            c.magic = points;
        };
    };
    // Skill comes before points: Magic 3 calls the walk risky even at 7 points, where 3.5 calls
    // the magic strong. The unknown blessings are cleared in row deity - 1, so row 14 is deity 15.
    // Deities 2 and 16 are passed over when theirs are the unknown ones, and Magic 2.5 is too
    // little to raise the matter at all.
    CheckSeat(kCounselMagic,
              {
                  {"a Mythwalk asked, 7 points, Magic 3.5", Asked('m', {{kMagic, 3.5}}), walk(7), "magic.sit57_strong"},
                  {"6 points", Asked('m', {{kMagic, 3.5}}), walk(6), "magic.sit57_adequate"},
                  {"3 points", Asked('m', {{kMagic, 3.5}}), walk(3), "magic.sit57_adequate"},
                  {"2 points", Asked('m', {{kMagic, 3.5}}), walk(2), "magic.sit57_weak"},
                  {"Magic 3", Asked('m', {{kMagic, 3}}), walk(7), "magic.sit57_risky"},
                  {"attempted this year", Asked('m', {{kMagic, 3}}), [&](CPlayerClan& c) { walk(7)(c), ScriptVarSetInt(kVarMythwalkAttempted, 1); },
                   "!magic.sit57_risky"},
                  {"deity 15's blessings unknown", Asked('m', {{kMagic, 3}}), [](CPlayerClan& c) { c.blessingKnowledge[14][0] = 0, c.deityList = DeityBit(kDeityKingGod); },
                   "magic.unknown_still"},
                  {"only deity 2's unknown", Asked('m', {{kMagic, 3}}), [](CPlayerClan& c) { c.blessingKnowledge[1][0] = 0, c.deityList = DeityBit(2); },
                   "!magic.unknown_still"},
                  {"only deity 16's unknown", Asked('m', {{kMagic, 3}}), [](CPlayerClan& c) { c.blessingKnowledge[15][0] = 0, c.deityList = DeityBit(16); },
                   "!magic.unknown_still"},
                  {"deity 15's unknown, Magic 2.5", Asked('m', {{kMagic, 2.5}}), [](CPlayerClan& c) { c.blessingKnowledge[14][0] = 0; },
                   "!magic.unknown_still"},
              },
              {"Lea", 'm', 0, 0, WithSkill(kMagic, 4, WithSkill(kLeadership, 4))});
}

// The deity still holding unknown blessings is named in its sentence form.
TEST_F(MagicBoundaryTest, UnknownBlessingsNameTheDeityInASentence) {
    p->blessingKnowledge[0][0] = 0;
    p->deityList = DeityBit(1);
    // Lea takes the magician's line and Her the herder's, which leaves the third seat free, with
    // Magic 3, to speak of the unknown blessings.
    Ring({{"Lea", 'm', 0, 0, WithSkill(kMagic, 4)}, {"Her", 'm', 0, 0, WithSkill(kAnimals, 3)},
          {"Ask", 'm', Deities({7}), 0, WithSkill(kMagic, 3)}});
    ASSERT_EQ(Advise(kCounselMagic)[2], "magic.unknown_still");
    // The leading space and the closing point pin the name to the end of a sentence, with its
    // article in lower case.
    EXPECT_NE(p->adviceTexts[2].find(" the Storm Father's blessings."), std::string::npos) << p->adviceTexts[2];
}

// Seven ring members of seven deities, then two of one: the deity test runs on the ring as it
// is, whatever the variable held before.
TEST_F(MagicBoundaryTest, SendMythwalkChecksTheRingsDeities) {
    std::vector<Member> ring;
    // Magic rises with the seat, from 1.25 to 2.75, so the two best magicians have a fixed order:
    // 2.75 in seat 6 and 2.5 in seat 5.
    for (int d = 1; d <= 7; ++d) ring.push_back({"Mem", 'm', Deities({d}), 0, WithSkill(kMagic, 1 + d * 0.25)});
    Ring(ring);
    // Set to the opposite of what the ring gives, here and again below, so a stale value would
    // bring the wrong line.
    ScriptVarSetInt(kVarSevenDeitiesRing, 0);
    // The best magician sits in seat 6, the second in seat 5.
    EXPECT_EQ(Advise(kCounselSendMythwalk)[5], "send.seven_deities");
    // The first member now shares deity 2 with the second, which leaves six different deities
    // among seven members. The ring is a local vector and outlives the rebuilding of the clan.
    ring[0].deities = Deities({2});
    TearDown();
    SetUp();
    Ring(ring);
    ScriptVarSetInt(kVarSevenDeitiesRing, 1);
    EXPECT_EQ(Advise(kCounselSendMythwalk)[5], "send.fewer_deities");
}

}  // namespace
