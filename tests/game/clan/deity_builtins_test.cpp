// The deity and magic built-ins of the scene code on a small world: rituals, recorded
// sacrifices, holy places, the deity list and mysteries, and the Mythwalk flags.
#include <algorithm>
#include <string>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using builtin_test::Eval;
using builtin_test::Lit;
using builtin_test::Var;
using clan_test::ClanTest;

namespace {

// Fills index 0 too, though mysteries start at 1. Level 4 leaves no mystery able to rise,
// including those whose top is 2.
void AllMysteriesAt(CPlayerClan& p, int level) { std::fill(std::begin(p.mysteryLevel), std::end(p.mysteryLevel), level); }

// The tag takes the high 16 bits and the id the low 16, so an id above 65535 would spill into the
// tag.
CScriptValue PersonRef(int id) { return CScriptValue(static_cast<int32_t>(kScriptPersonTag) << 16 | id, 0); }

}  // namespace

TEST_F(ClanTest, RitualMagicAndRecordedSacrifices) {
    MakeWorld(3);
    InstallSceneFlow();
    CPlayerClan& p = *ThePlayerClan();
    // Magic of 1 to 4 spends 1 and magic from 5 up spends 2, the answer being the amount spent. At
    // zero or below nothing is spent, and the answer mirrors the same steps with a minus sign: -4
    // gives -1, -5 gives -2.
    const struct {
        int16_t magic, left;
        int32_t answer;
    } rituals[] = {{5, 3, 2}, {9, 7, 2}, {4, 3, 1}, {1, 0, 1}, {0, 0, 0}, {-3, -3, -1}, {-4, -4, -1}, {-5, -5, -2}};
    for (const auto& r : rituals) {
        p.SetMagic(r.magic);
        EXPECT_EQ(Eval({0x6ED}).Whole(), r.answer) << r.magic;
        EXPECT_EQ(p.magic, r.left) << r.magic;
    }

    // These masks go through variables because an operand is a 16-bit word, and deity 17's bit,
    // 131072, does not fit in one.
    ScriptVars[1].AssignInt(static_cast<int32_t>(DeityBit(kDeityChaos)));
    ScriptVars[2].AssignInt(static_cast<int32_t>(DeityBit(kDeityCows)));
    ScriptVarSetInt(kVarDeity17MoodBonus, 7);
    const struct {
        const char* what;
        uint16_t operand;
        int deity;  // the sacrifice remembered, 0 none
        uint32_t otherHolyPlaces;
        int32_t var177;
        int16_t farmersMood;
    } sacrifices[] = {
        {"no single deity bit", Lit(3), 0, 0, 0, 0},
        {"deity 1's bit", Lit(2), 1, 0, 0, 0},
        {"deity 5's bit", Lit(static_cast<int>(DeityBit(5))), 5, 0, 0, 0},
        {"deity 12 has its other holy place", Var(1), 12, DeityBit(kDeityChaos), 1, 0},
        {"deity 17 cheers the farmers", Var(2), 17, 0, 0, 7},
    };
    for (const auto& s : sacrifices) {
        // The traces of the previous row are wiped, or its remembered sacrifice would still read
        // 11 and break the check over all deities.
        std::fill(std::begin(p.recentSacrifice), std::end(p.recentSacrifice), 0);
        p.otherHolyPlaceMask = 0;
        p.farmersMood = 0;
        ScriptVarSetInt(kVarDeity12Sacrifices, 0);
        CScriptValue operand = Eval({s.operand});
        // The built-in hands its operand back unchanged, even for 3, which has two bits set and so
        // records no sacrifice.
        EXPECT_EQ(Eval({0x741, s.operand}).Whole(), operand.Whole()) << s.what;
        for (int d = 1; d <= kDeities; ++d)
            EXPECT_EQ(p.recentSacrifice[d - 1], d == s.deity ? 11 : 0) << s.what << " deity " << d;
        EXPECT_EQ(p.otherHolyPlaceMask, s.otherHolyPlaces) << s.what;
        EXPECT_EQ(ScriptVarGetInt(kVarDeity12Sacrifices), s.var177) << s.what;
        EXPECT_EQ(p.farmersMood, s.farmersMood) << s.what;
    }
}

