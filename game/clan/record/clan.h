// Every clan of the world is one CClan; the player's is the first one constructed. All
// clans live in one registry in creation order, and a clan's 1-based place there is its
// clan index, by which scripts, relations, persons and save files name it.
//
// Counts are signed 16-bit. Where a rule adds to a count without a cap of its own, the sum
// stops at the field's limit (Sat16) instead of wrapping to a negative number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/clan/combat/battle.h"
#include "game/clan/counsel/counsel_topic.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan_relation.h"
#include "game/clan/record/short_list.h"
#include "game/clan/record/treasure_set.h"
#include "game/scene/pending/mission_info.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/words/world_kinds.h"
#include "game/scene/value/script_value.h"

namespace wymr {

constexpr int16_t Sat16(int v) { return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }

constexpr int kDeities = 20;
// What a holy place of each level (0 none .. 4) costs each year, in goods and in cows.
constexpr int16_t kHolyPlaceGoods[5] = {0, 4, 10, 20, 0}, kHolyPlaceCows[5] = {0, 2, 5, 11, 5};
constexpr int kRingSeats = 7;
// The defences of `fortifications`, one bit each.
enum FortificationBit : uint16_t {
    kFortDitch = 1 << 0,
    kFortHillfort = 1 << 1,
    kFortRamparts = 1 << 2,
    kFortStakePerimeter = 1 << 3,
    kFortWoodenStockade = 1 << 4,
    kFortStoneWall = 1 << 5,
    kFortWatchTower = 1 << 6,
    kFortImprovedStoneWall = 1 << 7,
};
// The twelve magic areas of Sacred Time, numbered as scripts and SetClanFlag number them.
enum class MagicArea : int16_t {
    Births = 1, Crops, Diplomacy, Health, Herds, Hunting, Mysteries, Quests, Trade, War, Destiny, Twelfth
};
// Area k keeps its points in slot k - 1 of clanFlags.
constexpr int MagicAreaSlot(MagicArea area) { return static_cast<int>(area) - 1; }
// Clan references and sets of them hold indices up to 127.
constexpr int kMaxClans = 127;
// Person ids are positive 16-bit numbers.
constexpr int kMaxPersons = INT16_MAX;

struct CPopulationGroup {
    int16_t healthy = 0;
    int16_t reserve = 0;
    int16_t sick = 0;
    int16_t wounded = 0;

    int Total() const { return healthy + reserve + sick + wounded; }
    // Counts by column: 0 healthy, 1 reserve, 2 sick, 3 wounded.
    int16_t& operator[](int column) { return column == 0 ? healthy : column == 1 ? reserve : column == 2 ? sick : wounded; }
};

struct RaidRecord {
    int16_t clan = 0;
    int32_t kind = kMissionRaid;
    int16_t date = -1;
    int32_t result = 0;
};

class CClan {
public:
    // Registers the clan (its index is the new registry size); runSetup gives it the new
    // clan's values for that index.
    explicit CClan(bool runSetup);
    virtual ~CClan() = default;
    CClan(const CClan&) = delete;
    CClan& operator=(const CClan&) = delete;

    bool IsPlayer() const { return kind == kPlayerClanKind; }

    // Virtual operations whose bodies belong here (the player clan overrides most).
    virtual void BuildShrine(uint32_t deityBit);
    virtual bool CanRaiseDeityLevel(int16_t) { return false; }
    virtual int16_t SetupChoice() { return 5; }
    virtual bool KingIsDead() { return false; }
    virtual void AddDeityToList(uint32_t) {}
    virtual void AdvanceDeityLevel(int16_t) {}
    virtual int16_t GrantDeityKnowledge(int, int) { return 0; }
    virtual void Load();
    virtual void CheckRingDeities() {}
    virtual void Save() const;
    virtual void SetClanType(int16_t t) { clanType = t; }
    virtual void SetStartingWealth(int16_t) {}
    virtual void SetClanFlag(int16_t area, uint8_t points);
    virtual void SetMagic(int16_t v) { magic = v; }
    virtual void SetKingship(bool b) { holdsKingship = b; }
    virtual void SetWildLand(int16_t v) { wildLand = v; }
    virtual int16_t YearsAsClanType() { return 100; }
    virtual void ConsumeFood(int16_t n) { food = Sat16(food - n); }
    virtual void GainGoods(int16_t n);
    virtual void GainFood(int16_t n);
    virtual void AddNewborns(int16_t n) { children[0] = Sat16(children[0] + n); }
    virtual void LoseFood(int16_t n) { ConsumeFood(n); }
    virtual int16_t ChangeGoods(int16_t n);
    virtual void ThrallsChanged() {}
    // The turn's decision whether to consider a raid on the player.
    virtual void SeasonalAction();

