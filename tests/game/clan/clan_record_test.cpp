/*
 * Checks how a clan record is built, named, changed and saved. Clans enter a shared registry as
 * they are constructed and take their index from that order, so nearly every test starts with
 * MakeWorld or a fixed series of constructions. Set-up draws from a queued dice list, which lets a
 * test dictate the shrines, temples and traits. The save tests write a record to bytes, compare
 * them with a hand-built sequence or load them into a new registry, and then patch single bytes to
 * see the loader refuse them. Because the registry, name pool and person pools are shared state,
 * several tests reset them midway, before loading or building again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/clan/magic/achievement_progress.h"
#include "game/scene/value/script_world.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

TEST_F(ClanTest, RegistryAndFallback) {
    MakeWorld(3);
    ASSERT_EQ(ClanCount(), 3);
    EXPECT_EQ(PlayerClan(), Clans()[0]);
    EXPECT_NE(dynamic_cast<CPlayerClan*>(PlayerClan()), nullptr);
    EXPECT_EQ(PlayerClanIndex(), 1);
    for (int n : {1, 2, 3}) EXPECT_EQ(ClanByIndex(n)->index, n);
    // An index outside 1 to the clan count falls back to the player's clan instead of null. With
    // three clans, 0, -1, 4 and 200 all give clan 1.
    for (int n : {0, -1, 4, 200}) EXPECT_EQ(ClanByIndex(n), PlayerClan()) << n;
    // Script values see the registry while it holds clans.
    EXPECT_EQ(ScriptWorld().ClanCount(), 3);
    EXPECT_EQ(std::string(ScriptWorld().ClanName(2)), ClanByIndex(2)->name);
    ResetClans();
    EXPECT_EQ(ScriptWorld().ClanCount(), 0);
    // Once the registry is empty there is no player's clan left to fall back on, so the lookup
    // gives null even for index 1.
    EXPECT_EQ(ClanByIndex(1), nullptr);
}

TEST_F(ClanTest, SetUpByIndex) {
    MakeWorld(44);
    // Most rows repeat the common starting values and differ where an index has its own rule. Clan
    // 10, for example, has 20 people moved from farmers to hunters (395 and 28 instead of 415 and
    // 8), and clan 15 has 10 moved to crafters. Sword tradition follows parity in these rows: even
    // indices have 1, odd ones 0.
    struct Row {
        int index, kind;
        bool active;
        int sword, clanType, mainDeity, cows, farmers, hunters, crafters, horses, food;
        unsigned fortifications;
    } rows[] = {
        {1, 0, true, 0, 1, 15, 800, 415, 8, 10, 50, 500, 0x11},
        {2, 1, true, 1, 1, 15, 800, 415, 8, 10, 50, 2000, 0x43},
        {3, 1, true, 0, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {7, 1, false, 0, 0, 15, 700, 315, 8, 10, 50, 2000, 0x11},
        {9, 1, true, 0, 1, 5, 800, 415, 8, 10, 70, 2000, 0x11},
        {10, 1, true, 1, 1, 15, 800, 395, 28, 10, 50, 2000, 0x11},
        {13, 1, true, 1 - 13 % 2, 0, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {14, 1, true, 1, 1, 15, 750, 415, 8, 10, 50, 2000, 0x11},
        {15, 1, true, 0, 1, 15, 800, 405, 8, 20, 50, 2000, 0x11},
        {16, 1, true, 1, 1, 6, 800, 415, 8, 10, 50, 2000, 0x11},
        {17, 1, true, 0, 1, 15, 900, 415, 8, 10, 50, 2000, 0x11},
        {20, 1, false, 1, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {21, 1, true, 0, 1, 2, 800, 415, 8, 10, 50, 2000, 0x11},
        {22, 1, true, 1, 2, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {26, 1, true, 1, 0, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {27, 2, true, 0, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {28, 2, false, 1, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {43, 2, false, 0, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
        {44, 2, true, 1, 1, 15, 800, 415, 8, 10, 50, 2000, 0x11},
    };
    for (const Row& r : rows) {
        const CClan& c = *ClanByIndex(r.index);
        SCOPED_TRACE(r.index);
        EXPECT_EQ(c.kind, r.kind);
        EXPECT_EQ(c.active, r.active);
        EXPECT_EQ(c.swordTradition, r.sword);
        EXPECT_EQ(c.clanType, r.clanType);
        EXPECT_EQ(c.mainDeity, r.mainDeity);
        EXPECT_EQ(c.cows, r.cows);
        EXPECT_EQ(c.farmers.healthy, r.farmers);
        EXPECT_EQ(c.hunters.healthy, r.hunters);
        EXPECT_EQ(c.crafters.healthy, r.crafters);
        EXPECT_EQ(c.horses, r.horses);
        EXPECT_EQ(c.food, r.food);
        EXPECT_EQ(c.fortifications, r.fortifications);
        // The script flag splits at the same index as the kind: clans up to 26 have it, clans of
        // kind 2, from 27 on, do not.
        EXPECT_EQ(c.scriptFlag, r.index < 27);
        for (int16_t k : c.children) EXPECT_TRUE(k >= 19 && k <= 21);
        // The player's temperament values stay 0 after set-up, while a computer clan has each of
        // the four drawn within 1 to 3.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(r.index == 1 ? c.traits[i] == 0 : c.traits[i] >= 1 && c.traits[i] <= 3);
    }
    const CClan& player = *PlayerClan();
    EXPECT_EQ(player.templeMask, 0u);  // the player's clan starts without the two temples
    // The first subscript is the deity less one, so these two lines read deity 12's slot 0 and
    // deity 7's slot 4.
    EXPECT_EQ(player.blessingKnowledge[11][0], 1);
    EXPECT_EQ(player.blessingKnowledge[6][4], -1);
    EXPECT_EQ(ClanByIndex(9)->templeMask, DeityBit(5) | DeityBit(6));
    EXPECT_EQ(ClanByIndex(21)->templeMask, DeityBit(2) | DeityBit(6));
    // The loop above allows 1 to 3 for a computer clan's traits; clan 21's first one has the
    // tighter limit of 2.
    EXPECT_LE(ClanByIndex(21)->traits[0], 2);
    EXPECT_EQ(ClanByIndex(19)->templeMask, DeityBit(6) | DeityBit(kDeityKingGod) | DeityBit(11));
    EXPECT_EQ(ClanByIndex(3)->templeMask, DeityBit(6) | DeityBit(kDeityKingGod));
    EXPECT_DOUBLE_EQ(ClanByIndex(16)->harvestFactor, 2.0);
    EXPECT_TRUE(ClanByIndex(16)->shrineMask & DeityBit(3));
    EXPECT_TRUE(ClanByIndex(26)->shrineMask & DeityBit(8));
    EXPECT_TRUE(ClanByIndex(26)->shrineMask & DeityBit(18));
    EXPECT_EQ(ClanByIndex(23)->crafts[0], 1);
    EXPECT_EQ(ClanByIndex(23)->crafts[1], 3);
    EXPECT_TRUE(ClanByIndex(8)->keepsThralls);
    // Only ordinary computer clans roll for the nine shrines.
    EXPECT_EQ(player.shrineMask, 0u);
    EXPECT_EQ(ClanByIndex(30)->shrineMask, 0u);
}

// The set-up's starting blessing knowledge, its nine shrine rolls in order and the two
// temples every computer clan but 9 and 21 starts with.
TEST_F(ClanTest, SetUpKnowledgeShrineRollsAndTemples) {
    // Every deity starts {-1, -1, -1, -1, 1}; then its row of the table.
    struct Row {
        std::initializer_list<int> deities;
        std::initializer_list<std::pair<int, int>> slots;
    } rows[] = {
        {{1}, {{0, 1}, {1, 0}, {2, 0}}},
        {{3, 13, 17, 19}, {{0, 0}, {1, 0}}},
        {{4, 5, 6, 8, 9, 15}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{7, 16, 20}, {{4, -1}}},
        {{10}, {{0, 0}, {4, -1}}},
        {{11}, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
        {{12}, {{0, 1}, {1, 1}, {2, 1}, {4, -1}}},
        {{14, 18}, {{0, 0}, {1, 0}, {2, 0}}},
    };
    // The expected table is built in two steps: the common start for every deity, then the listed
    // slots on top. Deity 10 ends as {0, -1, -1, -1, -1}, and deity 2, which no row lists, keeps
    // {-1, -1, -1, -1, 1}.
    int8_t known[kDeities][5];
    for (auto& d : known) d[0] = d[1] = d[2] = d[3] = -1, d[4] = 1;
    for (const Row& r : rows)
        for (int d : r.deities)
            for (auto [slot, v] : r.slots) known[d - 1][slot] = static_cast<int8_t>(v);
    MakeWorld(1);
    for (int d = 0; d < kDeities; ++d)
        for (int s = 0; s < 5; ++s) EXPECT_EQ(PlayerClan()->blessingKnowledge[d][s], known[d][s]) << d + 1 << "/" << s;

    // Clan 2: fifteen children's dice, the shrines of deities 1, 4, 5, 8, 9, 14, 11, 17, 18,
    // the two temple dice, the thrall custom and four traits.
    for (int i = 0; i < 15; ++i) dice.Die(1);
    // A 1 grants the shrine and a 2 does not. The 1s fall on the second, fifth, sixth and ninth
    // rolls, which are deities 4, 9, 14 and 18 in the order given above.
    for (int v : {2, 1, 2, 2, 1, 1, 2, 2, 1}) dice.Die(v);
    // Temple dice 1 and 2, then 1 for keeping thralls, then the traits 3, 2, 1 and 3. Clan 3 gets
    // temple dice 2 and 1 below, so both dice are seen with both values.
    for (int v : {1, 2, 1, 3, 2, 1, 3}) dice.Die(v);
    // Clan 3: no shrines and the other temple branches.
    for (int i = 0; i < 15; ++i) dice.Die(1);
    for (int i = 0; i < 9; ++i) dice.Die(2);
    for (int v : {2, 1, 2, 1, 1, 1, 1}) dice.Die(v);
    // The order of these two constructions matters: each takes the next 31 dice from the queue (15
    // children, 9 shrines, 2 temples, 1 thrall custom, 4 traits). The constructor also registers
    // the clan, which gives them indices 2 and 3.
    const CClan& c2 = *new CClan(true);
    const CClan& c3 = *new CClan(true);
    EXPECT_EQ(c2.shrineMask, DeityBit(kDeityHealing) | DeityBit(kDeityTrade) | DeityBit(kDeityHunting) | DeityBit(18));
    EXPECT_EQ(c3.shrineMask, 0u);
    struct Temple {
        const CClan* c;
        int deity;
        int8_t known[5];
        uint8_t blessing[5];
    } temples[] = {
        {&c2, 6, {0, 1, 1, 0, 1}, {0, 0, 1, 0, 1}},
        {&c2, 15, {0, 1, 1, 0, 1}, {0, 0, 1, 1, 0}},
        {&c3, 6, {0, 1, 0, 1, 1}, {0, 0, 1, 1, 0}},
        {&c3, 15, {1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}},
    };
    for (const Temple& t : temples)
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(t.c->blessingKnowledge[t.deity - 1][s], t.known[s]) << t.c->index << "/" << t.deity << "/" << s;
            EXPECT_EQ(t.c->templeBlessing[t.deity - 1][s], t.blessing[s]) << t.c->index << "/" << t.deity << "/" << s;
        }
    for (const CClan* c : {&c2, &c3}) EXPECT_EQ(c->templeMask, DeityBit(6) | DeityBit(kDeityKingGod));
    EXPECT_TRUE(c2.keepsThralls);
    EXPECT_FALSE(c3.keepsThralls);
    EXPECT_EQ(std::vector<int16_t>(c2.traits, c2.traits + 4), (std::vector<int16_t>{3, 2, 1, 3}));
    // An empty queue shows that the two set-ups drew no fewer dice than were queued. A draw
    // dropped from the set-up would leave a die here, even if the values above happened to match.
    EXPECT_TRUE(dice.queue.empty());
}

TEST_F(ClanTest, NamesFromThePoolAndTheFixedTables) {
    const WorldContent& w = World();
    MakeWorld(2);
    // Records each state passed to newChoice, so the test can see which namings reach the story
    // screen.
    struct Screen : CStoryScreen {
        std::vector<uint32_t> told;
        void newChoice(uint32_t state) override { told.push_back(state); }
    } screen;
    SetStoryScreen(&screen);
    PlayerClan()->SetName(w.clanNames[2].singular);
    ClanByIndex(2)->SetName("Other");
    // The screen is a local object, so it is unregistered before the namings and constructions
    // that follow, and no pointer to it outlives the test.
    SetStoryScreen(nullptr);
    EXPECT_EQ(screen.told, std::vector<uint32_t>{11});  // only the player's naming is told
    // The script variable carries both the clan's index and its name as text, and naming the
    // player's clan has to update the two together.
    EXPECT_EQ(ScriptVars[kVarPlayerClan].ClanIndex(), 1);
    EXPECT_EQ(ScriptVars[kVarPlayerClan].OwnText(), w.clanNames[2].singular);
    ClanByIndex(2)->SetName(w.clanNames[1].singular);
    for (int i = 3; i <= 31; ++i) new CClan(true);
    // The player's clan compares with itself, so it takes the last pool entry.
    EXPECT_EQ(ClanByIndex(2)->name, w.clanNames[1].singular);
    EXPECT_EQ(ClanByIndex(2)->pluralName, w.clanNames[1].plural);
    // Clan n normally takes pool entry n - 1, so clan 3 would take entry 2. The player was given
    // that name above, so clan 3 falls back to the last entry, 66.
    EXPECT_EQ(ClanByIndex(3)->name, w.clanNames[66].singular);  // clashed with the player's name
    EXPECT_EQ(ClanByIndex(4)->name, w.clanNames[3].singular);
    EXPECT_EQ(ClanByIndex(5)->pluralName, w.clanNames[4].singular);  // a pair without a plural
    EXPECT_EQ(ClanByIndex(7)->name, w.clan7.singular);
    EXPECT_EQ(ClanByIndex(27)->name, w.factionNames[0].singular);
    // Clan 31's name may be any one of its own list, so the test checks membership and not a fixed
    // entry.
    bool fromClan31 = false;
    for (const WorldNamePair& p : w.clan31Names) fromClan31 = fromClan31 || p.singular == ClanByIndex(31)->name;
    EXPECT_TRUE(fromClan31);
    // The pool holds 67 names: a 68th clan stays unnamed instead of reading past it.
    for (int i = 32; i <= 68; ++i) new CClan(true);
    // Clan 3 already holds this same last name. The fallback does not use the entry up, and clan
    // 67 still receives it in its normal turn.
    EXPECT_EQ(ClanByIndex(67)->name, w.clanNames[66].singular);
    EXPECT_EQ(ClanByIndex(68)->name, "");
}

TEST_F(ClanTest, ShuffledPoolStartsWithAShortName) {
    FillNamePool(true);
    EXPECT_EQ(NamePool().Size(), 67);
    EXPECT_EQ(NamePoolCount(), 67);
    // The pool holds positions in clanNames, not the names themselves, so its first entry is
    // looked up before its length is measured.
    EXPECT_LE(World().clanNames[static_cast<size_t>(NamePool()[0])].singular.size(), 10u);
    // Sorting and dropping duplicates is done on a copy. If 67 entries remain, the shuffle neither
    // lost a name nor repeated one.
    CShortList sorted = NamePool();
    sorted.SortUnique();
    EXPECT_EQ(sorted.Size(), 67);
}

TEST_F(ClanTest, MagicAreaPointsReadTheSlotTheirSetterWrites) {
    MakeWorld(1);
    CClan& c = *PlayerClan();
    // Each area gets its own number as its value, so a getter that read a neighbour's slot would
    // return the wrong number.
    for (int16_t area = 1; area <= 12; ++area) c.SetClanFlag(area, static_cast<uint8_t>(area));
    // Areas 0 and 13 lie just outside the valid range. Setting them must leave the twelve slots as
    // they were, which the next loop confirms.
    c.SetClanFlag(0, 99);
    c.SetClanFlag(13, 99);
    for (int16_t area = 1; area <= 12; ++area) EXPECT_EQ(c.MagicPoints(static_cast<MagicArea>(area)), area) << area;
    EXPECT_EQ(c.MagicPoints(MagicArea::Diplomacy), 3);
    EXPECT_EQ(c.MagicPoints(MagicArea::Mysteries), 7);
    EXPECT_EQ(c.MagicPoints(MagicArea::War), 10);
    EXPECT_EQ(c.MagicPoints(MagicArea::Twelfth), 12);
}

TEST_F(ClanTest, GuardedSettersAndGains) {
    MakeWorld(1);
    CClan& c = *PlayerClan();
    // The limits differ by method. GainFood looks at the stock before adding: at 30000 it adds
    // nothing, but 29999 + 5000 = 34999 goes on to the 16-bit maximum of 32767. Goods stop at
    // 32000 through ChangeGoods and SetGoods, while GainGoods runs up to 32767. SetGoods must take
    // a type wider than 16 bits, because 40000 would otherwise wrap to a negative number and end
    // at 0.
    struct Case {
        const char* what;
        int before;
        void (*op)(CClan&);
        int16_t CClan::*field;
        int after;
    } cases[] = {
        {"food at the limit takes nothing", 30000, [](CClan& k) { k.GainFood(5000); }, &CClan::food, 30000},
        {"food below it saturates", 29999, [](CClan& k) { k.GainFood(5000); }, &CClan::food, 32767},
        {"food gain", 100, [](CClan& k) { k.GainFood(50); }, &CClan::food, 150},
        {"consumption saturates low", -32000, [](CClan& k) { k.ConsumeFood(5000); }, &CClan::food, -32768},
        {"goods change stops at 0", 300, [](CClan& k) { k.ChangeGoods(-500); }, &CClan::goods, 0},
        {"goods change stops at the goods cap", 32000, [](CClan& k) { k.ChangeGoods(5000); }, &CClan::goods, 32000},
        {"negative gain adds nothing", 300, [](CClan& k) { k.GainGoods(-10); }, &CClan::goods, 300},
        {"goods gain saturates", 32000, [](CClan& k) { k.GainGoods(1000); }, &CClan::goods, 32767},
        {"goods setter caps", 5, [](CClan& k) { k.SetGoods(40000); }, &CClan::goods, 32000},
        {"goods setter floors", 5, [](CClan& k) { k.SetGoods(-1); }, &CClan::goods, 0},
        {"horses floor", 5, [](CClan& k) { k.SetHorses(-3); }, &CClan::horses, 0},
        {"newborns saturate", 32760, [](CClan& k) { k.AddNewborns(100); }, nullptr, 32767},
    };
    for (const Case& k : cases) {
        // A member pointer cannot name one element of an array, so a null field stands for
        // children[0], the slot that newborns are added to.
        int16_t& field = k.field ? c.*k.field : c.children[0];
        // The field is set afresh for each case, so no case depends on the result of the one
        // before it.
        field = static_cast<int16_t>(k.before);
        k.op(c);
        EXPECT_EQ(field, k.after) << k.what;
    }
    c.deeds.clear();
    // Progress is cleared first, so the 100 read below can only come from the deed added in
    // between.
    ClearAchievementProgress();
    c.AddDeed("raided the elk");
    EXPECT_EQ(AchievementProgress(42), 100);
    c.AddDeed("held the ford");
    EXPECT_EQ(c.deeds, "raided the elk; held the ford");
}

// The record's bytes in the save file's order, built from the field table.
struct Golden {
    std::vector<uint8_t> b;
    Golden& u8(uint8_t v) { return b.push_back(v), *this; }
    // The low byte goes first: 0x0102 becomes 02 01, and -2 becomes FE FF. Signed and unsigned
    // fields can therefore share this writer.
    Golden& u16(int v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Golden& u32(uint32_t v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
    Golden& many(int n, int v) {
        for (int i = 0; i < n; ++i) u16(v);
        return *this;
    }
    // Copies the double's bytes as they lie in memory, so the expected bytes follow the byte order
    // of the machine running the test.
    Golden& f64(double d) {
        uint8_t raw[8];
        std::memcpy(raw, &d, 8);
        for (uint8_t x : raw) u8(x);
        return *this;
    }
    // Text is a 16-bit length followed by the characters, with no terminating zero.
    Golden& text(const std::string& s) {
        u16(static_cast<int>(s.size()));
        for (char ch : s) u8(static_cast<uint8_t>(ch));
        return *this;
    }
    Golden& bytes(int n, uint8_t v) {
        for (int i = 0; i < n; ++i) u8(v);
        return *this;
    }
};

// A clan record with a distinct value in every field.
void FillGoldenClan(CClan& c) {
    c.active = true, c.swordTradition = 1, c.cows = 0x0102;
    for (int i = 0; i < 4; ++i) c.traits[i] = static_cast<int16_t>(i + 1);
    for (int i = 0; i < 15; ++i) c.children[i] = static_cast<int16_t>(20 + i);
    c.kind = 1, c.clanType = kClanPeace, c.crafters = {10, 1, 2, 3}, c.fields = 105, c.scriptCount = -2;
    c.deeds = "ab", c.farmers = {415, 0, 0, 0}, c.food = 500, c.fortifications = 0x8011, c.goods = 100;
    // The temple mask has a bit in each 16-bit half, so writing the halves in the wrong order
    // would change the bytes.
    c.greatTempleMask = 0x00100200, c.harvestWork = 4, c.horses = 50, c.weaponthanes = {9, 0, 1, 0};
    c.hunters = {8, 0, 0, 2}, c.reserved2[19] = 7, c.kingPerson = 3, c.standing = 11, c.cropBlight = 1;
    c.harvestFactor = 1.5, c.reserved3 = -1, c.lastRaidMade = {5, -9, 14630, 1}, c.lawPerson = -1;
    c.persons.push_back(MakePerson(1, "Vara", 'F', DeityBit(6), {1, 2, 3, 4, 5, 6, 7}));
    c.harvestBoost = 2, c.clanFlags[11] = 9, c.mainDeity = kDeityKingGod, c.mood = 2, c.farmersMood = -1;
    c.weaponthanesMood = 1, c.name = "Elk", c.nobles = {26, 0, 0, 0}, c.captivesHeld = 1, c.pasture = 55;
    c.sowing = 6, c.manure = 7, c.enslaved = true, c.pluralName = "Elks", c.magic = 7;
    const int16_t crafts[7] = {3, 1, -1, -1, -1, -1, -1};
    std::memcpy(c.crafts, crafts, sizeof(crafts));
    c.otherHolyPlaceMask = 2, c.raidsSuffered.push_back({3, -4, 14629, 0}), c.raidStreak = -2;
    c.relations[1].attitude = 30, c.relations[1].nearby = true, c.relations[1].contact = 4;
    for (int i = 0; i < 7; ++i) c.ring[i] = static_cast<int16_t>(i == 0 ? 1 : -1);
    c.holdsKingship = true, c.kingFriction = 2, c.blessingCountdown[0][0] = 3, c.blessingKnowledge[19][4] = -1;
    c.recentSacrifice[1] = 11, c.shrineMask = 1u << 3, c.templeBlessing[5][2] = 1, c.templeMask = 1u << 6;
    c.thralls = {4, 0, 0, 0}, c.keepsThralls = true, c.treasures.count[25] = 1, c.treasures.bearer[25] = 1;
    c.tribe = 2, c.warLeader = -1, c.wildLand = 80, c.zones = {12, 13};
}

// Its bytes, from the record's field table.
std::vector<uint8_t> GoldenBytes(bool version1) {
    Golden g;
    // Flags take one byte, with true written as 0xFF and not 1. The order of the calls is the file
    // layout, so a field moved in Save has to move here as well.
    g.u8(0xFF).u16(1).u8(0).u16(0x0102).u16(1).u16(2).u16(3).u16(4);
    for (int i = 0; i < 15; ++i) g.u16(20 + i);
    // Kind comes before the clan's own index, then the clan type. The loader compares that index
    // with the place being loaded.
    g.u16(1).u16(1).u16(2).u16(10).u16(1).u16(2).u16(3).u16(105).u16(-2).text("ab");
    g.u16(415).many(3, 0).u16(500).u16(0x8011).u16(100).u32(0x00100200).u16(4).u16(0).u16(50);
    g.u16(9).u16(0).u16(1).u16(0).u16(8).many(2, 0).u16(2).many(19, 0).u16(7).u16(3).u16(11).u16(1);
    g.f64(1.5).u16(-1).u16(5).u16(-9).u16(14630).u16(1).u16(0).u16(-4).u16(-1).u16(0).u16(-1);
    // The person record.
    g.u16(1).u16(30).u16(1).u16(2).u16(0).u8(0).u16(0).text("Vara");
    // The person's kind name has a fixed width: six letters and six zero bytes fill 12 bytes, with
    // no length in front.
    g.u8('n').u8('o').u8('b').u8('l').u8('e').u8('2').bytes(6, 0).u32(1u << 6).u16(-1).u16(0);
    for (int s = 1; s <= 7; ++s) g.f64(s);
    g.u16(0).u32(0).u16(7).u16(0).u16(0);
    g.u16(2).bytes(11, 0).u8(9).u16(15).u16(2).u16(-1).u16(1).text("Elk").u16(26).many(3, 0);
    g.u16(1).u16(55).u16(6).u16(7).u8(0xFF).text("Elks").u16(7);
    // The two versions differ only here: version 1 stores the seven crafts as single bytes, the
    // later form as 16-bit values. Every field after them therefore starts seven bytes earlier in
    // version 1.
    if (version1) g.u8(3).u8(1).bytes(5, 0xFF);
    else g.u16(3).u16(1).many(5, -1);
    g.u32(2);
    g.u16(0).u16(1).u16(3).u16(-4).u16(14629).u16(0).u16(-2);
    // One relation: index, five counts, three flags, eleven counts, contact.
    g.u16(1).u16(1).u16(30).many(4, 0).u8(0).u8(0xFF).u8(0).many(11, 0).u16(4);
    g.u16(1).many(6, -1).u8(0xFF).u16(2).u8(3).bytes(99, 0);
    g.bytes(99, 0).u8(0xFF);  // blessing knowledge: only deity 20's slot 4 is set
    g.u8(0).u8(11).bytes(18, 0).u32(1u << 3).u16(0);
    // Temple blessings are five slots per deity in a row, so [5][2] lies at 5 * 5 + 2 = 27. That
    // gives 27 zero bytes, the 1, and 72 more to reach 100.
    g.bytes(27, 0).u8(1).bytes(72, 0).u32(1u << 6).u16(4).many(3, 0).u8(0xFF).u16(133);
    // Treasure kinds count from 1 in this loop but from 0 in the record, so index 25 is kind 26. A
    // kind without a bearer is written as -1.
    for (int k = 1; k <= 133; ++k) g.u16(k == 26 ? 1 : 0).u16(k == 26 ? 1 : -1);
    g.u16(2).u16(-1).u16(80).u16(2).u16(12).u16(13);

    return g.b;
}

TEST_F(ClanTest, RecordSaveBytes) {
    CClan& c = *new CPlayerClan(false);
    FillGoldenClan(c);
    // The qualified call writes only the record shared by all clans and leaves out the part that
    // CPlayerClan adds after it.
    const std::vector<uint8_t> bytes = Written([&] { c.CClan::Save(); });
    EXPECT_EQ(bytes, GoldenBytes(false));

    // Read back at the same place, the record writes the same bytes again.
    ResetClans();
    CClan& back = *new CPlayerClan(false);
    // ReadBack gives 0 when the load succeeds and the loader's error code otherwise. The new clan
    // must again be the first one registered, because the stored index has to match its place.
    EXPECT_EQ(ReadBack(bytes, [&] { back.CClan::Load(); }), 0);
    EXPECT_EQ(Written([&] { back.CClan::Save(); }), bytes);
    EXPECT_EQ(back.lastRaidMade.kind, -9);
    EXPECT_EQ(back.persons.at(0).name, "Vara");
    EXPECT_EQ(back.persons.at(0).adviceLine, -1);
}

TEST_F(ClanTest, VersionOneCraftsAreBytes) {
    // A clans section of one clan in the version-1 form: the crafts as seven bytes. The
    // player's clan goes on with its own part, here that of a new one.
    CPlayerClan& fresh = *new CPlayerClan(false);
    const std::vector<uint8_t> full = Written([&] { fresh.Save(); });
    // The size of the shared part marks where the player's own part begins in the full record, so
    // that tail can be appended unchanged after the version 1 bytes.
    const size_t common = Written([&] { fresh.CClan::Save(); }).size();
    ResetClans();
    Golden section;
    section.u16(1);
    for (uint8_t b : GoldenBytes(true)) section.u8(b);
    for (size_t i = common; i < full.size(); ++i) section.u8(full[i]);
    section.u16(0).u16(-1).u16(0).u16(0);
    for (uint8_t b : Written([] { CScriptValue().Save(); })) section.u8(b);
    section.u16(0);
    ASSERT_EQ(ReadBack(section.b, [] { LoadAllClans(1); }), 0);
    EXPECT_EQ(PlayerClan()->crafts[0], 3);
    EXPECT_EQ(PlayerClan()->crafts[2], 255);  // widened without sign
    // This mask directly follows the crafts. Its correct value shows that the loader consumed
    // seven bytes for them and not fourteen.
    EXPECT_EQ(PlayerClan()->otherHolyPlaceMask, 2u);
}

TEST_F(ClanTest, AllClansRoundTrip) {
    FillNamePool(true);
    new CPlayerClan(true);
    for (int i = 2; i <= 44; ++i) new CClan(true);
    for (int i = 0; i < 5; ++i) PlayerClan()->AddRandomPerson();
    ClanByIndex(5)->EnsureChief();
    // Puts an entry in a person pool, so the round trip covers a pool that is not empty.
    NewlyDead().AddPerson(2);
    std::vector<uint8_t> saved = Written([] {
        SaveAllClans();
        SavePersonPools();
    });
    // The name is copied out because the clan it belongs to is gone after ResetClans.
    const std::string playerName = PlayerClan()->name;
    ResetClans();
    ResetPersonPools();
    // Reading must follow the order of writing, clans first and then the person pools, since both
    // share one run of bytes.
    EXPECT_EQ(ReadBack(saved, [] {
                  LoadAllClans(2);
                  LoadPersonPools();
              }),
              0);
    EXPECT_EQ(ClanCount(), 44);
    EXPECT_NE(dynamic_cast<CPlayerClan*>(PlayerClan()), nullptr);
    EXPECT_EQ(PlayerClan()->name, playerName);
    EXPECT_EQ(PlayerClan()->PersonCount(), 5);
    EXPECT_EQ(Written([] {
                  SaveAllClans();
                  SavePersonPools();
              }),
              saved);
}

TEST_F(ClanTest, BadCountsAndIndicesAreRefused) {
    MakeWorld(2);
    ClanByIndex(2)->persons.push_back(MakePerson(2, "Vara", 'F', 0, {1, 1, 1, 1, 1, 1, 1}));
    const std::vector<uint8_t> clan2 = Written([] { ClanByIndex(2)->Save(); });
    const std::vector<uint8_t> all = Written([] { SaveAllClans(); });
    const int32_t frmt = SaveCode("frmt");
    // Takes the bytes by value, so each case changes its own copy. The at() call throws if an
    // offset lies outside the record.
    auto patched = [](std::vector<uint8_t> b, size_t at, std::initializer_list<uint8_t> with) {
        for (uint8_t x : with) b.at(at++) = x;
        return b;
    };
    // Offsets inside clan 2's record: index at 46, the person count at 178, its ring seat at 213.
    ASSERT_EQ(clan2[46], 2);
    ASSERT_EQ(clan2[178], 1);
    ASSERT_EQ(clan2[213], 0xFF);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool whole;
    } cases[] = {
        {"no clans", patched(all, 0, {0, 0}), true},
        {"more clans than references hold", patched(all, 0, {128, 0}), true},
        {"record out of its place", patched(clan2, 46, {3, 0}), false},
        {"person count past the ids", patched(clan2, 178, {0x00, 0x80}), false},
        {"ring seat past the ring", patched(clan2, 213, {8, 0}), false},
    };
    for (const Case& k : cases) {
        // The clan is looked up in each pass, because a case that loads the whole section ends by
        // rebuilding the registry, and an older pointer would be stale.
        CClan* c = ClanByIndex(2);
        EXPECT_EQ(ReadBack(k.bytes, [&] { k.whole ? LoadAllClans(2) : c->Load(); }), frmt) << k.what;
        if (k.whole) {
            ResetClans();
            MakeWorld(2);
        }
    }
}

TEST_F(ClanTest, TreasureAndRelationCountsAreChecked) {
    TreasureSet t;
    // A count of 130 is refused although it is below the 133 kinds of a full record; the older
    // count of 127 is accepted further down.
    EXPECT_EQ(ReadBack({130, 0}, [&] { t.Load(); }), SaveCode("frmt"));
    std::vector<uint8_t> old = {127, 0};
    // Each entry is a count of 1 and a bearer of -1, both as 16-bit values with the low byte
    // first.
    for (int k = 0; k < 127; ++k) old.insert(old.end(), {1, 0, 0xFF, 0xFF});
    // Index 130 lies past the 127 stored kinds. It is set before the load so that the check below
    // can tell a kept value from a cleared one.
    t.count[130] = 5;
    EXPECT_EQ(ReadBack(old, [&] { t.Load(); }), 0);
    EXPECT_EQ(t.count[126], 1);
    EXPECT_EQ(t.count[130], 5);  // kinds the older save lacks keep their values
    ClanRelationMap m;
    // One relation whose clan index is 128, past the limit. The next two lines try index -1 and a
    // count of 200 relations.
    EXPECT_EQ(ReadBack({1, 0, 128, 0}, [&] { LoadClanRelations(m, kMaxClans); }), SaveCode("frmt"));
    EXPECT_EQ(ReadBack({1, 0, 0xFF, 0xFF}, [&] { LoadClanRelations(m, kMaxClans); }), SaveCode("frmt"));
    EXPECT_EQ(ReadBack({200, 0}, [&] { LoadClanRelations(m, kMaxClans); }), SaveCode("frmt"));
}

}  // namespace
}  // namespace clan_test