TEST_F(ClanTest, HolyPlacesAndTheDeityList) {
    MakeWorld(3);
    InstallSceneFlow();
    CPlayerClan& p = *ThePlayerClan();
    CClan& other = *ClanByIndex(2);
    // Starting with no holy places and an empty list makes what follows the built-ins' own work.
    // The first one builds a shrine and lists its deity; the second lists the deity and teaches
    // its first blessing.
    p.shrineMask = p.templeMask = p.greatTempleMask = p.otherHolyPlaceMask = 0;
    p.deityList = 0;

    Eval({0x723, Lit(static_cast<int>(DeityBit(3)))});
    EXPECT_EQ(p.TempleLevel(3), 1);
    EXPECT_TRUE(p.deityList & DeityBit(3));
    Eval({0x730, Lit(static_cast<int>(DeityBit(10)))});
    EXPECT_TRUE(p.deityList & DeityBit(10));
    EXPECT_EQ(p.blessingKnowledge[9][0], 1);

    // (clan, deity): -32768 names deity 15, any other negative number deity 2.
    ScriptVars[1] = ClanReference(1);
    ScriptVars[2] = ClanReference(2);
    // The variable serves only to hold the operand. Deity 15's bit, 0x8000, reads as -32768 when
    // taken as a signed 16-bit number.
    ScriptVars[kVarCaravanSize].AssignInt(-32768);
    const struct {
        const char* what;
        CClan* clan;
        int deity;
        std::vector<uint16_t> code;
    } removals[] = {
        {"deity 3 of the player clan", &p, 3, {0x625, Var(1), Lit(3)}},
        {"-32768 for deity 15", &p, 15, {0x625, Var(1), Var(kVarCaravanSize)}},
        {"-1 for deity 2", &p, 2, {0x625, Var(1), Lit(-1)}},
        {"another clan's", &other, 6, {0x625, Var(2), Lit(6)}},
        {"a plain number names the first clan", &p, 6, {0x625, Lit(2), Lit(6)}},
    };
    for (const auto& r : removals) {
        // The shrine is added just before the removal, so a level of 0 afterwards shows that this
        // clan and deity were the ones hit. In the last row the operand 2 is a plain number, not a
        // clan reference, and the player clan loses its shrine.
        r.clan->shrineMask |= DeityBit(r.deity);
        Eval(r.code);
        EXPECT_EQ(r.clan->TempleLevel(r.deity), 0) << r.what;
    }
}

TEST_F(ClanTest, MysteriesOfThePlayerClan) {
    MakeWorld(3);
    InstallSceneFlow();
    CPlayerClan& p = *ThePlayerClan();
    AllMysteriesAt(p, 1);

    Eval({0x731, Lit(13)});
    EXPECT_EQ(p.mysteryLevel[13], 2);
    // Deity 5 raises mystery 13 first, here from 2 to 4. The answer carries both the mystery's
    // number and its name.
    CScriptValue v = Eval({0x732, Lit(static_cast<int>(DeityBit(5))), Lit(0)});
    EXPECT_EQ(v.Whole(), 13);
    EXPECT_EQ(v.OwnText(), WorldMysteryName(13));
    EXPECT_EQ(p.mysteryLevel[13], 4);
    dice.Die(7);
    v = Eval({0x738});
    EXPECT_EQ(v.Whole(), 7);
    EXPECT_EQ(v.OwnText(), WorldMysteryName(7));

    // Only mystery 4 can still rise: the draws go on until they find it.
    AllMysteriesAt(p, 4);
    p.mysteryLevel[4] = 1;
    // The 2 is drawn and rejected, as mystery 2 cannot rise; the 4 is accepted. The empty queue
    // afterwards proves that both dice were used.
    dice.Die(2);
    dice.Die(4);
    v = Eval({0x739});
    EXPECT_EQ(v.Whole(), 4);
    EXPECT_EQ(v.OwnText(), WorldMysteryName(4));
    EXPECT_TRUE(dice.queue.empty());
    // With nothing left to raise, drawing until a mystery fits would not end, so the built-in has
    // to answer a plain 0 without a name.
    p.mysteryLevel[4] = 4;
    v = Eval({0x739});
    EXPECT_TRUE(v.EqualsInt(0) && !v.HasText());

    ScriptVars[1] = ClanReference(1);
    ScriptVars[2] = ClanReference(2);
    // Mystery 4 is again the only one below its top, which sets it apart from mystery 5 in the
    // rows below.
    p.mysteryLevel[4] = 1;
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        int32_t answer;
    } raisable[] = {
        {"the player clan can raise mystery 4", {0x725, Var(1), Lit(4)}, 1},
        {"but not mystery 5", {0x725, Var(1), Lit(5)}, 0},
        {"other clans raise none", {0x725, Var(2), Lit(4)}, 0},
        {"index 0 stands for the first clan", {0x725, Lit(0), Lit(4)}, 1},
    };
    for (const auto& r : raisable) EXPECT_EQ(Eval(r.code).Whole(), r.answer) << r.what;

    // A leader for a job, and whether the job's mystery has been learned.
    EXPECT_EQ(Eval({0x724, Lit(2)}).Whole(), 0) << "nobody to lead";
    p.persons.push_back(clan_test::MakePerson(1, "Inga", 'f', DeityBit(6), {5, 5, 5, 5, 5, 5, 5}));  // job 3
    p.persons.push_back(clan_test::MakePerson(1, "Harst", 'M', DeityBit(5), {5, 5, 5, 5, 5, 5, 5}));
    // One mystery is raised while the others stay at 1, so an answer of 1 ties the job to that
    // mystery. Job 2 shows that level 1 is not enough, and jobs 8 and 9 differ on the same mystery
    // at the same level.
    const struct {
        int job, mystery, level;
        int32_t answer;
    } jobs[] = {{2, 13, 2, 1}, {2, 13, 1, 0}, {3, 15, 2, 1}, {4, 6, 2, 1}, {5, 7, 2, 1}, {6, 8, 2, 1},
                {7, 5, 2, 1},  {8, 9, 4, 1},  {9, 9, 4, 0},  {1, 13, 4, 0}};
    for (const auto& j : jobs) {
        AllMysteriesAt(p, 1);
        p.mysteryLevel[j.mystery] = j.level;
        EXPECT_EQ(Eval({0x724, Lit(j.job)}).Whole(), j.answer) << "job " << j.job;
    }

    // Worship at one of the clan's holy places.
    p.shrineMask = p.templeMask = p.greatTempleMask = 0;
    // Person ids count from 1, so the count itself names the last person added, who worships deity
    // 5, and one more names nobody.
    ScriptVars[kVarCaravanSize] = PersonRef(p.PersonCount());
    ScriptVars[4] = PersonRef(p.PersonCount() + 1);
    EXPECT_EQ(Eval({0x711, Var(kVarCaravanSize)}).Whole(), 0);
    p.templeMask = DeityBit(5);
    EXPECT_EQ(Eval({0x711, Var(kVarCaravanSize)}).Whole(), 1);
    EXPECT_EQ(Eval({0x711, Var(4)}).Whole(), 0) << "a person the clan lacks";

    ScriptVars[5].SetText("x");
    const struct {
        uint16_t operand;
        bool set;
    } flags[] = {{Lit(0), false}, {Lit(3), true}, {Var(5), true}};
    for (const auto& f : flags) {
        // Presetting the opposite value means a built-in that did nothing would fail. A text
        // operand counts as true.
        ScriptVarSetBool(kVarSafeExploration, !f.set);
        Eval({0x73C, f.operand});
        EXPECT_EQ(ScriptVars[kVarSafeExploration].IsTrue(), f.set);
    }
}