    // The clan's zones: the first zone it holds, or those the map assigns (see clan_zones.cpp).
    virtual int16_t HomeZone(int16_t zoneHint, int extraZones, bool newGame);
    virtual int16_t LeaderRating();
    virtual int16_t LeaderRating2();
    // kind 5: the clan attacked; 6: it defended; 0: a mission's losses. Negative counts
    // change nothing.
    virtual void BattleLosses1(int16_t kind, int16_t footmenWounded, int16_t footmenKilled, int16_t weaponthanesWounded,
                               int16_t weaponthanesKilled, CClan* enemy, bool won);
    // Whether a raid by raiderIndex on this clan is reported in time, and by which clan.
    virtual bool FindWarner(int16_t raiderIndex, int16_t& warner);
    virtual void GrowPopulation(int16_t n);
    void AddZone(int16_t zone);
    void MapPosition(int16_t& x, int16_t& y) const;

    // Relations, kept in this clan's map (only the player's is used in earnest).
    CClanRelation& Relation(int clan) { return relations[static_cast<int16_t>(clan)]; }
    // A nonzero feud ends alliance and trade; 0 ends it and returns the captives.
    void SetFeud(int16_t clan, int16_t value);
    void SetContact(int16_t clan, int32_t value);
    void SetAttitude(int16_t clan, int16_t value) { Relation(clan).attitude = value; }
    bool IsAlliedWith(int16_t clan) { return Relation(clan).alliance > 0; }
    bool IsFeudingWith(int16_t clan) { return Relation(clan).feud > 0; }
    int16_t FavorsOwedBy(int16_t clan);
    int16_t FavorsWeOwe(int16_t clan);
    int16_t TributeReceived(int16_t clan);
    // 0 feud, 4 alliance, else 1 disliked, 2 neutral, 3 liked.
    static int RelationClass(const CClanRelation& r);
    int16_t LeastLiked(const CShortList& clans);
    int16_t AllyCount();
    int16_t FeudCount();
    // A random active clan other than the player's and except; 0 when there is none.
    int16_t RandomOtherClan(int16_t except);
    int16_t RecentRaidCount() const;

    enum class RelationList { Known, Allies, AlliesAndTribe, FavorsDue, FavorsOwed, Feuds, TradePartners,
                              RaidTargets, TribeMates, RaidCandidates };
    // The list's clans as a clan set; read back by name.
    CScriptValue RelationSet(RelationList which);
    // The n-th clan (from 1) by name, -1 past the end.
    int16_t NthInList(RelationList which, int n) { return NthOfSet(RelationSet(which), n); }
    static int16_t NthOfSet(const CScriptValue& set, int n);
    // The list's names, one line each, with the tribe and neighbour marks; a list too long
    // for the text buffer keeps the lines that fit.
    const char* RelationListText(RelationList which, int* count = nullptr);
    int16_t NthKnownClan(int n) { return NthInList(RelationList::Known, n); }
    const char* KnownClansText(int* count) { return RelationListText(RelationList::Known, count); }
    int16_t NthAlly(int n, bool withTribe) { return NthInList(withTribe ? RelationList::AlliesAndTribe : RelationList::Allies, n); }
    const char* AlliesText(bool withTribe) { return RelationListText(withTribe ? RelationList::AlliesAndTribe : RelationList::Allies); }
    int16_t NthClanOwingFavor(int n) { return NthInList(RelationList::FavorsDue, n); }
    const char* FavorsDueText() { return RelationListText(RelationList::FavorsDue); }
    int16_t NthClanWeOwe(int n) { return NthInList(RelationList::FavorsOwed, n); }
    const char* FavorsOwedText() { return RelationListText(RelationList::FavorsOwed); }
    int16_t NthFeud(int n) { return NthInList(RelationList::Feuds, n); }
    const char* FeudsText() { return RelationListText(RelationList::Feuds); }
    int16_t NthTradePartner(int n) { return NthInList(RelationList::TradePartners, n); }
    const char* TradePartnersText() { return RelationListText(RelationList::TradePartners); }
    const char* RaidTargetsText() { return RelationListText(RelationList::RaidTargets); }
    int16_t NthTribeMate(int n) { return NthInList(RelationList::TribeMates, n); }
    const char* TribeMembersText() { return RelationListText(RelationList::TribeMates); }
    CScriptValue RaidCandidates() { return RelationSet(RelationList::RaidCandidates); }
    int16_t NthRaidCandidate(int n) { return NthInList(RelationList::RaidCandidates, n); }
    const char* RaidCandidatesText() { return RelationListText(RelationList::RaidCandidates); }
    void ClanListEntry(int16_t clan, bool marks);

    // Neighbours from the map (only the player's clan keeps them).
    void RecomputeNeighbours();
    CShortList AdjacentClans() const;
    CShortList NearbyClans() const;
    CShortList WiderNeighbours() const;
    bool SeizeZone(int16_t clan);
    // mode 0: relation sentences; 1: with heading and descriptions; 2: also deity, chief
    // and favors.
    const char* DescribeClan(int16_t clan, int mode);

    // Treasures.
    void GainTreasure(int16_t n);
    // Texts of kinds 1..133 (empty for any other); detail adds the use and copy counts.
    std::string TreasureDescription(int16_t n, bool detail) const;
    const char* NthTreasureName(int n) const;
    CShortList OwnedTreasureKinds() const;
    const char* TreasureListText() const;

    // Tribes: t 0 leaves the tribe.
    void JoinTribe(int16_t t);

    // Record.
    int16_t TotalPopulation();
    void SetName(const std::string& text);
    void SetPluralName(const std::string& text) { pluralName = text; }
    int16_t SetGoods(int v);
    void SetHorses(int16_t v) { horses = v < 0 ? 0 : v; }
    void AddDeed(const std::string& text);
    bool LoseTreasure(int16_t n);
    bool HasMarkedZone() const;
    int16_t TradeRouteCount();
    int16_t CrafterLimit();
    // 0 none, 1 annual, 2 seasonal, 3 weekly.
    int16_t MarketLevel();
    const char* MarketText();
    // What the clan can give in trade (the two wandering clans always give the same).
    int16_t SpareCows();
    int16_t SpareFood();
    int16_t SpareGoods() const;
    int16_t SpareHorses() const;

    // Words and texts, composed in the shared text buffer (copy before the next use).
    const char* MoodWord() const;
    const char* ClanTypeText() const;
    // "War clan.", "Balanced clan." or "Peace clan." for types 0..2, else empty.
    static const char* ClanTypeName(int t);
    const char* WeaponWord() const;
    const char* MissileWord() const;
    // Built: one name per line in bit order; missing: the same for those not built, the
    // Hillfort and the Improved Stone Wall left out.
    const char* FortificationsText(bool built) const;
    const char* BuiltFortificationsText() const { return FortificationsText(true); }
    const char* MissingFortificationsText() const { return FortificationsText(false); }
    int16_t NthBuildablePrice(int16_t n) const;
    // 0175 grants the Hillfort; otherwise the n-th buildable one is bought and the progress
    // of the fortification achievement (percent) is returned, 0 when there was none.
    int16_t BuildNthFortification(int16_t n);
    int16_t FortificationRating(int16_t mode) const;
    bool HasHolyPlace(uint32_t deityBits) const;
    bool IsMounted() const;
    bool IsFreeClan() const;
    void HealWounded(int16_t n);
    // How hard this clan considers raiding the player in the season (1..6): 2, 5 or 0.
    int16_t SeasonalRaidStrength(int season) const;

    // Holy places and blessings. Deities are 1..20; levels 0 none, 1 shrine, 2 temple,
    // 3 great temple, 4 other holy place.
    bool HasBlessing(int deity, int position, int slot) const;
    int16_t TempleLevel(int d) const;
    virtual void SetTempleLevel(int d, int level);
    void RaiseHolyPlace(int d);
    // 1 can raise; 0 not allowed; -1 too few goods; -2 upkeep beyond support; -3 too few
    // known blessings.
    int16_t CanRaiseHolyPlace(int d);
    // The same codes for the build dialog, which weighs the clan's magic (10, 50, 100) instead
    // of its goods.
    int16_t BuildCheck(int d);
    int16_t HolyPlaceUpkeepTotal() const;
    int16_t HolyPlaceSupport();
    int16_t KnownPositionBlessings(int d, int mode) const;
    int16_t BlessingState(int d, int slot);
    bool IsBlessingActive(int d, int slot) const;
    bool IsPositionSacrificeActive(int deityLessOne, int position) const;
    // The magic screen's rows are holy-place positions 1..4: the blessing there runs from a
    // sacrifice.
    bool BlessingFromSacrifice(int d, int position) const { return IsPositionSacrificeActive(d - 1, position); }
    int16_t ActiveBlessingCount(int d) const;
    bool RecentlySacrificed(int d) const;
    bool CanLearnFromDeity(int d);
    // A sacrifice's months of grace: the countdown stops at 255 instead of wrapping.
    void ExtendBlessing(int d, int slot, int units);
    void ClearClanFlags();
    // How many points the clan can put into Sacred Time magic area 1..12 this year.
    int16_t MagicAreaPoints(int area);
    // The points put into an area this year; every reader of clanFlags goes through here.
    int MagicPoints(MagicArea area) const { return clanFlags[MagicAreaSlot(area)]; }
    // Blessing lists of the magic screens (groups 1..7; group 6 lists the Mythwalks).
    int16_t KnowledgeAtPosition(uint32_t deity, int16_t position) const;
    const char* NthGroupBlessingText(int32_t group, int16_t n, int16_t mode);
    const char* GroupBlessingList(int32_t group, int16_t mode);
    int16_t UnknownBlessingCount(int16_t deity) const;