// Mythwalks are 1..10: a larger number names none and changes nothing.
TEST_F(ClanTest, MythwalkFlags) {
    MakeWorld(2);
    InstallSceneFlow();
    CPlayerClan& p = *ThePlayerClan();
    // Setting a Mythwalk marks it both active and done, at its number less one.
    Eval({0x73F, Lit(3)});
    Eval({0x73F, Lit(10)});
    EXPECT_TRUE(p.mythwalkActive[2] && p.mythwalkDone[2] && p.mythwalkActive[9]);
    // An operand of 0 or below asks how many are active, here 3 and 10, so 2. Numbers above 10
    // come back as given.
    const struct {
        const char* what;
        uint16_t operand;
        int32_t answer;
    } reads[] = {
        {"flag 3", Lit(3), 1}, {"flag 4", Lit(4), 0}, {"0 counts", Lit(0), 2}, {"below 0 counts", Lit(-7), 2},
        {"11 names none", Lit(11), 11}, {"2000 names none", Lit(2000), 2000},
    };
    for (const auto& r : reads) EXPECT_EQ(Eval({0x737, r.operand}).Whole(), r.answer) << r.what;

    bool active[10], done[10];
    std::copy(std::begin(p.mythwalkActive), std::end(p.mythwalkActive), active);
    std::copy(std::begin(p.mythwalkDone), std::end(p.mythwalkDone), done);
    Eval({0x73F, Lit(11)});
    Eval({0x73F, Lit(2047)});
    EXPECT_TRUE(std::equal(active, active + 10, p.mythwalkActive));
    EXPECT_TRUE(std::equal(done, done + 10, p.mythwalkDone));

    // Operand 0 clears all the active flags, so the count falls from 2 to 0, while the record of
    // what was done remains.
    Eval({0x73F, Lit(0)});
    EXPECT_EQ(Eval({0x737, Lit(0)}).Whole(), 0);
    EXPECT_TRUE(p.mythwalkDone[2]) << "a Mythwalk once done stays done";
}