    // The season update and the land, herd and work rules that advisors and screens share.
    virtual void SeasonUpdate(int16_t units);
    // Cattle the pasture carries, pigs and sheep: derived from the cows and the land.
    void LivestockSplit(int16_t* cattleKept, int16_t* pigs, int16_t* sheep) const;
    int16_t CattleKept() const;
    int16_t PigCount() const;
    int16_t SheepCount() const;
    int16_t PastureNeeded() const;
    int16_t ManureYield() const;
    int16_t OxenNeeded(bool ignoreBlessing) const;
    int16_t CropWorkNeed(bool ignoreBlessing) const;
    int16_t HerdWorkNeed(bool ignoreBlessing) const;
    int16_t CropWorkers() const;
    int16_t HerdWorkers() const;
    void HarvestStep();
    void ResetHarvestFactor() { harvestFactor = 1.0; }
    int16_t HarvestEstimate();
    int16_t HerdFoodEstimate();
    int16_t HuntEstimate();
    void CheckCollapse();
    bool HasSpareCattle();
    bool NeedsWeaponthanes();
    bool HerdIsSmall();
    int16_t FoodNeedUntilHarvest();
    // Clan tests the counsel, the scene code and the reports share.
    bool IsOvercrowded();
    bool HasFewChildren();
    bool ShortOfHorses() const;
    // Yields of a season (food), and the regrowth of the clans the player does not lead.
    int16_t HarvestYield();
    int16_t HerdYield();
    int16_t HuntYield();
    void RegrowPeople();
    // The economy: trade routes, crafts, holy-place upkeep and the other clans' choices.
    int16_t TradeRouteCapacity();
    double GoodsIncome();
    virtual void TradeRoutesUpkeep(int32_t season);
    virtual void HolyPlaceUpkeep() {}
    void SpendMagic();
    void OtherClanDecisions();
    // Stores as scenes and raiders weigh them: food counts half.
    int StoredWealth() const { return food / 2 + goods + cows; }

    // Population groups and counts.
    int16_t ChildCount() const;
    int16_t SickCount(bool withPersons) const;
    int16_t WoundedCount(bool withPersons) const;
    int16_t BlessingLevy();
    int16_t AvailableFootmen(int kindOfMission);
    int16_t MaxAuxiliaries();
    int16_t WeaponthaneLimit() const;
    int16_t SetWeaponthanes(int16_t v);
    void SetThralls(int16_t v);
    // Craft workshops the crafters can run (the economy's rule).
    int16_t CraftCapacity() const;
    void SetCrafters(int16_t v);
    void SetChildTotal(int16_t v);
    bool WeaponthanesFallSick(int16_t n);
    bool WeaponthanesWounded(int16_t n);
    void MovePeople(int16_t n, int from, int to);
    bool KillAdults(int16_t n, bool withWeaponthanes);
    bool WoundAdults(int16_t n);

    // Military and population tests.
    int16_t PeopleCount();
    bool IsLargeClan() { return PeopleCount() > 1200; }
    bool HasSpareHorses() const;
    bool HasManyThralls() const { return thralls.Total() > 10; }
    bool FewFarmersPerWeaponthane() const { return farmers.healthy < weaponthanes.healthy * 15; }
    bool FarmersOutnumberWeaponthanes() const { return farmers.Total() > weaponthanes.Total() * 36; }
    bool FarmersBelowWeaponthanes18() const { return farmers.healthy < weaponthanes.healthy * 18; }
    bool FarmersBelowThralls10() const { return farmers.healthy < thralls.Total() * 10; }
    int16_t MilitaryStrength() { return Sat16(AvailableFootmen(kBattleRaidOnClan) + 5 * weaponthanes.healthy); }
    int16_t HalfWeaponthanes() const { return static_cast<int16_t>((weaponthanes.healthy + 1) / 2); }
    int16_t HalfWeaponthanesDown() const { return static_cast<int16_t>(weaponthanes.healthy / 2); }

    // Missions (missions.cpp): what the mission screens propose, the party leaving and coming back.
    int16_t SuggestedFootmen(int kind);
    int16_t SuggestedWeaponthanes(int kind) const;
    bool IsHerdlessFaction() const { return IsHerdlessFactionIndex(index); }
    static bool IsHerdlessFactionIndex(int clan) { return clan == 31 || clan == 32; }
    bool SameTribe(int16_t clan);
    // False when the return entry was already queued here (lost or failed at departure).
    bool DispatchMission(int32_t kind, CMissionInfo& info);
    void MissionReturns(CPendingScene& entry);
    // Keeps a waylaid party for the fight and for going on; its cargo goes to the scene.
    void MissionWaylaid(int32_t kind, const CMissionInfo& info);
    void ResumeMission();
    // One of the quiet-journey scenes, unless the one drawn was played before.
    void RandomQuietReport(CPendingScene& entry);
    // A caravan arrived (or not): the market, the buying and the text in variable 156.
    void TradeResults(CPendingScene& entry);
    // An exploring party is back (or waylaid): what it found, as the entry's scene, and its route.
    void ExplorationResults(CPendingScene& entry);

    // Sacrifices (game/clan/sacrifice). The scripts' form picks the slot and offers the amounts
    // of the sacrifice choice; the screen's form names them all and gets the result text back
    // (shared text buffer). Slot 4 asks to learn from the deity.
    void SacrificeForDefaultBlessing(uint32_t deityBit, bool forced);
    const char* ResolveSacrifice(int16_t deity, int16_t slot, uint16_t cows, uint16_t goods, uint16_t thralls,
                                 int16_t target, bool forced);
    // The text of what was learned is left in the shared buffer (empty when nothing was).
    void LearnFromDeity(int16_t deity);

    // Raids: the forces, the spotting and the outcome (raid_defence.cpp, player_raids.cpp).
    int16_t RaidersMagic(int kind);
    int16_t RaidPartySize();
    int16_t RaidStrengthShare(int kind);
    // 100 spotted, 102 warned by a friend (warner set), 0 not spotted.
    int32_t SpotsRaid(int raiders, int16_t raiderIndex, int16_t& warner);
    void DefendingForce(int raidKind, bool spotted, int16_t& weaponthanes, int16_t& footmen, int16_t& followers,
                        int16_t& magic);
    bool CanUseBattleMagic();
    // Kinds 6 and 13: a defence (13 against a cattle raid); any other: the player's raid.
    std::string BattleBriefing(int kind);
    void FightDefence(int16_t magic, int16_t sacrifices, int16_t objective, int32_t tactic, int16_t treasureIndex);
    bool DefenceResults();
    bool FinishBattle();
    void ShowBattleEvent();
    void TakeLoot(CBattleSide& loser, CBattleSide& winner, bool winnerHasNoClan);
    // screenKind 12: a cattle raid; 5: a raid. Queues the scene that explains a refusal.
    bool RaidCheck(int screenKind);
    bool CattleRaidSpotted();
    void RunRaid(int16_t magic, int16_t sacrifices, int16_t objective, int32_t tactic, int16_t treasureIndex);
    bool RaidResults();
    void CheckRepeatedRaids(int16_t clan);
    void ConsiderRaidingPlayer(int actionKind);

    // Battle treasures, the n-th (from 1) owned in ascending kind order.
    int16_t NthTreasureId(int n) const;
    int16_t BattleTreasureCount() const;
    const char* NthBattleTreasureName(int n) const;
    const char* BattleTreasureList() const;
    void UseTreasureInBattle(int16_t treasureIndex, CBattleSide& ourSide, CBattleSide& theirSide);

    // Captives, raid records and battle pictures.
    void DecideCaptives(int16_t choice);
    void RecordRaidMade(int16_t clan, int32_t kind, int32_t result);
    void RecordRaidSuffered(int16_t clan, int32_t kind, int32_t result);
    int16_t RaidStreakWith(int16_t clan) { return Relation(clan).raidStreak; }
    int16_t Grievance(int16_t clan) { return Relation(clan).grievance; }
    void LowerGrievance(int16_t clan, int16_t n);
    int16_t FavorsOf(int16_t clan) { return Relation(clan).favors; }
    void SetFavors(int16_t clan, int16_t n) { Relation(clan).favors = n; }
    const char* BattleBackground(int battleType);
    const char* OutcomePictureName() const;
    const char* ResultPictureName() const;
    void SetBattlePictures(int16_t enemy, int32_t result, int16_t ourObjective, int16_t theirObjective);
    void SetUndecidedPictures(int16_t enemy);
    void SetEnemyPicture(int16_t enemy);
    const char* EliteName(int16_t enemy) const;
    const char* CommonName(int16_t enemy) const;
    // Not saved.
    int16_t outcomePicture = 0;
    int16_t resultPicture = 0;

    // Persons, ring and leaders.
    CPerson* Person(int n);
    const CPerson* Person(int n) const;
    int PersonCount() const { return static_cast<int>(persons.size()); }
    int16_t LivingPersonCount() const;
    int16_t NobleCount(int state) const;
    int16_t BestAnimals(int16_t mode);
    int16_t BestBargaining(int16_t mode);
    int16_t BestCombat(int16_t mode);
    int16_t BestCustom(int16_t mode);
    int16_t BestBargainingLeadership(int16_t mode);
    int16_t BestCustomBargaining(int16_t mode);
    int16_t BestCombatBargaining(int16_t mode);
    int16_t BestPlantsAnimals(int16_t mode);
    int16_t BestFarming(int16_t mode);
    int16_t BestLeadership(int16_t mode);
    int16_t BestMagic(int16_t mode);
    int16_t BestPlants(int16_t mode);
    int16_t BestLeadershipCustom(int16_t mode);
    int16_t BestLeadershipMagic(int16_t mode);
    int16_t BestLeadershipCombat(int16_t mode);
    int16_t BestWarLeader(int16_t mode);
    int16_t ChooseLeaderFor(int job);
    int16_t EnsureChief();
    int16_t EnsureLawPerson();
    int16_t EnsureWarLeader();
    int16_t BestEmissary(int16_t mode);
    int16_t RandomWorshipper(uint32_t deityMask) const;
    int16_t PersonWithTrait(uint32_t traitMask) const;
    int16_t RandomRingWorshipper(uint32_t deityMask) const;
    int16_t RingMemberWithTrait(uint32_t traitMask) const;
    bool RingHasWorshipper(uint32_t deityMask, bool anyState) const;
    bool ChiefWorshipsClanDeity() const;
    int16_t RecentlyDeadCount() const;
    int16_t NthRecentlyDead(int n) const;
    void PersonSet(CScriptValue& set, int category);
    void SortPersons(std::vector<int16_t>& list, int key) const;
    void RemovePerson(int n);
    void RemoveFirstSeatPerson();
    bool SetFirstSeat(int n);
    void AddRandomPerson();
    void KingName(std::string& text, int16_t& sex);
    // The ruling leader (the first seat): sex 1 male, 2 female; "(invalid king)" and 1 without one.
    void LeaderNameAndSex(std::string& name, int16_t& sex) const;

    // Fields, in the record's order.
    bool active = false;
    int16_t swordTradition = 0;
    bool scriptFlag = false;
    int16_t cows = 0;
    int16_t traits[4] = {};
    int16_t children[15] = {};
    int16_t kind = kOrdinaryClanKind;
    int16_t index = 0;
    int16_t clanType = kClanWar;
    CPopulationGroup crafters;
    int16_t fields = 0;
    int16_t scriptCount = 0;
    std::string deeds;
    CPopulationGroup farmers;
    int16_t food = 0;
    uint16_t fortifications = 0;
    int16_t goods = 0;
    uint32_t greatTempleMask = 0;
    int16_t harvestWork = 0;
    int16_t reserved1 = 0;
    int16_t horses = 0;
    CPopulationGroup weaponthanes;
    CPopulationGroup hunters;
    int16_t reserved2[20] = {};
    int16_t kingPerson = 0;
    int16_t standing = 0;
    int16_t cropBlight = 0;
    double harvestFactor = 1.0;
    int16_t reserved3 = 0;
    RaidRecord lastRaidMade;
    RaidRecord lastRaidSuffered;
    int16_t lawPerson = -1;
    std::vector<CPerson> persons;
    int16_t harvestBoost = 0;
    uint8_t clanFlags[12] = {};
    int16_t mainDeity = 0;
    CShortList zones;
    int16_t mood = 0;
    int16_t farmersMood = 0;
    int16_t weaponthanesMood = 0;
    std::string name;
    CPopulationGroup nobles;
    int16_t captivesHeld = 0;
    int16_t pasture = 0;
    int16_t sowing = 0;
    int16_t manure = 0;
    bool enslaved = false;
    std::string pluralName;
    int16_t magic = 0;
    int16_t crafts[7] = {};
    uint32_t otherHolyPlaceMask = 0;
    std::vector<RaidRecord> raidsMade;
    std::vector<RaidRecord> raidsSuffered;
    int16_t raidStreak = 0;
    ClanRelationMap relations;
    int16_t ring[kRingSeats] = {};
    bool holdsKingship = false;
    int16_t kingFriction = 0;
    uint8_t blessingCountdown[kDeities][5] = {};
    int8_t blessingKnowledge[kDeities][5] = {};
    uint8_t recentSacrifice[kDeities] = {};
    uint32_t shrineMask = 0;
    int16_t reserved6 = 0;
    uint8_t templeBlessing[kDeities][5] = {};
    uint32_t templeMask = 0;
    CPopulationGroup thralls;
    bool keepsThralls = false;
    TreasureSet treasures;
    int16_t tribe = 0;
    int16_t warLeader = -1;
    int16_t wildLand = 0;

private:
    void RunSetup();
    // The holy-place codes of CanRaiseHolyPlace, with wealth weighed against the next price.
    int16_t RaiseCheck(int d, int16_t wealth);
    // Healthy weaponthanes into another count; false when there were fewer than n.
    bool MoveHealthyWeaponthanes(int16_t n, int16_t& to);
    void SetupName();
    int NthBuildableFortification(int16_t n) const;
    void SetupByIndex();
    // The best-rating scan: the first candidate whose rating beats the best so far.
    template <typename Rate>
    int16_t BestBy(int16_t mode, Rate rate);
    int16_t CreateOfficeHolder(bool female, const std::string& given, int16_t age, int16_t personKind, int deity,
                               const double (&skills)[7]);
};

// The player's clan: the registry's first clan, with the fields only the player needs and
// the bodies of the operations that other clans leave empty.
class CPlayerClan : public CClan {
public:
    // newGame gives the fields their new-game values; a loaded clan reads them instead.
    explicit CPlayerClan(bool newGame);

    void BuildShrine(uint32_t deityBit) override;
    int16_t SetupChoice() override { return earliestEvent; }
    bool KingIsDead() override;
    void Load() override;
    void CheckRingDeities() override;
    void Save() const override;
    void SetClanFlag(int16_t area, uint8_t points) override;
    void SetKingship(bool b) override;
    void SetWildLand(int16_t v) override;
    int16_t YearsAsClanType() override { return yearsAsClanType; }
    void ConsumeFood(int16_t n) override;
    void GainGoods(int16_t n) override;
    void GainFood(int16_t n) override;
    void AddNewborns(int16_t n) override;
    void LoseFood(int16_t n) override;
    int16_t ChangeGoods(int16_t n) override;
    void ThrallsChanged() override;
    void SeasonalAction() override;
    void SeasonUpdate(int16_t units) override;
    void SetTempleLevel(int d, int level) override;
    void SetMagic(int16_t v) override;
    bool CanRaiseDeityLevel(int16_t m) override;
    void AddDeityToList(uint32_t mask) override;
    void AdvanceDeityLevel(int16_t m) override;
    int16_t GrantDeityKnowledge(int deityMask, int count) override;
    void HolyPlaceUpkeep() override;
    // The deity list (deity 12 left out while hidden), its names one per line, its n-th row.
    std::vector<int16_t> DeityListIds() const;
    const char* DeityListText() const;
    int16_t DeityAtListRow(int n) const;
    void SetMythwalkDone(int k, bool value);
    void ReportMysteryProgress();
    void ReportHolyPlaceProgress();
    // 1..6: how well the ring keeps the clan in order.
    int16_t RingHarmony();
    int16_t HomeZone(int16_t zoneHint, int extraZones, bool newGame) override;
    int16_t LeaderRating() override;
    int16_t LeaderRating2() override;
    void GrowPopulation(int16_t n) override;
    void SetYearsAsClanType(int16_t v) { yearsAsClanType = v; }
    void SetStartingClanType(int16_t t) { startingClanType = clanType = t; }
    // The intro's stance 0 war, 1 balanced, 2 peace: the clan type it starts as.
    void SetStance(int16_t stance) { SetStartingClanType(stance); }
    // The new game's set-up from the player's answers (clan_setup.cpp).
    void SetStartingWealth(int16_t choice) override;
    void SetNamesFromTable();
    void ApplyClanHistory(int16_t b);
    void CreateStartingPersons(int mode);
    // A scene's casualties on side -1 (theirs) or 1 (ours); n of 1000 or more kills n % 1000.
    void ScriptCasualties(int side, int32_t n);
    void BattleLosses1(int16_t kind, int16_t footmenWounded, int16_t footmenKilled, int16_t weaponthanesWounded,
                       int16_t weaponthanesKilled, CClan* enemy, bool won) override;
    bool FindWarner(int16_t raiderIndex, int16_t& warner) override;
    // Gives up n thralls, the sick and wounded first.
    void SacrificeThralls(int16_t n);
    int16_t CaptivesHeldOf(int16_t clan) { return Relation(clan).captivesTaken; }
    // Management actions of the screens (management/management_actions.cpp).
    void ManageWeaponthanes(int16_t newTotal, bool fromFarmers, bool fromOutside, bool offerGifts, bool severancePay);
    // choice 1 adopt them as farmers, 2 send them away, any other: they decide.
    void FreeThralls(int16_t newTotal, int16_t choice);
    // group 1 farmers, 2 weaponthanes, any other both; gives the goods left.
    int16_t GiveGifts(int16_t amount, int16_t group);
    // size 1..3; 10 more when the neighbours are invited.
    void HoldFeast(int16_t size);
    // sources: 1 neighbours, 2 any clan, 4 and 16 the screen's other two, 8 the tribe.
    void RecruitFarmers(int16_t sources);
    void SetClanType(int16_t t) override;
    // Person ids for seats 1..7, -1 empty.
    void SetRing(const int16_t (&seats)[kRingSeats]);

    // Reports (management/clan_reports.cpp), composed in the shared text buffer unless said.
    const char* FarmersMoraleWord() const;  // a constant text
    const char* WeaponthanesMoraleWord() const;  // a constant text
    const char* CaravansText();
    const char* EmissaryText();
    const char* ExplorersText();
    const char* KingText();
    const char* TradeGoodsText() const;
    // Also writes the omen's sentence to the saga once a year and moves some omen codes on.
    const char* HarvestForecastText();
    // The n-th latest raid (1..5); 0 when there is none.
    int16_t RaidMadeResult(int n) const;
    int16_t RaidSufferedResult(int n) const;
    const char* RaidsMadeText() const;
    const char* RaidsSufferedText() const;
    const char* SacredTimeReport();
    const char* StatusLine() const;
    // Scores (management/clan_scores.cpp). 0..6: the shortages that weigh on the clan.
    int TroubleCount();
    // 0..10: the good conditions.
    int ProsperityScore();
    // The clan's land: 8 a zone held, script variable 92 and the land claim's share. The land
    // rules keep that much wildland untouched (the screens call it the wildlands reserve).
    int LandSize() const;
    int WildlandsReserve() const { return LandSize(); }

    // Advisors' counsel (game/clan/counsel): every management screen rebuilds the seven ring
    // slots' lines on each refresh, on its screen's topic; a member left without one answers
    // with a stock phrase.
    void BuildAdvice(CounselTopic topic, int16_t deity);
    // member 1..7; never empty.
    const char* AdviceText(int16_t member);
    void SetAdvice(const char* text, int16_t slot);
    void SetAdviceFromBuffer(const CTextBuffer& buffer, int16_t slot);
    void AdviseOnBandits(bool always);
    void AdviseClan();
    void AdviseFarmers();
    void AdviseThralls();
    void AdviseFeast();
    void AssignRingRemarks();
    void AdviseFood();
    void AdviseFoodShortage();
    void AdviseSlaughter();
    void AdviseHunters();
    void AdviseRelations();
    void AdviseEmissary();
    void AdviseMoot();
    void AdviseGifts();
    void AdviseTrade();
    void AdviseCaravan();
    void AdviseWar(CounselTopic topic);
    // Gives the slot its line on the fortifications; false when the member has none.
    bool AdviseFortifications(int16_t person, int16_t slot);
    void AdviseRaidPromises();
    void AdviseCattleRaid();
    void AdviseRaid();
    void AdviseWeaponthanes();
    // mode 1: the Send Mythwalk dialog's; done is set once a leader has spoken of a Mythwalk.
    void AdviseMythwalks(int16_t mode, bool& done);
    void AdviseMagic();
    void AdviseSendMythwalk();
    void AdviseBuild(int16_t deity);
    void AdviseSacrifice(int16_t deity);
    // Draws the year's omen first when the year's report is still to come.
    void AdviseSacredTime();

    std::string adviceTexts[kRingSeats];
    // The counsel table's id of each slot's line ("" while it has none); not saved.
    const char* adviceLineIds[kRingSeats] = {"", "", "", "", "", "", ""};
    int16_t dawnAnswer = 0;
    // Reused by every battle; not saved.
    CBattle battle;
    int16_t battleType = 0;
    int16_t ringGapSince = 0;
    int16_t chiefSeatGapSince = 0;
    uint32_t deityList = 0;
    int16_t earliestEvent = 0;
    int16_t lastReminder56 = 0;
    int16_t lastReminder57 = 0;
    int16_t goodsMadeThisYear = 0;
    bool oneTimeSacrificeBonusUsed = false;
    bool firstYear = false;
    int16_t foodEatenThisYear = 0;
    int16_t foodMadeThisYear = 0;
    int16_t foodSpoiledThisYear = 0;
    bool harvestFlagA = false;
    int16_t sacredTimeCounter = 0;
    int16_t huntersShortSince = 0;
    int16_t foodShortSince = 0;
    int16_t landClaim = 0;
    int16_t lastEventDraw = 0;
    int16_t lastReportYear = 0;
    int16_t moodPolicy = 0;
    // Indexed by mystery number 1..15; 0 is unused.
    int32_t mysteryLevel[16] = {};
    int16_t adultsAdded = 0;
    int16_t newbornsThisYear = 0;
    int16_t startingClanType = 1;
    int16_t battlesThisYear = 0;
    int16_t noWeaponthanesSince = 0;
    bool harvestFlagB = false;
    int16_t yearStart[7] = {};
    uint32_t lastVar109 = 0;
    int16_t lastMythwalkDate = 0;
    bool mythwalkActive[10] = {};
    bool mythwalkDone[10] = {};
    bool advised[kRingSeats] = {};
    bool scene68SeenLast = false;
    bool scene68Seen = false;
    int16_t goodsTradedThisYear = 0;
    int16_t gameStartDate = 0;
    int32_t mapStartCount = 0;
    int16_t yearsAsClanType = 100;
    int16_t startExploredHexes = 0;
    // The developer's switches of the scene picker; not saved.
    uint8_t resurrectionKnown = 0;
    uint8_t endgameAllowed = 0;  // its "StartEndgame" queues the endgame scene only while set

private:
    void YearStartTotals();
    void SacredTimeMagic();
    void SeasonMoods();
    void LandFollowsWorkers();
    void HarvestReport();
    void ApplyYearlyRelations();
    void SituationScenes();
    void SavePlayerPart() const;
    void LoadPlayerPart();
};
CPlayerClan* ThePlayerClan();
// 0 for the best morale .. 8 for the worst.
int MoraleWordIndex(int16_t v);

// The last mission waylaid on its way.
struct CInterruptedMission {
    int32_t kind = 0;
    CMissionInfo info;
    bool resumed = false;
};
CInterruptedMission& InterruptedMission();

// The attribute tables that scene code reads and writes; installed while clans exist.
class CScriptAttributes;
CScriptAttributes* ClanScriptAttributes();

// A clan reference carrying the clan's name (a special faction's plural name for clan 37).
CScriptValue ClanReference(int clan);

// The thirteen kinds a battle screen offers.
bool IsBattleTreasure(int n);

// The game-wide pool of treasures still to be found.
void ResetTreasurePool();
int16_t DrawFromPool();
int16_t TreasurePoolCount();
void SaveTreasurePool();
void LoadTreasurePool(int16_t version);

// The registry.
const std::vector<CClan*>& Clans();
int16_t ClanCount();
CClan* PlayerClan();
int16_t PlayerClanIndex();
// Clan n for 1..ClanCount; any other n gives the player's clan (null only while none exists).
CClan* ClanByIndex(int n);
void ClearClans();
void ResetClans();
void FillNamePool(bool shuffle);
CShortList& NamePool();
int16_t& NamePoolCount();
int16_t& SpecialChiefNameIndex();
int16_t& ReservedPersonId();
int16_t& LastBestPerson();
// The clan whose search set LastBestPerson: its ids name nobody in another clan.
const CClan*& LastBestPersonClan();
CScriptValue& NewlyDead();
CScriptValue& CandidateSet();
// A copy of the candidates that CClan::ChooseLeaderFor left, for a scene to hold.
inline CScriptValue CandidateSetCopy() { return CandidateSet(); }

// The clans section of the save file; the loader refuses a clan count outside 1..127, a
// record whose index is not its place, and the counts and indices each record bounds.
void SaveAllClans();
void LoadAllClans(int16_t version);
// The version that clan loads read (crafts are bytes in version 1).
int16_t ClanLoadVersion();

}  // namespace wymr
